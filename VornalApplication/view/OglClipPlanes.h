#pragma once

#include "view/OglViewer.h"

#include "cadcam/tw3dBoundingBox.h"

#include <optional>

// The near and far planes of the projection, as distances from the eye along the line of sight.
//
// A scene that lies in front of the far plane 25000 as the camera sees it keeps the planes 10 and
// 25000. One that reaches beyond it gets planes that follow the camera around it, with a margin for
// what stands beside the scene box (tools, paths, the axis cross): the far plane where the scene ends;
// in perspective the near plane where it begins, or, with the eye among it, at the far plane's
// distance over MaximumDepthRatio, since a larger ratio leaves the depth buffer nothing to tell
// surfaces apart with at the far end; in orthographic projection, whose depth is linear, the near
// plane where the scene begins, behind the eye if need be.
struct OglClipPlanes {
    using Box = cadcam::tw3dBoundingBox<float>;

    static constexpr double StandardNear = 10.0;
    static constexpr double StandardFar = 25000.0;
    // With 24 depth bits the far end then still tells apart surfaces a 1600th of its distance apart.
    static constexpr double MaximumDepthRatio = 1e4;
    // The margin around the scene box: a part of its diagonal and an allowance for a tool.
    static constexpr double MarginPerDiagonal = 0.125;
    static constexpr double MarginAllowance = 1000.0;

    double nearPlane = StandardNear;
    double farPlane = StandardFar;

    // The standard planes without a scene box, for an empty one, and when the camera and the box give
    // no finite distances.
    static OglClipPlanes For(const OglViewer& camera, const std::optional<Box>& scene);

    friend bool operator==(const OglClipPlanes&, const OglClipPlanes&) = default;
};
