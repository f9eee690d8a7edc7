// The toolkit reports on standard error what it was asked to do wrong: widgets laid out at a
// negative size, paints of invalid rectangles. A user's session must not show one.

#include "ShellFixture.h"
#include "ToolkitWarnings.h"
#include "Waits.h"

#include "twVNCommands.h"
#include "twVNNodePropertiesBar.h"
#include "twVNPropertyGrid.h"
#include "twVNSimulationPropertiesBar.h"
#include "twVNWxUserMessages.h"

#include "document/SettingsKeys.h"
#include "document/testing/NodeNamed.h"

#include <gmock/gmock.h>

#include <wx/aui/auibook.h>
#include <wx/filedlg.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

namespace {

class ToolkitWarningsTest : public ShellFixture {
protected:
    // The operation's start typed into the grid as the user does.
    static void TypeOperationStart(twVNSimulationPropertiesBar& bar, const Vornal::vnOperationID& operation,
                                   const char* value) {
        Properties ofOperation;
        ofOperation.Set(SettingsKeys::ItemOperation, operation.GetID());
        const twGridItem* start = bar.GetModel().Grid().FindProperty(
            misc::twstring(SettingsKeys::OperationStartTime), &ofOperation);
        ASSERT_NE(start, nullptr) << "no operation at the selected synchronous position";
        // Scrolled to its end, as a user scrolls down to the operations: the grid built after the
        // edit is shorter, and the toolkit scrolls it back while the closed editor still exists.
        TypeInto(bar, *start, value, true);
    }

    // A value the grid refuses, typed as the user does: the boxes it brings up are answered as
    // `answers` (the dialog hook below) says, and nothing else shows.
    template <class Bar, class Answers>
    static void TypeRefused(Bar& bar, const twGridItem& item, const char* value, const Answers& answers) {
        TypeInto(bar, item, value, false);
        EXPECT_TRUE(PumpUntil([&] { return answers.Left() == 0 && bar.GetGrid().IsCurrent(); }));
        Pump();
        EXPECT_EQ(answers.unexpected, std::vector<std::string>{});
        EXPECT_EQ(answers.Unanswered(), 0);
    }

    // A value typed into an item of the grid as the user does: the properties tab in front, the item
    // chosen, the value typed over the old one and Return pressed.
    template <class Bar>
    static void TypeInto(Bar& bar, const twGridItem& item, const char* value, bool scrolledToTheEnd) {
        auto* group = dynamic_cast<wxAuiNotebook*>(bar.GetParent());
        ASSERT_NE(group, nullptr);
        group->SetSelection(static_cast<size_t>(group->GetPageIndex(&bar)));
        wxPropertyGrid& grid = *bar.GetGrid().GetGrid();
        ASSERT_TRUE(PumpUntil([&] { return grid.IsShownOnScreen() && grid.GetClientSize().y > 0; }));
        wxPGProperty* property = bar.GetGrid().PropertyOf(&item);
        ASSERT_NE(property, nullptr);
        // The groups it stands in opened and the item scrolled into sight, as a user reaches it
        // before clicking it.
        for (wxPGProperty* parent = property->GetParent(); parent != nullptr && !parent->IsRoot();
             parent = parent->GetParent())
            grid.Expand(parent);
        if (scrolledToTheEnd)
            grid.Scroll(-1, grid.GetScrollRange(wxVERTICAL));
        else
            grid.EnsureVisible(property);
        Pump();
        ASSERT_TRUE(grid.SelectProperty(property, true));
        wxTextCtrl* editor = grid.GetEditorTextCtrl();
        ASSERT_NE(editor, nullptr);
        editor->SetFocus();
        editor->SelectAll();
        // The keys go where the keyboard is.
        ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == editor; }));
        wxUIActionSimulator keyboard;
        keyboard.Text(value);
        keyboard.Char(WXK_RETURN);
    }
};

TEST_F(ToolkitWarningsTest, StartOpenPlayEditAndCloseWriteNoToolkitWarning) {
    StandardErrorCapture capture(folder.Path() / "stderr.txt");
    ASSERT_TRUE(Start(wxString(), misc::twstring(L"twVornal.dll")));
    ASSERT_TRUE(OpenExample("milling_cube.nc"));
    Frame().SendCommand(Command::SimulationPlay);
    Pump();

    // A value edited in the grid as the user does, which rebuilds the stock.
    twVNSimulationPropertiesBar& bar = *Frame().GetSimulationPropertiesBar();
    const twGridItem* accuracy = bar.GetModel().Grid().FindProperty(SettingsKeys::Accuracy.data());
    ASSERT_NE(accuracy, nullptr);
    wxPGProperty* property = bar.GetGrid().PropertyOf(accuracy);
    ASSERT_NE(property, nullptr);
    EXPECT_TRUE(bar.GetGrid().GetGrid()->ChangePropertyValue(property, wxVariant(2L)));
    Pump();

    // An operation's start, typed, which rebuilds the grid it was typed in: its group is shown with
    // the synchronous position it belongs to, as a click on the position in the tree selects it.
    // The position between the two operations shows both; the grid after the edit shows the
    // position at the second one's new end, with that operation alone.
    const std::vector<Vornal::vnSynchronousPosition>* positions =
        Doc().GetManager()->GetSynchronousPositions();
    ASSERT_NE(positions, nullptr);
    const auto withOperation =
        std::max_element(positions->begin(), positions->end(),
                         [](const Vornal::vnSynchronousPosition& a, const Vornal::vnSynchronousPosition& b) {
                             return a.GetOperationIDs().size() < b.GetOperationIDs().size();
                         });
    ASSERT_NE(withOperation, positions->end());
    ASSERT_EQ(withOperation->GetOperationIDs().size(), 2u);
    const Vornal::vnOperationID operation = withOperation->GetOperationIDs().back();
    SimulationIndex index = Doc().GetCurrentIndex();
    index.time = withOperation->GetPosition();
    Doc().SetCurrentIndex(index);
    Frame().UpdateUIProperties(index);
    Pump();
    TypeOperationStart(bar, operation, "7");
    EXPECT_TRUE(PumpUntil([&] { return Doc().GetManager()->GetOperationStartTime(operation) == 7.0f; }));
    EXPECT_EQ(Doc().GetManager()->GetOperationStartTime(operation), 7.0f);
    Stop();

    ExpectNoToolkitWarning(capture.Stop());
}

// Answers the boxes and dialogs that come, in order, once each shows, as the user does: a box by one
// of its buttons (one it does not have, Cancel, by Escape); a file dialog by OK once it holds the
// file given, or by Cancel.
class DialogAnswers : public wxModalDialogHook {
public:
    struct Answer {
        int button;
        std::filesystem::path file = {};
    };

    explicit DialogAnswers(std::vector<Answer> answers) : m_answers(std::move(answers)) { Register(); }
    ~DialogAnswers() override { Unregister(); }
    DialogAnswers(const DialogAnswers&) = delete;
    DialogAnswers& operator=(const DialogAnswers&) = delete;

    // The answers not given.
    std::size_t Left() const { return m_answers.size() - m_next; }
    // What came beyond the answers (closed before it showed), by title.
    std::vector<std::string> unexpected;
    // The boxes answered: their texts, each line break read as a blank, and their styles.
    struct Box {
        std::string text;
        long style;
    };
    std::vector<Box> boxes;
    // The dialogs that never got ready to be answered.
    int Unanswered() const { return m_whenShown.givenUp; }

    // Presses the button as the mouse does, or Escape where a box has no such button.
    static void Press(wxDialog& dialog, int id) {
        wxWindow* button = dialog.FindWindow(id);
        if (button != nullptr || dynamic_cast<wxMessageDialogBase*>(&dialog) == nullptr) {
            wxWindow& target = button != nullptr ? *button : dialog;
            wxCommandEvent click(wxEVT_BUTTON, id);
            click.SetEventObject(&target);
            target.GetEventHandler()->ProcessEvent(click);
            return;
        }
        wxKeyEvent escape(wxEVT_CHAR_HOOK);
        escape.m_keyCode = WXK_ESCAPE;
        escape.SetEventObject(&dialog);
        dialog.GetEventHandler()->ProcessEvent(escape);
    }

protected:
    int Enter(wxDialog* dialog) override {
        // The toolkit's boxes and file dialogs enter twice.
        if (dialog == m_dialog)
            return wxID_NONE;
        if (m_next == m_answers.size()) {
            unexpected.push_back(dialog->GetTitle().utf8_string());
            return wxID_CANCEL;
        }
        m_dialog = dialog;
        const Answer answer = m_answers[m_next++];
        if (const auto* box = dynamic_cast<wxMessageDialogBase*>(dialog)) {
            std::string text = (box->GetMessage() + box->GetExtendedMessage()).utf8_string();
            std::replace(text.begin(), text.end(), '\n', ' ');
            boxes.push_back({text, box->GetMessageDialogStyle()});
        }
        auto* files = dynamic_cast<wxFileDialog*>(dialog);
        if (files != nullptr && !answer.file.empty()) {
            files->SetDirectory(answer.file.parent_path().string());
            files->SetFilename(answer.file.filename().string());
        }
        m_whenShown.Start(
            *dialog, [dialog, answer] { Press(*dialog, answer.button); },
            [files, answer] {
                return files == nullptr || answer.file.empty() || Holds(*files, answer.file);
            });
        return wxID_NONE;
    }
    void Exit(wxDialog* dialog) override {
        if (dialog == m_dialog) {
            m_dialog = nullptr;
            m_whenShown.Stop();
        }
    }

private:
    std::vector<Answer> m_answers;
    std::size_t m_next = 0;
    wxDialog* m_dialog = nullptr;
    WhenShown m_whenShown;
};

// Values the grid refuses, typed into the real editors as the user types them and ended with Return:
// the warning that names the setting shows and is answered, the editor shows the value in force
// again, and the toolkit complains of nothing, neither in the editors nor in the boxes.
TEST_F(ToolkitWarningsTest, GridRefusalsThroughTheEditorsWriteNoToolkitWarning) {
    StandardErrorCapture capture(folder.Path() / "stderr.txt");
    ASSERT_TRUE(Start(wxString(), misc::twstring(L"twVornal.dll")));
    ASSERT_TRUE(OpenExample("milling_cube.nc"));
    platform::SetUserMessages(std::make_shared<twVNWxUserMessages>());
    twVNSimulationPropertiesBar& bar = *Frame().GetSimulationPropertiesBar();
    const struct {
        std::wstring_view key;
        const char* typed;
    } cases[] = {
        {SettingsKeys::BackgroundColor, "16777217"},
        {SettingsKeys::BackgroundColor, "RGB(256,0,0)"},
        {SettingsKeys::BackgroundColor, "(256,0,0,0)"},
        {SettingsKeys::StockColor, "255.5"},
        {SettingsKeys::NumberOfGradients, "4"},
        {SettingsKeys::PositionInList, "99999999999"},
        {SettingsKeys::UpdateRate, "-3"},
        {SettingsKeys::ExportMeshError, "-1"},
        {SettingsKeys::StockAlpha, "1e10"},
        {SettingsKeys::MaxDeviation, "1e31"},
    };
    // What the document's or the process's setting holds.
    const auto held = [](std::wstring_view key) {
        return Doc().m_settings.Has(key)
                   ? Doc().m_settings.Get(key)
                   : Doc().m_processSettings.Get(Doc().GetCurrentIndex().process).Get(key);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(misc::ToUtf8(misc::twstring(c.key)) + " " + c.typed);
        const twVariant before = held(c.key);
        const twGridItem* item = bar.GetModel().Grid().FindProperty(misc::twstring(c.key));
        ASSERT_NE(item, nullptr);
        DialogAnswers answers(std::vector<DialogAnswers::Answer>{{wxID_OK}});
        TypeRefused(bar, *item, c.typed, answers);
        EXPECT_EQ(held(c.key), before);
    }
    Stop();

    ExpectNoToolkitWarning(capture.Stop());
}

// Links of the example machine's nodes that the library does not hold, typed into the node grid's
// real editors as the user types them: one box shows, the warning that names the row, never the one
// that offers to quit; the row shows what the node holds again, and the toolkit complains of nothing.
TEST_F(ToolkitWarningsTest, NodeLinkRefusalsThroughTheEditorsWriteNoToolkitWarning) {
    StandardErrorCapture capture(folder.Path() / "stderr.txt");
    ASSERT_TRUE(Start(wxString(), misc::twstring(L"twVornal.dll")));
    ASSERT_TRUE(OpenExample("milling_cube.nc"));
    Choices({Example("machine/three-axis-mill.xml").string()});
    Frame().SendCommand(Command::UtilitiesReadMachineDefinition);
    Pump();
    platform::SetUserMessages(std::make_shared<twVNWxUserMessages>());
    twVNNodePropertiesBar& bar = *Frame().GetNodePropertiesBar();
    const auto takes = [](const char* row, const char* what, const char* typed) {
        return "The setting \"" + std::string(row) + "\" takes " + what + "; the number " + typed +
               " is not one.";
    };
    const struct {
        const wchar_t* node;
        std::wstring_view key;
        const char* typed;
        std::string warning;
    } cases[] = {
        {L"Machine", SettingsKeys::NodeOperationID, "77",
         takes("Operation ID", "-1 or the ID of an operation", "77")},
        {L"Clamped part", SettingsKeys::NodeProcessID, "-5",
         takes("Process ID", "-1 or the ID of a process", "-5")},
        {L"Spindle", SettingsKeys::NodeToolID, "1000000",
         takes("Tool ID", "-1 or the ID of a tool", "1000000")},
        {L"Table", SettingsKeys::NodeMeshChainID, "77",
         takes("Chain ID", "-1 or the ID of a mesh chain", "77")},
        // The machine's tool node stands for no tool.
        {L"Spindle", SettingsKeys::NodeOperationID, "0",
         takes("Operation ID", "no value while \"Tool ID\" names no tool", "0")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(misc::ToUtf8(misc::twstring(c.key)) + " of " + misc::ToUtf8(c.node) + ": " + c.typed);
        const int node = NodeNamed(*Doc().GetManager(), c.node);
        ASSERT_NE(node, -1);
        Frame().UpdateNodeProperties(Vornal::vnNodeID(node));
        ASSERT_TRUE(PumpUntil([&] { return bar.GetGrid().IsCurrent(); }));
        const twGridItem* item = bar.GetModel().Grid().FindProperty(misc::twstring(c.key));
        ASSERT_NE(item, nullptr);
        const twVariant before = item->GetValue();
        DialogAnswers answers(std::vector<DialogAnswers::Answer>{{wxID_OK}});
        TypeRefused(bar, *item, c.typed, answers);
        ASSERT_EQ(answers.boxes.size(), 1u);
        EXPECT_EQ(answers.boxes[0].text, c.warning);
        EXPECT_NE(answers.boxes[0].style & wxICON_WARNING, 0);
        EXPECT_EQ(answers.boxes[0].style & wxCANCEL, 0);
        const twGridItem* shown = bar.GetModel().Grid().FindProperty(misc::twstring(c.key));
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->GetValue(), before);
        const wxPGProperty* property = bar.GetGrid().PropertyOf(shown);
        ASSERT_NE(property, nullptr);
        EXPECT_EQ(FromToolkitValue(*shown, *property), before);
    }
    Stop();

    ExpectNoToolkitWarning(capture.Stop());
}

// Every kind of box and dialog the program shows, opened by the command that shows it and answered:
// none makes the toolkit complain, neither while it is made nor when it goes.
TEST_F(ToolkitWarningsTest, EveryKindOfBoxAndDialogShownAndAnsweredWritesNoToolkitWarning) {
    const std::filesystem::path notes = folder.Path() / "notes.nc";
    std::ofstream(notes) << "These are notes, not a program.\n";
    const std::filesystem::path saved = folder.Path() / "part.vnap";
    std::ofstream(saved) << "a simulation saved before\n";
    StandardErrorCapture capture(folder.Path() / "stderr.txt");
    ASSERT_TRUE(Start());
    platform::SetUserMessages(std::make_shared<twVNWxUserMessages>());
    platform::SetFileChooser(std::make_shared<twVNWxFileChooser>());
    library.processes = {1};
    const auto event = [](std::int32_t kind) {
        Vornal::vnSimulationEvent event;
        event.kind = kind;
        event.time = 10.0f;
        event.partsBefore = 1.0f;
        event.partsAfter = 2.0f;
        event.message = L"The tool is worn.";
        return event;
    };
    const auto command = [](int id) { return [id] { Frame().SendCommand(id); }; };
    const auto play = [&](std::int32_t kind) {
        return [&, kind] {
            library.nextRunEvents = {event(kind)};
            Frame().SendCommand(Command::SimulationPlay);
        };
    };
    using Answer = DialogAnswers::Answer;
    const struct {
        const char* name;
        std::function<void()> run;
        std::vector<Answer> answers;
    } cases[] = {
        {"open dialog, cancelled", command(Command::FileOpen), {{wxID_CANCEL}}},
        // The question to add the program, then the report of its failure, which keeps the program.
        {"open dialog, a file that fails",
         command(Command::FileOpen),
         {{wxID_OK, notes}, {wxID_YES}, {wxID_CANCEL}}},
        {"open dialog, the question left with Escape",
         command(Command::FileOpen),
         {{wxID_OK, notes}, {wxID_CANCEL}}},
        {"save dialog, then the message",
         command(Command::FileSaveAs),
         {{wxID_OK, folder.Path() / "new.vnap"}, {wxID_OK}}},
        {"save dialog over the file, replaced",
         command(Command::FileSaveAs),
         {{wxID_OK, saved}, {wxID_YES}, {wxID_OK}}},
        {"save dialog over the file, kept", command(Command::FileSaveAs), {{wxID_OK, saved}, {wxID_NO}}},
        {"question without an icon", play(Vornal::vnSimulationEvent::Chunks), {{wxID_NO}}},
        {"warning, Abort", play(Vornal::vnSimulationEvent::Warning), {{wxID_YES}}},
        {"warning, Retry", play(Vornal::vnSimulationEvent::Warning), {{wxID_NO}}},
        {"warning, Ignore", play(Vornal::vnSimulationEvent::Warning), {{wxID_CANCEL}}},
        {"about box", command(Command::AppAbout), {{wxID_OK}}},
        {"save dialog, then the report of a failed save",
         [&] {
             library.failing.insert("SaveSimulation");
             Frame().SendCommand(Command::FileSaveAs);
         },
         {{wxID_OK, saved}, {wxID_YES}, {wxID_CANCEL}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DialogAnswers answers(c.answers);
        c.run();
        EXPECT_EQ(answers.Left(), 0u);
        EXPECT_EQ(answers.unexpected, std::vector<std::string>{});
        EXPECT_EQ(answers.Unanswered(), 0);
        ASSERT_NE(App().GetMainFrame(), nullptr);
    }
    // The window of the bars, which stays open beside the main window until closed.
    Frame().SendCommand(Command::ViewCustomize);
    wxDialog* customize = nullptr;
    ASSERT_TRUE(PumpUntil([&] {
        for (wxWindow* window : wxTopLevelWindows)
            if (auto* dialog = dynamic_cast<wxDialog*>(window); dialog != nullptr && dialog->IsShown())
                customize = dialog;
        return customize != nullptr;
    }));
    DialogAnswers::Press(*customize, wxID_CLOSE);
    EXPECT_TRUE(PumpUntil([&] { return !customize->IsShown(); }));
    Stop();

    ExpectNoToolkitWarning(capture.Stop());
}

} // namespace
