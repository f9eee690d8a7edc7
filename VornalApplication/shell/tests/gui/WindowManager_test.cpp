// What only a window manager shows: these cases run in a session of their own with one
// (with-window-manager.sh), and are left out of the run on the bare virtual screen.

#include "ShellFixture.h"

#include <wx/fileconf.h>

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

} // namespace
