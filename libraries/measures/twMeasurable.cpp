/*
 * Implements unit checking and conversion for measurable objects and the measures exception with
 * its fixed message table. Also provides helpers that wrap a value into a period and convert
 * degrees to radians.
 */
#include "measures/twMeasurable.h"

#include <cmath>

// The base gets the fallback text first, and the body then replaces it with the table message for
// the code.
twmeasuresException::twmeasuresException(int code, const misc::twException* previous)
    : misc::twException(code, L"Unknown error.", previous) {
    SetErrorMessage(MessageFor(code));
}

void twmeasuresException::Rethrow() const {
    throw *this;
}

void twmeasuresException::Duplicate(misc::twAutoPointer<misc::twException>& target) const {
    target = misc::twAutoPointer<misc::twException>(new twmeasuresException(*this));
}

misc::twstring twmeasuresException::MessageFor(int code) {
    switch (code) {
    case 2141:
        return L"Unknown Units";
    case 2146:
        return L"Undefined ScaleFactor";
    default:
        return L"Unknown error.";
    }
}

namespace measures {

void CheckUnits(std::int32_t units) {
    if (units != Metric && units != Inch)
        throw twmeasuresException(2141, nullptr);
}

twMeasurable::twMeasurable(std::int32_t units) : units_(units) {
    CheckUnits(units);
}

// An unchanged unit returns before any check, and a bad unit throws before Scale. units_ changes
// only after Scale returns, so a throwing Scale leaves the old unit in place.
void twMeasurable::ChangeUnits(std::int32_t newUnits, bool keepValues) {
    if (newUnits == units_)
        return;
    CheckUnits(newUnits);
    const double factor = keepValues ? 1.0 : GetScaleFactor(units_, newUnits);
    Scale(newUnits, factor);
    units_ = newUnits;
}

// Equal units give 1 whether valid or not. Apart from that, only metric to inch and inch to metric
// are defined.
double GetScaleFactor(std::int32_t from, std::int32_t to) {
    if (from == to)
        return 1.0;
    if (from == Metric && to == Inch)
        return 1.0 / 25.4;
    if (from == Inch && to == Metric)
        return 25.4;
    throw twmeasuresException(2146, nullptr);
}

namespace {

template <class T>
T Wrap(T x, T p) {
    if (p == 0)
        return x;
    // Rounding can leave m equal to p or just outside the period's range, and the branches below
    // fold it back.
    const T m = x - std::floor(x / p) * p;
    if (p > 0) {
        if (m >= p)
            return 0;
        // Adding p brings a slightly negative m into range. When m is too small to change p, the
        // sum would equal p, so 0 is returned instead.
        if (m < 0)
            return p + m == p ? T(0) : p + m;
        return m;
    }
    // Negative periods mirror the positive case and map into (p, 0].
    if (m <= p)
        return 0;
    if (m > 0)
        return p + m == p ? T(0) : p + m;
    return m;
}

} // namespace

float WrapToPeriod(float x, float period) {
    return Wrap(x, period);
}
double WrapToPeriod(double x, double period) {
    return Wrap(x, period);
}

float NormalizeDegrees(float& angle) {
    angle = WrapToPeriod(angle, 360.0f);
    return angle;
}

double NormalizeDegrees(double& angle) {
    angle = WrapToPeriod(angle, 360.0);
    return angle;
}

twAngleRadian<double> DegreeToRadian(const twAngleDegree<double>& angle) {
    return twAngleRadian<double>(angle.GetValue() * kDegreeToRadian);
}

} // namespace measures
