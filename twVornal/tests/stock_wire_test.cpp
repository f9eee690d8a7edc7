#include "stock_test_support.h"

namespace {

using namespace stocktest;

twCutRequest WireMove(const twCutter& wire, const twVec3& lower0, const twVec3& lower1, const twVec3& upper0,
                      const twVec3& upper1) {
    twCutRequest move;
    move.cutter = &wire;
    move.path = twToolPath::Line({lower0, {}}, {lower1, {}});
    move.upperGuide = twToolPath::Line({upper0, {}}, {upper1, {}});
    return move;
}

// A vertical wire cuts a slot through the plate exactly as wide as the wire.
TEST(Wire, KerfIsTheWiresDiameter) {
    const double diameter = 0.25;
    const twCutter wire = twCutter::Wire(diameter, 100);
    for (bool guides : {false, true}) {
        auto plate = Block({0, 0, 0}, {20, 10, 20}, 0.025);
        twCutRequest move = WireMove(wire, {-1, 5, 0}, {21, 5, 0}, {-1, 5, 20}, {21, 5, 20});
        if (!guides)
            move.upperGuide.reset(); // the wire runs up the tool axis for its length
        plate->Cut(move);
        const twGridInfo& g = plate->Grid();
        std::vector<twInterval> column;
        for (std::int32_t i = 0; i < g.nx; i += 37) {
            int empty = 0;
            for (std::int32_t j = 0; j < g.ny; ++j) {
                plate->ColumnIntervals(i, j, column);
                const bool inKerf = std::fabs(g.CentreY(j) - 5) < 0.5 * diameter;
                ASSERT_EQ(column.empty(), inKerf) << g.CentreX(i) << ", " << g.CentreY(j);
                empty += column.empty();
            }
            EXPECT_NEAR(empty * g.spacing, diameter, g.spacing);
        }
    }
}

// With the upper guide offset the wire leans: the slot's walls follow the wire from one guide to the
// other, the slot shifting across the plate by the guides' offset.
TEST(Wire, TaperRunsBetweenTheGuides) {
    const double diameter = 0.3;
    const twCutter wire = twCutter::Wire(diameter, 100);
    auto plate = Block({0, 0, 0}, {20, 10, 20}, 0.05, twDataModel::FiveAxis);
    // Lower guide at z = 0, y = 4; upper at z = 20, y = 6: at height z the wire passes y = 4 + z / 10.
    plate->Cut(WireMove(wire, {-1, 4, 0}, {21, 4, 0}, {-1, 6, 20}, {21, 6, 20}));
    const double lean = std::atan(0.1);
    // A horizontal section of the leaning wire is a little wider than the wire.
    const double half = 0.5 * diameter / std::cos(lean);
    const twGridInfo& g = plate->Grid();
    std::vector<twInterval> column;
    const std::int32_t i = g.nx / 2;
    for (std::int32_t j = 0; j < g.ny; ++j) {
        const double y = g.CentreY(j);
        plate->ColumnIntervals(i, j, column);
        // The heights where the slot crosses this column.
        const double z0 = std::clamp((y - 4 - half) * 10, 0.0, 20.0);
        const double z1 = std::clamp((y - 4 + half) * 10, 0.0, 20.0);
        if (z1 <= z0) {
            ASSERT_EQ(column.size(), 1u) << y;
            continue;
        }
        // Material below the slot ends at z0, above it starts at z1.
        if (z0 > 0.01) {
            ASSERT_FALSE(column.empty()) << y;
            EXPECT_NEAR(column.front().hi, z0, 0.01) << y;
        }
        if (z1 < 19.99) {
            ASSERT_FALSE(column.empty()) << y;
            EXPECT_NEAR(column.back().lo, z1, 0.01) << y;
        }
    }
}

} // namespace
