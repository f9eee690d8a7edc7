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

TEST_F(StdInputStream, ShortReadThrowsUnexpectedEndWithThePath) {
    const std::size_t lengths[] = {11, 100};
    for (const std::size_t requested : lengths) {
        SCOPED_TRACE(requested);
        twStdInputStream stream(Path("ten.bin"));
        std::string buffer(requested, '\0');
        std::size_t length = requested;
        try {
            stream.Read(buffer.data(), length);
            ADD_FAILURE() << "no exception";
        } catch (const misc::twException& e) {
            EXPECT_EQ(e.GetErrorCode(), 10012);
            EXPECT_NE(e.GetErrorMessage().find(Path("ten.bin")), std::wstring::npos);
            ASSERT_EQ(e.GetPreviousErrors().size(), 1u);
            EXPECT_EQ(std::wstring(e.GetPreviousErrors()[0].second), L"Unexpected end of input stream!");
        }
        EXPECT_EQ(length, requested);
    }
}

TEST_F(StdInputStream, FilesThatCannotBeOpened) {
    const twstring paths[] = {Path("missing.bin"), misc::FromUtf8(dir_.string()), L""};
    for (const twstring& path : paths) {
        SCOPED_TRACE(misc::ToUtf8(path));
        try {
            twStdInputStream stream(path);
            ADD_FAILURE() << "no exception";
        } catch (const misc::twException& e) {
            EXPECT_EQ(e.GetErrorCode(), 3601);
            EXPECT_NE(e.GetErrorMessage().find(path), std::wstring::npos);
            ASSERT_EQ(e.GetPreviousErrors().size(), 1u);
            EXPECT_EQ(std::wstring(e.GetPreviousErrors()[0].second),
                      L"The requested file couldn't be loaded!");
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
    EXPECT_EQ(length, 4u);
}
