#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace misc {

// A point as the debug viewer takes it: x, y, z.
using twDebugPoint = std::array<float, 3>;

// One block of the viewer channel, laid out as the viewer reads it (120,000 bytes, little-endian).
struct twDebugWindowBlock {
    static constexpr std::size_t MaxPoints = 9999;
    enum State : std::uint32_t { SinglePoint = 0, FirstBlock = 1, FurtherBlock = 2, EndOfList = 3 };

    std::array<twDebugPoint, MaxPoints> points{};
    std::uint32_t kind = 0;
    std::uint32_t state = SinglePoint;
    std::uint32_t count = 0;
};
static_assert(sizeof(twDebugWindowBlock) == 120000);
static_assert(offsetof(twDebugWindowBlock, kind) == 119988);
static_assert(offsetof(twDebugWindowBlock, count) == 119996);

// Sends one point (kind 0) to the external debug viewer. Waits until the viewer is ready; throws
// misc::twException (code 0) when the channel's shared memory cannot be opened or mapped, which is
// the case whenever no viewer runs.
void SendPointToDebugWindow(const twDebugPoint& point);

// Sends a list of points in blocks of at most 9,999, followed by an end-of-list block. Kinds 1, 2, 5,
// 6 and 10 are sent (lines use 1, polylines 5); any other kind sends nothing.
void SendToDebugWindow(std::vector<twDebugPoint> points, unsigned kind);

// Hands one block to the viewer: polls the status word every millisecond until it is 1, then copies
// the block and sets the status to 2.
void WriteDebugWindowBlock(const twDebugWindowBlock& block);

// The channel's shared-memory objects and a hook into the sender's wait. The defaults are the
// viewer's names and an unbounded wait; tests use names of their own and a hook that bounds the wait
// (by throwing) or plays the viewer.
struct twDebugWindowChannel {
    std::string dataName = "/twDebugExtWindow";
    std::string statusName = "/twDebugExtWindowFlag";
    // Called before every 1 ms pause while the status word is not 1.
    std::function<void()> onWait;
};

// Replaces the channel settings and returns the previous ones.
twDebugWindowChannel SetDebugWindowChannel(twDebugWindowChannel channel);

} // namespace misc
