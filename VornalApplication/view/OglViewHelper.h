#pragma once

#include "view/OglClipPlanes.h"
#include "view/OglInput.h"
#include "view/OglSurface.h"
#include "view/OglViewer.h"

#include <memory>
#include <optional>

class twGLText;

// The view's OpenGL side: the context on the view's window, the projection, the lights, the begin
// and end of a frame, and the camera. It reaches the window only through an OglSurface, which must
// outlive it or be released with OnDestroy first.
class OglViewHelper {
public:
    OglViewHelper();
    // Deletes the text object only; the context is released by OnDestroy while the window lives.
    ~OglViewHelper();
    OglViewHelper(const OglViewHelper&) = delete;
    OglViewHelper& operator=(const OglViewHelper&) = delete;

    // Makes the context on the surface, step by step; a failed step shows "OpenGL Context Error"
    // with the step as caption and leaves the view without a usable context.
    void CreateOpenGLContext(OglSurface& surface);
    bool SetupPixelFormat();
    // Loads the projection for the surface's size, with the planes the camera and the scene box give;
    // a size without pixels keeps the projection.
    void SetupProjection();
    // The box the scene lies in, for the planes of every projection from now on; none keeps the
    // standard planes.
    void SetSceneBox(const std::optional<OglClipPlanes::Box>& box) { scene_ = box; }
    // The planes the projection takes from the camera as it is now.
    OglClipPlanes GetClipPlanes() const { return OglClipPlanes::For(viewer_, scene_); }
    void OnSize(unsigned type, int width, int height);
    bool SetupLights();
    // Colour components in 0..1.
    void BeginFrame(float red, float green, float blue);
    void EndFrame();
    // Releases the text object and the context.
    void OnDestroy();

    // A drag of the camera since the last mouse move: the key-state word chooses orbit (one degree a
    // pixel), pan or zoom. Returns whether the camera was dragged, which shows the four-arrow cursor.
    // A step the camera refuses (exception 2189) is dropped and traced; the drag goes on from here.
    bool OnMouseMove(unsigned buttons, const OglInput::WindowPoint& point, OglViewer& camera);

    // For GL work outside a paint (list drops, mouse handlers): makes the view's context current.
    // False when there is no context or it cannot be made current.
    bool MakeCurrent();

    bool HasRenderingContext() const { return hasContext_; }
    bool HasDevice() const { return hasDevice_; }
    bool IsFirstMove() const { return firstMove_; }
    void SetFirstMove(bool firstMove) { firstMove_ = firstMove; }
    OglViewer& GetViewer() { return viewer_; }
    const OglViewer& GetViewer() const { return viewer_; }

private:
    void ShowContextError(const char* step) const;

    OglSurface* surface_ = nullptr;
    bool hasDevice_ = false;
    bool hasContext_ = false;
    bool firstMove_ = true;
    // Where the last mouse move was, y from the top.
    float lastX_ = 0.0f;
    float lastY_ = 0.0f;
    std::unique_ptr<twGLText> text_;
    OglViewer viewer_;
    std::optional<OglClipPlanes::Box> scene_;
};
