/*
 * Tests InfoBox's text, layout and geometry. Point and line descriptions are built as
 * ';'-separated text and split into lines. Box sizes follow from the line count and the longest
 * line. Clamping moves a box back into a 400 by 300 viewport. Also tested are the leader
 * direction's fallbacks for degenerate input and the scaling of float colours to bytes.
 */
#include "view/InfoBox.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Point = InfoBox::Point;

// Viewport as x, y, width, height, shared by the layout and clamping tests.
const std::array<int, 4> Window = {0, 0, 400, 300};

// The deviation 0.126 shows as 0.13 after rounding to two decimals, and the operation ID -1 shows
// with its sign.
PickedPointInfo SomePoint() {
    PickedPointInfo point;
    point.position = {12.5f, -3.25f, 0.0f};
    point.normal = {0.0f, 0.0f, 1.0f};
    point.deviation = 0.126f;
    point.process = Vornal::vnProcessID(2);
    point.operation = Vornal::vnOperationID(-1);
    point.move = Vornal::vnMoveID(17);
    point.time = 4.0f;
    return point;
}

// Time 123.456 rounds to 123.46 in the text.
PickedLineInfo SomeLine() {
    PickedLineInfo line;
    line.start = {-10.0f, 10.0f, 5.0f};
    line.end = {10.0f, 10.0f, 5.0f};
    line.process = Vornal::vnProcessID(0);
    line.time = 123.456f;
    return line;
}

// Counts characters, which is what the box width is measured in.
std::size_t Longest(const std::vector<misc::twstring>& lines) {
    std::size_t longest = 0;
    for (const auto& line : lines) {
        longest = std::max(longest, line.size());
    }
    return longest;
}

// Each line ends with ';'; the labels are padded to one width so that the values line up.
TEST(InfoBoxText, PointAndLineTextsStandLineByLineWithTwoDecimals) {
    EXPECT_EQ(InfoBox::PointText(0, SomePoint()), misc::twstring(L"Punkt # 0;"
                                                                 L"Position      :  12.50/-3.25/0.00 [mm];"
                                                                 L"Normale       :  0.00/0.00/1.00 [mm];"
                                                                 L"Abweichung    :  0.13 [mm];"
                                                                 L"Time          :  4.00 ;"
                                                                 L"Prozess ID    :  2 ;"
                                                                 L"Operation ID  :  -1 ;"
                                                                 L"Move ID       :  17 ;"));
    EXPECT_EQ(InfoBox::LineText(3, SomeLine()), misc::twstring(L"Linie # 3;"
                                                               L"Start         :  -10.00/10.00/5.00 [mm];"
                                                               L"End           :  10.00/10.00/5.00 [mm];"
                                                               L"Time          :  123.46 ;"
                                                               L"Prozess ID    :  0 ;"));
}

// A value that shows as zero shows no sign, whether it is -0 or rounds to zero from below; one that
// shows as a number below zero keeps it.
TEST(InfoBoxText, ValuesThatShowAsZeroShowNoSign) {
    // -0.004 rounds to 0.00 and loses its sign, while -0.006 rounds to -0.01 and keeps it.
    const struct {
        float deviation;
        const wchar_t* shown;
    } cases[] = {
        {-0.0f, L"0.00"}, {-0.004f, L"0.00"}, {0.0f, L"0.00"}, {-0.006f, L"-0.01"}, {-2.0f, L"-2.00"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.deviation);
        PickedPointInfo point = SomePoint();
        point.deviation = c.deviation;
        // Both -0 and -0.001 must show as 0.00 in the position line.
        point.position = {-0.0f, -0.001f, 0.0f};
        const std::vector<misc::twstring> lines = InfoBox::Lines(InfoBox::PointText(0, point));
        // Stops the case before lines[3] is indexed on a short list.
        ASSERT_GE(lines.size(), 4u);
        EXPECT_EQ(lines[1], L"Position      :  0.00/0.00/0.00 [mm]");
        EXPECT_EQ(lines[3], misc::twstring(L"Abweichung    :  ") + c.shown + L" [mm]");
    }
}

// Lines splits at ';' and drops empty pieces, so leading, trailing or doubled separators and an
// empty string add no lines.
TEST(InfoBoxText, LinesLeaveOutEmptyParts) {
    using Lines = std::vector<misc::twstring>;
    EXPECT_EQ(InfoBox::Lines(L"a;;bc;"), (Lines{L"a", L"bc"}));
    EXPECT_EQ(InfoBox::Lines(L";x"), (Lines{L"x"}));
    EXPECT_EQ(InfoBox::Lines(L""), Lines{});
    EXPECT_EQ(InfoBox::Lines(L";;"), Lines{});
}

TEST(InfoBoxLayout, PointAndLineBoxesAre115And76PixelsHighAnd8PixelsACharacterPlus16Wide) {
    const InfoBoxStyle style;
    const Point p{50.0f, 40.0f, 0.25f};
    for (const misc::twstring& text :
         {InfoBox::PointText(0, SomePoint()), InfoBox::LineText(0, SomeLine())}) {
        const std::vector<misc::twstring> lines = InfoBox::Lines(text);
        const InfoBox::Corners c = InfoBox::LayOut(p, lines, style, Window);
        // Point text makes 8 lines and line text makes 5; a longest line of 38 characters would
        // make a box 8*38+16 = 320 pixels wide.
        const float height = lines.size() == 8 ? 115.0f : 76.0f;
        EXPECT_TRUE(lines.size() == 8 || lines.size() == 5) << lines.size();
        // The given point stays the lower-left corner, and its z carries to every corner.
        EXPECT_EQ(c.lowerLeft, p);
        EXPECT_EQ(c.upperRight, (Point{p.x + 8.0f * Longest(lines) + 16.0f, p.y + height, p.z}));
        EXPECT_EQ(c.upperLeft, (Point{p.x, p.y + height, p.z}));
        EXPECT_EQ(c.lowerRight, (Point{c.upperRight.x, p.y, p.z}));
    }
}

// A box given by its lower-left corner and size, with the lower-left corner expected after
// clamping; PrintTo names the case in test output.
struct ClampCase {
    const char* name;
    Point lowerLeft;
    float width;
    float height;
    Point expectedLowerLeft;
    friend void PrintTo(const ClampCase& c, std::ostream* os) { *os << c.name; }
};

class Clamping : public ::testing::TestWithParam<ClampCase> {};

// Clamping shifts the box as a whole, so its size and z never change.
TEST_P(Clamping, MovesAllFourCornersTogetherIntoTheViewport) {
    const ClampCase& c = GetParam();
    const Point& p = c.lowerLeft;
    InfoBox::Corners corners{
        p, {p.x, p.y + c.height, p.z}, {p.x + c.width, p.y + c.height, p.z}, {p.x + c.width, p.y, p.z}};
    InfoBox::ClampToViewport(Window, corners);
    const Point& q = c.expectedLowerLeft;
    EXPECT_EQ(corners.lowerLeft, q);
    EXPECT_EQ(corners.upperLeft, (Point{q.x, q.y + c.height, q.z}));
    EXPECT_EQ(corners.upperRight, (Point{q.x + c.width, q.y + c.height, q.z}));
    EXPECT_EQ(corners.lowerRight, (Point{q.x + c.width, q.y, q.z}));
}

// The window is 400 x 300.
INSTANTIATE_TEST_SUITE_P(
    Boxes, Clamping,
    ::testing::Values(ClampCase{"InsideStaysPut", {10, 20, 0.5f}, 100, 50, {10, 20, 0.5f}},
                      ClampCase{"PastTheRightEdgeEndsOnIt", {350, 20, 0.5f}, 100, 50, {300, 20, 0.5f}},
                      ClampCase{"EndingOnTheRightEdgeStaysPut", {300, 20, 0}, 100, 50, {300, 20, 0}},
                      ClampCase{"PastTheLeftEdgeStartsOnIt", {-30, 20, 0}, 100, 50, {0, 20, 0}},
                      ClampCase{"WiderThanTheWindowEndsOnTheRightEdge", {-30, 20, 0}, 500, 50, {-100, 20, 0}},
                      ClampCase{"PastTheBottomStartsOnIt", {10, -40, 0}, 100, 50, {10, 0, 0}},
                      ClampCase{"PastTheTopEndsOnIt", {10, 280, 0}, 100, 50, {10, 250, 0}},
                      ClampCase{"PastBottomAndTopEndsOnTheTop", {10, -40, 0}, 100, 400, {10, -100, 0}},
                      ClampCase{"PastTheRightAndTheTopCorner", {390, 290, 0}, 100, 50, {300, 250, 0}}));

struct LeaderCase {
    const char* name;
    Point a;
    Point b;
    Point expected;
    friend void PrintTo(const LeaderCase& c, std::ostream* os) { *os << c.name; }
};

class Leader : public ::testing::TestWithParam<LeaderCase> {};

// The expected direction is a unit vector in x and y; z is always 0.
TEST_P(Leader, RunsInTheWindowPlaneAndFallsBackToUpwards) {
    const LeaderCase& c = GetParam();
    const Point d = InfoBox::LeaderDirection(c.a, c.b);
    EXPECT_NEAR(d.x, c.expected.x, 1e-6f);
    EXPECT_NEAR(d.y, c.expected.y, 1e-6f);
    EXPECT_EQ(d.z, 0.0f);
}

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Directions, Leader,
    ::testing::Values(
        LeaderCase{"Right", {10, 10, 0.5f}, {20, 10, 0.6f}, {1, 0, 0}},
        LeaderCase{"DepthIsLeftOut", {10, 10, 0.5f}, {13, 14, 0.1f}, {0.6f, 0.8f, 0}},
        LeaderCase{"SeenHeadOnGoesUp", {10, 10, 0.5f}, {10, 10, 0.49f}, {0, 1, 0}},
        LeaderCase{"ExactlyTheSamePointGoesUp", {10, 10, 0.5f}, {10, 10, 0.5f}, {0, 1, 0}},
        LeaderCase{"ShorterThanAMillionthOfAPixelGoesUp", {10, 10, 0}, {10, 10.0000005f, 0}, {0, 1, 0}},
        LeaderCase{"NotANumberGoesUp", {10, 10, 0}, {NaN, 10, 0}, {0, 1, 0}}));

// 0.2*255 = 51 exactly, and 0.999*255 = 254.745 truncates to 254.
TEST(InfoBoxColor, FloatsAreScaledBy255AndTruncatedOutOfRangeTakesTheNearestEnd) {
    const InfoBoxColor c = InfoBoxColor::FromFloats(1.0f, 0.2f, 0.999f, 0.0f);
    EXPECT_EQ(c.red, 255);
    EXPECT_EQ(c.green, 51);
    EXPECT_EQ(c.blue, 254);
    EXPECT_EQ(c.alpha, 0);
    EXPECT_FLOAT_EQ(c.Green(), 51.0f / 255.0f);
    // Values above 1, including 1e30, become 255; negatives and NaN become 0.
    const InfoBoxColor wild = InfoBoxColor::FromFloats(2.0f, -1.0f, NaN, 1e30f);
    EXPECT_EQ(wild.red, 255);
    EXPECT_EQ(wild.green, 0);
    EXPECT_EQ(wild.blue, 0);
    EXPECT_EQ(wild.alpha, 255);
    // A default style has a fill alpha of 51 and text with a red of 0.
    const InfoBoxStyle style;
    EXPECT_EQ(style.fill.alpha, 51);
    EXPECT_EQ(style.text.red, 0);
}

} // namespace
