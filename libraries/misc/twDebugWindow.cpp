/*
 * Sends debug points to a separate viewer process through two named shared-memory mappings: a data
 * mapping that receives one raw twDebugWindowBlock, and a status word. For each block, the writer
 * polls the status until the viewer reports 1, copies the block, then stores 2. The channel names
 * and the wait callback live in one global channel guarded by a mutex. SetDebugWindowChannel swaps
 * that channel, and every write works on a copy taken when it starts.
 */
#include "misc/twDebugWindow.h"

#include "misc/twException.h"
#include "platform/twSharedMemory.h"

#include <atomic>
#include <bit>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace misc {

// The block is copied byte for byte into the mapping, so its integers must already be in the
// viewer's byte order.
static_assert(std::endian::native == std::endian::little, "the viewer reads little-endian blocks");

namespace {

constexpr std::size_t DataMappingSize = 0x20000;
constexpr std::size_t StatusMappingSize = 8;
constexpr std::uint32_t ViewerReady = 1;
constexpr std::uint32_t BlockWritten = 2;

std::mutex& ChannelMutex() {
    static std::mutex mutex;
    return mutex;
}

twDebugWindowChannel& Channel() {
    static twDebugWindowChannel channel;
    return channel;
}

twDebugWindowChannel CurrentChannel() {
    std::lock_guard<std::mutex> lock(ChannelMutex());
    // The channel is returned by value, so a concurrent SetDebugWindowChannel cannot change names
    // during a write.
    return Channel();
}

using platform::SharedMemoryView;

SharedMemoryView OpenStatus(const std::string& name, SharedMemoryView::Access access) {
    SharedMemoryView view;
    switch (SharedMemoryView::Open(name, StatusMappingSize, access, view)) {
    case SharedMemoryView::Status::Ok:
        return view;
    case SharedMemoryView::Status::OpenFailed:
        throw twException(0, L"Could not open status mapping object");
    default:
        throw twException(0, L"Could not map view of status");
    }
}

// The viewer writes the word from its own process; a word-sized atomic access on the mapping is
// what both sides rely on.
std::uint32_t ReadStatus(const std::string& name) {
    // Both mappings are opened anew on every call and closed when the view goes out of scope.
    const SharedMemoryView view = OpenStatus(name, SharedMemoryView::Access::Read);
    return std::atomic_ref<std::uint32_t>(*static_cast<std::uint32_t*>(view.Data()))
        .load(std::memory_order_acquire);
}

void WriteBlockAndStatus(const twDebugWindowChannel& channel, const twDebugWindowBlock& block) {
    {
        SharedMemoryView data;
        switch (SharedMemoryView::Open(channel.dataName, DataMappingSize, SharedMemoryView::Access::ReadWrite,
                                       data)) {
        case SharedMemoryView::Status::Ok:
            break;
        case SharedMemoryView::Status::OpenFailed:
            throw twException(0, L"Could not open file mapping object");
        default:
            throw twException(0, L"Could not map view of file");
        }
        // The data view is closed by its scope before the status is stored.
        std::memcpy(data.Data(), &block, sizeof block);
    }
    const SharedMemoryView status = OpenStatus(channel.statusName, SharedMemoryView::Access::ReadWrite);
    // Released after the block's bytes, so a viewer that sees 2 sees the whole block.
    std::atomic_ref<std::uint32_t>(*static_cast<std::uint32_t*>(status.Data()))
        .store(BlockWritten, std::memory_order_release);
}

void Pause() {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

} // namespace

twDebugWindowChannel SetDebugWindowChannel(twDebugWindowChannel channel) {
    std::lock_guard<std::mutex> lock(ChannelMutex());
    return std::exchange(Channel(), std::move(channel));
}

void WriteDebugWindowBlock(const twDebugWindowBlock& block) {
    const twDebugWindowChannel channel = CurrentChannel();
    // This loop blocks with no time limit until the viewer is ready. onWait runs once per failed
    // poll, about every millisecond.
    for (;;) {
        if (ReadStatus(channel.statusName) == ViewerReady) {
            WriteBlockAndStatus(channel, block);
            Pause();
            return;
        }
        if (channel.onWait)
            channel.onWait();
        Pause();
    }
}

void SendPointToDebugWindow(const twDebugPoint& point) {
    auto block = std::make_unique<twDebugWindowBlock>();
    block->points[0] = point;
    block->kind = 0;
    block->state = twDebugWindowBlock::SinglePoint;
    block->count = 1;
    WriteDebugWindowBlock(*block);
}

void SendToDebugWindow(std::vector<twDebugPoint> points, unsigned kind) {
    // Any other kind sends nothing at all, not even the end marker.
    if (kind != 1 && kind != 2 && kind != 5 && kind != 6 && kind != 10)
        return;
    auto block = std::make_unique<twDebugWindowBlock>();
    block->kind = kind;
    block->state = twDebugWindowBlock::FirstBlock;
    block->count = 0;
    std::size_t held = 0;
    // The list is split into blocks of MaxPoints. The first block is marked FirstBlock and the
    // later ones FurtherBlock. For example, 2.5 × MaxPoints points go out as two full blocks and
    // one half block.
    for (const twDebugPoint& point : points) {
        block->points[held++] = point;
        if (held == twDebugWindowBlock::MaxPoints) {
            block->count = static_cast<std::uint32_t>(held);
            WriteDebugWindowBlock(*block);
            block->state = twDebugWindowBlock::FurtherBlock;
            held = 0;
        }
    }
    // A list that fills its last block exactly has already been sent inside the loop, so nothing
    // extra goes out here.
    if (held != 0) {
        block->count = static_cast<std::uint32_t>(held);
        WriteDebugWindowBlock(*block);
    }
    // The end marker carries no points. Clearing them keeps the previous block's points out of the
    // mapping. An empty list sends only this marker.
    block->points.fill(twDebugPoint{});
    block->state = twDebugWindowBlock::EndOfList;
    block->count = 0;
    WriteDebugWindowBlock(*block);
}

} // namespace misc
