#pragma once

#include <cstdint>

namespace cadcam {

// The chord step rule shared by the 2d and 3d polygonizers.

// The largest angle in radians whose chord stays within the tolerance of a circle of that radius, in
// [1e-12, pi]; a radius no larger than the tolerance gives pi.
double GetArcStepAngle(double tolerance, double radius);

// The number of chords for a sweep in degrees, at least 1. Refuses (misc::twException, code 0) a
// count beyond kMaxArcStepCount, which a tolerance of 0 or one far below the radius would give: such
// a polyline would not fit in memory, and fewer chords would break the tolerance.
std::int32_t GetArcStepCount(double tolerance, double radius, double sweepDegrees);

inline constexpr std::int32_t kMaxArcStepCount = 10'000'000;

} // namespace cadcam
