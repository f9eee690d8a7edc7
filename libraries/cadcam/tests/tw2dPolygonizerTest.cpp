/*
 * Tests the arc step rule and the polygonizer that turns points, lines, arcs, polylines and
 * contours into one polyline within a chord tolerance. The twArcStep tests fix the step angle and
 * the chord count, including the inputs that are refused. The polygonizer tests then take
 * GetArcStepCount as the expected chord count, so a change to the step rule shows up in both. Most
 * tests build shapes with the tw2dTestSupport helpers and call the free Polygonize, which leaves
 * only the new result in the target polyline. One test drives tw2dGeometryPolygonizer directly and
 * sees it append instead.
 */
#include "cadcam/tw2dPolygonizer.h"
#include "cadcam/twArcStep.h"
#include "cadcam/twNumericConstants.h"
#include "tw2dTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using cadcam::tw2dArc;
using cadcam::tw2dContour;
using cadcam::tw2dPolyLine;
using namespace tw2dtest;

constexpr double kPi = cadcam::kPi;

TEST(twArcStep, StepAngleAndCount) {
    // 0.99 is 1 − 0.1/10, so the step is the angle whose chord sags exactly 0.1 below a circle of
    // radius 10, about 0.283 rad or 16.2 degrees.
    EXPECT_DOUBLE_EQ(cadcam::GetArcStepAngle(0.1, 10), 2 * std::acos(0.99));
    // 90/16.2 is about 5.6, which rounds up to 6 chords; 360/16.2 is about 22.2, which gives 23.
    EXPECT_EQ(cadcam::GetArcStepCount(0.1, 10, 90), 6);
    EXPECT_EQ(cadcam::GetArcStepCount(0.1, 10, 360), 23);
    // A radius no larger than the tolerance: one chord per half turn.
    EXPECT_DOUBLE_EQ(cadcam::GetArcStepAngle(0.05, 0.05), kPi);
    // With a step of 180 degrees, a sweep of 90 or 180 fits in one chord, and a radius of 0.01
    // below the tolerance of 0.05 gets the same step.
    EXPECT_EQ(cadcam::GetArcStepCount(0.05, 0.05, 90), 1);
    EXPECT_EQ(cadcam::GetArcStepCount(0.05, 0.01, 180), 1);
    // A zero sweep still yields one chord, and a negative sweep is counted like its absolute
    // value.
    EXPECT_EQ(cadcam::GetArcStepCount(0.1, 10, 0), 1);
    EXPECT_EQ(cadcam::GetArcStepCount(0.1, 10, -90), 6);
}

TEST(twArcStep, CountsBeyondTheBoundAreRefused) {
    // A tolerance of 0 gives the smallest step angle, 1e-12: trillions of chords.
    EXPECT_EQ(cadcam::GetArcStepAngle(0, 10), 1e-12);
    // GetArcStepCount refuses zero, negative and NaN tolerances with a twException instead of
    // returning an enormous or meaningless count.
    EXPECT_THROW(cadcam::GetArcStepCount(0, 10, 90), misc::twException);
    EXPECT_THROW(cadcam::GetArcStepCount(-1, 10, 90), misc::twException);
    EXPECT_THROW(cadcam::GetArcStepCount(std::nan(""), 10, 90), misc::twException);
}

// One arc to polygonize; when reversed is set, Reverse is called after construction, so the
// polyline must follow the reversed traversal.
struct PolygonizeArcCase {
    P center;
    double radius, start, sweep;
    bool reversed;
    double tolerance;
};

// Every vertex lies on the circle, every chord stays within the tolerance, and the polyline runs from
// the arc's start point to its end point in as many chords as the step rule gives.
TEST(tw2dGeometryPolygonizer, ArcProperties) {
    const PolygonizeArcCase cases[] = {
        {{0, 0}, 10, 0, 360, false, 0.1},     {{0, 0}, 10, 0, 90, false, 0.1},
        {{3, -2}, 5, 45, -270, false, 0.01},  {{1, 1}, 2, 300, 100, true, 0.05},
        {{-4, 7}, 0.5, 10, 350, false, 1e-3}, {{0, 0}, 100, 359, -359, true, 0.2},
        {{0, 0}, 1, 90, 180, false, 0.01},
    };
    for (const PolygonizeArcCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "r " << c.radius << " start " << c.start << " sweep " << c.sweep
                                        << " reversed " << c.reversed);
        tw2dArc<double> arc(c.center, c.radius, c.start, c.sweep);
        if (c.reversed)
            arc.Reverse();
        tw2dPolyLine<double> polyline;
        cadcam::Polygonize(arc, polyline, c.tolerance);
        const auto& points = polyline.GetPoints();
        // The expected count uses the absolute sweep, so clockwise and reversed arcs expect as
        // many chords as a counterclockwise arc of the same size.
        const int n = cadcam::GetArcStepCount(c.tolerance, c.radius, std::abs(c.sweep));
        ASSERT_EQ(points.size(), static_cast<std::size_t>(n) + 1);
        EXPECT_EQ(points.front(), arc.GetStartPoint());
        EXPECT_EQ(points.back(), arc.GetEndPoint());
        double travelled = 0;
        for (std::size_t i = 0; i < points.size(); ++i) {
            // The bound scales with the radius, so the radius 100 case gets a looser absolute
            // bound than the radius 0.5 case.
            EXPECT_NEAR(Distance(points[i], c.center), c.radius, 1e-9 * c.radius);
            if (i == 0)
                continue;
            // A chord's midpoint is where it sags furthest from the circle, so that sag must stay
            // within the tolerance, with 1e-12 of slack for rounding.
            const P mid{(points[i - 1].x + points[i].x) / 2, (points[i - 1].y + points[i].y) / 2};
            EXPECT_LE(c.radius - Distance(mid, c.center), c.tolerance + 1e-12);
            // Consecutive vertices advance in the traversal direction.
            const double turn = Cross(points[i - 1] - c.center, points[i] - c.center);
            // The sign of the cross product of two successive radius vectors gives the turn
            // direction, and it must match the sign of the sweep the arc reports after any
            // Reverse.
            EXPECT_EQ(turn > 0, arc.GetSweepAngle() > 0);
            travelled += Distance(points[i - 1], points[i]);
        }
        // A chord is never longer than the arc it spans, so the summed chord lengths cannot exceed
        // the arc length.
        EXPECT_LE(travelled, arc.GetLength());
    }
}

TEST(tw2dGeometryPolygonizer, FullCircleOfRadiusTen) {
    tw2dPolyLine<double> polyline;
    cadcam::Polygonize(tw2dArc<double>({0, 0}, 10, 0, 360), polyline, 0.1);
    // The step test gives 23 chords for this circle, plus one point for the start; the last point
    // lands back on the first.
    EXPECT_EQ(polyline.GetPointCount(), 24u);
    EXPECT_EQ(polyline.GetPoints().front(), polyline.GetPoints().back());
}

TEST(tw2dGeometryPolygonizer, TinyRadiusAndZeroRadius) {
    tw2dPolyLine<double> polyline;
    cadcam::Polygonize(tw2dArc<double>({0, 0}, 0.01, 0, 180), polyline, 0.1);
    // Radius 0.01 is below the tolerance 0.1, so the step is 180 degrees and the half circle
    // becomes one chord between its end points.
    EXPECT_EQ(polyline.GetPoints(), (std::vector<P>{{0.01, 0}, {-0.01, 0}}));
    // The polyline is reused, which shows that the free Polygonize replaces what it held; a zero
    // radius collapses the arc to its center alone.
    cadcam::Polygonize(tw2dArc<double>({2, 3}, 0, 0, 180), polyline, 0.1);
    EXPECT_EQ(polyline.GetPoints(), (std::vector<P>{{2, 3}}));
}

TEST(tw2dGeometryPolygonizer, PointsLinesAndPolyLines) {
    tw2dPolyLine<double> polyline;
    cadcam::Polygonize(cadcam::tw2dPoint<double>(P{1, 2}), polyline, 0.1);
    EXPECT_EQ(polyline.GetPoints(), (std::vector<P>{{1, 2}}));
    cadcam::Polygonize(cadcam::tw2dLine<double>({0, 0}, {1, 1}), polyline, 0.1);
    EXPECT_EQ(polyline.GetPoints(), (std::vector<P>{{0, 0}, {1, 1}}));
    // The polygonizer on its own appends to what the polyline holds.
    cadcam::tw2dGeometryPolygonizer<double> polygonizer(polyline, 0.1);
    PolyLine({{1, 1}, {2, 1}}).Accept(polygonizer);
    // The polyline's last point {1, 1} equals the new first point, so it is not added twice.
    EXPECT_EQ(polyline.GetPoints(), (std::vector<P>{{0, 0}, {1, 1}, {2, 1}}));
    // Appending also keeps the bounding box up to date.
    EXPECT_EQ(polyline.GetBoundingBox().maxX, 2);
}

TEST(tw2dGeometryPolygonizer, ContourJoinsAreNotDoubled) {
    tw2dPolyLine<double> polyline;
    cadcam::Polygonize(LinesThrough({{0, 0}, {1, 0}, {0, 0}}), polyline, 0.1);
    // Each line's start equals the previous line's end and is dropped, yet a contour that runs out
    // and back still keeps both visits to {0, 0}.
    EXPECT_EQ(polyline.GetPoints(), (std::vector<P>{{0, 0}, {1, 0}, {0, 0}}));
}

TEST(tw2dGeometryPolygonizer, ClosedContourStaysClosed) {
    // A slot: two half circles joined by lines.
    tw2dContour<double> slot;
    slot.AddGeometry(Line({0, -1}, {4, -1}));
    slot.AddGeometry(Arc({4, 0}, 1, 270, 180));
    slot.AddGeometry(Line({4, 1}, {0, 1}));
    slot.AddGeometry(Arc({0, 0}, 1, 90, 180));
    ASSERT_TRUE(slot.IsClosed());
    tw2dPolyLine<double> polyline;
    cadcam::Polygonize(slot, polyline, 0.01);
    EXPECT_TRUE(polyline.IsClosed());
    // The 4 by 2 rectangle gives 8 and the two half circles of radius 1 give π; the inscribed
    // chords lose a little area, hence the 0.05 allowance, and the positive sign shows
    // counterclockwise traversal.
    EXPECT_NEAR(polyline.GetSignedArea(), 8 + kPi, 0.05);
    // A contour whose ends meet only within rounding is closed exactly.
    tw2dContour<double> almost = LinesThrough({{0, 0}, {1, 0}, {1, 1}});
    almost.AddGeometry(Line({1, 1}, {1e-13, 0}));
    almost.AddGeometry(Line({1e-13, 0}, {0, 0}));
    cadcam::Polygonize(almost, polyline, 0.01);
    // The point 1e-13 away from {0, 0} is not kept, so the last vertex is exactly the start and
    // the result has four points, not five.
    EXPECT_EQ(polyline.GetPoints(), (std::vector<P>{{0, 0}, {1, 0}, {1, 1}, {0, 0}}));
}

TEST(tw2dGeometryPolygonizer, ZeroLengthContour) {
    tw2dPolyLine<double> polyline;
    cadcam::Polygonize(LinesThrough({{3, 3}, {3, 3}}), polyline, 0.1);
    // Both ends coincide, so a single point remains.
    EXPECT_EQ(polyline.GetPoints(), (std::vector<P>{{3, 3}}));
    // Nested in a larger contour it does not discard what came before it.
    tw2dContour<double> outer = LinesThrough({{0, 0}, {3, 0}, {3, 3}});
    outer.AddGeometry(Element(new tw2dContour<double>(LinesThrough({{3, 3}, {3, 3}}))));
    outer.AddGeometry(Line({3, 3}, {0, 3}));
    cadcam::Polygonize(outer, polyline, 0.1);
    // The nested degenerate contour adds nothing new, and {3, 3} appears only once.
    EXPECT_EQ(polyline.GetPoints(), (std::vector<P>{{0, 0}, {3, 0}, {3, 3}, {0, 3}}));
    // An empty contour adds nothing.
    cadcam::Polygonize(tw2dContour<double>(), polyline, 0.1);
    // The polyline held four points before this call, so this also shows that none of them remain.
    EXPECT_TRUE(polyline.IsEmpty());
}

TEST(tw2dGeometryPolygonizer, NestedClosedContourDoesNotCloseTheWhole) {
    tw2dContour<double> outer = LinesThrough({{-5, 0}, {0, 0}});
    outer.AddGeometry(Element(new tw2dContour<double>(LinesThrough({{0, 0}, {1, 0}, {1, 1}, {0, 0}}))));
    tw2dPolyLine<double> polyline;
    cadcam::Polygonize(outer, polyline, 0.1);
    // The inner square's closing point {0, 0} is kept as a vertex, but the whole is not closed
    // back to {-5, 0}.
    EXPECT_EQ(polyline.GetPoints(), (std::vector<P>{{-5, 0}, {0, 0}, {1, 0}, {1, 1}, {0, 0}}));
}

TEST(tw2dGeometryPolygonizer, ToleranceZeroIsRefusedForArcs) {
    tw2dPolyLine<double> polyline;
    // Tolerance 0 reaches the refused step count, so polygonizing the arc throws.
    EXPECT_THROW(cadcam::Polygonize(tw2dArc<double>({0, 0}, 1, 0, 90), polyline, 0), misc::twException);
}

} // namespace
