/*
 * Writes the stock's closed surface as binary or text STL through an atomic file that is committed
 * only after the last byte. Write opens the file first and writes the header. It then fills the
 * file either from one simplified surface in batches of triangles, or tile by tile, with tiles
 * meshed in parallel batches and appended in tile order. Records turns each batch of triangles
 * into STL records in the output frame. The binary triangle count is patched into the header last,
 * and ExportStl then hands freed heap memory back.
 */
#include "surface/twStlExport.h"

#include "stock/twStockField.h"
#include "surface/twStockSurface.h"

#include "misc/twIoFiles.h"

#include <cstdio>
#include <cstring>
#include <limits>
#include <malloc.h>
#include <memory>
#include <string>
#include <vector>

namespace Vornal {

namespace {

[[noreturn]] void Fail(const std::string& path, const std::string& why) {
    throw twStockError(twStockError::ExportFailed,
                       "The stock could not be written to \"" + path + "\": " + why + ".");
}

// Runs a step of the library's atomic file, its failures reported as export failures.
template <class Step>
auto AsExportFailure(Step step) -> decltype(step()) {
    // The stock's own errors pass through unchanged; the library's become ExportFailed with its
    // message, and any other exception propagates as it is.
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
              return std::make_unique<misc::io::twAtomicFile>(misc::PathFromBytes(path),
                                                              L"export the stock to");
          })) {}

    void Write(const void* data, std::size_t size) {
        AsExportFailure([&] { file_->Write({static_cast<const std::uint8_t*>(data), size}); });
    }
    void WriteAt(std::uint64_t offset, const void* data, std::size_t size) {
        AsExportFailure([&] { file_->WriteAt(offset, {static_cast<const std::uint8_t*>(data), size}); });
    }
    void Commit() {
        AsExportFailure([&] { file_->Commit(); });
    }

private:
    std::unique_ptr<misc::io::twAtomicFile> file_;
};

// Four bytes, lowest first, whatever the host's byte order: binary STL stores its floats
// little-endian.
void PutFloat(char*& out, float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    for (int k = 0; k < 4; ++k)
        *out++ = static_cast<char>(bits >> (8 * k));
}

// Triangles in the frame written, as STL records appended to a buffer.
class Records {
public:
    Records(const twRigidTransform& toWorld, bool ascii) : toWorld_(toWorld), ascii_(ascii) {}

    // Appends the triangles; points are (x, y, z) with stride floats between them. Triangles with
    // two corners in one place (by position) are left out.
    template <class Index>
    void Append(const float* points, std::size_t stride, std::size_t pointCount, const Index* triangles,
                std::size_t triangleCount, std::string& out) {
        // Every point of the call is transformed once up front, so a point shared by many
        // triangles costs one transform; world_ keeps its capacity across calls.
        world_.resize(pointCount);
        for (std::size_t v = 0; v < pointCount; ++v) {
            const float* p = points + v * stride;
            const twVec3 w = toWorld_.Apply({p[0], p[1], p[2]});
            world_[v] = {float(w.x), float(w.y), float(w.z)};
        }
        for (std::size_t t = 0; t < triangleCount; ++t) {
            const std::array<float, 3>* c[3] = {&world_[triangles[3 * t]], &world_[triangles[3 * t + 1]],
                                                &world_[triangles[3 * t + 2]]};
            // Corners are compared exactly, in the input frame, so which triangles are left out
            // does not depend on rounding in the transform.
            if (Same(points, stride, triangles[3 * t], triangles[3 * t + 1]) ||
                Same(points, stride, triangles[3 * t + 1], triangles[3 * t + 2]) ||
                Same(points, stride, triangles[3 * t], triangles[3 * t + 2]))
                continue;
            Put(c, out);
            ++count_;
        }
    }
    std::uint64_t Count() const { return count_; }

private:
    static bool Same(const float* points, std::size_t stride, std::size_t a, std::size_t b) {
        const float* p = points + a * stride;
        const float* q = points + b * stride;
        return p[0] == q[0] && p[1] == q[1] && p[2] == q[2];
    }
    void Put(const std::array<float, 3>* (&c)[3], std::string& out) const {
        const auto& a = *c[0];
        const auto& b = *c[1];
        const auto& d = *c[2];
        const twVec3 n =
            Normalized(Cross(twVec3{double(b[0]) - a[0], double(b[1]) - a[1], double(b[2]) - a[2]},
                             twVec3{double(d[0]) - a[0], double(d[1]) - a[1], double(d[2]) - a[2]}));
        if (ascii_) {
            char line[256];
            const int length = std::snprintf(line, sizeof(line),
                                             " facet normal %.9g %.9g %.9g\n  outer loop\n", n.x, n.y, n.z);
            out.append(line, std::size_t(length));
            for (const auto* p : c) {
                const int size = std::snprintf(line, sizeof(line), "   vertex %.9g %.9g %.9g\n", (*p)[0],
                                               (*p)[1], (*p)[2]);
                out.append(line, std::size_t(size));
            }
            out += "  endloop\n endfacet\n";
            return;
        }
        // Twelve floats of four bytes (the normal, then three corners) plus a two-byte attribute
        // left at zero: 50 bytes a record.
        char record[50];
        char* at = record;
        for (double f : {n.x, n.y, n.z})
            PutFloat(at, float(f));
        for (const auto* p : c)
            for (float f : *p)
                PutFloat(at, f);
        *at++ = 0;
        *at++ = 0;
        out.append(record, sizeof(record));
    }

    const twRigidTransform& toWorld_;
    bool ascii_;
    std::vector<std::array<float, 3>> world_;
    std::uint64_t count_ = 0;
};

// Tiles built on several threads at a time, written in tile order: a batch of them is as much as
// is ever held.
constexpr std::size_t kTilesAtOnce = 64;

void Write(const twStock& stock, const twStlExportOptions& options) {
    if (options.path.empty())
        Fail(options.path, "no file name was given");
    // The file first: a path that cannot be written fails before the work of meshing.
    AtomicFile file(options.path);
    constexpr char kTitle[] = "binary STL of a simulated stock, millimetres";
    if (options.ascii) {
        const std::string begin = "solid stock\n";
        file.Write(begin.data(), begin.size());
    } else {
        // The count follows when every triangle is written.
        char header[84] = {};
        // 80 bytes of title padded with zeros, then four bytes for the count, which stay zero
        // until WriteAt patches offset 80; the title's terminating zero is not copied.
        std::memcpy(header, kTitle, sizeof(kTitle) - 1);
        file.Write(header, sizeof(header));
    }
    std::uint64_t triangles = 0;
    if (options.maxError > 0) {
        // Simplifying works on the whole surface; what it holds goes when the file is written.
        twSurfaceMesh surface = BuildClosedSurface(stock, options.maxError);
        Records records(options.toWorld, options.ascii);
        std::string buffer;
        // At most 65536 triangles a batch, so the buffer stays near 3.3 MB in binary instead of
        // holding the whole file.
        constexpr std::size_t kBatch = 65536;
        for (std::size_t t = 0; t < surface.triangles.size(); t += kBatch) {
            buffer.clear();
            const std::size_t n = std::min(kBatch, surface.triangles.size() - t);
            // The surface's points and triangles are read as flat float and index arrays, 3 floats
            // a point and 3 indices a triangle, starting at triangle t.
            records.Append(reinterpret_cast<const float*>(surface.points.data()), 3, surface.points.size(),
                           reinterpret_cast<const std::uint32_t*>(surface.triangles.data() + t), n, buffer);
            file.Write(buffer.data(), buffer.size());
        }
        triangles = records.Count();
    } else {
        // Tile by tile: the surface is never whole in memory.
        twExportTiles counter(stock);
        const std::size_t tiles = counter.Count();
        // One buffer and one count per slot of a batch. Slot k holds tile first + k, so the batch
        // is written in tile order whichever thread built it.
        std::vector<std::string> written(std::min(kTilesAtOnce, tiles));
        std::vector<std::uint64_t> counts(written.size());
        for (std::size_t first = 0; first < tiles; first += kTilesAtOnce) {
            const std::size_t n = std::min(kTilesAtOnce, tiles - first);
            // The factory runs once per thread, giving each thread its own mesher and scratch
            // tile; the returned closure keeps them alive through its shared_ptr copies.
            ForEachInParallel(n, [&] {
                auto builder = std::make_shared<twExportTiles>(stock);
                auto tile = std::make_shared<twSurfaceTile>();
                return [&, builder, tile](std::size_t k) {
                    builder->Build(first + k, *tile);
                    Records records(options.toWorld, options.ascii);
                    written[k].clear();
                    // Tile vertices carry six floats (position and normal), so the stride is 6.
                    records.Append(tile->vertices.data(), 6, tile->VertexCount(), tile->indices,
                                   tile->TriangleCount(), written[k]);
                    counts[k] = records.Count();
                };
            });
            // ForEachInParallel has joined its threads by now, so every slot of this batch is
            // filled before any is written.
            for (std::size_t k = 0; k < n; ++k) {
                file.Write(written[k].data(), written[k].size());
                triangles += counts[k];
            }
        }
    }
    if (options.ascii) {
        const std::string end = "endsolid stock\n";
        file.Write(end.data(), end.size());
    } else {
        // Binary STL counts in 32 bits; this failure comes before Commit.
        if (triangles > std::numeric_limits<std::uint32_t>::max())
            Fail(options.path, "the surface has more triangles than binary STL can count");
        char count[4];
        for (int k = 0; k < 4; ++k)
            count[k] = static_cast<char>(triangles >> (8 * k));
        file.WriteAt(80, count, sizeof(count));
    }
    // Reached only once the count is in place; an exception anywhere above skips this call.
    file.Commit();
}

} // namespace

void ExportStl(const twStock& stock, const twStlExportOptions& options) {
    Write(stock, options);

    // The meshes were built on threads whose heaps keep what they freed; the memory goes back now,
    // not when some later work happens to reuse it.
    ::malloc_trim(0);
}

} // namespace Vornal
