#pragma once

// Picking from a window point: the view prepares its matrices exactly as for a frame and passes the
// point in client coordinates (x from the left, y from the top); the library turns it into a ray
// through the current matrices and finds what the ray meets.

#include "stock/twStock.h"

#include "twVornalInterface/vnTypes.h"

#include <array>
#include <optional>
#include <vector>

namespace Vornal {

class twTargetShape;

// The matrices of a frame, column-major as OpenGL keeps them.
struct twViewMatrices {
    std::array<double, 16> modelview{};
    std::array<double, 16> projection{};
    std::array<int, 4> viewport{}; // x, y, width, height
};

// The current context's matrices; nothing without a current context.
std::optional<twViewMatrices> CurrentViewMatrices();

struct twRay {
    twVec3 origin;    // on the near plane
    twVec3 direction; // towards the far plane, not of unit length
};

// The ray through the centre of the window pixel (y counted from the top, so the pixel row in
// OpenGL's numbering is the viewport height minus 1 minus y). Nothing for a point outside the
// viewport or matrices that cannot be inverted.
std::optional<twRay> PickRay(const twViewMatrices& view, const vnWindowPoint& point);

// A world point in window coordinates (x from the left, y from the bottom, depth 0..1); nothing for a
// point on or behind the eye's plane.
std::optional<twVec3> ProjectToWindow(const twViewMatrices& view, const twVec3& world);

// The inverse of a 4x4 column-major matrix; nothing when it is singular or not finite.
std::optional<std::array<double, 16>> InvertMatrix(const std::array<double, 16>& m);

struct twStockPick {
    twVec3 position; // world
    twVec3 normal;   // world, unit length, outwards
    twCutStamp stamp;
    float deviation = 0; // from the target along the normal; 0 without one or where the line misses it
    double rayParameter = 0;
};

// The first stock the ray meets, the stock placed in the world by placement.
std::optional<twStockPick> PickStock(const twStock& stock, const twRigidTransform& placement,
                                     const twRay& ray, twTargetShape* target);

// Edge lines as polylines of world points.
using twPolyline3 = std::vector<twVec3>;

struct twEdgePick {
    twVec3 start;
    twVec3 end;
    double pixels = 0; // distance from the window point
};

// The segment of the edge lines nearest to the window point on the screen, within the radius in
// pixels; of segments equally near, the one nearer the eye.
std::optional<twEdgePick> PickEdgeSegment(const std::vector<twPolyline3>& lines, const twViewMatrices& view,
                                          const vnWindowPoint& point, double radiusPixels = 5.0);

} // namespace Vornal
