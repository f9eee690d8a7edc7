// The STL reader over arbitrary file contents, binary or ASCII as the reader decides, into a float
// mesh with merged points and a double mesh as read. A mesh that is read must index only its points.
#include "twFuzzSupport.h"

#include "cadcam/twMesh.h"
#include "cadcam/twSTLReader.h"
#include "misc/twException.h"

#include <cstddef>
#include <cstdint>

namespace {

template <class T>
void Read(const misc::twstring& path, bool useFileNormals, bool mergeVertices) {
    cadcam::twTMesh<T> mesh(1);
    try {
        cadcam::ReadSTLFile<T>(path, mesh, useFileNormals, mergeVertices);
    } catch (const misc::twException&) {
        return;
    }
    const std::size_t points = mesh.GetPointCount();
    for (const auto& triangle : mesh.GetTriangles())
        for (std::uint32_t index : triangle.indices)
            fuzz::Check(index < points, "a triangle indexes a point the mesh does not have");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fuzz::ScratchFile scratch(".stl");
    const misc::twstring path = scratch.Write(data, size);
    Read<float>(path, false, true);
    Read<double>(path, true, false);
    return 0;
}
