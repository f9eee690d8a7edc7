// Drawing, picking, edge lines and measurement on the stock of a 3-axis raster finishing program
// (about 15,000 moves of a 3.175 mm ball mill over a relief on an 80 x 80 x 20 mm block at 0.1 mm:
// 800 x 800 columns), off-screen on Mesa's renderer. Each figure is printed beside a reference
// measured in the same run: the same triangles drawn from one array, a plain ray march, the bare
// surface build, the bare sampling of the material.

#include "analysis/twDeviation.h"
#include "analysis/twEdgeLines.h"
#include "analysis/twMaterialProbe.h"
#include "analysis/twMeasurement.h"
#include "platform/twOffscreenGL.h"
#include "render/twPicking.h"
#include "render/twStockRenderer.h"
#include "stock/twStock.h"
#include "surface/twStockSurface.h"

#include "cadcam/tw3dGeometry.h"
#include "cadcam/twMesh.h"
#include "cadcam/twTool.h"

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>

using namespace Vornal;

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// Heights in millimetres: 12 plus a product wave of amplitude 4 and a diagonal wave of amplitude
// 2, so every value lies between 6 and 18, inside the 20 mm block; at (0, 0) both sines are 0 and
// the height is 12.
double Relief(double x, double y) {
    return 12 + 4 * std::sin(x * 0.15) * std::cos(y * 0.11) + 2 * std::sin(0.05 * (x + y));
}

// Resets moves to 0 and counts each cut into it. The result has 161 rows (y from 0 to 80 in 0.5 mm
// steps) of 94 segments each, so moves ends at 15,134.
std::unique_ptr<twStock> FinishedStock(std::size_t& moves) {
    twStockSettings settings;
    settings.accuracy = twAccuracy::Custom;
    settings.precision = 0.1;
    settings.dataModel = twDataModel::ThreeAxis;
    auto stock = twStock::Create(twStockBox{{0, 0, 0}, {80, 80, 20}}, settings);
    const twCutter ball = twCutter::FromTool(cadcam::twSpherMill(
        3.175, cadcam::MakeCylindricalHolder(20, 40, 1), 20, 20, cadcam::MakeCylindricalArbor(10, 10, 1), 1));
    moves = 0;
    // Each row splits the 80 mm width into 94 segments of about 0.851 mm.
    const double step = 80.0 / 94;
    int row = 0;
    // The 80.0001 bound keeps the row at y = 80 even if the sum drifts slightly.
    for (double y = 0; y <= 80.0001; y += 0.5, ++row) {
        for (int k = 0; k < 94; ++k) {
            double x0 = k * step;
            double x1 = (k + 1) * step;
            // Odd rows visit the segments from x = 80 back towards 0. The ends are mirrored, then
            // swapped: for k = 0, x0 becomes 80 - 0.851 = 79.149 and x1 becomes 80.
            if (row % 2)
                std::swap(x0 = 80 - x0, x1 = 80 - x1);
            twCutRequest request;
            request.cutter = &ball;
            // Both ends of each straight cut sit at the relief height of their own x and y.
            request.path = twToolPath::Line({{x0, y, Relief(x0, y)}, {}}, {{x1, y, Relief(x1, y)}, {}});
            // The first stamp value cycles 0, 1, 2 with the row; the second is the segment's index
            // within the row.
            request.stamp = {row % 3, k};
            stock->Cut(request);
            ++moves;
        }
    }
    return stock;
}

// The relief as a closed target mesh, 0.05 below the finished surface.
misc::twAutoPointer<cadcam::twTMesh<float>> ReliefTarget() {
    using Mesh = cadcam::twTMesh<float>;
    // The top is a 161 x 161 grid of points 0.5 mm apart. Their z subtracts 1.5875, half the 3.175
    // mm ball's diameter, plus another 0.05.
    misc::twAutoPointer<Mesh> mesh(new Mesh(1));
    Mesh::SharedPoints points(new Mesh::PointArray);
    Mesh::SharedTriangles triangles(new Mesh::TriangleArray);
    constexpr int n = 160;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            const double x = 80.0 * i / n;
            const double y = 80.0 * j / n;
            points->push_back({float(x), float(y), float(Relief(x, y) - 1.5875 - 0.05)});
        }
    // The four bottom corners follow the grid points; base is the index of the first of them.
    const std::uint32_t base = std::uint32_t(points->size());
    // Bit 0 of k picks x and bit 1 picks y: k = 0 gives (0, 0), 1 gives (80, 0), 2 gives (0, 80)
    // and 3 gives (80, 80).
    for (int k = 0; k < 4; ++k)
        points->push_back({float(k & 1 ? 80 : 0), float(k & 2 ? 80 : 0), 0.0f});
    auto add = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        Mesh::Triangle t;
        t.indices = {a, b, c};
        triangles->push_back(t);
    };
    // Row-major grid index: at(1, 1) is 1 * 161 + 1 = 162.
    auto at = [&](int i, int j) { return std::uint32_t(j * (n + 1) + i); };
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            // Two triangles per cell, wound counter-clockwise seen from +z: 160 * 160 * 2 = 51,200
            // in all.
            add(at(i, j), at(i + 1, j), at(i + 1, j + 1));
            add(at(i, j), at(i + 1, j + 1), at(i, j + 1));
        }
    // The two bottom triangles are wound the other way round from the top ones, so their normals
    // face down.
    add(base, base + 3, base + 1);
    add(base, base + 2, base + 3);
    mesh->SetData(points, triangles);
    return mesh;
}

void SetCamera(int width, int height) {
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    const double aspect = double(width) / height;
    const double n = 10;
    // A near plane of 10 and a half angle of 20 degrees give top = 10 * tan(20°), about 3.64. At
    // 1024 x 768 the sides are about ±4.85, a 40 degree vertical field of view.
    const double top = n * std::tan(20 * 3.14159265358979 / 180);
    glFrustum(-top * aspect, top * aspect, -top, top, n, 25000);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // A look-at from (40, -70, 110) to (40, 40, 10), up +z.
    const twVec3 eye{40, -70, 110};
    // Forward f, side s = f x up and true up u = s x f give the usual look-at frame.
    const twVec3 f = Normalized(twVec3{40, 40, 10} - eye);
    const twVec3 s = Normalized(Cross(f, {0, 0, 1}));
    const twVec3 u = Cross(s, f);
    // glLoadMatrixd reads column-major, so each group of four is a column. The rows are s, u and
    // -f, and the last column moves the eye to the origin.
    const GLdouble m[16] = {s.x, u.x, -f.x, 0, s.y,          u.y,          -f.y,        0,
                            s.z, u.z, -f.z, 0, -Dot(s, eye), -Dot(u, eye), Dot(f, eye), 1};
    glLoadMatrixd(m);
    const GLfloat diffuse[] = {0.9f, 0.9f, 0.9f, 1.0f};
    glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    // GL_NORMALIZE rescales the surface normals after the model-view transform, before lighting.
    glEnable(GL_NORMALIZE);
    glEnable(GL_DEPTH_TEST);
}

template <class Fn>
double FramesPerSecond(Fn&& frame) {
    // The warm frame runs without a glClear and is not counted. glFinish drains its work before
    // the clock starts.
    frame(); // warm: first colours and surfaces are not the steady state
    glFinish();
    int frames = 0;
    const auto start = Clock::now();
    // Runs at least 10 frames, then continues until 2 s or 200 frames. At 0.5 s a frame it stops
    // after 10 frames in 5 s (2 frames/s); at 1 ms a frame it stops at 200.
    while (frames < 10 || (Seconds(start) < 2.0 && frames < 200)) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        frame();
        // Waiting for each frame to finish times the rendering itself, not just the queuing of
        // commands.
        glFinish();
        ++frames;
    }
    return frames / Seconds(start);
}

} // namespace

int main() {
    std::size_t moves = 0;
    auto start = Clock::now();
    auto stock = FinishedStock(moves);
    std::printf("stock: %d x %d columns, %zu moves cut in %.3f s\n", stock->Grid().nx, stock->Grid().ny,
                moves, Seconds(start));

    twSurfaceCache surface;
    start = Clock::now();
    // The surface is built from the stock before any GL context exists. Only the drawing below
    // needs one.
    surface.Update(*stock);
    const double surfaceSeconds = Seconds(start);
    std::size_t triangles = 0;
    std::size_t vertices = 0;
    for (std::size_t t = 0; t < surface.TileCount(); ++t) {
        triangles += surface.Surface().Tile(t).TriangleCount();
        vertices += surface.Surface().Tile(t).VertexCount();
    }
    std::size_t plain = 0;
    // Counts tiles whose ownIndices is empty; the printout calls them plain height field.
    for (std::size_t t = 0; t < surface.TileCount(); ++t)
        plain += surface.Surface().Tile(t).ownIndices.empty();
    std::printf(
        "surface: %zu tiles (%zu of plain height field), %zu triangles, %zu vertices, built in %.3f s, "
        "%.1f MB\n",
        surface.TileCount(), plain, triangles, vertices, surfaceSeconds,
        surface.Surface().MemoryBytes() / 1e6);

    constexpr int kWidth = 1024;
    constexpr int kHeight = 768;
    platform::OffscreenGLContext context(kWidth, kHeight);
    context.MakeCurrent();
    std::printf("renderer: %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    SetCamera(kWidth, kHeight);

    // The reference: every triangle of the surface in one array and one draw call.
    std::vector<float> allVertices;
    std::vector<std::uint32_t> allIndices;
    // Each vertex takes six floats, the position and then the normal. This matches the 24-byte
    // stride and the normal pointer at offset 3 below.
    allVertices.reserve(vertices * 6);
    allIndices.reserve(triangles * 3);
    for (std::size_t t = 0; t < surface.TileCount(); ++t) {
        const twSurfaceTile& tile = surface.Surface().Tile(t);
        // Local indices are shifted by the vertices already copied: after a first tile of 1,000
        // vertices, the next tile's index 0 becomes 1000. Only the first indexCount indices of a
        // tile are used.
        const std::uint32_t base = std::uint32_t(allVertices.size() / 6);
        allVertices.insert(allVertices.end(), tile.vertices.begin(), tile.vertices.end());
        for (std::size_t k = 0; k < tile.indexCount; ++k)
            allIndices.push_back(base + tile.indices[k]);
    }
    const double reference = FramesPerSecond([&] {
        // Colour material and both client arrays are switched off again at the end of each frame,
        // so the renderer's frames that follow do not inherit them.
        glEnable(GL_COLOR_MATERIAL);
        glColor4f(0.7f, 0.7f, 0.7f, 1);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_NORMAL_ARRAY);
        glVertexPointer(3, GL_FLOAT, 24, allVertices.data());
        glNormalPointer(GL_FLOAT, 24, allVertices.data() + 3);
        glDrawElements(GL_TRIANGLES, GLsizei(allIndices.size()), GL_UNSIGNED_INT, allIndices.data());
        glDisableClientState(GL_VERTEX_ARRAY);
        glDisableClientState(GL_NORMAL_ARRAY);
        glDisable(GL_COLOR_MATERIAL);
    });
    std::printf("draw reference (one array, one call): %.1f frames/s\n", reference);

    twStockRenderer renderer;
    twDrawPalette palette;
    twTargetShape target(ReliefTarget(), {});
    const char* names[] = {"0 stock colour", "2 by operation", "3 by deviation", "4 wire"};
    const int modes[] = {0, 2, 3, 4};
    for (int m = 0; m < 4; ++m) {
        vnDrawSettings settings;
        settings.drawMode = modes[m];
        settings.showWorkpiece = true;
        settings.stockColor = vnColor(0.7f, 0.7f, 0.7f, 1.0f);
        start = Clock::now();
        // The first frame is timed alone and is not part of the frame rate. Mode 1 is not
        // measured.
        renderer.Draw(surface, stock.get(), {}, settings, palette, &target, {});
        glFinish();
        const double first = Seconds(start);
        const double fps =
            FramesPerSecond([&] { renderer.Draw(surface, stock.get(), {}, settings, palette, &target, {}); });
        std::printf("draw mode %-16s %6.1f frames/s (target above 20; reference %.1f), %zu triangles and %zu "
                    "lines drawn, first frame %.3f s\n",
                    names[m], fps, reference, renderer.TrianglesDrawn(), renderer.LinesDrawn(), first);
    }

    // Picking: random pixels over the stock, ours (a walk over the columns) beside a plain march in
    // quarter cells.
    const auto view = CurrentViewMatrices();
    // A fixed seed picks the same 500 pixels in every run, all inside the central part of the 1024
    // x 768 frame.
    std::mt19937 random(5);
    std::uniform_int_distribution<int> px(200, 824), py(150, 600);
    double worst = 0;
    double total = 0;
    double marchTotal = 0;
    int hits = 0;
    const int picks = 500;
    const twMaterialProbe probe(std::vector<twPlacedStock>{{stock.get(), {}}});
    for (int k = 0; k < picks; ++k) {
        const vnWindowPoint point{px(random), py(random)};
        start = Clock::now();
        const auto ray = PickRay(*view, point);
        // A pixel without a ray counts as a miss. Its time, spent only on the ray, still enters
        // the mean and the worst.
        const auto pick = ray ? PickStock(*stock, {}, *ray, &target) : std::nullopt;
        const double s = Seconds(start);
        worst = std::max(worst, s);
        total += s;
        hits += pick.has_value();
        if (ray) {
            start = Clock::now();
            const twVec3 d = Normalized(ray->direction);
            // With a unit direction, t is in millimetres. Steps of 0.025 mm are a quarter of the
            // 0.1 mm cell, up to 16,000 probes per ray, ending at the first point inside material.
            for (double t = 0; t < 400; t += 0.025)
                if (probe.Inside(ray->origin + d * t))
                    break;
            // Only pixels with a ray add march time, but the printed mean divides by all 500
            // picks.
            marchTotal += Seconds(start);
        }
    }
    std::printf(
        "pick: mean %.3f ms, worst %.3f ms (%d of %d hit); reference march in quarter cells %.3f ms\n",
        1e3 * total / picks, 1e3 * worst, hits, picks, 1e3 * marchTotal / picks);
    // The edge lines and the measurement below draw nothing, so they run without the context.
    context.ReleaseCurrent();

    // Edge lines beside the bare closed surface they are found on.
    start = Clock::now();
    // The bare closed surface is timed alone as the reference for the edge-line extraction.
    const twSurfaceMesh closed = BuildClosedSurface(*stock);
    const double closedSeconds = Seconds(start);
    start = Clock::now();
    const auto lines = ExtractEdgeLines(*stock, {}, {});
    std::printf("edge lines: %zu lines in %.3f s; reference closed surface alone %.3f s (%zu triangles)\n",
                lines.size(), Seconds(start), closedSeconds, closed.triangles.size());

    // Measurement at z 12 inside a 60 mm square, beside the bare sampling of the same lattice.
    auto* square = new cadcam::tw3dContour<double>;
    vnContourList constrain{misc::twAutoPointer<cadcam::tw3dGeometry<double>>(square)};
    // The corners of the square run (70, 10), (10, 10), (10, 70), (70, 70). Each line joins a
    // corner to the next, and k + 1 mod 4 closes the last back to the first.
    const double c[4][2] = {{70, 10}, {10, 10}, {10, 70}, {70, 70}};
    for (int k = 0; k < 4; ++k)
        square->AddGeometry(misc::twAutoPointer<cadcam::tw3dGeometry<double>>(new cadcam::tw3dLine<double>(
            {c[k][0], c[k][1], 12}, {c[(k + 1) % 4][0], c[(k + 1) % 4][1], 12})));
    const vnPlaneDef plane({0, 0, 12}, {0, 0, 1});
    start = Clock::now();
    const auto contours = MeasurementContours(probe, plane, constrain, 30, 0.1f);
    const double contourSeconds = Seconds(start);
    start = Clock::now();
    const float height = MeasurementHeight(probe, plane, *contours);
    const double heightSeconds = Seconds(start);
    start = Clock::now();
    double sum = 0;
    // Samples 601 x 601 = 361,201 points, 0.1 mm apart, covering the same 10 to 70 mm square at z
    // 12.
    for (int j = 0; j <= 600; ++j)
        for (int i = 0; i <= 600; ++i)
            sum += probe.Value({10 + 0.1 * i, 10 + 0.1 * j, 12});
    // The sum is printed only as 1 or 0, so the sampling loop's result is used.
    std::printf(
        "measurement: %zu contours in %.3f s, height %.3f in %.3f s; reference sampling %.3f s (%g)\n",
        contours->size(), contourSeconds, height, heightSeconds, Seconds(start), sum > 0 ? 1.0 : 0.0);
    return 0;
}
