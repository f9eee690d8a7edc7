#pragma once

// The geometry of one move as the model reads it from the interface's frames and moves, and the
// time model that turns it into a duration.
//
// Frames are read the way the application draws them, so that the path drawn, the path timed and
// the path cut agree: a circular frame turns right-handed about its normal from start to end, its
// radius and its height along the normal changing linearly with the angle; a helix turns the start
// point by the sweep about the axis through the centre while its distance from the axis grows by
// the radius change and its height by the height change, the tool keeping its start orientation.

#include "twVornal/model/twMath.h"

#include "twVornalInterface/vnMoveDef.h"

#include "misc/twString.h"

#include <optional>
#include <string>

namespace Vornal {

// A line, or an arc that may climb along its axis and change its radius (a helix or a spiral).
// A fraction f in [0, 1] names a point of the path: lines and arcs are parametrised by the turning
// angle (uniform in length for lines and arcs of constant radius); the orientation turns by
// shortest-arc interpolation with the same fraction.
class twMovePath {
public:
    enum class Kind { Line, Arc };

    // A line of length 0 at the origin.
    twMovePath() = default;

    // The path of a frame of the interface, or nothing with the reason in why: a frame the
    // interface's guard refuses (vnMoveLimits::ReadFrame).
    static std::optional<twMovePath> FromFrame(const vnFrameDef& frame, misc::twstring& why);
    // The path of a frame the guard took, from the guard's reading of it.
    static twMovePath FromReading(const vnFrameDef& frame, const vnMoveLimits::FrameReading& reading);

    Kind GetKind() const { return kind_; }
    math::twVec3 PositionAt(double f) const;
    math::twQuat OrientationAt(double f) const;
    const math::twVec3& StartPosition() const { return start_; }
    const math::twVec3& EndPosition() const { return end_; }
    const math::twQuat& StartOrientation() const { return startOrientation_; }
    const math::twQuat& EndOrientation() const { return endOrientation_; }

    // Arcs only.
    const math::twVec3& Centre() const { return centre_; }
    const math::twVec3& Axis() const { return axis_; }
    double Sweep() const { return sweep_; }
    double RadiusChange() const { return radiusChange_; }
    double Advance() const { return advance_; }

    // Length of the path of the reference point.
    double Length() const { return length_; }
    // The angle in radians by which the tool turns from start to end.
    double TurnAngle() const;

private:
    static twMovePath Line(const math::twVec3& start, const math::twQuat& startOrientation,
                           const math::twVec3& end, const math::twQuat& endOrientation);
    // The start point turned by sweep radians right-handed about the unit axis through the centre,
    // its distance from the axis growing by radiusChange and its height along the axis by advance.
    // Its length is the guard's.
    static twMovePath Arc(const math::twVec3& start, const math::twQuat& startOrientation,
                          const math::twQuat& endOrientation, const math::twVec3& centre,
                          const math::twVec3& unitAxis, double sweep, double radiusChange, double advance);
    math::twVec3 ArcPositionAt(double f) const;

    Kind kind_ = Kind::Line;
    math::twVec3 start_;
    math::twVec3 end_;
    math::twQuat startOrientation_;
    math::twQuat endOrientation_;
    math::twVec3 centre_;
    math::twVec3 axis_{0, 0, 1};
    double sweep_ = 0;
    double radiusChange_ = 0;
    double advance_ = 0;
    // From the start point, for the arc's evaluation.
    double axial0_ = 0;
    double radius0_ = 0;
    math::twVec3 radialUnit_;
    math::twVec3 tangentUnit_;
    double length_ = 0;
};

// What the model keeps of a move besides the shared definition: the path of the tool's reference
// point, for wire moves the path of the upper guide when the second frame gives one, and for
// turning moves the turning axis.
struct twMoveShape {
    enum class Type { Mill, Turn, Wire };

    Type type = Type::Mill;
    twMovePath path;
    std::optional<twMovePath> upperGuide;
    math::twVec3 turningAxis{1, 0, 0};
};

// The shape of a move, or nothing with the reason in why: a move of an unknown class, or one the
// interface's guard refuses (vnMoveLimits::ReadMove).
std::optional<twMoveShape> ReadMove(const vnMoveDef& move, misc::twstring& why);
// The same from the parts of a move of that class: its frame, for a wire move its second frame
// (null or the default frame for a wire without taper), for a turning move its axis.
std::optional<twMoveShape> ReadMoveShape(twMoveShape::Type type, const vnFrameDef* frame,
                                         const vnFrameDef* secondFrame,
                                         const cadcam::twTPoint3d<float>& turningDirection, float speedFactor,
                                         misc::twstring& why);

// Why the move, carried by the frame into the stock's frame where it is cut, is refused there: a
// point of its path or of its upper guide (start, end, arc centre) beyond vnMoveLimits::largestLength,
// worded as vnMoveLimits::PointRefusal words it; empty when every one is within. The points are
// those the kernel cuts along, reached by the same arithmetic.
std::string PlacedRefusal(const twMoveShape& move, const math::twRigid& frame);
// Extends the box by the points of the move that PlacedRefusal reads, in the move's own frame.
void ExtendByReachPoints(twBox3& box, const twMoveShape& move);
// Whether every point of the box, carried by the frame, lies within vnMoveLimits::largestLength
// with room to spare for rounding: then PlacedRefusal refuses no move whose points the box holds. A
// box that comes that close to the limits there is for PlacedRefusal to decide, move by move.
bool BoxWithinReach(const twBox3& box, const math::twRigid& frame);

// The time model: one time unit is one millimetre of tool-tip path at cutting speed. A rapid move
// counts a tenth of that, a jump no time at all; turning the tool takes at least one unit per 10
// degrees; the move's speed factor divides the result.
double MoveDuration(const twMovePath& path, const vnMoveDef& move);
double MoveDuration(const twMovePath& path, bool rapid, bool jump, float speedFactor);

} // namespace Vornal
