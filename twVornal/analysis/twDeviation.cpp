/*
 * Measures how far points of the stock surface lie from a target mesh, signed by whether they are
 * inside it. The constructor moves every usable triangle into the workpiece frame and then bins
 * them on a coarse plan grid, so a vertical line at any (x, y) only tests the triangles of one
 * bin. For one stock grid, a table of sorted crossing heights at each grid corner is built on
 * first use and cached until a different grid is asked for. Whether a height is inside the target
 * comes from the parity of the crossings below it. Deviation reuses scratch_ and the cached table,
 * which is why it is not const.
 */
#include "analysis/twDeviation.h"

#include "measures/twMeasurable.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace Vornal {
namespace {

// Shared by every target, so each construction takes a distinct revision. Pre-incrementing means
// the first revision is 1, never the default 0.
std::atomic<std::uint64_t> g_targetRevision{0};

struct Flat {
    double x;
    double y;
};

// Lexicographic order on (x, y), used only to give each edge one canonical direction.
bool Before(const Flat& u, const Flat& v) {
    return u.x < v.x || (u.x == v.x && u.y < v.y);
}

// Twice the signed area of (u, v, p), always computed from the lower end of the edge so that two
// triangles sharing the edge get exactly opposite values.
double EdgeFunction(const Flat& u, const Flat& v, const Flat& p) {
    // Evaluating from the lower end makes the reversed edge give the exact negation in floating
    // point, not merely a close value. The tie rule below depends on this.
    if (Before(v, u))
        return -EdgeFunction(v, u, p);
    return (v.x - u.x) * (p.y - u.y) - (v.y - u.y) * (p.x - u.x);
}

// Whether the vertical line through p meets the triangle, and at which height. A point on an edge
// belongs to the triangle only when the edge is a top or left edge of the counter-clockwise
// triangle: of two triangles on either side of an edge exactly one takes it.
bool Cross(const std::array<twVec3, 3>& t, double px, double py, double& z) {
    Flat v[3] = {{t[0].x, t[0].y}, {t[1].x, t[1].y}, {t[2].x, t[2].y}};
    double h[3] = {t[0].z, t[1].z, t[2].z};
    const double area = EdgeFunction(v[0], v[1], v[2]);
    // A triangle with zero plan area stands vertical, and no vertical line crosses it at a single
    // height.
    if (!(area != 0))
        return false;
    // Forces counter-clockwise order so that a point inside gets three non-negative weights.
    if (area < 0) {
        std::swap(v[1], v[2]);
        std::swap(h[1], h[2]);
    }
    const Flat p{px, py};
    double w[3];
    // w[k] uses the edge opposite vertex k, so it is twice the area weight of that vertex.
    for (int k = 0; k < 3; ++k) {
        const Flat& u = v[(k + 1) % 3];
        const Flat& e = v[(k + 2) % 3];
        w[k] = EdgeFunction(u, e, p);
        if (w[k] < 0)
            return false;
        // On an edge, the top-left rule applies. For a counter-clockwise triangle, a left edge
        // runs downward (dy < 0) and a top edge runs leftward horizontally (dx < 0).
        if (w[k] == 0) {
            const double dx = e.x - u.x;
            const double dy = e.y - u.y;
            if (!(dy < 0 || (dy == 0 && dx < 0)))
                return false;
        }
    }
    const double sum = w[0] + w[1] + w[2];
    // The weights sum to twice the positive area, so this interpolates the vertex heights at the
    // crossing.
    z = (w[0] * h[0] + w[1] * h[1] + w[2] * h[2]) / sum;
    return std::isfinite(z);
}

// The furthest a wall walk looks, in grid cells. It is also the magnitude reported when no change
// is found.
constexpr int kWallCells = 64;

} // namespace

twTargetShape::twTargetShape(misc::twAutoPointer<cadcam::twTMesh<float>> mesh,
                             const twRigidTransform& toWorkpiece)
    : mesh_(std::move(mesh)), toWorkpiece_(toWorkpiece), revision_(++g_targetRevision) {
    // Inch meshes are scaled to millimetres before placement.
    const double scale = mesh_->GetUnits() == measures::Inch ? 25.4 : 1.0;
    const auto& points = mesh_->GetPoints();
    triangles_.reserve(mesh_->GetTriangleCount());
    for (const auto& t : mesh_->GetTriangles()) {
        Triangle out;
        bool ok = true;
        for (int k = 0; k < 3 && ok; ++k) {
            const std::uint32_t index = t.indices[std::size_t(k)];
            // A triangle with an out-of-range index, or with any non-finite placed vertex, is
            // dropped whole and does not widen the box.
            if (index >= points.size()) {
                ok = false;
                break;
            }
            const auto& q = points[index];
            out.p[std::size_t(k)] = toWorkpiece_.Apply(twVec3{q.x * scale, q.y * scale, q.z * scale});
            ok = IsFinite(out.p[std::size_t(k)]);
        }
        if (!ok)
            continue;
        triangles_.push_back(out);
        for (const twVec3& p : out.p)
            box_.Extend(p);
    }
    // Binning needs the final box, so it runs only after every triangle is in.
    BuildBins();
}

void twTargetShape::BuildBins() {
    binStart_.assign(1, 0);
    binTriangles_.clear();
    if (triangles_.empty())
        return;
    const double w = box_.max.x - box_.min.x;
    const double h = box_.max.y - box_.min.y;
    // Aims for about sqrt(T)/2 bins along the longer side, between 1 and 512. For example, 10000
    // triangles over a 100 by 40 plan give n = 50, bins of 2, and 51 by 21 bins. The extra bin
    // holds points exactly on the box maximum. The 1e-9 floor avoids dividing by zero when the
    // plan is a point.
    const double side = std::sqrt(double(triangles_.size())) / 2;
    const std::int32_t n = std::clamp(std::int32_t(side), 1, 512);
    binSize_ = std::max({w, h, 1e-9}) / n;
    binsX_ = std::clamp(std::int32_t(w / binSize_) + 1, 1, n + 1);
    binsY_ = std::clamp(std::int32_t(h / binSize_) + 1, 1, n + 1);
    auto range = [&](const Triangle& t, std::int32_t& i0, std::int32_t& i1, std::int32_t& j0,
                     std::int32_t& j1) {
        const double x0 = std::min({t.p[0].x, t.p[1].x, t.p[2].x});
        const double x1 = std::max({t.p[0].x, t.p[1].x, t.p[2].x});
        const double y0 = std::min({t.p[0].y, t.p[1].y, t.p[2].y});
        const double y1 = std::max({t.p[0].y, t.p[1].y, t.p[2].y});
        i0 = std::clamp(std::int32_t((x0 - box_.min.x) / binSize_), 0, binsX_ - 1);
        i1 = std::clamp(std::int32_t((x1 - box_.min.x) / binSize_), 0, binsX_ - 1);
        j0 = std::clamp(std::int32_t((y0 - box_.min.y) / binSize_), 0, binsY_ - 1);
        j1 = std::clamp(std::int32_t((y1 - box_.min.y) / binSize_), 0, binsY_ - 1);
    };
    // A two-pass counting sort. The counts are stored one slot ahead, and the prefix sum turns
    // them into start offsets. The fill pass then advances each count as a write cursor, which is
    // why binStart_ is copied first.
    std::vector<std::uint32_t> count(std::size_t(binsX_) * std::size_t(binsY_) + 1, 0);
    for (const Triangle& t : triangles_) {
        std::int32_t i0, i1, j0, j1;
        range(t, i0, i1, j0, j1);
        for (std::int32_t j = j0; j <= j1; ++j)
            for (std::int32_t i = i0; i <= i1; ++i)
                ++count[std::size_t(j) * std::size_t(binsX_) + std::size_t(i) + 1];
    }
    for (std::size_t k = 1; k < count.size(); ++k)
        count[k] += count[k - 1];
    binStart_ = count;
    binTriangles_.resize(count.back());
    for (std::size_t t = 0; t < triangles_.size(); ++t) {
        std::int32_t i0, i1, j0, j1;
        range(triangles_[t], i0, i1, j0, j1);
        for (std::int32_t j = j0; j <= j1; ++j)
            for (std::int32_t i = i0; i <= i1; ++i)
                binTriangles_[count[std::size_t(j) * std::size_t(binsX_) + std::size_t(i)]++] =
                    std::uint32_t(t);
    }
}

void twTargetShape::Crossings(double x, double y, std::vector<float>& out) const {
    out.clear();
    // Outside the box no triangle can cross, and clamping below would wrongly send the point to an
    // edge bin.
    if (triangles_.empty() || !(x >= box_.min.x && x <= box_.max.x && y >= box_.min.y && y <= box_.max.y))
        return;
    const std::int32_t i = std::clamp(std::int32_t((x - box_.min.x) / binSize_), 0, binsX_ - 1);
    const std::int32_t j = std::clamp(std::int32_t((y - box_.min.y) / binSize_), 0, binsY_ - 1);
    const std::size_t bin = std::size_t(j) * std::size_t(binsX_) + std::size_t(i);
    // Every triangle whose plan box covers (x, y) was listed in this bin, so no crossing is
    // missed.
    for (std::uint32_t k = binStart_[bin]; k < binStart_[bin + 1]; ++k) {
        double z;
        if (Cross(triangles_[binTriangles_[k]].p, x, y, z))
            out.push_back(float(z));
    }
    std::sort(out.begin(), out.end());
}

// Counts reserved capacity, not just used size. The mesh itself is not included.
std::uint64_t twTargetShape::MemoryBytes() const {
    std::uint64_t bytes = triangles_.capacity() * sizeof(Triangle) +
                          (binStart_.capacity() + binTriangles_.capacity()) * sizeof(std::uint32_t) +
                          scratch_.capacity() * sizeof(float);
    if (corners_)
        bytes +=
            corners_->start.capacity() * sizeof(std::uint32_t) + corners_->heights.capacity() * sizeof(float);
    return bytes;
}

const twTargetShape::CornerTable& twTargetShape::Corners(const twGridInfo& grid) {
    // The cache is matched on all five grid fields. Asking for a different grid replaces the
    // single cached table.
    if (corners_ && corners_->grid.nx == grid.nx && corners_->grid.ny == grid.ny &&
        corners_->grid.originX == grid.originX && corners_->grid.originY == grid.originY &&
        corners_->grid.spacing == grid.spacing)
        return *corners_;
    auto table = std::make_unique<CornerTable>();
    table->grid = grid;
    // A grid of nx by ny cells has (nx + 1) by (ny + 1) corners, for example 101 by 101 = 10201
    // corners for 100 by 100 cells.
    const std::size_t corners = std::size_t(grid.nx + 1) * std::size_t(grid.ny + 1);
    std::vector<std::uint32_t> count(corners + 1, 0);
    // Each triangle visits the corners under its plan; the same test as a single line's.
    auto visit = [&](const Triangle& t, auto&& take) {
        const double x0 = std::min({t.p[0].x, t.p[1].x, t.p[2].x});
        const double x1 = std::max({t.p[0].x, t.p[1].x, t.p[2].x});
        const double y0 = std::min({t.p[0].y, t.p[1].y, t.p[2].y});
        const double y1 = std::max({t.p[0].y, t.p[1].y, t.p[2].y});
        // Floor and ceiling widen the triangle's plan box to whole corner indices, so corners on
        // its boundary are still tried.
        const double a0 = std::floor((x0 - grid.originX) / grid.spacing);
        const double a1 = std::ceil((x1 - grid.originX) / grid.spacing);
        const double b0 = std::floor((y0 - grid.originY) / grid.spacing);
        const double b1 = std::ceil((y1 - grid.originY) / grid.spacing);
        if (a1 < 0 || b1 < 0 || a0 > grid.nx || b0 > grid.ny)
            return;
        const std::int32_t ia0 = std::int32_t(std::max(a0, 0.0));
        const std::int32_t ia1 = std::int32_t(std::min(a1, double(grid.nx)));
        const std::int32_t ib0 = std::int32_t(std::max(b0, 0.0));
        const std::int32_t ib1 = std::int32_t(std::min(b1, double(grid.ny)));
        for (std::int32_t b = ib0; b <= ib1; ++b)
            for (std::int32_t a = ia0; a <= ia1; ++a) {
                double z;
                if (Cross(t.p, grid.originX + a * grid.spacing, grid.originY + b * grid.spacing, z))
                    take(std::size_t(b) * std::size_t(grid.nx + 1) + std::size_t(a), float(z));
            }
    };
    // The same count-then-fill scheme as the bins. Both passes call visit with the same inputs, so
    // the fill writes exactly as many heights as were counted.
    for (const Triangle& t : triangles_)
        visit(t, [&](std::size_t corner, float) { ++count[corner + 1]; });
    for (std::size_t k = 1; k < count.size(); ++k)
        count[k] += count[k - 1];
    table->start = count;
    table->heights.resize(count.back());
    for (const Triangle& t : triangles_)
        visit(t, [&](std::size_t corner, float z) { table->heights[count[corner]++] = z; });
    // Each corner's heights are sorted so that they come lowest first.
    for (std::size_t c = 0; c < corners; ++c)
        std::sort(table->heights.begin() + table->start[c], table->heights.begin() + table->start[c + 1]);
    corners_ = std::move(table);
    return *corners_;
}

// The parity of crossings below z decides the sign. For crossings {1, 5}: z = 3 has one below and
// gives -2; z = 7 has two below and gives +2. Order does not matter here.
float twTargetShape::AlongColumn(const float* crossings, std::size_t count, double z) {
    if (count == 0 || !std::isfinite(z))
        return std::numeric_limits<float>::quiet_NaN();
    double nearest = std::numeric_limits<double>::infinity();
    std::size_t below = 0;
    for (std::size_t k = 0; k < count; ++k) {
        nearest = std::min(nearest, std::fabs(z - crossings[k]));
        if (crossings[k] < z)
            ++below;
    }
    return float(below % 2 == 1 ? -nearest : nearest);
}

float twTargetShape::DeviationAlong(const twVec3& point, const twVec3& normal) const {
    // The normal need not be unit length, only non-zero and finite.
    const double length = Length(normal);
    if (!IsFinite(point) || !IsFinite(normal) || !(length > 0) || triangles_.empty())
        return std::numeric_limits<float>::quiet_NaN();
    // A frame whose third axis is the normal: the line through the point becomes the vertical line
    // through the origin, which the crossing test takes watertight (a shared edge counts once).
    const twVec3 n = normal * (1 / length);
    // The helper axis is chosen away from n so the cross product cannot vanish. Together u, v and
    // n form an orthonormal frame.
    const twVec3 u = Normalized(Cross(std::fabs(n.x) < 0.9 ? twVec3{1, 0, 0} : twVec3{0, 1, 0}, n));
    const twVec3 v = Cross(n, u);
    std::vector<float> heights;
    for (const Triangle& triangle : triangles_) {
        std::array<twVec3, 3> local;
        for (std::size_t k = 0; k < 3; ++k) {
            const twVec3 r = triangle.p[k] - point;
            local[k] = {Dot(r, u), Dot(r, v), Dot(r, n)};
        }
        double height = 0;
        // Each local height is a signed distance along n from the point, so the query below
        // compares against 0.
        if (Cross(local, 0, 0, height))
            heights.push_back(float(height));
    }
    return AlongColumn(heights.data(), heights.size(), 0.0);
}

// Corners outside the grid count as outside the target.
bool twTargetShape::InsideTarget(const CornerTable& table, std::int32_t a, std::int32_t b, double z) const {
    if (a < 0 || b < 0 || a > table.grid.nx || b > table.grid.ny)
        return false;
    const std::size_t c = std::size_t(table.Corner(a, b));
    std::size_t below = 0;
    for (std::uint32_t k = table.start[c]; k < table.start[c + 1]; ++k)
        if (table.heights[k] < z)
            ++below;
    return below % 2 == 1;
}

float twTargetShape::Deviation(const twGridInfo& grid, const twVec3& point, const twVec3& normal) {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    if (!IsFinite(point) || triangles_.empty() || !(grid.spacing > 0))
        return kNaN;
    // Fractional corner coordinates. With origin 0 and spacing 0.5, x = 1.0002 gives fa = 2.0004,
    // which rounds to corner 2 and is on it within 1e-3.
    const double fa = (point.x - grid.originX) / grid.spacing;
    const double fb = (point.y - grid.originY) / grid.spacing;
    const double ra = std::round(fa);
    const double rb = std::round(fb);
    const bool inGrid = ra >= 0 && rb >= 0 && ra <= grid.nx && rb <= grid.ny;
    const bool onCorner = inGrid && std::fabs(fa - ra) < 1e-3 && std::fabs(fb - rb) < 1e-3;
    // Faces within 60 degrees of vertical are measured along the column. A NaN normal.z also takes
    // this branch.
    if (!(std::fabs(normal.z) < 0.5)) {
        // Only a point on a corner can use the cached table. Any other point queries the bins
        // through scratch_.
        if (onCorner) {
            const CornerTable& table = Corners(grid);
            const std::size_t c = std::size_t(table.Corner(std::int32_t(ra), std::int32_t(rb)));
            return AlongColumn(table.heights.data() + table.start[c], table.start[c + 1] - table.start[c],
                               point.z);
        }
        Crossings(point.x, point.y, scratch_);
        return AlongColumn(scratch_.data(), scratch_.size(), point.z);
    }
    // Walls snap to the nearest corner, so they need that corner to lie in the grid.
    if (!inGrid)
        return kNaN;
    // A wall: walk from its corner across the columns, outwards when the wall lies inside the
    // target (the target's wall is farther out) and inwards when it lies outside, to the corner
    // where that changes; the target's wall lies between that corner and the one before.
    const CornerTable& table = Corners(grid);
    const std::int32_t a = std::int32_t(ra);
    const std::int32_t b = std::int32_t(rb);
    // The walk follows whichever horizontal component of the normal is larger.
    const bool alongX = std::fabs(normal.x) >= std::fabs(normal.y);
    const int outward = (alongX ? normal.x : normal.y) >= 0 ? 1 : -1;
    const bool inside = InsideTarget(table, a, b, point.z);
    const int step = inside ? outward : -outward;
    for (int k = 1; k <= kWallCells; ++k) {
        const std::int32_t ca = alongX ? a + k * step : a;
        const std::int32_t cb = alongX ? b : b + k * step;
        if (ca < 0 || cb < 0 || ca > grid.nx || cb > grid.ny)
            break;
        if (InsideTarget(table, ca, cb, point.z) != inside) {
            // The crossing lies between the last corner that agreed and this one, so half a cell
            // back is reported. With spacing 0.1, a change at k = 3 from inside gives -0.25.
            const double d = (k - 0.5) * grid.spacing;
            return float(inside ? -d : d);
        }
    }
    // No change was found within 64 cells or before the grid edge, so the result is capped at 64
    // spacings.
    const double d = kWallCells * grid.spacing;
    return float(inside ? -d : d);
}

} // namespace Vornal
