#include "stock_test_support.h"

#include "analysis/twDeviation.h"

#include "cadcam/twMesh.h"

#include <limits>

namespace {

using namespace stocktest;

using Mesh = cadcam::twTMesh<float>;

misc::twAutoPointer<Mesh> MeshOf(const std::vector<std::array<float, 3>>& points,
                                 const std::vector<std::array<std::uint32_t, 3>>& faces, int units = 1) {
    misc::twAutoPointer<Mesh> mesh(new Mesh(units));
    Mesh::SharedPoints p(new Mesh::PointArray);
    Mesh::SharedTriangles t(new Mesh::TriangleArray);
    for (const auto& q : points)
        p->push_back({q[0], q[1], q[2]});
    for (const auto& f : faces) {
        Mesh::Triangle triangle;
        triangle.indices = f;
        t->push_back(triangle);
    }
    mesh->SetData(p, t);
    return mesh;
}

// A box whose top is split into many triangles meeting at shared edges and corners.
misc::twAutoPointer<Mesh> GridBox(double size, double height, int n, int units = 1) {
    std::vector<std::array<float, 3>> points;
    std::vector<std::array<std::uint32_t, 3>> faces;
    for (int layer = 0; layer < 2; ++layer)
        for (int j = 0; j <= n; ++j)
            for (int i = 0; i <= n; ++i)
                points.push_back({float(size * i / n), float(size * j / n), float(layer ? height : 0)});
    auto at = [&](int layer, int i, int j) {
        return std::uint32_t(layer * (n + 1) * (n + 1) + j * (n + 1) + i);
    };
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            faces.push_back({at(1, i, j), at(1, i + 1, j), at(1, i + 1, j + 1)});
            faces.push_back({at(1, i, j), at(1, i + 1, j + 1), at(1, i, j + 1)});
            faces.push_back({at(0, i, j), at(0, i + 1, j + 1), at(0, i + 1, j)});
            faces.push_back({at(0, i, j), at(0, i, j + 1), at(0, i + 1, j + 1)});
        }
    return MeshOf(points, faces, units);
}

// Every corner of a grid lying on the target's shared edges and vertices crosses the top and the
// bottom once each: a line through a shared edge or vertex is counted once.
TEST(TargetCrossings, SharedEdgesAndCornersCountOnce) {
    twTargetShape target(GridBox(10, 4, 5), {});
    twGridInfo grid;
    grid.nx = 20;
    grid.ny = 20;
    grid.originX = 0;
    grid.originY = 0;
    grid.spacing = 0.5;
    const auto& table = target.Corners(grid);
    for (std::int32_t b = 1; b < grid.ny; ++b)
        for (std::int32_t a = 1; a < grid.nx; ++a) {
            const std::size_t c = std::size_t(table.Corner(a, b));
            ASSERT_EQ(table.start[c + 1] - table.start[c], 2u) << a << ", " << b;
            EXPECT_EQ(table.heights[table.start[c]], 0.0f);
            EXPECT_EQ(table.heights[table.start[c] + 1], 4.0f);
        }
    std::vector<float> crossings;
    for (double x : {2.0, 3.3, 4.0, 6.0, 9.99})
        for (double y : {2.0, 4.0, 5.5}) {
            target.Crossings(x, y, crossings);
            EXPECT_EQ(crossings.size(), 2u) << x << ", " << y;
        }
    target.Crossings(11, 5, crossings);
    EXPECT_TRUE(crossings.empty());
}

// Signed distance along the column: positive above the target (material left), negative inside it
// (cut too deep), nothing without a target on the column.
TEST(TargetDeviation, AlongTheColumn) {
    const float crossings[] = {0.0f, 5.0f};
    struct Case {
        double z;
        float deviation;
    };
    for (const Case& c :
         {Case{10, 5}, Case{5.5, 0.5f}, Case{5, 0}, Case{4, -1}, Case{0.5, -0.5f}, Case{-2, 2}})
        EXPECT_NEAR(twTargetShape::AlongColumn(crossings, 2, c.z), c.deviation, 1e-6) << c.z;
    EXPECT_TRUE(std::isnan(twTargetShape::AlongColumn(crossings, 0, 3)));
}

// Faces looking up are measured along the column; walls across the columns, to the target's wall
// within half a cell; an inch target is scaled; a placed target moves.
TEST(TargetDeviation, FacesWallsUnitsAndPlacement) {
    twGridInfo grid;
    grid.nx = 40;
    grid.ny = 40;
    grid.spacing = 0.5;
    twTargetShape target(GridBox(10, 4, 2), {});
    EXPECT_NEAR(target.Deviation(grid, {3, 3, 6}, {0, 0, 1}), 2.0f, 1e-6);
    EXPECT_NEAR(target.Deviation(grid, {3.25, 3.1, 3.5}, {0, 0, 1}), -0.5f, 1e-6);
    EXPECT_TRUE(std::isnan(target.Deviation(grid, {15, 15, 3}, {0, 0, 1})));
    // A wall facing +x at x = 12 lies 2 beyond the target's wall at 10: 1.75 .. 2.25 from the corners.
    const float wall = target.Deviation(grid, {12, 5, 2}, {1, 0, 0});
    EXPECT_NEAR(wall, 2.0f, 0.5 * grid.spacing);
    // A wall facing +x at x = 8 has been cut 2 into the target.
    EXPECT_NEAR(target.Deviation(grid, {8, 5, 2}, {1, 0, 0}), -2.0f, 0.5 * grid.spacing);
    EXPECT_NEAR(target.Deviation(grid, {5, 12, 2}, {0, 1, 0}), 2.0f, 0.5 * grid.spacing);

    twTargetShape inches(GridBox(0.5, 0.1, 1, 2), {});
    EXPECT_NEAR(inches.Deviation(grid, {5, 5, 3}, {0, 0, 1}), 3 - 2.54f, 1e-5);

    twRigidTransform up;
    up.translation = {0, 0, 1};
    twTargetShape raised(GridBox(10, 4, 2), up);
    EXPECT_NEAR(raised.Deviation(grid, {3, 3, 6}, {0, 0, 1}), 1.0f, 1e-6);
}

// Triangles with points that are not numbers are left out.
TEST(TargetDeviation, BrokenTrianglesLeftOut) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    auto mesh = MeshOf({{0, 0, 1}, {10, 0, 1}, {0, 10, 1}, {nan, 0, 0}}, {{0, 1, 2}, {0, 1, 3}});
    twTargetShape target(mesh, {});
    EXPECT_EQ(target.TriangleCount(), 1u);
    std::vector<float> crossings;
    target.Crossings(1, 1, crossings);
    EXPECT_EQ(crossings, std::vector<float>{1.0f});
}

} // namespace
