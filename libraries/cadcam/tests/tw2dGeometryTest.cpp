/*
 * Tests for the basic geometry types. They cover the bounding box's sentinels, Extend, Unite and
 * diagonal, and the ends, length, box and reversal of points and lines. For tw2dArc they check
 * traversal angles against stored angles, exact quarter points, range checks in setters and
 * constructors, and refreshed cached points and box after a change.
 */
#include "cadcam/tw2dGeometry.h"
#include "cadcam/tw2dContour.h"
#include "cadcam/tw2dGeometryCopy.h"
#include "cadcam/twNumericConstants.h"
#include "misc/twException.h"
#include "tw2dTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using cadcam::tw2dArc;
using cadcam::tw2dBoundingBox;
using cadcam::tw2dLine;
using cadcam::tw2dPoint;
using tw2dtest::P;
using tw2dtest::ThrownMessage;

// Compares all four bounds within a tolerance that defaults to 1e-12.
void ExpectBox(const tw2dBoundingBox<double>& box, double minX, double minY, double maxX, double maxY,
               double tolerance = 1e-12) {
    EXPECT_NEAR(box.minX, minX, tolerance);
    EXPECT_NEAR(box.minY, minY, tolerance);
    EXPECT_NEAR(box.maxX, maxX, tolerance);
    EXPECT_NEAR(box.maxY, maxY, tolerance);
}

// A default box holds ±1e308 for double and 3.0e38 for float. Asking it for the diagonal, or
// calling EnsureInitialized on it, throws.
TEST(tw2dBoundingBox, EmptyBoxHoldsSentinelsAndRefusesDiagonal) {
    tw2dBoundingBox<double> box;
    EXPECT_EQ(box.minX, 1e308);
    EXPECT_EQ(box.maxY, -1e308);
    EXPECT_EQ(ThrownMessage([&] { box.GetDiagonal(); }), "Uninitialized bounding box used");
    tw2dBoundingBox<float> floatBox;
    EXPECT_EQ(floatBox.minX, 3.0e38f);
    EXPECT_THROW(floatBox.EnsureInitialized(), misc::twException);
}

// Moving just minX off its sentinel is enough for EnsureInitialized to accept the box.
TEST(tw2dBoundingBox, OneBoundSetCountsAsInitialised) {
    tw2dBoundingBox<double> box;
    box.minX = 0;
    EXPECT_NO_THROW(box.EnsureInitialized());
}

TEST(tw2dBoundingBox, ExtendUniteAndDiagonal) {
    tw2dBoundingBox<double> box;
    // SetFromPoints orders the corners: (3,1) and (0,5) give (0,1) to (3,5).
    box.SetFromPoints(P{3, 1}, P{0, 5});
    ExpectBox(box, 0, 1, 3, 5);
    box.Extend(P{-1, 2});
    ExpectBox(box, -1, 1, 3, 5);
    tw2dBoundingBox<double> other;
    other.SetFromPoints(P{2, 7}, P{2, 7});
    box.Unite(other);
    ExpectBox(box, -1, 1, 3, 7);
    // Uniting with an empty box leaves the bounds as they were, so the sentinels never leak in.
    box.Unite(tw2dBoundingBox<double>());
    ExpectBox(box, -1, 1, 3, 7);
    // The box is 4 wide (-1..3) and 6 high (1..7), so its diagonal is √52.
    EXPECT_DOUBLE_EQ(box.GetDiagonal(), std::sqrt(16.0 + 36.0));
}

// A point starts and ends at itself, has length 0 and a degenerate box, and cannot be reversed.
TEST(tw2dPoint, EndsLengthBoxAndReverse) {
    tw2dPoint<double> point(P{2, 3});
    EXPECT_EQ(point.GetStartPoint(), (P{2, 3}));
    EXPECT_EQ(point.GetEndPoint(), (P{2, 3}));
    EXPECT_EQ(point.GetLength(), 0);
    EXPECT_TRUE(point.IsContinuous(0));
    ExpectBox(point.GetBoundingBox(), 2, 3, 2, 3);
    EXPECT_EQ(ThrownMessage([&] { point.Reverse(); }), "Not implemented");
}

// The 3-4-5 line has length 5. Reversing swaps its ends but keeps the box. SetEndPoint after the
// reverse keeps the start (0,3), so the box becomes (0,3)–(5,5).
TEST(tw2dLine, EndsLengthBoxAndReverse) {
    tw2dLine<double> line(P{4, 0}, P{0, 3});
    EXPECT_DOUBLE_EQ(line.GetLength(), 5);
    ExpectBox(line.GetBoundingBox(), 0, 0, 4, 3);
    line.Reverse();
    EXPECT_EQ(line.GetStartPoint(), (P{0, 3}));
    EXPECT_EQ(line.GetEndPoint(), (P{4, 0}));
    ExpectBox(line.GetBoundingBox(), 0, 0, 4, 3);
    line.SetEndPoint(P{5, 5});
    ExpectBox(line.GetBoundingBox(), 0, 3, 5, 5);
    EXPECT_EQ(ThrownMessage([&] { line.DebugDraw(); }), "Not implemented");
}

// Traversal angles, exact end points and box of arcs about (cx, cy) = (1, 2) with radius 2.
struct ArcCase {
    // start and sweep go to the constructor. traversalStart and traversalSweep are what
    // GetStartAngle and GetSweepAngle must return after the optional Reverse.
    double start;
    double sweep;
    bool reversed;
    double traversalStart;
    double traversalSweep;
    P startPoint;
    P endPoint;
    // A bound of 0 means "derive from the end points"; TableOfArcs fills it in.
    double minX, minY, maxX, maxY;
};

constexpr double cx = 1;
constexpr double cy = 2;
constexpr double r = 2;

// For a reversed arc the traversal starts at start + sweep with the sweep negated: 90 + 90 gives
// 180 and -90, and 90 + 360 = 450 comes back as 90 with -360.
const ArcCase kArcCases[] = {
    // A full circle starts and ends at the same point; its box is the whole circle.
    {0, 360, false, 0, 360, {cx + r, cy}, {cx + r, cy}, cx - r, cy - r, cx + r, cy + r},
    {0, -360, false, 0, -360, {cx + r, cy}, {cx + r, cy}, cx - r, cy - r, cx + r, cy + r},
    {90, 360, true, 90, -360, {cx, cy + r}, {cx, cy + r}, cx - r, cy - r, cx + r, cy + r},
    // Quarter arcs end exactly on the axes.
    {90, 90, false, 90, 90, {cx, cy + r}, {cx - r, cy}, cx - r, cy, cx, cy + r},
    {90, 90, true, 180, -90, {cx - r, cy}, {cx, cy + r}, cx - r, cy, cx, cy + r},
    {180, -90, false, 180, -90, {cx - r, cy}, {cx, cy + r}, cx - r, cy, cx, cy + r},
    {270, 90, false, 270, 90, {cx, cy - r}, {cx + r, cy}, cx, cy - r, cx + r, cy},
    // The 360-degree point lies strictly inside 350..370.
    {350,
     20,
     false,
     350,
     20,
     {cx + r * std::cos(350 * cadcam::kDegreeToRadian), cy + r* std::sin(350 * cadcam::kDegreeToRadian)},
     {cx + r * std::cos(370 * cadcam::kDegreeToRadian), cy + r* std::sin(370 * cadcam::kDegreeToRadian)},
     0,
     0,
     cx + r,
     0},
    // The traversal start of a reversed arc is normalised into [0, 360).
    {300,
     100,
     true,
     40,
     -100,
     {cx + r * std::cos(400 * cadcam::kDegreeToRadian), cy + r* std::sin(400 * cadcam::kDegreeToRadian)},
     {cx + r * std::cos(300 * cadcam::kDegreeToRadian), cy + r* std::sin(300 * cadcam::kDegreeToRadian)},
     0,
     0,
     cx + r,
     0},
    {30,
     60,
     true,
     90,
     -60,
     {cx, cy + r},
     {cx + r * std::cos(30 * cadcam::kDegreeToRadian), cy + r* std::sin(30 * cadcam::kDegreeToRadian)},
     0,
     0,
     0,
     cy + r},
    // A sweep of 0 is a single point.
    {45,
     0,
     false,
     45,
     0,
     {cx + r * std::cos(45 * cadcam::kDegreeToRadian), cy + r* std::sin(45 * cadcam::kDegreeToRadian)},
     {cx + r * std::cos(45 * cadcam::kDegreeToRadian), cy + r* std::sin(45 * cadcam::kDegreeToRadian)},
     0,
     0,
     0,
     0},
};

TEST(tw2dArc, TableOfArcs) {
    for (const ArcCase& c : kArcCases) {
        SCOPED_TRACE(testing::Message()
                     << "start " << c.start << " sweep " << c.sweep << " reversed " << c.reversed);
        tw2dArc<double> arc(P{cx, cy}, r, c.start, c.sweep);
        if (c.reversed)
            arc.Reverse();
        EXPECT_DOUBLE_EQ(arc.GetStartAngle(), c.traversalStart);
        EXPECT_DOUBLE_EQ(arc.GetSweepAngle(), c.traversalSweep);
        EXPECT_EQ(arc.GetStartPoint(), c.startPoint);
        EXPECT_EQ(arc.GetEndPoint(), c.endPoint);
        // Length is |sweep|·r·π/180; a quarter arc here is 90·2·π/180 = π.
        EXPECT_NEAR(arc.GetLength(), std::abs(c.sweep) * r * cadcam::kPi / 180, 1e-12);
        // Boxes given as zeros are derived from the end points and the quarter points inside.
        tw2dBoundingBox<double> expected;
        expected.SetFromPoints(c.startPoint, c.endPoint);
        // minX and minY are taken as a pair because the full circle's minY, cy - r, is 0; its
        // nonzero minX of -1 still selects the given values.
        if (c.minX != 0 || c.minY != 0)
            expected.minX = c.minX, expected.minY = c.minY;
        if (c.maxX != 0)
            expected.maxX = c.maxX;
        if (c.maxY != 0)
            expected.maxY = c.maxY;
        ExpectBox(arc.GetBoundingBox(), expected.minX, expected.minY, expected.maxX, expected.maxY);
    }
}

// Reversing keeps the box and swaps the ends. A second reverse clears the flag and brings back
// stored start 30 and sweep 60.
TEST(tw2dArc, ReversingTwiceRestoresAndKeepsBox) {
    tw2dArc<double> arc(P{0, 0}, 1, 30, 60);
    const P start = arc.GetStartPoint();
    const P end = arc.GetEndPoint();
    const tw2dBoundingBox<double> box = arc.GetBoundingBox();
    arc.Reverse();
    EXPECT_EQ(arc.GetStartPoint(), end);
    EXPECT_EQ(arc.GetEndPoint(), start);
    EXPECT_EQ(arc.GetBoundingBox(), box);
    arc.Reverse();
    EXPECT_FALSE(arc.IsReversed());
    EXPECT_EQ(arc.GetStartPoint(), start);
    EXPECT_EQ(arc.GetStartAngle(), 30);
    EXPECT_EQ(arc.GetSweepAngle(), 60);
}

// Multiples of 90 degrees give exact coordinates instead of the rounding error of sin and cos, for
// negative angles and 360 too; -270 lands on the same point as 90.
TEST(tw2dArc, PointAtQuarterAnglesIsExact) {
    tw2dArc<double> arc(P{0, 0}, 1, 0, 90);
    EXPECT_EQ(arc.GetPointAtAngle(90), (P{0, 1}));
    EXPECT_EQ(arc.GetPointAtAngle(-90), (P{0, -1}));
    EXPECT_EQ(arc.GetPointAtAngle(180), (P{-1, 0}));
    EXPECT_EQ(arc.GetPointAtAngle(-270), (P{0, 1}));
    EXPECT_EQ(arc.GetPointAtAngle(360), (P{1, 0}));
}

struct RangeCase {
    const char* what;
    double value;
    bool accepted;
};

// Accepted ranges: radius from 0 up to finite values, start in [0, 360] with both ends included,
// and sweep in [-360, 360]. A rejected value throws twRangeException and leaves the previous value
// in place.
TEST(tw2dArc, SettersCheckRangesAndKeepOldValues) {
    const RangeCase radius[] = {{"radius 0", 0, true},
                                {"radius 1e308", 1e308, true},
                                {"negative radius", -1e-9, false},
                                {"NaN radius", std::numeric_limits<double>::quiet_NaN(), false},
                                {"infinite radius", std::numeric_limits<double>::infinity(), false}};
    const RangeCase start[] = {{"start 0", 0, true},
                               {"start 360", 360, true},
                               {"start -0.1", -0.1, false},
                               {"start 360.5", 360.5, false},
                               {"NaN start", std::numeric_limits<double>::quiet_NaN(), false}};
    const RangeCase sweep[] = {{"sweep -360", -360, true},
                               {"sweep 360", 360, true},
                               {"sweep 360.5", 360.5, false},
                               {"sweep -361", -361, false},
                               {"NaN sweep", std::numeric_limits<double>::quiet_NaN(), false}};
    // Each row gets a new arc (radius 5, start 10, sweep 20), so rows do not affect one another.
    auto check = [](const RangeCase& c, auto set, auto get) {
        SCOPED_TRACE(c.what);
        tw2dArc<double> arc(P{0, 0}, 5, 10, 20);
        const double before = get(arc);
        if (c.accepted) {
            EXPECT_NO_THROW(set(arc, c.value));
            EXPECT_EQ(get(arc), c.value);
        } else {
            EXPECT_THROW(set(arc, c.value), misc::twRangeException<double>);
            EXPECT_EQ(get(arc), before);
        }
    };
    for (const auto& c : radius)
        check(
            c, [](tw2dArc<double>& a, double v) { a.SetRadius(v); },
            [](const tw2dArc<double>& a) { return a.GetRadius(); });
    for (const auto& c : start)
        check(
            c, [](tw2dArc<double>& a, double v) { a.SetStartAngle(v); },
            [](const tw2dArc<double>& a) { return a.GetStoredStartAngle(); });
    for (const auto& c : sweep)
        check(
            c, [](tw2dArc<double>& a, double v) { a.SetSweepAngle(v); },
            [](const tw2dArc<double>& a) { return a.GetStoredSweepAngle(); });
}

// The constructors apply the same ranges: sweep 400, a NaN radius and a float start of -1 are
// refused.
TEST(tw2dArc, ConstructorRefusesOutOfRangeValues) {
    EXPECT_THROW(tw2dArc<double>(P{0, 0}, 1, 0, 400), misc::twRangeException<double>);
    EXPECT_THROW(tw2dArc<double>(P{0, 0}, std::numeric_limits<double>::quiet_NaN(), 0, 90),
                 misc::twRangeException<double>);
    EXPECT_THROW(tw2dArc<float>(cadcam::twTPoint2d<float>{0, 0}, 1, -1, 90), misc::twRangeException<float>);
}

TEST(tw2dArc, SetterMarksCachesStale) {
    tw2dArc<double> arc(P{0, 0}, 1, 0, 90);
    ExpectBox(arc.GetBoundingBox(), 0, 0, 1, 1);
    EXPECT_EQ(arc.GetEndPoint(), (P{0, 1}));
    // Changing the sweep from 90 to 180 moves the end from (0,1) to (-1,0) and minX to -1. Moving
    // the centre to (1,1) moves the start to (2,1). So cached points and box follow each setter.
    arc.SetSweepAngle(180);
    EXPECT_EQ(arc.GetEndPoint(), (P{-1, 0}));
    ExpectBox(arc.GetBoundingBox(), -1, 0, 1, 1);
    arc.SetCenter(P{1, 1});
    EXPECT_EQ(arc.GetStartPoint(), (P{2, 1}));
}

// A copy keeps the reversal, so it reports the traversal sweep -60.
TEST(tw2dArc, CopyKeepsReversalAndCaches) {
    tw2dArc<double> arc(P{0, 0}, 1, 30, 60);
    arc.Reverse();
    const tw2dArc<double> copy(arc);
    EXPECT_TRUE(copy.IsReversed());
    EXPECT_EQ(copy.GetStartPoint(), arc.GetStartPoint());
    EXPECT_EQ(copy.GetSweepAngle(), -60);
}

TEST(tw2dArc, FloatArcMirrorsDouble) {
    using PF = cadcam::twTPoint2d<float>;
    tw2dArc<float> arc(PF{0, 0}, 2, 90, 90);
    EXPECT_EQ(arc.GetStartPoint(), (PF{0, 2}));
    EXPECT_EQ(arc.GetEndPoint(), (PF{-2, 0}));
    EXPECT_THROW(arc.SetRadius(std::numeric_limits<float>::infinity()), misc::twRangeException<float>);
}

TEST(tw2dArc, EndPointConstructorKeepsGivenPointsOrRefusesConflict) {
    const P start{std::cos(0.0), 0};
    const P end{1e-17, 1};
    tw2dArc<double> arc(P{0, 0}, 1, 0, 90, start, end);
    EXPECT_EQ(arc.GetEndPoint(), end);
    EXPECT_FALSE(arc.IsReversed());
    EXPECT_EQ(ThrownMessage([] {
                  tw2dArc<double>(P{0, 0}, 1, 0, 90, P{1, 0}, P{0, 1.001});
              }),
              "cadcam::tw2dArc<double>::tw2dArc: Arc end points are in conflict with other data.");
    EXPECT_THROW(tw2dArc<double>(P{0, 0}, 1, 0, 500, P{1, 0}, P{0, 1}), misc::twRangeException<double>);
}

} // namespace
