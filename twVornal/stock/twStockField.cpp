/*
 * Stores stock material as columns of intervals, grouped into tiles that are shared copy-on-write
 * and drawn from a pool. twTilePool carves tiles from large blocks, recycles released ones and
 * keeps a byte tally that includes each tile's extra intervals. Reset points every tile slot at
 * one shared tile, WritableTile copies a shared tile before a write, and WriteLocal keeps a
 * column's first interval inline and the rest in a per-tile vector that is compacted once most of
 * it is garbage. Per-tile version numbers, raised by TouchColumns, TouchChangedTiles and TouchAll,
 * mark which tiles' surfaces need rebuilding. CutMultiColumn and OverlapsColumn subtract from or
 * probe a single column's intervals.
 */
#include "stock/twStockField.h"

#include "platform/twLargeBlock.h"

#include <algorithm>
#include <iterator>
#include <new>

namespace Vornal {

// Tiles are carved from blocks of whole huge pages, so that filling a fresh block costs a few
// page faults rather than three for every tile.
struct twTilePool::Chunk {
    platform::twLargeBlock block{platform::twLargeBlock::PreferredSize};
    // Count of tiles constructed in the block so far; new tiles go at this index, and the
    // destructor destroys exactly this many.
    std::size_t carved = 0;

    static constexpr std::size_t Capacity() {
        // Only whole tiles fit, so any bytes left at the end of the block stay unused.
        return platform::twLargeBlock::PreferredSize / sizeof(twStockTile);
    }
    twStockTile* At(std::size_t k) { return static_cast<twStockTile*>(block.Data()) + k; }
    // Tiles on the free list are still constructed and lie among the carved ones, so they are
    // destroyed here too, before the block itself is released.
    ~Chunk() {
        for (std::size_t k = 0; k < carved; ++k)
            At(k)->~twStockTile();
    }
};

twTilePool::~twTilePool() = default;

// A released tile is reused first, last in first out; a new chunk is added only when there is none
// or the newest one is full.
twStockTile* twTilePool::Acquire() {
    twStockTile* tile;
    if (!free_.empty()) {
        tile = free_.back();
        free_.pop_back();
    } else {
        if (chunks_.empty() || chunks_.back()->carved == Chunk::Capacity())
            chunks_.push_back(std::make_unique<Chunk>());
        Chunk& chunk = *chunks_.back();
        // Default-initialised: every tile handed out is filled by its taker.
        tile = new (chunk.At(chunk.carved)) twStockTile;
        ++chunk.carved;
    }
    tile->refs = 0;
    tile->pool = this;
    // A reused tile may carry a cached range from its last use, so TileTop must recompute it.
    tile->rangeValid = false;
    ++live_;
    return tile;
}

// The tile stays constructed and keeps its old columns; only its extras are freed, and their bytes
// are taken back in the same measure in which CopyTile and WriteLocal added them.
void twTilePool::Release(twStockTile* tile) {
    if (tile->extras) {
        AddExtraBytes(
            -std::int64_t(sizeof(twTileExtras) + tile->extras->intervals.capacity() * sizeof(twInterval)));
        tile->extras.reset();
    }
    --live_;
    free_.push_back(tile);
}

std::uint64_t twTilePool::Bytes() const {
    // Pages of a block that no tile has reached yet are not yet memory.
    std::uint64_t bytes = 0;
    for (const auto& chunk : chunks_)
        bytes += chunk->carved * sizeof(twStockTile);
    // Tiles on the free list still count, because their pages were touched when they were carved.
    return bytes + std::uint64_t(std::max<std::int64_t>(extraBytes_, 0)) +
           std::uint64_t(std::max<std::int64_t>(tableBytes_, 0)) + free_.capacity() * sizeof(twStockTile*);
}

namespace {

// Copies everything except refs and pool; the extras are copied in full and charged to the
// destination tile's pool, which Acquire has already set.
void CopyTile(twStockTile& to, const twStockTile& from) {
    to.first = from.first;
    to.stamp = from.stamp;
    to.rangeValid = from.rangeValid;
    to.rangeLo = from.rangeLo;
    to.rangeHi = from.rangeHi;
    if (from.extras) {
        to.extras = std::make_unique<twTileExtras>(*from.extras);
        to.pool->AddExtraBytes(
            std::int64_t(sizeof(twTileExtras) + to.extras->intervals.capacity() * sizeof(twInterval)));
    }
}

} // namespace

twStockTile& twStockField::WritableTile(std::size_t t) {
    twStockTile* tile = state.tiles[t].Get();
    // A tile held by more than one reference (say, a snapshot and this field) gets a private copy
    // in this slot, so the write is not seen by the other holders.
    if (tile->refs > 1) {
        twTileRef copy(state.pool->Acquire());
        CopyTile(*copy.Get(), *tile);
        state.tiles[t] = std::move(copy);
        tile = state.tiles[t].Get();
    }
    return *tile;
}

float twStockField::TileTop(std::size_t t) const {
    const twStockTile& tile = Tile(t);
    // The range is cached in the tile and recomputed only after Acquire or WriteLocal clears it,
    // so the hi it keeps can sit above the material once cuts have removed some.
    if (!tile.rangeValid) {
        float lo = kEmptyLo;
        float hi = kEmptyHi;
        for (int local = 0; local < kTileColumns; ++local) {
            const twInterval& c = tile.first[std::size_t(local)];
            if (IsEmpty(c))
                continue;
            const int extra = tile.ExtraCount(local);
            lo = std::min(lo, c.lo);
            // A column's top is the hi of its last extra interval when it has extras, and of its
            // inline interval otherwise; a tile with all columns empty gives kEmptyHi.
            hi = std::max(hi, extra ? tile.Extra(local)[extra - 1].hi : c.hi);
        }
        tile.rangeLo = lo;
        tile.rangeHi = hi;
        tile.rangeValid = true;
    }
    return tile.rangeHi;
}

void twStockField::Reset(twStockKind kind, const twGridInfo& grid, const twTurningAxis& axis,
                         const twInterval& column) {
    // The old tiles go back to the old pool before a fresh pool starts; snapshots of the old
    // layout keep that pool alive as long as they live.
    state.tiles.clear();
    state.pool = std::make_shared<twTilePool>();
    state.kind = kind;
    state.grid = grid;
    state.axis = axis;
    // Revolved fields use tiles one row high and shift 10 across; other kinds use shift 5 both
    // ways.
    if (kind == twStockKind::Revolved) {
        state.tileShiftX = 10;
        state.tileShiftY = 0;
    } else {
        state.tileShiftX = 5;
        state.tileShiftY = 5;
    }
    // Rounds up: with a tile width of 32, nx = 100 gives (100 + 31) >> 5 = 4 tiles across.
    state.tilesX = (grid.nx + TileWidth() - 1) >> state.tileShiftX;
    state.tilesY = (grid.ny + TileHeight() - 1) >> state.tileShiftY;
    // Every slot shares this one tile, filled with the starting column and stamp 0, until a write
    // copies it through WritableTile.
    twTileRef shared(state.pool->Acquire());
    shared.Get()->first.fill(column);
    shared.Get()->stamp.fill(0);
    state.tiles.assign(std::size_t(state.tilesX) * std::size_t(state.tilesY), shared);
    versions.assign(state.tiles.size(), 0);
    ++generation;
    TouchAll();
}

void twStockField::ReadLocal(const twStockTile& tile, int local, std::vector<twInterval>& out) {
    out.clear();
    const twInterval& c = tile.first[local];
    // An empty inline interval means the column has no material, whatever extras it may still
    // hold.
    if (IsEmpty(c))
        return;
    out.push_back(c);
    const int extra = tile.ExtraCount(local);
    if (extra) {
        const twInterval* rest = tile.Extra(local);
        out.insert(out.end(), rest, rest + extra);
    }
}

void twStockField::Read(std::int32_t i, std::int32_t j, std::vector<twInterval>& out) const {
    ReadLocal(Tile(TileIndex(i, j)), LocalIndex(i, j), out);
}

void twStockField::WriteLocal(twStockTile& tile, int local, const twInterval* intervals, std::size_t count) {
    // The cached range is dropped only when a new interval reaches outside it, which a cut never
    // does.
    for (std::size_t k = 0; k < count && tile.rangeValid; ++k)
        if (intervals[k].lo < tile.rangeLo || intervals[k].hi > tile.rangeHi)
            tile.rangeValid = false;
    tile.first[local] = count ? intervals[0] : kEmptyColumn;
    const std::size_t extra = count > 1 ? count - 1 : 0;
    const std::size_t old = std::size_t(tile.ExtraCount(local));
    if (!extra && !old)
        return;
    if (!tile.extras) {
        tile.extras = std::make_unique<twTileExtras>();
        tile.pool->AddExtraBytes(sizeof(twTileExtras));
    }
    twTileExtras& x = *tile.extras;
    const std::size_t capacityBefore = x.intervals.capacity();
    // If the new extras fit in the old slot they overwrite it in place and the spare tail becomes
    // garbage; otherwise they go at the end and the whole old slot is garbage. For example, old =
    // 3 and extra = 1 copies one interval and adds 2 to garbage.
    if (extra <= old) {
        if (extra)
            std::copy(intervals + 1, intervals + count, x.intervals.begin() + x.start[local]);
        x.garbage += old - extra;
    } else {
        x.garbage += old;
        x.start[local] = std::uint32_t(x.intervals.size());
        x.intervals.insert(x.intervals.end(), intervals + 1, intervals + count);
    }
    x.count[local] = std::uint16_t(extra);
    // Compacts only when garbage passes 64 intervals and also makes up more than half of the
    // vector, so small tiles are not repacked on every write.
    if (x.garbage > 64 && x.garbage * 2 > x.intervals.size()) {
        std::vector<twInterval> packed;
        packed.reserve(x.intervals.size() - x.garbage);
        for (int l = 0; l < kTileColumns; ++l) {
            const std::uint32_t start = std::uint32_t(packed.size());
            packed.insert(packed.end(), x.intervals.begin() + x.start[l],
                          x.intervals.begin() + x.start[l] + x.count[l]);
            x.start[l] = start;
        }
        x.intervals = std::move(packed);
        x.garbage = 0;
    }
    // Charges the pool only for the change in capacity, whether from growth or from packing.
    tile.pool->AddExtraBytes(std::int64_t(x.intervals.capacity()) - std::int64_t(capacityBefore));
}

void twStockField::TouchColumns(std::int32_t i0, std::int32_t i1, std::int32_t j0, std::int32_t j1) {
    const twGridInfo& g = state.grid;
    // Widens the range by one column on each side, so a tile whose edge column borders a changed
    // one is marked too. With a tile width of 32, i0 = 32 becomes 31, which marks tile 0 as well
    // as tile 1.
    i0 = std::max(i0 - 1, 0);
    j0 = std::max(j0 - 1, 0);
    i1 = std::min(i1 + 1, g.nx - 1);
    j1 = std::min(j1 + 1, g.ny - 1);
    if (i0 > i1 || j0 > j1)
        return;
    // Each touch draws a new version from the counter, so anything that recorded an older version
    // sees these tiles as changed.
    const std::uint64_t version = ++counter_;
    for (std::int32_t tj = j0 >> state.tileShiftY; tj <= j1 >> state.tileShiftY; ++tj)
        for (std::int32_t ti = i0 >> state.tileShiftX; ti <= i1 >> state.tileShiftX; ++ti)
            versions[std::size_t(tj) * state.tilesX + ti] = version;
}

namespace {

// Whether a column reads the same in two tiles: its material and its stamp.
bool SameColumn(const twStockTile& a, const twStockTile& b, int local) {
    if (a.stamp[std::size_t(local)] != b.stamp[std::size_t(local)])
        return false;
    const twInterval& x = a.first[std::size_t(local)];
    const twInterval& y = b.first[std::size_t(local)];
    // Two empty columns count as equal even when their stored bounds differ.
    if (!(x == y) && !(IsEmpty(x) && IsEmpty(y)))
        return false;
    const int n = a.ExtraCount(local);
    if (n != b.ExtraCount(local))
        return false;
    return n == 0 || std::equal(a.Extra(local), a.Extra(local) + n, b.Extra(local));
}

} // namespace

// Each entry pairs a tile index with that tile's previous contents.
void twStockField::TouchChangedTiles(const std::vector<std::pair<std::size_t, twTileRef>>& replaced) {
    // A changed tile's surface is rebuilt, and a neighbour's only where the columns along their
    // common edge changed: a jump back in time should rebuild what it changed, not a ring more.
    const std::uint64_t version = ++counter_;
    const int width = TileWidth();
    const int height = TileHeight();
    // All replaced tiles are marked first, so the neighbour loop below skips them instead of
    // comparing their edges.
    for (const auto& [t, before] : replaced)
        versions[t] = version;
    for (const auto& [t, before] : replaced) {
        const std::int32_t ti = std::int32_t(t % std::size_t(state.tilesX));
        const std::int32_t tj = std::int32_t(t / std::size_t(state.tilesX));
        const twStockTile& a = *before;
        const twStockTile& b = *state.tiles[t];
        for (int dj = -1; dj <= 1; ++dj)
            for (int di = -1; di <= 1; ++di) {
                const std::int32_t ni = ti + di;
                const std::int32_t nj = tj + dj;
                if ((di == 0 && dj == 0) || ni < 0 || nj < 0 || ni >= state.tilesX || nj >= state.tilesY)
                    continue;
                const std::size_t n = std::size_t(nj) * state.tilesX + ni;
                if (versions[n] == version)
                    continue;
                // The columns of this tile next to that neighbour.
                const int i0 = di < 0 ? 0 : di > 0 ? width - 1 : 0;
                const int i1 = di < 0 ? 0 : di > 0 ? width - 1 : width - 1;
                const int j0 = dj < 0 ? 0 : dj > 0 ? height - 1 : 0;
                const int j1 = dj < 0 ? 0 : dj > 0 ? height - 1 : height - 1;
                bool same = true;
                for (int lj = j0; lj <= j1 && same; ++lj)
                    for (int li = i0; li <= i1 && same; ++li)
                        same = SameColumn(a, b, lj * width + li);
                if (!same)
                    versions[n] = version;
            }
    }
}

void twStockField::TouchAll() {
    const std::uint64_t version = ++counter_;
    std::fill(versions.begin(), versions.end(), version);
}

std::uint32_t twStockField::StampNumber(const twCutStamp& stamp) {
    // A stamp with both fields negative maps to 0, which is also the entry that ClearStamps keeps
    // in slot 0.
    if (stamp.operation < 0 && stamp.move < 0)
        return 0;
    const std::uint64_t key =
        (std::uint64_t(std::uint32_t(stamp.operation)) << 32) | std::uint32_t(stamp.move);
    // The operation goes in the high 32 bits and the move in the low 32 bits; a pair seen before
    // gets its old number back, and a new pair gets the next index in stamps_.
    const auto [it, added] = stampIndex_.try_emplace(key, std::uint32_t(stamps_.size()));
    if (added)
        stamps_.push_back(stamp);
    return it->second;
}

void twStockField::ClearStamps() {
    stamps_.assign(1, twCutStamp{});
    stampIndex_.clear();
}

std::uint64_t twStockField::StampBytes() const {
    // An estimate: 32 bytes per index entry, 8 per version entry, and the capacity of each table.
    return stamps_.capacity() * sizeof(twCutStamp) + stampIndex_.size() * 32 + versions.capacity() * 8 +
           state.tiles.capacity() * sizeof(twTileRef);
}

// Removes the open range (a, b) from a column and returns false without writing when the column is
// empty or no interval overlaps it. A contiguous cut splits at most one interval in two, so the
// output holds at most extra + 2 intervals.
bool CutMultiColumn(twStockField& field, twStockTile& tile, int local, float a, float b) {
    const twInterval& c = tile.first[local];
    if (IsEmpty(c))
        return false;
    const int extra = tile.ExtraCount(local);
    const twInterval* rest = extra ? tile.Extra(local) : nullptr;
    auto at = [&](int k) -> const twInterval& { return k == 0 ? c : rest[k - 1]; };
    // Quick refusal: the cut misses every interval.
    bool touches = false;
    for (int k = 0; k <= extra && !touches; ++k)
        touches = b > at(k).lo && a < at(k).hi;
    if (!touches)
        return false;
    twInterval result[256];
    std::vector<twInterval> large;
    twInterval* out = result;
    if (extra + 2 > 256) {
        large.resize(std::size_t(extra) + 2);
        out = large.data();
    }
    std::size_t n = 0;
    auto keep = [&](float lo, float hi) {
        // Pieces thinner than minThickness are dropped. For example, [0, 10] cut by (0.2, 5) with
        // minThickness 0.5 leaves only [5, 10].
        if (hi - lo >= field.minThickness)
            out[n++] = {lo, hi};
    };
    for (int k = 0; k <= extra; ++k) {
        const twInterval v = at(k);
        if (!(b > v.lo && a < v.hi)) {
            out[n++] = v;
            continue;
        }
        if (a > v.lo)
            keep(v.lo, a);
        if (b < v.hi)
            keep(b, v.hi);
    }
    field.WriteLocal(tile, local, out, n);
    return true;
}

// Reports the first interval whose overlap with [a, b] is wider than the tolerance and writes the
// midpoint of that overlap to where. For example, [0, 10] with a = 8 and b = 12 gives 9.
bool OverlapsColumn(const twStockTile& tile, int local, float a, float b, float tolerance, float* where) {
    const twInterval& c = tile.first[local];
    if (IsEmpty(c))
        return false;
    const int extra = tile.ExtraCount(local);
    for (int k = 0; k <= extra; ++k) {
        const twInterval& v = k == 0 ? c : tile.Extra(local)[k - 1];
        const float lo = std::max(v.lo, a);
        const float hi = std::min(v.hi, b);
        if (hi - lo > tolerance) {
            *where = 0.5f * (lo + hi);
            return true;
        }
    }
    return false;
}

} // namespace Vornal
