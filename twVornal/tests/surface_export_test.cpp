#include "surface_test_support.h"

#include "cadcam/twMesh.h"
#include "cadcam/twSTLReader.h"
#include "surface/twMeshSimplifier.h"
#include "surface/twStlExport.h"

#include <filesystem>
#include <numbers>
#include <unistd.h>

namespace {

using namespace surfacetest;
namespace fs = std::filesystem;

class StlExport : public ::testing::Test {
protected:
    StlExport() {
        directory = fs::temp_directory_path() / ("stock_export_" + std::to_string(::getpid()));
        fs::create_directories(directory);
        const twCutter ball = BallMill(6, 20);
        const twCutter flat = EndMill(8, 30);
        stock = Block({0, 0, 0}, {50, 40, 20}, 1.0);
        stock->Cut(Line(flat, {12, 12, 30}, {12, 12, 8}));
        stock->Cut(Line(flat, {12, 12, 8}, {38, 12, 8}));
        stock->Cut(Line(flat, {44, 34, 30}, {44, 34, -5}));
        stock->Cut(Line(ball, {5, 28, 30}, {5, 28, 14}));
        stock->Cut(Line(ball, {5, 28, 14}, {45, 25, 17}));
    }
    ~StlExport() override { fs::remove_all(directory); }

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

// The file reads back with our STL reader as a closed mesh whose volume is the stock's within the
// error allowed, and it is smaller than the unsimplified surface.
TEST_F(StlExport, ReadsBackClosedWithTheStocksVolume) {
    for (bool ascii : {false, true}) {
        const fs::path path = directory / (ascii ? "text.stl" : "binary.stl");
        twStlExportOptions options;
        options.path = path.string();
        options.maxError = 0.01;
        options.ascii = ascii;
        const auto written = ExportStl(*stock, options);
        const cadcam::twTMesh<float> mesh = ReadBack(path);
        EXPECT_EQ(mesh.GetTriangleCount(), written->GetTriangleCount());
        EXPECT_EQ(ClosedProblem(Triangles(mesh)), "") << (ascii ? "ascii" : "binary");
        const twSurfaceMesh full = BuildClosedSurface(*stock);
        EXPECT_LT(mesh.GetTriangleCount(), full.triangles.size() / 4);
        EXPECT_NEAR(Volume(mesh), stock->MaterialVolume(), options.maxError * Area(full));
    }
}

// The workpiece's place in the world moves what is written.
TEST_F(StlExport, WritesInTheFrameAsked) {
    twStlExportOptions options;
    options.path = (directory / "moved.stl").string();
    options.toWorld.translation = {100, -20, 5};
    options.toWorld.rotation =
        Normalized(twQuat{std::cos(0.25 * std::numbers::pi), 0, 0, std::sin(0.25 * std::numbers::pi)});
    const auto mesh = ExportStl(*stock, options);
    const auto& box = mesh->GetBoundingBox();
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
    fs::create_directory(blocked);
    fs::create_directory(directory / "empty");
    std::string message;
    for (const fs::path& path : {blocked, directory / "missing" / "stock.stl"}) {
        twStlExportOptions options;
        options.path = path.string();
        try {
            ExportStl(*stock, options);
            ADD_FAILURE() << "no error for " << path;
        } catch (const twStockError& e) {
            EXPECT_EQ(e.GetErrorCode(), twStockError::ExportFailed);
            EXPECT_NE(misc::ToUtf8(e.GetErrorMessage()).find(path.string()), std::string::npos);
        }
    }
    EXPECT_TRUE(fs::is_directory(blocked));
    std::size_t entries = 0;
    for (const auto& entry : fs::directory_iterator(directory))
        entries += entry.path().filename() != "taken.stl" && entry.path().filename() != "empty";
    EXPECT_EQ(entries, 0u);
}

// Flat faces carry no error: a block reduces to its twelve triangles; a curved surface keeps what
// the bound demands.
TEST(Simplifier, FlatFacesCollapseCurvedOnesWithinTheBound) {
    auto block = Block({0, 0, 0}, {20, 10, 5}, 0.5);
    twSurfaceMesh mesh = BuildClosedSurface(*block, 1e-3);
    EXPECT_EQ(mesh.triangles.size(), 12u);
    EXPECT_EQ(ClosedProblem(mesh.triangles), "");
    EXPECT_NEAR(mesh.Volume(), 1000, 1e-3);

    const twCutter ball = BallMill(10, 20);
    auto dished = Block({0, 0, 0}, {20, 20, 10}, 0.5);
    dished->Cut(Line(ball, {10, 10, 30}, {10, 10, 6}));
    const twSurfaceMesh full = BuildClosedSurface(*dished);
    std::size_t previous = full.triangles.size();
    for (double bound : {0.003, 0.03, 0.3}) {
        const twSurfaceMesh simple = BuildClosedSurface(*dished, bound);
        EXPECT_EQ(ClosedProblem(simple.triangles), "") << bound;
        EXPECT_LT(simple.triangles.size(), previous) << bound;
        EXPECT_NEAR(simple.Volume(), full.Volume(), bound * Area(full)) << bound;
        previous = simple.triangles.size();
    }
}

} // namespace
