/*
 * Tests STL export of a milled stock by writing the file and reading it back with the library's
 * own STL reader. The fixture builds a 50 by 40 by 20 block, cuts it with an end mill and a ball
 * mill, and provides a temporary directory. The tests compare the read-back mesh with
 * BuildClosedSurface on triangle count, closedness, volume and bounding box. Another test casts
 * vertical lines through the column centres of an exported mesh and compares the hits with the
 * stock's column intervals. A last test checks the simplifier alone. gtest builds a new fixture
 * for each test, so every test gets fresh stock and a fresh directory, removed again by the
 * destructor.
 */
#include "surface_test_support.h"

#include "cadcam/twMesh.h"
#include "cadcam/twSTLReader.h"
#include "surface/twMeshSimplifier.h"
#include "surface/twStlExport.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <numbers>
#include <unistd.h>

namespace {

using namespace surfacetest;
namespace fs = std::filesystem;

class StlExport : public ::testing::Test {
protected:
    StlExport() {
        // The directory name carries the process id, so test processes running side by side never
        // share it; FailureLeavesThePathAsItWas relies on it holding only what that test creates.
        directory = fs::temp_directory_path() / ("stock_export_" + std::to_string(::getpid()));
        fs::create_directories(directory);
        const twCutter ball = BallMill(6, 20);
        const twCutter flat = EndMill(8, 30);
        stock = Block({0, 0, 0}, {50, 40, 20}, 1.0);
        stock->Cut(Line(flat, {12, 12, 30}, {12, 12, 8}));
        stock->Cut(Line(flat, {12, 12, 8}, {38, 12, 8}));
        // This plunge ends at z -5, below the block's floor at 0, so it makes a hole right through
        // the stock.
        stock->Cut(Line(flat, {44, 34, 30}, {44, 34, -5}));
        stock->Cut(Line(ball, {5, 28, 30}, {5, 28, 14}));
        stock->Cut(Line(ball, {5, 28, 14}, {45, 25, 17}));
    }
    ~StlExport() override { fs::remove_all(directory); }

    // Reading the file back checks what a consumer of the file gets, not the in-memory mesh.
    cadcam::twTMesh<float> ReadBack(const fs::path& path) {
        cadcam::twTMesh<float> mesh(1);
        cadcam::ReadSTLFile<float>(misc::FromUtf8(path.string()), mesh, false, true);
        return mesh;
    }

    static std::vector<std::array<std::uint32_t, 3>> Triangles(const cadcam::twTMesh<float>& mesh) {
        std::vector<std::array<std::uint32_t, 3>> out;
        for (const auto& t : mesh.GetTriangles())
            out.push_back(t.indices);
        return out;
    }

    // Copies the read-back mesh into a twSurfaceMesh so it is measured by the same Volume as the
    // meshes built directly.
    static double Volume(const cadcam::twTMesh<float>& mesh) {
        twSurfaceMesh copy;
        for (const auto& p : mesh.GetPoints())
            copy.points.push_back({p.x, p.y, p.z});
        copy.triangles = Triangles(mesh);
        return copy.Volume();
    }

    fs::path directory;
    std::unique_ptr<twStock> stock;
};

// The file reads back with our STL reader as a closed mesh: the whole surface, written tile by tile
// with its count patched into the header, or the simplified one, whose volume is the stock's within
// the error allowed and which is much smaller.
TEST_F(StlExport, ReadsBackClosedWithTheStocksVolume) {
    // The unsimplified surface is built once, as the reference for the triangle limit, the volume
    // and the area that scales the tolerance.
    const twSurfaceMesh full = BuildClosedSurface(*stock);
    // Four exports: error 0 and 0.01, each in binary and ASCII; the second error overwrites the
    // file written for the same format.
    for (double error : {0.0, 0.01})
        for (bool ascii : {false, true}) {
            SCOPED_TRACE(std::string(ascii ? "ascii" : "binary") + ", error " + std::to_string(error));
            const fs::path path = directory / (ascii ? "text.stl" : "binary.stl");
            twStlExportOptions options;
            options.path = path.string();
            options.maxError = error;
            options.ascii = ascii;
            ExportStl(*stock, options);
            const cadcam::twTMesh<float> mesh = ReadBack(path);
            // The file must hold exactly what BuildClosedSurface yields for the same error, so
            // export and builder simplify alike.
            EXPECT_EQ(mesh.GetTriangleCount(), BuildClosedSurface(*stock, error).triangles.size());
            EXPECT_EQ(ClosedProblem(Triangles(mesh)), "");
            if (error > 0) {
                EXPECT_LT(mesh.GetTriangleCount(), full.triangles.size() / 4);
                // Moving a surface of area A by at most e changes the enclosed volume by at most
                // e·A. For example, an area of 10000 at error 0.01 allows 100.
                EXPECT_NEAR(Volume(mesh), stock->MaterialVolume(), options.maxError * Area(full));
            } else {
                // Unsimplified, only the float coordinates of STL separate the two volumes, hence
                // a relative tolerance.
                EXPECT_NEAR(Volume(mesh), full.Volume(), 1e-6 * full.Volume());
            }
        }
}

// The workpiece's place in the world moves what is written.
TEST_F(StlExport, WritesInTheFrameAsked) {
    twStlExportOptions options;
    options.path = (directory / "moved.stl").string();
    options.toWorld.translation = {100, -20, 5};
    // The quaternion (cos 45°, 0, 0, sin 45°) is a 90° turn about z, sending (x, y) to (-y, x).
    options.toWorld.rotation =
        Normalized(twQuat{std::cos(0.25 * std::numbers::pi), 0, 0, std::sin(0.25 * std::numbers::pi)});
    ExportStl(*stock, options);
    const cadcam::twTMesh<float> mesh = ReadBack(directory / "moved.stl");
    const auto& box = mesh.GetBoundingBox();
    // A quarter turn about z: x runs over -40..0, y over 0..50, then shifted.
    EXPECT_NEAR(box.GetMin().x, 60, 1e-3);
    EXPECT_NEAR(box.GetMax().x, 100, 1e-3);
    EXPECT_NEAR(box.GetMin().y, -20, 1e-3);
    EXPECT_NEAR(box.GetMax().y, 30, 1e-3);
    EXPECT_NEAR(box.GetMin().z, 5, 1e-3);
}

// A failed export names the file, leaves what stood at the path alone and no temporary file behind.
TEST_F(StlExport, FailureLeavesThePathAsItWas) {
    const fs::path blocked = directory / "taken.stl";
    // A directory at the target path keeps the export from writing a file there.
    fs::create_directory(blocked);
    // An unrelated entry, left out of the count below together with taken.stl.
    fs::create_directory(directory / "empty");
    std::string message;
    // The second path's parent directory does not exist, so the file cannot be created.
    for (const fs::path& path : {blocked, directory / "missing" / "stock.stl"}) {
        twStlExportOptions options;
        options.path = path.string();
        try {
            ExportStl(*stock, options);
            // Reached only when ExportStl returned without throwing.
            ADD_FAILURE() << "no error for " << path;
        } catch (const twStockError& e) {
            EXPECT_EQ(e.GetErrorCode(), twStockError::ExportFailed);
            EXPECT_NE(misc::ToUtf8(e.GetErrorMessage()).find(path.string()), std::string::npos);
        }
    }
    EXPECT_TRUE(fs::is_directory(blocked));
    std::size_t entries = 0;
    // Any other entry, such as a partial or temporary file, makes the count non-zero.
    for (const auto& entry : fs::directory_iterator(directory))
        entries += entry.path().filename() != "taken.stl" && entry.path().filename() != "empty";
    EXPECT_EQ(entries, 0u);
}

// The highest and lowest point of the mesh on the vertical line through every column's centre.
struct RayCast {
    std::vector<double> top;
    std::vector<double> bottom;
};

// Keeps top at minus infinity and bottom at plus infinity for any column whose centre no triangle
// covers.
RayCast CastAtColumnCentres(const cadcam::twTMesh<float>& mesh, const twGridInfo& g) {
    RayCast cast;
    const std::size_t columns = std::size_t(g.nx) * std::size_t(g.ny);
    cast.top.assign(columns, -std::numeric_limits<double>::infinity());
    cast.bottom.assign(columns, std::numeric_limits<double>::infinity());
    const auto& points = mesh.GetPoints();
    for (const auto& t : mesh.GetTriangles()) {
        const auto& a = points[t.indices[0]];
        const auto& b = points[t.indices[1]];
        const auto& c = points[t.indices[2]];
        // Twice the signed area of the triangle projected onto xy; it is zero for vertical
        // triangles.
        const double area =
            (double(b.x) - a.x) * (double(c.y) - a.y) - (double(c.x) - a.x) * (double(b.y) - a.y);
        if (std::fabs(area) < 1e-12)
            continue; // a wall: no vertical line crosses it
        const double x0 = std::min({a.x, b.x, c.x}), x1 = std::max({a.x, b.x, c.x});
        const double y0 = std::min({a.y, b.y, c.y}), y1 = std::max({a.y, b.y, c.y});
        // The bounds assume centres at origin + (i + 0.5)·spacing. For example, origin 0, spacing
        // 0.2 and x0 = 1.0 give ceil(4.5) = 5, so centre 1.1. The 1e-6 slack admits centres lying
        // exactly on the box edge, and the clamps keep indices on the grid.
        const int i0 = std::max(0, int(std::ceil((x0 - g.originX) / g.spacing - 0.5 - 1e-6)));
        const int i1 = std::min(g.nx - 1, int(std::floor((x1 - g.originX) / g.spacing - 0.5 + 1e-6)));
        const int j0 = std::max(0, int(std::ceil((y0 - g.originY) / g.spacing - 0.5 - 1e-6)));
        const int j1 = std::min(g.ny - 1, int(std::floor((y1 - g.originY) / g.spacing - 0.5 + 1e-6)));
        for (int j = j0; j <= j1; ++j)
            for (int i = i0; i <= i1; ++i) {
                const double x = g.CentreX(i);
                const double y = g.CentreY(j);
                // These are barycentric weights of a and b; dividing by the signed area cancels
                // the sign, so both windings work.
                const double u =
                    ((double(b.x) - x) * (double(c.y) - y) - (double(c.x) - x) * (double(b.y) - y)) / area;
                const double v =
                    ((double(c.x) - x) * (double(a.y) - y) - (double(a.x) - x) * (double(c.y) - y)) / area;
                const double w = 1 - u - v;
                // A slightly negative limit lets a centre on an edge shared by two triangles hit
                // both of them instead of neither.
                constexpr double edge = -1e-6;
                if (u < edge || v < edge || w < edge)
                    continue;
                const double z = u * a.z + v * b.z + w * c.z;
                const std::size_t k = std::size_t(j) * std::size_t(g.nx) + std::size_t(i);
                // Only the extremes survive over all triangles, so crossings between the top and
                // bottom surfaces are not recorded.
                cast.top[k] = std::max(cast.top[k], z);
                cast.bottom[k] = std::min(cast.bottom[k], z);
            }
    }
    return cast;
}

// The exported surface passes through the stock's columns: cast at the columns' centres, the whole
// surface gives back every column's top and bottom, beside walls and on slopes; the simplified
// surface stays within its error of them (measured along its own normal, so along the column the
// bound grows with the slope), wherever no wall stands beside the column.
TEST_F(StlExport, PassesThroughTheColumns) {
    const twCutter flat = EndMill(8, 30);
    const twCutter ball = BallMill(6, 20);
    for (twDataModel model : {twDataModel::ThreeAxis, twDataModel::FiveAxis}) {
        SCOPED_TRACE(model == twDataModel::ThreeAxis ? "3-axis" : "5-axis");
        auto pockets = Block({0, 0, 0}, {40, 30, 20}, 0.2, model);
        // A pocket with walls, and a groove whose floor slopes down along it.
        pockets->Cut(Line(flat, {10, 9, 30}, {10, 9, 8}));
        pockets->Cut(Line(flat, {10, 9, 8}, {26, 11, 8}));
        pockets->Cut(Line(ball, {8, 22, 30}, {8, 22, 17}));
        pockets->Cut(Line(ball, {8, 22, 17}, {33, 21, 10}));
        const twGridInfo& g = pockets->Grid();
        std::vector<twInterval> column;
        // Indices are clamped to the grid, so at a border column the difference uses the column
        // itself on the outer side.
        auto topOf = [&](std::int32_t i, std::int32_t j) {
            pockets->ColumnIntervals(std::clamp(i, 0, g.nx - 1), std::clamp(j, 0, g.ny - 1), column);
            return double(column.back().hi);
        };
        for (double error : {0.0, 0.01}) {
            SCOPED_TRACE("error " + std::to_string(error));
            twStlExportOptions options;
            options.path = (directory / "pockets.stl").string();
            options.maxError = error;
            ExportStl(*pockets, options);
            const RayCast cast = CastAtColumnCentres(ReadBack(directory / "pockets.stl"), g);
            int checked = 0;
            double worst = 0;
            for (std::int32_t j = 0; j < g.ny; ++j)
                for (std::int32_t i = 0; i < g.nx; ++i) {
                    pockets->ColumnIntervals(i, j, column);
                    // These cuts leave no undercut and no hole through, so each column holds one
                    // solid interval.
                    ASSERT_EQ(column.size(), 1u);
                    const twInterval v = column[0];
                    const std::size_t k = std::size_t(j) * std::size_t(g.nx) + std::size_t(i);
                    // Unsimplified, only float rounding in the file is allowed.
                    double allowed = 1e-4;
                    if (error > 0) {
                        // A central difference of the tops. For example, tops of 10 and 10.4 two
                        // cells apart at spacing 0.2 give sx = 0.4 / 0.4 = 1.
                        const double sx = (topOf(i + 1, j) - topOf(i - 1, j)) / (2 * g.spacing);
                        const double sy = (topOf(i, j + 1) - topOf(i, j - 1)) / (2 * g.spacing);
                        // A slope steeper than 2 is taken as a wall beside the column, where the
                        // simplified surface may cut corners.
                        if (std::max(std::fabs(sx), std::fabs(sy)) > 2)
                            continue; // beside a wall
                        // An error measured along the normal grows by sqrt(1 + sx² + sy²) along
                        // the vertical. With sx = 1, error 0.01 allows about 0.0141 + 1e-5, and
                        // the bottom is held to the same bound.
                        allowed = error * std::sqrt(1 + sx * sx + sy * sy) + 1e-5;
                    }
                    ++checked;
                    worst = std::max(worst, std::fabs(cast.top[k] - v.hi));
                    ASSERT_NEAR(cast.top[k], v.hi, allowed) << "column " << i << ", " << j;
                    ASSERT_NEAR(cast.bottom[k], v.lo, allowed) << "column " << i << ", " << j;
                }
            // More than nine tenths of the columns must have been checked, so skipping walls
            // cannot empty the test.
            EXPECT_GT(checked, g.nx * g.ny * 9 / 10);
        }
    }
}

// Flat faces carry no error: a block reduces to its twelve triangles; a curved surface keeps what
// the bound demands.
TEST(Simplifier, FlatFacesCollapseCurvedOnesWithinTheBound) {
    auto block = Block({0, 0, 0}, {20, 10, 5}, 0.5);
    twSurfaceMesh mesh = BuildClosedSurface(*block, 1e-3);
    // Two triangles for each of the six flat faces.
    EXPECT_EQ(mesh.triangles.size(), 12u);
    EXPECT_EQ(ClosedProblem(mesh.triangles), "");
    // 20 × 10 × 5 = 1000.
    EXPECT_NEAR(mesh.Volume(), 1000, 1e-3);

    const twCutter ball = BallMill(10, 20);
    auto dished = Block({0, 0, 0}, {20, 20, 10}, 0.5);
    // A ball plunge to z 6 leaves a curved dish that no flat face can replace.
    dished->Cut(Line(ball, {10, 10, 30}, {10, 10, 6}));
    const twSurfaceMesh full = BuildClosedSurface(*dished);
    std::size_t previous = full.triangles.size();
    for (double bound : {0.003, 0.03, 0.3}) {
        const twSurfaceMesh simple = BuildClosedSurface(*dished, bound);
        EXPECT_EQ(ClosedProblem(simple.triangles), "") << bound;
        // The bounds grow, so each coarser one must give strictly fewer triangles than the one
        // before.
        EXPECT_LT(simple.triangles.size(), previous) << bound;
        EXPECT_NEAR(simple.Volume(), full.Volume(), bound * Area(full)) << bound;
        previous = simple.triangles.size();
    }
}

} // namespace
