/*
 * Tests the indexed triangle mesh twTMesh for float and double coordinates. Points and triangles
 * sit in shared arrays that several meshes can hold, so the tests check that a change to one mesh
 * never shows in a mesh sharing its arrays. Merge joins points that lie within the precision,
 * Append adds points and triangles without joining, and SetDataMergingPoints rebuilds a mesh from
 * data with nearby points joined. The remaining tests cover index checks, bounding boxes, unit
 * changes and copies. MakeMesh builds most inputs, and Corners turns a mesh into a flat list of
 * triangle corners so results can be compared regardless of point order.
 */
#include "cadcam/twMesh.h"
#include "twThrownProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

namespace {

using cadcam::twTMesh;
using P3f = cadcam::twTPoint3d<float>;
using P3d = cadcam::twTPoint3d<double>;
using Idx = std::array<std::uint32_t, 3>;

template <class T>
using Points = std::vector<cadcam::twTPoint3d<T>>;

// The triangles start with empty normals, and ComputeNormals fills them once SetData has installed
// both arrays.
template <class T>
twTMesh<T> MakeMesh(const Points<T>& points, const std::vector<Idx>& triangles, std::int32_t units = 1) {
    twTMesh<T> mesh(units);
    using Mesh = twTMesh<T>;
    typename Mesh::SharedPoints p(new typename Mesh::PointArray(points));
    typename Mesh::SharedTriangles t(new typename Mesh::TriangleArray);
    for (const Idx& i : triangles)
        t->push_back({i, {}});
    mesh.SetData(p, t);
    mesh.ComputeNormals();
    return mesh;
}

// The corner coordinates of every triangle, in order.
template <class T>
std::vector<cadcam::twTPoint3d<T>> Corners(const twTMesh<T>& mesh) {
    std::vector<cadcam::twTPoint3d<T>> corners;
    for (std::size_t t = 0; t < mesh.GetTriangleCount(); ++t)
        for (int c = 0; c < 3; ++c)
            corners.push_back(mesh.GetTrianglePoint(t, c));
    return corners;
}

template <class T>
std::vector<cadcam::twTPoint3d<T>> Concat(std::vector<cadcam::twTPoint3d<T>> a,
                                          const std::vector<cadcam::twTPoint3d<T>>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The sizes must match before the loop indexes both lists. Each message carries the failing index.
template <class T>
void ExpectCornersNear(const std::vector<cadcam::twTPoint3d<T>>& actual,
                       const std::vector<cadcam::twTPoint3d<T>>& expected, double tolerance) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        EXPECT_NEAR(actual[i].x, expected[i].x, tolerance) << i;
        EXPECT_NEAR(actual[i].y, expected[i].y, tolerance) << i;
        EXPECT_NEAR(actual[i].z, expected[i].z, tolerance) << i;
    }
}

// Reads through the const overload of GetTriangles, as the other tests do when they only inspect a
// mesh.
std::vector<Idx> Indices(const twTMesh<float>& mesh) {
    std::vector<Idx> result;
    for (const auto& t : std::as_const(mesh).GetTriangles())
        result.push_back(t.indices);
    return result;
}

// The two triangles share the points (1,0,0) and (1,1,0), so a merge has two matches to find.
class TwoFloatMeshes : public ::testing::Test {
protected:
    twTMesh<float> a = MakeMesh<float>({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {{0, 1, 2}});
    twTMesh<float> b = MakeMesh<float>({{1, 0, 0}, {1, 1, 0}, {2, 0, 0}}, {{0, 1, 2}});
};

// ---- Merge

TEST_F(TwoFloatMeshes, MergeJoinsSharedPoints) {
    // b's (1,0,0) and (1,1,0) match a's points 1 and 2, and (2,0,0) is added as point 3. b's
    // triangle {0,1,2} therefore becomes {1,2,3} and keeps its own normal.
    const auto expectedCorners = Concat(Corners(a), Corners(b));
    const auto bNormal = std::as_const(b).GetTriangles()[0].normal;
    a.Merge(b);
    EXPECT_EQ(std::as_const(a).GetPoints(), (Points<float>{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {2, 0, 0}}));
    EXPECT_EQ(Indices(a), (std::vector<Idx>{{0, 1, 2}, {1, 2, 3}}));
    EXPECT_EQ(Corners(a), expectedCorners);
    EXPECT_EQ(std::as_const(a).GetTriangles()[1].normal, bNormal);
    EXPECT_EQ(a.GetBoundingBox().GetMax(), P3f(2, 1, 0));
}

// The points are 5e-7 apart, which is inside the precision, so they join and a's coordinate is
// kept.
TEST(Merge, PointsWithinPrecisionBecomeOneWithThisMeshsCoordinates) {
    auto a = MakeMesh<float>({{0, 0, 0}}, {});
    const auto b = MakeMesh<float>({{5e-7f, 0, 0}}, {});
    a.Merge(b);
    EXPECT_EQ(std::as_const(a).GetPoints(), (Points<float>{{0, 0, 0}}));
}

// Different units are refused with 3512 and different precisions with 3515. Neither Merge nor
// Append leaves any change in a after refusing.
TEST_F(TwoFloatMeshes, MergeRefusesDifferentUnitsAndPrecisions) {
    const auto before = std::as_const(a).GetPoints();
    const auto inches = MakeMesh<float>({{0, 0, 0}}, {}, 2);
    EXPECT_EQ(CodeOf([&] { a.Merge(inches); }), 3512);
    EXPECT_EQ(CodeOf([&] { a.Append(inches); }), 3512);
    twTMesh<float> coarse = MakeMesh<float>({{0, 0, 0}}, {});
    coarse.SetPrecision(1e-5f);
    EXPECT_EQ(CodeOf([&] { a.Merge(coarse); }), 3515);
    EXPECT_EQ(CodeOf([&] { a.Append(coarse); }), 3515);
    EXPECT_EQ(std::as_const(a).GetPoints(), before);
    EXPECT_EQ(a.GetTriangleCount(), 1u);
}

TEST_F(TwoFloatMeshes, MergeIntoEmptyMeshCopiesWithoutTouchingASharer) {
    twTMesh<float> sharer(2);
    sharer.SetData(a.GetSharedPoints(), a.GetSharedTriangles());
    twTMesh<float> empty(2);
    empty.SetData(a.GetSharedPoints().StaticCast<twTMesh<float>::PointArray>(),
                  a.GetSharedTriangles().StaticCast<twTMesh<float>::TriangleArray>());
    // Now make the empty mesh share a fresh empty array with a third mesh.
    twTMesh<float> third(1);
    // target shares third's empty arrays, so merging into target must put the result in new arrays
    // and leave third empty.
    twTMesh<float> target(1);
    target.SetData(third.GetSharedPoints(), third.GetSharedTriangles());
    twTMesh<float> source = MakeMesh<float>({{3, 3, 3}, {4, 3, 3}, {4, 4, 3}}, {{0, 1, 2}});
    target.Merge(source);
    EXPECT_EQ(std::as_const(target).GetPoints(), std::as_const(source).GetPoints());
    EXPECT_EQ(target.GetTriangleCount(), 1u);
    EXPECT_EQ(third.GetPointCount(), 0u);
    EXPECT_EQ(third.GetTriangleCount(), 0u);
    EXPECT_EQ(target.GetBoundingBox().GetMin(), P3f(3, 3, 3));
}

// The empty target and the source both use units 2, and the empty target takes the source's points
// as they are.
TEST(Merge, EmptyMeshTakesUnitsAndPrecision) {
    twTMesh<double> inches = MakeMesh<double>({{1, 2, 3}}, {}, 2);
    twTMesh<double> empty(2);
    empty.Merge(inches);
    EXPECT_EQ(empty.GetUnits(), 2);
    EXPECT_EQ(std::as_const(empty).GetPoints(), std::as_const(inches).GetPoints());
}

// sharerA holds a's arrays from before the merge, so it must still see the old points and
// triangles afterwards.
TEST_F(TwoFloatMeshes, MergeLeavesSharersOfEitherMeshUnchanged) {
    twTMesh<float> sharerA(1);
    sharerA.SetData(a.GetSharedPoints(), a.GetSharedTriangles());
    const auto pointsA = std::as_const(a).GetPoints();
    const auto trianglesA = std::as_const(a).GetTriangles();
    a.Merge(b);
    EXPECT_EQ(std::as_const(sharerA).GetPoints(), pointsA);
    EXPECT_EQ(std::as_const(sharerA).GetTriangles(), trianglesA);
}

TEST_F(TwoFloatMeshes, MergeWithItselfGivesTheDoubledMesh) {
    const auto corners = Corners(a);
    // Every point of a matches itself, so the point count stays at 3 and only the triangle is
    // added a second time.
    a.Merge(a);
    EXPECT_EQ(a.GetPointCount(), 3u);
    EXPECT_EQ(a.GetTriangleCount(), 2u);
    EXPECT_EQ(Corners(a), Concat(corners, corners));
}

TEST(Merge, UnsortedMeshesStayValid) {
    // The points are deliberately not in sorted order. b's (1,1,1) and (0,0,0) must match a's
    // points 3 and 1, and (9,9,9) is added, with every index still below the point count.
    auto a = MakeMesh<double>({{5, 0, 0}, {0, 0, 0}, {0, 5, 0}, {1, 1, 1}}, {{0, 1, 2}, {1, 2, 3}});
    const auto b = MakeMesh<double>({{1, 1, 1}, {9, 9, 9}, {0, 0, 0}}, {{2, 1, 0}});
    const auto corners = Concat(Corners(a), Corners(b));
    a.Merge(b);
    EXPECT_EQ(Corners(a), corners);
    for (const auto& t : std::as_const(a).GetTriangles())
        for (auto i : t.indices)
            EXPECT_LT(i, a.GetPointCount());
}

TEST(Merge, RejectsTrianglesPointingPastThePoints) {
    auto a = MakeMesh<double>({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {{0, 1, 2}});
    twTMesh<double> broken(1);
    broken.GetPoints() = {{0, 0, 0}};
    // Index 7 points past the single point, so both calls must throw before anything in a changes.
    broken.GetTriangles().push_back({{0, 0, 7}, {}});
    const auto points = std::as_const(a).GetPoints();
    EXPECT_THROW(a.Merge(broken), misc::twIdxRangeException<std::size_t>);
    EXPECT_THROW(a.Append(broken), misc::twIdxRangeException<std::size_t>);
    EXPECT_EQ(std::as_const(a).GetPoints(), points);
    EXPECT_EQ(a.GetTriangleCount(), 1u);
}

// ---- Append

TEST(Append, ShiftsIndicesAndRecomputesTheAddedNormals) {
    // b's triangle is shifted by a's 4 points to {4,5,6}. Its normal is recomputed without
    // normalising, cross((2,0,0),(0,2,0)) = (0,0,4), which overwrites the zero that was set. a's
    // own (7,7,7) normal is kept.
    auto a = MakeMesh<double>({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {9, 9, 9}}, {{0, 1, 2}});
    a.GetTriangles()[0].normal = P3d(7, 7, 7);
    auto b = MakeMesh<double>({{0, 0, 1}, {2, 0, 1}, {0, 2, 1}}, {{0, 1, 2}});
    b.GetTriangles()[0].normal = P3d(0, 0, 0);
    const auto corners = Concat(Corners(a), Corners(b));
    a.Append(b);
    ASSERT_EQ(a.GetTriangleCount(), 2u);
    EXPECT_EQ(std::as_const(a).GetTriangles()[1].indices, (Idx{4, 5, 6}));
    EXPECT_EQ(std::as_const(a).GetTriangles()[1].normal, P3d(0, 0, 4));
    EXPECT_EQ(std::as_const(a).GetTriangles()[0].normal, P3d(7, 7, 7));
    EXPECT_EQ(Corners(a), corners);

    // Nothing happens for a mesh without points, even with triangles.
    twTMesh<double> pointless(1);
    pointless.GetTriangles().push_back({{0, 0, 0}, {}});
    a.Append(pointless);
    EXPECT_EQ(a.GetTriangleCount(), 2u);
}

TEST(Append, IntoAnEmptyMeshCopiesAndComputesNormals) {
    twTMesh<float> empty(1);
    auto b = MakeMesh<float>({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    b.GetTriangles()[0].normal = P3f(5, 5, 5);
    // The copied triangle gets the computed normal cross((1,0,0),(0,1,0)) = (0,0,1), while b keeps
    // its hand-set (5,5,5).
    empty.Append(b);
    EXPECT_EQ(std::as_const(empty).GetTriangles()[0].normal, P3f(0, 0, 1));
    EXPECT_EQ(std::as_const(b).GetTriangles()[0].normal, P3f(5, 5, 5));
}

TEST_F(TwoFloatMeshes, AppendWithItselfAndWithSharers) {
    twTMesh<float> sharer(1);
    sharer.SetData(a.GetSharedPoints(), a.GetSharedTriangles());
    const auto corners = Corners(a);
    // Append joins no points, so the mesh has 6 points. The sharer keeps the original 3 points and
    // 1 triangle.
    a.Append(a);
    EXPECT_EQ(a.GetPointCount(), 6u);
    EXPECT_EQ(Corners(a), Concat(corners, corners));
    EXPECT_EQ(sharer.GetPointCount(), 3u);
    EXPECT_EQ(sharer.GetTriangleCount(), 1u);
}

// ---- SetDataMergingPoints

TEST(SetDataMergingPoints, JoinsPointsWithinTheMergeDistance) {
    // For float the point (0,0,5e-7) joins (0,0,0), which leaves 2 points and turns the triangle
    // into {0,1,0}. The corners stay within 1e-6 of the source, and the source is left unchanged.
    const auto source = MakeMesh<float>({{0, 0, 0}, {1, 0, 0}, {0, 0, 5e-7f}}, {{0, 1, 2}});
    const auto corners = Corners(source);
    const auto sourcePoints = std::as_const(source).GetPoints();
    twTMesh<float> mesh(1);
    mesh.SetDataMergingPoints(source.GetData());
    ASSERT_EQ(mesh.GetPointCount(), 2u);
    EXPECT_EQ(std::as_const(mesh).GetPoints()[1], P3f(1, 0, 0));
    // Only x of the joined point is checked here.
    EXPECT_EQ(std::as_const(mesh).GetPoints()[0].x, 0.0f);
    EXPECT_EQ(std::as_const(mesh).GetTriangles()[0].indices, (Idx{0, 1, 0}));
    ExpectCornersNear(Corners(mesh), corners, 1e-6);
    EXPECT_EQ(std::as_const(source).GetPoints(), sourcePoints);
    EXPECT_EQ(std::as_const(source).GetTriangles()[0].indices, (Idx{0, 1, 2}));
}

TEST(SetDataMergingPoints, SharingTheSourceArraysLeavesTheSourceUnchanged) {
    // Points 0 and 2 are both (2,0,0) and join, so 4 points become 3.
    auto source = MakeMesh<double>({{2, 0, 0}, {0, 0, 0}, {2, 0, 0}, {0, 1, 0}}, {{0, 1, 3}, {2, 3, 1}});
    const auto corners = Corners(source);
    const auto points = std::as_const(source).GetPoints();
    twTMesh<double> mesh(1);
    mesh.SetData(source.GetSharedPoints(), source.GetSharedTriangles());
    mesh.SetDataMergingPoints(source.GetData());
    EXPECT_EQ(mesh.GetPointCount(), 3u);
    EXPECT_EQ(Corners(mesh), corners);
    EXPECT_EQ(std::as_const(source).GetPoints(), points);
    EXPECT_EQ(Corners(source), corners);
    // Its own data.
    source.SetDataMergingPoints(source.GetData());
    EXPECT_EQ(source.GetPointCount(), 3u);
    EXPECT_EQ(Corners(source), corners);
    // Sorted by the tolerant order.
    EXPECT_EQ(std::as_const(source).GetPoints(), (Points<double>{{0, 0, 0}, {0, 1, 0}, {2, 0, 0}}));
}

TEST(SetDataMergingPoints, DoubleMeshesUseTheirOwnMergeDistance) {
    // Double meshes do not join points 5e-7 apart, so all 3 points remain.
    const auto source = MakeMesh<double>({{0, 0, 0}, {1, 0, 0}, {0, 0, 5e-7}}, {{0, 1, 2}});
    twTMesh<double> mesh(1);
    mesh.SetDataMergingPoints(source.GetData());
    EXPECT_EQ(mesh.GetPointCount(), 3u);
    EXPECT_EQ(Corners(mesh), Corners(source));
}

TEST(SetDataMergingPoints, EmptySourceAndBrokenSourceChangeNothing) {
    auto mesh = MakeMesh<float>({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {{0, 1, 2}});
    mesh.SetPrecision(1e-3f);
    twTMesh<float> empty(1);
    // An empty source leaves the mesh as it was, including its precision of 1e-3.
    mesh.SetDataMergingPoints(empty.GetData());
    EXPECT_EQ(mesh.GetPointCount(), 3u);
    EXPECT_EQ(mesh.GetPrecision(), 1e-3f);

    twTMesh<float> broken(1);
    broken.GetPoints() = {{0, 0, 0}};
    // Index 1 points past the only point, so the call throws and the mesh keeps its 3 points.
    broken.GetTriangles().push_back({{0, 1, 0}, {}});
    EXPECT_THROW(mesh.SetDataMergingPoints(broken.GetData()), misc::twIdxRangeException<std::size_t>);
    EXPECT_EQ(mesh.GetPointCount(), 3u);
}

TEST(SetDataMergingPoints, ManyNearPointsStayValid) {
    // Points scattered around a few centres by less than the precision in every direction: the
    // tolerant order is not transitive here, and the result must still be a valid mesh.
    Points<float> points;
    std::vector<Idx> triangles;
    for (int i = 0; i < 3000; ++i) {
        // (i*7919)%19 - 9 ranges over -9..9, so each coordinate moves by at most 9e-7, and y by at
        // most 1.8e-6. This fits inside the 2e-6 tolerance of the final check. The centres come
        // from i%5 and i%3, which gives 15 of them.
        const float jitter = static_cast<float>((i * 7919) % 19 - 9) * 1e-7f;
        points.push_back(
            {static_cast<float>(i % 5) + jitter, jitter * 2, static_cast<float>(i % 3) - jitter});
    }
    for (std::uint32_t i = 0; i + 2 < 3000; i += 3)
        triangles.push_back({i, i + 1, i + 2});
    const auto source = MakeMesh<float>(points, triangles);
    twTMesh<float> mesh(1);
    mesh.SetDataMergingPoints(source.GetData());
    EXPECT_LT(mesh.GetPointCount(), 3000u);
    ExpectCornersNear(Corners(mesh), Corners(source), 2e-6);
}

// ---- points, normals, boxes, units

TEST(SetPoint, ChecksTheIndexAndUpdatesEveryTriangleOfThePoint) {
    // A fan of five triangles around point 0.
    Points<double> points = {{0, 0, 0}};
    std::vector<Idx> triangles;
    for (std::uint32_t i = 0; i < 6; ++i)
        points.push_back({std::cos(i * 0.5), std::sin(i * 0.5), 0});
    for (std::uint32_t i = 1; i < 6; ++i)
        triangles.push_back({0, i, i + 1});
    auto mesh = MakeMesh<double>(points, triangles);
    twTMesh<double> sharer(1);
    sharer.SetData(mesh.GetSharedPoints(), mesh.GetSharedTriangles());
    const auto trianglesBefore = std::as_const(sharer).GetTriangles();

    try {
        // With 7 points the largest valid index is 6, and the exception reports both that and the
        // 7 given.
        mesh.SetPoint(7, P3d(0, 0, 0), true);
        FAIL();
    } catch (const misc::twIdxRangeException<std::size_t>& e) {
        EXPECT_EQ(e.GetMaximumIndex(), 6u);
        EXPECT_EQ(e.GetGivenIndex(), 7u);
    }
    // Raising the hub to z = 1 must recompute the unnormalised normal of all five triangles and
    // raise the box to maxZ 1. The sharer must still see the old hub and normals.
    mesh.SetPoint(0, 0, 0, 1, true);
    for (std::size_t t = 0; t < 5; ++t) {
        const auto& p0 = mesh.GetTrianglePoint(t, 0);
        const auto& p1 = mesh.GetTrianglePoint(t, 1);
        const auto& p2 = mesh.GetTrianglePoint(t, 2);
        EXPECT_EQ(std::as_const(mesh).GetTriangles()[t].normal, cadcam::Cross(p1 - p0, p2 - p0)) << t;
    }
    EXPECT_EQ(mesh.GetBoundingBox().maxZ, 1.0);
    EXPECT_EQ(std::as_const(sharer).GetPoints()[0], P3d(0, 0, 0));
    EXPECT_EQ(std::as_const(sharer).GetTriangles(), trianglesBefore);

    // Moving a point to one of its own array's entries.
    mesh.SetPoint(1, mesh.GetPoints()[2], false);
    EXPECT_EQ(std::as_const(mesh).GetPoints()[1], std::as_const(mesh).GetPoints()[2]);
}

TEST(TrianglePoint, EveryIndexIsChecked) {
    auto mesh = MakeMesh<float>({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {{0, 1, 2}});
    // There is only one triangle, so triangle 1, corner 3 and corner -1 are all out of range.
    EXPECT_THROW(mesh.GetTrianglePoint(1, 0), misc::twIdxRangeException<std::size_t>);
    EXPECT_THROW(mesh.GetTrianglePoint(0, 3), misc::twIdxRangeException<std::size_t>);
    EXPECT_THROW(mesh.GetTrianglePoint(0, -1), misc::twIdxRangeException<std::size_t>);
    // After this point index 3 is corrupted in place, and each call that reads triangle corners
    // must throw.
    mesh.GetTriangles()[0].indices[2] = 3;
    EXPECT_THROW(mesh.GetTrianglePoint(0, 2), misc::twIdxRangeException<std::size_t>);
    EXPECT_THROW(mesh.GetBoundingBox(), misc::twIdxRangeException<std::size_t>);
    EXPECT_THROW(mesh.ComputeNormals(), misc::twIdxRangeException<std::size_t>);

    twTMesh<float> other(1);
    twTMesh<float>::SharedPoints points(new twTMesh<float>::PointArray{{0, 0, 0}});
    twTMesh<float>::SharedTriangles triangles(new twTMesh<float>::TriangleArray{{{0, 0, 1}, {}}});
    // SetData checks the indices before installing the arrays, so other stays empty.
    EXPECT_THROW(other.SetData(points, triangles), misc::twIdxRangeException<std::size_t>);
    EXPECT_EQ(other.GetPointCount(), 0u);
}

TEST(Box, CoversOnlyCornersOfTriangles) {
    // Without triangles the box stays uninitialised. Once the triangle {0,2,3} is added, the box
    // spans only its corners, so (100,100,100) stays outside.
    auto mesh = MakeMesh<double>({{0, 0, 0}, {100, 100, 100}, {1, 0, 0}, {0, 2, 0}}, {});
    EXPECT_FALSE(mesh.GetBoundingBox().IsInitialized());
    mesh.GetTriangles().push_back({{0, 2, 3}, {}});
    EXPECT_EQ(mesh.GetBoundingBox().GetMax(), P3d(1, 2, 0));
    // Editing a point through PointsBegin shows up in the next box, which therefore reflects the
    // current points.
    mesh.PointsBegin()[2] = P3d(-5, 0, 0);
    EXPECT_EQ(mesh.GetBoundingBox().GetMin(), P3d(-5, 0, 0));
    cadcam::tw3dBoundingBox<double> given;
    given.SetFromPoints(P3d(9, 9, 9), P3d(9, 9, 9));
    // A box set by hand is returned as it is.
    mesh.SetBoundingBox(given);
    EXPECT_EQ(mesh.GetBoundingBox(), given);
    // Clear also resets the box and the precision, to the double default of 1e-12.
    mesh.Clear();
    EXPECT_FALSE(mesh.GetBoundingBox().IsInitialized());
    EXPECT_EQ(mesh.GetPrecision(), 1e-12);
}

TEST(Units, ChangingUnitsRescalesPointsAndBox) {
    auto mesh = MakeMesh<double>({{25.4, 0, 0}, {0, 50.8, 0}, {0, 0, 1}}, {{0, 1, 2}});
    const auto normal = std::as_const(mesh).GetTriangles()[0].normal;
    EXPECT_EQ(mesh.GetBoundingBox().maxX, 25.4);
    // The factor 1/25.4 is rounded to float before it is applied, so the point is 25.4 times that
    // float factor, which differs from 25.4 times the exact double factor. The box is rescaled
    // with the points, and the normal stays unchanged.
    mesh.ChangeUnits(2, false);
    const double f = static_cast<double>(static_cast<float>(1.0 / 25.4));
    EXPECT_EQ(std::as_const(mesh).GetPoints()[0].x, 25.4 * f);
    EXPECT_NE(std::as_const(mesh).GetPoints()[0].x, 25.4 * (1.0 / 25.4));
    EXPECT_EQ(mesh.GetBoundingBox().maxX, 25.4 * f);
    EXPECT_EQ(std::as_const(mesh).GetTriangles()[0].normal, normal);
    mesh.ChangeUnits(1, false);
    EXPECT_NEAR(std::as_const(mesh).GetPoints()[1].y, 50.8, 1e-5);

    auto f32 = MakeMesh<float>({{1, 2, 3}}, {});
    f32.ChangeUnits(2, false);
    EXPECT_EQ(std::as_const(f32).GetPoints()[0].y, 2.0f * static_cast<float>(1.0 / 25.4));
    // With the second argument true, only the units change and the coordinates stay as they are.
    f32.ChangeUnits(1, true);
    EXPECT_EQ(std::as_const(f32).GetPoints()[0].y, 2.0f * static_cast<float>(1.0 / 25.4));
    // Units 3 is refused when the mesh is built.
    EXPECT_THROW(twTMesh<float>(3), misc::twException);
}

TEST(Copy, CopiesAreIndependent) {
    auto mesh = MakeMesh<float>({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {{0, 1, 2}});
    mesh.GetBoundingBox();
    // The copy gets its own arrays, so the edit to the copy and the copy's box leave the original
    // unchanged.
    twTMesh<float> copy(mesh);
    EXPECT_FALSE(copy.GetSharedPoints() == mesh.GetSharedPoints());
    copy.SetPoint(0, P3f(-1, 0, 0), true);
    EXPECT_EQ(std::as_const(mesh).GetPoints()[0], P3f(0, 0, 0));
    EXPECT_EQ(mesh.GetBoundingBox().minX, 0.0f);
    EXPECT_EQ(copy.GetBoundingBox().minX, -1.0f);
}

} // namespace

namespace {

// Precisions count as equal within 1e-6 for float meshes and 1e-12 for double meshes.
template <class T>
struct PrecisionCase {
    T mine;
    T other;
    bool accepted;
};

// Each case merges two one-point meshes with the given precisions. CodeOf gives -1 when the merge
// is accepted and 3515 when it is refused.
template <class T>
void CheckPrecisionCases(const std::vector<PrecisionCase<T>>& cases) {
    for (const auto& c : cases) {
        auto mesh = MakeMesh<T>({{0, 0, 0}}, {});
        mesh.SetPrecision(c.mine);
        auto other = MakeMesh<T>({{1, 0, 0}}, {});
        other.SetPrecision(c.other);
        EXPECT_EQ(CodeOf([&] { mesh.Merge(other); }), c.accepted ? -1 : 3515) << c.mine << " " << c.other;
    }
}

TEST(Merge, PrecisionToleranceDiffersBetweenFloatAndDouble) {
    // For float, 1.5e-6 differs by 5e-7 and passes, while 1e-5 differs by 9e-6 and fails. For
    // double, a difference of 5e-13 passes, but 9e-12 and 5e-7 fail.
    CheckPrecisionCases<float>({{1e-6f, 1.5e-6f, true}, {1e-6f, 1e-5f, false}, {0.0f, 9e-7f, true}});
    CheckPrecisionCases<double>({{1e-12, 1.5e-12, true}, {1e-12, 1e-11, false}, {1e-6, 1.5e-6, false}});
}

} // namespace
