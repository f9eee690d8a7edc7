#pragma once

// The sharp edges of a stock: where the faces of its closed surface meet at more than an angle.
// Walls between columns stand on the cell boundaries, so a slanted or round wall is a staircase in
// plan; its little steps are not edges a user would draw, and the rims along it are drawn through
// the middles of the steps instead, which lie within half a cell of the true rim.

#include "stock/twStock.h"
#include "surface/twSurfaceCache.h"

#include "twVornalInterface/vnGeometrieDef.h"

#include <vector>

namespace Vornal {

using twPolyline3 = std::vector<twVec3>;

struct twEdgeLineOptions {
    // Faces meeting at more than this many degrees make an edge.
    double angleDegrees = 30.0;
    // Points of a line may be left out where the line stays this close (millimetres); a negative
    // value gives the raw edges: every edge of the surface on its own, steps and all.
    double tolerance = 0.01;
};

// The edge lines in the world, the stock placed by placement; closed lines end where they start.
// The surface meshes come from the cache when one is given (up to date with the stock).
std::vector<twPolyline3> ExtractEdgeLines(const twStock& stock, const twRigidTransform& placement,
                                          const twEdgeLineOptions& options,
                                          const twSurfaceCache* surface = nullptr);

// Contours of 3d lines, one per polyline.
vnContourListPointer ToContourList(const std::vector<twPolyline3>& lines);

// Leaves out the points of a polyline that lie within the tolerance of the line kept around them
// (Douglas-Peucker); a closed polyline stays closed.
twPolyline3 SimplifyPolyline(const twPolyline3& line, double tolerance);

} // namespace Vornal
