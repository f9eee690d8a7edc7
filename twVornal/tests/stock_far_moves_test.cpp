// Moves that spend most of their path away from the material: above it, or beside the grid. What
// they skip there must leave the stock and the work counted as evaluating every column does.

#include "stock_test_support.h"

#include "stock/twKernels.h"
#include "stock/twStockField.h"

#include <cmath>
#include <limits>
#include <numbers>

namespace {

using namespace stocktest;

twCutRequest Helix(const twCutter& cutter, const twVec3& start, const twVec3& centre, double turns,
                   double advance, double from = 0, double to = 1) {
    twCutRequest request;
    request.cutter = &cutter;
    request.path =
        twToolPath::Arc({start, {}}, {}, centre, {0, 0, 1}, 2 * std::numbers::pi * turns, 0, advance);
    request.from = from;
    request.to = to;
    return request;
}

// A sweep over the block counts the columns under its footprint whether it cuts there or passes
// above the material: checkpoints follow that count, so a tool above the stock must not shift them.
TEST(FarMoves, ASweepAboveTheMaterialCountsTheColumnsOneThroughItDoes) {
    const twCutter mill = EndMill(6, 20);
    auto above = Block({0, 0, 0}, {40, 40, 10}, 0.2);
    auto through = Block({0, 0, 0}, {40, 40, 10}, 0.2);
    const Columns before = Dump(*above);
    const twCutReport passing = above->Cut(Line(mill, {-5, 13, 12}, {45, 27, 12}));
    const twCutReport cutting = through->Cut(Line(mill, {-5, 13, 8}, {45, 27, 8}));
    EXPECT_FALSE(passing.changed);
    EXPECT_TRUE(cutting.changed);
    EXPECT_EQ(passing.work, cutting.work);
    EXPECT_GT(passing.work, 0u);
    EXPECT_TRUE(Dump(*above) == before);
}

// A tile's bound of its material stays true while cuts lower it, and rises with a write that puts
// material above it: a tool sweeping there afterwards must cut.
TEST(FarMoves, MaterialWrittenAboveATilesBoundIsCutAfterwards) {
    const twCutter mill = EndMill(6, 20);
    const twRevolvedShape& shape = mill.Shape(twCutter::Part::Cutting);
    // One tile of 32 x 32 columns, 0.2 apart, each holding [0, 10].
    twStockField field;
    twGridInfo grid;
    grid.nx = grid.ny = 32;
    grid.spacing = 0.2;
    field.Reset(twStockKind::HeightField, grid, {}, {0.0f, 10.0f});
    auto sweep = [&](double y, double z) {
        kernels::twColumnTarget target(field, kernels::twColumnTarget::Mode::CutHeight, 1);
        kernels::SweepLine(target, shape, {-5, y, z}, {12, y, z}, 0, 1, nullptr);
        return target.changed;
    };
    EXPECT_FLOAT_EQ(field.TileTop(0), 10.0f);
    EXPECT_TRUE(sweep(3.2, 5));
    EXPECT_GE(field.TileTop(0), 10.0f);

    const twInterval tall[] = {{0.0f, 30.0f}};
    field.WriteLocal(field.WritableTile(0), field.LocalIndex(16, 16), tall, 1);
    EXPECT_FLOAT_EQ(field.TileTop(0), 30.0f);
    EXPECT_TRUE(sweep(3.3, 20));
    std::vector<twInterval> column;
    field.Read(16, 16, column);
    ASSERT_EQ(column.size(), 1u);
    EXPECT_FLOAT_EQ(column[0].hi, 20.0f);
}

struct FarCase {
    const char* name;
    twDataModel model;
    // The tool tilted off +Z (sampled in poses) or along it (chords).
    bool tilted;
    friend void PrintTo(const FarCase& c, std::ostream* os) { *os << c.name; }
};

class FarHelix : public ::testing::TestWithParam<FarCase> {};

// A helix of radius 300 about a point beside a 40 mm block crosses it once a turn, deeper each time,
// and spends the rest of each turn far from it. Cut whole in one request, it leaves what cutting it
// in a hundred pieces leaves, and what cutting only the turns' stretches across the block leaves.
TEST_P(FarHelix, CutWholeLeavesWhatItsPiecesAndItsCrossingsLeave) {
    const FarCase& c = GetParam();
    const twCutter mill = BallMill(6, 20);
    const twVec3 start{20, 0, 12};
    const twVec3 centre{-280, 0, 12};
    constexpr int turns = 30;
    auto request = [&](double from, double to) {
        twCutRequest r = Helix(mill, start, centre, turns, -9, from, to);
        if (c.tilted) {
            const twQuat tilt{std::cos(0.05), 0, std::sin(0.05), 0};
            r.path = r.path.WithOrientation(tilt);
        }
        return r;
    };
    auto whole = Block({0, 0, 0}, {40, 40, 10}, 0.25, c.model);
    auto pieces = Block({0, 0, 0}, {40, 40, 10}, 0.25, c.model);
    auto crossings = Block({0, 0, 0}, {40, 40, 10}, 0.25, c.model);
    const twCutReport report = whole->Cut(request(0, 1));
    EXPECT_TRUE(report.changed);
    std::uint64_t work = 0;
    for (int k = 0; k < 100; ++k)
        work += pieces->Cut(request(k / 100.0, (k + 1) / 100.0)).work;
    // Each turn meets the block within 9 degrees of its start and its end; 40 degrees from them the
    // tool is 50 mm beyond the block's side.
    for (int t = 0; t < turns; ++t) {
        const double near = 40.0 / 360.0 / turns;
        crossings->Cut(request(double(t) / turns, double(t) / turns + near));
        crossings->Cut(request(double(t + 1) / turns - near, double(t + 1) / turns));
    }
    EXPECT_TRUE(Dump(*whole) == Dump(*pieces));
    EXPECT_TRUE(Dump(*whole) == Dump(*crossings));
    EXPECT_GT(report.work, 0u);
}

INSTANTIATE_TEST_SUITE_P(Models, FarHelix,
                         ::testing::Values(FarCase{"HeightFieldChords", twDataModel::ThreeAxis, false},
                                           FarCase{"MultiDexelChords", twDataModel::FiveAxis, false},
                                           FarCase{"MultiDexelPoses", twDataModel::FiveAxis, true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
