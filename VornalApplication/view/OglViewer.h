#pragma once

#include "cadcam/twPoint.h"

// The camera of the view: eye, the point looked at, the up vector, the zoom factor that scales the
// orthographic extent, and whether the projection is orthographic. Every operation keeps it usable:
// all values finite, the zoom factor positive, the eye off the centre. An operation that would break
// that changes nothing.
class OglViewer {
public:
    using Point = cadcam::twTPoint3d<float>;

    // The least distance Zoom leaves between eye and centre.
    static constexpr float MinimumEyeDistance = 1e-3f;
    // Zoom takes steps below this as this step: it halves the zoom factor and keeps 60 percent of the
    // eye distance, where a step of -40 would zero the factor and -50 put the eye on the centre.
    static constexpr float SmallestZoomStep = -20.0f;

    OglViewer();
    virtual ~OglViewer();

    // dx, dy in window pixels; a pan by the smaller viewport side moves eye and centre by the eye
    // distance. Reads the viewport of the current GL context.
    void Pan(float dx, float dy);
    // Angles in degrees: roll turns the up vector, pitch sets the eye's elevation above the plane
    // normal to the up vector, yaw turns the eye about the up vector.
    void Rotate(float pitch, float yaw, float roll);
    // Positive steps move the eye away from the centre by 2 percent of the distance each and grow
    // the zoom factor by 2.5 percent each; negative steps come closer.
    void Zoom(float step);

    // Sets eye, centre, up and zoom factor at once, as a fit does. Refuses (false, nothing changed)
    // values that leave the camera unusable: not finite, a zoom factor not above 0, eye on the
    // centre, a zero up vector. The up vector is stored normalised.
    bool Place(const Point& eye, const Point& centre, const Point& up, float zoomFactor);

    const Point& GetEye() const { return eye_; }
    const Point& GetCentre() const { return centre_; }
    const Point& GetUp() const { return up_; }
    float GetZoomFactor() const { return zoomFactor_; }
    bool IsOrtho() const { return ortho_; }
    void SetOrtho(bool ortho) { ortho_ = ortho; }

private:
    Point eye_{10.0f, 0.0f, 0.0f};
    Point centre_{0.0f, 0.0f, 0.0f};
    Point up_{0.0f, 0.0f, 1.0f};
    float zoomFactor_;
    bool ortho_ = false;
};
