/*
 * Checks move definitions against the library's limits and gives the frame and move classes their
 * type names and accessors. ReadFrame first checks the start, then chooses by kind. A helix takes
 * its end from its sweep. A circular frame works out its sweep from both ends. A linear frame
 * measures the straight distance. Each path returns a FrameReading that holds either the arc and
 * length or the first refusal found. ReadMove adds checks on the speed factor, the turning axis
 * and a wire's second frame, and Refusal picks those inputs by the move's kind. Every refusal is a
 * phrase about the move ("its ..."), and an empty string means accepted.
 */
#include "twVornalInterface/vnMoveDef.h"

#include "cadcam/twNumericConstants.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <optional>

namespace Vornal {

// Both orientations are built the same way, so a new frame's start and end orientation are equal.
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

namespace {

using Point = cadcam::twTPoint3d<double>;
using Point3f = cadcam::twTPoint3d<float>;

Point InDouble(const Point3f& p) {
    return {p.x, p.y, p.z};
}

bool IsFinite(const Point& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// The unit vector of v, or nothing for one without a direction.
std::optional<Point> UnitAxis(const Point3f& v) {
    const Point axis = InDouble(v);
    const double length = Length(axis);
    if (!std::isfinite(length) || !(length > 1e-12))
        return std::nullopt;
    return axis * (1.0 / length);
}

// Only requires a finite norm that is not tiny. A quaternion of any such norm passes, so it need
// not be a unit quaternion.
bool IsRotation(const Quaternion& q) {
    const double w = q.w;
    const double x = q.x;
    const double y = q.y;
    const double z = q.z;
    const double norm = std::sqrt(w * w + x * x + y * y + z * z);
    return std::isfinite(norm) && norm > 1e-6;
}

// Ends closer to the axis than this give the arc no radius.
constexpr double kAxisTolerance = 1e-6;
// Below this angle two ends of a circular frame count as the same direction: a full turn.
constexpr double kFullTurnTolerance = 1e-9;

// The 5-point Gauss-Legendre rule on [-1, 1].
constexpr std::array<double, 5> kNodes = {0.0, -0.5384693101056831, 0.5384693101056831, -0.9061798459386640,
                                          0.9061798459386640};
// These weights sum to 2, the length of the interval [-1, 1].
constexpr std::array<double, 5> kWeights = {0.5688888888888889, 0.4786286704993665, 0.4786286704993665,
                                            0.2369268850561891, 0.2369268850561891};

// The first reason that is not empty.
std::string FirstOf(std::initializer_list<std::string> reasons) {
    for (const std::string& why : reasons)
        if (!why.empty())
            return why;
    return {};
}

// The order decides which reason is reported. The centre comes first, then the sweep, the changes,
// the spiral and finally the computed end.
std::string ArcRefusal(const vnArc& arc) {
    return FirstOf({vnMoveLimits::PointRefusal(arc.centre, "arc centre"),
                    vnMoveLimits::SweepRefusal(arc.sweep),
                    vnMoveLimits::ChangeRefusal(arc.radiusChange, arc.heightChange),
                    vnMoveLimits::SpiralRefusal(arc.StartRadius(), arc.radiusChange),
                    vnMoveLimits::PointRefusal(arc.End(), "end point")});
}

// Only the refusal is set, so the arc stays empty and the length stays at its default.
vnMoveLimits::FrameReading Refused(std::string why) {
    vnMoveLimits::FrameReading reading;
    reading.refusal = std::move(why);
    return reading;
}

// What is left to check of a frame the library can read: its limits, then its length.
vnMoveLimits::FrameReading Within(vnMoveLimits::FrameReading reading, std::string beyond) {
    if (beyond.empty())
        beyond = vnMoveLimits::PathRefusal(reading.length);
    if (!beyond.empty())
        return Refused(std::move(beyond));
    return reading;
}

// The radius and height changes are taken as given, and the sweep is converted from degrees to
// radians.
vnMoveLimits::FrameReading ReadHelix(const vnFrameDefHelix& helix, const Point& start) {
    // The sweep defines the end: the frame's end pose is not read.
    const Point centre = InDouble(helix.centre);
    if (!IsFinite(centre) || !std::isfinite(helix.sweepAngle) || !std::isfinite(helix.heightChange) ||
        !std::isfinite(helix.radiusChange))
        return Refused("its helix has a value that is not a finite number");
    const std::optional<Point> axis = UnitAxis(helix.normal);
    if (!axis)
        return Refused("its helix has no axis (a normal of length 0)");
    const vnArc arc{start,
                    centre,
                    *axis,
                    static_cast<double>(helix.sweepAngle) * cadcam::kDegreeToRadian,
                    helix.radiusChange,
                    helix.heightChange};
    // End divides by this radius, so a helix that starts on its axis is refused before End is ever
    // called.
    if (!(arc.StartRadius() > kAxisTolerance))
        return Refused("its helix starts on its axis");
    vnMoveLimits::FrameReading reading;
    reading.arc = arc;
    reading.length = arc.Length();
    return Within(std::move(reading),
                  FirstOf({vnMoveLimits::PointRefusal(start, "start point"), ArcRefusal(arc)}));
}

vnMoveLimits::FrameReading ReadCircle(const vnFrameDefCircular& circle, const Point& start,
                                      const Point& end) {
    const Point centre = InDouble(circle.centre);
    if (!IsFinite(centre))
        return Refused("its arc centre is not a finite point");
    const std::optional<Point> axis = UnitAxis(circle.normal);
    if (!axis)
        return Refused("its arc has no plane (a normal of length 0)");
    vnArc arc{start, centre, *axis};
    // Removes each end's component along the axis, which leaves its offset within the arc's plane.
    const Point radialStart = (start - centre) - *axis * Dot(start - centre, *axis);
    const Point radialEnd = (end - centre) - *axis * Dot(end - centre, *axis);
    const double radiusStart = Length(radialStart);
    const double radiusEnd = Length(radialEnd);
    if (!(radiusStart > kAxisTolerance) || !(radiusEnd > kAxisTolerance))
        return Refused("an end of its arc lies on the arc's axis");
    // The angle from the start's direction to the end's, right-handed about the axis; ends in one
    // direction make a full turn.
    const double cosine = Dot(radialStart, radialEnd) / (radiusStart * radiusEnd);
    const double sine = Dot(Cross(radialStart, radialEnd), *axis) / (radiusStart * radiusEnd);
    arc.sweep = std::atan2(sine, cosine);
    if (arc.sweep < 0.0)
        arc.sweep += 2.0 * std::numbers::pi;
    // A sweep near 0 is read as a whole circle, not as a point.
    if (arc.sweep < kFullTurnTolerance)
        arc.sweep = 2.0 * std::numbers::pi;
    // Any difference in radius or height between the ends turns the arc into a spiral or a helix.
    arc.radiusChange = radiusEnd - radiusStart;
    arc.heightChange = Dot(end - centre, *axis) - Dot(start - centre, *axis);
    vnMoveLimits::FrameReading reading;
    reading.arc = arc;
    reading.length = arc.Length();
    return Within(std::move(reading),
                  FirstOf({vnMoveLimits::PointRefusal(start, "start point"),
                           vnMoveLimits::PointRefusal(end, "end point"), ArcRefusal(arc)}));
}

// The second frame the application gives a wire that runs along the tool axis.
bool IsConstructedLinear(const vnFrameDef& frame) {
    const Quaternion identity{};
    const Point3f origin{};
    return dynamic_cast<const vnFrameDefLinear*>(&frame) != nullptr && frame.startPosition == origin &&
           frame.endPosition == origin && frame.startOrientation == identity &&
           frame.endOrientation == identity;
}

} // namespace

// The signed distance of the start along the axis above the centre.
double vnArc::StartHeight() const {
    return Dot(start - centre, axis);
}

double vnArc::StartRadius() const {
    return cadcam::Length((start - centre) - axis * StartHeight());
}

// e1 points from the axis to the start and e2 is a quarter turn ahead of it. Example: start
// (1,0,0), centre at the origin, axis z and sweep pi/2 give e1 = (1,0,0), e2 = (0,1,0) and an end
// at (0, 1 + radiusChange, heightChange).
vnArc::Point vnArc::End() const {
    const Point radial = (start - centre) - axis * StartHeight();
    const double radius = cadcam::Length(radial);
    const Point e1 = radial * (1.0 / radius);
    const Point e2 = Cross(axis, e1);
    return centre + axis * (StartHeight() + heightChange) +
           (e1 * std::cos(sweep) + e2 * std::sin(sweep)) * (radius + radiusChange);
}

// Integrates the speed over the fraction f from 0 to 1, applying the rule to each equal piece.
// Example: a radius of 1 with sweep 2pi and no changes has a constant integrand of 2pi, so the sum
// is 2pi. A sweep of 0 gives the straight length sqrt(heightChange^2 + radiusChange^2).
double vnArc::Length() const {
    // The axial, radial and tangential speeds are orthogonal, so the speed is the root of the sum
    // of their squares. The radius changes linearly, so the integrand is smooth and a few
    // Gauss-Legendre pieces per half turn stay far below float precision.
    const double startRadius = StartRadius();
    const double constant = heightChange * heightChange + radiusChange * radiusChange;
    // One piece plus one per whole half turn, with the added pieces capped at 64. For example, a
    // full turn of 2pi uses 3 pieces.
    const int pieces = 1 + static_cast<int>(std::min(std::fabs(sweep) / cadcam::kPi, 64.0));
    double sum = 0;
    for (int piece = 0; piece < pieces; ++piece) {
        const double lo = static_cast<double>(piece) / pieces;
        const double half = 0.5 / pieces;
        for (std::size_t k = 0; k < kNodes.size(); ++k) {
            const double f = lo + half * (1.0 + kNodes[k]);
            const double tangential = (startRadius + f * radiusChange) * sweep;
            sum += kWeights[k] * half * std::sqrt(constant + tangential * tangential);
        }
    }
    return sum;
}

// A helix is sent off before the end is checked, because its end pose is never read.
vnMoveLimits::FrameReading vnMoveLimits::ReadFrame(const vnFrameDef& frame) {
    const Point start = InDouble(frame.startPosition);
    if (!IsFinite(start))
        return Refused("its start point is not a finite point");
    if (!IsRotation(frame.startOrientation))
        return Refused("its start orientation is not a rotation");
    if (const auto* helix = dynamic_cast<const vnFrameDefHelix*>(&frame))
        return ReadHelix(*helix, start);

    const Point end = InDouble(frame.endPosition);
    if (!IsFinite(end))
        return Refused("its end point is not a finite point");
    if (!IsRotation(frame.endOrientation))
        return Refused("its end orientation is not a rotation");
    if (const auto* circle = dynamic_cast<const vnFrameDefCircular*>(&frame))
        return ReadCircle(*circle, start, end);
    // Linear is the fallback, so an unknown subclass is refused rather than being measured as a
    // straight line.
    if (dynamic_cast<const vnFrameDefLinear*>(&frame) == nullptr)
        return Refused("its frame is of an unknown kind");
    FrameReading reading;
    reading.length = Length(end - start);
    return Within(std::move(reading),
                  FirstOf({PointRefusal(start, "start point"), PointRefusal(end, "end point")}));
}

// Checks the speed factor, then the turning axis, then the second frame, then the frame, and
// returns at the first refusal. A bad upper guide is therefore reported even when the frame is
// missing.
vnMoveLimits::MoveReading vnMoveLimits::ReadMove(const vnFrameDef* frame, float speedFactor,
                                                 const Point3f* turningAxis, const vnFrameDef* secondFrame) {
    MoveReading reading;
    if (!std::isfinite(speedFactor) || !(speedFactor > 0.0f)) {
        reading.refusal = "its speed factor is not a positive number";
        return reading;
    }
    // Only the turning axis's length is checked, not its direction.
    if (turningAxis != nullptr && !UnitAxis(*turningAxis)) {
        reading.refusal = "its turning axis has length 0";
        return reading;
    }
    // The application's own placeholder second frame is skipped, so a wire without a real upper
    // guide is read like a mill move.
    if (secondFrame != nullptr && !IsConstructedLinear(*secondFrame)) {
        reading.upperGuide = ReadFrame(*secondFrame);
        if (!reading.upperGuide->refusal.empty()) {
            reading.refusal = "its upper guide frame is unusable: " + reading.upperGuide->refusal;
            return reading;
        }
    }
    if (frame == nullptr) {
        reading.refusal = "it has no frame";
        return reading;
    }
    reading.frame = ReadFrame(*frame);
    reading.refusal = reading.frame.refusal;
    return reading;
}

// The kinds are tried in the order turn, wire, mill. A turn passes its direction, a wire passes
// its second frame, and a mill passes neither.
std::string vnMoveLimits::Refusal(const vnMoveDef& move) {
    const misc::twAutoPointer<vnFrameDef> frame = move.GetFrame();
    if (const auto* turn = dynamic_cast<const vnMoveDefTurn*>(&move))
        return ReadMove(frame.Get(), move.speedFactor, &turn->direction, nullptr).refusal;
    if (const auto* wire = dynamic_cast<const vnMoveDefWire*>(&move))
        return ReadMove(frame.Get(), move.speedFactor, nullptr, wire->secondFrame.Get()).refusal;
    if (dynamic_cast<const vnMoveDefMill*>(&move) != nullptr)
        return ReadMove(frame.Get(), move.speedFactor, nullptr, nullptr).refusal;
    return "it is a move of an unknown kind";
}

// Checks only the sweep and the changes, not the points, the spiral or the path length.
bool vnMoveLimits::IsHelixWithin(const vnFrameDefHelix& helix) {
    // In radians as the library reads the sweep.
    const double sweep = static_cast<double>(helix.sweepAngle) * cadcam::kDegreeToRadian;
    return SweepRefusal(sweep).empty() && ChangeRefusal(helix.radiusChange, helix.heightChange).empty();
}

// The non-finite test comes first, so a NaN point gets its own message instead of failing the
// distance comparisons.
std::string vnMoveLimits::PointRefusal(const cadcam::twTPoint3d<double>& point, std::string_view name) {
    if (!IsFinite(point))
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

// Example: a radius of 5 with a change of -6 ends at -1 and is refused, while a change of exactly
// -5 ends at 0 and is accepted.
std::string vnMoveLimits::SpiralRefusal(double radius, double radiusChange) {
    if (radius + radiusChange < 0)
        return "its spiral shrinks below radius 0";
    return {};
}

// Written as !(length <= longestPath) so that a NaN length is refused too.
std::string vnMoveLimits::PathRefusal(double length) {
    if (!(length <= longestPath))
        return "its path is longer than 100 km";
    return {};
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

// Snaps to the unit axis of the first positive component, checking x before y before z. For
// example, (0.5, 0.7, 0) becomes +x, and (0, 0, -1) or any input with no positive component also
// becomes +x.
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
