#include "view/OglClipPlanes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <ostream>
#include <string>

namespace {

using Point = OglViewer::Point;
using Box = OglClipPlanes::Box;

Box MakeBox(Point min, Point max) {
    Box box;
    box.SetFromPoints(min, max);
    return box;
}

// Where the box's corners lie along the camera's line of sight, nearest and farthest.
std::pair<double, double> DepthsOf(const OglViewer& camera, const Box& box) {
    const Point sight = camera.GetCentre() - camera.GetEye();
    const double length = cadcam::Length(sight);
    double nearest = 1e300;
    double farthest = -1e300;
    for (int i = 0; i < 8; ++i) {
        const Point corner{(i & 1) ? box.maxX : box.minX, (i & 2) ? box.maxY : box.minY,
                           (i & 4) ? box.maxZ : box.minZ};
        const Point toCorner = corner - camera.GetEye();
        const double depth =
            (double(toCorner.x) * sight.x + double(toCorner.y) * sight.y + double(toCorner.z) * sight.z) /
            length;
        nearest = std::min(nearest, depth);
        farthest = std::max(farthest, depth);
    }
    return {nearest, farthest};
}

enum class Expected {
    // The planes 10 and 25000.
    Standard,
    // The whole box between the planes, the far one beyond 25000.
    AroundTheScene,
    // The eye among the scene: the far plane beyond all of it, the near one as close as the depth
    // buffer allows in perspective, behind everything in orthographic projection.
    EyeAmongTheScene,
};

struct PlanesCase {
    const char* name;
    Point eye;
    Point centre;
    std::optional<Box> scene;
    Expected expected;
    friend void PrintTo(const PlanesCase& c, std::ostream* os) { *os << c.name; }
};

class ClipPlanes : public ::testing::TestWithParam<PlanesCase> {};

TEST_P(ClipPlanes, KeepTheStandardPlanesForASceneWithinThemAndFollowALargerOne) {
    const PlanesCase& c = GetParam();
    for (const bool ortho : {false, true}) {
        SCOPED_TRACE(ortho ? "orthographic" : "perspective");
        OglViewer camera;
        ASSERT_TRUE(camera.Place(c.eye, c.centre, {0, 0, 1}, 1.0f));
        camera.SetOrtho(ortho);

        const OglClipPlanes planes = OglClipPlanes::For(camera, c.scene);

        if (c.expected == Expected::Standard) {
            EXPECT_EQ(planes, (OglClipPlanes{10.0, 25000.0}));
            continue;
        }
        ASSERT_TRUE(c.scene.has_value());
        const auto [nearest, farthest] = DepthsOf(camera, *c.scene);
        EXPECT_GT(planes.farPlane, 25000.0);
        EXPECT_GT(planes.farPlane, farthest);
        EXPECT_LT(planes.nearPlane, planes.farPlane);
        if (c.expected == Expected::AroundTheScene) {
            EXPECT_LT(planes.nearPlane, nearest);
            EXPECT_GT(planes.nearPlane, 0.0);
        } else if (ortho) {
            EXPECT_LT(planes.nearPlane, nearest);
        } else {
            EXPECT_DOUBLE_EQ(planes.farPlane / planes.nearPlane, OglClipPlanes::MaximumDepthRatio);
        }
        if (!ortho) {
            EXPECT_LE(planes.farPlane / planes.nearPlane, OglClipPlanes::MaximumDepthRatio * (1 + 1e-12));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, ClipPlanes,
    ::testing::Values(
        PlanesCase{"NoSceneBox", {300, 240, 90}, {49.5f, 39.5f, 14.5f}, std::nullopt, Expected::Standard},
        PlanesCase{"AnEmptyBox", {300, 240, 90}, {49.5f, 39.5f, 14.5f}, Box(), Expected::Standard},
        // The example block 100 x 80 x 30 as the fit to all sees it.
        PlanesCase{"FittedBlock",
                   {300, 240, 90},
                   {49.5f, 39.5f, 14.5f},
                   MakeBox({-1, -1, -1}, {100, 80, 30}),
                   Expected::Standard},
        // Zoomed in so far that the near plane cuts into it: as it always did.
        PlanesCase{"EyeAmongANormalScene",
                   {50, 40, 20},
                   {49.5f, 39.5f, 14.5f},
                   MakeBox({-1, -1, -1}, {100, 80, 30}),
                   Expected::Standard},
        // Seen along x, a box 20 m away whose far end, with the margin, stays before 25000.
        PlanesCase{"EndingBeforeTheFarPlane",
                   {0, 0, 0},
                   {1, 0, 0},
                   MakeBox({20000, -10, -10}, {21000, 10, 10}),
                   Expected::Standard},
        PlanesCase{"EndingBeyondTheFarPlane",
                   {0, 0, 0},
                   {1, 0, 0},
                   MakeBox({20000, -10, -10}, {24500, 10, 10}),
                   Expected::AroundTheScene},
        // Entirely behind the eye: nothing of it can be seen whatever the planes.
        PlanesCase{"BehindTheEye",
                   {0, 0, 0},
                   {1, 0, 0},
                   MakeBox({-1e6f, -1e6f, -1e6f}, {-5e5f, 1e6f, 1e6f}),
                   Expected::Standard},
        PlanesCase{"FittedTenMetreSlab",
                   {30000, 24000, 90},
                   {4999.5f, 3999.5f, 14.5f},
                   MakeBox({-1, -1, -1}, {10000, 8000, 30}),
                   Expected::AroundTheScene},
        PlanesCase{"FittedKilometreBlock",
                   {3e6f, 3e6f, 3e6f},
                   {5e5f, 5e5f, 5e5f},
                   MakeBox({-1, -1, -1}, {1e6f, 1e6f, 1e6f}),
                   Expected::AroundTheScene},
        // The largest stocks the library takes, looked at from the diagonal through their centre.
        PlanesCase{"FittedLargestStock",
                   {6.9282e6f, 6.9282e6f, 6.9282e6f},
                   {0, 0, 0},
                   MakeBox({-1e6f, -1e6f, -1e6f}, {1e6f, 1e6f, 1e6f}),
                   Expected::AroundTheScene},
        PlanesCase{"ZoomedInOverTheLargestStock",
                   {0, 0, 1.0001e6f},
                   {0, 1000, 1e6f},
                   MakeBox({-1e6f, -1e6f, -1e6f}, {1e6f, 1e6f, 1e6f}),
                   Expected::EyeAmongTheScene},
        PlanesCase{"ZoomedInBesideAKilometreBlock",
                   {1.0005e6f, 5e5f, 5e5f},
                   {5e5f, 5e5f, 5e5f},
                   MakeBox({-1, -1, -1}, {1e6f, 1e6f, 1e6f}),
                   Expected::EyeAmongTheScene}),
    [](const auto& info) { return std::string(info.param.name); });

// Far off, the near plane lies where the scene begins and keeps the depth buffer's steps fine; as
// the eye comes closer the near plane comes with it, down to the least the depth buffer allows.
TEST(ClipPlanes, TheNearPlaneFollowsTheEyeTowardsTheScene) {
    const Box block = MakeBox({-1, -1, -1}, {1e6f, 1e6f, 1e6f});
    OglViewer camera;
    double lastNear = 1e300;
    for (const float distance : {5e6f, 2e6f, 1e6f, 6e5f}) {
        SCOPED_TRACE(distance);
        ASSERT_TRUE(camera.Place({5e5f, 5e5f, 5e5f + distance}, {5e5f, 5e5f, 5e5f}, {0, 1, 0}, 1.0f));
        const OglClipPlanes planes = OglClipPlanes::For(camera, block);
        const double top = 5e5f + distance - 1e6f; // the depth of the block's top face
        EXPECT_LT(planes.nearPlane, top);
        EXPECT_LT(planes.nearPlane, lastNear);
        EXPECT_LE(planes.farPlane / planes.nearPlane, OglClipPlanes::MaximumDepthRatio * (1 + 1e-12));
        lastNear = planes.nearPlane;
    }
    // Far off it is the farthest depth over the nearest, not anything like the ratio's limit.
    ASSERT_TRUE(camera.Place({5e5f, 5e5f, 5.5e6f}, {5e5f, 5e5f, 5e5f}, {0, 1, 0}, 1.0f));
    const OglClipPlanes far = OglClipPlanes::For(camera, block);
    EXPECT_LT(far.farPlane / far.nearPlane, 3.0);
}

} // namespace
