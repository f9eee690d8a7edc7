#pragma once

// The cutting kernels. Each walks the columns (or slices) a piece of a move can reach and hands
// what the tool covers there to a column target, which removes it or, for parts under the check
// mode, only notes a collision.

#include "stock/twStockField.h"

namespace Vornal::kernels {

// What one cut request does to the columns it reaches, and what it found.
class twColumnTarget {
public:
    enum class Mode { CutHeight, CutMulti, Check };

    twColumnTarget(twStockField& field, Mode mode, std::uint32_t stamp);

    Mode GetMode() const { return mode_; }
    twStockField& Field() { return field_; }

    // The column covers [lo, hi] of the tool.
    template <Mode M>
    void Apply(std::int32_t i, std::int32_t j, double lo, double hi);
    void Apply(std::int32_t i, std::int32_t j, double lo, double hi);
    // A row of n columns from (i, j) within one tile; an empty span has lo > hi. Multi: the field
    // keeps every interval (Mode::CutMulti), else it is a height field (Mode::CutHeight).
    template <bool Multi>
    void ApplySpan(std::int32_t i, std::int32_t j, int n, const double* lo, const double* hi);

    // Results.
    bool changed = false;
    std::int32_t i0 = std::numeric_limits<std::int32_t>::max();
    std::int32_t i1 = -1;
    std::int32_t j0 = std::numeric_limits<std::int32_t>::max();
    std::int32_t j1 = -1;
    float zLo = std::numeric_limits<float>::infinity();
    float zHi = -std::numeric_limits<float>::infinity();
    std::uint64_t hanging = 0;
    std::uint64_t work = 0;
    bool hit = false;
    twVec3 contact;

private:
    void NoteChange(std::int32_t i, std::int32_t j, float a, float b);
    // Removes [a, b] from a column of a field that keeps every interval; the tile is made writable
    // (and tile pointed at it) on the first change.
    void CutMultiDexel(std::size_t t, const twStockTile*& tile, twStockTile*& writable, std::int32_t i,
                       std::int32_t j, int local, float a, float b);

    twStockField& field_;
    Mode mode_;
    std::uint32_t stamp_;
    float tolerance_;
};

// A revolving tool along +Z whose reference point runs straight from a to b, the part between the
// fractions f0 and f1. Exact: closed forms per slab, a safeguarded root search for tori on sloped
// lines.
void SweepLine(twColumnTarget& target, const twRevolvedShape& shape, const twVec3& a, const twVec3& b,
               double f0, double f1, twBox3* toolBox);
// The tool standing still at one pose (tip and unit axis): each column it covers loses the part
// inside the solid.
void StampPose(twColumnTarget& target, const twRevolvedShape& shape, const twVec3& tip, const twVec3& axis,
               twBox3* toolBox);
// The same for a cylinder of a radius between two points (a wire between its guides).
void StampCylinder(twColumnTarget& target, double radius, const twVec3& lower, const twVec3& upper,
                   twBox3* toolBox);

// Turning: closed outlines in the plane of (axial position, signed radius), swept from one placement
// to the next, vertex by vertex; each slice loses the radii they cover, folded at the axis.
void SweepOutlines(twColumnTarget& target, const std::vector<std::vector<std::array<double, 2>>>& from,
                   const std::vector<std::vector<std::array<double, 2>>>& to);

} // namespace Vornal::kernels
