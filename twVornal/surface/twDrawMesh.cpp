/*
 * Turns a cadcam mesh into flat-shaded triangles for drawing, and keeps one such result per source
 * mesh. MeshForDrawing scales an inch mesh to millimetres, drops triangles it cannot draw and
 * gives each kept triangle three vertices of its own carrying the face normal.
 * twCachedDrawMesh::Get compares the source's twMeshSignature with the one stored at the last
 * build, and calls MeshForDrawing again only when they differ.
 */
#include "surface/twDrawMesh.h"

#include "cadcam/twMesh.h"
#include "measures/twMeasurable.h"

#include <algorithm>
#include <cstring>

namespace Vornal {

std::uint32_t twDrawMesh::AddVertex(const twVec3& p, const twVec3& n) {
    vertices.insert(vertices.end(), {float(p.x), float(p.y), float(p.z), float(n.x), float(n.y), float(n.z)});
    return std::uint32_t(VertexCount() - 1);
}

twBox3 twDrawMesh::Bounds() const {
    twBox3 box;
    for (std::size_t v = 0; v < vertices.size(); v += 6)
        box.Extend({vertices[v], vertices[v + 1], vertices[v + 2]});
    return box;
}

namespace {

double UnitScale(const cadcam::twTMesh<float>& mesh) {
    return mesh.GetUnits() == measures::Inch ? 25.4 : 1.0;
}

} // namespace

twDrawMesh MeshForDrawing(const cadcam::twTMesh<float>& mesh) {
    const double scale = UnitScale(mesh);
    const auto& points = mesh.GetPoints();
    twDrawMesh out;
    // No vertex is shared, so each triangle takes three vertices of six floats (18) and three
    // indices.
    out.vertices.reserve(mesh.GetTriangleCount() * 18);
    out.indices.reserve(mesh.GetTriangleCount() * 3);
    for (const auto& t : mesh.GetTriangles()) {
        if (t.indices[0] >= points.size() || t.indices[1] >= points.size() || t.indices[2] >= points.size())
            continue;
        twVec3 p[3];
        for (int k = 0; k < 3; ++k) {
            const auto& q = points[t.indices[std::size_t(k)]];
            p[k] = twVec3{q.x * scale, q.y * scale, q.z * scale};
        }
        // Taken after scaling, which changes only its length; a zero or NaN length, from a point,
        // a line or a non-finite corner, fails the test below.
        const twVec3 n = Cross(p[1] - p[0], p[2] - p[0]);
        if (!IsFinite(p[0]) || !IsFinite(p[1]) || !IsFinite(p[2]) || !(Length(n) > 0))
            continue;
        const twVec3 u = Normalized(n);
        const std::uint32_t a = out.AddVertex(p[0], u);
        const std::uint32_t b = out.AddVertex(p[1], u);
        const std::uint32_t c = out.AddVertex(p[2], u);
        out.AddTriangle(a, b, c);
    }
    return out;
}

twMeshSignature twMeshSignature::Of(const cadcam::twTMesh<float>& mesh) {
    twMeshSignature s;
    s.points = mesh.GetSharedPoints().Get();
    s.triangles = mesh.GetSharedTriangles().Get();
    s.pointCount = mesh.GetPointCount();
    s.triangleCount = mesh.GetTriangleCount();
    s.units = mesh.GetUnits();
    const auto& points = mesh.GetPoints();
    const std::size_t n = points.size();
    // About 61 samples spread over the points: with n = 1000, step is 16 and k runs 0, 16, ...,
    // 992, which is 63 points; below 61 points every point is hashed.
    const std::size_t step = std::max<std::size_t>(1, n / 61);
    std::uint64_t h = 1469598103934665603ull;
    for (std::size_t k = 0; k < n; k += step) {
        const float xyz[3] = {points[k].x, points[k].y, points[k].z};
        std::uint32_t bits[3];
        // The floats' bit patterns are hashed, so -0 and +0, or NaNs with different bits, count as
        // different points.
        std::memcpy(bits, xyz, sizeof(bits));
        for (std::uint32_t b : bits)
            h = (h ^ b) * 1099511628211ull;
    }
    s.sample = h;
    return s;
}

const twDrawMesh& twCachedDrawMesh::Get(const cadcam::twTMesh<float>& mesh) {
    const twMeshSignature signature = twMeshSignature::Of(mesh);
    if (!valid_ || !(signature == signature_)) {
        mesh_ = MeshForDrawing(mesh);
        signature_ = signature;
        valid_ = true;
    }
    return mesh_;
}

} // namespace Vornal
