#include "ShellFixture.h"
#include "Waits.h"

#include "twVNCommands.h"
#include "twVNSimulationTreeBar.h"
#include "twVNToolkitStrings.h"
#include "twVNTreeCtrl.h"
#include "twVNWxUserMessages.h"

#include "misc/testing/twByteNames.h"

#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <string_view>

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
    static std::string ReadAll(const std::string& path) {
        std::ifstream file(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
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
    EXPECT_EQ(Doc().GetPathName(), misc::FromUtf8(path));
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
    EXPECT_TRUE(Doc().GetPathName().empty());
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
    ASSERT_FALSE(Doc().GetPathName().empty());
    const std::size_t resets = library.CallCount("Reset");
    library.processes = {1};

    // What the status bar said of the simulation goes with it.
    Frame().SendCommand(Command::SimulationPlay);
    ASSERT_NE(StatusText(), "Ready");

    Frame().SendCommand(Command::FileNew);
    EXPECT_EQ(StatusText(), "Ready");
    EXPECT_GT(library.CallCount("Reset"), resets);
    EXPECT_TRUE(library.processes.empty());
    EXPECT_TRUE(Doc().GetPathName().empty());
    EXPECT_TRUE(Frame().GetTitle().StartsWith("Untitled - "));
    // The list keeps what was saved.
    EXPECT_EQ(Recent().size(), 1u);
}

// Save after an open writes to the file the simulation was saved to only when the simulation is
// still the one saved there: after a program opened alone, a saved simulation opened in its place,
// or New, Save asks for a name (proposing the opened file's, as a simulation in its folder), and the
// file saved before keeps what it held; a program added to the simulation is saved with it. The
// title names the file Save writes, or the one it proposes.
TEST_F(FileCommandsTest, SaveAfterAnOpenWritesOverTheFileSavedLastOnlyForTheSameSimulation) {
    ASSERT_TRUE(Start(wxString(), misc::twstring(L"twVornal.dll")));
    const std::filesystem::path saved = folder.Path() / "saved";
    std::filesystem::create_directories(saved);
    const std::string other = (saved / "Other.vnap").string();
    Choices({other});
    ASSERT_TRUE(OpenExample("generic_tool.nc"));
    Frame().SendCommand(Command::FileSaveAs);
    ASSERT_TRUE(std::filesystem::exists(other));

    const struct {
        const char* name;
        std::function<void()> then;
        // The name Save proposes when it asks; none when it does not ask.
        std::optional<std::string> proposed;
        const char* title;
    } cases[] = {
        {"a program alone",
         [this] {
             Answers({platform::Answer::No});
             ASSERT_TRUE(OpenExample("turning_cylinder.nc"));
         },
         Example("turning_cylinder.vnap").string(), "turning_cylinder"},
        {"a program added",
         [this] {
             Answers({platform::Answer::Yes});
             ASSERT_TRUE(OpenExample("turning_cylinder.nc"));
         },
         std::nullopt, "A"},
        {"a saved simulation in its place",
         [this, &other] {
             Answers({platform::Answer::Yes});
             ASSERT_TRUE(App().OpenDocumentFile(wxString::FromUTF8(other)));
         },
         other, "Other"},
        {"New", [] { Frame().SendCommand(Command::FileNew); }, std::string(), "Untitled"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path out = folder.Path() / c.name;
        std::filesystem::create_directories(out);
        const std::string first = (out / "A.vnap").string();
        const std::string second = (out / "B.vnap").string();
        Frame().SendCommand(Command::FileNew);
        ASSERT_TRUE(OpenExample("milling_cube.nc"));
        Choices({first, second});
        Frame().SendCommand(Command::FileSave);
        ASSERT_EQ(Doc().GetPathName(), misc::FromUtf8(first));
        const std::string before = ReadAll(first);
        ASSERT_FALSE(before.empty());

        c.then();
        EXPECT_TRUE(Frame().GetTitle().StartsWith(wxString(c.title) + " - ")) << Frame().GetTitle();
        Frame().SendCommand(Command::FileSave);

        const std::vector<platform::FileRequest> requests = chooser->Requests();
        if (c.proposed) {
            ASSERT_EQ(requests.size(), 2u);
            EXPECT_EQ(requests[1].initialName, *c.proposed);
            EXPECT_EQ(ReadAll(first), before) << "the file saved before was written over";
            EXPECT_FALSE(ReadAll(second).empty());
            EXPECT_EQ(Doc().GetPathName(), misc::FromUtf8(second));
            EXPECT_TRUE(Frame().GetTitle().StartsWith("B - ")) << Frame().GetTitle();
        } else {
            EXPECT_EQ(requests.size(), 1u);
            EXPECT_NE(ReadAll(first), before);
            EXPECT_FALSE(std::filesystem::exists(second));
            EXPECT_TRUE(Frame().GetTitle().StartsWith("A - ")) << Frame().GetTitle();
        }
        EXPECT_EQ(Shown().back(),
                  std::string("Simulation ") + (c.proposed ? "B" : "A") + " successfully saved.");
    }
}

// A program the library refuses at any step of its import (here its stock), whether it was to join
// the simulation or replace it, leaves the simulation as the window shows it: title, trees, the
// file it was saved to, and what Save writes there, byte for byte. A program added afterwards is
// numbered as if the refused one had never been opened. The status bar's one line says why.
TEST_F(FileCommandsTest, AProgramWhoseStockIsRefusedLeavesTheWindowsSimulation) {
    ASSERT_TRUE(Start(wxString(), misc::twstring(L"twVornal.dll")));
    const std::string saved = InFolder("A.vnap");
    Choices({saved});
    ASSERT_TRUE(OpenExample("milling_cube.nc"));
    Frame().SendCommand(Command::FileSave);
    ASSERT_EQ(Doc().GetPathName(), misc::FromUtf8(saved));
    const std::string refused = InFolder("flat.nc");
    std::ofstream(refused)
        << "STOCKCUBE 0 0 0 100 80 0 ;\nTOOL 10 0 30 ;\nRAPID X 0 Y 0 Z 30 ;\nCUT X 10 ;\n";
    wxTreeCtrl& tree = Frame().GetSimulationTreeBar()->GetTree();
    const unsigned entries = tree.GetCount();
    ASSERT_TRUE(Find(tree, "milling_cube").IsOk());
    const wxString title = Frame().GetTitle();
    ASSERT_TRUE(title.StartsWith("A - ")) << title;
    const std::string bytes = ReadAll(saved);

    for (const platform::Answer answer : {platform::Answer::Yes, platform::Answer::No}) {
        SCOPED_TRACE(platform::AnswerName(answer));
        Answers({answer});
        App().OpenDocumentFile(wxString::FromUTF8(refused));

        ASSERT_EQ(Shown().size(), 2u);
        const std::string refusal =
            "Cannot open '" + refused + "': The workpiece geometry is refused: the box is empty";
        EXPECT_EQ(Shown()[1].rfind(refusal, 0), 0u) << Shown()[1];
        EXPECT_TRUE(StatusText().StartsWith(wxString::FromUTF8(refusal))) << StatusText();
        EXPECT_FALSE(StatusText().Contains("\n")) << StatusText();
        EXPECT_EQ(Frame().GetTitle(), title);
        EXPECT_EQ(tree.GetCount(), entries);
        EXPECT_TRUE(Find(tree, "milling_cube").IsOk());
        EXPECT_FALSE(Find(tree, "flat").IsOk());
        EXPECT_EQ(Doc().GetPathName(), misc::FromUtf8(saved));
    }
    // Save writes the simulation that is open to its file, without asking, as it wrote it before.
    std::filesystem::remove(saved);
    Frame().SendCommand(Command::FileSave);
    EXPECT_EQ(chooser->Requests().size(), 1u);
    EXPECT_TRUE(ReadAll(saved) == bytes) << "Save wrote other bytes";

    const std::string good = InFolder("good.nc");
    std::ofstream(good) << "STOCKCUBE 0 0 0 100 80 30 ;\nTOOL 10 0 30 ;\nRAPID X 0 Y 0 Z 30 ;\nCUT X 10 ;\n";
    Answers({platform::Answer::Yes});
    ASSERT_TRUE(App().OpenDocumentFile(wxString::FromUTF8(good)));
    EXPECT_TRUE(Find(tree, "good 01 ").IsOk());
    EXPECT_TRUE(Frame().GetTitle().StartsWith("A - ")) << Frame().GetTitle();

    Frame().SendCommand(Command::FileNew);
    Answers({});
    ASSERT_TRUE(App().OpenDocumentFile(wxString::FromUTF8(saved)));
    EXPECT_TRUE(Find(tree, "milling_cube").IsOk());
}

// A program added to a simulation not saved yet leaves it the name Save proposes, which the title
// shows: the name of the program opened first, as a simulation in its folder.
TEST_F(FileCommandsTest, AProgramAddedToASimulationNotSavedKeepsTheNameSaveProposes) {
    ASSERT_TRUE(Start(wxString(), misc::twstring(L"twVornal.dll")));
    ASSERT_TRUE(OpenExample("turning_cylinder.nc"));
    Answers({platform::Answer::Yes});
    ASSERT_TRUE(OpenExample("milling_cube.nc"));
    EXPECT_TRUE(Frame().GetTitle().StartsWith("turning_cylinder - ")) << Frame().GetTitle();

    Choices({std::nullopt});
    Frame().SendCommand(Command::FileSave);
    ASSERT_EQ(chooser->Requests().size(), 1u);
    EXPECT_EQ(chooser->Requests()[0].initialName, Example("turning_cylinder.vnap").string());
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

// What the user does in the toolkit's save dialog: picks one of its file types, types a name in a
// folder and presses Save once the dialog shows; a question after it is answered with `answer`.
class TypedInSaveDialog : public wxModalDialogHook {
public:
    TypedInSaveDialog(std::filesystem::path folder, std::string name, int fileType, int answer = wxID_NO)
        : m_folder(std::move(folder)), m_name(std::move(name)), m_fileType(fileType), m_answer(answer) {
        Register();
    }
    ~TypedInSaveDialog() override { Unregister(); }

    int shown = 0;
    // The file types the dialog lists, in the toolkit's form.
    wxString wildcard;
    // The questions asked after the dialog.
    std::vector<std::string> asked;

protected:
    int Enter(wxDialog* dialog) override {
        auto* files = dynamic_cast<wxFileDialog*>(dialog);
        if (files == nullptr) {
            if (auto* question = dynamic_cast<wxMessageDialogBase*>(dialog)) {
                asked.push_back(question->GetMessage().utf8_string());
                return m_answer;
            }
            return wxID_CANCEL;
        }
        // The toolkit's file dialog enters twice, once as a file dialog and once as a dialog.
        if (files == m_dialog)
            return wxID_NONE;
        ++shown;
        m_dialog = files;
        wildcard = files->GetWildcard();
        files->SetFilterIndex(m_fileType);
        files->SetDirectory(ToolkitPathFromBytes(m_folder.string()));
        files->SetFilename(ToolkitPathFromBytes(m_name));
        m_whenShown.Start(
            *files,
            [files] {
                wxCommandEvent save(wxEVT_BUTTON, wxID_OK);
                save.SetEventObject(files);
                files->GetEventHandler()->ProcessEvent(save);
            },
            [this, files] { return Holds(*files, m_folder / m_name); });
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}

private:
    std::filesystem::path m_folder;
    std::string m_name;
    int m_fileType;
    int m_answer;
    wxFileDialog* m_dialog = nullptr;
    WhenShown m_whenShown;
};

TEST_F(FileCommandsTest, ASaveDialogAddsItsExtensionAndAsksBeforeReplacingTheFileWritten) {
    ASSERT_TRUE(Start(wxString(), misc::twstring(L"twVornal.dll")));
    ASSERT_TRUE(OpenExample("milling_cube.nc"));
    platform::SetFileChooser(std::make_shared<twVNWxFileChooser>());
    const struct {
        const char* name;
        int command;
        std::string typed;
        int fileType;
        std::string saved;
        // A file of that name in the folder beforehand, and the answer to the question whether to
        // replace it, when it is the file saved.
        std::string there = {};
        int answer = wxID_NO;
    } cases[] = {
        {"simulation", Command::FileSaveAs, "part", 0, "part.vnap"},
        {"simulation as the other type", Command::FileSaveAs, "part", 1, "part.ipwm"},
        // Written as the program, the simulation could never be opened again.
        {"simulation under a program's name", Command::FileSaveAs, "milling_cube.nc", 0,
         "milling_cube.nc.vnap", "milling_cube.nc"},
        {"stock", Command::UtilitiesExportStock, "stock", 0, "stock.stl"},
        {"stock as any file", Command::UtilitiesExportStock, "other", 1, "other.stl"},
        {"recording", Command::UtilitiesRecord, "calls", 0, "calls.ipb"},
        {"recording as any file", Command::UtilitiesRecord, "more", 1, "more.ipb"},
        {"a name with an extension", Command::UtilitiesRecord, "calls.log", 0, "calls.log"},
        {"over a simulation, replacing it", Command::FileSaveAs, "milling_cube", 0, "milling_cube.vnap",
         "milling_cube.vnap", wxID_YES},
        {"over a simulation, keeping it", Command::FileSaveAs, "milling_cube.vnap", 0, "",
         "milling_cube.vnap"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path out = folder.Path() / c.name;
        std::filesystem::create_directories(out);
        const std::string older = "an older file\n";
        if (!c.there.empty())
            std::ofstream(out / c.there, std::ios::binary) << older;
        const bool replacing = c.there == c.saved;
        TypedInSaveDialog dialog(out, c.typed, c.fileType, c.answer);
        Frame().SendCommand(c.command);
        Pump();
        // The second Record ends the recording.
        if (c.command == Command::UtilitiesRecord)
            Frame().SendCommand(c.command);
        EXPECT_EQ(dialog.shown, 1);
        std::vector<std::string> written;
        for (const auto& entry : std::filesystem::directory_iterator(out))
            if (entry.path().filename() != c.there)
                written.push_back(entry.path().filename().string());
        EXPECT_EQ(written, c.saved.empty() || replacing ? std::vector<std::string>{}
                                                        : std::vector<std::string>{c.saved});
        // Asked about the file the command would write, and only about a file that is there.
        const std::string written_name = c.saved.empty() ? c.there : c.saved;
        EXPECT_EQ(dialog.asked, c.there == written_name
                                    ? std::vector<std::string>{written_name +
                                                               " already exists.\nDo you want to replace it?"}
                                    : std::vector<std::string>{});
        if (!c.there.empty()) {
            std::ifstream kept(out / c.there, std::ios::binary);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}) != older,
                      replacing && c.answer == wxID_YES);
        }
        // What is saved as a simulation is offered as one only.
        if (c.command == Command::FileSaveAs) {
            EXPECT_TRUE(dialog.wildcard.Contains("(*.vnap)")) << dialog.wildcard;
            EXPECT_TRUE(dialog.wildcard.Contains("(*.ipwm)")) << dialog.wildcard;
            EXPECT_FALSE(dialog.wildcard.Contains(".nc")) << dialog.wildcard;
        }
    }
    // The simulation saved under the program's name opens as the simulation it is.
    Answers({platform::Answer::Yes});
    ASSERT_TRUE(App().OpenDocumentFile(wxString::FromUTF8(
        (folder.Path() / "simulation under a program's name" / "milling_cube.nc.vnap").string())));
    EXPECT_EQ(StatusText(), "Simulation milling_cube.nc successfully loaded.");
}

// A name typed that is not UTF-8 (the toolkit holds it in its own form) is the name of the file
// written, not the decoy beside it. (The toolkit's open dialog does not select such a file when
// told to; the user picks it with the mouse.)
TEST_F(FileCommandsTest, TheSaveDialogGivesTheBytesOfTheNameTyped) {
    ASSERT_TRUE(Start(wxString(), misc::twstring(L"twVornal.dll")));
    ASSERT_TRUE(OpenExample("milling_cube.nc"));
    platform::SetFileChooser(std::make_shared<twVNWxFileChooser>());
    for (const twtest::twByteName& name : twtest::UndecodableNames()) {
        // The toolkit reads these as a surrogate and as a value beyond Unicode, which its text field
        // cannot take: nobody can type them.
        if (std::string_view(name.label) == "encoded surrogate" ||
            std::string_view(name.label) == "beyond U+10FFFF")
            continue;
        SCOPED_TRACE(name.label);
        const twtest::twByteFolder folder;
        const std::string saved = name.bytes + ".vnap";
        if (twtest::DecoyOf(saved) != saved)
            folder.Put(twtest::DecoyOf(saved), "a decoy, no simulation");
        std::map<std::string, std::string> expected = folder.Listing();
        TypedInSaveDialog dialog(std::filesystem::path(folder.Bytes(saved)).parent_path(), saved, 0);
        Frame().SendCommand(Command::FileSaveAs);
        EXPECT_TRUE(PumpUntil([&] { return std::filesystem::exists(folder.Bytes(saved)); }));
        EXPECT_EQ(dialog.shown, 1);
        std::map<std::string, std::string> listing = folder.Listing();
        expected[saved] = listing[saved];
        EXPECT_EQ(listing, expected);
    }
}

TEST_F(FileCommandsTest, ClosingTheWindowClosesTheDocument) {
    ASSERT_TRUE(Start());
    library.processes = {1};
    const std::size_t resets = library.CallCount("Reset");
    Stop();
    EXPECT_GT(library.CallCount("Reset"), resets);
}

} // namespace
