#pragma once

// Double-precision vectors, rotations and rigid placements of the model. The interface hands
// floats; the model composes placements and integrates path lengths in doubles so that long
// programs and chains of nodes do not drift.

#include "twVornalInterface/vnTypes.h"

#include "cadcam/twPoint.h"
#include "cadcam/twQuaternion.h"

#include <cmath>

namespace Vornal::math {

struct twVec3 {
    double x = 0;
    double y = 0;
    double z = 0;

    friend constexpr bool operator==(const twVec3&, const twVec3&) = default;
};

constexpr twVec3 operator+(const twVec3& a, const twVec3& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
constexpr twVec3 operator-(const twVec3& a, const twVec3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
constexpr twVec3 operator-(const twVec3& a) {
    return {-a.x, -a.y, -a.z};
}
constexpr twVec3 operator*(const twVec3& a, double s) {
    return {a.x * s, a.y * s, a.z * s};
}
constexpr twVec3 operator*(double s, const twVec3& a) {
    return {a.x * s, a.y * s, a.z * s};
}
constexpr double Dot(const twVec3& a, const twVec3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
constexpr twVec3 Cross(const twVec3& a, const twVec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double Length(const twVec3& a) {
    return std::sqrt(Dot(a, a));
}
inline bool IsFinite(const twVec3& a) {
    return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z);
}

inline twVec3 ToVec(const cadcam::twTPoint3d<float>& p) {
    return {p.x, p.y, p.z};
}
inline cadcam::twTPoint3d<float> ToPoint(const twVec3& v) {
    return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}

// A rotation, scalar part first. The operations expect unit length unless they say otherwise.
struct twQuat {
    double w = 1;
    double x = 0;
    double y = 0;
    double z = 0;

    friend constexpr bool operator==(const twQuat&, const twQuat&) = default;
};

inline bool IsFinite(const twQuat& q) {
    return std::isfinite(q.w) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z);
}
inline double Norm(const twQuat& q) {
    return std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
}
// The unit quaternion of q; the identity for a zero or non-finite q.
twQuat Normalized(const twQuat& q);
twQuat Conjugate(const twQuat& q);
twQuat operator*(const twQuat& p, const twQuat& q);
twVec3 Rotate(const twQuat& q, const twVec3& v);
// Shortest-arc interpolation: f = 0 gives a, f = 1 gives b.
twQuat Slerp(const twQuat& a, const twQuat& b, double f);
// The angle in radians that turns a into b (0 to pi).
double AngleBetween(const twQuat& a, const twQuat& b);
// The rotation by an angle in radians about a unit axis.
twQuat FromAxisAngle(const twVec3& unitAxis, double angle);

inline twQuat ToQuat(const Quaternion& q) {
    return {q.w, q.x, q.y, q.z};
}
inline Quaternion ToQuaternion(const twQuat& q) {
    return {static_cast<float>(q.w), static_cast<float>(q.x), static_cast<float>(q.y),
            static_cast<float>(q.z)};
}

// p -> rotation p + translation.
struct twRigid {
    twQuat rotation;
    twVec3 translation;

    twVec3 Apply(const twVec3& p) const { return Rotate(rotation, p) + translation; }
    twVec3 ApplyToVector(const twVec3& v) const { return Rotate(rotation, v); }
    twRigid Inverse() const;
    bool IsFinite() const { return math::IsFinite(rotation) && math::IsFinite(translation); }
};

// First b, then a.
twRigid operator*(const twRigid& a, const twRigid& b);

// An origin of the interface as a placement. Its quaternion is normalised here (the interface
// keeps origins as given): a placement never scales what it moves.
twRigid FromOrigin(const vnOrigin& origin);
vnOrigin ToOrigin(const twRigid& placement);

} // namespace Vornal::math
