/*
 * Tests the solid definitions a tool part can hold: revolved profiles, extruded profile sets,
 * wires, turning inserts and mesh-free foreign solids. It also tests the standard visitors
 * (cloner, revolved-solid extractor and checker) and the part definitions that own solids. Helpers
 * from the tool test support build the inputs and polygonize the stored profiles. Catch runs a
 * call and reports the codes and message of what it threw. In these expectations, codes {-1} means
 * the call went through and {0} means an error carrying only a message.
 */
#include "cadcam/twSolidDefinition.h"
#include "cadcam/twToolPartDefinition.h"
#include "cadcam/twcadcamException.h"
#include "twToolTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>

namespace {

using namespace cadcam;
using namespace tooltest;

// Shoelace sum over the points, with the last point joined back to the first, halved. It is
// positive when the points run counter-clockwise. Example: (0,0),(5,0),(5,10),(0,10) gives 0 + 50
// + 50 + 0 = 100, so the area is 50.
double SignedAreaClosedAlongAxis(const Points& points) {
    double sum = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const P& a = points[i];
        const P& b = points[(i + 1) % points.size()];
        sum += a.x * b.y - b.x * a.y;
    }
    return sum / 2;
}

// ---------------------------------------------------------------------------------------------------
// SetProfile

// The input is one or more runs of lines, with a gap between one run and the next.
struct ProfileCase {
    const char* name;
    // Each inner list is one run of points joined by lines; stored is the polygonized profile the
    // solid should keep.
    std::vector<Points> input;
    Points stored;
};

// The elements of every run are appended to one contour. The jump from one run's end to the next
// run's start stays a gap, not a line.
tw2dContour<double> Runs(const std::vector<Points>& runs) {
    tw2dContour<double> contour;
    for (const Points& run : runs) {
        const tw2dContour<double> lines = LineContour(run);
        for (const auto& line : lines.GetElements())
            contour.AddGeometry(line);
    }
    return contour;
}

class RevolvedProfile : public ::testing::TestWithParam<ProfileCase> {};

TEST_P(RevolvedProfile, IsStoredCounterClockwiseRightOfTheAxisAndLeavesTheCallerUntouched) {
    const ProfileCase& c = GetParam();
    const tw2dContour<double> caller = Runs(c.input);
    // Start and end points are recorded before construction, so any reversal or cut made on the
    // caller's elements would show below.
    std::vector<std::pair<P, P>> before;
    for (const auto& element : caller.GetElements())
        before.emplace_back(element->GetStartPoint(), element->GetEndPoint());

    const twRevolvedSolidDefinition<double> solid(caller, measures::Metric);

    const Points stored = PolygonizedProfile(solid);
    ExpectPointsNear(stored, c.stored);
    for (const P& p : stored)
        EXPECT_GE(p.x, 0.0);
    // Points at x >= 0 with a non-negative area mean the profile lies right of the axis and runs
    // counter-clockwise.
    EXPECT_GE(SignedAreaClosedAlongAxis(stored), 0.0);
    // What is stored, given again, is stored unchanged (a saved tool reads back as it was).
    const twRevolvedSolidDefinition<double> again(solid.GetProfile(), measures::Metric);
    // Tolerance 0: building from the stored profile must reproduce it exactly.
    ExpectPointsNear(PolygonizedProfile(again), stored, 0);

    // Neither the caller's list nor its (shared) elements were reversed or cut.
    ASSERT_EQ(caller.GetElementCount(), before.size());
    std::size_t i = 0;
    for (const auto& element : caller.GetElements()) {
        EXPECT_EQ(element->GetStartPoint(), before[i].first);
        EXPECT_EQ(element->GetEndPoint(), before[i].second);
        ++i;
    }
    // The stored profile shares nothing with the caller's contour.
    for (const auto& mine : solid.GetProfile().GetElements())
        for (const auto& theirs : caller.GetElements())
            EXPECT_NE(mine.Get(), theirs.Get());
}

// In GapsOffTheAxisOrientedWhereCut, the line (-96,0)-(4,25) crosses x = 0 where -96 + 100t = 0,
// so t = 0.96 and y = 25 * 0.96 = 24; the part left of the axis goes and (0,24) begins the kept
// piece. In CrossingTheAxisIsCut, the x < 0 part of the rectangle is cut away the same way.
INSTANTIATE_TEST_SUITE_P(
    Cases, RevolvedProfile,
    ::testing::Values(ProfileCase{"OpenCounterClockwise",
                                  {{{0, 0}, {5, 0}, {5, 10}, {0, 10}}},
                                  {{0, 0}, {5, 0}, {5, 10}, {0, 10}}},
                      ProfileCase{"OpenClockwiseIsReversed",
                                  {{{0, 10}, {5, 10}, {5, 0}, {0, 0}}},
                                  {{0, 0}, {5, 0}, {5, 10}, {0, 10}}},
                      ProfileCase{"CrossingTheAxisIsCut",
                                  {{{-5, 0}, {5, 0}, {5, 10}, {-5, 10}}},
                                  {{0, 0}, {5, 0}, {5, 10}, {0, 10}}},
                      ProfileCase{"ClosedClockwiseIsReversed",
                                  {{{1, 0}, {1, 5}, {3, 5}, {3, 0}, {1, 0}}},
                                  {{1, 0}, {3, 0}, {3, 5}, {1, 5}, {1, 0}}},
                      ProfileCase{"OffTheAxisIsOnlyCut", {{{10, 0}, {10, 20}}}, {{10, 0}, {10, 20}}},
                      // Counter-clockwise once cut, though clockwise with the part left of the axis.
                      ProfileCase{"GapsOffTheAxisOrientedWhereCut",
                                  {{{0, 0}, {4, 0}}, {{-96, 0}, {4, 25}}, {{4, 25}, {0, 25}}},
                                  {{0, 0}, {4, 0}, {0, 24}, {4, 25}, {0, 25}}},
                      ProfileCase{"Empty", {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(twRevolvedSolidDefinition, ProfileFromPolylineMatchesProfileFromContour) {
    const Points points{{0, 10}, {5, 10}, {5, 0}, {0, 0}};
    const twRevolvedSolidDefinition<double> fromPolyline(PolyLine(points), measures::Metric);
    const twRevolvedSolidDefinition<double> fromContour(LineContour(points), measures::Metric);
    // A polyline and a line contour through the same points must give the same stored profile.
    ExpectPointsNear(PolygonizedProfile(fromPolyline), PolygonizedProfile(fromContour));
}

// A ball nose: a quarter circle from the tip on the axis up to the side, then the side and the top.
tw2dContour<double> BallNose(bool reversed) {
    tw2dContour<double> contour;
    contour.AddGeometry(misc::twAutoPointer<tw2dGeometry<double>>(new tw2dArc<double>(P{0, 5}, 5, 270, 90)));
    contour.AddGeometry(misc::twAutoPointer<tw2dGeometry<double>>(new tw2dLine<double>(P{5, 5}, P{5, 20})));
    contour.AddGeometry(misc::twAutoPointer<tw2dGeometry<double>>(new tw2dLine<double>(P{5, 20}, P{0, 20})));
    // Reversed, the contour starts at (0,20), as checked below.
    if (reversed)
        contour.Reverse();
    return contour;
}

TEST(twRevolvedSolidDefinition, ArcProfilesRunCounterClockwiseInEitherGivenDirection) {
    for (bool reversed : {false, true}) {
        const tw2dContour<double> given = BallNose(reversed);
        const twRevolvedSolidDefinition<double> solid(given, measures::Metric);
        const Points stored = PolygonizedProfile(solid);
        ASSERT_GT(stored.size(), 4u);
        // Whichever direction was given, the stored profile runs from the tip (0,0) to (0,20).
        ExpectPointsNear({stored.front(), stored.back()}, {{0, 0}, {0, 20}}, 1e-12);
        EXPECT_GE(SignedAreaClosedAlongAxis(stored), 0.0);
        EXPECT_NEAR(solid.GetMaxRadius(), 5, 1e-12);
        EXPECT_NEAR(solid.GetHeight(), 20, 1e-12);
        EXPECT_NEAR(solid.GetMinY(), 0, 1e-12);
        // The caller's contour keeps its own start, so the solid reversed a copy, not the given
        // contour.
        EXPECT_EQ(given.GetStartPoint(), reversed ? (P{0, 20}) : (P{0, 0}));

        twRevolvedSolidDefinition<double> scaled(solid);
        // Scale(Metric, 2) doubles every dimension: radius 5 becomes 10 and height 20 becomes 40.
        scaled.Scale(measures::Metric, 2);
        EXPECT_NEAR(scaled.GetMaxRadius(), 10, 1e-12);
        EXPECT_NEAR(scaled.GetHeight(), 40, 1e-12);
    }
}

TEST(twRevolvedSolidDefinition, QueriesFollowThePolygonizedProfile) {
    const auto solid = Revolved({{0, 5}, {4, 5}, {4, 20}, {0, 20}});
    // Height is the y range, 20 - 5 = 15, not the largest y.
    EXPECT_DOUBLE_EQ(solid.GetHeight(), 15);
    EXPECT_DOUBLE_EQ(solid.GetMinY(), 5);
    EXPECT_DOUBLE_EQ(solid.GetMaxRadius(), 4);
    const tw2dBoundingBox<double> planar = solid.GetPlanarBoundingBox();
    EXPECT_EQ(planar.minX, 0);
    EXPECT_EQ(planar.minY, 5);
    EXPECT_EQ(planar.maxX, 4);
    EXPECT_EQ(planar.maxY, 20);
    EXPECT_TRUE(solid.GetPlanarContour().IsNull());
}

TEST(twRevolvedSolidDefinition, BoxSpansTheRealHeightRangeWhenTheProfileDoesNotStartAtZero) {
    const auto solid = Revolved({{0, 5}, {4, 5}, {4, 20}, {0, 20}});
    const tw3dBoundingBox<double> box = solid.GetBoundingBox3d();
    // x and y span minus to plus the largest radius; z takes the profile's y range, which may lie
    // wholly below zero.
    EXPECT_EQ(box.minX, -4);
    EXPECT_EQ(box.maxX, 4);
    EXPECT_EQ(box.minY, -4);
    EXPECT_EQ(box.maxY, 4);
    EXPECT_EQ(box.minZ, 5);
    EXPECT_EQ(box.maxZ, 20);

    const auto below = Revolved({{0, -30}, {2, -30}, {2, -10}, {0, -10}});
    const tw3dBoundingBox<double> belowBox = below.GetBoundingBox3d();
    EXPECT_EQ(belowBox.minZ, -30);
    EXPECT_EQ(belowBox.maxZ, -10);
}

TEST(twRevolvedSolidDefinition, EmptyProfileHasNoExtent) {
    const auto solid = Revolved({});
    // An empty profile reports zero for every extent and leaves the planar box uninitialised.
    EXPECT_EQ(solid.GetHeight(), 0);
    EXPECT_EQ(solid.GetMinY(), 0);
    EXPECT_EQ(solid.GetMaxRadius(), 0);
    EXPECT_FALSE(solid.GetPlanarBoundingBox().IsInitialized());
}

TEST(twRevolvedSolidDefinition, ScaleAndCopiesAreIndependent) {
    const auto original = Revolved(Cylinder(5, 0, 10));
    twRevolvedSolidDefinition<double> copy(original);
    // Converting the copy to inches divides its values by 25.4 and leaves the original in
    // millimetres.
    copy.ChangeUnits(measures::Inch, false);
    EXPECT_EQ(copy.GetUnits(), measures::Inch);
    EXPECT_NEAR(copy.GetMaxRadius(), 5 / 25.4, 1e-12);
    EXPECT_NEAR(copy.GetHeight(), 10 / 25.4, 1e-12);
    EXPECT_EQ(original.GetMaxRadius(), 5);
    EXPECT_EQ(original.GetHeight(), 10);

    twRevolvedSolidDefinition<double> assigned = Revolved({});
    assigned = original;
    // The assigned solid is independent of the original; with true it is only relabelled, so the
    // radius stays 5.
    assigned.ChangeUnits(measures::Inch, true);
    EXPECT_EQ(assigned.GetMaxRadius(), 5);
    EXPECT_EQ(original.GetUnits(), measures::Metric);
}

// ---------------------------------------------------------------------------------------------------
// Extruded solid

twPlanarProfileSet<double> Square(double offset, twTPoint3d<double> axis) {
    // A closed 4 by 6 rectangle; offset and axis place its plane.
    twPlanarProfileSet<double> set;
    set.profiles.push_back(PolyLine({{0, 0}, {4, 0}, {4, 6}, {0, 6}, {0, 0}}));
    set.offset = offset;
    set.axis = tw3dPoint<double>(axis);
    return set;
}

struct ExtrudedBoxCase {
    const char* name;
    twTPoint3d<double> axis;
    twTPoint3d<double> extrusion;
    twTPoint3d<double> min;
    twTPoint3d<double> max;
};

class ExtrudedBox : public ::testing::TestWithParam<ExtrudedBoxCase> {};

TEST_P(ExtrudedBox, PlacesThePlaneByItsAxis) {
    const ExtrudedBoxCase& c = GetParam();
    const twExtrudedSolidDefinition<double> solid(Square(2, c.axis), tw3dPoint<double>(c.extrusion), 1);
    const tw3dBoundingBox<double> box = solid.GetBoundingBox3d();
    EXPECT_EQ(box.GetMin(), c.min);
    EXPECT_EQ(box.GetMax(), c.max);
    // The height is the extrusion's z component, even when it is negative, as in the AxisY case.
    EXPECT_EQ(solid.GetHeight(), c.extrusion.z);
}

// The extrusion's z component runs along the axis. Its other two components, like the profile's
// coordinates, fill the remaining axes in order. AxisY: the profile's x goes to x (0..4) and its y
// to z (0..6), while the plane sits at y = 2. The extrusion z of -3 then moves y to -1, so the box
// is (0,-1,0)..(4,2,6).
INSTANTIATE_TEST_SUITE_P(
    Cases, ExtrudedBox,
    ::testing::Values(ExtrudedBoxCase{"AxisY", {0, 1, 0}, {0, 0, -3}, {0, -1, 0}, {4, 2, 6}},
                      ExtrudedBoxCase{"AxisZ", {0, 0, 1}, {1, -1, 3}, {0, -1, 2}, {5, 6, 5}},
                      ExtrudedBoxCase{"AxisX", {1, 0, 0}, {0, 0, 3}, {2, 0, 0}, {5, 4, 6}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(twExtrudedSolidDefinition, UnknownAxisIsRefused) {
    const Thrown thrown = Catch([] {
        // The axis (0,0.6,0.8) has length 1 but is not a coordinate axis, and the constructor
        // refuses it with 2142.
        twExtrudedSolidDefinition<double> solid(Square(0, {0, 0.6, 0.8}), tw3dPoint<double>({0, 0, 1}), 1);
    });
    EXPECT_EQ(thrown.codes, std::vector<int>{2142});
}

TEST(twExtrudedSolidDefinition, ScaleMultipliesProfilesOffsetAndExtrusion) {
    twExtrudedSolidDefinition<double> solid(Square(2, {0, 0, 1}), tw3dPoint<double>({1, 0, 3}), 1);
    const twExtrudedSolidDefinition<double> original(solid);
    solid.ChangeUnits(measures::Inch, false);
    // A millimetre-to-inch change scales the profiles, the plane offset and the extrusion by this
    // factor.
    const double f = 1 / 25.4;
    const tw2dBoundingBox<double> planar = solid.GetPlanarBoundingBox();
    EXPECT_NEAR(planar.maxX, 4 * f, 1e-15);
    EXPECT_NEAR(planar.maxY, 6 * f, 1e-15);
    EXPECT_NEAR(solid.GetProfiles().offset, 2 * f, 1e-15);
    EXPECT_NEAR(solid.GetExtrusion().x, f, 1e-15);
    EXPECT_NEAR(solid.GetHeight(), 3 * f, 1e-15);
    // The copy taken before the change keeps its millimetre values.
    EXPECT_EQ(original.GetPlanarBoundingBox().maxX, 4);
    EXPECT_EQ(original.GetHeight(), 3);
}

// ---------------------------------------------------------------------------------------------------
// Wire solid

TEST(twWireSolidDefinition, FiniteWireBoxes) {
    // The first argument 2 gives x from -1 to 1. The second, -10, becomes the height, and the wire
    // spans -10..0.
    const twWireSolidDefinition<double> wire(2, -10, false, 1);
    EXPECT_EQ(wire.GetHeight(), -10);
    const tw2dBoundingBox<double> planar = wire.GetPlanarBoundingBox();
    EXPECT_EQ(planar.minX, -1);
    EXPECT_EQ(planar.maxX, 1);
    EXPECT_EQ(planar.minY, -10);
    EXPECT_EQ(planar.maxY, 0);
    const tw3dBoundingBox<double> box = wire.GetBoundingBox3d();
    EXPECT_EQ(box.GetMin(), (twTPoint3d<double>{-1, -1, -10}));
    EXPECT_EQ(box.GetMax(), (twTPoint3d<double>{1, 1, 0}));
}

TEST(twWireSolidDefinition, InfiniteWireHasNoExtent) {
    const twWireSolidDefinition<double> wire(2, 10, true, 1);
    // A wire built with the true flag refuses every extent query with 2174.
    EXPECT_EQ(Catch([&] { wire.GetHeight(); }).codes, std::vector<int>{2174});
    EXPECT_EQ(Catch([&] { wire.GetPlanarBoundingBox(); }).codes, std::vector<int>{2174});
    EXPECT_EQ(Catch([&] { wire.GetBoundingBox3d(); }).codes, std::vector<int>{2174});
}

// ---------------------------------------------------------------------------------------------------
// Turning solid

twTurningParameters Numbered(int insertType, int type) {
    twTurningParameters p;
    p.insertType = insertType;
    p.type = type;
    // Value i holds i + 1, so each value can be found by number and a scaled one reads
    // number/25.4.
    for (std::size_t i = 0; i < p.values.size(); ++i)
        p.values[i] = static_cast<double>(i + 1);
    return p;
}

struct TurningScaleCase {
    int insertType;
    int type;
    std::set<int> scaled; // value numbers 1 to 12
    // With a non-zero error, no value may be scaled and the units must stay metric, so a refused
    // change leaves the solid as it was.
    int error;            // 0 when the scale succeeds
};

class TurningScale : public ::testing::TestWithParam<TurningScaleCase> {};

TEST_P(TurningScale, ScalesExactlyTheValuesOfItsInsertTypeAndTypeOrNothing) {
    const TurningScaleCase& c = GetParam();
    twTurningSolidDefinition<double> solid(Numbered(c.insertType, c.type), measures::Metric);
    const Thrown thrown = Catch([&] { solid.ChangeUnits(measures::Inch, false); });
    if (c.error != 0) {
        EXPECT_EQ(thrown.codes, std::vector<int>{c.error});
        EXPECT_EQ(solid.GetUnits(), measures::Metric);
    } else {
        EXPECT_EQ(thrown.codes, std::vector<int>{-1});
        EXPECT_EQ(solid.GetUnits(), measures::Inch);
    }
    for (int number = 1; number <= 12; ++number) {
        const double value = solid.GetParameters().values[static_cast<std::size_t>(number - 1)];
        const double expected = c.scaled.count(number) ? number / 25.4 : number;
        EXPECT_DOUBLE_EQ(value, expected) << "value " << number;
    }
}

// Each case lists the value numbers that its insert type and type scale. For combinations with no
// entry in the unit change, the change is refused with 2267.
INSTANTIATE_TEST_SUITE_P(
    Cases, TurningScale,
    ::testing::Values(TurningScaleCase{0, 0, {3, 4, 5, 6}, 0}, TurningScaleCase{0, 3, {3, 4, 5, 6, 7, 8}, 0},
                      TurningScaleCase{0, 4, {}, 2267}, TurningScaleCase{2, 6, {3, 4, 5, 6}, 0},
                      TurningScaleCase{1, 9, {3, 4, 5, 6, 7, 8}, 0}, TurningScaleCase{3, 5, {3, 4, 5}, 0},
                      TurningScaleCase{1, 8, {3, 4, 5, 7, 8}, 0}, TurningScaleCase{2, 10, {3, 4, 5, 6, 7}, 0},
                      TurningScaleCase{3, 7, {}, 2267}, TurningScaleCase{5, 0, {3, 4, 5, 6}, 0},
                      TurningScaleCase{6, 1, {3, 4, 5, 6, 8}, 0},
                      TurningScaleCase{7, 8, {3, 4, 5, 6, 7, 8, 9, 10}, 0}, TurningScaleCase{4, 2, {}, 2267},
                      TurningScaleCase{8, 2, {3, 4, 5, 6}, 0}, TurningScaleCase{8, 3, {}, 2267}));

TEST(twTurningSolidDefinition, InsertTypeOutsideZeroToEightIsRefused) {
    // An insert type outside 0..8, including the smallest int, is refused in the constructor with
    // 2264.
    for (int insertType : {-1, 9, std::numeric_limits<int>::min()}) {
        const Thrown thrown =
            Catch([&] { twTurningSolidDefinition<double> solid(Numbered(insertType, 0), measures::Metric); });
        EXPECT_EQ(thrown.codes, std::vector<int>{2264}) << insertType;
    }
}

TEST(twTurningSolidDefinition, HeightIsValueTwoAndTheBoxesAreNotImplemented) {
    const twTurningSolidDefinition<double> solid(Numbered(0, 0), measures::Metric);
    // Numbered sets value 2 to 2, which the height returns.
    EXPECT_EQ(solid.GetHeight(), 2);
    EXPECT_EQ(Catch([&] { solid.GetPlanarBoundingBox(); }).message,
              "cadcam::twTurningSolidDefinition<double>::GetPlanarBoundingBox: This method has not been "
              "implemented yet.");
    EXPECT_EQ(
        Catch([&] { solid.GetBoundingBox3d(); }).message,
        "cadcam::twTurningSolidDefinition<double>::GetBoundingBox3d: This method has not been implemented "
        "yet.");
    EXPECT_EQ(
        Catch([&] { solid.GetPlanarContour(); }).message,
        "cadcam::twTurningSolidDefinition<double>::GetPlanarContour: This method has not been implemented "
        "yet.");
}

// ---------------------------------------------------------------------------------------------------
// Standard visitors

// A solid class this library does not define.
class ForeignSolid : public twSolidDefinition<double> {
public:
    // The 1 passed to the base is the units value this solid reports.
    ForeignSolid() : twSolidDefinition<double>(1) {}
    void Scale(std::int32_t, const double&) override {}
    double GetHeight() const override { return 0; }
    tw2dBoundingBox<double> GetPlanarBoundingBox() const override { return {}; }
    tw3dBoundingBox<double> GetBoundingBox3d() const override { return {}; }
    misc::twAutoPointer<tw2dContour<double>> GetPlanarContour() const override { return {}; }
    // Both Accept overloads hand over a plain base reference, so a visitor sees only a generic
    // solid.
    void Accept(twSolidDefinitionVisitorGetter<double>& v) override {
        v.Visit(static_cast<const twSolidDefinition<double>&>(*this));
    }
    void Accept(twSolidDefinitionVisitorGetter<double>& v) const override {
        v.Visit(static_cast<const twSolidDefinition<double>&>(*this));
    }
};

// extractorCode 0 means the extractor accepts the solid; a null checkerMessage means
// AsRevolvedSolid succeeds.
struct SolidKind {
    const char* name;
    misc::twAutoPointer<twSolidDefinition<double>> (*make)();
    int extractorCode;
    const char* checkerMessage;
};

misc::twAutoPointer<twSolidDefinition<double>> MakeWire() {
    return misc::twAutoPointer<twSolidDefinition<double>>(new twWireSolidDefinition<double>(1, 2, false, 1));
}
misc::twAutoPointer<twSolidDefinition<double>> MakeTurning() {
    return misc::twAutoPointer<twSolidDefinition<double>>(
        new twTurningSolidDefinition<double>(Numbered(0, 0), 1));
}
misc::twAutoPointer<twSolidDefinition<double>> MakeExtruded() {
    return misc::twAutoPointer<twSolidDefinition<double>>(
        new twExtrudedSolidDefinition<double>(Square(0, {0, 1, 0}), tw3dPoint<double>({0, 0, 1}), 1));
}
misc::twAutoPointer<twSolidDefinition<double>> MakeRevolved() {
    // In inches with radius 3, matching what the extractor must return below.
    return misc::twAutoPointer<twSolidDefinition<double>>(
        new twRevolvedSolidDefinition<double>(Revolved(Cylinder(3, 0, 7), measures::Inch)));
}
misc::twAutoPointer<twSolidDefinition<double>> MakeForeign() {
    return misc::twAutoPointer<twSolidDefinition<double>>(new ForeignSolid);
}

class SolidVisitors : public ::testing::TestWithParam<SolidKind> {};

TEST_P(SolidVisitors, ClonerExtractorAndChecker) {
    const SolidKind& kind = GetParam();
    const auto solid = kind.make();

    misc::twAutoPointer<twSolidDefinition<double>> clone;
    const Thrown cloned = Catch([&] { CloneDefinition(clone, *solid); });
    if (dynamic_cast<const ForeignSolid*>(solid.Get())) {
        // The cloner refuses a class it does not know with 2183.
        EXPECT_EQ(cloned.codes, std::vector<int>{2183});
    } else {
        ASSERT_FALSE(clone.IsNull());
        EXPECT_NE(clone.Get(), solid.Get());
        // typeid on a dereferenced polymorphic object gives its dynamic type, so the clone must be
        // of the same class.
        EXPECT_EQ(typeid(*clone), typeid(*solid));
        EXPECT_EQ(clone->GetUnits(), solid->GetUnits());
    }

    twRevolvedSolidExtractor<double> extractor;
    const Thrown extracted = Catch([&] { solid->Accept(extractor); });
    if (kind.extractorCode == 0) {
        EXPECT_EQ(extracted.codes, std::vector<int>{-1});
        EXPECT_EQ(extractor.GetSolid().GetUnits(), measures::Inch);
        EXPECT_EQ(extractor.GetSolid().GetMaxRadius(), 3);
    } else {
        EXPECT_EQ(extracted.codes, std::vector<int>{kind.extractorCode});
    }

    const Thrown checked = Catch([&] { AsRevolvedSolid(*solid); });
    if (kind.checkerMessage == nullptr) {
        EXPECT_EQ(checked.codes, std::vector<int>{-1});
        // The checker returns the given object itself, not a copy.
        EXPECT_EQ(&AsRevolvedSolid(*solid), solid.Get());
    } else {
        EXPECT_EQ(checked.codes, std::vector<int>{0});
        EXPECT_EQ(checked.message, kind.checkerMessage);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, SolidVisitors,
    ::testing::Values(
        SolidKind{"Wire", MakeWire, 2173,
                  "Illegal conversion of twWireSolidDefinition& to twRevolvedSolidDefinition& type object"},
        SolidKind{
            "Turning", MakeTurning, 2030,
            "Illegal conversion of twTurningSolidDefinition& to twRevolvedSolidDefinition& type object"},
        SolidKind{
            "Extruded", MakeExtruded, 2171,
            "Illegal conversion of twExtrudedSolidDefinition& to twRevolvedSolidDefinition& type object"},
        SolidKind{"Revolved", MakeRevolved, 0, nullptr},
        SolidKind{"Foreign", MakeForeign, 2177,
                  "Illegal conversion of twSolidDefinition& to twRevolvedSolidDefinition& type object"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------------
// Parts

TEST(twToolPartDefinition, PartsOwnDeepCopiesOfTheirSolids) {
    const auto solid = Revolved(Cylinder(5, 0, 10));
    const twCuttingPartDefinition<double> part(solid);
    // The part keeps its own copy, never the solid it was given.
    EXPECT_NE(part.GetSolid().Get(), static_cast<const twSolidDefinition<double>*>(&solid));

    twCuttingPartDefinition<double> copy(part);
    EXPECT_NE(copy.GetSolid().Get(), part.GetSolid().Get());
    // Converting the copy's units reaches its solid and leaves both the part and the original
    // solid in millimetres.
    copy.ChangeUnits(measures::Inch, false);
    EXPECT_EQ(copy.GetSolid()->GetUnits(), measures::Inch);
    EXPECT_NEAR(copy.GetSolid()->GetHeight(), 10 / 25.4, 1e-12);
    EXPECT_EQ(part.GetSolid()->GetHeight(), 10);
    EXPECT_EQ(part.GetSolid()->GetUnits(), measures::Metric);
    EXPECT_EQ(solid.GetHeight(), 10);
}

TEST(twToolPartDefinition, UnitsOnlyChangeRelabelsTheSolid) {
    twHolderDefinition<double> holder = Holder(Cylinder(5, 0, 10));
    // With true, both the holder and its solid are relabelled, and the height stays 10.
    holder.ChangeUnits(measures::Inch, true);
    EXPECT_EQ(holder.GetUnits(), measures::Inch);
    EXPECT_EQ(holder.GetSolid()->GetUnits(), measures::Inch);
    EXPECT_EQ(holder.GetSolid()->GetHeight(), 10);
}

TEST(twToolPartDefinition, CylindricalArborAndHolder) {
    // A second argument of 0 gives an empty profile, so the height is 0 and the planar box stays
    // uninitialised.
    const twArborDefinition<double> flat = MakeCylindricalArbor(10, 0, measures::Metric);
    EXPECT_EQ(flat.GetSolid()->GetHeight(), 0);
    EXPECT_TRUE(AsRevolvedSolid(*flat.GetSolid()).GetProfile().IsEmpty());
    const tw2dBoundingBox<double> box = flat.GetSolid()->GetPlanarBoundingBox();
    EXPECT_FALSE(box.IsInitialized());

    const twHolderDefinition<double> holder = MakeCylindricalHolder(10, 20, measures::Inch);
    EXPECT_EQ(holder.GetUnits(), measures::Inch);
    // 10 and 20 give a side line at radius 5 from y 0 to 20, kept in the given inch units.
    ExpectPointsNear(PolygonizedProfile(AsRevolvedSolid(*holder.GetSolid())), {{5, 0}, {5, 20}});
}

TEST(twToolPartDefinition, ClonePartKeepsTheClassAndCopiesTheSolid) {
    const PartPointer part = NonCuttingPart(Cylinder(2, 0, 4));
    // ClonePart keeps the non-cutting class and gives the clone a solid of its own.
    const PartPointer clone = ClonePart(*part);
    EXPECT_EQ(typeid(*clone), typeid(twNonCuttingPartDefinition<double>));
    EXPECT_NE(clone->GetSolid().Get(), part->GetSolid().Get());
}

} // namespace
