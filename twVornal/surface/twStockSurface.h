#pragma once

// The stock's surface as triangles, one mesh per tile of the stock, rebuilt only for tiles whose
// columns (or the columns next to them) changed. Height-field regions get smooth normals; steps,
// holes, undercuts and the stock's borders get walls, and the whole is closed: every edge is shared
// by two triangles once the tiles' vertices are joined by position.

#include "stock/twStock.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace Vornal {

// Where a tile was meshed as a regular grid of corners, how: its top's (w + 1) x (h + 1) corners
// come first, row by row, then its bottom (four corners when flat, else a second such grid), then
// the walls along the stock's sides it lies on. The drawing builds coarser index lists from it.
//
// A wall has vertices of its own, at the positions of the top's and the bottom's corners along its
// side but with the wall's normal: sharing theirs would shade the wall from the top's light to the
// bottom's, and blur the box's edges. They follow the bottom side by side in Side order, each
// side's corners at the top (from the lower a or b on), then the same at the bottom.
struct twRegularLayout {
    // The sides, as bits of walls and as positions in per-side arrays: -y, +x, +y, -x.
    enum Side { Bottom = 0, Right = 1, Top = 2, Left = 3 };
    std::uint8_t w = 0; // 0: not a regular grid
    std::uint8_t h = 0;
    bool flatBottom = false;
    std::uint8_t walls = 0;

    bool IsRegular() const { return w > 0 && h > 0; }
    bool HasWall(Side side) const { return (walls >> side) & 1u; }
    std::uint32_t GridCorners() const { return std::uint32_t(w + 1) * std::uint32_t(h + 1); }
    // The corners along a side: w + 1 along the bottom and the top, h + 1 along the others.
    int CornersAlong(Side side) const { return (side == Bottom || side == Top ? w : h) + 1; }
    // The grid corner (a, b) that a side's k-th corner is.
    std::array<int, 2> CornerOf(Side side, int k) const;
    // The vertex of a side's wall at its k-th corner, at the top or at the bottom.
    std::uint32_t WallVertex(Side side, int k, bool bottom) const;
    std::uint32_t VertexCount() const;
    // The walls' triangles, turned outwards, taking every steps[side]-th corner along each side
    // (and its last).
    void AppendWalls(const std::array<std::uint8_t, 4>& steps, std::vector<std::uint32_t>& list) const;
};

// One tile's triangles in the workpiece frame, laid out for client-side vertex arrays.
struct twSurfaceTile {
    // Interleaved position (x, y, z) and unit normal (nx, ny, nz): six floats, 24 bytes a vertex.
    std::vector<float> vertices;
    // Per vertex, when the surface keeps them, the stamp number of the move that made that part of
    // the surface (0: uncut); twStock::StampOf gives its operation and move.
    std::vector<std::uint32_t> stamps;
    // Counter-clockwise triangles seen from outside. Tiles of plain height field share one index
    // list (indices points into it); the others own theirs.
    const std::uint32_t* indices = nullptr;
    std::size_t indexCount = 0;
    std::vector<std::uint32_t> ownIndices;
    // When the surface keeps them, every edge of the triangles once, as pairs of vertex indices
    // (lines); tiles of plain height field share one list as they share their triangles.
    const std::uint32_t* lines = nullptr;
    std::size_t lineIndexCount = 0;
    std::vector<std::uint32_t> ownLines;
    twRegularLayout regular;
    // Of the vertices; made with them, on the thread that built the tile.
    twBox3 bounds;

    std::size_t VertexCount() const { return vertices.size() / 6; }
    std::size_t TriangleCount() const { return indexCount / 3; }
};

// The edges of the triangles (three indices each) once each, as pairs of indices, into out.
void EdgesOf(const std::uint32_t* indices, std::size_t indexCount, std::vector<std::uint32_t>& out);

class twStockSurface {
public:
    // Stamps per vertex cost a sixth of the surface's memory; they are kept when asked for (the
    // drawing by operation needs them).
    explicit twStockSurface(bool stamps = false) : stamps_(stamps) {}
    void SetStamps(bool stamps);
    bool HasStamps() const { return stamps_; }
    // Line lists of the edges, for drawing the surface as wire, likewise kept when asked for; the
    // next Update gives every tile its list.
    void SetLines(bool lines);
    bool HasLines() const { return lines_; }

    // Brings the meshes up to date with the stock and returns the numbers of the tiles rebuilt. A
    // different stock, or a stock whose layout changed, rebuilds everything.
    std::vector<std::size_t> Update(const twStock& stock);

    std::size_t TileCount() const { return tiles_.size(); }
    const twSurfaceTile& Tile(std::size_t t) const { return tiles_[t]; }
    std::uint64_t MemoryBytes() const;
    void Clear();

private:
    void AttachLines(twSurfaceTile& tile) const;

    bool stamps_ = false;
    bool lines_ = false;
    // Tiles that have no line list yet although lines are kept.
    bool linesMissing_ = false;
    const void* stock_ = nullptr;
    std::uint64_t generation_ = 0;
    std::vector<std::uint64_t> versions_;
    std::vector<twSurfaceTile> tiles_;
};

// The closed surface of a stock tile by tile, for writing it without holding it whole: a tile's
// part meets its neighbours' parts in points of bit-identical positions. Dexel fields pass through
// their columns: the top (and bottom) of every column is its value at the column's centre, walls
// stand on the columns' sides and on the stock's border. One per thread.
class twExportTiles {
public:
    // A tile whose bottom is flat and meets no wall closes it with one polygon (a fan from its
    // middle) when bottomPolygons, else with two triangles a dual cell: the simplifier, whose work
    // grows with the square of a point's neighbours, does better with the latter.
    explicit twExportTiles(const twStock& stock, bool bottomPolygons = true);
    ~twExportTiles();
    twExportTiles(const twExportTiles&) = delete;
    twExportTiles& operator=(const twExportTiles&) = delete;

    std::size_t Count() const;
    // The tile's part (vertex normals are not meant for drawing).
    void Build(std::size_t tile, twSurfaceTile& out);

private:
    struct Mesher;
    const twStockField& field_;
    std::unique_ptr<Mesher> mesher_;
};

// Calls worker() once on each of up to eight threads (this one among them, and no more threads than
// count / itemsPerThread) and the function it returns for the items of [0, count) that thread
// takes. The first exception of any thread stops the others at their next item and is thrown here
// once all have returned.
void ForEachInParallel(std::size_t count, const std::function<std::function<void(std::size_t)>()>& worker,
                       std::size_t itemsPerThread = 1);

// The closed surface of a whole stock as one mesh, its vertices joined by position: the parts of
// twExportTiles.
struct twSurfaceMesh {
    std::vector<std::array<float, 3>> points;
    std::vector<std::array<std::uint32_t, 3>> triangles;

    // The volume enclosed, by the divergence theorem (positive for outward triangles).
    double Volume() const;
};

// With maxError > 0 the mesh is simplified so that no part of the surface strays farther than that.
twSurfaceMesh BuildClosedSurface(const twStock& stock, double maxError = 0);

} // namespace Vornal
