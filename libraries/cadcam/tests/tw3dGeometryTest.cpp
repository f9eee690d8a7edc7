/*
 * Exercises the 3D curve types with GoogleTest: bounding boxes and their sentinel state, arcs
 * built from a center, start and end vectors and a normal, lines, points, polylines, contours of
 * shared elements, and visitor dispatch. Arc cases run through a parameter table that checks
 * sweep, length, end points and box before and after Reverse, and tilted arcs are checked against
 * densely sampled points. Error paths are checked by handing a lambda to CodeOf or MessageOf and
 * comparing the result with an expected code or message. One fixture builds a closed contour of
 * line, half arc and line, which the contour tests copy, reverse and extend.
 */
#include "cadcam/tw3dGeometry.h"
#include "cadcam/twNumericConstants.h"
#include "cadcam/twcadcamException.h"
#include "twThrownProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using cadcam::tw3dArc;
using cadcam::tw3dBoundingBox;
using cadcam::tw3dContour;
using cadcam::tw3dGeometry;
using cadcam::tw3dLine;
using cadcam::tw3dPoint;
using cadcam::tw3dPolyLine;
using P3d = cadcam::twTPoint3d<double>;
using P3f = cadcam::twTPoint3d<float>;
using Element = misc::twAutoPointer<tw3dGeometry<double>>;

constexpr double kPi = cadcam::kPi;

// Compares all six extents; a tolerance of 0 demands exact equality, used where the box comes
// straight from given points.
void ExpectBox(const tw3dBoundingBox<double>& box, const P3d& lo, const P3d& hi, double tolerance = 1e-12) {
    EXPECT_NEAR(box.minX, lo.x, tolerance);
    EXPECT_NEAR(box.minY, lo.y, tolerance);
    EXPECT_NEAR(box.minZ, lo.z, tolerance);
    EXPECT_NEAR(box.maxX, hi.x, tolerance);
    EXPECT_NEAR(box.maxY, hi.y, tolerance);
    EXPECT_NEAR(box.maxZ, hi.z, tolerance);
}

void ExpectNear(const P3d& a, const P3d& b, double tolerance = 1e-12) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// Wraps a new line in the same auto pointer type that contours hold as elements.
Element Line(const P3d& a, const P3d& b) {
    return Element(new tw3dLine<double>(a, b));
}

// ---- bounding box

TEST(BoundingBox, InitialisationAndGrowth) {
    // A default box holds sentinel extents (checked at the end of this test), so it reports
    // uninitialized and EnsureInitialized throws.
    tw3dBoundingBox<float> box;
    EXPECT_FALSE(box.IsInitialized());
    EXPECT_EQ(MessageOf([&] { box.EnsureInitialized(); }), L"Uninitialized bounding box used");
    // A single point makes min and max equal.
    box.Extend(P3f(1, 2, 3));
    EXPECT_TRUE(box.IsInitialized());
    EXPECT_NO_THROW(box.EnsureInitialized());
    EXPECT_EQ(box.GetMin(), P3f(1, 2, 3));
    EXPECT_EQ(box.GetMax(), P3f(1, 2, 3));

    tw3dBoundingBox<float> single;
    // Moving only maxZ off its default is enough for IsInitialized to report true, so the check
    // does not need every extent to be set.
    single.maxZ = 0;
    EXPECT_TRUE(single.IsInitialized());

    tw3dBoundingBox<double> a;
    // Each axis is sorted on its own, so min mixes coordinates from both points: x and y from the
    // second point, z from the first.
    a.SetFromPoints(P3d(1, 5, -1), P3d(0, 2, 3));
    ExpectBox(a, P3d(0, 2, -1), P3d(1, 5, 3), 0);
    const tw3dBoundingBox<double> before = a;
    // Uniting with an empty box changes nothing, and an empty box united with a takes a's extents
    // exactly.
    a.Unite(tw3dBoundingBox<double>());
    EXPECT_EQ(a, before);
    tw3dBoundingBox<double> b;
    b.Unite(a);
    EXPECT_EQ(b, a);
    EXPECT_EQ(tw3dBoundingBox<double>().minX, 1e308);
    EXPECT_EQ(tw3dBoundingBox<float>().maxX, -3.0e38f);
}

// ---- arcs

struct ArcCase {
    // start and end are vectors from the center, not points: startEqualsEndOffset has center
    // (1,2,3) plus (0,2,0), giving start point (1,4,3). The sweep turns right-handed about normal,
    // so the same ends give 90 degrees about +Z and 270 about -Z. reversed applies Reverse before
    // the checks and leaves the sweep unchanged.
    const char* name;
    P3d center, start, end, normal;
    bool reversed;
    double sweep;
    P3d startPoint, endPoint, boxMin, boxMax;
};

class ArcTable : public ::testing::TestWithParam<ArcCase> {};

TEST_P(ArcTable, SweepLengthEndPointsAndBox) {
    const ArcCase& c = GetParam();
    tw3dArc<double> arc(c.center, c.start, c.end, c.normal);
    if (c.reversed)
        arc.Reverse();
    EXPECT_DOUBLE_EQ(arc.GetSweepAngle(), c.sweep);
    // Length is the sweep in radians times the start vector's length; for quarterPlusZ that is
    // pi/2 times 1.
    const double radius = std::sqrt(c.start.x * c.start.x + c.start.y * c.start.y + c.start.z * c.start.z);
    EXPECT_NEAR(arc.GetLength(), c.sweep * kPi / 180 * radius, 1e-12);
    ExpectNear(arc.GetStartPoint(), c.startPoint);
    ExpectNear(arc.GetEndPoint(), c.endPoint);
    ExpectBox(arc.GetBoundingBox(), c.boxMin, c.boxMax);

    // Reversing swaps the ends and keeps the box and the length.
    const tw3dBoundingBox<double> box = arc.GetBoundingBox();
    const double length = arc.GetLength();
    arc.Reverse();
    EXPECT_EQ(arc.GetBoundingBox(), box);
    EXPECT_NEAR(arc.GetLength(), length, 1e-12);
    ExpectNear(arc.GetStartPoint(), c.endPoint);
    ExpectNear(arc.GetEndPoint(), c.startPoint);

    // A box computed on the reversed arc from scratch is the same as well.
    tw3dArc<double> fresh(c.center, c.start, c.end, c.normal);
    // fresh ends up in the opposite reversal state from the one arc started in, so its box comes
    // from an arc that was never queried before being reversed.
    if (!c.reversed)
        fresh.Reverse();
    ExpectBox(fresh.GetBoundingBox(), c.boxMin, c.boxMax);
}

// quarterMinusZ goes the long way through (0,-1,0) and (-1,0,0), hence box min (-1,-1,0);
// startEqualsEnd gives a sweep of 0, not 360; halfCircle passes (0,1,0), so maxY is 1 although
// neither end has y 1; about -Y the cross product (-Y)x(X) is +Z, so x turns to z in a quarter,
// while about +Y it takes 270 degrees through (8,20,28).
const ArcCase kArcCases[] = {
    {"quarterPlusZ",
     {0, 0, 0},
     {1, 0, 0},
     {0, 1, 0},
     {0, 0, 1},
     false,
     90,
     {1, 0, 0},
     {0, 1, 0},
     {0, 0, 0},
     {1, 1, 0}},
    {"quarterMinusZ",
     {0, 0, 0},
     {1, 0, 0},
     {0, 1, 0},
     {0, 0, -1},
     false,
     270,
     {1, 0, 0},
     {0, 1, 0},
     {-1, -1, 0},
     {1, 1, 0}},
    {"quarterPlusZReversed",
     {0, 0, 0},
     {1, 0, 0},
     {0, 1, 0},
     {0, 0, 1},
     true,
     90,
     {0, 1, 0},
     {1, 0, 0},
     {0, 0, 0},
     {1, 1, 0}},
    {"quarterMinusZReversed",
     {0, 0, 0},
     {1, 0, 0},
     {0, 1, 0},
     {0, 0, -1},
     true,
     270,
     {0, 1, 0},
     {1, 0, 0},
     {-1, -1, 0},
     {1, 1, 0}},
    {"startEqualsEnd",
     {0, 0, 0},
     {1, 0, 0},
     {1, 0, 0},
     {0, 0, 1},
     false,
     0,
     {1, 0, 0},
     {1, 0, 0},
     {1, 0, 0},
     {1, 0, 0}},
    {"startEqualsEndOffset",
     {1, 2, 3},
     {0, 2, 0},
     {0, 2, 0},
     {1, 0, 0},
     true,
     0,
     {1, 4, 3},
     {1, 4, 3},
     {1, 4, 3},
     {1, 4, 3}},
    {"halfCircle",
     {0, 0, 0},
     {1, 0, 0},
     {-1, 0, 0},
     {0, 0, 1},
     false,
     180,
     {1, 0, 0},
     {-1, 0, 0},
     {-1, 0, 0},
     {1, 1, 0}},
    {"perpendicularXZAboutMinusY",
     {10, 20, 30},
     {2, 0, 0},
     {0, 0, 2},
     {0, -1, 0},
     false,
     90,
     {12, 20, 30},
     {10, 20, 32},
     {10, 20, 30},
     {12, 20, 32}},
    {"perpendicularXZAboutPlusY",
     {10, 20, 30},
     {2, 0, 0},
     {0, 0, 2},
     {0, 1, 0},
     false,
     270,
     {12, 20, 30},
     {10, 20, 32},
     {8, 20, 28},
     {12, 20, 32}},
    {"perpendicularYZReversed",
     {0, 0, 0},
     {0, 3, 0},
     {0, 0, 3},
     {1, 0, 0},
     true,
     90,
     {0, 0, 3},
     {0, 3, 0},
     {0, 0, 0},
     {0, 3, 3}},
};

// Uses each case's name as the test suffix.
INSTANTIATE_TEST_SUITE_P(Arcs, ArcTable, ::testing::ValuesIn(kArcCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Arc, BoxOfTiltedArcsCoversEverySampledPointTightly) {
    struct Tilted {
        P3d center, start, normal;
        double sweepDegrees;
    };
    const Tilted cases[] = {
        {{1, -2, 3}, {1, 1, 0}, {1, -1, 1}, 35},
        {{0, 0, 0}, {0, 2, 1}, {1, 0, 0}, 300},
        {{5, 5, 5}, {1, 2, -1}, {1, 1, 3}, 190},
        {{-1, 0, 2}, {0.3, -0.4, 0.5}, {0.5, 0.5, 0.2}, 359},
    };
    for (const auto& t : cases) {
        // Make the start vector perpendicular to the normal and build the end vector by rotation.
        const double nn =
            std::sqrt(t.normal.x * t.normal.x + t.normal.y * t.normal.y + t.normal.z * t.normal.z);
        const P3d u(t.normal.x / nn, t.normal.y / nn, t.normal.z / nn);
        const double d = t.start.x * u.x + t.start.y * u.y + t.start.z * u.z;
        const P3d s(t.start.x - d * u.x, t.start.y - d * u.y, t.start.z - d * u.z);
        // u is unit and s is perpendicular to u, so w = u x s is perpendicular to both and as long
        // as s; s cos phi + w sin phi therefore stays on the circle and turns positively about the
        // normal.
        const P3d w = cadcam::Cross(u, s);
        const double phiEnd = t.sweepDegrees * kPi / 180;
        const P3d e = s * std::cos(phiEnd) + w * std::sin(phiEnd);
        tw3dArc<double> arc(t.center, s, e, t.normal);
        // Stops the case if construction did not recover the requested sweep, since the box checks
        // would then be meaningless.
        ASSERT_NEAR(arc.GetSweepAngle(), t.sweepDegrees, 1e-9);
        const auto& box = arc.GetBoundingBox();
        tw3dBoundingBox<double> sampled;
        // 20001 samples from 0 to phiEnd inclusive approximate the true extent from inside: the
        // arc's box must contain them (the 1e-12 checks) and lie within 1e-6 of them (tightness).
        for (int i = 0; i <= 20000; ++i) {
            const double phi = phiEnd * i / 20000;
            sampled.Extend(t.center + s * std::cos(phi) + w * std::sin(phi));
        }
        ExpectBox(box, sampled.GetMin(), sampled.GetMax(), 1e-6);
        EXPECT_LE(box.minX, sampled.minX + 1e-12);
        EXPECT_GE(box.maxX, sampled.maxX - 1e-12);
        EXPECT_LE(box.minY, sampled.minY + 1e-12);
        EXPECT_GE(box.maxY, sampled.maxY - 1e-12);
        EXPECT_LE(box.minZ, sampled.minZ + 1e-12);
        EXPECT_GE(box.maxZ, sampled.maxZ - 1e-12);
    }
}

TEST(Arc, ExactQuarterLengthAndZeroNormal) {
    const tw3dArc<double> arc(P3d(0, 0, 0), P3d(1, 0, 0), P3d(0, 1, 0), P3d(0, 0, 1));
    // Exactly 90.0, not merely near it.
    EXPECT_EQ(arc.GetSweepAngle(), 90.0);
    EXPECT_DOUBLE_EQ(arc.GetLength(), kPi / 2);
    // A zero normal is accepted by the constructor; error 2189 is raised only once the box is
    // asked for.
    const tw3dArc<double> flat(P3d(0, 0, 0), P3d(1, 0, 0), P3d(0, 1, 0), P3d(0, 0, 0));
    EXPECT_EQ(CodeOf([&] { flat.GetBoundingBox(); }), 2189);
}

TEST(Arc, ValidatingConstructorChecksRadiiAndEndPoints) {
    const P3d c(0, 0, 0);
    const P3d rs(1, 0, 0);
    // re is 1e-9 longer than rs, which exceeds the 1e-12 tolerance, so the seven-argument form
    // (given start and end points, then tolerance) rejects it with 2021.
    const P3d re(0, 1 + 1e-9, 0);
    EXPECT_EQ(CodeOf([&] { tw3dArc<double>(c, rs, re, P3d(0, 0, 1), rs, re, 1e-12); }), 2021);
    EXPECT_EQ(MessageOf([&] { tw3dArc<double>(c, rs, re, P3d(0, 0, 1), rs, re, 1e-12); }),
              L"Error creating arc: start arc radius does not equal end arc radius.");

    // Within tolerance the given end points are kept exactly, not recomputed.
    const P3d givenStart(1 + 1e-8, 0, 0);
    const P3d givenEnd(0, 1 + 2e-8, 0);
    // The given points are 1e-8 and 2e-8 off, within the 1e-6 tolerance.
    tw3dArc<double> arc(c, rs, re, P3d(0, 0, 1), givenStart, givenEnd, 1e-6);
    EXPECT_EQ(arc.GetStartPoint(), givenStart);
    EXPECT_EQ(arc.GetEndPoint(), givenEnd);
    arc.Reverse();
    EXPECT_EQ(arc.GetStartPoint(), givenEnd);
    EXPECT_EQ(arc.GetEndPoint(), givenStart);

    // End points off the circle.
    EXPECT_EQ(CodeOf([&] { tw3dArc<double>(c, rs, P3d(0, 1, 0), P3d(0, 0, 1), rs, P3d(0, 1.1, 0), 1e-6); }),
              2021);
    // The given end (0,1.1,0) above and the given start (1,0.1,0) here each lie 0.1 off the
    // circle, far outside 1e-6, and both give 2021.
    EXPECT_EQ(CodeOf([&] {
                  tw3dArc<double>(c, rs, P3d(0, 1, 0), P3d(0, 0, 1), P3d(1, 0.1, 0), P3d(0, 1, 0), 1e-6);
              }),
              2021);

    // The working tolerance grows with the distance from the origin.
    const P3d far(1e6, 0, 0);
    // The start point is 1e-7 off and the requested tolerance is 0, yet it is accepted because the
    // center lies 1e6 from the origin.
    EXPECT_NO_THROW(tw3dArc<double>(far, rs, P3d(0, 1, 0), P3d(0, 0, 1), far + rs + P3d(1e-7, 0, 0),
                                    far + P3d(0, 1, 0), 0.0));
}

// ---- lines and points

TEST(Line, BoxLengthAndReverse) {
    // A 3-4-5 triangle, so the float length is exactly 5.
    tw3dLine<float> line(P3f(0, 0, 0), P3f(3, 4, 0));
    EXPECT_EQ(line.GetLength(), 5.0f);
    EXPECT_EQ(line.GetBoundingBox().GetMax(), P3f(3, 4, 0));
    line.Reverse();
    EXPECT_EQ(line.GetStartPoint(), P3f(3, 4, 0));
    EXPECT_EQ(line.GetEndPoint(), P3f(0, 0, 0));
    EXPECT_EQ(line.GetBoundingBox().GetMin(), P3f(0, 0, 0));
    // After Reverse the end is the original start; moving it to (-1,0,0) moves the box's min with
    // it.
    line.SetEndPoint(P3f(-1, 0, 0));
    EXPECT_EQ(line.GetBoundingBox().GetMin(), P3f(-1, 0, 0));
    // A single line is continuous even at zero tolerance.
    EXPECT_TRUE(line.IsContinuous(0));
}

TEST(Point, BoxAndUnsupportedOperations) {
    tw3dPoint<double> point(P3d(1, 2, 3));
    ExpectBox(point.GetBoundingBox(), P3d(1, 2, 3), P3d(1, 2, 3), 0);
    point.SetPosition(P3d(4, 5, 6));
    ExpectBox(point.GetBoundingBox(), P3d(4, 5, 6), P3d(4, 5, 6), 0);
    EXPECT_EQ(point.GetLength(), 0.0);
    // Points cannot be reversed, and a default-constructed arc's DebugDraw throws the same
    // message.
    EXPECT_EQ(MessageOf([&] { point.Reverse(); }), L"Not implemented");
    const tw3dArc<double> arc;
    EXPECT_EQ(MessageOf([&] { arc.DebugDraw(); }), L"Not implemented");
}

// ---- polylines

TEST(PolyLine, AddPointSkipsRepeatsPerPrecision) {
    // For double the repeat distance lies between 1e-13 (skipped) and 1e-11 (kept); for float
    // below, between 5e-7 and 2e-6.
    tw3dPolyLine<double> d;
    d.AddPoint(P3d(0, 0, 0));
    d.AddPoint(P3d(1e-13, 0, 0));
    EXPECT_EQ(d.GetPointCount(), 1u);
    d.AddPoint(P3d(1e-11, 0, 0));
    EXPECT_EQ(d.GetPointCount(), 2u);

    tw3dPolyLine<float> f;
    f.AddPoint(P3f(0, 0, 0));
    f.AddPoint(P3f(5e-7f, 0, 0));
    EXPECT_EQ(f.GetPointCount(), 1u);
    f.AddPoint(P3f(2e-6f, 0, 0));
    EXPECT_EQ(f.GetPointCount(), 2u);
}

TEST(PolyLine, BoxFollowsAddPointAndRemovePoint) {
    tw3dPolyLine<double> line;
    EXPECT_FALSE(line.GetBoundingBox().IsInitialized());
    line.AddPoint(P3d(1, 1, 1));
    // The box was current (empty polyline): it is kept current.
    ExpectBox(line.GetBoundingBox(), P3d(1, 1, 1), P3d(1, 1, 1), 0);
    line.AddPoint(P3d(-1, 2, 0));
    line.AddPoint(P3d(3, 0, 0));
    ExpectBox(line.GetBoundingBox(), P3d(-1, 0, 0), P3d(3, 2, 1), 0);
    // Removing the last of three points returns the end iterator, and the box shrinks to the two
    // remaining points, so it is recomputed rather than only grown.
    auto next = line.RemovePoint(line.GetPoints().cbegin() + 2);
    EXPECT_TRUE(next == line.GetPoints().cend());
    ExpectBox(line.GetBoundingBox(), P3d(-1, 1, 0), P3d(1, 2, 1), 0);
    // The end iterator names no point and is rejected.
    EXPECT_EQ(MessageOf([&] { line.RemovePoint(line.GetPoints().cend()); }),
              L"PolyLine::RemovePoint(). Bad Argument.");
    // The former last point becomes the start; the box is unchanged.
    line.Reverse();
    EXPECT_EQ(line.GetStartPoint(), P3d(-1, 2, 0));
    ExpectBox(line.GetBoundingBox(), P3d(-1, 1, 0), P3d(1, 2, 1), 0);
    // Clear returns the box to its uninitialized state.
    line.Clear();
    EXPECT_FALSE(line.GetBoundingBox().IsInitialized());
}

TEST(PolyLine, EmptyPolylineErrors) {
    const tw3dPolyLine<double> empty;
    // Start and end of an empty polyline both throw; IsClosed uses 2190, the same code as an empty
    // contour, while length and segment iteration return empty results instead.
    EXPECT_EQ(CodeOf([&] { empty.GetStartPoint(); }), 2230);
    EXPECT_EQ(MessageOf([&] { empty.GetEndPoint(); }), L"Unknown error.");
    EXPECT_EQ(CodeOf([&] { empty.IsClosed(); }), 2190);
    EXPECT_EQ(empty.GetLength(), 0.0);
    EXPECT_TRUE(empty.LinesBegin() == empty.LinesEnd());
}

TEST(PolyLine, LineIteratorYieldsOneSegmentPerPair) {
    tw3dPolyLine<double> line;
    // Four points give three unit segments, hence length 3.
    const P3d points[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, 1, 1}};
    for (const auto& p : points)
        line.AddPoint(p);
    EXPECT_DOUBLE_EQ(line.GetLength(), 3.0);
    std::size_t i = 0;
    // Segment i runs from points[i] to points[i+1]; both the arrow and the star dereference forms
    // are exercised.
    for (auto it = line.LinesBegin(); it != line.LinesEnd(); ++it, ++i) {
        EXPECT_EQ(it->GetStartPoint(), points[i]);
        EXPECT_EQ((*it).GetEndPoint(), points[i + 1]);
    }
    EXPECT_EQ(i, 3u);
    // Dereferencing the end iterator throws rather than yielding a segment.
    EXPECT_THROW(*line.LinesEnd(), misc::twException);

    tw3dPolyLine<double> single;
    single.AddPoint(P3d(1, 2, 3));
    // One point yields no segment.
    EXPECT_TRUE(single.LinesBegin() == single.LinesEnd());
}

TEST(PolyLine, Close) {
    tw3dPolyLine<double> line;
    for (const P3d& p : {P3d(0, 0, 0), P3d(1, 0, 0), P3d(1, 1, 0)})
        line.AddPoint(p);
    // (1e-13,0,0) is far from the previous point (1,1,0), so it is appended, yet IsClosed reports
    // false although it lies only 1e-13 from the start.
    line.AddPoint(P3d(1e-13, 0, 0));
    ASSERT_EQ(line.GetPointCount(), 4u);
    EXPECT_FALSE(line.IsClosed());
    // Close snaps that near last point onto the start instead of appending one: the count stays 4
    // and the last point becomes exactly (0,0,0); a second Close changes nothing.
    line.Close();
    ASSERT_EQ(line.GetPointCount(), 4u);
    EXPECT_EQ(line.GetPoints().back(), P3d(0, 0, 0));
    EXPECT_TRUE(line.IsClosed());
    line.Close();
    EXPECT_EQ(line.GetPointCount(), 4u);

    tw3dPolyLine<double> degenerate;
    degenerate.AddPoint(P3d(0, 0, 0));
    // A single point cannot be closed: 2216.
    EXPECT_EQ(CodeOf([&] { degenerate.Close(); }), 2216);
    degenerate.AddPoint(P3d(1e-11, 0, 0));
    // 1e-13 lies 9.9e-12 from 1e-11, above the repeat distance, so both are kept; Close then snaps
    // the third point onto the start and leaves the middle one as it was.
    degenerate.AddPoint(P3d(1e-13, 0, 0));
    ASSERT_EQ(degenerate.GetPointCount(), 3u);
    degenerate.Close();
    EXPECT_EQ(degenerate.GetPointCount(), 3u);
    EXPECT_EQ(degenerate.GetPoints()[1], P3d(1e-11, 0, 0));
    EXPECT_TRUE(degenerate.IsClosed());

    tw3dPolyLine<double> open;
    for (const P3d& p : {P3d(0, 0, 0), P3d(1, 0, 0), P3d(1, 1, 0)})
        open.AddPoint(p);
    // The last point is far from the start, so Close appends a copy of the start.
    open.Close();
    EXPECT_EQ(open.GetPointCount(), 4u);
    EXPECT_TRUE(open.IsClosed());

    // A float polyline ending just beside its start (closer than AddPoint's repeat distance) still
    // ends exactly at its start.
    tw3dPolyLine<float> f;
    for (const P3f& p : {P3f(0, 0, 0), P3f(1, 0, 0), P3f(1, 1, 0), P3f(1e-7f, 0, 0)})
        f.AddPoint(p);
    ASSERT_EQ(f.GetPointCount(), 4u);
    f.Close();
    EXPECT_TRUE(f.IsClosed());
    EXPECT_EQ(f.GetPointCount(), 4u);
}

// ---- contours

TEST(Contour, Continuity) {
    tw3dContour<double> contour;
    contour.AddGeometry(Line(P3d(0, 0, 0), P3d(1, 0, 0)));
    // The second line starts 1e-7 above the first one's end: the gap passes at 1e-6 and fails at
    // 1e-8 and at 0, and the contour ends at (2,0,0), so it is not closed.
    contour.AddGeometry(Line(P3d(1, 0, 1e-7), P3d(2, 0, 0)));
    EXPECT_TRUE(contour.IsContinuous(1e-6));
    EXPECT_FALSE(contour.IsContinuous(1e-8));
    EXPECT_FALSE(contour.IsContinuous(0));
    EXPECT_FALSE(contour.IsClosed());
}

TEST(Contour, EmptyContour) {
    const tw3dContour<double> empty;
    // An empty contour is not continuous even at tolerance 1; its start uses code 2229, unlike an
    // empty polyline's 2230.
    EXPECT_FALSE(empty.IsContinuous(1));
    EXPECT_EQ(empty.GetLength(), 0.0);
    EXPECT_FALSE(empty.GetBoundingBox().IsInitialized());
    EXPECT_EQ(CodeOf([&] { empty.IsClosed(); }), 2190);
    EXPECT_EQ(CodeOf([&] { empty.GetStartPoint(); }), 2229);
    EXPECT_EQ(MessageOf([&] { empty.GetEndPoint(); }), L"Empty contour doesn't have start/end points");
}

class ClosedContour : public ::testing::Test {
protected:
    // The arc's start vector (0,-1,0) and end vector (0,1,0) about center (2,1,0) join (2,0,0) to
    // (2,2,0), turning about +Z through (3,1,0). Lengths 2, pi and sqrt(8) sum to the contour
    // length, and the bulge gives box max x 3.
    void SetUp() override {
        contour.AddGeometry(Line(P3d(0, 0, 0), P3d(2, 0, 0)));
        contour.AddGeometry(
            Element(new tw3dArc<double>(P3d(2, 1, 0), P3d(0, -1, 0), P3d(0, 1, 0), P3d(0, 0, 1))));
        contour.AddGeometry(Line(P3d(2, 2, 0), P3d(0, 0, 0)));
    }
    tw3dContour<double> contour;
};

TEST_F(ClosedContour, LengthBoxAndClosedness) {
    EXPECT_TRUE(contour.IsClosed());
    EXPECT_NEAR(contour.GetLength(), 2 + kPi + std::sqrt(8.0), 1e-12);
    ExpectBox(contour.GetBoundingBox(), P3d(0, 0, 0), P3d(3, 2, 0));
    // Adding marks both caches stale.
    contour.AddGeometry(Line(P3d(0, 0, 0), P3d(0, 0, 5)));
    // The new line adds 5 to the length and lifts maxZ to 5; it ends at (0,0,5), so the contour is
    // no longer closed.
    EXPECT_NEAR(contour.GetLength(), 7 + kPi + std::sqrt(8.0), 1e-12);
    ExpectBox(contour.GetBoundingBox(), P3d(0, 0, 0), P3d(3, 2, 5));
    EXPECT_FALSE(contour.IsClosed());
}

TEST_F(ClosedContour, ReverseTurnsOrderAndElements) {
    const auto box = contour.GetBoundingBox();
    const auto& first = contour.GetElements().front();
    contour.Reverse();
    EXPECT_TRUE(contour.GetElements().back() == first);
    // The start stays at the origin because the contour is closed; the front element, the former
    // closing line, now runs from the origin to (2,2,0).
    EXPECT_EQ(contour.GetStartPoint(), P3d(0, 0, 0));
    EXPECT_EQ(contour.GetElements().front()->GetEndPoint(), P3d(2, 2, 0));
    EXPECT_TRUE(contour.IsClosed());
    EXPECT_TRUE(contour.GetElements().front().DynamicCast<tw3dLine<double>>());
    // The middle element is still the same arc, now flagged as reversed.
    const auto arc = (*std::next(contour.GetElements().begin())).DynamicCast<tw3dArc<double>>();
    ASSERT_TRUE(arc);
    EXPECT_TRUE(arc->IsReversed());
    ExpectBox(contour.GetBoundingBox(), box.GetMin(), box.GetMax(), 0);
}

TEST_F(ClosedContour, FailedReverseLeavesTheContourAsItWas) {
    struct Broken {
        const char* name;
        Element element;
    };
    // A point element throws on Reverse; a null element cannot be dereferenced.
    const Broken broken[] = {{"point", Element(new tw3dPoint<double>(P3d(0, 0, 0)))}, {"null", Element()}};
    for (const auto& b : broken) {
        SCOPED_TRACE(b.name);
        // Copies share element objects, so a half-done Reverse would also reverse the fixture's
        // arc and spoil the next iteration; the checks below confirm that both the list and the
        // elements themselves are untouched.
        tw3dContour<double> copy = contour;
        copy.AddGeometry(b.element);
        const auto before = copy.GetElements();
        EXPECT_THROW(copy.Reverse(), misc::twException);
        EXPECT_TRUE(copy.GetElements() == before);
        EXPECT_EQ(copy.GetElements().front()->GetStartPoint(), P3d(0, 0, 0));
        const auto arc = (*std::next(copy.GetElements().begin())).DynamicCast<tw3dArc<double>>();
        EXPECT_FALSE(arc->IsReversed());
        EXPECT_EQ(arc->GetStartPoint(), P3d(2, 0, 0));
    }
}

TEST_F(ClosedContour, CopiesShareElements) {
    tw3dContour<double> copy = contour;
    // The copy holds the same element objects but its own list: adding to it leaves the original
    // at 3 elements.
    EXPECT_TRUE(copy.GetElements().front() == contour.GetElements().front());
    copy.AddGeometry(Line(P3d(0, 0, 0), P3d(1, 1, 1)));
    EXPECT_EQ(contour.GetElementCount(), 3u);
}

TEST(Contour, NullElementReachesTheSharedPointerError) {
    tw3dContour<double> contour;
    contour.AddGeometry(Element());
    // The contour does not check for null elements; the error comes from dereferencing the
    // pointer.
    EXPECT_EQ(MessageOf([&] { contour.GetLength(); }), L"Accessing TW_NULL pointer");
    EXPECT_EQ(MessageOf([&] { contour.GetStartPoint(); }), L"Accessing TW_NULL pointer");
}

// ---- visitors

struct RecordingVisitor : cadcam::tw3dGeometryConstVisitor<double> {
    std::string seen;
    void Visit(const tw3dPolyLine<double>&) override { seen += "polyline "; }
    void Visit(const tw3dContour<double>&) override { seen += "contour "; }
    void Visit(const tw3dArc<double>&) override { seen += "arc "; }
    void Visit(const tw3dLine<double>&) override { seen += "line "; }
    void Visit(const tw3dPoint<double>&) override { seen += "point "; }
};

// Counts the non-const and const generic overloads separately; the mesh overloads are never
// reached, since no mesh is visited.
struct ObjectVisitor : cadcam::tw3dObjectVisitor<double> {
    int curves = 0;
    int constCurves = 0;
    void Visit(cadcam::twTMesh<double>&) override {}
    void Visit(const cadcam::twTMesh<double>&) override {}
    void Visit(tw3dGeometry<double>&) override { ++curves; }
    void Visit(const tw3dGeometry<double>&) override { ++constCurves; }
};

TEST(Visitors, EachClassDispatchesToItsOwnOperation) {
    tw3dPolyLine<double> polyline;
    tw3dContour<double> contour;
    tw3dArc<double> arc;
    tw3dLine<double> line;
    tw3dPoint<double> point;
    tw3dGeometry<double>* curves[] = {&polyline, &contour, &arc, &line, &point};
    RecordingVisitor visitor;
    ObjectVisitor objects;
    // Each curve accepts each visitor twice, once through a non-const and once through a const
    // pointer, so every name is recorded twice and the five curves split evenly between the two
    // counters.
    for (tw3dGeometry<double>* curve : curves) {
        curve->Accept(visitor);
        static_cast<const tw3dGeometry<double>*>(curve)->Accept(visitor);
        curve->Accept(objects);
        static_cast<const tw3dGeometry<double>*>(curve)->Accept(objects);
    }
    EXPECT_EQ(visitor.seen, "polyline polyline contour contour arc arc line line point point ");
    EXPECT_EQ(objects.curves, 5);
    EXPECT_EQ(objects.constCurves, 5);
}

} // namespace
