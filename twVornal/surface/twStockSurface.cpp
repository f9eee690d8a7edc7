#include "surface/twStockSurface.h"

#include "stock/twStockField.h"
#include "surface/twMeshSimplifier.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <exception>
#include <mutex>
#include <numbers>
#include <optional>
#include <system_error>
#include <thread>
#include <unordered_map>

namespace Vornal {
namespace {

// Neighbouring columns whose tops differ by more than this many cells stand apart as a wall; below
// it the surface slopes smoothly across them.
constexpr double kCliffCells = 2.0;
constexpr int kSide = 32;
constexpr int kCorners = kSide + 1;

struct Vertex {
    float x, y, z;
};

} // namespace

void EdgesOf(const std::uint32_t* indices, std::size_t indexCount, std::vector<std::uint32_t>& out) {
    std::vector<std::uint64_t> edges;
    edges.reserve(indexCount);
    for (std::size_t k = 0; k + 2 < indexCount; k += 3)
        for (int e = 0; e < 3; ++e) {
            const std::uint32_t a = indices[k + std::size_t(e)];
            const std::uint32_t b = indices[k + std::size_t((e + 1) % 3)];
            edges.push_back(std::uint64_t(std::min(a, b)) << 32 | std::max(a, b));
        }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    out.clear();
    out.reserve(2 * edges.size());
    for (std::uint64_t e : edges)
        out.insert(out.end(), {std::uint32_t(e >> 32), std::uint32_t(e)});
}

std::array<int, 2> twRegularLayout::CornerOf(Side side, int k) const {
    switch (side) {
    case Bottom:
        return {k, 0};
    case Right:
        return {w, k};
    case Top:
        return {k, h};
    case Left:
        break;
    }
    return {0, k};
}

std::uint32_t twRegularLayout::WallVertex(Side side, int k, bool bottom) const {
    std::uint32_t at = GridCorners() + (flatBottom ? 4 : GridCorners());
    for (int s = 0; s < side; ++s)
        if (HasWall(Side(s)))
            at += 2 * std::uint32_t(CornersAlong(Side(s)));
    return at + (bottom ? std::uint32_t(CornersAlong(side)) : 0) + std::uint32_t(k);
}

std::uint32_t twRegularLayout::VertexCount() const {
    return WallVertex(Left, 0, false) + (HasWall(Left) ? 2 * std::uint32_t(CornersAlong(Left)) : 0);
}

void twRegularLayout::AppendWalls(const std::array<std::uint8_t, 4>& steps,
                                  std::vector<std::uint32_t>& list) const {
    for (int s = 0; s < 4; ++s) {
        const auto side = Side(s);
        if (!HasWall(side))
            continue;
        const int last = CornersAlong(side) - 1;
        const int step = std::max(1, int(steps[std::size_t(s)]));
        // Seen from outside, the bottom and right sides run to the right with k, the others to
        // the left; each quad goes from its corner p to its corner q on p's left.
        const bool rising = side == Bottom || side == Right;
        for (int k = 0; k < last; k += step) {
            const int next = std::min(k + step, last);
            const int p = rising ? k : next;
            const int q = rising ? next : k;
            const std::uint32_t pt = WallVertex(side, p, false);
            const std::uint32_t pb = WallVertex(side, p, true);
            const std::uint32_t qt = WallVertex(side, q, false);
            const std::uint32_t qb = WallVertex(side, q, true);
            list.insert(list.end(), {pt, pb, qb, pt, qb, qt});
        }
    }
}

namespace {

// How far apart an export moves the sheets of surface that meet in one point: far enough to survive
// rounding to float at these coordinates, close enough to change nothing a user can measure.
float SheetShift(const twGridInfo& g) {
    const double extent =
        std::max({std::fabs(g.originX), std::fabs(g.originY), std::fabs(g.originX + g.nx * g.spacing),
                  std::fabs(g.originY + g.ny * g.spacing)});
    return float(std::max(1e-4 * g.spacing, 64.0 * extent * 1.2e-7));
}

using Normal = std::array<float, 3>;

// The smooth height at a corner from its four columns' ends, and the slope across it (from the
// pair a, b to the pair c, d): the same sums in the same order wherever they are computed, so that
// tiles built either way meet exactly.
inline float CornerAverage(float a, float b, float c, float d) {
    return ((a + b) + (c + d)) * 0.25f;
}
inline float CornerSlope(float a, float b, float c, float d, float inverse) {
    return ((b + d) - (a + c)) * inverse;
}

// The unit normal (x, y, z) / |(x, y, z)| in single precision: normals go to the drawing as floats.
inline Normal UnitNormal(float x, float y, float z) {
    const float length = std::sqrt(x * x + y * y + z * z);
    return {x / length, y / length, z / length};
}

// Builds one tile's triangles into a twSurfaceTile.
class Emitter {
public:
    Emitter(twSurfaceTile& out, bool stamps) : out_(out), stamps_(stamps) {
        out_.vertices.clear();
        out_.stamps.clear();
        out_.ownIndices.clear();
    }

    std::uint32_t Add(const Vertex& p, const Normal& n, std::uint32_t stamp) {
        std::vector<float>& v = out_.vertices;
        const std::size_t at = v.size();
        v.resize(at + 6);
        float* d = v.data() + at;
        d[0] = p.x;
        d[1] = p.y;
        d[2] = p.z;
        d[3] = n[0];
        d[4] = n[1];
        d[5] = n[2];
        if (stamps_)
            out_.stamps.push_back(stamp);
        return std::uint32_t(v.size() / 6 - 1);
    }
    std::uint32_t Add(const Vertex& p, const twVec3& n, std::uint32_t stamp) {
        return Add(p, Normal{float(n.x), float(n.y), float(n.z)}, stamp);
    }
    void Triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        std::vector<std::uint32_t>& v = out_.ownIndices;
        const std::size_t at = v.size();
        v.resize(at + 3);
        v[at] = a;
        v[at + 1] = b;
        v[at + 2] = c;
    }
    // A flat polygon from two vertical chains; turned so that its normal points along facing.
    void Zip(const std::vector<Vertex>& left, const std::vector<Vertex>& right, const twVec3& facing,
             std::uint32_t stamp);
    void Reserve(std::size_t vertices, std::size_t indices) {
        out_.vertices.reserve(vertices * 6);
        if (stamps_)
            out_.stamps.reserve(vertices);
        out_.ownIndices.reserve(indices);
    }
    void Finish() {
        if (!stamps_)
            std::vector<std::uint32_t>().swap(out_.stamps);
        Trim(out_);
        out_.indices = out_.ownIndices.data();
        out_.indexCount = out_.ownIndices.size();
    }
    // A tile that shrank gives its memory back: a stock of many tiles must not keep each one's
    // largest mesh ever.
    static void Trim(twSurfaceTile& t) {
        auto trim = [](auto& v) {
            if (v.capacity() > 2 * v.size() + 64)
                v.shrink_to_fit();
        };
        trim(t.vertices);
        trim(t.stamps);
        trim(t.ownIndices);
    }

private:
    twSurfaceTile& out_;
    bool stamps_;
};

twVec3 Sub(const Vertex& a, const Vertex& b) {
    return {double(a.x) - b.x, double(a.y) - b.y, double(a.z) - b.z};
}

void Emitter::Zip(const std::vector<Vertex>& left, const std::vector<Vertex>& right, const twVec3& facing,
                  std::uint32_t stamp) {
    // Every triangle runs up one chain and across to the other in the same sense, so one test on
    // the chains' positions turns them all; testing each triangle's own normal would misjudge the
    // slivers next to vertices moved apart by a hair.
    const twVec3 across{double(right[0].x) - left[0].x, double(right[0].y) - left[0].y, 0};
    const bool turn = Dot(Cross(twVec3{0, 0, 1}, across), facing) < 0;
    const Normal n{float(facing.x), float(facing.y), float(facing.z)};
    // The flat polygon's vertices once each, then the triangles between them.
    const std::uint32_t l0 = std::uint32_t(out_.vertices.size() / 6);
    for (const Vertex& v : left)
        Add(v, n, stamp);
    const std::uint32_t r0 = std::uint32_t(out_.vertices.size() / 6);
    for (const Vertex& v : right)
        Add(v, n, stamp);
    auto triangle = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        if (turn)
            Triangle(a, c, b);
        else
            Triangle(a, b, c);
    };
    // Both chains run upwards; triangles always take two vertices of one chain and one of the other,
    // so none degenerates while the chains stand apart.
    std::size_t i = 0;
    std::size_t j = 0;
    while (i + 1 < left.size() || j + 1 < right.size()) {
        const bool advanceLeft =
            j + 1 >= right.size() || (i + 1 < left.size() && left[i + 1].z <= right[j + 1].z);
        if (advanceLeft) {
            triangle(l0 + std::uint32_t(i), l0 + std::uint32_t(i + 1), r0 + std::uint32_t(j));
            ++i;
        } else {
            triangle(l0 + std::uint32_t(i), r0 + std::uint32_t(j + 1), r0 + std::uint32_t(j));
            ++j;
        }
    }
}

// ------------------------------------------------------------------------------------------------
// Dexel fields

struct CornerInfo {
    bool topSmooth = false;
    bool bottomSmooth = false;
    float top = 0;
    float bottom = 0;
    Normal topNormal{};
    Normal bottomNormal{};
    std::uint32_t stamp = 0;
};

struct SharedIndices {
    std::vector<std::uint32_t> flatBottom;
    std::vector<std::uint32_t> gridBottom;
    std::vector<std::uint32_t> flatBottomLines;
    std::vector<std::uint32_t> gridBottomLines;

    SharedIndices() {
        auto at = [](int a, int b) { return std::uint32_t(b * kCorners + a); };
        std::vector<std::uint32_t> top;
        for (int b = 0; b < kSide; ++b)
            for (int a = 0; a < kSide; ++a)
                top.insert(top.end(), {at(a, b), at(a + 1, b), at(a + 1, b + 1), at(a, b), at(a + 1, b + 1),
                                       at(a, b + 1)});
        flatBottom = top;
        const std::uint32_t base = kCorners * kCorners;
        flatBottom.insert(flatBottom.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
        gridBottom = top;
        for (int b = 0; b < kSide; ++b)
            for (int a = 0; a < kSide; ++a)
                gridBottom.insert(gridBottom.end(),
                                  {base + at(a, b), base + at(a + 1, b + 1), base + at(a + 1, b),
                                   base + at(a, b), base + at(a, b + 1), base + at(a + 1, b + 1)});
        EdgesOf(flatBottom.data(), flatBottom.size(), flatBottomLines);
        EdgesOf(gridBottom.data(), gridBottom.size(), gridBottomLines);
    }
};

const SharedIndices& Shared() {
    static const SharedIndices shared;
    return shared;
}

class DexelMesher {
public:
    DexelMesher(const twStockField& field, bool exportMode, bool stamps, bool bottomPolygons = false)
        : field_(field), exportMode_(exportMode), stamps_(stamps), bottomPolygons_(bottomPolygons) {}

    // The tile's surface for drawing: vertices at the columns' corners.
    void Build(std::size_t tile, twSurfaceTile& out);
    // The tile's part of the closed surface for export, through the columns' values: see
    // BuildExport below.
    void BuildExport(std::size_t tile, twSurfaceTile& out);

private:
    struct Column {
        std::uint32_t offset = 0;
        std::uint16_t count = 0;
        bool inside = false;
        std::uint32_t stamp = 0;
    };

    const Column& Col(int li, int lj) const {
        return window_[std::size_t(lj) * std::size_t(w_ + 2) + std::size_t(li)];
    }
    const Column& Mirror(int li, int lj) const {
        return Col(std::clamp(li, 1 - i0_, g_.nx - i0_), std::clamp(lj, 1 - j0_, g_.ny - j0_));
    }
    const twInterval* Intervals(const Column& c) const { return intervals_.data() + c.offset; }
    const CornerInfo& Corner(int a, int b) const {
        return corners_[std::size_t(b) * std::size_t(w_ + 1) + std::size_t(a)];
    }
    Vertex CornerPoint(int a, int b, float z) const {
        return {float(g_.originX + (i0_ + a) * g_.spacing), float(g_.originY + (j0_ + b) * g_.spacing), z};
    }
    // Sizes a tile's arrays for count vertices, giving back what an earlier, larger mesh left.
    void Prepare(twSurfaceTile& out, std::size_t count) const {
        const std::size_t stamps = stamps_ ? count : 0;
        if (out.vertices.capacity() > 2 * count * 6 || out.stamps.capacity() > 2 * stamps) {
            out.vertices = std::vector<float>();
            out.stamps = std::vector<std::uint32_t>();
            out.vertices.reserve(count * 6);
            out.stamps.reserve(stamps);
        }
    }
    // The plain height-field tile in one pass; false (and nothing promised) when it is not one.
    bool TryRegular(twSurfaceTile& out);
    // The window's columns from the field; with refine_ 2 each column stands as four quarter
    // columns.
    void Load();
    void ComputeCorners();
    bool Regular() const;
    void BuildRegular(twSurfaceTile& out);
    void BuildGeneral(twSurfaceTile& out);
    // Sets up the per-corner state of a general build.
    void Begin(Emitter& emit);
    // The faces of a window column's intervals; true when it is plain height field among its kind
    // (its faces share the corners' smooth vertices and its sides need no walls).
    bool ColumnFaces(Emitter& emit, int li, int lj);
    bool Plain(int li, int lj) const;
    // The shared smooth vertex of a corner's top (or bottom).
    std::uint32_t Smooth(Emitter& emit, int a, int b, bool top);
    std::uint32_t SmoothTop(Emitter& emit, int a, int b) { return Smooth(emit, a, b, true); }
    std::uint32_t SmoothBottom(Emitter& emit, int a, int b) { return Smooth(emit, a, b, false); }
    // An export's dual cell about corner (a, b) whose four quarter columns are plain: its top and
    // bottom through the four columns' values, with the middles of the sides that a neighbour
    // cell, built in quarters, has as vertices.
    void MergedCell(Emitter& emit, int a, int b, const std::array<bool, 4>& split, bool bottom);
    // Whether an export tile's dual cells are all merged with their bottoms at one height.
    bool FlatMergedBottom(const std::vector<char>& merged, int cellsX, int cellsY) const;
    // What meets at a corner's vertical line: the interval ends of the columns around it (where
    // walls' vertical edges split), which quadrants hold material between them, and for the
    // exporter the sheets of surface through each point. Where two diagonal columns hold material
    // and the other two do not, four walls would share one edge; the exporter gives each sheet its
    // own vertices, a hair apart, so that the mesh stays a closed manifold.
    struct Topology {
        std::vector<float> z;
        std::vector<std::uint8_t> occupancy;             // per segment z[k]..z[k+1], a bit per quadrant
        std::vector<std::array<std::int8_t, 12>> pieces; // per point: sheet of each piece, -1 absent
        std::vector<std::vector<twVec3>> shifts;         // per point: displacement of each sheet
    };
    const Topology& CornerTopology(int a, int b);
    // The vertex at a corner and height for a piece: 0-3 the faces of the quadrants' columns, 4-7
    // walls on the spokes below the point, 8-11 above.
    Vertex CornerVertex(int a, int b, float z, int piece);
    static int Quadrant(int a, int b, int li, int lj) {
        return lj == b ? (li == a ? 0 : 1) : (li == a ? 3 : 2);
    }
    // The top face (corners t, counter-clockwise from above) and the bottom face (u) of a column.
    static void Faces(Emitter& emit, const std::uint32_t (&t)[4], const std::uint32_t (&u)[4]) {
        emit.Triangle(t[0], t[1], t[2]);
        emit.Triangle(t[0], t[2], t[3]);
        emit.Triangle(u[0], u[2], u[1]);
        emit.Triangle(u[0], u[3], u[2]);
    }
    // The walls of a column where the grid ends: towards -x and -y always, towards +x and +y too
    // when asked (otherwise the caller closes those sides as ordinary ones).
    void BorderSides(Emitter& emit, int li, int lj, bool high) {
        const std::int32_t i = i0_ + li - 1;
        const std::int32_t j = j0_ + lj - 1;
        if (i == 0)
            Side(emit, li, lj, li - 1, lj, li - 1, lj - 1, li - 1, lj, {-1, 0, 0});
        if (j == 0)
            Side(emit, li, lj, li, lj - 1, li - 1, lj - 1, li, lj - 1, {0, -1, 0});
        if (high && i == g_.nx - 1)
            Side(emit, li, lj, li + 1, lj, li, lj - 1, li, lj, {1, 0, 0});
        if (high && j == g_.ny - 1)
            Side(emit, li, lj, li, lj + 1, li - 1, lj, li, lj, {0, 1, 0});
    }
    // A side between two columns (window coordinates; a column outside the grid has no material),
    // from corner (a1, b1) to (a2, b2), facing from A towards B along facing.
    void Side(Emitter& emit, int ali, int alj, int bli, int blj, int a1, int b1, int a2, int b2,
              const twVec3& facing);

    float TopAt(const Column& c, const twInterval& v, int a, int b) const {
        const CornerInfo& k = Corner(a, b);
        return c.count == 1 && k.topSmooth ? k.top : v.hi;
    }
    float BottomAt(const Column& c, const twInterval& v, int a, int b) const {
        const CornerInfo& k = Corner(a, b);
        return c.count == 1 && k.bottomSmooth ? k.bottom : v.lo;
    }

    const twStockField& field_;
    bool exportMode_;
    bool stamps_;
    bool bottomPolygons_;
    // The window's grid: the field's, or in an export the grid of quarter columns (refine_ 2).
    twGridInfo g_;
    int refine_ = 1;
    std::int32_t i0_ = 0, j0_ = 0;
    int w_ = 0, h_ = 0;
    std::vector<Column> window_;
    std::vector<twInterval> intervals_;
    std::vector<CornerInfo> corners_;
    std::vector<Topology> topology_;
    std::vector<bool> topologyReady_;
    float shift_ = 0;
    std::vector<std::int64_t> topVertex_;
    std::vector<std::int64_t> bottomVertex_;
};

void DexelMesher::Load() {
    window_.assign(std::size_t(w_ + 2) * std::size_t(h_ + 2), Column{});
    intervals_.clear();
    const std::size_t stride = std::size_t(w_ + 2);
    std::int32_t lastRow = -1;
    for (int lj = 0; lj < h_ + 2; ++lj) {
        const std::int32_t j = j0_ - 1 + lj;
        if (j < 0 || j >= g_.ny)
            continue;
        Column* row = &window_[std::size_t(lj) * stride];
        // Quarter columns of one column share its intervals.
        if (lj > 0 && j / refine_ == lastRow) {
            std::copy_n(row - stride, stride, row);
            continue;
        }
        lastRow = j / refine_;
        std::int32_t last = -1;
        for (int li = 0; li < w_ + 2; ++li) {
            const std::int32_t i = i0_ - 1 + li;
            if (i < 0 || i >= g_.nx)
                continue;
            Column& c = row[li];
            if (li > 0 && i / refine_ == last) {
                c = row[li - 1];
                continue;
            }
            last = i / refine_;
            const std::int32_t fi = i / refine_;
            const std::int32_t fj = j / refine_;
            const twStockTile& tile = field_.Tile(field_.TileIndex(fi, fj));
            const int local = field_.LocalIndex(fi, fj);
            c.inside = true;
            c.offset = std::uint32_t(intervals_.size());
            c.stamp = tile.stamp[std::size_t(local)];
            const twInterval& first = tile.first[std::size_t(local)];
            if (IsEmpty(first))
                continue;
            intervals_.push_back(first);
            const int extra = tile.ExtraCount(local);
            if (extra)
                intervals_.insert(intervals_.end(), tile.Extra(local), tile.Extra(local) + extra);
            c.count = std::uint16_t(1 + extra);
        }
    }
}

void DexelMesher::ComputeCorners() {
    corners_.assign(std::size_t(w_ + 1) * std::size_t(h_ + 1), CornerInfo{});
    // Cliffs and slopes are measured in the field's cells, whichever grid the window has.
    const double spacing = field_.Grid().spacing;
    const double cliff = kCliffCells * spacing;
    const double inv = 1.0 / (2.0 * spacing);
    for (int b = 0; b <= h_; ++b)
        for (int a = 0; a <= w_; ++a) {
            CornerInfo& k = corners_[std::size_t(b) * std::size_t(w_ + 1) + std::size_t(a)];
            // Beyond the stock's border the columns inside stand in for their mirror images, so
            // that the top runs smoothly up to the border and the border's wall stands straight.
            const Column* c[4] = {&Mirror(a, b), &Mirror(a + 1, b), &Mirror(a, b + 1), &Mirror(a + 1, b + 1)};
            k.stamp = std::max({c[0]->stamp, c[1]->stamp, c[2]->stamp, c[3]->stamp});
            bool single = true;
            for (const Column* x : c)
                single = single && x->inside && x->count == 1;
            if (!single)
                continue;
            const twInterval v[4] = {*Intervals(*c[0]), *Intervals(*c[1]), *Intervals(*c[2]),
                                     *Intervals(*c[3])};
            auto overlap = [](const twInterval& x, const twInterval& y) {
                return x.lo < y.hi && y.lo < x.hi;
            };
            if (!overlap(v[0], v[1]) || !overlap(v[1], v[3]) || !overlap(v[3], v[2]) || !overlap(v[2], v[0]))
                continue;
            const float tMin = std::min({v[0].hi, v[1].hi, v[2].hi, v[3].hi});
            const float tMax = std::max({v[0].hi, v[1].hi, v[2].hi, v[3].hi});
            const float bMin = std::min({v[0].lo, v[1].lo, v[2].lo, v[3].lo});
            const float bMax = std::max({v[0].lo, v[1].lo, v[2].lo, v[3].lo});
            // In single precision, as TryRegular tests it.
            k.topSmooth = tMax - tMin <= float(cliff);
            k.bottomSmooth = bMax - bMin <= float(cliff);
            // The same sums in the same order in every tile that meets this corner.
            k.top = CornerAverage(v[0].hi, v[1].hi, v[2].hi, v[3].hi);
            k.bottom = CornerAverage(v[0].lo, v[1].lo, v[2].lo, v[3].lo);
            for (const twInterval& x : v) {
                const float t = k.topSmooth ? k.top : x.hi;
                const float u = k.bottomSmooth ? k.bottom : x.lo;
                if (!(t > u))
                    k.topSmooth = k.bottomSmooth = false;
            }
            if (k.topSmooth) {
                const float gx = CornerSlope(v[0].hi, v[1].hi, v[2].hi, v[3].hi, inv);
                const float gy = CornerSlope(v[0].hi, v[2].hi, v[1].hi, v[3].hi, inv);
                k.topNormal = UnitNormal(-gx, -gy, 1);
            }
            if (k.bottomSmooth) {
                const float gx = CornerSlope(v[0].lo, v[1].lo, v[2].lo, v[3].lo, inv);
                const float gy = CornerSlope(v[0].lo, v[2].lo, v[1].lo, v[3].lo, inv);
                k.bottomNormal = UnitNormal(gx, gy, -1);
            }
        }
}

bool DexelMesher::Regular() const {
    if (w_ != kSide || h_ != kSide)
        return false;
    for (const CornerInfo& k : corners_)
        if (!k.topSmooth || !k.bottomSmooth)
            return false;
    return true;
}

void DexelMesher::BuildRegular(twSurfaceTile& out) {
    // Shared indices: whatever a wall-building past left here goes.
    std::vector<std::uint32_t>().swap(out.ownIndices);
    bool flatBottom = !exportMode_;
    const float bottom = corners_[0].bottom;
    for (const CornerInfo& k : corners_)
        flatBottom = flatBottom && k.bottom == bottom;
    const std::size_t grid = std::size_t(kCorners) * kCorners;
    const std::size_t count = grid + (flatBottom ? 4 : grid);
    Prepare(out, count);
    out.vertices.resize(grid * 6);
    out.stamps.resize(stamps_ ? grid : 0);
    for (int b = 0; b <= h_; ++b)
        for (int a = 0; a <= w_; ++a) {
            const CornerInfo& k = Corner(a, b);
            const std::size_t v = std::size_t(b) * kCorners + std::size_t(a);
            const Vertex p = CornerPoint(a, b, k.top);
            float* d = &out.vertices[v * 6];
            d[0] = p.x;
            d[1] = p.y;
            d[2] = p.z;
            d[3] = k.topNormal[0];
            d[4] = k.topNormal[1];
            d[5] = k.topNormal[2];
            if (stamps_)
                out.stamps[v] = k.stamp;
        }
    // Shared indices: whatever a wall-building past left here goes.
    std::vector<std::uint32_t>().swap(out.ownIndices);
    if (flatBottom) {
        for (auto [a, b] : {std::pair{0, 0}, {kSide, 0}, {kSide, kSide}, {0, kSide}}) {
            const Vertex p = CornerPoint(a, b, bottom);
            out.vertices.insert(out.vertices.end(), {p.x, p.y, p.z, 0.f, 0.f, -1.f});
            if (stamps_)
                out.stamps.push_back(0);
        }
        out.indices = Shared().flatBottom.data();
        out.indexCount = Shared().flatBottom.size();
        return;
    }
    for (int b = 0; b <= h_; ++b)
        for (int a = 0; a <= w_; ++a) {
            const CornerInfo& k = Corner(a, b);
            const Vertex p = CornerPoint(a, b, k.bottom);
            out.vertices.insert(out.vertices.end(),
                                {p.x, p.y, p.z, k.bottomNormal[0], k.bottomNormal[1], k.bottomNormal[2]});
            if (stamps_)
                out.stamps.push_back(k.stamp);
        }
    out.indices = Shared().gridBottom.data();
    out.indexCount = Shared().gridBottom.size();
}

const DexelMesher::Topology& DexelMesher::CornerTopology(int a, int b) {
    const std::size_t index = std::size_t(b) * std::size_t(w_ + 1) + std::size_t(a);
    Topology& t = topology_[index];
    if (topologyReady_[index])
        return t;
    topologyReady_[index] = true;
    t.z.clear();
    t.occupancy.clear();
    t.pieces.clear();
    t.shifts.clear();
    const CornerInfo& k = Corner(a, b);
    const std::pair<int, int> quadrants[4] = {{a, b}, {a + 1, b}, {a + 1, b + 1}, {a, b + 1}};
    for (auto [li, lj] : quadrants) {
        const Column& c = Col(li, lj);
        for (int m = 0; m < c.count; ++m) {
            const twInterval& v = Intervals(c)[m];
            t.z.push_back(c.count == 1 && k.topSmooth ? k.top : v.hi);
            t.z.push_back(c.count == 1 && k.bottomSmooth ? k.bottom : v.lo);
        }
    }
    std::sort(t.z.begin(), t.z.end());
    t.z.erase(std::unique(t.z.begin(), t.z.end()), t.z.end());
    if (!exportMode_ || (k.topSmooth && k.bottomSmooth) || t.z.empty())
        return t;
    // Occupancy of the segments, from the columns' ends as they stand at this corner.
    const std::size_t n = t.z.size();
    t.occupancy.assign(n > 0 ? n - 1 : 0, 0);
    for (int q = 0; q < 4; ++q) {
        const Column& c = Col(quadrants[q].first, quadrants[q].second);
        for (int m = 0; m < c.count; ++m) {
            const twInterval& v = Intervals(c)[m];
            const float top = c.count == 1 && k.topSmooth ? k.top : v.hi;
            const float bottom = c.count == 1 && k.bottomSmooth ? k.bottom : v.lo;
            const std::size_t lo =
                std::size_t(std::lower_bound(t.z.begin(), t.z.end(), bottom) - t.z.begin());
            const std::size_t hi = std::size_t(std::lower_bound(t.z.begin(), t.z.end(), top) - t.z.begin());
            for (std::size_t seg = lo; seg < hi; ++seg)
                t.occupancy[seg] |= std::uint8_t(1 << q);
        }
    }
    t.pieces.assign(n, {});
    t.shifts.assign(n, {});
    for (std::size_t p = 0; p < n; ++p) {
        const int below = p > 0 ? t.occupancy[p - 1] : 0;
        const int above = p + 1 < n ? t.occupancy[p] : 0;
        auto bit = [](int o, int q) { return (o >> (q & 3)) & 1; };
        bool present[12] = {};
        for (int q = 0; q < 4; ++q) {
            present[q] = bit(below, q) != bit(above, q);
            present[4 + q] = bit(below, q) != bit(below, q + 1);
            present[8 + q] = bit(above, q) != bit(above, q + 1);
        }
        int parent[12];
        for (int i = 0; i < 12; ++i)
            parent[i] = i;
        auto find = [&](int x) {
            while (parent[x] != x)
                x = parent[x] = parent[parent[x]];
            return x;
        };
        auto unite = [&](int x, int y) { parent[find(x)] = find(y); };
        // Pieces around one edge through the point, in turning order, each between two of the
        // four wedges around the edge; with two pieces they join, with four each pair around an
        // empty wedge forms one sheet.
        auto around = [&](const int(&ring)[4], const int(&wedge)[4]) {
            int count = 0;
            for (int r : ring)
                count += present[r];
            if (count == 2) {
                int first = -1;
                for (int r : ring)
                    if (present[r])
                        first < 0 ? void(first = r) : unite(first, r);
            } else if (count == 4) {
                // Wedge w lies between ring[w] and ring[w + 1].
                for (int w = 0; w < 4; ++w)
                    if (!wedge[w])
                        unite(ring[w], ring[(w + 1) % 4]);
            }
        };
        for (int s = 0; s < 4; ++s) {
            // The spoke between quadrants s and s + 1: wedges (s below), (s+1 below), (s+1 above),
            // (s above).
            const int ring[4] = {4 + s, (s + 1) % 4, 8 + s, s};
            const int wedge[4] = {bit(below, s + 1), bit(above, s + 1), bit(above, s), bit(below, s)};
            around(ring, wedge);
        }
        for (int level = 0; level < 2; ++level) {
            const int o = level ? above : below;
            const int base = level ? 8 : 4;
            // Round the vertical edge: spoke s - 1, quadrant s, spoke s, ...
            const int ring[4] = {base + 3, base + 0, base + 1, base + 2};
            const int wedge[4] = {bit(o, 0), bit(o, 1), bit(o, 2), bit(o, 3)};
            around(ring, wedge);
        }
        int sheet[12];
        int sheets = 0;
        for (int i = 0; i < 12; ++i)
            sheet[i] = -1;
        for (int i = 0; i < 12; ++i) {
            if (!present[i])
                continue;
            const int root = find(i);
            if (sheet[root] < 0)
                sheet[root] = sheets++;
            t.pieces[p][std::size_t(i)] = std::int8_t(sheet[root]);
        }
        for (int i = 0; i < 12; ++i)
            if (!present[i])
                t.pieces[p][std::size_t(i)] = -1;
        if (sheets <= 1) {
            t.shifts[p].assign(1, twVec3{});
            continue;
        }
        // Each sheet moves a hair out of the material, along the sum of its pieces' normals.
        std::vector<twVec3> sum(std::size_t(sheets), twVec3{});
        const twVec3 spokeNormal[4] = {{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}};
        for (int i = 0; i < 12; ++i) {
            if (!present[i])
                continue;
            twVec3 normal;
            if (i < 4)
                normal = {0, 0, bit(below, i) ? 1.0 : -1.0};
            else {
                const int s = i & 3;
                const int o = i < 8 ? below : above;
                normal = spokeNormal[s] * (bit(o, s) ? 1.0 : -1.0);
            }
            sum[std::size_t(t.pieces[p][std::size_t(i)])] =
                sum[std::size_t(t.pieces[p][std::size_t(i)])] + normal;
        }
        for (twVec3& d : sum)
            d = Length(d) > 0 ? Normalized(d) * shift_ : twVec3{0, 0, shift_};
        t.shifts[p] = std::move(sum);
    }
    return t;
}

Vertex DexelMesher::CornerVertex(int a, int b, float z, int piece) {
    Vertex v = CornerPoint(a, b, z);
    if (!exportMode_)
        return v;
    const Topology& t = CornerTopology(a, b);
    if (t.pieces.empty())
        return v;
    const auto it = std::lower_bound(t.z.begin(), t.z.end(), z);
    if (it == t.z.end() || *it != z)
        return v;
    const std::size_t p = std::size_t(it - t.z.begin());
    const int sheet = piece >= 0 ? t.pieces[p][std::size_t(piece)] : -1;
    const twVec3& d = t.shifts[p][std::size_t(std::max(sheet, 0))];
    return {float(v.x + d.x), float(v.y + d.y), float(v.z + d.z)};
}

void DexelMesher::Side(Emitter& emit, int ali, int alj, int bli, int blj, int a1, int b1, int a2, int b2,
                       const twVec3& facing) {
    // Between smooth corners two single columns of the stock share their faces' edges: nothing to
    // close. (At the border a smooth corner has the stock on one side only.)
    {
        const CornerInfo& k1 = Corner(a1, b1);
        const CornerInfo& k2 = Corner(a2, b2);
        const Column& a = Col(ali, alj);
        const Column& b = Col(bli, blj);
        if (k1.topSmooth && k1.bottomSmooth && k2.topSmooth && k2.bottomSmooth && a.inside && b.inside &&
            a.count == 1 && b.count == 1)
            return;
    }
    struct Line {
        float v1, v2;
        bool ofA;
    };
    Line lines[64];
    std::vector<Line> many;
    std::size_t n = 0;
    auto push = [&](const Line& line) {
        if (n < 64)
            lines[n] = line;
        else {
            if (many.empty())
                many.assign(lines, lines + 64);
            many.push_back(line);
        }
        ++n;
    };
    const Column& A = Col(ali, alj);
    const Column& B = Col(bli, blj);
    for (int m = 0; m < A.count; ++m) {
        const twInterval& v = Intervals(A)[m];
        push({BottomAt(A, v, a1, b1), BottomAt(A, v, a2, b2), true});
        push({TopAt(A, v, a1, b1), TopAt(A, v, a2, b2), true});
    }
    for (int m = 0; m < B.count; ++m) {
        const twInterval& v = Intervals(B)[m];
        push({BottomAt(B, v, a1, b1), BottomAt(B, v, a2, b2), false});
        push({TopAt(B, v, a1, b1), TopAt(B, v, a2, b2), false});
    }
    Line* all = many.empty() ? lines : many.data();
    // The lines never cross between the corners, so their midpoints order them.
    std::sort(all, all + n, [](const Line& x, const Line& y) {
        const double mx = double(x.v1) + x.v2;
        const double my = double(y.v1) + y.v2;
        return mx != my ? mx < my : x.v1 < y.v1;
    });
    // The spoke this side is at each of its corners.
    auto spokeAt = [&](int a, int b) {
        const int qa = Quadrant(a, b, ali, alj);
        const int qb = Quadrant(a, b, bli, blj);
        return (qa + 1) % 4 == qb ? qa : qb;
    };
    const int spoke1 = spokeAt(a1, b1);
    const int spoke2 = spokeAt(a2, b2);
    bool inA = false;
    bool inB = false;
    std::vector<Vertex> left;
    std::vector<Vertex> right;
    const std::uint32_t stampA = A.stamp;
    const std::uint32_t stampB = B.stamp;
    for (std::size_t k = 0; k + 1 < n; ++k) {
        (all[k].ofA ? inA : inB) = !(all[k].ofA ? inA : inB);
        const Line& lo = all[k];
        const Line& hi = all[k + 1];
        if (inA == inB || (lo.v1 == hi.v1 && lo.v2 == hi.v2))
            continue;
        auto chain = [&](std::vector<Vertex>& out, int a, int b, int spoke, float z0, float z1) {
            out.clear();
            const Topology& t = CornerTopology(a, b);
            if (z1 <= z0) {
                // The band ends in a point here: it hangs on the columns' faces.
                int piece = -1;
                if (!t.pieces.empty()) {
                    const auto it = std::lower_bound(t.z.begin(), t.z.end(), z0);
                    if (it != t.z.end() && *it == z0) {
                        const auto& pieces = t.pieces[std::size_t(it - t.z.begin())];
                        piece = pieces[std::size_t(spoke)] >= 0 ? spoke : (spoke + 1) % 4;
                    }
                }
                out.push_back(CornerVertex(a, b, z0, piece));
                return;
            }
            const std::size_t first = std::size_t(std::lower_bound(t.z.begin(), t.z.end(), z0) - t.z.begin());
            const std::size_t last = std::size_t(std::lower_bound(t.z.begin(), t.z.end(), z1) - t.z.begin());
            out.push_back(CornerVertex(a, b, z0, 8 + spoke));
            for (std::size_t p = first; p < last && p < t.z.size(); ++p) {
                const float zNext = p + 1 < t.z.size() ? std::min(t.z[p + 1], z1) : z1;
                if (!t.occupancy.empty() && p < t.occupancy.size()) {
                    const int o = t.occupancy[p];
                    if (o == 0x5 || o == 0xA) {
                        // Two diagonal columns: this wall's sheet takes its own middle vertex,
                        // pulled into the empty quadrant beside it.
                        const int empty = (o >> spoke) & 1 ? (spoke + 1) % 4 : spoke;
                        const double dx = empty == 1 || empty == 2 ? 1 : -1;
                        const double dy = empty >= 2 ? 1 : -1;
                        Vertex m = CornerPoint(a, b, 0.5f * (t.z[p] + zNext));
                        m.x = float(m.x + dx * shift_ * std::sqrt(0.5));
                        m.y = float(m.y + dy * shift_ * std::sqrt(0.5));
                        out.push_back(m);
                    }
                }
                if (zNext < z1)
                    out.push_back(CornerVertex(a, b, zNext, 8 + spoke));
            }
            out.push_back(CornerVertex(a, b, z1, 4 + spoke));
        };
        chain(left, a1, b1, spoke1, lo.v1, hi.v1);
        chain(right, a2, b2, spoke2, lo.v2, hi.v2);
        // A wall is the face the cut beside it laid bare: it carries the stamp of the emptied
        // column (at the stock's border, the column's own).
        const Column& emptied = inA ? B : A;
        emit.Zip(left, right, inA ? facing : -facing,
                 emptied.inside ? emptied.stamp : (inA ? stampA : stampB));
    }
}

void DexelMesher::Begin(Emitter& emit) {
    std::size_t rough = 0;
    for (const CornerInfo& k : corners_)
        rough += (k.topSmooth ? 1 : 8) + (k.bottomSmooth ? 1 : 8);
    emit.Reserve(rough + 64, std::size_t(w_) * std::size_t(h_) * 12 + rough * 2);
    if (topology_.size() != corners_.size())
        topology_.resize(corners_.size());
    topologyReady_.assign(corners_.size(), false);
    shift_ = SheetShift(field_.Grid());
    topVertex_.assign(corners_.size(), -1);
    bottomVertex_.assign(corners_.size(), -1);
}

bool DexelMesher::Plain(int li, int lj) const {
    if (Col(li, lj).count != 1)
        return false;
    for (int b = lj - 1; b <= lj; ++b)
        for (int a = li - 1; a <= li; ++a) {
            const CornerInfo& k = Corner(a, b);
            if (!k.topSmooth || !k.bottomSmooth)
                return false;
        }
    return true;
}

std::uint32_t DexelMesher::Smooth(Emitter& emit, int a, int b, bool top) {
    const std::size_t corner = std::size_t(b) * std::size_t(w_ + 1) + std::size_t(a);
    const CornerInfo& k = corners_[corner];
    std::int64_t& vertex = (top ? topVertex_ : bottomVertex_)[corner];
    if (vertex < 0)
        vertex =
            emit.Add(CornerPoint(a, b, top ? k.top : k.bottom), top ? k.topNormal : k.bottomNormal, k.stamp);
    return std::uint32_t(vertex);
}

bool DexelMesher::ColumnFaces(Emitter& emit, int li, int lj) {
    const Column& c = Col(li, lj);
    // Corners of this column: window column (li, lj) has corners (li - 1, lj - 1) .. (li, lj).
    const int ca[4] = {li - 1, li, li, li - 1};
    const int cb[4] = {lj - 1, lj - 1, lj, lj};
    if (Plain(li, lj)) {
        std::uint32_t t[4];
        std::uint32_t u[4];
        for (int q = 0; q < 4; ++q) {
            t[q] = SmoothTop(emit, ca[q], cb[q]);
            u[q] = SmoothBottom(emit, ca[q], cb[q]);
        }
        Faces(emit, t, u);
        return true;
    }
    for (int m = 0; m < c.count; ++m) {
        const twInterval& v = Intervals(c)[m];
        Vertex top[4];
        Vertex bottom[4];
        bool smoothTop[4];
        bool smoothBottom[4];
        for (int q = 0; q < 4; ++q) {
            const CornerInfo& k = Corner(ca[q], cb[q]);
            smoothTop[q] = c.count == 1 && k.topSmooth;
            smoothBottom[q] = c.count == 1 && k.bottomSmooth;
            const int quadrant = Quadrant(ca[q], cb[q], li, lj);
            top[q] =
                smoothTop[q] ? CornerPoint(ca[q], cb[q], k.top) : CornerVertex(ca[q], cb[q], v.hi, quadrant);
            bottom[q] = smoothBottom[q] ? CornerPoint(ca[q], cb[q], k.bottom)
                                        : CornerVertex(ca[q], cb[q], v.lo, quadrant);
        }
        // Flat-shaded corners take the face's normal; most faces have none.
        const bool allTop = smoothTop[0] && smoothTop[1] && smoothTop[2] && smoothTop[3];
        const bool allBottom = smoothBottom[0] && smoothBottom[1] && smoothBottom[2] && smoothBottom[3];
        twVec3 topFace;
        twVec3 bottomFace;
        if (!allTop)
            topFace = Normalized(Cross(Sub(top[2], top[0]), Sub(top[3], top[1])));
        if (!allBottom)
            bottomFace = -Normalized(Cross(Sub(bottom[2], bottom[0]), Sub(bottom[3], bottom[1])));
        std::uint32_t t[4];
        std::uint32_t u[4];
        for (int q = 0; q < 4; ++q) {
            t[q] = smoothTop[q] ? SmoothTop(emit, ca[q], cb[q]) : emit.Add(top[q], topFace, c.stamp);
            u[q] =
                smoothBottom[q] ? SmoothBottom(emit, ca[q], cb[q]) : emit.Add(bottom[q], bottomFace, c.stamp);
        }
        Faces(emit, t, u);
    }
    return false;
}

void DexelMesher::BuildGeneral(twSurfaceTile& out) {
    Emitter emit(out, stamps_);
    Begin(emit);
    for (int lj = 1; lj <= h_; ++lj)
        for (int li = 1; li <= w_; ++li) {
            if (ColumnFaces(emit, li, lj)) {
                // Only the stock's border needs a wall here.
                BorderSides(emit, li, lj, true);
                continue;
            }
            // The side towards +x and +y belongs to this column; at the grid's low borders the
            // sides towards -x and -y too.
            Side(emit, li, lj, li + 1, lj, li, lj - 1, li, lj, {1, 0, 0});
            Side(emit, li, lj, li, lj + 1, li - 1, lj, li, lj, {0, 1, 0});
            BorderSides(emit, li, lj, false);
        }
    emit.Finish();
}

void DexelMesher::MergedCell(Emitter& emit, int a, int b, const std::array<bool, 4>& split, bool bottom) {
    // Counter-clockwise from above: the four columns' centres, and between them the middles of
    // the sides below, right, above and left where split asks.
    const int ring[8][2] = {{a - 1, b - 1}, {a, b - 1}, {a + 1, b - 1}, {a + 1, b},
                            {a + 1, b + 1}, {a, b + 1}, {a - 1, b + 1}, {a - 1, b}};
    if (!split[0] && !split[1] && !split[2] && !split[3]) {
        const std::uint32_t t[4] = {SmoothTop(emit, a - 1, b - 1), SmoothTop(emit, a + 1, b - 1),
                                    SmoothTop(emit, a + 1, b + 1), SmoothTop(emit, a - 1, b + 1)};
        emit.Triangle(t[0], t[1], t[2]);
        emit.Triangle(t[0], t[2], t[3]);
        if (bottom) {
            const std::uint32_t u[4] = {SmoothBottom(emit, a - 1, b - 1), SmoothBottom(emit, a + 1, b - 1),
                                        SmoothBottom(emit, a + 1, b + 1), SmoothBottom(emit, a - 1, b + 1)};
            emit.Triangle(u[0], u[2], u[1]);
            emit.Triangle(u[0], u[3], u[2]);
        }
        return;
    }
    // A fan from the corner over the ring.
    const std::uint32_t centreTop = SmoothTop(emit, a, b);
    std::uint32_t top[8];
    std::uint32_t under[8];
    int n = 0;
    for (int k = 0; k < 8; ++k) {
        if (k % 2 == 1 && !split[std::size_t(k / 2)])
            continue;
        top[n] = SmoothTop(emit, ring[k][0], ring[k][1]);
        if (bottom)
            under[n] = SmoothBottom(emit, ring[k][0], ring[k][1]);
        ++n;
    }
    for (int k = 0; k < n; ++k)
        emit.Triangle(centreTop, top[k], top[(k + 1) % n]);
    if (!bottom)
        return;
    const std::uint32_t centreBottom = SmoothBottom(emit, a, b);
    for (int k = 0; k < n; ++k)
        emit.Triangle(centreBottom, under[(k + 1) % n], under[k]);
}

// The export's surface passes through the stock's columns: the top (and bottom) of a column is its
// value at the column's centre, and walls stand on the columns' sides. The window is a grid of
// quarter columns, so that the corners' machinery of the drawn surface puts vertices at the
// columns' centres (corners of four quarters of one column), at the middles of their sides (two
// and two) and at their corners. Where the four quarters about a corner are plain height field,
// the dual cell they form is closed by two triangles through the four centres; elsewhere each
// quarter is built as a column of its own, walls and sheets as in the drawn surface.
//
// A tile closes the dual cells about the corners i0 + 1 .. i0 + w (and the stock's first corner in
// its first tile): whatever a tile writes, its neighbours meet it in the columns' centres and the
// middles of the dual cells' sides, computed alike in both.
void DexelMesher::BuildExport(std::size_t tile, twSurfaceTile& out) {
    const twGridInfo& field = field_.Grid();
    const std::int32_t ti = std::int32_t(tile % std::size_t(field_.state.tilesX));
    const std::int32_t tj = std::int32_t(tile / std::size_t(field_.state.tilesX));
    const std::int32_t ci0 = ti == 0 ? 0 : ti * kSide + 1;
    const std::int32_t cj0 = tj == 0 ? 0 : tj * kSide + 1;
    const std::int32_t ci1 = std::min(field.nx, (ti + 1) * kSide);
    const std::int32_t cj1 = std::min(field.ny, (tj + 1) * kSide);
    refine_ = 2;
    g_ = field;
    g_.nx = 2 * field.nx;
    g_.ny = 2 * field.ny;
    g_.spacing = 0.5 * field.spacing;
    // Quarter columns of the dual cells ci0 - 1 .. ci1 + 1: whether a neighbouring cell is built
    // in quarters decides which side middles a merged cell has.
    i0_ = 2 * ci0 - 3;
    j0_ = 2 * cj0 - 3;
    w_ = 2 * (ci1 - ci0) + 6;
    h_ = 2 * (cj1 - cj0) + 6;
    Load();
    ComputeCorners();
    Emitter emit(out, stamps_);
    Begin(emit);
    // Corner (a, b) of the window is the dual cell about the stock's corner (ci, cj) when
    // a = 2 ci - i0_; its quarters are the window columns (a .. a + 1, b .. b + 1).
    const int cellsX = ci1 - ci0 + 3;
    const int cellsY = cj1 - cj0 + 3;
    std::vector<char> merged(std::size_t(cellsX) * std::size_t(cellsY), 0);
    for (int dj = 0; dj < cellsY; ++dj)
        for (int di = 0; di < cellsX; ++di) {
            const std::int32_t ci = ci0 - 1 + di;
            const std::int32_t cj = cj0 - 1 + dj;
            // Cells on the stock's border are built in quarters: their walls run along it.
            if (ci < 1 || cj < 1 || ci > field.nx - 1 || cj > field.ny - 1)
                continue;
            const int a = 2 * ci - i0_;
            const int b = 2 * cj - j0_;
            merged[std::size_t(dj) * std::size_t(cellsX) + std::size_t(di)] =
                Plain(a, b) && Plain(a + 1, b) && Plain(a, b + 1) && Plain(a + 1, b + 1);
        }
    auto isMerged = [&](int di, int dj) {
        return merged[std::size_t(dj) * std::size_t(cellsX) + std::size_t(di)] != 0;
    };
    auto inside = [&](int li, int lj) { return Col(li, lj).inside; };
    auto splitOf = [&](int di, int dj) {
        return std::array<bool, 4>{!isMerged(di, dj - 1), !isMerged(di + 1, dj), !isMerged(di, dj + 1),
                                   !isMerged(di - 1, dj)};
    };
    // The window corner of the dual cell (di, dj).
    auto cornerA = [&](int di) { return 2 * (ci0 - 1 + di) - i0_; };
    auto cornerB = [&](int dj) { return 2 * (cj0 - 1 + dj) - j0_; };
    const bool flatBottom = bottomPolygons_ && FlatMergedBottom(merged, cellsX, cellsY);
    for (int dj = 1; dj + 1 < cellsY; ++dj)
        for (int di = 1; di + 1 < cellsX; ++di) {
            const int a = cornerA(di);
            const int b = cornerB(dj);
            if (isMerged(di, dj)) {
                MergedCell(emit, a, b, splitOf(di, dj), !flatBottom);
                continue;
            }
            for (int lj = b; lj <= b + 1; ++lj)
                for (int li = a; li <= a + 1; ++li)
                    if (inside(li, lj)) {
                        ColumnFaces(emit, li, lj);
                        BorderSides(emit, li, lj, true);
                    }
            // The four spokes from the corner between quarters of different columns; where one
            // quarter lies beyond the stock the border's wall stands there instead.
            if (inside(a + 1, b) && inside(a + 1, b + 1))
                Side(emit, a + 1, b, a + 1, b + 1, a, b, a + 1, b, {0, 1, 0});
            if (inside(a, b) && inside(a, b + 1))
                Side(emit, a, b, a, b + 1, a - 1, b, a, b, {0, 1, 0});
            if (inside(a, b + 1) && inside(a + 1, b + 1))
                Side(emit, a, b + 1, a + 1, b + 1, a, b, a, b + 1, {1, 0, 0});
            if (inside(a, b) && inside(a + 1, b))
                Side(emit, a, b, a + 1, b, a, b - 1, a, b, {1, 0, 0});
        }
    if (flatBottom) {
        // The bottom as one flat polygon: the centres and side middles round the tile's dual cells,
        // counter-clockwise from above, closed by a fan from the middle.
        std::vector<std::uint32_t> ring;
        const int first = 1;
        const int lastX = cellsX - 2;
        const int lastY = cellsY - 2;
        auto add = [&](int a, int b) { ring.push_back(SmoothBottom(emit, a, b)); };
        for (int di = first; di <= lastX; ++di) {
            add(cornerA(di) - 1, cornerB(first) - 1);
            if (splitOf(di, first)[0])
                add(cornerA(di), cornerB(first) - 1);
        }
        for (int dj = first; dj <= lastY; ++dj) {
            add(cornerA(lastX) + 1, cornerB(dj) - 1);
            if (splitOf(lastX, dj)[1])
                add(cornerA(lastX) + 1, cornerB(dj));
        }
        for (int di = lastX; di >= first; --di) {
            add(cornerA(di) + 1, cornerB(lastY) + 1);
            if (splitOf(di, lastY)[2])
                add(cornerA(di), cornerB(lastY) + 1);
        }
        for (int dj = lastY; dj >= first; --dj) {
            add(cornerA(first) - 1, cornerB(dj) + 1);
            if (splitOf(first, dj)[3])
                add(cornerA(first) - 1, cornerB(dj));
        }
        const Vertex low = CornerPoint(cornerA(first) - 1, cornerB(first) - 1, Corner(2, 2).bottom);
        const Vertex high = CornerPoint(cornerA(lastX) + 1, cornerB(lastY) + 1, low.z);
        const std::uint32_t middle =
            emit.Add({0.5f * (low.x + high.x), 0.5f * (low.y + high.y), low.z}, Normal{0, 0, -1}, 0);
        for (std::size_t k = 0; k < ring.size(); ++k)
            emit.Triangle(middle, ring[(k + 1) % ring.size()], ring[k]);
    }
    emit.Finish();
}

bool DexelMesher::FlatMergedBottom(const std::vector<char>& merged, int cellsX, int cellsY) const {
    // Every dual cell of the tile merged, so that no wall meets the bottom, and the bottoms of their
    // columns (the window's corners of even index) at one height.
    for (int dj = 1; dj + 1 < cellsY; ++dj)
        for (int di = 1; di + 1 < cellsX; ++di)
            if (!merged[std::size_t(dj) * std::size_t(cellsX) + std::size_t(di)])
                return false;
    const float bottom = Corner(2, 2).bottom;
    for (int b = 2; b <= h_ - 2; b += 2)
        for (int a = 2; a <= w_ - 2; a += 2)
            if (Corner(a, b).bottom != bottom)
                return false;
    return true;
}

void DexelMesher::Build(std::size_t tile, twSurfaceTile& out) {
    refine_ = 1;
    g_ = field_.Grid();
    const std::int32_t ti = std::int32_t(tile % std::size_t(field_.state.tilesX));
    const std::int32_t tj = std::int32_t(tile / std::size_t(field_.state.tilesX));
    i0_ = ti * kSide;
    j0_ = tj * kSide;
    w_ = std::min(kSide, g_.nx - i0_);
    h_ = std::min(kSide, g_.ny - j0_);
    if (TryRegular(out))
        return;
    Load();
    ComputeCorners();
    if (Regular())
        BuildRegular(out);
    else
        BuildGeneral(out);
}

bool DexelMesher::TryRegular(twSurfaceTile& out) {
    // Plain height field: one pass over flat arrays of the columns' ends (beyond the stock's border
    // their mirror images), giving up at the first column or corner that needs walls inside.
    const int side = w_ + 2;
    const int rows = h_ + 2;
    float tops[(kSide + 2) * (kSide + 2)];
    float bottoms[(kSide + 2) * (kSide + 2)];
    std::uint32_t stamps[(kSide + 2) * (kSide + 2)];
    for (int lj = 0; lj < rows; ++lj) {
        const std::int32_t j = std::clamp(j0_ - 1 + lj, 0, g_.ny - 1);
        for (int li = 0; li < side;) {
            const std::int32_t i = std::clamp(i0_ - 1 + li, 0, g_.nx - 1);
            const twStockTile& tile = field_.Tile(field_.TileIndex(i, j));
            const int local = field_.LocalIndex(i, j);
            // A run of columns in one tile; a mirrored column stands alone.
            const bool mirrored = i != i0_ - 1 + li;
            const int run = mirrored ? 1 : std::min({side - li, kSide - (i & (kSide - 1)), g_.nx - i});
            if (tile.extras)
                for (int k = 0; k < run; ++k)
                    if (tile.ExtraCount(local + k))
                        return false;
            const twInterval* first = tile.first.data() + local;
            const std::uint32_t* stamp = tile.stamp.data() + local;
            float* t = tops + lj * side + li;
            float* l = bottoms + lj * side + li;
            std::uint32_t* st = stamps + lj * side + li;
            for (int k = 0; k < run; ++k) {
                t[k] = first[k].hi;
                l[k] = first[k].lo;
                st[k] = stamp[k];
            }
            li += run;
        }
    }
    // Empty columns (lo above hi) are no height field.
    int empty = 0;
    for (int k = 0; k < side * rows; ++k)
        empty |= int(!(bottoms[k] <= tops[k]));
    if (empty)
        return false;
    const bool wallLeft = i0_ == 0;
    const bool wallRight = i0_ + w_ == g_.nx;
    const bool wallBottom = j0_ == 0;
    const bool wallTop = j0_ + h_ == g_.ny;
    const bool walls = wallLeft || wallRight || wallBottom || wallTop;
    const std::uint8_t wallBits =
        std::uint8_t(wallBottom << twRegularLayout::Bottom | wallRight << twRegularLayout::Right |
                     wallTop << twRegularLayout::Top | wallLeft << twRegularLayout::Left);
    const bool full = w_ == kSide && h_ == kSide;
    const float cliff = float(kCliffCells * g_.spacing);
    const float inv = float(1.0 / (2.0 * g_.spacing));
    const int cornersX = w_ + 1;
    const std::size_t grid = std::size_t(cornersX) * std::size_t(h_ + 1);
    // A flat bottom is two triangles when nothing has to meet its edges.
    bool flatBottom = !exportMode_ && !walls && full;
    for (int k = 0; k < side * rows && flatBottom; ++k)
        flatBottom = bottoms[k] == bottoms[0];
    const twRegularLayout layout{std::uint8_t(w_), std::uint8_t(h_), flatBottom, wallBits};
    const std::size_t count = layout.VertexCount();
    Prepare(out, count);
    out.vertices.resize(count * 6);
    out.stamps.resize(stamps_ ? count : 0);
    float* v = out.vertices.data();
    float* u = v + grid * 6;
    // Row by row of corners: a loop of plain arithmetic the compiler turns into vector code, then
    // the vertices written.
    alignas(16) float height[kCorners], nx[kCorners], ny[kCorners], nz[kCorners];
    alignas(16) float low[kCorners], mx[kCorners], my[kCorners], mz[kCorners];
    for (int b = 0; b <= h_; ++b) {
        const float* ta = tops + b * side;
        const float* tb = ta + side;
        const float* la = bottoms + b * side;
        const float* lb = la + side;
        int bad = 0;
        for (int a = 0; a <= w_; ++a) {
            const float t0 = ta[a], t1 = ta[a + 1], t2 = tb[a], t3 = tb[a + 1];
            const float l0 = la[a], l1 = la[a + 1], l2 = lb[a], l3 = lb[a + 1];
            const int overlap =
                (l0 < t1) & (l1 < t0) & (l1 < t3) & (l3 < t1) & (l3 < t2) & (l2 < t3) & (l2 < t0) & (l0 < t2);
            const float tMin = std::min(std::min(t0, t1), std::min(t2, t3));
            const float tMax = std::max(std::max(t0, t1), std::max(t2, t3));
            const float lMin = std::min(std::min(l0, l1), std::min(l2, l3));
            const float lMax = std::max(std::max(l0, l1), std::max(l2, l3));
            bad |= (1 - overlap) | int(tMax - tMin > cliff) | int(lMax - lMin > cliff);
            height[a] = CornerAverage(t0, t1, t2, t3);
            const float gx = CornerSlope(t0, t1, t2, t3, inv);
            const float gy = CornerSlope(t0, t2, t1, t3, inv);
            const float length = std::sqrt(gx * gx + gy * gy + 1.0f);
            nx[a] = -gx / length;
            ny[a] = -gy / length;
            nz[a] = 1.0f / length;
            low[a] = CornerAverage(l0, l1, l2, l3);
            const float hx = CornerSlope(l0, l1, l2, l3, inv);
            const float hy = CornerSlope(l0, l2, l1, l3, inv);
            const float lengthB = std::sqrt(hx * hx + hy * hy + 1.0f);
            mx[a] = hx / lengthB;
            my[a] = hy / lengthB;
            mz[a] = -1.0f / lengthB;
        }
        if (bad)
            return false;
        const float y = float(g_.originY + (j0_ + b) * g_.spacing);
        const std::uint32_t* sa = stamps + b * side;
        const std::uint32_t* sb = sa + side;
        for (int a = 0; a <= w_; ++a) {
            const std::size_t n = std::size_t(b) * std::size_t(cornersX) + std::size_t(a);
            float* d = v + n * 6;
            d[0] = float(g_.originX + (i0_ + a) * g_.spacing);
            d[1] = y;
            d[2] = height[a];
            d[3] = nx[a];
            d[4] = ny[a];
            d[5] = nz[a];
            if (stamps_)
                out.stamps[n] = std::max(std::max(sa[a], sa[a + 1]), std::max(sb[a], sb[a + 1]));
            if (!flatBottom) {
                float* e = u + n * 6;
                e[0] = d[0];
                e[1] = y;
                e[2] = low[a];
                e[3] = mx[a];
                e[4] = my[a];
                e[5] = mz[a];
                if (stamps_)
                    out.stamps[grid + n] = out.stamps[n];
            }
        }
    }
    if (flatBottom) {
        int m = 0;
        for (auto [a, b] : {std::pair{0, 0}, {kSide, 0}, {kSide, kSide}, {0, kSide}}) {
            float* e = u + std::size_t(m) * 6;
            e[0] = float(g_.originX + (i0_ + a) * g_.spacing);
            e[1] = float(g_.originY + (j0_ + b) * g_.spacing);
            e[2] = bottoms[0];
            e[3] = 0;
            e[4] = 0;
            e[5] = -1;
            if (stamps_)
                out.stamps[grid + std::size_t(m)] = 0;
            ++m;
        }
        std::vector<std::uint32_t>().swap(out.ownIndices);
        out.indices = Shared().flatBottom.data();
        out.indexCount = Shared().flatBottom.size();
        out.regular = layout;
        return true;
    }
    if (full && !walls) {
        std::vector<std::uint32_t>().swap(out.ownIndices);
        out.indices = Shared().gridBottom.data();
        out.indexCount = Shared().gridBottom.size();
        out.regular = layout;
        return true;
    }
    // The walls' own vertices: the corners' positions with the walls' normals.
    const float facing[4][3] = {{0, -1, 0}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}};
    for (int s = 0; s < 4; ++s) {
        const auto wallSide = twRegularLayout::Side(s);
        if (!layout.HasWall(wallSide))
            continue;
        for (int k = 0; k < layout.CornersAlong(wallSide); ++k) {
            const auto [a, b] = layout.CornerOf(wallSide, k);
            const std::size_t corner = std::size_t(b) * std::size_t(cornersX) + std::size_t(a);
            for (const bool low : {false, true}) {
                const std::size_t from = low ? grid + corner : corner;
                const std::size_t to = layout.WallVertex(wallSide, k, low);
                std::copy_n(v + from * 6, 3, v + to * 6);
                std::copy_n(facing[s], 3, v + to * 6 + 3);
                if (stamps_)
                    out.stamps[to] = out.stamps[from];
            }
        }
    }
    // A tile at the border or cut short: its own indices, the border's walls among them.
    std::vector<std::uint32_t>& index = out.ownIndices;
    index.clear();
    index.reserve(std::size_t(w_) * std::size_t(h_) * 12 + std::size_t(2 * (w_ + h_)) * 12);
    auto at = [&](int a, int b) { return std::uint32_t(b * cornersX + a); };
    const std::uint32_t base = std::uint32_t(grid);
    for (int b = 0; b < h_; ++b)
        for (int a = 0; a < w_; ++a)
            index.insert(index.end(),
                         {at(a, b), at(a + 1, b), at(a + 1, b + 1), at(a, b), at(a + 1, b + 1), at(a, b + 1),
                          base + at(a, b), base + at(a + 1, b + 1), base + at(a + 1, b), base + at(a, b),
                          base + at(a, b + 1), base + at(a + 1, b + 1)});
    layout.AppendWalls({1, 1, 1, 1}, index);
    out.indices = index.data();
    out.indexCount = index.size();
    out.regular = layout;
    return true;
}

// ------------------------------------------------------------------------------------------------
// Revolved fields: the profile of each slice turned about the axis.

class RevolvedMesher {
public:
    RevolvedMesher(const twStockField& field, bool stamps) : field_(field), stamps_(stamps) {
        const twGridInfo& g = field.Grid();
        const twTurningAxis& axis = field.state.axis;
        d_ = axis.direction;
        const twVec3 helper = std::fabs(d_.x) < 0.9 ? twVec3{1, 0, 0} : twVec3{0, 1, 0};
        e1_ = Normalized(Cross(d_, helper));
        e2_ = Cross(d_, e1_);
        // Chords round the largest radius within a tenth of the resolution.
        const double r = std::max(field.state.radius, g.spacing);
        const double step = 2 * std::acos(std::max(-1.0, 1 - 0.1 * g.spacing / r));
        segments_ = std::clamp(int(std::ceil(2 * std::numbers::pi / step)), 16, 1440);
        // Polygons round a circle lose area; widening them by this factor gives it back, so that
        // the surface encloses the field's volume.
        const double angle = 2 * std::numbers::pi / segments_;
        const double widen = std::sqrt(angle / std::sin(angle));
        cosines_.resize(std::size_t(segments_));
        sines_.resize(std::size_t(segments_));
        for (int m = 0; m < segments_; ++m) {
            cosines_[std::size_t(m)] = widen * std::cos(angle * m);
            sines_[std::size_t(m)] = widen * std::sin(angle * m);
        }
    }

    void Build(std::size_t tile, twSurfaceTile& out);

private:
    struct Ends {
        bool smoothOuter = false;
        bool smoothInner = false;
        float outer = 0;
        float inner = 0;
    };

    Vertex Ring(double a, double r, int m) const {
        const twVec3 p =
            field_.state.axis.origin + d_ * a +
            (e1_ * cosines_[std::size_t(m % segments_)] + e2_ * sines_[std::size_t(m % segments_)]) * r;
        return {float(p.x), float(p.y), float(p.z)};
    }
    twVec3 Radial(int m) const {
        return Normalized(e1_ * cosines_[std::size_t(m % segments_)] +
                          e2_ * sines_[std::size_t(m % segments_)]);
    }
    double CornerAxial(std::int32_t k) const { return field_.Grid().originX + k * field_.Grid().spacing; }
    Ends CornerEnds(std::int32_t k, const std::vector<twInterval>& left,
                    const std::vector<twInterval>& right) const;
    // A band from radius r0 at axial a0 to r1 at a1, facing outwards (or inwards).
    void Band(Emitter& emit, double a0, double r0, double a1, double r1, bool outwards, std::uint32_t stamp);
    // An annulus in the plane at axial a between two radii, facing along +d (or -d).
    void Annulus(Emitter& emit, double a, double r0, double r1, bool forwards, std::uint32_t stamp);

    const twStockField& field_;
    bool stamps_;
    twVec3 d_, e1_, e2_;
    int segments_ = 16;
    std::vector<double> cosines_, sines_;
};

RevolvedMesher::Ends RevolvedMesher::CornerEnds(std::int32_t, const std::vector<twInterval>& left,
                                                const std::vector<twInterval>& right) const {
    Ends e;
    if (left.size() != 1 || right.size() != 1)
        return e;
    const twInterval& x = left[0];
    const twInterval& y = right[0];
    if (!(x.lo < y.hi && y.lo < x.hi))
        return e;
    const double cliff = kCliffCells * field_.Grid().spacing;
    e.smoothOuter = std::fabs(x.hi - y.hi) <= cliff;
    e.smoothInner = std::fabs(x.lo - y.lo) <= cliff;
    e.outer = float((double(x.hi) + y.hi) * 0.5);
    e.inner = float((double(x.lo) + y.lo) * 0.5);
    for (const twInterval& v : {x, y})
        if (!((e.smoothOuter ? e.outer : v.hi) > (e.smoothInner ? e.inner : v.lo)))
            e.smoothOuter = e.smoothInner = false;
    return e;
}

void RevolvedMesher::Band(Emitter& emit, double a0, double r0, double a1, double r1, bool outwards,
                          std::uint32_t stamp) {
    if (r0 <= 0 && r1 <= 0)
        return;
    // The profile's normal in the plane of axis and radius.
    const double na = -(r1 - r0);
    const double nr = a1 - a0;
    const double length = std::hypot(na, nr);
    const double sign = outwards ? 1.0 : -1.0;
    for (int m = 0; m < segments_; ++m) {
        const twVec3 n0 = (d_ * na + Radial(m) * nr) * (sign / length);
        const twVec3 n1 = (d_ * na + Radial(m + 1) * nr) * (sign / length);
        const std::uint32_t p = emit.Add(Ring(a0, r0, m), n0, stamp);
        const std::uint32_t q = emit.Add(Ring(a0, r0, m + 1), n1, stamp);
        const std::uint32_t s = emit.Add(Ring(a1, r1, m + 1), n1, stamp);
        const std::uint32_t t = emit.Add(Ring(a1, r1, m), n0, stamp);
        // Turning with the angle about +d: p, q, s faces outwards.
        if (outwards) {
            if (r0 > 0)
                emit.Triangle(p, q, s);
            if (r1 > 0)
                emit.Triangle(p, s, t);
        } else {
            if (r0 > 0)
                emit.Triangle(p, s, q);
            if (r1 > 0)
                emit.Triangle(p, t, s);
        }
    }
}

void RevolvedMesher::Annulus(Emitter& emit, double a, double r0, double r1, bool forwards,
                             std::uint32_t stamp) {
    if (!(r1 > r0))
        return;
    const twVec3 n = forwards ? d_ : -d_;
    for (int m = 0; m < segments_; ++m) {
        const std::uint32_t p = emit.Add(Ring(a, r0, m), n, stamp);
        const std::uint32_t q = emit.Add(Ring(a, r0, m + 1), n, stamp);
        const std::uint32_t s = emit.Add(Ring(a, r1, m + 1), n, stamp);
        const std::uint32_t t = emit.Add(Ring(a, r1, m), n, stamp);
        // Seen from +d the angle turns counter-clockwise.
        if (forwards) {
            emit.Triangle(p, t, s);
            if (r0 > 0)
                emit.Triangle(p, s, q);
        } else {
            emit.Triangle(p, s, t);
            if (r0 > 0)
                emit.Triangle(p, q, s);
        }
    }
}

void RevolvedMesher::Build(std::size_t tile, twSurfaceTile& out) {
    Emitter emit(out, stamps_);
    const twGridInfo& g = field_.Grid();
    const std::int32_t k0 = std::int32_t(tile) * kTileColumns;
    const std::int32_t k1 = std::min(g.nx, k0 + kTileColumns);
    std::vector<twInterval> previous;
    std::vector<twInterval> current;
    std::vector<twInterval> next;
    auto read = [&](std::int32_t k, std::vector<twInterval>& v) {
        v.clear();
        if (k >= 0 && k < g.nx)
            field_.Read(k, 0, v);
    };
    read(k0 - 1, previous);
    read(k0, current);
    for (std::int32_t k = k0; k < k1; ++k) {
        read(k + 1, next);
        const Ends left = CornerEnds(k, previous, current);
        const Ends right = CornerEnds(k + 1, current, next);
        const std::uint32_t stamp =
            field_.Tile(field_.TileIndex(k, 0)).stamp[std::size_t(field_.LocalIndex(k, 0))];
        const double a0 = CornerAxial(k);
        const double a1 = CornerAxial(k + 1);
        auto outerAt = [&](const Ends& e, const twInterval& v) {
            return current.size() == 1 && e.smoothOuter ? e.outer : v.hi;
        };
        auto innerAt = [&](const Ends& e, const twInterval& v) {
            return current.size() == 1 && e.smoothInner ? e.inner : v.lo;
        };
        for (const twInterval& v : current) {
            Band(emit, a0, outerAt(left, v), a1, outerAt(right, v), true, stamp);
            Band(emit, a0, innerAt(left, v), a1, innerAt(right, v), false, stamp);
        }
        // The plane between this slice and the next, and at the low end of the field the plane
        // before the first slice.
        auto plane = [&](std::int32_t corner, const std::vector<twInterval>& before,
                         const std::vector<twInterval>& after, const Ends& e, std::uint32_t stampBefore,
                         std::uint32_t stampAfter) {
            struct Mark {
                float r;
                bool ofBefore;
            };
            std::vector<Mark> marks;
            for (const twInterval& v : before) {
                marks.push_back({before.size() == 1 && e.smoothInner ? e.inner : v.lo, true});
                marks.push_back({before.size() == 1 && e.smoothOuter ? e.outer : v.hi, true});
            }
            for (const twInterval& v : after) {
                marks.push_back({after.size() == 1 && e.smoothInner ? e.inner : v.lo, false});
                marks.push_back({after.size() == 1 && e.smoothOuter ? e.outer : v.hi, false});
            }
            std::sort(marks.begin(), marks.end(), [](const Mark& x, const Mark& y) { return x.r < y.r; });
            bool inBefore = false;
            bool inAfter = false;
            for (std::size_t m = 0; m + 1 < marks.size(); ++m) {
                (marks[m].ofBefore ? inBefore : inAfter) = !(marks[m].ofBefore ? inBefore : inAfter);
                if (inBefore != inAfter)
                    Annulus(emit, CornerAxial(corner), marks[m].r, marks[m + 1].r, inBefore,
                            inBefore ? stampBefore : stampAfter);
            }
        };
        const std::uint32_t nextStamp =
            k + 1 < g.nx
                ? field_.Tile(field_.TileIndex(k + 1, 0)).stamp[std::size_t(field_.LocalIndex(k + 1, 0))]
                : 0;
        plane(k + 1, current, next, right, stamp, nextStamp);
        if (k == 0)
            plane(0, previous, current, left, 0, stamp);
        previous.swap(current);
        current.swap(next);
    }
    emit.Finish();
}

} // namespace

namespace {

// Builds the listed tiles. A jump in time changes tiles all over the stock: many of them are built
// on several threads, each tile by one, each thread with its own mesher.
template <class Mesher, class... Options>
void Build(const twStockField& field, const std::vector<std::size_t>& tiles, std::vector<twSurfaceTile>& out,
           Options... options) {
    constexpr std::size_t kTilesPerThread = 16;
    ForEachInParallel(
        tiles.size(),
        [&] {
            auto mesher = std::make_shared<Mesher>(field, options...);
            return [&, mesher](std::size_t k) {
                twSurfaceTile& tile = out[tiles[k]];
                tile.regular = {};
                mesher->Build(tiles[k], tile);
                tile.bounds = {};
                for (std::size_t v = 0; v < tile.vertices.size(); v += 6)
                    tile.bounds.Extend({tile.vertices[v], tile.vertices[v + 1], tile.vertices[v + 2]});
            };
        },
        kTilesPerThread);
}

} // namespace

std::vector<std::size_t> twStockSurface::Update(const twStock& stock) {
    const twStockField& field = stock.Field();
    std::vector<std::size_t> rebuilt;
    if (stock_ != &stock || generation_ != field.generation || tiles_.size() != field.TileCount()) {
        stock_ = &stock;
        generation_ = field.generation;
        tiles_.assign(field.TileCount(), twSurfaceTile{});
        versions_.assign(field.TileCount(), ~std::uint64_t(0));
    }
    for (std::size_t t = 0; t < tiles_.size(); ++t)
        if (versions_[t] != field.versions[t])
            rebuilt.push_back(t);
    if (field.Kind() == twStockKind::Revolved)
        Build<RevolvedMesher>(field, rebuilt, tiles_, stamps_);
    else
        Build<DexelMesher>(field, rebuilt, tiles_, false, stamps_);
    if (lines_ && linesMissing_) {
        for (twSurfaceTile& tile : tiles_)
            AttachLines(tile);
        linesMissing_ = false;
    } else if (lines_) {
        for (std::size_t t : rebuilt)
            AttachLines(tiles_[t]);
    }
    // Only once every tile is built: a failure leaves the versions to build again.
    for (std::size_t t : rebuilt)
        versions_[t] = field.versions[t];
    return rebuilt;
}

void twStockSurface::AttachLines(twSurfaceTile& tile) const {
    const SharedIndices& shared = Shared();
    if (!tile.ownIndices.empty() || tile.indexCount == 0) {
        EdgesOf(tile.indices, tile.indexCount, tile.ownLines);
        tile.lines = tile.ownLines.data();
        tile.lineIndexCount = tile.ownLines.size();
        return;
    }
    std::vector<std::uint32_t>().swap(tile.ownLines);
    const std::vector<std::uint32_t>& list =
        tile.indices == shared.flatBottom.data() ? shared.flatBottomLines : shared.gridBottomLines;
    tile.lines = list.data();
    tile.lineIndexCount = list.size();
}

void twStockSurface::SetLines(bool lines) {
    if (lines == lines_)
        return;
    lines_ = lines;
    linesMissing_ = lines;
    if (!lines)
        for (twSurfaceTile& tile : tiles_) {
            std::vector<std::uint32_t>().swap(tile.ownLines);
            tile.lines = nullptr;
            tile.lineIndexCount = 0;
        }
}

void twStockSurface::SetStamps(bool stamps) {
    if (stamps == stamps_)
        return;
    stamps_ = stamps;
    // Every tile is built again with (or without) them.
    std::fill(versions_.begin(), versions_.end(), ~std::uint64_t(0));
}

std::uint64_t twStockSurface::MemoryBytes() const {
    std::uint64_t bytes = tiles_.capacity() * sizeof(twSurfaceTile) + versions_.capacity() * 8;
    for (const twSurfaceTile& t : tiles_)
        bytes += t.vertices.capacity() * sizeof(float) + t.stamps.capacity() * 4 +
                 t.ownIndices.capacity() * 4 + t.ownLines.capacity() * 4;
    return bytes;
}

void twStockSurface::Clear() {
    stock_ = nullptr;
    generation_ = 0;
    versions_.clear();
    tiles_.clear();
}

double twSurfaceMesh::Volume() const {
    double volume = 0;
    for (const auto& t : triangles) {
        const auto& a = points[t[0]];
        const auto& b = points[t[1]];
        const auto& c = points[t[2]];
        volume += double(a[0]) * (double(b[1]) * c[2] - double(b[2]) * c[1]) -
                  double(a[1]) * (double(b[0]) * c[2] - double(b[2]) * c[0]) +
                  double(a[2]) * (double(b[0]) * c[1] - double(b[1]) * c[0]);
    }
    return volume / 6.0;
}

struct twExportTiles::Mesher {
    std::optional<DexelMesher> dexel;
    std::optional<RevolvedMesher> revolved;
};

twExportTiles::twExportTiles(const twStock& stock, bool bottomPolygons)
    : field_(stock.Field()), mesher_(std::make_unique<Mesher>()) {
    if (field_.Kind() == twStockKind::Revolved)
        mesher_->revolved.emplace(field_, false);
    else
        mesher_->dexel.emplace(field_, true, false, bottomPolygons);
}
twExportTiles::~twExportTiles() = default;

std::size_t twExportTiles::Count() const {
    return field_.TileCount();
}

void twExportTiles::Build(std::size_t tile, twSurfaceTile& out) {
    if (mesher_->revolved)
        mesher_->revolved->Build(tile, out);
    else
        mesher_->dexel->BuildExport(tile, out);
}

void ForEachInParallel(std::size_t count, const std::function<std::function<void(std::size_t)>()>& worker,
                       std::size_t itemsPerThread) {
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::exception_ptr failure;
    std::mutex guard;
    auto run = [&] {
        try {
            const std::function<void(std::size_t)> work = worker();
            for (std::size_t k = next++; k < count && !failed; k = next++)
                work(k);
        } catch (...) {
            const std::lock_guard<std::mutex> lock(guard);
            if (!failure)
                failure = std::current_exception();
            failed = true;
        }
    };
    const std::size_t threads = std::min<std::size_t>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u),
                                                      count / std::max<std::size_t>(itemsPerThread, 1));
    std::vector<std::thread> pool;
    for (std::size_t k = 1; k < threads; ++k) {
        try {
            pool.emplace_back(run);
        } catch (const std::system_error&) {
            break; // fewer threads do the same work
        }
    }
    run();
    for (std::thread& thread : pool)
        thread.join();
    if (failure)
        std::rethrow_exception(failure);
}

namespace {

struct PointKey {
    std::array<float, 3> p;
    friend bool operator==(const PointKey&, const PointKey&) = default;
};
struct PointHash {
    std::size_t operator()(const PointKey& k) const {
        std::uint32_t bits[3];
        std::memcpy(bits, k.p.data(), sizeof(bits));
        std::uint64_t h = bits[0];
        h = h * 0x9E3779B97F4A7C15ull ^ bits[1];
        h = h * 0x9E3779B97F4A7C15ull ^ bits[2];
        return std::size_t(h ^ (h >> 29));
    }
};

// One tile's triangles with their points joined by position; triangles that lose a corner to the
// joining go.
void Weld(const twSurfaceTile& t, twSimplifyMesh& out) {
    out = twSimplifyMesh{};
    std::unordered_map<PointKey, std::uint32_t, PointHash> local;
    std::vector<std::uint32_t> map(t.VertexCount());
    for (std::size_t v = 0; v < map.size(); ++v) {
        const float* d = &t.vertices[v * 6];
        // One zero, so that -0 and +0 meet.
        const PointKey key{{d[0] + 0.0f, d[1] + 0.0f, d[2] + 0.0f}};
        const auto [it, added] = local.try_emplace(key, std::uint32_t(out.points.size()));
        if (added)
            out.points.push_back(key.p);
        map[v] = it->second;
    }
    for (std::size_t k = 0; k + 2 < t.indexCount; k += 3) {
        const std::array<std::uint32_t, 3> tri{map[t.indices[k]], map[t.indices[k + 1]],
                                               map[t.indices[k + 2]]};
        if (tri[0] != tri[1] && tri[1] != tri[2] && tri[0] != tri[2])
            out.triangles.push_back(tri);
    }
}

// Which points of a tile's part a neighbour may share: those on the border of the region the tile
// writes (a hair off it where a corner's sheets were moved apart; nothing else comes within a
// quarter of a cell).
std::vector<char> SharedPoints(const twStockField& field, std::size_t tile, const twSimplifyMesh& mesh) {
    std::vector<char> border(mesh.points.size(), 1);
    if (field.Kind() == twStockKind::Revolved)
        return border;
    const twGridInfo& g = field.Grid();
    const float band = float(std::min(0.25 * g.spacing, std::max(0.01 * g.spacing, 4.0 * SheetShift(g))));
    // The first and last corners of the tile's dual cells, on the grid of quarter columns.
    const std::int32_t ti = std::int32_t(tile % std::size_t(field.state.tilesX));
    const std::int32_t tj = std::int32_t(tile / std::size_t(field.state.tilesX));
    auto at = [&](double origin, std::int32_t quarter) {
        return float(origin + quarter * (0.5 * g.spacing));
    };
    const float xs[2] = {at(g.originX, ti == 0 ? 0 : 2 * ti * kSide + 1),
                         at(g.originX, std::min(2 * (ti + 1) * kSide + 1, 2 * g.nx))};
    const float ys[2] = {at(g.originY, tj == 0 ? 0 : 2 * tj * kSide + 1),
                         at(g.originY, std::min(2 * (tj + 1) * kSide + 1, 2 * g.ny))};
    for (std::size_t v = 0; v < mesh.points.size(); ++v) {
        const auto& p = mesh.points[v];
        border[v] = std::fabs(p[0] - xs[0]) <= band || std::fabs(p[0] - xs[1]) <= band ||
                    std::fabs(p[1] - ys[0]) <= band || std::fabs(p[1] - ys[1]) <= band;
    }
    return border;
}

} // namespace

twSurfaceMesh BuildClosedSurface(const twStock& stock, double maxError) {
    const twStockField& field = stock.Field();
    const bool simplify = maxError > 0;
    // Each tile's part on its own, where the work is local: its points and, when simplifying, the
    // part simplified with the points it shares held.
    struct Part {
        twSimplifyMesh mesh;
        std::vector<char> shared;
    };
    auto make = [&](twExportTiles& tiles, twSurfaceTile& scratch, std::size_t t, Part& out) {
        tiles.Build(t, scratch);
        Weld(scratch, out.mesh);
        out.shared = SharedPoints(field, t, out.mesh);
        if (simplify) {
            out.mesh.locked = out.shared;
            SimplifyMesh(out.mesh, maxError);
            out.shared = out.mesh.locked;
        }
    };
    twSimplifyMesh all;
    std::unordered_map<PointKey, std::uint32_t, PointHash> index;
    // Joins a part's points into the whole by position, carrying their planes along; only points a
    // neighbour may share are looked up.
    auto join = [&](const Part& part) {
        std::vector<std::uint32_t> map(part.mesh.points.size());
        for (std::size_t v = 0; v < part.mesh.points.size(); ++v) {
            if (!part.shared[v]) {
                map[v] = std::uint32_t(all.points.size());
                all.points.push_back(part.mesh.points[v]);
                if (simplify)
                    all.quadrics.push_back(part.mesh.quadrics[v]);
                continue;
            }
            const auto [it, added] =
                index.try_emplace(PointKey{part.mesh.points[v]}, std::uint32_t(all.points.size()));
            if (added) {
                all.points.push_back(part.mesh.points[v]);
                if (simplify)
                    all.quadrics.push_back(part.mesh.quadrics[v]);
            } else if (simplify) {
                all.quadrics[it->second] += part.mesh.quadrics[v];
            }
            map[v] = it->second;
        }
        for (const auto& t : part.mesh.triangles)
            all.triangles.push_back({map[t[0]], map[t[1]], map[t[2]]});
    };
    if (!simplify) {
        twExportTiles tiles(stock);
        twSurfaceTile scratch;
        Part part;
        for (std::size_t t = 0; t < tiles.Count(); ++t) {
            make(tiles, scratch, t, part);
            join(part);
        }
    } else {
        // Tiles simplify independently on several threads and join afterwards in tile order, so
        // that the result does not depend on how many threads there were.
        std::vector<Part> parts(field.TileCount());
        ForEachInParallel(parts.size(), [&] {
            auto tiles = std::make_shared<twExportTiles>(stock, false);
            auto scratch = std::make_shared<twSurfaceTile>();
            return [&, tiles, scratch](std::size_t t) { make(*tiles, *scratch, t, parts[t]); };
        });
        for (Part& part : parts) {
            join(part);
            part = Part{};
        }
        all.locked.clear();
        SimplifyMesh(all, maxError);
    }
    twSurfaceMesh mesh;
    mesh.points = std::move(all.points);
    mesh.triangles = std::move(all.triangles);
    return mesh;
}

} // namespace Vornal
