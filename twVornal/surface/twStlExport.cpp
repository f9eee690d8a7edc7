#include "surface/twStlExport.h"

#include "cadcam/twMesh.h"
#include "io/twIoFiles.h"
#include "stock/twStockField.h"
#include "surface/twMeshSimplifier.h"
#include "surface/twStockSurface.h"

#include <bit>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unordered_map>

namespace Vornal {

namespace {

[[noreturn]] void Fail(const std::string& path, const std::string& why) {
    throw twStockError(twStockError::ExportFailed,
                       "The stock could not be written to \"" + path + "\": " + why + ".");
}

// Runs a step of the library's atomic file, its failures reported as export failures.
template <class Step>
auto AsExportFailure(Step step) -> decltype(step()) {
    try {
        return step();
    } catch (const twStockError&) {
        throw;
    } catch (const misc::twException& e) {
        throw twStockError(twStockError::ExportFailed, misc::ToUtf8(e.GetErrorMessage()));
    }
}

class AtomicFile {
public:
    explicit AtomicFile(const std::string& path)
        : file_(AsExportFailure([&] {
              return std::make_unique<io::twAtomicFile>(misc::FromUtf8(path), L"export the stock to");
          })) {}

    void Write(const void* data, std::size_t size) {
        AsExportFailure([&] { file_->Write({static_cast<const std::uint8_t*>(data), size}); });
    }
    void Commit() {
        AsExportFailure([&] { file_->Commit(); });
    }

private:
    std::unique_ptr<io::twAtomicFile> file_;
};

void PutFloat(unsigned char*& out, float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    for (int k = 0; k < 4; ++k)
        *out++ = static_cast<unsigned char>(bits >> (8 * k));
}

} // namespace

misc::twAutoPointer<cadcam::twTMesh<float>> ExportStl(const twStock& stock,
                                                      const twStlExportOptions& options) {
    if (options.path.empty())
        Fail(options.path, "no file name was given");
    // The file first: a path that cannot be written fails before the work of meshing.
    AtomicFile file(options.path);
    twSurfaceMesh surface = BuildClosedSurface(stock, options.maxError);
    // Into the frame written.
    std::vector<std::array<float, 3>> points(surface.points.size());
    for (std::size_t v = 0; v < points.size(); ++v) {
        const auto& p = surface.points[v];
        const twVec3 w = options.toWorld.Apply({p[0], p[1], p[2]});
        points[v] = {float(w.x), float(w.y), float(w.z)};
    }
    auto normalOf = [&](const std::array<std::uint32_t, 3>& t) {
        const auto& a = points[t[0]];
        const auto& b = points[t[1]];
        const auto& c = points[t[2]];
        const twVec3 n =
            Normalized(Cross(twVec3{double(b[0]) - a[0], double(b[1]) - a[1], double(b[2]) - a[2]},
                             twVec3{double(c[0]) - a[0], double(c[1]) - a[1], double(c[2]) - a[2]}));
        return std::array<float, 3>{float(n.x), float(n.y), float(n.z)};
    };

    if (options.ascii) {
        std::string text = "solid stock\n";
        char line[256];
        for (const auto& t : surface.triangles) {
            const auto n = normalOf(t);
            std::snprintf(line, sizeof(line), " facet normal %.9g %.9g %.9g\n  outer loop\n", n[0], n[1],
                          n[2]);
            text += line;
            for (std::uint32_t v : t) {
                std::snprintf(line, sizeof(line), "   vertex %.9g %.9g %.9g\n", points[v][0], points[v][1],
                              points[v][2]);
                text += line;
            }
            text += "  endloop\n endfacet\n";
            if (text.size() > (1 << 20)) {
                file.Write(text.data(), text.size());
                text.clear();
            }
        }
        text += "endsolid stock\n";
        file.Write(text.data(), text.size());
    } else {
        unsigned char header[84] = {};
        const char title[] = "binary STL of a simulated stock, millimetres";
        std::memcpy(header, title, sizeof(title) - 1);
        const std::uint32_t count = std::uint32_t(surface.triangles.size());
        for (int k = 0; k < 4; ++k)
            header[80 + k] = static_cast<unsigned char>(count >> (8 * k));
        file.Write(header, sizeof(header));
        std::vector<unsigned char> buffer;
        buffer.reserve(50 * 4096);
        for (const auto& t : surface.triangles) {
            unsigned char record[50];
            unsigned char* out = record;
            for (float f : normalOf(t))
                PutFloat(out, f);
            for (std::uint32_t v : t)
                for (float f : points[v])
                    PutFloat(out, f);
            *out++ = 0;
            *out++ = 0;
            buffer.insert(buffer.end(), record, record + 50);
            if (buffer.size() >= 50 * 4096) {
                file.Write(buffer.data(), buffer.size());
                buffer.clear();
            }
        }
        file.Write(buffer.data(), buffer.size());
    }
    file.Commit();

    misc::twAutoPointer<cadcam::twTMesh<float>> mesh(new cadcam::twTMesh<float>(1));
    using Mesh = cadcam::twTMesh<float>;
    Mesh::SharedPoints sharedPoints(new Mesh::PointArray());
    sharedPoints->reserve(points.size());
    for (const auto& p : points)
        sharedPoints->push_back({p[0], p[1], p[2]});
    Mesh::SharedTriangles sharedTriangles(new Mesh::TriangleArray());
    sharedTriangles->reserve(surface.triangles.size());
    for (const auto& t : surface.triangles)
        sharedTriangles->push_back({t, {}});
    mesh->SetData(sharedPoints, sharedTriangles);
    mesh->ComputeNormals();
    return mesh;
}

} // namespace Vornal
