#pragma once

#include "cadcam/twPoint.h"

// Single-precision orientation, scalar part first. Rotation quaternions are expected to be of unit
// length; only QuaternionProduct normalises its result.
struct Quaternion {
    float w = 1.0f;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    friend constexpr bool operator==(const Quaternion&, const Quaternion&) = default;
};

// Polar angle of the 2d vector (x, y) in radians. On the axes the result is exact: pi/2 above,
// 3pi/2 below and at the origin, 0 right and pi left; elsewhere atan2 in (-pi, pi].
float PolarAngle(const float& y, const float& x);

// Arc cosine in radians, snapped to 0 and pi within 1e-10 of the ends of the domain and beyond them.
float SafeAcos(const float& c);

// Branch-free single-precision sine and cosine in one pass, no table.
void SinCos(float angle, float* sine, float* cosine);

// Rotation by an angle in degrees about an axis of any length. A near-zero axis gives the
// identity, or a half turn about x when the angle's half cosine is negative.
Quaternion QuaternionFromAxisAngle(float angleDegrees, const cadcam::twTPoint3d<float>& axis);

// The rotation that first spins by spinDegrees about z and then tilts +z onto the unit direction.
Quaternion QuaternionFromDirection(const cadcam::twTPoint3d<float>& direction, float spinDegrees);

// The normalised Hamilton product p q.
Quaternion QuaternionProduct(const Quaternion& p, const Quaternion& q);

// v turned by the unit quaternion q.
cadcam::twTPoint3d<float> RotateByQuaternion(const Quaternion& q, const cadcam::twTPoint3d<float>& v);

// The unit rotation axis; (0, 0, 1) when the vector part is zero.
cadcam::twTPoint3d<float> QuaternionAxis(const Quaternion& q);
