// The geometry core's hot paths against references measured in the same run: the single-precision
// SinCos against the C library's sinf and cosf over the same angles, polygonizing arcs against the
// bare rotation loop it is made of, and merging two sorted meshes against a std::merge of their
// point arrays (the least a linear point merge can cost).
#include "cadcam/tw3dPolygonizer.h"
#include "cadcam/twMatrix.h"
#include "cadcam/twMesh.h"
#include "cadcam/twQuaternion.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <malloc.h>
#include <vector>

namespace {

constexpr int Rounds = 3;

template <class F>
double BestSeconds(F&& f) {
    double best = 1e300;
    for (int r = 0; r < Rounds; ++r) {
        const auto start = std::chrono::steady_clock::now();
        f();
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        best = std::min(best, elapsed.count());
    }
    return best;
}

volatile float floatSink;
volatile double doubleSink;

void BenchSinCos() {
    std::vector<float> angles(1 << 22);
    for (std::size_t i = 0; i < angles.size(); ++i)
        angles[i] = static_cast<float>(i) * 1e-5f - 20.0f;
    const double ours = BestSeconds([&] {
        float sum = 0;
        for (float a : angles) {
            float s = 0;
            float c = 0;
            SinCos(a, &s, &c);
            sum += s + c;
        }
        floatSink = sum;
    });
    const double reference = BestSeconds([&] {
        float sum = 0;
        for (float a : angles)
            sum += std::sin(a) + std::cos(a);
        floatSink = sum;
    });
    std::printf("SinCos, %zu angles:            ours %8.2f ns/angle   sinf+cosf %8.2f ns/angle\n",
                angles.size(), ours * 1e9 / angles.size(), reference * 1e9 / angles.size());
}

void BenchPolygonize() {
    using P = cadcam::twTPoint3d<double>;
    const cadcam::tw3dArc<double> arc(P(0, 0, 0), P(100, 0, 0), P(-100, 0, 0), P(0, 0, 1));
    cadcam::tw3dPolyLine<double> polyline;
    const double tolerance = 1e-5;
    const int steps = cadcam::GetArcStepCount(tolerance, 100, 180);
    const double ours = BestSeconds([&] { cadcam::Polygonize(arc, polyline, tolerance); });
    const double reference = BestSeconds([&] {
        std::vector<P> points;
        points.reserve(steps + 1);
        const double v[4] = {100, 0, 0, 1};
        for (int i = 0; i <= steps; ++i) {
            const auto r = cadcam::RotationMatrix3d(P(0, 0, 1), 180.0 * i / steps).Multiply(v);
            points.emplace_back(r[0], r[1], r[2]);
        }
        doubleSink = points.back().x;
    });
    std::printf("Polygonize, %d chords:        ours %8.2f ns/point   bare rotations %8.2f ns/point\n", steps,
                ours * 1e9 / (steps + 1), reference * 1e9 / (steps + 1));
}

void BenchMerge() {
    using Mesh = cadcam::twTMesh<float>;
    using P = cadcam::twTPoint3d<float>;
    const std::size_t n = 1 << 20;
    auto make = [&](float offset) {
        Mesh::SharedPoints points(new Mesh::PointArray);
        Mesh::SharedTriangles triangles(new Mesh::TriangleArray);
        for (std::size_t i = 0; i < n; ++i)
            points->emplace_back(static_cast<float>(i) * 2 + offset, 0.0f, 0.0f);
        for (std::uint32_t i = 0; i + 2 < n; i += 3)
            triangles->push_back({{i, i + 1, i + 2}, {}});
        Mesh mesh(1);
        mesh.SetData(points, triangles);
        return mesh;
    };
    const Mesh a = make(0);
    const Mesh b = make(1);
    const double ours = BestSeconds([&] {
        Mesh target(a);
        target.Merge(b);
        floatSink = target.GetPoints().back().x;
    });
    const double copyOnly = BestSeconds([&] {
        Mesh target(a);
        floatSink = target.GetPoints().back().x;
    });
    const double reference = BestSeconds([&] {
        std::vector<P> merged(2 * n);
        std::merge(a.GetPoints().begin(), a.GetPoints().end(), b.GetPoints().begin(), b.GetPoints().end(),
                   merged.begin(), [](const P& p, const P& q) { return p.x < q.x; });
        floatSink = merged.back().x;
    });
    std::printf(
        "Merge, 2 x %zu points:     ours %8.2f ms (%.2f ms of it copying the mesh)   std::merge %8.2f ms\n",
        n, ours * 1e3, copyOnly * 1e3, reference * 1e3);
}

} // namespace

int main() {
    // Keep freed memory in the process: otherwise every round of the mesh figures pays for fresh
    // pages from the kernel, which on some virtual machines costs more than the merge itself.
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    BenchSinCos();
    BenchPolygonize();
    BenchMerge();
    return 0;
}
