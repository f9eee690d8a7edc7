#pragma once

#include "stock_test_support.h"

#include "platform/twOffscreenGL.h"
#include "render/twPicking.h"

#include "cadcam/twMesh.h"

#include <GL/gl.h>

#include <array>
#include <cmath>
#include <memory>

namespace rendertest {

using namespace stocktest;

// A column-major orthographic projection, as glOrtho makes it.
inline std::array<double, 16> Ortho(double l, double r, double b, double t, double n, double f) {
    std::array<double, 16> m{};
    m[0] = 2 / (r - l);
    m[5] = 2 / (t - b);
    m[10] = -2 / (f - n);
    m[12] = -(r + l) / (r - l);
    m[13] = -(t + b) / (t - b);
    m[14] = -(f + n) / (f - n);
    m[15] = 1;
    return m;
}

// A column-major perspective projection, as gluPerspective makes it.
inline std::array<double, 16> Perspective(double fovyDegrees, double aspect, double n, double f) {
    const double c = 1 / std::tan(fovyDegrees * 3.14159265358979323846 / 360);
    std::array<double, 16> m{};
    m[0] = c / aspect;
    m[5] = c;
    m[10] = (f + n) / (n - f);
    m[11] = -1;
    m[14] = 2 * f * n / (n - f);
    return m;
}

// A column-major look-at, as gluLookAt makes it.
inline std::array<double, 16> LookAt(const twVec3& eye, const twVec3& centre, const twVec3& up) {
    const twVec3 f = Normalized(centre - eye);
    const twVec3 s = Normalized(Cross(f, up));
    const twVec3 u = Cross(s, f);
    std::array<double, 16> m{};
    m[0] = s.x;
    m[4] = s.y;
    m[8] = s.z;
    m[1] = u.x;
    m[5] = u.y;
    m[9] = u.z;
    m[2] = -f.x;
    m[6] = -f.y;
    m[10] = -f.z;
    m[12] = -Dot(s, eye);
    m[13] = -Dot(u, eye);
    m[14] = Dot(f, eye);
    m[15] = 1;
    return m;
}

// Looking down on the rectangle [x0, x1] x [y0, y1], tilted 20 degrees towards -y: the view's light
// shines along the eye's axis with a sharp white highlight on faces that face it exactly, which a
// camera straight above would see on every top face.
inline twViewMatrices TopView(double x0, double x1, double y0, double y1, int width, int height) {
    twViewMatrices view;
    const double a = 20 * 3.14159265358979323846 / 180;
    const twVec3 centre{0.5 * (x0 + x1), 0.5 * (y0 + y1), 0};
    view.modelview = LookAt(centre + twVec3{0, -std::sin(a), std::cos(a)} * 500, centre, {0, 1, 0});
    const double hw = 0.5 * (x1 - x0);
    const double hh = 0.5 * (y1 - y0);
    view.projection = Ortho(-hw, hw, -hh, hh, 1, 1000);
    view.viewport = {0, 0, width, height};
    return view;
}

// Loads the matrices into the current context.
inline void Apply(const twViewMatrices& view) {
    glViewport(view.viewport[0], view.viewport[1], view.viewport[2], view.viewport[3]);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixd(view.projection.data());
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixd(view.modelview.data());
}

// The frame state the view sets before the library draws: lights, material, depth, normalising.
inline void ViewFrameState() {
    const GLfloat ambient[] = {0.1f, 0.1f, 0.1f, 1.0f};
    const GLfloat diffuse[] = {0.9f, 0.9f, 0.9f, 1.0f};
    const GLfloat specular[] = {1.0f, 1.0f, 1.0f, 1.0f};
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 128);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glDisable(GL_CULL_FACE);
    glEnable(GL_NORMALIZE);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
}

// The pixel showing a world point, as read back.
inline std::array<std::uint8_t, 4> PixelAt(const platform::OffscreenImage& image, const twViewMatrices& view,
                                           double x, double y, double z = 10) {
    const auto w = ProjectToWindow(view, {x, y, z});
    return image.At(int(w->x), int(w->y));
}

// Which of red, green, blue is clearly the strongest (by 40 levels), or -1.
inline int Dominant(const std::array<std::uint8_t, 4>& p) {
    for (int c = 0; c < 3; ++c)
        if (p[std::size_t(c)] >= p[std::size_t((c + 1) % 3)] + 40 &&
            p[std::size_t(c)] >= p[std::size_t((c + 2) % 3)] + 40)
            return c;
    return -1;
}

// A closed box as a mesh of twelve triangles, turned outwards.
inline misc::twAutoPointer<cadcam::twTMesh<float>> BoxMesh(const twVec3& lo, const twVec3& hi) {
    using Mesh = cadcam::twTMesh<float>;
    misc::twAutoPointer<Mesh> mesh(new Mesh(1));
    Mesh::SharedPoints points(new Mesh::PointArray);
    Mesh::SharedTriangles triangles(new Mesh::TriangleArray);
    for (int k = 0; k < 8; ++k)
        points->push_back(
            {float(k & 1 ? hi.x : lo.x), float(k & 2 ? hi.y : lo.y), float(k & 4 ? hi.z : lo.z)});
    const std::uint32_t faces[12][3] = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                                        {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
    for (const auto& f : faces) {
        Mesh::Triangle t;
        t.indices = {f[0], f[1], f[2]};
        triangles->push_back(t);
    }
    mesh->SetData(points, triangles);
    mesh->ComputeNormals();
    return mesh;
}

} // namespace rendertest
