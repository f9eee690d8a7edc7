/*
 * Implements the vector, quaternion, placement and box operations that twVectorMath.h declares.
 * Rotations are unit quaternions, and the functions that build or combine them renormalise their
 * results so that rounding never scales what they move. PointOnArc is the single evaluation of an
 * arc that the kernel and the model's reach check both call.
 */
#include "twVornal/model/twVectorMath.h"

#include <algorithm>

namespace Vornal {

twVec3 Normalized(const twVec3& a) {
    const double length = Length(a);
    return length > 0 ? a * (1.0 / length) : a;
}

twVec3 PointOnArc(const twVec3& start, const twVec3& centre, const twVec3& unitAxis, double sweep,
                  double radiusChange, double advance, double f) {
    const twVec3 v = start - centre;
    const double height = Dot(v, unitAxis);
    const twVec3 radial = v - unitAxis * height;
    const double radius = Length(radial);
    // A start on the axis gives a zero radial direction, so the radial term drops out whatever
    // radiusChange is.
    const twVec3 e1 = radius > 0 ? radial * (1.0 / radius) : twVec3{};
    const twVec3 e2 = Cross(unitAxis, e1);
    const double angle = sweep * f;
    return centre + unitAxis * (height + advance * f) +
           (e1 * std::cos(angle) + e2 * std::sin(angle)) * (radius + radiusChange * f);
}

twQuat Normalized(const twQuat& q) {
    const double length = Norm(q);
    // Written as !(length > 0) so that a NaN length also comes back unchanged.
    if (!(length > 0) || !std::isfinite(length))
        return q;
    return {q.w / length, q.x / length, q.y / length, q.z / length};
}

twQuat UnitOrIdentity(const twQuat& q) {
    const double length = Norm(q);
    if (!(length > 0) || !std::isfinite(length))
        return {};
    return {q.w / length, q.x / length, q.y / length, q.z / length};
}

twQuat Conjugate(const twQuat& q) {
    return {q.w, -q.x, -q.y, -q.z};
}

twQuat operator*(const twQuat& p, const twQuat& q) {
    return {p.w * q.w - p.x * q.x - p.y * q.y - p.z * q.z, p.w * q.x + p.x * q.w + p.y * q.z - p.z * q.y,
            p.w * q.y - p.x * q.z + p.y * q.w + p.z * q.x, p.w * q.z + p.x * q.y - p.y * q.x + p.z * q.w};
}

twVec3 Rotate(const twQuat& q, const twVec3& v) {
    // v + 2 u x (u x v + w v), u the vector part: no trigonometry and exact for the identity.
    const twVec3 u{q.x, q.y, q.z};
    const twVec3 t = Cross(u, v) + v * q.w;
    return v + Cross(u, t) * 2.0;
}

twQuat Slerp(const twQuat& a, const twQuat& b, double t) {
    if (t <= 0)
        return a;
    if (t >= 1)
        return b;
    double cosine = a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z;
    twQuat target = b;
    // q and -q are the same rotation, so flipping b when the dot product is negative makes the
    // interpolation take the shorter arc.
    if (cosine < 0) {
        cosine = -cosine;
        target = {-b.w, -b.x, -b.y, -b.z};
    }
    double wa;
    double wb;
    // When the two rotations are nearly parallel the sine below is nearly zero, so plain linear
    // weights are used instead and the result is renormalised.
    if (cosine > 0.9999995) {
        wa = 1 - t;
        wb = t;
    } else {
        const double angle = std::acos(std::min(cosine, 1.0));
        const double sine = std::sin(angle);
        wa = std::sin((1 - t) * angle) / sine;
        wb = std::sin(t * angle) / sine;
    }
    return Normalized(twQuat{wa * a.w + wb * target.w, wa * a.x + wb * target.x, wa * a.y + wb * target.y,
                             wa * a.z + wb * target.z});
}

double AngleBetween(const twQuat& a, const twQuat& b) {
    // fabs treats q and -q alike, and min keeps rounding above 1 from making acos return NaN.
    // Example: the identity against 90 degrees about z gives a cosine of cos(pi/4), acos gives
    // pi/4, and twice that is pi/2.
    const double cosine = std::fabs(a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z);
    return 2.0 * std::acos(std::min(cosine, 1.0));
}

twQuat FromAxisAngle(const twVec3& unitAxis, double angle) {
    const double s = std::sin(0.5 * angle);
    return {std::cos(0.5 * angle), unitAxis.x * s, unitAxis.y * s, unitAxis.z * s};
}

twRigidTransform twRigidTransform::Inverse() const {
    // The conjugate of a unit quaternion is its inverse, so undoing the placement rotates by it
    // and then subtracts the translation rotated back.
    const twQuat inverse = Conjugate(rotation);
    return {inverse, -Rotate(inverse, translation)};
}

twRigidTransform operator*(const twRigidTransform& a, const twRigidTransform& b) {
    // The product is renormalised so that drift over many combined placements cannot scale what
    // they move.
    return {UnitOrIdentity(a.rotation * b.rotation), a.Apply(b.translation)};
}

void twBox3::Extend(const twVec3& p) {
    min = {std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z)};
    max = {std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z)};
}

void twBox3::Unite(const twBox3& other) {
    // An empty box has its min at +infinity and its max at -infinity, so extending by those
    // corners would make the result infinite.
    if (other.IsEmpty())
        return;
    Extend(other.min);
    Extend(other.max);
}

} // namespace Vornal
