// An operation's start time keeps the operation whole on the library's time axis, whose times are
// floats stepping by up to a 2^23rd of the time: a start to which the operation would be moved and
// span fewer than 16 steps of the axis, so that its moves no longer keep their lengths, is refused
// naming the operation and the figure, and the start in force stays. Moves added one by one are
// never refused for where their operation starts. At every start the run to the operation's end
// does every move.

#include "io_TestObjects.h"
#include "twVornalTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace vntest;
using ::testing::HasSubstr;
using Vornal::vnMoveDef;
using Vornal::vnOperationID;
using Vornal::vnSimulationEvent;

using Moves = std::vector<misc::twAutoPointer<vnMoveDef>>;

// A cut along X from a to b.
misc::twAutoPointer<vnMoveDef> CutX(float a, float b) {
    return Mill(Linear({a, 0, 0}, {b, 0, 0}));
}

// 1000 time units in one move.
Moves OneLongCut() {
    return {CutX(0, 1000)};
}

// 50 time units in a hundred moves.
Moves ShortCuts() {
    Moves moves;
    for (int k = 0; k < 100; ++k)
        moves.push_back(CutX(0.5f * static_cast<float>(k), 0.5f * static_cast<float>(k + 1)));
    return moves;
}

// As the second mill of the milling example: a plunge, a helix, an arc and a jump up, between 64 and
// 128 time units.
Moves PlungeHelixArcJump() {
    const Point z{0, 0, 1};
    return {Mill(Linear({60, 40, 35}, {60, 40, 25})),
            Mill(Helix({60, 40, 25}, 270.0f, {50, 40, 25}, z, -6.0f, 0.0f)),
            Mill(Circular({50, 30, 19}, {40, 40, 19}, {50, 40, 19}, -z)),
            Mill(Linear({40, 40, 19}, {40, 40, 60}), Flag::Jump)};
}

// 10.05 time units whose second move is shorter than the step of the axis at 2^20 (0.125), so that
// its end and the jump after it lie after the operation's end there (1048586).
Moves CutBelowTheStepAndJump() {
    return {CutX(0, 10), CutX(10, 10.05f), Mill(Linear({10.05f, 0, 0}, {0, 0, 50}), Flag::Jump)};
}

// Operations that take no time end where they start: they start anywhere.
Moves NoMoves() {
    return {};
}
Moves AJump() {
    return {Mill(Linear({0, 0, 0}, {0, 0, 50}), Flag::Jump)};
}

class StartTimeTest : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        if (!HasFatalFailure())
            channel = vornal->AddChannel();
    }
    // A new operation of a mill of its own, starting at 0.
    vnOperationID Operation(const Moves& moves) {
        const vnOperationID operation =
            vornal->AddOperation(vornal->AddTool({EndMill(6)}, channel).front(), 0);
        for (const auto& move : moves)
            EXPECT_NE(vornal->AddMove(operation, move).GetID(), -1);
        return operation;
    }

    Vornal::vnChannelID channel = Vornal::vnChannelID(-1);
};

} // namespace

TEST_F(StartTimeTest, AStartWhereTheOperationSpansTooFewStepsIsRefusedAndARunToItsEndDoesEveryMove) {
    struct Case {
        const char* shape;
        Moves (*moves)();
        float start;
        bool taken;
    };
    const Case cases[] = {
        // The step is 32 up to 2^29, 64 from there: 1000 needs a step of 62.5 or less.
        {"one long cut", OneLongCut, 0.0f, true},
        {"one long cut", OneLongCut, 5.3e8f, true},
        {"one long cut", OneLongCut, 536870912.0f, false},
        {"one long cut", OneLongCut, 1e9f, false},
        // The step is 2 up to 2^25, 4 from there: 50 needs 3.125 or less.
        {"short cuts", ShortCuts, 0.0f, true},
        {"short cuts", ShortCuts, 3.3e7f, true},
        {"short cuts", ShortCuts, 33554432.0f, false},
        {"short cuts", ShortCuts, 1e9f, false},
        // The step is 4 up to 2^26, 8 from there: below 128 needs 8 or less.
        {"plunge, helix, arc, jump", PlungeHelixArcJump, 0.0f, true},
        {"plunge, helix, arc, jump", PlungeHelixArcJump, 580.607727f, true},
        {"plunge, helix, arc, jump", PlungeHelixArcJump, 6.7e7f, true},
        {"plunge, helix, arc, jump", PlungeHelixArcJump, 67108864.0f, false},
        {"plunge, helix, arc, jump", PlungeHelixArcJump, 1e9f, false},
        {"cut below the step, jump", CutBelowTheStepAndJump, 1048576.0f, true},
        {"cut below the step, jump", CutBelowTheStepAndJump, 1e9f, false},
        {"no moves", NoMoves, 3e38f, true},
        {"a jump", AJump, 3e38f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.shape) + " at " + std::to_string(c.start));
        vornal->Reset();
        channel = vornal->AddChannel();
        const vnOperationID operation = Operation(c.moves());
        constexpr float kInForce = 100.0f;
        vornal->SetOperationStartTime(operation, kInForce);

        const std::string message = MessageOf([&] { vornal->SetOperationStartTime(operation, c.start); });
        if (!c.taken) {
            EXPECT_THAT(message, HasSubstr("SetOperationStartTime: operation " +
                                           std::to_string(operation.GetID()) + " cannot start at "));
            EXPECT_THAT(message, HasSubstr("more than 1/16 of them: its moves would not keep their "
                                           "lengths."));
            EXPECT_EQ(vornal->GetOperationStartTime(operation), kInForce);
            continue;
        }
        EXPECT_EQ(message, "no exception");
        EXPECT_EQ(vornal->GetOperationStartTime(operation), c.start);
        // Set to end: where every caller ends the operation.
        const float end = vornal->GetOperationStartTime(operation) + vornal->GetOperationDuration(operation);
        handler->events.clear();
        vornal->SetSimulationTime(end);
        EXPECT_EQ(vornal->GetSimulationTime(), end);
        ASSERT_FALSE(handler->events.empty());
        const vnSimulationEvent& last = handler->events.back();
        EXPECT_EQ(last.operation.GetID(), operation.GetID());
        EXPECT_EQ(last.move.GetID(), vornal->GetMoveCount(operation) - 1);
        if (vornal->GetMoveCount(operation) > 0) {
            EXPECT_EQ(last.positionInMove, 1.0f);
        }
    }
}

TEST_F(StartTimeTest, TheRefusalNamesTheOperationItsStartAndWhereItWouldEnd) {
    Operation(PlungeHelixArcJump());
    const vnOperationID operation = Operation(OneLongCut());
    EXPECT_EQ(MessageOf([&] { vornal->SetOperationStartTime(operation, 1e9f); }),
              "SetOperationStartTime: operation 1 cannot start at 1000000000: the operation's 1000 time "
              "units would end at 1000001024, where the time axis steps by 64, more than 1/16 of "
              "them: its moves would not keep their lengths.");
}

// Moves come one by one, and the operation they make is judged only where it is moved: a later
// tool whose first move is short, where the time axis steps coarsely, takes all its moves, the run
// to its end does every one, and the state saves and loads again.
TEST_F(StartTimeTest, MovesAddedOneByOneAreTakenWhereverTheOperationStarts) {
    struct Case {
        const char* name;
        float start;
    };
    // A rapid approach of 2 mm (0.2 time units), a plunge of 8 mm and a cut of 40 mm.
    const Case cases[] = {
        {"where the axis steps by 1/256", 40000.0f},
        {"where the axis steps by 1/64", 140525.0f},
        {"where the axis steps by 1/8", 1.1e6f},
        {"where the axis steps by 64", 1e9f},
    };
    twtest::ScratchFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vornal->Reset();
        channel = vornal->AddChannel();
        const vnOperationID operation = Operation({});
        vornal->SetOperationStartTime(operation, c.start);
        const Moves moves = {Mill(Linear({50, 40, 35}, {50, 40, 33}), Flag::Rapid),
                             Mill(Linear({50, 40, 33}, {50, 40, 25})),
                             Mill(Linear({50, 40, 25}, {90, 40, 25}))};
        for (std::size_t k = 0; k < moves.size(); ++k)
            EXPECT_EQ(vornal->AddMove(operation, moves[k]).GetID(), static_cast<int>(k));
        EXPECT_EQ(vornal->GetMoveRefusal(), L"");
        EXPECT_EQ(vornal->GetOperationStartTime(operation), c.start);

        const float end = c.start + vornal->GetOperationDuration(operation);
        handler->events.clear();
        vornal->SetSimulationTime(end);
        EXPECT_EQ(vornal->GetSimulationTime(), end);
        ASSERT_FALSE(handler->events.empty());
        EXPECT_EQ(handler->events.back().move.GetID(), 2);
        EXPECT_EQ(handler->events.back().positionInMove, 1.0f);

        EXPECT_EQ(MessageOf([&] { vornal->SaveSimulation(folder.Wide("late.vnap")); }), "no exception");
        EXPECT_EQ(MessageOf([&] { vornal->LoadSimulation(folder.Wide("late.vnap")); }), "no exception");
        EXPECT_EQ(vornal->GetMoveCount(operation), 3);
        // The start in force stays where it is set again.
        EXPECT_EQ(MessageOf([&] { vornal->SetOperationStartTime(operation, c.start); }), "no exception");
    }
}
