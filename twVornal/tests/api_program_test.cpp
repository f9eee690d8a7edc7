// A program built through the interface of the real module, as the application builds one: two
// channels, a milling tool with lines, arcs both ways, a helix, a jump and a turn of the tool, and a
// turning tool starting later on the other channel.

#include "twVornalTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

namespace {

using namespace vntest;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Vornal::vnMoveID;
using Vornal::vnOperationID;
using Vornal::vnSimulationEvent;

// Durations by the time model, worked out by hand: one unit per millimetre of tool-tip path, a
// tenth of that for rapid moves, nothing for jumps, one unit per 10 degrees of turning.
const double kQuarterArc20 = 20.0 * kPi / 2.0;
// Two turns of radius 20 unroll to 2 · 2π · 20 ≈ 251.33 mm across, and the helix drops 4 mm from z
// 0 to z −4, so the path is √(251.33² + 16) ≈ 251.36 units.
const double kTwoTurnHelix = std::sqrt(std::pow(2.0 * 2.0 * kPi * 20.0, 2.0) + 4.0 * 4.0);
const std::vector<double> kMillDurations = {4.0,           10.0,          20.0, kQuarterArc20,
                                            kQuarterArc20, kTwoTurnHelix, 0.0,  9.0};
// The turning arc is a quarter circle of radius 10 about (30, 0, −30), about 15.71 units.
const double kQuarterArc10 = 10.0 * kPi / 2.0;
// 30 mm straight down, the arc, then a 30 mm rapid at a tenth, which is 3. They sum to about
// 48.71, so the turning operation ends near 20 + 48.71 = 68.71.
const std::vector<double> kTurnDurations = {30.0, kQuarterArc10, 3.0};
// Also passed to SetOperationStartTime in SetUp, so hand-worked times and the library's agree.
constexpr float kTurnStart = 20.0f;

// Sums the first count durations: count i gives the start of move i, and i + 1 gives its end.
double Sum(const std::vector<double>& values, std::size_t count) {
    double sum = 0;
    for (std::size_t i = 0; i < count; ++i)
        sum += values[i];
    return sum;
}

// Every test starts with the mill as operation 0 on channel 0 and the turning tool as operation 1
// on channel 1; the expected IDs below rely on that order of adding.
class ProgramTest : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        // Nothing is built when the base set-up already failed, so no test body runs against a
        // module that was never made.
        if (HasFatalFailure())
            return;
        const auto millChannel = vornal->AddChannel();
        const auto turnChannel = vornal->AddChannel();
        // front() takes the single tool made from the one-element list; both operations are
        // numbered 0 within their tool.
        mill = vornal->AddOperation(vornal->AddTool({EndMill(6)}, millChannel).front(), 0);
        turn = vornal->AddOperation(vornal->AddTool({LatheTool()}, turnChannel).front(), 0);

        const Point z{0, 0, 1};
        // Each move starts where the one before ends; the helix ends at (20, 0, −4), where the
        // jump begins.
        Add(mill, Mill(Linear({0, 0, 50}, {0, 0, 10}), Flag::Rapid));
        Add(mill, Mill(Linear({0, 0, 10}, {0, 0, 0})));
        Add(mill, Mill(Linear({0, 0, 0}, {20, 0, 0})));
        Add(mill, Mill(Circular({20, 0, 0}, {0, 20, 0}, {0, 0, 0}, z)));
        // Clockwise: the application negates the normal.
        Add(mill, Mill(Circular({0, 20, 0}, {20, 0, 0}, {0, 0, 0}, -z)));
        Add(mill, Mill(Helix({20, 0, 0}, 720.0f, {0, 0, 0}, z, -4.0f, 0.0f)));
        // The jump covers 54 mm but takes no time, so duration 0.
        Add(mill, Mill(Linear({20, 0, -4}, {0, 0, 50}), Flag::Jump));
        // Start and end are the same point: the tip has no path, and only the turn given by Along
        // costs time (9 units).
        Add(mill, Mill(Linear({0, 0, 50}, {0, 0, 50}, Identity(), Along({1, 0, 0}))));

        Add(turn, Turn(Linear({40, 0, 0}, {40, 0, -30})));
        Add(turn, Turn(Circular({40, 0, -30}, {30, 0, -40}, {30, 0, -30}, {0, 1, 0})));
        Add(turn, Turn(Linear({30, 0, -40}, {60, 0, -40}), Flag::Rapid));
        // The turning operation begins at 20 while the mill runs from 0, so from time 20 the two
        // channels move together.
        vornal->SetOperationStartTime(turn, kTurnStart);
    }

    void Add(const vnOperationID& operation, const misc::twAutoPointer<Vornal::vnMoveDef>& move) {
        // −1 is the ID of a refused move. A failed assertion ends only this helper, and SetUp goes
        // on adding the rest.
        ASSERT_NE(vornal->AddMove(operation, move).GetID(), -1);
    }

    // Worked from the hand values, not asked of the library, so comparing the two checks the time
    // model.
    float MillEnd() const { return static_cast<float>(Sum(kMillDurations, kMillDurations.size())); }
    float TurnEnd() const {
        return kTurnStart + static_cast<float>(Sum(kTurnDurations, kTurnDurations.size()));
    }

    // Turns operation IDs into plain ints so that gmock matchers and vector equality can print and
    // compare them.
    std::vector<int> Ids(const std::vector<vnOperationID>& ids) {
        std::vector<int> result;
        for (const auto& id : ids)
            result.push_back(id.GetID());
        return result;
    }

    vnOperationID mill;
    vnOperationID turn;
};

// Checks each move's own duration and end time, then the times GetMoveTime reports after adding
// the operation's start.
TEST_F(ProgramTest, MovesCarryDurationsAndEndTimesOfTheTimeModel) {
    struct Expected {
        vnOperationID operation;
        const std::vector<double>& durations;
        float start;
    };
    for (const Expected& e :
         {Expected{mill, kMillDurations, 0.0f}, Expected{turn, kTurnDurations, kTurnStart}}) {
        ASSERT_EQ(vornal->GetMoveCount(e.operation), static_cast<int>(e.durations.size()));
        for (std::size_t i = 0; i < e.durations.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "operation " << e.operation.GetID() << " move " << i);
            const auto move = vornal->GetMove(e.operation, vnMoveID(static_cast<int>(i)));
            EXPECT_NEAR(move->duration, e.durations[i], 1e-4);
            // endTime counts from the operation's own start: turning move 0 ends at 30, not 50,
            // while GetMoveTime below adds the 20.
            EXPECT_NEAR(move->endTime, Sum(e.durations, i + 1), 1e-3);
            float start = 0;
            float end = 0;
            vornal->GetMoveTime(e.operation, vnMoveID(static_cast<int>(i)), start, end);
            EXPECT_NEAR(start, e.start + Sum(e.durations, i), 1e-3);
            EXPECT_NEAR(end, e.start + Sum(e.durations, i + 1), 1e-3);
        }
        EXPECT_NEAR(vornal->GetOperationDuration(e.operation), Sum(e.durations, e.durations.size()), 1e-3);
        // Exact equality holds because the start time is stored as set, not computed.
        EXPECT_EQ(vornal->GetOperationStartTime(e.operation), e.start);
    }
}

// Moves before the first clamp to the operation's start, moves past the last clamp to its end, and
// unknown operations report 0 for both. The −5 starting values show the call always writes both
// outputs.
TEST_F(ProgramTest, MoveTimesOutsideTheMovesNeverThrow) {
    struct Case {
        int operation;
        int move;
        float start;
        float end;
    };
    // Taken from the library's own duration so that exact float equality can hold for the clamped
    // end.
    const float turnEnd = kTurnStart + vornal->GetOperationDuration(turn);
    for (const Case& c :
         {Case{turn.GetID(), -1, kTurnStart, kTurnStart}, Case{turn.GetID(), -2, kTurnStart, kTurnStart},
          Case{turn.GetID(), 99, turnEnd, turnEnd}, Case{-1, -1, 0, 0}, Case{77, 0, 0, 0}}) {
        float start = -5;
        float end = -5;
        vornal->GetMoveTime(vnOperationID(c.operation), vnMoveID(c.move), start, end);
        EXPECT_EQ(start, c.start) << c.operation << "/" << c.move;
        EXPECT_EQ(end, c.end) << c.operation << "/" << c.move;
    }
}

// Operation 0 is the mill (0 to about 357.2) and 1 the turning tool (20 to about 68.7). At exactly
// 20 and at exactly 68.7 both count.
TEST_F(ProgramTest, OperationsAtATimeIncludeBothEnds) {
    struct Case {
        float time;
        std::vector<int> operations;
    };
    const float turnEnd = kTurnStart + vornal->GetOperationDuration(turn);
    const float millEnd = vornal->GetOperationDuration(mill);
    for (const Case& c : {Case{0, {0}}, Case{10, {0}}, Case{kTurnStart, {0, 1}}, Case{turnEnd, {0, 1}},
                          Case{turnEnd + 1, {0}}, Case{millEnd, {0}}, Case{millEnd + 1, {}}, Case{-1, {}}}) {
        // Prefilled with an ID that is never used, so the test also checks that the call replaces
        // the list rather than appending to it.
        std::vector<vnOperationID> operations{vnOperationID(42)};
        vornal->GetMovesAtTime(c.time, operations);
        EXPECT_EQ(Ids(operations), c.operations) << "at " << c.time;
    }
}

// One position marks each operation boundary: 0 (mill start), 20 (turn start), about 68.7 (turn
// end) and about 357.2 (mill end), each naming only the operation that starts or ends there.
TEST_F(ProgramTest, SynchronousPositionsSitAtOperationStartsAndEnds) {
    const auto* positions = vornal->GetSynchronousPositions();
    ASSERT_NE(positions, nullptr);
    const float turnEnd = kTurnStart + vornal->GetOperationDuration(turn);
    const float millEnd = vornal->GetOperationDuration(mill);
    std::vector<float> times;
    std::vector<std::vector<int>> operations;
    for (const auto& p : *positions) {
        times.push_back(p.GetPosition());
        operations.push_back(Ids(p.GetOperationIDs()));
        EXPECT_TRUE(p.GetFlag1()) << "saved by default";
        EXPECT_FALSE(p.flag2) << "no chunk detection by default";
    }
    EXPECT_THAT(times, ElementsAre(0.0f, kTurnStart, turnEnd, millEnd));
    EXPECT_THAT(operations, ElementsAre(std::vector<int>{0}, std::vector<int>{1}, std::vector<int>{1},
                                        std::vector<int>{0}));
    EXPECT_NEAR(millEnd, MillEnd(), 1e-3);
    EXPECT_NEAR(turnEnd, TurnEnd(), 1e-3);

    // Moving an operation moves its positions; a flag set by the user stays with its time.
    vornal->SetSynchronousPosition(Vornal::vnSynchronousPosition(5.0f), false);
    // Moving the turning start from 20 to 30 shifts its end to about 78.7. The user's position at
    // 5 keeps its false flag, while the others stay true.
    vornal->SetOperationStartTime(turn, 30.0f);
    times.clear();
    for (const auto& p : *vornal->GetSynchronousPositions()) {
        times.push_back(p.GetPosition());
        EXPECT_EQ(p.GetFlag1(), p.GetPosition() != 5.0f);
    }
    EXPECT_THAT(times, ElementsAre(0.0f, 5.0f, 30.0f, 30.0f + vornal->GetOperationDuration(turn), millEnd));
}

TEST_F(ProgramTest, ProcessToMoveGoesToTheStartOfTheMove) {
    struct Case {
        vnOperationID operation;
        int move;
        float time;
    };
    for (const Case& c : {Case{mill, 3, 34.0f}, Case{turn, 0, kTurnStart}, Case{turn, 1, kTurnStart + 30.0f},
                          Case{vnOperationID(-1), -1, 0.0f}, Case{mill, 0, 0.0f}}) {
        // For move 0 the previous move is −1, which clamps to the operation's start. So reached is
        // the move's start, for example 34 = 4 + 10 + 20 for mill move 3 and 50 = 20 + 30 for
        // turning move 1.
        vornal->SetProcessToMove(Vornal::vnProcessID(), c.operation, vnMoveID(c.move));
        float start = 0;
        float reached = 0;
        vornal->GetMoveTime(c.operation, vnMoveID(c.move - 1), start, reached);
        EXPECT_NEAR(vornal->GetSimulationTime(), c.time, 1e-4);
        EXPECT_EQ(vornal->GetSimulationTime(), reached) << "the application reads the reached time this way";
    }
    // A move past the mill's eight, an unknown operation and an unknown process each throw a
    // message naming the method.
    for (const auto& call : std::vector<std::function<void()>>{
             [&] { vornal->SetProcessToMove(Vornal::vnProcessID(), mill, vnMoveID(99)); },
             [&] { vornal->SetProcessToMove(Vornal::vnProcessID(), vnOperationID(99), vnMoveID(0)); },
             [&] { vornal->SetProcessToMove(Vornal::vnProcessID(99), vnOperationID(-1), vnMoveID(-1)); }})
        EXPECT_THAT(MessageOf(call), HasSubstr("SetProcessToMove"));
}

TEST_F(ProgramTest, ToolContourIsTheChannelAndToolFrame) {
    // Channel 1 is the turning tool's channel; the mill on channel 0 keeps the identity frame.
    vornal->SetChannelTransform(Vornal::vnChannelID(1), Vornal::vnOrigin({5, 0, 0}, 90.0f, {0, 0, 1}));
    const Vornal::vnOrigin frame =
        vornal->GetToolContourAtMove(vornal->GetOperationTool(turn), vnMoveID(0), 0.0f);
    EXPECT_EQ(frame.position, (Point{5, 0, 0}));
    EXPECT_NEAR(frame.GetRotationAngle(), 90.0f, 1e-4);
    const Vornal::vnOrigin millFrame =
        vornal->GetToolContourAtMove(vornal->GetOperationTool(mill), vnMoveID(0), 0.0f);
    EXPECT_EQ(millFrame.position, (Point{0, 0, 0}));
    EXPECT_EQ(millFrame.rotation, Identity());
}

// ---------------------------------------------------------------------------------------------
// Runs

TEST_F(ProgramTest, ForwardRunRaisesEventsInTimeOrderAndEndsExactlyAtTheTime) {
    // By the worked figures, 211.7 mm of path up to time 100 gives 211.7 / 25 ≈ 8.5, so 8 updates,
    // and the final event at exactly 100 makes the ninth.
    vornal->SetUpdateRate(25.0f);
    vornal->SetSimulationTime(100.0f);
    const auto& events = handler->events;
    ASSERT_FALSE(events.empty());
    const std::vector<float> times = Times(events);
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
    EXPECT_EQ(events.back().kind, vnSimulationEvent::Progress);
    EXPECT_TRUE(events.back().update);
    EXPECT_EQ(events.back().time, 100.0f);
    EXPECT_EQ(vornal->GetSimulationTime(), 100.0f);

    std::vector<float> reached;
    for (const auto& e : events)
        if (e.kind == vnSimulationEvent::SynchronousPositionReached)
            reached.push_back(e.time);
    EXPECT_THAT(reached, ElementsAre(kTurnStart, kTurnStart + vornal->GetOperationDuration(turn)));
    // Path so far: 136 mm of the mill, 75.7 mm of the lathe tool; an update every 25 mm of it.
    const auto updates = std::count_if(events.begin(), events.end(), [](const vnSimulationEvent& e) {
        return e.kind == vnSimulationEvent::Progress && e.update;
    });
    EXPECT_EQ(updates, 8 + 1);
}

TEST_F(ProgramTest, FalseAnswerStopsAtThatEventForwardsAndBackwards) {
    vornal->SetUpdateRate(10.0f);
    int count = 0;
    // The fourth event is answered false, so the run stops there with exactly four events
    // recorded.
    handler->react = [&](const vnSimulationEvent&) { return ++count < 4; };
    vornal->SetSimulationTime(300.0f);
    ASSERT_EQ(handler->events.size(), 4u);
    EXPECT_EQ(vornal->GetSimulationTime(), handler->events.back().time);
    // The rapid move covers 10 mm of path per time unit.
    EXPECT_EQ(vornal->GetSimulationTime(), 4.0f);

    // Without a handler the run reaches 300 unbroken and leaves checkpoints behind for the
    // backward run below.
    handler->react = nullptr;
    vornal->SetSimulationTime(300.0f);
    handler->events.clear();
    count = 0;
    handler->react = [&](const vnSimulationEvent&) { return ++count < 4; };
    vornal->SetSimulationTime(50.0f);
    ASSERT_EQ(handler->events.size(), 4u);
    // Back to the checkpoint at the turning operation's start, then forward at 2 mm of path per unit.
    EXPECT_EQ(Times(handler->events), (std::vector<float>{25.0f, 30.0f, 35.0f, 40.0f}));
    EXPECT_EQ(vornal->GetSimulationTime(), 40.0f);
}

TEST_F(ProgramTest, BackwardRunRestartsAtTheNewestCheckpointBeforeTheTime) {
    // Positions at 0, 20 and about 68.7 lie before 200 and become checkpoints; the one at about
    // 357.2 does not.
    vornal->SetSimulationTime(200.0f);
    const float turnEnd = kTurnStart + vornal->GetOperationDuration(turn);
    for (const auto& p : *vornal->GetSynchronousPositions())
        EXPECT_EQ(p.GetFlag3(), p.GetPosition() <= 200.0f) << "checkpoint at " << p.GetPosition();

    handler->events.clear();
    // To about 73.7: the newest checkpoint before it is the turning end near 68.7, so every event
    // comes after that.
    vornal->SetSimulationTime(turnEnd + 5.0f);
    const std::vector<float> times = Times(handler->events);
    ASSERT_FALSE(times.empty());
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
    EXPECT_GT(times.front(), turnEnd) << "the run starts at the checkpoint of the turning operation's end";
    EXPECT_EQ(vornal->GetSimulationTime(), turnEnd + 5.0f);

    // Same time again: nothing to simulate, still one event.
    handler->events.clear();
    vornal->SetSimulationTime(turnEnd + 5.0f);
    ASSERT_EQ(handler->events.size(), 1u);
    EXPECT_TRUE(handler->events[0].update);

    handler->events.clear();
    // Back to the very start: the checkpoint at 0 gives one event and no path.
    vornal->SetSimulationTime(0.0f);
    EXPECT_EQ(vornal->GetSimulationTime(), 0.0f);
    EXPECT_EQ(Times(handler->events), std::vector<float>{0.0f});
}

TEST_F(ProgramTest, ProgressNamesTheRunningOperationMoveAndPosition) {
    vornal->SetUpdateRate(5.0f);
    vornal->SetSimulationTime(16.0f);
    // Times 4 to 14 are the 10 mm plunge, move 1 of the mill.
    const auto it = std::find_if(handler->events.begin(), handler->events.end(),
                                 [](const vnSimulationEvent& e) { return e.update && e.time > 4.0f; });
    ASSERT_NE(it, handler->events.end());
    EXPECT_EQ(it->operation.GetID(), mill.GetID());
    EXPECT_EQ(it->move.GetID(), 1);
    EXPECT_NEAR(it->positionInMove, (it->time - 4.0f) / 10.0f, 1e-5);
}

// Where the status bar says the simulation stands after a time change: the last event of every
// run, also one that simulates nothing, names the move reached, whether moves run then, all have
// ended or none has begun.
TEST_F(ProgramTest, LastEventOfEveryRunNamesThePositionReached) {
    const float millEnd = MillEnd();
    const float turnEnd = TurnEnd();
    struct Case {
        const char* what;
        float millStart;
        float time;
        vnOperationID operation;
        int move;
        float positionInMove;
    };
    // Cases run in order on one module, so "the same time again" repeats the time the case before
    // reached. With the mill starting at 100 it runs from 100 to about 457.2, and between 68.7 and
    // 100 only the finished turning operation can be named.
    const Case cases[] = {
        {"inside the plunge", 0.0f, 9.0f, mill, 1, 0.5f},
        {"after every operation", 0.0f, millEnd + 50.0f, mill, 7, 1.0f},
        {"the same time again", 0.0f, millEnd + 50.0f, mill, 7, 1.0f},
        {"back to the start", 0.0f, 0.0f, mill, 0, 0.0f},
        {"at the end of the last operation", 0.0f, millEnd, mill, 7, 1.0f},
        {"between the operations", 100.0f, turnEnd + 5.0f, turn, 2, 1.0f},
        {"before any operation", 100.0f, kTurnStart - 5.0f, turn, 0, 0.0f},
        {"after both, the mill ending last", 100.0f, 100.0f + millEnd + 1.0f, mill, 7, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set on every case so that each case states where the mill stands, whatever the case
        // before did.
        vornal->SetOperationStartTime(mill, c.millStart);
        handler->events.clear();
        vornal->SetSimulationTime(c.time);
        ASSERT_FALSE(handler->events.empty());
        const vnSimulationEvent& last = handler->events.back();
        EXPECT_EQ(last.kind, vnSimulationEvent::Progress);
        EXPECT_EQ(last.time, c.time);
        EXPECT_EQ(last.operation.GetID(), c.operation.GetID());
        EXPECT_EQ(last.move.GetID(), c.move);
        EXPECT_NEAR(last.positionInMove, c.positionInMove, 1e-4);
        // No process was made: none is named.
        EXPECT_EQ(last.process.GetID(), -1);
    }
}

// Two programs, each imported into its own process with its own channel, whose tools cut every
// stock: a progress event names the process whose import made its operation, not the first
// process the tool happens to cut.
TEST_F(ModuleTest, ProgressNamesTheProcessItsOperationBelongsTo) {
    // Maps each operation to the process made in the same round, the one each progress event must
    // name.
    std::map<int, int> processOf;
    for (int k = 0; k < 2; ++k) {
        const Vornal::vnProcessID process = vornal->AddProcess();
        vornal->InitializeWorkpiece(
            process, vornal->AddWorkpiece(process, Custom(1.0f), Box({0, 0, 0}, {40, 40, 20})));
        const auto channel = vornal->AddChannel();
        const vnOperationID operation =
            vornal->AddOperation(vornal->AddTool({EndMill(6)}, channel).front(), 0);
        // The second program runs longer, so that it runs alone after the first has ended.
        ASSERT_NE(
            vornal->AddMove(operation, Mill(Linear({0, 20, 18}, {40.0f * static_cast<float>(k + 1), 20, 18})))
                .GetID(),
            -1);
        processOf[operation.GetID()] = process.GetID();
    }
    vornal->SetUpdateRate(5.0f);
    vornal->SetSimulationTime(200.0f);
    std::set<int> named;
    for (const vnSimulationEvent& e : handler->events) {
        if (e.kind != vnSimulationEvent::Progress)
            continue;
        SCOPED_TRACE(testing::Message() << "progress at " << e.time);
        ASSERT_EQ(processOf.count(e.operation.GetID()), 1u);
        EXPECT_EQ(e.process.GetID(), processOf[e.operation.GetID()]);
        named.insert(e.operation.GetID());
    }
    EXPECT_EQ(named.size(), 2u) << "progress events name both operations";
}

// A warning about a move names, as the progress events do, the process whose program the move's
// operation came from; the stock it is about, which may be another process's, is named in its text.
// The first program turns a bar; the milling tool of the second reaches that bar too.
TEST_F(ModuleTest, AWarningAboutAMoveNamesItsOperationsProcessAndTheStockItConcerns) {
    const Vornal::vnProcessID turned = vornal->AddProcess();
    // Given to the library through the twAutoPointer in AddWorkpiece below.
    auto* bar = new Vornal::vnGeometrieDefCylinder;
    bar->SetCylinder(40.0f, 20.0f, {0, 0, 0}, {0, 0, 1});
    vornal->InitializeWorkpiece(
        turned, vornal->AddWorkpiece(turned, Custom(1.0f), misc::twAutoPointer<Vornal::vnGeometrieDef>(bar)));
    const Vornal::vnToolID lathe = vornal->AddTool({LatheTool()}, vornal->AddChannel()).front();
    // Restricts the lathe tool to the bar's process; the mill gets no such restriction.
    vornal->SetToolProcesses(lathe, {turned});
    const vnOperationID turn = vornal->AddOperation(lathe, 0);
    ASSERT_NE(vornal->AddMove(turn, Turn(Linear({25, 0, 45}, {18, 0, 30}))).GetID(), -1);

    const Vornal::vnProcessID milled = vornal->AddProcess();
    vornal->InitializeWorkpiece(milled,
                                vornal->AddWorkpiece(milled, Custom(1.0f), Box({-20, -20, 0}, {20, 20, 20})));
    const vnOperationID mill =
        vornal->AddOperation(vornal->AddTool({EndMill(6)}, vornal->AddChannel()).front(), 0);
    // The mill begins when the turning ends, so it meets the bar only after the turning move has
    // run.
    vornal->SetOperationStartTime(mill, vornal->GetOperationDuration(turn));
    ASSERT_NE(vornal->AddMove(mill, Mill(Linear({-30, 0, 15}, {30, 0, 15}))).GetID(), -1);

    vornal->SetSimulationTime(1000.0f);
    std::vector<vnSimulationEvent> warnings;
    for (const vnSimulationEvent& e : handler->events)
        if (e.kind == vnSimulationEvent::Warning)
            warnings.push_back(e);
    // Exactly one warning over the whole run, raised by the mill's move and not by the turning
    // move.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(misc::ToUtf8(warnings[0].message), "A milling move reached the turned stock of process " +
                                                     std::to_string(turned.GetID()) +
                                                     ", which is kept as a 5-axis field from here on.");
    EXPECT_EQ(warnings[0].operation.GetID(), mill.GetID());
    EXPECT_EQ(warnings[0].process.GetID(), milled.GetID());
}

} // namespace
