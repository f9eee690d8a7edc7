#pragma once

// Vectors, rotations and rigid placements in doubles, shared by the model, the stock kernel and
// everything drawn or measured from them. Nothing here knows the interface's value types, so that
// the kernel stays free of them; the model converts at its edge (twMath.h).

#include <cmath>
#include <limits>

namespace Vornal {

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
// The unit vector along a; the zero vector stays zero.
twVec3 Normalized(const twVec3& a);
inline bool IsFinite(const twVec3& a) {
    return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z);
}

// A rotation as a unit quaternion, scalar part first. The operations expect unit length unless
// they say otherwise.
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
// A zero or non-finite quaternion comes back unchanged, for validation to refuse.
twQuat Normalized(const twQuat& q);
// The unit quaternion of q; the identity for a zero or non-finite q, for placements that must
// never scale what they move.
twQuat UnitOrIdentity(const twQuat& q);
twQuat Conjugate(const twQuat& q);
twQuat operator*(const twQuat& p, const twQuat& q);
twVec3 Rotate(const twQuat& q, const twVec3& v);
// Shortest-arc interpolation between two rotations; t = 0 gives a, t = 1 gives b.
twQuat Slerp(const twQuat& a, const twQuat& b, double t);
// The angle in radians that turns a into b (0 to pi).
double AngleBetween(const twQuat& a, const twQuat& b);
// The rotation by an angle in radians about a unit axis.
twQuat FromAxisAngle(const twVec3& unitAxis, double angle);

// p -> rotation p + translation.
struct twRigidTransform {
    twQuat rotation;
    twVec3 translation;

    twVec3 Apply(const twVec3& p) const { return Rotate(rotation, p) + translation; }
    twVec3 ApplyToVector(const twVec3& v) const { return Rotate(rotation, v); }
    bool IsIdentity() const { return rotation == twQuat{} && translation == twVec3{}; }
    bool IsFinite() const { return Vornal::IsFinite(rotation) && Vornal::IsFinite(translation); }
    twRigidTransform Inverse() const;
};

// First b, then a.
twRigidTransform operator*(const twRigidTransform& a, const twRigidTransform& b);

// A point of an arc that may climb along its axis and change its radius: the start turned by
// f * sweep radians right-handed about the unit axis through the centre, its distance from the axis
// grown by f * radiusChange and its height along the axis by f * advance. The kernel cuts along it
// and the model checks, before a cut, the end it reaches: both evaluate it here, alike to the bit.
twVec3 PointOnArc(const twVec3& start, const twVec3& centre, const twVec3& unitAxis, double sweep,
                  double radiusChange, double advance, double f);

struct twBox3 {
    twVec3 min{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
               std::numeric_limits<double>::infinity()};
    twVec3 max{-std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
               -std::numeric_limits<double>::infinity()};

    bool IsEmpty() const { return !(min.x <= max.x && min.y <= max.y && min.z <= max.z); }
    void Extend(const twVec3& p);
    void Unite(const twBox3& other);
};

} // namespace Vornal
