#include "ViewFixture.h"

#include "view/OglState.h"

#include <GL/gl.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace {

namespace Key = SettingsKeys;
using namespace OglInput;
using Point = OglViewer::Point;

// Double-clicks on a scene whose stock squares (side 20 about the origin in z = 0) are seen from 100
// units above through the perspective of 40 degrees: a pixel from the middle is this many units.
class ViewPicks : public ViewFixture {
protected:
    static constexpr float UnitsPerPixel = 0.72794f; // tan(20 degrees) * 100 / 50

    ViewPicks() {
        doc.m_settings.Set(Key::UseOrthoProjection, false);
        scene.time = 12.5f;
        depths = OglState::CurrentStackDepths();
    }
    // Edge lines of the process are picked within the threshold.
    void ShowEdges(int process, bool show, float threshold = 2.0f) {
        ProcessBag(process).Set(Key::StockEdgesShow, show);
        ProcessBag(process).Set(Key::StockEdgesThreshold, threshold);
    }
    // GL as it was before the click: stacks and error flags.
    void ExpectGLBack() {
        EXPECT_TRUE(view.GetHelper().MakeCurrent());
        EXPECT_EQ(OglState::CurrentStackDepths(), depths);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
    std::size_t PropertyUpdates() const { return host.Lines("UpdateUIProperties").size(); }

    OglState::StackDepths depths;
};

TEST_F(ViewPicks, CtrlDoubleClickOnTheStockAddsOnePointWithItsNormalAndTime) {
    AddProcess(4);

    // Five pixels right of the middle and five up.
    EXPECT_TRUE(view.OnLButtonDblClk(Control, {55, 45}));

    ASSERT_EQ(doc.m_pickedPoints.size(), 1u);
    const PickedPointInfo& p = doc.m_pickedPoints[0];
    EXPECT_NEAR(p.position.x, 5 * UnitsPerPixel, 1e-3);
    EXPECT_NEAR(p.position.y, 5 * UnitsPerPixel, 1e-3);
    EXPECT_EQ(p.normal, (Point{0, 0, 1}));
    EXPECT_EQ(p.time, 12.5f);
    EXPECT_EQ(p.process.GetID(), 4);
    EXPECT_EQ(p.operation.GetID(), 3);
    EXPECT_EQ(p.move.GetID(), 7);
    EXPECT_EQ(p.deviation, 0.25f);
    EXPECT_EQ(p.boxOffset, (Point{}));
    // The library gets the client point as it came and turns it itself.
    ASSERT_EQ(scene.picksAt.size(), 1u);
    EXPECT_EQ(scene.picksAt[0].x, 55);
    EXPECT_EQ(scene.picksAt[0].y, 45);
    EXPECT_EQ(PropertyUpdates(), 1u);
    EXPECT_EQ(window.Invalidations(), 1);
    EXPECT_EQ(window.Swaps(), 0);
    ExpectGLBack();
}

TEST_F(ViewPicks, ManyPicksLeaveTheMatrixStacksAsTheyWere) {
    AddProcess(0);
    for (int i = 0; i < 40; ++i) {
        view.OnLButtonDblClk(Control, {2, 2});
    }
    EXPECT_EQ(scene.picksAt.size(), 40u);
    ExpectGLBack();
}

TEST_F(ViewPicks, OnTheBackgroundNothingIsAddedButTheViewRepaints) {
    AddProcess(0);

    EXPECT_TRUE(view.OnLButtonDblClk(Control, {3, 3}));

    EXPECT_TRUE(doc.m_pickedPoints.empty());
    EXPECT_EQ(scene.picksAt.size(), 1u);
    EXPECT_EQ(PropertyUpdates(), 0u);
    EXPECT_EQ(window.Invalidations(), 1);
    ExpectGLBack();
}

TEST_F(ViewPicks, EveryValidProcessThatIsHitAddsItsOwnPoint) {
    AddProcess(0);
    AddProcess(1, 1.0f, false);
    AddProcess(2, 0.5f);

    view.OnLButtonDblClk(Control, {50, 50});

    ASSERT_EQ(doc.m_pickedPoints.size(), 2u);
    EXPECT_EQ(doc.m_pickedPoints[0].process.GetID(), 0);
    EXPECT_EQ(doc.m_pickedPoints[1].process.GetID(), 2);
    EXPECT_EQ(scene.picksAt.size(), 2u);
    EXPECT_EQ(PropertyUpdates(), 2u);
}

TEST_F(ViewPicks, ADoubleClickOnABoxRemovesOnlyTheFirstBoxUnderTheCursorAndPicksNothing) {
    AddProcess(0);
    // Box corners have y from the bottom: the click at y 70 from the top is 30 from the bottom.
    PickedPointInfo point;
    point.boxMinimum = {10, 10, 0};
    point.boxMaximum = {40, 40, 0};
    for (float time : {1.0f, 2.0f, 3.0f}) {
        point.time = time;
        doc.m_pickedPoints.push_back(point);
    }
    doc.m_pickedPoints[0].boxMaximum = {25, 25, 0};

    EXPECT_TRUE(view.OnLButtonDblClk(Control, {30, 70}));

    ASSERT_EQ(doc.m_pickedPoints.size(), 2u);
    EXPECT_EQ(doc.m_pickedPoints[0].time, 1.0f);
    EXPECT_EQ(doc.m_pickedPoints[1].time, 3.0f);
    EXPECT_TRUE(scene.picksAt.empty());
    EXPECT_EQ(PropertyUpdates(), 1u);
    EXPECT_EQ(window.Invalidations(), 1);
}

TEST_F(ViewPicks, ShiftDoubleClickPicksEdgeLinesOfProcessesThatShowThem) {
    AddProcess(0);
    AddProcess(1);
    ShowEdges(0, true, 2.0f);
    ShowEdges(1, false);
    PickedPointInfo box;
    box.boxMinimum = {0, 0, 0};
    box.boxMaximum = {100, 100, 0};
    doc.m_pickedPoints.push_back(box); // a point box under the cursor is not a line box

    // Thirteen pixels right of the middle: 9.5 units out, half a unit short of the right side.
    EXPECT_TRUE(view.OnLButtonDblClk(Shift, {63, 50}));

    ASSERT_EQ(doc.m_pickedLines.size(), 1u);
    const PickedLineInfo& line = doc.m_pickedLines[0];
    EXPECT_EQ(line.start, (Point{10, -10, 0}));
    EXPECT_EQ(line.end, (Point{10, 10, 0}));
    EXPECT_EQ(line.process.GetID(), 0);
    EXPECT_EQ(line.time, 12.5f);
    EXPECT_EQ(line.boxOffset, (Point{}));
    EXPECT_EQ(scene.edgeThresholds, std::vector<float>{2.0f});
    EXPECT_EQ(doc.m_pickedPoints.size(), 1u);
    EXPECT_EQ(PropertyUpdates(), 1u);
    ExpectGLBack();
}

TEST_F(ViewPicks, CtrlWinsOverShiftAndWithoutEitherTheClickIsNotTheViews) {
    AddProcess(0);
    ShowEdges(0, true);

    EXPECT_TRUE(view.OnLButtonDblClk(Control | Shift, {63, 50}));
    EXPECT_EQ(doc.m_pickedPoints.size(), 1u);
    EXPECT_TRUE(doc.m_pickedLines.empty());

    EXPECT_FALSE(view.OnLButtonDblClk(0, {63, 50}));
    EXPECT_FALSE(view.OnLButtonDblClk(LeftButton, {63, 50}));
    EXPECT_EQ(scene.picksAt.size(), 1u);
    EXPECT_EQ(window.Invalidations(), 1);
}

TEST_F(ViewPicks, AFailingPickIsReportedWithGLBackFirst) {
    AddProcess(0);
    scene.inputFailure = misc::twException(0, L"pick refused");

    EXPECT_TRUE(view.OnLButtonDblClk(Control, {50, 50}));

    EXPECT_EQ(Shown(), std::vector<std::string>{"Exception in Vornal:\n\npick refused\n\nQuit application?"});
    EXPECT_TRUE(doc.m_pickedPoints.empty());
    ExpectGLBack();
}

} // namespace
