/*
 * Keeps per-tile revisions for a twStockSurface, drawn from one counter shared by all caches in
 * the process: Update rebuilds through the surface and gives every tile it rebuilt the same new
 * revision, and any failure clears everything before rethrowing.
 */
#include "surface/twSurfaceCache.h"

#include <atomic>

namespace Vornal {
namespace {

std::atomic<std::uint64_t> g_revision{0};

} // namespace

void twSurfaceCache::Update(const twStock& stock, bool stamps, bool lines) {
    try {
        if (stamps)
            surface_.SetStamps(true);
        if (lines)
            surface_.SetLines(true);
        const std::vector<std::size_t> rebuilt = surface_.Update(stock);
        if (revisions_.size() != surface_.TileCount())
            revisions_.assign(surface_.TileCount(), 0);
        if (!rebuilt.empty()) {
            const std::uint64_t revision = ++g_revision;
            for (std::size_t t : rebuilt)
                revisions_[t] = revision;
            revision_ = revision;
        }
    } catch (...) {
        Clear();
        throw;
    }
}

std::uint64_t twSurfaceCache::MemoryBytes() const {
    return surface_.MemoryBytes() + revisions_.capacity() * sizeof(std::uint64_t);
}

void twSurfaceCache::Clear() {
    surface_.Clear();
    revisions_.clear();
    // Clearing takes a fresh revision too, so anything derived from the old tiles sees a change.
    revision_ = ++g_revision;
}

} // namespace Vornal
