#pragma once

// Triangles laid out for OpenGL 1.1 client-side vertex arrays. Nothing here calls GL or holds a GL
// object: collisions and analysis work on the same triangles the drawing sends (render/twGLState.h),
// and the view makes a new context whenever it opens a document, which arrays in client memory survive.

#include "stock/twStockTypes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace cadcam {
template <class T>
class twTMesh;
}

namespace Vornal {

// Interleaved position and unit normal (six floats a vertex) with counter-clockwise triangles.
struct twDrawMesh {
    std::vector<float> vertices;
    std::vector<std::uint32_t> indices;

    std::size_t VertexCount() const { return vertices.size() / 6; }
    bool IsEmpty() const { return indices.empty(); }
    std::uint64_t MemoryBytes() const {
        return vertices.capacity() * sizeof(float) + indices.capacity() * sizeof(std::uint32_t);
    }
    std::uint32_t AddVertex(const twVec3& p, const twVec3& n);
    void AddTriangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        indices.insert(indices.end(), {a, b, c});
    }
    twBox3 Bounds() const;
};

// Each triangle of the mesh with its own face normal, in millimetres (an inch mesh is scaled).
// Triangles without area or with coordinates that are not finite are left out.
twDrawMesh MeshForDrawing(const cadcam::twTMesh<float>& mesh);

// Something that tells whether a mesh changed since a cache was filled from it: the arrays it
// shares, their sizes, its units and a sample of its points. The application scales chain meshes in
// place, which the sample notices.
struct twMeshSignature {
    const void* points = nullptr;
    const void* triangles = nullptr;
    std::size_t pointCount = 0;
    std::size_t triangleCount = 0;
    std::int32_t units = 0;
    std::uint64_t sample = 0;

    static twMeshSignature Of(const cadcam::twTMesh<float>& mesh);
    friend bool operator==(const twMeshSignature&, const twMeshSignature&) = default;
};

// A draw mesh kept for one source mesh and rebuilt when the signature says it changed.
class twCachedDrawMesh {
public:
    const twDrawMesh& Get(const cadcam::twTMesh<float>& mesh);
    void Clear() { *this = twCachedDrawMesh(); }
    std::uint64_t MemoryBytes() const { return mesh_.MemoryBytes(); }

private:
    bool valid_ = false;
    twMeshSignature signature_;
    twDrawMesh mesh_;
};

} // namespace Vornal
