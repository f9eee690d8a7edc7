#pragma once

#include "surface/twStockSurface.h"

#include <cstdint>
#include <vector>

namespace Vornal {

// A stock's surface meshes with a revision per tile, so that everything derived from a tile
// (colours, deviations, collision hierarchies) knows when to derive it again. One per workpiece,
// shared by drawing, picking, edge lines and collisions.
class twSurfaceCache {
public:
    // Brings the meshes up to date with the stock; the tiles rebuilt get new revisions. May throw
    // (memory); the cache is then cleared and starts over on the next call. Stamps per vertex and
    // line lists of the edges, once asked for, are kept from then on: dropping them would rebuild
    // them at each switch of the draw mode.
    void Update(const twStock& stock, bool stamps = false, bool lines = false);

    const twStockSurface& Surface() const { return surface_; }
    std::size_t TileCount() const { return surface_.TileCount(); }
    // Revisions never repeat within a run, also across different caches.
    std::uint64_t TileRevision(std::size_t tile) const { return revisions_[tile]; }
    // Changes whenever any tile changed.
    std::uint64_t Revision() const { return revision_; }
    std::uint64_t MemoryBytes() const;
    void Clear();

private:
    twStockSurface surface_;
    std::vector<std::uint64_t> revisions_;
    std::uint64_t revision_ = 0;
};

} // namespace Vornal
