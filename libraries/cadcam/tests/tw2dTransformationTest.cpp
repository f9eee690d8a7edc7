/*
 * Tests TransformContour, which maps contours through 3 by 3 matrices, and IsCounterClockwise and
 * OrientContour, which judge and set a contour's direction. The arc cases are traced by hand from
 * the matrices below, which act on a point as row times column with the translation in the third
 * column. Orientation results are checked through the signed area of the polygonized contour,
 * where counterclockwise gives a positive area. Contours that orientation changes are deep copies,
 * because OrientContour edits its argument in place.
 */
#include "cadcam/tw2dTransformation.h"
#include "cadcam/tw2dOrientation.h"
#include "cadcam/tw2dPolygonizer.h"
#include "cadcam/twMatrix.h"
#include "tw2dTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

using cadcam::tw2dArc;
using cadcam::tw2dContour;
using cadcam::tw2dMatrix;
using namespace tw2dtest;

tw2dMatrix<double> Rows(std::array<double, 9> values) {
    return tw2dMatrix<double>(values);
}

// {0, -1, 0, 1, 0, 0, ...} maps (x, y) to (-y, x), so the center {1, 0} of the first arc case goes
// to {0, 1}.
const tw2dMatrix<double> kRotate90 = Rows({0, -1, 0, 1, 0, 0, 0, 0, 1});
// kMirrorX negates x; kScaleX2 doubles x only, which no arc can follow.
const tw2dMatrix<double> kMirrorX = Rows({-1, 0, 0, 0, 1, 0, 0, 0, 1});
const tw2dMatrix<double> kScaleX2 = Rows({2, 0, 0, 0, 1, 0, 0, 0, 1});

const tw2dArc<double>& OnlyArc(const tw2dContour<double>& contour) {
    EXPECT_EQ(contour.GetElementCount(), 1u);
    // dynamic_cast to a reference throws std::bad_cast when the element is not an arc.
    return dynamic_cast<const tw2dArc<double>&>(*contour.GetElements().front());
}

// When reversed is set, Reverse is called on the arc before it is added.
tw2dContour<double> OneArc(P center, double radius, double start, double sweep, bool reversed = false) {
    tw2dContour<double> contour;
    auto arc = misc::twAutoPointer<tw2dArc<double>>(new tw2dArc<double>(center, radius, start, sweep));
    if (reversed)
        arc->Reverse();
    contour.AddGeometry(arc);
    return contour;
}

// The new fields describe the expected arc by its traversal, with start and sweep signed in the
// direction it is walked.
struct ArcMapCase {
    const char* what;
    tw2dMatrix<double> matrix;
    P center;
    double radius, start, sweep;
    bool reversed;
    P newCenter;
    double newRadius, newStart, newSweep;
    P newStartPoint, newEndPoint;
};

TEST(tw2dTransformation, ArcsUnderCircleKeepingMaps) {
    // The mirror turns the counterclockwise quarter from {1, 0} to {0, 1} into a clockwise one
    // starting at 180 with sweep -90. The reversed case walks from 90 to 30 degrees, so it comes
    // back as start 90 and sweep -60. Scaling by 3 with offset {1, -2} moves center {1, 1} to {4,
    // 1} and radius 1 to 3.
    const ArcMapCase cases[] = {
        {"rotation by 90", kRotate90, {1, 0}, 1, 0, 90, false, {0, 1}, 1, 90, 90, {0, 2}, {-1, 1}},
        {"mirror flips the sweep", kMirrorX, {0, 0}, 1, 0, 90, false, {0, 0}, 1, 180, -90, {-1, 0}, {0, 1}},
        {"mirror of a clockwise arc",
         kMirrorX,
         {0, 0},
         1,
         90,
         -90,
         false,
         {0, 0},
         1,
         90,
         90,
         {0, 1},
         {-1, 0}},
        {"reversed arc by its traversal",
         tw2dMatrix<double>(),
         {0, 0},
         1,
         30,
         60,
         true,
         {0, 0},
         1,
         90,
         -60,
         {std::cos(90 * cadcam::kDegreeToRadian), 1},
         {std::cos(30 * cadcam::kDegreeToRadian), std::sin(30 * cadcam::kDegreeToRadian)}},
        {"uniform scaling and translation",
         Rows({3, 0, 1, 0, 3, -2, 0, 0, 1}),
         {1, 1},
         1,
         0,
         180,
         false,
         {4, 1},
         3,
         0,
         180,
         {7, 1},
         {1, 1}},
    };
    for (const ArcMapCase& c : cases) {
        SCOPED_TRACE(c.what);
        const tw2dContour<double> mapped =
            cadcam::TransformContour(OneArc(c.center, c.radius, c.start, c.sweep, c.reversed), c.matrix);
        const tw2dArc<double>& arc = OnlyArc(mapped);
        ExpectPointNear(arc.GetCenter(), c.newCenter);
        EXPECT_NEAR(arc.GetRadius(), c.newRadius, 1e-12);
        EXPECT_NEAR(arc.GetStartAngle(), c.newStart, 1e-12);
        // The sweep is compared exactly, while angles and points allow for rounding.
        EXPECT_EQ(arc.GetSweepAngle(), c.newSweep);
        // Every mapped arc comes back unreversed, with its direction carried by the sign of its
        // sweep.
        EXPECT_FALSE(arc.IsReversed());
        // The reversed case's expected start uses the computed cosine of 90 degrees, which is not
        // exactly 0 in double.
        ExpectPointNear(arc.GetStartPoint(), c.newStartPoint, 1e-15);
        ExpectPointNear(arc.GetEndPoint(), c.newEndPoint, 1e-15);
    }
}

TEST(tw2dTransformation, NonUniformScalingOfAnArcThrows) {
    // Doubling x sends the quarter arc's ends {1, 0} and {0, 1} to {2, 0} and {0, 1}, at distances
    // 2 and 1 from the mapped center, so building the new arc throws.
    EXPECT_EQ(ThrownMessage([] {
                  cadcam::TransformContour(OneArc({0, 0}, 1, 0, 90), kScaleX2);
              }),
              "cadcam::tw2dArc<double>::tw2dArc: Arc end points are in conflict with other data.");
    // Lines map point by point: {1, 1} becomes {2, 1} and {2, 0} becomes {4, 0}.
    const tw2dContour<double> lines =
        cadcam::TransformContour(LinesThrough({{0, 0}, {1, 1}, {2, 0}}), kScaleX2);
    ASSERT_EQ(lines.GetElementCount(), 2u);
    EXPECT_EQ(lines.GetEndPoint(), (P{4, 0}));
    EXPECT_EQ(lines.GetElements().front()->GetEndPoint(), (P{2, 1}));
}

TEST(tw2dTransformation, PolyLinesAndNestedContours) {
    tw2dContour<double> source;
    source.AddGeometry(Element(new cadcam::tw2dPolyLine<double>(PolyLine({{0, 0}, {1, 0}, {2, 0}}))));
    const auto nested =
        misc::twAutoPointer<tw2dContour<double>>(new tw2dContour<double>(LinesThrough({{2, 0}, {2, 2}})));
    source.AddGeometry(nested);
    const tw2dContour<double> mapped = cadcam::TransformContour(source, cadcam::TranslationMatrix2d({1, 1}));
    ASSERT_EQ(mapped.GetElementCount(), 2u);
    const auto polyline = mapped.GetElements().front().DynamicCast<cadcam::tw2dPolyLine<double>>();
    ASSERT_TRUE(polyline);
    EXPECT_EQ(polyline->GetPoints(), (std::vector<P>{{1, 1}, {2, 1}, {3, 1}}));
    const auto mappedNested = mapped.GetElements().back().DynamicCast<tw2dContour<double>>();
    ASSERT_TRUE(mappedNested);
    // A nested plain contour is rebuilt as a plain contour, not a closed one.
    EXPECT_FALSE(mapped.GetElements().back().DynamicCast<cadcam::tw2dClosedContour<double>>());
    // The mapped elements are new objects, not shared with the source.
    EXPECT_NE(mappedNested->GetElements().front().Get(), nested->GetElements().front().Get());
    EXPECT_EQ(mappedNested->GetEndPoint(), (P{3, 3}));
    // The source is unchanged.
    EXPECT_EQ(nested->GetEndPoint(), (P{2, 2}));
}

TEST(tw2dTransformation, UnsupportedElements) {
    EXPECT_TRUE(cadcam::TransformContour(tw2dContour<double>(), kRotate90).IsEmpty());
    tw2dContour<double> onePoint;
    onePoint.AddGeometry(Element(new cadcam::tw2dPolyLine<double>(PolyLine({{1, 1}}))));
    // A one-point polyline is refused with the same message as a point element and a nested closed
    // contour.
    EXPECT_EQ(ThrownMessage([&] { cadcam::TransformContour(onePoint, kRotate90); }), "Not implemented");
    tw2dContour<double> withPoint;
    withPoint.AddGeometry(Element(new cadcam::tw2dPoint<double>(P{1, 1})));
    EXPECT_EQ(ThrownMessage([&] { cadcam::TransformContour(withPoint, kRotate90); }), "Not implemented");
    tw2dContour<double> withClosed;
    withClosed.AddGeometry(
        Element(new cadcam::tw2dClosedContour<double>(LinesThrough({{0, 0}, {1, 0}, {0, 0}}))));
    EXPECT_EQ(ThrownMessage([&] { cadcam::TransformContour(withClosed, kRotate90); }), "Not implemented");
    // A closed contour itself is transformed element by element.
    const cadcam::tw2dClosedContour<double> closed(LinesThrough({{0, 0}, {1, 0}, {0, 0}}));
    EXPECT_EQ(cadcam::TransformContour(closed, kRotate90).GetElementCount(), 2u);
}

// The 0.01 tolerance only affects arcs, so a contour of lines gives its exact area, as the
// square's 4 shows.
double PolygonArea(const tw2dContour<double>& contour) {
    cadcam::tw2dPolyLine<double> polyline;
    cadcam::Polygonize(contour, polyline, 0.01);
    return polyline.GetSignedArea();
}

TEST(tw2dOrientation, Square) {
    const tw2dContour<double> square = LinesThrough({{0, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}});
    EXPECT_DOUBLE_EQ(PolygonArea(square), 4);
    EXPECT_TRUE(cadcam::IsCounterClockwise(square));
    tw2dContour<double> same = cadcam::DeepCopyContour(square);
    // false asks for counterclockwise; the square already is, so its start and first element stay
    // the same.
    cadcam::OrientContour(same, false);
    EXPECT_EQ(same.GetStartPoint(), (P{0, 0}));
    EXPECT_EQ(same.GetElements().front()->GetEndPoint(), (P{2, 0}));
    tw2dContour<double> clockwise = cadcam::DeepCopyContour(square);
    // Clockwise keeps the start {0, 0} but walks the elements in reverse order, each one reversed,
    // so the starts run {0, 0}, {0, 2}, {2, 2}, {2, 0}.
    cadcam::OrientContour(clockwise, true);
    std::vector<P> starts;
    for (const auto& e : clockwise.GetElements())
        starts.push_back(e->GetStartPoint());
    EXPECT_EQ(starts, (std::vector<P>{{0, 0}, {0, 2}, {2, 2}, {2, 0}}));
    EXPECT_FALSE(cadcam::IsCounterClockwise(clockwise));
}

TEST(tw2dOrientation, OrientingGivesPositiveArea) {
    // The list holds a concave polygon, a clockwise full circle, a counterclockwise circle made
    // clockwise by Reverse, and a half disc that mixes a line with an arc.
    const std::vector<tw2dContour<double>> contours = {
        LinesThrough({{0, 0}, {0, 3}, {1, 1}, {3, 0}, {0, 0}}),
        OneArc({2, 2}, 1, 0, -360),
        OneArc({0, 0}, 5, 45, 360, true),
        [] {
            tw2dContour<double> c = LinesThrough({{1, 0}, {-1, 0}});
            c.AddGeometry(Arc({0, 0}, 1, 180, -180));
            return c;
        }(),
    };
    for (std::size_t i = 0; i < contours.size(); ++i) {
        SCOPED_TRACE(i);
        // contours is const, so each one is deep-copied before OrientContour edits it.
        tw2dContour<double> contour = cadcam::DeepCopyContour(contours[i]);
        cadcam::OrientContour(contour, false);
        EXPECT_GT(PolygonArea(contour), 0);
        // Orienting an already oriented contour the other way must flip the sign of its area.
        cadcam::OrientContour(contour, true);
        EXPECT_LT(PolygonArea(contour), 0);
    }
}

TEST(tw2dOrientation, ClockwiseCircleBecomesReversed) {
    tw2dContour<double> circle = OneArc({0, 0}, 1, 0, -360);
    EXPECT_FALSE(cadcam::IsCounterClockwise(circle));
    // The single arc is reversed in place: the flag is set and the reported sweep turns from -360
    // to 360.
    cadcam::OrientContour(circle, false);
    const tw2dArc<double>& arc = OnlyArc(circle);
    EXPECT_TRUE(arc.IsReversed());
    EXPECT_EQ(arc.GetSweepAngle(), 360);
}

TEST(tw2dOrientation, DegenerateAndOpenContours) {
    // Going out and back along one line encloses no area, and that counts as counterclockwise.
    EXPECT_TRUE(cadcam::IsCounterClockwise(LinesThrough({{0, 0}, {1, 0}, {0, 0}})));
    // The end {1e-13, 0} misses the start {0, 0} by only 1e-13, yet orientation already treats the
    // contour as open.
    tw2dContour<double> open = LinesThrough({{0, 0}, {1, 0}, {1, 1}, {1e-13, 0}});
    EXPECT_EQ(ThrownMessage([&] { cadcam::OrientContour(open, true); }), "Can't orient open contour.");
    tw2dContour<double> empty;
    // An empty contour is refused too, here checked by the error code the thrown exception
    // carries.
    EXPECT_EQ(CodeOf([&] { cadcam::OrientContour(empty, true); }), 2190);
    // A contour holding a point cannot be reversed, and stays as it was.
    tw2dContour<double> withPoint = LinesThrough({{0, 0}, {0, 1}, {1, 1}});
    withPoint.AddGeometry(Element(new cadcam::tw2dPoint<double>(P{1, 1})));
    withPoint.AddGeometry(Line({1, 1}, {0, 0}));
    // Orientation stops at the point element, and the first line is checked to confirm it was not
    // left reversed.
    EXPECT_EQ(ThrownMessage([&] { cadcam::OrientContour(withPoint, false); }), "Not implemented");
    EXPECT_EQ(withPoint.GetElements().front()->GetEndPoint(), (P{0, 1}));
}

} // namespace
