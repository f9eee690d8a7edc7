/*
 * Tests the mesh-based solid definition. Its extents come from the bounding box of the mesh's
 * points and its units come from the mesh. It keeps a mesh apart from the caller's and from its
 * copies' meshes. The visitors treat it as a mesh kind, not as a revolved solid. Tetrahedron
 * builds the fixture that most tests share.
 */
#include "cadcam/twMesh.h"
#include "cadcam/twSolidDefinition.h"
#include "cadcam/twToolVisitor.h"
#include "twToolTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace cadcam;
using namespace tooltest;

// A tetrahedron spanning x 0..2, y 0..3, z 1..5.
twTMesh<double> Tetrahedron() {
    twTMesh<double> mesh(measures::Metric);
    using Mesh = twTMesh<double>;
    // The triangle indices below point into this array; SetData hands both shared arrays to the
    // mesh.
    Mesh::SharedPoints points(new Mesh::PointArray{{0, 0, 1}, {2, 0, 1}, {0, 3, 1}, {0, 0, 5}});
    Mesh::SharedTriangles triangles(new Mesh::TriangleArray(4));
    const std::uint32_t corners[4][3] = {{0, 2, 1}, {0, 1, 3}, {1, 2, 3}, {0, 3, 2}};
    for (std::size_t i = 0; i < 4; ++i)
        (*triangles)[i].indices = {corners[i][0], corners[i][1], corners[i][2]};
    mesh.SetData(points, triangles);
    return mesh;
}

TEST(twMeshSolidDefinition, ExtentFollowsTheMeshBox) {
    const twMeshSolidDefinition<double> solid(Tetrahedron());
    EXPECT_EQ(solid.GetUnits(), measures::Metric);
    // The height is the z range, 5 - 1 = 4.
    EXPECT_EQ(solid.GetHeight(), 4);
    const tw2dBoundingBox<double> planar = solid.GetPlanarBoundingBox();
    // The planar box pairs x with z: y here runs 1..5, the z range, not the mesh's y range 0..3.
    EXPECT_EQ(planar.minX, 0);
    EXPECT_EQ(planar.maxX, 2);
    EXPECT_EQ(planar.minY, 1);
    EXPECT_EQ(planar.maxY, 5);
    const tw3dBoundingBox<double> box = solid.GetBoundingBox3d();
    EXPECT_EQ(box.GetMin(), (twTPoint3d<double>{0, 0, 1}));
    EXPECT_EQ(box.GetMax(), (twTPoint3d<double>{2, 3, 5}));
    EXPECT_TRUE(solid.GetPlanarContour().IsNull());
}

TEST(twMeshSolidDefinition, EmptyMeshHasNoHeight) {
    const twMeshSolidDefinition<double> solid(twTMesh<double>(measures::Inch));
    EXPECT_EQ(solid.GetUnits(), measures::Inch);
    // A mesh without points has no initialised box, so asking for the height throws.
    EXPECT_EQ(Catch([&] { solid.GetHeight(); }).message, "Uninitialized bounding box used");
}

TEST(twMeshSolidDefinition, KeepsAPrivateMeshAndCopiesNeverShareIt) {
    twTMesh<double> mesh = Tetrahedron();
    const twMeshSolidDefinition<double> solid(mesh);
    // Moving the caller's point to z 50 leaves the solid's height at 4, because the solid holds a
    // mesh of its own.
    mesh.SetPoint(3, twTPoint3d<double>{0, 0, 50}, false);
    EXPECT_EQ(solid.GetHeight(), 4);

    twMeshSolidDefinition<double> copy(solid);
    EXPECT_NE(copy.GetMesh().Get(), solid.GetMesh().Get());
    // With false, the mesh is converted: a height of 4 mm becomes 4/25.4 inch.
    copy.ChangeUnits(measures::Inch, false);
    EXPECT_EQ(copy.GetMesh()->GetUnits(), measures::Inch);
    EXPECT_NEAR(copy.GetHeight(), 4 / 25.4, 1e-6);
    EXPECT_EQ(solid.GetHeight(), 4);
    EXPECT_EQ(solid.GetMesh()->GetUnits(), measures::Metric);

    // With true, only the units label changes; the height keeps its inch value.
    copy.ChangeUnits(measures::Metric, true);
    EXPECT_NEAR(copy.GetHeight(), 4 / 25.4, 1e-6);
}

TEST(twMeshSolidDefinition, VisitorsTellAMeshFromARevolvedSolid) {
    const twMeshSolidDefinition<double> solid(Tetrahedron());
    misc::twAutoPointer<twSolidDefinition<double>> clone;
    CloneDefinition(clone, solid);
    ASSERT_NE(dynamic_cast<const twMeshSolidDefinition<double>*>(clone.Get()), nullptr);
    EXPECT_EQ(clone->GetHeight(), 4);

    twRevolvedSolidExtractor<double> extractor;
    // The extractor refuses a mesh solid with code 2172.
    EXPECT_EQ(Catch([&] { solid.Accept(extractor); }).codes, std::vector<int>{2172});
    EXPECT_EQ(Catch([&] { AsRevolvedSolid(solid); }).message,
              "Illegal conversion of twMeshSolidDefinition& to twRevolvedSolidDefinition& type object");
    std::int32_t kind = -1;
    SolidDefinitionTypeFinder finder(&kind);
    solid.Accept(finder);
    // The type finder writes 3 for a mesh solid.
    EXPECT_EQ(kind, 3);
}

} // namespace
