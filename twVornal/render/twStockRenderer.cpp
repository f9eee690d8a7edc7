/*
 * Draws one workpiece's stock surface and its target shape with fixed-function OpenGL vertex
 * arrays, keeping per-tile work between frames. Draw first brings the surface cache up to date
 * and, in the two colour modes, has PrepareColors refill each tile's per-vertex RGBA only when its
 * revision, mode, palette, base colour or target changed. It then gives every visible tile a
 * stride from its size on screen. Regular tiles share index lists cached in coarseLists_ by
 * CoarseKey, other dexel tiles are clustered into a mesh kept in their TileState, and the rest are
 * drawn at full resolution. An opaque target is drawn before the stock and a transparent one after
 * it, blended and without depth writes; MemoryBytes measures tiles_, coarseLists_ and targetMesh_,
 * and Clear drops them.
 */
#include "render/twStockRenderer.h"

#include "analysis/twDeviation.h"
#include "render/twGLState.h"
#include "stock/twStockField.h"

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>
#include <unordered_map>

namespace Vornal {
namespace {

// Maps a channel in 0..1 to a byte. The negated test sends NaN and anything not above 0 to 0, and
// 1 or more goes to 255; for example 0.5 gives lround(127.5) = 128.
std::uint8_t Byte(float v) {
    if (!(v > 0))
        return 0;
    if (v >= 1)
        return 255;
    return std::uint8_t(std::lround(v * 255.0f));
}

// Red sits in the low byte and alpha in the high one, so Store writes R, G, B, A in memory order
// on any host; the packed word also serves as a cheap value for comparing base colours between
// frames.
std::uint32_t Pack(const twRGB& rgb, float alpha) {
    return std::uint32_t(Byte(rgb[0])) | std::uint32_t(Byte(rgb[1])) << 8 |
           std::uint32_t(Byte(rgb[2])) << 16 | std::uint32_t(Byte(alpha)) << 24;
}

// Writes the low byte first, giving the four-byte RGBA layout of the colour arrays handed to
// DrawArrays.
void Store(std::uint8_t* out, std::uint32_t packed) {
    out[0] = std::uint8_t(packed);
    out[1] = std::uint8_t(packed >> 8);
    out[2] = std::uint8_t(packed >> 16);
    out[3] = std::uint8_t(packed >> 24);
}

// Columns along a tile's side, used as the columns across in Appear; kCorners is the corner count
// per side of the 33 x 33 grid that CoarseLines indexes.
constexpr int kSide = 32;
constexpr int kCorners = kSide + 1;

// Depth offsets of filled faces (both the factor and the units of glPolygonOffset). The stock's faces
// step back for the wire drawn over them; the target steps back behind them, so that where the target
// lies on the stock's surface the stock shows, everywhere alike, rather than either by the pixel.
constexpr float kStockUnderWireOffset = 1.0f;
// Twice the stock's offset, so the target stays behind the stock's faces even while those step
// back for the wire overlay.
constexpr float kTargetOffset = 2.0f * kStockUnderWireOffset;

// Column-major 4 x 4 product.
std::array<double, 16> Multiply(const std::array<double, 16>& a, const std::array<double, 16>& b) {
    // Zeroed because each element is built up as a sum.
    std::array<double, 16> r{};
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row)
            for (int k = 0; k < 4; ++k)
                r[std::size_t(c * 4 + row)] += a[std::size_t(k * 4 + row)] * b[std::size_t(c * 4 + k)];
    return r;
}

// How a tile appears: outside the view, or with columns of about this many pixels.
struct Appearance {
    bool visible = true;
    // Kept when the size on screen cannot be measured; StrideFor then gives stride 1, the finest.
    double pixelsPerColumn = 1e9;
};

// Projects the box's eight corners into clip space. The box counts as hidden only when all eight
// lie beyond one and the same frustum plane, a test that may keep some hidden boxes. The screen
// size is measured only when every corner has w above 1e-9.
Appearance Appear(const twBox3& box, const std::array<double, 16>& clip, const std::array<int, 4>& viewport,
                  double columnsAcross) {
    Appearance a;
    if (box.IsEmpty()) {
        a.visible = false;
        return a;
    }
    // Per plane, how many corners lie beyond it: x < -w, x > w, y < -w, y > w, z < -w, z > w in
    // that order.
    int outside[6] = {0, 0, 0, 0, 0, 0};
    double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300;
    bool allInFront = true;
    // Bits 0, 1 and 2 of k choose max or min in x, y and z, giving each of the eight corners once.
    for (int k = 0; k < 8; ++k) {
        const double p[3] = {k & 1 ? box.max.x : box.min.x, k & 2 ? box.max.y : box.min.y,
                             k & 4 ? box.max.z : box.min.z};
        double c[4];
        for (int row = 0; row < 4; ++row)
            c[row] = clip[std::size_t(row)] * p[0] + clip[std::size_t(4 + row)] * p[1] +
                     clip[std::size_t(8 + row)] * p[2] + clip[std::size_t(12 + row)];
        outside[0] += c[0] < -c[3];
        outside[1] += c[0] > c[3];
        outside[2] += c[1] < -c[3];
        outside[3] += c[1] > c[3];
        outside[4] += c[2] < -c[3];
        outside[5] += c[2] > c[3];
        // A corner at or behind the eye cannot be divided by w, so the box's span is left
        // unmeasured rather than measured wrongly.
        if (!(c[3] > 1e-9)) {
            allInFront = false;
            continue;
        }
        // Normalised device coordinates to pixels; the viewport's origin is left out because only
        // the span is used.
        const double x = (c[0] / c[3] + 1) * 0.5 * viewport[2];
        const double y = (c[1] / c[3] + 1) * 0.5 * viewport[3];
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    for (int plane = 0; plane < 6; ++plane)
        if (outside[plane] == 8)
            a.visible = false;
    if (allInFront)
        a.pixelsPerColumn = std::max(maxX - minX, maxY - minY) / columnsAcross;
    return a;
}

// The coarsest stride whose cells stay within the given size in pixels.
int StrideFor(double pixelsPerColumn, double cellPixels) {
    // Doubles the stride while the doubled cell still fits in cellPixels, stopping at 8. At 0.5
    // pixels per column and 4 pixels it goes 1, 2, 4, 8 (2 * 4 * 0.5 = 4 still fits); at 1.5 it
    // stops at 2, because 2 * 2 * 1.5 = 6 > 4.
    int stride = 1;
    while (stride < 8 && 2 * stride * pixelsPerColumn <= cellPixels)
        stride *= 2;
    return stride;
}

// Joins the vertices of a tile within blocks of stride x stride x stride cells that face the same
// way; vertices on the tile's border stay, so the tile still meets its neighbours. All vertices of
// a block move to one place whichever way they face, so that a face and the wall it meets at a
// sharp edge keep meeting there; each facing keeps its own normal.
template <class Coarse>
void Cluster(const twSurfaceTile& tile, double x0, double x1, double y0, double y1, double cell, int stride,
             Coarse& out) {
    // Position sums per block, shared by every facing in it, so all of a block's output vertices
    // land on the block's mean.
    struct Sum {
        double x = 0, y = 0, z = 0;
        int count = 0;
    };
    // One output vertex per block and facing: place indexes its Sum, the normals are summed, and
    // first is the original vertex whose colour it takes.
    struct Joined {
        std::uint32_t place = 0;
        double nx = 0, ny = 0, nz = 0;
        std::uint32_t first = 0;
    };
    // A block's edge in world units; eps is the tolerance, relative to one cell, for deciding that
    // a vertex lies on the tile's border.
    const double size = cell * stride;
    const double eps = 1e-4 * cell;
    std::unordered_map<std::uint64_t, std::uint32_t> places;
    std::unordered_map<std::uint64_t, std::uint32_t> clusters;
    std::vector<Sum> sums;
    std::vector<Joined> joined;
    // For each original vertex, the output vertex it was joined into, used to re-index the
    // triangles.
    std::vector<std::uint32_t> map(tile.VertexCount());
    for (std::size_t v = 0; v < tile.VertexCount(); ++v) {
        // Each vertex is six floats: position, then normal.
        const float* d = &tile.vertices[v * 6];
        const bool border = std::fabs(d[0] - x0) < eps || std::fabs(d[0] - x1) < eps ||
                            std::fabs(d[1] - y0) < eps || std::fabs(d[1] - y1) < eps;
        std::uint64_t block;
        std::uint64_t key;
        if (border) {
            // A border vertex gets a key of its own, its index with the top bit set, so it never
            // joins another vertex and keeps its exact place; interior keys never use bit 63.
            block = key = (std::uint64_t(1) << 63) | v;
        } else {
            const double ax = std::fabs(d[3]), ay = std::fabs(d[4]), az = std::fabs(d[5]);
            // The normal's dominant axis, ties going to z and then to x.
            const int axis = az >= ax && az >= ay ? 2 : ax >= ay ? 0 : 1;
            // Facings 0 to 5: twice the axis plus one when the normal points the negative way; (0,
            // 0, -1) gives 5.
            const int facing = axis * 2 + (d[3 + axis] < 0);
            // Block coordinates are masked to 16, 16 and 24 bits and shifted into separate fields
            // above the low 4 bits, which hold the facing; z is counted from 0, not from a tile
            // origin.
            const auto cx = std::uint64_t(std::int64_t(std::floor((d[0] - x0) / size)) & 0xFFFF);
            const auto cy = std::uint64_t(std::int64_t(std::floor((d[1] - y0) / size)) & 0xFFFF);
            const auto cz = std::uint64_t(std::int64_t(std::floor(d[2] / size)) & 0xFFFFFF);
            block = (cx << 44) | (cy << 28) | (cz << 4);
            key = block | std::uint64_t(facing);
        }
        // One Sum per block whatever the facing, so a face and the wall beside it share one
        // averaged position.
        const auto [place, newPlace] = places.try_emplace(block, std::uint32_t(sums.size()));
        if (newPlace)
            sums.push_back({});
        Sum& sum = sums[place->second];
        sum.x += d[0];
        sum.y += d[1];
        sum.z += d[2];
        ++sum.count;
        // One output vertex per block and facing, created by the first vertex seen, which becomes
        // its representative.
        const auto [it, added] = clusters.try_emplace(key, std::uint32_t(joined.size()));
        if (added)
            joined.push_back({place->second, 0, 0, 0, std::uint32_t(v)});
        Joined& j = joined[it->second];
        j.nx += d[3];
        j.ny += d[4];
        j.nz += d[5];
        map[v] = it->second;
    }
    out.vertices.clear();
    out.representative.clear();
    for (const Joined& j : joined) {
        const Sum& sum = sums[j.place];
        const twVec3 n = Normalized(twVec3{j.nx, j.ny, j.nz});
        out.vertices.insert(out.vertices.end(),
                            {float(sum.x / sum.count), float(sum.y / sum.count), float(sum.z / sum.count),
                             float(n.x), float(n.y), float(n.z)});
        out.representative.push_back(j.first);
    }
    out.indices.clear();
    // Triangles with two corners in one output vertex have collapsed and are dropped.
    for (std::size_t k = 0; k + 2 < tile.indexCount; k += 3) {
        const std::uint32_t a = map[tile.indices[k]];
        const std::uint32_t b = map[tile.indices[k + 1]];
        const std::uint32_t c = map[tile.indices[k + 2]];
        if (a != b && b != c && a != c)
            out.indices.insert(out.indices.end(), {a, b, c});
    }
    // Kept until the tile changes: without the room the building left.
    out.vertices.shrink_to_fit();
    out.representative.shrink_to_fit();
    out.indices.shrink_to_fit();
}

} // namespace

// Lexicographic order over the layout's size, flat bottom, walls, the stride and the side steps,
// so that equal layouts share one entry in coarseLists_.
bool twStockRenderer::CoarseKey::operator<(const CoarseKey& other) const {
    auto tie = [](const CoarseKey& k) {
        return std::tuple(k.layout.w, k.layout.h, k.layout.flatBottom, k.layout.walls, k.stride, k.steps);
    };
    return tie(*this) < tie(other);
}

// Index list for a regular tile at a stride, over the tile's own vertex grid: top corners at b *
// (w + 1) + a, the bottom grid's corners after them.
std::vector<std::uint32_t> twStockRenderer::CoarseIndices(const CoarseKey& key) {
    const int w = key.layout.w;
    const int h = key.layout.h;
    // A stride of 0 is taken as 1.
    const int s = std::max<int>(1, key.stride);
    const int cornersX = w + 1;
    // Index of the first corner of the bottom grid, after the (w + 1) * (h + 1) top corners.
    const auto base = std::uint32_t(cornersX * (h + 1));
    auto at = [&](int a, int b) { return std::uint32_t(b * cornersX + a); };
    // How far apart the corners kept along a border side are, at least 1.
    auto step = [&](twRegularLayout::Side side) { return std::max<int>(1, key.steps[side]); };
    std::vector<std::uint32_t> list;
    // The top as seen from above, counter-clockwise; the bottom the other way round, on the
    // bottom grid's corners.
    auto cell = [&](int a0, int a1, int b0, int b1, bool bottom) {
        const std::uint32_t offset = bottom ? base : 0;
        auto triangle = [&](std::uint32_t p, std::uint32_t q, std::uint32_t r) {
            if (bottom)
                list.insert(list.end(), {offset + p, offset + r, offset + q});
            else
                list.insert(list.end(), {p, q, r});
        };
        // Only sides on the tile's border use the side's step; inner sides take the cell's own
        // length, so they never call for a fan.
        const int sb = b0 == 0 ? step(twRegularLayout::Bottom) : a1 - a0;
        const int sr = a1 == w ? step(twRegularLayout::Right) : b1 - b0;
        const int st = b1 == h ? step(twRegularLayout::Top) : a1 - a0;
        const int sl = a0 == 0 ? step(twRegularLayout::Left) : b1 - b0;
        // When no side keeps more corners than the cell's two, the cell is two triangles. With
        // stride 4 and a right-hand neighbour at 2, sr = 2 < 4 and the cell becomes a fan.
        if (sb >= a1 - a0 && sr >= b1 - b0 && st >= a1 - a0 && sl >= b1 - b0) {
            triangle(at(a0, b0), at(a1, b0), at(a1, b1));
            triangle(at(a0, b0), at(a1, b1), at(a0, b1));
            return;
        }
        // A side takes more corners than the cell's own: a fan from the middle over the outline.
        std::vector<std::uint32_t> ring;
        for (int a = a0; a < a1; a += sb)
            ring.push_back(at(a, b0));
        for (int b = b0; b < b1; b += sr)
            ring.push_back(at(a1, b));
        for (int a = a1; a > a0; a -= st)
            ring.push_back(at(a, b1));
        for (int b = b1; b > b0; b -= sl)
            ring.push_back(at(a0, b));
        // Integer halves of the cell's bounds; with even sides, as strides of 2, 4 and 8 give,
        // this is a real corner in the middle of the cell.
        const std::uint32_t centre = at((a0 + a1) / 2, (b0 + b1) / 2);
        for (std::size_t k = 0; k < ring.size(); ++k)
            triangle(centre, ring[k], ring[(k + 1) % ring.size()]);
    };
    // Cuts 0..n into steps of by, with n always last; n = 32 and by = 8 give 0, 8, 16, 24, 32.
    auto stops = [](int n, int by) {
        std::vector<int> out;
        for (int k = 0; k < n; k += by)
            out.push_back(k);
        out.push_back(n);
        return out;
    };
    const std::vector<int> across = stops(w, s);
    const std::vector<int> along = stops(h, s);
    // A flat bottom needs only the top pass; otherwise the bottom grid is covered too, wound the
    // other way.
    for (int bottom = 0; bottom < (key.layout.flatBottom ? 1 : 2); ++bottom)
        for (std::size_t j = 0; j + 1 < along.size(); ++j)
            for (std::size_t i = 0; i + 1 < across.size(); ++i)
                cell(across[i], across[i + 1], along[j], along[j + 1], bottom == 1);
    if (key.layout.flatBottom) {
        // The flat bottom is two triangles over the four vertices that follow the top grid.
        list.insert(list.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
        return list;
    }
    // The walls come from the layout itself, using the same side steps so they meet the top and
    // bottom cells.
    key.layout.AppendWalls(key.steps, list);
    return list;
}

// The index list is built on first use of a key and kept; the line list is filled from it only
// once lines are asked for.
const twStockRenderer::CoarseList& twStockRenderer::CoarseListFor(const CoarseKey& key, bool lines) {
    auto [it, added] = coarseLists_.try_emplace(key);
    if (added)
        it->second.indices = CoarseIndices(key);
    if (lines && it->second.lines.empty())
        EdgesOf(it->second.indices.data(), it->second.indices.size(), it->second.lines);
    return it->second;
}

// Line lists for a plain tile at strides 1, 2, 4 and 8, built once and shared by all renderers.
const std::vector<std::uint32_t>& twStockRenderer::CoarseLines(int stride) {
    // Lines need not meet their neighbours' without a crack as faces must: every stride-th corner
    // alone, on the border too, with the cells' diagonals as the triangles have them; and the
    // bottom's outline and diagonal.
    static const std::array<std::vector<std::uint32_t>, 4> lists = [] {
        std::array<std::vector<std::uint32_t>, 4> out;
        auto at = [](int a, int b) { return std::uint32_t(b * kCorners + a); };
        // The bottom's four vertices follow the 33 x 33 top corners.
        const std::uint32_t base = kCorners * kCorners;
        for (int level = 0; level < 4; ++level) {
            // s is 1, 2, 4 or 8, each dividing kSide, so the loops land exactly on the last row
            // and column.
            const int s = 1 << level;
            std::vector<std::uint32_t>& list = out[std::size_t(level)];
            for (int b = 0; b <= kSide; b += s)
                for (int a = 0; a <= kSide; a += s) {
                    // From each kept corner: the edge to the right, the edge upwards and the
                    // diagonal to (a + s, b + s), none of them past the last corner.
                    if (a < kSide)
                        list.insert(list.end(), {at(a, b), at(a + s, b)});
                    if (b < kSide)
                        list.insert(list.end(), {at(a, b), at(a, b + s)});
                    if (a < kSide && b < kSide)
                        list.insert(list.end(), {at(a, b), at(a + s, b + s)});
                }
            // The bottom's four outline edges and its diagonal from base to base + 2.
            list.insert(list.end(), {base, base + 1, base + 1, base + 2, base + 2, base + 3, base + 3, base,
                                     base, base + 2});
        }
        return out;
    }();
    // The largest power of two not above stride, up to 8: stride 8 gives level 3, stride 3 gives
    // level 1.
    int level = 0;
    while (level < 3 && (1 << (level + 1)) <= stride)
        ++level;
    return lists[std::size_t(level)];
}

// The draw mode actually used: 1 and 2 both become 2 (operation colours by stamp), 3 (deviation
// colours) and 4 (wire) stay, and anything else is 0, the plain stock colour.
int EffectiveDrawMode(int drawMode) {
    switch (drawMode) {
    case 1:
    case 2:
        return 2;
    case 3:
    case 4:
        return drawMode;
    default:
        return 0;
    }
}

std::uint64_t twStockRenderer::MemoryBytes() const {
    // Counted by capacity rather than size, since that is what is held; map entries count only
    // their key and value, not the map's own nodes.
    std::uint64_t bytes = tiles_.capacity() * sizeof(TileState) + targetMesh_.MemoryBytes();
    for (const auto& [key, list] : coarseLists_)
        bytes += sizeof(key) + sizeof(list) +
                 (list.indices.capacity() + list.lines.capacity()) * sizeof(std::uint32_t);
    for (const TileState& t : tiles_)
        bytes +=
            t.coarse.vertices.capacity() * sizeof(float) +
            (t.coarse.indices.capacity() + t.coarse.lines.capacity() + t.coarse.representative.capacity()) *
                sizeof(std::uint32_t) +
            t.coarse.rgba.capacity() + t.deviation.capacity() * sizeof(float) + t.rgba.capacity();
    return bytes;
}

void twStockRenderer::Clear() {
    // Everything is rebuilt by the next Draw, as each tile's state starts from its defaults.
    tiles_.clear();
    coarseLists_.clear();
    targetMesh_.Clear();
}

void twStockRenderer::PrepareColors(const twSurfaceCache& surface, const twStock& stock, int mode,
                                    const vnColor& baseColor, const twDrawPalette& palette,
                                    twTargetShape* target) {
    const twStockSurface& s = surface.Surface();
    // One state per tile of the surface as it is now.
    tiles_.resize(s.TileCount());
    // The base colour packed, both as the default vertex colour and for comparing with the colour
    // each tile was last filled with.
    const std::uint32_t base = Pack({baseColor.red, baseColor.green, baseColor.blue}, baseColor.alpha);
    const float alpha = baseColor.alpha;
    // Deviations are measured along the columns of a dexel field; a turned stock has none.
    twTargetShape* deviationTarget = stock.Kind() == twStockKind::Revolved ? nullptr : target;
    // Revision 0 stands for having no target to measure against.
    const std::uint64_t targetRevision = deviationTarget ? deviationTarget->Revision() : 0;
    // Stamp colours found during this call, reused across all tiles.
    std::unordered_map<std::uint32_t, std::uint32_t> stampColors;
    for (std::size_t t = 0; t < s.TileCount(); ++t) {
        const twSurfaceTile& tile = s.Tile(t);
        TileState& state = tiles_[t];
        const std::uint64_t revision = surface.TileRevision(t);
        // In deviation mode the per-vertex deviations are measured again only when the tile or the
        // target changed; they start as NaN and stay so without a target. Setting colorKey to 0
        // makes the colour check below fail for any nonzero tile revision.
        if (mode == 3 && (state.deviationKey != revision || state.deviationTarget != targetRevision)) {
            state.deviation.assign(tile.VertexCount(), std::numeric_limits<float>::quiet_NaN());
            if (deviationTarget)
                for (std::size_t v = 0; v < tile.VertexCount(); ++v) {
                    const float* d = &tile.vertices[v * 6];
                    state.deviation[v] =
                        deviationTarget->Deviation(stock.Grid(), {d[0], d[1], d[2]}, {d[3], d[4], d[5]});
                }
            state.deviationKey = revision;
            state.deviationTarget = targetRevision;
            state.colorKey = 0;
        }
        // A tile's colours stay when the tile, mode, palette, base colour and target are all as
        // they were.
        if (state.colorKey == revision && state.colorMode == mode &&
            state.colorPalette == palette.Revision() && state.colorBase == base &&
            state.colorTarget == targetRevision)
            continue;
        state.rgba.resize(tile.VertexCount() * 4);
        for (std::size_t v = 0; v < tile.VertexCount(); ++v) {
            std::uint32_t packed = base;
            if (mode == 2) {
                // A vertex beyond the stamp list takes stamp 0.
                const std::uint32_t stamp = v < tile.stamps.size() ? tile.stamps[v] : 0;
                const auto found = stampColors.find(stamp);
                if (found != stampColors.end()) {
                    packed = found->second;
                } else {
                    const twCutStamp cut = stock.StampOf(stamp);
                    // A negative operation, or one the palette has no colour for, leaves the base
                    // colour.
                    if (cut.operation >= 0)
                        if (const auto rgb = palette.Operations().Lookup(float(cut.operation)))
                            packed = Pack(*rgb, alpha);
                    stampColors.emplace(stamp, packed);
                }
            } else if (const auto rgb = palette.Deviations().Lookup(state.deviation[v])) {
                packed = Pack(*rgb, alpha);
            }
            Store(&state.rgba[v * 4], packed);
        }
        // Tells a clustered mesh built from this tile that its copied colours are out of date.
        ++state.colorVersion;
        state.colorKey = revision;
        state.colorMode = mode;
        state.colorPalette = palette.Revision();
        state.colorBase = base;
        state.colorTarget = targetRevision;
    }
}

void twStockRenderer::Draw(twSurfaceCache& surface, const twStock* stock, const twRigidTransform& placement,
                           const vnDrawSettings& settings, const twDrawPalette& palette,
                           twTargetShape* target, const twRenderOptions& options) {
    // The stock needs both the setting and a stock; the target needs the setting, a target and at
    // least one triangle.
    const bool showStock = settings.showWorkpiece && stock;
    const bool showTarget = settings.showTargetShape && target && target->TriangleCount() > 0;
    if (!showStock && !showTarget)
        return;
    const int mode = EffectiveDrawMode(settings.drawMode);
    const vnColor& stockColor = settings.stockColor;
    // The wire, and the wire over the faces, draw every edge once from the tiles' line lists.
    const bool wire = mode == 4 || options.wireOverlay;
    if (showStock) {
        // The surface and the colours are brought up to date before the GL guard, so they are
        // current even when nothing can be drawn.
        surface.Update(*stock, mode == 2, wire);
        if (mode == 2 || mode == 3)
            PrepareColors(surface, *stock, mode, stockColor, palette, target);
    }
    const twDrawMesh* targetMesh = showTarget ? &targetMesh_.Get(target->Mesh()) : nullptr;

    twGLStateGuard guard;
    // Without an active guard nothing is drawn, though the caches above were already updated.
    if (!guard.Active())
        return;
    // The stock's placement goes onto the current matrix; the target's own placement is applied on
    // top of it.
    MultiplyGLMatrix(placement);
    glEnable(GL_COLOR_MATERIAL);
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glShadeModel(options.smooth ? GL_SMOOTH : GL_FLAT);

    const vnColor& targetColor = settings.targetColor;
    // The matrix push and pop keep the target's placement from reaching the stock's matrix.
    auto drawTarget = [&] {
        glPushMatrix();
        MultiplyGLMatrix(target->Placement());
        glColor4f(targetColor.red, targetColor.green, targetColor.blue, targetColor.alpha);
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(kTargetOffset, kTargetOffset);
        DrawMesh(*targetMesh);
        glDisable(GL_POLYGON_OFFSET_FILL);
        glPopMatrix();
    };
    // An opaque target goes first and writes depth even inside the transparent pass, so that the
    // see-through stock shows it.
    if (targetMesh && targetColor.alpha >= 1.0f) {
        // Blending and the depth mask are saved and put back afterwards, so the stock is drawn
        // under the same settings as before.
        const GLboolean blend = glIsEnabled(GL_BLEND);
        GLboolean depthMask = GL_TRUE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
        drawTarget();
        if (blend)
            glEnable(GL_BLEND);
        glDepthMask(depthMask);
    }

    // The counters are reset on each Draw and cover only the tiles picked below.
    trianglesDrawn_ = 0;
    linesDrawn_ = 0;
    if (showStock) {
        const twStockSurface& s = surface.Surface();
        tiles_.resize(s.TileCount());
        const bool colored = mode == 2 || mode == 3;
        std::array<double, 16> modelview{};
        std::array<double, 16> projection{};
        std::array<int, 4> viewport{};
        glGetDoublev(GL_MODELVIEW_MATRIX, modelview.data());
        glGetDoublev(GL_PROJECTION_MATRIX, projection.data());
        glGetIntegerv(GL_VIEWPORT, viewport.data());
        // Read after the placement was applied, so clip maps the stock's own coordinates to clip
        // space.
        const std::array<double, 16> clip = Multiply(projection, modelview);
        // Which tiles show, and through which index list.
        struct Pick {
            const float* vertices = nullptr;
            const std::uint32_t* indices = nullptr;
            std::size_t count = 0;
            const std::uint8_t* colors = nullptr;
            const std::uint32_t* lines = nullptr;
            std::size_t lineCount = 0;
        };
        std::vector<Pick> picks(s.TileCount());
        const twGridInfo& grid = stock->Grid();
        const bool dexel = stock->Kind() != twStockKind::Revolved;
        // Tiles are numbered by rows: t = j * tilesX + i.
        const std::int32_t tilesX = stock->Field().state.tilesX;
        // First which tiles show and at which stride: a regular tile's sides follow its
        // neighbours' strides. 0: not drawn; a tile drawn otherwise keeps every corner of its
        // border, as stride 1.
        std::vector<std::uint8_t> strides(s.TileCount(), 0);
        std::vector<bool> regular(s.TileCount(), false);
        for (std::size_t t = 0; t < s.TileCount(); ++t) {
            const twSurfaceTile& tile = s.Tile(t);
            // Empty tiles and tiles outside the view keep stride 0 and are not drawn.
            if (tile.VertexCount() == 0 || !Appear(tile.bounds, clip, viewport, kSide).visible)
                continue;
            // The columns' size on the screen from the tile's plan at its top: the depth of the
            // stock below says nothing about how fine the surface looks.
            twBox3 plan = tile.bounds;
            // The box flattened onto its top face.
            plan.min.z = plan.max.z;
            // Lines cost a software renderer more than faces; the wire mode takes larger cells.
            int stride =
                StrideFor(Appear(plan, clip, viewport, kSide).pixelsPerColumn, mode == 4 ? 8.0 : 4.0);
            regular[t] = dexel && tile.regular.IsRegular();
            if (regular[t])
                while (stride > 1 && (tile.regular.w % stride || tile.regular.h % stride))
                    stride /= 2;
            strides[t] = std::uint8_t(stride);
        }
        // What a neighbour takes along the side it shares: its stride when it is a regular tile
        // drawn coarsely, every corner when drawn otherwise, anything when not drawn.
        const std::size_t tilesY = s.TileCount() / std::size_t(std::max(1, tilesX));
        // Returns the tile's own stride when there is no neighbour on that side or the neighbour
        // is not drawn, so that side does not constrain it.
        auto neighbourStride = [&](std::size_t t, twRegularLayout::Side side, int own) {
            const std::size_t i = t % std::size_t(tilesX);
            const std::size_t j = t / std::size_t(tilesX);
            std::size_t n = t;
            switch (side) {
            case twRegularLayout::Bottom:
                if (j == 0)
                    return own;
                n = t - std::size_t(tilesX);
                break;
            case twRegularLayout::Right:
                if (i + 1 == std::size_t(tilesX))
                    return own;
                n = t + 1;
                break;
            case twRegularLayout::Top:
                if (j + 1 >= tilesY)
                    return own;
                n = t + std::size_t(tilesX);
                break;
            case twRegularLayout::Left:
                if (i == 0)
                    return own;
                n = t - 1;
                break;
            }
            if (strides[n] == 0)
                return own;
            return regular[n] ? int(strides[n]) : 1;
        };
        for (std::size_t t = 0; t < s.TileCount(); ++t) {
            if (strides[t] == 0)
                continue;
            const twSurfaceTile& tile = s.Tile(t);
            TileState& state = tiles_[t];
            const int stride = strides[t];
            const std::uint8_t* colors = colored ? state.rgba.data() : nullptr;
            // A key of 0 means no clustered mesh is held.
            if ((regular[t] || stride == 1) && state.coarse.key != 0)
                // A tile that no longer needs its clustered mesh gives it back.
                state.coarse = Coarse{};
            if (stride > 1 && regular[t]) {
                // A side with a wall keeps the tile's stride; any other side takes no more than
                // its neighbour's. Own 8 next to a regular neighbour at 2 gives step 2, next to a
                // tile drawn otherwise, 1.
                CoarseKey key{tile.regular, std::uint8_t(stride), {}};
                for (int side = 0; side < 4; ++side) {
                    const auto which = twRegularLayout::Side(side);
                    key.steps[std::size_t(side)] = std::uint8_t(
                        tile.regular.HasWall(which) ? stride
                                                    : std::min(stride, neighbourStride(t, which, stride)));
                }
                // The plain tile's wire need not meet its neighbours': every stride-th corner.
                const bool plain = tile.regular.flatBottom && tile.regular.walls == 0;
                // Lines are built only when a wire is drawn and the tile is not plain.
                const CoarseList& list = CoarseListFor(key, wire && !plain);
                const std::vector<std::uint32_t>& lines = plain ? CoarseLines(stride) : list.lines;
                picks[t] = {tile.vertices.data(), list.indices.data(), list.indices.size(), colors,
                            lines.data(),         lines.size()};
            } else if (stride > 1 && dexel) {
                Coarse& coarse = state.coarse;
                // Clustering is redone only when the tile's revision or the stride changed; the
                // old lines go and the colours are marked stale.
                if (coarse.key != surface.TileRevision(t) || coarse.stride != stride) {
                    // The tile's first column and row; the far bounds are clamped to nx and ny,
                    // since the last tiles may be narrower than kSide.
                    const std::int32_t i0 = std::int32_t(t % std::size_t(tilesX)) * kSide;
                    const std::int32_t j0 = std::int32_t(t / std::size_t(tilesX)) * kSide;
                    Cluster(tile, grid.originX + i0 * grid.spacing,
                            grid.originX + std::min(i0 + kSide, grid.nx) * grid.spacing,
                            grid.originY + j0 * grid.spacing,
                            grid.originY + std::min(j0 + kSide, grid.ny) * grid.spacing, grid.spacing, stride,
                            coarse);
                    coarse.key = surface.TileRevision(t);
                    coarse.stride = stride;
                    coarse.colorVersion = 0;
                    coarse.lines.clear();
                }
                if (wire && coarse.lines.empty())
                    EdgesOf(coarse.indices.data(), coarse.indices.size(), coarse.lines);
                // Each clustered vertex takes the colour of its representative original vertex.
                if (colored && coarse.colorVersion != state.colorVersion) {
                    coarse.rgba.resize(coarse.representative.size() * 4);
                    for (std::size_t v = 0; v < coarse.representative.size(); ++v)
                        std::copy_n(&state.rgba[coarse.representative[v] * 4], 4, &coarse.rgba[v * 4]);
                    coarse.colorVersion = state.colorVersion;
                }
                picks[t] = {coarse.vertices.data(), coarse.indices.data(),
                            coarse.indices.size(),  colored ? coarse.rgba.data() : nullptr,
                            coarse.lines.data(),    coarse.lines.size()};
            } else {
                // Full resolution: the tile's own vertices, triangles and lines.
                picks[t] = {tile.vertices.data(), tile.indices,       tile.indexCount, colors,
                            tile.lines,           tile.lineIndexCount};
            }
            // The wire mode fills no triangles, so none are counted.
            if (mode != 4)
                trianglesDrawn_ += picks[t].count / 3;
            if (wire)
                linesDrawn_ += picks[t].lineCount / 2;
        }
        // The surface is closed and turned outwards, so its back faces never show while the whole
        // stock lies beyond the near plane; leaving them out halves what is filled.
        twBox3 all;
        // The bounds of every tile that is drawn.
        for (std::size_t t = 0; t < s.TileCount(); ++t)
            if (picks[t].count)
                all.Unite(s.Tile(t).bounds);
        bool beyondNear = !all.IsEmpty();
        for (int k = 0; k < 8 && beyondNear; ++k) {
            const double p[3] = {k & 1 ? all.max.x : all.min.x, k & 2 ? all.max.y : all.min.y,
                                 k & 4 ? all.max.z : all.min.z};
            // Each corner must satisfy z > -w with w > 0, that is, lie beyond the near plane.
            const double z = clip[2] * p[0] + clip[6] * p[1] + clip[10] * p[2] + clip[14];
            const double w = clip[3] * p[0] + clip[7] * p[1] + clip[11] * p[2] + clip[15];
            beyondNear = z > -w && w > 0;
        }
        // Culling applies only to filled faces; the wire mode draws lines.
        if (beyondNear && mode != 4) {
            glEnable(GL_CULL_FACE);
            glCullFace(GL_BACK);
        }
        if (colored)
            glEnableClientState(GL_COLOR_ARRAY);
        // Saved because drawWire turns lighting off and the faces need it back afterwards.
        const GLboolean litFaces = glIsEnabled(GL_LIGHTING);
        // Lit lines cost a software renderer several times the lines themselves, and a one-pixel
        // line shows no shading anyway.
        auto drawWire = [&] {
            glDisableClientState(GL_COLOR_ARRAY);
            glDisable(GL_LIGHTING);
            for (std::size_t t = 0; t < s.TileCount(); ++t)
                if (picks[t].count)
                    DrawLines(picks[t].vertices, picks[t].lines, picks[t].lineCount);
        };
        // The colour of every vertex when no colour array is used.
        glColor4f(stockColor.red, stockColor.green, stockColor.blue, stockColor.alpha);
        if (mode == 4) {
            drawWire();
        } else {
            if (options.wireOverlay) {
                // Pushes the faces back so the overlay's lines pass the depth test over them.
                glEnable(GL_POLYGON_OFFSET_FILL);
                glPolygonOffset(kStockUnderWireOffset, kStockUnderWireOffset);
            }
            for (std::size_t t = 0; t < s.TileCount(); ++t)
                if (picks[t].count)
                    DrawArrays(picks[t].vertices, picks[t].indices, picks[t].count, picks[t].colors);
            if (options.wireOverlay) {
                glDisable(GL_POLYGON_OFFSET_FILL);
                // The overlay at 30 percent of the stock's colour so the edges stand out against
                // the faces.
                glColor4f(stockColor.red * 0.3f, stockColor.green * 0.3f, stockColor.blue * 0.3f,
                          stockColor.alpha);
                drawWire();
            }
        }
        glDisableClientState(GL_COLOR_ARRAY);
        if (litFaces)
            glEnable(GL_LIGHTING);
    }

    // A see-through target comes last, blended over what is drawn, with depth writes off and back
    // faces culled so that only its front surface is blended in.
    if (targetMesh && targetColor.alpha < 1.0f) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        drawTarget();
    }
}

} // namespace Vornal
