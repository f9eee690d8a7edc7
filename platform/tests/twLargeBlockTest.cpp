#include "platform/twLargeBlock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

using platform::twLargeBlock;
using platform::twLargeBlockPrefetcher;

TEST(LargeBlock, RoundsUpToWholeAlignedHugePages) {
    const twLargeBlock block(100);
    ASSERT_NE(block.Data(), nullptr);
    EXPECT_EQ(block.Size(), twLargeBlock::PreferredSize);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block.Data()) % twLargeBlock::PreferredSize, 0u);
    const twLargeBlock two(twLargeBlock::PreferredSize + 1);
    EXPECT_EQ(two.Size(), 2 * twLargeBlock::PreferredSize);
    std::memset(two.Data(), 0x5A, two.Size());
    EXPECT_EQ(static_cast<unsigned char*>(two.Data())[two.Size() - 1], 0x5A);
}

TEST(LargeBlock, EmptyAndMoved) {
    twLargeBlock empty(0);
    EXPECT_EQ(empty.Data(), nullptr);
    EXPECT_EQ(empty.Size(), 0u);
    twLargeBlock block(10);
    void* data = block.Data();
    twLargeBlock moved(std::move(block));
    EXPECT_EQ(moved.Data(), data);
    EXPECT_EQ(block.Data(), nullptr);
    empty = std::move(moved);
    EXPECT_EQ(empty.Data(), data);
    EXPECT_EQ(empty.Size(), twLargeBlock::PreferredSize);
}

TEST(LargeBlock, AnImpossibleSizeIsRefused) {
    EXPECT_THROW(twLargeBlock(~std::size_t(0) - 10), std::bad_alloc);
}

// The first block is allocated by the caller and starts nothing; from the second on a worker keeps
// blocks ready, so every later block is one it prepared. Every block is its own, of the asked size,
// and blocks still waiting when the prefetcher goes are freed (the leak checker watches).
TEST(LargeBlockPrefetcher, PreparesTheBlocksAfterTheSecond) {
    const struct {
        std::size_t ahead;
        std::size_t takes;
        std::size_t prepared;
    } cases[] = {{3, 1, 0}, {3, 2, 0}, {3, 6, 4}, {1, 5, 3}, {0, 4, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.ahead << " ahead, " << c.takes << " taken");
        twLargeBlockPrefetcher prefetcher(3 * 4096 + 5, c.ahead);
        std::vector<twLargeBlock> blocks;
        for (std::size_t i = 0; i < c.takes; ++i) {
            blocks.push_back(prefetcher.Take());
            ASSERT_EQ(blocks.back().Size(), twLargeBlock::PreferredSize);
            std::memset(blocks.back().Data(), static_cast<int>(i), blocks.back().Size());
        }
        EXPECT_EQ(prefetcher.GetPreparedTaken(), c.prepared);
        for (std::size_t i = 0; i < blocks.size(); ++i)
            EXPECT_EQ(static_cast<unsigned char*>(blocks[i].Data())[4096], static_cast<unsigned char>(i));
    }
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LARGE_BLOCK_LEAK_CHECKER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define LARGE_BLOCK_LEAK_CHECKER 1
#endif
#ifdef LARGE_BLOCK_LEAK_CHECKER
#include <sanitizer/lsan_interface.h>

// Blocks are mapped, not allocated: what they point to must still count as reachable.
TEST(LargeBlock, HeapObjectsReferencedFromABlockAreNoLeaks) {
    twLargeBlock block(100);
    *static_cast<int**>(block.Data()) = new int(7);
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
    delete *static_cast<int**>(block.Data());
}
#endif
