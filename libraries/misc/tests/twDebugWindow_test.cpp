/*
 * Tests SendToDebugWindow and SendPointToDebugWindow, which copy points into a twDebugWindowBlock
 * in a named data shared-memory object. The hand-over runs through a status word in a second
 * object. Before each block the sender calls the channel's onWait for as long as the status is 2,
 * then writes the block and sets the status to 2. The viewer copies the block out and stores 1;
 * the fixture plays that viewer from onWait. Lists go out in blocks of at most 9999 points, then
 * an empty end block.
 */
#include "misc/twDebugWindow.h"
#include "misc/twException.h"
#include "platform/twSharedMemory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using misc::twDebugPoint;
using misc::twDebugWindowBlock;

namespace {

// Names carry the process id, the current test's name and a role, so separate runs and separate
// tests do not share objects.
std::string UniqueName(const std::string& role) {
    return "/twDebugWindow_test_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" + role;
}

std::uint32_t ReadWord(const void* memory, std::size_t offset) {
    std::uint32_t word = 0;
    std::memcpy(&word, static_cast<const unsigned char*>(memory) + offset, sizeof word);
    return word;
}

// Views the first four bytes of the status object atomically; the object must hold at least 4
// bytes, which Install checks before storing.
std::atomic_ref<std::uint32_t> StatusWord(const platform::SharedMemoryObject& status) {
    return std::atomic_ref<std::uint32_t>(*static_cast<std::uint32_t*>(status.Data()));
}

// Plays the viewer inside the sender's wait: whenever the sender finds the status at 2, the block is
// taken from the shared memory and the status set back to 1. Channel names are the test's own.
class DebugWindow : public ::testing::Test {
protected:
    // A 0x20000-byte data object and an 8-byte status object are the sizes the sender maps without
    // error; smaller ones fail in MissingOrShortSharedMemoryIsReported.
    void SetUp() override { Install(0x20000, 8); }

    void TearDown() override {
        if (previous_)
            misc::SetDebugWindowChannel(std::move(*previous_));
    }

    // The old objects are released before objects with the same names are made. A size of 0 leaves
    // that object absent, and the status starts at 1 only when it can hold the word.
    void Install(std::size_t dataSize, std::size_t statusSize) {
        data_.reset();
        status_.reset();
        if (dataSize != 0)
            data_ = std::make_unique<platform::SharedMemoryObject>(UniqueName("data"), dataSize);
        if (statusSize != 0) {
            status_ = std::make_unique<platform::SharedMemoryObject>(UniqueName("status"), statusSize);
            if (statusSize >= 4)
                StatusWord(*status_).store(1);
        }
        misc::twDebugWindowChannel channel;
        channel.dataName = UniqueName("data");
        channel.statusName = UniqueName("status");
        // Each wait first lets the viewer take a pending block; after 1000 waits it throws, so a
        // stuck sender ends the test instead of hanging it.
        channel.onWait = [this] {
            if (++waits_ > 1000)
                throw misc::twException(0, L"viewer did not answer");
            TakeBlock();
        };
        auto previous = misc::SetDebugWindowChannel(std::move(channel));
        // Only the channel active before the first Install is kept, so TearDown restores that one
        // and not a channel of this test.
        if (!previous_)
            previous_ = std::move(previous);
    }

    void TakeBlock() {
        if (!status_ || StatusWord(*status_).load() != 2)
            return;
        // The block is held on the heap; its fields reach past byte offset 119996.
        auto block = std::make_unique<twDebugWindowBlock>();
        std::memcpy(block.get(), data_->Data(), sizeof *block);
        // The layout the viewer reads, independent of the struct.
        EXPECT_EQ(ReadWord(data_->Data(), 119988), block->kind);
        EXPECT_EQ(ReadWord(data_->Data(), 119992), block->state);
        EXPECT_EQ(ReadWord(data_->Data(), 119996), block->count);
        blocks_.push_back(*block);
        StatusWord(*status_).store(1);
    }

    // The blocks the viewer has received, the one the sender left behind included.
    const std::vector<twDebugWindowBlock>& Received() {
        TakeBlock();
        return blocks_;
    }

    std::unique_ptr<platform::SharedMemoryObject> data_;
    std::unique_ptr<platform::SharedMemoryObject> status_;
    std::vector<twDebugWindowBlock> blocks_;
    int waits_ = 0;
    std::optional<misc::twDebugWindowChannel> previous_;
};

std::vector<twDebugPoint> Points(std::size_t n) {
    // Point i is (i, i*0.5, -i), so a point's first value gives its index; for i = 3 that is (3,
    // 1.5, -3).
    std::vector<twDebugPoint> points(n);
    for (std::size_t i = 0; i < n; ++i)
        points[i] = {static_cast<float>(i), static_cast<float>(i) * 0.5f, -static_cast<float>(i)};
    return points;
}

} // namespace

TEST_F(DebugWindow, ListsAreSplitIntoBlocksAndEnded) {
    const struct {
        std::size_t points;
        std::vector<std::uint32_t> counts; // per block, the end block last
    } cases[] = {
        {20000, {9999, 9999, 2, 0}}, {0, {0}}, {1, {1, 0}}, {9999, {9999, 0}}, {10000, {9999, 1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.points);
        blocks_.clear();
        const auto points = Points(c.points);
        misc::SendToDebugWindow(points, 5);
        const auto& blocks = Received();
        ASSERT_EQ(blocks.size(), c.counts.size());
        std::size_t next = 0;
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            SCOPED_TRACE(i);
            const bool last = i + 1 == blocks.size();
            EXPECT_EQ(blocks[i].kind, 5u);
            EXPECT_EQ(blocks[i].count, c.counts[i]);
            // The first block has state 1, later data blocks 2 and the end block 3; with 0 points
            // the only block is the end block, so it has state 3.
            EXPECT_EQ(blocks[i].state, last ? 3u : i == 0 ? 1u : 2u);
            for (std::size_t k = 0; k < blocks[i].count; ++k)
                ASSERT_EQ(blocks[i].points[k], points[next++]);
        }
        EXPECT_EQ(next, points.size());
        EXPECT_EQ(blocks.back().points[0], (twDebugPoint{0, 0, 0}));
    }
}

TEST_F(DebugWindow, OnlyKnownKindsAreSent) {
    for (const unsigned kind : {1u, 2u, 5u, 6u, 10u}) {
        blocks_.clear();
        misc::SendToDebugWindow(Points(2), kind);
        const auto& blocks = Received();
        ASSERT_EQ(blocks.size(), 2u) << kind;
        EXPECT_EQ(blocks[0].kind, kind);
    }
    // Without a viewer an accepted kind throws; these send nothing, so they cannot.
    Install(0, 0);
    for (const unsigned kind : {0u, 3u, 4u, 7u, 8u, 9u, 11u, 1000u})
        EXPECT_NO_THROW(misc::SendToDebugWindow(Points(2), kind)) << kind;
}

TEST_F(DebugWindow, SinglePoint) {
    misc::SendPointToDebugWindow({1.5f, -2.0f, 3.25f});
    const auto& blocks = Received();
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].kind, 0u);
    EXPECT_EQ(blocks[0].state, 0u);
    EXPECT_EQ(blocks[0].count, 1u);
    EXPECT_EQ(blocks[0].points[0], (twDebugPoint{1.5f, -2.0f, 3.25f}));
}

TEST_F(DebugWindow, MissingOrShortSharedMemoryIsReported) {
    const struct {
        std::size_t dataSize;
        std::size_t statusSize;
        std::wstring message;
    } cases[] = {
        {0, 0, L"Could not open status mapping object"}, // no viewer at all
        {0x20000, 4, L"Could not map view of status"},   // status object too small to map 8 bytes
        {0, 8, L"Could not open file mapping object"},   // status without data
        {120000, 8, L"Could not map view of file"},      // data smaller than the 0x20000 mapped
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(misc::ToUtf8(c.message));
        // Each case reinstalls objects of the given sizes; each failure is a twException with
        // error code 0 and a fixed message.
        Install(c.dataSize, c.statusSize);
        try {
            misc::SendPointToDebugWindow({1, 2, 3});
            ADD_FAILURE() << "no exception";
        } catch (const misc::twException& e) {
            EXPECT_EQ(e.GetErrorCode(), 0);
            EXPECT_EQ(std::wstring(e.GetErrorMessage()), c.message);
        }
    }
}

// A viewer that keeps the status at 2 makes the sender wait; it writes nothing meanwhile.
TEST_F(DebugWindow, SenderWaitsWhileTheViewerIsBusy) {
    // The status is held at 2 and this channel's onWait never takes the block, so the sender can
    // only wait; the 0xEE fill shows the data area was not written.
    StatusWord(*status_).store(2);
    std::memset(data_->Data(), 0xEE, 16);
    misc::twDebugWindowChannel channel;
    channel.dataName = UniqueName("data");
    channel.statusName = UniqueName("status");
    int waits = 0;
    channel.onWait = [&waits] {
        if (++waits == 5)
            throw misc::twException(0, L"gave up");
    };
    misc::SetDebugWindowChannel(channel);
    EXPECT_THROW(misc::SendPointToDebugWindow({1, 2, 3}), misc::twException);
    EXPECT_EQ(waits, 5);
    EXPECT_EQ(ReadWord(data_->Data(), 0), 0xEEEEEEEEu);
    EXPECT_EQ(StatusWord(*status_).load(), 2u);
}

// The viewer as its own thread: the sender polls the status word until the viewer has taken each
// block, and every block it takes is whole.
TEST_F(DebugWindow, ViewerOnAnotherThread) {
    misc::twDebugWindowChannel channel;
    channel.dataName = UniqueName("data");
    channel.statusName = UniqueName("status");
    // The deadline bounds both the sender's waits and the viewer's loop, so a lost hand-over fails
    // after 20 seconds instead of hanging.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    channel.onWait = [deadline] {
        if (std::chrono::steady_clock::now() > deadline)
            throw misc::twException(0, L"viewer did not answer");
    };
    misc::SetDebugWindowChannel(channel);

    std::atomic<bool> done{false};
    std::vector<std::uint32_t> counts;
    std::size_t pointsSeen = 0;
    bool inOrder = true;
    std::thread viewer([&] {
        auto block = std::make_unique<twDebugWindowBlock>();
        while (std::chrono::steady_clock::now() < deadline) {
            // The acquire load orders the copy after the status is seen at 2, and the release
            // store of 1 hands the area back only after the copy is done.
            if (StatusWord(*status_).load(std::memory_order_acquire) == 2) {
                std::memcpy(block.get(), data_->Data(), sizeof *block);
                counts.push_back(block->count);
                for (std::size_t k = 0; k < block->count; ++k, ++pointsSeen)
                    inOrder = inOrder && block->points[k][0] == static_cast<float>(pointsSeen);
                StatusWord(*status_).store(1, std::memory_order_release);
                if (block->state == twDebugWindowBlock::EndOfList)
                    break;
            } else if (done.load() && StatusWord(*status_).load(std::memory_order_acquire) != 2) {
                break; // the sender gave up; nothing is left to take
            }
            std::this_thread::yield();
        }
    });
    misc::SendToDebugWindow(Points(25000), 1);
    done.store(true);
    viewer.join();
    // 25000 points split into 9999, 9999 and 5002, then the empty end block. counts, pointsSeen
    // and inOrder are read only after join, which orders the reads after the thread's writes.
    EXPECT_EQ(counts, (std::vector<std::uint32_t>{9999, 9999, 5002, 0}));
    EXPECT_EQ(pointsSeen, 25000u);
    EXPECT_TRUE(inOrder);
}
