// Programs opened on the simulation library module and played to their end, as the application and
// the snapshot tool do it, and the picture read back: whatever the size of the stock the library
// takes, every fit shows it, and the camera can be moved from there without losing it.
#include "OglTestSurface.h"
#include "ViewFixture.h"

#include "document/SettingsKeys.h"
#include "document/VornalApplicationDoc.h"
#include "view/VornalApplicationView.h"
#include "view/snapshot/OffscreenHost.h"

#include "misc/twString.h"
#include "platform/testing/twScriptedFileChooser.h"
#include "platform/testing/twScriptedUserMessages.h"
#include "platform/twFileChooser.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

namespace Key = SettingsKeys;
using Point = OglViewer::Point;

constexpr int Width = 160;
constexpr int Height = 120;

// A block with a short cut into its top near its low corner by a 10 mm end mill, every move within
// the block's own extent above its top, so that the library takes the moves when it takes the block.
std::string BlockProgram(const Point& low, const Point& high) {
    const auto number = [](float value) { return std::to_string(static_cast<long long>(value)); };
    return "STOCKCUBE " + number(low.x) + " " + number(low.y) + " " + number(low.z) + " " + number(high.x) +
           " " + number(high.y) + " " + number(high.z) + " ;\n" + "TOOL 10 0 30 ;\n" + "RAPID X " +
           number(low.x + 20) + " Y " + number(low.y + 20) + " Z " + number(high.z + 20) + " ;\n" + "CUT Z " +
           number(high.z - 2) + " ;\n" + "CUT X " + number(low.x + 100) + " ;\n";
}

// The view of a document on the simulation library, with the snapshot tool's host: every open and
// machine definition fits the camera, as the main frame has it.
class ProgramView : public ::testing::Test {
protected:
    ProgramView() {
        folder_ = std::filesystem::temp_directory_path() /
                  ("vornal-large-scenes-" + std::to_string(getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder_);
        view.SetDocument(&doc);
        doc.OnNewDocument();
        view.OnInitialUpdate();
    }
    ~ProgramView() override {
        view.OnDestroy();
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    // Opens the program and plays it to its end; then only the stock is drawn, without the tool, the
    // axes and the overlays that the tool path and the measurement add.
    void Open(const std::string& text) {
        const std::filesystem::path program = folder_ / "program.nc";
        std::ofstream(program) << text;
        ASSERT_TRUE(doc.OnOpenDocument(misc::FromUtf8(program.string())));
        view.OnInitialUpdate();
        doc.OnSimulationSetToEnd();
        ASSERT_FALSE(host.HasEnded());
        ASSERT_GE(doc.GetManager()->GetSimulationTime(), doc.GetSimulationEndTime());
        for (const std::wstring_view key :
             {Key::ShowTool, Key::ShowCoordinates, Key::ShowToolpath, Key::ShowMeasurementbox}) {
            doc.m_settings.Set(key, false);
        }
    }

    // The share of the picture, drawn in the projection, that is not the background.
    double Covered(bool ortho) {
        doc.m_settings.Set(Key::UseOrthoProjection, ortho);
        do {
            view.OnDraw();
        } while (window.TakeIdlePaint());
        EXPECT_FALSE(view.IsReportingFailure());
        const platform::OffscreenImage image = window.ReadPixels();
        const std::array<float, 3> background = doc.GetBackgroundColor();
        int covered = 0;
        for (int y = 0; y < image.height; ++y) {
            for (int x = 0; x < image.width; ++x) {
                const auto pixel = image.At(x, y);
                for (int c = 0; c < 3; ++c) {
                    if (std::abs(pixel[c] - std::lround(background[c] * 255.0f)) > 2) {
                        ++covered;
                        break;
                    }
                }
            }
        }
        return static_cast<double>(covered) / (image.width * image.height);
    }

    // In both projections, the stock covers more than the share of the picture.
    void ExpectCovers(double share) {
        for (const bool ortho : {false, true}) {
            SCOPED_TRACE(ortho ? "orthographic" : "perspective");
            EXPECT_GT(Covered(ortho), share);
        }
    }

    // In both projections every corner of the box lies inside the window and between the planes.
    void ExpectInView(const Point& low, const Point& high) {
        for (const bool ortho : {false, true}) {
            SCOPED_TRACE(ortho ? "orthographic" : "perspective");
            Covered(ortho);
            for (int corner = 0; corner < 8; ++corner) {
                const Point p{(corner & 1) ? high.x : low.x, (corner & 2) ? high.y : low.y,
                              (corner & 4) ? high.z : low.z};
                const Point window = PointInWindow(view, p);
                EXPECT_GE(window.x, 0.0f) << corner;
                EXPECT_LE(window.x, float(Width)) << corner;
                EXPECT_GE(window.y, 0.0f) << corner;
                EXPECT_LE(window.y, float(Height)) << corner;
                EXPECT_GT(window.z, 0.0f) << corner;
                EXPECT_LT(window.z, 1.0f) << corner;
            }
        }
    }

    std::filesystem::path folder_;
    std::shared_ptr<platform::ScriptedUserMessages> messages =
        std::make_shared<platform::ScriptedUserMessages>(std::vector<platform::Answer>{});
    platform::ScopedUserMessages installed{messages};
    OglTestSurface window{Width, Height};
    CVornalApplicationView view{window};
    OffscreenHost host{view};
    CVornalApplicationDoc doc{&host};
};

struct BlockCase {
    const char* name;
    Point low;
    Point high;
    // Whether looking along -x, as "x" does, shows more than an edge thinner than a pixel.
    bool showsASideAlongX = true;
    friend void PrintTo(const BlockCase& c, std::ostream* os) { *os << c.name; }
};

class FittedBlock : public ProgramView, public ::testing::WithParamInterface<BlockCase> {};

// The fit at the open, the fit to all ("c") and the fit to the last workpiece ("x").
TEST_P(FittedBlock, IsInViewAndCoversPartOfThePictureAfterEveryFitInBothProjections) {
    const BlockCase& c = GetParam();
    Open(BlockProgram(c.low, c.high));
    for (const wchar_t key : {L'\0', L'x', L'c'}) {
        SCOPED_TRACE(key == L'\0' ? "opened" : key == L'c' ? "c" : "x");
        if (key != L'\0') {
            ASSERT_TRUE(view.OnChar(key));
        }
        ExpectInView(c.low, c.high);
        if (key != L'x' || c.showsASideAlongX) {
            ExpectCovers(0.02);
        }
        EXPECT_LT(Covered(false), 1.0);
    }
    // Ctrl+double-click at the middle of the picture, where the fit puts the block, picks a point of
    // its stock in either projection.
    ASSERT_TRUE(view.OnChar(L'c'));
    for (const bool ortho : {false, true}) {
        SCOPED_TRACE(ortho ? "picked, orthographic" : "picked, perspective");
        Covered(ortho);
        doc.m_pickedPoints.clear();
        EXPECT_TRUE(view.OnLButtonDblClk(OglInput::Control, {Width / 2, Height / 2}));
        ASSERT_EQ(doc.m_pickedPoints.size(), 1u);
        const auto& picked = doc.m_pickedPoints.front().position;
        const float slack = 0.01f * cadcam::Distance(c.low, c.high);
        EXPECT_GE(picked.x, c.low.x - slack);
        EXPECT_LE(picked.x, c.high.x + slack);
        EXPECT_GE(picked.y, c.low.y - slack);
        EXPECT_LE(picked.y, c.high.y + slack);
        EXPECT_GE(picked.z, c.low.z - slack);
        EXPECT_LE(picked.z, c.high.z + slack);
    }
    EXPECT_TRUE(messages->Messages().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Stocks, FittedBlock,
    ::testing::Values(BlockCase{"Block300", {0, 0, 0}, {300, 300, 300}},
                      BlockCase{"Block10m", {0, 0, 0}, {10000, 10000, 10000}},
                      BlockCase{"Block100m", {0, 0, 0}, {1e5f, 1e5f, 1e5f}},
                      // Its top a little below the library's limit, for the tool above it.
                      BlockCase{"Block1km", {0, 0, 0}, {1e6f, 1e6f, 999000}},
                      // A plate of 10 by 8 m from the origin up, which three times its corner sees edge-on.
                      BlockCase{"Plate10m", {0, 0, 0}, {10000, 8000, 30}, false},
                      // The largest stock the library takes, around the origin, with its top at 0.
                      BlockCase{"Largest", {-1e6f, -1e6f, -1e6f}, {1e6f, 1e6f, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// A machine definition that clamps a stock of a kilometre by a kilometre: reading it fits the view.
TEST_F(ProgramView, AMachineDefinitionsLargeStockIsInView) {
    Open(BlockProgram({0, 0, 0}, {100, 80, 30}));
    const std::filesystem::path machine = folder_ / "machine.xml";
    std::ofstream(machine) << R"(<?xml version="1.0" encoding="UTF-8"?>
<machine version="1" name="Large table">
  <node type="free" name="Machine">
    <node type="process" name="Clamped part">
      <process name="Plate">
        <stock kind="box" min="-500000 -500000 -1000" max="500000 500000 0"/>
      </process>
    </node>
  </node>
</machine>
)";
    platform::ScopedFileChooser chooser(std::make_shared<platform::ScriptedFileChooser>(
        std::vector<std::optional<std::string>>{machine.string()}));

    doc.OnReadMachineDefinition();

    ASSERT_TRUE(messages->Messages().empty());
    ExpectInView({-5e5f, -5e5f, -1000}, {5e5f, 5e5f, 0});
    ExpectCovers(0.02);
}

// The view of the example stays as it was: its scene lies within the standard planes.
TEST_F(ProgramView, TheExampleKeepsTheStandardPlanes) {
    const std::filesystem::path example =
        (std::filesystem::absolute("../../../examples") / "milling_cube.nc").lexically_normal();
    ASSERT_TRUE(doc.OnOpenDocument(misc::FromUtf8(example.string())));
    view.OnInitialUpdate();
    doc.OnSimulationSetToEnd();
    for (const wchar_t key : {L'c', L'x'}) {
        ASSERT_TRUE(view.OnChar(key));
        for (const bool ortho : {false, true}) {
            EXPECT_GT(Covered(ortho), 0.02);
            EXPECT_EQ(view.GetHelper().GetClipPlanes(), (OglClipPlanes{10.0, 25000.0}));
        }
    }
}

// Zoomed in notch by notch from the fit until the eye is 23 m from the block's corner, and orbited
// there: the planes come along, and the corner in front of the eye is never cut away.
TEST_F(ProgramView, ZoomingAndOrbitingAfterAFitKeepTheKilometreBlockInSight) {
    Open(BlockProgram({0, 0, 0}, {1e6f, 1e6f, 999000}));
    const Point corner{1e6f, 1e6f, 999000};
    for (int notch = 0; notch < 19; ++notch) {
        SCOPED_TRACE(notch);
        view.OnMouseWheel(0, 120, {Width / 2, Height / 2});
        ExpectCovers(0.05);
    }
    const OglViewer& camera = view.GetViewer();
    ASSERT_LT(cadcam::Distance(camera.GetEye(), corner), 3e4f);
    view.GetViewer().SetOrtho(false);
    EXPECT_LT(view.GetHelper().GetClipPlanes().nearPlane, cadcam::Distance(camera.GetEye(), corner) / 10);
    EXPECT_GT(Covered(false), 0.9);

    // Orbited by dragging with the left button: a quarter turn about the up vector, then half way up.
    view.OnMouseMove(OglInput::LeftButton, {0, 60});
    view.OnMouseMove(OglInput::LeftButton, {90, 60});
    ExpectCovers(0.05);
    view.OnMouseMove(OglInput::LeftButton, {90, 105});
    ExpectCovers(0.05);
}

// Zoomed out from a block of a normal size, beyond where the standard far plane would have cut it
// away: the planes widen and it stays in sight.
TEST_F(ProgramView, ZoomingFarOutKeepsANormalBlockInSight) {
    Open(BlockProgram({0, 0, 0}, {300, 300, 300}));
    const OglViewer& camera = view.GetViewer();
    while (cadcam::Distance(camera.GetEye(), camera.GetCentre()) < 40000.0f) {
        view.OnMouseWheel(0, -120, {Width / 2, Height / 2});
    }
    ExpectCovers(0.0);
    EXPECT_GT(view.GetHelper().GetClipPlanes().farPlane, 40000.0);
}

} // namespace
