#include "GLFeedback.h"
#include "ViewFixture.h"

#include "view/OglState.h"
#include "view/twGLText.h"

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>
#include <vector>

namespace {

namespace Key = SettingsKeys;
using Point = OglViewer::Point;
using GLFeedback::Primitive;

// Information boxes in a window of 500 pixels looking straight down at the plane z = 0 through the
// orthographic projection: 2.5 pixels a unit, the origin in the middle of the window.
class InfoBoxes : public ViewFixture {
protected:
    static constexpr int Side = 500;

    InfoBoxes() : ViewFixture(Side) {
        doc.m_settings.Set(Key::UseOrthoProjection, true);
        doc.m_settings.Set(Key::ShowCoordinates, false);
        doc.m_settings.Set(Key::ShowToolpath, false);
        AddProcess(0);
    }

    void AddPoint(Point position, Point normal) {
        PickedPointInfo point;
        point.position = position;
        point.normal = normal;
        doc.m_pickedPoints.push_back(point);
    }

    // The filled body of every box a frame draws, as the window rectangle it spans: the bodies are
    // the only polygons in the fill colour, white at alpha 0.2. GL may hand a quadrilateral back in
    // pieces; pieces that touch are one body.
    std::vector<std::array<float, 4>> DrawnBodies() {
        const std::vector<Primitive> primitives = GLFeedback::CaptureAsIs([&] { view.OnDraw(); });
        std::vector<std::array<float, 4>> bodies;
        for (const Primitive& p : primitives) {
            if (p.kind != Primitive::Polygon || p.vertices.empty() || p.vertices[0].blue < 0.99f ||
                std::abs(p.vertices[0].alpha - 51.0f / 255.0f) > 1e-3f) {
                continue;
            }
            std::array<float, 4> r = {std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                                      std::numeric_limits<float>::lowest(),
                                      std::numeric_limits<float>::lowest()};
            for (const GLFeedback::Vertex& v : p.vertices) {
                r = {std::min(r[0], v.x), std::min(r[1], v.y), std::max(r[2], v.x), std::max(r[3], v.y)};
            }
            const auto touching = std::find_if(bodies.begin(), bodies.end(), [&](const auto& b) {
                return r[0] <= b[2] && b[0] <= r[2] && r[1] <= b[3] && b[1] <= r[3];
            });
            if (touching == bodies.end()) {
                bodies.push_back(r);
            } else {
                auto& b = *touching;
                b = {std::min(b[0], r[0]), std::min(b[1], r[1]), std::max(b[2], r[2]), std::max(b[3], r[3])};
            }
        }
        return bodies;
    }
    static void ExpectRectangle(const std::array<float, 4>& drawn, const Point& minimum,
                                const Point& maximum) {
        EXPECT_NEAR(drawn[0], minimum.x, 0.01f);
        EXPECT_NEAR(drawn[1], minimum.y, 0.01f);
        EXPECT_NEAR(drawn[2], maximum.x, 0.01f);
        EXPECT_NEAR(drawn[3], maximum.y, 0.01f);
    }
};

TEST_F(InfoBoxes, TheDrawnRectangleIsTheStoredHitRectangle) {
    AddPoint({-80, 0, 0}, {0, 1, 0});
    PickedLineInfo line;
    line.start = {-80, -60, 0};
    line.end = {-60, -60, 0};
    doc.m_pickedLines.push_back(line);

    const std::vector<std::array<float, 4>> bodies = DrawnBodies();

    ASSERT_EQ(bodies.size(), 2u);
    const PickedPointInfo& p = doc.m_pickedPoints[0];
    const PickedLineInfo& l = doc.m_pickedLines[0];
    ExpectRectangle(bodies[0], p.boxMinimum, p.boxMaximum);
    ExpectRectangle(bodies[1], l.boxMinimum, l.boxMaximum);
    // 30 pixels up the normal's image from the point's, 8 lines high; the line's box stands 30 pixels
    // above its middle, 5 lines high.
    EXPECT_NEAR(p.boxMinimum.x, 50.0f, 0.01f);
    EXPECT_NEAR(p.boxMinimum.y, 280.0f, 0.01f);
    EXPECT_NEAR(p.boxMaximum.y - p.boxMinimum.y, 115.0f, 0.01f);
    EXPECT_NEAR(l.boxMinimum.x, 75.0f, 0.01f);
    EXPECT_NEAR(l.boxMinimum.y, 130.0f, 0.01f);
    EXPECT_NEAR(l.boxMaximum.y - l.boxMinimum.y, 76.0f, 0.01f);
    EXPECT_FALSE(view.IsReportingFailure());
}

// Seen head-on, the normal shows as a point; its box stands above the point at the point's depth,
// inside the depth range, where it is seen.
TEST_F(InfoBoxes, ABoxOfAPointWhoseNormalFacesTheCameraIsStillShown) {
    view.OnDraw();
    const platform::OffscreenImage without = window.ReadPixels();
    AddPoint({0, 0, 0}, {0, 0, 1});

    view.OnDraw();

    EXPECT_FALSE(view.IsReportingFailure());
    EXPECT_TRUE(Shown().empty());
    const PickedPointInfo& p = doc.m_pickedPoints[0];
    // Too wide to start at the point, the box ends on the window's right edge.
    EXPECT_NEAR(p.boxMaximum.x, 500.0f, 0.01f);
    EXPECT_NEAR(p.boxMinimum.y, 280.0f, 0.01f);
    EXPECT_GT(p.boxMinimum.z, 0.0f);
    EXPECT_LT(p.boxMinimum.z, 1.0f);
    // Inside the body, clear of frame and text, the background shows through brightened.
    const platform::OffscreenImage with = window.ReadPixels();
    const int x = static_cast<int>(p.boxMinimum.x) + 3;
    const int y = static_cast<int>(p.boxMinimum.y) + 3;
    EXPECT_NE(with.At(x, y), without.At(x, y));
    EXPECT_GT(with.At(x, y)[0], without.At(x, y)[0]);
    // The boxes' outline mode ended with the frame.
    std::array<GLint, 2> mode{};
    glGetIntegerv(GL_POLYGON_MODE, mode.data());
    EXPECT_EQ(mode[0], GL_FILL);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(InfoBoxes, ADragMovesTheBoxByTheCursorsDelta) {
    AddPoint({-80, 0, 0}, {0, 1, 0});
    view.OnDraw();
    const Point before = doc.m_pickedPoints[0].boxMinimum;
    // Client y counts from the top.
    const int x = static_cast<int>(before.x) + 20;
    const int y = Side - static_cast<int>(before.y) - 20;

    view.OnMouseMove(OglInput::LeftButton | OglInput::Control, {x, y});
    view.OnMouseMove(OglInput::LeftButton | OglInput::Control, {x + 7, y + 4});
    view.OnDraw();

    const PickedPointInfo& p = doc.m_pickedPoints[0];
    EXPECT_EQ(p.boxOffset, (Point{7, -4, 0}));
    EXPECT_NEAR(p.boxMinimum.x, before.x + 7, 0.01f);
    EXPECT_NEAR(p.boxMinimum.y, before.y - 4, 0.01f);
}

TEST_F(InfoBoxes, WithNoPickedRecordsNothingIsDrawnAndNoTextObjectMade) {
    const int instances = twGLText::GetInstanceCount();
    const std::vector<Primitive> primitives = GLFeedback::CaptureAsIs([&] {
        view.DrawPointInfos();
        view.DrawLineInfos();
    });
    EXPECT_TRUE(primitives.empty());
    EXPECT_EQ(twGLText::GetInstanceCount(), instances);
}

TEST_F(InfoBoxes, TheAxisCrossIsFiftyUnitsLongAndOnlyShownWhenAskedFor) {
    const auto draw = [&] {
        return GLFeedback::Capture([&] {
            glTranslatef(500.0f, 500.0f, 0.0f);
            view.DrawCoordinateSystem();
        });
    };
    EXPECT_TRUE(draw().empty());

    doc.m_settings.Set(Key::ShowCoordinates, true);
    const std::vector<Primitive> lines = draw();

    // Axis, eight ticks, the letter and the arrowhead: 13 segments for x, 14 for y and for z.
    ASSERT_EQ(lines.size(), 41u);
    const GLFeedback::Vertex& from = lines[0].vertices[0];
    const GLFeedback::Vertex& to = lines[0].vertices[1];
    EXPECT_FLOAT_EQ(from.x, 450.0f);
    EXPECT_FLOAT_EQ(to.x, 550.0f);
    EXPECT_FLOAT_EQ(from.red, 1.0f);
    EXPECT_FLOAT_EQ(from.green, 0.2f);
    const GLFeedback::Vertex& y = lines[13].vertices[1];
    EXPECT_FLOAT_EQ(y.y, 550.0f);
    EXPECT_FLOAT_EQ(y.green, 1.0f);
}

} // namespace
