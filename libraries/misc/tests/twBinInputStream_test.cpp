/*
 * Tests twStdInputStream, which reads exact-size blocks from a named file, against a ten-byte file
 * created in a temporary folder for each test. It also tests the unsigned-char Read of
 * twBinInputStream through a source that throws. A short read and a file that cannot be opened
 * must each arrive as twmiscException with a fixed code and text. Each must carry one cause that
 * names the path, and for a short read it also says where the file ended and where the requested
 * block began.
 */
#include "misc/twBinInputStream.h"
#include "misc/twException.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

using misc::twStdInputStream;
using misc::twstring;

namespace {

class StdInputStream : public ::testing::Test {
protected:
    // The folder name joins the process id and the test name, so parallel runs and separate tests
    // do not share ten.bin.
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("twBinInputStream_test_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
        std::ofstream(dir_ / "ten.bin", std::ios::binary) << "0123456789";
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    twstring Path(const std::string& name) const { return misc::FromUtf8((dir_ / name).string()); }

    std::filesystem::path dir_;
};

// A source that throws from inside a read, to see what reaches the caller.
class ThrowingStream : public misc::twBinInputStream {
public:
    using misc::twBinInputStream::Read;
    // Sets length before throwing, so the test can see whether the unsigned form wrote its copy
    // back even though an exception was thrown.
    void Read(char*, std::size_t& length) override {
        length = 99;
        throw misc::twException(0, L"inner");
    }
};

} // namespace

TEST_F(StdInputStream, ReadsExactBlocksInOrder) {
    twStdInputStream stream(Path("ten.bin"));
    char block[4] = {};
    std::size_t length = 4;
    stream.Read(block, length);
    EXPECT_EQ(std::string(block, 4), "0123");
    EXPECT_EQ(length, 4u);
    unsigned char rest[6] = {};
    length = 6;
    stream.Read(rest, length);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(rest), 6), "456789");
    EXPECT_EQ(length, 6u);
}

namespace {

// Both failures are the library's numbered exception with its own text, so a caller catching
// twmiscException sees them; the file and the position travel as the cause.
void ExpectStreamError(const twmiscException& e, int code, const std::wstring& text,
                       const std::wstring& causeText) {
    EXPECT_EQ(e.GetErrorCode(), code);
    EXPECT_EQ(std::wstring(e.GetErrorMessage()), text);
    ASSERT_EQ(e.GetPreviousErrors().size(), 1u);
    EXPECT_EQ(std::wstring(e.GetPreviousErrors()[0].second), causeText);
}

} // namespace

TEST_F(StdInputStream, ShortReadThrowsUnexpectedEndWithThePathInTheCause) {
    // Each case first reads `before` bytes, then asks for `requested`. For example, {6, 5} needs
    // bytes 6 to 10 of a ten-byte file, so the cause says the file ends at 10 inside a block of 5
    // bytes starting at 6.
    const struct {
        std::size_t before;
        std::size_t requested;
    } cases[] = {{0, 11}, {0, 100}, {6, 5}, {10, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.before << " then " << c.requested);
        twStdInputStream stream(Path("ten.bin"));
        // Sized at before plus requested so that neither read, both of which write from the start,
        // runs past the buffer.
        std::string buffer(c.before + c.requested, '\0');
        std::size_t length = c.before;
        if (c.before != 0)
            stream.Read(buffer.data(), length);
        length = c.requested;
        try {
            stream.Read(buffer.data(), length);
            ADD_FAILURE() << "no exception";
        } catch (const twmiscException& e) {
            ExpectStreamError(e, 10012, L"Unexpected end of input stream!",
                              L"File '" + Path("ten.bin") + L"' ends at byte offset 10, inside a block of " +
                                  std::to_wstring(c.requested) + L" bytes starting at " +
                                  std::to_wstring(c.before));
        }
        // After the failure the caller's length still holds the requested size; it is not reduced
        // to the bytes actually available.
        EXPECT_EQ(length, c.requested);
    }
}

TEST_F(StdInputStream, FilesThatCannotBeOpened) {
    const twstring directory = misc::FromUtf8(dir_.string());
    // An empty path fails like any file that cannot be opened, while a directory gets its own
    // wording that names its kind. All three share code 3601.
    const std::pair<twstring, twstring> cases[] = {
        {Path("missing.bin"), L"Cannot open file '" + Path("missing.bin") + L"'"},
        {directory, L"Cannot read '" + directory + L"': it is a directory, not a regular file"},
        {L"", L"Cannot open file ''"},
    };
    for (const auto& [path, cause] : cases) {
        SCOPED_TRACE(misc::ToUtf8(path));
        try {
            twStdInputStream stream(path);
            ADD_FAILURE() << "no exception";
        } catch (const twmiscException& e) {
            ExpectStreamError(e, 3601, L"The requested file couldn't be loaded!", cause);
        }
    }
}

// The unsigned form hands a copy of the length to the char form and writes the copy back.
TEST(BinInputStream, UnsignedReadPassesExceptionsAndLength) {
    ThrowingStream stream;
    unsigned char buffer[4];
    std::size_t length = 4;
    try {
        stream.Read(buffer, length);
        ADD_FAILURE() << "no exception";
    } catch (const misc::twException& e) {
        EXPECT_EQ(std::wstring(e.GetErrorMessage()), L"inner");
    }
    // The inner exception reached the caller unchanged, and the 99 that the inner Read set never
    // reached length, which still holds 4.
    EXPECT_EQ(length, 4u);
}
