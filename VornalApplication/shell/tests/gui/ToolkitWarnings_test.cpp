// The toolkit reports on standard error what it was asked to do wrong: widgets laid out at a
// negative size, paints of invalid rectangles. A user's session must not show one.

#include "ShellFixture.h"

#include "twVNCommands.h"
#include "twVNPropertyGrid.h"
#include "twVNSimulationPropertiesBar.h"

#include "document/SettingsKeys.h"

#include <gmock/gmock.h>

#include <wx/aui/auibook.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

// Standard error of the whole process into a file while it lives.
class StandardErrorCapture {
public:
    explicit StandardErrorCapture(std::filesystem::path file) : m_file(std::move(file)) {
        std::fflush(stderr);
        m_saved = dup(STDERR_FILENO);
        if (std::FILE* out = std::fopen(m_file.c_str(), "w")) {
            dup2(fileno(out), STDERR_FILENO);
            std::fclose(out);
        }
    }
    ~StandardErrorCapture() { Stop(); }
    StandardErrorCapture(const StandardErrorCapture&) = delete;
    StandardErrorCapture& operator=(const StandardErrorCapture&) = delete;

    // Restores standard error and returns what was written meanwhile.
    std::string Stop() {
        if (m_saved >= 0) {
            std::fflush(stderr);
            dup2(m_saved, STDERR_FILENO);
            close(m_saved);
            m_saved = -1;
        }
        std::ostringstream text;
        text << std::ifstream(m_file).rdbuf();
        return text.str();
    }

private:
    std::filesystem::path m_file;
    int m_saved = -1;
};

class ToolkitWarningsTest : public ShellFixture {
protected:
    // The operation's start typed into the grid as the user does: the properties tab in front, the
    // item chosen, the value typed over the old one and Return pressed.
    static void TypeOperationStart(twVNSimulationPropertiesBar& bar, const Vornal::vnOperationID& operation,
                                   const char* value) {
        auto* group = dynamic_cast<wxAuiNotebook*>(bar.GetParent());
        ASSERT_NE(group, nullptr);
        group->SetSelection(static_cast<size_t>(group->GetPageIndex(&bar)));
        Pump(10);
        Properties ofOperation;
        ofOperation.Set(SettingsKeys::ItemOperation, operation.GetID());
        const twGridItem* start = bar.GetModel().Grid().FindProperty(
            misc::twstring(SettingsKeys::OperationStartTime), &ofOperation);
        ASSERT_NE(start, nullptr) << "no operation at the selected synchronous position";
        wxPropertyGrid& grid = *bar.GetGrid().GetGrid();
        // Scrolled to its end, as a user scrolls down to the operations: the grid built after the
        // edit is shorter, and the toolkit scrolls it back while the closed editor still exists.
        grid.Scroll(-1, grid.GetScrollRange(wxVERTICAL));
        Pump(5);
        ASSERT_TRUE(grid.SelectProperty(bar.GetGrid().PropertyOf(start), true));
        Pump(5);
        wxTextCtrl* editor = grid.GetEditorTextCtrl();
        ASSERT_NE(editor, nullptr);
        editor->SetFocus();
        editor->SelectAll();
        Pump(5);
        wxUIActionSimulator keyboard;
        keyboard.Text(value);
        keyboard.Char(WXK_RETURN);
        Pump(20);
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
    EXPECT_EQ(Doc().GetManager()->GetOperationStartTime(operation), 7.0f);
    Stop();

    const std::string written = capture.Stop();
    for (const char* warning :
         {"Gtk-CRITICAL", "Gtk-WARNING", "Gdk-CRITICAL", "Gdk-WARNING", "GLib-GObject-CRITICAL", "pixman"})
        EXPECT_THAT(written, ::testing::Not(::testing::HasSubstr(warning))) << written;
}

} // namespace
