/*
 * Tests for polylines, contours and the geometry copy visitor. They cover how tw2dPolyLine
 * filters, appends and removes points while keeping its bounding box current, and how it closes,
 * measures area and length, iterates segments and converts to a contour. For tw2dContour they
 * check continuity and closedness, cached length and box, Close, and a Reverse that is rolled back
 * when any element refuses. They also show that copying a contour shares its elements, while
 * DeepCopyContour and tw2dClosedContour do not.
 */
#include "cadcam/tw2dContour.h"
#include "cadcam/tw2dGeometryCopy.h"
#include "cadcam/twNumericConstants.h"
#include "tw2dTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using cadcam::tw2dClosedContour;
using cadcam::tw2dContour;
using cadcam::tw2dPolyLine;
using namespace tw2dtest;

// Copies the point list into a vector so a whole sequence can be compared with one EXPECT_EQ.
std::vector<P> PointsOf(const tw2dPolyLine<double>& polyline) {
    return polyline.GetPoints();
}

// The second point is 1e-13 away from the stored one and is dropped, so the count stays 1. The
// third is 1e-11 away and is kept, so the filter's tolerance lies between these two distances.
TEST(tw2dPolyLine, AddPointDropsNearDuplicates) {
    tw2dPolyLine<double> polyline;
    polyline.AddPoint(P{1, 1 + 1e-13});
    polyline.AddPoint(P{1, 1});
    EXPECT_EQ(polyline.GetPointCount(), 1u);
    polyline.AddPoint(P{1, 1 + 1e-13 + 1e-11});
    EXPECT_EQ(polyline.GetPointCount(), 2u);
}

// A new polyline has no initialised box; each AddPoint widens it, so after (1,2), (-1,5) and (3,0)
// it spans (-1,0) to (3,5).
TEST(tw2dPolyLine, FreshBoxIsKeptCurrentWhilePointsAreAdded) {
    tw2dPolyLine<double> polyline;
    EXPECT_FALSE(polyline.GetBoundingBox().IsInitialized());
    polyline.AddPoint(P{1, 2});
    EXPECT_EQ(polyline.GetBoundingBox().minX, 1);
    polyline.AddPoint(P{-1, 5});
    polyline.AddPoint(P{3, 0});
    const auto& box = polyline.GetBoundingBox();
    EXPECT_EQ(box.minX, -1);
    EXPECT_EQ(box.minY, 0);
    EXPECT_EQ(box.maxX, 3);
    EXPECT_EQ(box.maxY, 5);
}

// The appended polyline starts with (1,0), which equals the current last point, so only that first
// point is skipped; its later repeat of (1,0) stays. Appending the polyline to itself gives 4 + 4
// = 8, because its first point (0,0) differs from its last (1,0).
TEST(tw2dPolyLine, AppendPointsSkipsOnlyLeadingDuplicates) {
    tw2dPolyLine<double> polyline = PolyLine({{0, 0}, {1, 0}});
    const tw2dPolyLine<double> other = PolyLine({{1, 0}, {2, 0}, {1, 0}});
    polyline.AppendPoints(other);
    EXPECT_EQ(PointsOf(polyline), (std::vector<P>{{0, 0}, {1, 0}, {2, 0}, {1, 0}}));
    EXPECT_EQ(polyline.GetBoundingBox().maxX, 2);
    polyline.AppendPoints(polyline);
    EXPECT_EQ(polyline.GetPointCount(), 8u);
}

// Removing the last real point returns the new end iterator and shrinks the box from maxX 2 to 1,
// so the box is recomputed. Passing end() itself throws.
TEST(tw2dPolyLine, RemovePointRefusesTheEndPosition) {
    tw2dPolyLine<double> polyline = PolyLine({{0, 0}, {1, 0}, {2, 0}});
    EXPECT_EQ(polyline.GetBoundingBox().maxX, 2);
    auto next = polyline.RemovePoint(polyline.GetPoints().begin() + 2);
    EXPECT_TRUE(next == polyline.GetPoints().end());
    EXPECT_EQ(polyline.GetBoundingBox().maxX, 1);
    EXPECT_EQ(ThrownMessage([&] { polyline.RemovePoint(polyline.GetPoints().end()); }),
              "cadcam::tw2dPolyLine<double>::RemovePoint: End point can't be removed");
}

// One row for the Close table: a label, the raw input points and the expected points after
// closing.
struct CloseCase {
    const char* what;
    std::vector<P> points;
    std::vector<P> closed; // empty: Close throws 2216
};

TEST(tw2dPolyLine, Close) {
    const CloseCase cases[] = {
        {"trailing near duplicate of the first point is replaced",
         {{0, 0}, {1, 0}, {1, 1}, {1e-13, 0}},
         {{0, 0}, {1, 0}, {1, 1}, {0, 0}}},
        {"open polyline gets the first point appended",
         {{0, 0}, {1, 0}, {1, 1}},
         {{0, 0}, {1, 0}, {1, 1}, {0, 0}}},
        {"already closed is unchanged", {{0, 0}, {1, 0}, {0, 0}}, {{0, 0}, {1, 0}, {0, 0}}},
        {"nothing left after dropping the near duplicate", {{0, 0}, {1e-13, 0}}, {}},
        {"single point", {{0, 0}}, {}},
        {"empty", {}, {}},
    };
    for (const CloseCase& c : cases) {
        SCOPED_TRACE(c.what);
        tw2dPolyLine<double> polyline;
        // Built point by point without AddPoint's filter, as a caller appending raw points would.
        for (const P& p : c.points) {
            tw2dPolyLine<double> one;
            one.AddPoint(p);
            polyline.AppendPoints(one);
        }
        // Rows without an expected result must throw, including the row whose trailing point lies
        // within tolerance of the first.
        if (c.closed.empty()) {
            EXPECT_EQ(CodeOf([&] { polyline.Close(); }), 2216);
        } else {
            // Close turns a trailing near duplicate of the first point into an exact copy: in the
            // first row (1e-13,0) becomes (0,0). An open polyline gets its first point appended,
            // and one that is already closed is left as it is.
            polyline.Close();
            EXPECT_EQ(PointsOf(polyline), c.closed);
            EXPECT_TRUE(polyline.IsClosed());
        }
    }
}

// The counter-clockwise unit square gives +1 and its reverse gives -1, so the sign tells the
// orientation. A single point gives 0, an open three-point polyline throws and an empty one throws
// another code.
TEST(tw2dPolyLine, SignedArea) {
    const tw2dPolyLine<double> square = PolyLine({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}});
    EXPECT_DOUBLE_EQ(square.GetSignedArea(), 1);
    tw2dPolyLine<double> clockwise = square;
    clockwise.Reverse();
    EXPECT_DOUBLE_EQ(clockwise.GetSignedArea(), -1);
    EXPECT_EQ(PolyLine({{3, 4}}).GetSignedArea(), 0);
    EXPECT_EQ(CodeOf([] { PolyLine({{0, 0}, {1, 0}, {1, 1}}).GetSignedArea(); }), 2192);
    EXPECT_EQ(CodeOf([] { tw2dPolyLine<double>().GetSignedArea(); }), 2190);
}

// Each accessor on an empty polyline throws, except GetLength, which gives 0, and the segment
// range, which is empty.
TEST(tw2dPolyLine, EmptyPolyLine) {
    const tw2dPolyLine<double> empty;
    EXPECT_EQ(CodeOf([&] { empty.GetStartPoint(); }), 2230);
    EXPECT_EQ(ThrownMessage([&] { empty.GetEndPoint(); }), "Unknown error.");
    EXPECT_EQ(ThrownMessage([&] { empty.IsClosed(); }), "Empty contour can't be checked for closeness");
    EXPECT_EQ(empty.GetLength(), 0);
    EXPECT_TRUE(empty.LinesBegin() == empty.LinesEnd());
}

// The path (0,0)→(3,0)→(3,4) has length 3 + 4 = 7 and yields one segment per pair of neighbouring
// points; a single point yields none.
TEST(tw2dPolyLine, SegmentsLengthAndReverse) {
    tw2dPolyLine<double> polyline = PolyLine({{0, 0}, {3, 0}, {3, 4}});
    EXPECT_DOUBLE_EQ(polyline.GetLength(), 7);
    std::vector<std::pair<P, P>> segments;
    // Both the -> and the * operators of the segment iterator are used here.
    for (auto it = polyline.LinesBegin(); it != polyline.LinesEnd(); ++it)
        segments.emplace_back(it->GetStartPoint(), (*it).GetEndPoint());
    EXPECT_EQ(segments, (std::vector<std::pair<P, P>>{{{0, 0}, {3, 0}}, {{3, 0}, {3, 4}}}));
    const tw2dPolyLine<double> single = PolyLine({{1, 1}});
    EXPECT_TRUE(single.LinesBegin() == single.LinesEnd());
    polyline.Reverse();
    EXPECT_EQ(polyline.GetStartPoint(), (P{3, 4}));
    EXPECT_EQ(polyline.GetEndPoint(), (P{0, 0}));
}

// ToContour replaces whatever the contour held: the line from (9,9) to (8,8) is gone. Three points
// become two lines of total length 2, one point becomes a single tw2dPoint element, and an empty
// polyline leaves the contour empty.
TEST(tw2dPolyLine, ToContour) {
    tw2dContour<double> contour;
    contour.AddGeometry(Line({9, 9}, {8, 8}));
    PolyLine({{0, 0}, {1, 0}, {1, 1}}).ToContour(contour);
    ASSERT_EQ(contour.GetElementCount(), 2u);
    EXPECT_EQ(contour.GetStartPoint(), (P{0, 0}));
    EXPECT_EQ(contour.GetEndPoint(), (P{1, 1}));
    EXPECT_DOUBLE_EQ(contour.GetLength(), 2);
    PolyLine({{5, 5}}).ToContour(contour);
    ASSERT_EQ(contour.GetElementCount(), 1u);
    EXPECT_TRUE(contour.GetElements().front().DynamicCast<cadcam::tw2dPoint<double>>());
    tw2dPolyLine<double>().ToContour(contour);
    EXPECT_TRUE(contour.IsEmpty());
}

// An empty sequence gives an uninitialised box. Otherwise the box unites all points, so minX -3
// comes from the one-point polyline and maxY 2 from the first.
TEST(tw2dPolyLine, BoundingBoxOfSequence) {
    std::vector<tw2dPolyLine<double>> polylines;
    EXPECT_FALSE(cadcam::GetPolyLinesBoundingBox(polylines).IsInitialized());
    polylines.push_back(PolyLine({{0, 0}, {1, 2}}));
    polylines.push_back(PolyLine({{-3, 1}}));
    const auto box = cadcam::GetPolyLinesBoundingBox(polylines);
    EXPECT_EQ(box.minX, -3);
    EXPECT_EQ(box.maxY, 2);
}

// An empty contour is not continuous even with tolerance 1. Its length is 0 and its box
// uninitialised, the end-point queries, IsClosed and Close throw, and Reverse succeeds.
TEST(tw2dContour, EmptyContour) {
    tw2dContour<double> contour;
    EXPECT_FALSE(contour.IsContinuous(1));
    EXPECT_EQ(contour.GetLength(), 0);
    EXPECT_FALSE(contour.GetBoundingBox().IsInitialized());
    EXPECT_EQ(CodeOf([&] { contour.IsClosed(); }), 2190);
    EXPECT_EQ(ThrownMessage([&] { contour.GetStartPoint(); }), "Empty contour doesn't have start/end points");
    EXPECT_EQ(CodeOf([&] { contour.GetEndPoint(); }), 2229);
    EXPECT_EQ(CodeOf([&] { contour.Close(); }), 2229);
    EXPECT_NO_THROW(contour.Reverse());
}

// The second line starts 1e-9 away from where the first ends, so continuity holds only for
// tolerances above that gap. IsClosed is false even though the contour starts and ends at (0,0),
// so closedness depends on more than those two points.
TEST(tw2dContour, ContinuityAndClosedness) {
    const tw2dContour<double> closed = LinesThrough({{0, 0}, {1, 0}, {0, 0}});
    EXPECT_TRUE(closed.IsClosed());
    tw2dContour<double> gap;
    gap.AddGeometry(Line({0, 0}, {1, 0}));
    gap.AddGeometry(Line({1, 1e-9}, {0, 0}));
    EXPECT_TRUE(gap.IsContinuous(1e-8));
    EXPECT_FALSE(gap.IsContinuous(1e-10));
    EXPECT_FALSE(gap.IsContinuous(0));
    EXPECT_FALSE(gap.IsClosed());
}

TEST(tw2dContour, LengthAndBoxFollowChanges) {
    tw2dContour<double> contour;
    contour.AddGeometry(Line({0, 0}, {2, 0}));
    EXPECT_DOUBLE_EQ(contour.GetLength(), 2);
    EXPECT_EQ(contour.GetBoundingBox().maxX, 2);
    // The half arc about (2,1) with radius 1 runs from (2,0) through (3,1) to (2,2). It adds π to
    // the length and raises maxX to 3 and maxY to 2.
    contour.AddGeometry(Arc({2, 1}, 1, 270, 180));
    EXPECT_DOUBLE_EQ(contour.GetLength(), 2 + cadcam::kPi);
    EXPECT_EQ(contour.GetBoundingBox().maxX, 3);
    EXPECT_EQ(contour.GetBoundingBox().maxY, 2);
    // The list is edited directly through GetElements, so MarkStale is called before the length is
    // read again; 2 is the remaining line alone.
    contour.GetElements().pop_back();
    contour.MarkStale();
    EXPECT_DOUBLE_EQ(contour.GetLength(), 2);
}

// Close appends a line from the end (1,1) back to (0,0), which makes three elements. A full circle
// already ends where it starts, so it gets nothing added.
TEST(tw2dContour, CloseAppendsALineUnlessClosed) {
    tw2dContour<double> open = LinesThrough({{0, 0}, {1, 0}, {1, 1}});
    open.Close();
    ASSERT_EQ(open.GetElementCount(), 3u);
    EXPECT_EQ(open.GetElements().back()->GetStartPoint(), (P{1, 1}));
    EXPECT_TRUE(open.IsClosed());
    tw2dContour<double> circle;
    circle.AddGeometry(Arc({0, 0}, 1, 0, 360));
    circle.Close();
    EXPECT_EQ(circle.GetElementCount(), 1u);
}

// Both the order and each element are reversed. The arc from (1,0) to (0,1) comes first and now
// starts at (0,1), and the square's last line (0,2)→(0,0) becomes (0,0)→(0,2). The contour need
// not be continuous for this.
TEST(tw2dContour, ReverseReversesOrderAndElements) {
    tw2dContour<double> contour = LinesThrough({{0, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}});
    contour.AddGeometry(Arc({0, 0}, 1, 0, 90));
    contour.Reverse();
    std::vector<P> starts;
    for (const auto& e : contour.GetElements())
        starts.push_back(e->GetStartPoint());
    EXPECT_EQ(starts, (std::vector<P>{{0, 1}, {0, 0}, {0, 2}, {2, 2}, {2, 0}}));
    EXPECT_EQ(contour.GetEndPoint(), (P{0, 0}));
}

// The tw2dPoint element refuses to reverse. The list keeps its order and members, both end points
// are unchanged and the arc is left unreversed.
TEST(tw2dContour, FailedReverseLeavesContourAsItWas) {
    tw2dContour<double> contour = LinesThrough({{0, 0}, {1, 0}});
    const Element arc = Arc({0, 0}, 1, 0, 90);
    contour.AddGeometry(arc);
    contour.AddGeometry(Element(new cadcam::tw2dPoint<double>(P{5, 5})));
    contour.AddGeometry(Line({2, 0}, {3, 0}));
    // Snapshot of the element handles, to check afterwards that the list kept both its order and
    // its members.
    const std::vector<Element> before(contour.GetElements().begin(), contour.GetElements().end());
    EXPECT_EQ(ThrownMessage([&] { contour.Reverse(); }), "Not implemented");
    const std::vector<Element> after(contour.GetElements().begin(), contour.GetElements().end());
    EXPECT_EQ(after, before);
    EXPECT_EQ(contour.GetStartPoint(), (P{0, 0}));
    EXPECT_EQ(contour.GetEndPoint(), (P{3, 0}));
    EXPECT_FALSE(arc.StaticCast<cadcam::tw2dArc<double>>()->IsReversed());
    // A nested contour that refuses is restored as well.
    tw2dContour<double> outer;
    outer.AddGeometry(Line({-1, 0}, {0, 0}));
    // The nested copy holds the same elements as contour, so restoring the outer contour must also
    // leave contour's start at (0,0).
    outer.AddGeometry(Element(new tw2dContour<double>(contour)));
    EXPECT_THROW(outer.Reverse(), misc::twException);
    EXPECT_EQ(outer.GetStartPoint(), (P{-1, 0}));
    EXPECT_EQ(contour.GetStartPoint(), (P{0, 0}));
    // An empty element pointer refuses too.
    tw2dContour<double> withNull = LinesThrough({{0, 0}, {1, 0}});
    // An empty handle is added after a line that could itself be reversed; that line's start must
    // stay (0,0).
    withNull.AddGeometry(Element());
    EXPECT_EQ(ThrownMessage([&] { withNull.Reverse(); }), "Accessing TW_NULL pointer");
    EXPECT_EQ(withNull.GetElements().front()->GetStartPoint(), (P{0, 0}));
}

TEST(tw2dContour, CopySharesElementsDeepCopyDoesNot) {
    tw2dContour<double> source = LinesThrough({{0, 0}, {1, 0}, {1, 1}});
    // The copy constructor shares the element objects with source and copies only the list.
    tw2dContour<double> shallow(source);
    shallow.Reverse();
    // The shared elements were reversed as seen from the source; its order is unchanged.
    EXPECT_EQ(source.GetElements().front()->GetStartPoint(), (P{1, 0}));
    // Reversing again restores the shared elements before source is reused below.
    shallow.Reverse();

    tw2dContour<double> nested = source;
    nested.AddGeometry(Element(new tw2dContour<double>(LinesThrough({{1, 1}, {0, 1}}))));
    // DeepCopyContour gives new objects for every element, including the elements inside a nested
    // contour, while keeping their end points.
    const tw2dContour<double> deep = cadcam::DeepCopyContour(nested);
    ASSERT_EQ(deep.GetElementCount(), 3u);
    auto d = deep.GetElements().begin();
    for (const auto& e : nested.GetElements()) {
        EXPECT_NE(d->Get(), e.Get());
        EXPECT_EQ((*d)->GetStartPoint(), e->GetStartPoint());
        ++d;
    }
    const auto copiedNested = deep.GetElements().back().DynamicCast<tw2dContour<double>>();
    ASSERT_TRUE(copiedNested);
    const auto sourceNested = nested.GetElements().back().StaticCast<tw2dContour<double>>();
    EXPECT_NE(copiedNested->GetElements().front().Get(), sourceNested->GetElements().front().Get());

    // Building a tw2dClosedContour from a contour, or copying one, gives new element objects
    // rather than shared ones.
    const tw2dClosedContour<double> closed(source);
    EXPECT_NE(closed.GetElements().front().Get(), source.GetElements().front().Get());
    const tw2dClosedContour<double> closedCopy(closed);
    EXPECT_NE(closedCopy.GetElements().front().Get(), closed.GetElements().front().Get());
}

// Before any visit the result is null. Each Accept leaves a new copy of the visited geometry in
// GetResult, and that copy keeps its concrete type and, for an arc, its reversal.
TEST(tw2dGeometryCopyVisitor, CopiesEveryKind) {
    cadcam::twGeometryCopy::tw2dGeometryCopyVisitor<double, misc::twAutoPointer> visitor;
    EXPECT_TRUE(visitor.GetResult().IsNull());
    cadcam::tw2dArc<double> arc({1, 1}, 2, 10, 20);
    arc.Reverse();
    arc.Accept(visitor);
    const auto copy = visitor.GetResult().DynamicCast<cadcam::tw2dArc<double>>();
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->IsReversed());
    EXPECT_NE(copy.Get(), &arc);

    const tw2dClosedContour<double> closed(LinesThrough({{0, 0}, {1, 0}, {0, 0}}));
    closed.Accept(visitor);
    EXPECT_TRUE(visitor.GetResult().DynamicCast<tw2dClosedContour<double>>());
    PolyLine({{0, 0}, {1, 1}}).Accept(visitor);
    EXPECT_EQ(visitor.GetResult()->GetEndPoint(), (P{1, 1}));
    cadcam::tw2dPoint<double>(P{4, 4}).Accept(visitor);
    EXPECT_EQ(visitor.GetResult()->GetStartPoint(), (P{4, 4}));
}

TEST(tw2dContour, FloatContour) {
    tw2dContour<float> contour;
    contour.AddGeometry(
        misc::twAutoPointer<cadcam::tw2dGeometry<float>>(new cadcam::tw2dLine<float>({0, 0}, {1, 0})));
    // The arc about (1,1) with radius 1 from 270 sweeping 180 runs from (1,0) to (1,2), so it
    // joins the line exactly and reaches maxX 2.
    contour.AddGeometry(
        misc::twAutoPointer<cadcam::tw2dGeometry<float>>(new cadcam::tw2dArc<float>({1, 1}, 1, 270, 180)));
    EXPECT_NEAR(contour.GetEndPoint().x, 1.0f, 1e-6f);
    EXPECT_EQ(contour.GetEndPoint().y, 2.0f);
    EXPECT_TRUE(contour.IsContinuous(0));
    EXPECT_FLOAT_EQ(contour.GetBoundingBox().maxX, 2);
}

} // namespace
