/*
 * Finds the sharp edges of a stock's surface meshes and returns them as world-space polylines.
 * FindFeatures welds each surface tile's vertices by exact float position and builds half-edge
 * adjacency from its triangles. It keeps edges whose two faces turn by more than the angle, and
 * matches half-edges across tiles through a map that persists from tile to tile. Chain links the
 * resulting graph into polylines. For column stocks, SmoothSteps replaces staircase corners with
 * the middles of their steps, and SimplifyPolyline then drops points by Douglas-Peucker.
 * ExtractEdgeLines runs these steps in that order, and ToContourList turns the lines into contours
 * of straight segments.
 */
#include "analysis/twEdgeLines.h"

#include "stock/twStockField.h"
#include "surface/twStockSurface.h"

#include "cadcam/tw3dGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string_view>
#include <unordered_map>

namespace Vornal {
namespace {

// Each point appears once, by exact position, and each edge is an unordered pair of indices into
// points, so edges from different tiles meet at shared indices.
struct FeatureGraph {
    std::vector<twVec3> points;
    std::vector<std::array<std::uint32_t, 2>> edges;
};

// Whether material fills the column at that height.
class Occupancy {
public:
    // The grid is copied at construction, while the stock is only referenced and must outlive this
    // object.
    explicit Occupancy(const twStock& stock) : stock_(stock), grid_(stock.Grid()) {}

    // Cells off the grid count as empty. The comparisons are strict, so a height exactly on an
    // interval end is empty. Each call overwrites the shared column_ buffer.
    bool At(std::int32_t i, std::int32_t j, double z) {
        if (i < 0 || j < 0 || i >= grid_.nx || j >= grid_.ny)
            return false;
        stock_.ColumnIntervals(i, j, column_);
        for (const twInterval& v : column_)
            if (v.lo < z && z < v.hi)
                return true;
        return false;
    }

    // A vertical edge where two walls meet at a cell corner is a real corner of the part when the
    // material's boundary runs on straight for two cells or more on both sides of it; otherwise it is
    // a step of a staircase.
    bool IsStep(double x, double y, double z) {
        // The position in cell units; a corner shared by four cells lies at integer values of
        // both.
        const double fa = (x - grid_.originX) / grid_.spacing;
        const double fb = (y - grid_.originY) / grid_.spacing;
        const std::int32_t a = std::int32_t(std::lround(fa));
        const std::int32_t b = std::int32_t(std::lround(fb));
        // A point not within a thousandth of a cell of such a corner is not judged a step, so its
        // edge is kept.
        if (std::fabs(fa - a) > 1e-3 || std::fabs(fb - b) > 1e-3)
            return false;
        // q[dy][dx] is the cell at (a-1+dx, b-1+dy); q[0][0] lies below-left of the corner and
        // q[1][1] above-right.
        bool q[2][2];
        int count = 0;
        for (int dy = 0; dy < 2; ++dy)
            for (int dx = 0; dx < 2; ++dx) {
                q[dy][dx] = At(a - 1 + dx, b - 1 + dy, z);
                count += q[dy][dx];
            }
        // Only a corner with one cell unlike the other three is a wall corner. Zero or four filled
        // cells have no wall, and two filled cells form a straight wall or a diagonal; none of
        // these is judged a step.
        if (count != 1 && count != 3)
            return false;
        // odd is the state of the lone cell: filled when it is the only filled one, empty when the
        // other three are filled.
        const bool odd = count == 1;
        int qdx = 0;
        int qdy = 0;
        for (int dy = 0; dy < 2; ++dy)
            for (int dx = 0; dx < 2; ++dx)
                if (q[dy][dx] == odd) {
                    qdx = dx;
                    qdy = dy;
                }
        const std::int32_t qi = a - 1 + qdx;
        const std::int32_t qj = b - 1 + qdy;
        // sx and sy point from the corner outward through the lone cell, so qi+sx is the next cell
        // along the same row, away from the corner.
        const int sx = qdx == 1 ? 1 : -1;
        const int sy = qdy == 1 ? 1 : -1;
        // The boundary runs straight for a second cell along x when the next cell has the lone
        // cell's state and the cell across from it in y has the other state. For example, with a
        // lone filled cell at (a, b), alongX holds when (a+1, b) is filled and (a+1, b-1) is
        // empty.
        const bool alongX = At(qi + sx, qj, z) == odd && At(qi + sx, qj - sy, z) != odd;
        const bool alongY = At(qi, qj + sy, z) == odd && At(qi - sx, qj + sy, z) != odd;
        // The corner is real only when both boundary runs continue; if either stops after one
        // cell, the corner is a step.
        return !(alongX && alongY);
    }

private:
    const twStock& stock_;
    twGridInfo grid_;
    // Scratch buffer for the column intervals, reused by every At call.
    std::vector<twInterval> column_;
};

// A point by its exact float coordinates.
struct PointKey {
    // The coordinates are compared exactly and hashed by their bytes; Key clears negative zero so
    // that equal values also hash equally.
    std::array<float, 3> p;
    friend bool operator==(const PointKey&, const PointKey&) = default;
};
struct PointHash {
    std::size_t operator()(const PointKey& k) const {
        // Hashes the twelve raw bytes. This agrees with == for every value except the two zeros,
        // which Key makes one.
        return std::hash<std::string_view>{}(
            std::string_view(reinterpret_cast<const char*>(k.p.data()), sizeof(k.p)));
    }
};
struct SegmentKey {
    PointKey a;
    PointKey b;
    friend bool operator==(const SegmentKey&, const SegmentKey&) = default;
};
struct SegmentHash {
    // The combination depends on order, and SegmentKey equality does too, so (a, b) and (b, a) are
    // different keys; the cross-tile search for a reversed twin relies on this.
    std::size_t operator()(const SegmentKey& k) const { return PointHash{}(k.a) * 31 + PointHash{}(k.b); }
};

// d points at the first three floats of a vertex record.
PointKey Key(const float* d) {
    // One zero, so that -0 and +0 meet.
    return PointKey{{d[0] + 0.0f, d[1] + 0.0f, d[2] + 0.0f}};
}

// Collects feature segments and joins their ends by position.
class GraphBuilder {
public:
    // Edges are stored as given; no check is made for the same edge arriving twice.
    void Add(const PointKey& a, const PointKey& b) { graph.edges.push_back({Index(a), Index(b)}); }
    FeatureGraph graph;

private:
    // Indices follow first appearance, and a new point is appended in the same step, so an index
    // is always the point's position in graph.points.
    std::uint32_t Index(const PointKey& k) {
        const auto [it, added] = index_.try_emplace(k, std::uint32_t(graph.points.size()));
        if (added)
            graph.points.push_back({k.p[0], k.p[1], k.p[2]});
        return it->second;
    }
    std::unordered_map<PointKey, std::uint32_t, PointHash> index_;
};

// Feature edges tile by tile over the surface meshes the drawing keeps: inside a tile by its own
// adjacency, across tiles by matching the edges on the tiles' borders. Edges on a tile border that
// find no twin are seams where a coarse flat face meets finer ones (a flat bottom), not edges.
FeatureGraph FindFeatures(const twStock& stock, const twSurfaceCache& surface, double angleDegrees,
                          bool dropSteps) {
    // A pair of faces is a feature when the dot product of their normals falls below this value;
    // 30 degrees gives about 0.866.
    const double cosLimit = std::cos(angleDegrees * std::numbers::pi / 180.0);
    const twGridInfo& g = stock.Grid();
    // A revolved stock is treated as one row of tiles, and it gets no tile-border test.
    const bool dexel = stock.Kind() != twStockKind::Revolved;
    const std::int32_t tilesX = dexel ? stock.Field().state.tilesX : 1;
    const int tileWidth = dexel ? stock.Field().TileWidth() : kTileColumns;
    const int tileHeight = dexel ? stock.Field().TileHeight() : 1;
    Occupancy occupancy(stock);
    GraphBuilder builder;
    // A half-edge that found no twin in its own tile. It waits here for the reversed one from
    // another tile, with the normal of its triangle and whether it lies on its tile's border.
    struct Open {
        twVec3 normal;
        bool used = false;
        bool seam = false;
    };
    std::unordered_map<SegmentKey, Open, SegmentHash> open;
    auto feature = [&](const PointKey& a, const PointKey& b, const twVec3& n0, const twVec3& n1) {
        // The comparison is negated, so a dot product that is NaN also leaves the edge out.
        if (!(Dot(n0, n1) < cosLimit))
            return;
        // A vertical edge whose two faces are both vertical walls is tested at its mid-height for
        // being a staircase step.
        if (dropSteps && a.p[0] == b.p[0] && a.p[1] == b.p[1] && std::fabs(n0.z) < 1e-6 &&
            std::fabs(n1.z) < 1e-6 && occupancy.IsStep(a.p[0], a.p[1], 0.5 * (double(a.p[2]) + b.p[2])))
            return;
        builder.Add(a, b);
    };
    std::unordered_map<PointKey, std::uint32_t, PointHash> local;
    std::vector<PointKey> points;
    std::vector<std::array<std::uint32_t, 3>> triangles;
    std::vector<twVec3> normals;
    std::vector<std::uint32_t> start;
    struct Out {
        std::uint32_t to;
        std::uint32_t triangle;
    };
    std::vector<Out> out;
    for (std::size_t t = 0; t < surface.TileCount(); ++t) {
        const twSurfaceTile& tile = surface.Surface().Tile(t);
        if (tile.VertexCount() == 0)
            continue;
        // The tile's border lines in the plane of the columns.
        double x0 = -std::numeric_limits<double>::infinity(), x1 = -x0, y0 = x0, y1 = -x0;
        if (dexel) {
            // Tile t covers columns from (t % tilesX) * tileWidth and rows from (t / tilesX) *
            // tileHeight.
            const std::int32_t i0 = std::int32_t(t % std::size_t(tilesX)) * tileWidth;
            const std::int32_t j0 = std::int32_t(t / std::size_t(tilesX)) * tileHeight;
            // The border lines are rounded to float so that they compare exactly with the float
            // vertex keys; the last tile in each direction ends at nx or ny.
            x0 = float(g.originX + i0 * g.spacing);
            x1 = float(g.originX + std::min(i0 + tileWidth, g.nx) * g.spacing);
            y0 = float(g.originY + j0 * g.spacing);
            y1 = float(g.originY + std::min(j0 + tileHeight, g.ny) * g.spacing);
        }
        local.clear();
        points.clear();
        std::vector<std::uint32_t> map(tile.VertexCount());
        // Vertex records are six floats apart, and their first three are the position. Equal
        // positions weld into one local index through map.
        for (std::size_t v = 0; v < tile.VertexCount(); ++v) {
            const PointKey k = Key(&tile.vertices[v * 6]);
            const auto [it, added] = local.try_emplace(k, std::uint32_t(points.size()));
            if (added)
                points.push_back(k);
            map[v] = it->second;
        }
        triangles.clear();
        normals.clear();
        // Indices are read three at a time; a trailing incomplete triple is ignored.
        for (std::size_t k = 0; k + 2 < tile.indexCount; k += 3) {
            const std::array<std::uint32_t, 3> tri{map[tile.indices[k]], map[tile.indices[k + 1]],
                                                   map[tile.indices[k + 2]]};
            // A triangle with two corners welded together has no area, so it gives no normal and
            // no half-edges.
            if (tri[0] == tri[1] || tri[1] == tri[2] || tri[0] == tri[2])
                continue;
            const auto& a = points[tri[0]].p;
            const auto& b = points[tri[1]].p;
            const auto& c = points[tri[2]].p;
            // The normal follows the winding order: b minus a, crossed with c minus a.
            const twVec3 n =
                Normalized(Cross(twVec3{double(b[0]) - a[0], double(b[1]) - a[1], double(b[2]) - a[2]},
                                 twVec3{double(c[0]) - a[0], double(c[1]) - a[1], double(c[2]) - a[2]}));
            triangles.push_back(tri);
            normals.push_back(n);
        }
        const std::size_t n = points.size();
        // start is built as offsets: start[v] to start[v+1] will hold the half-edges leaving v.
        // Each triangle adds one per corner, running to the next corner in winding order.
        start.assign(n + 1, 0);
        for (const auto& tri : triangles)
            for (int k = 0; k < 3; ++k)
                ++start[tri[std::size_t(k)] + 1];
        for (std::size_t v = 0; v < n; ++v)
            start[v + 1] += start[v];
        out.resize(start.back());
        {
            // fill is the insertion cursor of each vertex, beginning at its offset.
            std::vector<std::uint32_t> fill(start.begin(), start.end() - 1);
            for (std::size_t k = 0; k < triangles.size(); ++k)
                for (int e = 0; e < 3; ++e)
                    out[fill[triangles[k][std::size_t(e)]]++] = {triangles[k][std::size_t((e + 1) % 3)],
                                                                 std::uint32_t(k)};
        }
        // Searches the half-edges leaving from for one that goes to to; in a consistently wound
        // mesh that is the neighbouring triangle's copy of the edge.
        auto twin = [&](std::uint32_t from, std::uint32_t to) -> const Out* {
            for (std::uint32_t k = start[from]; k < start[from + 1]; ++k)
                if (out[k].to == to)
                    return &out[k];
            return nullptr;
        };
        // True when both ends lie on the same border line of the tile, compared exactly.
        auto onBorder = [&](const PointKey& p, const PointKey& q) {
            return (p.p[0] == x0 && q.p[0] == x0) || (p.p[0] == x1 && q.p[0] == x1) ||
                   (p.p[1] == y0 && q.p[1] == y0) || (p.p[1] == y1 && q.p[1] == y1);
        };
        for (std::uint32_t a = 0; a < n; ++a)
            for (std::uint32_t k = start[a]; k < start[a + 1]; ++k) {
                const std::uint32_t b = out[k].to;
                const Out* back = twin(b, a);
                // A pair inside the tile is visited from both ends; only the visit with a < b
                // reports it.
                if (back) {
                    if (a < b)
                        feature(points[a], points[b], normals[out[k].triangle], normals[back->triangle]);
                    continue;
                }
                // Its twin runs the other way in another tile.
                const SegmentKey mine{points[a], points[b]};
                // Looks for the reversed segment among the unmatched half-edges of earlier tiles.
                // A matched entry is marked used, so it pairs only once.
                const auto found = open.find(SegmentKey{points[b], points[a]});
                if (found != open.end() && !found->second.used) {
                    found->second.used = true;
                    feature(points[a], points[b], normals[out[k].triangle], found->second.normal);
                } else {
                    // emplace leaves an existing entry alone, so a second half-edge with the same
                    // key and direction does not replace the first.
                    open.emplace(
                        mine, Open{normals[out[k].triangle], false, dexel && onBorder(points[a], points[b])});
                }
            }
    }
    // What found no twin anywhere is an open edge of the surface, unless it runs along a tile's
    // border.
    for (const auto& [segment, edge] : open)
        if (!edge.used && !edge.seam)
            builder.Add(segment.a, segment.b);
    return std::move(builder.graph);
}

// Joins the edges into polylines, breaking at points where other than two edges meet.
std::vector<std::vector<std::uint32_t>> Chain(const FeatureGraph& graph) {
    // Builds per-vertex lists of incident edges with the same counting-and-offsets scheme as the
    // tile adjacency.
    const std::size_t n = graph.points.size();
    std::vector<std::uint32_t> start(n + 1, 0);
    for (const auto& e : graph.edges) {
        ++start[e[0] + 1];
        ++start[e[1] + 1];
    }
    for (std::size_t v = 0; v < n; ++v)
        start[v + 1] += start[v];
    std::vector<std::uint32_t> incident(start.back());
    {
        std::vector<std::uint32_t> fill(start.begin(), start.end() - 1);
        for (std::uint32_t e = 0; e < graph.edges.size(); ++e) {
            incident[fill[graph.edges[e][0]]++] = e;
            incident[fill[graph.edges[e][1]]++] = e;
        }
    }
    std::vector<bool> used(graph.edges.size(), false);
    // The degree is the number of incident edges. An edge from a point to itself counts twice
    // there.
    auto degree = [&](std::uint32_t v) { return start[v + 1] - start[v]; };
    std::vector<std::vector<std::uint32_t>> chains;
    // Starts at v through e and continues through degree-two vertices by their one unused edge. It
    // stops at a vertex of another degree, or when no unused edge is left, which is how a loop
    // ends back at its start.
    auto walk = [&](std::uint32_t v, std::uint32_t e) {
        std::vector<std::uint32_t> chain{v};
        for (;;) {
            used[e] = true;
            const std::uint32_t next = graph.edges[e][0] == v ? graph.edges[e][1] : graph.edges[e][0];
            chain.push_back(next);
            v = next;
            if (degree(v) != 2)
                break;
            std::uint32_t following = UINT32_MAX;
            for (std::uint32_t k = start[v]; k < start[v + 1]; ++k)
                if (!used[incident[k]])
                    following = incident[k];
            if (following == UINT32_MAX)
                break;
            e = following;
        }
        chains.push_back(std::move(chain));
    };
    // Open chains are taken first, from every end and junction, so that no chain starts in the
    // middle of a path. For a path A-B-C, the walk from A gives A, B, C, and C then has no unused
    // edge.
    for (std::uint32_t v = 0; v < n; ++v)
        if (degree(v) != 2)
            for (std::uint32_t k = start[v]; k < start[v + 1]; ++k)
                if (!used[incident[k]])
                    walk(v, incident[k]);
    // What remains are cycles whose vertices all have degree two. The walk comes back to its first
    // vertex, so the chain repeats it at the end and counts as closed later on.
    for (std::uint32_t e = 0; e < graph.edges.size(); ++e)
        if (!used[e])
            walk(graph.edges[e][0], e);
    return chains;
}

// Lines along the cell boundaries that step like a staircase become the line through the middles
// of their steps; corners between two straight runs of two cells or more stay.
twPolyline3 SmoothSteps(const twPolyline3& line, double spacing) {
    // A closed line needs more than three points and equal ends.
    const bool closed = line.size() > 3 && line.front() == line.back();
    struct Run {
        std::size_t first;
        std::size_t last;
        int axis; // 0 along x, 1 along y, -1 other
        int sign;
        double length;
    };
    std::vector<Run> runs;
    // Groups consecutive segments into runs. Segments along the same axis and sign at one height
    // merge; every other segment is a run of its own.
    for (std::size_t k = 0; k + 1 < line.size(); ++k) {
        const twVec3 d = line[k + 1] - line[k];
        int axis = -1;
        int sign = 0;
        // A segment counts as along x or y only when it changes nothing else, height included.
        if (d.z == 0 && d.y == 0 && d.x != 0) {
            axis = 0;
            sign = d.x > 0 ? 1 : -1;
        } else if (d.z == 0 && d.x == 0 && d.y != 0) {
            axis = 1;
            sign = d.y > 0 ? 1 : -1;
        }
        if (!runs.empty() && axis >= 0 && runs.back().axis == axis && runs.back().sign == sign &&
            line[runs.back().first].z == line[k].z) {
            runs.back().last = k + 1;
            runs.back().length += Length(d);
        } else {
            runs.push_back({k, k + 1, axis, sign, Length(d)});
        }
    }
    // With fewer than two runs there is no corner to judge.
    if (runs.size() < 2)
        return line;
    // A run one cell long (one spacing) is short and a run of two cells is not, which keeps the
    // corners between two longer runs.
    const double shortRun = 1.5 * spacing;
    // A corner between perpendicular axis-aligned runs at one height is a step when at least one
    // of the two runs is short.
    auto step = [&](const Run& a, const Run& b) {
        return a.axis >= 0 && b.axis >= 0 && a.axis != b.axis && line[a.first].z == line[b.first].z &&
               std::min(a.length, b.length) <= shortRun;
    };
    const std::size_t m = runs.size();
    // stepAfter[r]: the corner between run r and the next one (the first, for a closed line) is a step.
    std::vector<bool> stepAfter(m, false);
    for (std::size_t r = 0; r + 1 < m; ++r)
        stepAfter[r] = step(runs[r], runs[r + 1]);
    if (closed)
        stepAfter[m - 1] = step(runs[m - 1], runs[0]);
    twPolyline3 outLine;
    auto push = [&](const twVec3& p) {
        if (outLine.empty() || !(outLine.back() == p))
            outLine.push_back(p);
    };
    // On a closed line, the corner between the last run and the first is treated like any other
    // corner, and the start point is dropped if that corner is a step.
    const bool stepBeforeFirst = closed && stepAfter[m - 1];
    if (!stepBeforeFirst)
        push(line[runs[0].first]);
    // Each step corner is replaced by the middles of the two runs meeting there. For example, unit
    // runs (0,0)-(1,0), (1,0)-(1,1) and (1,1)-(2,1) become (0,0), (0.5,0), (1,0.5), (1.5,1),
    // (2,1).
    for (std::size_t r = 0; r < m; ++r) {
        const bool before = r == 0 ? stepBeforeFirst : stepAfter[r - 1];
        const bool after = stepAfter[r];
        if (before || after)
            push((line[runs[r].first] + line[runs[r].last]) * 0.5);
        if (!after)
            push(line[runs[r].last]);
    }
    // The first point may have been dropped or moved to a midpoint, so the line is closed again on
    // the point it now starts with.
    if (closed && !outLine.empty() && !(outLine.front() == outLine.back()))
        outLine.push_back(outLine.front());
    return outLine;
}

// A segment of zero length gives the distance to a.
double DistanceToSegment(const twVec3& p, const twVec3& a, const twVec3& b) {
    const twVec3 d = b - a;
    const double l2 = Dot(d, d);
    const double t = l2 > 0 ? std::clamp(Dot(p - a, d) / l2, 0.0, 1.0) : 0.0;
    return Length(p - (a + d * t));
}

// Marks in keep the points that stay between a and b. A point stays only when its distance to the
// chord is strictly greater than the tolerance, so with a tolerance of zero only collinear points
// are dropped.
void DouglasPeucker(const twPolyline3& line, std::size_t first, std::size_t last, double tolerance,
                    std::vector<bool>& keep) {
    // An explicit stack: long lines would run deep recursions.
    std::vector<std::pair<std::size_t, std::size_t>> stack{{first, last}};
    while (!stack.empty()) {
        const auto [a, b] = stack.back();
        stack.pop_back();
        if (b <= a + 1)
            continue;
        double worst = -1;
        std::size_t at = a;
        for (std::size_t k = a + 1; k < b; ++k) {
            const double d = DistanceToSegment(line[k], line[a], line[b]);
            if (d > worst) {
                worst = d;
                at = k;
            }
        }
        if (worst > tolerance) {
            keep[at] = true;
            stack.push_back({a, at});
            stack.push_back({at, b});
        }
    }
}

} // namespace

// Returned unchanged when there are fewer than three points, or when the tolerance is negative or
// NaN.
twPolyline3 SimplifyPolyline(const twPolyline3& line, double tolerance) {
    if (line.size() < 3 || !(tolerance >= 0))
        return line;
    std::vector<bool> keep(line.size(), false);
    keep.front() = keep.back() = true;
    // On a closed line the first and last points coincide, so their chord has no length, and the
    // line is split at the point farthest from the start.
    const bool closed = line.front() == line.back();
    if (closed) {
        // Split at the point farthest from the start, so that both halves have a base line.
        std::size_t far = 0;
        double worst = -1;
        for (std::size_t k = 1; k + 1 < line.size(); ++k) {
            const double d = Length(line[k] - line[0]);
            if (d > worst) {
                worst = d;
                far = k;
            }
        }
        keep[far] = true;
        DouglasPeucker(line, 0, far, tolerance, keep);
        DouglasPeucker(line, far, line.size() - 1, tolerance, keep);
    } else {
        DouglasPeucker(line, 0, line.size() - 1, tolerance, keep);
    }
    twPolyline3 out;
    for (std::size_t k = 0; k < line.size(); ++k)
        if (keep[k])
            out.push_back(line[k]);
    return out;
}

std::vector<twPolyline3> ExtractEdgeLines(const twStock& stock, const twRigidTransform& placement,
                                          const twEdgeLineOptions& options, const twSurfaceCache* surface) {
    // A negative tolerance means raw output: no steps are dropped, no smoothing and no
    // simplification.
    const bool raw = options.tolerance < 0;
    const bool dexel = stock.Kind() != twStockKind::Revolved;
    twSurfaceCache own;
    const twSurfaceCache* tiles = surface;
    // Without a cache given, a local cache is filled from the stock for this call only.
    if (!tiles) {
        own.Update(stock);
        tiles = &own;
    }
    const FeatureGraph graph = FindFeatures(stock, *tiles, options.angleDegrees, dexel && !raw);
    std::vector<twPolyline3> lines;
    for (const auto& chain : Chain(graph)) {
        twPolyline3 line;
        line.reserve(chain.size());
        for (std::uint32_t v : chain)
            line.push_back(graph.points[v]);
        if (!raw) {
            if (dexel)
                line = SmoothSteps(line, stock.Grid().spacing);
            line = SimplifyPolyline(line, options.tolerance);
        }
        // Smoothing and simplification can leave fewer than two points, and such a line is
        // dropped.
        if (line.size() < 2)
            continue;
        // Points are moved into the world only when the placement is not the identity.
        if (!placement.IsIdentity())
            for (twVec3& p : line)
                p = placement.Apply(p);
        lines.push_back(std::move(line));
    }
    return lines;
}

vnContourListPointer ToContourList(const std::vector<twPolyline3>& lines) {
    vnContourListPointer list(new vnContourList);
    for (const twPolyline3& line : lines) {
        auto* contour = new cadcam::tw3dContour<double>;
        misc::twAutoPointer<cadcam::tw3dGeometry<double>> held(contour);
        // One straight segment per consecutive pair of points; closed lines already repeat their
        // start, so the last segment closes them.
        for (std::size_t k = 0; k + 1 < line.size(); ++k)
            contour->AddGeometry(
                misc::twAutoPointer<cadcam::tw3dGeometry<double>>(new cadcam::tw3dLine<double>(
                    {line[k].x, line[k].y, line[k].z}, {line[k + 1].x, line[k + 1].y, line[k + 1].z})));
        // A contour that got no segments, as from a one-point line, is not added.
        if (!contour->IsEmpty())
            list->push_back(held);
    }
    return list;
}

} // namespace Vornal
