#pragma once

// How far the stock lies from the shape it should reach, measured along the stock's columns (the
// direction the tool comes from in 3-axis work), and sideways across the columns for walls.
// Positive: material left over; negative: the target has been cut into.

#include "stock/twStock.h"

#include "cadcam/twMesh.h"
#include "misc/twAutoPointer.h"

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace Vornal {

class twTargetShape {
public:
    // The mesh is shared, not copied; toWorkpiece places it in the stock's workpiece frame (an inch
    // mesh is scaled first). Triangles that are not finite are left out.
    twTargetShape(misc::twAutoPointer<cadcam::twTMesh<float>> mesh, const twRigidTransform& toWorkpiece);

    const cadcam::twTMesh<float>& Mesh() const { return *mesh_; }
    const misc::twAutoPointer<cadcam::twTMesh<float>>& SharedMesh() const { return mesh_; }
    const twRigidTransform& Placement() const { return toWorkpiece_; }
    // Different for every target made in this run; what cached deviations are keyed by.
    std::uint64_t Revision() const { return revision_; }
    std::size_t TriangleCount() const { return triangles_.size(); }
    // The tables kept for the queries; the mesh is the application's.
    std::uint64_t MemoryBytes() const;

    // Heights (lowest first) where the vertical line through (x, y) crosses the target. A line
    // through a shared edge or corner counts it once.
    void Crossings(double x, double y, std::vector<float>& out) const;

    // The signed deviation of a point of the stock's surface with its outward normal, in the
    // workpiece frame; NaN where the target does not tell (no target on that column). Faces that
    // look up or down are measured along the column, walls across the columns up to 64 cells.
    float Deviation(const twGridInfo& grid, const twVec3& point, const twVec3& normal);
    // The signed deviation of a point measured along its outward normal, exactly: the distance
    // along the line through the point to the nearest crossing of the target, negative when the
    // point lies inside the target; NaN where the line misses the target. For one point at a time
    // (a pick): every triangle is tried.
    float DeviationAlong(const twVec3& point, const twVec3& normal) const;

    // The crossings of every corner of a grid, computed once per grid.
    struct CornerTable {
        twGridInfo grid;
        std::vector<std::uint32_t> start; // (nx + 1) * (ny + 1) + 1 offsets into heights
        std::vector<float> heights;

        std::int64_t Corner(std::int32_t a, std::int32_t b) const {
            return std::int64_t(b) * (grid.nx + 1) + a;
        }
    };
    const CornerTable& Corners(const twGridInfo& grid);

    // Deviation of a height against sorted crossings: the distance to the nearest one, negative
    // when the height lies inside the target. NaN without crossings.
    static float AlongColumn(const float* crossings, std::size_t count, double z);

private:
    struct Triangle {
        std::array<twVec3, 3> p;
    };

    void BuildBins();
    bool InsideTarget(const CornerTable& table, std::int32_t a, std::int32_t b, double z) const;

    misc::twAutoPointer<cadcam::twTMesh<float>> mesh_;
    twRigidTransform toWorkpiece_;
    std::uint64_t revision_ = 0;
    std::vector<Triangle> triangles_;
    twBox3 box_;
    // A coarse grid over the target's plan, each bin listing the triangles that reach into it.
    std::int32_t binsX_ = 0;
    std::int32_t binsY_ = 0;
    double binSize_ = 1;
    std::vector<std::uint32_t> binStart_;
    std::vector<std::uint32_t> binTriangles_;
    std::unique_ptr<CornerTable> corners_;
    std::vector<float> scratch_;
};

} // namespace Vornal
