#include "twVornalInterface/vnMoveDef.h"

#include "cadcam/twNumericConstants.h"

#include <cmath>
#include <optional>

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
    return SweepRefusal(sweep).empty() && ChangeRefusal(helix.radiusChange, helix.heightChange).empty();
}

std::string vnMoveLimits::PointRefusal(const cadcam::twTPoint3d<double>& point, std::string_view name) {
    if (!std::isfinite(point.x) || !std::isfinite(point.y) || !std::isfinite(point.z))
        return "its " + std::string(name) + " is not a finite point";
    if (std::fabs(point.x) > largestLength || std::fabs(point.y) > largestLength ||
        std::fabs(point.z) > largestLength)
        return "its " + std::string(name) + " lies farther than 1000 m from the origin";
    return {};
}

std::string vnMoveLimits::SweepRefusal(double sweep) {
    if (!std::isfinite(sweep) || std::fabs(sweep) > largestSweep)
        return "its arc sweep is not a finite angle below ten thousand turns";
    return {};
}

std::string vnMoveLimits::ChangeRefusal(double radiusChange, double heightChange) {
    if (!std::isfinite(radiusChange) || !std::isfinite(heightChange) ||
        std::fabs(radiusChange) > largestLength || std::fabs(heightChange) > largestLength)
        return "its helix change is not a finite length";
    return {};
}

std::string vnMoveLimits::SpiralRefusal(double radius, double radiusChange) {
    if (radius + radiusChange < 0)
        return "its spiral shrinks below radius 0";
    return {};
}

namespace {

using Point = cadcam::twTPoint3d<double>;

Point InDouble(const cadcam::twTPoint3d<float>& p) {
    return {p.x, p.y, p.z};
}

// An arc as the library plays it: the start turned by the sweep about the unit axis through the
// centre, its distance from the axis growing by the radius change and its height by the height
// change.
struct Arc {
    Point start;
    Point centre;
    Point axis;
    double sweep = 0;
    double radiusChange = 0;
    double heightChange = 0;

    // The start's height along the axis, and its part across it.
    double Height(const Point& p) const { return Dot(p - centre, axis); }
    Point Radial(const Point& p) const { return (p - centre) - axis * Height(p); }

    Point End() const {
        const Point radial = Radial(start);
        const double radius = Length(radial);
        const Point e1 = radial * (1.0 / radius);
        const Point e2 = Cross(axis, e1);
        return centre + axis * (Height(start) + heightChange) +
               (e1 * std::cos(sweep) + e2 * std::sin(sweep)) * (radius + radiusChange);
    }

    std::string Refusal() const {
        for (const std::string& why :
             {vnMoveLimits::PointRefusal(centre, "arc centre"), vnMoveLimits::SweepRefusal(sweep),
              vnMoveLimits::ChangeRefusal(radiusChange, heightChange),
              vnMoveLimits::SpiralRefusal(Length(Radial(start)), radiusChange)})
            if (!why.empty())
                return why;
        return vnMoveLimits::PointRefusal(End(), "end point");
    }
};

// The unit vector of v, or nothing for one without a direction.
std::optional<Point> UnitAxis(const cadcam::twTPoint3d<float>& v) {
    const Point axis = InDouble(v);
    const double length = Length(axis);
    if (!std::isfinite(length) || !(length > 1e-12))
        return std::nullopt;
    return axis * (1.0 / length);
}

// Ends closer to the axis than this give the arc no radius: the library does not read it.
constexpr double kAxisTolerance = 1e-6;

bool ReadsAsArc(const Arc& arc) {
    return std::isfinite(arc.sweep) && Length(arc.Radial(arc.start)) > kAxisTolerance;
}

} // namespace

std::string vnMoveLimits::Refusal(const vnFrameDef& frame) {
    const Point start = InDouble(frame.startPosition);
    if (std::string why = PointRefusal(start, "start point"); !why.empty())
        return why;

    if (const auto* helix = dynamic_cast<const vnFrameDefHelix*>(&frame)) {
        const std::optional<Point> axis = UnitAxis(helix->normal);
        if (!axis)
            return {};
        const Arc arc{start,
                      InDouble(helix->centre),
                      *axis,
                      static_cast<double>(helix->sweepAngle) * cadcam::kDegreeToRadian,
                      helix->radiusChange,
                      helix->heightChange};
        return ReadsAsArc(arc) ? arc.Refusal() : std::string();
    }

    const Point end = InDouble(frame.endPosition);
    if (std::string why = PointRefusal(end, "end point"); !why.empty())
        return why;
    const auto* circle = dynamic_cast<const vnFrameDefCircular*>(&frame);
    if (circle == nullptr)
        return {};
    const std::optional<Point> axis = UnitAxis(circle->normal);
    if (!axis)
        return {};
    Arc arc{start, InDouble(circle->centre), *axis};
    const Point radialStart = arc.Radial(start);
    const Point radialEnd = arc.Radial(end);
    const double radiusStart = Length(radialStart);
    const double radiusEnd = Length(radialEnd);
    if (!(radiusStart > kAxisTolerance) || !(radiusEnd > kAxisTolerance))
        return {};
    // Right-handed about the axis from the start's direction to the end's; ends in one direction
    // make a full turn.
    const double cosine = Dot(radialStart, radialEnd) / (radiusStart * radiusEnd);
    const double sine = Dot(Cross(radialStart, radialEnd), *axis) / (radiusStart * radiusEnd);
    arc.sweep = std::atan2(sine, cosine);
    if (arc.sweep < 0.0)
        arc.sweep += 2.0 * std::numbers::pi;
    if (arc.sweep < 1e-9)
        arc.sweep = 2.0 * std::numbers::pi;
    arc.radiusChange = radiusEnd - radiusStart;
    arc.heightChange = arc.Height(end) - arc.Height(start);
    return arc.Refusal();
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
