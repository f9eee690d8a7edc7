#pragma once

#include "render/twColorTable.h"
#include "surface/twDrawMesh.h"
#include "surface/twSurfaceCache.h"

#include "twVornalInterface/vnTypes.h"

#include <array>
#include <cstdint>
#include <map>
#include <vector>

namespace Vornal {

class twTargetShape;

// The library's own view toggles, which the view forwards as the keys 's' and 'w'.
struct twRenderOptions {
    // Smooth shading of the stock; off shows the facets (key 's').
    bool smooth = true;
    // The triangle edges drawn over the shaded stock (key 'w').
    bool wireOverlay = false;
};

// The draw mode as the library draws it: 1 is an old name of 2, unknown modes draw like 0.
int EffectiveDrawMode(int drawMode);

// Draws one workpiece: the stock's surface tiles through client-side vertex arrays (tiles of plain
// height field share one index list), in the stock colour, by operation, by deviation or as wire,
// and the target shape when asked. Keeps per-tile colours and deviations between frames and colours
// again only the tiles that changed.
//
// A software renderer spends its time per triangle, and an 800 x 800-column stock has a million
// and a half of them, most smaller than a pixel when the whole stock is in view. Tiles outside the
// view are left out, and a tile meshed as a regular grid whose columns come out smaller than a
// pixel is drawn through a coarser index list over the same vertices: every second, fourth or
// eighth corner. Along a side it shares with a neighbour it takes the corners both take (the finer
// of the two strides), so that the two meet without a crack. Other tiles (holes, undercuts) are
// coarsened by joining the vertices inside each block of cells that face the same way, keeping
// every vertex on the tile's border.
class twStockRenderer {
public:
    // Draws into the current context, restoring every state it changes. Without a stock only the
    // target is drawn (when asked). Surface failures (memory) pass to the caller before anything is
    // drawn.
    void Draw(twSurfaceCache& surface, const twStock* stock, const twRigidTransform& placement,
              const vnDrawSettings& settings, const twDrawPalette& palette, twTargetShape* target,
              const twRenderOptions& options);

    // Per-tile colours of the last draw in modes 2 and 3 (RGBA bytes per vertex); for tests.
    const std::vector<std::uint8_t>& TileColors(std::size_t tile) const { return tiles_[tile].rgba; }
    // Triangles sent in the last draw of the stock; for tests and the benchmark.
    std::size_t TrianglesDrawn() const { return trianglesDrawn_; }
    // What the renderer keeps between frames: coarse meshes, colours, deviations.
    std::uint64_t MemoryBytes() const;
    // Lines sent in the last draw of the stock as wire (the draw mode or the overlay).
    std::size_t LinesDrawn() const { return linesDrawn_; }
    void Clear();

    // How a regular tile is drawn coarsely: its layout, the stride inside (dividing w and h), and
    // the step along each side (dividing the stride; in twRegularLayout::Side order), which the
    // neighbour across that side takes as well.
    struct CoarseKey {
        twRegularLayout layout{32, 32, true, 0};
        std::uint8_t stride = 1;
        std::array<std::uint8_t, 4> steps{1, 1, 1, 1};
        bool operator<(const CoarseKey& other) const;
    };
    // The index list of a regular tile taking every stride-th corner inside and every step-th along
    // each side: cells of stride x stride corners, each two triangles, or a fan from its middle
    // where a side of it takes more corners; walls and bottom to match. Stride 1 and steps 1 give
    // the tile's full list.
    static std::vector<std::uint32_t> CoarseIndices(const CoarseKey& key);
    // The lines of a plain height-field tile (33 x 33 corners and four bottom corners) at a stride:
    // every stride-th corner, on the border too; lines need not meet their neighbours'.
    static const std::vector<std::uint32_t>& CoarseLines(int stride);

private:
    struct CoarseList {
        std::vector<std::uint32_t> indices;
        // The edges of indices, made when the wire is drawn.
        std::vector<std::uint32_t> lines;
    };

    struct Coarse {
        std::uint64_t key = 0;
        int stride = 0;
        std::vector<float> vertices;
        std::vector<std::uint32_t> indices;
        // The edges of indices, made when the wire is drawn.
        std::vector<std::uint32_t> lines;
        // The tile vertex each coarse vertex takes its colour from.
        std::vector<std::uint32_t> representative;
        std::uint64_t colorVersion = 0;
        std::vector<std::uint8_t> rgba;
    };
    struct TileState {
        Coarse coarse;
        std::uint64_t colorVersion = 0;
        std::uint64_t deviationKey = 0;
        std::uint64_t deviationTarget = 0;
        std::vector<float> deviation;
        std::uint64_t colorKey = 0;
        std::uint64_t colorPalette = 0;
        std::uint64_t colorTarget = 0;
        int colorMode = -1;
        std::uint32_t colorBase = 0;
        std::vector<std::uint8_t> rgba;
    };

    void PrepareColors(const twSurfaceCache& surface, const twStock& stock, int mode, const vnColor& base,
                       const twDrawPalette& palette, twTargetShape* target);

    const CoarseList& CoarseListFor(const CoarseKey& key, bool lines);

    std::vector<TileState> tiles_;
    // Few keys recur (strides, steps and walls vary little over a stock): built once each.
    std::map<CoarseKey, CoarseList> coarseLists_;
    twCachedDrawMesh targetMesh_;
    std::size_t trianglesDrawn_ = 0;
    std::size_t linesDrawn_ = 0;
};

} // namespace Vornal
