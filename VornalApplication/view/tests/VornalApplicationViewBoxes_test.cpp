/*
 * Checks how the view draws bounding boxes, both as pixels on screen and as primitives captured
 * through GL feedback. The pixel tests set the camera in front of and above a box that sits under
 * a wider workpiece, then read the box's colour at chosen window points. The overlay tests turn
 * the tool and stock boxes on or off and count the captured points of each colour. The last two
 * tests call DrawBox directly: one with a box that was never set, one with a leaning box.
 */
#include "GLFeedback.h"
#include "ViewFixture.h"

#include "view/OglState.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace {

namespace Key = SettingsKeys;
using GLFeedback::Primitive;
using Point = CVornalApplicationView::Point;
using Pixel = std::array<std::uint8_t, 4>;

// SetFromPoints gives a box spanning the two given corners; the tests build every box they need
// this way.
cadcam::tw3dBoundingBox<float> Box(Point min, Point max) {
    cadcam::tw3dBoundingBox<float> box;
    box.SetFromPoints(min, max);
    return box;
}

// A box under a stock wide enough to hide it from a camera that looks down on it from the front.
class BoxBehindTheStock : public ViewFixture {
protected:
    // The workpiece is 80 wide (half side 40) and the stock box only 40 (x and y from -20 to 20),
    // with its top at -10. Seen from (0, -60, 80), the workpiece covers the box's front wall.
    BoxBehindTheStock() {
        view.GetViewer().Place({0.0f, -60.0f, 80.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, 1.0f);
        scene.workpieceHalfSide = 40.0f;
        scene.stockBox = Box({-20, -20, -40}, {20, 20, -10});
        doc.m_settings.Set(Key::ShowStockBB, true);
    }

    // Where a scene point lands in the window, with the camera of the last frame.
    std::array<int, 2> WindowPoint(const Point& p) {
        // Truncating to int picks the pixel that contains the projected point, since window
        // coordinates are not negative.
        const Point w = InWindow(p);
        return {static_cast<int>(w.x), static_cast<int>(w.y)};
    }

    Pixel At(const Point& p) {
        const std::array<int, 2> w = WindowPoint(p);
        return window.ReadPixels().At(w[0], w[1]);
    }

    // Blue must beat both red and green by more than 40: {30, 30, 200} passes, and an even grey
    // such as {178, 178, 178} fails.
    static bool IsBoxBlue(const Pixel& p) { return p[2] > p[0] + 40 && p[2] > p[1] + 40; }
};

struct PixelCase {
    const char* name;
    // True when the test adds a process whose stock is drawn.
    bool stock;
    friend void PrintTo(const PixelCase& c, std::ostream* os) { *os << c.name; }
};

class BoxPixels : public BoxBehindTheStock, public ::testing::WithParamInterface<PixelCase> {};

TEST_P(BoxPixels, EdgesAndCornersShowThroughTheStockWallsDoNot) {
    if (GetParam().stock) {
        AddProcess(0);
    }
    view.OnDraw();
    // Checking that exactly one frame was swapped makes sure the pixels read come from this draw.
    ASSERT_EQ(window.Swaps(), 1);

    // A point of the front top edge, a corner, and a point of the front wall, all off the axes.
    EXPECT_TRUE(IsBoxBlue(At({6.0f, -20.0f, -10.0f})));
    EXPECT_TRUE(IsBoxBlue(At({-20.0f, -20.0f, -10.0f})));
    const Pixel wall = At({6.0f, -20.0f, -25.0f});
    if (GetParam().stock) {
        // The stock is drawn opaque by default, so the wall pixel shows the stock's grey instead
        // of the box.
        EXPECT_EQ(wall, (Pixel{178, 178, 178, 255}));
    } else {
        EXPECT_TRUE(IsBoxBlue(wall));
    }
}

INSTANTIATE_TEST_SUITE_P(Scenes, BoxPixels,
                         ::testing::Values(PixelCase{"BehindTheStock", true}, PixelCase{"InTheOpen", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// What the bounding-box overlay draws, by colour of its corner points.
struct OverlayCase {
    const char* name;
    bool showTool;
    bool showStock;
    bool toolBoxSet;
    // Fields below give the expected count of red (tool) and blue (stock) points.
    bool missing; // the library hands back null pointers
    int toolCorners;
    int stockCorners;
    friend void PrintTo(const OverlayCase& c, std::ostream* os) { *os << c.name; }
};

class BoundingBoxes : public ViewFixture, public ::testing::WithParamInterface<OverlayCase> {};

TEST_P(BoundingBoxes, DrawOnlyShownBoxesTheLibraryHasFilled) {
    const OverlayCase& c = GetParam();
    doc.m_settings.Set(Key::ShowToolBB, c.showTool);
    doc.m_settings.Set(Key::ShowStockBB, c.showStock);
    if (c.toolBoxSet) {
        // When toolBoxSet is false, the tool box is left as constructed and never extended.
        scene.toolBox = Box({100, 100, 0}, {200, 200, 50});
    }
    scene.stockBox = Box({300, 300, 0}, {400, 400, 50});
    scene.boxesMissing = c.missing;

    const std::vector<Primitive> drawn = GLFeedback::Capture([&] { view.DrawBoundingBoxes(); });

    int tool = 0;
    int stock = 0;
    for (const Primitive& p : drawn) {
        if (p.kind == Primitive::Point) {
            const GLFeedback::Vertex& v = p.vertices[0];
            // Each bool adds 0 or 1, so a mostly red point counts toward the tool and a mostly
            // blue one toward the stock.
            tool += v.red > 0.6f && v.blue < 0.1f;
            stock += v.blue > 0.6f && v.red < 0.1f;
        }
    }
    // Two points for each of the eight edges.
    EXPECT_EQ(tool, c.toolCorners);
    EXPECT_EQ(stock, c.stockCorners);
}

// An unset tool box gives no tool points but does not stop the stock box's 16; missing boxes give
// none of either.
INSTANTIATE_TEST_SUITE_P(Settings, BoundingBoxes,
                         ::testing::Values(OverlayCase{"Both", true, true, true, false, 16, 16},
                                           OverlayCase{"EmptyToolBox", true, true, false, false, 0, 16},
                                           OverlayCase{"NoBoxesAtAll", true, true, true, true, 0, 0},
                                           OverlayCase{"ToolBoxHidden", false, true, true, false, 0, 16},
                                           OverlayCase{"StockBoxHidden", true, false, true, false, 16, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ViewFixture, ABoxNeverExtendedIsRefusedBeforeAnythingIsDrawn) {
    const OglState::StackDepths before = OglState::CurrentStackDepths();
    try {
        // A default box was never extended, so DrawBox has to throw.
        view.DrawBox({}, {0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f});
        ADD_FAILURE() << "drawn";
    } catch (const misc::twException& e) {
        EXPECT_EQ(e.GetErrorMessage(), L"Uninitialized bounding box used");
    }
    // Unchanged stack depths and no open primitive show the refusal happens before any push or
    // glBegin.
    EXPECT_EQ(OglState::CurrentStackDepths(), before);
    EXPECT_FALSE(OglState::IsInsidePrimitive());
}

TEST_F(ViewFixture, ALeaningBoxKeepsItsTopEdgesAtItsTop) {
    const std::vector<Primitive> drawn = GLFeedback::Capture([&] {
        view.DrawBox(Box({100, 100, 0}, {200, 200, 50}), {1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f});
    });

    // Tracks the largest x of the wall polygons apart from that of the other primitives (the
    // edges).
    float wallRight = 0.0f;
    float edgeRight = 0.0f;
    for (const Primitive& p : drawn) {
        for (const GLFeedback::Vertex& v : p.vertices) {
            (p.kind == Primitive::Polygon ? wallRight : edgeRight) =
                std::max(p.kind == Primitive::Polygon ? wallRight : edgeRight, v.x);
        }
    }
    // The walls rise by the height, 50, along x; the edges stay on the box.
    EXPECT_FLOAT_EQ(wallRight, 250.0f);
    // 200 is the box's own largest x.
    EXPECT_FLOAT_EQ(edgeRight, 200.0f);
}

} // namespace
