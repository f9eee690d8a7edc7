// Names that are not valid UTF-8 through every file the document reads or writes with the real
// simulation library: each step touches the file named and no other, the decoy beside it (the file
// the name with U+FFFD for its bad bytes would name) least of all.

#include "ImportFixture.h"

#include "misc/testing/twByteNames.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

using twtest::DecoyOf;
using twtest::twByteFolder;
using twtest::twByteName;
using twtest::UndecodableNames;
using Vornal::vnProcessID;

namespace {

// Resolved against the working directory when the tests start, so they must run three folders
// below the one holding the examples.
const std::filesystem::path Examples = std::filesystem::absolute("../../../examples").lexically_normal();
// Written into every decoy, so a step that opened a decoy by mistake would read text in no format
// the program knows.
const std::string DecoyText = "not a file of any kind this program reads";

// Runs on a document that builds its own manager with the real library, not the fake; SetUp ends
// the test when there is no manager or a new document cannot be started.
class DocumentByteNamesTest : public ImportFixture {
protected:
    void SetUp() override {
        module = std::make_unique<CVornalApplicationDoc>(&host);
        ASSERT_NE(module->GetManager(), nullptr);
        ASSERT_TRUE(module->OnNewDocument());
    }

    // Valid only after SetUp has checked that the manager is not null.
    Vornal::twVornalInterface& Library() { return *module->GetManager(); }
    std::vector<std::string> ProcessNames() { return ProcessNamesOf(Library()); }

    std::unique_ptr<CVornalApplicationDoc> module;
};

// Puts the decoy of every entry of `named` beside it (a folder's decoy is a file: a step that goes
// into it fails) and gives the folder's listing as it should stay.
std::map<std::string, std::string> WithDecoys(const twByteFolder& folder,
                                              const std::vector<std::string>& named) {
    for (const std::string& name : named)
        if (DecoyOf(name) != name)
            folder.Put(DecoyOf(name), DecoyText);
    // Taken after the decoys are put, so the listing includes them.
    return folder.Listing();
}

// For every undecodable name, each reader runs on a new document in a new folder, and passes when
// it loads what the name holds and no message is shown.
TEST_F(DocumentByteNamesTest, ReadersOpenTheNamedFileAndNoOther) {
    struct Reader {
        const char* label;
        // Makes the file(s) read under the name and reads them.
        std::function<void(const twByteFolder&, const std::string& name)> read;
    };
    const std::vector<Reader> readers = {
        {"an NC program",
         [&](const twByteFolder& folder, const std::string& name) {
             folder.Copy(Examples / "milling_cube.nc", name + ".nc");
             // Only the program's own name carries the bad bytes; the file beside it keeps a plain
             // name.
             folder.Copy(Examples / "milling_target.stl", "milling_target.stl");
             WithDecoys(folder, {name + ".nc"});
             EXPECT_TRUE(module->OnOpenDocument(folder.Path(name + ".nc")));
             EXPECT_EQ(ProcessNames().size(), 1u);
         }},
        {"an NC program and the file it names, in a folder",
         [&](const twByteFolder& folder, const std::string& name) {
             folder.MakeFolder(name);
             folder.Copy(Examples / "milling_cube.nc", name + "/part.nc");
             folder.Copy(Examples / "milling_target.stl", name + "/milling_target.stl");
             // The decoy of a folder is a file, so a reader that resolved the wrong folder could
             // not enter it.
             WithDecoys(folder, {name});
             EXPECT_TRUE(module->OnOpenDocument(folder.Path(name + "/part.nc")));
             EXPECT_EQ(ProcessNames(), std::vector<std::string>{"part"});
         }},
        {"a saved simulation",
         [&](const twByteFolder& folder, const std::string& name) {
             // The saved file is made under a plain name by the library itself and then renamed at
             // the byte level, so only the opened path carries the bad bytes.
             ASSERT_TRUE(
                 module->OnOpenDocument(misc::PathFromBytes((Examples / "milling_cube.nc").string())));
             Library().SaveSimulation(folder.Path("plain.vnap"));
             ASSERT_TRUE(module->OnNewDocument());
             std::filesystem::rename(folder.Bytes("plain.vnap"), folder.Bytes(name + ".vnap"));
             WithDecoys(folder, {name + ".vnap"});
             EXPECT_TRUE(module->OnOpenDocument(folder.Path(name + ".vnap")));
             EXPECT_EQ(ProcessNames(), std::vector<std::string>{"milling_cube"});
         }},
        {"a machine definition and its meshes, in a folder",
         [&](const twByteFolder& folder, const std::string& name) {
             folder.MakeFolder(name);
             for (const auto& entry : std::filesystem::directory_iterator(Examples / "machine"))
                 folder.Copy(entry.path(), name + "/" + entry.path().filename().string());
             WithDecoys(folder, {name});
             // The command asks for its file rather than taking it, so the byte path is handed
             // over through Choose first.
             Choose({folder.Bytes(name + "/three-axis-mill.xml")});
             module->OnReadMachineDefinition();
             EXPECT_EQ(ProcessNames(), std::vector<std::string>{"Block"});
         }},
    };
    for (const twByteName& name : UndecodableNames()) {
        for (const Reader& reader : readers) {
            SCOPED_TRACE(std::string(name.label) + ": " + reader.label);
            ASSERT_TRUE(module->OnNewDocument());
            const std::size_t shownBefore = Shown().size();
            const twByteFolder folder;
            reader.read(folder, name.bytes);
            // The last message is streamed so a failure shows what the user would have seen.
            EXPECT_EQ(Shown().size(), shownBefore) << (Shown().empty() ? "" : Shown().back());
        }
    }
}

TEST_F(DocumentByteNamesTest, WritersWriteTheNamedFileAndNoOther) {
    ASSERT_TRUE(module->OnOpenDocument(misc::PathFromBytes((Examples / "milling_cube.nc").string())));
    module->OnSimulationSetToEnd();
    struct Writer {
        const char* extension;
        std::function<void(const twByteFolder&, const std::string& file)> write;
    };
    const std::vector<Writer> writers = {
        {".vnap", [&](const twByteFolder& folder,
                      const std::string& file) { EXPECT_TRUE(module->OnSaveDocument(folder.Path(file))); }},
        {".stl",
         [&](const twByteFolder& folder, const std::string& file) {
             Choose({folder.Bytes(file)});
             module->OnExportStock();
         }},
        {".ipb",
         [&](const twByteFolder& folder, const std::string& file) {
             Choose({folder.Bytes(file)});
             module->OnRecord();
             // The first OnRecord starts a recording and the second stops it, so the file is
             // complete before its size is checked.
             EXPECT_TRUE(Library().IsRecording());
             module->OnRecord();
         }},
    };
    for (const twByteName& name : UndecodableNames()) {
        for (const Writer& writer : writers) {
            SCOPED_TRACE(std::string(name.label) + ": " + writer.extension);
            const std::size_t shownBefore = Shown().size();
            const twByteFolder folder;
            const std::string file = name.bytes + writer.extension;
            // Taken before the write, so it holds only the decoy.
            std::map<std::string, std::string> expected = WithDecoys(folder, {file});
            writer.write(folder, file);
            // The save shows one message; the export and the recording show none.
            EXPECT_EQ(Shown().size(), shownBefore + (std::string(writer.extension) == ".vnap" ? 1 : 0))
                << "only the save says it succeeded";
            std::map<std::string, std::string> listing = folder.Listing();
            EXPECT_GT(folder.Contents()[file].size(), 0u);
            // Copies the written file's own entry into the expected listing, so the comparison
            // checks that the decoy is unchanged and no other file appeared.
            expected[file] = listing[file];
            EXPECT_EQ(listing, expected);
        }
    }
}

// A wide name that no file name can carry (a surrogate of its own, a NUL) is refused by every
// writer, with a message that names it and says why, and nothing is written.
TEST_F(DocumentByteNamesTest, ANameNoFileCanHaveIsRefusedNamingIt) {
    ASSERT_TRUE(module->OnOpenDocument(misc::PathFromBytes((Examples / "milling_cube.nc").string())));
    const twByteFolder folder;
    // A lone high surrogate, and a NUL that the explicit length of 8 keeps inside the string.
    const std::vector<std::wstring> names = {
        {L'a', static_cast<wchar_t>(0xD800), L'.', L'v', L'n', L'a', L'p'}, std::wstring(L"a\0b.vnap", 8)};
    for (const std::wstring& name : names) {
        const misc::twstring path = folder.Path("") + name;
        const std::size_t shownBefore = Shown().size();
        EXPECT_FALSE(module->OnSaveDocument(path));
        ASSERT_EQ(Shown().size(), shownBefore + 1);
        // The quoted name is checked only up to the plain character before the one that has no
        // byte form.
        EXPECT_THAT(Shown().back(), ::testing::HasSubstr("The file name '" + folder.Bytes("a")));
        EXPECT_THAT(Shown().back(), ::testing::HasSubstr("cannot be given to the file system"));
        // The refused save leaves the folder empty.
        EXPECT_TRUE(folder.Contents().empty());
    }
}

} // namespace
