#pragma once

#include <functional>
#include <vector>

// What GL's feedback mode reports of the primitives that reach the window: vertices in window
// coordinates with their colours, exactly as they were transformed.
namespace GLFeedback {

struct Vertex {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
    float alpha = 0.0f;
};

struct Primitive {
    enum Kind { Point, Line, LineReset, Polygon, Bitmap, Pixels };
    Kind kind = Point;
    std::vector<Vertex> vertices;
};

// Runs draw in feedback mode with a viewport and projection under which window coordinates equal
// world x and y (0..1000) and an identity modelview; restores the matrices and the viewport.
std::vector<Primitive> Capture(const std::function<void()>& draw);
// The same under the matrices and the viewport that draw itself sets up.
std::vector<Primitive> CaptureAsIs(const std::function<void()>& draw);

} // namespace GLFeedback
