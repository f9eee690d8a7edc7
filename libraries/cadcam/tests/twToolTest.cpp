/*
 * Tests the tool classes: construction checks, queries, unit changes, and how a generic revolved
 * tool owns its shaft parts. A parameterised table builds tools with edge-case arguments and
 * compares the code chain caught from each constructor. For revolved tools with a holder or arbor
 * problem, that chain starts with an outer tool code followed by the validation codes. Measure
 * flattens every dimension a tool exposes into one ordered list, found by dynamic_cast on its
 * concrete type. ExpectScaled then checks that an Inch conversion divides each value by 25.4, that
 * converting back restores it, and that copies and units-only relabels keep their values.
 */
#include "cadcam/twTool.h"
#include "cadcam/twcadcamException.h"
#include "twToolTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>

namespace {

using namespace cadcam;
using namespace tooltest;
using Shoulder = twTypedRevolvedTool::twShoulderDefinitionExtender;

// Cast to float for the wire cases, where a NaN diameter or length is refused with code 0.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Going by the overall-length expectations below, the holder does not add to overall length, while
// the arbor's second argument, 30, does.
twHolderDefinition<double> StdHolder() {
    return MakeCylindricalHolder(40, 50, measures::Metric);
}
twArborDefinition<double> StdArbor() {
    return MakeCylindricalArbor(20, 30, measures::Metric);
}

// The same stack as in the shaft tests: length 40, flute 10, diameter 8.
twToolShaft::PartList StdParts() {
    return {CuttingPart(Cylinder(4, 0, 10)), NonCuttingPart(Cylinder(3, 0, 30))};
}

const Points kCrossesFirstLine{{5, 0}, {5, 5}, {2, 5}, {2, -3}, {0, -3}};
const Points kFirstTowardAxis{{5, 0}, {2, 0}, {2, 10}};

// ---------------------------------------------------------------------------------------------------
// Construction: outer code and wrapped causes

struct ConstructionCase {
    // The name becomes the test name, so it must be unique and usable as an identifier.
    const char* name;
    // Builds and discards the tool; only the exception it raises matters.
    std::function<void()> build;
    std::vector<int> codes; // {-1}: built
};

class ToolConstruction : public ::testing::TestWithParam<ConstructionCase> {};

// The whole chain is compared, so both the outer code and every wrapped cause must match in order.
TEST_P(ToolConstruction, FailsWithTheExpectedCodeChain) {
    EXPECT_EQ(Catch(GetParam().build).codes, GetParam().codes);
}

// Holder, arbor and the last argument are fixed, so each case varies only the diameter, shoulder
// and flute lengths. Passing 3 instead of 1 as that last argument is refused with 2141.
void EndMill(double d, double shoulder, double flute) {
    twEndMill(d, StdHolder(), shoulder, flute, StdArbor(), 1);
}
// Shoulder 30 and flute 20 are fixed, so only the diameter and corner radius vary.
void Bull(double d, double radius) {
    twBullMill(d, StdHolder(), 30, 20, StdArbor(), radius, 1);
}
// Diameter 10 is fixed, so a corner radius above the half-diameter 5 is too large.
void Taper(double radius, double angle, int kind) {
    twTaperMill(10, StdHolder(), 30, 20, StdArbor(), radius, angle, kind, 1);
}

// The boundaries, traced: diameter 0 gives 2185 alone, but -1 gives the chain 2158, 2105. A flute
// equal to the shoulder passes. A flute 1e-9 longer gives 2187, 2e-6 longer gives 2158, 2103, and
// a zero flute gives that same chain. A bull radius of exactly 5 passes, but 5 + 6e-7 fails. Taper
// angles 0.1 and 89 pass, while 0.09 and 89.5 fail. A shoulder base of 35 (above shoulder length
// 30) and of 15 (below flute 20) both give 2187.
INSTANTIATE_TEST_SUITE_P(
    Cases, ToolConstruction,
    ::testing::Values(
        ConstructionCase{"EndMill", [] { EndMill(10, 30, 20); }, {-1}},
        ConstructionCase{"SphereMill", [] { twSpherMill(10, StdHolder(), 30, 20, StdArbor(), 1); }, {-1}},
        ConstructionCase{"EndMillDiameterZero", [] { EndMill(0, 30, 20); }, {2185}},
        ConstructionCase{"EndMillDiameterNegative", [] { EndMill(-1, 30, 20); }, {2158, 2105}},
        ConstructionCase{"FluteEqualsShoulder", [] { EndMill(10, 20, 20); }, {-1}},
        ConstructionCase{"FluteBeyondShoulder", [] { EndMill(10, 20, 20 + 2e-6); }, {2158, 2103}},
        ConstructionCase{"FluteJustBeyondShoulder", [] { EndMill(10, 20, 20 + 1e-9); }, {2187}},
        ConstructionCase{"FluteZero", [] { EndMill(10, 20, 0); }, {2158, 2103}},
        ConstructionCase{"UnknownUnits", [] { twEndMill(10, StdHolder(), 30, 20, StdArbor(), 3); }, {2141}},
        ConstructionCase{"BullRadiusHalfDiameter", [] { Bull(10, 5); }, {-1}},
        ConstructionCase{"BullRadiusTooLarge", [] { Bull(10, 5 + 6e-7); }, {2116, 2117}},
        ConstructionCase{"BullRadiusNegative", [] { Bull(10, -1); }, {2116, 2163}},
        ConstructionCase{"TaperKindUnknown", [] { Taper(1, 10, 3); }, {2109}},
        ConstructionCase{"TaperAngleTooSmall", [] { Taper(1, 0.09, 1); }, {2126, 2122}},
        ConstructionCase{"TaperAngleSmallest", [] { Taper(1, 0.1, 1); }, {-1}},
        ConstructionCase{"TaperAngleLargest", [] { Taper(1, 89, 1); }, {-1}},
        ConstructionCase{"TaperAngleTooLarge", [] { Taper(1, 89.5, 1); }, {2126, 2122}},
        ConstructionCase{"TaperRadiusTooLarge", [] { Taper(6, 10, 1); }, {2126, 2117}},
        ConstructionCase{"TaperRadiusNegative", [] { Taper(-1, 10, 0); }, {2126, 2163}},
        ConstructionCase{"ShoulderDiameter", [] { Shoulder(0, 5, 1); }, {2185}},
        ConstructionCase{"ShoulderBaseLength", [] { Shoulder(5, -1, 1); }, {2186}},
        ConstructionCase{
            "ShoulderBaseBeyondShoulderLength",
            [] { twTypedRevolvedTool(10, StdHolder(), 20, StdArbor(), 30, Shoulder(12, 35, 1), 1); },
            {2187}},
        ConstructionCase{
            "ShoulderBaseBelowFlute",
            [] { twTypedRevolvedTool(10, StdHolder(), 20, StdArbor(), 30, Shoulder(12, 15, 1), 1); },
            {2187}},
        ConstructionCase{"HolderFirstSegmentTowardTheAxis",
                         [] { twEndMill(10, Holder(kFirstTowardAxis), 30, 20, StdArbor(), 1); },
                         {2106, 2243, 2319}},
        ConstructionCase{"ArborCrossesItsFirstLine",
                         [] { twEndMill(10, StdHolder(), 30, 20, Arbor(kCrossesFirstLine), 1); },
                         {2106, 2243, 2321}},
        ConstructionCase{
            "GenericRevolved", [] { twGenericRevolvedTool(StdHolder(), StdArbor(), StdParts(), 1); }, {-1}},
        ConstructionCase{"GenericRevolvedWithHolderPart",
                         [] {
                             // The shaft's refusal of a holder part, 2232, arrives wrapped in the
                             // tool's 2106.
                             twGenericRevolvedTool(StdHolder(), StdArbor(),
                                                   {PartPointer(new twHolderDefinition<double>(StdHolder()))},
                                                   1);
                         },
                         {2106, 2232}},
        ConstructionCase{"GenericRevolvedWithArborPart",
                         [] {
                             // The same wrapping applies to the arbor part, with code 2231.
                             twGenericRevolvedTool(StdHolder(), StdArbor(),
                                                   {PartPointer(new twArborDefinition<double>(StdArbor()))},
                                                   1);
                         },
                         {2106, 2231}},
        ConstructionCase{
            "GenericRevolvedWithBadCuttingProfile",
            [] { twGenericRevolvedTool(StdHolder(), StdArbor(), {CuttingPart(kFirstTowardAxis)}, 1); },
            {2106, 2243, 2319}},
        ConstructionCase{"Wire", [] { twWireTool(0.25f, 100, 1, true); }, {-1}},
        ConstructionCase{"WireNegativeDiameter", [] { twWireTool(-0.25f, 100, 1, true); }, {0}},
        ConstructionCase{"WireNaNLength", [] { twWireTool(0.25f, static_cast<float>(kNaN), 1, true); }, {0}},
        ConstructionCase{"LaserNaNDiameter", [] { twWireTool(static_cast<float>(kNaN), 10, 1, false); }, {0}},
        ConstructionCase{"LaserNegativeLength", [] { twWireTool(0.1f, -10, 1, false); }, {0}}),
    [](const auto& info) { return std::string(info.param.name); });

// The last constructor argument selects the wording: true speaks of a wire diameter, false of a
// laser length.
TEST(twWireTool, RefusalsSayWhatIsWrong) {
    EXPECT_EQ(Catch([] { twWireTool(-1, 10, 1, true); }).message,
              "Invalid wire diameter: it must be a number >= 0");
    EXPECT_EQ(Catch([] { twWireTool(1, -10, 1, false); }).message,
              "Invalid laser length: it must be a number >= 0");
}

// ---------------------------------------------------------------------------------------------------
// Queries

TEST(twWireTool, LengthsAndMissingParts) {
    // All three lengths equal the constructor's length of 100. Holder and arbor queries throw
    // instead of returning a part.
    const twWireTool wire(0.25f, 100, 1, true);
    EXPECT_EQ(wire.GetShoulderLength(), 100);
    EXPECT_EQ(wire.GetOverallLength(), 100);
    EXPECT_EQ(wire.GetFluteLength(), 100);
    EXPECT_EQ(Catch([&] { wire.GetHolder(); }).message, "WireTool has no holder!");
    EXPECT_EQ(Catch([&] { wire.GetArbor(); }).message, "WireTool has no arbor!");
}

// Overall length is 60 = shoulder 30 + the standard arbor's 30. Without a shoulder, GetShoulder
// still answers with the tool diameter 10 and the flute length 20.
TEST(twTypedRevolvedTool, LengthsAndShoulder) {
    const twEndMill mill(10, StdHolder(), 30, 20, StdArbor(), 1);
    EXPECT_EQ(mill.GetDiameter(), 10);
    EXPECT_EQ(mill.GetFluteLength(), 20);
    EXPECT_EQ(mill.GetShoulderLength(), 30);
    EXPECT_DOUBLE_EQ(mill.GetOverallLength(), 60);
    EXPECT_FALSE(mill.HasShoulder());
    EXPECT_EQ(mill.GetShoulder().GetShoulderDiameter(), 10);
    EXPECT_EQ(mill.GetShoulder().GetShoulderBaseLength(), 20);

    // Flute 20, shoulder length 30, shoulder base 25. The base lies between them, unlike the 15
    // and 35 cases that fail with 2187.
    const twTypedRevolvedTool withShoulder(10, StdHolder(), 20, StdArbor(), 30, Shoulder(8, 25, 1), 1);
    EXPECT_TRUE(withShoulder.HasShoulder());
}

// Kind 0 gives radius 0 and kind 2 gives half the diameter, 5, whatever radius is passed. With
// kind 1 and r = 1 at 10°, the taper starts at c = 5 - 1 + cos a ≈ 4.985 and height h = 1 - sin a
// ≈ 0.826. The shoulder diameter is then 2·(c + (30 - h)·tan a) ≈ 20.26. With a sharp corner it is
// 2·(5 + 30·tan a) ≈ 20.58.
TEST(twTaperMill, CornerRadiusKindAndShoulderDiameter) {
    const twTaperMill zero(10, StdHolder(), 30, 20, StdArbor(), 0, 10, 1, 1);
    EXPECT_EQ(zero.GetCornerRadiusKind(), 0);

    const twTaperMill half(10, StdHolder(), 30, 20, StdArbor(), 1, 10, 2, 1);
    EXPECT_EQ(half.GetCornerRadius(), 5);
    EXPECT_EQ(half.GetCornerRadiusKind(), 2);

    const double a = 10 * M_PI / 180;
    const twTaperMill mill(10, StdHolder(), 30, 20, StdArbor(), 1, 10, 1, 1);
    const double c = 5 - 1 + std::cos(a);
    const double h = 1 - std::sin(a);
    EXPECT_NEAR(mill.GetShoulder().GetShoulderDiameter(), 2 * (c + (30 - h) * std::tan(a)), 1e-12);
    EXPECT_EQ(mill.GetShoulder().GetShoulderBaseLength(), 30);
    EXPECT_FALSE(mill.HasShoulder());

    const twTaperMill sharp(10, StdHolder(), 30, 20, StdArbor(), 1, 10, 0, 1);
    EXPECT_EQ(sharp.GetCornerRadius(), 0);
    EXPECT_NEAR(sharp.GetShoulder().GetShoulderDiameter(), 2 * (5 + 30 * std::tan(a)), 1e-12);
}

// Shoulder length, flute and diameter are the shaft's 40, 10 and 8. Overall length is 40 + 30 from
// the arbor, and with an arbor whose second value is 0 it drops to 40.
TEST(twGenericRevolvedTool, LengthsComeFromTheShaft) {
    const twGenericRevolvedTool tool(StdHolder(), StdArbor(), StdParts(), 1);
    EXPECT_DOUBLE_EQ(tool.GetShoulderLength(), 40);
    EXPECT_DOUBLE_EQ(tool.GetFluteLength(), 10);
    EXPECT_DOUBLE_EQ(tool.GetDiameter(), 8);
    EXPECT_DOUBLE_EQ(tool.GetOverallLength(), 70);

    const twGenericRevolvedTool flatArbor(StdHolder(), MakeCylindricalArbor(20, 0, 1), StdParts(), 1);
    EXPECT_DOUBLE_EQ(flatArbor.GetOverallLength(), 40);
}

twExtrudedSolidDefinition<double> Plate(double height, double extrusion) {
    twPlanarProfileSet<double> set;
    set.profiles.push_back(PolyLine({{0, 0}, {8, 0}, {8, height}, {0, height}, {0, 0}}));
    return twExtrudedSolidDefinition<double>(set, tw3dPoint<double>({0, 0, extrusion}), 1);
}

// With a holder extruded by 10 the overall length is 50. With a flat holder it falls back to the
// insert's height of 12, and with both flat it is 0. The arbor this tool reports has zero height.
TEST(twGenericExtrudedTool, OverallLengthFromHolderOrInsert) {
    const twCuttingPartDefinition<double> insert(Plate(12, 5));
    const twGenericExtrudedTool tool(insert, twHolderDefinition<double>(Plate(60, 10)), 1);
    EXPECT_DOUBLE_EQ(tool.GetOverallLength(), 50);
    EXPECT_EQ(tool.GetShoulderLength(), 0);
    EXPECT_EQ(tool.GetFluteLength(), 0);
    EXPECT_EQ(tool.GetArbor().GetSolid()->GetHeight(), 0);

    const twGenericExtrudedTool noHolder(insert, twHolderDefinition<double>(Plate(60, 0)), 1);
    EXPECT_DOUBLE_EQ(noHolder.GetOverallLength(), 12);

    const twGenericExtrudedTool nothing(twCuttingPartDefinition<double>(Plate(12, 0)),
                                        twHolderDefinition<double>(Plate(60, 0)), 1);
    EXPECT_EQ(nothing.GetOverallLength(), 0);
}

// The extruded holder keeps its height of 10 unchanged. A revolved arbor with a bad profile still
// fails, with the chain 2106, 2243, 2319.
TEST(twRevolvedTool, OnlyRevolvedArborsAndHoldersAreValidated) {
    // An extruded holder has no revolved profile to check; it is taken as it is.
    const twEndMill mill(10, twHolderDefinition<double>(Plate(60, 10)), 30, 20, StdArbor(), 1);
    EXPECT_EQ(mill.GetHolder().GetSolid()->GetHeight(), 10);
    EXPECT_EQ(Catch([] { twEndMill(10, StdHolder(), 30, 20, Arbor(kFirstTowardAxis), 1); }).codes,
              (std::vector<int>{2106, 2243, 2319}));
}

// ---------------------------------------------------------------------------------------------------
// Units

struct Dimensions {
    // Only the order of the values ties each one to a dimension, so two Measure results compare by
    // position.
    std::vector<double> values;
};

// The order is fixed by the casts. For a taper mill, the angle is pushed last because the wire and
// extruded branches do not apply, and angleLast relies on that. Wire tools skip holder and arbor,
// whose getters throw.
Dimensions Measure(const twTool& tool) {
    Dimensions d;
    d.values = {tool.GetShoulderLength(), tool.GetOverallLength(), tool.GetFluteLength()};
    if (const auto* revolved = dynamic_cast<const twRevolvedTool*>(&tool))
        d.values.push_back(revolved->GetDiameter());
    if (!dynamic_cast<const twWireTool*>(&tool)) {
        d.values.push_back(tool.GetArbor().GetSolid()->GetHeight());
        d.values.push_back(tool.GetHolder().GetSolid()->GetHeight());
        d.values.push_back(tool.GetHolder().GetSolid()->GetPlanarBoundingBox().maxX);
    }
    if (const auto* typed = dynamic_cast<const twTypedRevolvedTool*>(&tool)) {
        d.values.push_back(typed->GetShoulder().GetShoulderDiameter());
        d.values.push_back(typed->GetShoulder().GetShoulderBaseLength());
    }
    if (const auto* bull = dynamic_cast<const twBullMill*>(&tool))
        d.values.push_back(bull->GetCornerRadius());
    if (const auto* taper = dynamic_cast<const twTaperMill*>(&tool)) {
        d.values.push_back(taper->GetCornerRadius());
        d.values.push_back(taper->GetTaperAngle());
    }
    if (const auto* wire = dynamic_cast<const twWireTool*>(&tool))
        d.values.push_back(wire->GetWireDiameter());
    if (const auto* extruded = dynamic_cast<const twGenericExtrudedTool*>(&tool))
        d.values.push_back(extruded->GetCuttingPart().GetSolid()->GetPlanarBoundingBox().maxX);
    return d;
}

// ASSERT stops the check early if the counts differ, so indexing stays in range. The tolerance
// grows with the value; for 30 it is 1e-5 × 31 = 3.1e-4.
void ExpectScaled(const Dimensions& actual, const Dimensions& original, double factor, bool angleLast) {
    ASSERT_EQ(actual.values.size(), original.values.size());
    for (std::size_t i = 0; i < actual.values.size(); ++i) {
        const bool angle = angleLast && i + 1 == actual.values.size();
        const double expected = angle ? original.values[i] : original.values[i] * factor;
        EXPECT_NEAR(actual.values[i], expected, 1e-5 * (1 + std::abs(expected))) << "dimension " << i;
    }
}

// copy must take the tool made by make, because Copier casts to the concrete type.
struct ToolMaker {
    const char* name;
    std::function<std::unique_ptr<twTool>()> make;
    std::function<std::unique_ptr<twTool>(const twTool&)> copy;
    bool angleLast;
};

// The reference dynamic_cast throws std::bad_cast for a tool of another type, and otherwise calls
// the concrete copy constructor.
template <class Tool>
std::function<std::unique_ptr<twTool>(const twTool&)> Copier() {
    return
        [](const twTool& tool) { return std::unique_ptr<twTool>(new Tool(dynamic_cast<const Tool&>(tool))); };
}

class ToolUnits : public ::testing::TestWithParam<ToolMaker> {};

// The copy is taken before any conversion, so the checks on it show whether a conversion reaches
// shared data.
TEST_P(ToolUnits, MetricInchMetricRoundTripRestoresEveryDimensionAndLeavesCopiesAlone) {
    const ToolMaker& maker = GetParam();
    std::unique_ptr<twTool> tool = maker.make();
    const Dimensions original = Measure(*tool);
    std::unique_ptr<twTool> copy = maker.copy(*tool);

    // false rescales: 10 mm becomes 10/25.4 ≈ 0.3937, while an angle keeps its degrees.
    tool->ChangeUnits(measures::Inch, false);
    EXPECT_EQ(tool->GetUnits(), measures::Inch);
    ExpectScaled(Measure(*tool), original, 1 / 25.4, maker.angleLast);
    ExpectScaled(Measure(*copy), original, 1, false);
    EXPECT_EQ(copy->GetUnits(), measures::Metric);

    tool->ChangeUnits(measures::Metric, false);
    ExpectScaled(Measure(*tool), original, 1, false);

    // A units-only change relabels and keeps every value.
    copy->ChangeUnits(measures::Inch, true);
    EXPECT_EQ(copy->GetUnits(), measures::Inch);
    ExpectScaled(Measure(*copy), original, 1, false);
    ExpectScaled(Measure(*tool), original, 1, false);
}

// Only the taper mill sets angleLast, since it alone carries an angle.
INSTANTIATE_TEST_SUITE_P(
    Tools, ToolUnits,
    ::testing::Values(
        ToolMaker{
            "EndMill",
            [] { return std::unique_ptr<twTool>(new twEndMill(10, StdHolder(), 30, 20, StdArbor(), 1)); },
            Copier<twEndMill>(), false},
        ToolMaker{
            "SpherMill",
            [] { return std::unique_ptr<twTool>(new twSpherMill(10, StdHolder(), 30, 20, StdArbor(), 1)); },
            Copier<twSpherMill>(), false},
        ToolMaker{
            "BullMill",
            [] { return std::unique_ptr<twTool>(new twBullMill(10, StdHolder(), 30, 20, StdArbor(), 2, 1)); },
            Copier<twBullMill>(), false},
        ToolMaker{"TaperMill",
                  [] {
                      return std::unique_ptr<twTool>(
                          new twTaperMill(10, StdHolder(), 30, 20, StdArbor(), 1, 10, 1, 1));
                  },
                  Copier<twTaperMill>(), true},
        ToolMaker{"GenericRevolved",
                  [] {
                      return std::unique_ptr<twTool>(
                          new twGenericRevolvedTool(StdHolder(), StdArbor(), StdParts(), 1));
                  },
                  Copier<twGenericRevolvedTool>(), false},
        ToolMaker{"GenericExtruded",
                  [] {
                      return std::unique_ptr<twTool>(
                          new twGenericExtrudedTool(twCuttingPartDefinition<double>(Plate(12, 5)),
                                                    twHolderDefinition<double>(Plate(60, 10)), 1));
                  },
                  Copier<twGenericExtrudedTool>(), false},
        ToolMaker{"Wire", [] { return std::unique_ptr<twTool>(new twWireTool(0.25f, 100, 1, true)); },
                  Copier<twWireTool>(), false}),
    [](const auto& info) { return std::string(info.param.name); });

// Parts are cloned: each part differs from the shared source and from the other copy. That is why
// the 10 + 10 = 20 length converts to 20/25.4 once, not twice, and the source stays Metric with
// height 10.
TEST(twGenericRevolvedTool, KeepsItsOwnPartsAndScalesEachOnce) {
    const PartPointer cutting = CuttingPart(Cylinder(4, 0, 10));
    // The same part twice in the stack still makes two independent parts of the tool.
    twGenericRevolvedTool tool(StdHolder(), StdArbor(), {cutting, cutting}, 1);
    EXPECT_NE(tool.GetShaft()->GetParts()[0].Get(), cutting.Get());
    EXPECT_NE(tool.GetShaft()->GetParts()[0].Get(), tool.GetShaft()->GetParts()[1].Get());
    EXPECT_DOUBLE_EQ(tool.GetShoulderLength(), 20);

    tool.ChangeUnits(measures::Inch, false);
    EXPECT_NEAR(tool.GetShoulderLength(), 20 / 25.4, 1e-12);
    EXPECT_NEAR(tool.GetDiameter(), 8 / 25.4, 1e-12);
    EXPECT_EQ(cutting->GetUnits(), measures::Metric);
    EXPECT_EQ(cutting->GetSolid()->GetHeight(), 10);
    for (const auto& part : tool.GetShaft()->GetParts())
        EXPECT_EQ(part->GetUnits(), measures::Inch);
}

// true relabels every part and the arbor as Inch while every number stays as it was.
TEST(twGenericRevolvedTool, UnitsOnlyChangeDoesNotRescaleTheShaft) {
    twGenericRevolvedTool tool(StdHolder(), StdArbor(), StdParts(), 1);
    tool.ChangeUnits(measures::Inch, true);
    EXPECT_DOUBLE_EQ(tool.GetShoulderLength(), 40);
    EXPECT_DOUBLE_EQ(tool.GetDiameter(), 8);
    EXPECT_DOUBLE_EQ(tool.GetOverallLength(), 70);
    for (const auto& part : tool.GetShaft()->GetParts())
        EXPECT_EQ(part->GetUnits(), measures::Inch);
    EXPECT_EQ(tool.GetArbor().GetUnits(), measures::Inch);
}

// The turning solid cannot be scaled, so ChangeUnits throws 2267. The checks after that show the
// tool, its holder height of 10, the arbor and the turning value 6 all untouched, so no part stays
// half-converted.
TEST(twGenericExtrudedTool, FailedScaleLeavesTheToolAsItWas) {
    twTurningParameters parameters;
    parameters.insertType = 1;
    parameters.type = 7; // no scaling is defined for this combination
    parameters.values[2] = 6;
    const twGenericExtrudedTool tool(
        twCuttingPartDefinition<double>(twTurningSolidDefinition<double>(parameters, measures::Metric)),
        twHolderDefinition<double>(Plate(60, 10)), 1);
    // Converting a copy leaves the const original out of the failed attempt.
    twGenericExtrudedTool scaled(tool);
    EXPECT_EQ(Catch([&] { scaled.ChangeUnits(measures::Inch, false); }).codes, std::vector<int>{2267});
    EXPECT_EQ(scaled.GetUnits(), measures::Metric);
    EXPECT_EQ(scaled.GetHolder().GetUnits(), measures::Metric);
    EXPECT_DOUBLE_EQ(scaled.GetHolder().GetSolid()->GetHeight(), 10);
    EXPECT_EQ(scaled.GetArbor().GetUnits(), measures::Metric);
    const auto& turning =
        dynamic_cast<const twTurningSolidDefinition<double>&>(*scaled.GetCuttingPart().GetSolid());
    EXPECT_EQ(turning.GetParameters().values[2], 6);
}

} // namespace
