#pragma once

#include "stock/twStockTypes.h"

namespace Vornal {

// One move of a tool, in the workpiece frame: a straight line, or an arc that may climb along its
// axis and change its radius (a helix or spiral). The orientation turns from the start to the end
// by shortest-arc interpolation. A fraction f in [0, 1] names the pose reached: the position by
// the parameter of the path (uniform in length for lines, arcs and helices of constant radius),
// the orientation by the same fraction.
class twToolPath {
public:
    enum class Kind { Line, Arc };

    twToolPath() = default;
    static twToolPath Line(const twPose& start, const twPose& end);
    // The start position turned about the axis through the centre by sweep radians (counter-
    // clockwise seen from the axis tip), its distance from the axis growing by radiusChange and
    // its height along the axis by axisAdvance over the whole sweep.
    static twToolPath Arc(const twPose& start, const twQuat& endOrientation, const twVec3& centre,
                          const twVec3& axis, double sweep, double radiusChange, double axisAdvance);
    // The arc from start to end about the axis through the centre, counter-clockwise about the
    // axis; the sweep lies in (0, 2 pi], a full turn when both ends meet. The end's offset from
    // the start's plane and circle becomes the advance and the radius change.
    static twToolPath ArcThrough(const twPose& start, const twPose& end, const twVec3& centre,
                                 const twVec3& axis);

    // The same path with the tool held in one orientation throughout.
    twToolPath WithOrientation(const twQuat& orientation) const;

    Kind GetKind() const { return kind_; }
    const twPose& Start() const { return start_; }
    twPose End() const { return PoseAt(1.0); }
    const twVec3& Centre() const { return centre_; }
    const twVec3& Axis() const { return axis_; }
    double Sweep() const { return sweep_; }
    double RadiusChange() const { return radiusChange_; }
    double AxisAdvance() const { return axisAdvance_; }

    twVec3 PositionAt(double f) const;
    twQuat OrientationAt(double f) const;
    twPose PoseAt(double f) const { return {PositionAt(f), OrientationAt(f)}; }
    // Length of the path of the reference point.
    double Length() const;
    // The angle the tool turns over the whole move, in radians.
    double TurnAngle() const;
    // The tool keeps its axis along the workpiece's +Z over the whole move.
    bool KeepsAxisAlongZ() const;

    // Throws twStockError::BadMove when a coordinate is not finite, a rotation is not a rotation
    // or an arc has no axis or radius.
    void Validate() const;

private:
    twVec3 PositionOnArc(double f) const;

    Kind kind_ = Kind::Line;
    twPose start_;
    twPose end_;
    twVec3 centre_;
    twVec3 axis_{0, 0, 1};
    double sweep_ = 0;
    double radiusChange_ = 0;
    double axisAdvance_ = 0;
    bool exactEnd_ = false;
};

} // namespace Vornal
