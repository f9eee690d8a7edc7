/*
 * Checks that each read and write path of the misc file layer reaches a file named by raw bytes
 * from UndecodableNames, and touches no other file. Each case builds a fresh twByteFolder and puts
 * the named file there. Where DecoyOf yields different bytes, it also puts a decoy beside it. It
 * then hands folder.Path of the name to one reader or writer. A reader must return Named rather
 * than Decoy, and a write may change only the named entry of the folder's contents.
 */
#include "misc/testing/twByteNames.h"

#include "misc/twBinInputStream.h"
#include "misc/twBufferedBinaryIFStream.h"
#include "misc/twFileName.h"
#include "misc/twIoFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using twtest::DecoyOf;
using twtest::twByteFolder;
using twtest::twByteName;
using twtest::UndecodableNames;

const std::string Named = "the named file";
const std::string Decoy = "the decoy";

// A reader of the whole file through the misc layer.
struct Reader {
    const char* label;
    std::function<std::string(const misc::twstring&)> read;
};

// Reads at most 64 bytes, which is enough for Named, and trims the buffer to the count fread
// returned; a failed open yields a marker string, so the comparison fails and nothing crashes.
std::string ThroughFile(const misc::twstring& path) {
    std::unique_ptr<std::FILE, misc::FileCloser> file(misc::OpenFile(path, "rb"));
    if (!file)
        return "(not opened)";
    std::string content(64, '\0');
    content.resize(std::fread(content.data(), 1, content.size(), file.get()));
    return content;
}

const std::vector<Reader>& Readers() {
    static const std::vector<Reader> readers = {
        {"OpenFile", ThroughFile},
        {"GetFileSize", [](const misc::twstring& path) { return std::string(misc::GetFileSize(path), '?'); }},
        {"ReadWholeFile",
         [](const misc::twstring& path) {
             const std::vector<std::uint8_t> bytes = misc::io::ReadWholeFile(path, L"read", 1024);
             return std::string(bytes.begin(), bytes.end());
         }},
        {"twStdInputStream",
         [](const misc::twstring& path) {
             misc::twStdInputStream stream(path);
             // Exactly Named.size() bytes are requested and the buffer is never shortened, so a
             // short read leaves zero bytes that make the comparison fail.
             std::string content(Named.size(), '\0');
             std::size_t length = content.size();
             stream.Read(content.data(), length);
             return content;
         }},
        {"twBufferedBinaryIFStream",
         [](const misc::twstring& path) {
             misc::twBufferedBinaryIFStream stream(path);
             std::string content(64, '\0');
             content.resize(stream.Read(content.data(), content.size()));
             return content;
         }},
    };
    return readers;
}

TEST(ByteNames, EveryReaderReadsTheNamedFileAndNoOther) {
    for (const twByteName& name : UndecodableNames()) {
        for (const Reader& reader : Readers()) {
            SCOPED_TRACE(std::string(name.label) + " through " + reader.label);
            twByteFolder folder;
            folder.Put(name.bytes, Named);
            // When DecoyOf returns the name itself no decoy is put, since a second Put would
            // replace the named file's content.
            if (DecoyOf(name.bytes) != name.bytes)
                folder.Put(DecoyOf(name.bytes), Decoy);
            const std::string expected =
                std::string(reader.label) == "GetFileSize" ? std::string(Named.size(), '?') : Named;
            EXPECT_EQ(reader.read(folder.Path(name.bytes)), expected);
        }
    }
}

// A writer of "new" to the named file.
struct Writer {
    const char* label;
    std::function<void(const misc::twstring&)> write;
};

TEST(ByteNames, EveryWriterWritesTheNamedFileAndNoOther) {
    const std::string content = "new";
    const std::vector<Writer> writers = {
        {"WriteFileAtomically",
         [&](const misc::twstring& path) {
             misc::io::WriteFileAtomically(
                 path, {reinterpret_cast<const std::uint8_t*>(content.data()), content.size()}, L"write");
         }},
        {"OpenFile",
         [&](const misc::twstring& path) {
             std::unique_ptr<std::FILE, misc::FileCloser> file(misc::OpenFile(path, "wb"));
             // ASSERT_NE in this void lambda returns only from the lambda; the missing write then
             // shows up as a contents mismatch.
             ASSERT_NE(file, nullptr);
             std::fwrite(content.data(), 1, content.size(), file.get());
         }},
    };
    for (const twByteName& name : UndecodableNames()) {
        for (const Writer& writer : writers) {
            for (const bool replaces : {false, true}) {
                SCOPED_TRACE(std::string(name.label) + " through " + writer.label +
                             (replaces ? ", replacing a file" : ", a new file"));
                twByteFolder folder;
                std::map<std::string, std::string> expected;
                if (DecoyOf(name.bytes) != name.bytes)
                    folder.Put(DecoyOf(name.bytes), Decoy);
                if (replaces)
                    folder.Put(name.bytes, Named);
                // The snapshot taken before writing, with only the named entry set to the new
                // content, is the whole expected folder, so a changed decoy or an extra file
                // fails. The OpenFile writer's file is closed when its lambda returns, before
                // Contents is read again.
                expected = folder.Contents();
                expected[name.bytes] = content;
                writer.write(folder.Path(name.bytes));
                EXPECT_EQ(folder.Contents(), expected);
            }
        }
    }
}

TEST(ByteNames, FoldersAndNamesJoinAsBytes) {
    // A folder and a name split inside a sequence still name the file of the joined bytes.
    twByteFolder folder;
    folder.Put("a\xC3\xA4z", Named);
    // The folder path covers only the first bytes and the rest is appended through PathFromBytes,
    // so the bytes are joined on the path type rather than inside one byte string.
    const misc::twstring path = folder.Path("a\xC3") + misc::PathFromBytes("\xA4z");
    EXPECT_EQ(ThroughFile(path), Named);
    misc::twFileName split(path, false);
    EXPECT_EQ(ThroughFile(split.GetFullPath()), Named);
}

} // namespace
