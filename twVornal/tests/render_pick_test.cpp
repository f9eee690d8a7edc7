#include "render_test_support.h"

#include "analysis/twDeviation.h"
#include "analysis/twEdgeLines.h"
#include "render/twPicking.h"

#include <numbers>

namespace {

using namespace rendertest;

constexpr int kWidth = 400;
constexpr int kHeight = 300;

twViewMatrices Camera(const twVec3& eye, const twVec3& centre, bool perspective,
                      const twVec3& up = {0, 0, 1}) {
    twViewMatrices view;
    view.modelview = LookAt(eye, centre, up);
    view.projection = perspective ? Perspective(40, double(kWidth) / kHeight, 10, 25000)
                                  : Ortho(-40, 40, -30, 30, 10, 25000);
    view.viewport = {0, 0, kWidth, kHeight};
    return view;
}

// The client point (y from the top) of the pixel that shows a world point.
vnWindowPoint ClientPoint(const twViewMatrices& view, const twVec3& world) {
    const auto w = ProjectToWindow(view, world);
    return {std::int32_t(std::floor(w->x)), kHeight - 1 - std::int32_t(std::floor(w->y))};
}

struct PickCase {
    const char* name;
    bool perspective;
    twRigidTransform placement;
    friend void PrintTo(const PickCase& c, std::ostream* os) { *os << c.name; }
};

twRigidTransform Turned(double degrees, const twVec3& shift) {
    const double a = degrees * std::numbers::pi / 360;
    return {twQuat{std::cos(a), 0, 0, std::sin(a)}, shift};
}

class PickKnownCut : public ::testing::TestWithParam<PickCase> {};

// A ball groove along x (tip at z 7, radius 3) picked where the groove's flank is sloped: the point
// lies on the analytic surface within half a cell, the normal is the groove's, and the operation
// and move are the ones that cut it.
TEST_P(PickKnownCut, ReturnsTheAnalyticPointNormalAndMove) {
    const PickCase& c = GetParam();
    const double cell = 0.25;
    auto stock = Block({0, 0, 0}, {40, 40, 10}, cell);
    const twCutter ball = BallMill(6, 20);
    twCutRequest groove = Line(ball, {5, 20, 7}, {35, 20, 7});
    groove.stamp = {4, 2};
    stock->Cut(groove);
    // Flank point of the groove (axis y 20, z 10) and its outward normal, placed in the world.
    const twVec3 local{20, 21.5, 10 - std::sqrt(9 - 1.5 * 1.5)};
    const twVec3 localNormal = Normalized(twVec3{20, 20, 10} - local);
    const twVec3 world = c.placement.Apply(local);
    const twVec3 eye = world + c.placement.ApplyToVector({0, -20, 60});
    const twViewMatrices view = Camera(eye, world, c.perspective);
    const auto ray = PickRay(view, ClientPoint(view, world));
    ASSERT_TRUE(ray);
    const auto pick = PickStock(*stock, c.placement, *ray, nullptr);
    ASSERT_TRUE(pick);
    const twVec3 p = c.placement.Inverse().Apply(pick->position);
    EXPECT_NEAR(std::hypot(p.y - 20, p.z - 10), 3.0, 0.5 * cell) << c.name;
    EXPECT_NEAR(p.x, 20, 0.5) << c.name;
    EXPECT_GT(Dot(pick->normal, c.placement.ApplyToVector(localNormal)),
              std::cos(10 * std::numbers::pi / 180))
        << c.name;
    EXPECT_EQ(pick->stamp.operation, 4);
    EXPECT_EQ(pick->stamp.move, 2);
    EXPECT_EQ(pick->deviation, 0.0f);

    // Beside the stock the ray meets nothing.
    const auto miss = PickRay(view, ClientPoint(view, c.placement.Apply({-8, 21.5, 0})));
    ASSERT_TRUE(miss);
    EXPECT_FALSE(PickStock(*stock, c.placement, *miss, nullptr));
}

INSTANTIATE_TEST_SUITE_P(
    Cameras, PickKnownCut,
    ::testing::Values(PickCase{"perspective", true, {}}, PickCase{"orthographic", false, {}},
                      PickCase{"placed workpiece", true, Turned(90, {100, -50, 20})},
                      // A machine's block half a kilometre and more out, the eye
                      // beside it: the eye's distance from the origin is no
                      // reason to refuse a ray, nor to lose the point.
                      PickCase{"workpiece far out", true, Turned(90, {900000, -500000, 20})},
                      PickCase{"workpiece far out, orthographic", false,
                               Turned(30, {-900000, 700000, -900000})}),
    [](const auto& info) {
        std::string n = info.param.name;
        std::replace(n.begin(), n.end(), ' ', '_');
        n.erase(std::remove(n.begin(), n.end(), ','), n.end());
        return n;
    });

// Points outside the window and matrices that cannot be inverted give no ray.
TEST(PickRayRefusal, OutsideTheWindowOrSingularMatrices) {
    const twViewMatrices view = Camera({0, -50, 50}, {0, 0, 0}, true);
    struct Case {
        vnWindowPoint point;
        bool ray;
    };
    for (const Case& c : {Case{{0, 0}, true}, Case{{kWidth - 1, kHeight - 1}, true}, Case{{-1, 10}, false},
                          Case{{kWidth, 10}, false}, Case{{10, -1}, false}, Case{{10, kHeight}, false}})
        EXPECT_EQ(PickRay(view, c.point).has_value(), c.ray) << c.point.x << ", " << c.point.y;
    twViewMatrices flat = view;
    flat.projection[5] = 0; // no extent along y
    EXPECT_FALSE(PickRay(flat, {10, 10}));
    twViewMatrices broken = view;
    broken.modelview[0] = std::nan("");
    EXPECT_FALSE(PickRay(broken, {10, 10}));
    twViewMatrices empty = view;
    empty.viewport = {0, 0, 0, 0};
    EXPECT_FALSE(PickRay(empty, {0, 0}));
}

// The matrices come from the current context, and none without one.
TEST(PickRayContext, ReadsTheCurrentMatrices) {
    platform::OffscreenGLContext context(kWidth, kHeight);
    context.MakeCurrent();
    const twViewMatrices view = Camera({5, -50, 50}, {1, 2, 3}, true);
    Apply(view);
    const auto current = CurrentViewMatrices();
    ASSERT_TRUE(current);
    for (int k = 0; k < 16; ++k) {
        // OpenGL keeps them in floats.
        EXPECT_EQ(current->modelview[std::size_t(k)], double(float(view.modelview[std::size_t(k)])));
        EXPECT_EQ(current->projection[std::size_t(k)], double(float(view.projection[std::size_t(k)])));
    }
    EXPECT_EQ(current->viewport, view.viewport);
    context.ReleaseCurrent();
    EXPECT_FALSE(CurrentViewMatrices());
}

// The edge pick takes the segment nearest on the screen within five pixels, the nearer to the eye
// where two lie on top of each other.
TEST(PickEdge, NearestSegmentWithinFivePixels) {
    const twViewMatrices view = Camera({0, 0, 100}, {0, 0, 0}, false, {0, 1, 0});
    const std::vector<twPolyline3> lines{{{-10, 0, 0}, {10, 0, 0}, {10, 10, 0}}, {{-10, 0, 5}, {10, 0, 5}}};
    const twVec3 on{5, 0, 5};
    const vnWindowPoint at = ClientPoint(view, on);
    const auto hit = PickEdgeSegment(lines, view, at);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->start.z, 5.0); // the upper line, nearer the eye
    EXPECT_LE(hit->pixels, 1.0);
    // Four pixels off still picks; eight do not. The view is 80 mm over 400 pixels.
    EXPECT_TRUE(PickEdgeSegment(lines, view, {at.x, at.y + 4}));
    EXPECT_FALSE(PickEdgeSegment(lines, view, {at.x, at.y + 8}));
    const auto corner = PickEdgeSegment(lines, view, ClientPoint(view, {10, 6, 0}));
    ASSERT_TRUE(corner);
    EXPECT_EQ(corner->start.x, 10.0);
    EXPECT_EQ(corner->end.y, 10.0);
    EXPECT_FALSE(PickEdgeSegment(lines, view, {-5, 5}));
}

} // namespace

namespace {

struct FacePick {
    const char* face;
    twVec3 point;     // where the face is met
    twVec3 direction; // of the ray that meets it
    twVec3 normal;
    double deviation; // from the target, along the normal
};

void ExpectPicks(const twStock& stock, twTargetShape& target, const std::vector<FacePick>& picks,
                 double positionTolerance) {
    for (const FacePick& c : picks) {
        SCOPED_TRACE(c.face);
        const twRay ray{c.point - c.direction * 50, c.direction};
        const auto pick = PickStock(stock, {}, ray, &target);
        ASSERT_TRUE(pick);
        EXPECT_LE(Length(pick->position - c.point), positionTolerance)
            << pick->position.x << " " << pick->position.y << " " << pick->position.z;
        EXPECT_LE(Length(pick->normal - c.normal), 1e-3)
            << pick->normal.x << " " << pick->normal.y << " " << pick->normal.z;
        EXPECT_NEAR(pick->deviation, c.deviation, 1e-3);
    }
}

// Every face a pick can meet gives its own outward normal and the deviation measured along it: the
// block's top, bottom and four sides, a pocket's floor and walls, and the top and floor right beside
// a cut wall, where a step to the neighbouring column must not tilt the flat face. The target is a box
// that lies inside the block by known amounts and coincides with its side at y = 40; the pocket cuts
// into it.
class PickFaces : public ::testing::TestWithParam<twDataModel> {};

TEST_P(PickFaces, EveryFaceOfABlockAndAPocket) {
    auto stock = Block({0, 0, 0}, {40, 40, 10}, 0.25, GetParam());
    const twCutter mill = EndMill(10, 20);
    stock->Cut(Line(mill, {15, 20, 5}, {25, 20, 5})); // floor z 5, walls y 15 and 25, ends x 10 and 30
    twTargetShape target(BoxMesh({1, 3, -1}, {38, 40, 9.5}), {});
    ExpectPicks(*stock, target,
                {
                    {"top", {30, 30, 10}, {0.3, 0.2, -1}, {0, 0, 1}, 0.5},
                    {"bottom", {30, 30, 0}, {0.1, 0.1, 1}, {0, 0, -1}, -1},
                    {"side x 0", {0, 30, 5}, {1, 0.1, -0.3}, {-1, 0, 0}, 1},
                    {"side x 40", {40, 30, 5}, {-1, 0.2, -0.4}, {1, 0, 0}, 2},
                    {"side y 0", {30, 0, 5}, {0.1, 1, -0.3}, {0, -1, 0}, 3},
                    {"side y 40, on the target", {30, 40, 5}, {0.2, -1, -0.5}, {0, 1, 0}, 0},
                    {"top beside the pocket", {20, 14.9, 10}, {0.1, -0.1, -1}, {0, 0, 1}, 0.5},
                    {"floor beside the wall", {20, 15.2, 5}, {0.1, -0.2, -1}, {0, 0, 1}, -4.5},
                    {"floor", {20, 20, 5}, {0.1, 0.1, -1}, {0, 0, 1}, -4.5},
                    {"wall y 15", {20, 15, 7}, {0, -1, -0.5}, {0, 1, 0}, -12},
                    {"wall y 25", {20, 25, 7}, {0.1, 1, -0.5}, {0, -1, 0}, -15},
                    {"end x 10", {10, 20, 7}, {-1, 0.05, -0.5}, {1, 0, 0}, -9},
                },
                1e-3);
}

INSTANTIATE_TEST_SUITE_P(DataModels, PickFaces,
                         ::testing::Values(twDataModel::ThreeAxis, twDataModel::FiveAxis),
                         [](const auto& info) {
                             return std::string(info.param == twDataModel::ThreeAxis ? "HeightField"
                                                                                     : "MultiDexel");
                         });

// The revolved field of a turned bar (radius 20 along z from 0 to 80): its mantle anywhere round the
// axis and both end faces, against a box target of half-width 15 from z 0 to 78.
TEST(PickFaces, RevolvedBar) {
    twStockOptions options;
    options.turning = twTurningAxis{{0, 0, 0}, {0, 0, 1}};
    const auto bar = twStock::Create(twStockCylinder{{0, 0, 0}, {0, 0, 1}, 20, 80}, Custom(0.1), options);
    ASSERT_EQ(bar->Kind(), twStockKind::Revolved);
    twTargetShape target(BoxMesh({-15, -15, 0}, {15, 15, 78}), {});
    const double c = std::cos(std::numbers::pi / 6);
    ExpectPicks(*bar, target,
                {
                    {"mantle facing x", {20, 0, 40}, {-1, 0.01, -0.3}, {1, 0, 0}, 5},
                    {"mantle at 30 degrees", {20 * c, 10, 40}, {-c, -0.5, 0.2}, {c, 0.5, 0}, 20 - 15 / c},
                    {"end z 80", {0, 5, 80}, {0.3, 0.1, -1}, {0, 0, 1}, 2},
                    {"end z 0, on the target", {5, 0, 0}, {0.1, 0.3, 1}, {0, 0, -1}, 0},
                },
                1e-3);
}

} // namespace
