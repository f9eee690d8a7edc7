// What only a window manager shows, and the mouse's gestures made as a user makes them under one:
// these cases run in a session of their own with one (with-window-manager.sh), and are left out of
// the run on the bare virtual screen.

#include "ScreenCapture.h"
#include "ShellFixture.h"
#include "Waits.h"

#include "twVNSliderProgressBar.h"
#include "twVNViewWindow.h"

#include "document/twTimeline.h"

#include <wx/fileconf.h>
#include <wx/slider.h>
#include <wx/uiaction.h>

#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

namespace {

class WindowManagerTest : public ShellFixture {
protected:
    // The window manager has taken the frame over and made it active; from then on it answers the
    // frame's requests in order. (Without one the frame can still have the keyboard, and a request
    // to maximise goes unanswered.)
    static bool TakenOverByTheWindowManager() {
        return PumpUntil([] { return Frame().IsActive() && ActiveWindowProcess() == getpid(); });
    }
};

// Maximised, closed, started again (maximised) and restored: the window comes back to the place it
// had before it was maximised, not to the size of its menu bar.
TEST_F(WindowManagerTest, AWindowClosedMaximisedIsRestoredToItsNormalPlace) {
    ASSERT_TRUE(Start());
    // Once the window manager has placed the new window where it likes (it answers in order, so its
    // answer to the move and the new size comes after that, and before the one to the maximise).
    ASSERT_TRUE(TakenOverByTheWindowManager());
    const wxRect normal(120, 90, 900, 650);
    // The window takes its normal place when the window system's events have been handled, in its
    // idle time; the maximise waits for that.
    bool remembered = false;
    Frame().Bind(wxEVT_IDLE, [&](wxIdleEvent& event) {
        event.Skip();
        remembered = Frame().CurrentPlace() == normal;
    });
    Frame().Move(normal.GetPosition());
    Frame().SetClientSize(normal.GetSize());
    ASSERT_TRUE(PumpUntil([&] { return remembered; }))
        << Frame().CurrentPlace().x << "," << Frame().CurrentPlace().y;
    Frame().Maximize();
    ASSERT_TRUE(PumpUntil([] { return Frame().IsMaximized(); }));

    ASSERT_TRUE(Restart());
    ASSERT_TRUE(PumpUntil([] { return Frame().IsMaximized(); }))
        << wxFileConfig("", "", (folder.Path() / "config/VornalApplication/VornalApplication.conf").string(),
                        "", wxCONFIG_USE_LOCAL_FILE)
               .Read("/Settings/WindowMaximized", "none");
    Frame().Maximize(false);
    ASSERT_TRUE(PumpUntil([] { return !Frame().IsMaximized(); }));
    // The size inside the frame comes back exactly; the corner as the window manager puts the frame
    // (a second start in one process knows the frame's size from the first one).
    EXPECT_TRUE(PumpUntil([&] { return Frame().GetClientSize() == normal.GetSize(); }))
        << Frame().GetClientSize().x << "x" << Frame().GetClientSize().y;
    EXPECT_NEAR(Frame().GetPosition().x, normal.x, 30);
    EXPECT_NEAR(Frame().GetPosition().y, normal.y, 30);
}

// F6 moves the keyboard to the next pane in the order they stand on the screen, Shift+F6 back, both
// around the end; the key reaches the window as the user presses it.
TEST_F(WindowManagerTest, F6AndShiftF6MoveTheKeyboardFromPaneToPane) {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(TakenOverByTheWindowManager());
    CMainFrame& frame = Frame();
    const std::vector<std::pair<const char*, wxWindow*>> panes{
        {"SimulationTree", frame.GetDockManager().GetPane("SimulationTree").window},
        {"View", frame.GetActiveView()},
        {"KinematicTree", frame.GetDockManager().GetPane("KinematicTree").window},
        {"Output", frame.GetDockManager().GetPane("Output").window},
        {"Control", frame.GetDockManager().GetPane("Control").window}};
    const auto focusedPane = [&]() -> std::string {
        const wxWindow* focus = wxWindow::FindFocus();
        for (const auto& [name, pane] : panes)
            if (focus != nullptr && (focus == pane || pane->IsDescendant(const_cast<wxWindow*>(focus))))
                return name;
        return "none";
    };
    // Each press is waited for by the pane it moves the keyboard to, which is never the one it left.
    const auto press = [&](int modifiers, const std::string& to) {
        ASSERT_NE(focusedPane(), to);
        wxUIActionSimulator keyboard;
        keyboard.Char(WXK_F6, modifiers);
        EXPECT_TRUE(PumpUntil([&] { return focusedPane() == to; })) << "the keyboard is in " << focusedPane();
    };
    for (std::size_t round = 0; round < panes.size() + 1; ++round) {
        SCOPED_TRACE("F6 number " + std::to_string(round + 1));
        press(wxMOD_NONE, panes[round % panes.size()].first);
    }
    // Now on the first pane again: back to the last, and on back.
    for (std::size_t round = 0; round < panes.size(); ++round) {
        SCOPED_TRACE("Shift+F6 number " + std::to_string(round + 1));
        press(wxMOD_SHIFT, panes[panes.size() - 1 - round].first);
    }
}

// The thumb pressed mid-way and moved to either end of the slider in one motion, then let go: the
// simulation goes there, as after a slow drag. (The toolkit takes such a first step, landing on an
// end, for a page and reports no release of the thumb.)
TEST_F(WindowManagerTest, AOneMotionDragOfTheSliderToEitherEndSimulatesThere) {
    ASSERT_TRUE(Start(wxString(), misc::twstring(L"twVornal.dll")));
    ASSERT_TRUE(OpenExample("milling_cube.nc"));
    ASSERT_TRUE(TakenOverByTheWindowManager());
    twVNSliderProgressBar& bar = *Frame().GetSliderBar();
    wxSlider& slider = bar.GetSlider();
    Vornal::twVornalInterface& library = *Doc().GetManager();
    const int end = slider.GetMax();
    ASSERT_GT(end, 100);
    const struct {
        const char* name;
        int target;
        double x; // where the mouse lets go, as a fraction of the slider's width
    } cases[] = {{"to the left", 0, 0.0}, {"to the right", end, 1.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The thumb of the middle time stands in the slider's middle.
        const int middle = end / 2;
        Doc().SetSimulationTime(static_cast<float>(middle));
        ASSERT_TRUE(PumpUntil([&] { return slider.GetValue() == middle; })) << slider.GetValue();
        const wxRect rect = slider.GetScreenRect();
        const int y = rect.y + rect.height / 2;
        // The press and the motion come together, the release once the slider has both. (A thumb
        // held still for half a second is the toolkit's sign to fine-tune, after which the pointer
        // moves the thumb only a little; a busy machine must not make the test's hand hold still.)
        MouseEvents received(slider);
        wxUIActionSimulator mouse;
        ASSERT_TRUE(MovePointer({rect.x + rect.width / 2, y}));
        const std::size_t moves = received.Count(wxEVT_MOTION);
        mouse.MouseDown();
        mouse.MouseMove(rect.x + 1 + static_cast<int>(c.x * (rect.width - 3)), y);
        ASSERT_TRUE(PumpUntil(
            [&] { return received.Count(wxEVT_LEFT_DOWN) == 1 && received.Count(wxEVT_MOTION) > moves; }));
        mouse.MouseUp();
        EXPECT_TRUE(PumpUntil([&] { return SliderTimeOf(library.GetSimulationTime()) == c.target; }))
            << library.GetSimulationTime();
        EXPECT_TRUE(PumpUntil([&] {
            return received.Count(wxEVT_LEFT_UP) == 1 && slider.GetValue() == c.target &&
                   bar.GetProgressPosition() == c.target;
        }));
        EXPECT_EQ(slider.GetValue(), c.target);
        EXPECT_EQ(bar.GetProgressPosition(), c.target);
        EXPECT_TRUE(slider.IsEnabled());
    }
}

} // namespace
