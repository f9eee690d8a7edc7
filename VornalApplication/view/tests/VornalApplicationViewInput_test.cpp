/*
 * Tests drive the view's input handlers (characters, arrow keys, mouse moves, the wheel and the
 * Ctrl double-click) against a document with one process, a stock block and a measurement square,
 * and check what each one changes. ViewInput builds that scene. Observe takes a snapshot of every
 * quantity a key may change, and ExpectSame compares two snapshots field by field, so a case takes
 * a snapshot, applies only the change it expects, and compares. Camera expectations come from an
 * OglViewer placed like the fixture's camera and given the same operations. ResetMeasurement and
 * RecordMeasureBox must run before Observe, because the measure box cache is part of the snapshot.
 */
#include "ViewFixture.h"

#include "view/OglState.h"

#include "twVornalInterface/vnGeometrieDef.h"

#include "cadcam/tw3dGeometry.h"

#include <GL/gl.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

namespace {

namespace Key = SettingsKeys;
using namespace OglInput;
using Point = OglViewer::Point;

// Short names for the button bits, so drag cases can combine them with modifier bits, as in Left |
// Control.
constexpr unsigned Left = LeftButton;
constexpr unsigned Right = RightButton;
constexpr unsigned Middle = MiddleButton;

// A view over one process whose stock is the block (0, 0, 0)..(100, 50, 20), with the measurement as
// a reset leaves it: the square of side 20 about the origin in the plane z = 0.
class ViewInput : public ViewFixture {
protected:
    // The cube is stored under geometry 0, the number the process is added with; the fit test
    // erases that entry to make the fit fail.
    ViewInput() {
        AddProcess(0);
        auto* cube = new Vornal::vnGeometrieDefCube();
        cube->box.SetFromPoints(Point{0, 0, 0}, Point{100, 50, 20});
        scene.geometries[0] = misc::twAutoPointer<Vornal::vnGeometrieDef>(cube);
        ResetMeasurement();
    }

    // Rebuilds the measurement from scratch, so that any earlier key's change to the plane or the
    // square is undone.
    void ResetMeasurement() {
        using Element = cadcam::tw3dContour<double>::Element;
        const cadcam::twTPoint3d<double> corners[] = {{10, -10, 0}, {-10, -10, 0}, {-10, 10, 0}, {10, 10, 0}};
        auto* square = new cadcam::tw3dContour<double>;
        // The auto pointer takes the contour before lines are added; the raw pointer square is
        // kept only to add them.
        const misc::twAutoPointer<cadcam::tw3dGeometry<double>> contour(square);
        for (std::size_t i = 0; i < 4; ++i) {
            // Corner i joins corner (i + 1) % 4, so the fourth line closes the square from (10,
            // 10) back to (10, -10). Its bounding box is 20 by 20, which Observe reports as
            // squareSize.
            square->AddGeometry(Element(new cadcam::tw3dLine<double>(corners[i], corners[(i + 1) % 4])));
        }
        const misc::twAutoPointer<Vornal::vnPlaneDef> plane(
            new Vornal::vnPlaneDef(Point{0, 0, 0}, Point{0, 0, 1}));
        doc.m_measurementDefinition =
            misc::twAutoPointer<Vornal::vnRemainingStockAreaDef>(new Vornal::vnRemainingStockAreaDef(
                Vornal::vnContourListPointer(new Vornal::vnContourList{contour}), plane));
    }

    // Stands in for a frame that recorded the measure box.
    void RecordMeasureBox() {
        // Recording a list needs a current GL context. ASSERT in a void helper leaves only the
        // helper, so the calling test goes on after a failure here.
        ASSERT_TRUE(view.GetHelper().MakeCurrent());
        // The view hands the slot out as const. An empty recording is enough to make it valid, so
        // a test can see whether a key dropped it.
        auto& slot = const_cast<OglListSlot&>(view.GetMeasureBoxSlot());
        ASSERT_TRUE(slot.BeginRecording());
        slot.EndRecording();
    }

    // What the keys can change.
    struct Observed {
        Point planePoint;
        Point planeNormal;
        Point squareSize; // extent of the constrain contour along x and y
        bool stopRequested = false;
        Point eye;
        int keysS = 0;
        int keysW = 0;
        int invalidations = 0;
        bool idlePaint = false;
        bool measureBoxCached = false;

        friend void PrintTo(const Observed& o, std::ostream* os) {
            *os << "plane (" << o.planePoint.x << ", " << o.planePoint.y << ", " << o.planePoint.z
                << ") size (" << o.squareSize.x << ", " << o.squareSize.y << ") eye (" << o.eye.x << ", "
                << o.eye.y << ", " << o.eye.z << ")";
        }
    };
    Observed Observe() {
        Observed o;
        const Vornal::vnPlaneDef& plane = *doc.GetMeasurementDefinition()->GetPlane();
        o.planePoint = plane.GetPoint();
        o.planeNormal = plane.GetNormal();
        const auto& box = doc.GetMeasurementDefinition()->GetContours()->front()->GetBoundingBox();
        o.squareSize = {static_cast<float>(box.GetMax().x - box.GetMin().x),
                        static_cast<float>(box.GetMax().y - box.GetMin().y), 0.0f};
        o.stopRequested = doc.m_stopRequested;
        o.eye = view.GetViewer().GetEye();
        o.keysS = scene.keysS;
        o.keysW = scene.keysW;
        // Invalidations is a running count, so snapshots are compared against a count taken at the
        // same point.
        o.invalidations = window.Invalidations();
        // TakeIdlePaint consumes the flag, so a second Observe sees false unless something asked
        // for an idle paint again.
        o.idlePaint = window.TakeIdlePaint();
        o.measureBoxCached = view.GetMeasureBoxSlot().IsValid();
        return o;
    }
    static void ExpectNear(const Point& actual, const Point& expected, const char* what) {
        EXPECT_NEAR(actual.x, expected.x, 1e-4) << what;
        EXPECT_NEAR(actual.y, expected.y, 1e-4) << what;
        EXPECT_NEAR(actual.z, expected.z, 1e-4) << what;
    }
    static void ExpectSame(const Observed& actual, const Observed& expected) {
        ExpectNear(actual.planePoint, expected.planePoint, "plane point");
        ExpectNear(actual.planeNormal, expected.planeNormal, "plane normal");
        ExpectNear(actual.squareSize, expected.squareSize, "square");
        EXPECT_EQ(actual.stopRequested, expected.stopRequested);
        ExpectNear(actual.eye, expected.eye, "eye");
        EXPECT_EQ(actual.keysS, expected.keysS);
        EXPECT_EQ(actual.keysW, expected.keysW);
        EXPECT_EQ(actual.invalidations, expected.invalidations);
        EXPECT_EQ(actual.idlePaint, expected.idlePaint);
        EXPECT_EQ(actual.measureBoxCached, expected.measureBoxCached);
    }

    // Moves with the keys from one point to the next; the first move only records where it starts.
    void Drag(unsigned keys, std::vector<WindowPoint> path) {
        for (const WindowPoint& p : path) {
            view.OnMouseMove(keys, p);
        }
    }
    // The camera of the fixture after the operations.
    static OglViewer Expected(const std::function<void(OglViewer&)>& operations) {
        OglViewer camera;
        camera.Place({0.0f, 0.0f, 100.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 1.0f);
        operations(camera);
        return camera;
    }
    void ExpectCamera(const OglViewer& expected) {
        ExpectNear(view.GetViewer().GetEye(), expected.GetEye(), "eye");
        ExpectNear(view.GetViewer().GetCentre(), expected.GetCentre(), "centre");
        ExpectNear(view.GetViewer().GetUp(), expected.GetUp(), "up");
        EXPECT_NEAR(view.GetViewer().GetZoomFactor(), expected.GetZoomFactor(), 1e-6);
    }
};

TEST_F(ViewInput, EachCharacterOfTheTableDoesItsOneThingAndRepaints) {
    enum class Repaint { Now, WhenIdle };
    const struct {
        wchar_t character;
        std::function<void(Observed&)> change; // what the key changes beside the repaint
        // Stop's waits until the run it ends has returned.
        Repaint repaint = Repaint::Now;
    } cases[] = {
        {L'+', [](Observed& o) { o.planePoint.z = 1; }},
        {L'-', [](Observed& o) { o.planePoint.z = -1; }},
        {L'8', [](Observed& o) { o.planePoint.y = 1; }},
        {L'2', [](Observed& o) { o.planePoint.y = -1; }},
        {L'6', [](Observed& o) { o.planePoint.x = 1; }},
        {L'4', [](Observed& o) { o.planePoint.x = -1; }},
        {L'7', [](Observed& o) { o.squareSize.x = 22; }},
        {L'9', [](Observed& o) { o.squareSize.x = 18; }},
        {L'1', [](Observed& o) { o.squareSize.y = 22; }},
        {L'3', [](Observed& o) { o.squareSize.y = 18; }},
        {L'5',
         [](Observed& o) {
             // Besides the repaint, "5" is expected to turn the tilted normal back to z and to
             // leave the square 16 high.
             o.planeNormal = {0, 0, 1}, o.squareSize.y = 16;
         }},
        {L'b', [](Observed& o) { o.stopRequested = true; }, Repaint::WhenIdle},
        {L'c',
         [](Observed& o) {
             o.eye = {300, 150, 60};
         }},
        {L'x',
         [](Observed& o) {
             o.eye = {500, 25, 10};
         }},
        {L's', [](Observed& o) { ++o.keysS; }},
        {L'w', [](Observed& o) { ++o.keysW; }},
    };
    // Every case starts from the same state: a fresh square, no pending stop, the plane tilted to
    // (0, 0.6, 0.8) and a recorded measure box.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(1, static_cast<char>(c.character)));
        ResetMeasurement();
        // Clears the stop that the "b" case leaves requested.
        doc.TakeStopRequest();
        // A tilted plane shows that "5" turns it back.
        doc.GetMeasurementDefinition()->GetPlane()->SetNormal(0.0f, 0.6f, 0.8f);
        RecordMeasureBox();
        Observed expected = Observe();

        EXPECT_TRUE(view.OnChar(c.character));

        c.change(expected);
        if (c.repaint == Repaint::Now)
            ++expected.invalidations;
        else
            expected.idlePaint = true;
        // Derived from the command table, not listed per case: keys that change the measurement
        // are expected to drop the cached measure box, and all other keys to keep it.
        expected.measureBoxCached = !OglInput::CommandFor(c.character).ChangesMeasurement();
        ExpectSame(Observe(), expected);
        EXPECT_TRUE(Shown().empty());
    }
}

TEST_F(ViewInput, OtherCharactersChangeNothingAndDoNotRepaint) {
    RecordMeasureBox();
    const Observed before = Observe();
    // Upper-case letters and characters outside the table are expected to return false and to
    // leave the whole snapshot unchanged, including the repaint count.
    for (wchar_t c : {L'B', L'C', L'S', L'W', L'X', L'0', L'a', L' '}) {
        EXPECT_FALSE(view.OnChar(c)) << static_cast<int>(c);
    }
    ExpectSame(Observe(), before);
}

TEST_F(ViewInput, ArrowsTurnTheMeasurementTwoDegreesAboutTheirAxesAndDropTheMeasureBox) {
    // sin(2°) is about 0.0349. Turning the normal (0, 0, 1) by 2° about y moves its x to ±s and
    // leaves y at 0; turning it about x moves its y instead.
    const float s = std::sin(2.0f * std::numbers::pi_v<float> / 180.0f);
    const struct {
        Arrow arrow;
        bool aboutX; // the normal tilts in y when the axis is x
    } cases[] = {{Arrow::Left, false}, {Arrow::Right, false}, {Arrow::Up, true}, {Arrow::Down, true}};
    std::vector<float> tilts;
    for (const auto& c : cases) {
        // The normal is reset on every pass, so each arrow turns from z and the turns do not add
        // up.
        doc.GetMeasurementDefinition()->GetPlane()->SetNormal(0.0f, 0.0f, 1.0f);
        RecordMeasureBox();
        const int invalidations = window.Invalidations();

        view.OnKeyDown(c.arrow);

        const Point n = doc.GetMeasurementDefinition()->GetPlane()->GetNormal();
        // Only the size is checked here. The signs are compared pair by pair after the loop.
        EXPECT_NEAR(std::fabs(c.aboutX ? n.y : n.x), s, 1e-5);
        EXPECT_NEAR(c.aboutX ? n.x : n.y, 0.0f, 1e-6);
        tilts.push_back(c.aboutX ? n.y : n.x);
        EXPECT_FALSE(view.GetMeasureBoxSlot().IsValid());
        EXPECT_EQ(window.Invalidations(), invalidations + 1);
    }
    // Opposite arrows turn opposite ways.
    EXPECT_NEAR(tilts[0], -tilts[1], 1e-6);
    EXPECT_NEAR(tilts[2], -tilts[3], 1e-6);
}

// One camera gesture. moves says whether the cursor is expected to show SizeAll after the drag.
struct DragCase {
    const char* name;
    unsigned keys;
    WindowPoint to; // from (50, 50)
    std::function<void(OglViewer&)> expected;
    bool moves;
    friend void PrintTo(const DragCase& c, std::ostream* os) { *os << c.name; }
};

class CameraDrags : public ViewInput, public ::testing::WithParamInterface<DragCase> {};

TEST_P(CameraDrags, FollowTheCursorByTheExactKeyState) {
    const DragCase& c = GetParam();
    Drag(c.keys, {{50, 50}, c.to});
    ExpectCamera(Expected(c.expected));
    EXPECT_EQ(window.Cursor(), c.moves ? OglCursor::SizeAll : OglCursor::Arrow);
    // Two mouse moves give two repaints even in the cases that hold the camera still.
    EXPECT_EQ(window.Invalidations(), 2);
    // A move without buttons shows the arrow again.
    view.OnMouseMove(0, c.to);
    EXPECT_EQ(window.Cursor(), OglCursor::Arrow);
    EXPECT_EQ(window.Invalidations(), 2);
}

// The cases pin the scales. Ten pixels down gives Rotate(10, 0, 0), one degree a pixel. Moving
// (10, -5) pans by (-10, -5). Eight pixels down with both buttons gives Zoom(2), a quarter step a
// pixel. Eight pixels up with the middle button gives Zoom(-2).
INSTANTIATE_TEST_SUITE_P(
    Gestures, CameraDrags,
    ::testing::Values(
        DragCase{
            "TenPixelsDownPitchesTenDegrees", Left, {50, 60}, [](OglViewer& v) { v.Rotate(10, 0, 0); }, true},
        DragCase{
            "TenPixelsRightYawsMinusTen", Left, {60, 50}, [](OglViewer& v) { v.Rotate(0, -10, 0); }, true},
        DragCase{"RightButtonPansWithTheCursor", Right, {60, 45}, [](OglViewer& v) { v.Pan(-10, -5); }, true},
        DragCase{"BothButtonsZoomAQuarterStepAPixel",
                 Left | Right,
                 {50, 58},
                 [](OglViewer& v) { v.Zoom(2); },
                 true},
        DragCase{"MiddleButtonZoomsAsWell", Middle, {50, 42}, [](OglViewer& v) { v.Zoom(-2); }, true},
        DragCase{"ShiftWithTheLeftButtonHoldsStill", Left | Shift, {60, 60}, [](OglViewer&) {}, false},
        DragCase{
            "CtrlWithTheLeftButtonOffAnyBoxHoldsStill", Left | Control, {60, 60}, [](OglViewer&) {}, false},
        DragCase{"CtrlWithTheRightButtonHoldsStill", Right | Control, {60, 60}, [](OglViewer&) {}, false}));

// The line's box spans 70..90 and none of the Shift path touches it, so the Shift drag has nothing
// to move.
TEST_F(ViewInput, AShiftDragOffAnyBoxMovesNothingAndTheNextPlainDragStartsWithoutAJump) {
    PickedLineInfo line;
    line.boxMinimum = {70, 70, 0};
    line.boxMaximum = {90, 90, 0};
    doc.m_pickedLines.push_back(line);
    // One pixel down pitches the camera by one degree.
    Drag(Left, {{50, 50}, {50, 51}});
    const OglViewer afterFirstDrag = view.GetViewer();

    Drag(Left | Shift, {{50, 51}, {20, 20}, {10, 10}});
    ExpectCamera(afterFirstDrag);
    EXPECT_EQ(doc.m_pickedLines[0].boxOffset, (Point{0, 0, 0}));

    // Far from where the plain drag left off: only the pixels of this drag count.
    Drag(Left, {{90, 10}, {90, 20}});
    OglViewer expected = afterFirstDrag;
    expected.Rotate(10, 0, 0);
    ExpectCamera(expected);
}

TEST_F(ViewInput, CtrlDragsThePointBoxUnderTheCursorAndShiftTheLineBox) {
    // Box corners have y from the bottom; the window is 100 pixels high.
    PickedPointInfo point;
    point.boxMinimum = {20, 20, 0};
    point.boxMaximum = {60, 60, 0};
    // Two identical point boxes: only the first one in the list is expected to follow the cursor.
    doc.m_pickedPoints = {point, point};
    PickedLineInfo line;
    line.boxMinimum = {20, 20, 0};
    line.boxMaximum = {60, 60, 0};
    doc.m_pickedLines = {line};
    const OglViewer camera = view.GetViewer();

    // Client (30, 70) is 30 from the bottom, inside 20..60. The moves add up to (+3, -9) in client
    // y, which is +9 in box y, so the offset is (3, 9).
    Drag(Left | Control, {{30, 70}, {35, 62}, {33, 61}});
    EXPECT_EQ(doc.m_pickedPoints[0].boxOffset, (Point{3, 9, 0}));
    EXPECT_EQ(doc.m_pickedPoints[1].boxOffset, (Point{0, 0, 0}));
    EXPECT_EQ(doc.m_pickedLines[0].boxOffset, (Point{0, 0, 0}));

    // The drag starts at y 39 from the bottom, inside the line box. A move of (-10, +10) in client
    // y becomes an offset of (-10, -10).
    Drag(Left | Shift, {{33, 61}, {23, 71}});
    EXPECT_EQ(doc.m_pickedLines[0].boxOffset, (Point{-10, -10, 0}));
    EXPECT_EQ(doc.m_pickedPoints[0].boxOffset, (Point{3, 9, 0}));

    // On a box's edge the cursor is not on the box.
    Drag(Left | Control, {{20, 50}, {20, 40}});
    EXPECT_EQ(doc.m_pickedPoints[0].boxOffset, (Point{3, 9, 0}));
    ExpectCamera(camera);
}

TEST_F(ViewInput, AWheelNotchAwayZoomsInByFourSteps) {
    // A delta of 120 is one notch. The expected eye z of 92 and zoom factor of 0.9 pin what
    // Zoom(-4) gives from the fixture's camera.
    view.OnMouseWheel(0, 120, {50, 50});
    ExpectCamera(Expected([](OglViewer& v) { v.Zoom(-4); }));
    EXPECT_NEAR(view.GetViewer().GetEye().z, 92.0f, 1e-4);
    EXPECT_NEAR(view.GetViewer().GetZoomFactor(), 0.9f, 1e-6);
    EXPECT_EQ(window.Cursor(), OglCursor::SizeAll);
    EXPECT_EQ(window.Invalidations(), 1);

    // A smooth-scrolling wheel's small deltas still move.
    view.OnMouseWheel(0, -3, {50, 50});
    EXPECT_GT(view.GetViewer().GetEye().z, 92.0f);
}

TEST_F(ViewInput, WithoutADocumentNothingHappens) {
    // Every handler below is expected to do nothing: no camera change, no repaint and no pick. The
    // document is set again at the end so that the fixture has it afterwards.
    view.SetDocument(nullptr);
    const OglViewer camera = view.GetViewer();
    Drag(Left, {{50, 50}, {60, 60}});
    view.OnMouseWheel(0, 120, {50, 50});
    EXPECT_FALSE(view.OnChar(L'c'));
    view.OnKeyDown(Arrow::Left);
    EXPECT_FALSE(view.OnLButtonDblClk(Control, {50, 50}));
    ExpectCamera(camera);
    EXPECT_EQ(window.Invalidations(), 0);
    EXPECT_TRUE(scene.picksAt.empty());
    view.SetDocument(&doc);
}

TEST_F(ViewInput, ALibraryFailureOfAKeyIsReportedAndNothingEscapes) {
    // The scene is made to fail on key input. OnChar is still expected to report the key handled,
    // show the message, set the status text and not repaint.
    scene.inputFailure = misc::twException(0, L"key refused");
    const int invalidations = window.Invalidations();

    EXPECT_TRUE(view.OnChar(L's'));

    EXPECT_EQ(Shown(), std::vector<std::string>{"Exception in Vornal:\n\nkey refused\n\nQuit application?"});
    EXPECT_EQ(host.Lines("SetStatusText"),
              std::vector<std::string>{"SetStatusText Exception in Vornal: key refused"});
    EXPECT_EQ(window.Invalidations(), invalidations);
}

TEST_F(ViewInput, AFitThatFailsIsReported) {
    // Without geometry 0, the fit on "x" meets a null pointer, which is expected to be shown as
    // the library's exception message.
    scene.geometries.erase(0);

    EXPECT_TRUE(view.OnChar(L'x'));

    EXPECT_EQ(Shown(), (std::vector<std::string>{
                           "Exception in Vornal:\n\nAccessing TW_NULL pointer\n\nQuit application?"}));
}

} // namespace
