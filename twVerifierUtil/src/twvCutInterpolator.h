#pragma once

// Arc moves are stored as end point, centre and normal; whoever needs the path as points (tool path
// drawing) asks these routines.

#include "cadcam/tw3dGeometry.h"
#include "cadcam/twPoint.h"
#include "cadcam/twQuaternion.h"

#include <cstdint>

namespace VerifierUtil {

using twvPoint = cadcam::twTPoint3d<float>;

struct twvPose {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    Quaternion orientation{1.0f, 0.0f, 0.0f, 0.0f};
};

class twvArcCutPolygonalization {
public:
    // Fills out with the arc (or spiral, or helix) from start to end turning right-handed about normal,
    // no step wider than maxAngleStepDegrees. On return normal holds its negated unit vector.
    static void Polygonize(const twvPoint& start, const twvPoint& end, const twvPoint& centre,
                           twvPoint& normal, float maxAngleStepDegrees, cadcam::tw3dPolyLine<float>& out);
};

class twvCutInterpolator {
public:
    virtual twvPose& Interpolate(twvPose& out, float t) = 0;

    const twvPose& GetStartPose() const { return start_; }
    float GetLength() const { return length_; }

protected:
    twvCutInterpolator(const twvPose& start) : start_(start) {}
    ~twvCutInterpolator() = default;
    twvCutInterpolator(const twvCutInterpolator&) = default;
    twvCutInterpolator& operator=(const twvCutInterpolator&) = default;

    twvPose start_;
    float length_ = 0.0f;
};

// A helical cut: the start position turns about the axis line through the centre by t x sweep degrees
// while its distance from the line grows by t x radiusChange and its height along it by t x heightChange.
class twvArcSweepCutInterpolator : public twvCutInterpolator {
public:
    twvArcSweepCutInterpolator(const twvPose& start, float sweepDegrees, const twvPoint& centre,
                               const twvPoint& normal, float heightChange, float radiusChange,
                               bool radiusFromAxis);

    twvPose& Interpolate(twvPose& out, float t) override;

protected:
    twvPoint centre_;
    float sweep_;
    float heightChange_;
    float radiusChange_;
    twvPoint axis_;
};

// Walks a helical cut in equal parameter steps. The step count is an integer m and the k-th pose is taken
// at t = k / m, so the walk always yields m + 1 poses and ends exactly at t = 1.
class twvArcSweepCutStepInterpolator final : public twvArcSweepCutInterpolator {
public:
    // The largest number of steps a walk is split into; finer steps would no longer be distinct in float.
    static constexpr std::int32_t MaxStepCount = 1 << 24;

    twvArcSweepCutStepInterpolator(float maxStepLength, const twvPose& start, float sweepDegrees,
                                   const twvPoint& centre, const twvPoint& normal, float heightChange,
                                   float radiusChange, float reserved, float maxAngleStepDegrees,
                                   bool radiusFromAxis);
    virtual bool Next(twvPose& out, float& sweepStep, float& heightStep, float& radiusStep);

    std::int32_t GetStepCount() const { return stepCount_; }
    float GetStep() const { return step_; }

private:
    float t_ = 0.0f;
    float step_ = 1.0f;
    float sweepStep_ = 0.0f;
    float heightStep_ = 0.0f;
    float radiusStep_ = 0.0f;
    std::int32_t stepCount_ = 1;
    std::int32_t stepIndex_ = 0;
};

} // namespace VerifierUtil
