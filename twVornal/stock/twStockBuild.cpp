/*
 * Builds the initial material of a stock field from a box, a cylinder or a triangle mesh placed by
 * a rigid transform. GeometryExtent checks the geometry and bounds it, GridOver sizes the column
 * grid over that box and CheckGridSize refuses a grid that would exceed MemoryLimit. FillDexel
 * then fills columns: analytically for boxes and cylinders, and by casting one vertical ray per
 * column through a triangle soup for meshes. FillRevolved fills the slices of a turning field, and
 * RevolvedToDexel turns such a field into a multi-dexel one. All material goes in through
 * WriteColumn, and the fills read the grid and minThickness already set on the field.
 */
#include "stock/twStockBuild.h"

#include "cadcam/twMesh.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <sstream>
#include <unistd.h>

namespace Vornal::build {
namespace {

// Every refusal of the geometry goes through here as twStockError::BadGeometry, with the reason
// wrapped into one sentence ending in a full stop.
[[noreturn]] void RefuseGeometry(const std::string& why) {
    throw twStockError(twStockError::BadGeometry, "The workpiece geometry is refused: " + why + ".");
}

// A mesh whose unit code is 2 has every coordinate multiplied by 25.4 before it is placed; any
// other code leaves coordinates as they are.
double MeshScale(const cadcam::twTMesh<float>& mesh) {
    return mesh.GetUnits() == 2 ? 25.4 : 1.0;
}

// A triangle soup in the workpiece frame.
struct Soup {
    // May hold points that no triangle names; the extent and ray code visit points only through
    // the triangles, so such points never count.
    std::vector<twVec3> points;
    std::vector<std::array<std::uint32_t, 3>> triangles;
};

// Scales each mesh point, places it with the transform and keeps the triangle indices as they are,
// so index k of the soup is point k of the mesh.
Soup MeshSoup(const cadcam::twTMesh<float>& mesh, const twRigidTransform& transform) {
    Soup soup;
    const double scale = MeshScale(mesh);
    soup.points.reserve(mesh.GetPointCount());
    for (const auto& p : mesh.GetPoints())
        soup.points.push_back(transform.Apply({p.x * scale, p.y * scale, p.z * scale}));
    for (const auto& t : mesh.GetTriangles()) {
        // An index past the point list would read out of range later in every ray pass, so the
        // whole mesh is refused here.
        if (t.indices[0] >= soup.points.size() || t.indices[1] >= soup.points.size() ||
            t.indices[2] >= soup.points.size())
            RefuseGeometry("a triangle of the mesh names a point it does not have");
        soup.triangles.push_back(t.indices);
    }
    return soup;
}

// Box and cylinder as triangles, for the few places that treat every geometry alike.
Soup GeometrySoup(const twStockGeometry& geometry, const twRigidTransform& transform) {
    if (const auto* mesh = std::get_if<twStockMesh>(&geometry))
        return MeshSoup(*mesh->mesh, transform);
    Soup soup;
    if (const auto* box = std::get_if<twStockBox>(&geometry)) {
        // Bit 0 of k picks the X side, bit 1 the Y side and bit 2 the Z side: corner 5 (binary
        // 101) is (max.x, min.y, max.z).
        for (int k = 0; k < 8; ++k)
            soup.points.push_back(
                transform.Apply({k & 1 ? box->max.x : box->min.x, k & 2 ? box->max.y : box->min.y,
                                 k & 4 ? box->max.z : box->min.z}));
        // Each row is one quad face given by four corners in order around its edge; it is split
        // into two triangles along the diagonal from its first corner.
        const std::uint32_t faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                           {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
        for (const auto& f : faces) {
            soup.triangles.push_back({f[0], f[1], f[2]});
            soup.triangles.push_back({f[0], f[2], f[3]});
        }
        return soup;
    }
    const auto& cylinder = std::get<twStockCylinder>(geometry);
    // e1 and e2 span the plane across the axis; the helper is any vector not close to parallel
    // with the axis, so the cross product cannot collapse to zero.
    const twVec3 a = Normalized(cylinder.axis);
    const twVec3 helper = std::fabs(a.x) < 0.9 ? twVec3{1, 0, 0} : twVec3{0, 1, 0};
    const twVec3 e1 = Normalized(Cross(a, helper));
    const twVec3 e2 = Cross(a, e1);
    // Points 0..255 form the base ring and 256..511 the top ring; RevolvedExtent's cos(pi / 256)
    // correction depends on this count.
    constexpr int n = 256;
    for (int end = 0; end < 2; ++end)
        for (int k = 0; k < n; ++k) {
            const double angle = 2 * std::numbers::pi * k / n;
            soup.points.push_back(
                transform.Apply(cylinder.base + a * (end * cylinder.height) +
                                (e1 * std::cos(angle) + e2 * std::sin(angle)) * cylinder.radius));
        }
    // Each step around the ring adds two side triangles joining the rings, and cap triangles
    // fanned from points 0 and n.
    for (std::uint32_t k = 0; k < n; ++k) {
        const std::uint32_t next = (k + 1) % n;
        soup.triangles.push_back({k, next, n + next});
        soup.triangles.push_back({k, n + next, n + k});
        // Skipping the steps where k or next is 0 leaves out the fan triangles that would repeat
        // point 0, giving n - 2 triangles for each cap.
        if (k > 0 && next > 0) {
            soup.triangles.push_back({0, next, k});
            soup.triangles.push_back({n, n + k, n + next});
        }
    }
    return soup;
}

// Refuses NaN or infinite coordinates before any extent or grid size is computed from them.
void CheckPoint(const twVec3& p) {
    if (!IsFinite(p))
        RefuseGeometry("a coordinate is not a finite number");
}

twStockCylinder Upright(twStockCylinder c) {
    // A negative height runs down the axis: the same solid from the other end.
    if (c.height < 0) {
        // With base z = 10, axis +Z and height -4 the base moves to z = 6 and the height becomes
        // 4: the same span, the axis direction unchanged.
        c.base = c.base + Normalized(c.axis) * c.height;
        c.height = -c.height;
    }
    return c;
}

// The heights of a vertical line at (x, y) inside a cylinder of the workpiece frame.
bool LineInCylinder(const twVec3& base, const twVec3& a, double radius, double height, double x, double y,
                    double& lo, double& hi) {
    // The line is (x, y, base.z + u); sb is the line's axial coordinate at u = 0 and q its squared
    // offset from the base across Z, so the axial coordinate grows as sb + u a.z.
    const double dx = x - base.x;
    const double dy = y - base.y;
    const double sb = dx * a.x + dy * a.y;
    const double q = dx * dx + dy * dy;
    double u0 = -std::numeric_limits<double>::infinity();
    double u1 = -u0;
    // The axial coordinate must stay in [0, height], which bounds u; an axis lying flat has an
    // axial coordinate that u does not change, so the line is either wholly within the ends or
    // misses.
    if (std::fabs(a.z) > 1e-12) {
        u0 = (0 - sb) / a.z;
        u1 = (height - sb) / a.z;
        if (u0 > u1)
            std::swap(u0, u1);
    } else if (sb < 0 || sb > height) {
        return false;
    }
    // Squared distance from the axis as a quadratic in u, A u^2 + B u + C, where C already
    // subtracts radius^2, so material is where the quadratic is at most zero.
    const double A = 1 - a.z * a.z;
    const double B = -2 * sb * a.z;
    const double C = q - sb * sb - radius * radius;
    // An upright axis makes the distance constant: the line is inside when C <= 0 and then only
    // the end caps bound it. For base z 5, height 10 and axis +Z this gives lo 5, hi 15.
    if (A < 1e-12) {
        if (C > 0)
            return false;
    } else {
        const double disc = B * B - 4 * A * C;
        if (disc < 0)
            return false;
        const double root = std::sqrt(disc);
        u0 = std::max(u0, (-B - root) / (2 * A));
        u1 = std::min(u1, (-B + root) / (2 * A));
    }
    // The negated comparison also rejects NaN; infinite bounds cannot reach a caller as heights.
    if (!(u0 <= u1) || !std::isfinite(u0) || !std::isfinite(u1))
        return false;
    lo = base.z + u0;
    hi = base.z + u1;
    return true;
}

// The heights of a vertical line at (x, y) inside a box placed by the transform.
bool LineInBox(const twStockBox& box, const twRigidTransform& inverse, double x, double y, double& lo,
               double& hi) {
    // Works in the box's own frame; because the inverse is rigid and the line starts at z = 0 with
    // a unit direction, the slab parameter t equals the world height.
    const twVec3 o = inverse.Apply({x, y, 0});
    const twVec3 d = inverse.ApplyToVector({0, 0, 1});
    double t0 = -std::numeric_limits<double>::infinity();
    double t1 = -t0;
    const double os[3] = {o.x, o.y, o.z};
    const double ds[3] = {d.x, d.y, d.z};
    const double mins[3] = {box.min.x, box.min.y, box.min.z};
    const double maxs[3] = {box.max.x, box.max.y, box.max.z};
    // Slab test: each axis narrows [t0, t1] to where the line is between the box's planes; a
    // direction nearly parallel to a plane keeps the line whole or rejects it outright.
    for (int k = 0; k < 3; ++k) {
        if (std::fabs(ds[k]) < 1e-15) {
            if (os[k] < mins[k] || os[k] > maxs[k])
                return false;
            continue;
        }
        double a = (mins[k] - os[k]) / ds[k];
        double b = (maxs[k] - os[k]) / ds[k];
        if (a > b)
            std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
    }
    // An empty or NaN range means the column misses the box.
    if (!(t0 <= t1))
        return false;
    lo = t0;
    hi = t1;
    return true;
}

void WriteColumn(twStockField& field, std::int32_t i, std::int32_t j, const twInterval* v, std::size_t n) {
    // Resolves the column's tile and its place in that tile, then writes n intervals there; n = 0
    // empties the column.
    twStockTile& tile = field.WritableTile(field.TileIndex(i, j));
    field.WriteLocal(tile, field.LocalIndex(i, j), v, n);
}

// Drops slivers and, for a height field, joins what remains into one interval.
std::size_t Settle(twStockField& field, std::vector<twInterval>& v, std::uint64_t& filled) {
    // Compacts in place, keeping the order, the intervals at least minThickness thick.
    std::size_t n = 0;
    for (const twInterval& c : v)
        if (c.hi - c.lo >= field.minThickness)
            v[n++] = c;
    v.resize(n);
    // A height field keeps one interval per column, so [0, 2] and [5, 9] become [0, 9], filling
    // the gap, and the column counts towards the hanging-material warning.
    if (field.IsHeightField() && n > 1) {
        v = {{v.front().lo, v.back().hi}};
        ++filled;
    }
    return v.size();
}

void HangingWarning(std::uint64_t filled, std::vector<twStockWarning>* warnings) {
    // Emits nothing when no column was filled or no warnings list was given.
    if (filled && warnings)
        warnings->push_back(
            {twStockWarning::Kind::HangingMaterial,
             std::to_string(filled) +
                 " columns of the stock hold material above a gap; the 3-axis model fills the gaps."});
}

// ------------------------------------------------------------------------------------------------
// Mesh stock by casting each column's ray: crossings counted even-odd, with a tie rule that counts a
// ray through an edge or a vertex shared by triangles exactly once.

struct Crossing {
    // Float height, the precision the column intervals are stored in.
    float z;
    // +1 where the surface faces up (a ray going up leaves the solid), -1 where it faces down.
    std::int8_t facing;
};

inline double Orient(double ax, double ay, double bx, double by, double px, double py) {
    // Twice the signed area of triangle a, b, p: positive when p lies left of the line from a to
    // b.
    return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
}

// A point on an edge belongs to the triangle on one side only: the side decided by the edge's
// direction (turned by the triangle's orientation), the same rule rasterisers use.
inline bool OwnsEdge(double ax, double ay, double bx, double by, double sign) {
    // Multiplying by the orientation sign makes the rule the same for triangles wound either way,
    // so two triangles sharing an edge always pick opposite sides.
    const double dx = (bx - ax) * sign;
    const double dy = (by - ay) * sign;
    return dy < 0 || (dy == 0 && dx > 0);
}

void FillFromMesh(twStockField& field, const Soup& soup, std::vector<twStockWarning>* warnings) {
    // Columns are indexed j * nx + i, and a triangle covers a column when the column's centre
    // falls in its XY projection.
    const twGridInfo& g = field.Grid();
    const std::size_t columns = std::size_t(g.nx) * std::size_t(g.ny);
    // One slot more than the columns: after the prefix sum count[c] is where column c's crossings
    // begin and count[c + 1] where they end.
    std::vector<std::uint32_t> count(columns + 1, 0);
    auto forCovered = [&](auto&& fn) {
        for (const auto& t : soup.triangles) {
            const twVec3& a = soup.points[t[0]];
            const twVec3& b = soup.points[t[1]];
            const twVec3& c = soup.points[t[2]];
            // A triangle standing vertical, or with non-finite corners, has no XY area and no ray
            // crosses it.
            const double area = Orient(a.x, a.y, b.x, b.y, c.x, c.y);
            if (area == 0 || !std::isfinite(area))
                continue;
            const double sign = area > 0 ? 1.0 : -1.0;
            const double xLo = std::min({a.x, b.x, c.x});
            const double xHi = std::max({a.x, b.x, c.x});
            const double yLo = std::min({a.y, b.y, c.y});
            const double yHi = std::max({a.y, b.y, c.y});
            // Only columns whose centre lies within the triangle's XY box: with origin 0, spacing
            // 1 and xLo 2.3, ceil(2.3 - 0.5) = 2, whose centre 2.5 is the first at or above 2.3.
            const std::int32_t i0 =
                std::int32_t(std::max(0.0, std::ceil((xLo - g.originX) / g.spacing - 0.5)));
            const std::int32_t i1 =
                std::int32_t(std::min(double(g.nx - 1), std::floor((xHi - g.originX) / g.spacing - 0.5)));
            const std::int32_t j0 =
                std::int32_t(std::max(0.0, std::ceil((yLo - g.originY) / g.spacing - 0.5)));
            const std::int32_t j1 =
                std::int32_t(std::min(double(g.ny - 1), std::floor((yHi - g.originY) / g.spacing - 0.5)));
            for (std::int32_t j = j0; j <= j1; ++j) {
                const double py = g.CentreY(j);
                for (std::int32_t i = i0; i <= i1; ++i) {
                    const double px = g.CentreX(i);
                    // Edge functions scaled by the sign, so a centre inside the triangle gives
                    // three non-negative weights whatever the winding.
                    const double w0 = Orient(b.x, b.y, c.x, c.y, px, py) * sign;
                    const double w1 = Orient(c.x, c.y, a.x, a.y, px, py) * sign;
                    const double w2 = Orient(a.x, a.y, b.x, b.y, px, py) * sign;
                    if (w0 < 0 || w1 < 0 || w2 < 0)
                        continue;
                    // A centre exactly on an edge counts only for the triangle that owns that
                    // edge, so a ray through a shared edge or vertex is counted once.
                    if ((w0 == 0 && !OwnsEdge(b.x, b.y, c.x, c.y, sign)) ||
                        (w1 == 0 && !OwnsEdge(c.x, c.y, a.x, a.y, sign)) ||
                        (w2 == 0 && !OwnsEdge(a.x, a.y, b.x, b.y, sign)))
                        continue;
                    const double sum = w0 + w1 + w2;
                    // The weights are barycentric coordinates times the area, so dividing by their
                    // sum gives the height of the triangle over the centre.
                    const double z = (w0 * a.z + w1 * b.z + w2 * c.z) / sum;
                    fn(std::size_t(j) * std::size_t(g.nx) + std::size_t(i), z, area > 0 ? 1 : -1);
                }
            }
        }
    };
    // First pass counts crossings per column; the second pass below walks the same triangles in
    // the same order to place them.
    forCovered([&](std::size_t column, double, int) { ++count[column + 1]; });
    // Exclusive prefix sum: counts 3, 0, 2 for three columns become offsets 0, 3, 3, 5.
    for (std::size_t k = 1; k <= columns; ++k)
        count[k] += count[k - 1];
    std::vector<Crossing> crossings(count[columns]);
    {
        // Next free slot per column, starting at each column's offset.
        std::vector<std::uint32_t> fill(count.begin(), count.end() - 1);
        forCovered([&](std::size_t column, double z, int facing) {
            crossings[fill[column]++] = {float(z), std::int8_t(facing)};
        });
    }
    // Heights of the mesh's extent, used to close columns that pass through a hole.
    float zLow = std::numeric_limits<float>::infinity();
    float zHigh = -zLow;
    for (const auto& t : soup.triangles)
        for (std::uint32_t k : t) {
            zLow = std::min(zLow, float(soup.points[k].z));
            zHigh = std::max(zHigh, float(soup.points[k].z));
        }
    std::vector<float> heights;
    std::uint64_t open = 0;
    std::uint64_t flipped = 0;
    std::uint64_t filled = 0;
    bool any = false;
    std::vector<twInterval> intervals;
    for (std::int32_t j = 0; j < g.ny; ++j)
        for (std::int32_t i = 0; i < g.nx; ++i) {
            const std::size_t column = std::size_t(j) * std::size_t(g.nx) + std::size_t(i);
            // The column's crossings, a slice of the flat array; columns no triangle covers keep
            // their material as the field already holds it.
            Crossing* begin = crossings.data() + count[column];
            Crossing* end = crossings.data() + count[column + 1];
            if (begin == end)
                continue;
            // Pairs below rely on the crossings sorted from the lowest height.
            std::sort(begin, end, [](const Crossing& x, const Crossing& y) { return x.z < y.z; });
            std::size_t n = std::size_t(end - begin);
            // A ray through a hole has an odd count: the crossing left without a partner is the
            // one the orientations point to, and it pairs with the mesh's extent on its open side
            // (a box missing a triangle of its lid still gives the box).
            Crossing* first = begin;
            float below = 0;
            float above = 0;
            bool addBelow = false;
            bool addAbove = false;
            // An odd count cannot pair off; a lowest crossing facing up means the ray starts
            // inside the solid, so the mesh's lowest height is added below, otherwise its highest
            // is added above.
            if (n % 2) {
                ++open;
                if (begin->facing > 0) {
                    addBelow = true;
                    below = zLow;
                } else {
                    addAbove = true;
                    above = zHigh;
                }
            }
            std::vector<float>& z = heights;
            z.clear();
            if (addBelow)
                z.push_back(below);
            bool wrong = false;
            // With the added low end counted, even positions should enter the solid (facing down)
            // and odd ones leave it; any mismatch marks the column as having flipped triangles.
            for (std::size_t k = 0; k < n; ++k) {
                const std::size_t parity = (k + (addBelow ? 1 : 0)) % 2;
                wrong = wrong || (parity == 0 ? first[k].facing > 0 : first[k].facing < 0);
                z.push_back(first[k].z);
            }
            if (addAbove)
                z.push_back(above);
            intervals.clear();
            // Consecutive heights pair into intervals; a pair of equal heights gives nothing.
            for (std::size_t k = 0; k + 1 < z.size(); k += 2)
                if (z[k + 1] > z[k])
                    intervals.push_back({z[k], z[k + 1]});
            flipped += wrong;
            // Columns left empty after Settle are not written.
            if (Settle(field, intervals, filled)) {
                any = true;
                WriteColumn(field, i, j, intervals.data(), intervals.size());
            }
        }
    // The column counts are kept whether or not warnings are asked for; only their reporting
    // depends on the list.
    if (!warnings)
        return;
    if (open)
        warnings->push_back({twStockWarning::Kind::OpenMesh,
                             "The stock mesh is not closed: " + std::to_string(open) +
                                 " columns pass through holes and are closed at the mesh's extent."});
    if (flipped)
        warnings->push_back({twStockWarning::Kind::FlippedTriangles,
                             "The stock mesh has flipped triangles: they disagree with the solid in " +
                                 std::to_string(flipped) + " columns."});
    if (!any)
        warnings->push_back(
            {twStockWarning::Kind::NoVolume, "The stock mesh encloses no volume; the stock is empty."});
    HangingWarning(filled, warnings);
}

} // namespace

// A requested limit of zero means a quarter of the physical memory, or 2^31 bytes when the system
// cannot report it.
std::uint64_t MemoryLimit(std::uint64_t requested) {
    if (requested)
        return requested;
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long size = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || size <= 0)
        return std::uint64_t(1) << 31;
    return std::uint64_t(pages) * std::uint64_t(size) / 4;
}

void CheckGridSize(double nx, double ny, double spacing, std::uint64_t memoryLimit) {
    // Storage is counted in whole tiles of 32 x 32 columns, so a 100 x 50 grid takes ceil(100 /
    // 32) * ceil(50 / 32) = 4 * 2 = 8 tiles, priced as 8192 columns.
    const double tiles = std::ceil(nx / 32) * std::ceil(ny / 32);
    const double bytes = tiles * 1024.0 * double(twStock::BytesForColumns(1));
    // Counts of up to 2^30 columns a side are accepted; doubles keep the check meaningful even for
    // sizes that would overflow integers.
    if (nx <= 1 << 30 && ny <= 1 << 30 && bytes <= double(memoryLimit))
        return;
    std::ostringstream text;
    text.precision(6);
    // Far beyond any memory the figure no longer fits a whole number: it is written as it is.
    const double megabytes = std::ceil(bytes / 1048576.0);
    text << "The stock grid of " << nx << " x " << ny << " columns at a resolution of " << spacing
         << " mm would need ";
    if (megabytes < 1e15)
        text << std::uint64_t(megabytes);
    else
        text << megabytes;
    text << " MB, more than the " << memoryLimit / 1048576
         << " MB allowed (a quarter of the memory); choose a coarser accuracy.";
    throw twStockError(twStockError::GridTooLarge, text.str());
}

double CellsAcross(double side, double spacing) {
    // Cell k holds material when its centre (k + 0.5) spacing lies within the side: a side a whole
    // number of spacings long gets that many cells however it was rounded (a float precision, a
    // side that went through the workpiece's transform), and a cell whose centre would lie on the
    // side's end or beyond is left out.
    const double n = side / spacing;
    // Side 10.3 at spacing 1 gives ceil(9.8) = 10 cells, the last centred at 9.5; side 10 gives
    // 10, since the tiny tolerance keeps 9.5 from rounding up; any side gives at least one cell.
    return std::max(1.0, std::ceil(n - 0.5 - 1e-9 * n));
}

twGridInfo GridOver(const twBox3& box, double spacing, std::uint64_t memoryLimit) {
    // Checks the size before narrowing to int32, so a refused grid never reaches the cast; the
    // origin is the box's lower corner in X and Y.
    const double nx = CellsAcross(box.max.x - box.min.x, spacing);
    const double ny = CellsAcross(box.max.y - box.min.y, spacing);
    CheckGridSize(nx, ny, spacing, memoryLimit);
    twGridInfo g;
    g.nx = std::int32_t(nx);
    g.ny = std::int32_t(ny);
    g.originX = box.min.x;
    g.originY = box.min.y;
    g.spacing = spacing;
    return g;
}

// Validates the geometry first, then returns its placed box; every refusal throws, so a returned
// extent has width in X and Y.
twBox3 GeometryExtent(const twStockGeometry& geometry, const twRigidTransform& transform) {
    twBox3 extent;
    if (const auto* box = std::get_if<twStockBox>(&geometry)) {
        CheckPoint(box->min);
        CheckPoint(box->max);
        if (!(box->min.x < box->max.x && box->min.y < box->max.y && box->min.z < box->max.z))
            RefuseGeometry("the box is empty (its minimum is not below its maximum on every axis)");
    } else if (const auto* cylinder = std::get_if<twStockCylinder>(&geometry)) {
        CheckPoint(cylinder->base);
        CheckPoint(cylinder->axis);
        if (!std::isfinite(cylinder->radius) || !(cylinder->radius > 0))
            RefuseGeometry("the cylinder's radius is not positive");
        if (!std::isfinite(cylinder->height) || cylinder->height == 0)
            RefuseGeometry("the cylinder has no height");
        if (!(Length(cylinder->axis) > 0))
            RefuseGeometry("the cylinder has no axis");
    } else {
        const auto& mesh = std::get<twStockMesh>(geometry);
        if (!mesh.mesh || mesh.mesh->GetTriangleCount() == 0)
            RefuseGeometry("the mesh has no triangles");
    }
    // The cylinder's box comes from its two end discs, without the 256-sided soup, so its extent
    // is exact.
    if (const auto* cylinder = std::get_if<twStockCylinder>(&geometry)) {
        const twStockCylinder c = Upright(*cylinder);
        const twVec3 a = Normalized(transform.ApplyToVector(c.axis));
        const twVec3 b0 = transform.Apply(c.base);
        const twVec3 b1 = b0 + a * c.height;
        // A disc of radius r with unit normal a reaches r * sqrt(1 - a_k^2) along axis k: for an
        // axis along Z the disc spans r in X and Y and nothing in Z.
        const twVec3 e{c.radius * std::sqrt(std::max(0.0, 1 - a.x * a.x)),
                       c.radius * std::sqrt(std::max(0.0, 1 - a.y * a.y)),
                       c.radius * std::sqrt(std::max(0.0, 1 - a.z * a.z))};
        for (const twVec3& p : {b0, b1}) {
            extent.Extend(p - e);
            extent.Extend(p + e);
        }
        return extent;
    }
    // Boxes and meshes are bounded through their placed soup; each referenced point is checked for
    // finiteness on the way.
    const auto soupExtent = [&](const twRigidTransform& placement) {
        const Soup soup = GeometrySoup(geometry, placement);
        twBox3 box;
        for (const auto& t : soup.triangles)
            for (std::uint32_t k : t) {
                CheckPoint(soup.points[k]);
                box.Extend(soup.points[k]);
            }
        return box;
    };
    const auto flat = [](const twBox3& box) {
        return box.IsEmpty() || !(box.max.x > box.min.x) || !(box.max.y > box.min.y);
    };
    // A flat extent is told apart by placing the shape again without its translation: if that has
    // width, the offset alone made the sides round together.
    extent = soupExtent(transform);
    if (flat(extent)) {
        // A shape that has an extent turned but not moved lost it to the size of the offset: beside
        // coordinates that large its sides round to one value.
        twRigidTransform turned = transform;
        turned.translation = {};
        if (!flat(soupExtent(turned))) {
            std::ostringstream text;
            text.precision(6);
            text << "its offset (" << transform.translation.x << ", " << transform.translation.y << ", "
                 << transform.translation.z
                 << ") is so large that the coordinates of the placed stock cannot tell its sides apart";
            RefuseGeometry(text.str());
        }
        RefuseGeometry("the mesh has no extent in X and Y");
    }
    return extent;
}

void FillDexel(twStockField& field, const twStockGeometry& geometry, const twRigidTransform& transform,
               std::vector<twStockWarning>* warnings) {
    const twGridInfo& g = field.Grid();
    if (const auto* box = std::get_if<twStockBox>(&geometry)) {
        const twRigidTransform inverse = transform.Inverse();
        if (transform.rotation == twQuat{}) {
            // Every column inside gets one shared tile; only tiles at the border are written.
            const twVec3 lo = box->min + transform.translation;
            const twVec3 hi = box->max + transform.translation;
            field.Reset(field.Kind(), g, {}, {float(lo.z), float(hi.z)});
            for (std::int32_t j = 0; j < g.ny; ++j)
                for (std::int32_t i = 0; i < g.nx; ++i) {
                    const double x = g.CentreX(i);
                    const double y = g.CentreY(j);
                    if (x < lo.x || x > hi.x || y < lo.y || y > hi.y)
                        WriteColumn(field, i, j, nullptr, 0);
                }
            return;
        }
        for (std::int32_t j = 0; j < g.ny; ++j)
            for (std::int32_t i = 0; i < g.nx; ++i) {
                double a;
                double b;
                if (LineInBox(*box, inverse, g.CentreX(i), g.CentreY(j), a, b)) {
                    const twInterval v{float(a), float(b)};
                    WriteColumn(field, i, j, &v, 1);
                }
            }
        return;
    }
    if (const auto* cylinder = std::get_if<twStockCylinder>(&geometry)) {
        const twStockCylinder c = Upright(*cylinder);
        const twVec3 base = transform.Apply(c.base);
        const twVec3 axis = Normalized(transform.ApplyToVector(c.axis));
        for (std::int32_t j = 0; j < g.ny; ++j)
            for (std::int32_t i = 0; i < g.nx; ++i) {
                double a;
                double b;
                if (LineInCylinder(base, axis, c.radius, c.height, g.CentreX(i), g.CentreY(j), a, b) &&
                    b - a >= field.minThickness) {
                    const twInterval v{float(a), float(b)};
                    WriteColumn(field, i, j, &v, 1);
                }
            }
        return;
    }
    FillFromMesh(field, GeometrySoup(geometry, transform), warnings);
}

void RevolvedExtent(const twStockGeometry& geometry, const twRigidTransform& transform,
                    const twTurningAxis& axis, double& axialLo, double& axialHi, double& radius) {
    // Called for its checks and refusals only; the box it returns is not used.
    GeometryExtent(geometry, transform);
    const Soup soup = GeometrySoup(geometry, transform);
    axialLo = std::numeric_limits<double>::infinity();
    axialHi = -axialLo;
    radius = 0;
    // For each referenced point: its axial coordinate, and its distance from the axis as the
    // radius.
    for (const auto& t : soup.triangles)
        for (std::uint32_t k : t) {
            const twVec3 w = soup.points[k] - axis.origin;
            const double a = Dot(w, axis.direction);
            axialLo = std::min(axialLo, a);
            axialHi = std::max(axialHi, a);
            radius = std::max(radius, Length(w - axis.direction * a));
        }
    // The soup's 256-gon has its corners on the circle, but an off-axis circle can reach farther
    // than any corner; dividing by cos(pi / 256) scales the polygon out until it covers the
    // circle, so radius 50 becomes about 50.0038.
    if (const auto* cylinder = std::get_if<twStockCylinder>(&geometry)) {
        // The polygon of the soup lies inside the circle; its corners fall short of the radius.
        radius /= std::cos(std::numbers::pi / 256);
        (void)cylinder;
    }
    // Also catches NaN, since the comparisons are negated.
    if (!(axialHi > axialLo) || !(radius > 0))
        RefuseGeometry("it has no extent along or about the turning axis");
}

void FillRevolved(twStockField& field, const twStockGeometry& geometry, const twRigidTransform& transform,
                  std::vector<twStockWarning>* warnings) {
    const twGridInfo& g = field.Grid();
    // Slices run along the axis as the grid's i, with j always 0; each slice's material is a range
    // of radii.
    const twTurningAxis& axis = field.state.axis;
    if (const auto* cylinder = std::get_if<twStockCylinder>(&geometry)) {
        const twStockCylinder c = Upright(*cylinder);
        const twVec3 base = transform.Apply(c.base);
        const twVec3 a = Normalized(transform.ApplyToVector(c.axis));
        const twVec3 w = base - axis.origin;
        const double along = Dot(w, axis.direction);
        const double off = Length(w - axis.direction * along);
        // Only a cylinder whose axis is parallel to the turning axis, in either direction, and
        // whose base lies on it is filled exactly.
        if (std::fabs(std::fabs(Dot(a, axis.direction)) - 1) < 1e-12 && off < 1e-9) {
            // A bar on the axis: exact.
            const double s0 = Dot(a, axis.direction) > 0 ? along : along - c.height;
            const double s1 = s0 + c.height;
            // A slice holds the full disc [0, radius] when its centre lies within the bar's axial
            // span.
            for (std::int32_t i = 0; i < g.nx; ++i) {
                const double x = g.CentreX(i);
                if (x >= s0 && x <= s1) {
                    const twInterval v{0.0f, float(c.radius)};
                    WriteColumn(field, i, 0, &v, 1);
                }
            }
            return;
        }
    }
    // Anything else turns into the solid its rotation sweeps: per slice, the section's farthest
    // point, and its nearest where the section leaves the axis free.
    const Soup soup = GeometrySoup(geometry, transform);
    // e1 and e2 span the slice's plane, the same construction as the cylinder soup's frame.
    const twVec3 d = axis.direction;
    const twVec3 helper = std::fabs(d.x) < 0.9 ? twVec3{1, 0, 0} : twVec3{0, 1, 0};
    const twVec3 e1 = Normalized(Cross(d, helper));
    const twVec3 e2 = Cross(d, e1);
    // Each slice is cut by every triangle at its centre plane, so the work grows with slices times
    // triangles.
    for (std::int32_t i = 0; i < g.nx; ++i) {
        const double x = g.CentreX(i);
        double far = 0;
        double near = std::numeric_limits<double>::infinity();
        int crossings = 0;
        bool cut = false;
        for (const auto& t : soup.triangles) {
            double a[3];
            twVec3 p[3];
            for (int k = 0; k < 3; ++k) {
                p[k] = soup.points[t[std::size_t(k)]] - axis.origin;
                a[k] = Dot(p[k], d) - x;
            }
            // The section of the triangle in the slice's plane: a segment.
            twVec3 ends[2];
            int n = 0;
            // A corner exactly on the plane counts as being on the positive side; edges whose ends
            // change side give the section's two endpoints, and a triangle on one side gives none.
            for (int k = 0; k < 3 && n < 2; ++k) {
                const int m = (k + 1) % 3;
                if ((a[k] < 0) != (a[m] < 0)) {
                    const double s = a[k] / (a[k] - a[m]);
                    ends[n++] = p[k] + (p[m] - p[k]) * s;
                }
            }
            if (n < 2)
                continue;
            cut = true;
            const double u0 = Dot(ends[0], e1), v0 = Dot(ends[0], e2);
            const double u1 = Dot(ends[1], e1), v1 = Dot(ends[1], e2);
            // The farthest point of a segment from the axis is one of its ends, since distance is
            // convex along it.
            far = std::max({far, std::hypot(u0, v0), std::hypot(u1, v1)});
            // Nearest point of the segment to the axis.
            const double du = u1 - u0, dv = v1 - v0;
            const double len2 = du * du + dv * dv;
            // Projects the axis point onto the segment, clamped to its ends; a segment of zero
            // length uses its first end.
            const double s = len2 > 0 ? std::clamp(-(u0 * du + v0 * dv) / len2, 0.0, 1.0) : 0.0;
            near = std::min(near, std::hypot(u0 + du * s, v0 + dv * s));
            // Does the section enclose the axis? A ray along +u counts crossings.
            if ((v0 > 0) != (v1 > 0)) {
                // Where the segment crosses the +u ray from the axis; an odd total over all
                // sections means the axis lies inside the section, as with even-odd ray casting.
                const double u = u0 + (u1 - u0) * (0 - v0) / (v1 - v0);
                if (u > 0)
                    ++crossings;
            }
        }
        if (!cut || !(far > 0))
            continue;
        // A section around the axis is solid down to radius 0; otherwise the slice is a ring from
        // the nearest section point out to the farthest.
        const double inner = crossings % 2 ? 0.0 : near;
        if (far - inner >= field.minThickness) {
            const twInterval v{float(inner), float(far)};
            WriteColumn(field, i, 0, &v, 1);
        }
    }
    // Reached by every geometry that was not an on-axis bar, boxes and off-axis cylinders
    // included.
    if (warnings)
        warnings->push_back(
            {twStockWarning::Kind::NotRotationallySymmetric,
             "The turning stock is not a bar on the turning axis; it is kept as the solid its "
             "rotation sweeps."});
}

void RevolvedToDexel(const twStockField& revolved, twStockField& dexel, std::uint64_t memoryLimit) {
    // Builds a column grid over the cylinder that the revolved material sweeps, then finds for
    // each vertical column line the heights where it lies inside some slice's ring.
    const twGridInfo& rg = revolved.Grid();
    const twTurningAxis& axis = revolved.state.axis;
    const twVec3 d = axis.direction;
    const double h = rg.spacing;
    // The material's reach: the largest radius and the axial range of non-empty slices.
    double radius = 0;
    // first and last bound the non-empty slices; first > last means the revolved stock is empty.
    std::int32_t first = rg.nx;
    std::int32_t last = -1;
    std::vector<twInterval> slice;
    for (std::int32_t i = 0; i < rg.nx; ++i) {
        revolved.Read(i, 0, slice);
        if (slice.empty())
            continue;
        radius = std::max(radius, double(slice.back().hi));
        first = std::min(first, i);
        last = std::max(last, i);
    }
    twBox3 box;
    // The box of a cylinder of the largest radius between the outer faces of the first and last
    // non-empty slices, using the same disc-reach rule as the extent.
    if (last >= first) {
        const twVec3 e{radius * std::sqrt(std::max(0.0, 1 - d.x * d.x)),
                       radius * std::sqrt(std::max(0.0, 1 - d.y * d.y)),
                       radius * std::sqrt(std::max(0.0, 1 - d.z * d.z))};
        for (double a : {rg.originX + first * h, rg.originX + (last + 1) * h}) {
            box.Extend(axis.origin + d * a - e);
            box.Extend(axis.origin + d * a + e);
        }
    } else {
        // With no material a one-cell box at the axis origin still gives the dexel field a valid
        // grid.
        box.Extend(axis.origin);
        box.Extend(axis.origin + twVec3{h, h, h});
    }
    // Throws GridTooLarge before the dexel field is reset when the swept box needs too many
    // columns.
    const twGridInfo g = GridOver(box, h, memoryLimit);
    dexel.Reset(twStockKind::MultiDexel, g, {}, kEmptyColumn);
    if (last < first)
        return;
    // Slices are read once up front, indexed by their slice number; only first..last are filled.
    std::vector<std::vector<twInterval>> slices(std::size_t(rg.nx));
    for (std::int32_t i = first; i <= last; ++i)
        revolved.Read(i, 0, slices[std::size_t(i)]);
    std::vector<std::array<double, 2>> spans;
    std::vector<twInterval> column;
    const double r2max = radius * radius;
    for (std::int32_t j = 0; j < g.ny; ++j)
        for (std::int32_t i = 0; i < g.nx; ++i) {
            // With u = z - origin.z the line's axial coordinate is ab + u d.z; C is the squared
            // distance across the axis when the axis is upright.
            const double dx = g.CentreX(i) - axis.origin.x;
            const double dy = g.CentreY(j) - axis.origin.y;
            const double ab = dx * d.x + dy * d.y;
            const double q = dx * dx + dy * dy;
            // r^2(u) = A u^2 + B u + C with u = z - origin.z; a(u) = ab + u d.z.
            const double A = 1 - d.z * d.z;
            const double B = -2 * ab * d.z;
            const double C = q - ab * ab;
            // An upright axis keeps every point of the column at one radius, so a column beyond
            // the largest radius is skipped at once.
            if (A < 1e-12 && C > r2max)
                continue;
            // The u where r^2 <= value: one interval (A >= 0).
            auto within = [&](double value, double& u0, double& u1) {
                // r^2 is at most value on one range of u because A >= 0; an upright axis makes the
                // range all of u or nothing.
                if (A < 1e-12) {
                    if (C > value)
                        return false;
                    u0 = -std::numeric_limits<double>::infinity();
                    u1 = -u0;
                    return true;
                }
                const double disc = B * B - 4 * A * (C - value);
                if (disc < 0)
                    return false;
                const double root = std::sqrt(disc);
                u0 = (-B - root) / (2 * A);
                u1 = (-B + root) / (2 * A);
                return true;
            };
            double uo0;
            double uo1;
            // Columns that never come within the material's largest radius are skipped.
            if (!within(r2max, uo0, uo1))
                continue;
            // The slices the column's line can reach.
            std::int32_t s0 = first;
            std::int32_t s1 = last;
            // A level axis holds the line at one axial coordinate and so one slice; otherwise the
            // u range within the largest radius maps to a range of slices, clamped to first..last
            // by the loop.
            if (std::fabs(d.z) < 1e-12) {
                s0 = s1 = std::int32_t(std::floor((ab - rg.originX) / h));
            } else if (std::isfinite(uo0) && std::isfinite(uo1)) {
                double a0 = ab + uo0 * d.z;
                double a1 = ab + uo1 * d.z;
                if (a0 > a1)
                    std::swap(a0, a1);
                s0 = std::max(first, std::int32_t(std::floor((a0 - rg.originX) / h)));
                s1 = std::min(last, std::int32_t(std::floor((a1 - rg.originX) / h)));
            }
            spans.clear();
            for (std::int32_t s = std::max(s0, first); s <= std::min(s1, last); ++s) {
                const auto& rs = slices[std::size_t(s)];
                if (rs.empty())
                    continue;
                double ua = -std::numeric_limits<double>::infinity();
                double ub = -ua;
                // The u range over which the line stays within slice s; unbounded when the axis is
                // level, since the axial coordinate is then fixed.
                if (std::fabs(d.z) >= 1e-12) {
                    ua = (rg.originX + s * h - ab) / d.z;
                    ub = (rg.originX + (s + 1) * h - ab) / d.z;
                    if (ua > ub)
                        std::swap(ua, ub);
                }
                // The constant radius must fall inside one of the slice's rings; then the whole u
                // range of the slice is material.
                if (A < 1e-12) {
                    // The column runs along the axis at one radius.
                    for (const twInterval& r : rs)
                        if (C <= double(r.hi) * r.hi && C >= double(r.lo) * r.lo) {
                            spans.push_back({ua, ub});
                            break;
                        }
                    continue;
                }
                for (const twInterval& r : rs) {
                    double o0;
                    double o1;
                    if (!within(double(r.hi) * r.hi, o0, o1))
                        continue;
                    o0 = std::max(o0, ua);
                    o1 = std::min(o1, ub);
                    if (!(o0 < o1))
                        continue;
                    double i0;
                    double i1;
                    // A ring with a hole removes the part of the outer span nearer the axis than
                    // r.lo, leaving up to two spans; a hole the span does not reach leaves it
                    // whole.
                    if (r.lo > 0 && within(double(r.lo) * r.lo, i0, i1) && i0 < o1 && i1 > o0) {
                        if (i0 > o0)
                            spans.push_back({o0, i0});
                        if (i1 < o1)
                            spans.push_back({i1, o1});
                    } else {
                        spans.push_back({o0, o1});
                    }
                }
            }
            // Spans from different slices and rings arrive out of order; sorting by start lets one
            // pass merge them.
            std::sort(spans.begin(), spans.end());
            column.clear();
            for (const auto& s : spans) {
                const float lo = float(axis.origin.z + s[0]);
                const float hi = float(axis.origin.z + s[1]);
                // Spans that overlap, touch or leave a gap of at most minThickness join into one
                // interval, so adjacent slices give one continuous column.
                if (!column.empty() && lo <= column.back().hi + dexel.minThickness)
                    column.back().hi = std::max(column.back().hi, hi);
                else
                    column.push_back({lo, hi});
            }
            // Drops intervals thinner than minThickness after merging, in place; a column with
            // none left is not written and stays empty.
            std::size_t n = 0;
            for (const twInterval& c : column)
                if (c.hi - c.lo >= dexel.minThickness)
                    column[n++] = c;
            if (n)
                WriteColumn(dexel, i, j, column.data(), n);
        }
}

} // namespace Vornal::build
