#pragma once

#include <cstddef>
#include <memory>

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
    void Release() noexcept;

    void* data_ = nullptr;
    std::size_t size_ = 0;
};

// Large blocks of one size, made ready ahead of use. From the second block taken on, a worker thread
// keeps a few blocks allocated with their pages already mapped while the caller fills the current
// one, so that the page faults of a sequence growing by millions of records happen beside the work
// that fills it rather than inside it. A caller that takes one block never starts the worker.
class twLargeBlockPrefetcher {
public:
    twLargeBlockPrefetcher(std::size_t blockBytes, std::size_t blocksAhead);
    // Stops and joins the worker; blocks never taken are freed.
    ~twLargeBlockPrefetcher();
    twLargeBlockPrefetcher(const twLargeBlockPrefetcher&) = delete;
    twLargeBlockPrefetcher& operator=(const twLargeBlockPrefetcher&) = delete;

    // A block of the prefetcher's size: a prepared one when the worker has one, otherwise allocated
    // here (also when the worker could not be started or could not allocate). Throws std::bad_alloc
    // as twLargeBlock does.
    twLargeBlock Take();

    // Blocks handed out so far that the worker had prepared, for tests and diagnostics.
    std::size_t GetPreparedTaken() const;

private:
    struct Shared;
    std::size_t blockBytes_;
    std::size_t blocksAhead_;
    std::size_t taken_ = 0;
    std::unique_ptr<Shared> shared_;
};

} // namespace platform
