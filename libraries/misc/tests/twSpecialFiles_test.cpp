// Paths that name no regular file are refused by every reader of named files before anything opens
// them: a FIFO without a writer would block the program, a device would read as endless or empty
// data.
#include "misc/testing/twSpecialFiles.h"

#include "misc/twBinInputStream.h"
#include "misc/twBufferedBinaryIFStream.h"
#include "misc/twException.h"
#include "misc/twFileName.h"
#include "misc/twParserTables.h"
#include "misc/twSyntaxChecker.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using misc::twFileKind;
using misc::twstring;

// Classifies regular, empty and missing paths, then checks that every special entry is unreadable
// and refused with error 3601 by the shared file functions.
TEST(SpecialFiles, KindsAndTheFileFunctions) {
    twtest::twSpecialFiles special;
    const twstring regular = special.Write("regular.bin", "12345");
    EXPECT_EQ(misc::GetFileKind(regular), twFileKind::Regular);
    EXPECT_EQ(misc::GetFileKind(special.Write("empty.bin", "")), twFileKind::Regular);
    EXPECT_EQ(misc::GetFileKind(L"/no/such/file"), twFileKind::Missing);
    // An empty path counts as missing, not as an error.
    EXPECT_EQ(misc::GetFileKind(L""), twFileKind::Missing);
    EXPECT_NO_THROW(misc::CheckRegularFile(regular));
    // CheckRegularFile refuses only paths that exist and are not regular files, leaving the
    // wording for a missing file to each reader.
    EXPECT_NO_THROW(misc::CheckRegularFile(L"/no/such/file")) << "each reader words a missing file";

    for (const auto& entry : special.Entries()) {
        SCOPED_TRACE(entry.label);
        // The kind's description text must be exactly the entry's expected kind, since the error
        // message below embeds it.
        EXPECT_EQ(misc::ToUtf8(misc::DescribeFileKind(misc::GetFileKind(entry.path))), entry.kind);
        EXPECT_FALSE(misc::IsFileReadable(entry.path));
        // Holding the result in a unique_ptr with FileCloser closes the file at the end of the
        // iteration, should OpenFile open it after all.
        std::unique_ptr<std::FILE, misc::FileCloser> file(misc::OpenFile(entry.path, "rb"));
        EXPECT_EQ(file, nullptr);
        try {
            misc::CheckRegularFile(entry.path);
            ADD_FAILURE() << "accepted";
        } catch (const twmiscException& e) {
            EXPECT_EQ(e.GetErrorCode(), 3601);
            // The message is the generic load failure, a newline and a space, and then the path
            // and kind text.
            EXPECT_EQ(misc::DescribeException(e), "The requested file couldn't be loaded!:\n Cannot read '" +
                                                      misc::ToUtf8(entry.path) + "': it is " + entry.kind +
                                                      ", not a regular file");
        }
    }
}

// Each reader refuses them with the error it raises for a file it cannot read, so that its callers
// see the code and text they know; the path and what it names follow in the chain.
TEST(SpecialFiles, EveryReaderRefusesThemWithItsOwnError) {
    twtest::twSpecialFiles special;
    const twstring loadFailed = L"The requested file couldn't be loaded!";
    // Each reader is paired with the code and outer message it uses for a file it cannot read. The
    // buffered stream has its own text and code 0, and all the others use 3601 with the generic
    // load failure.
    const struct {
        const char* reader;
        std::function<void(const twstring&)> read;
        int code;
        twstring message;
    } readers[] = {
        {"buffered stream", [](const twstring& path) { misc::twBufferedBinaryIFStream stream(path); }, 0,
         L"Error! File does not exist or is inaccessible"},
        {"standard stream", [](const twstring& path) { misc::twStdInputStream stream(path); }, 3601,
         loadFailed},
        {"compact table",
         [](const twstring& path) { misc::twByteOutputFSMSpecification().LoadCompact(path); }, 3601,
         loadFailed},
        {"indexed table",
         [](const twstring& path) { misc::twByteOutputFSMSpecification().LoadIndexed(path); }, 3601,
         loadFailed},
        {"names file", [](const twstring& path) { misc::twByteFSMSpecification().LoadNames(path); }, 3601,
         loadFailed},
        {"syntax checker", [](const twstring& path) { misc::twSyntaxChecker checker(path, twstring()); },
         3601, loadFailed},
    };
    // Every reader is tried on every special entry; the outer error stays the reader's own, while
    // the first chained error carries the path and its kind.
    for (const auto& r : readers)
        for (const auto& entry : special.Entries()) {
            SCOPED_TRACE(std::string(r.reader) + " of " + entry.label);
            try {
                r.read(entry.path);
                ADD_FAILURE() << "accepted";
            } catch (const misc::twException& e) {
                EXPECT_EQ(e.GetErrorCode(), r.code);
                EXPECT_EQ(e.GetErrorMessage(), r.message);
                // ASSERT stops this case before the chain is indexed when it is empty.
                ASSERT_FALSE(e.GetPreviousErrors().empty());
                EXPECT_EQ(misc::ToUtf8(e.GetPreviousErrors()[0].second),
                          "Cannot read '" + misc::ToUtf8(entry.path) + "': it is " + entry.kind +
                              ", not a regular file");
            }
        }
}

} // namespace
