/*
 * Checks an off-screen GL context against the thread's current-context state and against GL
 * itself. Making one context current displaces another, releasing affects only the context
 * released, and destroying the current one leaves none current. The context offers a compatibility
 * profile with depth and stencil. ReadPixels returns bottom-up RGBA from its own context and keeps
 * the caller's pack alignment. Sizes without pixels and reads outside the image throw.
 */
#include "platform/twGLCurrentContext.h"
#include "platform/twOffscreenGL.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <array>
#include <cstdint>
#include <stdexcept>

using platform::IsGLContextCurrent;
using platform::OffscreenGLContext;
using Rgba = std::array<std::uint8_t, 4>;

TEST(OffscreenGL, CurrentContextFollowsMakeAndRelease) {
    OffscreenGLContext first(8, 8);
    OffscreenGLContext second(8, 8);
    // Building contexts does not by itself make either of them current.
    EXPECT_FALSE(IsGLContextCurrent());

    first.MakeCurrent();
    EXPECT_TRUE(IsGLContextCurrent());
    EXPECT_TRUE(first.IsCurrent());
    EXPECT_FALSE(second.IsCurrent());

    second.MakeCurrent();
    EXPECT_FALSE(first.IsCurrent());
    // Releasing a context that is not current leaves the current one alone.
    first.ReleaseCurrent();
    EXPECT_TRUE(second.IsCurrent());

    second.ReleaseCurrent();
    EXPECT_FALSE(IsGLContextCurrent());
}

TEST(OffscreenGL, DestroyingTheCurrentContextLeavesNoneCurrent) {
    {
        OffscreenGLContext context(4, 4);
        context.MakeCurrent();
    }
    // Destroying the current context clears it from the thread, so the tests that follow start
    // with nothing current.
    EXPECT_FALSE(IsGLContextCurrent());
}

TEST(OffscreenGL, ProvidesDesktopGLWithDepthAndStencil) {
    OffscreenGLContext context(16, 8);
    context.MakeCurrent();
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    // Making the context current sets the viewport to the context's full size.
    EXPECT_EQ(viewport[2], 16);
    EXPECT_EQ(viewport[3], 8);
    GLint depth = 0, stencil = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depth);
    glGetIntegerv(GL_STENCIL_BITS, &stencil);
    EXPECT_GE(depth, 24);
    EXPECT_GE(stencil, 8);
    // The fixed-function pipeline answers without an error: a compatibility context.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    context.ReleaseCurrent();
}

// A quad over the lower-left quadrant shows up at small y: rows come bottom-up.
TEST(OffscreenGL, ReadPixelsGivesRowsBottomUp) {
    OffscreenGLContext context(20, 10);
    context.MakeCurrent();
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // This projection maps one unit to one pixel, so the rectangle covers columns 0–9 and rows
    // 0–4.
    glOrtho(0, 20, 0, 10, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glColor3f(1.0f, 0.0f, 0.0f);
    glRectf(0, 0, 10, 5);
    // An odd pack alignment left behind by the caller must neither skew the rows nor be lost.
    glPixelStorei(GL_PACK_ALIGNMENT, 8);

    const platform::OffscreenImage image = context.ReadPixels();

    ASSERT_EQ(image.width, 20);
    ASSERT_EQ(image.height, 10);
    ASSERT_EQ(image.rgba.size(), 20u * 10u * 4u);
    const Rgba red{255, 0, 0, 255}, blue{0, 0, 255, 255};
    EXPECT_EQ(image.At(0, 0), red);
    // (9, 4) is the last red pixel; the next checks step one pixel past it to the right and then
    // upward.
    EXPECT_EQ(image.At(9, 4), red);
    EXPECT_EQ(image.At(10, 4), blue);
    EXPECT_EQ(image.At(9, 5), blue);
    EXPECT_EQ(image.At(0, 9), blue);
    EXPECT_EQ(image.At(19, 9), blue);
    GLint alignment = 0;
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    // ReadPixels must put back the caller's alignment of 8 after reading.
    EXPECT_EQ(alignment, 8);
    context.ReleaseCurrent();
}

TEST(OffscreenGL, ReadPixelsReadsItsOwnContext) {
    OffscreenGLContext green(4, 4);
    OffscreenGLContext other(4, 4);
    green.MakeCurrent();
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    other.MakeCurrent();
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);

    // The read comes from green even though other was current, and it leaves green current
    // afterwards.
    EXPECT_EQ(green.ReadPixels().At(3, 3), (Rgba{0, 255, 0, 255}));
    EXPECT_TRUE(green.IsCurrent());
    green.ReleaseCurrent();
}

TEST(OffscreenGL, RejectsSizesWithoutPixelsAndReadsOutsideTheImage) {
    EXPECT_THROW(OffscreenGLContext(0, 10), std::invalid_argument);
    EXPECT_THROW(OffscreenGLContext(10, -1), std::invalid_argument);

    OffscreenGLContext context(3, 2);
    const platform::OffscreenImage image = context.ReadPixels();
    // ReadPixels made this context current, which the test then releases.
    context.ReleaseCurrent();
    EXPECT_NO_THROW(image.At(2, 1));
    // Coordinates must satisfy 0 ≤ x < width and 0 ≤ y < height; anything else throws
    // std::out_of_range.
    EXPECT_THROW(image.At(3, 0), std::out_of_range);
    EXPECT_THROW(image.At(0, 2), std::out_of_range);
    EXPECT_THROW(image.At(-1, 0), std::out_of_range);
}
