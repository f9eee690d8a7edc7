#include "misc/twBufferedBinaryIFStream.h"
#include "misc/twException.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using misc::twBufferedBinaryIFStream;
using misc::twstring;
using ReadAhead = misc::twBufferedBinaryIFStream::ReadAhead;

namespace {

// Bytes that differ from page to page and from one ring lap to the next, so a page copied to the
// wrong slot or read twice shows.
std::vector<unsigned char> Pattern(std::size_t size) {
    std::vector<unsigned char> bytes(size);
    std::uint32_t state = 0x12345678u;
    for (auto& b : bytes) {
        state = state * 1664525u + 1013904223u;
        b = static_cast<unsigned char>(state >> 24);
    }
    return bytes;
}

class BufferedStream : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("twBufferedStream_test_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    twstring Write(const std::string& name, const std::vector<unsigned char>& bytes) const {
        std::ofstream(dir_ / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return Path(name);
    }
    twstring Path(const std::string& name) const { return misc::FromUtf8((dir_ / name).string()); }
    std::filesystem::path NativePath(const std::string& name) const { return dir_ / name; }

    std::filesystem::path dir_;
};

// Polls until the condition holds; false after a generous bound so a fault fails instead of hanging.
bool Eventually(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

std::vector<unsigned char> ReadAllBytes(twBufferedBinaryIFStream& stream) {
    std::vector<unsigned char> bytes;
    unsigned char b = 0;
    while (stream.GetByte(b))
        bytes.push_back(b);
    return bytes;
}

} // namespace

TEST_F(BufferedStream, ConstructorRejectsBadSizesAndMissingFiles) {
    const twstring existing = Write("a.bin", Pattern(10));
    const struct {
        std::size_t buffer;
        std::size_t page;
        bool exists;
        std::wstring message;
    } cases[] = {
        {0, 0x20000, true, L"Error! Buffer page size cannot be larger than the overall buffer size"},
        {0, 0, true, L"Error! Buffer size cannot be zero"},
        {0x100000, 0, true, L"Error! Buffer page size cannot be zero"},
        {0x100000, 0x20000, false, L"Error! File does not exist or is inaccessible"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(misc::ToUtf8(c.message));
        try {
            twBufferedBinaryIFStream stream(c.exists ? existing : Path("missing.bin"), c.buffer, c.page);
            ADD_FAILURE() << "no exception";
        } catch (const misc::twException& e) {
            EXPECT_EQ(e.GetErrorCode(), 0);
            EXPECT_EQ(std::wstring(e.GetErrorMessage()), c.message);
            // The text stays the library's own; the missing file is named by the cause.
            if (!c.exists) {
                ASSERT_EQ(e.GetPreviousErrors().size(), 1u);
                EXPECT_EQ(std::wstring(e.GetPreviousErrors()[0].second),
                          L"File '" + Path("missing.bin") + L"'");
            } else {
                EXPECT_TRUE(e.GetPreviousErrors().empty());
            }
        }
    }
}

// Buffer and page sizes come from the caller; the file, not the buffer, bounds what is allocated.
TEST_F(BufferedStream, HugeBufferIsBoundedByTheFile) {
    const std::size_t huge = std::numeric_limits<std::size_t>::max();
    const auto expected = Pattern(1000);
    const twstring path = Write("f.bin", expected);
    for (const std::size_t page : {std::size_t{64}, huge / 2 + 1}) {
        SCOPED_TRACE(page);
        twBufferedBinaryIFStream stream(path, huge, page);
        EXPECT_EQ(stream.GetRingPages(), page == 64 ? 16u : 1u);
        EXPECT_EQ(ReadAllBytes(stream), expected);
    }
}

TEST_F(BufferedStream, DirectoryIsNotAFile) {
    EXPECT_THROW(twBufferedBinaryIFStream(misc::FromUtf8(dir_.string())), misc::twException);
}

TEST_F(BufferedStream, RingGeometry) {
    const struct {
        std::size_t fileSize;
        std::size_t buffer;
        std::size_t page;
        std::uint64_t ringPages;
    } cases[] = {
        {0, 0x100000, 0x20000, 0},               // empty file: no ring at all
        {1, 0x100000, 0x20000, 1},               // smaller than a page
        {0x20000 * 3 - 5, 0x100000, 0x20000, 3}, // smaller than the buffer: ceil(size / page)
        {10 << 20, 0x100000, 0x20000, 8},        // larger than the buffer: ceil(buffer / page)
        {1000, 7, 3, 3},                         // buffer not a multiple of the page
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fileSize);
        const twstring path = Write("f.bin", Pattern(c.fileSize));
        twBufferedBinaryIFStream stream(path, c.buffer, c.page);
        EXPECT_EQ(stream.GetFileSize(), c.fileSize);
        EXPECT_EQ(stream.GetRingPages(), c.ringPages);
        EXPECT_EQ(stream.GetRingSize(), c.ringPages * c.page);
    }
}

TEST_F(BufferedStream, OneByteFile) {
    twBufferedBinaryIFStream stream(Write("one.bin", {0xA7}), 0x100000, 0x20000);
    EXPECT_FALSE(stream.AtEnd());
    unsigned char b = 0;
    ASSERT_TRUE(stream.GetByte(b));
    EXPECT_EQ(b, 0xA7);
    EXPECT_TRUE(stream.AtEnd());
    EXPECT_FALSE(stream.GetByte(b));
    EXPECT_FALSE(stream.GetByte(b));
}

TEST_F(BufferedStream, EmptyFile) {
    twBufferedBinaryIFStream stream(Write("empty.bin", {}), 0x100000, 0x20000);
    EXPECT_TRUE(stream.AtEnd());
    unsigned char b = 0;
    char buffer[16];
    EXPECT_FALSE(stream.GetByte(b));
    EXPECT_EQ(stream.Read(buffer, sizeof buffer), 0u);
    EXPECT_EQ(stream.ReadBlock(buffer, sizeof buffer), 0u);
}

// Every byte in file order across page boundaries, ring laps, a last page shorter than the others
// and page sizes that do not divide into the 8-byte word.
TEST_F(BufferedStream, GetByteDeliversTheFileInOrder) {
    const struct {
        std::size_t fileSize;
        std::size_t buffer;
        std::size_t page;
    } cases[] = {
        {7, 16, 8},
        {8, 16, 8},
        {9, 16, 8},
        {1000, 7, 3},
        {1000, 15, 5},
        {4099, 8192, 4096},
        {100000, 4096, 4096},
        {100003, 12288, 4096},
        {3 << 20, 0x100000, 0x20000},
        {5003, 1, 1},
    };
    for (const auto& c : cases)
        for (const auto readAhead : {ReadAhead::WhenLargerThanRing, ReadAhead::Never}) {
            SCOPED_TRACE(::testing::Message() << c.fileSize << " bytes, buffer " << c.buffer << ", page "
                                              << c.page << (readAhead == ReadAhead::Never ? ", inline" : ""));
            const auto expected = Pattern(c.fileSize);
            twBufferedBinaryIFStream stream(Write("f.bin", expected), c.buffer, c.page, readAhead);
            EXPECT_EQ(ReadAllBytes(stream), expected);
        }
}

// A worker is started only for a file larger than the ring, and only when asked for.
TEST_F(BufferedStream, WorkerOnlyForFilesLargerThanTheRing) {
    const auto threads = [] {
        return std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                             std::filesystem::directory_iterator());
    };
    const auto before = threads();
    const struct {
        std::size_t fileSize;
        ReadAhead readAhead;
        long workers;
    } cases[] = {
        {0, ReadAhead::WhenLargerThanRing, 0},
        {0x100000, ReadAhead::WhenLargerThanRing, 0},
        {0x100001, ReadAhead::WhenLargerThanRing, 1},
        {0x100001, ReadAhead::Never, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fileSize);
        const auto expected = Pattern(c.fileSize);
        twBufferedBinaryIFStream stream(Write("f.bin", expected), 0x100000, 0x20000, c.readAhead);
        // A worker blocks on the full ring until the reader moves on, so it is still there.
        EXPECT_EQ(threads(), before + c.workers);
        EXPECT_EQ(ReadAllBytes(stream), expected);
    }
}

// The binary mesh reader mixes single bytes, fixed blocks and reads past the end.
TEST_F(BufferedStream, ReadBlockAndGetByteInterleave) {
    const std::size_t blockSizes[] = {3, 80, 4, 50, 1, 8, 9, 16, 7, 0, 200, 2};
    for (const std::size_t page : {4u, 5u, 64u, 4096u}) {
        SCOPED_TRACE(page);
        const auto expected = Pattern(5000);
        twBufferedBinaryIFStream stream(Write("f.bin", expected), page * 3, page);
        std::vector<unsigned char> got;
        bool byteTurn = true;
        for (std::size_t i = 0; got.size() < expected.size(); ++i, byteTurn = !byteTurn) {
            const std::size_t n = blockSizes[i % std::size(blockSizes)];
            if (byteTurn) {
                unsigned char b = 0;
                for (std::size_t k = 0; k < n && stream.GetByte(b); ++k)
                    got.push_back(b);
            } else {
                std::vector<unsigned char> block(n);
                const std::size_t read = stream.ReadBlock(block.data(), n);
                ASSERT_LE(read, n);
                if (read < n) {
                    EXPECT_EQ(got.size() + read, expected.size());
                }
                got.insert(got.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(read));
            }
        }
        EXPECT_EQ(got, expected);
        EXPECT_TRUE(stream.AtEnd());
        unsigned char block[4];
        EXPECT_EQ(stream.ReadBlock(block, 4), 0u);
    }
}

// Read takes what the look-ahead word still holds before the bytes behind it, so mixing it with
// GetByte hands out the file in order: after 8 GetByte calls, Read(4) gives bytes 8 to 11 and the
// next GetByte byte 12.
TEST_F(BufferedStream, ReadAndGetByteInterleaveInFileOrder) {
    const struct {
        const char* name;
        std::size_t fileSize;
        std::vector<std::size_t> steps; // alternately GetByte calls and a Read length
    } cases[] = {
        {"read right after construction", 100, {0, 20, 1, 200}},
        {"read after the whole word", 100, {8, 4, 1, 200}},
        {"read inside the word", 100, {3, 2, 2, 200}},
        {"read crossing the word into the ring", 100, {5, 11, 1, 200}},
        {"reads that cross pages and ring laps", 5000, {1, 37, 7, 512, 9, 1000, 13, 4000}},
        {"read longer than the file", 30, {2, 1000, 1, 5}},
        {"zero-length reads", 20, {1, 0, 9, 0, 3, 200}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto expected = Pattern(c.fileSize);
        twBufferedBinaryIFStream stream(Write("f.bin", expected), 64, 16);
        std::vector<unsigned char> got;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            if (i % 2 == 0) {
                unsigned char b = 0;
                for (std::size_t k = 0; k < c.steps[i] && stream.GetByte(b); ++k)
                    got.push_back(b);
            } else {
                std::vector<unsigned char> block(c.steps[i]);
                const std::size_t read = stream.Read(block.data(), block.size());
                EXPECT_EQ(read, std::min(block.size(), expected.size() - got.size()));
                got.insert(got.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(read));
            }
        }
        const auto rest = ReadAllBytes(stream);
        got.insert(got.end(), rest.begin(), rest.end());
        EXPECT_EQ(got, expected);
        EXPECT_TRUE(stream.AtEnd());
        unsigned char buffer[4];
        EXPECT_EQ(stream.Read(buffer, sizeof buffer), 0u);
    }
}

// FillLookAhead called from outside replaces the word: the bytes after it are exactly the ones it
// read, with nothing skipped and nothing left over from the old word.
TEST_F(BufferedStream, FillLookAheadStartsAFreshWord) {
    const struct {
        const char* name;
        std::size_t fileSize;
        std::size_t readBefore;  // Read calls' bytes
        std::size_t bytesBefore; // then GetByte calls
        std::size_t filled;
        std::size_t next; // the first byte after the new word
    } cases[] = {{"after a read and a byte", 72, 16, 1, 8, 32},
                 {"after a read inside the word", 100, 3, 0, 8, 16},
                 {"short last word", 11, 0, 1, 3, 11},
                 {"at the end of the file", 8, 0, 0, 0, 8},
                 {"window refill", 300, 40, 3, 8, 56}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = Pattern(c.fileSize);
        twBufferedBinaryIFStream stream(Write("f.bin", file), 16, 8);
        std::vector<unsigned char> skipped(c.readBefore);
        ASSERT_EQ(stream.Read(skipped.data(), c.readBefore), c.readBefore);
        unsigned char b = 0;
        for (std::size_t i = 0; i < c.bytesBefore; ++i)
            ASSERT_TRUE(stream.GetByte(b));
        EXPECT_EQ(stream.FillLookAhead(), c.filled);
        EXPECT_EQ(ReadAllBytes(stream),
                  std::vector<unsigned char>(file.begin() + static_cast<std::ptrdiff_t>(c.next - c.filled),
                                             file.end()));
        EXPECT_TRUE(stream.AtEnd());
    }
}

TEST_F(BufferedStream, WorkerWaitsForTheReaderWhenTheRingIsFull) {
    const std::size_t page = 0x20000;
    twBufferedBinaryIFStream stream(Write("big.bin", Pattern(10 << 20)), 0x100000, page);
    ASSERT_EQ(stream.GetRingPages(), 8u);
    ASSERT_TRUE(Eventually([&] { return stream.GetPagesFilled() == 8; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(stream.GetPagesFilled(), 8u);
    EXPECT_EQ(stream.GetPagesConsumed(), 0u);
    // Reading the first page, the constructor's word included, frees one slot.
    std::vector<unsigned char> rest(page);
    ASSERT_EQ(stream.Read(rest.data(), rest.size()), rest.size());
    EXPECT_EQ(stream.GetPagesConsumed(), 1u);
    EXPECT_TRUE(Eventually([&] { return stream.GetPagesFilled() == 9; }));
}

TEST_F(BufferedStream, DestroyingBeforeTheEndStopsTheWorker) {
    const twstring path = Write("big.bin", Pattern(10 << 20));
    for (const bool waitForFullRing : {false, true}) {
        auto stream = std::make_unique<twBufferedBinaryIFStream>(path, 0x100000, 0x20000);
        if (waitForFullRing) {
            ASSERT_TRUE(Eventually([&] { return stream->GetPagesFilled() == 8; }));
        }
        EXPECT_LE(stream->GetPagesFilled(), 8u);
        stream.reset(); // joins; a worker that missed the stop would hang here
    }
}

// A file that shrinks while it is read: the pages read before are delivered, then the reader gets the
// failure with the path, never the stale bytes of a slot that was not refilled.
TEST_F(BufferedStream, FileThatShrinksWhileReadThrowsWithThePath) {
    const struct {
        std::size_t page;
        std::size_t newSize;
    } cases[] = {{4096, 2 * 4096}, {4096, 2 * 4096 + 100}, {4096, 0}, {4100, 2 * 4100 + 3}, {4100, 5}};
    for (const auto [page, newSize] : cases)
        for (const auto readAhead : {ReadAhead::WhenLargerThanRing, ReadAhead::Never}) {
            SCOPED_TRACE(::testing::Message() << "page " << page << ", shrunk to " << newSize
                                              << (readAhead == ReadAhead::Never ? ", inline" : ""));
            const auto bytes = Pattern(10 * page);
            const twstring path = Write("shrink.bin", bytes);
            twBufferedBinaryIFStream stream(path, 2 * page, page, readAhead);
            // The worker has filled the ring; read inline, only the first page is in it.
            const std::uint64_t filled = readAhead == ReadAhead::Never ? 1 : 2;
            ASSERT_TRUE(Eventually([&] { return stream.GetPagesFilled() == filled; }));
            std::filesystem::resize_file(NativePath("shrink.bin"), newSize);
            // Inline, the pages after the first are read from the shrunk file: whole ones still count.
            const std::size_t delivered =
                readAhead == ReadAhead::Never ? std::max<std::size_t>(1, newSize / page) * page : 2 * page;
            std::vector<unsigned char> got;
            try {
                unsigned char b = 0;
                while (stream.GetByte(b))
                    got.push_back(b);
                ADD_FAILURE() << "no exception";
            } catch (const misc::twException& e) {
                EXPECT_EQ(e.GetErrorCode(), 10012);
                EXPECT_NE(e.GetErrorMessage().find(path), std::wstring::npos) << misc::DescribeException(e);
                ASSERT_EQ(e.GetPreviousErrors().size(), 1u);
                EXPECT_EQ(e.GetPreviousErrors()[0].first, 10012);
                EXPECT_EQ(std::wstring(e.GetPreviousErrors()[0].second), L"Unexpected end of input stream!");
            }
            // Only whole pages that were read are delivered; their bytes are the file's.
            ASSERT_EQ(got.size(), delivered);
            EXPECT_TRUE(std::equal(got.begin(), got.end(), bytes.begin()));
            // The failure stays: a later pull throws again rather than reporting a clean end.
            EXPECT_FALSE(stream.AtEnd());
            unsigned char b = 0;
            EXPECT_THROW(stream.GetByte(b), misc::twException);
            char block[8];
            EXPECT_THROW(stream.ReadBlock(block, sizeof block), misc::twException);
        }
}

TEST_F(BufferedStream, FileThatCannotBeOpenedThrowsWithThePath) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const twstring path = Write("locked.bin", Pattern(5000));
    std::filesystem::permissions(NativePath("locked.bin"), std::filesystem::perms::none);
    // Permissions do not stop root, so the child gives up its privileges first.
    EXPECT_EXIT(
        {
            if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
                std::_Exit(10);
            try {
                twBufferedBinaryIFStream stream(path, 0x100000, 0x20000);
            } catch (const misc::twException& e) {
                const bool named = e.GetErrorMessage().find(path) != std::wstring::npos;
                const bool cause =
                    e.GetPreviousErrors().size() == 1 && e.GetPreviousErrors()[0].first == 3601;
                std::_Exit(e.GetErrorCode() == 3601 && named && cause ? 0 : 11);
            }
            std::_Exit(12);
        },
        ::testing::ExitedWithCode(0), "");
}

// Sizes beyond 32 bits: a sparse file of 4 GiB and a few bytes. Reading it all would take seconds of
// kernel time, so the test stops after the first page: sizes and ring come from the 64-bit size.
TEST_F(BufferedStream, SixtyFourBitFileSize) {
    const std::uint64_t size = (std::uint64_t{1} << 32) + 5;
    {
        std::ofstream file(NativePath("sparse.bin"), std::ios::binary);
        file.write("\x01\x02\x03", 3);
        file.seekp(static_cast<std::streamoff>(size - 5));
        file.write("\x01\x02\x03\x04\x05", 5);
    }
    ASSERT_EQ(std::filesystem::file_size(NativePath("sparse.bin")), size);
    twBufferedBinaryIFStream stream(Path("sparse.bin"), 0x100000, 0x20000);
    EXPECT_EQ(stream.GetFileSize(), size);
    EXPECT_EQ(stream.GetRingPages(), 8u);
    unsigned char first[4] = {};
    ASSERT_EQ(stream.ReadBlock(first, 4), 4u);
    EXPECT_EQ(std::vector<unsigned char>(first, first + 4), (std::vector<unsigned char>{1, 2, 3, 0}));
}
