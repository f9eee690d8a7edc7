/*
 * Tests the view's measurement overlays (contour walls and edges, the measure box, the measure
 * plane and the stock edge lines) by capturing what they draw in GL feedback mode and checking the
 * kinds, positions and colours of the primitives. The Measurement fixture puts a 20-unit square
 * around (500, 500) on a plane whose normal has length 2, and has the scripted scene answer with a
 * fixed contour and a height of 5. Parameterised suites check which elements a position pair
 * selects, which contours the settings show, when the box is neither computed nor drawn, and how
 * failures of library calls are either traced quietly or traced and reported after the paint. In
 * every failure case GL state must be left as it was. The edge line tests check which processes
 * are asked for lines, and that this happens once per rebuild of the cached list.
 */
#include "GLFeedback.h"
#include "ViewFixture.h"

#include "view/OglState.h"

#include "cadcam/tw3dGeometry.h"
#include "misc/twTrace.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace {

namespace Key = SettingsKeys;
using GLFeedback::Primitive;
using Point = CVornalApplicationView::Point;
using Point3d = cadcam::twTPoint3d<double>;
using Element = misc::twAutoPointer<cadcam::tw3dGeometry<double>>;

// Wraps a straight segment in the owning pointer that contour elements are held by.
Element Line(Point3d s, Point3d e) {
    return Element(new cadcam::tw3dLine<double>(s, e));
}

// Half a circle of radius 20 about the centre, counter-clockwise about +z from its -x side.
Element HalfCircle(Point3d centre) {
    // The two offsets are taken from the centre: for a centre at (320, 100) the ends lie at x 300
    // and 340, as the arc test expects.
    return Element(new cadcam::tw3dArc<double>(centre, {-20, 0, 0}, {20, 0, 0}, {0, 0, -1}));
}

// Each inner vector becomes one contour, with its elements added in order; an empty outer vector
// gives an empty list.
Vornal::vnContourListPointer Contours(const std::vector<std::vector<Element>>& contours) {
    Vornal::vnContourListPointer list(new Vornal::vnContourList);
    for (const std::vector<Element>& elements : contours) {
        auto* contour = new cadcam::tw3dContour<double>;
        for (const Element& element : elements) {
            contour->AddGeometry(element);
        }
        list->emplace_back(contour);
    }
    return list;
}

// Absolute and inclusive; the default of 0.01 absorbs the float rounding of feedback coordinates.
bool Near(float a, float b, float tolerance = 0.01f) {
    return std::fabs(a - b) <= tolerance;
}

// All four channels must match, so an alpha of 0.5 tells the overlay's translucent colour from an
// opaque one with the same RGB.
bool HasColour(const GLFeedback::Vertex& v, float red, float green, float blue, float alpha) {
    return Near(v.red, red) && Near(v.green, green) && Near(v.blue, blue) && Near(v.alpha, alpha);
}

// Feedback reports a line either as a plain segment or as one that follows a reset, so both kinds
// count as lines.
bool IsLine(const Primitive& p) {
    return p.kind == Primitive::Line || p.kind == Primitive::LineReset;
}

// Keeps the capture order, which tests rely on when they index the result.
std::vector<Primitive> OfKind(const std::vector<Primitive>& primitives, bool (*keep)(const Primitive&)) {
    std::vector<Primitive> kept;
    std::copy_if(primitives.begin(), primitives.end(), std::back_inserter(kept), keep);
    return kept;
}

bool IsPoint(const Primitive& p) {
    return p.kind == Primitive::Point;
}
bool IsPolygon(const Primitive& p) {
    return p.kind == Primitive::Polygon;
}
bool IsBitmap(const Primitive& p) {
    return p.kind == Primitive::Bitmap;
}

// Matches substrings, so a trace line only has to contain the expected text, whatever prefix or
// suffix it carries.
int Count(const std::vector<std::string>& lines, const std::string& part) {
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.find(part) != std::string::npos;
    }));
}

// A document measured as the reset leaves it, moved to the middle of the feedback window, its normal
// twice as long as a unit (nothing may take it for one).
class Measurement : public ViewFixture {
protected:
    Measurement() {
        // The definition and the result share this plane, so a test that damages *plane affects
        // what the box draws from both.
        plane = misc::twAutoPointer<Vornal::vnPlaneDef>(
            new Vornal::vnPlaneDef({500.0f, 500.0f, 0.0f}, {0.0f, 2.0f, 0.0f}));
        doc.m_measurementDefinition =
            misc::twAutoPointer<Vornal::vnRemainingStockAreaDef>(new Vornal::vnRemainingStockAreaDef(
                Contours({{Line({510, 490, 0}, {490, 490, 0}), Line({490, 490, 0}, {490, 510, 0}),
                           Line({490, 510, 0}, {510, 510, 0}), Line({510, 510, 0}, {510, 490, 0})}}),
                plane));
        // The result starts as an empty list; the tests compare its address before and after a
        // draw to see whether the view replaced it.
        doc.m_measurementResult = misc::twAutoPointer<Vornal::vnRemainingStockAreaDef>(
            new Vornal::vnRemainingStockAreaDef(Contours({}), plane));
        // What the scripted analysis returns: one line at y = 600 from x 450 to 550, and a height
        // of 5.
        scene.measuredContours = Contours({{Line({450, 600, 0}, {550, 600, 0})}});
        scene.measuredHeight = 5.0f;
    }

    std::vector<Primitive> MeasureBox() {
        // Captures the box as drawn into a fresh list; later calls replay the cached list.
        return GLFeedback::Capture([&] { view.DrawMeasureBox(); });
    }

    misc::twAutoPointer<Vornal::vnPlaneDef> plane;
};

// ---- Contour selection ----

// Four elements far apart along x, so that a vertex tells which element it belongs to: lines A and
// B and the arc C in the first contour, the line D in the second.
struct SelectionCase {
    const char* name;
    // -1 selects every contour; the cases below show that 2 (beyond the list) and -2 select
    // nothing.
    int positionInList;
    // Applied to each selected contour, with the same meaning of -1; an index that a contour lacks
    // selects nothing from it.
    int positionInContour;
    // The letters of the elements expected to be drawn, in sorted order, as Picked builds them
    // from a std::set.
    const char* picked;
    // Lets gtest print the case by its name instead of by its bytes.
    friend void PrintTo(const SelectionCase& c, std::ostream* os) { *os << c.name; }
};

class ContourSelection : public Measurement, public ::testing::WithParamInterface<SelectionCase> {
protected:
    static std::string Picked(const std::vector<Primitive>& primitives) {
        std::set<char> letters;
        for (const Primitive& primitive : primitives) {
            for (const GLFeedback::Vertex& v : primitive.vertices) {
                // The bands split at x 175, 275 and 375, which fall in the gaps between elements:
                // A spans 100–150, B 200–250, the arc C 300–340 and D 400–450. The rise moves only
                // y, so a raised vertex keeps its letter.
                letters.insert(v.x < 175 ? 'A' : v.x < 275 ? 'B' : v.x < 375 ? 'C' : 'D');
            }
        }
        return {letters.begin(), letters.end()};
    }

    Vornal::vnContourListPointer list = Contours(
        {{Line({100, 100, 0}, {150, 100, 0}), Line({200, 100, 0}, {250, 100, 0}), HalfCircle({320, 100, 0})},
         {Line({400, 100, 0}, {450, 100, 0})}});
};

TEST_P(ContourSelection, WallsAndEdgesPickTheSameElements) {
    const SelectionCase& c = GetParam();
    const Point rise{0.0f, 1.0f, 0.0f};
    // With the rise (0, 1, 0) and a height of 10, each top copy lies 10 units higher in y.
    const std::vector<Primitive> walls = GLFeedback::Capture(
        [&] { view.DrawContour(*list, 10.0f, rise, c.positionInList, c.positionInContour); });
    const std::vector<Primitive> edges = GLFeedback::Capture(
        [&] { view.DrawContourElements(*list, 10.0f, rise, c.positionInList, c.positionInContour); });

    // Walls, corner points and edge lines each have to pick the same set of elements for the same
    // position pair.
    EXPECT_EQ(Picked(OfKind(walls, IsPolygon)), c.picked);
    EXPECT_EQ(Picked(OfKind(edges, IsPoint)), c.picked);
    EXPECT_EQ(Picked(OfKind(edges, IsLine)), c.picked);
}

// The test names come from the case names, so a failure names the selection being checked.
INSTANTIATE_TEST_SUITE_P(Positions, ContourSelection,
                         ::testing::Values(SelectionCase{"All", -1, -1, "ABCD"},
                                           SelectionCase{"FirstContour", 0, -1, "ABC"},
                                           SelectionCase{"SecondContour", 1, -1, "D"},
                                           SelectionCase{"ContourBeyondTheList", 2, -1, ""},
                                           SelectionCase{"ContourBelowMinusOne", -2, -1, ""},
                                           SelectionCase{"FirstElementOfEach", -1, 0, "AD"},
                                           SelectionCase{"ThirdElementOfEach", -1, 2, "C"},
                                           SelectionCase{"ElementBeyondEveryContour", -1, 99, ""},
                                           SelectionCase{"ElementBelowMinusOne", -1, -2, ""},
                                           SelectionCase{"OneElementOfOneContour", 0, 1, "B"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Measurement, ALineGetsFourCornerPointsABaseAndATopEdgeAndOneWall) {
    // A single segment from (100, 100) to (150, 100), drawn with every contour and every element
    // selected.
    const Vornal::vnContourListPointer list = Contours({{Line({100, 100, 0}, {150, 100, 0})}});
    const std::vector<Primitive> edges = GLFeedback::Capture([&] {
        view.DrawContourElements(*list, 10.0f, {0.0f, 1.0f, 0.0f}, -1, -1);
    });
    const std::vector<Primitive> walls = GLFeedback::Capture([&] {
        view.DrawContour(*list, 10.0f, {0.0f, 1.0f, 0.0f}, -1, -1);
    });

    std::vector<std::pair<int, int>> points;
    for (const Primitive& p : OfKind(edges, IsPoint)) {
        // Corner points share the wall colour.
        EXPECT_TRUE(HasColour(p.vertices[0], 0.2f, 0.7f, 0.2f, 0.5f));
        points.emplace_back(std::lround(p.vertices[0].x), std::lround(p.vertices[0].y));
    }
    // The points run round the wall: the base start, the base end, then the top end and the top
    // start.
    EXPECT_EQ(points, (std::vector<std::pair<int, int>>{{100, 100}, {150, 100}, {150, 110}, {100, 110}}));
    const std::vector<Primitive> lines = OfKind(edges, IsLine);
    ASSERT_EQ(lines.size(), 2u);
    // The base runs forward at y 100; the top runs back from 150 to 100 at y 110.
    EXPECT_TRUE(Near(lines[0].vertices[0].x, 100) && Near(lines[0].vertices[1].x, 150) &&
                Near(lines[0].vertices[1].y, 100));
    EXPECT_TRUE(Near(lines[1].vertices[0].x, 150) && Near(lines[1].vertices[1].x, 100) &&
                Near(lines[1].vertices[1].y, 110));
    // Nothing joins base and top: the wall fills that.
    ASSERT_FALSE(OfKind(walls, IsPolygon).empty());
    for (const Primitive& p : OfKind(walls, IsPolygon)) {
        for (const GLFeedback::Vertex& v : p.vertices) {
            EXPECT_TRUE(HasColour(v, 0.2f, 0.7f, 0.2f, 0.5f));
            // The wall stays inside the rectangle spanned by the base and the raised top.
            EXPECT_TRUE(v.x >= 99.99f && v.x <= 150.01f && v.y >= 99.99f && v.y <= 110.01f);
        }
    }
}

TEST_F(Measurement, AnArcIsDrawnAsChordsOnItsCircleWithPointsAtItsEnds) {
    const Vornal::vnContourListPointer list = Contours({{HalfCircle({320, 100, 0})}});
    const std::vector<Primitive> edges = GLFeedback::Capture([&] {
        view.DrawContourElements(*list, 10.0f, {0.0f, 1.0f, 0.0f}, -1, -1);
    });

    const std::vector<Primitive> points = OfKind(edges, IsPoint);
    // Four points: the two ends of the arc on the base and the same two on the top.
    ASSERT_EQ(points.size(), 4u);
    EXPECT_TRUE(Near(points[0].vertices[0].x, 300) && Near(points[1].vertices[0].x, 340));
    const std::vector<Primitive> lines = OfKind(edges, IsLine);
    // Base and top chord for each chord of the half circle, every vertex on the circle or on its copy
    // raised by 10.
    ASSERT_GE(lines.size(), 2u * 20u);
    for (const Primitive& line : lines) {
        // Arc chords use a yellow, unlike the green of straight elements.
        EXPECT_TRUE(HasColour(line.vertices[0], 1.0f, 1.0f, 0.2f, 0.5f));
        for (const GLFeedback::Vertex& v : line.vertices) {
            const float onBase = std::hypot(v.x - 320.0f, v.y - 100.0f);
            // Every vertex has to lie on the base circle or on the top circle, whose centre is
            // raised by 10 in y.
            const float onTop = std::hypot(v.x - 320.0f, v.y - 110.0f);
            EXPECT_TRUE(Near(onBase, 20.0f, 0.02f) || Near(onTop, 20.0f, 0.02f)) << v.x << " " << v.y;
        }
    }
}

// ---- The measure box ----

TEST_F(Measurement, TheBoxMeasuresValidProcessesWithStockOnceAndThenReplaysItsList) {
    AddProcess(0);
    // Process 1 is added as not valid and process 2 loses its workpiece below, so only 0 and 3 are
    // measured, as the call arguments "0 3" show.
    AddProcess(1, 1.0f, false);
    AddProcess(2);
    AddProcess(3);
    scene.withoutWorkpiece = {2};

    const std::vector<Primitive> first = MeasureBox();

    // One contour call and one height call cover all the measured processes together.
    EXPECT_EQ(scene.analysisCalls, (std::vector<std::string>{"CalculateMeasurementContour 0 3",
                                                             "CalculateMeasurementHeight 0 3"}));
    // The result holds what the library returned, on the definition's plane.
    EXPECT_EQ(&*doc.m_measurementResult->GetContours(), &*scene.measuredContours);
    EXPECT_EQ(&*doc.m_measurementResult->GetPlane(), &*plane);
    EXPECT_TRUE(view.GetMeasureBoxSlot().IsValid());

    // The intersection's walls rise by the height along the normal as stored; the height line runs
    // along the unit normal.
    float wallTop = 0.0f;
    for (const Primitive& p : OfKind(first, IsPolygon)) {
        for (const GLFeedback::Vertex& v : p.vertices) {
            wallTop = std::max(wallTop, v.y);
        }
    }
    // 610 = 600 + the height of 5 × the stored normal length of 2.
    EXPECT_FLOAT_EQ(wallTop, 610.0f);
    bool heightLine = false;
    for (const Primitive& p : OfKind(first, IsLine)) {
        // A line from the plane point up by 5 × the unit normal, which ends at y 505.
        heightLine |= Near(p.vertices[0].x, 500) && Near(p.vertices[0].y, 500) &&
                      Near(p.vertices[1].x, 500) && Near(p.vertices[1].y, 505) &&
                      HasColour(p.vertices[0], 1.0f, 1.0f, 0.2f, 0.5f);
    }
    EXPECT_TRUE(heightLine);
    // "Height :  5.00", one glyph each.
    EXPECT_EQ(OfKind(first, IsBitmap).size(), std::strlen("Height :  5.00"));

    // Replayed as it is drawn, not in feedback: Mesa's feedback does not survive the replay of the
    // font's lists from within another list.
    view.DrawMeasureBox();
    // The replay comes from the cached list, so the analysis count stays at two.
    EXPECT_EQ(scene.analysisCalls.size(), 2u);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

struct ShowCase {
    const char* name;
    bool constrain;
    bool intersection;
    bool squareDrawn;
    bool resultDrawn;
    friend void PrintTo(const ShowCase& c, std::ostream* os) { *os << c.name; }
};

class ShownContours : public Measurement, public ::testing::WithParamInterface<ShowCase> {};

TEST_P(ShownContours, ChooseWhatIsDrawnButTheResultIsComputedEitherWay) {
    const ShowCase& c = GetParam();
    AddProcess(0);
    doc.m_settings.Set(Key::ShowConstrainContour, c.constrain);
    doc.m_settings.Set(Key::ShowIntersectionContour, c.intersection);

    const std::vector<Primitive> drawn = MeasureBox();

    bool square = false;
    bool result = false;
    for (const Primitive& p : drawn) {
        for (const GLFeedback::Vertex& v : p.vertices) {
            // The vertex (490, 490) belongs only to the constrain square; bitmap records are left
            // out of this check.
            square |= p.kind != Primitive::Bitmap && Near(v.x, 490) && Near(v.y, 490);
            // The vertex (450, 600) belongs only to the measured result.
            result |= Near(v.x, 450) && Near(v.y, 600);
        }
    }
    EXPECT_EQ(square, c.squareDrawn);
    EXPECT_EQ(result, c.resultDrawn);
    // The settings choose only what is shown: both analysis calls are made in every case.
    EXPECT_EQ(scene.analysisCalls.size(), 2u);
    // The plane point and the height line are there whatever is shown.
    EXPECT_FALSE(OfKind(drawn, IsBitmap).empty());
}

INSTANTIATE_TEST_SUITE_P(Settings, ShownContours,
                         ::testing::Values(ShowCase{"Both", true, true, true, true},
                                           ShowCase{"IntersectionOnly", false, true, false, true},
                                           ShowCase{"ConstrainOnly", true, false, true, false},
                                           ShowCase{"Neither", false, false, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct HiddenCase {
    const char* name;
    bool shown;
    bool process;
    friend void PrintTo(const HiddenCase& c, std::ostream* os) { *os << c.name; }
};

class HiddenBox : public Measurement, public ::testing::WithParamInterface<HiddenCase> {};

TEST_P(HiddenBox, IsNeitherComputedNorDrawnWhileThePlaneStillIs) {
    const HiddenCase& c = GetParam();
    if (c.process) {
        AddProcess(0);
    }
    doc.m_settings.Set(Key::ShowMeasurementbox, c.shown);
    // Kept so the test can show that the result list is not replaced.
    const Vornal::vnContourListPointer before = doc.m_measurementResult->GetContours();

    const std::vector<Primitive> drawn = GLFeedback::Capture([&] {
        view.DrawMeasureBox();
        view.DrawMeasurePlane();
    });

    EXPECT_TRUE(scene.analysisCalls.empty());
    // The same list object is still in place, so no new result was stored.
    EXPECT_EQ(&*doc.m_measurementResult->GetContours(), &*before);
    EXPECT_FALSE(view.GetMeasureBoxSlot().IsValid());
    // Only the plane: its point and its normal line, ten units along the unit normal.
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].kind, Primitive::Point);
    EXPECT_TRUE(Near(drawn[0].vertices[0].x, 500) && Near(drawn[0].vertices[0].y, 500));
    EXPECT_TRUE(HasColour(drawn[0].vertices[0], 0.7f, 0.2f, 0.2f, 0.5f));
    ASSERT_TRUE(IsLine(drawn[1]));
    // 510 = 500 + 10 × the unit normal; drawing along the stored normal of length 2 would end at
    // 520.
    EXPECT_TRUE(Near(drawn[1].vertices[1].x, 500) && Near(drawn[1].vertices[1].y, 510));
}

INSTANTIATE_TEST_SUITE_P(Reasons, HiddenBox,
                         ::testing::Values(HiddenCase{"SettingOff", false, true},
                                           HiddenCase{"NoProcess", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ViewFixture, WithoutAMeasurementThePlaneDrawsNothingAndTheFrameGoesOn) {
    AddProcess(0);
    // The plain fixture sets no measurement definition, unlike Measurement.
    ASSERT_FALSE(doc.GetMeasurementDefinition());

    EXPECT_TRUE(GLFeedback::Capture([&] { view.DrawMeasurePlane(); }).empty());
    view.OnDraw();
    EXPECT_EQ(window.Swaps(), 1);
    // Nothing is queued, so no failure report is pending.
    EXPECT_EQ(window.Queued(), 0u);
}

// ---- Failures ----

// What a failure of a cached overlay must leave: nothing open, nothing pushed, no list recorded or
// left over, the slot invalid.
void ExpectGLBack(const OglState::StackDepths& before, const std::vector<GLuint>& lists,
                  const OglListSlot& slot) {
    EXPECT_FALSE(OglState::IsInsidePrimitive());
    EXPECT_EQ(OglState::CurrentStackDepths(), before);
    GLint list = -1;
    // A list index of 0 means that no display list is still being compiled.
    glGetIntegerv(GL_LIST_INDEX, &list);
    EXPECT_EQ(list, 0);
    const DrawState state = DrawState::Current();
    // Depth writes on, blending off and a depth function of GL_LESS are the states the overlay has
    // to restore.
    EXPECT_TRUE(state.depthMask);
    EXPECT_FALSE(state.blend);
    GLint depthFunction = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &depthFunction);
    EXPECT_EQ(depthFunction, GL_LESS);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_TRUE(lists.empty());
    EXPECT_FALSE(slot.IsValid());
}

struct QuietCase {
    const char* name;
    // The name of the scripted analysis call that is made to throw.
    const char* failing;
    // If set, the call throws something other than a library exception.
    bool unknown;
    // The text the trace has to contain exactly once.
    const char* trace;
    friend void PrintTo(const QuietCase& c, std::ostream* os) { *os << c.name; }
};

class QuietFailure : public Measurement, public ::testing::WithParamInterface<QuietCase> {};

TEST_P(QuietFailure, OfTheLibraryIsOnlyTracedAndTheNextPaintAsksAgain) {
    const QuietCase& c = GetParam();
    AddProcess(0);
    scene.failingAnalysis = c.failing;
    scene.failsUnknown = c.unknown;
    const OglState::StackDepths before = OglState::CurrentStackDepths();
    misc::twTraceCapture capture;

    // When the analysis fails, no height text is drawn.
    EXPECT_TRUE(OfKind(MeasureBox(), IsBitmap).empty());

    ExpectGLBack(before, ListsBesideTheFont(), view.GetMeasureBoxSlot());
    EXPECT_EQ(Count(capture.Lines(), c.trace), 1);
    // A quiet failure queues no message for after the paint.
    EXPECT_EQ(window.Queued(), 0u);

    // Clearing the failure lets the next draw retry, because the slot was left invalid.
    scene.failingAnalysis.clear();
    EXPECT_FALSE(OfKind(MeasureBox(), IsBitmap).empty());
    EXPECT_TRUE(view.GetMeasureBoxSlot().IsValid());
    // The contour call succeeds before the height fails, so in both cases it is made once per
    // draw, two times in all.
    EXPECT_EQ(Count(scene.analysisCalls, "CalculateMeasurementContour"), 2);
}

INSTANTIATE_TEST_SUITE_P(
    Calls, QuietFailure,
    ::testing::Values(QuietCase{"Contour", "CalculateMeasurementContour", false,
                                "EXCEPTION: CVornalApplicationView::DrawMeasureBox() : analysis failed"},
                      QuietCase{"HeightWithoutALibraryException", "CalculateMeasurementHeight", true,
                                "EXCEPTION: CVornalApplicationView::DrawMeasureBox() : unknown error."}),
    [](const auto& info) { return std::string(info.param.name); });

// The report shown for an exception that is not one of the library's.
constexpr char UnknownReport[] = "UNKNOWN EXCEPTION during Vornal call\nQuit application?";

struct ReportedCase {
    const char* name;
    // Chooses the overlay under test.
    bool edgeLines; // else the measure box
    // Damages the scene or the plane before the draw, so that the overlay hits the failure.
    void (*breakScene)(SceneVornal&, Vornal::vnPlaneDef&);
    const char* trace;
    const char* report;
    friend void PrintTo(const ReportedCase& c, std::ostream* os) { *os << c.name; }
};

class ReportedFailure : public Measurement, public ::testing::WithParamInterface<ReportedCase> {
protected:
    void Draw() { GetParam().edgeLines ? view.DrawEdgeLines() : view.DrawMeasureBox(); }
    const OglListSlot& Slot() {
        return GetParam().edgeLines ? view.GetEdgeLinesSlot() : view.GetMeasureBoxSlot();
    }
};

TEST_P(ReportedFailure, RestoresGLThenReportsOnceAfterThePaint) {
    const ReportedCase& c = GetParam();
    AddProcess(0);
    ProcessBag(0).Set(Key::StockEdgesShow, true);
    scene.edgeLines[0] = Contours({{Line({100, 100, 0}, {150, 100, 0})}});
    // Copies kept so the damage can be undone before the second draw.
    const Vornal::vnPlaneDef intact = *plane;
    const Vornal::vnContourListPointer measured = scene.measuredContours;
    const auto edgeLines = scene.edgeLines;
    c.breakScene(scene, *plane);
    const OglState::StackDepths before = OglState::CurrentStackDepths();
    misc::twTraceCapture capture;

    Draw();

    ExpectGLBack(before, ListsBesideTheFont(), Slot());
    EXPECT_EQ(Count(capture.Lines(), c.trace), 1);
    // The report waits until after the paint: nothing is shown yet, and one message is queued.
    EXPECT_TRUE(Shown().empty());
    ASSERT_EQ(window.Queued(), 1u);
    window.RunQueued();
    EXPECT_EQ(Shown(), std::vector<std::string>{c.report});

    scene.failingAnalysis.clear();
    scene.failsUnknown = false;
    scene.measuredContours = measured;
    scene.edgeLines = edgeLines;
    *plane = intact;
    Draw();
    EXPECT_TRUE(Slot().IsValid());
    // The second, successful draw adds no report, so only the first one is shown.
    EXPECT_EQ(Shown().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Overlays, ReportedFailure,
    ::testing::Values(
        ReportedCase{"BoxWithAZeroNormal", false,
                     [](SceneVornal&, Vornal::vnPlaneDef& plane) { plane.SetNormal(0.0f, 0.0f, 0.0f); },
                     "TW EXCEPTION Can't normalize null vector.",
                     "Exception in Vornal:\n\nCan't normalize null vector.\n\nQuit application?"},
        ReportedCase{"BoxWithAnEmptyResultEntry", false,
                     [](SceneVornal& scene, Vornal::vnPlaneDef&) {
                         scene.measuredContours = Contours({});
                         // Adds a null entry after the empty list is created.
                         scene.measuredContours->emplace_back();
                     },
                     "TW EXCEPTION Accessing TW_NULL pointer",
                     "Exception in Vornal:\n\nAccessing TW_NULL pointer\n\nQuit application?"},
        ReportedCase{
            "EdgeLinesFromTheLibrary", true,
            [](SceneVornal& scene, Vornal::vnPlaneDef&) { scene.failingAnalysis = "GetStockEdgeLines"; },
            "TW EXCEPTION analysis failed", "Exception in Vornal:\n\nanalysis failed\n\nQuit application?"},
        ReportedCase{"EdgeLinesWithoutALibraryException", true,
                     [](SceneVornal& scene, Vornal::vnPlaneDef&) {
                         scene.failingAnalysis = "GetStockEdgeLines";
                         scene.failsUnknown = true;
                     },
                     "UNKNOWN EXCEPTION !", UnknownReport},
        ReportedCase{"EdgeLinesWithAnEmptyElement", true,
                     [](SceneVornal& scene, Vornal::vnPlaneDef&) {
                         // A null element after a valid line in the only contour.
                         scene.edgeLines[0] = Contours({{Line({100, 100, 0}, {150, 100, 0}), Element()}});
                     },
                     "TW EXCEPTION Accessing TW_NULL pointer",
                     "Exception in Vornal:\n\nAccessing TW_NULL pointer\n\nQuit application?"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Stock edge lines ----

class EdgeLines : public ViewFixture {
protected:
    static constexpr char Warning[] =
        "WARNING: CVornalApplicationView::DrawEdgeLines() : edge lines contour is empty!";

    // Processes 0 to 5: 0 shows two contours and picks the second, 1 does not show its lines, 2 has
    // no stock, 3 and 4 have no lines (an empty list, no list at all), 5 is not valid.
    EdgeLines() {
        for (int process = 0; process <= 5; ++process) {
            // Process 5 is the only one added as not valid.
            AddProcess(process, 1.0f, process != 5);
            ProcessBag(process).Set(Key::StockEdgesShow, process != 1);
        }
        // The other processes use the threshold of 0.01 seen in their calls.
        ProcessBag(0).Set(Key::StockEdgesThreshold, 0.25f);
        // Position 1 selects the second contour, the one at y 200.
        ProcessBag(0).Set(Key::StockEdgesPositionInList, 1);
        scene.withoutWorkpiece = {2};
        scene.edgeLines[0] =
            Contours({{Line({100, 100, 0}, {150, 100, 0})}, {Line({200, 200, 0}, {250, 200, 0})}});
        // Processes 1 and 2 have lines, but they are never asked for them: 1 hides them and 2 has
        // no stock.
        scene.edgeLines[1] = scene.edgeLines[0];
        scene.edgeLines[2] = scene.edgeLines[0];
        // Process 3 gets an empty list; process 4 has no entry at all, and both give the empty
        // warning.
        scene.edgeLines[3] = Contours({});
    }
};

TEST_F(EdgeLines, AreFetchedForProcessesThatShowThemOncePerRebuildWarningOnEmptyOnes) {
    misc::twTraceCapture capture;

    const std::vector<Primitive> first = GLFeedback::Capture([&] { view.DrawEdgeLines(); });

    // Only processes 0, 3 and 4 are asked: 1 hides its lines, 2 has no workpiece and 5 is not
    // valid.
    EXPECT_EQ(scene.analysisCalls,
              (std::vector<std::string>{"GetStockEdgeLines 0 0.25", "GetStockEdgeLines 3 0.01",
                                        "GetStockEdgeLines 4 0.01"}));
    // One warning each for processes 3 and 4.
    EXPECT_EQ(Count(capture.Lines(), Warning), 2);
    // Only the second contour of process 0, flat, at its two ends.
    const std::vector<Primitive> points = OfKind(first, IsPoint);
    ASSERT_FALSE(points.empty());
    for (const Primitive& p : points) {
        EXPECT_TRUE(Near(p.vertices[0].y, 200));
    }
    EXPECT_TRUE(view.GetEdgeLinesSlot().IsValid());

    // A second draw replays the cached list, with no new calls or warnings.
    EXPECT_FALSE(GLFeedback::Capture([&] { view.DrawEdgeLines(); }).empty());
    EXPECT_EQ(scene.analysisCalls.size(), 3u);
    EXPECT_EQ(Count(capture.Lines(), Warning), 2);

    // Deleting the list forces a rebuild: three more calls and two more warnings.
    view.DeleteEdgeLinesList();
    GLFeedback::Capture([&] { view.DrawEdgeLines(); });
    EXPECT_EQ(scene.analysisCalls.size(), 6u);
    EXPECT_EQ(Count(capture.Lines(), Warning), 4);
}

TEST_F(EdgeLines, NoProcessShowingThemBuildsAnEmptyListQuietly) {
    for (int process = 0; process <= 5; ++process) {
        ProcessBag(process).Set(Key::StockEdgesShow, false);
    }
    misc::twTraceCapture capture;

    EXPECT_TRUE(GLFeedback::Capture([&] { view.DrawEdgeLines(); }).empty());

    EXPECT_TRUE(scene.analysisCalls.empty());
    EXPECT_TRUE(capture.Lines().empty());
    // Even with nothing to show, an empty list is cached and the slot is valid.
    EXPECT_TRUE(view.GetEdgeLinesSlot().IsValid());
}

} // namespace
