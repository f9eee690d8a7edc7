#include "twVornal/model/twMovePath.h"

#include "cadcam/twNumericConstants.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace Vornal {

namespace {

using math::twQuat;
using math::twVec3;

constexpr double kTwoPi = 2.0 * cadcam::kPi;
// Ends of an arc closer to its axis than this cannot define the arc.
constexpr double kAxisTolerance = 1e-6;
// Below this angle two ends of a circular frame count as the same direction: a full turn.
constexpr double kFullTurnTolerance = 1e-9;

bool ReadOrientation(const Quaternion& q, twQuat& out) {
    const twQuat raw = math::ToQuat(q);
    if (!math::IsFinite(raw) || !(math::Norm(raw) > 1e-6))
        return false;
    out = math::UnitOrIdentity(raw);
    return true;
}

bool ReadPoint(const cadcam::twTPoint3d<float>& p, twVec3& out) {
    out = math::ToVec(p);
    return math::IsFinite(out);
}

// The unit vector of v, or false for a vector that is not finite or too short to give a direction.
bool ReadAxis(const cadcam::twTPoint3d<float>& v, twVec3& out) {
    const twVec3 raw = math::ToVec(v);
    const double length = math::Length(raw);
    if (!std::isfinite(length) || !(length > 1e-12))
        return false;
    out = raw * (1.0 / length);
    return true;
}

// Splits v into its height along the unit axis and its part across it.
void Split(const twVec3& v, const twVec3& axis, double& axial, twVec3& radial) {
    axial = math::Dot(v, axis);
    radial = v - axis * axial;
}

// The 5-point Gauss-Legendre rule on [-1, 1].
constexpr std::array<double, 5> kNodes = {0.0, -0.5384693101056831, 0.5384693101056831, -0.9061798459386640,
                                          0.9061798459386640};
constexpr std::array<double, 5> kWeights = {0.5688888888888889, 0.4786286704993665, 0.4786286704993665,
                                            0.2369268850561891, 0.2369268850561891};

} // namespace

twMovePath twMovePath::Line(const twVec3& start, const twQuat& startOrientation, const twVec3& end,
                            const twQuat& endOrientation) {
    twMovePath path;
    path.kind_ = Kind::Line;
    path.start_ = start;
    path.end_ = end;
    path.startOrientation_ = startOrientation;
    path.endOrientation_ = endOrientation;
    path.length_ = math::Length(end - start);
    return path;
}

twMovePath twMovePath::Arc(const twVec3& start, const twQuat& startOrientation, const twQuat& endOrientation,
                           const twVec3& centre, const twVec3& unitAxis, double sweep, double radiusChange,
                           double advance) {
    twMovePath path;
    path.kind_ = Kind::Arc;
    path.start_ = start;
    path.startOrientation_ = startOrientation;
    path.endOrientation_ = endOrientation;
    path.centre_ = centre;
    path.axis_ = unitAxis;
    path.sweep_ = sweep;
    path.radiusChange_ = radiusChange;
    path.advance_ = advance;
    twVec3 radial;
    Split(start - centre, unitAxis, path.axial0_, radial);
    path.radius0_ = math::Length(radial);
    path.radialUnit_ = path.radius0_ > 0.0 ? radial * (1.0 / path.radius0_) : twVec3{};
    path.tangentUnit_ = math::Cross(unitAxis, path.radialUnit_);
    path.end_ = path.ArcPositionAt(1.0);
    path.length_ = path.ArcLength();
    return path;
}

std::optional<twMovePath> twMovePath::FromFrame(const vnFrameDef& frame, misc::twstring& why) {
    std::optional<twMovePath> path = Read(frame, why);
    if (path) {
        // Refused here rather than where it is played, where the run could only stop at it.
        if (const std::string beyond = vnMoveLimits::Refusal(frame); !beyond.empty()) {
            why = misc::FromUtf8(beyond);
            return std::nullopt;
        }
    }
    return path;
}

std::optional<twMovePath> twMovePath::Read(const vnFrameDef& frame, misc::twstring& why) {
    twVec3 start;
    twQuat startOrientation;
    if (!ReadPoint(frame.startPosition, start)) {
        why = L"its start point is not a finite point";
        return std::nullopt;
    }
    if (!ReadOrientation(frame.startOrientation, startOrientation)) {
        why = L"its start orientation is not a rotation";
        return std::nullopt;
    }

    if (const auto* helix = dynamic_cast<const vnFrameDefHelix*>(&frame)) {
        // The sweep defines the end: the frame's end pose is not read.
        twVec3 centre;
        twVec3 axis;
        if (!ReadPoint(helix->centre, centre) || !std::isfinite(helix->sweepAngle) ||
            !std::isfinite(helix->heightChange) || !std::isfinite(helix->radiusChange)) {
            why = L"its helix has a value that is not a finite number";
            return std::nullopt;
        }
        if (!ReadAxis(helix->normal, axis)) {
            why = L"its helix has no axis (a normal of length 0)";
            return std::nullopt;
        }
        double axial = 0;
        twVec3 radial;
        Split(start - centre, axis, axial, radial);
        if (!(math::Length(radial) > kAxisTolerance)) {
            why = L"its helix starts on its axis";
            return std::nullopt;
        }
        twMovePath path = Arc(start, startOrientation, startOrientation, centre, axis,
                              static_cast<double>(helix->sweepAngle) * cadcam::kDegreeToRadian,
                              helix->radiusChange, helix->heightChange);
        if (!math::IsFinite(path.end_) || !std::isfinite(path.length_)) {
            why = L"its helix is too large";
            return std::nullopt;
        }
        return path;
    }

    twVec3 end;
    twQuat endOrientation;
    if (!ReadPoint(frame.endPosition, end)) {
        why = L"its end point is not a finite point";
        return std::nullopt;
    }
    if (!ReadOrientation(frame.endOrientation, endOrientation)) {
        why = L"its end orientation is not a rotation";
        return std::nullopt;
    }

    if (const auto* circle = dynamic_cast<const vnFrameDefCircular*>(&frame)) {
        twVec3 centre;
        twVec3 axis;
        if (!ReadPoint(circle->centre, centre)) {
            why = L"its arc centre is not a finite point";
            return std::nullopt;
        }
        if (!ReadAxis(circle->normal, axis)) {
            why = L"its arc has no plane (a normal of length 0)";
            return std::nullopt;
        }
        double axialStart = 0;
        double axialEnd = 0;
        twVec3 radialStart;
        twVec3 radialEnd;
        Split(start - centre, axis, axialStart, radialStart);
        Split(end - centre, axis, axialEnd, radialEnd);
        const double radiusStart = math::Length(radialStart);
        const double radiusEnd = math::Length(radialEnd);
        if (!(radiusStart > kAxisTolerance) || !(radiusEnd > kAxisTolerance)) {
            why = L"an end of its arc lies on the arc's axis";
            return std::nullopt;
        }
        // The angle from the start's direction to the end's, right-handed about the axis; ends in
        // one direction make a full turn.
        const double cosine = math::Dot(radialStart, radialEnd) / (radiusStart * radiusEnd);
        const double sine = math::Dot(math::Cross(radialStart, radialEnd), axis) / (radiusStart * radiusEnd);
        double sweep = std::atan2(sine, cosine);
        if (sweep < 0.0)
            sweep += kTwoPi;
        if (sweep < kFullTurnTolerance)
            sweep = kTwoPi;
        twMovePath path = Arc(start, startOrientation, endOrientation, centre, axis, sweep,
                              radiusEnd - radiusStart, axialEnd - axialStart);
        path.end_ = end;
        if (!std::isfinite(path.length_)) {
            why = L"its arc is too large";
            return std::nullopt;
        }
        return path;
    }

    if (dynamic_cast<const vnFrameDefLinear*>(&frame) == nullptr) {
        why = L"its frame is of an unknown kind";
        return std::nullopt;
    }
    twMovePath path = Line(start, startOrientation, end, endOrientation);
    if (!std::isfinite(path.length_)) {
        why = L"its line is too long";
        return std::nullopt;
    }
    return path;
}

twVec3 twMovePath::ArcPositionAt(double f) const {
    const double angle = f * sweep_;
    const double radius = radius0_ + f * radiusChange_;
    return centre_ + axis_ * (axial0_ + f * advance_) +
           (radialUnit_ * std::cos(angle) + tangentUnit_ * std::sin(angle)) * radius;
}

double twMovePath::ArcLength() const {
    // The axial, radial and tangential speeds are orthogonal, so the speed is the root of the sum
    // of their squares. The radius changes linearly, so the integrand is smooth and a few
    // Gauss-Legendre pieces per half turn stay far below float precision.
    const double constant = advance_ * advance_ + radiusChange_ * radiusChange_;
    const int pieces = 1 + static_cast<int>(std::min(std::fabs(sweep_) / cadcam::kPi, 64.0));
    double sum = 0;
    for (int piece = 0; piece < pieces; ++piece) {
        const double lo = static_cast<double>(piece) / pieces;
        const double half = 0.5 / pieces;
        for (std::size_t k = 0; k < kNodes.size(); ++k) {
            const double f = lo + half * (1.0 + kNodes[k]);
            const double tangential = (radius0_ + f * radiusChange_) * sweep_;
            sum += kWeights[k] * half * std::sqrt(constant + tangential * tangential);
        }
    }
    return sum;
}

twVec3 twMovePath::PositionAt(double f) const {
    if (f <= 0.0)
        return start_;
    if (f >= 1.0)
        return end_;
    if (kind_ == Kind::Line)
        return start_ + (end_ - start_) * f;
    return ArcPositionAt(f);
}

twQuat twMovePath::OrientationAt(double f) const {
    if (f <= 0.0)
        return startOrientation_;
    if (f >= 1.0)
        return endOrientation_;
    return math::Slerp(startOrientation_, endOrientation_, f);
}

double twMovePath::TurnAngle() const {
    return math::AngleBetween(startOrientation_, endOrientation_);
}

namespace {

bool IsDefaultFrame(const vnFrameDef& frame) {
    const Quaternion identity{};
    const cadcam::twTPoint3d<float> origin{};
    return dynamic_cast<const vnFrameDefLinear*>(&frame) != nullptr && frame.startPosition == origin &&
           frame.endPosition == origin && frame.startOrientation == identity &&
           frame.endOrientation == identity;
}

} // namespace

std::optional<twMoveShape> ReadMoveShape(twMoveShape::Type type, const vnFrameDef* frame,
                                         const vnFrameDef* secondFrame,
                                         const cadcam::twTPoint3d<float>& turningDirection, float speedFactor,
                                         misc::twstring& why) {
    if (!std::isfinite(speedFactor) || !(speedFactor > 0.0f)) {
        why = L"its speed factor is not a positive number";
        return std::nullopt;
    }
    twMoveShape shape;
    shape.type = type;
    if (type == twMoveShape::Type::Turn) {
        const twVec3 axis = math::ToVec(turningDirection);
        const double length = math::Length(axis);
        if (!std::isfinite(length) || !(length > 1e-12)) {
            why = L"its turning axis has length 0";
            return std::nullopt;
        }
        shape.turningAxis = axis * (1.0 / length);
    } else if (type == twMoveShape::Type::Wire && secondFrame != nullptr && !IsDefaultFrame(*secondFrame)) {
        // The application's default second frame means a wire along the tool axis, without taper.
        misc::twstring guideWhy;
        shape.upperGuide = twMovePath::FromFrame(*secondFrame, guideWhy);
        if (!shape.upperGuide) {
            why = L"its upper guide frame is unusable: " + guideWhy;
            return std::nullopt;
        }
    }
    if (frame == nullptr) {
        why = L"it has no frame";
        return std::nullopt;
    }
    std::optional<twMovePath> path = twMovePath::FromFrame(*frame, why);
    if (!path)
        return std::nullopt;
    shape.path = *path;
    return shape;
}

std::optional<twMoveShape> ReadMove(const vnMoveDef& move, misc::twstring& why) {
    const misc::twAutoPointer<vnFrameDef> frame = move.GetFrame();
    if (const auto* turn = dynamic_cast<const vnMoveDefTurn*>(&move))
        return ReadMoveShape(twMoveShape::Type::Turn, frame.Get(), nullptr, turn->direction, move.speedFactor,
                             why);
    if (const auto* wire = dynamic_cast<const vnMoveDefWire*>(&move))
        return ReadMoveShape(twMoveShape::Type::Wire, frame.Get(), wire->secondFrame.Get(), {},
                             move.speedFactor, why);
    if (dynamic_cast<const vnMoveDefMill*>(&move) != nullptr)
        return ReadMoveShape(twMoveShape::Type::Mill, frame.Get(), nullptr, {}, move.speedFactor, why);
    why = L"it is a move of an unknown kind";
    return std::nullopt;
}

double MoveDuration(const twMovePath& path, const vnMoveDef& move) {
    return MoveDuration(path, move.rapid, move.jump, move.speedFactor);
}

double MoveDuration(const twMovePath& path, bool rapid, bool jump, float speedFactor) {
    if (jump)
        return 0.0;
    constexpr double kDegreesPerUnit = 10.0;
    double duration = std::max(path.Length(), path.TurnAngle() * cadcam::kRadianToDegree / kDegreesPerUnit);
    if (rapid)
        duration *= 0.1;
    return duration / static_cast<double>(speedFactor);
}

} // namespace Vornal
