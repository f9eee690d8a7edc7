// Paths that name no regular file are refused by every reader of named files before anything opens
// them: a FIFO without a writer would block the program, a device would read as endless or empty
// data.
#include "twSpecialFiles.h"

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

TEST(SpecialFiles, KindsAndTheFileFunctions) {
    twtest::twSpecialFiles special;
    const twstring regular = special.Write("regular.bin", "12345");
    EXPECT_EQ(misc::GetFileKind(regular), twFileKind::Regular);
    EXPECT_EQ(misc::GetFileKind(special.Write("empty.bin", "")), twFileKind::Regular);
    EXPECT_EQ(misc::GetFileKind(L"/no/such/file"), twFileKind::Missing);
    EXPECT_EQ(misc::GetFileKind(L""), twFileKind::Missing);
    EXPECT_NO_THROW(misc::CheckRegularFile(regular));
    EXPECT_NO_THROW(misc::CheckRegularFile(L"/no/such/file")) << "each reader words a missing file";

    for (const auto& entry : special.Entries()) {
        SCOPED_TRACE(entry.label);
        EXPECT_EQ(misc::ToUtf8(misc::DescribeFileKind(misc::GetFileKind(entry.path))), entry.kind);
        EXPECT_FALSE(misc::IsFileReadable(entry.path));
        std::unique_ptr<std::FILE, misc::FileCloser> file(misc::OpenFile(entry.path, "rb"));
        EXPECT_EQ(file, nullptr);
        try {
            misc::CheckRegularFile(entry.path);
            ADD_FAILURE() << "accepted";
        } catch (const twmiscException& e) {
            EXPECT_EQ(e.GetErrorCode(), 3601);
            EXPECT_EQ(misc::DescribeException(e), "The requested file couldn't be loaded!:\n Cannot read '" +
                                                      misc::ToUtf8(entry.path) + "': it is " + entry.kind +
                                                      ", not a regular file");
        }
    }
}

TEST(SpecialFiles, EveryReaderRefusesThem) {
    twtest::twSpecialFiles special;
    const std::pair<const char*, std::function<void(const twstring&)>> readers[] = {
        {"buffered stream", [](const twstring& path) { misc::twBufferedBinaryIFStream stream(path); }},
        {"standard stream", [](const twstring& path) { misc::twStdInputStream stream(path); }},
        {"compact table",
         [](const twstring& path) { misc::twByteOutputFSMSpecification().LoadCompact(path); }},
        {"indexed table",
         [](const twstring& path) { misc::twByteOutputFSMSpecification().LoadIndexed(path); }},
        {"names file", [](const twstring& path) { misc::twByteFSMSpecification().LoadNames(path); }},
        {"syntax checker", [](const twstring& path) { misc::twSyntaxChecker checker(path, twstring()); }},
    };
    for (const auto& [reader, read] : readers)
        for (const auto& entry : special.Entries()) {
            SCOPED_TRACE(std::string(reader) + " of " + entry.label);
            try {
                read(entry.path);
                ADD_FAILURE() << "accepted";
            } catch (const twmiscException& e) {
                EXPECT_EQ(e.GetErrorCode(), 3601);
                EXPECT_NE(e.GetFullMessage().find(entry.path + L"': it is "), twstring::npos)
                    << misc::DescribeException(e);
            }
        }
}

} // namespace
