#include "stock_test_support.h"

namespace {

using namespace stocktest;

// An end mill with 5 mm of flutes and a 30 mm shoulder, in a 20 mm block: moved sideways 10 mm deep,
// the shaft above the flutes drags through material.
class Collisions : public ::testing::Test {
protected:
    twCutRequest Deep(twCollisionMode nonCutting) const {
        twCutRequest move = Line(mill, {-10, 10, 10}, {30, 10, 10});
        move.modes.nonCuttingEdge = nonCutting;
        return move;
    }
    const twCutter mill = EndMill(6, 5, 30);
};

struct ModeCase {
    twCollisionMode mode;
    std::uint32_t bits;
    float top; // of a column in the slot's middle, five-axis model: material above the flutes
};

TEST_F(Collisions, TheNonCuttingEdgeFollowsItsMode) {
    for (const ModeCase& c : {ModeCase{twCollisionMode::Off, 0, 20}, ModeCase{twCollisionMode::Check, 2, 20},
                              ModeCase{twCollisionMode::Cut, 0, 10}}) {
        auto stock = Block({0, 0, 0}, {20, 20, 20}, 0.25, twDataModel::FiveAxis);
        const twCutReport report = stock->Cut(Deep(c.mode));
        EXPECT_EQ(report.collisionParts, c.bits) << int(c.mode);
        std::vector<twInterval> column;
        stock->ColumnIntervals(40, 40, column);
        ASSERT_FALSE(column.empty());
        EXPECT_EQ(column.front().hi, 10.0f) << int(c.mode);
        EXPECT_EQ(column.back().hi, c.top) << int(c.mode);
        if (c.bits) {
            // Touched where the shaft meets the material above the flutes.
            EXPECT_GE(report.contactPoint.z, 15.0);
            EXPECT_LE(report.contactPoint.z, 20.0);
        }
        // The height field cuts flutes and shaft in one sweep, or keeps its top and says so.
        auto height = Block({0, 0, 0}, {20, 20, 20}, 0.25, twDataModel::ThreeAxis);
        const twCutReport heightReport = height->Cut(Deep(c.mode));
        EXPECT_EQ(heightReport.collisionParts, c.bits) << int(c.mode);
        EXPECT_EQ(Top(*height, 40, 40), c.mode == twCollisionMode::Cut ? 10.0 : 20.0) << int(c.mode);
        EXPECT_EQ(heightReport.hangingColumns > 0, c.mode != twCollisionMode::Cut) << int(c.mode);
    }
}

// A shaft that follows its own flutes into the hole they cut touches nothing.
TEST_F(Collisions, PlungingShaftInItsOwnHoleIsNoCollision) {
    auto stock = Block({0, 0, 0}, {20, 20, 20}, 0.25);
    twCutRequest plunge = Line(mill, {10, 10, 30}, {10, 10, 2});
    plunge.modes.nonCuttingEdge = twCollisionMode::Check;
    plunge.modes.arbor = twCollisionMode::Check;
    EXPECT_EQ(stock->Cut(plunge).collisionParts, 0u);
}

// Rapid moves: the cutting edge cuts, is checked, or is ignored as the rapid mode says.
TEST_F(Collisions, RapidMovesFollowTheRapidMode) {
    for (const ModeCase& c : {ModeCase{twCollisionMode::Off, 0, 20}, ModeCase{twCollisionMode::Check, 1, 20},
                              ModeCase{twCollisionMode::Cut, 0, 17}}) {
        auto stock = Block({0, 0, 0}, {20, 20, 20}, 0.25);
        twCutRequest rapid = Line(mill, {-10, 10, 17}, {30, 10, 17});
        rapid.rapid = true;
        rapid.modes.rapid = c.mode;
        const twCutReport report = stock->Cut(rapid);
        EXPECT_EQ(report.collisionParts, c.bits) << int(c.mode);
        EXPECT_EQ(report.changed, c.mode == twCollisionMode::Cut) << int(c.mode);
        EXPECT_EQ(Top(*stock, 40, 40), c.top) << int(c.mode);
    }
}

// Arbor and holder sit above the shoulder: a plunge deeper than the shoulder length brings the arbor
// into the block.
TEST_F(Collisions, ArborAndHolderAboveTheShoulder) {
    auto stock = Block({0, 0, 0}, {20, 20, 20}, 0.25);
    twCutRequest plunge = Line(mill, {10, 10, 40}, {10, 10, -12});
    plunge.modes.nonCuttingEdge = twCollisionMode::Cut;
    plunge.modes.arbor = twCollisionMode::Check;
    plunge.modes.holder = twCollisionMode::Check;
    // Shoulder 30: the arbor (10 mm across, 10 high) spans -12 + 30 .. -12 + 40 at the end.
    const twCutReport report = stock->Cut(plunge);
    EXPECT_EQ(report.collisionParts, kCollisionArbor);
    plunge.path = twToolPath::Line(At(10, 10, 40), At(10, 10, -22));
    EXPECT_EQ(stock->Cut(plunge).collisionParts, kCollisionArbor | kCollisionHolder);
}

// Picking: the first material along a ray, with its normal and the move that made it.
TEST(Picking, FindsTheFirstMaterialAndTheMoveThatCutIt) {
    const twCutter mill = EndMill(8, 30);
    auto stock = Block({0, 0, 0}, {40, 40, 20}, 0.25);
    twCutRequest pocket = Line(mill, {10, 20, 30}, {30, 20, 12});
    pocket.stamp = {3, 17};
    stock->Cut(pocket);
    pocket.path = twToolPath::Line(At(30, 20, 12), At(10, 20, 12));
    pocket.stamp = {3, 18};
    stock->Cut(pocket);
    const auto floor = stock->Pick({20.1, 20.1, 50}, {0, 0, -1});
    ASSERT_TRUE(floor);
    EXPECT_NEAR(floor->position.z, 12, 1e-6);
    EXPECT_NEAR(floor->normal.z, 1, 1e-9);
    EXPECT_EQ(floor->stamp, (twCutStamp{3, 18}));
    // The untouched top and a wall of the slot, seen from the side.
    const auto top = stock->Pick({2.1, 2.1, 50}, {0, 0, -1});
    ASSERT_TRUE(top);
    EXPECT_NEAR(top->position.z, 20, 1e-6);
    EXPECT_EQ(top->stamp, twCutStamp{});
    const auto wall = stock->Pick({20.1, 20.1, 15}, {0, 1, 0});
    ASSERT_TRUE(wall);
    EXPECT_NEAR(wall->position.y, 24, 0.25);
    EXPECT_NEAR(wall->normal.y, -1, 1e-9);
    EXPECT_FALSE(stock->Pick({20, 20, 50}, {0, 0, 1}));
    EXPECT_FALSE(stock->Pick({-5, 20, 15}, {0, 0, 0}));
}

} // namespace
