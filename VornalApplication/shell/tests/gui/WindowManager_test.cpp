// What only a window manager shows: these cases run in a session of their own with one
// (with-window-manager.sh), and are left out of the run on the bare virtual screen.

#include "ShellFixture.h"

#include "twVNViewWindow.h"

#include <wx/fileconf.h>
#include <wx/uiaction.h>

#include <string>
#include <utility>
#include <vector>

namespace {

class WindowManagerTest : public ShellFixture {};

// Maximised, closed, started again (maximised) and restored: the window comes back to the place it
// had before it was maximised, not to the size of its menu bar.
TEST_F(WindowManagerTest, AWindowClosedMaximisedIsRestoredToItsNormalPlace) {
    ASSERT_TRUE(Start());
    Frame().Move(120, 90);
    Frame().SetClientSize(900, 650);
    ASSERT_TRUE(PumpUntil([] { return Frame().CurrentPlace() == wxRect(120, 90, 900, 650); }))
        << Frame().CurrentPlace().x << "," << Frame().CurrentPlace().y;
    // The window manager's answer to the move and the new size.
    Pump(20);
    const wxRect normal = Frame().CurrentPlace();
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
    EXPECT_TRUE(
        PumpUntil([&] { return Frame().GetClientSize() == normal.GetSize(); }, std::chrono::seconds(3)))
        << Frame().GetClientSize().x << "x" << Frame().GetClientSize().y;
    EXPECT_NEAR(Frame().GetPosition().x, normal.x, 30);
    EXPECT_NEAR(Frame().GetPosition().y, normal.y, 30);
}

// F6 moves the keyboard to the next pane in the order they stand on the screen, Shift+F6 back, both
// around the end; the key reaches the window as the user presses it.
TEST_F(WindowManagerTest, F6AndShiftF6MoveTheKeyboardFromPaneToPane) {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(PumpUntil([] { return Frame().IsActive(); }));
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
    const auto press = [](int modifiers) {
        wxUIActionSimulator keyboard;
        keyboard.Char(WXK_F6, modifiers);
        Pump(10);
    };
    for (std::size_t round = 0; round < panes.size() + 1; ++round) {
        press(wxMOD_NONE);
        EXPECT_TRUE(PumpUntil([&] { return focusedPane() == panes[round % panes.size()].first; },
                              std::chrono::seconds(2)))
            << "F6 number " << round + 1 << " left the keyboard in " << focusedPane();
    }
    // Now on the first pane again: back to the last, and on back.
    for (std::size_t round = 0; round < panes.size(); ++round) {
        press(wxMOD_SHIFT);
        EXPECT_TRUE(PumpUntil([&] { return focusedPane() == panes[panes.size() - 1 - round].first; },
                              std::chrono::seconds(2)))
            << "Shift+F6 number " << round + 1 << " left the keyboard in " << focusedPane();
    }
}

} // namespace
