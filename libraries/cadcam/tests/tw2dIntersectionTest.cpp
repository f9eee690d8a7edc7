/*
 * Tests for the intersection and splitting helpers. IntersectSegments sorts two segments into
 * Point, None or Collinear. The line–line and line–arc intersections return their points in a
 * fixed order, and SolveQuadratic reports a status for each kind of equation. The angle helpers
 * are checked on exact values, and SplitLineByLine and SplitArcByLine send pieces to two lists by
 * side of a directed split line. Finally, SplitArcAtPoint cuts an arc into two pieces that keep
 * its direction.
 */
#include "cadcam/tw2dIntersection.h"
#include "cadcam/tw2dSegmentIntersector.h"
#include "cadcam/twNumericConstants.h"
#include "tw2dTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using cadcam::tw2dArc;
using cadcam::tw2dLine;
using cadcam::tw2dPieceList;
using cadcam::twQuadraticStatus;
using namespace tw2dtest;

constexpr double kPi = cadcam::kPi;

// Segment a runs a0→a1 and b runs b0→b1. point is checked only when kind is Point.
struct SegmentCase {
    const char* what;
    P a0, a1, b0, b1;
    cadcam::tw2dSegmentIntersection::Kind kind;
    P point;
};

TEST(tw2dSegmentIntersector, Outcomes) {
    using K = cadcam::tw2dSegmentIntersection;
    // A crossing at an end point, or end to end, counts as Point. Collinear is reported even for
    // segments that lie apart or point in opposite directions. A zero-length a counts as Collinear
    // when it lies on b's carrier and as None otherwise. In the last row b tilts by 2e-9 over 2
    // units and still crosses at (1,0).
    const SegmentCase cases[] = {
        {"crossing", {0, 0}, {2, 0}, {1, -1}, {1, 1}, K::Point, {1, 0}},
        {"crossing off-axis", {0, 0}, {4, 4}, {0, 4}, {4, 0}, K::Point, {2, 2}},
        {"touching at an end of a", {0, 0}, {1, 0}, {1, -1}, {1, 1}, K::Point, {1, 0}},
        {"touching at an end of b", {0, 0}, {2, 0}, {1, 0}, {1, 1}, K::Point, {1, 0}},
        {"corner to corner", {0, 0}, {1, 0}, {1, 0}, {1, 1}, K::Point, {1, 0}},
        {"carriers cross beyond a", {0, 0}, {1, 0}, {2, -1}, {2, 1}, K::None, {}},
        {"carriers cross beyond b", {0, 0}, {4, 0}, {1, 1}, {1, 2}, K::None, {}},
        {"parallel apart", {0, 0}, {1, 0}, {0, 1}, {1, 1}, K::None, {}},
        {"collinear overlapping", {0, 0}, {2, 0}, {1, 0}, {3, 0}, K::Collinear, {}},
        {"collinear apart", {0, 0}, {2, 0}, {3, 0}, {4, 0}, K::Collinear, {}},
        {"collinear opposite", {0, 0}, {2, 0}, {5, 0}, {-1, 0}, K::Collinear, {}},
        {"degenerate a on b's carrier", {5, 0}, {5, 0}, {0, 0}, {1, 0}, K::Collinear, {}},
        {"degenerate a off b's carrier", {5, 1}, {5, 1}, {0, 0}, {1, 0}, K::None, {}},
        // The collinearity tolerance follows the magnitude of the coordinates.
        {"collinear far away within rounding",
         {1e9, 1e9},
         {1e9 + 2, 1e9},
         {1e9 + 3, 1e9 + 1e-4},
         {1e9 + 4, 1e9},
         K::Collinear,
         {}},
        {"near-parallel close to origin", {0, 0}, {2, 0}, {0, 1e-9}, {2, -1e-9}, K::Point, {1, 0}},
    };
    for (const SegmentCase& c : cases) {
        SCOPED_TRACE(c.what);
        const auto found = cadcam::IntersectSegments(c.a0, c.a1, c.b0, c.b1);
        EXPECT_EQ(found.kind, c.kind);
        if (c.kind == K::Point)
            ExpectPointNear(found.point, c.point, 1e-12);
        // The outcome does not depend on the order of the segments.
        EXPECT_EQ(cadcam::IntersectSegments(c.b0, c.b1, c.a0, c.a1).kind, c.kind);
    }
}

// A crossing appends its point and returns true. Parallel lines return false and append nothing.
TEST(tw2dIntersection, LineLineInAllThreeOutcomes) {
    std::vector<P> points;
    EXPECT_TRUE(cadcam::IntersectLineLine(tw2dLine<double>({0, 0}, {2, 0}), tw2dLine<double>({1, -1}, {1, 1}),
                                          points));
    EXPECT_EQ(points, (std::vector<P>{{1, 0}}));
    points.clear();
    EXPECT_FALSE(cadcam::IntersectLineLine(tw2dLine<double>({0, 0}, {2, 0}), tw2dLine<double>({3, 1}, {4, 1}),
                                           points));
    EXPECT_TRUE(points.empty());
    // On one carrier although they do not overlap: a's end points are reported.
    EXPECT_FALSE(cadcam::IntersectLineLine(tw2dLine<double>({0, 0}, {2, 0}), tw2dLine<double>({3, 0}, {4, 0}),
                                           points));
    EXPECT_EQ(points, (std::vector<P>{{0, 0}, {2, 0}}));
}

struct QuadraticCase {
    const char* what;
    double a, b, c;
    twQuadraticStatus status;
    double t1, t2;
};

// SolveQuadratic takes a, b, c and a tolerance and fills t1 and t2. In these rows the root of
// larger magnitude comes first: 2 then 1, and -2 then -1. With a = 0 it solves 2t − 4 = 0 and
// gives t = 2 in both outputs. 0 = 0 reports AnyValue and 0 = 1 reports NoValue.
TEST(tw2dIntersection, SolveQuadraticStatuses) {
    const QuadraticCase cases[] = {
        {"two roots", 1, -3, 2, twQuadraticStatus::TwoRoots, 2, 1},
        {"two roots, b positive", 1, 3, 2, twQuadraticStatus::TwoRoots, -2, -1},
        {"c zero", 2, -4, 0, twQuadraticStatus::TwoRoots, 2, 0},
        {"double root", 1, -2, 1, twQuadraticStatus::OneRoot, 1, 1},
        {"double root within tolerance", 1, -2, 1 - 1e-14, twQuadraticStatus::OneRoot, 1, 1},
        {"negative discriminant", 1, 0.5, 1, twQuadraticStatus::NoRealRoot, 0, 0},
        {"b zero, real roots", 1, 0, -4, twQuadraticStatus::TwoRoots, 2, -2},
        {"b zero, no real root", 1, 0, 4, twQuadraticStatus::NoRealRoot, 0, 0},
        {"b and c zero", 3, 0, 0, twQuadraticStatus::OneRoot, 0, 0},
        {"linear", 0, 2, -4, twQuadraticStatus::OneRoot, 2, 2},
        {"every value", 0, 0, 0, twQuadraticStatus::AnyValue, 0, 0},
        {"no value", 0, 0, 1, twQuadraticStatus::NoValue, 0, 0},
    };
    for (const QuadraticCase& c : cases) {
        SCOPED_TRACE(c.what);
        double t1 = 0;
        double t2 = 0;
        EXPECT_EQ(cadcam::SolveQuadratic(c.a, c.b, c.c, 1e-12, t1, t2), c.status);
        if (c.status == twQuadraticStatus::OneRoot || c.status == twQuadraticStatus::TwoRoots) {
            // 1e-7 is needed because x² − 2x + 1 − 1e-14 has roots 1 ± 1e-7, which are still
            // reported as the single root 1.
            EXPECT_NEAR(t1, c.t1, 1e-7);
            EXPECT_NEAR(t2, c.t2, 1e-7);
        }
    }
}

struct LineArcCase {
    const char* what;
    P center;
    double radius, start, sweep;
    bool reversed;
    P from, to;
    std::vector<P> points;
};

// h = √0.75 is the x where y = 0.5 meets the unit circle, at 30 degrees. The first row's points
// come out as (1,0) then (-1,0), not in the segment's direction from -2 to 2. Windows include both
// of their ends and may wrap: 300 + 120 reaches 60 degrees and so contains 30 but not 150. For x =
// 0.5 the crossings at 60 and 300 degrees both lie outside 90..180.
TEST(tw2dIntersection, LineArc) {
    const double h = std::sqrt(0.75);
    const LineArcCase cases[] = {
        {"full circle crossed twice, in root order",
         {0, 0},
         1,
         0,
         360,
         false,
         {-2, 0},
         {2, 0},
         {{1, 0}, {-1, 0}}},
        {"quarter arc keeps only its crossing", {0, 0}, 1, 0, 90, false, {-2, 0}, {2, 0}, {{1, 0}}},
        {"tangent: one double root", {0, 0}, 1, 0, 360, false, {-2, 1}, {2, 1}, {{0, 1}}},
        {"passing by", {0, 0}, 1, 0, 360, false, {-2, 1.5}, {2, 1.5}, {}},
        {"segment ends inside", {0, 0}, 1, 0, 360, false, {0, 0}, {2, 0}, {{1, 0}}},
        {"segment too short", {0, 0}, 1, 0, 360, false, {-0.5, 0}, {0.5, 0}, {}},
        // The arc from 270 sweeping 90 ends at 360 = 0 degrees.
        {"crossing at the end of a window reaching 360",
         {0, 0},
         1,
         270,
         90,
         false,
         {-2, 0},
         {2, 0},
         {{1, 0}}},
        {"same arc clockwise", {0, 0}, 1, 360, -90, false, {-2, 0}, {2, 0}, {{1, 0}}},
        {"same arc reversed", {0, 0}, 1, 270, 90, true, {-2, 0}, {2, 0}, {{1, 0}}},
        {"crossing at the start of the window", {0, 0}, 1, 270, 90, false, {0, -2}, {0, 2}, {{0, -1}}},
        {"window past 360", {0, 0}, 1, 300, 120, false, {-2, 0.5}, {2, 0.5}, {{h, 0.5}}},
        {"outside the window", {0, 0}, 1, 90, 90, false, {0.5, -2}, {0.5, 2}, {}},
        {"point segment on the arc", {0, 0}, 1, 0, 90, false, {0, 1}, {0, 1}, {{0, 1}}},
        {"point segment off the arc", {0, 0}, 1, 0, 90, false, {0, -1}, {0, -1}, {}},
        {"displaced center", {3, 4}, 2, 0, 180, false, {0, 4}, {6, 4}, {{5, 4}, {1, 4}}},
    };
    for (const LineArcCase& c : cases) {
        SCOPED_TRACE(c.what);
        tw2dArc<double> arc(c.center, c.radius, c.start, c.sweep);
        if (c.reversed)
            arc.Reverse();
        const auto result = cadcam::IntersectLineArc(arc, tw2dLine<double>(c.from, c.to));
        // kind is 0 when nothing was found and 1 when there are points.
        EXPECT_EQ(result.kind, c.points.empty() ? 0 : 1);
        ASSERT_EQ(result.points.size(), c.points.size());
        for (std::size_t i = 0; i < c.points.size(); ++i)
            ExpectPointNear(result.points[i], c.points[i], 1e-12);
    }
}

TEST(tw2dIntersection, Angles) {
    // GetAngleBetween gives the unsigned angle in radians and ignores vector length, so (0,3) is
    // still π/2 away. GetCounterClockwiseAngle lies in [0, 2π): turning from (1,0) to (0,-1) gives
    // 3π/2.
    EXPECT_DOUBLE_EQ(cadcam::GetAngleBetween({1, 0}, {0, 3}), kPi / 2);
    EXPECT_EQ(cadcam::GetAngleBetween({1, 0}, {2, 0}), 0);
    EXPECT_EQ(cadcam::GetAngleBetween({1, 0}, {-2, 0}), kPi);
    EXPECT_EQ(cadcam::GetAngleBetween({1, 0}, {1, 1e-7}), 0); // within the snap of the cosine
    EXPECT_DOUBLE_EQ(cadcam::GetCounterClockwiseAngle({1, 0}, {0, 1}), kPi / 2);
    EXPECT_DOUBLE_EQ(cadcam::GetCounterClockwiseAngle({1, 0}, {0, -1}), 3 * kPi / 2);
    EXPECT_DOUBLE_EQ(cadcam::GetCounterClockwiseAngle({0, 1}, {1, 0}), 3 * kPi / 2);
    EXPECT_EQ(cadcam::GetCounterClockwiseAngle({1, 0}, {5, 0}), 0);
    // A vector of length 1e-13 normalises to (0,0) rather than being blown up.
    EXPECT_EQ(cadcam::Normalize({1e-13, 0}), (P{0, 0}));
    EXPECT_EQ(cadcam::Normalize({0, -4}), (P{0, -1}));

    // GetArcAngleThrough measures the turn from start to end by way of the inner point. From (1,0)
    // via (0,-1) to (0,1) that is 3π/2, the long way round. When end equals start the result is a
    // full 2π, and an inner point equal to an end throws.
    EXPECT_NEAR(cadcam::GetArcAngleThrough({1, 0}, {0, 1}, {-1, 1e-3}), kPi - std::atan(1e-3), 1e-12);
    EXPECT_DOUBLE_EQ(cadcam::GetArcAngleThrough({1, 0}, {0, -1}, {0, 1}), 3 * kPi / 2);
    EXPECT_EQ(cadcam::GetArcAngleThrough({1, 0}, {0, 1}, {-1, 0}), kPi);
    EXPECT_EQ(cadcam::GetArcAngleThrough({1, 0}, {0, 1}, {1, 0}), 2 * kPi);
    EXPECT_EQ(ThrownMessage([] {
                  cadcam::GetArcAngleThrough({1, 0}, {1, 0}, {0, 1});
              }),
              "Inner point is equal with start point or end point.");
}

// Pieces as (start, end) pairs, for comparing split results.
std::vector<std::pair<P, P>> Ends(const tw2dPieceList& pieces) {
    std::vector<std::pair<P, P>> ends;
    for (const auto& piece : pieces)
        ends.emplace_back(piece->GetStartPoint(), piece->GetEndPoint());
    return ends;
}

// The count is asserted first so the indexing below stays in range; each piece's two ends are then
// compared within the tolerance.
void ExpectEnds(const tw2dPieceList& pieces, const std::vector<std::pair<P, P>>& expected,
                double tolerance = 1e-12) {
    ASSERT_EQ(pieces.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        ExpectPointNear(pieces[i]->GetStartPoint(), expected[i].first, tolerance);
        ExpectPointNear(pieces[i]->GetEndPoint(), expected[i].second, tolerance);
    }
}

TEST(tw2dIntersection, SplitLineByLine) {
    const tw2dLine<double> line({0, 0}, {2, 0});
    tw2dPieceList first;
    tw2dPieceList second;
    // The split line runs upward along x = 1, so the left piece (0,0)–(1,0) goes to first and the
    // right piece to second.
    EXPECT_TRUE(cadcam::SplitLineByLine(line, tw2dLine<double>({1, -1}, {1, 1}), first, second));
    ExpectEnds(first, {{{0, 0}, {1, 0}}});
    ExpectEnds(second, {{{1, 0}, {2, 0}}});
    // Reversing the split line swaps the lists.
    tw2dPieceList first2;
    tw2dPieceList second2;
    EXPECT_TRUE(cadcam::SplitLineByLine(line, tw2dLine<double>({1, 1}, {1, -1}), first2, second2));
    EXPECT_EQ(Ends(first2), Ends(second));
    EXPECT_EQ(Ends(second2), Ends(first));

    // On the split line's carrier, even without overlap: refused, nothing appended.
    tw2dPieceList none1;
    tw2dPieceList none2;
    // The split line lies on the same carrier as line, beyond it; SplitLineByLine returns false
    // and appends nothing.
    EXPECT_FALSE(cadcam::SplitLineByLine(line, tw2dLine<double>({3, 0}, {4, 0}), none1, none2));
    EXPECT_TRUE(none1.empty() && none2.empty());

    // A crossing within 1e-6 of an end: the whole line goes by its midpoint.
    tw2dPieceList near1;
    tw2dPieceList near2;
    // The crossing lies 1e-7 from the end (2,0). The whole line goes to one side instead, decided
    // by its midpoint (1,0), which is left of the split line.
    EXPECT_TRUE(cadcam::SplitLineByLine(line, tw2dLine<double>({2 - 1e-7, -1}, {2 - 1e-7, 1}), near1, near2));
    EXPECT_TRUE(near2.empty());
    ExpectEnds(near1, {{{0, 0}, {2, 0}}});

    // No crossing: by the midpoint's side.
    tw2dPieceList far1;
    tw2dPieceList far2;
    // Without a crossing the whole line goes by side, as a new object rather than the input
    // itself.
    EXPECT_TRUE(cadcam::SplitLineByLine(line, tw2dLine<double>({5, -1}, {5, 1}), far1, far2));
    EXPECT_EQ(far1.size(), 1u);
    EXPECT_NE(far1.front().Get(), &line);
}

// A split line whose two ends coincide makes both split functions throw before anything is
// appended.
TEST(tw2dIntersection, ZeroLengthSplitLineIsRefused) {
    tw2dPieceList first;
    tw2dPieceList second;
    const tw2dLine<double> point({1, 1}, {1, 1});
    EXPECT_EQ(ThrownMessage([&] {
                  cadcam::SplitLineByLine(tw2dLine<double>({0, 0}, {2, 0}), point, first, second);
              }),
              "Split line has zero length");
    EXPECT_EQ(ThrownMessage([&] {
                  cadcam::SplitArcByLine(tw2dArc<double>({0, 0}, 1, 0, 90), point, first, second);
              }),
              "Split line has zero length");
    EXPECT_TRUE(first.empty() && second.empty());
}

TEST(tw2dIntersection, SplitHalfCircleAtOneCrossing) {
    const tw2dArc<double> half({0, 0}, 1, 0, 180);
    tw2dPieceList first;
    tw2dPieceList second;
    // The upward line x = 0 cuts the upper half circle at (0,1). The right piece from (1,0) goes
    // to second, the left piece to first, and their lengths add up to π.
    EXPECT_TRUE(cadcam::SplitArcByLine(half, tw2dLine<double>({0, -2}, {0, 2}), first, second));
    ExpectEnds(second, {{{1, 0}, {0, 1}}});
    ExpectEnds(first, {{{0, 1}, {-1, 0}}});
    EXPECT_NEAR(first.front()->GetLength() + second.front()->GetLength(), kPi, 1e-12);
    // Reversing the split line swaps the lists.
    tw2dPieceList first2;
    tw2dPieceList second2;
    cadcam::SplitArcByLine(half, tw2dLine<double>({0, 2}, {0, -2}), first2, second2);
    ExpectEnds(first2, {{{1, 0}, {0, 1}}});
    ExpectEnds(second2, {{{0, 1}, {-1, 0}}});
}

TEST(tw2dIntersection, SplitArcWithoutCrossingOrTouching) {
    const tw2dArc<double> quarter({0, 0}, 1, 0, 90);
    tw2dPieceList first;
    tw2dPieceList second;
    // The whole quarter lies right of x = -3, so it goes unsplit to second.
    cadcam::SplitArcByLine(quarter, tw2dLine<double>({-3, -2}, {-3, 2}), first, second);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_TRUE(first.empty());
    // A line touching the arc from outside: the arc goes by the side of its center.
    tw2dPieceList touch1;
    tw2dPieceList touch2;
    const tw2dArc<double> top({0, 0}, 1, 0, 180);
    // y = 1 runs towards -x, so its left side is below it, where the centre is. The touching arc
    // therefore goes whole to first.
    cadcam::SplitArcByLine(top, tw2dLine<double>({2, 1}, {-2, 1}), touch1, touch2);
    EXPECT_TRUE(touch2.empty());
    ASSERT_EQ(touch1.size(), 1u);
    // Crossings at both ends: by the midpoint.
    tw2dPieceList ends1;
    tw2dPieceList ends2;
    // y = 0 meets the half circle only at its two ends, so it stays whole. Its midpoint (0,1) is
    // left of a line running towards +x, which sends it to first.
    cadcam::SplitArcByLine(top, tw2dLine<double>({-2, 0}, {2, 0}), ends1, ends2);
    EXPECT_TRUE(ends2.empty());
    ExpectEnds(ends1, {{{1, 0}, {-1, 0}}});
}

TEST(tw2dIntersection, SplitArcAtTwoCrossings) {
    // The arc from -30 to 210 degrees runs down across x = 0.5 and x = -0.5.
    const tw2dArc<double> arc({0, 0}, 1, 330, 240);
    tw2dPieceList first;
    tw2dPieceList second;
    cadcam::SplitArcByLine(arc, tw2dLine<double>({-2, 0.5}, {2, 0.5}), first, second);
    const double h = std::sqrt(0.75);
    // The start (at -30 degrees) lies below a line running towards +x, on its right: the pieces at
    // both ends go to the second list, the middle one to the first.
    ExpectEnds(second, {{arc.GetStartPoint(), {h, 0.5}}, {{-h, 0.5}, arc.GetEndPoint()}});
    ExpectEnds(first, {{{h, 0.5}, {-h, 0.5}}});
    double total = 0;
    for (const auto& p : first)
        total += p->GetLength();
    for (const auto& p : second)
        total += p->GetLength();
    EXPECT_NEAR(total, arc.GetLength(), 1e-12);
}

// The upward line x = -0.5 meets the unit circle at 120 and 240 degrees. Whatever the circle's
// start, direction or reversal, the pieces must cover 2π and the left cap must measure 2π/3. Each
// piece's sweep must keep the circle's sign.
TEST(tw2dIntersection, FullCircleCrossedTwiceIsSplitAtBothCrossings) {
    struct Case {
        const char* what;
        double start, sweep;
        bool reversed;
    };
    const Case cases[] = {{"counter-clockwise from 0", 0, 360, false},
                          {"clockwise from 0", 0, -360, false},
                          {"counter-clockwise from 135", 135, 360, false},
                          {"reversed", 200, 360, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tw2dArc<double> circle({0, 0}, 1, c.start, c.sweep);
        if (c.reversed)
            circle.Reverse();
        const tw2dLine<double> splitLine({-0.5, -2}, {-0.5, 2});
        tw2dPieceList first;
        tw2dPieceList second;
        EXPECT_TRUE(cadcam::SplitArcByLine(circle, splitLine, first, second));
        double total = 0;
        for (const auto* list : {&first, &second}) {
            for (const auto& piece : *list) {
                total += piece->GetLength();
                const auto& arc = static_cast<const tw2dArc<double>&>(*piece);
                // Each piece's middle is taken halfway along its stored sweep. A positive GetSide
                // there must match membership in second, so second holds the pieces on the split
                // line's right.
                const P mid = arc.GetPointAtAngle(arc.GetStoredStartAngle() + arc.GetStoredSweepAngle() / 2);
                EXPECT_EQ(cadcam::GetSide(mid, splitLine) > 0, list == &second);
            }
        }
        EXPECT_NEAR(total, 2 * kPi, 1e-9);
        // The piece on the left is the small cap beyond x = -0.5.
        double leftLength = 0;
        for (const auto& piece : first)
            leftLength += piece->GetLength();
        EXPECT_NEAR(leftLength, 2 * kPi / 3, 1e-9);
        // Pieces keep the traversal direction of the circle.
        for (const auto* list : {&first, &second})
            for (const auto& piece : *list)
                EXPECT_EQ(static_cast<const tw2dArc<double>&>(*piece).GetSweepAngle() > 0,
                          circle.GetSweepAngle() > 0);
    }
}

// The circle starts at (0,1), which lies on x = 0, so that start serves as one cut and (0,-1) as
// the other. The result is two halves, not three pieces.
TEST(tw2dIntersection, FullCircleStartingOnTheSplitLine) {
    const tw2dArc<double> circle({0, 0}, 1, 90, 360);
    tw2dPieceList first;
    tw2dPieceList second;
    cadcam::SplitArcByLine(circle, tw2dLine<double>({0, -2}, {0, 2}), first, second);
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    ExpectPointNear(first.front()->GetStartPoint(), {0, 1});
    ExpectPointNear(first.front()->GetEndPoint(), {0, -1});
    ExpectPointNear(second.front()->GetStartPoint(), {0, -1});
    ExpectPointNear(second.front()->GetEndPoint(), {0, 1});
}

TEST(tw2dIntersection, SplitArcAtPoint) {
    const tw2dArc<double> arc({1, 1}, 2, 0, 180);
    misc::twAutoPointer<tw2dArc<double>> a;
    misc::twAutoPointer<tw2dArc<double>> b;
    // (1,3) lies at 90 degrees on the circle of radius 2 about (1,1), so the 0..180 arc splits
    // into 0+90 and 90+90.
    cadcam::SplitArcAtPoint(arc, {1, 3}, a, b);
    EXPECT_DOUBLE_EQ(a->GetStartAngle(), 0);
    EXPECT_DOUBLE_EQ(a->GetSweepAngle(), 90);
    EXPECT_DOUBLE_EQ(b->GetStartAngle(), 90);
    EXPECT_DOUBLE_EQ(b->GetSweepAngle(), 90);
    // A clockwise traversal gives clockwise pieces.
    tw2dArc<double> reversed(arc);
    reversed.Reverse();
    // The reversed arc runs from 180 with sweep -180, and the point (1+√2, 1+√2) lies at 45
    // degrees. This gives 180 sweeping -135 and 45 sweeping -45. The pieces carry the direction in
    // their sweep sign and are not flagged as reversed.
    cadcam::SplitArcAtPoint(reversed, P{1 + std::sqrt(2.0), 1 + std::sqrt(2.0)}, a, b);
    EXPECT_DOUBLE_EQ(a->GetStartAngle(), 180);
    EXPECT_NEAR(a->GetSweepAngle(), -135, 1e-9);
    EXPECT_NEAR(b->GetStartAngle(), 45, 1e-9);
    EXPECT_NEAR(b->GetSweepAngle(), -45, 1e-9);
    EXPECT_FALSE(a->IsReversed());
    const tw2dArc<double> quarter({1, 1}, 2, 0, 90);
    EXPECT_EQ(ThrownMessage([&] { cadcam::SplitArcAtPoint(quarter, quarter.GetEndPoint(), a, b); }),
              "Inner point is equal with start point or end point.");
}

} // namespace
