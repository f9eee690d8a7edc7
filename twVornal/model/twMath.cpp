/*
 * Converts interface origins into double placements with a normalised rotation, and placements
 * back into float origins.
 */
#include "twVornal/model/twMath.h"

namespace Vornal::math {

twRigid FromOrigin(const vnOrigin& origin) {
    return {UnitOrIdentity(ToQuat(origin.rotation)), ToVec(origin.position)};
}

vnOrigin ToOrigin(const twRigid& placement) {
    vnOrigin origin;
    origin.position = ToPoint(placement.translation);
    origin.rotation = ToQuaternion(placement.rotation);
    return origin;
}

} // namespace Vornal::math
