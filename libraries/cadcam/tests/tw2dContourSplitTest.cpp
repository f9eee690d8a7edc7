/*
 * Tests the contour split visitor: it is built from two output contours, a split line and an
 * option, and a contour's Accept routes each piece either to the first list (left of the directed
 * line) or to the second (right of it). The tests cover a concrete square split, the option for an
 * edge lying on the line, invariants over slots, circles, a polyline and a nested contour, and the
 * refusal of points and of zero-length lines. EndsOf reduces a contour to its element end points
 * so that results compare as plain lists.
 */
#include "cadcam/tw2dContourSplit.h"
#include "cadcam/tw2dIntersection.h"
#include "cadcam/twNumericConstants.h"
#include "tw2dTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <vector>

namespace {

using cadcam::tw2dArc;
using cadcam::tw2dContour;
using cadcam::tw2dLine;
using Split = intersect::tw2dContourSplit<double, tw2dContour<double>>;
using namespace tw2dtest;

using Ends = std::vector<std::pair<P, P>>;

Ends EndsOf(const tw2dContour<double>& contour) {
    Ends ends;
    for (const auto& e : contour.GetElements())
        ends.emplace_back(e->GetStartPoint(), e->GetEndPoint());
    return ends;
}

// Compares each element's end points with a tolerance of 1e-9, in order, after requiring equal
// counts.
void ExpectEndsNear(const Ends& actual, const Ends& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        ExpectPointNear(actual[i].first, expected[i].first, 1e-9);
        ExpectPointNear(actual[i].second, expected[i].second, 1e-9);
    }
}

// The point halfway along an element: for an arc the point at half its sweep.
P MiddleOf(const cadcam::tw2dGeometry<double>& element) {
    // An arc's chord midpoint could lie on the other side of the line than the arc itself, so the
    // point at half the sweep is used instead.
    if (const auto* arc = dynamic_cast<const tw2dArc<double>*>(&element))
        return arc->GetPointAtAngle(arc->GetStoredStartAngle() + arc->GetStoredSweepAngle() / 2);
    const P s = element.GetStartPoint();
    const P e = element.GetEndPoint();
    return {(s.x + e.x) / 2, (s.y + e.y) / 2};
}

const tw2dContour<double> kSquare = LinesThrough({{0, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}});

TEST(tw2dContourSplit, SquareAcrossTheMiddle) {
    tw2dContour<double> left;
    tw2dContour<double> right;
    // The square runs counterclockwise and the upward line x = 1 cuts the bottom edge at (1, 0)
    // and the top edge at (1, 2). The pieces keep the traversal order, and the whole left edge
    // goes to the left list.
    Split split(left, right, tw2dLine<double>({1, -1}, {1, 3}), 2);
    kSquare.Accept(split);
    EXPECT_EQ(EndsOf(left), (Ends{{{0, 0}, {1, 0}}, {{1, 2}, {0, 2}}, {{0, 2}, {0, 0}}}));
    EXPECT_EQ(EndsOf(right), (Ends{{{1, 0}, {2, 0}}, {{2, 0}, {2, 2}}, {{2, 2}, {1, 2}}}));
}

struct OptionCase {
    std::int32_t option;
    bool inFirst;
    bool inSecond;
    const char* error;
};

TEST(tw2dContourSplit, EdgeOnTheSplitLineFollowsTheOption) {
    // The line x = 0 holds the edge from (0, 2) to (0, 0). Option 1 puts it in the first list, 2
    // in the second, 3 in both and 4 in neither; 5 throws, and 0 or 7 are unknown options. The
    // expected messages are the code's exact strings.
    const OptionCase cases[] = {
        {1, true, false, nullptr},
        {2, false, true, nullptr},
        {3, true, true, nullptr},
        {4, false, false, nullptr},
        {5, false, false, "Split geoemtry impossible"},
        {7, false, false, "Unknown type of impossible split option"},
        {0, false, false, "Unknown type of impossible split option"},
    };
    const std::pair<P, P> onLine{{0, 2}, {0, 0}};
    for (const OptionCase& c : cases) {
        SCOPED_TRACE(c.option);
        tw2dContour<double> first;
        tw2dContour<double> second;
        Split split(first, second, tw2dLine<double>({0, -1}, {0, 3}), c.option);
        if (c.error != nullptr) {
            EXPECT_EQ(ThrownMessage([&] { kSquare.Accept(split); }), c.error);
            continue;
        }
        kSquare.Accept(split);
        const Ends firstEnds = EndsOf(first);
        const Ends secondEnds = EndsOf(second);
        EXPECT_EQ(std::count(firstEnds.begin(), firstEnds.end(), onLine), c.inFirst ? 1 : 0);
        EXPECT_EQ(std::count(secondEnds.begin(), secondEnds.end(), onLine), c.inSecond ? 1 : 0);
        // The three other edges all lie to the right of the upward line x = 0.
        EXPECT_EQ(secondEnds.size(), 3u + (c.inSecond ? 1 : 0));
        // With option 3, the edge appears in both lists as two distinct objects, so the lists
        // share no element.
        if (c.option == 3) {
            EXPECT_NE(first.GetElements().back().Get(), second.GetElements().back().Get());
        }
    }
}

struct SplitCase {
    const char* what;
    std::function<tw2dContour<double>()> make;
    tw2dLine<double> splitLine;
    bool bothSides;
};

// Runs counterclockwise: the bottom line, a half circle around (4, 0) from 270 degrees, the top
// line back, then a half circle around (0, 0) from 90 degrees.
tw2dContour<double> Slot() {
    tw2dContour<double> slot;
    slot.AddGeometry(Line({0, -1}, {4, -1}));
    slot.AddGeometry(Arc({4, 0}, 1, 270, 180));
    slot.AddGeometry(Line({4, 1}, {0, 1}));
    slot.AddGeometry(Arc({0, 0}, 1, 90, 180));
    return slot;
}

tw2dContour<double> ReversedSlot() {
    tw2dContour<double> slot = cadcam::DeepCopyContour(Slot());
    slot.Reverse();
    return slot;
}

tw2dContour<double> Circle() {
    tw2dContour<double> circle;
    circle.AddGeometry(Arc({0, 0}, 2, 30, 360));
    return circle;
}

tw2dContour<double> WithPolyLineAndNested() {
    tw2dContour<double> contour;
    contour.AddGeometry(Element(new cadcam::tw2dPolyLine<double>(PolyLine({{-3, -3}, {3, -3}, {3, 3}}))));
    contour.AddGeometry(Element(new tw2dContour<double>(LinesThrough({{3, 3}, {-3, 3}, {-3, -3}}))));
    return contour;
}

// Each piece lies on its side, the total length is kept, the output shares nothing with the input,
// and reversing the split line swaps the two lists.
TEST(tw2dContourSplit, Invariants) {
    const SplitCase cases[] = {
        {"slot across both arcs", Slot, tw2dLine<double>({-5, 0.5}, {8, 0.5}), true},
        {"slot across the lines", Slot, tw2dLine<double>({2, -5}, {2.5, 5}), true},
        {"slot through the arc tips", Slot, tw2dLine<double>({-1, -5}, {-1, 5}), false},
        {"slot traversed clockwise", ReversedSlot, tw2dLine<double>({-5, 0.5}, {8, 0.5}), true},
        {"slot beside the line", Slot, tw2dLine<double>({-5, 3}, {8, 3}), false},
        {"full circle crossed twice", Circle, tw2dLine<double>({-5, 1}, {5, -1}), true},
        {"full circle through its start", Circle,
         tw2dLine<double>({0, -5}, {2 * std::cos(30 * cadcam::kDegreeToRadian),
                                    2 * std::sin(30 * cadcam::kDegreeToRadian)}),
         true},
        {"polyline and nested contour", WithPolyLineAndNested, tw2dLine<double>({-5, -4}, {5, 4}), true},
        {"square along a diagonal", [] { return kSquare; }, tw2dLine<double>({-1, -1}, {3, 3}), true},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.what);
        const tw2dContour<double> source = c.make();
        tw2dContour<double> first;
        tw2dContour<double> second;
        Split split(first, second, c.splitLine, 1);
        source.Accept(split);

        std::set<const void*> inputs;
        // Collects nested contours recursively, so an output element may share no object with any
        // level of the input.
        std::function<void(const tw2dContour<double>&)> collect = [&](const tw2dContour<double>& contour) {
            for (const auto& e : contour.GetElements()) {
                inputs.insert(e.Get());
                if (const auto* nested = dynamic_cast<const tw2dContour<double>*>(e.Get()))
                    collect(*nested);
            }
        };
        collect(source);
        for (const auto& e : first.GetElements()) {
            // Middle points are used because the ends of split pieces lie on the line itself,
            // where the side is zero.
            EXPECT_LE(cadcam::GetSide(MiddleOf(*e), c.splitLine), 1e-9);
            EXPECT_EQ(inputs.count(e.Get()), 0u);
        }
        for (const auto& e : second.GetElements()) {
            EXPECT_GT(cadcam::GetSide(MiddleOf(*e), c.splitLine), -1e-9);
            EXPECT_EQ(inputs.count(e.Get()), 0u);
        }
        // Equal total length means no piece was lost or doubled; with option 1 an edge on the line
        // goes to only one list.
        EXPECT_NEAR(first.GetLength() + second.GetLength(), source.GetLength(), 1e-9);
        EXPECT_EQ(!first.IsEmpty() && !second.IsEmpty(), c.bothSides);

        tw2dContour<double> swappedFirst;
        tw2dContour<double> swappedSecond;
        // Reversing the line swaps left and right, so the two results must match the first ones
        // crosswise, in the same order.
        tw2dLine<double> reversedLine(c.splitLine);
        reversedLine.Reverse();
        Split reversedSplit(swappedFirst, swappedSecond, reversedLine, 1);
        source.Accept(reversedSplit);
        ExpectEndsNear(EndsOf(swappedFirst), EndsOf(second));
        ExpectEndsNear(EndsOf(swappedSecond), EndsOf(first));
    }
}

TEST(tw2dContourSplit, PointsAndZeroLengthSplitLinesAreRefused) {
    tw2dContour<double> first;
    tw2dContour<double> second;
    // The line (-1, 0) to (1, 0) is cut at the origin into two pieces before the point at (1, 0)
    // is reached and throws.
    tw2dContour<double> withPoint = LinesThrough({{-1, 0}, {1, 0}});
    withPoint.AddGeometry(Element(new cadcam::tw2dPoint<double>(P{1, 0})));
    Split split(first, second, tw2dLine<double>({0, -1}, {0, 1}), 1);
    EXPECT_EQ(ThrownMessage([&] { withPoint.Accept(split); }), "Unable to split a point");
    // What was split before the failure stays.
    EXPECT_EQ(first.GetElementCount() + second.GetElementCount(), 2u);
    // A zero-length split line is refused when the visitor is constructed, before any contour is
    // visited.
    EXPECT_EQ(ThrownMessage([&] {
                  Split(first, second, tw2dLine<double>({2, 2}, {2, 2}), 1);
              }),
              "Split line has zero length");
}

} // namespace
