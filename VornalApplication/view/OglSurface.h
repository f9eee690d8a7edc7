#pragma once

// Size of a drawable in framebuffer pixels (window size times the screen's content scale).
struct OglSize {
    int width = 0;
    int height = 0;

    friend bool operator==(const OglSize&, const OglSize&) = default;
};

// What the view's GL code needs of the window it draws on. The creation steps come one by one so
// that the view can tell the user which of them failed; a window toolkit that fixes some of them
// when the window is made reports here how that went.
class OglSurface {
public:
    virtual ~OglSurface() = default;

    // The window's drawable exists (a native window is there to draw on).
    virtual bool AcquireDevice() = 0;
    // A pixel format with RGBA, double buffering, depth 24 and stencil 8 is available...
    virtual bool ChoosePixelFormat() = 0;
    // ...and the drawable has it.
    virtual bool SetPixelFormat() = 0;
    // A legacy (compatibility) OpenGL context exists for the drawable.
    virtual bool CreateContext() = 0;
    virtual bool MakeCurrent() = 0;
    // Leaves the thread without a current context and deletes the context.
    virtual void ReleaseContext() = 0;
    virtual void SwapBuffers() = 0;
    virtual OglSize GetFramebufferSize() const = 0;
};
