// Names that are not valid UTF-8 on every road a name takes through the windows: the file dialogs,
// dropped files, the recent list (also across a restart), Save to the name saved last, the title and
// the status bar. The toolkit holds such a name in its own form; what reaches the document is the
// name's bytes, never the decoy beside it (the name with U+FFFD for its bad bytes).

#include "ShellFixture.h"

#include "twVNCommands.h"
#include "twVNToolkitStrings.h"
#include "twVNWxUserMessages.h"

#include "misc/testing/twByteNames.h"

#include <wx/filedlg.h>
#include <wx/modalhook.h>

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace {

using twtest::DecoyOf;
using twtest::twByteFolder;
using twtest::twByteName;
using twtest::UndecodableNames;

class ByteNamesTest : public ShellFixture {
protected:
    // A program under the name, the mesh it names beside it, and a decoy that is no program.
    static std::string PutProgram(const twByteFolder& folder, const std::string& name) {
        folder.Copy(Example("milling_cube.nc"), name + ".nc");
        if (!std::filesystem::exists(folder.Bytes("milling_target.stl")))
            folder.Copy(Example("milling_target.stl"), "milling_target.stl");
        if (DecoyOf(name) != name)
            folder.Put(DecoyOf(name) + ".nc", "a decoy, no program");
        return folder.Bytes(name + ".nc");
    }
    // Opens through `open` into a new simulation and tells whether the program came in without a
    // message (the decoy would have been refused with one).
    bool OpensWithoutAMessage(const std::function<void()>& open) {
        Frame().SendCommand(Command::FileNew);
        const std::size_t shown = Shown().size();
        open();
        PumpUntil([&] { return StatusText().StartsWith("Simulation ") || Shown().size() > shown; });
        for (std::size_t i = shown; i < Shown().size(); ++i)
            ADD_FAILURE() << Shown()[i];
        return StatusText().StartsWith("Simulation ") && Shown().size() == shown;
    }
    static std::vector<std::string> RecentBytes() {
        std::vector<std::string> files;
        for (std::size_t i = 0; i < App().GetRecentFiles().GetCount(); ++i)
            files.push_back(ToolkitPathBytes(App().GetRecentFiles().GetHistoryFile(i)));
        return files;
    }
};

TEST_F(ByteNamesTest, TheToolkitsFormOfANameStandsForItsBytes) {
    ASSERT_TRUE(Start());
    for (const twByteName& name : UndecodableNames()) {
        SCOPED_TRACE(name.label);
        const std::string bytes = "/folder/" + name.bytes + ".nc";
        EXPECT_EQ(ToolkitPathBytes(ToolkitPathFromBytes(bytes)), bytes);
        EXPECT_EQ(PathFromToolkit(ToolkitPathFromBytes(bytes)), misc::PathFromBytes(bytes));
        EXPECT_EQ(ToolkitPathBytes(ToolkitPathOf(misc::PathFromBytes(bytes))), bytes);
        // Shown, such a byte is U+FFFD: what goes to the desktop is valid text.
        EXPECT_EQ(ToolkitText(misc::PathFromBytes(bytes)).utf8_string(), DecoyOf(bytes));
    }
}

TEST_F(ByteNamesTest, OpenDropRecentAndSaveCarryTheBytesOfTheName) {
    ASSERT_TRUE(Start(wxString(), misc::twstring(L"twVornal.dll")));
    for (const twByteName& name : UndecodableNames()) {
        SCOPED_TRACE(name.label);
        const twByteFolder folder;
        const std::string program = PutProgram(folder, name.bytes);

        Choices({program});
        EXPECT_TRUE(OpensWithoutAMessage([] { Frame().SendCommand(Command::FileOpen); })) << "File > Open";

        wxArrayString dropped;
        dropped.Add(ToolkitPathFromBytes(program));
        EXPECT_TRUE(OpensWithoutAMessage([&] { Frame().DropFiles(dropped); })) << "dropped";

        App().GetRecentFiles().AddFileToHistory(ToolkitPathFromBytes(program));
        EXPECT_TRUE(OpensWithoutAMessage([] { Frame().SendCommand(Command::FileRecent1); })) << "recent";

        // Saved under the name, then again to it without a dialog, then offered it by Save As.
        const std::string saved = name.bytes + ".vnap";
        if (DecoyOf(saved) != saved)
            folder.Put(DecoyOf(saved), "a decoy, no simulation");
        std::map<std::string, std::string> expected = folder.Listing();
        Choices({folder.Bytes(saved)});
        Frame().SendCommand(Command::FileSaveAs);
        std::filesystem::remove(folder.Bytes(saved));
        Frame().SendCommand(Command::FileSave);
        Choices({std::nullopt});
        Frame().SendCommand(Command::FileSaveAs);
        std::map<std::string, std::string> listing = folder.Listing();
        EXPECT_GT(folder.Contents()[saved].size(), 0u) << "the second save";
        expected[saved] = listing[saved];
        EXPECT_EQ(listing, expected);
        ASSERT_EQ(chooser->Requests().size(), 1u);
        EXPECT_EQ(chooser->Requests()[0].initialName, folder.Bytes(saved));
        EXPECT_EQ(ToolkitPathBytes(App().GetDocumentPath()), folder.Bytes(saved));
        EXPECT_EQ(RecentBytes().front(), folder.Bytes(saved));
        EXPECT_EQ(Frame().GetTitle().utf8_string(), DecoyOf(name.bytes) + " - " + ApplicationTitle);
    }
    const std::vector<std::string> recent = RecentBytes();
    ASSERT_TRUE(Restart());
    EXPECT_EQ(RecentBytes(), recent);
}

// The toolkit's own save dialog with a name typed that is not UTF-8 (the toolkit holds it in its own
// form): the file written is the one of that name. (The toolkit's open dialog does not select such
// a file when told to; the user picks it with the mouse.)
class TypedInSaveDialog : public wxModalDialogHook {
public:
    explicit TypedInSaveDialog(std::string path) : m_path(std::move(path)) {
        Register();
        m_accept.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
            wxCommandEvent accept(wxEVT_BUTTON, wxID_OK);
            accept.SetEventObject(m_dialog);
            m_dialog->GetEventHandler()->ProcessEvent(accept);
        });
    }
    ~TypedInSaveDialog() override { Unregister(); }

    int shown = 0;

protected:
    int Enter(wxDialog* dialog) override {
        auto* files = dynamic_cast<wxFileDialog*>(dialog);
        if (files == nullptr)
            return wxID_CANCEL;
        // The toolkit's file dialog enters twice, once as a file dialog and once as a dialog.
        if (files == m_dialog)
            return wxID_NONE;
        ++shown;
        m_dialog = files;
        const std::filesystem::path path(m_path);
        files->SetDirectory(ToolkitPathFromBytes(path.parent_path().string()));
        files->SetFilename(ToolkitPathFromBytes(path.filename().string()));
        m_accept.StartOnce(300);
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}

private:
    std::string m_path;
    wxFileDialog* m_dialog = nullptr;
    wxTimer m_accept;
};

TEST_F(ByteNamesTest, TheToolkitsSaveDialogGivesTheBytesOfTheNameTyped) {
    ASSERT_TRUE(Start(wxString(), misc::twstring(L"twVornal.dll")));
    ASSERT_TRUE(OpenExample("milling_cube.nc"));
    platform::SetFileChooser(std::make_shared<twVNWxFileChooser>());
    for (const twByteName& name : UndecodableNames()) {
        // The toolkit reads these as a surrogate and as a value beyond Unicode, which its text field
        // cannot take: nobody can type them.
        if (std::string_view(name.label) == "encoded surrogate" ||
            std::string_view(name.label) == "beyond U+10FFFF")
            continue;
        SCOPED_TRACE(name.label);
        const twByteFolder folder;
        const std::string saved = name.bytes + ".vnap";
        if (DecoyOf(saved) != saved)
            folder.Put(DecoyOf(saved), "a decoy, no simulation");
        std::map<std::string, std::string> expected = folder.Listing();
        TypedInSaveDialog dialog(folder.Bytes(saved));
        Frame().SendCommand(Command::FileSaveAs);
        EXPECT_TRUE(PumpUntil([&] { return std::filesystem::exists(folder.Bytes(saved)); }));
        EXPECT_EQ(dialog.shown, 1);
        std::map<std::string, std::string> listing = folder.Listing();
        expected[saved] = listing[saved];
        EXPECT_EQ(listing, expected);
    }
}

} // namespace
