/*
 * Runs a drawing callback in GL's feedback mode and turns the float buffer GL fills into a list of
 * primitives whose vertices carry window position and colour. Capture sets up a 1000 by 1000
 * viewport with a matching orthographic projection and identity modelview, hands over to
 * CaptureAsIs, then restores both matrices and the viewport. CaptureAsIs retries with larger
 * buffers until the output fits. Parse walks the buffer token by token and reads each vertex
 * through ReadVertex.
 */
#include "GLFeedback.h"

#include <GL/gl.h>

#include <array>
#include <cstddef>
#include <stdexcept>

namespace GLFeedback {

namespace {

// Serves as both the viewport side and the orthographic range, so window x and y equal world x and
// y.
constexpr int Extent = 1000;

Vertex ReadVertex(const std::vector<GLfloat>& buffer, std::size_t& at) {
    // Under GL_3D_COLOR each vertex is seven floats (x, y, z, then RGBA); a buffer that ends early
    // throws rather than reading past it.
    if (at + 7 > buffer.size()) {
        throw std::runtime_error("feedback vertex cut short");
    }
    Vertex v{buffer[at],     buffer[at + 1], buffer[at + 2], buffer[at + 3],
             buffer[at + 4], buffer[at + 5], buffer[at + 6]};
    at += 7;
    return v;
}

std::vector<Primitive> Parse(const std::vector<GLfloat>& buffer) {
    std::vector<Primitive> primitives;
    std::size_t at = 0;
    while (at < buffer.size()) {
        // GL writes the token as a float, so it is cast back to compare with the token constants.
        const auto token = static_cast<GLint>(buffer[at++]);
        Primitive primitive;
        std::size_t count = 1;
        switch (token) {
        case GL_POINT_TOKEN:
            primitive.kind = Primitive::Point;
            break;
        case GL_LINE_TOKEN:
            primitive.kind = Primitive::Line;
            count = 2;
            break;
        case GL_LINE_RESET_TOKEN:
            primitive.kind = Primitive::LineReset;
            count = 2;
            break;
        case GL_POLYGON_TOKEN:
            primitive.kind = Primitive::Polygon;
            // A polygon token is followed by its vertex count; at() throws if the buffer ends
            // right after the token.
            count = static_cast<std::size_t>(buffer.at(at++));
            break;
        case GL_BITMAP_TOKEN:
            primitive.kind = Primitive::Bitmap;
            break;
        case GL_DRAW_PIXEL_TOKEN:
        case GL_COPY_PIXEL_TOKEN:
            primitive.kind = Primitive::Pixels;
            break;
        case GL_PASS_THROUGH_TOKEN:
            // A pass-through token carries one value and yields no primitive, so its value is
            // skipped.
            ++at;
            continue;
        default:
            throw std::runtime_error("unknown feedback token");
        }
        for (std::size_t i = 0; i < count; ++i) {
            primitive.vertices.push_back(ReadVertex(buffer, at));
        }
        primitives.push_back(primitive);
    }
    return primitives;
}

} // namespace

std::vector<Primitive> Capture(const std::function<void()>& draw) {
    std::array<GLint, 4> viewport{};
    glGetIntegerv(GL_VIEWPORT, viewport.data());
    glViewport(0, 0, Extent, Extent);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // The depth range of -1000..1000 keeps z values within that range from being clipped.
    glOrtho(0.0, Extent, 0.0, Extent, -Extent, Extent);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();

    std::vector<Primitive> primitives = CaptureAsIs(draw);

    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    return primitives;
}

std::vector<Primitive> CaptureAsIs(const std::function<void()>& draw) {
    // What overflows the buffer is drawn again into one four times larger, up to 64 MB.
    for (std::size_t size = std::size_t(1) << 20; size <= std::size_t(1) << 24; size *= 4) {
        std::vector<GLfloat> buffer(size);
        glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D_COLOR, buffer.data());
        glRenderMode(GL_FEEDBACK);
        draw();
        // A negative count means the buffer overflowed, so draw runs again into the next buffer;
        // sizes are 1<<20, 1<<22 and 1<<24 floats, three tries in all.
        const GLint used = glRenderMode(GL_RENDER);
        if (used >= 0) {
            buffer.resize(static_cast<std::size_t>(used));
            return Parse(buffer);
        }
    }
    throw std::runtime_error("feedback buffer overflow");
}

} // namespace GLFeedback
