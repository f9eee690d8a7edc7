// Reads one large binary STL file (a generated height field of 2 x 1024 x 1024 triangles) with our
// reader and with the Open Asset Import Library, without and with merging of equal vertices, and
// prints triangles per second for each and our speed-up.

#include "cadcam/twMesh.h"
#include "cadcam/twSTLReader.h"
#include "misc/twException.h"
#include "misc/twString.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Grid of 1,024 by 1,024 quads, each split into two triangles, so the file holds 2 x 1,024 x 1,024
// = 2,097,152 triangles.
constexpr int kGrid = 1024; // quads per side
constexpr std::uint32_t kTriangles = 2u * kGrid * kGrid;

// Copies the float's bytes in the host's byte order; binary STL stores little-endian floats.
void AppendFloat(std::vector<char>& out, float value) {
    char bytes[4];
    std::memcpy(bytes, &value, 4);
    out.insert(out.end(), bytes, bytes + 4);
}

// A gently waved height field: every inner vertex is shared by six triangles, bit for bit.
void WriteHeightField(const std::string& path) {
    // Each coordinate depends only on the grid indices, so a vertex shared by neighbouring
    // triangles gets bit-identical floats every time. This is what lets merging collapse the mesh
    // to (kGrid + 1) squared points.
    auto vertex = [](int i, int j) {
        const float x = static_cast<float>(i) * 0.1f;
        const float y = static_cast<float>(j) * 0.1f;
        return std::array<float, 3>{x, y, static_cast<float>(std::sin(x * 0.05) * std::cos(y * 0.07))};
    };
    std::vector<char> out;
    // An 80-byte header plus a 4-byte count, then 50 bytes per triangle (normal and three corners,
    // twelve floats, plus a 2-byte attribute): 84 + 2,097,152 x 50 = 104,857,684 bytes.
    out.reserve(84 + std::size_t{kTriangles} * 50);
    // The array initializer pads the text with zero bytes to the full 80.
    char header[80] = "binary height field for the reader benchmark";
    out.insert(out.end(), header, header + 80);
    const std::uint32_t count = kTriangles;
    char countBytes[4];
    std::memcpy(countBytes, &count, 4);
    out.insert(out.end(), countBytes, countBytes + 4);
    auto triangle = [&](const std::array<float, 3>& a, const std::array<float, 3>& b,
                        const std::array<float, 3>& c) {
        for (int k = 0; k < 3; ++k)
            AppendFloat(out, 0.0f); // no normal: the readers compute their own
        for (const auto* p : {&a, &b, &c})
            for (float v : *p)
                AppendFloat(out, v);
        // The two-byte attribute count, left zero.
        out.push_back(0);
        out.push_back(0);
    };
    for (int i = 0; i < kGrid; ++i)
        for (int j = 0; j < kGrid; ++j) {
            // Both triangles of a quad share the diagonal from (i, j) to (i + 1, j + 1).
            triangle(vertex(i, j), vertex(i + 1, j), vertex(i + 1, j + 1));
            triangle(vertex(i, j), vertex(i + 1, j + 1), vertex(i, j + 1));
        }
    std::ofstream(path, std::ios::binary).write(out.data(), static_cast<std::streamsize>(out.size()));
}

// Best of a few runs, in seconds.
double Time(const std::function<void()>& run, int repeats = 3) {
    // Only the fastest run counts. Side effects of run, such as the counts a Result holds, are
    // those of the last run.
    double best = 1e30;
    for (int r = 0; r < repeats; ++r) {
        const auto start = std::chrono::steady_clock::now();
        run();
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        best = std::min(best, elapsed.count());
    }
    return best;
}

struct Result {
    double seconds = 0;
    std::size_t points = 0;
    std::size_t triangles = 0;
};

Result Ours(const std::string& path, bool merge) {
    Result result;
    result.seconds = Time([&] {
        // A new mesh is made inside the timed lambda, so each run pays for construction and starts
        // empty.
        cadcam::twTMesh<float> mesh(1);
        cadcam::ReadSTLFile<float>(misc::FromUtf8(path), mesh, false, merge);
        result.points = mesh.GetPoints().size();
        result.triangles = mesh.GetTriangleCount();
    });
    return result;
}

Result ReadWithAssimp(const std::string& path, bool merge) {
    Result result;
    result.seconds = Time([&] {
        Assimp::Importer importer;
        // Flags of 0 ask for no post-processing. Merging uses the library's join step.
        const aiScene* scene = importer.ReadFile(path, merge ? aiProcess_JoinIdenticalVertices : 0u);
        if (scene == nullptr || scene->mNumMeshes == 0) {
            std::cerr << "assimp: " << importer.GetErrorString() << '\n';
            // Any read failure ends the whole benchmark at once.
            std::exit(1);
        }
        result.points = scene->mMeshes[0]->mNumVertices;
        result.triangles = scene->mMeshes[0]->mNumFaces;
    });
    return result;
}

void Report(const char* name, const Result& ours, const Result& reference) {
    // Rates use the triangle count that was written, not the count each reader reports, so a short
    // read shows up only in the printed counts.
    const double oursRate = static_cast<double>(kTriangles) / ours.seconds;
    const double referenceRate = static_cast<double>(kTriangles) / reference.seconds;
    std::printf("%-10s ours   %8.3f s  %12.0f triangles/s  (%zu points, %zu triangles)\n", name, ours.seconds,
                oursRate, ours.points, ours.triangles);
    std::printf("%-10s assimp %8.3f s  %12.0f triangles/s  (%zu points, %zu triangles)\n", name,
                reference.seconds, referenceRate, reference.points, reference.triangles);
    // Above 1 means our reader is faster. For example, 0.5 s against 1.5 s gives 3.00 x.
    std::printf("%-10s ratio  %8.2f x (target: at least 2)\n", name, oursRate / referenceRate);
}

} // namespace

int main() {
    // The process id in the name keeps concurrent runs from sharing a file.
    const std::string path =
        (std::filesystem::temp_directory_path() / ("bench_stl_" + std::to_string(::getpid()) + ".stl"))
            .string();
    WriteHeightField(path);
    std::printf("binary STL: %u triangles, %ju bytes\n", kTriangles,
                static_cast<std::uintmax_t>(std::filesystem::file_size(path)));
    int status = 0;
    try {
        const Result plainOurs = Ours(path, false);
        const Result plainAssimp = ReadWithAssimp(path, false);
        const Result mergedOurs = Ours(path, true);
        const Result mergedAssimp = ReadWithAssimp(path, true);
        Report("unmerged", plainOurs, plainAssimp);
        Report("merged", mergedOurs, mergedAssimp);
        // A correct merge leaves 1,025 x 1,025 = 1,050,625 points. The unmerged read must keep
        // every triangle.
        if (plainOurs.triangles != kTriangles || mergedOurs.points != std::size_t(kGrid + 1) * (kGrid + 1)) {
            std::fprintf(stderr, "unexpected mesh size\n");
            status = 1;
        }
    } catch (const misc::twException& e) {
        std::fprintf(stderr, "%s\n", misc::DescribeException(e).c_str());
        status = 1;
    }
    // Reached both after success and after a caught reader exception, so the temporary file goes
    // in either case.
    std::filesystem::remove(path);
    return status;
}
