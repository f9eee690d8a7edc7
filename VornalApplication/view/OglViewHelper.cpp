/*
 * Drives the GL side of the view through an OglSurface. CreateOpenGLContext runs the surface steps
 * in order and sets hasDevice_ and then hasContext_; OnSize, EndFrame and MakeCurrent check those
 * flags before touching GL. BeginFrame pushes a modelview matrix that EndFrame pops before the
 * buffer swap. SetupProjection builds each projection from the surface size, the viewer and the
 * clip planes. OnMouseMove turns pixel deltas into camera steps.
 */
#include "view/OglViewHelper.h"

#include "document/AppTrace.h"
#include "misc/twException.h"
#include "platform/twUserMessages.h"
#include "view/twGLText.h"

#include <GL/gl.h>
#include <GL/glu.h>

namespace {

constexpr GLdouble FieldOfViewDegrees = 40.0;
// Half the orthographic width at zoom factor 1; the height follows the aspect ratio, so zoom 1 at
// aspect 2 gives x in ±100 and y in ±50.
constexpr GLdouble OrthoHalfWidth = 100.0;

} // namespace

OglViewHelper::OglViewHelper() = default;

OglViewHelper::~OglViewHelper() = default;

void OglViewHelper::ShowContextError(const char* step) const {
    platform::GetUserMessages()->Show(step, "OpenGL Context Error", platform::MessageIcon::Error);
}

void OglViewHelper::CreateOpenGLContext(OglSurface& surface) {
    AppTrace(L"CreateOpenGLContext");
    // Stored before any step so that SetupPixelFormat can reach the surface; it stays set even
    // when a later step fails.
    surface_ = &surface;
    if (!surface.AcquireDevice()) {
        ShowContextError("GetDC failed");
        return;
    }
    // Set before the pixel-format steps, so a failure there leaves a device but no context.
    hasDevice_ = true;
    if (!SetupPixelFormat()) {
        return;
    }
    if (!surface.CreateContext()) {
        ShowContextError("wglCreateContext failed");
        return;
    }
    if (!surface.MakeCurrent()) {
        // A context that cannot be made current is of no use; keeping it would let the drawing entry
        // points, which only ask whether one exists, send their calls nowhere.
        surface.ReleaseContext();
        ShowContextError("wglMakeCurrent failed");
        return;
    }
    hasContext_ = true;
    // The old text object is deleted before the new one is made, so the two never exist at once.
    text_.reset();
    text_ = std::make_unique<twGLText>();
    glEnable(GL_DEPTH_TEST);
    // The toolkit may have sized the window before the context could take a viewport.
    const OglSize size = surface.GetFramebufferSize();
    if (size.width > 0 && size.height > 0) {
        glViewport(0, 0, size.width, size.height);
    }
    SetupProjection();
    // The first mouse move in the new context only records its position.
    firstMove_ = true;
    AppTrace(L"CreateOpenGLContext ... done ");
}

bool OglViewHelper::SetupPixelFormat() {
    if (surface_ == nullptr) {
        return false;
    }
    if (!surface_->ChoosePixelFormat()) {
        ShowContextError("ChoosePixelFormat failed");
        return false;
    }
    if (!surface_->SetPixelFormat()) {
        ShowContextError("SetPixelFormat failed");
        return false;
    }
    return true;
}

void OglViewHelper::SetupProjection() {
    // With no surface the size is zero, and the early return keeps the current projection.
    const OglSize size = surface_ != nullptr ? surface_->GetFramebufferSize() : OglSize{};
    if (size.width <= 0 || size.height <= 0) {
        return;
    }
    // For example, 800 by 600 gives an aspect of 1.333, so the orthographic half-height is
    // 100·z/1.333, which is 75·z.
    const float aspect = static_cast<float>(size.width) / static_cast<float>(size.height);
    const OglClipPlanes planes = GetClipPlanes();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    if (viewer_.IsOrtho()) {
        const GLdouble z = viewer_.GetZoomFactor();
        glOrtho(-OrthoHalfWidth * z, OrthoHalfWidth * z, -OrthoHalfWidth * z / aspect,
                OrthoHalfWidth * z / aspect, planes.nearPlane, planes.farPlane);
    } else {
        gluPerspective(FieldOfViewDegrees, aspect, planes.nearPlane, planes.farPlane);
    }
    // Leaves modelview selected, which BeginFrame and the caller's gluLookAt rely on.
    glMatrixMode(GL_MODELVIEW);
}

void OglViewHelper::OnSize(unsigned /*type*/, int width, int height) {
    // The context is made current first so that the viewport lands in this view's context.
    if (width <= 0 || height <= 0 || !hasDevice_ || !hasContext_ || !MakeCurrent()) {
        return;
    }
    glViewport(0, 0, width, height);
    firstMove_ = true;
    SetupProjection();
}

bool OglViewHelper::SetupLights() {
    const GLfloat ambient[] = {0.1f, 0.1f, 0.1f, 1.0f};
    const GLfloat specular[] = {1.0f, 1.0f, 1.0f, 1.0f};
    const GLfloat diffuse[] = {0.9f, 0.9f, 0.9f, 1.0f};
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 128.0f);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
    // Light 0 keeps its default position, a headlight along the line of sight.
    glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glDisable(GL_CULL_FACE);
    glEnable(GL_NORMALIZE);
    return true;
}

void OglViewHelper::BeginFrame(float red, float green, float blue) {
    glClearColor(red, green, blue, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // This push pairs with the pop in EndFrame. EndFrame skips the pop when there is no context.
    glPushMatrix();
    // The projection is rebuilt every frame so that changes to ortho, zoom or the scene box take
    // effect.
    SetupProjection();
}

void OglViewHelper::EndFrame() {
    if (!hasDevice_ || !hasContext_) {
        return;
    }
    glPopMatrix();
    surface_->SwapBuffers();
}

void OglViewHelper::OnDestroy() {
    AppTrace(L"OglViewHelper::OnDestroy");
    // The last text object deletes the font's lists, which must happen in the context that holds them.
    MakeCurrent();
    text_.reset();
    if (hasContext_) {
        surface_->ReleaseContext();
        hasContext_ = false;
    }
    firstMove_ = true;
    hasDevice_ = false;
}

bool OglViewHelper::OnMouseMove(unsigned buttons, const OglInput::WindowPoint& point, OglViewer& camera) {
    using OglInput::CameraDrag;
    const auto x = static_cast<float>(point.x);
    const auto y = static_cast<float>(point.y);
    // The last position is updated before any early return, so the next move measures from this
    // point.
    const float dx = x - lastX_;
    const float dy = y - lastY_;
    lastX_ = x;
    lastY_ = y;
    const CameraDrag drag = OglInput::DragFor(buttons);
    // A first move would otherwise use a stale last position. For example, a move to (300, 200)
    // after lastX_ = 0 would turn the camera 300 degrees.
    if (drag == CameraDrag::Track || firstMove_) {
        firstMove_ = false;
        return false;
    }
    try {
        switch (drag) {
        case CameraDrag::Rotate:
            camera.Rotate(dy, -dx, 0.0f);
            return true;
        case CameraDrag::Pan:
            camera.Pan(-dx, dy);
            return true;
        case CameraDrag::Zoom:
            // With y counted from the top, a drag of 8 pixels down gives step 2. That moves the
            // eye 4 percent farther away and raises the zoom factor by 5 percent.
            camera.Zoom(dy * 0.25f);
            return true;
        default:
            // A button with a modifier belongs to the boxes; the drag after it starts afresh.
            firstMove_ = true;
            return false;
        }
    } catch (const misc::twException& e) {
        AppTrace(L"OglViewHelper::OnMouseMove camera step dropped: " + e.GetFullMessage());
        // The call still counts as a camera drag, and it keeps the drag cursor.
        return true;
    }
}

bool OglViewHelper::MakeCurrent() {
    // The surface is asked only when a context exists.
    return hasContext_ && surface_ != nullptr && surface_->MakeCurrent();
}
