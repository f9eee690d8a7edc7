#include "ShellFixture.h"

#include "twVNCommands.h"

#include <wx/menu.h>

#include <fstream>

namespace {

class FileCommandsTest : public ShellFixture {
protected:
    std::string InFolder(const std::string& name) const { return (folder.Path() / name).string(); }
    static std::vector<wxString> Recent() {
        std::vector<wxString> files;
        for (std::size_t i = 0; i < wxGetApp().GetRecentFiles().GetCount(); ++i)
            files.push_back(wxGetApp().GetRecentFiles().GetHistoryFile(i));
        return files;
    }
    static wxString MenuLabel(int command) {
        Frame().UpdateWindowUI(wxUPDATE_UI_RECURSE);
        wxMenuItem* item = Frame().GetMenuBar()->FindItem(Command::WindowId(command));
        return item != nullptr ? item->GetItemLabel() : wxString("<none>");
    }
};

TEST_F(FileCommandsTest, SaveAsksForANameOnceThenSavesThereAndTheFileJoinsTheRecentList) {
    const std::string path = InFolder("part.vnap");
    Choices({path});
    ASSERT_TRUE(Start());
    Frame().SendCommand(Command::FileSave);
    ASSERT_EQ(chooser->Requests().size(), 1u);
    ASSERT_EQ(library.saved.size(), 1u);
    EXPECT_EQ(wxString(library.saved[0]), wxString::FromUTF8(path));
    EXPECT_EQ(App().GetDocumentPath(), wxString::FromUTF8(path));
    EXPECT_EQ(Recent(), std::vector<wxString>{wxString::FromUTF8(path)});
    EXPECT_TRUE(Frame().GetTitle().StartsWith("part - "));

    // The second Save goes to the same file without a dialog, and the list holds the file once.
    Frame().SendCommand(Command::FileSave);
    EXPECT_EQ(chooser->Requests().size(), 1u);
    EXPECT_EQ(library.saved.size(), 2u);
    EXPECT_EQ(Recent().size(), 1u);

    ASSERT_TRUE(Restart());
    EXPECT_EQ(Recent(), std::vector<wxString>{wxString::FromUTF8(path)});
}

// A Save that did not happen must not name the document after the file nor list it.
TEST_F(FileCommandsTest, ACancelledOrFailedSaveKeepsNoNameAndNoRecentEntry) {
    Choices({std::nullopt, InFolder("failed.vnap")});
    ASSERT_TRUE(Start());
    Frame().SendCommand(Command::FileSaveAs);
    EXPECT_TRUE(library.saved.empty());

    library.failing.insert("SaveSimulation");
    Answers({platform::Answer::Cancel});
    Frame().SendCommand(Command::FileSaveAs);
    EXPECT_TRUE(library.saved.empty());
    EXPECT_TRUE(App().GetDocumentPath().empty());
    EXPECT_TRUE(Recent().empty());
    EXPECT_NE(App().GetMainFrame(), nullptr);
}

// Refused files (another format, a program that is not there) are reported by the document; their
// entries stay, since the file may come back.
TEST_F(FileCommandsTest, ARecentFileThatCannotBeOpenedStaysInTheList) {
    const std::string unsupported = InFolder("notes.txt");
    std::ofstream(unsupported) << "G1 X1\n";
    const std::string missing = InFolder("gone.nc");
    ASSERT_TRUE(Start());
    for (const std::string& path : {missing, unsupported}) {
        wxGetApp().GetRecentFiles().AddFileToHistory(wxString::FromUTF8(path));
        Answers({platform::Answer::Cancel});
        Frame().SendCommand(Command::FileRecent1);
        EXPECT_FALSE(Shown().empty()) << path;
        EXPECT_EQ(Recent().front(), wxString::FromUTF8(path));
        EXPECT_NE(App().GetMainFrame(), nullptr);
    }
    EXPECT_EQ(Recent().size(), 2u);
}

TEST_F(FileCommandsTest, NewResetsTheSimulationAndForgetsTheSavedName) {
    Choices({InFolder("part.vnap")});
    ASSERT_TRUE(Start());
    Frame().SendCommand(Command::FileSaveAs);
    ASSERT_FALSE(App().GetDocumentPath().empty());
    const std::size_t resets = library.CallCount("Reset");
    library.processes = {1};

    Frame().SendCommand(Command::FileNew);
    EXPECT_GT(library.CallCount("Reset"), resets);
    EXPECT_TRUE(library.processes.empty());
    EXPECT_TRUE(App().GetDocumentPath().empty());
    EXPECT_TRUE(Frame().GetTitle().StartsWith("Untitled - "));
    // The list keeps what was saved.
    EXPECT_EQ(Recent().size(), 1u);
}

TEST_F(FileCommandsTest, TheRecordItemStartsAndStopsARecordingAndSaysWhichItWillDo) {
    const std::string path = InFolder("calls.ipb");
    Choices({path});
    ASSERT_TRUE(Start());
    EXPECT_EQ(MenuLabel(Command::UtilitiesRecord), "Start &Record API calls *.ipb");
    Frame().SendCommand(Command::UtilitiesRecord);
    EXPECT_TRUE(library.recording);
    EXPECT_EQ(library.recordings, std::vector<misc::twstring>{misc::FromUtf8(path)});
    EXPECT_EQ(MenuLabel(Command::UtilitiesRecord), "Stop &Record");
    Frame().SendCommand(Command::UtilitiesRecord);
    EXPECT_FALSE(library.recording);
    EXPECT_EQ(chooser->Requests().size(), 1u);
}

TEST_F(FileCommandsTest, ClosingTheWindowClosesTheDocument) {
    ASSERT_TRUE(Start());
    library.processes = {1};
    const std::size_t resets = library.CallCount("Reset");
    Stop();
    EXPECT_GT(library.CallCount("Reset"), resets);
}

} // namespace
