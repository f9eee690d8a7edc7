// Names that are not valid UTF-8 on every road a name takes through the windows: the file dialogs,
// dropped files, the recent list (also across a restart), Save to the name saved last, the title and
// the status bar. The toolkit holds such a name in its own form; what reaches the document is the
// name's bytes, never the decoy beside it (the name with U+FFFD for its bad bytes).

#include "ShellFixture.h"

#include "twVNCommands.h"
#include "twVNToolkitStrings.h"

#include "misc/testing/twByteNames.h"

#include <filesystem>
#include <map>
#include <string>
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
        EXPECT_EQ(misc::PathToBytes(Doc().GetPathName()), folder.Bytes(saved));
        EXPECT_EQ(RecentBytes().front(), folder.Bytes(saved));
        EXPECT_EQ(Frame().GetTitle().utf8_string(), DecoyOf(name.bytes) + " - " + ApplicationTitle);
    }
    const std::vector<std::string> recent = RecentBytes();
    ASSERT_TRUE(Restart());
    EXPECT_EQ(RecentBytes(), recent);
}

} // namespace
