/*
 * Turns arc and helical cuts into points. Polygonize moves the arc into a local frame built from
 * the negated normal and measures the sweep in that plane. It then emits evenly spaced points,
 * blending radius and height linearly from the start to the end, and maps them back to world.
 * twvArcSweepCutInterpolator works out the cut's length when it is built, and Interpolate gives
 * the pose at parameter t by turning the start offset about the axis. The step interpolator picks
 * a step count from a length limit and an angle limit, and each Next call yields the pose at the
 * next index.
 */
#include "twvCutInterpolator.h"

#include "cadcam/twcadcamException.h"
#include "misc/twException.h"

#include <algorithm>
#include <cmath>

namespace VerifierUtil {

namespace {

using cadcam::Cross;
using cadcam::Dot;

constexpr float TwoPi = static_cast<float>(2.0 * 3.14159265358979323846);
constexpr float DegreeToRadianF = static_cast<float>(3.14159265358979323846 / 180.0);

bool IsZero(const twvPoint& v) {
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

// The squares are summed in double, so large components cannot overflow before the root is
// narrowed back to float.
float LengthThroughDouble(const twvPoint& v) {
    const double x = v.x, y = v.y, z = v.z;
    return static_cast<float>(std::sqrt(x * x + y * y + z * z));
}

// Callers reject a zero vector first, because a length of 0 would make every component non-finite.
twvPoint UnitVector(const twvPoint& v) {
    const float length = LengthThroughDouble(v);
    return {v.x / length, v.y / length, v.z / length};
}

} // namespace

void twvArcCutPolygonalization::Polygonize(const twvPoint& start, const twvPoint& end, const twvPoint& centre,
                                           twvPoint& normal, float maxAngleStepDegrees,
                                           cadcam::tw3dPolyLine<float>& out) {
    // Comparing the squared length with 1e-12 rejects normals up to about 1e-6 long.
    const float squaredLength = Dot(normal, normal);
    if (std::fabs(squaredLength) <= 1e-12f)
        throw misc::twException(
            0, L"CirclePlaneNormal must not be zero in twvArcCutPolygonalization::Polygonize!");
    const float length = std::sqrt(squaredLength);
    const twvPoint direction{-normal.x / length, -normal.y / length, -normal.z / length};
    const Quaternion toWorld = QuaternionFromDirection(direction, 0.0f);
    // The conjugate reverses the rotation, so toLocal takes world offsets into the frame and
    // toWorld takes them back.
    const Quaternion toLocal{toWorld.w, -toWorld.x, -toWorld.y, -toWorld.z};

    const twvPoint a = RotateByQuaternion(toLocal, start - centre);
    const twvPoint b = RotateByQuaternion(toLocal, end - centre);
    // ra and rb are distances from the local z axis, while z holds the height; a point on that
    // axis has no angle.
    const float ra = std::sqrt(a.x * a.x + a.y * a.y);
    const float rb = std::sqrt(b.x * b.x + b.y * b.y);
    if (ra <= 1e-6f || rb <= 1e-6f)
        throw misc::twException(0, L"Can't simulate arcmove with endpoint on rotation-axis!");

    const float uax = a.x / ra, uay = a.y / ra;
    const float ubx = b.x / rb, uby = b.y / rb;
    float sweep = SafeAcos(ubx * uax + uby * uay);
    // acos alone gives 0..π, and the sign of the 2D cross product picks the long way round. For
    // example, a = (1,0) and b = (0,1) give π/2 with a cross of −1, so the sweep is 3π/2, matching
    // the clockwise points below.
    if (ubx * uay - uby * uax < 0.0f)
        sweep = TwoPi - sweep;

    // A maximum angle of 0 (or one that is not a number) would make the step count infinite; such an arc
    // is drawn with one step between its ends.
    const float stepAngle = DegreeToRadianF * maxAngleStepDegrees;
    // Example: a sweep of 180° with a limit of 50° gives a ratio of 3.6, so count is 4 and delta
    // is 45°, and the line gets 5 points. The count is capped at MaxStepCount.
    const float ratio = sweep / stepAngle;
    std::int64_t count = 1;
    if (std::isfinite(ratio) && ratio > 1.0f)
        count = static_cast<std::int64_t>(
            std::min(std::ceil(ratio), static_cast<float>(twvArcSweepCutStepInterpolator::MaxStepCount)));
    const float countF = static_cast<float>(count);
    const float delta = sweep / countF;

    // The caller sees normal replaced by the negated unit vector.
    normal = direction;
    out.Clear();
    out.AddPoint(start);
    for (std::int64_t i = 1; i < count; ++i) {
        const float iF = static_cast<float>(i);
        const float theta = iF * delta;
        const float f = iF / countF;
        // Unequal ra and rb give a spiral, and unequal local heights give a helix.
        const float radius = (rb - ra) * f + ra;
        const float z = f * (b.z - a.z) + a.z;
        const float c = std::cos(theta), s = std::sin(theta);
        const twvPoint p{(uax * c + uay * s) * radius, (uay * c - uax * s) * radius, z};
        out.AddPoint(RotateByQuaternion(toWorld, p) + centre);
    }
    // The end is appended as given, so the last point matches it exactly.
    out.AddPoint(end);
}

twvArcSweepCutInterpolator::twvArcSweepCutInterpolator(const twvPose& start, float sweepDegrees,
                                                       const twvPoint& centre, const twvPoint& normal,
                                                       float heightChange, float radiusChange,
                                                       bool radiusFromAxis)
    : twvCutInterpolator(start), centre_(centre), sweep_(sweepDegrees), heightChange_(heightChange),
      radiusChange_(radiusChange), axis_(normal) {
    // A zero normal is rejected before UnitVector would divide by its length.
    if (IsZero(normal))
        throw twcadcamException(2189, nullptr);
    const twvPoint startPosition{start.x, start.y, start.z};
    const twvPoint offset = startPosition - centre;
    float radius = 0.0f;
    // From the axis, radius is the distance from the axis line plus the whole change. Otherwise it
    // is the distance from the centre plus half the change, the mean of the start and end values.
    if (radiusFromAxis)
        radius = LengthThroughDouble(Cross(offset, UnitVector(normal))) + radiusChange;
    else
        radius = LengthThroughDouble(offset) + 0.5f * radiusChange;
    const float circumference = TwoPi * radius;
    // k is the rise per full turn over the circumference, so the length equals √(arc² + height²).
    // Example: radius 10, sweep 360 and height 20 give 62.83 × 1.0494 ≈ 65.94.
    const float k = (360.0f / sweepDegrees) * heightChange / circumference;
    length_ = std::sqrt(k * k + 1.0f) * circumference * sweepDegrees / 360.0f;
}

twvPose& twvArcSweepCutInterpolator::Interpolate(twvPose& out, float t) {
    // At t = 0 the start pose is returned exactly, with no rotation.
    if (t == 0.0f) {
        out = start_;
        return out;
    }
    float angle = t * sweep_;
    // The angle is wrapped into [0,360), so −90 becomes 270; an angle that wraps to 0 (such as
    // 720) is passed as 360.
    angle = angle - std::floor(angle / 360.0f) * 360.0f;
    if (angle == 0.0f)
        angle = 360.0f;
    const float height = t * heightChange_;
    const float radiusDelta = t * radiusChange_;
    const twvPoint n = UnitVector(axis_);
    const Quaternion rotation = QuaternionFromAxisAngle(angle, n);
    const twvPoint v = twvPoint{start_.x, start_.y, start_.z} - centre_;
    // The start offset splits into an axial part along the unit axis and a radial part rho long.
    const float axial = Dot(n, v);
    const twvPoint radial = v - n * axial;
    const float rho = LengthThroughDouble(radial);
    if (rho == 0.0f)
        throw misc::twException(0, L"Arc sweep cut center and start point must be different.");
    // The radial part is scaled to rho + radiusDelta and then turned. The height is added along
    // the axis, and the orientation stays that of the start.
    const twvPoint turned = RotateByQuaternion(rotation, radial * ((rho + radiusDelta) / rho));
    const twvPoint position = turned + centre_ + n * (axial + height);
    out.x = position.x;
    out.y = position.y;
    out.z = position.z;
    out.orientation = start_.orientation;
    return out;
}

twvArcSweepCutStepInterpolator::twvArcSweepCutStepInterpolator(float maxStepLength, const twvPose& start,
                                                               float sweepDegrees, const twvPoint& centre,
                                                               const twvPoint& normal, float heightChange,
                                                               float radiusChange, float /*reserved*/,
                                                               float maxAngleStepDegrees, bool radiusFromAxis)
    : twvArcSweepCutInterpolator(start, sweepDegrees, centre, normal, heightChange, radiusChange,
                                 radiusFromAxis) {
    // The length and the sweep carry the sweep's sign; the finer of the two limits decides, by magnitude,
    // so that a clockwise cut is split as finely as a counter-clockwise one. A sweep, length or limit of
    // 0 makes a ratio infinite or not a number: such a ratio does not count, and without any usable
    // ratio the cut is one step.
    float steps = 0.0f;
    // length_ has already been set by the base constructor.
    const float byLength = std::fabs(length_ / maxStepLength);
    if (std::isfinite(byLength))
        steps = byLength;
    if (maxAngleStepDegrees != 0.0f) {
        const float byAngle = std::fabs(sweepDegrees / maxAngleStepDegrees);
        if (std::isfinite(byAngle) && byAngle > steps)
            steps = byAngle;
    }
    // Example: length 10 with a step of 3 gives 3.33, and sweep 90 with a limit of 20 gives 4.5,
    // so there are 5 steps and step_ is 0.2.
    if (!(steps >= 1.0f))
        stepCount_ = 1;
    else
        stepCount_ = static_cast<std::int32_t>(std::min(std::ceil(steps), static_cast<float>(MaxStepCount)));
    step_ = 1.0f / static_cast<float>(stepCount_);
    sweepStep_ = step_ * sweep_;
    heightStep_ = step_ * heightChange_;
    radiusStep_ = step_ * radiusChange_;
}

bool twvArcSweepCutStepInterpolator::Next(twvPose& out, float& sweepStep, float& heightStep,
                                          float& radiusStep) {
    // Once the index passes stepCount_, this and every later call return false.
    if (stepIndex_ > stepCount_)
        return false;
    // t comes from the index rather than from summing step_, so rounding does not build up over
    // the walk.
    t_ = static_cast<float>(stepIndex_) / static_cast<float>(stepCount_);
    Interpolate(out, t_);
    sweepStep = sweepStep_;
    heightStep = heightStep_;
    radiusStep = radiusStep_;
    ++stepIndex_;
    return true;
}

} // namespace VerifierUtil
