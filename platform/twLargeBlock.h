#pragma once

#include <cstddef>

namespace platform {

// A block of memory for bulk data that grows by whole blocks (millions of records). Where the system
// offers transparent huge pages the block asks for them, so that filling it costs a few page faults
// instead of one per 4 KiB. Moves, never copies; the memory is released with the block.
class twLargeBlock {
public:
    // The size a block should have to be backed by huge pages.
    static constexpr std::size_t PreferredSize = std::size_t(2) << 20;

    twLargeBlock() = default;
    // Throws std::bad_alloc when the memory cannot be had.
    explicit twLargeBlock(std::size_t bytes);
    ~twLargeBlock();
    twLargeBlock(twLargeBlock&& other) noexcept;
    twLargeBlock& operator=(twLargeBlock&& other) noexcept;
    twLargeBlock(const twLargeBlock&) = delete;
    twLargeBlock& operator=(const twLargeBlock&) = delete;

    void* Data() const { return data_; }
    std::size_t Size() const { return size_; }

private:
    void* data_ = nullptr;
    std::size_t size_ = 0;
};

} // namespace platform
