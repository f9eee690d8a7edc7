#include "stock_test_support.h"

#include "stock/twStockField.h"

#include <random>

namespace {

using namespace stocktest;

class Checkpoints : public ::testing::Test {
protected:
    Checkpoints() : ball(BallMill(4, 20)) {
        std::mt19937 random(3);
        std::uniform_real_distribution<double> x(0, 60);
        std::uniform_real_distribution<double> y(0, 40);
        std::uniform_real_distribution<double> z(10, 19);
        twVec3 p{x(random), y(random), z(random)};
        for (int k = 0; k < 80; ++k) {
            const twVec3 q{x(random), y(random), z(random)};
            moves.push_back(Line(ball, p, q));
            p = q;
        }
    }

    // Cuts moves [0, whole) fully and the next one up to the fraction.
    void RunTo(twStock& stock, std::size_t whole, double fraction, std::size_t begin = 0) {
        for (std::size_t k = begin; k < whole; ++k)
            stock.Cut(moves[k]);
        if (fraction > 0) {
            twCutRequest part = moves[whole];
            part.to = fraction;
            stock.Cut(part);
        }
    }

    twCutter ball;
    std::vector<twCutRequest> moves;
};

// A run to t, back to the start and forward to t again gives the identical stock, bit for bit; so
// does resuming from a checkpoint taken on the way.
TEST_F(Checkpoints, BackToTheStartAndForwardAgainIsBitIdentical) {
    auto stock = Block({0, 0, 0}, {60, 40, 20}, 0.1);
    const twStockSnapshot start = stock->Snapshot();
    const Columns initial = Dump(*stock);
    RunTo(*stock, 30, 0);
    const twStockSnapshot middle = stock->Snapshot();
    RunTo(*stock, 57, 0.37, 30);
    const Columns atT = Dump(*stock);

    stock->Restore(start);
    EXPECT_TRUE(Dump(*stock) == initial);
    RunTo(*stock, 57, 0.37);
    EXPECT_TRUE(Dump(*stock) == atT);

    stock->Restore(middle);
    RunTo(*stock, 57, 0.37, 30);
    EXPECT_TRUE(Dump(*stock) == atT);
}

// A move stopped inside and resumed cuts exactly what the whole piece cuts at once.
TEST_F(Checkpoints, AMoveCutInPiecesEqualsItCutAtOnce) {
    for (twDataModel model : {twDataModel::ThreeAxis, twDataModel::FiveAxis}) {
        auto once = Block({0, 0, 0}, {60, 40, 20}, 0.1, model);
        auto pieces = Block({0, 0, 0}, {60, 40, 20}, 0.1, model);
        for (const twCutRequest& move : moves) {
            once->Cut(move);
            double f = 0;
            for (double next : {0.13, 0.5, 0.51, 0.9, 1.0}) {
                twCutRequest part = move;
                part.from = f;
                part.to = next;
                pieces->Cut(part);
                f = next;
            }
        }
        EXPECT_TRUE(Dump(*once) == Dump(*pieces));
    }
}

// Snapshots share tiles: a fresh block is one tile shared by all, a cut copies only the tiles it
// changes, a snapshot holds alone only what changed after it, and tiles given back are reused.
TEST_F(Checkpoints, SnapshotsShareUnchangedTiles) {
    auto stock = Block({0, 0, 0}, {64, 64, 20}, 0.25);
    const std::uint64_t tile = stock->Memory().stock;
    const std::uint64_t grid = 64 * tile; // 8 x 8 tiles of 32 x 32 columns
    const twStockSnapshot start = stock->Snapshot();
    EXPECT_LT(start.UniqueBytes(), tile);
    stock->Cut(Line(ball, {5, 5, 30}, {5, 5, 15}));
    EXPECT_EQ(stock->Memory().stock, 2 * tile);
    const twStockSnapshot one = stock->Snapshot();
    EXPECT_LT(one.UniqueBytes(), tile);
    stock->Cut(Line(ball, {5, 5, 15}, {5, 5, 14}));
    EXPECT_GE(one.UniqueBytes(), tile);
    EXPECT_LT(stock->Memory().stock, grid);

    stock->Restore(start);
    for (const twCutRequest& move : moves)
        stock->Cut(move);
    const std::uint64_t afterFirst = stock->Memory().pool;
    stock->Restore(start);
    for (const twCutRequest& move : moves)
        stock->Cut(move);
    // The second run reuses the tiles the first gave back: the pool grows by no tile.
    EXPECT_LT(stock->Memory().pool - afterFirst, tile);
    stock->Restore(start);
    EXPECT_EQ(stock->Memory().stock, tile);
}

// What the stock holds for its snapshots counts their tables of tiles as well as the tiles: each
// table once, however many snapshots share it. Snapshots of a stock that did not change in between
// share one table, a snapshot after a cut has its own; checkpoints of a long stretch that cuts
// nothing must not add a table each, and those that do must show in what thinning can give back.
TEST_F(Checkpoints, HeldBytesCountEachTableOfTilesOnce) {
    struct Case {
        const char* what;
        bool cutBetween;
        std::uint64_t tables;
    };
    constexpr int kSnapshots = 20;
    const Case cases[] = {
        {"nothing cut between the snapshots", false, 1},
        {"a plunge into fresh tiles before each snapshot but the first", true, kSnapshots},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // 1600 x 1600 columns: a table of 2500 tiles takes more than one tile does.
        auto stock = Block({0, 0, 0}, {80, 80, 20}, 0.05);
        const twStockField& field = stock->Field();
        const std::uint64_t table = field.TileCount() * sizeof(twTileRef);
        std::vector<twStockSnapshot> kept;
        for (int k = 0; k < kSnapshots; ++k) {
            if (c.cutBetween && k > 0)
                stock->Cut(Line(ball, {4.0 * k, 40, 30}, {4.0 * k, 40, 19}));
            kept.push_back(stock->Snapshot());
        }
        // A height field keeps no interval beside its tiles.
        const std::uint64_t tiles = field.state.pool->LiveTiles() * sizeof(twStockTile);
        ASSERT_GE(stock->HeldBytes(), tiles);
        const std::uint64_t tables = stock->HeldBytes() - tiles;
        EXPECT_GE(tables, c.tables * table);
        EXPECT_LE(tables, c.tables * (table + 1024));

        // Dropping the snapshots gives their tables back with their tiles.
        kept.clear();
        EXPECT_EQ(stock->HeldBytes(), field.state.pool->LiveTiles() * sizeof(twStockTile));
    }
}

} // namespace
