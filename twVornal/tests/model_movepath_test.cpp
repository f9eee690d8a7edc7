// The paths the model reads from frames, and the time model on them. The view draws arcs and helices
// with the NC interpreter's routines; the path that is timed and cut must be the one drawn.

#include "twVornal/model/twMovePath.h"

#include "twVornalTestSupport.h"

#include "twvCutInterpolator.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace vntest;
using Vornal::twMovePath;
using Vornal::math::twVec3;

// A frame that cannot be read fails the test but still returns an empty path, so the remaining
// checks run and report against it.
twMovePath PathOf(const misc::twAutoPointer<Vornal::vnFrameDef>& frame) {
    misc::twstring why;
    auto path = twMovePath::FromFrame(*frame, why);
    EXPECT_TRUE(path.has_value()) << misc::ToUtf8(why);
    return path.value_or(twMovePath());
}

// Compares the model's double vector with the view's float point.
double Distance(const twVec3& a, const Point& b) {
    return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z);
}

// The length of a path sampled finely, as a check of the closed and quadrature forms.
double SampledLength(const twMovePath& path, int samples) {
    // Sums chord lengths between positions at equal parameter steps. Chords fall short of the
    // curve by an amount that shrinks with the square of the step, so 20000 or 50000 samples bring
    // the sum well inside the 1e-5 relative bound used below.
    double length = 0;
    twVec3 previous = path.PositionAt(0);
    for (int i = 1; i <= samples; ++i) {
        const twVec3 p = path.PositionAt(static_cast<double>(i) / samples);
        length += Vornal::math::Length(p - previous);
        previous = p;
    }
    return length;
}

struct ArcCase {
    const char* name;
    Point start;
    Point end;
    Point centre;
    Point normal;
};

class CircularFrame : public ::testing::TestWithParam<ArcCase> {};

// The view's polygon point i must lie on the path at parameter i / segments within 2e-4. So the
// path's parameter must advance evenly along the arc in the same way the view's points are spaced,
// not just pass through the same curve.
TEST_P(CircularFrame, RunsThroughThePointsTheViewDraws) {
    const ArcCase& c = GetParam();
    const twMovePath path = PathOf(Circular(c.start, c.end, c.centre, c.normal));
    Point normal = c.normal;
    cadcam::tw3dPolyLine<float> drawn;
    VerifierUtil::twvArcCutPolygonalization::Polygonize(c.start, c.end, c.centre, normal, 3.0f, drawn);
    const auto& points = drawn.GetPoints();
    ASSERT_GE(points.size(), 2u);
    const std::size_t segments = points.size() - 1;
    for (std::size_t i = 0; i <= segments; ++i)
        EXPECT_LT(Distance(path.PositionAt(static_cast<double>(i) / segments), points[i]), 2e-4)
            << "point " << i;
    EXPECT_NEAR(path.Length(), SampledLength(path, 20000), 1e-5 * path.Length());
}

INSTANTIATE_TEST_SUITE_P(
    Arcs, CircularFrame,
    ::testing::Values(ArcCase{"QuarterCounterClockwise", {10, 0, 0}, {0, 10, 0}, {0, 0, 0}, {0, 0, 1}},
                      ArcCase{"ThreeQuartersClockwise", {10, 0, 0}, {0, 10, 0}, {0, 0, 0}, {0, 0, -1}},
                      ArcCase{"SpiralClimbing", {10, 0, 5}, {-4, 3, 9}, {0, 0, 2}, {0, 0, 1}},
                      ArcCase{"TiltedPlane", {3, 4, 0}, {0, 4, 3}, {0, 4, 0}, {0, 2, 0}},
                      ArcCase{
                          "OffCentreNormalNotUnit", {12, 5, -1}, {10, 7, -1}, {10, 5, -1}, {0, 0, 0.25f}}),
    [](const auto& info) { return std::string(info.param.name); });

struct HelixCase {
    const char* name;
    Point start;
    float sweep;
    Point centre;
    Point normal;
    float height;
    float radiusChange;
};

class HelixFrame : public ::testing::TestWithParam<HelixCase> {};

TEST_P(HelixFrame, RunsThroughThePosesTheViewDraws) {
    const HelixCase& c = GetParam();
    const twMovePath path = PathOf(Helix(c.start, c.sweep, c.centre, c.normal, c.height, c.radiusChange));
    VerifierUtil::twvPose start;
    start.x = c.start.x;
    start.y = c.start.y;
    start.z = c.start.z;
    // Only the interpolator gets the normalised axis; the path gets the raw one, so the model must
    // normalise it itself (AboutX passes (2, 0, 0)).
    Point unit = c.normal;
    const float length = std::sqrt(unit.x * unit.x + unit.y * unit.y + unit.z * unit.z);
    unit = {unit.x / length, unit.y / length, unit.z / length};
    VerifierUtil::twvArcSweepCutStepInterpolator walk(1.0f, start, c.sweep, c.centre, unit, c.height,
                                                      c.radiusChange, 0.1f, 2.0f, true);
    VerifierUtil::twvPose pose;
    float sweepStep = 0;
    float heightStep = 0;
    float radiusStep = 0;
    const int steps = walk.GetStepCount();
    // Pose k of the walk is expected at path parameter k / steps, so the helix must advance evenly
    // in sweep, height and radius together.
    for (int k = 0; walk.Next(pose, sweepStep, heightStep, radiusStep); ++k)
        EXPECT_LT(Distance(path.PositionAt(static_cast<double>(k) / steps), {pose.x, pose.y, pose.z}), 5e-4)
            << "pose " << k << " of " << steps;
    EXPECT_NEAR(path.Length(), SampledLength(path, 50000), 1e-5 * path.Length());
    EXPECT_EQ(path.EndOrientation(), path.StartOrientation()) << "a helix keeps the tool's orientation";
}

INSTANTIATE_TEST_SUITE_P(
    Helices, HelixFrame,
    ::testing::Values(HelixCase{"TwoTurnsDown", {20, 0, 0}, 720.0f, {0, 0, 0}, {0, 0, 1}, -4.0f, 0.0f},
                      HelixCase{"ClockwiseSpiralOut", {5, 0, 1}, -270.0f, {0, 0, 0}, {0, 0, 1}, 2.0f, 3.0f},
                      HelixCase{"AboutX", {0, 4, 0}, 400.0f, {1, 0, 0}, {2, 0, 0}, 6.0f, -1.0f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CircularFrameEnds, EndsInOneDirectionMakeAFullTurn) {
    // Start and end coincide, so the arc is a full turn: length 2π·10 = 20π, and halfway, at 0.5,
    // it is opposite the start at x = -10.
    const twMovePath path = PathOf(Circular({10, 0, 0}, {10, 0, 0}, {0, 0, 0}, {0, 0, 1}));
    EXPECT_NEAR(path.Length(), 20.0 * kPi, 1e-9);
    EXPECT_NEAR(path.PositionAt(0.5).x, -10.0, 1e-9);
}

struct DurationCase {
    const char* name;
    misc::twAutoPointer<Vornal::vnMoveDef> move;
    double duration;
};

class TimeModel : public ::testing::TestWithParam<DurationCase> {};

// The expected values fit the following model. The 3-4-5 line takes its length, 5. A rapid takes a
// tenth, 0.5. A jump takes nothing. The same turn costs 4.5 on a 0.1-long move but leaves a
// 20-long move at 20, so a move takes the larger of its length and its turn time, not their sum.
TEST_P(TimeModel, DurationFollowsPathRapidJumpTurnAndSpeed) {
    const DurationCase& c = GetParam();
    misc::twstring why;
    const auto shape = Vornal::ReadMove(*c.move, why);
    ASSERT_TRUE(shape.has_value()) << misc::ToUtf8(why);
    EXPECT_NEAR(Vornal::MoveDuration(shape->path, *c.move), c.duration, 1e-5);
}

// speedFactor divides the time: 10 at factor 2 takes 5.
misc::twAutoPointer<Vornal::vnMoveDef> WithSpeed(misc::twAutoPointer<Vornal::vnMoveDef> move, float speed) {
    move->speedFactor = speed;
    return move;
}

INSTANTIATE_TEST_SUITE_P(
    Moves, TimeModel,
    ::testing::Values(
        DurationCase{"Cut", Mill(Linear({0, 0, 0}, {3, 4, 0})), 5.0},
        DurationCase{"Rapid", Mill(Linear({0, 0, 0}, {3, 4, 0}), Flag::Rapid), 0.5},
        DurationCase{"Jump", Mill(Linear({0, 0, 0}, {3, 4, 0}), Flag::Jump), 0.0},
        DurationCase{"TurnOnly", Mill(Linear({1, 2, 3}, {1, 2, 3}, Identity(), Along({0, 1, 0}))), 9.0},
        DurationCase{"ShortMoveWithTurn",
                     Mill(Linear({0, 0, 0}, {0.1f, 0, 0}, Identity(), Along({0.70710678f, 0, 0.70710678f}))),
                     4.5},
        DurationCase{"LongMoveWithTurn",
                     Mill(Linear({0, 0, 0}, {20, 0, 0}, Identity(), Along({0.70710678f, 0, 0.70710678f}))),
                     20.0},
        DurationCase{"RapidTurn",
                     Mill(Linear({0, 0, 0}, {0, 0, 0}, Identity(), Along({1, 0, 0})), Flag::Rapid), 0.9},
        DurationCase{"TwiceAsFast", WithSpeed(Mill(Linear({0, 0, 0}, {10, 0, 0})), 2.0f), 5.0},
        DurationCase{"ZeroLength", Mill(Linear({5, 5, 5}, {5, 5, 5})), 0.0},
        DurationCase{"WireTakesItsFirstFrame",
                     misc::twAutoPointer<Vornal::vnMoveDef>(
                         new Vornal::vnMoveDefWire(Linear({0, 0, 0}, {0, 7, 0}), Linear({}, {}))),
                     7.0}),
    [](const auto& info) { return std::string(info.param.name); });

// Linear({}, {}) is the default second frame and gives no upper guide. Any other second frame is
// read as the upper guide, and its end becomes the guide's end.
TEST(WireMove, SecondFrameOtherThanTheDefaultIsTheUpperGuide) {
    misc::twstring why;
    const Vornal::vnMoveDefWire straight(Linear({0, 0, 0}, {0, 7, 0}), Linear({}, {}));
    EXPECT_FALSE(Vornal::ReadMove(straight, why)->upperGuide.has_value());
    const Vornal::vnMoveDefWire tapered(Linear({0, 0, 0}, {0, 7, 0}), Linear({1, 0, 50}, {1, 7, 50}));
    const auto shape = Vornal::ReadMove(tapered, why);
    ASSERT_TRUE(shape->upperGuide.has_value());
    EXPECT_EQ(shape->upperGuide->EndPosition(), (twVec3{1, 7, 50}));
}

} // namespace
