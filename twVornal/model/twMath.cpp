#include "twVornal/model/twMath.h"

#include <algorithm>

namespace Vornal::math {

twQuat Normalized(const twQuat& q) {
    const double n = Norm(q);
    if (!(n > 0.0) || !std::isfinite(n))
        return {};
    return {q.w / n, q.x / n, q.y / n, q.z / n};
}

twQuat Conjugate(const twQuat& q) {
    return {q.w, -q.x, -q.y, -q.z};
}

twQuat operator*(const twQuat& p, const twQuat& q) {
    return {p.w * q.w - p.x * q.x - p.y * q.y - p.z * q.z, p.w * q.x + p.x * q.w + p.y * q.z - p.z * q.y,
            p.w * q.y - p.x * q.z + p.y * q.w + p.z * q.x, p.w * q.z + p.x * q.y - p.y * q.x + p.z * q.w};
}

twVec3 Rotate(const twQuat& q, const twVec3& v) {
    const twVec3 u{q.x, q.y, q.z};
    const twVec3 t = 2.0 * Cross(u, v);
    return v + q.w * t + Cross(u, t);
}

twQuat Slerp(const twQuat& a, const twQuat& b, double f) {
    double d = a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z;
    twQuat target = b;
    if (d < 0.0) {
        d = -d;
        target = {-b.w, -b.x, -b.y, -b.z};
    }
    double wa = 1.0 - f;
    double wb = f;
    if (d < 0.9995) {
        const double angle = std::acos(std::clamp(d, -1.0, 1.0));
        const double s = std::sin(angle);
        wa = std::sin((1.0 - f) * angle) / s;
        wb = std::sin(f * angle) / s;
    }
    return Normalized({wa * a.w + wb * target.w, wa * a.x + wb * target.x, wa * a.y + wb * target.y,
                       wa * a.z + wb * target.z});
}

double AngleBetween(const twQuat& a, const twQuat& b) {
    const double d = std::fabs(a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z);
    return 2.0 * std::acos(std::min(d, 1.0));
}

twQuat FromAxisAngle(const twVec3& unitAxis, double angle) {
    const double s = std::sin(0.5 * angle);
    return {std::cos(0.5 * angle), unitAxis.x * s, unitAxis.y * s, unitAxis.z * s};
}

twRigid twRigid::Inverse() const {
    const twQuat inverse = Conjugate(rotation);
    return {inverse, -Rotate(inverse, translation)};
}

twRigid operator*(const twRigid& a, const twRigid& b) {
    return {Normalized(a.rotation * b.rotation), a.Apply(b.translation)};
}

twRigid FromOrigin(const vnOrigin& origin) {
    return {Normalized(ToQuat(origin.rotation)), ToVec(origin.position)};
}

vnOrigin ToOrigin(const twRigid& placement) {
    vnOrigin origin;
    origin.position = ToPoint(placement.translation);
    origin.rotation = ToQuaternion(placement.rotation);
    return origin;
}

} // namespace Vornal::math
