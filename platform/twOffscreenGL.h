#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace platform {

// Pixels read back from a GL framebuffer: RGBA, four bytes a pixel, rows bottom-up as OpenGL
// numbers them (y = 0 is the bottom row).
struct OffscreenImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;

    // The pixel at (x, y), y counted from the bottom; throws std::out_of_range outside the image.
    std::array<std::uint8_t, 4> At(int x, int y) const;
};

// An OpenGL context without a window, for drawing tests: a pbuffer of a fixed size on EGL's
// surfaceless platform, desktop OpenGL (compatibility profile, so the 1.1 calls work), reached
// through the ordinary libGL. RGBA 8 bits each, depth 24, stencil 8, single-buffered.
// Construction throws std::runtime_error naming the EGL step and error code that failed.
class OffscreenGLContext {
public:
    OffscreenGLContext(int width, int height);
    ~OffscreenGLContext();
    OffscreenGLContext(const OffscreenGLContext&) = delete;
    OffscreenGLContext& operator=(const OffscreenGLContext&) = delete;

    // Makes this context current on the calling thread; throws std::runtime_error on failure.
    void MakeCurrent();
    // Leaves the calling thread without a current context, if this one is current.
    void ReleaseCurrent();
    bool IsCurrent() const;

    int Width() const { return width_; }
    int Height() const { return height_; }

    // The whole framebuffer. Makes this context current first; the pack state of the caller is
    // restored afterwards.
    OffscreenImage ReadPixels();

private:
    void* surface_ = nullptr; // EGLSurface
    void* context_ = nullptr; // EGLContext
    int width_ = 0;
    int height_ = 0;
};

} // namespace platform
