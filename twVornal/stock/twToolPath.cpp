/*
 * Describes the path that a tool's reference point and orientation follow during one move. The
 * path is either a straight line or an arc about an axis, and the arc may also change radius and
 * advance along its axis. PositionAt and OrientationAt give the pose for a fraction from 0 to 1,
 * and orientation is slerped between the two ends for both kinds. Arc computes its end position
 * from its parameters. ArcThrough instead derives those parameters from a given end and then keeps
 * that end exactly. Validate refuses, with a BadMove error, the points, rotations and arc values
 * that the interface's move limits reject.
 */
#include "stock/twToolPath.h"

#include "twVornalInterface/vnMoveDef.h"

#include <algorithm>
#include <numbers>
#include <sstream>

namespace Vornal {
namespace {

// The message reads "The move is refused: <what>."; BadMove carries the interface's refused-move
// code.
[[noreturn]] void Refuse(const std::string& what) {
    throw twStockError(twStockError::BadMove, "The move is refused: " + what + ".");
}

// Coordinates beyond a kilometre are no machine's; refusing them keeps every loop over a move's
// chords or poses bounded. The limits are the interface's, so that what is refused here was
// refused when the move was added, unless a placement carried it beyond them.
void RefuseUnlessEmpty(const std::string& why) {
    if (!why.empty())
        Refuse(why);
}

void CheckPoint(const twVec3& p, const char* name) {
    RefuseUnlessEmpty(vnMoveLimits::PointRefusal({p.x, p.y, p.z}, name));
}

// Only finiteness and a nonzero length are required: a quaternion of norm 2 passes, since Line and
// Arc normalise what they store.
void CheckRotation(const twQuat& q, const char* name) {
    if (!IsFinite(q))
        Refuse(std::string("its ") + name + " is not a finite rotation");
    const double norm = std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
    if (!(norm > 1e-6))
        Refuse(std::string("its ") + name + " is a zero quaternion, not a rotation");
}

// The point's offset from the centre, split into a height along the axis and a radius across it;
// e1 points from the axis to the point, and e2 = axis × e1 completes the plane.
struct ArcFrame {
    twVec3 e1;
    twVec3 e2;
    double height = 0;
    double radius = 0;
};

// Assumes a unit axis. Example: start (3,4,2), centre at the origin, axis +Z gives height 2,
// radius 5, e1 (0.6,0.8,0), e2 (-0.8,0.6,0). On the axis, e1 and e2 are zero.
ArcFrame MakeArcFrame(const twVec3& start, const twVec3& centre, const twVec3& axis) {
    const twVec3 v = start - centre;
    ArcFrame frame;
    frame.height = Dot(v, axis);
    const twVec3 radial = v - axis * frame.height;
    frame.radius = Length(radial);
    frame.e1 = frame.radius > 0 ? radial * (1.0 / frame.radius) : twVec3{};
    frame.e2 = Cross(axis, frame.e1);
    return frame;
}

} // namespace

twToolPath twToolPath::Line(const twPose& start, const twPose& end) {
    twToolPath path;
    path.kind_ = Kind::Line;
    path.start_ = {start.position, Normalized(start.orientation)};
    path.end_ = {end.position, Normalized(end.orientation)};
    return path;
}

// The end position comes from sweep, radius change and advance, so it carries their rounding.
twToolPath twToolPath::Arc(const twPose& start, const twQuat& endOrientation, const twVec3& centre,
                           const twVec3& axis, double sweep, double radiusChange, double axisAdvance) {
    twToolPath path;
    path.kind_ = Kind::Arc;
    path.start_ = {start.position, Normalized(start.orientation)};
    path.end_.orientation = Normalized(endOrientation);
    path.centre_ = centre;
    path.axis_ = Normalized(axis);
    path.sweep_ = sweep;
    path.radiusChange_ = radiusChange;
    path.axisAdvance_ = axisAdvance;
    path.end_.position = path.PositionOnArc(1.0);
    return path;
}

twToolPath twToolPath::ArcThrough(const twPose& start, const twPose& end, const twVec3& centre,
                                  const twVec3& axis) {
    const twVec3 unitAxis = Normalized(axis);
    const ArcFrame a = MakeArcFrame(start.position, centre, unitAxis);
    const ArcFrame b = MakeArcFrame(end.position, centre, unitAxis);
    double sweep = 0;
    if (a.radius > 0 && b.radius > 0) {
        // This is the signed angle from start to end about the axis, in (-π, π].
        sweep = std::atan2(Dot(Cross(a.e1, b.e1), unitAxis), Dot(a.e1, b.e1));
        // Sweeps of zero or less gain a full turn, so the arc always runs positively about the
        // axis: -π/2 becomes 3π/2, and equal start and end directions give a whole circle.
        if (sweep <= 1e-12)
            sweep += 2 * std::numbers::pi;
    }
    // Radii 5 and 7 with heights 0 and 3 give a radius change of 2 and an axis advance of 3.
    twToolPath path =
        Arc(start, end.orientation, centre, unitAxis, sweep, b.radius - a.radius, b.height - a.height);
    // The end lies on the arc up to rounding; keeping it as given makes consecutive moves meet.
    path.end_.position = end.position;
    path.exactEnd_ = true;
    return path;
}

// Both ends get the same orientation, so the tool stays unturned along the path.
twToolPath twToolPath::WithOrientation(const twQuat& orientation) const {
    twToolPath path = *this;
    path.start_.orientation = path.end_.orientation = Normalized(orientation);
    return path;
}

// f is clamped to [0, 1]; an arc's end is the stored position only when ArcThrough fixed it.
twVec3 twToolPath::PositionAt(double f) const {
    if (f <= 0)
        return start_.position;
    if (kind_ == Kind::Line) {
        if (f >= 1)
            return end_.position;
        return start_.position + (end_.position - start_.position) * f;
    }
    if (f >= 1 && exactEnd_)
        return end_.position;
    return PositionOnArc(std::min(f, 1.0));
}

twVec3 twToolPath::PositionOnArc(double f) const {
    return PointOnArc(start_.position, centre_, axis_, sweep_, radiusChange_, axisAdvance_, f);
}

twQuat twToolPath::OrientationAt(double f) const {
    return Slerp(start_.orientation, end_.orientation, f);
}

double twToolPath::Length() const {
    if (kind_ == Kind::Line)
        return Vornal::Length(end_.position - start_.position);
    const ArcFrame frame = MakeArcFrame(start_.position, centre_, axis_);
    // A helix: radius 5, sweep π, no advance gives 5π ≈ 15.71.
    if (radiusChange_ == 0)
        return std::hypot(frame.radius * sweep_, axisAdvance_);
    // A spiral: Simpson's rule on the speed, which is smooth in the parameter.
    constexpr int n = 64;
    auto speed = [&](double f) {
        const double r = frame.radius + radiusChange_ * f;
        return std::sqrt(r * r * sweep_ * sweep_ + radiusChange_ * radiusChange_ +
                         axisAdvance_ * axisAdvance_);
    };
    // Simpson weights 1, 4, 2, …, 4, 1 over 64 intervals, divided by 3n.
    double sum = speed(0) + speed(1);
    for (int i = 1; i < n; ++i)
        sum += speed(double(i) / n) * (i % 2 ? 4 : 2);
    return sum / (3.0 * n);
}

double twToolPath::TurnAngle() const {
    return AngleBetween(start_.orientation, end_.orientation);
}

// Only the two ends are tested; an axis pointing down -Z fails.
bool twToolPath::KeepsAxisAlongZ() const {
    constexpr double tolerance = 1e-9;
    const twVec3 a = start_.Axis();
    const twVec3 b = end_.Axis();
    return std::fabs(a.x) < tolerance && std::fabs(a.y) < tolerance && a.z > 0 &&
           std::fabs(b.x) < tolerance && std::fabs(b.y) < tolerance && b.z > 0;
}

void twToolPath::Validate() const {
    CheckPoint(start_.position, "start point");
    CheckRotation(start_.orientation, "start orientation");
    CheckRotation(end_.orientation, "end orientation");
    if (kind_ == Kind::Line) {
        CheckPoint(end_.position, "end point");
        return;
    }
    CheckPoint(centre_, "arc centre");
    // The stored axis is normalised, so this refuses only a zero or non-finite one.
    if (!IsFinite(axis_) || !(Vornal::Length(axis_) > 0.5))
        Refuse("its arc has no axis");
    RefuseUnlessEmpty(vnMoveLimits::SweepRefusal(sweep_));
    RefuseUnlessEmpty(vnMoveLimits::ChangeRefusal(radiusChange_, axisAdvance_));
    const ArcFrame frame = MakeArcFrame(start_.position, centre_, axis_);
    // Here e1 would be zero and the arc would have no plane to turn in.
    if (!(frame.radius > 1e-9))
        Refuse("its arc starts on its own axis");
    RefuseUnlessEmpty(vnMoveLimits::SpiralRefusal(frame.radius, radiusChange_));
    // The end is checked last because it is computed from the arc values that were checked above.
    CheckPoint(PositionAt(1.0), "end point");
}

} // namespace Vornal
