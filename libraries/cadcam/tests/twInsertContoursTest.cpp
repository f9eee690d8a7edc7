/*
 * Checks the insert contour builders: circle, rounded or sharp diamond, and drill. Each case
 * builds a contour and compares its corners, element count, arcs and bounding box with hand-worked
 * values. Corners takes each element's start point, so a closed contour gives every vertex once. A
 * parameterised suite checks that every bad argument is refused with exactly one error code. The
 * last test checks that TransformClosedContour rotates a contour and then moves it.
 */
#include "cadcam/twInsertContours.h"
#include "cadcam/twcadcamException.h"
#include "twToolTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace {

using namespace cadcam;
using namespace tooltest;
using measures::twAngleDegree;

// Only start points are taken, because on a closed chain each element's end point is the next
// element's start point.
Points Corners(const tw2dContour<double>& contour) {
    Points points;
    for (const auto& element : contour.GetElements())
        points.push_back(element->GetStartPoint());
    return points;
}

// Besides continuity, the end point has to meet the start point, so the chain really closes.
void ExpectClosedChain(const tw2dContour<double>& contour) {
    EXPECT_TRUE(contour.IsContinuous(1e-9));
    ExpectPointsNear({contour.GetEndPoint()}, {contour.GetStartPoint()}, 1e-9);
}

// A diameter of 8 gives centre (4,4) and radius 4, so the full circle just touches both axes and
// spans 0..8.
TEST(MakeCircularToolContour, CircleTouchesBothAxes) {
    const tw2dClosedContour<double> contour = MakeCircularToolContour(8);
    ASSERT_EQ(contour.GetElementCount(), 1u);
    const auto* arc = dynamic_cast<const tw2dArc<double>*>(contour.GetElements().front().Get());
    ASSERT_NE(arc, nullptr);
    EXPECT_EQ(arc->GetCenter(), (P{4, 4}));
    EXPECT_EQ(arc->GetRadius(), 4);
    EXPECT_EQ(arc->GetStoredSweepAngle(), 360);
    const tw2dBoundingBox<double> box = contour.GetBoundingBox();
    EXPECT_NEAR(box.minX, 0, 1e-12);
    EXPECT_NEAR(box.minY, 0, 1e-12);
    EXPECT_NEAR(box.maxX, 8, 1e-12);
    EXPECT_NEAR(box.maxY, 8, 1e-12);
}

TEST(MakeDiamondToolContour, SharpSquareWithTheNoseAtTheOrigin) {
    const tw2dClosedContour<double> contour =
        MakeDiamondToolContour(0, 10, twAngleDegree<double>(90), twAngleDegree<double>(0), 0, 0);
    ASSERT_EQ(contour.GetElementCount(), 4u);
    ExpectPointsNear(Corners(contour), {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 1e-9);
    ExpectClosedChain(contour);
}

// Nose radii within about 1e-13 below zero count as zero and give the sharp four-line contour,
// while -1e-11 in the error cases is refused with 2219.
TEST(MakeDiamondToolContour, TinyNegativeNoseRadiusIsSharp) {
    const tw2dClosedContour<double> contour =
        MakeDiamondToolContour(-1e-13, 10, twAngleDegree<double>(90), twAngleDegree<double>(0), 0, 0);
    EXPECT_EQ(contour.GetElementCount(), 4u);
}

// The 90 degree mount turns the square about its nose, so (10,0) goes to (0,10) and (10,10) goes
// to (-10,10). The offset (3,4) then gives (3,14) and (-7,14).
TEST(MakeDiamondToolContour, MountAngleAndTranslationPlaceTheInsert) {
    const tw2dClosedContour<double> contour =
        MakeDiamondToolContour(0, 10, twAngleDegree<double>(90), twAngleDegree<double>(90), 3, 4);
    ExpectPointsNear(Corners(contour), {{3, 4}, {3, 14}, {-7, 14}, {-7, 4}}, 1e-9);
}

// Each corner gets an arc of radius 1, so there are 4 lines plus 4 arcs. The outline moves out by
// 1 on every side, which takes the box from 0..10 to -1..11.
TEST(MakeDiamondToolContour, RoundedNoseGrowsTheRhombusOutward) {
    const tw2dClosedContour<double> contour =
        MakeDiamondToolContour(1, 10, twAngleDegree<double>(90), twAngleDegree<double>(0), 0, 0);
    ASSERT_EQ(contour.GetElementCount(), 8u);
    ExpectClosedChain(contour);
    const tw2dBoundingBox<double> box = contour.GetBoundingBox();
    EXPECT_NEAR(box.minX, -1, 1e-9);
    EXPECT_NEAR(box.minY, -1, 1e-9);
    EXPECT_NEAR(box.maxX, 11, 1e-9);
    EXPECT_NEAR(box.maxY, 11, 1e-9);
    // The first element is the nose arc about the origin.
    const auto* nose = dynamic_cast<const tw2dArc<double>*>(contour.GetElements().front().Get());
    ASSERT_NE(nose, nullptr);
    EXPECT_NEAR(nose->GetCenter().x, 0, 1e-12);
    EXPECT_NEAR(nose->GetCenter().y, 0, 1e-12);
    EXPECT_NEAR(std::abs(nose->GetSweepAngle()), 90, 1e-9);
}

// For a 60 degree nose, the first edge runs along +x and the last corner lies on the 60 degree ray
// from the nose.
TEST(MakeDiamondToolContour, SixtyDegreeNoseHasItsOtherEdgeAtTheNoseAngle) {
    const tw2dClosedContour<double> contour =
        MakeDiamondToolContour(0, 10, twAngleDegree<double>(60), twAngleDegree<double>(0), 0, 0);
    const Points corners = Corners(contour);
    ASSERT_EQ(corners.size(), 4u);
    EXPECT_NEAR(corners[1].y, 0, 1e-9);
    EXPECT_GT(corners[1].x, 0);
    EXPECT_NEAR(std::atan2(corners[3].y, corners[3].x) * 180 / M_PI, 60, 1e-9);
}

// For radius 1 and a 90 degree point, the cone rises 1 from the tip (1,0) to (2,1) and (0,1). The
// body then continues to length 1.1. With length 1 the point would use up the whole length, which
// is why that case is refused with 2225.
TEST(MakeDrillToolContour, PointAndBody) {
    const tw2dClosedContour<double> contour = MakeDrillToolContour(1, 1.1, twAngleDegree<double>(90));
    ASSERT_EQ(contour.GetElementCount(), 5u);
    ExpectPointsNear(Corners(contour), {{1, 0}, {2, 1}, {2, 1.1}, {0, 1.1}, {0, 1}}, 1e-12);
    ExpectClosedChain(contour);
}

// name becomes the test's name, build must throw, and code is the one error code that is expected.
struct InsertErrorCase {
    const char* name;
    std::function<void()> build;
    int code;
};

class InsertErrors : public ::testing::TestWithParam<InsertErrorCase> {};

TEST_P(InsertErrors, AreRefusedBeforeAnythingIsBuilt) {
    // Catch collects the codes thrown. A list that equals exactly one code also rules out extra or
    // missing errors.
    EXPECT_EQ(Catch(GetParam().build).codes, std::vector<int>{GetParam().code});
}

twAngleDegree<double> Deg(double value) {
    return twAngleDegree<double>(value);
}

// The last argument turns each case's name into the printed test name.
INSTANTIATE_TEST_SUITE_P(
    Cases, InsertErrors,
    ::testing::Values(
        InsertErrorCase{"CircleTooSmall", [] { MakeCircularToolContour(1e-12); }, 2217},
        InsertErrorCase{"CircleNegative", [] { MakeCircularToolContour(-3); }, 2217},
        InsertErrorCase{"DiamondNoseRadius",
                        [] { MakeDiamondToolContour(-1e-11, 10, Deg(80), Deg(0), 0, 0); }, 2219},
        InsertErrorCase{"DiamondDiameter", [] { MakeDiamondToolContour(0.4, 0, Deg(80), Deg(0), 0, 0); },
                        2220},
        InsertErrorCase{"DiamondNoseAngleZero", [] { MakeDiamondToolContour(0.4, 10, Deg(0), Deg(0), 0, 0); },
                        2221},
        InsertErrorCase{"DiamondNoseAngleFlat",
                        [] { MakeDiamondToolContour(0.4, 10, Deg(180), Deg(0), 0, 0); }, 2221},
        InsertErrorCase{"DrillRadius", [] { MakeDrillToolContour(0, 5, Deg(118)); }, 2222},
        InsertErrorCase{"DrillLength", [] { MakeDrillToolContour(1, -5, Deg(118)); }, 2223},
        InsertErrorCase{"DrillAngle", [] { MakeDrillToolContour(1, 5, Deg(180)); }, 2224},
        InsertErrorCase{"DrillTooShortForItsPoint", [] { MakeDrillToolContour(1, 1, Deg(90)); }, 2225}),
    [](const auto& info) { return std::string(info.param.name); });

// A 90 degree turn about the origin and a move by (10,20) take (1,0) to (10,21), (2,0) to (10,22)
// and (2,1) to (9,22). Only three corners remain because the closing point repeats the first.
TEST(TransformClosedContour, RotatesAboutTheOriginThenMoves) {
    tw2dClosedContour<double> contour(LineContour({{1, 0}, {2, 0}, {2, 1}, {1, 0}}));
    TransformClosedContour(contour, 90, 10, 20);
    ExpectPointsNear(Corners(contour), {{10, 21}, {10, 22}, {9, 22}}, 1e-12);
}

} // namespace
