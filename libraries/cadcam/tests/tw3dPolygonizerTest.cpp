/*
 * Checks how curves become polylines within a chord tolerance and how contours pass through 3D
 * matrices. A parameter table polygonizes arcs of many orientations and verifies that each vertex
 * lies on the circle, that each chord's midpoint stays within tolerance and that chords advance in
 * the traversal direction. Fixed cases pin the step counts, the handling of lines, polylines,
 * points and contours, and the rejection of unusable tolerances. The transform tests carry a
 * quarter arc plus a line through rotation, translation with scaling and mirroring, and check that
 * non-affine or stretching matrices and unsupported or null elements throw.
 */
#include "cadcam/tw3dPolygonizer.h"
#include "cadcam/tw3dTransform.h"
#include "cadcam/twNumericConstants.h"
#include "cadcam/twcadcamException.h"
#include "twThrownProbe.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using cadcam::tw3dArc;
using cadcam::tw3dContour;
using cadcam::tw3dGeometry;
using cadcam::tw3dLine;
using cadcam::tw3dMatrix;
using cadcam::tw3dPoint;
using cadcam::tw3dPolyLine;
using P3d = cadcam::twTPoint3d<double>;
using Element = misc::twAutoPointer<tw3dGeometry<double>>;

constexpr double kPi = cadcam::kPi;

void ExpectNear(const P3d& a, const P3d& b, double tolerance = 1e-12) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// Distance of p from the arc's circle (in plane and radially).
double DistanceFromCircle(const tw3dArc<double>& arc, const P3d& p) {
    // Splits the offset into a height h along the unit normal and an in-plane part whose length is
    // compared with the radius (the start vector's length); Pythagoras combines them, so the
    // result is 0 only on the circle itself.
    const P3d n = arc.GetNormal() * (1.0 / cadcam::Length(arc.GetNormal()));
    const P3d d = p - arc.GetCenter();
    const double h = cadcam::Dot(d, n);
    const P3d inPlane = d - n * h;
    const double radial = cadcam::Length(inPlane) - cadcam::Length(arc.GetStartVector());
    return std::sqrt(h * h + radial * radial);
}

// ---- arc polygonization

struct PolyArcCase {
    // start need not lie in the arc's plane and is projected onto it; the end vector is built by
    // rotating through sweepDegrees, and tolerance is the allowed gap between a chord and the
    // circle.
    const char* name;
    P3d center, start, normal;
    double sweepDegrees;
    bool reversed;
    double tolerance;
};

class PolygonizedArc : public ::testing::TestWithParam<PolyArcCase> {};

TEST_P(PolygonizedArc, VerticesOnTheCurveAndChordsWithinTolerance) {
    const PolyArcCase& c = GetParam();
    const P3d u = c.normal * (1.0 / cadcam::Length(c.normal));
    // Same construction as the tilted arcs in the geometry tests: project start, then rotate it by
    // phi about the unit normal.
    const P3d s = c.start - u * cadcam::Dot(c.start, u);
    const double phi = c.sweepDegrees * kPi / 180;
    const P3d e = s * std::cos(phi) + cadcam::Cross(u, s) * std::sin(phi);
    tw3dArc<double> arc(c.center, s, e, c.normal);
    if (c.reversed)
        arc.Reverse();

    tw3dPolyLine<double> polyline;
    cadcam::Polygonize(arc, polyline, c.tolerance);
    const auto& points = polyline.GetPoints();
    ASSERT_GE(points.size(), 2u);
    // The first vertex is the start point exactly.
    EXPECT_EQ(points.front(), arc.GetStartPoint());
    // The last rotated point stands for the end point when it lies within 1e-12 of it.
    EXPECT_LE(cadcam::SquaredDistance(points.back(), arc.GetEndPoint()), 1e-24);

    const double radius = cadcam::Length(s);
    const int n = cadcam::GetArcStepCount(c.tolerance, radius, arc.GetSweepAngle());
    // For n steps either n + 1 or n + 2 vertices are accepted.
    EXPECT_TRUE(points.size() == static_cast<std::size_t>(n) + 1 ||
                points.size() == static_cast<std::size_t>(n) + 2);
    for (std::size_t i = 0; i < points.size(); ++i) {
        EXPECT_LT(DistanceFromCircle(arc, points[i]), 1e-9) << i;
        if (i == 0)
            continue;
        // The chord's midpoint lies at most the tolerance inside the circle.
        const P3d mid = (points[i - 1] + points[i]) * 0.5;
        // The midpoint sits deepest inside the circle, so bounding it bounds the whole chord; the
        // factor 1 + 1e-9 absorbs rounding.
        EXPECT_LE(DistanceFromCircle(arc, mid), c.tolerance * (1 + 1e-9)) << i;
        // Chords advance in the traversal direction.
        const P3d chord = points[i] - points[i - 1];
        // The cross product of the radius vector and the chord points to the side the arc turns
        // toward; comparing it with the traversal normal checks reversed arcs in their own running
        // direction.
        const P3d tangentSide = cadcam::Cross(points[i - 1] - arc.GetCenter(), chord);
        EXPECT_GE(cadcam::Dot(tangentSide, arc.GetTraversalNormal()), -1e-12) << i;
    }
}

// radiusBelowTolerance has radius 0.05 under a tolerance of 0.1, tinySweep turns only 1e-4
// degrees, and the reversed cases mirror their forward ones.
const PolyArcCase kPolyArcCases[] = {
    {"quarterR10", {0, 0, 0}, {10, 0, 0}, {0, 0, 1}, 90, false, 0.1},
    {"quarterR10Reversed", {0, 0, 0}, {10, 0, 0}, {0, 0, 1}, 90, true, 0.1},
    {"threeQuartersMinusZ", {1, 2, 3}, {0, 5, 0}, {0, 0, -1}, 270, false, 0.01},
    {"tilted", {-4, 0, 2}, {1, 2, 3}, {1, 1, -1}, 200, false, 0.05},
    {"tiltedReversed", {-4, 0, 2}, {1, 2, 3}, {1, 1, -1}, 200, true, 0.05},
    {"almostFull", {0, 0, 0}, {3, 0, 0}, {0, 1, 0}, 359.9, false, 0.001},
    {"radiusBelowTolerance", {0, 0, 0}, {0.05, 0, 0}, {0, 0, 1}, 300, false, 0.1},
    {"tinySweep", {0, 0, 0}, {1, 0, 0}, {0, 0, 1}, 1e-4, false, 0.05},
};

INSTANTIATE_TEST_SUITE_P(Arcs, PolygonizedArc, ::testing::ValuesIn(kPolyArcCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Polygonize, QuarterArcOfRadiusTenAtTolerancePointOne) {
    // 2 acos(1 - 0.1/10) = 2 acos(0.99) is about 16.2 degrees, and 90/16.2 is about 5.5, so six
    // steps are needed; the chords then split the quarter into equal 15-degree steps and give 7
    // vertices.
    EXPECT_NEAR(cadcam::GetArcStepAngle(0.1, 10), 2 * std::acos(0.99), 1e-15);
    EXPECT_EQ(cadcam::GetArcStepCount(0.1, 10, 90), 6);
    const tw3dArc<double> arc(P3d(0, 0, 0), P3d(10, 0, 0), P3d(0, 10, 0), P3d(0, 0, 1));
    tw3dPolyLine<double> polyline;
    cadcam::Polygonize(arc, polyline, 0.1);
    ASSERT_EQ(polyline.GetPointCount(), 7u);
    for (int i = 0; i <= 6; ++i) {
        const double a = i * 15 * kPi / 180;
        ExpectNear(polyline.GetPoints()[i], P3d(10 * std::cos(a), 10 * std::sin(a), 0));
    }
    EXPECT_LE(cadcam::SquaredDistance(polyline.GetPoints().back(), P3d(0, 10, 0)), 1e-24);
}

TEST(Polygonize, SmallRadiusSweepZeroLineAndPolyline) {
    // 1 - 0.05/0.05 = 0 and acos(0) = pi/2, so the step is pi and a quarter arc needs a single
    // chord: 2 vertices.
    EXPECT_EQ(cadcam::GetArcStepAngle(0.05, 0.05), kPi);
    const tw3dArc<double> small(P3d(0, 0, 0), P3d(0.05, 0, 0), P3d(0, 0.05, 0), P3d(0, 0, 1));
    tw3dPolyLine<double> polyline;
    cadcam::Polygonize(small, polyline, 0.05);
    ASSERT_EQ(polyline.GetPointCount(), 2u);
    EXPECT_EQ(polyline.GetPoints()[0], P3d(0.05, 0, 0));

    // The target is reused; each call replaces its contents (2, then 1, then 2 points). A zero
    // sweep gives only the start point.
    const tw3dArc<double> zero(P3d(0, 0, 0), P3d(1, 0, 0), P3d(1, 0, 0), P3d(0, 0, 1));
    cadcam::Polygonize(zero, polyline, 0.05);
    ASSERT_EQ(polyline.GetPointCount(), 1u);
    EXPECT_EQ(polyline.GetPoints()[0], P3d(1, 0, 0));

    const tw3dLine<double> line(P3d(1, 2, 3), P3d(4, 5, 6));
    cadcam::Polygonize(line, polyline, 0.05);
    ASSERT_EQ(polyline.GetPointCount(), 2u);
    EXPECT_EQ(polyline.GetPoints()[1], P3d(4, 5, 6));

    tw3dPolyLine<double> source;
    source.AddPoint(P3d(0, 0, 0));
    source.AddPoint(P3d(1, 1, 1));
    // Requesting the box first makes the source's box initialized, so the comparison below checks
    // that the box is carried over, not just the points.
    source.GetBoundingBox();
    cadcam::Polygonize(source, polyline, 0.05);
    EXPECT_EQ(polyline.GetPoints(), source.GetPoints());
    EXPECT_EQ(polyline.GetBoundingBox(), source.GetBoundingBox());
    // Into itself: unchanged.
    cadcam::Polygonize(source, source, 0.05);
    EXPECT_EQ(source.GetPointCount(), 2u);

    // Points are not polygonized.
    EXPECT_EQ(MessageOf([&] { cadcam::Polygonize(tw3dPoint<double>(P3d(0, 0, 0)), polyline, 0.05); }),
              L"Not implemented");
}

TEST(Polygonize, ClosedContourStaysClosedAndJunctionsAreKept) {
    const P3d p1(0, 0, 0), p2(4, 0, 0), p3(4, 4, 1);
    tw3dContour<double> triangle;
    triangle.AddGeometry(Element(new tw3dLine<double>(p1, p2)));
    triangle.AddGeometry(Element(new tw3dLine<double>(p2, p3)));
    triangle.AddGeometry(Element(new tw3dLine<double>(p3, p1)));
    tw3dPolyLine<double> polyline;
    cadcam::Polygonize(triangle, polyline, 0.05);
    // Each junction appears once, and the closing line brings p1 back at the end.
    EXPECT_EQ(polyline.GetPoints(), (std::vector<P3d>{p1, p2, p3, p1}));

    // A closed contour of an arc and a line.
    tw3dContour<double> slot;
    // A half circle from (2,0,0) through (0,2,0) to (-2,0,0), then the diameter back.
    slot.AddGeometry(Element(new tw3dArc<double>(P3d(0, 0, 0), P3d(2, 0, 0), P3d(-2, 0, 0), P3d(0, 0, 1))));
    slot.AddGeometry(Element(new tw3dLine<double>(P3d(-2, 0, 0), P3d(2, 0, 0))));
    ASSERT_TRUE(slot.IsClosed());
    cadcam::Polygonize(slot, polyline, 0.01);
    EXPECT_TRUE(polyline.IsClosed());
    EXPECT_EQ(polyline.GetPoints().front(), P3d(2, 0, 0));

    tw3dContour<double> gap;
    gap.AddGeometry(Element(new tw3dLine<double>(P3d(0, 0, 0), P3d(1, 0, 0))));
    // The second line starts 1e-7 off the first one's end, so both junction points are kept: 4
    // vertices.
    gap.AddGeometry(Element(new tw3dLine<double>(P3d(1, 1e-7, 0), P3d(2, 0, 0))));
    cadcam::Polygonize(gap, polyline, 0.05);
    EXPECT_EQ(polyline.GetPointCount(), 4u);

    // An empty contour yields an empty polyline.
    cadcam::Polygonize(tw3dContour<double>(), polyline, 0.05);
    EXPECT_EQ(polyline.GetPointCount(), 0u);
}

TEST(Polygonize, RejectsToleranceThatCannotBeMet) {
    const tw3dArc<double> arc(P3d(0, 0, 0), P3d(10, 0, 0), P3d(0, 10, 0), P3d(0, 0, 1));
    tw3dPolyLine<double> polyline;
    polyline.AddPoint(P3d(7, 7, 7));
    // Zero, negative and NaN tolerances are rejected before the target is touched.
    for (double tolerance : {0.0, -1.0, std::nan("")}) {
        EXPECT_THROW(cadcam::Polygonize(arc, polyline, tolerance), misc::twException) << tolerance;
        // The target is left as it was.
        EXPECT_EQ(polyline.GetPointCount(), 1u);
    }
    // Positive but so small that the chord count would overflow.
    EXPECT_THROW(cadcam::Polygonize(arc, polyline, 1e-30), misc::twException);
}

TEST(Polygonize, ZeroNormalKeepsThePointsAddedSoFar) {
    tw3dContour<double> contour;
    contour.AddGeometry(Element(new tw3dLine<double>(P3d(-1, 0, 0), P3d(1, 0, 0))));
    // The second element has a zero normal and fails with 2189 after the line's 2 points were
    // written; unlike the rejected tolerances, these points are not rolled back.
    contour.AddGeometry(Element(new tw3dArc<double>(P3d(0, 0, 0), P3d(1, 0, 0), P3d(0, 1, 0), P3d(0, 0, 0))));
    tw3dPolyLine<double> polyline;
    try {
        cadcam::Polygonize(contour, polyline, 0.05);
        FAIL();
    } catch (const twcadcamException& e) {
        EXPECT_EQ(e.GetErrorCode(), 2189);
    }
    EXPECT_EQ(polyline.GetPointCount(), 2u);
}

// ---- transformation

class TransformedContour : public ::testing::Test {
protected:
    // A quarter arc from (1,0,0) to (0,1,0) about +Z, then a line back to the origin.
    void SetUp() override {
        source.AddGeometry(
            Element(new tw3dArc<double>(P3d(0, 0, 0), P3d(1, 0, 0), P3d(0, 1, 0), P3d(0, 0, 1))));
        source.AddGeometry(Element(new tw3dLine<double>(P3d(0, 1, 0), P3d(0, 0, 0))));
    }
    const tw3dArc<double>& ArcOf(const tw3dContour<double>& contour) {
        // Assumes the front element is the arc, as the fixture builds it.
        return static_cast<const tw3dArc<double>&>(*contour.GetElements().front());
    }
    tw3dContour<double> source;
};

TEST_F(TransformedContour, RotationAboutZ) {
    const tw3dContour<double> result =
        cadcam::TransformContour(source, cadcam::RotationMatrix3d(P3d(0, 0, 1), 90));
    ASSERT_EQ(result.GetElementCount(), 2u);
    // The result holds new element objects, not the source's.
    EXPECT_FALSE(result.GetElements().front() == source.GetElements().front());
    const auto& arc = ArcOf(result);
    ExpectNear(arc.GetStartPoint(), P3d(0, 1, 0));
    ExpectNear(arc.GetEndPoint(), P3d(-1, 0, 0));
    ExpectNear(arc.GetNormal(), P3d(0, 0, 1));
    EXPECT_NEAR(arc.GetSweepAngle(), 90, 1e-12);
    ExpectNear(result.GetElements().back()->GetStartPoint(), P3d(-1, 0, 0));
    EXPECT_TRUE(result.IsContinuous(1e-12));
    // The source is untouched.
    EXPECT_EQ(ArcOf(source).GetStartPoint(), P3d(1, 0, 0));
}

TEST_F(TransformedContour, TranslationAndUniformScaling) {
    const tw3dMatrix<double> scale({3, 0, 0, 0, 0, 3, 0, 0, 0, 0, 3, 0, 0, 0, 0, 1});
    // m = T * S scales first, then translates: start (1,0,0) becomes (3,0,0), then (8,6,7), and
    // the length grows threefold to 3 pi/2.
    const auto m = cadcam::TranslationMatrix3d(P3d(5, 6, 7)) * scale;
    const tw3dContour<double> result = cadcam::TransformContour(source, m);
    const auto& arc = ArcOf(result);
    ExpectNear(arc.GetCenter(), P3d(5, 6, 7));
    ExpectNear(arc.GetStartPoint(), P3d(8, 6, 7));
    EXPECT_NEAR(arc.GetLength(), 3 * kPi / 2, 1e-12);
}

TEST_F(TransformedContour, MirrorKeepsTheArcOnItsPoints) {
    // Mirroring x maps the ends directly and keeps the 90-degree sweep, so the arc runs through
    // the second quadrant and its box spans (-1,0,0) to (0,1,0).
    const tw3dMatrix<double> mirror({-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    const tw3dContour<double> result = cadcam::TransformContour(source, mirror);
    const auto& arc = ArcOf(result);
    ExpectNear(arc.GetStartPoint(), P3d(-1, 0, 0));
    ExpectNear(arc.GetEndPoint(), P3d(0, 1, 0));
    EXPECT_NEAR(arc.GetSweepAngle(), 90, 1e-12);
    ExpectNear(arc.GetBoundingBox().GetMin(), P3d(-1, 0, 0));
    ExpectNear(arc.GetBoundingBox().GetMax(), P3d(0, 1, 0));
}

TEST_F(TransformedContour, ReversedArcBecomesAForwardArcRunningTheSameWay) {
    ArcOf(source);
    // The default matrix acts as the identity; the reversal flag is dropped by swapping the ends
    // and negating the normal, which describe the same path.
    tw3dArc<double> reversed(P3d(0, 0, 0), P3d(1, 0, 0), P3d(0, 1, 0), P3d(0, 0, 1));
    reversed.Reverse();
    const tw3dArc<double> result =
        cadcam::tw3dTransformationFactory::Transform(reversed, tw3dMatrix<double>());
    EXPECT_FALSE(result.IsReversed());
    EXPECT_EQ(result.GetStartPoint(), P3d(0, 1, 0));
    EXPECT_EQ(result.GetEndPoint(), P3d(1, 0, 0));
    EXPECT_EQ(result.GetNormal(), P3d(0, 0, -1));
    EXPECT_DOUBLE_EQ(result.GetSweepAngle(), 90);
}

TEST_F(TransformedContour, Failures) {
    tw3dMatrix<double> projective;
    // A nonzero entry in the bottom row makes the matrix non-affine.
    projective(3, 2) = 1;
    EXPECT_EQ(MessageOf([&] { cadcam::TransformContour(source, projective); }),
              L"cadcam::tw3dTransformationFactory::Transform: Only affine transformations supported");
    // Scaling only x would turn the circle into an ellipse; the error carries code 0 and no
    // earlier errors.
    const tw3dMatrix<double> stretch({2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    try {
        cadcam::TransformContour(source, stretch);
        FAIL();
    } catch (const misc::twException& e) {
        EXPECT_EQ(e.GetErrorCode(), 0);
        EXPECT_EQ(e.GetErrorMessage(), L"cadcam::tw3dTransformationFactory::Transform: Arc can't be "
                                       L"transformed to an arc with this matrix.");
        EXPECT_TRUE(e.GetPreviousErrors().empty());
    }
    // Lines need no affine check.
    const tw3dLine<double> line = cadcam::tw3dTransformationFactory::Transform(
        tw3dLine<double>(P3d(1, 1, 1), P3d(2, 2, 2)), projective);
    EXPECT_EQ(line.GetStartPoint(), P3d(1, 1, 1));

    // A point element fails with the same message it gives elsewhere, and a null element with the
    // pointer's error.
    tw3dContour<double> withPoint = source;
    withPoint.AddGeometry(Element(new tw3dPoint<double>(P3d(0, 0, 0))));
    EXPECT_EQ(MessageOf([&] { cadcam::TransformContour(withPoint, tw3dMatrix<double>()); }),
              L"Not implemented");
    tw3dContour<double> withNull = source;
    withNull.AddGeometry(Element());
    EXPECT_EQ(MessageOf([&] { cadcam::TransformContour(withNull, tw3dMatrix<double>()); }),
              L"Accessing TW_NULL pointer");
}

} // namespace
