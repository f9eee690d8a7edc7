#include "platform/twLargeBlock.h"

#include <cstdlib>
#include <new>
#include <utility>

#include <sys/mman.h>

namespace platform {

twLargeBlock::twLargeBlock(std::size_t bytes) {
    if (bytes == 0)
        return;
    // Aligned to and rounded up to whole huge pages so that the kernel can back the block with them.
    const std::size_t rounded = (bytes + PreferredSize - 1) / PreferredSize * PreferredSize;
    if (rounded < bytes)
        throw std::bad_alloc();
    data_ = std::aligned_alloc(PreferredSize, rounded);
    if (data_ == nullptr)
        throw std::bad_alloc();
    size_ = rounded;
#ifdef MADV_HUGEPAGE
    // Only a hint: without huge pages the block works the same, just with more page faults.
    ::madvise(data_, size_, MADV_HUGEPAGE);
#endif
}

twLargeBlock::~twLargeBlock() {
    std::free(data_);
}

twLargeBlock::twLargeBlock(twLargeBlock&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

twLargeBlock& twLargeBlock::operator=(twLargeBlock&& other) noexcept {
    if (this != &other) {
        std::free(data_);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

} // namespace platform
