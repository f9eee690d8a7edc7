/*
 * Tests how the four part roles validate a revolved profile and how a twToolShaft stacks its parts
 * into lengths and a diameter. A profile is checked by building a fresh validation object for its
 * role, and Catch records the chain of error codes that escapes, outermost first. The expected
 * chain is {-1} when nothing is thrown. The shaft tests feed part lists to the constructor and
 * read back length, flute length and largest diameter, or the codes raised for parts that cannot
 * go in a shaft.
 */
#include "cadcam/twToolShaft.h"
#include "cadcam/twToolProfileValidation.h"
#include "cadcam/twcadcamException.h"
#include "twToolTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace cadcam;
using namespace tooltest;

// ---------------------------------------------------------------------------------------------------
// Profile validation

enum class Role { Arbor, Holder, Cutting, NonCutting };

// Each role gets a new validation object of its own class, so no state is carried from one case to
// the next. Validate either returns or throws, and the thrown chain is what the cases compare.
void ValidateAs(Role role, const tw2dContour<double>& profile) {
    switch (role) {
    case Role::Arbor:
        twArborValidation().Validate(profile);
        break;
    case Role::Holder:
        twHolderValidation().Validate(profile);
        break;
    case Role::Cutting:
        twCuttingPartValidation().Validate(profile);
        break;
    case Role::NonCutting:
        twNonCuttingPartValidation().Validate(profile);
        break;
    }
}

// The name becomes the gtest test name through the lambda at the end of the instantiation, so
// every name must be unique and usable as an identifier.
struct ValidationCase {
    const char* name;
    Role role;
    Points profile;
    std::vector<int> codes; // {-1}: valid
};

class ProfileValidation : public ::testing::TestWithParam<ValidationCase> {};

// The whole code vector is compared, so both the order of the wrapped codes and how many there are
// must match.
TEST_P(ProfileValidation, ReportsTheExpectedCodeChain) {
    const ValidationCase& c = GetParam();
    EXPECT_EQ(Catch([&] { ValidateAs(c.role, LineContour(c.profile)); }).codes, c.codes);
}

// Only the first point is at x = -0.5 here, and holder and arbor report it with different codes
// (2209 and 2208).
const Points kNegativeX{{-0.5, 0}, {5, 0}, {5, 10}, {0, 10}};
// Only the last point reaches x = -0.5. Cutting parts refuse this (2206), while non-cutting parts
// accept it.
const Points kReachingAcross{{0, 0}, {5, 0}, {5, 10}, {-0.5, 12}};
// The first segment runs from x = 5 to x = 2, and the last one from x = 5 to x = 8.
const Points kFirstTowardAxis{{5, 0}, {2, 0}, {2, 10}};
const Points kLastAwayFromAxis{{0, 0}, {5, 0}, {5, 10}, {8, 10}};
// These are the same points in opposite order, so one dip to y = -3 is tested once against the
// first segment and once against the last.
const Points kCrossesFirstLine{{5, 0}, {5, 5}, {2, 5}, {2, -3}, {0, -3}};
const Points kCrossesLastLine{{0, -3}, {2, -3}, {2, 5}, {5, 5}, {5, 0}};
// Ends on its starting point, and the arbor accepts it as a closed outline.
const Points kClosed{{1, 0}, {3, 0}, {3, 5}, {1, 5}, {1, 0}};

// The first four cases expect no exception, including a profile with no points at all. Each
// failure case reuses one fixed shape, so the code difference comes only from the role.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileValidation,
    ::testing::Values(
        ValidationCase{"CylinderSideIsValid", Role::Holder, {{10, 0}, {10, 20}}, {-1}},
        ValidationCase{"ClosedAlongTheAxisIsValid", Role::Cutting, Cylinder(4, 0, 10), {-1}},
        ValidationCase{"ClosedOutlineIsValid", Role::Arbor, kClosed, {-1}},
        ValidationCase{"EmptyIsValid", Role::Arbor, {}, {-1}},
        ValidationCase{"HolderNegativeX", Role::Holder, kNegativeX, {2209}},
        ValidationCase{"ArborNegativeX", Role::Arbor, kNegativeX, {2208}},
        ValidationCase{"CuttingNegativeX", Role::Cutting, kReachingAcross, {2206}},
        ValidationCase{"NonCuttingMayReachAcross", Role::NonCutting, kReachingAcross, {-1}},
        ValidationCase{"FirstSegmentTowardTheAxis", Role::Holder, kFirstTowardAxis, {2243, 2319}},
        ValidationCase{"LastSegmentAwayFromTheAxis", Role::Cutting, kLastAwayFromAxis, {2243, 2320}},
        ValidationCase{"OutlineCrossesFirstLine", Role::Arbor, kCrossesFirstLine, {2243, 2321}},
        ValidationCase{"OutlineCrossesLastLine", Role::NonCutting, kCrossesLastLine, {2243, 2322}}),
    [](const auto& info) { return std::string(info.param.name); });

// ReportInvalidContour wraps the given cause. Arbor and holder put two codes above it, while
// cutting and non-cutting parts put one. The cause's own code 7 stays last in every chain.
TEST(twProfileValidation, ContourErrorsNameTheirPart) {
    const misc::twException cause(7, L"cause");
    struct Case {
        Role role;
        std::vector<int> codes;
    } cases[] = {{Role::Arbor, {2243, 2317, 7}},
                 {Role::Holder, {2243, 2318, 7}},
                 {Role::Cutting, {2244, 7}},
                 {Role::NonCutting, {2245, 7}}};
    for (const Case& c : cases) {
        const Thrown thrown = Catch([&] {
            switch (c.role) {
            case Role::Arbor:
                twArborValidation().ReportInvalidContour(cause);
                break;
            case Role::Holder:
                twHolderValidation().ReportInvalidContour(cause);
                break;
            case Role::Cutting:
                twCuttingPartValidation().ReportInvalidContour(cause);
                break;
            case Role::NonCutting:
                twNonCuttingPartValidation().ReportInvalidContour(cause);
                break;
            }
        });
        EXPECT_EQ(thrown.codes, c.codes);
    }
    // ReportInvalidRadius wraps nothing and throws one code per role.
    EXPECT_EQ(Catch([] { twArborValidation().ReportInvalidRadius(); }).codes, std::vector<int>{2136});
    EXPECT_EQ(Catch([] { twHolderValidation().ReportInvalidRadius(); }).codes, std::vector<int>{2134});
    EXPECT_EQ(Catch([] { twCuttingPartValidation().ReportInvalidRadius(); }).codes, std::vector<int>{2198});
    EXPECT_EQ(Catch([] { twNonCuttingPartValidation().ReportInvalidRadius(); }).codes,
              std::vector<int>{2199});
}

// Rising or level y passes. Going from (1,5) back down to (1,2) throws 2144, and so does the
// single segment (1,5)→(3,2), even though x increases there.
TEST(twProfileValidation, WalkingADescendingSegmentIsAnInvalidHeight) {
    twHolderValidation validation;
    EXPECT_EQ(Catch([&] {
                  validation.WalkSegments(PolyLine({{1, 0}, {1, 5}, {3, 8}}));
              }).codes,
              std::vector<int>{-1});
    EXPECT_EQ(Catch([&] {
                  validation.WalkSegments(PolyLine({{1, 0}, {1, 5}, {1, 2}}));
              }).codes,
              std::vector<int>{2144});
    EXPECT_EQ(Catch([&] {
                  validation.WalkSegments(PolyLine({{1, 5}, {3, 2}}));
              }).codes,
              std::vector<int>{2144});
}

// ---------------------------------------------------------------------------------------------------
// Shaft

TEST(twToolShaft, StacksPartsFromTheTipUpwards) {
    // Length is 10 + 30 = 40 with the parts stacked end to end. Flute length 10 comes from the
    // cutting part only. Max diameter 8 is twice the first argument of the cutting cylinder.
    const twToolShaft shaft({CuttingPart(Cylinder(4, 0, 10)), NonCuttingPart(Cylinder(3, 0, 30))});
    EXPECT_DOUBLE_EQ(shaft.GetLength(), 40);
    EXPECT_DOUBLE_EQ(shaft.GetFluteLength(), 10);
    EXPECT_DOUBLE_EQ(shaft.GetMaxDiameter(), 8);
}

// The total length is 5 + 10 + 4 + 20 = 39. The flute spans both cutting parts, 10 + 4 = 14, and
// the largest cutting value 6 gives a diameter of 12.
TEST(twToolShaft, FluteRunsFromTheFirstToTheLastCuttingPart) {
    const twToolShaft shaft({NonCuttingPart(Cylinder(2, 0, 5)), CuttingPart(Cylinder(3, 0, 10)),
                             CuttingPart(Cylinder(6, 0, 4)), NonCuttingPart(Cylinder(5, 0, 20))});
    EXPECT_DOUBLE_EQ(shaft.GetLength(), 39);
    EXPECT_DOUBLE_EQ(shaft.GetFluteLength(), 14);
    EXPECT_DOUBLE_EQ(shaft.GetMaxDiameter(), 12);
}

// The cylinder spans y = 5 to 15, and both lengths come out as 10, not 15.
TEST(twToolShaft, LengthsRunFromTheLowestProfilePoint) {
    const twToolShaft shaft({CuttingPart(Cylinder(4, 5, 15))});
    EXPECT_DOUBLE_EQ(shaft.GetFluteLength(), 10);
    EXPECT_DOUBLE_EQ(shaft.GetLength(), 10);
}

// An empty cutting profile adds nothing. The non-cutting part still gives length 10, yet the max
// diameter stays 0, so its value 3 does not count toward the diameter.
TEST(twToolShaft, EmptyShaftAndEmptyProfiles) {
    const twToolShaft empty({});
    EXPECT_EQ(empty.GetLength(), 0);
    EXPECT_EQ(empty.GetFluteLength(), 0);
    EXPECT_EQ(empty.GetMaxDiameter(), 0);

    const twToolShaft skipped({CuttingPart({}), NonCuttingPart(Cylinder(3, 0, 10))});
    EXPECT_DOUBLE_EQ(skipped.GetLength(), 10);
    EXPECT_EQ(skipped.GetFluteLength(), 0);
    EXPECT_EQ(skipped.GetMaxDiameter(), 0);
}

// Holder, arbor and a wire cutting part each fail with their own single code. A bad cutting
// profile surfaces the same validation chain as in the ProfileValidation table, with no extra
// shaft code above it.
TEST(twToolShaft, RefusesPartsThatDoNotBelongInAShaft) {
    const PartPointer holder(new twHolderDefinition<double>(Holder(Cylinder(4, 0, 10))));
    const PartPointer arbor(new twArborDefinition<double>(Arbor(Cylinder(4, 0, 10))));
    const PartPointer wire(
        new twCuttingPartDefinition<double>(twWireSolidDefinition<double>(1, 10, false, 1)));
    EXPECT_EQ(Catch([&] { twToolShaft shaft({holder}); }).codes, std::vector<int>{2232});
    EXPECT_EQ(Catch([&] { twToolShaft shaft({arbor}); }).codes, std::vector<int>{2231});
    EXPECT_EQ(Catch([&] { twToolShaft shaft({wire}); }).codes, std::vector<int>{2173});
    EXPECT_EQ(Catch([] { twToolShaft shaft({CuttingPart(kFirstTowardAxis)}); }).codes,
              (std::vector<int>{2243, 2319}));
}

} // namespace
