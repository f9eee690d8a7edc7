#include "cadcam/twArcStep.h"

#include "cadcam/twNumericConstants.h"
#include "misc/twException.h"

#include <algorithm>
#include <cmath>

namespace cadcam {

double GetArcStepAngle(double tolerance, double radius) {
    const double q = std::clamp(tolerance / radius, 0.0, 1.0);
    const double k = 1 - q;
    double half;
    if (k > 1.000000000001 || std::abs(k - 1) <= 1e-10)
        half = 0;
    else if (k < -1.000000000001 || std::abs(k + 1) <= 1e-10)
        half = kPi;
    else
        half = std::acos(k);
    const double alpha = 2 * half;
    return std::abs(alpha) < 1e-12 ? 1e-12 : alpha;
}

std::int32_t GetArcStepCount(double tolerance, double radius, double sweepDegrees) {
    // Rounded up on the magnitude: rounding a negative sweep towards zero would leave one chord short.
    const double steps =
        std::ceil(std::abs(sweepDegrees) * kDegreeToRadian / GetArcStepAngle(tolerance, radius));
    // Written to refuse a NaN as well.
    if (!(steps <= kMaxArcStepCount))
        throw misc::twException(0, L"Arc step count out of range: the tolerance is too small for the radius");
    const auto count = static_cast<std::int32_t>(steps);
    return count == 0 ? 1 : count;
}

} // namespace cadcam
