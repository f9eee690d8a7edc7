// The STL reader over arbitrary file contents, binary or ASCII as the reader decides. The first byte
// picks the precision and the two flags (file normals, merged points), so that each input is read
// once; the rest is the file. A mesh that is read must index only its points, and hold no corner
// that is not finite.
#include "twFuzzSupport.h"

#include "cadcam/twMesh.h"
#include "cadcam/twSTLReader.h"
#include "misc/twException.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {

template <class T>
void Read(const misc::twstring& path, bool useFileNormals, bool mergeVertices) {
    cadcam::twTMesh<T> mesh(1);
    try {
        cadcam::ReadSTLFile<T>(path, mesh, useFileNormals, mergeVertices);
    } catch (const misc::twException&) {
        fuzz::Check(mesh.GetTriangleCount() == 0, "a refused file changed the mesh");
        return;
    }
    const cadcam::twTMesh<T>& read = mesh;
    const std::size_t points = read.GetPointCount();
    for (const auto& triangle : read.GetTriangles())
        for (std::uint32_t index : triangle.indices)
            fuzz::Check(index < points, "a triangle indexes a point the mesh does not have");
    for (const auto& p : read.GetPoints())
        fuzz::Check(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z), "a corner is not finite");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fuzz::ScratchFile scratch(".stl");
    if (size == 0)
        return 0;
    const unsigned selector = data[0];
    const misc::twstring path = scratch.Write(data + 1, size - 1);
    const bool useFileNormals = selector & 1;
    const bool mergeVertices = selector & 2;
    if (selector & 4)
        Read<double>(path, useFileNormals, mergeVertices);
    else
        Read<float>(path, useFileNormals, mergeVertices);
    return 0;
}
