/*
 * Builds the path of one move from the interface's frames and moves, evaluates its position and
 * orientation at a fraction f, checks its placed points against the reach limit and turns it into
 * a duration. FromFrame and ReadMove first run the interface's guard, and only a reading without a
 * refusal reaches FromReading. FromReading then builds a Line or an Arc and takes the length from
 * that reading. Arc precomputes the start's height, radius and two unit directions once, so
 * ArcPositionAt needs only a cosine and a sine per call. PlacedRefusal and ExtendByReachPoints
 * read the same points of a path, and BoxWithinReach lets a box of such points stand in for the
 * check move by move.
 */
#include "twVornal/model/twMovePath.h"

#include "cadcam/twNumericConstants.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace Vornal {

namespace {

using math::twQuat;
using math::twVec3;

// The guard took the orientation: it is a finite rotation.
twQuat Orientation(const Quaternion& q) {
    // UnitOrIdentity makes the converted quaternion unit length, and turns a zero or non-finite
    // one into the identity.
    return math::UnitOrIdentity(math::ToQuat(q));
}

twVec3 InVec(const cadcam::twTPoint3d<double>& p) {
    return {p.x, p.y, p.z};
}

// Splits v into its height along the unit axis and its part across it.
void Split(const twVec3& v, const twVec3& axis, double& axial, twVec3& radial) {
    axial = math::Dot(v, axis);
    radial = v - axis * axial;
}

} // namespace

twMovePath twMovePath::Line(const twVec3& start, const twQuat& startOrientation, const twVec3& end,
                            const twQuat& endOrientation) {
    twMovePath path;
    path.kind_ = Kind::Line;
    path.start_ = start;
    path.end_ = end;
    path.startOrientation_ = startOrientation;
    path.endOrientation_ = endOrientation;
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
    // Example: centre at the origin, axis z and start (2, 0, 1) give axial0_ = 1, radius0_ = 2,
    // radialUnit_ = (1, 0, 0) and tangentUnit_ = (0, 1, 0). A sweep of pi/2 with no radius change
    // or advance then ends at (0, 2, 1).
    Split(start - centre, unitAxis, path.axial0_, radial);
    path.radius0_ = math::Length(radial);
    // A start on the axis leaves radialUnit_ and tangentUnit_ zero, so the radial term vanishes
    // and only the height moves.
    path.radialUnit_ = path.radius0_ > 0.0 ? radial * (1.0 / path.radius0_) : twVec3{};
    // The axis crossed with the radial direction gives the direction a right-handed turn takes at
    // angle 0.
    path.tangentUnit_ = math::Cross(unitAxis, path.radialUnit_);
    // For a helix the end is whatever the sweep reaches.
    path.end_ = path.ArcPositionAt(1.0);
    return path;
}

std::optional<twMovePath> twMovePath::FromFrame(const vnFrameDef& frame, misc::twstring& why) {
    const vnMoveLimits::FrameReading reading = vnMoveLimits::ReadFrame(frame);
    // A non-empty refusal means the guard rejected the frame, and its wording becomes why.
    if (!reading.refusal.empty()) {
        why = misc::FromUtf8(reading.refusal);
        return std::nullopt;
    }
    return FromReading(frame, reading);
}

twMovePath twMovePath::FromReading(const vnFrameDef& frame, const vnMoveLimits::FrameReading& reading) {
    const twQuat startOrientation = Orientation(frame.startOrientation);
    twMovePath path;
    if (!reading.arc) {
        path = Line(math::ToVec(frame.startPosition), startOrientation, math::ToVec(frame.endPosition),
                    Orientation(frame.endOrientation));
    } else if (dynamic_cast<const vnFrameDefHelix*>(&frame) != nullptr) {
        // The sweep defines the end, and the tool keeps its start orientation.
        const vnArc& arc = *reading.arc;
        path = Arc(InVec(arc.start), startOrientation, startOrientation, InVec(arc.centre), InVec(arc.axis),
                   arc.sweep, arc.radiusChange, arc.heightChange);
    } else {
        const vnArc& arc = *reading.arc;
        path = Arc(InVec(arc.start), startOrientation, Orientation(frame.endOrientation), InVec(arc.centre),
                   InVec(arc.axis), arc.sweep, arc.radiusChange, arc.heightChange);
        // For the other arcs the end is the frame's own end position, so PositionAt returns it at
        // f >= 1, while fractions below 1 come from the sweep.
        path.end_ = math::ToVec(frame.endPosition);
    }
    // Both kinds take their length from the guard's reading; nothing here measures the path.
    path.length_ = reading.length;
    return path;
}

twVec3 twMovePath::ArcPositionAt(double f) const {
    const double angle = f * sweep_;
    // The angle, the radius and the height all grow linearly with f.
    const double radius = radius0_ + f * radiusChange_;
    return centre_ + axis_ * (axial0_ + f * advance_) +
           (radialUnit_ * std::cos(angle) + tangentUnit_ * std::sin(angle)) * radius;
}

twVec3 twMovePath::PositionAt(double f) const {
    // A fraction outside [0, 1] is clamped to the nearer end.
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
    // The orientation follows the shortest arc between the two end orientations.
    return math::Slerp(startOrientation_, endOrientation_, f);
}

double twMovePath::TurnAngle() const {
    return math::AngleBetween(startOrientation_, endOrientation_);
}

std::optional<twMoveShape> ReadMoveShape(twMoveShape::Type type, const vnFrameDef* frame,
                                         const vnFrameDef* secondFrame,
                                         const cadcam::twTPoint3d<float>& turningDirection, float speedFactor,
                                         misc::twstring& why) {
    // Only a turning move hands the guard its direction, and only a wire move its second frame;
    // other moves pass null there.
    const vnMoveLimits::MoveReading reading = vnMoveLimits::ReadMove(
        frame, speedFactor, type == twMoveShape::Type::Turn ? &turningDirection : nullptr,
        type == twMoveShape::Type::Wire ? secondFrame : nullptr);
    if (!reading.refusal.empty()) {
        why = misc::FromUtf8(reading.refusal);
        return std::nullopt;
    }
    twMoveShape shape;
    shape.type = type;
    if (type == twMoveShape::Type::Turn) {
        const twVec3 axis = math::ToVec(turningDirection);
        // Scales the turning direction to unit length.
        shape.turningAxis = axis * (1.0 / math::Length(axis));
    }
    // The upper guide exists only when the guard's reading gives one, and it is built from the
    // second frame.
    if (reading.upperGuide)
        shape.upperGuide = twMovePath::FromReading(*secondFrame, *reading.upperGuide);
    shape.path = twMovePath::FromReading(*frame, reading.frame);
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
    // Any class other than the three above is refused, with this reason.
    why = L"it is a move of an unknown kind";
    return std::nullopt;
}

namespace {

// Far more than the rounding of a point carried by a placement: a point within the limits by less
// is looked at exactly.
constexpr double kReachRoom = 1.0; // millimetres

// These are the points PlacedRefusal checks, read in the move's own frame.
void ExtendByReachPoints(twBox3& box, const twMovePath& path) {
    box.Extend(path.StartPosition());
    if (path.GetKind() == twMovePath::Kind::Line) {
        box.Extend(path.EndPosition());
        return;
    }
    box.Extend(path.Centre());
    // The arc's end is recomputed with PointOnArc rather than taken from EndPosition, because for
    // a circular frame end_ is the frame's end and not the end the sweep reaches.
    box.Extend(PointOnArc(path.StartPosition(), path.Centre(), Normalized(path.Axis()), path.Sweep(),
                          path.RadiusChange(), path.Advance(), 1.0));
}

// The path as the kernel takes it into the stock's frame: a line's ends, an arc's start and centre
// and the end its sweep reaches there.
std::string PlacedRefusal(const twMovePath& path, const math::twRigid& frame, std::string_view part) {
    // Puts the part's prefix in front of the point's name, so a refusal says which path and which
    // point failed.
    auto refusal = [&](const twVec3& p, const char* name) {
        return vnMoveLimits::PointRefusal({p.x, p.y, p.z}, std::string(part) + name);
    };
    // Each point is carried into the stock's frame before it is checked.
    const twVec3 start = frame.Apply(path.StartPosition());
    std::string why = refusal(start, "start point");
    if (!why.empty())
        return why;
    if (path.GetKind() == twMovePath::Kind::Line)
        return refusal(frame.Apply(path.EndPosition()), "end point");
    const twVec3 centre = frame.Apply(path.Centre());
    why = refusal(centre, "arc centre");
    if (!why.empty())
        return why;
    // The end comes from the placed start, the placed centre and the rotated axis, which is the
    // arithmetic the kernel cuts along.
    const twVec3 end = PointOnArc(start, centre, Normalized(frame.ApplyToVector(path.Axis())), path.Sweep(),
                                  path.RadiusChange(), path.Advance(), 1.0);
    return refusal(end, "end point");
}

} // namespace

std::string PlacedRefusal(const twMoveShape& move, const math::twRigid& frame) {
    // The upper guide is checked only when the main path passes, so the first refusal found is the
    // one returned.
    std::string why = PlacedRefusal(move.path, frame, "");
    if (why.empty() && move.upperGuide)
        why = PlacedRefusal(*move.upperGuide, frame, "upper guide's ");
    return why;
}

void ExtendByReachPoints(twBox3& box, const twMoveShape& move) {
    ExtendByReachPoints(box, move.path);
    if (move.upperGuide)
        ExtendByReachPoints(box, *move.upperGuide);
}

bool BoxWithinReach(const twBox3& box, const math::twRigid& frame) {
    // An empty box holds no points, so nothing in it can be refused.
    if (box.IsEmpty())
        return true;
    const double limit = vnMoveLimits::largestLength - kReachRoom;
    // The three bits of corner choose min or max on each axis: corner 5 (bits 1 and 4) is (max.x,
    // min.y, max.z).
    for (int corner = 0; corner < 8; ++corner) {
        const twVec3 p =
            frame.Apply({(corner & 1) != 0 ? box.max.x : box.min.x, (corner & 2) != 0 ? box.max.y : box.min.y,
                         (corner & 4) != 0 ? box.max.z : box.min.z});
        // The comparison is negated so that a NaN coordinate also counts as out of reach.
        if (!(std::fabs(p.x) <= limit && std::fabs(p.y) <= limit && std::fabs(p.z) <= limit))
            return false;
    }
    return true;
}

double MoveDuration(const twMovePath& path, const vnMoveDef& move) {
    return MoveDuration(path, move.rapid, move.jump, move.speedFactor);
}

double MoveDuration(const twMovePath& path, bool rapid, bool jump, float speedFactor) {
    // A jump takes no time, whatever its length or turn.
    if (jump)
        return 0.0;
    constexpr double kDegreesPerUnit = 10.0;
    // Example: length 50 and a turn of pi/2 (90 degrees, so 9 units) give 50. A rapid move then
    // counts 5, and a speed factor of 2 leaves 2.5.
    double duration = std::max(path.Length(), path.TurnAngle() * cadcam::kRadianToDegree / kDegreesPerUnit);
    if (rapid)
        duration *= 0.1;
    return duration / static_cast<double>(speedFactor);
}

} // namespace Vornal
