#include "surface_test_support.h"

#include "analysis/twChunks.h"

namespace {

using namespace surfacetest;

// A bar 40 long, cut through at x = 20 by a slot across its whole width and height.
std::unique_ptr<twStock> Bar() {
    return Block({0, 0, 0}, {40, 10, 10}, 0.5);
}

twCutReport Slot(twStock& stock, double x) {
    return stock.Cut(Line(EndMill(4, 30), {x, -5, -1}, {x, 15, -1}));
}

// A piece cut off a part: one before, two after; the counts follow cut by cut, also when only the
// changed columns are looked at again.
TEST(Chunks, CutOffPieceCounts) {
    for (twDataModel model : {twDataModel::ThreeAxis, twDataModel::FiveAxis}) {
        auto stock = Block({0, 0, 0}, {40, 10, 10}, 0.5, model);
        twChunkDetector detector;
        EXPECT_EQ(detector.Count(*stock), 1);
        const twCutReport groove = stock->Cut(Line(EndMill(4, 30), {10, -5, 5}, {10, 15, 5}));
        EXPECT_EQ(detector.Count(*stock, &groove.changedBox), 1);
        const twCutReport slot = Slot(*stock, 30);
        EXPECT_EQ(detector.Count(*stock, &slot.changedBox), 2);
        EXPECT_EQ(LabelChunks(*stock).count, 2);
        const twCutReport again = stock->Cut(Line(EndMill(2, 30), {5, 5, 20}, {5, 5, 8}));
        EXPECT_EQ(detector.Count(*stock, &again.changedBox), 2);
    }
    // An undercut hollow in a five-axis stock: a piece held only through a thin bridge.
    auto stock = Block({0, 0, 0}, {20, 20, 20}, 0.5, twDataModel::FiveAxis);
    twChunkDetector detector;
    EXPECT_EQ(detector.Count(*stock), 1);
    stock->RemoveIntervals([](std::int32_t i, std::int32_t, std::size_t) { return i < 18 || i > 21; });
    EXPECT_EQ(detector.Count(*stock), 2);
}

// The clamp points decide which piece stays: the free one goes with "remove unfixed", the clamped
// one with "remove fixed"; without clamp points the largest piece counts as the part.
TEST(Chunks, RemoveUnfixedAndFixed) {
    const double large = 18 * 10 * 10; // x 0..18
    const double small = 12 * 10 * 10; // x 28..40
    struct Case {
        const char* name;
        std::vector<twVec3> fixtures;
        twChunkRemoval removal;
        double volumeLeft;
    };
    for (const Case& c :
         {Case{"clamped large, unfixed go", {{5, 5, 5}}, {true, false, 0}, large},
          Case{"clamped large, fixed go", {{5, 5, 5}}, {false, true, 0}, small},
          Case{"clamp on the surface within a cell", {{30, 10.4, 5}}, {true, false, 0}, small},
          Case{"no clamps: the larger stays", {}, {true, false, 0}, large},
          Case{"small pieces go as well", {{5, 5, 5}}, {true, false, 1e9}, 0},
          Case{"nothing switched on", {{5, 5, 5}}, {false, false, 1e9}, large + small}}) {
        auto stock = Bar();
        Slot(*stock, 20);
        stock->RemoveIntervals(
            [](std::int32_t i, std::int32_t, std::size_t) { return !(i >= 44 && i < 56); });
        const twChunkLabels labels = LabelChunks(*stock);
        ASSERT_EQ(labels.count, 2) << c.name;
        const std::vector<bool> fixed = FixedChunks(*stock, labels, c.fixtures, stock->Resolution());
        const std::vector<bool> remove = ChunksToRemove(fixed, ChunkVolumes(*stock, labels), c.removal);
        RemoveChunks(*stock, labels, remove);
        EXPECT_NEAR(stock->MaterialVolume(), c.volumeLeft, 1e-6 * large) << c.name;
    }
}

// A piece on its own becomes a closed mesh of its volume; the stock is as it was afterwards.
TEST(Chunks, PieceSurfaceLeavesTheStock) {
    auto stock = Bar();
    Slot(*stock, 20);
    const Columns before = Dump(*stock);
    const twChunkLabels labels = LabelChunks(*stock);
    ASSERT_EQ(labels.count, 2);
    const std::vector<double> volumes = ChunkVolumes(*stock, labels);
    for (std::int32_t piece = 0; piece < 2; ++piece) {
        const twSurfaceMesh mesh = ChunkSurface(*stock, labels, piece);
        EXPECT_EQ(ClosedProblem(mesh.triangles), "");
        EXPECT_NEAR(mesh.Volume(), volumes[std::size_t(piece)], 1e-3 * volumes[std::size_t(piece)]);
        const auto shared = MeshOf(mesh);
        EXPECT_EQ(shared->GetTriangleCount(), mesh.triangles.size());
        EXPECT_EQ(shared->GetUnits(), 1);
    }
    EXPECT_TRUE(Dump(*stock) == before);
}

} // namespace

namespace {

using namespace surfacetest;

// Move by move: the cut that parts the bar is the one event (1 before, 2 after); a waiting chunk
// process receives the free piece, which leaves the stock.
TEST(ChunkMonitor, EventAndHandOver) {
    for (std::size_t waiting : {std::size_t(0), std::size_t(1)}) {
        auto stock = Block({0, 0, 0}, {40, 10, 10}, 0.5);
        twChunkMonitor monitor;
        monitor.Start(*stock);
        const twCutReport groove = stock->Cut(Line(EndMill(4, 30), {10, -5, 5}, {10, 15, 5}));
        EXPECT_FALSE(monitor.AfterMove(*stock, groove.changedBox, {{2, 2, 2}}, {}, waiting).changed);
        const twCutReport slot = stock->Cut(Line(EndMill(4, 30), {30, -5, -1}, {30, 15, -1}));
        const twChunkOutcome outcome = monitor.AfterMove(*stock, slot.changedBox, {{2, 2, 2}}, {}, waiting);
        EXPECT_TRUE(outcome.changed);
        EXPECT_EQ(outcome.before, 1);
        EXPECT_EQ(outcome.after, 2);
        ASSERT_EQ(outcome.handedOver.size(), waiting);
        if (waiting) {
            EXPECT_NEAR(outcome.handedOver[0].Volume(), 8 * 10 * 10, 1e-3); // x 32..40
            EXPECT_EQ(LabelChunks(*stock).count, 1);
        }
    }
}

} // namespace
