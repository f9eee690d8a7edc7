#pragma once

// The stock's storage: columns of material intervals in tiles of 1024 columns, shared between the
// stock and its snapshots and copied on the first write (copy on write). Kernel, surface and
// exporter read and write it here; everyone else goes through twStock.

#include "stock/twStock.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <unordered_map>
#include <vector>

namespace Vornal {

inline constexpr int kTileColumns = 1024;
inline constexpr float kEmptyLo = std::numeric_limits<float>::infinity();
inline constexpr float kEmptyHi = -std::numeric_limits<float>::infinity();
inline constexpr twInterval kEmptyColumn{kEmptyLo, kEmptyHi};

inline bool IsEmpty(const twInterval& c) {
    return !(c.lo <= c.hi);
}

class twTilePool;

// Intervals of columns that hold more than one: the first interval stays in the tile, the others
// live here, lowest first.
struct twTileExtras {
    std::array<std::uint32_t, kTileColumns> start{};
    std::array<std::uint16_t, kTileColumns> count{};
    std::vector<twInterval> intervals;
    std::size_t garbage = 0;
};

struct twStockTile {
    std::int32_t refs = 0;
    twTilePool* pool = nullptr;
    // Bounds along the columns of the material of this tile, valid when rangeValid: no material lies
    // outside [rangeLo, rangeHi]. Worked out when first asked for (twStockField::TileTop); cutting
    // keeps them bounds, and a write that reaches beyond them drops them.
    mutable bool rangeValid = false;
    mutable float rangeLo = 0;
    mutable float rangeHi = 0;
    std::array<twInterval, kTileColumns> first;
    std::array<std::uint32_t, kTileColumns> stamp;
    std::unique_ptr<twTileExtras> extras;

    int ExtraCount(int local) const { return extras ? extras->count[local] : 0; }
    const twInterval* Extra(int local) const { return extras->intervals.data() + extras->start[local]; }
};

// Tiles come from here and go back here: memory once touched is reused rather than returned, since
// fresh pages cost more to touch than a tile costs to fill.
class twTilePool {
public:
    twTilePool() = default;
    ~twTilePool();
    twTilePool(const twTilePool&) = delete;
    twTilePool& operator=(const twTilePool&) = delete;

    twStockTile* Acquire();
    void Release(twStockTile* tile);
    // Tile storage held by the pool, the interval overflow of live tiles and the tables of the
    // states kept for snapshots.
    std::uint64_t Bytes() const;
    // Tiles in use (by the stock and its snapshots, each once) with their interval overflow, and the
    // tables of tile references the snapshots keep (each shared table once).
    std::uint64_t LiveBytes() const {
        return live_ * sizeof(twStockTile) + std::uint64_t(std::max<std::int64_t>(extraBytes_, 0)) +
               std::uint64_t(std::max<std::int64_t>(tableBytes_, 0));
    }
    std::uint64_t FreeTiles() const { return free_.size(); }
    std::uint64_t LiveTiles() const { return live_; }
    void AddExtraBytes(std::int64_t bytes) { extraBytes_ += bytes; }
    // A state kept for snapshots came (positive) or went (negative) with its table of tiles.
    void AddTableBytes(std::int64_t bytes) { tableBytes_ += bytes; }

private:
    struct Chunk;

    std::vector<std::unique_ptr<Chunk>> chunks_;
    std::size_t carved_ = 0;
    std::vector<twStockTile*> free_;
    std::uint64_t live_ = 0;
    std::int64_t extraBytes_ = 0;
    std::int64_t tableBytes_ = 0;
};

// A shared reference to a tile.
class twTileRef {
public:
    twTileRef() = default;
    explicit twTileRef(twStockTile* tile) : tile_(tile) { Acquire(); }
    twTileRef(const twTileRef& other) : tile_(other.tile_) { Acquire(); }
    twTileRef(twTileRef&& other) noexcept : tile_(other.tile_) { other.tile_ = nullptr; }
    twTileRef& operator=(const twTileRef& other) {
        twTileRef copy(other);
        std::swap(tile_, copy.tile_);
        return *this;
    }
    twTileRef& operator=(twTileRef&& other) noexcept {
        std::swap(tile_, other.tile_);
        return *this;
    }
    ~twTileRef() { Drop(); }

    twStockTile* Get() const { return tile_; }
    const twStockTile& operator*() const { return *tile_; }
    const twStockTile* operator->() const { return tile_; }
    friend bool operator==(const twTileRef& a, const twTileRef& b) { return a.tile_ == b.tile_; }

private:
    void Acquire() {
        if (tile_)
            ++tile_->refs;
    }
    void Drop() {
        if (tile_ && --tile_->refs == 0)
            tile_->pool->Release(tile_);
        tile_ = nullptr;
    }

    twStockTile* tile_ = nullptr;
};

// Everything a snapshot brings back. The pool is declared first so that it outlives the tiles, and
// assignment swaps, so that the state given up goes as a whole: its tiles before its pool.
struct twStockState {
    twStockState() = default;
    twStockState(const twStockState&) = default;
    twStockState(twStockState&&) noexcept = default;
    twStockState& operator=(twStockState other) noexcept {
        std::swap(pool, other.pool);
        std::swap(kind, other.kind);
        std::swap(grid, other.grid);
        std::swap(axis, other.axis);
        std::swap(radius, other.radius);
        std::swap(tileShiftX, other.tileShiftX);
        std::swap(tileShiftY, other.tileShiftY);
        std::swap(tilesX, other.tilesX);
        std::swap(tilesY, other.tilesY);
        std::swap(tiles, other.tiles);
        return *this;
    }

    std::shared_ptr<twTilePool> pool;
    twStockKind kind = twStockKind::HeightField;
    twGridInfo grid;
    twTurningAxis axis;
    // A revolved field's largest radius when it was built: fixes how finely it is drawn round.
    double radius = 0;
    // Tile layout: 32 x 32 columns for dexel fields, 1024 slices in a row for revolved fields.
    int tileShiftX = 5;
    int tileShiftY = 5;
    std::int32_t tilesX = 0;
    std::int32_t tilesY = 0;
    std::vector<twTileRef> tiles;
};

class twStockField {
public:
    twStockState state;
    // Per tile: a number that changes whenever the tile's surface may have changed (its own
    // columns or the columns next to it).
    std::vector<std::uint64_t> versions;
    // Changes whenever the layout (kind, grid) changes, so that a surface starts over.
    std::uint64_t generation = 1;
    // Material thinner than this vanishes: slivers left by rounding at a cut's edge.
    float minThickness = 0;

    twStockKind Kind() const { return state.kind; }
    const twGridInfo& Grid() const { return state.grid; }
    bool IsHeightField() const { return state.kind == twStockKind::HeightField; }
    int TileWidth() const { return 1 << state.tileShiftX; }
    int TileHeight() const { return 1 << state.tileShiftY; }
    std::size_t TileCount() const { return state.tiles.size(); }
    std::size_t TileIndex(std::int32_t i, std::int32_t j) const {
        return std::size_t(j >> state.tileShiftY) * std::size_t(state.tilesX) +
               std::size_t(i >> state.tileShiftX);
    }
    int LocalIndex(std::int32_t i, std::int32_t j) const {
        return ((j & (TileHeight() - 1)) << state.tileShiftX) | (i & (TileWidth() - 1));
    }
    const twStockTile& Tile(std::size_t t) const { return *state.tiles[t]; }
    // A height no material of the tile reaches above, -infinity when it holds none: a tool above it
    // cuts nothing there. Exact when worked out, it stays while cuts lower the material.
    float TileTop(std::size_t t) const;
    // The tile for writing: copied first when a snapshot or another slot shares it.
    twStockTile& WritableTile(std::size_t t);

    // Lays out a field of that kind and grid, every tile sharing one tile of the given column.
    void Reset(twStockKind kind, const twGridInfo& grid, const twTurningAxis& axis, const twInterval& column);

    // The material of a column, lowest first.
    void Read(std::int32_t i, std::int32_t j, std::vector<twInterval>& out) const;
    static void ReadLocal(const twStockTile& tile, int local, std::vector<twInterval>& out);
    // Replaces a column's material (sorted, disjoint) in a writable tile.
    void WriteLocal(twStockTile& tile, int local, const twInterval* intervals, std::size_t count);

    // Marks the surface of the tiles around these columns as changed.
    void TouchColumns(std::int32_t i0, std::int32_t i1, std::int32_t j0, std::int32_t j1);
    // Marks the tiles replaced (slot and the tile that was there before) and those of their
    // neighbours whose common edge changed.
    void TouchChangedTiles(const std::vector<std::pair<std::size_t, twTileRef>>& replaced);
    void TouchAll();

    // The stamp number for an operation and move, registered on first use; 0 is "never cut".
    std::uint32_t StampNumber(const twCutStamp& stamp);
    twCutStamp StampOf(std::uint32_t number) const {
        return number < stamps_.size() ? stamps_[number] : twCutStamp{};
    }
    void ClearStamps();

    std::uint64_t StampBytes() const;

private:
    std::uint64_t counter_ = 0;
    std::vector<twCutStamp> stamps_{twCutStamp{}};
    std::unordered_map<std::uint64_t, std::uint32_t> stampIndex_;
};

// Removing [a, b] from one column. A height field keeps one interval: material left hanging above
// a cut stays (the top remains exact) and is reported instead.
enum class twColumnChange { None, Changed, Hanging };

inline twColumnChange CutHeightColumn(twInterval& c, float a, float b, float minThickness) {
    if (!(c.lo <= c.hi) || !(b > c.lo) || !(a < c.hi))
        return twColumnChange::None;
    if (a <= c.lo) {
        if (b >= c.hi) {
            c = kEmptyColumn;
            return twColumnChange::Changed;
        }
        c.lo = b;
    } else if (b >= c.hi) {
        c.hi = a;
    } else {
        return twColumnChange::Hanging;
    }
    if (!(c.hi - c.lo >= minThickness))
        c = kEmptyColumn;
    return twColumnChange::Changed;
}

// Whether removing [a, b] would change a height-field column, without changing it.
inline bool WouldCutHeightColumn(const twInterval& c, float a, float b) {
    return c.lo <= c.hi && b > c.lo && a < c.hi;
}

// Removes [a, b] from a column of several intervals; returns whether anything changed. The column
// is read from and written to the tile.
bool CutMultiColumn(twStockField& field, twStockTile& tile, int local, float a, float b);
// Whether [a, b] overlaps the column's material by more than the tolerance; the middle of the
// first overlap goes to where.
bool OverlapsColumn(const twStockTile& tile, int local, float a, float b, float tolerance, float* where);

} // namespace Vornal
