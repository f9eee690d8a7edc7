#pragma once

#include "stock/twCutter.h"
#include "surface/twDrawMesh.h"

#include <array>
#include <string>
#include <vector>

namespace Vornal {

// A tool's four parts (cutting edge, non-cutting edge, arbor, holder) as closed triangle meshes in
// the tool frame: reference point at the origin, axis along +Z. They come from the same part shapes
// the kernels cut with, so what the user sees is what cuts.
struct twToolMeshes {
    std::array<twDrawMesh, twCutter::kPartCount> parts;

    twBox3 Bounds() const;
};

// Revolved parts turned round in the given number of segments; turning inserts extruded between
// their two faces (a single outline becomes a thin plate seen from both sides).
twToolMeshes TessellateTool(const twCutter& cutter, int segments = 48);

// Equal for two cutters exactly when TessellateTool makes the same meshes of them: programs define
// the same tool many times over, and one tessellation serves them all.
std::string TessellationKey(const twCutter& cutter, int segments = 48);

// Triangles of a simple planar polygon (either turning sense), by ear clipping; indices into the
// points, counter-clockwise about the polygon's own normal.
std::vector<std::array<std::uint32_t, 3>> TriangulatePolygon(const std::vector<twVec3>& points);

} // namespace Vornal
