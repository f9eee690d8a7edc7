#include "twVornalInterface/vnMoveDef.h"

#include "cadcam/twNumericConstants.h"

#include <cmath>

namespace Vornal {

vnFrameDef::vnFrameDef()
    : startOrientation(QuaternionFromDirection({0.0f, 0.0f, 1.0f}, 0.0f)),
      endOrientation(QuaternionFromDirection({0.0f, 0.0f, 1.0f}, 0.0f)) {}

vnFrameDef::~vnFrameDef() = default;

misc::twstring vnFrameDefLinear::GetTypeName() const {
    return L"vnFrameDefLinear";
}

misc::twstring vnFrameDefCircular::GetTypeName() const {
    return L"vnFrameDefCircular";
}

misc::twstring vnFrameDefHelix::GetTypeName() const {
    return L"vnFrameDefHelix";
}

bool vnMoveLimits::IsHelixWithin(const vnFrameDefHelix& helix) {
    // In radians as the library reads the sweep.
    const double sweep = static_cast<double>(helix.sweepAngle) * cadcam::kDegreeToRadian;
    const auto within = [](double value, double largest) {
        return std::isfinite(value) && std::fabs(value) <= largest;
    };
    return within(sweep, largestSweep) && within(helix.heightChange, largestLength) &&
           within(helix.radiusChange, largestLength);
}

vnMoveDef::~vnMoveDef() = default;

void vnMoveDef::SetKind(int moveKind) {
    kind = moveKind;
}

int vnMoveDef::GetKind() const {
    return kind;
}

misc::twAutoPointer<vnFrameDef> vnMoveDefMill::GetFrame() const {
    return frame;
}

misc::twstring vnMoveDefMill::GetTypeName() const {
    return L"vnMoveDefMill";
}

misc::twAutoPointer<vnFrameDef> vnMoveDefTurn::GetFrame() const {
    return frame;
}

misc::twstring vnMoveDefTurn::GetTypeName() const {
    return L"vnMoveDefTurn";
}

void vnMoveDefTurn::SetTurningAxis(const cadcam::twTPoint3d<float>& axis) {
    if (axis.x > 0.0f)
        direction = {1.0f, 0.0f, 0.0f};
    else if (axis.y > 0.0f)
        direction = {0.0f, 1.0f, 0.0f};
    else if (axis.z > 0.0f)
        direction = {0.0f, 0.0f, 1.0f};
    else
        direction = {1.0f, 0.0f, 0.0f};
}

misc::twAutoPointer<vnFrameDef> vnMoveDefWire::GetFrame() const {
    return frame;
}

misc::twstring vnMoveDefWire::GetTypeName() const {
    return L"vnMoveDefWire";
}

} // namespace Vornal
