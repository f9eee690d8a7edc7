/*
 * Turns a window point into a world ray and finds what the ray meets. PickRay inverts projection
 * and modelview separately and unprojects the pixel centre at near and far depth. PickStock
 * carries the ray into the stock's frame and the hit back out. PickEdgeSegment projects polyline
 * segments to the window and measures distance on the screen, and ProjectToWindow is the forward
 * map. The matrices are column-major arrays, read by CurrentViewMatrices, and failures return
 * nothing rather than a non-finite value.
 */
#include "render/twPicking.h"

#include "analysis/twDeviation.h"
#include "render/twGLState.h"

#include <GL/gl.h>

#include <cmath>

namespace Vornal {
namespace {

using Matrix = std::array<double, 16>;

// Column-major product: element (row, column) sits at column*4+row, so r applied to a column
// vector applies b first and then a.
Matrix Multiply(const Matrix& a, const Matrix& b) {
    Matrix r{};
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            double s = 0;
            for (int k = 0; k < 4; ++k)
                s += a[std::size_t(k * 4 + row)] * b[std::size_t(c * 4 + k)];
            r[std::size_t(c * 4 + row)] = s;
        }
    return r;
}

// Multiplies a column-major matrix by a column vector.
std::array<double, 4> Transform(const Matrix& m, const std::array<double, 4>& v) {
    std::array<double, 4> r{};
    for (int row = 0; row < 4; ++row)
        r[std::size_t(row)] = m[std::size_t(row)] * v[0] + m[std::size_t(4 + row)] * v[1] +
                              m[std::size_t(8 + row)] * v[2] + m[std::size_t(12 + row)] * v[3];
    return r;
}

// Divides by w to leave homogeneous coordinates. The negated test rejects a w that is zero, NaN or
// smaller in size than 1e-300, rather than returning an infinite point.
std::optional<twVec3> Unproject(const Matrix& inverse, double nx, double ny, double nz) {
    const std::array<double, 4> p = Transform(inverse, {nx, ny, nz, 1});
    if (!(std::fabs(p[3]) > 1e-300))
        return std::nullopt;
    const twVec3 q{p[0] / p[3], p[1] / p[3], p[2] / p[3]};
    if (!IsFinite(q))
        return std::nullopt;
    return q;
}

} // namespace

std::optional<twViewMatrices> CurrentViewMatrices() {
    if (!HasCurrentGLContext())
        return std::nullopt;
    twViewMatrices view;
    glGetDoublev(GL_MODELVIEW_MATRIX, view.modelview.data());
    glGetDoublev(GL_PROJECTION_MATRIX, view.projection.data());
    glGetIntegerv(GL_VIEWPORT, view.viewport.data());
    return view;
}

// inv receives the adjugate (cofactors in transposed positions). The determinant is expanded along
// m's first column against inv's first row, which is entry (0,0) of inv times m.
std::optional<std::array<double, 16>> InvertMatrix(const std::array<double, 16>& m) {
    Matrix inv{};
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
             m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
             m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
             m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
              m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
             m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
             m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
             m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
              m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
             m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
              m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
              m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
             m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
              m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    const double det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    if (!std::isfinite(det) || det == 0)
        return std::nullopt;
    // Dividing by a tiny determinant can overflow, so any non-finite entry rejects the matrix.
    for (double& v : inv) {
        v /= det;
        if (!std::isfinite(v))
            return std::nullopt;
    }
    // Singular in effect when the inverse does not give the identity back: a scale of 0 along an
    // axis. No bound on the determinant can tell that for every scene, since the entries' sizes
    // span the near plane to the far one and the eye's distance from the origin.
    const Matrix product = Multiply(m, inv);
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            if (!(std::fabs(product[std::size_t(column * 4 + row)] - (row == column ? 1.0 : 0.0)) <= 1e-6))
                return std::nullopt;
    return inv;
}

namespace {

// The point of normalized device coordinates in the world: through the projection's inverse to the
// eye's frame, then through the modelview's. Each matrix is inverted alone: their product mixes the
// projection's scale with the eye's distance from the origin and loses the digits a far scene needs.
std::optional<twVec3> UnprojectThrough(const Matrix& projectionInverse, const Matrix& modelviewInverse,
                                       double nx, double ny, double nz) {
    const std::optional<twVec3> inEye = Unproject(projectionInverse, nx, ny, nz);
    if (!inEye)
        return std::nullopt;
    return Unproject(modelviewInverse, inEye->x, inEye->y, inEye->z);
}

} // namespace

std::optional<twRay> PickRay(const twViewMatrices& view, const vnWindowPoint& point) {
    const auto& vp = view.viewport;
    if (!(vp[2] > 0 && vp[3] > 0))
        return std::nullopt;
    // Client coordinates count from the window's top left; the viewport covers the client area.
    if (point.x < vp[0] || point.x >= vp[0] + vp[2] || point.y < 0 || point.y >= vp[1] + vp[3])
        return std::nullopt;
    // Adds half a pixel to reach the pixel centre and flips y from top-down client rows to
    // OpenGL's bottom-up rows. With viewport (0,0,800,600), point (0,0) gives wx 0.5 and wy 599.5.
    const double wx = point.x + 0.5;
    const double wy = double(vp[1] + vp[3]) - (point.y + 0.5);
    if (wy < vp[1])
        return std::nullopt;
    const auto projectionInverse = InvertMatrix(view.projection);
    const auto modelviewInverse = InvertMatrix(view.modelview);
    if (!projectionInverse || !modelviewInverse)
        return std::nullopt;
    // Maps the viewport to -1..1. The example above gives nx = 1/800 - 1 = -0.99875 and ny =
    // 1199/600 - 1 ≈ 0.99833.
    const double nx = 2 * (wx - vp[0]) / vp[2] - 1;
    const double ny = 2 * (wy - vp[1]) / vp[3] - 1;
    // NDC depths -1 and 1 lie on the near and far planes. The origin is therefore on the near
    // plane, and the direction spans the whole depth range.
    const auto nearPoint = UnprojectThrough(*projectionInverse, *modelviewInverse, nx, ny, -1);
    const auto farPoint = UnprojectThrough(*projectionInverse, *modelviewInverse, nx, ny, 1);
    if (!nearPoint || !farPoint)
        return std::nullopt;
    const twVec3 direction = *farPoint - *nearPoint;
    // The negated test also rejects a NaN length.
    if (!(Length(direction) > 0) || !IsFinite(direction))
        return std::nullopt;
    return twRay{*nearPoint, direction};
}

// Computes clip = projection · modelview · point. A w that is not positive, including NaN, gives
// nothing. The depth maps NDC -1..1 to 0..1.
std::optional<twVec3> ProjectToWindow(const twViewMatrices& view, const twVec3& world) {
    const std::array<double, 4> clip =
        Transform(Multiply(view.projection, view.modelview), {world.x, world.y, world.z, 1});
    if (!(clip[3] > 0))
        return std::nullopt;
    const auto& vp = view.viewport;
    return twVec3{vp[0] + (clip[0] / clip[3] + 1) * 0.5 * vp[2],
                  vp[1] + (clip[1] / clip[3] + 1) * 0.5 * vp[3], (clip[2] / clip[3] + 1) * 0.5};
}

std::optional<twStockPick> PickStock(const twStock& stock, const twRigidTransform& placement,
                                     const twRay& ray, twTargetShape* target) {
    // The ray goes into the stock's frame because stock.Pick works in the stock's own coordinates;
    // the hit position and normal come back out through placement.
    const twRigidTransform toStock = placement.Inverse();
    const twVec3 origin = toStock.Apply(ray.origin);
    const twVec3 direction = toStock.ApplyToVector(ray.direction);
    const std::optional<twStockHit> hit = stock.Pick(origin, direction);
    if (!hit)
        return std::nullopt;
    twStockPick pick;
    pick.position = placement.Apply(hit->position);
    pick.normal = Normalized(placement.ApplyToVector(hit->normal));
    pick.stamp = hit->stamp;
    // Measured in lengths of the unnormalized direction in the stock's frame: 0 at the ray's
    // origin, 1 at origin plus direction.
    pick.rayParameter = Dot(hit->position - origin, direction) / Dot(direction, direction);
    if (target) {
        const float deviation = target->DeviationAlong(hit->position, hit->normal);
        // A NaN deviation is stored as 0, the same value as without a target.
        pick.deviation = std::isnan(deviation) ? 0.0f : deviation;
    }
    return pick;
}

std::optional<twEdgePick> PickEdgeSegment(const std::vector<twPolyline3>& lines, const twViewMatrices& view,
                                          const vnWindowPoint& point, double radiusPixels) {
    const auto& vp = view.viewport;
    if (!(vp[2] > 0 && vp[3] > 0) || point.x < vp[0] || point.x >= vp[0] + vp[2] || point.y < 0 ||
        point.y >= vp[1] + vp[3])
        return std::nullopt;
    // The inverses are only tested here, so a view that PickRay would reject gives no edge pick
    // either.
    if (!InvertMatrix(view.projection) || !InvertMatrix(view.modelview))
        return std::nullopt;
    // One combined matrix takes the world points straight to clip space.
    const Matrix m = Multiply(view.projection, view.modelview);
    const double cx = point.x + 0.5;
    const double cy = double(vp[1] + vp[3]) - (point.y + 0.5);
    auto toWindow = [&](const std::array<double, 4>& c) {
        return twVec3{vp[0] + (c[0] / c[3] + 1) * 0.5 * vp[2], vp[1] + (c[1] / c[3] + 1) * 0.5 * vp[3],
                      (c[2] / c[3] + 1) * 0.5};
    };
    std::optional<twEdgePick> best;
    double bestDepth = 0;
    for (const twPolyline3& line : lines)
        for (std::size_t k = 0; k + 1 < line.size(); ++k) {
            std::array<double, 4> a = Transform(m, {line[k].x, line[k].y, line[k].z, 1});
            std::array<double, 4> b = Transform(m, {line[k + 1].x, line[k + 1].y, line[k + 1].z, 1});
            // Only the part in front of the near plane (z >= -w in clip space) shows.
            const double da = a[2] + a[3];
            const double db = b[2] + b[3];
            // A segment with both ends behind the near plane is skipped, and so is one where
            // either value is NaN.
            if (!(da >= 0) && !(db >= 0))
                continue;
            if (da < 0 || db < 0) {
                // Cuts at z + w = 0. With da = -1 and db = 3, t = 0.25, and the end behind the
                // plane is replaced by the point a quarter of the way from a to b.
                const double t = da / (da - db);
                std::array<double, 4> c;
                for (int i = 0; i < 4; ++i)
                    c[std::size_t(i)] = a[std::size_t(i)] + (b[std::size_t(i)] - a[std::size_t(i)]) * t;
                (da < 0 ? a : b) = c;
            }
            // w must still be positive after clipping for the divide in toWindow.
            if (!(a[3] > 0) || !(b[3] > 0))
                continue;
            const twVec3 p = toWindow(a);
            const twVec3 q = toWindow(b);
            const double ex = q.x - p.x;
            const double ey = q.y - p.y;
            const double length2 = ex * ex + ey * ey;
            // s is the parameter of the screen point nearest the cursor, clamped to the segment's
            // ends. A segment that projects to a single point uses its start.
            const double s =
                length2 > 0 ? std::clamp(((cx - p.x) * ex + (cy - p.y) * ey) / length2, 0.0, 1.0) : 0.0;
            const double px = p.x + s * ex - cx;
            const double py = p.y + s * ey - cy;
            const double pixels = std::sqrt(px * px + py * py);
            // Window depth is interpolated linearly at the nearest point and is used only to break
            // ties.
            const double depth = p.z + s * (q.z - p.z);
            if (!(pixels <= radiusPixels))
                continue;
            // A segment more than 1e-9 pixel nearer wins outright. Within 1e-9, the smaller window
            // depth, nearer the eye, wins.
            if (!best || pixels < best->pixels - 1e-9 ||
                (pixels <= best->pixels + 1e-9 && depth < bestDepth)) {
                // Stores the unclipped world endpoints, not the clipped ones.
                best = twEdgePick{line[k], line[k + 1], pixels};
                bestDepth = depth;
            }
        }
    return best;
}

} // namespace Vornal
