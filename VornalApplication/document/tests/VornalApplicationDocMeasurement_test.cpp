/*
 * Checks the document's measurement contour and plane. A new document starts with a 20-by-20
 * square in z = 0 on a +z plane that the result shares, and the move, scale, arrow and levelling
 * handlers change that square about the plane point. The fixture queues Cancel answers, resets the
 * document, reads the single contour's line starts as corners and filters the levelling handler's
 * traces, so each test compares exact coordinates and messages.
 */
#include "EditFixture.h"

#include "cadcam/tw3dGeometry.h"
#include "misc/twTrace.h"

#include <gmock/gmock.h>

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

using Point = cadcam::twTPoint3d<double>;

// The view's keys.
constexpr float Plus[3] = {0, 0, 1};
// Moves one unit along x per call to TransformMeasurementContour: five calls take the square to
// -5..15 and the plane point to (5, 0, 0).
constexpr float Six[3] = {1, 0, 0};
// Scales x by 1.1 about the plane point and y and z by 1, so -10..10 becomes -11..11.
constexpr float Seven[3] = {1.1f, 1, 1};
constexpr float Nine[3] = {0.9f, 1, 1};
// Turns the plane 2 degrees about y, tipping the normal from +z toward +x; LeftArrow turns it
// back.
constexpr float RightArrow[3] = {0, 1, 0};
constexpr float LeftArrow[3] = {0, -1, 0};

class MeasurementTest : public EditFixture {
protected:
    // Four Cancel answers cover the message boxes that failing handlers show; OnNewDocument sets
    // up the initial square and plane.
    MeasurementTest() {
        Answers(std::vector<platform::Answer>(4, platform::Answer::Cancel));
        doc.OnNewDocument();
    }

    Vornal::vnPlaneDef& Plane() { return *doc.GetMeasurementDefinition()->GetPlane(); }
    // The start points of the constrain contour's elements, in order.
    std::vector<Point> Corners() {
        // Expects one contour made of lines only; the start points of a closed four-line contour
        // are its corners.
        const Vornal::vnContourListPointer contours = doc.GetMeasurementDefinition()->GetContours();
        EXPECT_EQ(contours->size(), 1u);
        const auto& contour = dynamic_cast<const cadcam::tw3dContour<double>&>(*contours->front());
        std::vector<Point> corners;
        for (const auto& element : contour.GetElements()) {
            EXPECT_NE(dynamic_cast<const cadcam::tw3dLine<double>*>(element.Get()), nullptr);
            corners.push_back(element->GetStartPoint());
        }
        return corners;
    }
    static void ExpectNear(const Point& actual, const Point& expected, double tolerance = 1e-5) {
        EXPECT_NEAR(actual.x, expected.x, tolerance);
        EXPECT_NEAR(actual.y, expected.y, tolerance);
        EXPECT_NEAR(actual.z, expected.z, tolerance);
    }
    // Corners come in the contour's own order: (maxX, minY), (minX, minY), (minX, maxY), (maxX,
    // maxY).
    void ExpectSquare(double minX, double maxX, double minY, double maxY, double z) {
        const std::vector<Point> corners = Corners();
        ASSERT_EQ(corners.size(), 4u);
        ExpectNear(corners[0], {maxX, minY, z});
        ExpectNear(corners[1], {minX, minY, z});
        ExpectNear(corners[2], {minX, maxY, z});
        ExpectNear(corners[3], {maxX, maxY, z});
    }
    // Keeps the SetInitialContourToZ trace lines, each cut after its first tab and space, which is
    // what the +2 skips.
    static std::vector<std::string> MeasurementTraces(const misc::twTraceCapture& trace) {
        std::vector<std::string> lines;
        for (const std::string& line : trace.Lines())
            if (line.find("SetInitialContourToZ") != std::string::npos)
                lines.push_back(line.substr(line.find("\t ") + 2));
        return lines;
    }
};

} // namespace

TEST_F(MeasurementTest, InitialStateIsTheSquareInZZeroSharedWithTheResult) {
    ExpectSquare(-10, 10, -10, 10, 0);
    EXPECT_EQ(Plane().GetNormal(), cadcam::twTPoint3d<float>(0, 0, 1));
    // Pointer equality: the result holds the definition's plane object itself, so moving one moves
    // the other.
    EXPECT_TRUE(doc.GetMeasurementResult()->GetPlane() == doc.GetMeasurementDefinition()->GetPlane());
    EXPECT_THAT(*doc.GetMeasurementResult()->GetContours(), IsEmpty());
    EXPECT_EQ(doc.GetPositionInList(), -1);
    EXPECT_EQ(doc.GetPositionInContour(), -1);
}

TEST_F(MeasurementTest, KeyFiveOnAnUpwardNormalOnlyTraces) {
    misc::twTraceCapture trace;
    doc.SetInitialContourToZ();
    EXPECT_THAT(MeasurementTraces(trace), ElementsAre("SetInitialContourToZ() : rotation angle is zero\n"));
    ExpectSquare(-10, 10, -10, 10, 0);
}

TEST_F(MeasurementTest, ArrowTurnsTwoDegreesAboutThePlanePointAndBack) {
    doc.OnMeasurementArrowKey(RightArrow);
    const cadcam::twTPoint3d<float> n = Plane().GetNormal();
    EXPECT_NEAR(n.x, 0.0348995f, 1e-6f);
    EXPECT_EQ(n.y, 0.0f);
    EXPECT_NEAR(n.z, 0.9993908f, 1e-6f);
    // A 2-degree turn about y through the origin maps (10, -10, 0) to (10 cos 2°, -10, -10 sin
    // 2°), with the same sine and cosine the normal shows.
    const double c = std::cos(2.0 * M_PI / 180.0);
    const double s = std::sin(2.0 * M_PI / 180.0);
    ExpectNear(Corners()[0], {10 * c, -10, -10 * s});
    ExpectNear(Corners()[2], {-10 * c, 10, 10 * s});

    doc.OnMeasurementArrowKey(LeftArrow);
    ExpectSquare(-10, 10, -10, 10, 0);
    EXPECT_NEAR(Plane().GetNormal().z, 1.0f, 1e-6f);
    EXPECT_EQ(Plane().GetNormal().x, 0.0f);
}

TEST_F(MeasurementTest, KeyFiveOnADownwardNormalTurnsHalfAboutX) {
    for (int k = 0; k < 3; ++k)
        doc.TransformMeasurementContour(Plus);
    Plane().SetNormal(0.0f, 0.0f, -1.0f);
    misc::twTraceCapture trace;
    doc.SetInitialContourToZ();

    EXPECT_THAT(MeasurementTraces(trace),
                ElementsAre("SetInitialContourToZ() : rotation axis (0 / -0 / 0) angle = 180\n",
                            "SetInitialContourToZ() : rotation axis is zero\n"));
    EXPECT_EQ(Plane().GetNormal(), cadcam::twTPoint3d<float>(0, 0, 1));
    EXPECT_EQ(Plane().GetPoint(), cadcam::twTPoint3d<float>(0, 0, 3));
    // The corner at p + (10, -10, 0) goes to p + (10, 10, 0).
    ExpectNear(Corners()[0], {10, 10, 3});
    // A half turn about x through (0, 0, 3) flips y and keeps x and z, so (-10, -10, 3) goes to
    // (-10, 10, 3).
    ExpectNear(Corners()[1], {-10, 10, 3});
}

TEST_F(MeasurementTest, ScalingIsAboutThePlanePoint) {
    doc.OnMeasurementKey(Seven);
    ExpectSquare(-11, 11, -10, 10, 0);
    doc.OnMeasurementKey(Nine);
    // 1.1 x 0.9 is not 1.
    ExpectSquare(-9.9, 9.9, -10, 10, 0);

    doc.OnNewDocument();
    for (int k = 0; k < 5; ++k)
        doc.TransformMeasurementContour(Six);
    ExpectSquare(-5, 15, -10, 10, 0);
    doc.OnMeasurementKey(Seven);
    // About x = 5, a factor of 1.1 maps 15 to 5 + 10 × 1.1 = 16 and -5 to 5 - 11 = -6.
    ExpectNear(Corners()[0], {16, -10, 0});
    ExpectNear(Corners()[1], {-6, -10, 0});
    EXPECT_EQ(Plane().GetPoint(), cadcam::twTPoint3d<float>(5, 0, 0));
}

TEST_F(MeasurementTest, MovesLiftThePlaneAndTheSquare) {
    for (int k = 0; k < 3; ++k)
        doc.TransformMeasurementContour(Plus);
    EXPECT_EQ(Plane().GetPoint(), cadcam::twTPoint3d<float>(0, 0, 3));
    EXPECT_EQ(Plane().GetNormal(), cadcam::twTPoint3d<float>(0, 0, 1));
    EXPECT_EQ(doc.GetMeasurementResult()->GetPlane()->GetPoint(), cadcam::twTPoint3d<float>(0, 0, 3));
    ExpectSquare(-10, 10, -10, 10, 3);

    // A 1e-6 step along x leaves x at exactly zero; -3 along z brings the point back to the
    // origin.
    const float tiny[3] = {1e-6f, 0, -3.0f};
    doc.TransformMeasurementContour(tiny);
    EXPECT_EQ(Plane().GetPoint().x, 0.0f);
    EXPECT_EQ(Plane().GetPoint().z, 0.0f);
}

TEST_F(MeasurementTest, FailuresAreReportedAndEarlierStepsStay) {
    doc.TransformMeasurementContour(Six);
    Plane().SetNormal(0.0f, 0.0f, 0.0f);
    doc.OnMeasurementArrowKey(RightArrow);
    EXPECT_THAT(Shown(), ElementsAre(HasSubstr("Can't normalize null vector.")));
    // Moved to the origin before the normal was found to be zero.
    ExpectSquare(-10, 10, -10, 10, 0);
    EXPECT_EQ(Plane().GetPoint(), cadcam::twTPoint3d<float>(0, 0, 0));

    Answers({platform::Answer::Cancel, platform::Answer::Cancel});
    doc.SetInitialContourToZ();
    // With the definition reset, the key handler's null access is shown as a message too.
    doc.m_measurementDefinition.Reset();
    doc.OnMeasurementKey(Seven);
    EXPECT_THAT(Shown(), ElementsAre(HasSubstr("Can't normalize null vector."),
                                     HasSubstr("Accessing TW_NULL pointer")));
}
