/*
 * Stores triangle meshes as a point array and a triangle array of 32-bit corner indices plus a
 * normal, each held through a shared pointer with copy-on-write; copying a mesh deep-copies both.
 * Merge joins two meshes' points in one ordered walk, Append concatenates them with shifted
 * indices, and SetDataMergingPoints sorts points with a tolerant order and collapses near-equal
 * ones. twTMesh wraps each mutator to mark its cached bounding box stale and rebuilds the box on
 * the next read.
 */
#include "cadcam/twMesh.h"

#include "cadcam/twSTLReader.h"
#include "misc/twException.h"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace cadcam {

namespace {

[[noreturn]] void ThrowIndex(std::size_t count, std::size_t index) {
    throw misc::twIdxRangeException<std::size_t>(count - 1, index);
}

// Corner indices are 32-bit: a mesh can hold no more points than they address.
void CheckPointCapacity(std::size_t count) {
    // At most 2^32 points fit, indices 0 to 2^32 - 1; e.g. 2^32 passes and 2^32 + 1 throws.
    if (count > std::size_t{std::numeric_limits<std::uint32_t>::max()} + 1)
        throw std::length_error("vector<T> too long");
}

template <class Triangles>
void CheckCorners(const Triangles& triangles, std::size_t pointCount) {
    // Each corner of each triangle must index an existing point; the first one out of range throws
    // before anything reads through it.
    for (const auto& triangle : triangles)
        for (std::uint32_t index : triangle.indices)
            if (index >= pointCount)
                ThrowIndex(pointCount, index);
}

// Merge sort over indices. The tolerant order is not a strict weak order (it is not transitive on
// near-equal points), which the standard sorts are entitled to punish by reading out of bounds;
// this one only ever compares inside its ranges, so any comparator gives some permutation.
template <class Less>
void SortIndices(std::vector<std::uint32_t>& order, Less less) {
    // Bottom-up: each pass merges runs of width into runs of 2 * width in buffer, which receives
    // every position, then swaps it in; e.g. 5 indices take passes of width 1, 2 and 4. On a tie
    // the left run goes first, so the sort is stable.
    std::vector<std::uint32_t> buffer(order.size());
    const std::size_t n = order.size();
    for (std::size_t width = 1; width < n; width *= 2) {
        for (std::size_t left = 0; left < n; left += 2 * width) {
            const std::size_t mid = std::min(left + width, n);
            const std::size_t right = std::min(left + 2 * width, n);
            std::size_t i = left;
            std::size_t j = mid;
            std::size_t k = left;
            while (i < mid && j < right)
                buffer[k++] = less(order[j], order[i]) ? order[j++] : order[i++];
            while (i < mid)
                buffer[k++] = order[i++];
            while (j < right)
                buffer[k++] = order[j++];
        }
        order.swap(buffer);
    }
}

template <class T>
constexpr T PrecisionMismatch() {
    return std::is_same_v<T, float> ? T(1e-6f) : T(1e-12);
}

// Distance within which SetDataMergingPoints joins coordinates, whatever the precision.
template <class T>
constexpr double MergeDistance() {
    return std::is_same_v<T, float> ? static_cast<double>(1e-6f) : 1e-12;
}

} // namespace

// ---- twContainerMesh

template <class T, class P, class N>
twContainerMesh<T, P, N>::twContainerMesh(std::int32_t units, T precision)
    : measures::twMeasurable(units), triangles_(new TriangleArray), points_(new PointArray),
      precision_(precision) {}

// Deep copy: the new mesh owns fresh arrays and never shares them with other.
template <class T, class P, class N>
twContainerMesh<T, P, N>::twContainerMesh(const twContainerMesh& other)
    : measures::twMeasurable(other), triangles_(new TriangleArray(*other.triangles_)),
      points_(new PointArray(*other.points_)), precision_(other.precision_) {}

template <class T, class P, class N>
twContainerMesh<T, P, N>& twContainerMesh<T, P, N>::operator=(const twContainerMesh& other) {
    // Both copies are made before anything is assigned, so a failed allocation leaves this mesh
    // unchanged; self-assignment is skipped.
    if (this != &other) {
        SharedTriangles triangles(new TriangleArray(*other.triangles_));
        SharedPoints points(new PointArray(*other.points_));
        measures::twMeasurable::operator=(other);
        triangles_ = std::move(triangles);
        points_ = std::move(points);
        precision_ = other.precision_;
    }
    return *this;
}

template <class T, class P, class N>
twContainerMesh<T, P, N>::~twContainerMesh() {
    points_.Reset();
    triangles_.Reset();
}

template <class T, class P, class N>
void twContainerMesh<T, P, N>::DetachPoints() {
    // Copy-on-write: with another holder, the array is swapped for a private copy so writes never
    // reach that holder; a sole holder keeps its array.
    if (points_.UseCount() > 1)
        points_ = SharedPoints(new PointArray(*points_));
}

template <class T, class P, class N>
void twContainerMesh<T, P, N>::DetachTriangles() {
    if (triangles_.UseCount() > 1)
        triangles_ = SharedTriangles(new TriangleArray(*triangles_));
}

template <class T, class P, class N>
bool twContainerMesh<T, P, N>::LessWithinPrecision(const Point& p, const Point& q, T precision) {
    const T pc[3] = {p.x, p.y, p.z};
    const T qc[3] = {q.x, q.y, q.z};
    // Lexicographic on x, y, z, where coordinates within precision count as equal and the next one
    // decides; e.g. with precision 0.1, (1.0, 5, 0) and (1.05, 2, 0) tie on x and y makes the
    // second lesser. Not transitive: x = 0, 0.08 and 0.16 tie as neighbours, yet 0 < 0.16.
    for (int k = 0; k < 3; ++k) {
        const T difference = pc[k] - qc[k];
        if (std::fabs(difference) > precision)
            return pc[k] < qc[k];
    }
    return false;
}

template <class T, class P, class N>
void twContainerMesh<T, P, N>::Scale(std::int32_t, const double& factor) {
    // Detaches first so a holder sharing the array keeps its coordinates; triangle normals are not
    // recomputed here.
    DetachPoints();
    const T f = static_cast<T>(static_cast<float>(factor));
    for (Point& p : *points_) {
        p.x *= f;
        p.y *= f;
        p.z *= f;
    }
}

template <class T, class P, class N>
void twContainerMesh<T, P, N>::CheckCompatible(const twContainerMesh& other) const {
    if (GetUnits() != other.GetUnits())
        throw misc::twException(3512, L"Could not merge two meshes with different units type", nullptr);
    const T difference = precision_ - other.precision_;
    if (std::fabs(difference) > PrecisionMismatch<T>())
        throw misc::twException(
            3515, L"Could not merge two meshes with different point coordinates precision", nullptr);
}

template <class T, class P, class N>
void twContainerMesh<T, P, N>::CopyFrom(const twContainerMesh& other) {
    if (&other == this)
        return;
    measures::CheckUnits(other.GetUnits());
    // Arrays someone else holds are replaced, not overwritten.
    if (points_.UseCount() > 1)
        points_ = SharedPoints(new PointArray);
    if (triangles_.UseCount() > 1)
        triangles_ = SharedTriangles(new TriangleArray);
    *points_ = *other.points_;
    *triangles_ = *other.triangles_;
    ChangeUnits(other.GetUnits(), true);
    precision_ = other.precision_;
}

template <class T, class P, class N>
void twContainerMesh<T, P, N>::Merge(const twContainerMesh& other) {
    CheckCompatible(other);
    // An empty mesh simply becomes a copy of the other; the other's points are not merged among
    // themselves.
    if (points_->empty()) {
        CopyFrom(other);
        return;
    }
    // Merging a mesh with itself reads the arrays that are about to be rebuilt: take them apart first.
    const SharedPoints otherPoints = other.points_;
    const SharedTriangles otherTriangles = other.triangles_;
    const PointArray& b = *otherPoints;
    const TriangleArray& bTriangles = *otherTriangles;
    // Both triangle sets are checked because the maps below are indexed by their corners; the
    // capacity check uses the sum, the most the merged array can hold.
    CheckCorners(*triangles_, points_->size());
    CheckCorners(bTriangles, b.size());
    CheckPointCapacity(points_->size() + b.size());

    // The walk only numbers the points; the arrays are then written once at their exact sizes.
    const PointArray& a = *points_;
    std::vector<std::uint32_t> mapA(a.size());
    std::vector<std::uint32_t> mapB(b.size());
    const T e = precision_;
    std::uint32_t next = 0;
    std::size_t i = 0;
    std::size_t j = 0;
    // A sorted merge: points that tie under the tolerant order share one new number, and every
    // match is found only when both arrays are in that order, as SetDataMergingPoints leaves them.
    // E.g. a = (0,0,0), (1,0,0) and b = (1,0,0), (2,0,0) give mapA = 0, 1, mapB = 1, 2 and three
    // points.
    while (i < a.size() && j < b.size()) {
        if (LessWithinPrecision(a[i], b[j], e)) {
            mapA[i++] = next++;
        } else if (LessWithinPrecision(b[j], a[i], e)) {
            mapB[j++] = next++;
        } else {
            mapA[i++] = next;
            mapB[j++] = next++;
        }
    }
    for (; i < a.size(); ++i)
        mapA[i] = next++;
    for (; j < b.size(); ++j)
        mapB[j] = next++;

    // New arrays: nobody who shared the old ones sees the change. Where two points became one, this
    // mesh's coordinates are written last and win.
    SharedPoints merged(new PointArray(next));
    for (std::size_t k = 0; k < b.size(); ++k)
        (*merged)[mapB[k]] = b[k];
    for (std::size_t k = 0; k < a.size(); ++k)
        (*merged)[mapA[k]] = a[k];

    SharedTriangles triangles(new TriangleArray);
    triangles->reserve(triangles_->size() + bTriangles.size());
    // This mesh's triangles come first, then the other's, each copied with its normal and only its
    // indices renamed.
    for (Triangle t : *triangles_) {
        for (std::uint32_t& index : t.indices)
            index = mapA[index];
        triangles->push_back(t);
    }
    for (Triangle t : bTriangles) {
        for (std::uint32_t& index : t.indices)
            index = mapB[index];
        triangles->push_back(t);
    }

    // The arrays are replaced only here, after all allocation, so a throw above leaves this mesh
    // as it was.
    points_ = std::move(merged);
    triangles_ = std::move(triangles);
}

template <class T, class P, class N>
void twContainerMesh<T, P, N>::Append(const twContainerMesh& other) {
    CheckCompatible(other);
    if (other.points_->empty())
        return;
    // An empty mesh copies the other and then recomputes every triangle normal.
    if (points_->empty()) {
        CopyFrom(other);
        ComputeNormals();
        return;
    }
    // Appending a mesh to itself: keep the source apart from the arrays being extended.
    const PointArray b = *other.points_;
    const TriangleArray bTriangles = *other.triangles_;
    // Only the appended triangles are checked; this mesh's own are taken as they are.
    CheckCorners(bTriangles, b.size());
    const std::size_t n = points_->size();
    CheckPointCapacity(n + b.size());

    // Detached before reserving and inserting, so another holder of the old arrays sees no change.
    DetachPoints();
    DetachTriangles();
    points_->reserve(n + b.size());
    triangles_->reserve(triangles_->size() + bTriangles.size());
    points_->insert(points_->end(), b.begin(), b.end());
    for (Triangle t : bTriangles) {
        for (std::uint32_t& index : t.indices)
            index += static_cast<std::uint32_t>(n);
        triangles_->push_back(t);
        ComputeTriangleNormal(triangles_->size() - 1);
    }
}

template <class T, class P, class N>
void twContainerMesh<T, P, N>::SetData(SharedPoints points, SharedTriangles triangles) {
    // After the corner check both arrays are taken over, shared with the caller; normals and
    // precision are left unchanged.
    if (points.IsNull() || triangles.IsNull())
        misc::ThrowNullPointerException();
    CheckCorners(*triangles, points->size());
    points_ = std::move(points);
    triangles_ = std::move(triangles);
}

template <class T, class P, class N>
void twContainerMesh<T, P, N>::SetDataMergingPoints(const MeshData& source) {
    // Held for the whole call, so that a source that is this mesh's own data stays alive.
    const SharedPoints sourcePointsHolder = source.points;
    const SharedTriangles sourceTrianglesHolder = source.triangles;
    const PointArray& sourcePoints = *sourcePointsHolder;
    const TriangleArray& sourceTriangles = *sourceTrianglesHolder;
    // An empty point set returns at once, leaving the mesh, its triangles and its precision
    // unchanged.
    if (sourcePoints.empty())
        return;
    CheckCorners(sourceTriangles, sourcePoints.size());
    CheckPointCapacity(sourcePoints.size());

    const T precision = source.precision;
    std::vector<std::uint32_t> order(sourcePoints.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<std::uint32_t>(i);
    // The sort uses the source's precision; joining below uses MergeDistance instead.
    SortIndices(order, [&](std::uint32_t a, std::uint32_t b) {
        return LessWithinPrecision(sourcePoints[a], sourcePoints[b], precision);
    });

    const double distance = MergeDistance<T>();
    std::vector<std::uint32_t> newIndex(sourcePoints.size());
    SharedPoints points(new PointArray);
    const Point* representative = nullptr;
    for (std::uint32_t index : order) {
        const Point& p = sourcePoints[index];
        // Each point is compared with the first point of its run, not the previous one, so a chain
        // of close points cannot drift; e.g. with distance 1e-12 and a run starting at x = 0, x =
        // 0.6e-12 joins and x = 1.2e-12 starts a new point.
        const bool joins =
            representative != nullptr &&
            std::fabs(static_cast<double>(p.x) - static_cast<double>(representative->x)) <= distance &&
            std::fabs(static_cast<double>(p.y) - static_cast<double>(representative->y)) <= distance &&
            std::fabs(static_cast<double>(p.z) - static_cast<double>(representative->z)) <= distance;
        if (!joins) {
            // Points into the source array, which is never resized here, rather than into points,
            // whose push_back can reallocate.
            representative = &p;
            points->push_back(p);
        }
        newIndex[index] = static_cast<std::uint32_t>(points->size() - 1);
    }

    SharedTriangles triangles(new TriangleArray(sourceTriangles));
    for (Triangle& t : *triangles)
        for (std::uint32_t& index : t.indices)
            index = newIndex[index];

    // Precision and both arrays change together at the end, so a throw above leaves the mesh
    // unchanged.
    precision_ = precision;
    points_ = std::move(points);
    triangles_ = std::move(triangles);
}

template <class T, class P, class N>
typename twContainerMesh<T, P, N>::PointArray::const_iterator twContainerMesh<T, P, N>::PointsBegin() const {
    return points_->cbegin();
}

template <class T, class P, class N>
typename twContainerMesh<T, P, N>::PointArray::iterator twContainerMesh<T, P, N>::PointsBegin() {
    // A writable iterator detaches first. Take begin and end back to back: if the array gains
    // another holder in between, the second call detaches again and the pair refers to different
    // arrays.
    DetachPoints();
    return points_->begin();
}

template <class T, class P, class N>
typename twContainerMesh<T, P, N>::PointArray::const_iterator twContainerMesh<T, P, N>::PointsEnd() const {
    return points_->cend();
}

template <class T, class P, class N>
typename twContainerMesh<T, P, N>::PointArray::iterator twContainerMesh<T, P, N>::PointsEnd() {
    DetachPoints();
    return points_->end();
}

template <class T, class P, class N>
void twContainerMesh<T, P, N>::SetPoint(std::size_t index, const Point& point, bool updateNormals) {
    // With updateNormals the corners are checked before the point is written, so a bad triangle
    // throws with nothing changed.
    if (index >= points_->size())
        ThrowIndex(points_->size(), index);
    if (updateNormals)
        CheckCorners(*triangles_, points_->size());
    DetachPoints();
    (*points_)[index] = point;
    if (!updateNormals)
        return;
    // Every triangle is scanned and each one using the point gets a new normal; without
    // updateNormals those normals are left as they were.
    for (std::size_t t = 0; t < triangles_->size(); ++t) {
        const auto& indices = (*triangles_)[t].indices;
        if (indices[0] == index || indices[1] == index || indices[2] == index)
            ComputeTriangleNormal(t);
    }
}

template <class T, class P, class N>
void twContainerMesh<T, P, N>::SetPoint(std::size_t index, T x, T y, T z, bool updateNormals) {
    SetPoint(index, Point(x, y, z), updateNormals);
}

template <class T, class P, class N>
void twContainerMesh<T, P, N>::Clear() {
    // A shared array is dropped for a new empty one so other holders keep their data; a sole
    // holder is cleared in place. Units and precision stay.
    if (points_.UseCount() > 1)
        points_ = SharedPoints(new PointArray);
    else
        points_->clear();
    if (triangles_.UseCount() > 1)
        triangles_ = SharedTriangles(new TriangleArray);
    else
        triangles_->clear();
}

template <class T, class P, class N>
typename twContainerMesh<T, P, N>::PointArray& twContainerMesh<T, P, N>::GetPoints() {
    DetachPoints();
    return *points_;
}

template <class T, class P, class N>
const typename twContainerMesh<T, P, N>::PointArray& twContainerMesh<T, P, N>::GetPoints() const {
    return *points_;
}

template <class T, class P, class N>
typename twContainerMesh<T, P, N>::TriangleArray& twContainerMesh<T, P, N>::GetTriangles() {
    DetachTriangles();
    return *triangles_;
}

template <class T, class P, class N>
const typename twContainerMesh<T, P, N>::TriangleArray& twContainerMesh<T, P, N>::GetTriangles() const {
    return *triangles_;
}

template <class T, class P, class N>
const typename twContainerMesh<T, P, N>::Point&
twContainerMesh<T, P, N>::GetTrianglePoint(std::size_t triangle, int corner) const {
    const TriangleArray& triangles = *triangles_;
    if (triangle >= triangles.size())
        ThrowIndex(triangles.size(), triangle);
    // Triangle, corner and point index are each range-checked, so a corrupt triangle throws
    // instead of reading past the points.
    if (corner < 0 || corner > 2)
        throw misc::twIdxRangeException<std::size_t>(2, static_cast<std::size_t>(corner));
    const std::uint32_t index = triangles[triangle].indices[static_cast<std::size_t>(corner)];
    const PointArray& points = *points_;
    if (index >= points.size())
        ThrowIndex(points.size(), index);
    return points[index];
}

template <class T, class P, class N>
void twContainerMesh<T, P, N>::ComputeTriangleNormal(std::size_t triangle) {
    const Point p0 = GetTrianglePoint(triangle, 0);
    const Point p1 = GetTrianglePoint(triangle, 1);
    const Point p2 = GetTrianglePoint(triangle, 2);
    // Corners are copied and checked before the triangle array may be replaced. The normal is the
    // unnormalized edge cross product: twice the area long, oriented by corner order; e.g.
    // (0,0,0), (1,0,0), (0,1,0) give (0, 0, 1).
    DetachTriangles();
    (*triangles_)[triangle].normal = Cross(p1 - p0, p2 - p0);
}

template <class T, class P, class N>
void twContainerMesh<T, P, N>::ComputeNormals() {
    for (std::size_t t = 0; t < triangles_->size(); ++t)
        ComputeTriangleNormal(t);
}

template class twContainerMesh<float, twTPoint3d<float>, twTPoint3d<float>>;
template class twContainerMesh<double, twTPoint3d<double>, twTPoint3d<double>>;

// ---- twTMesh

template <class T>
twTMesh<T>::twTMesh(std::int32_t units) : Container(units, std::is_same_v<T, float> ? T(1e-6f) : T(1e-12)) {}

template <class T>
void twTMesh<T>::CreateShared(misc::twAutoPointer<twTMesh>& target, const misc::twstring& path,
                              bool mergeVertices) {
    // The target is replaced before reading, so if ReadSTLFile throws it already holds the new
    // mesh, not its old one.
    target = misc::twAutoPointer<twTMesh>(new twTMesh(1));
    ReadSTLFile<T>(path, *target, false, mergeVertices);
}

template <class T>
void twTMesh<T>::Scale(std::int32_t newUnits, const double& factor) {
    Container::Scale(newUnits, factor);
    // Each mutator here only marks the cached box stale; the box is rebuilt on the next
    // GetBoundingBox.
    boxStale_ = true;
}

template <class T>
void twTMesh<T>::Merge(const Container& other) {
    Container::Merge(other);
    boxStale_ = true;
}

template <class T>
void twTMesh<T>::Append(const Container& other) {
    Container::Append(other);
    boxStale_ = true;
}

template <class T>
void twTMesh<T>::SetData(SharedPoints points, SharedTriangles triangles) {
    Container::SetData(std::move(points), std::move(triangles));
    boxStale_ = true;
}

template <class T>
void twTMesh<T>::SetDataMergingPoints(const MeshData& source) {
    Container::SetDataMergingPoints(source);
    boxStale_ = true;
}

template <class T>
typename twTMesh<T>::PointArray::iterator twTMesh<T>::PointsBegin() {
    boxStale_ = true;
    return Container::PointsBegin();
}

template <class T>
typename twTMesh<T>::PointArray::iterator twTMesh<T>::PointsEnd() {
    boxStale_ = true;
    return Container::PointsEnd();
}

template <class T>
void twTMesh<T>::SetPoint(std::size_t index, const Point& point, bool updateNormals) {
    // The point may live in this mesh's own array.
    const Point copy = point;
    Container::SetPoint(index, copy, updateNormals);
    boxStale_ = true;
}

template <class T>
void twTMesh<T>::SetPoint(std::size_t index, T x, T y, T z, bool updateNormals) {
    Container::SetPoint(index, x, y, z, updateNormals);
    boxStale_ = true;
}

template <class T>
void twTMesh<T>::Clear() {
    Container::Clear();
    boxStale_ = true;
}

template <class T>
typename twTMesh<T>::PointArray& twTMesh<T>::GetPoints() {
    boxStale_ = true;
    return Container::GetPoints();
}

template <class T>
typename twTMesh<T>::TriangleArray& twTMesh<T>::GetTriangles() {
    boxStale_ = true;
    return Container::GetTriangles();
}

template <class T>
const tw3dBoundingBox<T>& twTMesh<T>::GetBoundingBox() const {
    if (boxStale_) {
        // Rebuilt from triangle corners only, so points no triangle uses do not count, and with no
        // triangles the box stays as Reset leaves it. A bad index throws here and leaves the box
        // stale.
        box_.Reset();
        const std::size_t count = this->GetTriangleCount();
        for (std::size_t t = 0; t < count; ++t)
            for (int corner = 0; corner < 3; ++corner)
                box_.Extend(this->GetTrianglePoint(t, corner));
        boxStale_ = false;
    }
    return box_;
}

template <class T>
void twTMesh<T>::SetBoundingBox(const tw3dBoundingBox<T>& box) {
    // Taken as given and marked current; GetBoundingBox returns it unchecked until the next
    // mutator.
    box_ = box;
    boxStale_ = false;
}

template class twTMesh<float>;
template class twTMesh<double>;

} // namespace cadcam
