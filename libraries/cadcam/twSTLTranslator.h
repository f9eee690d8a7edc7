#pragma once

// Turns the triangles an STL reader takes from a file into the point and triangle vectors of a mesh:
// decides the facet normal, refuses coordinates at infinity, drops degenerate triangles, optionally
// merges corners within the mesh's precision, and hands both vectors to the mesh at the very end,
// so that a read that fails leaves the mesh as it was.

#include "cadcam/twMesh.h"
#include "cadcam/twNumericConstants.h"
#include "cadcam/twPoint.h"
#include "cadcam/twSTLVertexTree.h"
#include "misc/twAutoPointer.h"
#include "misc/twException.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <type_traits>
#include <vector>

namespace cadcam {

template <class T>
struct twSTLLimits;

template <>
struct twSTLLimits<float> {
    static constexpr float coordinateLimit = kFloatCoordinateLimit;
    static constexpr float smallestSignificant = kSmallestSignificantFloat;
    static constexpr float zeroFileNormal = 1e-6f;
};

template <>
struct twSTLLimits<double> {
    static constexpr double coordinateLimit = kDoubleCoordinateLimit;
    static constexpr double smallestSignificant = kSmallestSignificantDouble;
    static constexpr double zeroFileNormal = 1e-12;
};

// Code and text of the error for a coordinate at infinity.
inline constexpr int kSTLInfinityErrorCode = 3514;
inline constexpr const wchar_t* kSTLInfinityErrorText =
    L"Operation failed because meshes have infinity points";

// Asks the system to back a large block that is about to be filled with large pages: a mesh of
// millions of triangles otherwise spends much of its read in page faults. Only a hint.
void AdviseLargeBlock(void* data, std::size_t bytes);

template <class T, class Point, class Normal>
class twTSTLTranslator {
public:
    using Mesh = twContainerMesh<T, Point, Normal>;
    using Triangle = typename Mesh::Triangle;
    using PointVector = std::vector<Point>;
    using TriangleVector = std::vector<Triangle>;

    // The current triangle, stored by the reader before each AddTriangle.
    Normal normal{};
    Point corner1{};
    Point corner2{};
    Point corner3{};

    // Before the first triangle: tolerances from the mesh's precision and output vectors with room for
    // triangleCount triangles. The room is reserved, not filled: memory that no kept triangle
    // needs is never written.
    void Setup(const Mesh& mesh, std::size_t triangleCount) {
        const T precision = mesh.GetPrecision();
        for (int axis = 0; axis < 3; ++axis) {
            mergeTolerance_[axis] = precision;
            dropTolerance_[axis] = precision;
        }
        // Corner indices are 32 bits wide.
        if (triangleCount > std::numeric_limits<std::uint32_t>::max() / 3)
            throw misc::twException(0, L"Too many triangles in .stl file for one mesh");
        points_ = misc::twAutoPointer<PointVector>(new PointVector);
        triangles_ = misc::twAutoPointer<TriangleVector>(new TriangleVector);
        points_->reserve(3 * triangleCount);
        triangles_->reserve(triangleCount);
        AdviseLargeBlock(points_->data(), points_->capacity() * sizeof(Point));
        AdviseLargeBlock(triangles_->data(), triangles_->capacity() * sizeof(Triangle));
        pointVector_ = points_.Get();
        triangleVector_ = triangles_.Get();
        nextIndex_ = 0;
    }

    // Applies the normal rule, the infinity check and the drop rules to the current triangle and
    // writes it when it is kept.
    template <bool useFileNormals>
    void AddTriangle() {
        using Limits = twSTLLimits<T>;
        Normal n;
        if constexpr (useFileNormals) {
            n = normal;
            // A file normal that is zero, or not a finite vector, is no direction: compute one.
            const bool zero = std::abs(n.x) <= Limits::zeroFileNormal &&
                              std::abs(n.y) <= Limits::zeroFileNormal &&
                              std::abs(n.z) <= Limits::zeroFileNormal;
            if (zero || !std::isfinite(n.x) || !std::isfinite(n.y) || !std::isfinite(n.z))
                n = CrossNormal();
        } else {
            n = CrossNormal();
        }
        if (!IsFinite(corner1) || !IsFinite(corner2) || !IsFinite(corner3))
            throw misc::twException(kSTLInfinityErrorCode, kSTLInfinityErrorText);
        if (Coincide(corner1, corner2) || Coincide(corner2, corner3) || Coincide(corner3, corner1))
            return;
        if (std::abs(n.x) < Limits::smallestSignificant && std::abs(n.y) < Limits::smallestSignificant &&
            std::abs(n.z) < Limits::smallestSignificant)
            return;
        if (triangleVector_->size() == triangleVector_->capacity())
            throw misc::twException(0, L"More triangles than announced were passed to the STL translator");
        const std::uint32_t k = nextIndex_;
        pointVector_->push_back(corner1);
        pointVector_->push_back(corner2);
        pointVector_->push_back(corner3);
        Triangle& t = triangleVector_->emplace_back();
        t.indices[0] = k;
        t.indices[1] = k + 1;
        t.indices[2] = k + 2;
        t.normal = n;
        nextIndex_ = k + 3;
    }

    // Trims the vectors to what was kept, merges equal corners when asked, and hands both vectors
    // to the mesh, which shares them from then on.
    void FinishMesh(Mesh& mesh, bool mergeVertices) {
        points_->resize(nextIndex_);
        triangles_->resize(nextIndex_ / 3);
        if (mergeVertices)
            MergeVertices();
        mesh.SetData(points_, triangles_);
    }

    std::uint32_t GetNextIndex() const { return nextIndex_; }
    const T* GetMergeTolerance() const { return mergeTolerance_; }

private:
    Normal CrossNormal() const {
        const Point a = corner3 - corner2;
        const Point b = corner1 - corner2;
        return Normal{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }

    // Above the coordinate limit, negative infinity and NaN are all refused.
    static bool IsFinite(const Point& p) {
        constexpr T limit = twSTLLimits<T>::coordinateLimit;
        constexpr T lowest = -std::numeric_limits<T>::infinity();
        return p.x <= limit && p.y <= limit && p.z <= limit && p.x != lowest && p.y != lowest &&
               p.z != lowest;
    }

    bool Coincide(const Point& a, const Point& b) const {
        return std::abs(a.x - b.x) < dropTolerance_[0] && std::abs(a.y - b.y) < dropTolerance_[1] &&
               std::abs(a.z - b.z) < dropTolerance_[2];
    }

    // Every corner, triangle by triangle, goes into the tolerance tree; the first point of each
    // group of equivalent corners is kept, in the order of first use.
    void MergeVertices() {
        using Node = twSTLVertexNode<Point>;
        static_assert(std::is_trivially_destructible_v<Node>);
        const PointVector& oldPoints = *points_;
        const std::size_t count = oldPoints.size();
        // All nodes come from one block, freed at once. A corner that finds its equivalent leaves its
        // node unlinked, so the next corner takes the same one: only as many nodes as unique points
        // are ever touched, which matters for meshes of millions of corners.
        std::allocator<Node> allocator;
        const std::unique_ptr<Node[], BlockDeleter<Node>> block(
            count == 0 ? nullptr : allocator.allocate(count), BlockDeleter<Node>{count});
        if (count > twSTLVertexSet<T, Point>::kMaxNodes)
            throw misc::twException(0, L"Too many points in .stl file to merge");
        AdviseLargeBlock(block.get(), count * sizeof(Node));
        misc::twAutoPointer<PointVector> merged(new PointVector);
        merged->reserve(count / 3);
        twSTLVertexSet<T, Point> set(mergeTolerance_, block.get());
        std::uint32_t unique = 0;
        for (Triangle& t : *triangles_) {
            for (int corner = 0; corner < 3; ++corner) {
                Node* node = std::construct_at(block.get() + unique);
                node->point = oldPoints[t.indices[corner]];
                node->index = unique;
                const auto [found, inserted] = InsertUniquePoint(set, node);
                if (inserted) {
                    merged->push_back(node->point);
                    ++unique;
                }
                t.indices[corner] = found->index;
            }
        }
        set.Clear();
        points_ = merged;
    }

    // Frees a node block as raw storage (the nodes are trivially destructible).
    template <class Node>
    struct BlockDeleter {
        std::size_t count = 0;
        void operator()(Node* nodes) const {
            if (nodes != nullptr)
                std::allocator<Node>().deallocate(nodes, count);
        }
    };

    T mergeTolerance_[3] = {};
    T dropTolerance_[3] = {};
    // Released triangles first, then points.
    misc::twAutoPointer<PointVector> points_;
    misc::twAutoPointer<TriangleVector> triangles_;
    // The vectors behind the two shared pointers, for the per-triangle path.
    PointVector* pointVector_ = nullptr;
    TriangleVector* triangleVector_ = nullptr;
    std::uint32_t nextIndex_ = 0;
};

} // namespace cadcam
