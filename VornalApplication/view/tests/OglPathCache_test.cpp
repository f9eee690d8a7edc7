#include "PathMoves.h"
#include "SceneVornal.h"

#include "view/OglPathCache.h"

#include "twVornalInterface/testing/twForwardingVornal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

using P = PathMoves::P;
using Colour = OglPathCache::Colour;

constexpr Colour Blue{0, 0, 1};
constexpr Colour Yellow{1, 1, 0};
constexpr Colour Red{1, 0, 0};

// The scene, counting the moves asked for.
class CountingVornal : public twForwardingVornal {
public:
    using twForwardingVornal::twForwardingVornal;

    misc::twAutoPointer<Vornal::vnMoveDef> GetMove(const Vornal::vnOperationID& operation,
                                                   const Vornal::vnMoveID& move) const override {
        ++moves;
        return twForwardingVornal::GetMove(operation, move);
    }

    mutable int moves = 0;
};

// Straight moves along x, each one unit long, from (0, y, 0).
std::vector<PathMoves::Move> Straight(int count, float y = 0.0f) {
    std::vector<PathMoves::Move> moves;
    for (int i = 0; i < count; ++i) {
        moves.push_back(PathMoves::Line({float(i), y, 0}, {float(i + 1), y, 0}));
    }
    return moves;
}

std::vector<Vornal::vnOperationID> Ids(std::initializer_list<int> ids) {
    std::vector<Vornal::vnOperationID> list;
    for (int id : ids) {
        list.emplace_back(id);
    }
    return list;
}

class PathCache : public ::testing::Test {
protected:
    SceneVornal scene;
    CountingVornal library{scene};
    OglPathCache cache;
};

TEST_F(PathCache, ReadsABoundedSliceAStepAcrossOperationsUntilTheWholePathIsRead) {
    scene.operations = {{7, -1, Straight(7)}, {8, -1, Straight(8, 5)}, {9, -1, {}}};
    cache.Start(Ids({7, 8, 9}));
    EXPECT_TRUE(cache.IsStarted());
    EXPECT_FALSE(cache.IsComplete());

    struct After {
        int moves;
        std::size_t vertices;
        std::vector<bool> complete;
    };
    // Five moves a step; an operation without moves is complete as soon as a step reaches it.
    const std::vector<After> steps{{5, 10, {false, false, false}},
                                   {10, 20, {true, false, false}},
                                   {15, 30, {true, true, false}},
                                   {15, 30, {true, true, true}}};
    for (const After& after : steps) {
        ASSERT_FALSE(cache.IsComplete());
        cache.Step(library, {5, 1000});
        EXPECT_EQ(library.moves, after.moves);
        EXPECT_EQ(cache.GetPositions().size(), after.vertices);
        EXPECT_EQ(cache.GetColours().size(), after.vertices);
        for (std::size_t i = 0; i < after.complete.size(); ++i) {
            EXPECT_EQ(cache.GetOperations()[i].complete, after.complete[i]) << "operation " << i;
        }
    }
    EXPECT_TRUE(cache.IsComplete());
    EXPECT_EQ(cache.GetSteps(), 4u);

    const std::vector<OglPathCache::Operation>& operations = cache.GetOperations();
    EXPECT_EQ(operations[0].range.first, 0u);
    EXPECT_EQ(operations[0].range.count, 14u);
    EXPECT_EQ(operations[1].range.first, 14u);
    EXPECT_EQ(operations[1].range.count, 16u);
    EXPECT_EQ(operations[2].range.count, 0u);
    EXPECT_EQ(operations[1].start, (P{0, 5, 0}));
    EXPECT_EQ(operations[1].end, (P{8, 5, 0}));
    EXPECT_EQ(operations[2].start, P{});
}

TEST_F(PathCache, AStepEndsWithTheMoveThatReachesTheVertexBudget) {
    const P centre{0, 0, 0};
    scene.operations = {{1, -1, {}}};
    for (int i = 0; i < 3; ++i) {
        scene.operations[0].moves.push_back(PathMoves::Arc({10, 0, 0}, {0, 10, 0}, centre, {0, 0, 1}));
    }
    cache.Start(Ids({1}));

    cache.Step(library, {1000, 10});
    EXPECT_EQ(library.moves, 1);
    // A quarter circle: some 30 segments of at most 3 degrees.
    const std::size_t arc = cache.GetPositions().size();
    EXPECT_GE(arc, 60u);
    cache.Step(library, {1000, arc + 1});
    EXPECT_EQ(library.moves, 3);
    EXPECT_TRUE(cache.IsComplete());
    for (const Colour& colour : cache.GetColours()) {
        EXPECT_EQ(colour, Yellow);
    }
}

TEST_F(PathCache, StartAndClearForgetWhatWasRead) {
    scene.operations = {{7, -1, Straight(3)}};
    cache.Start(Ids({7}));
    cache.Step(library);
    ASSERT_TRUE(cache.IsComplete());

    cache.Start(Ids({7, 7}));
    EXPECT_FALSE(cache.IsComplete());
    EXPECT_TRUE(cache.GetPositions().empty());
    EXPECT_TRUE(cache.GetChunks().empty());
    EXPECT_EQ(cache.GetSteps(), 0u);
    cache.Step(library);
    EXPECT_EQ(cache.GetPositions().size(), 12u);

    cache.Clear();
    EXPECT_FALSE(cache.IsStarted());
    EXPECT_FALSE(cache.IsComplete());
    EXPECT_TRUE(cache.GetOperations().empty());
}

TEST_F(PathCache, AFailureOfTheLibraryClearsTheCacheAndPassesOn) {
    scene.operations = {{7, -1, Straight(4)}};
    scene.operations[0].moves[2] = misc::twAutoPointer<Vornal::vnMoveDef>();
    cache.Start(Ids({7}));
    cache.Step(library, {2, 1000});
    EXPECT_THROW(cache.Step(library, {2, 1000}), misc::twException);
    EXPECT_FALSE(cache.IsStarted());
    EXPECT_TRUE(cache.GetPositions().empty());
}

TEST_F(PathCache, ChunksCoverEachOperationWithTheStripGoingOnFromOneToTheNext) {
    const std::size_t size = OglPathCache::ChunkSize;
    // The first operation fills one chunk and two vertices of the next; the second starts its own.
    scene.operations = {{1, -1, Straight(static_cast<int>(size / 2 + 1))}, {2, -1, Straight(1, 9)}};
    cache.Start(Ids({1, 2}));
    cache.Step(library, {size, 10 * size});
    ASSERT_TRUE(cache.IsComplete());

    const std::vector<OglPathCache::Chunk>& chunks = cache.GetChunks();
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(chunks[0].operation, 0u);
    EXPECT_EQ(chunks[0].range.first, 0u);
    EXPECT_EQ(chunks[0].range.count, size);
    EXPECT_EQ(chunks[1].operation, 0u);
    EXPECT_EQ(chunks[1].range.first, size - 1);
    EXPECT_EQ(chunks[1].range.count, 3u);
    EXPECT_EQ(chunks[1].box.GetMin(), cache.GetPositions()[size - 1]);
    EXPECT_EQ(chunks[1].box.GetMax(), (P{float(size / 2 + 1), 0, 0}));
    EXPECT_EQ(chunks[2].operation, 1u);
    EXPECT_EQ(chunks[2].range.first, size + 2);
    EXPECT_EQ(chunks[2].range.count, 2u);
    EXPECT_EQ(chunks[2].box.GetMin(), (P{0, 9, 0}));
}

// A window of the scene's x and y as pixels from its centre: the identity matrix and a viewport of 2
// by 2 pixels, scaled by pixels a unit.
OglPathCache::WindowMapping PixelsPerUnit(double pixels) {
    OglPathCache::WindowMapping mapping;
    for (std::size_t i = 0; i < 16; i += 5) {
        mapping.clip[i] = 1.0;
    }
    mapping.size = {2.0 * pixels, 2.0 * pixels};
    return mapping;
}

std::vector<float> Xs(const OglPathCache::Arrays& arrays) {
    std::vector<float> xs;
    for (std::size_t i = 0; i < arrays.count; ++i) {
        xs.push_back(arrays.positions[i].x);
    }
    return xs;
}

TEST_F(PathCache, ThinningLeavesOutVerticesWithinAPixelOfTheLastKeptButNotTheEndsOfAChunkOrOfAColour) {
    // Moves a tenth of a pixel long: each gives its start and end.
    std::vector<PathMoves::Move> moves;
    for (int i = 0; i < 40; ++i) {
        const bool rapid = i >= 30 && i < 32;
        moves.push_back(PathMoves::Line({i * 0.1f, 0, 0}, {(i + 1) * 0.1f, 0, 0}, rapid));
    }
    scene.operations = {{1, -1, moves}};
    cache.Start(Ids({1}));
    cache.Step(library);

    const OglPathCache::Arrays thinned = cache.GetChunkArrays(0, PixelsPerUnit(1.0));
    const std::vector<float> xs = Xs(thinned);
    // Every pixel; the blue run ends where the rapid moves begin, which are red from start to end.
    const std::vector<float> expected{0.0f, 1.0f, 2.0f, 3.0f, 3.0f, 3.2f, 3.2f, 4.0f};
    ASSERT_EQ(xs.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(xs[i], expected[i], 1e-5f) << i;
    }
    EXPECT_EQ(thinned.colours[3], Blue);
    EXPECT_EQ(thinned.colours[4], Red);
    EXPECT_EQ(thinned.colours[5], Red);
    EXPECT_EQ(thinned.colours[6], Blue);

    // Twenty pixels a unit keep every other vertex and more: the chunk is drawn from the arrays
    // themselves.
    const OglPathCache::Arrays whole = cache.GetChunkArrays(0, PixelsPerUnit(20.0));
    EXPECT_EQ(whole.positions, cache.GetPositions().data());
    EXPECT_EQ(whole.count, 80u);
}

TEST_F(PathCache, VerticesBehindTheEyeAreAllKept) {
    scene.operations = {{1, -1, {}}};
    for (int i = 0; i < 20; ++i) {
        scene.operations[0].moves.push_back(PathMoves::Line({i * 0.01f, 0, 0}, {(i + 1) * 0.01f, 0, 0}));
    }
    cache.Start(Ids({1}));
    cache.Step(library);
    // w = -1 for every point.
    OglPathCache::WindowMapping behind = PixelsPerUnit(1.0);
    behind.clip[15] = -1.0;
    EXPECT_EQ(cache.GetChunkArrays(0, behind).count, 40u);
    EXPECT_LT(cache.GetChunkArrays(0, PixelsPerUnit(1.0)).count, 40u);
}

TEST_F(PathCache, AThinnedChunkFollowsWhatIsReadAfterIt) {
    scene.operations = {{1, -1, Straight(30)}};
    cache.Start(Ids({1}));
    const OglPathCache::WindowMapping tenth = PixelsPerUnit(0.1);
    cache.Step(library, {10, 1000});
    EXPECT_NEAR(Xs(cache.GetChunkArrays(0, tenth)).back(), 10.0f, 1e-5f);
    cache.Step(library, {20, 1000});
    const std::vector<float> xs = Xs(cache.GetChunkArrays(0, tenth));
    EXPECT_NEAR(xs.back(), 30.0f, 1e-5f);
    EXPECT_EQ(xs, (std::vector<float>{0.0f, 10.0f, 20.0f, 30.0f}));
}

} // namespace
