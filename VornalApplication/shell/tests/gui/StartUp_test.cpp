/*
 * Window tests of how the program starts. Most of them start it through ShellFixture, with the
 * test library, scripted answers and temporary XDG folders, and then check what the first window
 * shows: title, menus, status bar, dock panes and their captions, the Toolbars menu, and the
 * view's first paint. Other tests check the start's edges. A toolkit assertion sent to the
 * program's handler becomes one trace line. A box shown without a main window is centred on
 * display 0. A module that cannot load ends the program with code 1 before any window exists. The
 * real library starts even though its reports are cancelled. The fixture's destructor stops the
 * program after each test.
 */
#include "ShellFixture.h"

#include "twVNCommands.h"
#include "twVNKinematicTreeBar.h"
#include "twVNTreeCtrl.h"
#include "twVNViewWindow.h"
#include "twVNWxUserMessages.h"

#include <wx/display.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
// After the toolkit's own box, on which it builds.
#include <wx/generic/msgdlgg.h>
#include <wx/statusbr.h>

#include "misc/twTrace.h"

namespace {

// Adds nothing to ShellFixture; the name only groups these tests.
class StartUpTest : public ShellFixture {};

TEST_F(StartUpTest, ShowsTheFrameWithMenusToolbarsStatusBarAndBars) {
    ASSERT_TRUE(Start());
    CMainFrame& frame = Frame();
    EXPECT_TRUE(frame.IsShown());
    EXPECT_EQ(frame.GetTitle(), "Untitled - VornalApplication");

    wxMenuBar* menus = frame.GetMenuBar();
    ASSERT_NE(menus, nullptr);
    EXPECT_EQ(menus->GetMenuCount(), 5u);
    for (int command :
         {Command::FileNew, Command::FileOpen, Command::FileSave, Command::FileSaveAs, Command::AppExit,
          Command::SimulationPlay, Command::SimulationStop, Command::ViewStatusBar, Command::LookFirst,
          Command::LookLast, Command::UtilitiesRecord, Command::AppAbout, Command::ViewCustomize,
          Command::OutputBar})
        EXPECT_NE(menus->FindItem(Command::WindowId(command)), nullptr) << command;
    EXPECT_EQ(menus->FindItem(Command::WindowId(Command::FileNew))->GetItemLabel(), "&New\tCtrl+N");
    EXPECT_EQ(menus->FindItem(Command::WindowId(Command::FileNew))->GetHelp(), "Create a new document");
    // The placeholder of the recent files is there and greyed while the list is empty.
    ASSERT_NE(menus->FindItem(Command::WindowId(Command::FileRecent1)), nullptr);
    // Runs the update-UI handlers now, so the item's enabled state follows the empty recent list
    // rather than however the menu was built.
    frame.UpdateWindowUI(wxUPDATE_UI_RECURSE);
    EXPECT_FALSE(menus->FindItem(Command::WindowId(Command::FileRecent1))->IsEnabled());

    wxStatusBar* status = frame.GetStatusBar();
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->GetFieldsCount(), 4);
    EXPECT_EQ(status->GetStatusText(0), "Ready");

    wxAuiManager& dock = frame.GetDockManager();
    for (std::string_view name : CMainFrame::PaneNames)
        EXPECT_TRUE(dock.GetPane(wxString(name.data(), name.size())).IsOk()) << name;
    EXPECT_EQ(dock.GetPane("MainToolBar").caption, "Standard");
    EXPECT_EQ(dock.GetPane("SimulationToolBar").caption, "Simulation");
    EXPECT_EQ(dock.GetPane("SimulationTree").caption, "Simulation tree");
    EXPECT_EQ(dock.GetPane("KinematicTree").caption, "Kinematic tree");
    EXPECT_EQ(dock.GetPane("Output").caption, "Output");
    EXPECT_EQ(dock.GetPane("Control").caption, "Control");
    for (int bar : {Command::MainToolBar, Command::SimulationToolBar, Command::SimulationTreeBar,
                    Command::SimulationPropertiesBar, Command::KinematicTreeBar, Command::NodePropertiesBar,
                    Command::OutputBar, Command::ControlBar})
        EXPECT_TRUE(frame.IsBarShown(bar)) << bar;
}

// View > Toolbars names every toolbar and bar once, each by its own name.
TEST_F(StartUpTest, TheToolbarsMenuListsEachBarOnceByItsOwnName) {
    ASSERT_TRUE(Start());
    wxMenu* toolbars = nullptr;
    ASSERT_NE(Frame().GetMenuBar()->FindItem(Command::WindowId(Command::MainToolBar), &toolbars), nullptr);
    std::vector<wxString> labels;
    // Only checkable items are gathered, so separators and any other entries of the submenu are
    // left out of the comparison.
    for (const wxMenuItem* item : toolbars->GetMenuItems())
        if (item->IsCheckable())
            labels.push_back(item->GetItemLabelText());
    EXPECT_EQ(labels, (std::vector<wxString>{"Standard", "Simulation", "Simulation tree", "Simulation properties ",
                                             "Kinematic tree", "Node properties ", "Output", "Control"}));
}

TEST_F(StartUpTest, TheViewMakesItsContextOnceShownAndPaints) {
    ASSERT_TRUE(Start());
    twVNViewWindow* view = Frame().GetActiveView();
    ASSERT_NE(view, nullptr);
    // The context is made only once the window is on screen, so this waits up to PumpUntil's limit
    // instead of checking right after Start.
    EXPECT_TRUE(PumpUntil([view] { return view->HasContext() && view->GetFrameCount() > 0; }));
}

// No toolkit box ever ends the program: a failed assertion of the toolkit is a trace line, in every
// build type, and the call goes on.
TEST_F(StartUpTest, AToolkitAssertionIsTracedAndTheProgramGoesOn) {
    EXPECT_EQ(ProgramAssertHandler, &TraceToolkitAssertion);
    ASSERT_TRUE(Start());
    wxTreeCtrl& tree = Frame().GetKinematicTreeBar()->GetTree();
    misc::twTraceCapture trace;
    // The program's handler is in place only around the collapse; the tests' own handler, kept in
    // `tests`, is put back so that later failures still reach it.
    const wxAssertHandler_t tests = wxSetAssertHandler(ProgramAssertHandler);
    // The toolkit refuses to collapse a hidden root.
    tree.Collapse(tree.GetRootItem());
    wxSetAssertHandler(tests);
    // Exactly one line is expected: one failed assertion, traced once, naming the toolkit's source
    // file and the function that failed.
    ASSERT_EQ(trace.Lines().size(), 1u);
    EXPECT_NE(trace.Lines()[0].find("VNApp: treectlg.cpp ("), std::string::npos) << trace.Lines()[0];
    EXPECT_NE(trace.Lines()[0].find("WARNING: toolkit assertion failed in Collapse: "), std::string::npos)
        << trace.Lines()[0];
    EXPECT_TRUE(Frame().IsShown());
}

// A box shown before the main window exists (the library's failure to load) is centred on the
// screen, not left wherever a new window happens to go.
TEST_F(StartUpTest, ABoxWithoutAMainWindowIsCentredOnTheScreen) {
    wxRect shown;
    // Show does not return until the modal box ends, so this queued call runs inside the box's own
    // loop, records where the box was placed and closes it.
    wxTheApp->CallAfter([&] {
        for (wxWindow* window : wxTopLevelWindows)
            if (auto* box = dynamic_cast<wxGenericMessageDialog*>(window); box != nullptr && box->IsModal()) {
                shown = box->GetRect();
                box->EndModal(wxID_OK);
            }
    });
    twVNWxUserMessages().Show("VornalApplication", "Loading failed.", platform::MessageIcon::Warning);
    // Centres must match the client area of display 0 within 2 pixels, which allows for halving
    // odd sizes; a 400 wide box at x 760 on a 1920 wide area has its centre at 960, as the area
    // does.
    const wxRect screen = wxDisplay(0u).GetClientArea();
    ASSERT_FALSE(shown.IsEmpty());
    EXPECT_NEAR(shown.x + shown.width / 2, screen.x + screen.width / 2, 2);
    EXPECT_NEAR(shown.y + shown.height / 2, screen.y + screen.height / 2, 2);
}

TEST_F(StartUpTest, AMissingLibraryShowsItsBoxAndEndsWithCodeOneBeforeAnyWindow) {
    // The fixture turns toolkit dialogs off and installs the scripted messages, so the failure box
    // is recorded in Shown instead of waiting for a click.
    EXPECT_FALSE(Start(wxString(), L"twNoSuchModule.dll"));
    EXPECT_EQ(App().GetExitCode(), 1);
    EXPECT_EQ(App().GetMainFrame(), nullptr);
    EXPECT_TRUE(wxTopLevelWindows.empty());
    ASSERT_EQ(Shown().size(), 1u);
    // rfind from 0 only tests that the text begins with this sentence; whatever follows it is not
    // checked.
    EXPECT_EQ(Shown()[0].rfind(
                  "Loading of the manager interface dll (twVornal.dll) failed! Application will exit.", 0),
              0u)
        << Shown()[0];
}

TEST_F(StartUpTest, TheRealLibraryStartsEvenWhileSomeOfItsOperationsStillFail) {
    // Whatever the library cannot do yet is reported; Cancel goes on with the window.
    Answers({platform::Answer::Cancel, platform::Answer::Cancel, platform::Answer::Cancel});
    ASSERT_TRUE(Start(wxString(), L"twVornal.dll"));
    EXPECT_TRUE(Frame().IsShown());
    // An exit code of 0 reads as false here.
    EXPECT_FALSE(App().GetExitCode());
}

} // namespace
