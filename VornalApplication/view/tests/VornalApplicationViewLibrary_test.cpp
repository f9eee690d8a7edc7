#include "GLFeedback.h"
#include "OglTestSurface.h"
#include "PathMoves.h"

#include "document/SettingsKeys.h"
#include "document/VornalApplicationDoc.h"
#include "document/testing/RecordingHost.h"
#include "view/OglState.h"
#include "view/VornalApplicationView.h"

#include "twVornalInterface/vnGeometrieDef.h"

#include "cadcam/twTool.h"
#include "cadcam/twToolPartDefinition.h"
#include "platform/testing/twScriptedUserMessages.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace {

namespace Key = SettingsKeys;
using Point = OglViewer::Point;

// The view over a document that drives the simulation library module itself: what the view reads of
// the library (workpiece shapes, tool origins, moves) and what it hands over (draw records) must
// mean the same on both sides.
class LibraryView : public ::testing::Test {
protected:
    LibraryView() {
        view.SetDocument(&doc);
        view.OnInitialUpdate();
    }
    ~LibraryView() override { view.OnDestroy(); }

    Vornal::twVornalInterface& Library() { return *doc.GetManager(); }

    // A valid process with a block of stock and the default process settings.
    Vornal::vnProcessID AddBlock(Point min, Point max) {
        const Vornal::vnProcessID process = Library().AddProcess();
        auto* cube = new Vornal::vnGeometrieDefCube();
        cube->box.SetFromPoints(min, max);
        Library().InitializeWorkpiece(
            process, Library().AddWorkpiece(process, {}, misc::twAutoPointer<Vornal::vnGeometrieDef>(cube)));
        Properties bag = CVornalApplicationDoc::SetDefaultProcessProperties();
        bag.Set(Key::IsValid, true);
        doc.m_processSettings.Set(process, bag);
        return process;
    }
    // An operation of a 10 mm end mill with the moves.
    Vornal::vnOperationID AddMilling(const std::vector<PathMoves::Move>& moves) {
        const misc::twAutoPointer<cadcam::twTool> mill(
            new cadcam::twEndMill(10, cadcam::MakeCylindricalHolder(40, 50, measures::Metric), 30, 20,
                                  cadcam::MakeCylindricalArbor(20, 30, measures::Metric), measures::Metric));
        const Vornal::vnToolID tool = Library().AddTool({mill}, Library().AddChannel()).front();
        const Vornal::vnOperationID operation = Library().AddOperation(tool, 0);
        for (const PathMoves::Move& move : moves) {
            Library().AddMove(operation, move);
        }
        return operation;
    }

    std::shared_ptr<platform::ScriptedUserMessages> messages =
        std::make_shared<platform::ScriptedUserMessages>(
            std::vector<platform::Answer>{platform::Answer::Cancel});
    platform::ScopedUserMessages installed{messages};
    RecordingHost host;
    CVornalApplicationDoc doc{&host};
    OglTestSurface window{100, 100};
    CVornalApplicationView view{window};
};

TEST_F(LibraryView, TheLibraryIsLoadedAndTheViewHasAContext) {
    ASSERT_NE(doc.GetManager(), nullptr);
    EXPECT_TRUE(view.GetHelper().HasRenderingContext());
}

TEST_F(LibraryView, FitsReadTheBlockTheLibraryKeeps) {
    AddBlock({0, 0, 0}, {100, 50, 20});

    view.ResetViewer();
    EXPECT_EQ(view.GetViewer().GetCentre(), (Point{49.5f, 24.5f, 9.5f}));
    EXPECT_EQ(view.GetViewer().GetEye(), (Point{300, 150, 60}));

    view.FitToLastWorkpiece();
    EXPECT_EQ(view.GetViewer().GetCentre(), (Point{50, 25, 10}));
    EXPECT_EQ(view.GetViewer().GetEye(), (Point{500, 25, 10}));
}

TEST_F(LibraryView, AFrameHandsEachProcessItsRecordWithoutAFailure) {
    const Vornal::vnProcessID process = AddBlock({0, 0, 0}, {100, 50, 20});
    Properties& bag = doc.m_processSettings.Get(process);
    bag.Set(Key::DrawMode, misc::twstring(L"Wire"));
    bag.Set(Key::StockColor, 0x00336699u);
    view.ResetViewer();

    view.OnDraw();

    EXPECT_FALSE(view.IsReportingFailure());
    EXPECT_TRUE(messages->Messages().empty());
    const Vornal::vnDrawSettings kept = Library().GetDrawSettings(process);
    EXPECT_EQ(kept.drawMode, 4);
    EXPECT_FLOAT_EQ(kept.stockColor.red, 0x99 / 255.0f);
    EXPECT_FLOAT_EQ(kept.stockColor.blue, 0x33 / 255.0f);
    EXPECT_EQ(window.Swaps(), 1);
}

// Two blocks a kilometre across, the upper 30 mm thick on the lower, as the fit to all sees them from
// 1.8 km: only depth steps finer than 30 mm there keep the top of the lower one from showing
// through the upper one, which planes 10 mm and several km apart would not give.
TEST_F(LibraryView, StackedKilometreBlocksDrawWithoutTheLowerShowingThrough) {
    // The lower one is drawn first: where the depths of the two came out alike, it would stay.
    const Vornal::vnProcessID lower = AddBlock({-4e5f, -4e5f, -20030}, {4e5f, 4e5f, -30});
    const Vornal::vnProcessID upper = AddBlock({-5e5f, -5e5f, -30}, {5e5f, 5e5f, 0});
    for (const auto& [process, colour] : {std::pair{lower, 0x000000FFu}, std::pair{upper, 0x0000FF00u}}) {
        doc.m_processSettings.Get(process).Set(Key::StockColor, colour);
        doc.m_processSettings.Get(process).Set(Key::StockAlpha, 1.0f);
    }
    doc.m_settings.Set(Key::ShowCoordinates, false);
    Library().SetSimulationTime(0.0f);
    view.ResetViewer();
    // Eight notches of the wheel closer, the eye still well outside the scene.
    for (int notch = 0; notch < 8; ++notch) {
        view.OnMouseWheel(0, 120, {50, 50});
    }

    for (const bool ortho : {false, true}) {
        SCOPED_TRACE(ortho ? "orthographic" : "perspective");
        doc.m_settings.Set(Key::UseOrthoProjection, ortho);
        view.OnDraw();
        ASSERT_FALSE(view.IsReportingFailure());
        const platform::OffscreenImage image = window.ReadPixels();
        int red = 0;
        int green = 0;
        for (int y = 0; y < image.height; ++y) {
            for (int x = 0; x < image.width; ++x) {
                const auto p = image.At(x, y);
                red += p[0] > p[1] + 30 && p[0] > p[2] + 30 ? 1 : 0;
                green += p[1] > p[0] + 30 && p[1] > p[2] + 30 ? 1 : 0;
            }
        }
        EXPECT_EQ(red, 0);
        EXPECT_GT(green, image.width * image.height / 10);
    }
}

// The library places every move of a tool in the tool's origin; a mill on a machine without axes has
// none of its own, so the drawn path runs where the moves run.
TEST_F(LibraryView, PathsOfTheLibrarysMovesAreDrawnWhereTheToolMoves) {
    AddBlock({0, 0, 0}, {100, 50, 20});
    AddMilling({PathMoves::Line({0, 0, 30}, {40, 0, 30}), PathMoves::Line({40, 0, 30}, {40, 20, 30})});
    Library().SetSimulationTime(0.5f);
    doc.m_settings.Set(Key::ShowToolpath, true);
    doc.m_settings.Set(Key::ShowActiveToolpath, false);
    doc.InvalidateToolpaths();

    const std::vector<GLFeedback::Primitive> primitives =
        GLFeedback::Capture([&] { view.DrawOperationPaths(); });

    std::vector<Point> strip;
    for (const GLFeedback::Primitive& p : primitives) {
        if (p.kind == GLFeedback::Primitive::Line || p.kind == GLFeedback::Primitive::LineReset) {
            for (const GLFeedback::Vertex& v : p.vertices) {
                strip.push_back({v.x, v.y, 0});
            }
        }
    }
    // Segments of the strip, each two ends; inner points appear twice.
    const std::vector<Point> expected = {{0, 0, 0},  {40, 0, 0}, {40, 0, 0},
                                         {40, 0, 0}, {40, 0, 0}, {40, 20, 0}};
    ASSERT_EQ(strip.size(), expected.size());
    for (std::size_t i = 0; i < strip.size(); ++i) {
        EXPECT_NEAR(strip[i].x, expected[i].x, 1e-3) << i;
        EXPECT_NEAR(strip[i].y, expected[i].y, 1e-3) << i;
    }
    EXPECT_TRUE(view.GetOperationPathsSlot().IsValid());
    EXPECT_FALSE(doc.m_toolpathDirty);
}

// The view reads the library's limits of the moves it plays through the interface: it draws the
// longest helix the library plays; one a little longer the library refuses when it is added.
TEST_F(LibraryView, AHelixIsDrawnJustWhenTheLibraryPlaysIt) {
    const float longest = 3.6e6f; // ten thousand turns
    for (const float sweep : {longest, std::nextafter(longest, 1e9f)}) {
        const bool plays = sweep == longest;
        SCOPED_TRACE(plays ? "the longest" : "a little longer");
        Library().Reset();
        AddBlock({0, 0, 0}, {100, 50, 20});
        const Vornal::vnOperationID operation =
            AddMilling({PathMoves::Helix({60, 25, 30}, sweep, {50, 25, 30}, {0, 0, 1}, 0)});
        ASSERT_EQ(Library().GetMoveCount(operation), plays ? 1 : 0);
        EXPECT_NO_THROW(Library().SetSimulationTime(0.5f));

        Point start;
        Point end;
        const std::vector<GLFeedback::Primitive> primitives = GLFeedback::Capture([&] {
            glBegin(GL_POINTS);
            view.DrawPath(operation, start, end);
            glEnd();
        });
        if (plays) {
            EXPECT_GT(primitives.size(), 1000u);
        } else {
            EXPECT_TRUE(primitives.empty());
        }
    }
}

// The library casts its pick ray from the matrices and the viewport the view sets up for the pick,
// through the client point as the mouse gave it.
TEST_F(LibraryView, CtrlDoubleClicksPickTheStockAndRemoveTheBoxTheyHit) {
    const Vornal::vnProcessID process = AddBlock({-50, -50, 0}, {50, 50, 20});
    // The library builds the stock at the first time change.
    Library().SetSimulationTime(0.0f);
    doc.m_settings.Set(Key::UseOrthoProjection, false);
    view.GetViewer().Place({0, 0, 200}, {0, 0, 0}, {0, 1, 0}, 1.0f);
    const OglState::StackDepths depths = OglState::CurrentStackDepths();

    // Ten pixels right of the middle and ten up: 13 units out at the top face, 180 units away, give or
    // take the half pixel to the pixel's centre (1.3 units a pixel).
    EXPECT_TRUE(view.OnLButtonDblClk(OglInput::Control, {60, 40}));

    ASSERT_EQ(doc.m_pickedPoints.size(), 1u);
    const PickedPointInfo& p = doc.m_pickedPoints[0];
    EXPECT_NEAR(p.position.x, 13.1f, 0.7f);
    EXPECT_NEAR(p.position.y, 13.1f, 0.7f);
    EXPECT_NEAR(p.position.z, 20.0f, 0.01f);
    EXPECT_NEAR(p.normal.z, 1.0f, 1e-3f);
    EXPECT_EQ(p.process, process);
    EXPECT_EQ(p.time, Library().GetSimulationTime());
    EXPECT_EQ(host.Lines("UpdateUIProperties").size(), 1u);
    EXPECT_EQ(OglState::CurrentStackDepths(), depths);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // Beside the block nothing is hit.
    view.OnLButtonDblClk(OglInput::Control, {2, 2});
    EXPECT_EQ(doc.m_pickedPoints.size(), 1u);

    // A frame shows the point's box; a double-click on it takes the box away and picks nothing.
    view.OnDraw();
    EXPECT_FALSE(view.IsReportingFailure());
    const Point box = doc.m_pickedPoints[0].boxMinimum;
    view.OnLButtonDblClk(OglInput::Control, {static_cast<int>(box.x) + 2, 100 - static_cast<int>(box.y) - 2});
    EXPECT_TRUE(doc.m_pickedPoints.empty());
    EXPECT_EQ(host.Lines("UpdateUIProperties").size(), 2u);
    EXPECT_EQ(OglState::CurrentStackDepths(), depths);
}

TEST_F(LibraryView, ShiftDoubleClickPicksTheEdgeOfTheStockUnderTheCursor) {
    const Vornal::vnProcessID process = AddBlock({-50, -50, 0}, {50, 50, 20});
    Library().SetSimulationTime(0.0f);
    doc.m_processSettings.Get(process).Set(Key::StockEdgesShow, true);
    doc.m_settings.Set(Key::UseOrthoProjection, false);
    view.GetViewer().Place({0, 0, 200}, {0, 0, 0}, {0, 1, 0}, 1.0f);

    // The top face's right edge, x = 50, is 38 pixels right of the middle.
    EXPECT_TRUE(view.OnLButtonDblClk(OglInput::Shift, {88, 50}));

    ASSERT_EQ(doc.m_pickedLines.size(), 1u);
    const PickedLineInfo& line = doc.m_pickedLines[0];
    EXPECT_NEAR(line.start.x, 50.0f, 1e-3f);
    EXPECT_NEAR(line.end.x, 50.0f, 1e-3f);
    EXPECT_NEAR(line.start.z, 20.0f, 1e-3f);
    EXPECT_NEAR(line.end.z, 20.0f, 1e-3f);
    EXPECT_GT(std::fabs(line.end.y - line.start.y), 1.0f);
    EXPECT_EQ(line.process, process);
    EXPECT_TRUE(doc.m_pickedPoints.empty());
}

} // namespace
