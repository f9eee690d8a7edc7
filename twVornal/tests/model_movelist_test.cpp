// The model's compact copies of moves: each hands back a move of the class and with the values it was
// given, bit for bit, and the path the kernels read is the one the original gives.

#include "twVornal/io/twValueCodec.h"
#include "twVornal/model/twMoveList.h"

#include "twVornalTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace {

using namespace vntest;
using namespace Vornal;

// The move's bytes as a saved simulation writes them: class, frames and every value.
std::vector<std::uint8_t> Bytes(const vnMoveDef& move) {
    // Writes the move through the codec that saved simulations use. Comparing two such byte
    // vectors compares class, frames and every value bit for bit, so -0.0 and 0.0 differ here even
    // though == on floats would call them equal.
    io::twObjectTable objects;
    io::twValueWriter w(objects, true);
    io::PutContent(w, move);
    return w.Take();
}

// Every check is exact equality, so the compact copy must yield the very same doubles as the
// original, not merely close ones. The point at 0.3 also covers the interior of arcs and helices,
// not just their ends.
void ExpectSamePath(const twMovePath& a, const twMovePath& b) {
    EXPECT_EQ(a.GetKind(), b.GetKind());
    EXPECT_EQ(a.StartPosition(), b.StartPosition());
    EXPECT_EQ(a.EndPosition(), b.EndPosition());
    EXPECT_EQ(a.StartOrientation(), b.StartOrientation());
    EXPECT_EQ(a.EndOrientation(), b.EndOrientation());
    EXPECT_EQ(a.Length(), b.Length());
    EXPECT_EQ(a.PositionAt(0.3), b.PositionAt(0.3));
}

// Either frame may be an empty pointer; "wire without second frame" passes {} as the second frame.
misc::twAutoPointer<vnMoveDef> Wire(misc::twAutoPointer<vnFrameDef> first,
                                    misc::twAutoPointer<vnFrameDef> second) {
    return misc::twAutoPointer<vnMoveDef>(new vnMoveDefWire(std::move(first), std::move(second)));
}

struct MoveCase {
    const char* name;
    std::function<misc::twAutoPointer<vnMoveDef>()> make;
};

// Moves of every class and frame, in order: most start where the one before ended, some do not;
// orientations change now and then.
std::vector<MoveCase> MovesOfEveryKind() {
    // Shared by the lambdas below that capture by copy, so the tilting line ends in the
    // orientation that the next two moves start and end in.
    const Quaternion tilted = Along({0.0f, 0.6f, 0.8f});
    const float negativeZero = -0.0f;
    return {
        {"rapid line from above",
         [] {
             return Mill(Linear({0, 0, 50}, {0, 0, 2}), Flag::Rapid);
         }},
        {"cut on from there",
         [] {
             return Mill(Linear({0, 0, 2}, {30, 0, -2}));
         }},
        {"jump elsewhere",
         [] {
             return Mill(Linear({5, 5, 5}, {6, 6, 6}), Flag::Jump);
         }},
        {"arc",
         [] {
             return Mill(Circular({6, 6, 6}, {8, 8, 6}, {8, 6, 6}, {0, 0, -1}));
         }},
        {"helix with its end pose left at construction",
         [] {
             return Mill(Helix({8, 8, 6}, 540.0f, {8, 6, 6}, {0, 0, 1}, -3.0f, 0.5f));
         }},
        {"tilting line",
         [=] {
             return Mill(Linear({0, 0, 0}, {1, 2, 3}, Identity(), tilted));
         }},
        {"tilted line",
         [=] {
             return Mill(Linear({1, 2, 3}, {4, 2, 3}, tilted, tilted));
         }},
        {"negative zero",
         [=] {
             return Mill(Linear({4, 2, 3}, {negativeZero, 0, negativeZero}, tilted, tilted));
         }},
        {"speed factor, mode and kind",
         [] {
             // These values do not come from the frames, so the list must store them itself. Only
             // the mill subclass has mode, so it is set through a cast.
             auto move = Mill(Linear({0, 0, 0}, {1, 0, 0}));
             move->speedFactor = 0.5f;
             move->kind = 7;
             static_cast<vnMoveDefMill&>(*move).mode = 3;
             return move;
         }},
        {"turning move",
         [] {
             return Turn(Linear({1, 0, 0}, {1, 0, -5}));
         }},
        {"turning move about the default axis",
         [] {
             return misc::twAutoPointer<vnMoveDef>(new vnMoveDefTurn(Linear({1, 0, -5}, {2, 0, -5})));
         }},
        {"wire with the default second frame",
         [] {
             // An all-zero linear second frame is the default, which the model reads as no upper
             // guide. The list must still hand this second frame back bit for bit.
             return Wire(Linear({0, 0, 0}, {10, 0, 0}), Linear({0, 0, 0}, {0, 0, 0}));
         }},
        {"wire without second frame",
         [] {
             return Wire(Linear({10, 0, 0}, {10, 5, 0}), {});
         }},
        {"wire with a tapering upper guide",
         [] {
             return Wire(Linear({10, 5, 0}, {0, 5, 0}),
                         Circular({10, 5, 20}, {0, 5, 20}, {5, 5, 20}, {0, 0, 1}));
         }},
        {"wire with a helical upper guide",
         [] {
             return Wire(Linear({0, 5, 0}, {0, 0, 0}), Helix({0, 5, 20}, 90.0f, {0, 0, 20}, {0, 0, 1}, 0, 0));
         }},
    };
}

TEST(MoveList, EveryMoveComesBackAsItWasGivenAndReadsAsTheOriginal) {
    const std::vector<MoveCase> cases = MovesOfEveryKind();
    twMoveList list;
    std::vector<misc::twAutoPointer<vnMoveDef>> given;
    // Running sum of durations, compared exactly with End(k). The list has to accumulate the same
    // doubles in the same order for the equality to hold.
    double end = 0;
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(c.name);
        given.push_back(c.make());
        misc::twstring why;
        const auto shape = ReadMove(*given.back(), why);
        ASSERT_TRUE(shape) << misc::ToUtf8(why);
        const double duration = MoveDuration(shape->path, *given.back());
        list.Append(*given.back(), duration);
        end += duration;
        EXPECT_EQ(list.End(list.size() - 1), end);
    }
    ASSERT_EQ(list.size(), cases.size());
    for (std::size_t k = 0; k < list.size(); ++k) {
        SCOPED_TRACE(cases[k].name);
        // A new move rebuilt from the compact storage, compared against the move that was given.
        const misc::twAutoPointer<vnMoveDef> back = list.Definition(k);
        EXPECT_EQ(back->GetTypeName(), given[k]->GetTypeName());
        EXPECT_EQ(back->duration, static_cast<float>(list.End(k) - list.Start(k)));
        EXPECT_EQ(back->endTime, static_cast<float>(list.End(k)));
        // duration and endTime are floats rounded from the list's double times. They are copied
        // onto the given move so that the byte comparison covers every other value.
        given[k]->duration = back->duration;
        given[k]->endTime = back->endTime;
        EXPECT_EQ(Bytes(*back), Bytes(*given[k]));
        EXPECT_EQ(list.IsRapid(k), given[k]->rapid);
        EXPECT_EQ(list.IsJump(k), given[k]->jump);

        misc::twstring why;
        const auto original = ReadMove(*given[k], why);
        const twMoveShape shape = list.Shape(k);
        EXPECT_EQ(shape.type, original->type);
        EXPECT_EQ(list.Type(k), original->type);
        EXPECT_EQ(shape.turningAxis, original->turningAxis);
        ExpectSamePath(shape.path, original->path);
        EXPECT_EQ(list.PathLength(k), original->path.Length());
        ASSERT_EQ(shape.upperGuide.has_value(), original->upperGuide.has_value());
        if (shape.upperGuide)
            ExpectSamePath(*shape.upperGuide, *original->upperGuide);
    }
    // The time of a move is found by its end.
    EXPECT_EQ(list.FirstEndingFrom(0.0), 0u);
    // FirstEndingFrom(t) gives the first move whose end is not before t. Exactly at End(3) it
    // gives move 3, one step above it gives move 4, and past the last end it gives size().
    EXPECT_EQ(list.FirstEndingFrom(list.End(3)), 3u);
    EXPECT_EQ(list.FirstEndingFrom(std::nextafter(list.End(3), 1e9)), 4u);
    EXPECT_EQ(list.FirstEndingFrom(end + 1), list.size());
}

// What a loader charges for a move before building it covers what the move takes once appended,
// whatever came before it (the tables grown by doubling included), and no move takes less than the
// least charged for every move of a count.
TEST(MoveList, WhatAMoveIsChargedBeforeItIsBuiltCoversWhatItTakes) {
    twMoveList list;
    // Sum of MostBytesFor over every move appended so far. After each append the list's memory
    // must stay within this sum. The run covers 300 rounds of 15 moves, which is 4500 moves,
    // enough for the tables to double several times.
    std::uint64_t charged = 0;
    for (int round = 0; round < 300; ++round) {
        for (const MoveCase& c : MovesOfEveryKind()) {
            const misc::twAutoPointer<vnMoveDef> move = c.make();
            misc::twstring why;
            const auto shape = ReadMove(*move, why);
            ASSERT_TRUE(shape) << c.name << ": " << misc::ToUtf8(why);
            list.Append(*move, MoveDuration(shape->path, *move));
            charged += twMoveList::MostBytesFor(*move);
            ASSERT_LE(list.MemoryBytes(), charged) << c.name << " in round " << round;
        }
    }
    // The other direction: no move may take less than LeastBytesPerMove, so the total is at least
    // size() times that amount.
    EXPECT_GE(list.MemoryBytes(), list.size() * twMoveList::LeastBytesPerMove());
}

} // namespace
