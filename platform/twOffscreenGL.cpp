/*
 * Creates window-less desktop OpenGL contexts for tests on one shared EGL surfaceless display and
 * reads their framebuffers back as RGBA. The display and its configuration are set up on first use
 * and kept for the process; a failure is stored and rethrown by every later Display() call. Each
 * OffscreenGLContext owns a pbuffer and a context of that configuration, and ReadPixels makes it
 * current itself.
 */
#include "platform/twOffscreenGL.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>

#include <cstdio>
#include <stdexcept>
#include <string>

namespace platform {

namespace {

std::string EglFailure(const char* step) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%04X", static_cast<unsigned>(eglGetError()));
    return std::string("off-screen OpenGL: ") + step + " failed (EGL error " + code + ")";
}

// One display for the whole process. It is never terminated: terminating it would pull the
// contexts of every other test fixture out from under them, and EGL keeps no count of users.
struct SurfacelessDisplay {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLConfig config = nullptr;
    std::string failure;

    SurfacelessDisplay() {
        // Each step runs only if the one before it succeeded; on any failure display is reset to
        // EGL_NO_DISPLAY, which Display() takes as the signal to throw failure.
        display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (display == EGL_NO_DISPLAY) {
            failure = EglFailure("eglGetPlatformDisplay(surfaceless)");
            return;
        }
        if (!eglInitialize(display, nullptr, nullptr)) {
            failure = EglFailure("eglInitialize");
            display = EGL_NO_DISPLAY;
            return;
        }
        // clang-format off
        const EGLint attributes[] = {
            EGL_SURFACE_TYPE, EGL_PBUFFER_BIT,
            EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
            EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
            EGL_DEPTH_SIZE, 24, EGL_STENCIL_SIZE, 8,
            EGL_NONE};
        // clang-format on
        EGLint count = 0;
        if (!eglChooseConfig(display, attributes, &config, 1, &count)) {
            failure = EglFailure("eglChooseConfig");
            display = EGL_NO_DISPLAY;
        } else if (count < 1) {
            failure = "off-screen OpenGL: no EGL configuration with RGBA8, depth 24, stencil 8 and pbuffers "
                      "for desktop OpenGL";
            display = EGL_NO_DISPLAY;
        }
    }
};

const SurfacelessDisplay& Display() {
    // Initialized once, on the first call, even when several threads make it at once; the
    // constructor is never retried.
    static const SurfacelessDisplay display;
    if (display.display == EGL_NO_DISPLAY) {
        throw std::runtime_error(display.failure);
    }
    return display;
}

} // namespace

std::array<std::uint8_t, 4> OffscreenImage::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) {
        throw std::out_of_range("OffscreenImage::At(" + std::to_string(x) + ", " + std::to_string(y) +
                                ") outside " + std::to_string(width) + " x " + std::to_string(height));
    }
    // Rows are width * 4 bytes with no padding, as ReadPixels packs them: in a 4 x 3 image, (1, 2)
    // starts at (2 * 4 + 1) * 4 = 36. The size_t cast keeps y * width from overflowing int.
    const std::size_t offset = (static_cast<std::size_t>(y) * width + x) * 4;
    return {rgba[offset], rgba[offset + 1], rgba[offset + 2], rgba[offset + 3]};
}

OffscreenGLContext::OffscreenGLContext(int width, int height) : width_(width), height_(height) {
    if (width <= 0 || height <= 0) {
        throw std::invalid_argument("off-screen OpenGL: size " + std::to_string(width) + " x " +
                                    std::to_string(height) + " has no pixels");
    }
    const SurfacelessDisplay& display = Display();
    const EGLint surfaceAttributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    EGLSurface surface = eglCreatePbufferSurface(display.display, display.config, surfaceAttributes);
    if (surface == EGL_NO_SURFACE) {
        throw std::runtime_error(EglFailure("eglCreatePbufferSurface"));
    }
    // The bound API is per thread and defaults to OpenGL ES.
    if (!eglBindAPI(EGL_OPENGL_API)) {
        // The message is built before eglDestroySurface, which would replace the error code that
        // eglGetError reports.
        const std::string failure = EglFailure("eglBindAPI(EGL_OPENGL_API)");
        eglDestroySurface(display.display, surface);
        throw std::runtime_error(failure);
    }
    // A context gets the API bound on this thread when it is created, hence eglBindAPI first.
    EGLContext context = eglCreateContext(display.display, display.config, EGL_NO_CONTEXT, nullptr);
    if (context == EGL_NO_CONTEXT) {
        const std::string failure = EglFailure("eglCreateContext");
        eglDestroySurface(display.display, surface);
        throw std::runtime_error(failure);
    }
    // Stored only once both objects exist, so a throwing constructor leaves nothing for the
    // destructor to free.
    surface_ = surface;
    context_ = context;
}

OffscreenGLContext::~OffscreenGLContext() {
    // Cannot throw here: a constructed context implies the display was set up.
    const EGLDisplay display = Display().display;
    // Unbound first so the context is not destroyed while still current on this thread.
    ReleaseCurrent();
    eglDestroyContext(display, static_cast<EGLContext>(context_));
    eglDestroySurface(display, static_cast<EGLSurface>(surface_));
}

void OffscreenGLContext::MakeCurrent() {
    const EGLDisplay display = Display().display;
    if (!eglMakeCurrent(display, static_cast<EGLSurface>(surface_), static_cast<EGLSurface>(surface_),
                        static_cast<EGLContext>(context_))) {
        throw std::runtime_error(EglFailure("eglMakeCurrent"));
    }
}

void OffscreenGLContext::ReleaseCurrent() {
    if (IsCurrent()) {
        eglMakeCurrent(Display().display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
}

bool OffscreenGLContext::IsCurrent() const {
    return context_ != nullptr && eglGetCurrentContext() == static_cast<EGLContext>(context_);
}

OffscreenImage OffscreenGLContext::ReadPixels() {
    MakeCurrent();
    OffscreenImage image;
    image.width = width_;
    image.height = height_;
    image.rgba.resize(static_cast<std::size_t>(width_) * height_ * 4);
    // Code under test may leave any pack state behind; read with the plain one.
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    // Alignment 1 and row length 0 pack rows of exactly width * 4 bytes back to back, the layout
    // At assumes.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_PACK_SWAP_BYTES, GL_FALSE);
    glPixelStorei(GL_PACK_LSB_FIRST, GL_FALSE);
    // Reads from the bottom-left corner, so image row 0 is the framebuffer's bottom row.
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data());
    glPopClientAttrib();
    return image;
}

} // namespace platform
