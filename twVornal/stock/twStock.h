#pragma once

#include "stock/twCutter.h"
#include "stock/twStockTypes.h"
#include "stock/twToolPath.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace Vornal {

class twStockField;
struct twStockState;

// The operation and move that last cut a column; -1 for material no move has touched.
struct twCutStamp {
    std::int32_t operation = -1;
    std::int32_t move = -1;

    friend constexpr bool operator==(const twCutStamp&, const twCutStamp&) = default;
};

// One move, or the part of it between two fractions, cut into the stock.
struct twCutRequest {
    const twCutter* cutter = nullptr;
    // The tool's reference point (a wire's lower guide) in the workpiece frame.
    twToolPath path;
    // A wire's upper guide; without it the wire runs up the tool axis for the wire's length.
    std::optional<twToolPath> upperGuide;
    double from = 0;
    double to = 1;
    bool rapid = false;
    twCollisionModes modes;
    twCutStamp stamp;
};

// A checkpoint: the stock's tiles as they were, shared with the stock and other checkpoints until
// one of them changes a tile. Copying a snapshot is cheap. Snapshots of a stock that did not change
// in between share one table of tiles; the stock's pool counts each table once (HeldBytes).
class twStockSnapshot {
public:
    twStockSnapshot() = default;

    bool IsEmpty() const { return !state_; }
    // The memory that dropping this snapshot alone would give back now: tiles no one else holds and
    // its table; nothing while another snapshot shares them.
    std::uint64_t UniqueBytes() const;

private:
    friend class twStock;
    explicit twStockSnapshot(std::shared_ptr<const twStockState> state) : state_(std::move(state)) {}

    std::shared_ptr<const twStockState> state_;
};

struct twStockMemory {
    // Tiles the current stock uses.
    std::uint64_t stock = 0;
    // All tiles alive in the pool (the stock's, the snapshots', and free ones kept for reuse).
    std::uint64_t pool = 0;
    // Everything the stock owns, the pool included.
    std::uint64_t total = 0;
};

// The column grid. Columns run along +Z of the workpiece frame; column (i, j) covers the cell of
// side spacing around (originX + (i + 0.5) spacing, originY + (j + 0.5) spacing). A revolved field
// has one row of slices along its axis instead, slice i covering the axial positions
// originX + [i, i + 1] spacing.
struct twGridInfo {
    std::int32_t nx = 0;
    std::int32_t ny = 0;
    double originX = 0;
    double originY = 0;
    double spacing = 1;

    double CentreX(std::int32_t i) const { return originX + (i + 0.5) * spacing; }
    double CentreY(std::int32_t j) const { return originY + (j + 0.5) * spacing; }
};

// A stretch of material along a column (or a range of radii of a slice).
struct twInterval {
    float lo = 0;
    float hi = 0;

    friend constexpr bool operator==(const twInterval&, const twInterval&) = default;
};

struct twStockHit {
    twVec3 position;
    twVec3 normal;
    twCutStamp stamp;
};

// The material of one workpiece, in the workpiece frame: a field of columns of material intervals
// (a height field keeps one interval per column), or for turning a field of slices along the
// rotation axis holding radial intervals. Tiles of 32 x 32 columns are shared with snapshots and
// copied only when a cut changes them.
//
// One thread at a time; snapshots must not be used on other threads while the stock cuts.
class twStock {
public:
    // Builds the initial stock. Throws twStockError for a precision that is not a positive number,
    // a grid larger than the memory limit (the message gives the size needed; nothing is
    // allocated), or geometry without extent. A mesh with holes, flipped triangles or no volume
    // gives warnings and the best stock its rays make.
    static std::unique_ptr<twStock> Create(const twStockGeometry& geometry, const twStockSettings& settings,
                                           const twStockOptions& options = {},
                                           std::vector<twStockWarning>* warnings = nullptr);
    // Throws what Create throws for the settings, the transform and the size of the grid, without
    // building anything: for refusing settings before they are taken.
    static void Check(const twStockGeometry& geometry, const twStockSettings& settings,
                      const twStockOptions& options = {});
    // The column spacing the settings give for a stock of this extent (workpiece frame); throws
    // twStockError::BadPrecision for a custom precision that is not a positive finite number.
    static double ResolutionFor(const twStockSettings& settings, const twBox3& extent);
    // The bytes a grid of that many columns takes at most, surface included.
    static std::uint64_t BytesForColumns(std::uint64_t columns);

    ~twStock();
    twStock(const twStock&) = delete;
    twStock& operator=(const twStock&) = delete;

    twStockKind Kind() const;
    const twStockSettings& Settings() const { return settings_; }
    double Resolution() const;
    const twGridInfo& Grid() const;
    // The revolved field's axis; meaningful for Kind() == twStockKind::Revolved.
    const twTurningAxis& RevolvedAxis() const;

    // Cuts one move or a part of it. Throws twStockError::BadMove for a request the kernels
    // refuse (no cutter, a path that fails validation, fractions outside 0 <= from <= to <= 1, a
    // turning tool on a dexel stock) before anything changes. Cutting the parts of a move in one
    // call or in several gives the same stock.
    twCutReport Cut(const twCutRequest& request);
    // Checks a request as Cut would, without cutting.
    void Validate(const twCutRequest& request) const;

    // Removes whole intervals of material, for pieces cut loose from the part: keep(i, j, k) tells
    // whether interval k (from the lowest, 0) of column (i, j) stays. Returns how many went.
    std::uint64_t RemoveIntervals(const std::function<bool(std::int32_t, std::int32_t, std::size_t)>& keep);

    twStockSnapshot Snapshot() const;
    // Back to a snapshot of this stock (taken before or after the present state).
    void Restore(const twStockSnapshot& snapshot);

    // Volume of material in cubic millimetres.
    double MaterialVolume() const;
    // The box of the material, workpiece frame; empty when nothing is left.
    twBox3 BoundingBox() const;
    twStockMemory Memory() const;
    // Memory().total without going through the tiles.
    std::uint64_t MemoryBytes() const;
    // Tiles alive in the pool, the stock's and its snapshots' each once, with their interval
    // overflow and the snapshots' tables of tiles: what dropping snapshots can give back. Constant
    // time.
    std::uint64_t HeldBytes() const;
    // What a state of this stock's layout holds when it shares no tile.
    std::uint64_t WholeStateBytes() const;

    // The material of one column (or slice), lowest first.
    void ColumnIntervals(std::int32_t i, std::int32_t j, std::vector<twInterval>& out) const;
    twCutStamp ColumnStamp(std::int32_t i, std::int32_t j) const;
    // The stamp a stamp number of the surface's vertices stands for.
    twCutStamp StampOf(std::uint32_t number) const;

    // The first material the ray meets (workpiece frame); the direction need not be unit length.
    std::optional<twStockHit> Pick(const twVec3& origin, const twVec3& direction) const;

    // For the surface and the exporter.
    const twStockField& Field() const { return *field_; }

private:
    twStock();

    twStockSettings settings_;
    std::unique_ptr<twStockField> field_;
    // The state of the newest snapshot while one holds it, for the next snapshot to share when the
    // stock has not changed since.
    mutable std::weak_ptr<const twStockState> lastSnapshot_;
};

} // namespace Vornal
