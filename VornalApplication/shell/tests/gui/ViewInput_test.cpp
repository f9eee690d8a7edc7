/*
 * Tests of what the active view window does with mouse and key events built by hand and sent
 * through its own event processing. The helpers return whether the event was skipped, meaning it
 * went on to other handlers, so a test can tell keys the view keeps from keys it passes on. Each
 * test calls Start() first. The tests then read the effects back from the camera, the document's
 * stop flag, the measurement plane's normal and the picked points' boxes.
 */
#include "ShellFixture.h"

#include "twVNViewWindow.h"

#include "twVornalInterface/vnGeometrieDef.h"

#include <wx/event.h>

#include <cmath>

namespace {

using Point = cadcam::twTPoint3d<float>;

// The toolkit's events as the view's window gets them: what reaches the view, and what goes on.
class ViewInputTest : public ShellFixture {
protected:
    twVNViewWindow& View() { return *Frame().GetActiveView(); }

    struct Keys {
        bool left = false;
        bool right = false;
        bool middle = false;
        bool shift = false;
        bool control = false;
        bool alt = false;
    };
    // Client coordinates, y from the top.
    bool Mouse(wxEventType type, wxPoint at, Keys keys, int wheel = 0,
               wxMouseWheelAxis axis = wxMOUSE_WHEEL_VERTICAL) {
        wxMouseEvent event(type);
        event.SetPosition(at);
        event.SetEventObject(&View());
        event.SetLeftDown(keys.left);
        event.SetRightDown(keys.right);
        event.SetMiddleDown(keys.middle);
        event.SetShiftDown(keys.shift);
        event.SetControlDown(keys.control);
        event.SetAltDown(keys.alt);
        event.m_wheelRotation = wheel;
        // A delta of 120 makes a rotation of 120 exactly one notch, which is how the tests below
        // ask for one zoom step.
        event.m_wheelDelta = 120;
        event.m_wheelAxis = axis;
        View().ProcessWindowEvent(event);
        // True means the view let the event go on to other handlers.
        return event.GetSkipped();
    }
    // Whether the event went on.
    bool Key(wxEventType type, int keyCode, wxChar unicode = WXK_NONE) {
        wxKeyEvent event(type);
        event.m_keyCode = keyCode;
        event.m_uniChar = unicode;
        event.SetEventObject(&View());
        View().ProcessWindowEvent(event);
        return event.GetSkipped();
    }
    float EyeDistance() {
        const OglViewer& camera = View().GetView().GetViewer();
        // Distance from eye to centre, the length the wheel's zoom scales.
        const Point d = camera.GetEye() - camera.GetCentre();
        return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    }
    // Client pixels are framebuffer pixels on the test screen.
    int ClientHeight() { return View().GetClientSize().y; }
};

TEST_F(ViewInputTest, TheWheelZoomsOnItsVerticalAxisOnly) {
    ASSERT_TRUE(Start());
    const float before = EyeDistance();

    // A horizontal rotation of a full notch must leave the distance untouched.
    Mouse(wxEVT_MOUSEWHEEL, {10, 10}, {}, 120, wxMOUSE_WHEEL_HORIZONTAL);
    EXPECT_FLOAT_EQ(EyeDistance(), before);

    Mouse(wxEVT_MOUSEWHEEL, {10, 10}, {}, 120);
    // One vertical notch scales the distance by 0.92, so 100 becomes 92; the tolerance is relative
    // to the starting distance.
    EXPECT_NEAR(EyeDistance(), before * 0.92f, before * 1e-5f);
}

TEST_F(ViewInputTest, CharactersReachTheViewAndOnlyTheViewsKeysStopThere) {
    ASSERT_TRUE(Start());

    EXPECT_TRUE(Key(wxEVT_CHAR, 'B', 'B'));
    EXPECT_FALSE(Doc().m_stopRequested);
    // Lowercase 'b' stops at the view and sets the document's stop request, while uppercase 'B'
    // went on without setting it.
    EXPECT_FALSE(Key(wxEVT_CHAR, 'b', 'b'));
    EXPECT_TRUE(Doc().m_stopRequested);
    // Clears the request the key set, so it does not outlast the test.
    Doc().TakeStopRequest();
}

TEST_F(ViewInputTest, ArrowsAndTheNumericPadsArrowsTurnTheMeasurementOtherKeysGoOn) {
    ASSERT_TRUE(Start());
    Vornal::vnPlaneDef& plane = *Doc().GetMeasurementDefinition()->GetPlane();
    ASSERT_EQ(plane.GetNormal(), (Point{0, 0, 1}));

    EXPECT_FALSE(Key(wxEVT_KEY_DOWN, WXK_LEFT));
    const Point left = plane.GetNormal();
    EXPECT_NE(left.x, 0.0f);
    // Reset to the start normal so the numeric pad's arrow is compared from the same place.
    plane.SetNormal(0.0f, 0.0f, 1.0f);
    EXPECT_FALSE(Key(wxEVT_KEY_DOWN, WXK_NUMPAD_LEFT));
    EXPECT_EQ(plane.GetNormal(), left);

    plane.SetNormal(0.0f, 0.0f, 1.0f);
    // Keys other than the arrows go on and leave the normal as it was.
    EXPECT_TRUE(Key(wxEVT_KEY_DOWN, 'A'));
    EXPECT_TRUE(Key(wxEVT_KEY_DOWN, WXK_NUMPAD4));
    EXPECT_EQ(plane.GetNormal(), (Point{0, 0, 1}));
}

TEST_F(ViewInputTest, ButtonsAndModifiersMakeTheKeyStateWordAltHasNone) {
    ASSERT_TRUE(Start());
    PickedPointInfo point;
    point.boxMinimum = {10, 10, 0};
    point.boxMaximum = {200, 200, 0};
    Doc().m_pickedPoints = {point};
    // Client y counts from the top, so h - 53 lies 3 pixels above h - 50; the move from (50, h-50)
    // to (56, h-53) gives the offset (6, 3) with y pointing up.
    const int h = ClientHeight();

    // Ctrl with the left button drags the box; Alt changes nothing of it.
    Mouse(wxEVT_MOTION, {50, h - 50}, {.left = true, .control = true, .alt = true});
    Mouse(wxEVT_MOTION, {56, h - 53}, {.left = true, .control = true, .alt = true});
    EXPECT_EQ(Doc().m_pickedPoints[0].boxOffset, (Point{6, 3, 0}));

    // Another button beside it makes another word: the camera's, which holds still for it.
    const OglViewer camera = View().GetView().GetViewer();
    Mouse(wxEVT_MOTION, {60, h - 60}, {.left = true, .middle = true, .control = true});
    Mouse(wxEVT_MOTION, {70, h - 70}, {.left = true, .middle = true, .control = true});
    EXPECT_EQ(Doc().m_pickedPoints[0].boxOffset, (Point{6, 3, 0}));
    // The eye is compared with the copy taken before the two-button drag.
    EXPECT_EQ(View().GetView().GetViewer().GetEye(), camera.GetEye());

    // Ctrl with a double-click on the box removes it.
    Mouse(wxEVT_LEFT_DCLICK, {70, h - 70}, {.left = true, .control = true});
    EXPECT_TRUE(Doc().m_pickedPoints.empty());
}

} // namespace
