#include "stock_test_support.h"

#include <numbers>
#include <random>

namespace {

using namespace stocktest;

// A ball mill leaning 45 degrees out over the block's side face runs along it below the top: it
// cuts a channel under an overhang. The five-axis model keeps the channel and the overhang; the
// height field cannot, keeps the top and reports the columns.
class Undercut : public ::testing::Test {
protected:
    twCutRequest Move() const {
        const double angle = std::numbers::pi / 4;
        // Turning +z towards -x: the shaft leans out of the face at x = 0.
        const twQuat lean{std::cos(angle / 2), 0, -std::sin(angle / 2), 0};
        twCutRequest move;
        move.cutter = &ball;
        move.path = twToolPath::Line({{1.5, -5, 8}, lean}, {{1.5, 35, 8}, lean});
        return move;
    }
    const double radius = 3;
    const twCutter ball = BallMill(6, 30);
};

TEST_F(Undercut, FiveAxisKeepsTheChannelUnderTheOverhang) {
    auto stock = Block({0, 0, 0}, {30, 30, 20}, 0.2, twDataModel::FiveAxis);
    const twCutReport report = stock->Cut(Move());
    EXPECT_TRUE(report.changed);
    EXPECT_EQ(report.hangingColumns, 0u);
    // The ball's centre runs at x = 1.5 - 3 sin 45, z = 8 + 3 cos 45; columns beside the shaft have
    // material above the channel and below it.
    const twVec3 centre{1.5 - radius * std::sqrt(0.5), 0, 8 + radius * std::sqrt(0.5)};
    const twGridInfo& g = stock->Grid();
    std::vector<twInterval> column;
    int twoPieces = 0;
    for (std::int32_t i = 0; i < g.nx; ++i) {
        const double x = g.CentreX(i);
        stock->ColumnIntervals(i, 75, column);
        if (column.size() == 2) {
            ++twoPieces;
            // The channel's floor is the sphere's bottom where the sphere cuts lowest.
            const double dx = x - centre.x;
            if (std::fabs(dx) < radius * std::sqrt(0.5)) {
                EXPECT_NEAR(column[0].hi, centre.z - std::sqrt(radius * radius - dx * dx), 1e-3) << x;
            }
            EXPECT_FLOAT_EQ(column[1].hi, 20.0f) << x;
        }
    }
    EXPECT_GT(twoPieces, 3);
}

TEST_F(Undercut, HeightFieldReportsItAndKeepsTheTop) {
    auto stock = Block({0, 0, 0}, {30, 30, 20}, 0.2, twDataModel::ThreeAxis);
    const twCutReport report = stock->Cut(Move());
    EXPECT_GT(report.hangingColumns, 0u);
    const twGridInfo& g = stock->Grid();
    std::vector<twInterval> column;
    for (std::int32_t i = 0; i < g.nx; ++i) {
        stock->ColumnIntervals(i, 75, column);
        ASSERT_LE(column.size(), 1u);
        // Where the shaft leaves the face the column is cut from its top; elsewhere the top stays.
        if (!column.empty() && g.CentreX(i) > 3) {
            EXPECT_FLOAT_EQ(column[0].hi, 20.0f) << g.CentreX(i);
        }
    }
}

// Turning the tool during a move: poses close enough that the tool's points move less than half a
// cell apart. A ball turning about its own centre cuts only its sphere: the floor is the sphere's.
TEST(ToolTurning, BallTurningAboutItsCentreCutsItsSphere) {
    const double radius = 4;
    const twCutter ball = BallMill(2 * radius, 20);
    auto stock = Block({0, 0, 0}, {30, 30, 20}, 0.1, twDataModel::FiveAxis);
    const twVec3 centre{15, 15, 12};
    const double angle = 0.5;
    const twQuat a{std::cos(-angle / 2), std::sin(-angle / 2), 0, 0};
    const twQuat b{std::cos(angle / 2), std::sin(angle / 2), 0, 0};
    // The tip sits one radius below the centre along the tool's axis.
    twCutRequest turn;
    turn.cutter = &ball;
    turn.path =
        twToolPath::Arc({centre - Rotate(a, {0, 0, radius}), a}, b, centre, {1, 0, 0}, 2 * angle, 0, 0);
    EXPECT_NEAR(Length(turn.path.PositionAt(1) - (centre - Rotate(b, {0, 0, radius}))), 0, 1e-12);
    stock->Cut(turn);
    const twGridInfo& g = stock->Grid();
    for (std::int32_t j = 0; j < g.ny; j += 2)
        for (std::int32_t i = 0; i < g.nx; i += 2) {
            const double dx = g.CentreX(i) - centre.x;
            const double dy = g.CentreY(j) - centre.y;
            const double d2 = dx * dx + dy * dy;
            if (d2 >= radius * radius * 0.6)
                continue;
            // Below the centre only the sphere reaches down.
            std::vector<twInterval> column;
            stock->ColumnIntervals(i, j, column);
            ASSERT_FALSE(column.empty());
            EXPECT_NEAR(column[0].hi, centre.z - std::sqrt(radius * radius - d2), 2e-3) << dx << ", " << dy;
        }
}

// A tool that keeps its axis along the columns cuts a field that keeps every interval as it cuts a
// height field: the same columns, the same work counted, the same changed region.
TEST(AlongTheColumns, BothDataModelsCutTheSameAndCountTheSameWork) {
    const twCutter ball = BallMill(6, 20);
    const twCutter flat = EndMill(4, 20);
    const twCutter bull = BullMill(8, 1.5, 20);
    const twCutter* cutters[] = {&ball, &flat, &bull};
    std::mt19937 random(11);
    std::uniform_real_distribution<double> x(-2, 42);
    std::uniform_real_distribution<double> y(-2, 32);
    std::uniform_real_distribution<double> z(6, 22);
    std::vector<twCutRequest> moves;
    for (int k = 0; k < 40; ++k) {
        moves.push_back(
            Line(*cutters[k % 3], {x(random), y(random), z(random)}, {x(random), y(random), z(random)}));
        twCutRequest arc;
        arc.cutter = cutters[(k + 1) % 3];
        const twVec3 centre{x(random), y(random), z(random)};
        arc.path = twToolPath::Arc(At(centre.x + 6, centre.y, centre.z), {}, centre, {0, 0, 1}, 2.5, 0, -2);
        // The second half of every arc alone: a piece of a move.
        arc.from = k % 2 ? 0.5 : 0;
        moves.push_back(arc);
    }
    auto height = Block({0, 0, 0}, {40, 30, 20}, 0.2, twDataModel::ThreeAxis);
    auto dexel = Block({0, 0, 0}, {40, 30, 20}, 0.2, twDataModel::FiveAxis);
    for (const twCutRequest& move : moves) {
        const twCutReport a = height->Cut(move);
        const twCutReport b = dexel->Cut(move);
        ASSERT_EQ(a.work, b.work);
        ASSERT_EQ(a.changed, b.changed);
        ASSERT_EQ(a.hangingColumns, 0u);
        if (a.changed) {
            EXPECT_EQ(a.changedBox.min.z, b.changedBox.min.z);
            EXPECT_EQ(a.changedBox.max.z, b.changedBox.max.z);
        }
    }
    EXPECT_TRUE(Dump(*height) == Dump(*dexel));
}

// Below the top, a tool along the columns whose flutes end under the material splits the columns it
// runs through; a height field keeps them whole and reports them.
TEST(AlongTheColumns, ASlotUnderTheTopSplitsTheColumnsOfAFiveAxisField) {
    const twCutter ball = BallMill(4, 5);
    for (twDataModel model : {twDataModel::ThreeAxis, twDataModel::FiveAxis}) {
        auto stock = Block({0, 0, 0}, {30, 30, 20}, 0.25, model);
        // Through the whole block at height 6: the flutes reach up to 11, the top is at 20.
        const twCutReport report = stock->Cut(Line(ball, {-5, 15.125, 6}, {35, 15.125, 6}));
        std::vector<twInterval> column;
        stock->ColumnIntervals(60, 60, column);
        if (model == twDataModel::ThreeAxis) {
            EXPECT_GT(report.hangingColumns, 0u);
            ASSERT_EQ(column.size(), 1u);
            EXPECT_EQ(column[0], (twInterval{0, 20}));
        } else {
            EXPECT_EQ(report.hangingColumns, 0u);
            ASSERT_EQ(column.size(), 2u);
            EXPECT_EQ(column[0], (twInterval{0, 6}));
            EXPECT_EQ(column[1], (twInterval{11, 20}));
            // A second pass lower down cuts the split columns on their general path.
            stock->Cut(Line(ball, {-5, 15.125, 4}, {35, 15.125, 4}));
            stock->ColumnIntervals(60, 60, column);
            ASSERT_EQ(column.size(), 2u);
            EXPECT_EQ(column[0], (twInterval{0, 4}));
            EXPECT_EQ(column[1], (twInterval{11, 20}));
        }
    }
}

} // namespace
