#include "platform/twLargeBlock.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

#include <sys/mman.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VORNAL_LEAK_CHECKER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define VORNAL_LEAK_CHECKER 1
#endif
#ifdef VORNAL_LEAK_CHECKER
#include <sanitizer/lsan_interface.h>
#endif

namespace platform {

namespace {

// The leak checker scans the heap for pointers, not mappings: records in a block that point to heap
// objects (file names) would otherwise make those look leaked.
void ShowToLeakChecker([[maybe_unused]] void* data, [[maybe_unused]] std::size_t size) {
#ifdef VORNAL_LEAK_CHECKER
    __lsan_register_root_region(data, size);
#endif
}

void HideFromLeakChecker([[maybe_unused]] void* data, [[maybe_unused]] std::size_t size) {
#ifdef VORNAL_LEAK_CHECKER
    __lsan_unregister_root_region(data, size);
#endif
}

} // namespace

twLargeBlock::twLargeBlock(std::size_t bytes) {
    if (bytes == 0)
        return;
    // Aligned to and rounded up to whole huge pages so that the kernel can back the block with them.
    // A mapping of its own rather than the heap: the allocator's heuristics would otherwise start
    // serving such blocks from its arenas after the first ones are freed, where they lose both the
    // alignment and the huge pages.
    const std::size_t rounded = (bytes + PreferredSize - 1) / PreferredSize * PreferredSize;
    if (rounded < bytes || rounded + PreferredSize < rounded)
        throw std::bad_alloc();
    void* raw =
        ::mmap(nullptr, rounded + PreferredSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        throw std::bad_alloc();
    const auto begin = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (begin + PreferredSize - 1) / PreferredSize * PreferredSize;
    if (aligned != begin)
        ::munmap(raw, aligned - begin);
    const std::size_t after = begin + PreferredSize - aligned;
    if (after != 0)
        ::munmap(reinterpret_cast<void*>(aligned + rounded), after);
    data_ = reinterpret_cast<void*>(aligned);
    size_ = rounded;
    ShowToLeakChecker(data_, size_);
#ifdef MADV_HUGEPAGE
    // Only a hint: without huge pages the block works the same, just with more page faults.
    ::madvise(data_, size_, MADV_HUGEPAGE);
#endif
}

twLargeBlock::~twLargeBlock() {
    Release();
}

void twLargeBlock::Release() noexcept {
    if (data_ == nullptr)
        return;
    HideFromLeakChecker(data_, size_);
    ::munmap(data_, size_);
    data_ = nullptr;
    size_ = 0;
}

twLargeBlock::twLargeBlock(twLargeBlock&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

twLargeBlock& twLargeBlock::operator=(twLargeBlock&& other) noexcept {
    if (this != &other) {
        Release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

// The worker's side. The mutex guards the ready blocks and the flags; stopping is also an atomic so
// that the worker can leave a block half touched without taking the lock for every page.
struct twLargeBlockPrefetcher::Shared {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<twLargeBlock> ready;
    bool failed = false;
    std::size_t preparedTaken = 0;
    std::atomic<bool> stop{false};
    std::thread worker;

    void Work(std::size_t blockBytes, std::size_t blocksAhead) {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            changed.wait(lock, [&] { return stop.load() || ready.size() < blocksAhead; });
            if (stop.load())
                return;
            lock.unlock();
            try {
                twLargeBlock block(blockBytes);
                // One write per small page maps the block; with huge pages the first write of each
                // 2 MiB maps all of it.
                auto* bytes = static_cast<volatile unsigned char*>(block.Data());
                constexpr std::size_t page = 4096;
                for (std::size_t offset = 0; offset < block.Size(); offset += page) {
                    if (offset % (64 * page) == 0 && stop.load(std::memory_order_relaxed))
                        return;
                    bytes[offset] = 0;
                }
                lock.lock();
                ready.push_back(std::move(block));
            } catch (...) {
                // Nothing may leave the thread; the caller allocates for itself from now on.
                lock.lock();
                failed = true;
                changed.notify_all();
                return;
            }
            changed.notify_all();
        }
    }
};

twLargeBlockPrefetcher::twLargeBlockPrefetcher(std::size_t blockBytes, std::size_t blocksAhead)
    : blockBytes_(blockBytes), blocksAhead_(blocksAhead) {}

twLargeBlockPrefetcher::~twLargeBlockPrefetcher() {
    if (!shared_)
        return;
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        shared_->stop = true;
    }
    shared_->changed.notify_all();
    if (shared_->worker.joinable())
        shared_->worker.join();
}

twLargeBlock twLargeBlockPrefetcher::Take() {
    ++taken_;
    if (taken_ == 1 || blocksAhead_ == 0)
        return twLargeBlock(blockBytes_);
    if (!shared_) {
        // The second block: the sequence keeps growing, so start preparing the ones after it.
        shared_ = std::make_unique<Shared>();
        try {
            shared_->worker = std::thread(&Shared::Work, shared_.get(), blockBytes_, blocksAhead_);
        } catch (const std::system_error&) {
            shared_->failed = true;
        }
        return twLargeBlock(blockBytes_);
    }
    std::unique_lock<std::mutex> lock(shared_->mutex);
    shared_->changed.wait(lock, [&] { return !shared_->ready.empty() || shared_->failed; });
    if (shared_->ready.empty()) {
        lock.unlock();
        return twLargeBlock(blockBytes_);
    }
    twLargeBlock block = std::move(shared_->ready.front());
    shared_->ready.pop_front();
    ++shared_->preparedTaken;
    lock.unlock();
    shared_->changed.notify_all();
    return block;
}

std::size_t twLargeBlockPrefetcher::GetPreparedTaken() const {
    if (!shared_)
        return 0;
    std::lock_guard<std::mutex> lock(shared_->mutex);
    return shared_->preparedTaken;
}

} // namespace platform
