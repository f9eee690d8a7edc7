#pragma once

// The model's view of the shared vector math, and its conversions to and from the interface's
// float types. The interface hands floats; the model composes placements and integrates path
// lengths in doubles so that long programs and chains of nodes do not drift.

#include "twVornal/model/twVectorMath.h"

#include "twVornalInterface/vnTypes.h"

#include "cadcam/twPoint.h"
#include "cadcam/twQuaternion.h"

namespace Vornal::math {

using Vornal::AngleBetween;
using Vornal::Conjugate;
using Vornal::Cross;
using Vornal::Dot;
using Vornal::FromAxisAngle;
using Vornal::IsFinite;
using Vornal::Length;
using Vornal::Norm;
using Vornal::Rotate;
using Vornal::Slerp;
using Vornal::twQuat;
using Vornal::twVec3;
using Vornal::UnitOrIdentity;
using twRigid = Vornal::twRigidTransform;

inline twVec3 ToVec(const cadcam::twTPoint3d<float>& p) {
    return {p.x, p.y, p.z};
}
inline cadcam::twTPoint3d<float> ToPoint(const twVec3& v) {
    return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}
inline twQuat ToQuat(const Quaternion& q) {
    return {q.w, q.x, q.y, q.z};
}
inline Quaternion ToQuaternion(const twQuat& q) {
    return {static_cast<float>(q.w), static_cast<float>(q.x), static_cast<float>(q.y),
            static_cast<float>(q.z)};
}

// An origin of the interface as a placement. Its quaternion is normalised here (the interface
// keeps origins as given): a placement never scales what it moves.
twRigid FromOrigin(const vnOrigin& origin);
vnOrigin ToOrigin(const twRigid& placement);

} // namespace Vornal::math
