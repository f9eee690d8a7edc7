#include "stock_test_support.h"

#include "cadcam/twMesh.h"

namespace {

using namespace stocktest;
using P = cadcam::twTPoint3d<float>;
using Triangle = std::array<std::uint32_t, 3>;

cadcam::twTMesh<float> MakeMesh(const std::vector<P>& points, const std::vector<Triangle>& triangles,
                                int units = 1) {
    using Mesh = cadcam::twTMesh<float>;
    Mesh mesh(units);
    Mesh::SharedPoints p(new Mesh::PointArray(points));
    Mesh::SharedTriangles t(new Mesh::TriangleArray);
    for (const Triangle& i : triangles)
        t->push_back({i, {}});
    mesh.SetData(p, t);
    return mesh;
}

// A box from (0, 0, 0) to (s, s, h), outward triangles, every face split along its diagonal.
std::vector<Triangle> BoxTriangles() {
    return {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
            {1, 2, 6}, {1, 6, 5}, {2, 3, 7}, {2, 7, 6}, {3, 0, 4}, {3, 4, 7}};
}
std::vector<P> BoxPoints(float s, float h) {
    return {{0, 0, 0}, {s, 0, 0}, {s, s, 0}, {0, s, 0}, {0, 0, h}, {s, 0, h}, {s, s, h}, {0, s, h}};
}

struct MeshCase {
    const char* name;
    std::vector<P> points;
    std::vector<Triangle> triangles;
    int units;
    double volume;
    std::vector<twStockWarning::Kind> warnings;
};

class MeshStock : public ::testing::TestWithParam<MeshCase> {};

// Column rays through the mesh: the diagonals of the box's faces pass exactly through column
// centres, where a ray through a shared edge must count once. Holes, flipped triangles and meshes
// without volume give their warnings and the best stock the rays can make.
TEST_P(MeshStock, RaysMakeTheSolid) {
    const MeshCase& c = GetParam();
    const cadcam::twTMesh<float> mesh = MakeMesh(c.points, c.triangles, c.units);
    std::vector<twStockWarning> warnings;
    auto stock = twStock::Create(twStockMesh{&mesh},
                                 Custom(c.units == 2 ? 0.127 : 0.5, twDataModel::FiveAxis), {}, &warnings);
    EXPECT_NEAR(stock->MaterialVolume(), c.volume, 1e-3 * std::max(c.volume, 1.0)) << c.name;
    std::vector<twStockWarning::Kind> kinds;
    for (const twStockWarning& w : warnings)
        kinds.push_back(w.kind);
    EXPECT_EQ(kinds, c.warnings) << c.name;
}

std::vector<MeshCase> Cases() {
    using K = twStockWarning::Kind;
    std::vector<MeshCase> cases;
    cases.push_back({"closed box", BoxPoints(10, 5), BoxTriangles(), 1, 500, {}});
    std::vector<Triangle> lidMissing = BoxTriangles();
    lidMissing.erase(lidMissing.begin() + 2);
    cases.push_back({"lid triangle missing", BoxPoints(10, 5), lidMissing, 1, 500, {K::OpenMesh}});
    std::vector<Triangle> flipped = BoxTriangles();
    std::swap(flipped[3][1], flipped[3][2]);
    cases.push_back({"flipped triangle", BoxPoints(10, 5), flipped, 1, 500, {K::FlippedTriangles}});
    std::vector<Triangle> inward = BoxTriangles();
    for (Triangle& t : inward)
        std::swap(t[1], t[2]);
    cases.push_back({"inside out", BoxPoints(10, 5), inward, 1, 500, {K::FlippedTriangles}});
    cases.push_back(
        {"a flat sheet", BoxPoints(10, 0), {{4, 5, 6}, {4, 6, 7}}, 1, 0, {K::OpenMesh, K::NoVolume}});
    // Two boxes, one inside the other: even-odd leaves the shell between them.
    std::vector<P> nested = BoxPoints(10, 5);
    for (const P& p : BoxPoints(4, 2))
        nested.push_back({p.x + 3, p.y + 3, p.z + 1.5f});
    std::vector<Triangle> both = BoxTriangles();
    for (Triangle t : BoxTriangles()) {
        std::swap(t[1], t[2]);
        both.push_back({t[0] + 8, t[1] + 8, t[2] + 8});
    }
    cases.push_back({"hollow box", nested, both, 1, 500 - 32, {}});
    cases.push_back({"inches", BoxPoints(1, 1), BoxTriangles(), 2, 25.4 * 25.4 * 25.4, {}});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Meshes, MeshStock, ::testing::ValuesIn(Cases()), [](const auto& info) {
    std::string name = info.param.name;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name;
});

// A mesh that cannot make a stock is refused with a clear error, not a crash.
TEST(MeshStockRefused, NotFiniteOrWithoutTrianglesOrBadIndices) {
    const cadcam::twTMesh<float> empty = MakeMesh({}, {});
    EXPECT_THROW(twStock::Create(twStockMesh{&empty}, Custom(1)), twStockError);
    const cadcam::twTMesh<float> nan =
        MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, std::numeric_limits<float>::quiet_NaN(), 0}}, {{0, 1, 2}});
    EXPECT_THROW(twStock::Create(twStockMesh{&nan}, Custom(1)), twStockError);
    const cadcam::twTMesh<float> edgeOn = MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, 1, 2}});
    EXPECT_THROW(twStock::Create(twStockMesh{&edgeOn}, Custom(1)), twStockError);
}

} // namespace
