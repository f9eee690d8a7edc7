/*
 * Checks how the view draws tool paths, using GL feedback mode so that each emitted vertex comes
 * back with its window position and colour. DrawPath is tested on its own inside a caller-supplied
 * glBegin(GL_POINTS), covering move colours, arc and helix sampling, tool origins, and moves that
 * cannot be drawn. DrawOperationPaths is tested as a whole overlay, which Split breaks into
 * per-operation strips, points, markers and labels. Further tests cover when the overlay's cached
 * list is built and reused, following the document's dirty flag, the display time and the
 * selection settings. They also cover how OglPathCache reads long paths one slice per paint,
 * asking the window for idle paints until done, keeps within a memory budget, and recovers after a
 * failed slice.
 */
#include "GLFeedback.h"
#include "PathCacheVertices.h"
#include "PathMoves.h"
#include "ViewFixture.h"

#include "view/OglPathCache.h"

#include "misc/twTrace.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

namespace {

namespace Key = SettingsKeys;
using GLFeedback::Primitive;
using P = PathMoves::P;

// A colour without alpha, compared exactly once both sides have been through the same 8-bit
// rounding.
struct Colour {
    float red, green, blue;
    friend bool operator==(const Colour&, const Colour&) = default;
    friend void PrintTo(const Colour& c, std::ostream* os) {
        *os << "(" << c.red << ", " << c.green << ", " << c.blue << ")";
    }
};

constexpr Colour Blue{0, 0, 1};
constexpr Colour Yellow{1, 1, 0};
constexpr Colour Red{1, 0, 0};
constexpr Colour Green{0, 1, 0};
constexpr Colour Grey{0.3f, 0.3f, 0.3f};

// Rounds each channel to the nearest multiple of 1/255. For example 0.3 becomes round(76.5) = 77,
// that is 77/255.
Colour ColourOf(const GLFeedback::Vertex& v) {
    // Feedback colours come back through the framebuffer's 8 bits a channel.
    const auto round = [](float c) { return std::round(c * 255.0f) / 255.0f; };
    return {round(v.red), round(v.green), round(v.blue)};
}

// Sends an expected colour through the same rounding as captured ones, so that Grey compares equal
// to what comes back.
Colour Rounded(Colour c) {
    return ColourOf({0, 0, 0, c.red, c.green, c.blue, 1});
}

// Only x and y are compared; z comes back as window depth and is checked separately where it
// matters.
void ExpectAt(const GLFeedback::Vertex& v, P p) {
    EXPECT_NEAR(v.x, p.x, 1e-3);
    EXPECT_NEAR(v.y, p.y, 1e-3);
}

// The tool path overlay and its parts drawn in feedback mode: every vertex comes back where it was
// placed, with its colour.
class Paths : public ViewFixture {
protected:
    // A non-zero time is needed because at time 0 nothing is drawn. Invalidating makes the first
    // overlay build its list from scratch.
    Paths() {
        scene.time = 5.0f;
        doc.m_settings.Set(Key::ShowActiveToolpath, false);
        doc.InvalidateToolpaths();
    }

    // A tool of -1 means the operation has no tool.
    void AddOperation(int id, std::vector<PathMoves::Move> moves, int tool = -1) {
        scene.operations.push_back({id, tool, std::move(moves)});
    }
    // The vertices DrawPath emits for the operation, as points.
    std::vector<GLFeedback::Vertex> PathVertices(int operation, P* start = nullptr, P* end = nullptr) {
        // Local copies let callers pass null for start or end.
        P s{}, e{};
        const std::vector<Primitive> primitives = GLFeedback::Capture([&] {
            // DrawPath only emits vertices; the points primitive around it makes each vertex come
            // back as its own primitive.
            glBegin(GL_POINTS);
            view.DrawPath(Vornal::vnOperationID(operation), s, e);
            glEnd();
        });
        std::vector<GLFeedback::Vertex> vertices;
        for (const Primitive& p : primitives) {
            // Anything other than a point would mean DrawPath opened a primitive of its own.
            EXPECT_EQ(p.kind, Primitive::Point);
            vertices.push_back(p.vertices.at(0));
        }
        if (start != nullptr) {
            *start = s;
        }
        if (end != nullptr) {
            *end = e;
        }
        return vertices;
    }
    // Everything one call of DrawOperationPaths draws, captured in order.
    std::vector<Primitive> Overlay() {
        return GLFeedback::Capture([&] { view.DrawOperationPaths(); });
    }
};

// A single move, with the colour each of its vertices should carry.
struct ColourCase {
    const char* name;
    PathMoves::Move move;
    Colour colour;
    friend void PrintTo(const ColourCase& c, std::ostream* os) { *os << c.name; }
};

// Fixture for the table of move colours below.
class PathColour : public Paths, public ::testing::WithParamInterface<ColourCase> {};

// Every vertex of the single move must carry the same colour.
TEST_P(PathColour, FollowsTheMovesFlagsAndFrame) {
    AddOperation(1, {GetParam().move});
    const std::vector<GLFeedback::Vertex> vertices = PathVertices(1);
    ASSERT_FALSE(vertices.empty());
    for (const GLFeedback::Vertex& v : vertices) {
        EXPECT_EQ(ColourOf(v), Rounded(GetParam().colour));
    }
}

const P A{100, 100, 0};
const P B{200, 100, 0};
const P Centre{150, 100, 0};
const P Down{0, 0, -1};

// Line arguments are (start, end, rapid, jump). A cut is blue for a line and yellow for an arc or
// helix, a rapid is red, and a jump is grey even when it is also flagged rapid.
INSTANTIATE_TEST_SUITE_P(
    Moves, PathColour,
    ::testing::Values(ColourCase{"StraightCut", PathMoves::Line(A, B), Blue},
                      ColourCase{"StraightRapid", PathMoves::Line(A, B, true), Red},
                      ColourCase{"StraightJump", PathMoves::Line(A, B, false, true), Grey},
                      ColourCase{"RapidJumpIsAJump", PathMoves::Line(A, B, true, true), Grey},
                      ColourCase{"ArcCut", PathMoves::Arc(A, B, Centre, Down), Yellow},
                      ColourCase{"ArcRapid", PathMoves::Arc(A, B, Centre, Down, true), Red},
                      ColourCase{"ArcJump", PathMoves::Arc(A, B, Centre, Down, false, true), Grey},
                      ColourCase{"HelixCut", PathMoves::Helix(A, 90, Centre, Down, 5), Yellow},
                      ColourCase{"HelixRapid", PathMoves::Helix(A, 90, Centre, Down, 5, true), Red}),
    [](const auto& info) { return std::string(info.param.name); });

// An arc sweep and the number of segments it should be split into.
struct ArcCase {
    float degrees;
    int segments;
};

// Fixture for the table of arc sweeps below.
class ArcSegments : public Paths, public ::testing::WithParamInterface<ArcCase> {};

// Segments are at most 3 degrees each, so 10 degrees takes ceil(3.33) = 4, 100 takes 34, 200 takes
// 67 and 350 takes 117. Each segment emits its two ends, which gives 2 × segments points.
TEST_P(ArcSegments, AreAtMostThreeDegreesEachWithBothEndsEmitted) {
    const float a = GetParam().degrees * std::numbers::pi_v<float> / 180.0f;
    const P centre{500, 500, 0};
    const P start{600, 500, 0};
    // The end point lies on the radius-100 circle at the sweep angle from the start at (600, 500).
    const P end{500 + 100 * std::cos(a), 500 + 100 * std::sin(a), 0};
    // Counter-clockwise seen from +z: right-handed about the normal.
    AddOperation(1, {PathMoves::Arc(start, end, centre, {0, 0, 1})});

    const std::vector<GLFeedback::Vertex> vertices = PathVertices(1);

    ASSERT_EQ(vertices.size(), 2u * GetParam().segments);
    ExpectAt(vertices.front(), start);
    ExpectAt(vertices.back(), end);
    for (std::size_t i = 1; i + 1 < vertices.size(); i += 2) {
        // Inner points appear twice: the end of one segment and the start of the next.
        ExpectAt(vertices[i], {vertices[i + 1].x, vertices[i + 1].y, 0});
        // Inner points must stay on the circle, within 0.01.
        EXPECT_NEAR(std::hypot(vertices[i].x - 500, vertices[i].y - 500), 100, 1e-2);
    }
}

INSTANTIATE_TEST_SUITE_P(Sweeps, ArcSegments,
                         ::testing::Values(ArcCase{1, 1}, ArcCase{10, 4}, ArcCase{100, 34}, ArcCase{200, 67},
                                           ArcCase{350, 117}));

// 90 degrees in steps of at most 2 degrees is 45 steps. Turning counter-clockwise about +z from
// (510, 500) around (500, 500) ends at (500, 510), raised to z = 5.
TEST_F(Paths, AHelixIsDrawnInStepsOfAtMostTwoDegreesFromItsStart) {
    const P centre{500, 500, 0};
    const P start{510, 500, 0};
    AddOperation(1, {PathMoves::Helix(start, 90, centre, {0, 0, 1}, 5)});

    const std::vector<GLFeedback::Vertex> vertices = PathVertices(1);

    // 45 steps give 46 poses, each emitted after the one before it.
    ASSERT_EQ(vertices.size(), 92u);
    // The first pose is emitted twice, as the start of the first step.
    ExpectAt(vertices[0], start);
    ExpectAt(vertices[1], start);
    ExpectAt(vertices.back(), {500, 510, 0});
    // The fixture's projection maps z to a window depth of (1 - z/1000)/2, so z = 5 gives 0.4975.
    EXPECT_NEAR(vertices.back().z, (1.0 - 5.0 / 1000.0) / 2.0, 1e-6); // window depth of z = 5
}

TEST_F(Paths, StraightMovesAreDrawnInTheToolsOriginAndGiveStartAndEnd) {
    // Turned a quarter about z and moved by (100, 0, 0).
    Vornal::vnOrigin origin({100, 0, 0}, 90.0f, {0, 0, 1});
    // Both moves of tool 3, numbered 0 and 1, get the same origin.
    scene.toolContours[{3, 0}] = origin;
    scene.toolContours[{3, 1}] = origin;
    AddOperation(1, {PathMoves::Line({10, 20, 0}, {30, 20, 0}), PathMoves::Line({30, 20, 0}, {30, 50, 0})},
                 3);

    P start, end;
    const std::vector<GLFeedback::Vertex> vertices = PathVertices(1, &start, &end);

    ASSERT_EQ(vertices.size(), 4u);
    ExpectAt(vertices[0], {80, 10, 0});
    ExpectAt(vertices[1], {80, 30, 0});
    // vertices[2] repeats vertices[1], because the second move starts where the first ended.
    ExpectAt(vertices[3], {50, 30, 0});
    EXPECT_NEAR(start.x, 80, 1e-4);
    EXPECT_NEAR(start.y, 10, 1e-4);
    EXPECT_NEAR(end.x, 50, 1e-4);
    EXPECT_NEAR(end.y, 30, 1e-4);
}

// An origin registered under tool -1 must not be applied: the first vertex stays at A rather than
// A moved by 100. The arc first and the helix last overwrite the preset 1s with zeros, so start
// and end come only from straight moves at those ends.
TEST_F(Paths, WithoutAToolTheOriginIsTheIdentityAndAnArcAtEitherEndLeavesThatPointAtZero) {
    scene.toolContours[{-1, 0}] = Vornal::vnOrigin({100, 0, 0}, 0.0f, {0, 0, 1});
    AddOperation(1, {PathMoves::Arc(A, B, Centre, Down), PathMoves::Line({10, 20, 0}, {30, 20, 0}),
                     PathMoves::Helix(A, 90, Centre, Down, 5)});

    P start{1, 1, 1}, end{1, 1, 1};
    const std::vector<GLFeedback::Vertex> vertices = PathVertices(1, &start, &end);

    EXPECT_EQ(start, P{});
    EXPECT_EQ(end, P{});
    ExpectAt(vertices.front(), A);
}

// The frameless move yields no vertices and one trace line, and the following line still draws its
// 2 points. Start stays zero because start is taken from the first move.
TEST_F(Paths, AMoveWithoutAFrameIsTracedAndSkipped) {
    AddOperation(1, {PathMoves::Bare(), PathMoves::Line(A, B)});
    misc::twTraceCapture capture;

    P start;
    const std::vector<GLFeedback::Vertex> vertices = PathVertices(1, &start);

    ASSERT_EQ(vertices.size(), 2u);
    EXPECT_EQ(start, P{}); // the first move gave none
    ASSERT_EQ(capture.Lines().size(), 1u);
    EXPECT_NE(capture.Lines()[0].find("CVornalApplicationView::DrawPath() vnMoveDefMill has no frame."),
              std::string::npos);
}

// A zero normal makes both arc and helix drawing throw error 2189. The loop checks each callable
// on its own, so one that returns silently is reported.
TEST_F(Paths, ACurveWithoutANormalCannotBeDrawn) {
    const Vornal::vnFrameDefCircular arc(Centre, {0, 0, 0});
    const Vornal::vnFrameDefHelix helix(90, Centre, {0, 0, 0}, 5, 0);
    for (const auto& draw :
         std::vector<std::function<void()>>{[&] { view.DrawToolPath(arc, Vornal::vnOrigin()); },
                                            [&] { view.DrawPathHelix(helix, Vornal::vnOrigin()); }}) {
        try {
            draw();
            ADD_FAILURE() << "no exception";
        } catch (const misc::twException& e) {
            EXPECT_EQ(e.GetErrorCode(), 2189);
            EXPECT_EQ(e.GetErrorMessage(), L"Can't normalize null vector.");
        }
    }
}

// The arc starts at its own centre and cannot be sampled. It is traced and skipped, and the line
// after it still gives its 2 points.
TEST_F(Paths, AnArcThatCannotBeSampledIsTracedAndTheRestIsDrawn) {
    AddOperation(2, {PathMoves::Arc(Centre, B, Centre, Down), PathMoves::Line(A, B)});
    misc::twTraceCapture capture;
    EXPECT_EQ(PathVertices(2).size(), 2u);
    ASSERT_EQ(capture.Lines().size(), 1u);
    EXPECT_NE(capture.Lines()[0].find("Can't simulate arcmove with endpoint on rotation-axis!"),
              std::string::npos);
}

// The primitives of one drawn operation: its strip, its points, the start marker, the label's
// characters and the end marker.
struct DrawnOperation {
    std::vector<Primitive> strip;
    std::vector<Primitive> points;
    Primitive start;
    std::vector<Primitive> label;
    Primitive end;
};

// Walks the primitives in draw order. For each operation it takes the run of lines, then the run
// of points, whose last point is the start marker, then the bitmaps of the label, then exactly one
// end marker. On a malformed stream it records a failure and returns the operations parsed so far.
std::vector<DrawnOperation> Split(const std::vector<Primitive>& primitives) {
    std::vector<DrawnOperation> operations;
    std::size_t i = 0;
    while (i < primitives.size()) {
        DrawnOperation op;
        while (i < primitives.size() &&
               (primitives[i].kind == Primitive::Line || primitives[i].kind == Primitive::LineReset)) {
            op.strip.push_back(primitives[i++]);
        }
        while (i < primitives.size() && primitives[i].kind == Primitive::Point) {
            op.points.push_back(primitives[i++]);
        }
        // The last point before the label is the start marker.
        if (op.points.empty()) {
            ADD_FAILURE() << "no start marker";
            return operations;
        }
        op.start = op.points.back();
        op.points.pop_back();
        while (i < primitives.size() && primitives[i].kind == Primitive::Bitmap) {
            op.label.push_back(primitives[i++]);
        }
        if (i == primitives.size()) {
            ADD_FAILURE() << "no end marker";
            return operations;
        }
        op.end = primitives[i++];
        operations.push_back(op);
    }
    return operations;
}

// Two lines give four strip vertices and one point per vertex, which is 4. Each label character is
// a bitmap placed at the start point, so the label count equals the length of the label text.
TEST_F(Paths, EachOperationGetsItsStripPointsRedStartLabelAndGreenEnd) {
    AddOperation(7, {PathMoves::Line(A, B), PathMoves::Line(B, {200, 200, 0})});
    AddOperation(8, {});

    const std::vector<DrawnOperation> drawn = Split(Overlay());

    ASSERT_EQ(drawn.size(), 2u);
    ASSERT_EQ(drawn[0].strip.size(), 3u); // four vertices, the middle two alike
    EXPECT_EQ(drawn[0].points.size(), 4u);
    ExpectAt(drawn[0].start.vertices[0], A);
    EXPECT_EQ(ColourOf(drawn[0].start.vertices[0]), Red);
    EXPECT_EQ(drawn[0].label.size(), std::string("-Operation :  7").size());
    ExpectAt(drawn[0].label[0].vertices[0], A);
    ExpectAt(drawn[0].end.vertices[0], {200, 200, 0});
    EXPECT_EQ(ColourOf(drawn[0].end.vertices[0]), Green);
    // An operation without moves still marks (0, 0, 0) and is labelled.
    EXPECT_TRUE(drawn[1].strip.empty());
    EXPECT_TRUE(drawn[1].points.empty());
    ExpectAt(drawn[1].start.vertices[0], {0, 0, 0});
    ExpectAt(drawn[1].end.vertices[0], {0, 0, 0});
    EXPECT_EQ(drawn[1].label.size(), std::string("-Operation :  8").size());
}

// At time 0 the overlay stays empty even while the list is valid. After invalidation, drawing at
// time 0 does not consume the dirty flag.
TEST_F(Paths, AtTimeZeroNothingIsDrawnWhateverTheCache) {
    AddOperation(7, {PathMoves::Line(A, B)});
    ASSERT_FALSE(Overlay().empty());
    ASSERT_TRUE(view.GetOperationPathsSlot().IsValid());

    scene.time = 0.0f;
    EXPECT_TRUE(Overlay().empty());
    doc.InvalidateToolpaths();
    EXPECT_TRUE(Overlay().empty());
    EXPECT_TRUE(doc.m_toolpathDirty);
}

// Building the list clears the dirty flag. After that, changed moves are not seen: the cached
// first line still ends at B until InvalidateToolpaths forces a rebuild ending at (300, 300).
TEST_F(Paths, TheListIsOnlyCalledUntilTheDocumentMarksThePathsDirty) {
    AddOperation(7, {PathMoves::Line(A, B)});
    const std::vector<Primitive> first = Overlay();
    EXPECT_FALSE(doc.m_toolpathDirty);

    scene.operations[0].moves = {PathMoves::Line(A, {300, 300, 0})};
    const std::vector<Primitive> cached = Overlay();
    ASSERT_EQ(cached.size(), first.size());
    ExpectAt(cached[0].vertices[1], B);

    doc.InvalidateToolpaths();
    const std::vector<Primitive> rebuilt = Overlay();
    ExpectAt(rebuilt[0].vertices[1], {300, 300, 0});
}

// With ShowToolpath off, the list is not even built.
TEST_F(Paths, ShowToolpathOffDrawsNothing) {
    AddOperation(7, {PathMoves::Line(A, B)});
    doc.m_settings.Set(Key::ShowToolpath, false);
    EXPECT_TRUE(Overlay().empty());
    EXPECT_FALSE(view.GetOperationPathsSlot().IsValid());
}

// Only operation 8, the active one, is drawn; it starts at B.
TEST_F(Paths, ActivePathsAreTheOperationsAtTheCurrentTime) {
    AddOperation(7, {PathMoves::Line(A, B)});
    AddOperation(8, {PathMoves::Line(B, A)});
    doc.m_settings.Set(Key::ShowActiveToolpath, true);
    doc.m_settings.Set(Key::ShowSelectedToolpath, true);
    scene.activeOperations = {8};

    const std::vector<DrawnOperation> drawn = Split(Overlay());

    ASSERT_EQ(drawn.size(), 1u);
    ExpectAt(drawn[0].start.vertices[0], B);
}

// A synchronous position at the given time, naming the given operations.
Vornal::vnSynchronousPosition Position(float time, std::vector<int> operations) {
    Vornal::vnSynchronousPosition position(time);
    std::vector<Vornal::vnOperationID> ids;
    for (int id : operations) {
        ids.emplace_back(id);
    }
    position.SetOperationIDs(ids);
    return position;
}

// Two positions share time 5. Only the last one, naming operation 8, selects, so operations 7 and
// 9 are not drawn.
TEST_F(Paths, SelectedPathsAreThoseOfTheLastPositionAtTheSelectedTime) {
    AddOperation(7, {PathMoves::Line(A, B)});
    AddOperation(8, {PathMoves::Line(B, A)});
    AddOperation(9, {PathMoves::Line({0, 0, 0}, A)});
    doc.m_settings.Set(Key::ShowSelectedToolpath, true);
    scene.positions = {Position(2, {7}), Position(5, {7, 9}), Position(5, {8})};
    SimulationIndex index;
    index.time = 5.0f;
    doc.SetCurrentIndex(index);

    const std::vector<DrawnOperation> drawn = Split(Overlay());

    ASSERT_EQ(drawn.size(), 1u);
    ExpectAt(drawn[0].start.vertices[0], B);
}

// The current index's time is not changed at first, so no position is selected: the list builds
// empty but valid and clears the dirty flag. Moving the index to time 5 is not enough on its own;
// only after invalidation is operation 7 drawn.
TEST_F(Paths, NoSelectedPositionBuildsAnEmptyValidListUntilThePathsAreDirtyAgain) {
    AddOperation(7, {PathMoves::Line(A, B)});
    doc.m_settings.Set(Key::ShowSelectedToolpath, true);
    scene.positions = {Position(5, {7})};

    EXPECT_TRUE(Overlay().empty());
    EXPECT_TRUE(view.GetOperationPathsSlot().IsValid());
    EXPECT_FALSE(doc.m_toolpathDirty);

    SimulationIndex index;
    index.time = 5.0f;
    doc.SetCurrentIndex(index);
    EXPECT_TRUE(Overlay().empty());
    doc.InvalidateToolpaths();
    EXPECT_EQ(Split(Overlay()).size(), 1u);
}

// Builds the path cache one move per step and compares its vertices and colours, point by point,
// with what DrawPath emits directly for the same operation. The operation mixes lines, a rapid, a
// jump, arcs, a frameless move and a helix.
TEST_F(Paths, TheCacheHoldsTheVerticesAndColoursTheDirectDrawingEmits) {
    const P centre{500, 500, 0};
    // Turned a quarter about z and moved, for the tool's moves.
    scene.toolContours[{3, 1}] = Vornal::vnOrigin({100, 0, 0}, 90.0f, {0, 0, 1});
    scene.toolContours[{3, 4}] = Vornal::vnOrigin({0, 50, 0}, 0.0f, {0, 0, 1});
    AddOperation(1,
                 {PathMoves::Line({10, 20, 0}, {30, 20, 0}), PathMoves::Line({30, 20, 0}, {30, 50, 5}, true),
                  PathMoves::Line({30, 50, 5}, {600, 500, 5}, false, true),
                  PathMoves::Arc({600, 500, 0}, {500, 600, 0}, centre, {0, 0, 1}),
                  PathMoves::Arc({500, 600, 0}, {400, 500, 0}, centre, {0, 0, 1}, true), PathMoves::Bare(),
                  PathMoves::Helix({510, 500, 0}, 200, centre, {0, 0, 1}, 5)},
                 3);
    const std::vector<GLFeedback::Vertex> direct = PathVertices(1);

    OglPathCache cache;
    cache.Start({Vornal::vnOperationID(1)});
    // A move a step: every slice boundary there is.
    while (!cache.IsComplete()) {
        cache.Step(scene, {1, 1});
    }

    const PathCacheVertices read = ReadVertices(cache, scene);
    const std::vector<OglPathCache::Point>& positions = read.positions;
    ASSERT_EQ(positions.size(), direct.size());
    // Ensures the arcs and helix were actually sampled, not skipped.
    ASSERT_GT(direct.size(), 100u);
    for (std::size_t i = 0; i < direct.size(); ++i) {
        ExpectAt(direct[i], positions[i]);
        // The cache stores model z, while feedback gives window depth through the same (1 -
        // z/1000)/2 mapping.
        EXPECT_NEAR(direct[i].z, (1.0 - positions[i].z / 1000.0) / 2.0, 1e-6) << i;
        const OglPathCache::Colour& colour = read.colours[i];
        EXPECT_EQ(ColourOf(direct[i]), Rounded({colour[0], colour[1], colour[2]})) << i;
    }
}

// Straight moves of 0.08 window pixels, in rows of 1000 moves 5 pixels apart.
std::vector<PathMoves::Move> LongPath(int count) {
    // Move i runs from at(i) to at(i + 1). Column i % 1000 advances 0.08 along x, and row i / 1000
    // steps 5 along y, so at(999) is at x = 179.92 and at(1000) starts row 1 at (100, 105).
    const auto at = [](int i) {
        return P{100.0f + float(i % 1000) * 0.08f, 100.0f + float(i / 1000) * 5.0f, 0};
    };
    std::vector<PathMoves::Move> moves;
    moves.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        moves.push_back(PathMoves::Line(at(i), at(i + 1)));
    }
    return moves;
}

// The points of the colour in the overlay.
std::vector<GLFeedback::Vertex> PointsOf(const std::vector<Primitive>& primitives, Colour colour) {
    std::vector<GLFeedback::Vertex> points;
    for (const Primitive& p : primitives) {
        if (p.kind == Primitive::Point && ColourOf(p.vertices[0]) == Rounded(colour)) {
            points.push_back(p.vertices[0]);
        }
    }
    return points;
}

// Counts primitives of one kind in an overlay.
std::size_t Count(const std::vector<Primitive>& primitives, Primitive::Kind kind) {
    return static_cast<std::size_t>(std::count_if(primitives.begin(), primitives.end(),
                                                  [&](const Primitive& p) { return p.kind == kind; }));
}

// 500 moves more than one step's budget, so reading the path needs at least two paints.
const int LongPathMoves = static_cast<int>(OglPathCache::StepBudget.moves) + 500;

// The first paint draws the part read so far without a label or start marker, asks for an idle
// paint and leaves the list invalid. The second paint completes the path. The end marker lies at
// at(LongPathMoves). Each row of 1000 moves spans 80 window pixels, so thinning to about a pixel
// leaves roughly 80 blue points per row.
TEST_F(Paths, ALongPathIsReadASlicePerPaintAndItsMarkersComeWithItsLastMove) {
    AddOperation(7, LongPath(LongPathMoves));

    const std::vector<Primitive> first = Overlay();
    EXPECT_TRUE(window.TakeIdlePaint());
    EXPECT_FALSE(doc.m_toolpathDirty);
    EXPECT_FALSE(view.GetOperationPathsSlot().IsValid());
    EXPECT_GT(Count(first, Primitive::Line), 1000u);
    EXPECT_EQ(Count(first, Primitive::Bitmap), 0u);
    EXPECT_TRUE(PointsOf(first, Red).empty());

    const std::vector<Primitive> whole = Overlay();
    EXPECT_FALSE(window.TakeIdlePaint());
    EXPECT_GT(Count(whole, Primitive::Line), Count(first, Primitive::Line));
    EXPECT_EQ(Count(whole, Primitive::Bitmap), std::string("-Operation :  7").size());
    const std::vector<GLFeedback::Vertex> starts = PointsOf(whole, Red);
    const std::vector<GLFeedback::Vertex> ends = PointsOf(whole, Green);
    ASSERT_EQ(starts.size(), 1u);
    ASSERT_EQ(ends.size(), 1u);
    ExpectAt(starts[0], {100, 100, 0});
    ExpectAt(ends[0],
             {100.0f + float(LongPathMoves % 1000) * 0.08f, 100.0f + float(LongPathMoves / 1000) * 5.0f, 0});
    // Thinned to about a pixel: some 80 points a row of 1000 moves.
    const std::size_t rows = std::size_t(LongPathMoves) / 1000 + 1;
    const std::size_t points = PointsOf(whole, Blue).size();
    EXPECT_GT(points, rows * 70);
    EXPECT_LT(points, rows * 90);

    // Later frames draw the same, and ask for nothing more.
    EXPECT_EQ(Overlay().size(), whole.size());
    EXPECT_FALSE(window.TakeIdlePaint());
}

// The overlay once the view asks for no more paints, and what the view kept of the paths after each.
std::vector<Primitive> WholeOverlay(const std::function<std::vector<Primitive>()>& overlay,
                                    OglTestSurface& window, const std::function<void()>& afterEachPaint) {
    std::vector<Primitive> drawn;
    do {
        drawn = overlay();
        afterEachPaint();
    } while (window.TakeIdlePaint());
    return drawn;
}

// Compares kind, x, y and rounded colour exactly; window depth is not compared.
void ExpectSameOverlay(const std::vector<Primitive>& actual, const std::vector<Primitive>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        ASSERT_EQ(actual[i].kind, expected[i].kind) << i;
        ASSERT_EQ(actual[i].vertices.size(), expected[i].vertices.size()) << i;
        for (std::size_t k = 0; k < actual[i].vertices.size(); ++k) {
            EXPECT_EQ(actual[i].vertices[k].x, expected[i].vertices[k].x) << i;
            EXPECT_EQ(actual[i].vertices[k].y, expected[i].vertices[k].y) << i;
            EXPECT_EQ(ColourOf(actual[i].vertices[k]), ColourOf(expected[i].vertices[k])) << i;
        }
    }
}

// First measures the memory the cache keeps with no limit, then limits it to a tenth of that and
// reads the path again. Once complete, the cache must stay within the budget and still give the
// same overlay, including on a later frame that has to read it again.
TEST_F(Paths, APathBeyondWhatTheViewKeepsIsDrawnAsOneWithin) {
    AddOperation(7, LongPath(LongPathMoves));
    const auto overlay = [&] { return Overlay(); };
    const std::vector<Primitive> within = WholeOverlay(overlay, window, [] {});
    const std::uint64_t kept = view.GetPathCache().MemoryBytes();

    // Its chunks' vertices as read take some 5 MB; a tenth of that is kept, and the rest read again.
    const std::uint64_t budget = kept / 10;
    view.GetPathCache().SetBudget(budget);
    doc.InvalidateToolpaths();
    const std::vector<Primitive> beyond = WholeOverlay(overlay, window, [&] {
        if (view.GetPathCache().IsComplete()) {
            EXPECT_LE(view.GetPathCache().MemoryBytes(), budget);
        }
    });
    ExpectSameOverlay(beyond, within);
    ExpectSameOverlay(Overlay(), within);
    EXPECT_FALSE(window.TakeIdlePaint());
}

// The longest helix the library plays, a metre across and all of it in the window, is drawn as the
// band its turns lie in, in a window where a turn keeps the most samples as in one where it keeps
// fewer: no chord webs the disc inside.
TEST_F(Paths, AHelixOfTenThousandTurnsAMetreAcrossIsDrawnAsItsBand) {
    // Ten thousand turns of radius 1000 with zero rise, so all the turns fall on the same circle.
    constexpr float Radius = 1000.0f;
    constexpr float Turns = 10'000.0f;
    AddOperation(1, {PathMoves::Helix({Radius, 0, 0}, 360.0f * Turns, {0, 0, 0}, {0, 0, 1}, 0)});
    for (const int side : {1000, 100}) {
        SCOPED_TRACE(std::to_string(side) + " pixels");
        doc.InvalidateToolpaths();
        // The viewport and projection are set inside the capture so that the circle maps to
        // side/2.2 pixels: 454.5 pixels at a side of 1000 and 45.45 at a side of 100.
        const std::vector<Primitive> drawn = GLFeedback::CaptureAsIs([&] {
            glViewport(0, 0, side, side);
            glMatrixMode(GL_PROJECTION);
            glLoadIdentity();
            glOrtho(-1.1 * Radius, 1.1 * Radius, -1.1 * Radius, 1.1 * Radius, -1.0, 1.0);
            glMatrixMode(GL_MODELVIEW);
            glLoadIdentity();
            view.DrawOperationPaths();
        });
        EXPECT_FALSE(window.TakeIdlePaint());
        const double centre = side / 2.0;
        const double radius = side / 2.2;
        std::size_t chords = 0;
        double nearest = radius;
        for (const Primitive& p : drawn) {
            if (p.kind != Primitive::Line && p.kind != Primitive::LineReset) {
                continue;
            }
            ++chords;
            const GLFeedback::Vertex& a = p.vertices[0];
            const GLFeedback::Vertex& b = p.vertices[1];
            // Each chord must start on the circle, within half a pixel.
            EXPECT_NEAR(std::hypot(a.x - centre, a.y - centre), radius, 0.5);
            // The chord's point nearest the centre.
            const double dx = b.x - a.x;
            const double dy = b.y - a.y;
            // Projects the centre onto the chord and clamps to [0, 1], so the nearest point stays
            // on the segment; a zero-length chord uses its start.
            const double along =
                dx * dx + dy * dy > 0.0
                    ? std::clamp(((centre - a.x) * dx + (centre - a.y) * dy) / (dx * dx + dy * dy), 0.0, 1.0)
                    : 0.0;
            nearest = std::min(nearest, std::hypot(a.x + along * dx - centre, a.y + along * dy - centre));
        }
        // At least two chords per turn.
        EXPECT_GE(chords, std::size_t(2 * Turns));
        // Within the tolerance of the circle, or as near as chords of the most a turn keeps come.
        const double most =
            radius * std::cos(std::numbers::pi / static_cast<double>(OglPathCache::SamplesPerTurn));
        EXPECT_GE(nearest, std::min(radius - OglPathCache::ChordTolerancePixels, most) - 0.5);
    }
}

// Invalidating halfway through a read throws away the partial read. The new single-line path then
// completes in one paint, with no idle paint and a valid list.
TEST_F(Paths, MarkingThePathsDirtyWhileALongPathIsReadStartsItOver) {
    AddOperation(7, LongPath(LongPathMoves));
    Overlay();
    ASSERT_TRUE(window.TakeIdlePaint());

    scene.operations[0].moves = {PathMoves::Line(A, B)};
    doc.InvalidateToolpaths();
    const std::vector<DrawnOperation> drawn = Split(Overlay());

    EXPECT_FALSE(window.TakeIdlePaint());
    ASSERT_EQ(drawn.size(), 1u);
    ASSERT_EQ(drawn[0].strip.size(), 1u);
    ExpectAt(drawn[0].end.vertices[0], B);
    EXPECT_TRUE(view.GetOperationPathsSlot().IsValid());
}

// The null last move makes the second slice fail. The view reports the failure, stops asking for
// paints, keeps the paths dirty and leaves the list invalid; running the window's queue shows one
// message. Once the move is restored, reading restarts from the first slice and the failure report
// clears when the read completes.
TEST_F(Paths, AFailureInALaterSliceIsReportedAndThePathIsReadAgainFromItsStart) {
    AddOperation(7, LongPath(LongPathMoves));
    const PathMoves::Move last = scene.operations[0].moves.back();
    scene.operations[0].moves.back() = misc::twAutoPointer<Vornal::vnMoveDef>();

    view.OnDraw();
    ASSERT_TRUE(window.TakeIdlePaint());
    view.OnDraw();
    EXPECT_TRUE(view.IsReportingFailure());
    EXPECT_FALSE(window.TakeIdlePaint());
    EXPECT_TRUE(doc.m_toolpathDirty);
    EXPECT_FALSE(view.GetOperationPathsSlot().IsValid());
    window.RunQueued();
    ASSERT_EQ(Shown().size(), 1u);

    scene.operations[0].moves.back() = last;
    view.OnDraw();
    EXPECT_TRUE(window.TakeIdlePaint()); // the first slice again
    EXPECT_FALSE(doc.m_toolpathDirty);
    view.OnDraw();
    EXPECT_FALSE(window.TakeIdlePaint());
    EXPECT_FALSE(view.IsReportingFailure());
}

} // namespace
