#pragma once

#include <bit>
#include <cstdint>

namespace cadcam {

inline constexpr double kPi = 3.141592653589793;
inline constexpr double kDegreeToRadian = 0.017453292519943295;
inline constexpr double kRadianToDegree = 57.29577951308232;

// Coordinates above this limit count as infinite (the float with the bits 0x7F61B1E6, 3.0e38).
inline constexpr float kFloatCoordinateLimit = std::bit_cast<float>(std::uint32_t{0x7F61B1E6});
inline constexpr double kDoubleCoordinateLimit = 1e308;

// The square roots of the smallest normalised numbers: a vector whose components all lie below
// this in magnitude has a squared length that underflows.
inline constexpr float kSmallestSignificantFloat = 1.0842022e-19f;
inline constexpr double kSmallestSignificantDouble = 1.4916681462400413e-154;

// The same values as four-lane vectors for packed comparisons of (x, y, z, unused).
alignas(16) inline constexpr float kFloatCoordinateLimits[4] = {kFloatCoordinateLimit, kFloatCoordinateLimit,
                                                                kFloatCoordinateLimit, 0.0f};
alignas(16) inline constexpr float kSmallestSignificantFloats[4] = {
    kSmallestSignificantFloat, kSmallestSignificantFloat, kSmallestSignificantFloat, 0.0f};
alignas(32) inline constexpr double kSmallestSignificantDoubles[4] = {
    kSmallestSignificantDouble, kSmallestSignificantDouble, kSmallestSignificantDouble, 0.0};
alignas(16) inline constexpr std::uint32_t kFloatAbsMask[4] = {0x7FFFFFFFu, 0x7FFFFFFFu, 0x7FFFFFFFu,
                                                               0x7FFFFFFFu};

} // namespace cadcam
