/*
 * Fits the near and far planes to the scene box, measured along the camera's line of sight; the
 * standard planes stay unless the box reaches past the standard far plane.
 */
#include "view/OglClipPlanes.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

using Point = cadcam::twTPoint3d<double>;

Point ToDouble(const OglViewer::Point& p) {
    return {p.x, p.y, p.z};
}

} // namespace

OglClipPlanes OglClipPlanes::For(const OglViewer& camera, const std::optional<Box>& scene) {
    if (!scene || !scene->IsInitialized()) {
        return {};
    }
    const Point eye = ToDouble(camera.GetEye());
    const Point sight = ToDouble(camera.GetCentre()) - eye;
    const double sightLength = cadcam::Length(sight);
    const Point low = ToDouble(scene->GetMin());
    const Point high = ToDouble(scene->GetMax());
    // A box with a diagonal of 10000 gets 0.125 × 10000 + 1000 = 2250 of margin on every side.
    const double margin = MarginPerDiagonal * cadcam::Length(high - low) + MarginAllowance;
    // The nearest and farthest a corner of the box, grown by the margin, lies along the line of sight.
    double nearest = std::numeric_limits<double>::infinity();
    double farthest = -nearest;
    for (int i = 0; i < 8; ++i) {
        const Point corner{(i & 1) ? high.x + margin : low.x - margin,
                           (i & 2) ? high.y + margin : low.y - margin,
                           (i & 4) ? high.z + margin : low.z - margin};
        const double depth = cadcam::Dot(corner - eye, sight) / sightLength;
        nearest = std::min(nearest, depth);
        farthest = std::max(farthest, depth);
    }
    // When the eye and centre coincide, every depth is NaN; min and max never take NaN here, so
    // both extremes stay infinite and the standard planes are kept.
    if (!std::isfinite(nearest) || !std::isfinite(farthest) || farthest <= StandardFar) {
        return {};
    }
    if (camera.IsOrtho()) {
        return {nearest, farthest};
    }
    // With the far plane at 50000, the near plane is no closer than 5, even when the eye is inside
    // the box and nearest is negative.
    return {std::max(nearest, farthest / MaximumDepthRatio), farthest};
}
