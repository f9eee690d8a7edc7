#include "view/OglViewer.h"

#include "cadcam/twcadcamException.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

namespace {

using Point = OglViewer::Point;

constexpr float DegreesToRadians = std::numbers::pi_v<float> / 180.0f;
// The zoom factor that shows as much around the centre as a fit to a box of this eye distance would.
constexpr float FitDistanceForZoomFactorOne = 173.20508f; // |(100, 100, 100)|

bool IsFinite(const Point& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// The camera's own axes: up, the screen's right-hand direction and the direction from the centre
// towards the eye projected onto the plane normal to up; and the eye distance.
struct CameraFrame {
    Point up;
    Point right;
    Point towardsEye;
    float distance;
};

// None when the camera gives no directions: eye on the centre, a zero up vector, or up along the
// line of sight.
std::optional<CameraFrame> FrameOf(const Point& eye, const Point& centre, const Point& up) {
    const Point view = eye - centre;
    const float distance = cadcam::Length(view);
    const float upLength = cadcam::Length(up);
    const Point side = cadcam::Cross(up, view);
    const float sideLength = cadcam::Length(side);
    if (!(distance > 0.0f) || !(upLength > 0.0f) || !(sideLength > 0.0f) || !std::isfinite(distance) ||
        !std::isfinite(upLength) || !std::isfinite(sideLength)) {
        return std::nullopt;
    }
    CameraFrame frame;
    frame.up = up * (1.0f / upLength);
    frame.right = side * (1.0f / sideLength);
    frame.towardsEye = cadcam::Cross(frame.right, frame.up);
    frame.distance = distance;
    return frame;
}

Point Normalised(const Point& p) {
    return p * (1.0f / cadcam::Length(p));
}

} // namespace

OglViewer::OglViewer() : zoomFactor_(cadcam::Length(eye_) / FitDistanceForZoomFactorOne) {}

OglViewer::~OglViewer() = default;

void OglViewer::Pan(float dx, float dy) {
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    const int smallerSide = std::min(viewport[2], viewport[3]);
    if (smallerSide <= 0) {
        return;
    }
    const std::optional<CameraFrame> frame = FrameOf(eye_, centre_, up_);
    if (!frame) {
        return;
    }
    const Point shift =
        (frame->right * dx + frame->up * dy) * (frame->distance / static_cast<float>(smallerSide));
    const Point eye = eye_ + shift;
    const Point centre = centre_ + shift;
    if (!IsFinite(eye) || !IsFinite(centre) || eye == centre) {
        return;
    }
    eye_ = eye;
    centre_ = centre;
}

// Pitch and yaw place the eye from the starting frame rather than turning it further: after a fit,
// whose up vector is not normal to the line of sight, the first pitch sets the elevation outright.
void OglViewer::Rotate(float pitch, float yaw, float roll) {
    const std::optional<CameraFrame> frame = FrameOf(eye_, centre_, up_);
    if (!frame) {
        return;
    }
    Point eye = eye_;
    Point up = up_;
    if (roll != 0.0f) {
        const float angle = roll * DegreesToRadians;
        const Point rolled = frame->up * std::cos(angle) + frame->right * std::sin(angle);
        if (rolled == Point{}) {
            throw twcadcamException(2189, nullptr);
        }
        up = Normalised(rolled);
    }
    if (pitch != 0.0f) {
        const float angle = pitch * DegreesToRadians;
        const Point direction = frame->up * std::sin(angle) + frame->towardsEye * std::cos(angle);
        eye = centre_ + direction * frame->distance;
        up = Normalised(cadcam::Cross(direction, frame->right));
    }
    if (yaw != 0.0f) {
        const float angle = yaw * DegreesToRadians;
        eye = centre_ +
              (frame->right * std::sin(angle) + frame->towardsEye * std::cos(angle)) * frame->distance;
    }
    if (!IsFinite(eye) || !IsFinite(up) || eye == centre_) {
        return;
    }
    eye_ = eye;
    up_ = up;
}

void OglViewer::Zoom(float step) {
    if (!std::isfinite(step)) {
        return;
    }
    step = std::max(step, SmallestZoomStep);
    const float zoomFactor = zoomFactor_ * (1.0f + 0.025f * step);
    const bool zoomFactorUsable = std::isfinite(zoomFactor) && zoomFactor > 0.0f;
    const Point view = eye_ - centre_;
    const float distance = cadcam::Length(view);
    if (!(distance > 0.0f)) {
        if (zoomFactorUsable) {
            zoomFactor_ = zoomFactor;
        }
        throw twcadcamException(2189, nullptr);
    }
    const Point towardsEye = view * (1.0f / distance);
    Point eye = eye_ + towardsEye * (step * distance / 50.0f);
    const float closest = std::min(distance, MinimumEyeDistance);
    if (cadcam::Distance(eye, centre_) < closest) {
        eye = centre_ + towardsEye * closest;
    }
    if (!zoomFactorUsable || !IsFinite(eye) || eye == centre_) {
        return;
    }
    zoomFactor_ = zoomFactor;
    eye_ = eye;
}

bool OglViewer::Place(const Point& eye, const Point& centre, const Point& up, float zoomFactor) {
    const float upLength = cadcam::Length(up);
    if (!IsFinite(eye) || !IsFinite(centre) || !IsFinite(up) || !std::isfinite(zoomFactor) ||
        !(zoomFactor > 0.0f) || eye == centre || !(upLength > 0.0f) || !std::isfinite(upLength)) {
        return false;
    }
    eye_ = eye;
    centre_ = centre;
    up_ = up * (1.0f / upLength);
    zoomFactor_ = zoomFactor;
    return true;
}
