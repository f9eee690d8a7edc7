#pragma once

#include "cadcam/tw3dGeometry.h"
#include "cadcam/twPoint.h"
#include "measures/twMeasurable.h"
#include "misc/twAutoPointer.h"
#include "misc/twString.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace cadcam {

// One triangle of an indexed mesh: three corner indices into the point array and a normal. The
// normal the mesh computes itself is (P1 - P0) x (P2 - P0), unnormalised.
template <class N>
struct twMeshTriangle {
    std::array<std::uint32_t, 3> indices{};
    N normal{};

    friend bool operator==(const twMeshTriangle&, const twMeshTriangle&) = default;
};

// Names the point, normal and triangle types of a mesh.
template <class T, class P, class N>
class twContainerMeshDefines {
public:
    using Coordinate = T;
    using Point = P;
    using Normal = N;
    using Triangle = twMeshTriangle<N>;
    using PointArray = std::vector<P>;
    using TriangleArray = std::vector<Triangle>;
    using SharedPoints = misc::twAutoPointer<PointArray>;
    using SharedTriangles = misc::twAutoPointer<TriangleArray>;
};

// The data part of a mesh, as another mesh takes it over.
template <class T, class P, class N>
struct twContainerMeshData {
    misc::twAutoPointer<typename twContainerMeshDefines<T, P, N>::TriangleArray> triangles;
    misc::twAutoPointer<typename twContainerMeshDefines<T, P, N>::PointArray> points;
    T precision{};
};

// Indexed triangle mesh with units. The point and triangle arrays are shared pointers: SetData
// shares arrays with their giver, and every operation that writes detaches an array that someone
// else still holds before writing, so a write never shows in another mesh.
template <class T, class P, class N>
class twContainerMesh : public measures::twMeasurable, public twContainerMeshDefines<T, P, N> {
public:
    using Defines = twContainerMeshDefines<T, P, N>;
    using typename Defines::Point;
    using typename Defines::PointArray;
    using typename Defines::SharedPoints;
    using typename Defines::SharedTriangles;
    using typename Defines::Triangle;
    using typename Defines::TriangleArray;
    using MeshData = twContainerMeshData<T, P, N>;

    twContainerMesh(std::int32_t units, T precision);
    // Copies the arrays (no sharing).
    twContainerMesh(const twContainerMesh& other);
    twContainerMesh& operator=(const twContainerMesh& other);
    ~twContainerMesh() override;

    // Multiplies every coordinate by the factor rounded to single precision; normals unchanged.
    void Scale(std::int32_t newUnits, const double& factor) override;
    // Joins the other mesh's points with this mesh's in one linear walk, merging points that meet
    // side by side within the precision. Throws 3512 on different units, 3515 on different precisions.
    virtual void Merge(const twContainerMesh& other);
    // Adds the other mesh's points and triangles unmerged, recomputing the added normals.
    virtual void Append(const twContainerMesh& other);
    // Shares the two arrays from now on. Corner indices are checked first.
    virtual void SetData(SharedPoints points, SharedTriangles triangles);
    // Rebuilds this mesh from the source with the points that lie within the merge distance of
    // each other joined, sorted by the tolerant order. The source is not changed.
    virtual void SetDataMergingPoints(const MeshData& source);

    virtual typename PointArray::const_iterator PointsBegin() const;
    virtual typename PointArray::iterator PointsBegin();
    virtual typename PointArray::const_iterator PointsEnd() const;
    virtual typename PointArray::iterator PointsEnd();

    // Moves one point; with updateNormals every triangle using it gets its normal recomputed.
    virtual void SetPoint(std::size_t index, const Point& point, bool updateNormals);
    virtual void SetPoint(std::size_t index, T x, T y, T z, bool updateNormals);
    // Empties both arrays; units and precision stay.
    virtual void Clear();

    virtual PointArray& GetPoints();
    virtual const PointArray& GetPoints() const;
    virtual TriangleArray& GetTriangles();
    virtual const TriangleArray& GetTriangles() const;

    std::size_t GetTriangleCount() const { return triangles_->size(); }
    std::size_t GetPointCount() const { return points_->size(); }
    // Every index is checked (misc::twIdxRangeException<std::size_t>).
    const Point& GetTrianglePoint(std::size_t triangle, int corner) const;
    void ComputeTriangleNormal(std::size_t triangle);
    void ComputeNormals();

    T GetPrecision() const { return precision_; }
    void SetPrecision(T precision) { precision_ = precision; }
    // The shared arrays themselves, for handing to another mesh.
    const SharedPoints& GetSharedPoints() const { return points_; }
    const SharedTriangles& GetSharedTriangles() const { return triangles_; }
    MeshData GetData() const { return MeshData{triangles_, points_, precision_}; }

    // x, then y, then z: the first axis on which the points differ by more than the precision
    // decides; points within the precision on all axes are equal.
    static bool LessWithinPrecision(const Point& p, const Point& q, T precision);

private:
    void CopyFrom(const twContainerMesh& other);
    void CheckCompatible(const twContainerMesh& other) const;
    void DetachPoints();
    void DetachTriangles();

    SharedTriangles triangles_;
    SharedPoints points_;
    T precision_;
};

// A mesh as a 3d object, with a cached box of the corners its triangles use.
template <class T>
class twTMesh : public twContainerMesh<T, twTPoint3d<T>, twTPoint3d<T>>, public tw3dObject<T> {
public:
    using Container = twContainerMesh<T, twTPoint3d<T>, twTPoint3d<T>>;
    using typename Container::MeshData;
    using typename Container::Point;
    using typename Container::PointArray;
    using typename Container::SharedPoints;
    using typename Container::SharedTriangles;
    using typename Container::TriangleArray;

    // Precision 1e-6 for float meshes and 1e-12 for double meshes.
    explicit twTMesh(std::int32_t units);
    twTMesh(const twTMesh& other) = default;
    twTMesh& operator=(const twTMesh& other) = default;

    // A new millimetre mesh in target, then the STL file at path read into it with normals computed
    // from the corners, coincident corners merged when mergeVertices is set. The reader's failures
    // pass through; target then already holds the new, possibly empty, mesh.
    static void CreateShared(misc::twAutoPointer<twTMesh>& target, const misc::twstring& path,
                             bool mergeVertices);

    void Scale(std::int32_t newUnits, const double& factor) override;
    void Merge(const Container& other) override;
    void Append(const Container& other) override;
    void SetData(SharedPoints points, SharedTriangles triangles) override;
    void SetDataMergingPoints(const MeshData& source) override;
    using Container::PointsBegin;
    using Container::PointsEnd;
    typename PointArray::iterator PointsBegin() override;
    typename PointArray::iterator PointsEnd() override;
    void SetPoint(std::size_t index, const Point& point, bool updateNormals) override;
    void SetPoint(std::size_t index, T x, T y, T z, bool updateNormals) override;
    void Clear() override;
    using Container::GetPoints;
    using Container::GetTriangles;
    PointArray& GetPoints() override;
    TriangleArray& GetTriangles() override;

    void Accept(tw3dObjectVisitor<T>& visitor) override { visitor.Visit(*this); }
    void Accept(tw3dObjectVisitor<T>& visitor) const override { visitor.Visit(*this); }
    // The box of every corner of every triangle; points no triangle uses do not count.
    const tw3dBoundingBox<T>& GetBoundingBox() const override;
    // Stores the box as current, for a reader that tracked the extent itself.
    void SetBoundingBox(const tw3dBoundingBox<T>& box);

private:
    mutable tw3dBoundingBox<T> box_;
    mutable bool boxStale_ = true;
};

extern template class twContainerMesh<float, twTPoint3d<float>, twTPoint3d<float>>;
extern template class twContainerMesh<double, twTPoint3d<double>, twTPoint3d<double>>;
extern template class twTMesh<float>;
extern template class twTMesh<double>;

} // namespace cadcam
