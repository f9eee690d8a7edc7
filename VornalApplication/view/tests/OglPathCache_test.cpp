#include "PathCacheVertices.h"
#include "PathMoves.h"
#include "SceneVornal.h"

#include "view/OglPathCache.h"

#include "twVornalInterface/testing/twForwardingVornal.h"

#include "misc/twTrace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <optional>
#include <ostream>
#include <string>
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
    std::vector<P> ReadPositions(std::optional<std::size_t> operation = std::nullopt) {
        return ReadVertices(cache, library, operation).positions;
    }
    std::vector<Colour> ReadColours() { return ReadVertices(cache, library).colours; }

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
        EXPECT_EQ(ReadPositions().size(), after.vertices);
        EXPECT_EQ(ReadColours().size(), after.vertices);
        for (std::size_t i = 0; i < after.complete.size(); ++i) {
            EXPECT_EQ(cache.GetOperations()[i].complete, after.complete[i]) << "operation " << i;
        }
    }
    EXPECT_TRUE(cache.IsComplete());
    EXPECT_EQ(cache.GetSteps(), 4u);

    const std::vector<OglPathCache::Operation>& operations = cache.GetOperations();
    EXPECT_EQ(ReadPositions(0).size(), 14u);
    EXPECT_EQ(ReadPositions(1).size(), 16u);
    EXPECT_EQ(operations[2].chunks.count, 0u);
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
    const std::size_t arc = ReadPositions().size();
    EXPECT_GE(arc, 60u);
    cache.Step(library, {1000, arc + 1});
    EXPECT_EQ(library.moves, 3);
    EXPECT_TRUE(cache.IsComplete());
    for (const Colour& colour : ReadColours()) {
        EXPECT_EQ(colour, Yellow);
    }
}

// A helix about z through the origin from (10, 0, 0), of the turns.
PathMoves::Move Turns(float turns, float radius = 10.0f) {
    return PathMoves::Helix({radius, 0, 0}, 360.0f * turns, {0, 0, 0}, {0, 0, 1}, 0.0f);
}

TEST_F(PathCache, AStepStopsInsideAHelixAtTheVertexBudgetAndGoesOnWhereItStopped) {
    // 200 degrees in 100 steps of 2: 101 poses, each emitted after the one before it.
    scene.operations = {{1,
                         -1,
                         {PathMoves::Helix({10, 0, 0}, 200, {0, 0, 0}, {0, 0, 1}, 0, true),
                          PathMoves::Line({0, 0, 0}, {1, 0, 0})}}};
    cache.Start(Ids({1}));

    std::vector<std::size_t> sizes;
    while (!cache.IsComplete()) {
        cache.Step(library, {1000, 50});
        sizes.push_back(ReadPositions().size());
        ASSERT_LE(sizes.size(), 10u);
    }
    // The line comes with the step that ends the helix.
    EXPECT_EQ(sizes, (std::vector<std::size_t>{50, 100, 150, 200, 204}));
    // The helix was asked for once, and keeps its colour in every step.
    EXPECT_EQ(library.moves, 2);
    const std::vector<Colour> colours = ReadColours();
    for (std::size_t i = 0; i < 202; ++i) {
        EXPECT_EQ(colours[i], Red) << i;
    }
    EXPECT_EQ(colours[202], Blue);
    // The same vertices as read in one go.
    OglPathCache whole;
    whole.Start(Ids({1}));
    whole.Step(library);
    EXPECT_EQ(ReadVertices(whole, library).positions, ReadPositions());
    EXPECT_EQ(whole.GetSteps(), 1u);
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

struct HelixCase {
    const char* name;
    float turns;
    std::optional<double> pixelsPerUnit; // the window, or none
    std::size_t steps;                   // what the helix is sampled with
    float radius = 10.0f;
    friend void PrintTo(const HelixCase& c, std::ostream* os) { *os << c.name; }
};

class HelixSamples : public PathCache, public ::testing::WithParamInterface<HelixCase> {
protected:
    // The helix of the case read whole, in the case's window.
    std::vector<P> Read() {
        const HelixCase& c = GetParam();
        scene.operations = {{1, -1, {Turns(c.turns, c.radius)}}};
        cache.Start(Ids({1}));
        std::optional<OglPathCache::WindowMapping> window;
        if (c.pixelsPerUnit) {
            window = PixelsPerUnit(*c.pixelsPerUnit);
        }
        cache.Step(library, {1000, 100'000'000}, window ? &*window : nullptr);
        EXPECT_TRUE(cache.IsComplete());
        return ReadPositions();
    }
};

// A helix of radius 10 is 62.8 units a turn, sampled every 2 degrees: 180 steps a turn. A unit in the
// window's x and y takes a pixel along x and along y: the sampling counts the root of 2 pixels.
TEST_P(HelixSamples, AreNoMoreThanThePixelsItSpansInTheWindowWithinTheBoundsAndTheTurns) {
    const HelixCase& c = GetParam();
    const std::vector<P> positions = Read();
    EXPECT_EQ(positions.size() / 2 - 1, c.steps);
    // Whatever the steps, the helix ends where it ends.
    const P end = positions.back();
    EXPECT_NEAR(end.x, c.radius, 1e-3f * c.radius);
    EXPECT_NEAR(end.y, 0.0f, 1e-3f * c.radius);
}

// Every segment drawn is a chord of the circle the helix turns on that strays from it in the window by
// no more than the tolerance, or one of the most a turn keeps; never one across a circle wider than
// the tolerance, however many turns there are. Where no window is known every turn keeps the most. A
// unit takes the root of 2 pixels in the window, as above. The parameter of a pose is rounded to a
// float, which moves a sample of the ten thousandth turn by up to some tenths of a degree.
TEST_P(HelixSamples, LieOnTheHelixWithEveryChordWithinTheToleranceOfItsCircle) {
    const HelixCase& c = GetParam();
    const std::vector<P> positions = Read();
    ASSERT_FALSE(positions.empty());
    constexpr double Slack = 0.5;
    double widest = 0.0;
    for (std::size_t i = 0; i < positions.size(); ++i) {
        const P& p = positions[i];
        ASSERT_NEAR(std::hypot(p.x, p.y), c.radius, 1e-4 * c.radius) << "vertex " << i;
        if (i % 2 == 1) {
            const P& q = positions[i - 1];
            widest = std::max(widest, std::fabs(std::atan2(double(q.x) * p.y - double(q.y) * p.x,
                                                           double(q.x) * p.x + double(q.y) * p.y)) *
                                          180.0 / std::numbers::pi);
        }
    }
    const double most = 360.0 / static_cast<double>(OglPathCache::SamplesPerTurn) + Slack;
    if (!c.pixelsPerUnit) {
        EXPECT_LE(widest, most);
        return;
    }
    const double pixels = c.radius * *c.pixelsPerUnit * std::numbers::sqrt2;
    const double steps = static_cast<double>(positions.size() / 2 - 1);
    if (steps < 2.0 * c.turns) {
        // Chords across half a turn or more: the whole circle lies within the tolerance.
        EXPECT_LE(2.0 * pixels, OglPathCache::ChordTolerancePixels);
        return;
    }
    if (widest > most) {
        const double half = (widest + Slack) / 2.0 * std::numbers::pi / 180.0;
        EXPECT_LE(pixels * (1.0 - std::cos(half)), OglPathCache::ChordTolerancePixels)
            << widest << " degrees";
    }
}

// 100 turns of radius 10 span 6,283 units. Past the cap a helix keeps the samples its turns need.
constexpr std::size_t ForTurns(std::size_t turns, std::size_t perTurn = OglPathCache::SamplesPerTurn) {
    return turns * perTurn;
}

// A turn of radius 10 in a pixel a unit has a radius of 14 pixels: the tolerance of 3 pixels takes
// chords of 76 degrees, 5 a turn; one of radius 5 takes chords of 110 degrees, 4 a turn. A turn of
// radius 1 or less, 2.8 pixels across, needs none: the window's bound alone holds.
INSTANTIATE_TEST_SUITE_P(
    Windows, HelixSamples,
    ::testing::Values(
        HelixCase{"OwnStepsWithoutAWindow", 100, std::nullopt, 18'000},
        HelixCase{"APixelAUnit", 100, 1.0, 8'886},
        HelixCase{"FarAwayNoFewerThanTheMinimum", 100, 0.01, OglPathCache::MinimumCurveSamples},
        HelixCase{"NearerTheOwnStepsWhenFewer", 100, 10.0, 18'000},
        HelixCase{"ASmallHelixKeepsItsOwnSteps", 10, 0.01, 1'800},
        HelixCase{"AtTheCapWithoutAWindowWhileItHasRoomForTheTurns", 1'000, std::nullopt,
                  OglPathCache::MaximumCurveSamples},
        HelixCase{"PastTheCapByTheTurnsWithoutAWindow", 3'000, std::nullopt, ForTurns(3'000)},
        HelixCase{"TheLongestByItsTurnsWithoutAWindow", 10'000, std::nullopt, ForTurns(10'000)},
        HelixCase{"TheLongestByItsTurnsNear", 10'000, 10.0, ForTurns(10'000)},
        HelixCase{"TheLongestWithinTheToleranceFarAwayAsTheWindowShowsIt", 10'000, 0.01, 8'886},
        HelixCase{"TheLongestInAPixelAUnitByItsTurnsWithinTheTolerance", 10'000, 1.0, ForTurns(10'000, 5)},
        HelixCase{"TheLongestOfHalfTheRadiusByItsTurnsWithinTheTolerance", 10'000, 1.0, ForTurns(10'000, 4),
                  5.0f},
        HelixCase{"TheLongestOfTurnsWithinTheToleranceAtTheCap", 10'000, 1.0,
                  OglPathCache::MaximumCurveSamples, 1.0f},
        HelixCase{"TheLongestOfTinyTurnsNoFewerThanTheMinimum", 10'000, 1.0,
                  OglPathCache::MinimumCurveSamples, 0.01f},
        // Longer than the interpolator's own steps can follow.
        HelixCase{"AHundredMetresAcrossOfTenTurnsAtTheCap", 10, std::nullopt,
                  OglPathCache::MaximumCurveSamples, 100'000.0f},
        HelixCase{"AHundredMetresAcrossOfTenTurnsNearAtTheCap", 10, 10.0, OglPathCache::MaximumCurveSamples,
                  100'000.0f},
        HelixCase{"AMetreAcrossByItsTurnsWithoutAWindow", 10'000, std::nullopt, ForTurns(10'000), 1000.0f},
        // As the view shows it beside a block of some centimetres.
        HelixCase{"AMetreAcrossByItsTurnsAsTheViewShowsIt", 10'000, 4.0, ForTurns(10'000), 1000.0f},
        HelixCase{"AMetreAcrossFarAwayByItsTurnsWithinTheTolerance", 10'000, 0.01, ForTurns(10'000, 5),
                  1000.0f},
        HelixCase{"AHundredMetresAcrossByItsTurnsNear", 10'000, 10.0, ForTurns(10'000), 100'000.0f}),
    [](const auto& info) { return std::string(info.param.name); });

// A helix whose distance from its axis changes along the way takes as many samples a turn as its
// widest turn needs, whichever end that is at: in a pixel a unit, 5 for a turn of radius 10, where
// one of radius 1 needs none of its own.
TEST_F(PathCache, AHelixOfChangingRadiusTakesTheSamplesItsWidestTurnNeeds) {
    const OglPathCache::WindowMapping window = PixelsPerUnit(1.0);
    for (const auto& [start, change] : {std::pair{1.0f, 9.0f}, std::pair{10.0f, -9.0f}}) {
        SCOPED_TRACE("from radius " + std::to_string(start));
        auto* frame = new Vornal::vnFrameDefHelix(3.6e6f, {0, 0, 0}, {0, 0, 1}, 0.0f, change);
        frame->startPosition = {start, 0, 0};
        scene.operations = {{1, -1, {PathMoves::WithFrame(frame)}}};
        cache.Start(Ids({1}));
        cache.Step(library, {1000, 100'000'000}, &window);
        const std::vector<P> positions = ReadPositions();
        EXPECT_EQ(positions.size() / 2 - 1, 50'000u);
        EXPECT_NEAR(std::hypot(positions.back().x, positions.back().y), start + change, 1e-3);
    }
}

struct RefusedCase {
    const char* name;
    float sweep;
    float height;
    float radius;
    friend void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }
};

class HelixLimits : public PathCache, public ::testing::WithParamInterface<RefusedCase> {};

// The library plays no helix beyond ten thousand turns or changing by more than a kilometre: the path
// leaves it out, with a trace line, and goes on.
TEST_P(HelixLimits, AHelixTheLibraryDoesNotPlayIsNotDrawn) {
    const RefusedCase& c = GetParam();
    auto* frame = new Vornal::vnFrameDefHelix(c.sweep, {0, 0, 0}, {0, 0, 1}, c.height, c.radius);
    frame->startPosition = {10, 0, 0};
    scene.operations = {{1, -1, {PathMoves::Line({0, 0, 0}, {10, 0, 0}), PathMoves::WithFrame(frame)}}};
    misc::twTraceCapture capture;
    cache.Start(Ids({1}));
    cache.Step(library);

    ASSERT_TRUE(cache.IsComplete());
    EXPECT_EQ(ReadPositions().size(), 2u);
    ASSERT_EQ(capture.Lines().size(), 1u);
    EXPECT_NE(capture.Lines()[0].find("is not drawn"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Helices, HelixLimits,
    ::testing::Values(RefusedCase{"JustBeyondTenThousandTurns", std::nextafter(3.6e6f, 1e9f), 0, 0},
                      RefusedCase{"AThousandTimesMore", 3.6e9f, 0, 0},
                      RefusedCase{"BackwardsBeyond", -3.7e6f, 0, 0},
                      RefusedCase{"InfiniteSweep", std::numeric_limits<float>::infinity(), 0, 0},
                      RefusedCase{"NotANumber", std::numeric_limits<float>::quiet_NaN(), 0, 0},
                      RefusedCase{"ClimbingBeyondAKilometre", 360, 1.1e6f, 0},
                      RefusedCase{"GrowingBeyondAKilometre", 360, 0, -1.1e6f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PathCache, TheLongestHelixTheLibraryPlaysIsDrawnAndReadInOneStep) {
    scene.operations = {{1, -1, {PathMoves::Line({0, 0, 0}, {10, 0, 0}), Turns(10'000)}}};
    cache.Start(Ids({1}));
    cache.Step(library);
    EXPECT_TRUE(cache.IsComplete());
    EXPECT_GT(ReadPositions().size(), 2 * OglPathCache::MinimumCurveSamples);
}

TEST_F(PathCache, StartAndClearForgetWhatWasRead) {
    scene.operations = {{7, -1, Straight(3)}};
    cache.Start(Ids({7}));
    cache.Step(library);
    ASSERT_TRUE(cache.IsComplete());

    cache.Start(Ids({7, 7}));
    EXPECT_FALSE(cache.IsComplete());
    EXPECT_TRUE(cache.GetChunks().empty());
    EXPECT_EQ(cache.GetSteps(), 0u);
    cache.Step(library);
    EXPECT_EQ(ReadPositions().size(), 12u);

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
    EXPECT_TRUE(cache.GetChunks().empty());
    EXPECT_EQ(cache.MemoryBytes(), 0u);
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
    EXPECT_EQ(chunks[0].firstMove, 0);
    EXPECT_EQ(chunks[0].moves, static_cast<int>(size / 2));
    EXPECT_EQ(chunks[0].count, size);
    EXPECT_FALSE(chunks[0].link);
    EXPECT_EQ(chunks[1].operation, 0u);
    EXPECT_EQ(chunks[1].firstMove, static_cast<int>(size / 2));
    EXPECT_EQ(chunks[1].moves, 1);
    EXPECT_EQ(chunks[1].count, 3u);
    const P last{float(size / 2), 0, 0};
    EXPECT_EQ(chunks[1].link, (OglPathCache::Vertex{last, Blue}));
    EXPECT_EQ(cache.GetChunkArrays(library, 1).positions[0], last);
    EXPECT_EQ(chunks[1].box.GetMin(), last);
    EXPECT_EQ(chunks[1].box.GetMax(), (P{float(size / 2 + 1), 0, 0}));
    EXPECT_EQ(chunks[2].operation, 1u);
    EXPECT_EQ(chunks[2].firstMove, 0);
    EXPECT_EQ(chunks[2].count, 2u);
    EXPECT_FALSE(chunks[2].link);
    EXPECT_EQ(chunks[2].box.GetMin(), (P{0, 9, 0}));
    const std::vector<OglPathCache::Operation>& operations = cache.GetOperations();
    EXPECT_EQ(operations[0].chunks.first, 0u);
    EXPECT_EQ(operations[0].chunks.count, 2u);
    EXPECT_EQ(operations[1].chunks.first, 2u);
    EXPECT_EQ(operations[1].chunks.count, 1u);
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

    const OglPathCache::Arrays thinned = cache.GetChunkArrays(library, 0, PixelsPerUnit(1.0));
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
    const OglPathCache::Arrays whole = cache.GetChunkArrays(library, 0, PixelsPerUnit(20.0));
    EXPECT_EQ(whole.positions, cache.GetChunkArrays(library, 0).positions);
    EXPECT_EQ(whole.count, 80u);
}

std::vector<P> Positions(const OglPathCache::Arrays& arrays) {
    return {arrays.positions, arrays.positions + arrays.count};
}

// Moves back and forth across 100 pixels, each a hundredth of a pixel up from the one before: a
// zig-zag of moves, or a raster of passes with steps between them.
std::vector<PathMoves::Move> AcrossAndBack(int count, bool raster) {
    std::vector<PathMoves::Move> moves;
    P here{0, 0, 0};
    for (int i = 0; i < count; ++i) {
        P there{here.x == 0.0f ? 100.0f : 0.0f, here.y + 0.01f, 0};
        if (raster) {
            const P pass{there.x, here.y, 0};
            moves.push_back(PathMoves::Line(here, pass));
            here = pass;
        }
        moves.push_back(PathMoves::Line(here, there));
        here = there;
    }
    return moves;
}

TEST_F(PathCache, ThinningLeavesOutMovesGoingBackAndForthOverThePixelsOfTheSegmentKeptLast) {
    for (const bool raster : {false, true}) {
        SCOPED_TRACE(raster ? "raster" : "zig-zag");
        // Up by 10 pixels in all.
        scene.operations = {{1, -1, AcrossAndBack(1000, raster)}};
        cache.Start(Ids({1}));
        cache.Step(library);
        ASSERT_EQ(cache.GetChunks().size(), 1u);

        const std::vector<P> kept = Positions(cache.GetChunkArrays(library, 0, PixelsPerUnit(1.0)));
        // Some passes a pixel higher up, of the 1000 or 2000 moves.
        EXPECT_GE(kept.size(), 20u);
        EXPECT_LE(kept.size(), 45u);
        EXPECT_EQ(kept.front(), ReadPositions().front());
        EXPECT_EQ(kept.back(), ReadPositions().back());
        // Every vertex kept ends a pass, and the strip climbs by about a pixel at most from one to the
        // next.
        for (std::size_t i = 1; i < kept.size(); ++i) {
            EXPECT_TRUE(kept[i].x == 0.0f || kept[i].x == 100.0f) << i;
            EXPECT_GE(kept[i].y, kept[i - 1].y) << i;
            EXPECT_LT(kept[i].y - kept[i - 1].y, 1.02f) << i;
        }
    }
}

TEST_F(PathCache, ThinningKeepsAWayBackThatLeavesTheSegmentKeptLast) {
    // Along x, back to the start and then off upwards: the way back ends where the strip turns up.
    scene.operations = {
        {1,
         -1,
         {PathMoves::Line({0, 0, 0}, {10, 0, 0}), PathMoves::Line({10, 0, 0}, {0.1f, 0.1f, 0}),
          PathMoves::Line({0.1f, 0.1f, 0}, {0.2f, 0.2f, 0}), PathMoves::Line({0.2f, 0.2f, 0}, {0, 10, 0}),
          PathMoves::Line({0, 10, 0}, {0, 10.1f, 0})}}};
    cache.Start(Ids({1}));
    cache.Step(library);

    const std::vector<P> kept = Positions(cache.GetChunkArrays(library, 0, PixelsPerUnit(1.0)));
    EXPECT_EQ(kept, (std::vector<P>{{0, 0, 0}, {10, 0, 0}, {0.2f, 0.2f, 0}, {0, 10, 0}, {0, 10.1f, 0}}));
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
    EXPECT_EQ(cache.GetChunkArrays(library, 0, behind).count, 40u);
    EXPECT_LT(cache.GetChunkArrays(library, 0, PixelsPerUnit(1.0)).count, 40u);
}

TEST_F(PathCache, AThinnedChunkFollowsWhatIsReadAfterIt) {
    scene.operations = {{1, -1, Straight(30)}};
    cache.Start(Ids({1}));
    const OglPathCache::WindowMapping tenth = PixelsPerUnit(0.1);
    cache.Step(library, {10, 1000});
    EXPECT_NEAR(Xs(cache.GetChunkArrays(library, 0, tenth)).back(), 10.0f, 1e-5f);
    cache.Step(library, {20, 1000});
    const std::vector<float> xs = Xs(cache.GetChunkArrays(library, 0, tenth));
    EXPECT_NEAR(xs.back(), 30.0f, 1e-5f);
    EXPECT_EQ(xs, (std::vector<float>{0.0f, 10.0f, 20.0f, 30.0f}));
}

// ---- Memory ----

// What frames drew: the arrays in order, the markers, and the waits for the drawing between them.
class RecordingPainter final : public OglPathCache::Painter {
public:
    void DrawArrays(const OglPathCache::Arrays& arrays) override {
        mostUnwaited = std::max(mostUnwaited, unwaited);
        unwaited += arrays.count;
        drawn.emplace_back(arrays.positions, arrays.positions + arrays.count);
    }
    void DrawMarkers(const OglPathCache::Operation& operation) override {
        markers.push_back(operation.id.GetID());
    }
    void WaitForDrawing() override {
        ++waits;
        unwaited = 0;
    }

    std::vector<std::vector<P>> drawn;
    std::vector<int> markers;
    int waits = 0;
    // Vertices drawn since the last wait, and the most there were when more were drawn.
    std::size_t unwaited = 0;
    std::size_t mostUnwaited = 0;
};

// A window onto x and y from -extent to extent, at the pixels a unit.
OglPathCache::WindowMapping Window(double pixelsPerUnit, double extent) {
    OglPathCache::WindowMapping mapping;
    for (std::size_t i = 0; i < 15; i += 5) {
        mapping.clip[i] = 1.0 / extent;
    }
    mapping.clip[15] = 1.0;
    mapping.size = {2.0 * extent * pixelsPerUnit, 2.0 * extent * pixelsPerUnit};
    return mapping;
}

// The vertices of a chunk as read, at most: its link and the straight moves of the chunk size.
constexpr std::uint64_t ChunkBytes = (OglPathCache::ChunkSize + 1) * (sizeof(P) + sizeof(Colour));

class BoundedPathCache : public PathCache {
protected:
    // A frame as the view draws one: a slice more read while the path is read, then drawn. Whether it
    // drew all there is.
    bool Frame(const OglPathCache::WindowMapping& window) {
        painter = {};
        if (!bounded.IsComplete()) {
            bounded.Step(library, OglPathCache::StepBudget, &window);
        }
        const bool whole = bounded.Draw(library, &window, painter);
        // The chunk still read may come on top.
        EXPECT_LE(bounded.MemoryBytes(), budget + (bounded.IsComplete() ? 0 : ChunkBytes));
        return whole;
    }
    // Frames until one draws all there is; how many.
    int FramesUntilWhole(const OglPathCache::WindowMapping& window) {
        int frames = 1;
        while (!Frame(window) && frames < 1000) {
            ++frames;
        }
        return frames;
    }

    static constexpr std::uint64_t budget = std::uint64_t(4) << 20;
    OglPathCache bounded{budget};
    RecordingPainter painter;
};

TEST_F(BoundedPathCache, ManyMovesOfOneMoveObjectAreDrawnInEveryFrameWithinTheBudget) {
    // As a saved simulation may hold them: 600,000 vertices, some 14 MB as read.
    const PathMoves::Move move = PathMoves::Line({0, 0, 0}, {10, 0, 0});
    scene.operations = {{1, -1, std::vector<PathMoves::Move>(300'000, move)}};
    const OglPathCache::WindowMapping window = Window(1.0, 100.0);
    bounded.Start(Ids({1}));
    EXPECT_EQ(FramesUntilWhole(window), 3);

    // Every chunk, each thinned to the move's ends, then the markers.
    ASSERT_GE(bounded.GetChunks().size(), 9u);
    ASSERT_EQ(painter.drawn.size(), bounded.GetChunks().size());
    for (const std::vector<P>& drawn : painter.drawn) {
        EXPECT_LE(drawn.size(), 4u);
        for (const P& p : drawn) {
            EXPECT_TRUE(p == (P{0, 0, 0}) || p == (P{10, 0, 0}));
        }
    }
    EXPECT_EQ(painter.markers, std::vector<int>{1});
    EXPECT_LE(bounded.MemoryBytes(), budget);
    EXPECT_FALSE(bounded.HoldsChunk(0));

    // The next frame draws the same from what is held.
    library.moves = 0;
    EXPECT_TRUE(Frame(window));
    EXPECT_EQ(library.moves, 0);
    EXPECT_EQ(painter.drawn.size(), bounded.GetChunks().size());
}

TEST_F(BoundedPathCache, AnotherWindowReadsAgainAFramesBudgetOfMovesAtATime) {
    const PathMoves::Move move = PathMoves::Line({0, 0, 0}, {10, 0, 0});
    scene.operations = {{1, -1, std::vector<PathMoves::Move>(300'000, move)}};
    bounded.Start(Ids({1}));
    FramesUntilWhole(Window(1.0, 100.0));

    // Zoomed in: a frame reads again the chunks of at most a step's moves and draws the others as
    // thinned before, until all are read for the new window.
    const OglPathCache::WindowMapping nearer = Window(2.0, 100.0);
    int frames = 0;
    bool whole = false;
    while (!whole && frames < 100) {
        library.moves = 0;
        whole = Frame(nearer);
        ++frames;
        EXPECT_LE(static_cast<std::size_t>(library.moves),
                  OglPathCache::StepBudget.moves + OglPathCache::ChunkSize);
        EXPECT_EQ(painter.drawn.size(), bounded.GetChunks().size());
    }
    // Ten chunks of some 33,000 moves, those not held read four a frame.
    EXPECT_GE(frames, 2);
    EXPECT_LE(frames, 3);
    library.moves = 0;
    EXPECT_TRUE(Frame(nearer));
    EXPECT_EQ(library.moves, 0);
}

// Cuts across 100 units and back, two units apart, starting over after 200: no vertex within a pixel
// of the one before, and every line drawn many times.
std::vector<PathMoves::Move> Crossings(int count) {
    std::vector<PathMoves::Move> moves;
    for (int i = 0; i < count; ++i) {
        const float y = 2.0f * float(i % 200);
        moves.push_back(i % 2 == 0 ? PathMoves::Line({0, y, 0}, {100, y, 0})
                                   : PathMoves::Line({100, y, 0}, {0, y, 0}));
    }
    return moves;
}

TEST_F(BoundedPathCache, APathThatDoesNotFitKeepsWhatFitsAndReadsTheRestAgainInEveryFrame) {
    // Six chunks as read, where the budget holds two or three.
    const int moves = 3 * static_cast<int>(OglPathCache::ChunkSize);
    scene.operations = {{1, -1, Crossings(moves)}};
    OglPathCache whole;
    whole.Start(Ids({1}));
    whole.Step(library, {std::size_t(moves), 100 * std::size_t(moves)});
    const std::vector<P> path = ReadVertices(whole, library).positions;

    const OglPathCache::WindowMapping window = Window(1.0, 500.0);
    bounded.Start(Ids({1}));
    FramesUntilWhole(window);
    std::vector<int> reread;
    for (int frame = 0; frame < 3; ++frame) {
        library.moves = 0;
        EXPECT_TRUE(Frame(window));
        reread.push_back(library.moves);
        // Every vertex, in order, each chunk going on from the last vertex of the one before.
        std::vector<P> drawn;
        for (std::size_t k = 0; k < painter.drawn.size(); ++k) {
            drawn.insert(drawn.end(), painter.drawn[k].begin() + (k == 0 ? 0 : 1), painter.drawn[k].end());
        }
        EXPECT_EQ(drawn, path);
    }
    // The same chunks read again in each frame: neither all nor none.
    EXPECT_GT(reread[0], 0);
    EXPECT_LT(reread[0], moves);
    EXPECT_EQ(reread[1], reread[0]);
    EXPECT_EQ(reread[2], reread[0]);
}

// Operations of a few cuts each, one chunk apiece, a quarter of them past the budget: the work of
// choosing what to give up grows with the chunks a frame draws, not with their square.
class ManyChunksPastTheBudget : public PathCache {
protected:
    // The chunks looked at to keep to the budget in a frame drawn again with the same window, and in
    // the frames until the path is whole in another window, for that many operations.
    std::array<std::uint64_t, 2> InspectionsPerFrame(int operations) {
        scene.operations.clear();
        std::vector<Vornal::vnOperationID> ids;
        for (int id = 1; id <= operations; ++id) {
            scene.operations.push_back({id, -1, Crossings(8)});
            ids.emplace_back(id);
        }
        const OglPathCache::WindowMapping window = Window(1.0, 500.0);
        const OglPathCache::WindowMapping nearer = Window(2.0, 500.0);
        RecordingPainter painter;
        const auto frames = [&](OglPathCache& cache, const OglPathCache::WindowMapping& shown) {
            for (int frame = 0; frame < 100; ++frame) {
                if (!cache.IsComplete()) {
                    cache.Step(library, OglPathCache::StepBudget, &shown);
                }
                if (cache.Draw(library, &shown, painter) && cache.IsComplete()) {
                    return;
                }
            }
            ADD_FAILURE() << "the path was never whole";
        };
        OglPathCache all;
        all.Start(ids);
        frames(all, window);
        OglPathCache bounded{all.MemoryBytes() * 3 / 4};
        bounded.Start(ids);
        frames(bounded, window);
        std::uint64_t before = bounded.GetInspections();
        frames(bounded, window);
        const std::uint64_t repaint = bounded.GetInspections() - before;
        before = bounded.GetInspections();
        frames(bounded, nearer);
        EXPECT_FALSE(bounded.HoldsChunk(0) && bounded.HoldsChunk(ids.size() - 1));
        return {repaint, bounded.GetInspections() - before};
    }
};

TEST_F(ManyChunksPastTheBudget, TheWorkOfKeepingToTheBudgetGrowsWithTheChunksAFrameDraws) {
    const std::array<std::uint64_t, 2> some = InspectionsPerFrame(1'000);
    const std::array<std::uint64_t, 2> twice = InspectionsPerFrame(2'000);
    for (std::size_t frame = 0; frame < some.size(); ++frame) {
        SCOPED_TRACE(frame == 0 ? "drawn again" : "another window");
        EXPECT_GT(some[frame], 0u);
        EXPECT_LE(double(twice[frame]), 2.2 * double(some[frame]));
    }
}

TEST_F(BoundedPathCache, AnotherWindowReadsAgainAsManyMovesAsTheFrameBeforeDrewVerticesHalved) {
    // Ten chunks as read, none of them thinned, where the budget holds two or three: the moves not
    // held are more than a step's worth, fewer than half the vertices a frame draws.
    const int moves = 5 * static_cast<int>(OglPathCache::ChunkSize);
    scene.operations = {{1, -1, Crossings(moves)}};
    const OglPathCache::WindowMapping window = Window(1.0, 500.0);
    bounded.Start(Ids({1}));
    FramesUntilWhole(window);
    EXPECT_TRUE(Frame(window));
    std::size_t drawn = 0;
    for (const std::vector<P>& vertices : painter.drawn) {
        drawn += vertices.size();
    }

    library.moves = 0;
    EXPECT_TRUE(Frame(Window(2.0, 500.0)));
    EXPECT_GT(static_cast<std::size_t>(library.moves), OglPathCache::StepBudget.moves);
    EXPECT_LE(static_cast<std::size_t>(library.moves), drawn / 2 + OglPathCache::ChunkSize);
}

TEST_F(BoundedPathCache, AFrameWaitsForTheDrawingAfterEveryChunksWorthOfVertices) {
    scene.operations = {{1, -1, Crossings(3 * static_cast<int>(OglPathCache::ChunkSize))},
                        {2, -1, Straight(10)}};
    cache.Start(Ids({1, 2}));
    cache.Step(library, {1'000'000, 10'000'000});
    const OglPathCache::WindowMapping shown = Window(1.0, 500.0);
    for (const OglPathCache::WindowMapping* window :
         std::array<const OglPathCache::WindowMapping*, 2>{nullptr, &shown}) {
        SCOPED_TRACE(window != nullptr ? "thinned for a window" : "as read");
        painter = {};
        EXPECT_TRUE(cache.Draw(library, window, painter));
        EXPECT_EQ(painter.drawn.size(), cache.GetChunks().size());
        EXPECT_EQ(painter.markers, (std::vector<int>{1, 2}));
        EXPECT_GE(painter.waits, 5);
        EXPECT_LT(painter.mostUnwaited, OglPathCache::ChunkSize);
    }
}

// A renderer holds what one call gives it until it is drawn: a chunk of one long helix goes to the
// painter in slices of at most twice the chunk size, each waited for and each going on from the last
// vertex of the one before.
TEST_F(BoundedPathCache, AChunkOfALongHelixIsDrawnInSlicesWaitedFor) {
    scene.operations = {{1, -1, {Turns(10'000)}}};
    cache.Start(Ids({1}));
    cache.Step(library);
    ASSERT_EQ(cache.GetChunks().size(), 1u);
    const std::vector<P> path = ReadPositions();
    ASSERT_GT(path.size(), 4 * OglPathCache::ChunkSize);

    EXPECT_TRUE(cache.Draw(library, nullptr, painter));
    ASSERT_GT(painter.drawn.size(), 3u);
    EXPECT_GE(painter.waits, static_cast<int>(painter.drawn.size()) - 1);
    EXPECT_LT(painter.mostUnwaited, OglPathCache::ChunkSize);
    std::vector<P> drawn;
    for (std::size_t k = 0; k < painter.drawn.size(); ++k) {
        EXPECT_LE(painter.drawn[k].size(), 2 * OglPathCache::ChunkSize);
        if (k > 0) {
            EXPECT_EQ(painter.drawn[k].front(), painter.drawn[k - 1].back());
        }
        drawn.insert(drawn.end(), painter.drawn[k].begin() + (k == 0 ? 0 : 1), painter.drawn[k].end());
    }
    EXPECT_EQ(drawn, path);
}

} // namespace
