/*
 * Single-precision angle and quaternion helpers. PolarAngle and SafeAcos guard the axes and the
 * ends of the arc cosine's domain. SinCos reduces an angle to an octant and evaluates two short
 * polynomials. QuaternionFromDirection builds a tilt and a spin with QuaternionFromAxisAngle,
 * which feeds SinCos with half angles, and joins them through QuaternionProduct, the only step
 * that renormalises.
 */
#include "cadcam/twQuaternion.h"

#include "cadcam/twNumericConstants.h"

#include <cmath>
#include <cstdint>

using Point = cadcam::twTPoint3d<float>;

float PolarAngle(const float& y, const float& x) {
    // The inputs are widened only for the two tolerance tests; atan2 still runs in float. For
    // example, (x 0, y -2) gives 3pi/2 here, where atan2 would give -pi/2.
    const double wideX = x;
    const double wideY = y;
    if (std::fabs(wideX) <= 1e-12)
        return wideY > 0 ? static_cast<float>(90.0 * cadcam::kDegreeToRadian)
                         : static_cast<float>(270.0 * cadcam::kDegreeToRadian);
    if (std::fabs(wideY) <= 1e-12)
        return wideX > 0 ? 0.0f : static_cast<float>(180.0 * cadcam::kDegreeToRadian);
    return std::atan2(y, x);
}

float SafeAcos(const float& c) {
    // Below 1, floats near 1 are spaced about 6e-8 apart, so in practice the tolerance catches
    // only an exact 1. Values past the ends, such as 1.0000001f from rounding, give 0 or pi
    // instead of NaN.
    if (c > 1.0f || std::fabs(c - 1.0f) <= 1e-10)
        return 0.0f;
    if (c < -1.0f || std::fabs(c + 1.0f) <= 1e-10)
        return 3.1415927f;
    return std::acos(c);
}

void SinCos(float angle, float* sine, float* cosine) {
    const bool negative = std::signbit(angle);
    const float a = std::fabs(angle);

    // Octant index as the packed truncation yields it: out of range (and NaN) gives the integer
    // indefinite value 0x80000000 instead of undefined behaviour.
    const float scaled = a * 1.2732395f;
    std::uint32_t j = scaled < 2147483648.0f ? static_cast<std::uint32_t>(static_cast<std::int32_t>(scaled))
                                             : std::uint32_t{0x80000000u};
    // Odd octants are rounded up to even, so x lands in [-pi/4, pi/4]. For angle 1.0, scaled is
    // about 1.27, j becomes 2, y is 2 and x is about -0.5708.
    j = (j + 1u) & ~1u;
    const float y = static_cast<float>(static_cast<std::int32_t>(j));

    // Three-part pi/4 so that the reduction keeps its precision.
    const float x = ((a - y * 0.78515625f) - y * 2.4187564849853516e-4f) - y * 3.774895063202166e-8f;
    const float z = x * x;
    const float pc =
        ((2.44331567955669e-5f * z - 1.3887316454201937e-3f) * z + 4.166664555668831e-2f) * z * z - 0.5f * z +
        1.0f;
    const float ps =
        ((-1.9515295571181923e-4f * z + 8.332161232829094e-3f) * z - 0.16666655242443085f) * z * x + x;

    // For j 2, bit 1 swaps the polynomials: sine is pc(-0.5708), about 0.8415. Cosine is
    // -ps(-0.5708), about 0.5403, since (j - 2) & 4 is 0.
    const bool swap = (j & 2u) != 0;
    float s = swap ? pc : ps;
    float c = swap ? ps : pc;
    // Sine is odd, so a negative input flips only its sign. Cosine, being even, ignores the
    // input's sign.
    if (((j & 4u) != 0) != negative)
        s = -s;
    if (((j - 2u) & 4u) == 0)
        c = -c;
    *sine = s;
    *cosine = c;
}

Quaternion QuaternionFromAxisAngle(float angleDegrees, const Point& axis) {
    // This is half of the angle in radians: 180 degrees gives pi/2, so s is 1 and c is about 0.
    const float half = angleDegrees * static_cast<float>(cadcam::kPi / 2) / 180.0f;
    float s = 0.0f;
    float c = 0.0f;
    SinCos(half, &s, &c);
    const float length = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
    if (length <= 1e-5f)
        return c >= 0.0f ? Quaternion{1.0f, 0.0f, 0.0f, 0.0f} : Quaternion{0.0f, 1.0f, 0.0f, 0.0f};
    const float factor = s / length;
    return Quaternion{c, axis.x * factor, axis.y * factor, axis.z * factor};
}

Quaternion QuaternionFromDirection(const Point& direction, float spinDegrees) {
    Quaternion tilt;
    // A direction along z has no tilt axis. Straight down takes the half turn about x.
    if (direction.x == 0.0f && direction.y == 0.0f) {
        tilt = direction.z >= 0.0f ? Quaternion{1.0f, 0.0f, 0.0f, 0.0f} : Quaternion{0.0f, 1.0f, 0.0f, 0.0f};
    } else {
        const float degrees = SafeAcos(direction.z) * 90.0f / static_cast<float>(cadcam::kPi / 2);
        // The axis (-y, x, 0) is z cross direction, and turning +z about it by acos(z) reaches a
        // unit direction.
        tilt = QuaternionFromAxisAngle(degrees, Point(-direction.y, direction.x, 0.0f));
    }
    const Quaternion spin = QuaternionFromAxisAngle(spinDegrees, Point(0.0f, 0.0f, 1.0f));
    return QuaternionProduct(tilt, spin);
}

Quaternion QuaternionProduct(const Quaternion& p, const Quaternion& q) {
    const float w = p.w * q.w - (p.x * q.x + p.y * q.y + p.z * q.z);
    const float x = p.w * q.x + p.x * q.w + (p.y * q.z - p.z * q.y);
    const float y = p.w * q.y + p.y * q.w + (p.z * q.x - p.x * q.z);
    const float z = p.w * q.z + p.z * q.w + (p.x * q.y - p.y * q.x);
    const float length = std::sqrt(w * w + x * x + y * y + z * z);
    return Quaternion{w / length, x / length, y / length, z / length};
}

Point RotateByQuaternion(const Quaternion& q, const Point& v) {
    const Point u(q.x, q.y, q.z);
    const float uv = cadcam::Dot(u, v);
    // The formula is 2(u.v)u + (w^2 - u.u)v + 2w(u x v). For a quaternion that is not of unit
    // length, the result comes out scaled by its squared length.
    const float scale = q.w * q.w - cadcam::Dot(u, u);
    const Point cross = cadcam::Cross(u, v);
    return Point(2.0f * uv * u.x + scale * v.x + 2.0f * q.w * cross.x,
                 2.0f * uv * u.y + scale * v.y + 2.0f * q.w * cross.y,
                 2.0f * uv * u.z + scale * v.z + 2.0f * q.w * cross.z);
}

Point QuaternionAxis(const Quaternion& q) {
    const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
    if (length == 0.0f)
        return Point(0.0f, 0.0f, 1.0f);
    const float inverse = 1.0f / length;
    return Point(q.x * inverse, q.y * inverse, q.z * inverse);
}
