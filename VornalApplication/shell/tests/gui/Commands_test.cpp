/*
 * These tests drive the shell's main frame through its commands and check what the user would see:
 * menu and toolbar states, status bar text, clipboard contents and the windows that open.
 * CommandsTest adds two helpers. Enabled reads a menu item's state after refreshing the UI.
 * DuringPlay starts Play and runs a check from inside the library's second event, while the run is
 * still going. ModalDialogs closes each modal box before it shows and records its title and label
 * texts. Each test calls Start first, then sends commands with SendCommand and inspects the
 * fixture's library records or the frame.
 */
#include "ShellFixture.h"

#include "twVNCommands.h"
#include "twVNOutputBar.h"

#include "twBuildInfo.h"

#include <wx/aui/auibar.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/dialog.h>
#include <wx/menu.h>
#include <wx/modalhook.h>
#include <wx/stattext.h>

namespace {

class CommandsTest : public ShellFixture {
protected:
    // Update-UI handlers run across the whole frame first, so the item's state matches the
    // simulation's present state rather than the last idle refresh.
    static bool Enabled(int command) {
        Frame().UpdateWindowUI(wxUPDATE_UI_RECURSE);
        return Frame().GetMenuBar()->FindItem(Command::WindowId(command))->IsEnabled();
    }
    // Runs the check while the library raises its second event, inside Play's message loop.
    void DuringPlay(std::function<void()> check) {
        // The check is copied into the handler. Because events is never reset, a second DuringPlay
        // in the same test would keep counting from the earlier total.
        library.beforeEvent = [this, check](const Vornal::vnSimulationEvent&) {
            if (++events == 2)
                check();
        };
        // The test body's assertion that checked is true relies on this call not returning before
        // the library has raised its events.
        Frame().SendCommand(Command::SimulationPlay);
    }
    int events = 0;
};

TEST_F(CommandsTest, WhileASimulationRunsWhatWouldChangeItIsDisabledAndRefused) {
    ASSERT_TRUE(Start());
    EXPECT_TRUE(Enabled(Command::FileNew));
    bool checked = false;
    DuringPlay([&] {
        checked = true;
        // Each of these would start a run or change the document or stock, so none may be enabled
        // mid-run. Streaming the command id names the failing one.
        for (int command : {Command::FileNew, Command::FileOpen, Command::FileSave, Command::FileSaveAs,
                            Command::SimulationPlay, Command::SimulationReset, Command::SimulationSetToEnd,
                            Command::UtilitiesExportStock})
            EXPECT_FALSE(Enabled(command)) << command;
        // These neither touch the simulation nor the document, so they stay available while it
        // runs.
        for (int command :
             {Command::SimulationStop, Command::AppAbout, Command::LookFirst, Command::ViewStatusBar})
            EXPECT_TRUE(Enabled(command)) << command;

        // Reset and Open are sent anyway. Refusing them means no time change is recorded, no file
        // request reaches the chooser, and the status bar explains why.
        const std::size_t changes = library.timeChanges.size();
        Frame().SendCommand(Command::SimulationReset);
        Frame().SendCommand(Command::FileOpen);
        EXPECT_EQ(library.timeChanges.size(), changes);
        EXPECT_TRUE(chooser->Requests().empty());
        EXPECT_EQ(StatusText(), "The simulation is running: this command has to wait until it has finished.");

        wxArrayString files;
        files.Add("/work/part.nc");
        // Dropping a file is refused the same way and reports false.
        EXPECT_FALSE(Frame().DropFiles(files));
    });
    EXPECT_TRUE(checked);
    // Once Play returns, the disabled commands are enabled again.
    EXPECT_TRUE(Enabled(Command::FileNew));
    EXPECT_TRUE(Enabled(Command::SimulationPlay));
}

TEST_F(CommandsTest, StopDuringPlayEndsTheRun) {
    ASSERT_TRUE(Start());
    DuringPlay([&] { Frame().SendCommand(Command::SimulationStop); });
    // Stop is sent from inside the second event, so the run must end with fewer than 8 events
    // raised.
    EXPECT_LT(library.eventsRaised.size(), 8u);
}

TEST_F(CommandsTest, TheToolbarButtonsFollowTheSameRules) {
    ASSERT_TRUE(Start());
    // The pane is found by name. The cast yields null when the window is not an AUI toolbar, which
    // the assertion catches.
    auto* toolbar = dynamic_cast<wxAuiToolBar*>(Frame().GetDockManager().GetPane("SimulationToolBar").window);
    ASSERT_NE(toolbar, nullptr);
    EXPECT_EQ(toolbar->GetToolCount(), 6u);
    EXPECT_EQ(toolbar->GetToolShortHelp(Command::WindowId(Command::SimulationPlay)), "Play");
    auto* main = dynamic_cast<wxAuiToolBar*>(Frame().GetDockManager().GetPane("MainToolBar").window);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->GetToolShortHelp(Command::WindowId(Command::FileNew)), "New");
    EXPECT_EQ(main->GetToolLongHelp(Command::WindowId(Command::FileNew)), "Create a new document");
    DuringPlay([&] {
        // Toolbar tools change state only through update-UI, so it is forced here instead of
        // waiting for idle time.
        toolbar->UpdateWindowUI(wxUPDATE_UI_FROMIDLE);
        EXPECT_FALSE(toolbar->GetToolEnabled(Command::WindowId(Command::SimulationPlay)));
        EXPECT_TRUE(toolbar->GetToolEnabled(Command::WindowId(Command::SimulationStop)));
    });
}

// A menu shows the help of the item under the mouse in the status bar. Once it has closed, the bar
// shows what the command chosen put there, or the idle text: never the help, nor the text from
// before the menu opened (left there by an earlier command), whichever order the toolkit sends the
// command and the menu's closing in.
TEST_F(CommandsTest, AfterAMenuTheStatusBarShowsWhatTheCommandSetOrTheIdleText) {
    ASSERT_TRUE(Start());
    enum class Order { NoCommand, CloseFirst, CommandFirst };
    struct Case {
        const char* what;
        int highlighted;
        Order order;
        int command;
        const char* expected;
    };
    // LookFirst sets no status text, so the idle "Ready" is expected. UtilitiesRecord writes its
    // own text, even with its dialog cancelled.
    const Case cases[] = {
        {"left without a command", Command::FileSaveAs, Order::NoCommand, 0, "Ready"},
        {"a command that sets nothing", Command::FileSaveAs, Order::CloseFirst, Command::LookFirst, "Ready"},
        {"a command that sets nothing, closed after it", Command::FileSaveAs, Order::CommandFirst,
         Command::LookFirst, "Ready"},
        {"a command that says what it does", Command::UtilitiesRecord, Order::CloseFirst,
         Command::UtilitiesRecord, "Save record to *.ipb logfile"},
        {"a command that says what it does, closed after it", Command::UtilitiesRecord, Order::CommandFirst,
         Command::UtilitiesRecord, "Save record to *.ipb logfile"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The record dialog is cancelled.
        Choices({std::nullopt});
        // Stale text is planted so the test can tell whether it survives the menu.
        Frame().SetStatusText(misc::twstring(L"Simulation left by an earlier command."));
        wxMenuEvent highlight(wxEVT_MENU_HIGHLIGHT, Command::WindowId(c.highlighted));
        highlight.SetEventObject(&Frame());
        Frame().ProcessWindowEvent(highlight);
        const wxString help = Frame().GetMenuBar()->FindItem(Command::WindowId(c.highlighted))->GetHelp();
        EXPECT_EQ(StatusText(), help) << "the help of the item highlighted";
        const auto close = [] {
            // The close event names the first menu of the bar; the id is unused.
            wxMenuEvent event(wxEVT_MENU_CLOSE, 0, Frame().GetMenuBar()->GetMenu(0));
            event.SetEventObject(&Frame());
            Frame().ProcessWindowEvent(event);
        };
        // For example, with CloseFirst the menu closes and then the command runs; with
        // CommandFirst the order is reversed; with NoCommand only the close happens.
        if (c.order == Order::CloseFirst)
            close();
        if (c.order != Order::NoCommand)
            Frame().SendCommand(c.command);
        if (c.order != Order::CloseFirst)
            close();
        EXPECT_EQ(StatusText().utf8_string(), c.expected);
    }
}

TEST_F(CommandsTest, CopyGoesToTheOutputWindowOnlyWhileItHasTheFocus) {
    ASSERT_TRUE(Start());
    twVNOutputBar& output = *Frame().GetOutputBar();
    output.GetTextWindow().SetValue("Move 1: X10 Y20");
    output.GetTextWindow().SetSelection(0, 6);
    // The result is "<closed>" when the clipboard cannot be opened, and empty when it holds no
    // text.
    const auto clipboardText = [] {
        wxTextDataObject data;
        if (!wxTheClipboard->Open())
            return wxString("<closed>");
        const bool read = wxTheClipboard->GetData(data);
        wxTheClipboard->Close();
        return read ? data.GetText() : wxString();
    };
    // Known content is planted so that an ignored copy is visible as "before".
    if (wxTheClipboard->Open()) {
        wxTheClipboard->SetData(new wxTextDataObject("before"));
        wxTheClipboard->Close();
    }
    // The view has the focus: Ctrl+C does nothing.
    output.GetTextWindow().m_bFocus = false;
    Frame().SendCommand(Command::EditCopy);
    EXPECT_EQ(clipboardText(), "before");
    // The text window has it: the selection is copied.
    output.GetTextWindow().m_bFocus = true;
    Frame().SendCommand(Command::EditCopy);
    // The selection 0 to 6 covers exactly "Move 1".
    EXPECT_EQ(clipboardText(), "Move 1");
}

TEST_F(CommandsTest, CustomizeShowsAWindowThatLeavesTheFrameUsable) {
    ASSERT_TRUE(Start());
    Frame().SendCommand(Command::ViewCustomize);
    Pump();
    wxWindow* customize = nullptr;
    // The last shown top-level child is taken as the customize window.
    for (wxWindow* window : Frame().GetChildren())
        if (window->IsTopLevel() && window->IsShown())
            customize = window;
    ASSERT_NE(customize, nullptr);
    EXPECT_FALSE(dynamic_cast<wxDialog*>(customize)->IsModal());
    // The frame still takes commands while it is open.
    Frame().SendCommand(Command::OutputBar);
    EXPECT_FALSE(Frame().IsBarShown(Command::OutputBar));
    Frame().ResetLayout();
    EXPECT_TRUE(Frame().IsBarShown(Command::OutputBar));
}

// Modal boxes of the toolkit closed with OK before they show, remembering their titles and texts.
class ModalDialogs : public wxModalDialogHook {
public:
    ModalDialogs() { Register(); }
    ~ModalDialogs() override { Unregister(); }

    std::vector<wxString> titles;
    std::vector<wxString> texts;

protected:
    // A value other than wxID_NONE stops the dialog from showing and becomes what ShowModal
    // returns. Only direct static-text children are collected, one per line.
    int Enter(wxDialog* dialog) override {
        titles.push_back(dialog->GetTitle());
        wxString text;
        for (wxWindow* child : dialog->GetChildren())
            if (auto* label = dynamic_cast<wxStaticText*>(child))
                text += label->GetLabel() + "\n";
        texts.push_back(text);
        return wxID_OK;
    }
    void Exit(wxDialog*) override {}
};

TEST_F(CommandsTest, AboutShowsTheProgramAndItsBuild) {
    ASSERT_TRUE(Start());
    ModalDialogs dialogs;
    Frame().SendCommand(Command::AppAbout);
    // Exactly one modal box must appear for About.
    ASSERT_EQ(dialogs.titles.size(), 1u);
    EXPECT_EQ(dialogs.titles[0], "About VornalApplication");
    EXPECT_NE(dialogs.texts[0].Find("VornalApplication"), wxNOT_FOUND);
    // The program's version and the commit it was built from, not where it was built.
    EXPECT_NE(dialogs.texts[0].Find(wxString("Version ") + BuildInfo::Version), wxNOT_FOUND)
        << dialogs.texts[0];
    EXPECT_NE(dialogs.texts[0].Find(wxString("Commit ") + BuildInfo::Commit), wxNOT_FOUND)
        << dialogs.texts[0];
    // The text must name neither the source address nor a library path from the build machine.
    EXPECT_EQ(dialogs.texts[0].Find(BuildInfo::SourceAddress), wxNOT_FOUND) << dialogs.texts[0];
    EXPECT_EQ(dialogs.texts[0].Find("/libraries/misc"), wxNOT_FOUND) << dialogs.texts[0];
}

} // namespace
