/*
 * Unit tests for three arc-cutting helpers. The first turns an arc or spiral between two points
 * around a center into a polyline. The second interpolates a pose along a swept arc from a
 * parameter in [0, 1]. The third walks that sweep in discrete steps. The tests check point and
 * step counts traced from the angle and length limits, the geometry of the produced points, which
 * errors are thrown, and that failing calls leave their outputs untouched.
 */
#include "twvCutInterpolator.h"

#include "cadcam/twcadcamException.h"
#include "misc/twException.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using VerifierUtil::twvArcCutPolygonalization;
using VerifierUtil::twvArcSweepCutInterpolator;
using VerifierUtil::twvArcSweepCutStepInterpolator;
using VerifierUtil::twvPoint;
using VerifierUtil::twvPose;

namespace {

// Copies the polyline's points into a vector so tests can index them and compare sizes.
std::vector<twvPoint> Points(const cadcam::tw3dPolyLine<float>& polyline) {
    return std::vector<twvPoint>(polyline.GetPoints().begin(), polyline.GetPoints().end());
}

twvPose PoseAt(float x, float y, float z) {
    twvPose pose;
    pose.x = x;
    pose.y = y;
    pose.z = z;
    // A unit quaternion that is not the identity, so checks that the orientation is carried
    // through unchanged can tell it apart from a default one.
    pose.orientation = Quaternion{0.5f, 0.5f, 0.5f, 0.5f};
    return pose;
}

} // namespace

TEST(ArcCutPolygonalization, QuarterCircleCounterClockwise) {
    twvPoint normal{0, 0, 1};
    cadcam::tw3dPolyLine<float> out;
    // With the normal along +z the arc runs counter-clockwise from the x axis to the y axis: 90
    // degrees split by the 3-degree limit gives 30 segments, hence 31 points.
    twvArcCutPolygonalization::Polygonize({10, 0, 0}, {0, 10, 0}, {0, 0, 0}, normal, 3.0f, out);
    const auto points = Points(out);
    ASSERT_EQ(points.size(), 31u);
    EXPECT_EQ(points.front(), (twvPoint{10, 0, 0}));
    EXPECT_EQ(points.back(), (twvPoint{0, 10, 0}));
    for (const twvPoint& p : points) {
        EXPECT_NEAR(std::hypot(p.x, p.y), 10.0f, 1e-4f);
        EXPECT_NEAR(p.z, 0.0f, 1e-5f);
        EXPECT_GE(p.x, -1e-4f);
        EXPECT_GE(p.y, -1e-4f);
    }
    // The normal comes back negated and of unit length.
    EXPECT_FLOAT_EQ(normal.z, -1.0f);
}

TEST(ArcCutPolygonalization, NegatedNormalTakesTheLongWayRound) {
    twvPoint normal{0, 0, -1};
    cadcam::tw3dPolyLine<float> out;
    twvArcCutPolygonalization::Polygonize({10, 0, 0}, {0, 10, 0}, {0, 0, 0}, normal, 3.0f, out);
    const auto points = Points(out);
    // Around -z the same endpoints span 270 degrees, and 270 / 3 = 90 segments gives 91 points.
    ASSERT_EQ(points.size(), 91u);
    bool passesBelow = false;
    for (const twvPoint& p : points)
        passesBelow = passesBelow || (std::fabs(p.x) < 0.2f && std::fabs(p.y + 10.0f) < 0.01f);
    EXPECT_TRUE(passesBelow);
}

TEST(ArcCutPolygonalization, SameAngleGivesOnlyTheEnds) {
    twvPoint normal{0, 0, 1};
    cadcam::tw3dPolyLine<float> out;
    // Both points lie at angle 0, so no intermediate points are added even though the radius and
    // height differ.
    twvArcCutPolygonalization::Polygonize({10, 0, 0}, {20, 0, 5}, {0, 0, 0}, normal, 3.0f, out);
    EXPECT_EQ(Points(out).size(), 2u);
    // Identical start and end collapse to a single point.
    twvArcCutPolygonalization::Polygonize({10, 0, 0}, {10, 0, 0}, {0, 0, 0}, normal, 3.0f, out);
    EXPECT_EQ(Points(out).size(), 1u);
}

TEST(ArcCutPolygonalization, SpiralGrowsLinearlyWithTheAngle) {
    twvPoint normal{0, 0, 1};
    cadcam::tw3dPolyLine<float> out;
    twvArcCutPolygonalization::Polygonize({10, 0, 0}, {0, 20, 5}, {0, 0, 0}, normal, 3.0f, out);
    const auto points = Points(out);
    ASSERT_EQ(points.size(), 31u);
    for (std::size_t i = 0; i < points.size(); ++i) {
        const float f = static_cast<float>(i) / 30.0f;
        // Radius 10 to 20 and height 0 to 5 both grow in proportion to the fraction i / 30 of the
        // 90-degree angle.
        EXPECT_NEAR(std::hypot(points[i].x, points[i].y), 10.0f + 10.0f * f, 1e-3f) << i;
        EXPECT_NEAR(points[i].z, 5.0f * f, 1e-4f) << i;
    }
}

TEST(ArcCutPolygonalization, ZeroMaximumAngleStillEnds) {
    twvPoint normal{0, 0, 1};
    cadcam::tw3dPolyLine<float> out;
    // A zero angle limit does not loop forever; only the two endpoints are emitted.
    twvArcCutPolygonalization::Polygonize({10, 0, 0}, {0, 10, 0}, {0, 0, 0}, normal, 0.0f, out);
    EXPECT_EQ(Points(out).size(), 2u);
}

TEST(ArcCutPolygonalization, RejectsZeroNormalAndPointsOnTheAxis) {
    struct Case {
        twvPoint start, end, normal;
        const char* message;
    } cases[] = {
        {{10, 0, 0},
         {0, 10, 0},
         {0, 0, 1e-7f},
         "CirclePlaneNormal must not be zero in twvArcCutPolygonalization::Polygonize!"},
        {{0, 0, 3}, {0, 10, 0}, {0, 0, 1}, "Can't simulate arcmove with endpoint on rotation-axis!"},
        {{10, 0, 0}, {0, 0, -2}, {0, 0, 1}, "Can't simulate arcmove with endpoint on rotation-axis!"},
    };
    for (const Case& c : cases) {
        twvPoint normal = c.normal;
        cadcam::tw3dPolyLine<float> out;
        // A sentinel point lets the test detect whether a failing call cleared or extended the
        // polyline.
        out.AddPoint({1, 2, 3});
        try {
            twvArcCutPolygonalization::Polygonize(c.start, c.end, {0, 0, 0}, normal, 3.0f, out);
            ADD_FAILURE() << c.message;
        } catch (const misc::twException& e) {
            EXPECT_EQ(e.GetErrorMessage(), misc::twstring(c.message));
        }
        // A failing call leaves its outputs alone.
        EXPECT_EQ(Points(out).size(), 1u);
        EXPECT_EQ(normal, c.normal);
    }
}

TEST(ArcSweepCutInterpolator, StartAndEndPoses) {
    const twvPose start = PoseAt(10, 0, 0);
    // The 5 and 2 turn out as height and radius growth: at t = 1 the point sits at radius 12 on
    // the y axis and at z = 5.
    twvArcSweepCutInterpolator cut(start, 90.0f, {0, 0, 0}, {0, 0, 1}, 5.0f, 2.0f, true);
    twvPose out;
    cut.Interpolate(out, 0.0f);
    EXPECT_EQ(out.x, 10.0f);
    EXPECT_EQ(out.orientation, start.orientation);
    cut.Interpolate(out, 1.0f);
    EXPECT_NEAR(out.x, 0.0f, 1e-5f);
    EXPECT_NEAR(out.y, 12.0f, 1e-5f);
    EXPECT_NEAR(out.z, 5.0f, 1e-5f);
    EXPECT_EQ(out.orientation, start.orientation);
    cut.Interpolate(out, 0.5f);
    // At t = 0.5 the radius is halfway (11), the angle is 45 degrees so x equals y, and the height
    // is halfway.
    EXPECT_NEAR(std::hypot(out.x, out.y), 11.0f, 1e-4f);
    EXPECT_NEAR(out.x, out.y, 1e-4f);
    EXPECT_NEAR(out.z, 2.5f, 1e-5f);
}

TEST(ArcSweepCutInterpolator, LengthOfAHelixHasTheSignOfTheSweep) {
    twvArcSweepCutInterpolator flat(PoseAt(10, 0, 0), 90.0f, {0, 0, 0}, {0, 0, 1}, 0.0f, 0.0f, true);
    // 10 * pi / 2 is the arc length of 90 degrees at radius 10; a negative sweep gives the same
    // magnitude with a negative sign.
    EXPECT_NEAR(flat.GetLength(), 15.707964f, 1e-5f);
    twvArcSweepCutInterpolator back(PoseAt(10, 0, 0), -90.0f, {0, 0, 0}, {0, 0, 1}, 0.0f, 0.0f, true);
    EXPECT_NEAR(back.GetLength(), -15.707964f, 1e-5f);
}

TEST(ArcSweepCutInterpolator, Failures) {
    try {
        // A zero axis is rejected at construction with error code 2189.
        twvArcSweepCutInterpolator cut(PoseAt(10, 0, 0), 90.0f, {0, 0, 0}, {0, 0, 0}, 0.0f, 0.0f, false);
        ADD_FAILURE();
    } catch (const twcadcamException& e) {
        EXPECT_EQ(e.GetErrorCode(), 2189);
    }
    // A start point on the axis is accepted by the constructor and only fails once Interpolate is
    // called.
    twvArcSweepCutInterpolator onAxis(PoseAt(0, 0, 4), 90.0f, {0, 0, 0}, {0, 0, 1}, 0.0f, 0.0f, true);
    twvPose out;
    try {
        onAxis.Interpolate(out, 0.5f);
        ADD_FAILURE();
    } catch (const misc::twException& e) {
        EXPECT_EQ(e.GetErrorMessage(),
                  misc::twstring(L"Arc sweep cut center and start point must be different."));
    }
}

namespace {

struct Walk {
    std::vector<twvPose> poses;
    float sweepStep = 0.0f;
};

// Collects every pose Next yields and keeps the last reported sweep step; the cap of 100000 poses
// stops a runaway loop from hanging the test.
Walk WalkAll(twvArcSweepCutStepInterpolator& cut) {
    Walk walk;
    twvPose pose;
    float sweep = 0.0f, height = 0.0f, radius = 0.0f;
    while (cut.Next(pose, sweep, height, radius)) {
        walk.poses.push_back(pose);
        walk.sweepStep = sweep;
        if (walk.poses.size() > 100000)
            break;
    }
    return walk;
}

} // namespace

TEST(ArcSweepCutStepInterpolator, StepCountFromAngleOrLength) {
    struct Case {
        float sweep;
        float maxLength;
        float maxAngle;
        std::int32_t steps;
    } cases[] = {
        {90.0f, 1.0f, 2.0f, 45},  // the angle limit is finer
        {90.0f, 1.0f, 0.0f, 16},  // only the length decides
        {90.0f, 0.5f, 10.0f, 32}, // the length limit is finer
        {-90.0f, 1.0f, 2.0f, 45}, // clockwise: as fine as counter-clockwise
        {36.0f, 100.0f, 4.0f, 9},
        {90.0f, 100.0f, 9.0f, 10}, // ten equal steps: a float sum of 0.1 would pass 1 early
    };
    for (const Case& c : cases) {
        // The step count is the larger of sweep / maxAngle and arc length / maxLength, rounded up.
        // For example 90 / 2 = 45, while 15.708 / 0.5 = 31.4 rounds up to 32; a zero limit drops
        // out.
        twvArcSweepCutStepInterpolator cut(c.maxLength, PoseAt(10, 0, 0), c.sweep, {0, 0, 0}, {0, 0, 1}, 0.0f,
                                           0.0f, 0.0f, c.maxAngle, true);
        EXPECT_EQ(cut.GetStepCount(), c.steps) << c.sweep << " " << c.maxLength << " " << c.maxAngle;
        const Walk walk = WalkAll(cut);
        // Every walk yields the step count plus one poses and ends exactly on the end pose.
        ASSERT_EQ(walk.poses.size(), static_cast<std::size_t>(c.steps) + 1);
        twvPose end;
        cut.Interpolate(end, 1.0f);
        EXPECT_EQ(walk.poses.back().x, end.x);
        EXPECT_EQ(walk.poses.back().y, end.y);
        // Each step covers an equal share of the sweep, e.g. 90 / 45 = 2 degrees.
        EXPECT_FLOAT_EQ(walk.sweepStep, c.sweep / static_cast<float>(c.steps));
        EXPECT_EQ(walk.poses.front().x, 10.0f);
    }
}

TEST(ArcSweepCutStepInterpolator, DegenerateCutsStillEndAfterOneStep) {
    struct Case {
        float sweep, height, maxLength, maxAngle;
    } cases[] = {
        {0.0f, 0.0f, 1.0f, 2.0f},  // no sweep: the length is not a number
        {0.0f, 5.0f, 1.0f, 2.0f},  // straight plunge along the axis
        {90.0f, 0.0f, 0.0f, 0.0f}, // step length 0 and no angle limit
        {90.0f, 0.0f, 0.0f, 2.0f},
    };
    for (const Case& c : cases) {
        // Zero sweep, a pure plunge or zero limits must still give a step count between 1 and
        // MaxStepCount, so the walk terminates.
        twvArcSweepCutStepInterpolator cut(c.maxLength, PoseAt(10, 0, 0), c.sweep, {0, 0, 0}, {0, 0, 1},
                                           c.height, 0.0f, 0.0f, c.maxAngle, true);
        EXPECT_GE(cut.GetStepCount(), 1);
        EXPECT_LE(cut.GetStepCount(), twvArcSweepCutStepInterpolator::MaxStepCount);
        const Walk walk = WalkAll(cut);
        EXPECT_EQ(walk.poses.size(), static_cast<std::size_t>(cut.GetStepCount()) + 1);
    }
}
