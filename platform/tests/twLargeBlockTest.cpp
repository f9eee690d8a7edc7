#include "platform/twLargeBlock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <utility>

using platform::twLargeBlock;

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
