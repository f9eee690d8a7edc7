#include "surface_test_support.h"

#include "cadcam/twMesh.h"

#include <random>
#include <set>

namespace {

using namespace surfacetest;

struct StockCase {
    const char* name;
    std::function<std::unique_ptr<twStock>()> make;
};

std::unique_ptr<twStock> GroovedBlock(twDataModel model) {
    static const twCutter ball = BallMill(6, 20);
    auto stock = Block({0, 0, 0}, {40, 30, 20}, 0.2, model);
    stock->Cut(Line(ball, {5, 10, 30}, {5, 10, 16}));
    stock->Cut(Line(ball, {5, 10, 16}, {35, 22, 12}));
    return stock;
}

const std::vector<StockCase>& Cases() {
    static const twCutter flat = EndMill(8, 30);
    static const twCutter ball = BallMill(6, 20);
    static const std::vector<StockCase> cases{
        {"fresh block",
         [] {
             return Block({0, 0, 0}, {70, 40, 20}, 0.5);
         }},
        {"ball groove", [] { return GroovedBlock(twDataModel::ThreeAxis); }},
        {"ball groove five-axis", [] { return GroovedBlock(twDataModel::FiveAxis); }},
        {"pocket walls and a hole through",
         [] {
             auto stock = Block({0, 0, 0}, {50, 50, 20}, 0.25);
             stock->Cut(Line(flat, {15, 15, 30}, {15, 15, 10}));
             stock->Cut(Line(flat, {15, 15, 10}, {35, 15, 10}));
             stock->Cut(Line(flat, {35, 15, 10}, {35, 35, 10}));
             stock->Cut(Line(flat, {40, 40, 30}, {40, 40, -5}));
             return stock;
         }},
        {"undercut five-axis",
         [] {
             auto stock = Block({0, 0, 0}, {30, 30, 20}, 0.25, twDataModel::FiveAxis);
             twCutRequest tilted = Line(ball, {-5, 15, 8}, {12, 15, 8});
             const twQuat tilt = Normalized(twQuat{std::cos(0.4), 0, -std::sin(0.4), 0});
             tilted.path = twToolPath::Line({{-5, 15, 8}, tilt}, {{12, 15, 8}, tilt});
             stock->Cut(tilted);
             return stock;
         }},
        {"cylinder off the grid",
         [] {
             return twStock::Create(twStockCylinder{{1, 2, 3}, {1, 0.5, 2}, 7, 15},
                                    Custom(0.3, twDataModel::FiveAxis));
         }},
        {"turned bar",
         [] {
             twStockOptions options;
             options.turning = twTurningAxis{{0, 0, 0}, {0, 0, 1}};
             auto stock =
                 twStock::Create(twStockCylinder{{0, 0, 0}, {0, 0, 1}, 10, 30}, Custom(0.2), options);
             return stock;
         }},
    };
    return cases;
}

class ClosedSurface : public ::testing::TestWithParam<std::size_t> {};

// The surface of every kind of stock is closed, turned outwards, and encloses the stock's volume.
TEST_P(ClosedSurface, IsWatertightAndEnclosesTheMaterial) {
    const StockCase& c = Cases()[GetParam()];
    auto stock = c.make();
    const twSurfaceMesh mesh = BuildClosedSurface(*stock);
    ASSERT_FALSE(mesh.triangles.empty()) << c.name;
    EXPECT_EQ(ClosedProblem(mesh.triangles), "") << c.name;
    const double volume = stock->MaterialVolume();
    // Where the surface slopes across columns it trades volume between them; half a cell's depth
    // over the surface bounds what it may gain or lose, and for plain blocks it is exact.
    EXPECT_NEAR(mesh.Volume(), volume, 0.5 * stock->Resolution() * Area(mesh) * 0.02 + 1e-6 * volume)
        << c.name;
}

INSTANTIATE_TEST_SUITE_P(Stocks, ClosedSurface, ::testing::Range<std::size_t>(0, 7), [](const auto& info) {
    std::string name = Cases()[info.param].name;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name;
});

// Asked for, every tile carries each edge of its triangles once as a line, also after a cut rebuilt
// it; tiles of plain height field share their list, and the lists go when no longer asked for.
TEST(SurfaceTiles, LineListsHoldEveryEdgeOnce) {
    using Edge = std::pair<std::uint32_t, std::uint32_t>;
    auto check = [](const twStockSurface& surface, const char* name) {
        for (std::size_t t = 0; t < surface.TileCount(); ++t) {
            const twSurfaceTile& tile = surface.Tile(t);
            std::set<Edge> fromTriangles;
            for (std::size_t k = 0; k + 2 < tile.indexCount; k += 3)
                for (int e = 0; e < 3; ++e) {
                    const std::uint32_t a = tile.indices[k + std::size_t(e)];
                    const std::uint32_t b = tile.indices[k + std::size_t((e + 1) % 3)];
                    fromTriangles.insert({std::min(a, b), std::max(a, b)});
                }
            std::set<Edge> lines;
            ASSERT_EQ(tile.lineIndexCount % 2, 0u);
            for (std::size_t k = 0; k < tile.lineIndexCount; k += 2) {
                const std::uint32_t a = tile.lines[k];
                const std::uint32_t b = tile.lines[k + 1];
                EXPECT_TRUE(lines.insert({std::min(a, b), std::max(a, b)}).second) << name << ", tile " << t;
            }
            ASSERT_EQ(lines, fromTriangles) << name << ", tile " << t;
        }
    };
    for (const StockCase& c : Cases()) {
        auto stock = c.make();
        twStockSurface surface;
        surface.SetLines(true);
        surface.Update(*stock);
        check(surface, c.name);
    }
    const twCutter ball = BallMill(4, 20);
    auto stock = Block({0, 0, 0}, {96, 96, 20}, 1);
    twStockSurface surface;
    surface.Update(*stock);
    EXPECT_EQ(surface.Tile(4).lines, nullptr);
    surface.SetLines(true);
    surface.Update(*stock);
    check(surface, "block");
    // The middle tile is plain height field: its list is the shared one.
    EXPECT_NE(surface.Tile(4).lines, nullptr);
    EXPECT_TRUE(surface.Tile(4).ownLines.empty());
    stock->Cut(Line(ball, {48, 48, 30}, {48, 48, 15}));
    surface.Update(*stock);
    check(surface, "block with a hole");
    surface.SetLines(false);
    for (std::size_t t = 0; t < surface.TileCount(); ++t) {
        EXPECT_EQ(surface.Tile(t).lines, nullptr);
        EXPECT_TRUE(surface.Tile(t).ownLines.empty());
    }
}

// Only tiles near a change are rebuilt: a cut in one corner leaves the far tiles' meshes alone, and a
// restore rebuilds what differs from the state shown.
TEST(SurfaceTiles, RebuildOnlyWhatChanged) {
    const twCutter ball = BallMill(4, 20);
    auto stock = Block({0, 0, 0}, {64, 64, 20}, 0.25); // 8 x 8 tiles
    twStockSurface surface;
    EXPECT_EQ(surface.Update(*stock).size(), 64u);
    EXPECT_TRUE(surface.Update(*stock).empty());
    const twStockSnapshot start = stock->Snapshot();
    stock->Cut(Line(ball, {20, 20, 30}, {20, 20, 15}));
    const std::vector<std::size_t> rebuilt = surface.Update(*stock);
    // The plunge at (20, 20) touches tile (2, 2) only; its neighbours share its border columns.
    EXPECT_GE(rebuilt.size(), 1u);
    EXPECT_LE(rebuilt.size(), 9u);
    EXPECT_NE(std::find(rebuilt.begin(), rebuilt.end(), std::size_t(2 * 8 + 2)), rebuilt.end());
    stock->Restore(start);
    EXPECT_LE(surface.Update(*stock).size(), 9u);
    EXPECT_TRUE(surface.Update(*stock).empty());
}

// Plain height field shares one index list; its vertices sit at the columns' corners with unit
// normals, and an untouched block's top is flat.
TEST(SurfaceTiles, HeightFieldTilesShareTheirIndices) {
    auto stock = Block({0, 0, 0}, {96, 96, 20}, 1); // the middle tile is surrounded
    twStockSurface surface;
    surface.Update(*stock);
    const twSurfaceTile& middle = surface.Tile(4);
    const twSurfaceTile& other = surface.Tile(4);
    EXPECT_TRUE(middle.ownIndices.empty());
    EXPECT_EQ(middle.indices, other.indices);
    EXPECT_EQ(middle.TriangleCount(), 32u * 32u * 2u + 2u);
    for (std::size_t v = 0; v < 33 * 33; ++v) {
        EXPECT_EQ(middle.vertices[v * 6 + 2], 20.0f);
        EXPECT_EQ(middle.vertices[v * 6 + 5], 1.0f);
    }
    // A border tile carries the stock's walls with its own indices.
    EXPECT_FALSE(surface.Tile(0).ownIndices.empty());
}

// Every face of a box is flat and shades evenly: each vertex of a triangle lying on one of the
// box's six faces carries that face's normal, also where the face meets another one at the box's
// edges (which stay sharp) and where a tile of plain height field meets one built otherwise.
TEST(SurfaceTiles, FlatFacesOfABoxCarryTheirOwnNormal) {
    struct Case {
        const char* name;
        twVec3 lo, hi;
        double precision;
        twDataModel model;
        bool hole; // an end mill's plunge through the middle: the tiles round it are built otherwise
    };
    const Case cases[] = {
        {"whole tiles", {0, 0, 0}, {64, 32, 10}, 1, twDataModel::ThreeAxis, false},
        {"short tiles off the origin", {-3.5, 2, -5}, {37.5, 12.5, 7}, 0.5, twDataModel::ThreeAxis, false},
        {"one column wide", {0, 0, 0}, {0.5, 40, 5}, 0.5, twDataModel::ThreeAxis, false},
        {"five-axis model", {0, 0, 0}, {40, 40, 10}, 0.5, twDataModel::FiveAxis, false},
        {"hole through the middle", {0, 0, 0}, {96, 96, 20}, 1, twDataModel::ThreeAxis, true},
    };
    const twCutter flat = EndMill(8, 40);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto stock = Block(c.lo, c.hi, c.precision, c.model);
        if (c.hole) {
            const twVec3 middle = (c.lo + c.hi) * 0.5;
            stock->Cut(Line(flat, {middle.x, middle.y, c.hi.z + 10}, {middle.x, middle.y, c.lo.z - 5}));
        }
        twStockSurface surface;
        surface.Update(*stock);
        const double bounds[3][2] = {{c.lo.x, c.hi.x}, {c.lo.y, c.hi.y}, {c.lo.z, c.hi.z}};
        std::size_t checked = 0;
        for (std::size_t t = 0; t < surface.TileCount(); ++t) {
            const twSurfaceTile& tile = surface.Tile(t);
            const float* v = tile.vertices.data();
            for (std::size_t k = 0; k + 2 < tile.indexCount; k += 3) {
                const std::uint32_t corner[3] = {tile.indices[k], tile.indices[k + 1], tile.indices[k + 2]};
                for (int axis = 0; axis < 3; ++axis)
                    for (int end = 0; end < 2; ++end) {
                        const float plane = float(bounds[axis][end]);
                        auto on = [&](std::uint32_t p) { return v[p * 6 + std::size_t(axis)] == plane; };
                        if (!on(corner[0]) || !on(corner[1]) || !on(corner[2]))
                            continue;
                        ++checked;
                        for (std::uint32_t p : corner)
                            for (int d = 0; d < 3; ++d) {
                                const float expected = d != axis ? 0.0f : end ? 1.0f : -1.0f;
                                ASSERT_NEAR(v[p * 6 + 3 + std::size_t(d)], expected, 1e-5f)
                                    << "tile " << t << ", vertex at " << v[p * 6] << ", " << v[p * 6 + 1]
                                    << ", " << v[p * 6 + 2] << " on the face " << (end ? '+' : '-')
                                    << "xyz"[axis];
                            }
                    }
            }
        }
        EXPECT_GT(checked, 0u);
    }
}

} // namespace

namespace {

// Random cuts of every mill in both data models make every configuration of neighbouring columns
// the surface must close: steps, holes, diagonal contacts, undercuts.
TEST(ClosedSurfaceStress, RandomCutsStayClosed) {
    const twCutter ball = BallMill(5, 20);
    const twCutter flat = EndMill(3, 30);
    const twCutter bull = BullMill(6, 1, 20);
    const twCutter* cutters[] = {&ball, &flat, &bull};
    std::mt19937 random(11);
    std::uniform_real_distribution<double> x(-3, 33), y(-3, 23), z(-2, 22), tilt(-0.6, 0.6);
    for (twDataModel model : {twDataModel::ThreeAxis, twDataModel::FiveAxis})
        for (int round = 0; round < 4; ++round) {
            auto stock = Block({0, 0, 0}, {30, 20, 20}, 0.5, model);
            for (int k = 0; k < 25; ++k) {
                twCutRequest move = Line(*cutters[k % 3], {x(random), y(random), z(random)},
                                         {x(random), y(random), z(random)});
                if (model == twDataModel::FiveAxis && k % 2) {
                    const twQuat a = Normalized(twQuat{1, tilt(random), tilt(random), 0});
                    const twQuat b = Normalized(twQuat{1, tilt(random), tilt(random), 0});
                    move.path =
                        twToolPath::Line({move.path.Start().position, a}, {move.path.PositionAt(1), b});
                }
                stock->Cut(move);
            }
            const twSurfaceMesh mesh = BuildClosedSurface(*stock);
            ASSERT_EQ(ClosedProblem(mesh.triangles), "") << "model " << int(model) << " round " << round;
            EXPECT_NEAR(mesh.Volume(), stock->MaterialVolume(), 0.05 * stock->Resolution() * Area(mesh));
        }
}

} // namespace

namespace {

// Asked for, every vertex carries the stamp of the move that shaped it, for drawing by operation;
// otherwise the surface keeps none.
TEST(SurfaceTiles, StampsNameTheMoveThatShapedEachVertex) {
    const twCutter flat = EndMill(6, 30);
    auto stock = Block({0, 0, 0}, {96, 96, 20}, 0.5);
    twCutRequest pocket = Line(flat, {40, 40, 30}, {56, 56, 12});
    pocket.stamp = {7, 41};
    stock->Cut(pocket);
    twStockSurface plain;
    plain.Update(*stock);
    for (std::size_t t = 0; t < plain.TileCount(); ++t)
        EXPECT_TRUE(plain.Tile(t).stamps.empty()) << t;
    twStockSurface stamped(true);
    stamped.Update(*stock);
    bool seen = false;
    for (std::size_t t = 0; t < stamped.TileCount(); ++t) {
        const twSurfaceTile& tile = stamped.Tile(t);
        ASSERT_EQ(tile.stamps.size(), tile.VertexCount()) << t;
        for (std::size_t v = 0; v < tile.VertexCount(); ++v) {
            const twCutStamp stamp = stock->StampOf(tile.stamps[v]);
            // The pocket's floor carries the move; the untouched top none.
            if (tile.vertices[v * 6 + 2] == 12.0f) {
                EXPECT_EQ(stamp, (twCutStamp{7, 41}));
                seen = true;
            } else if (tile.vertices[v * 6 + 2] == 20.0f && tile.vertices[v * 6 + 5] > 0.99f &&
                       std::fabs(tile.vertices[v * 6] - 48) > 12) {
                EXPECT_EQ(stamp, twCutStamp{});
            }
        }
    }
    EXPECT_TRUE(seen);
    stamped.SetStamps(false);
    EXPECT_EQ(stamped.Update(*stock).size(), stamped.TileCount());
    EXPECT_TRUE(stamped.Tile(0).stamps.empty());
}

} // namespace
