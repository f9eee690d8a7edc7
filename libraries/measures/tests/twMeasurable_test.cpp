/*
 * Tests unit changes on measurable objects, the metric and inch scale factors, and the measures
 * exception's messages, cloning and rethrow. Also covers angle wrapping and degree to radian
 * conversion. Ruler multiplies its length in Scale and records each call, so the tests see when
 * Scale runs and with which arguments.
 */
#include "measures/twMeasurable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

class Ruler : public measures::twMeasurable {
public:
    explicit Ruler(std::int32_t units, double length) : twMeasurable(units), length(length) {}
    void Scale(std::int32_t newUnits, const double& factor) override {
        calls.push_back({newUnits, factor});
        length *= factor;
    }
    double length;
    std::vector<std::pair<std::int32_t, double>> calls;
};

} // namespace

TEST(twMeasurable, ChangeUnitsScalesAndRecordsTheUnits) {
    Ruler r(measures::Metric, 25.4);
    r.ChangeUnits(measures::Inch, false);
    EXPECT_EQ(r.GetUnits(), measures::Inch);
    EXPECT_DOUBLE_EQ(r.length, 1.0);
    ASSERT_EQ(r.calls.size(), 1u);
    // GetScaleFactor returns 1.0 / 25.4, so the exact double of that quotient is expected.
    EXPECT_EQ(r.calls[0].second, 0.03937007874015748);
    r.ChangeUnits(measures::Metric, false);
    EXPECT_DOUBLE_EQ(r.length, 25.4);
    // An unchanged unit returns before CheckUnits or Scale.
    r.ChangeUnits(measures::Metric, false);
    EXPECT_EQ(r.calls.size(), 2u) << "the same unit does not call Scale";
}

TEST(twMeasurable, KeepValuesScalesByOne) {
    Ruler r(measures::Metric, 3);
    // keepValues still calls Scale with the new unit, but with factor 1.
    r.ChangeUnits(measures::Inch, true);
    ASSERT_EQ(r.calls.size(), 1u);
    EXPECT_EQ(r.calls[0].second, 1.0);
    EXPECT_EQ(r.length, 3);
}

TEST(twMeasurable, UnknownUnitsThrowAndLeaveTheObject) {
    // Only Metric and Inch pass CheckUnits, so each of these values throws from the constructor
    // before FAIL.
    for (int units : {0, 3, -1}) {
        try {
            Ruler r(units, 1);
            FAIL() << units;
        } catch (const twmeasuresException& e) {
            EXPECT_EQ(e.GetErrorCode(), 2141);
            EXPECT_EQ(e.GetErrorMessage(), L"Unknown Units");
        }
    }
    Ruler r(measures::Metric, 1);
    // CheckUnits throws before Scale runs and before units_ is assigned.
    EXPECT_THROW(r.ChangeUnits(5, false), twmeasuresException);
    EXPECT_EQ(r.GetUnits(), measures::Metric);
    EXPECT_TRUE(r.calls.empty());
}

TEST(GetScaleFactor, KnownPairsAndUndefinedOnes) {
    EXPECT_EQ(measures::GetScaleFactor(1, 1), 1.0);
    EXPECT_EQ(measures::GetScaleFactor(1, 2), 0.03937007874015748);
    EXPECT_EQ(measures::GetScaleFactor(2, 1), 25.4);
    try {
        measures::GetScaleFactor(1, 7);
        FAIL();
    } catch (const twmeasuresException& e) {
        EXPECT_EQ(e.GetErrorMessage(), L"Undefined ScaleFactor");
    }
}

TEST(twmeasuresException, CloneThroughTheBaseIsPlainButDuplicateKeepsTheType) {
    const twmeasuresException e(2146, nullptr);
    const auto clone = e.Clone();
    // Clone through the base is expected to lose the derived type, while Duplicate allocates a
    // twmeasuresException.
    EXPECT_EQ(dynamic_cast<twmeasuresException*>(clone.Get()), nullptr);
    EXPECT_EQ(clone->GetErrorCode(), 2146);
    misc::twAutoPointer<misc::twException> copy;
    e.Duplicate(copy);
    EXPECT_NE(dynamic_cast<twmeasuresException*>(copy.Get()), nullptr);
    EXPECT_THROW(e.Rethrow(), twmeasuresException);
    // Code 1 is not in MessageFor's switch, so the default message is kept.
    EXPECT_EQ(twmeasuresException(1, nullptr).GetErrorMessage(), L"Unknown error.");
}

TEST(WrapToPeriod, MapsIntoThePeriod) {
    const struct {
        double x, period, expected;
    } cases[] = {
        {-90, 360, 270},  {720, 360, 0},   {359.5, 360, 359.5}, {-1e-16, 360, 0}, {5, 0, 5},
        {90, -360, -270}, {-720, -360, 0}, {-30, -360, -30},    {370, 360, 10},
    };
    // Example: x -1e-16 with period 360 gives floor -1, and -1e-16 + 360 rounds to 360, so m >= p
    // yields 0. Negative periods map into (p, 0]: 90 with -360 gives 90 - 360 = -270.
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(measures::WrapToPeriod(c.x, c.period), c.expected) << c.x << " " << c.period;
        EXPECT_FLOAT_EQ(measures::WrapToPeriod(float(c.x), float(c.period)), float(c.expected));
    }
    double angle = -90;
    EXPECT_EQ(measures::NormalizeDegrees(angle), 270);
    EXPECT_EQ(angle, 270);
    float small = -1e-7f;
    // -1e-7f + 360 rounds to 360 in float, and Wrap turns that into 0.
    EXPECT_LT(measures::NormalizeDegrees(small), 360.0f);
}

TEST(Angles, DegreeToRadian) {
    EXPECT_DOUBLE_EQ(measures::DegreeToRadian(measures::twAngleDegree<double>(180)).GetValue(),
                     std::numbers::pi);
    measures::twAngleRadian<double> r(1);
    r.SetValue(2);
    EXPECT_EQ(r.GetValue(), 2);
}
