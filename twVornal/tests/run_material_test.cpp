// The material seam of the time controller: whatever path of times the user takes (forward in steps,
// back, forth again, after a change of the model, after a failed cut), the material ends up with
// exactly the moves a straight run from time 0 would have cut, each cut once and in order; its
// events are raised after their slice, and a false answer stops the run with the state of that
// time; checkpoints stay within their budget and the one at time 0 is never dropped.

#include "twVornal/run/twTimeController.h"

#include "twVornalTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace {

using namespace vntest;
using namespace Vornal;
using ::testing::HasSubstr;

// Per operation and move, the fraction of its path cut so far.
using Ledger = std::map<std::pair<std::int32_t, std::size_t>, double>;

// Each state holds 1000 bytes of its own while it lives.
struct LedgerState final : twMaterialState {
    explicit LedgerState(std::shared_ptr<int> alive) : alive_(std::move(alive)) { ++*alive_; }
    ~LedgerState() override { --*alive_; }
    LedgerState(const LedgerState&) = delete;
    LedgerState& operator=(const LedgerState&) = delete;
    std::uint64_t OwnBytes() const override { return 10; }

    Ledger ledger;

private:
    std::shared_ptr<int> alive_;
};

// A material that books what it is asked to cut and notes every segment that does not continue
// where the move's last one ended.
class LedgerMaterial final : public twMaterial {
public:
    void Restart(const twModel&) override {
        ledger.clear();
        ++restarts;
    }
    void Cut(const twModel&, const twMoveSegment& segment, twMaterialResult& result) override {
        double& done = ledger[{segment.operationId, segment.move}];
        if (segment.from != done || !(segment.to > segment.from)) {
            std::ostringstream fault;
            fault << "operation " << segment.operationId << " move " << segment.move << " cut from "
                  << segment.from << " to " << segment.to << " after " << done;
            faults.push_back(fault.str());
        }
        // Booked first: a kernel that fails may have cut part of its segment already.
        done = segment.to;
        segments.push_back(segment);
        result.work += workPerCut;
        if (onCut)
            onCut(segment, result);
    }
    std::shared_ptr<const twMaterialState> Capture() const override {
        auto state = std::make_shared<LedgerState>(alive);
        state->ledger = ledger;
        return state;
    }
    void Restore(const twMaterialState& state) override {
        ledger = dynamic_cast<const LedgerState&>(state).ledger;
    }
    // Like the stock's pool, it holds what its states share with it.
    std::uint64_t MemoryUsage() const override { return memory; }
    std::uint64_t HeldBytes() const override { return 1000 * std::uint64_t(*alive); }

    Ledger ledger;
    std::vector<twMoveSegment> segments;
    std::shared_ptr<int> alive = std::make_shared<int>(0);
    std::vector<std::string> faults;
    int restarts = 0;
    std::uint64_t workPerCut = 0;
    std::uint64_t memory = 0;
    std::function<void(const twMoveSegment&, twMaterialResult&)> onCut;
};

class MaterialTest : public ::testing::Test {
protected:
    // Operation A from 0: a rapid approach, a 20 mm cut, a jump, an arc. Operation B on another
    // channel from 15: two 10 mm cuts. A synchronous position of the user's at 12.
    void SetUp() override {
        auto owned = std::make_unique<LedgerMaterial>();
        material = owned.get();
        controller.SetMaterial(std::move(owned));
        handler = misc::twAutoPointer<RecordingHandler>(new RecordingHandler);
        controller.SetEventHandler(handler);
        model.AddProcess();
        misc::twstring why;
        first = model.AddOperation(model.AddTools({EndMill(6)}, model.AddChannel(), "test").front(), 0);
        model.AddMove(first, Mill(Linear({0, 0, 30}, {0, 0, 0}), Flag::Rapid), why);
        model.AddMove(first, Mill(Linear({0, 0, 0}, {20, 0, 0})), why);
        model.AddMove(first, Mill(Linear({20, 0, 0}, {20, 10, 0}), Flag::Jump), why);
        model.AddMove(first, Mill(Circular({20, 10, 0}, {10, 20, 0}, {10, 10, 0}, {0, 0, 1})), why);
        second = model.AddOperation(model.AddTools({EndMill(4)}, model.AddChannel(), "test").front(), 0);
        model.AddMove(second, Mill(Linear({0, 0, 0}, {10, 0, 0})), why);
        model.AddMove(second, Mill(Linear({10, 0, 0}, {20, 0, 0})), why);
        model.SetOperationStartTime(second, 15, "test");
        model.PositionSetting(12, "test");
    }

    // What a straight run from time 0 to t cuts.
    Ledger Expected(double t) const {
        Ledger ledger;
        for (const auto& [id, op] : model.State().operations)
            for (std::size_t m = 0; m < op.moves.size(); ++m) {
                double start = 0;
                double end = 0;
                model.MoveTime(op, static_cast<std::int32_t>(m), start, end);
                if (!(end > start)) {
                    if (start <= t)
                        ledger[{id, m}] = 1.0;
                } else if (t > start) {
                    ledger[{id, m}] = t >= end ? 1.0 : (t - start) / (end - start);
                }
            }
        return ledger;
    }

    twModel model;
    twTimeController controller{model};
    LedgerMaterial* material = nullptr;
    misc::twAutoPointer<RecordingHandler> handler;
    std::int32_t first = -1;
    std::int32_t second = -1;
};

TEST_F(MaterialTest, AnyPathOfTimesCutsWhatAStraightRunCuts) {
    struct Case {
        const char* name;
        std::vector<float> times;
        std::uint64_t workPerCut; // large enough to take a checkpoint after every slice, or none
    };
    const Case cases[] = {
        {"straight", {100}, 0},
        {"forward in steps", {3, 12, 15.5f, 27, 100}, 0},
        {"back to a position", {100, 12}, 0},
        {"back into a move", {100, 21.25f, 40}, 0},
        {"back to the start and on", {100, 0, 0, 28}, 0},
        {"back past checkpoints of work", {100, 9.5f, 33, 16}, twTimeController::kCheckpointWork},
        {"forward past checkpoints of work", {100, 0, 16, 9.5f, 33, 100}, twTimeController::kCheckpointWork},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        controller.Reset();
        SetUp();
        material->workPerCut = c.workPerCut;
        for (float t : c.times) {
            controller.RunTo(t, "test");
            EXPECT_EQ(material->ledger, Expected(t)) << "at " << t;
        }
        EXPECT_THAT(material->faults, ::testing::IsEmpty());
    }
}

TEST_F(MaterialTest, MaterialEventsFollowTheirSliceAndAFalseAnswerStopsThere) {
    // A collision at the end of the 20 mm cut (time 23).
    material->onCut = [&](const twMoveSegment& segment, twMaterialResult& result) {
        if (segment.operationId == first && segment.move == 1 && segment.to == 1.0) {
            vnSimulationEvent event;
            event.kind = vnSimulationEvent::Collision;
            event.time = static_cast<float>(segment.time);
            result.events.push_back(event);
        }
    };
    handler->react = [](const vnSimulationEvent& e) { return e.kind != vnSimulationEvent::Collision; };
    controller.RunTo(100, "test");
    ASSERT_FALSE(handler->events.empty());
    EXPECT_EQ(handler->events.back().kind, vnSimulationEvent::Collision);
    EXPECT_EQ(handler->events.back().time, 23.0f);
    EXPECT_EQ(controller.GetSimulationTime(), 23.0f);
    EXPECT_EQ(material->ledger, Expected(23));

    // Events before it are in time order; the run goes on from there when asked again.
    const std::vector<float> times = Times(handler->events);
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
    handler->react = nullptr;
    controller.RunTo(100, "test");
    EXPECT_EQ(material->ledger, Expected(100));
    EXPECT_THAT(material->faults, ::testing::IsEmpty());
}

TEST_F(MaterialTest, ACutThatFailsLeavesNoHalfCutStateBehind) {
    bool fail = true;
    material->onCut = [&](const twMoveSegment& segment, twMaterialResult&) {
        if (fail && segment.operationId == second && segment.move == 1) {
            fail = false;
            throw std::runtime_error("the kernel gave up");
        }
    };
    EXPECT_THAT(MessageOf([&] { controller.RunTo(100, "test"); }), HasSubstr("the kernel gave up"));
    EXPECT_FALSE(controller.IsRunning());
    controller.RunTo(100, "test");
    EXPECT_EQ(material->ledger, Expected(100));
    EXPECT_THAT(material->faults, ::testing::IsEmpty());
}

// What a run raised, as text, without the progress events raised only to keep the window alive.
std::vector<std::string> Raised(const std::vector<vnSimulationEvent>& events) {
    std::vector<std::string> raised;
    for (const vnSimulationEvent& e : events) {
        if (e.kind == vnSimulationEvent::Progress && !e.update)
            continue;
        std::ostringstream text;
        text << "kind " << e.kind << " at " << e.time << (e.update ? " update" : "") << " process "
             << e.process.GetID() << " operation " << e.operation.GetID() << " move " << e.move.GetID()
             << " at " << e.positionInMove;
        raised.push_back(text.str());
    }
    return raised;
}

// Going forward past checkpoints does not cut again what was cut before: the run restores the newest
// checkpoint on its way and cuts only from there, and raises what a straight run raises, the
// material's events of the stretch it skipped from the record.
TEST_F(MaterialTest, AForwardJumpCutsOnlyFromTheNewestCheckpointOnItsWay) {
    constexpr float kTarget = 30.5f;
    const auto collisionAt23 = [this](const twMoveSegment& segment, twMaterialResult& result) {
        if (segment.operationId == first && segment.move == 1 && segment.to == 1.0) {
            vnSimulationEvent event;
            event.kind = vnSimulationEvent::Collision;
            event.time = static_cast<float>(segment.time);
            result.events.push_back(event);
        }
    };
    // A checkpoint every other slice; update events inside the moves.
    const auto prepare = [&] {
        material->workPerCut = twTimeController::kCheckpointWork / 2;
        material->onCut = collisionAt23;
        model.Settings().updateRate = 7;
    };
    prepare();
    controller.RunTo(kTarget, "test");
    const std::vector<std::string> straight = Raised(handler->events);
    const std::vector<twMoveSegment> straightSegments = material->segments;

    controller.Reset();
    SetUp();
    prepare();
    controller.RunTo(100, "test");
    controller.RunTo(0, "test");
    const auto& checkpoints = controller.Checkpoints();
    const auto newest = std::find_if(checkpoints.rbegin(), checkpoints.rend(),
                                     [&](const twCheckpoint& c) { return c.time <= kTarget; });
    ASSERT_NE(newest, checkpoints.rend());
    const double skipped = newest->time;
    ASSERT_GT(skipped, 23.0) << "the collision lies in the stretch skipped";
    handler->events.clear();
    material->segments.clear();
    controller.RunTo(kTarget, "test");

    ASSERT_FALSE(material->segments.empty());
    // Exactly the segments a straight run cuts after the checkpoint, none before it.
    const auto afterCheckpoint = [&](const twMoveSegment& segment) { return segment.time > skipped; };
    EXPECT_TRUE(std::all_of(material->segments.begin(), material->segments.end(), afterCheckpoint));
    EXPECT_EQ(material->segments.size(),
              std::count_if(straightSegments.begin(), straightSegments.end(), afterCheckpoint));
    EXPECT_LT(material->segments.size(), straightSegments.size());
    EXPECT_EQ(material->ledger, Expected(kTarget));
    EXPECT_THAT(material->faults, ::testing::IsEmpty());
    EXPECT_EQ(Raised(handler->events), straight);
}

// From the start to the end, back and to the end again costs one run: the second cuts nothing.
TEST_F(MaterialTest, TheEndAgainCutsNothing) {
    material->workPerCut = twTimeController::kCheckpointWork;
    const float end = model.State().operations.at(first).EndTime();
    controller.RunTo(end, "test");
    controller.RunTo(0, "test");
    material->segments.clear();
    handler->events.clear();
    controller.RunTo(end, "test");
    EXPECT_TRUE(material->segments.empty());
    EXPECT_EQ(material->ledger, Expected(end));
    EXPECT_EQ(controller.GetSimulationTime(), end);
    ASSERT_FALSE(handler->events.empty());
    EXPECT_EQ(handler->events.back().time, end);
}

// A jump stopped while it goes over a stretch cut before ends at the time of the event the handler
// stopped it at, with the state a straight run has there, whatever checkpoint the replay showed on
// its way (none for a quick handler, some for a slow one): only the stretch from the newest
// checkpoint at or before that time is cut again, its events not raised twice. It goes on from
// there when asked again.
TEST_F(MaterialTest, AJumpStoppedOverAStretchCutBeforeEndsAtTheTimeOfItsLastEvent) {
    struct Case {
        const char* name;
        std::chrono::milliseconds pause; // what the handler takes at each update event
        int updates;                     // the update event it stops at
    };
    const Case cases[] = {{"a quick handler early", std::chrono::milliseconds(0), 3},
                          {"a quick handler later", std::chrono::milliseconds(0), 7},
                          {"a slow handler early", std::chrono::milliseconds(60), 3},
                          {"a slow handler later", std::chrono::milliseconds(60), 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        controller.Reset();
        SetUp();
        // A checkpoint every third slice: most stops fall between two.
        material->workPerCut = twTimeController::kCheckpointWork / 3;
        model.Settings().updateRate = 7;
        controller.RunTo(100, "test");
        controller.RunTo(0, "test");
        int updates = 0;
        handler->react = [&](const vnSimulationEvent& e) {
            if (!e.update)
                return true;
            std::this_thread::sleep_for(c.pause);
            return ++updates < c.updates;
        };
        handler->events.clear();
        material->segments.clear();
        controller.RunTo(100, "test");

        ASSERT_FALSE(handler->events.empty());
        const float stoppedAt = handler->events.back().time;
        EXPECT_FALSE(handler->answers.back());
        EXPECT_GT(stoppedAt, 0.0f);
        EXPECT_LT(stoppedAt, 100.0f);
        EXPECT_EQ(controller.GetSimulationTime(), stoppedAt);
        EXPECT_EQ(material->ledger, Expected(controller.GetTime()));
        const auto& checkpoints = controller.Checkpoints();
        const auto newest = std::find_if(checkpoints.rbegin(), checkpoints.rend(),
                                         [&](const twCheckpoint& k) { return k.time <= stoppedAt; });
        ASSERT_NE(newest, checkpoints.rend());
        EXPECT_TRUE(std::all_of(material->segments.begin(), material->segments.end(),
                                [&](const twMoveSegment& segment) { return segment.time > newest->time; }));

        handler->react = nullptr;
        controller.RunTo(100, "test");
        EXPECT_EQ(material->ledger, Expected(100));
        EXPECT_THAT(material->faults, ::testing::IsEmpty());
    }
}

TEST_F(MaterialTest, CheckpointsStayWithinTheBudgetAndTheInitialOneStays) {
    controller.SetCheckpointBudget(3500); // three states of 1000 bytes
    material->workPerCut = twTimeController::kCheckpointWork;
    model.Settings().updateRate = 1;
    controller.RunTo(100, "test");
    const auto& checkpoints = controller.Checkpoints();
    EXPECT_LE(checkpoints.size(), 4u);
    ASSERT_FALSE(checkpoints.empty());
    EXPECT_EQ(checkpoints.front().time, 0.0);
    EXPECT_FALSE(checkpoints.front().throughInstant);
    // The newest stays: the end of the last operation.
    EXPECT_EQ(checkpoints.back().time, model.State().operations.at(first).EndTime());
    controller.RunTo(6.5f, "test");
    EXPECT_EQ(material->ledger, Expected(6.5));
}

// Thinning keeps the stretches between checkpoints even in work: none grows much beyond its share.
TEST_F(MaterialTest, ThinningKeepsTheStretchesEven) {
    controller.SetCheckpointBudget(6500); // six states of 1000 bytes
    material->workPerCut = twTimeController::kCheckpointWork;
    model.Settings().updateRate = 0.5f;
    controller.RunTo(100, "test");
    const auto& checkpoints = controller.Checkpoints();
    ASSERT_EQ(checkpoints.size(), 7u);
    std::uint64_t longest = 0;
    for (std::size_t k = 1; k < checkpoints.size(); ++k)
        longest = std::max(longest, checkpoints[k].work - checkpoints[k - 1].work);
    const std::uint64_t share = checkpoints.back().work / (checkpoints.size() - 1);
    EXPECT_LE(longest, 2 * share);
}

// The events kept with the checkpoints count against the budget as their states do: a record of a
// few thousand bytes leaves room for fewer states.
TEST_F(MaterialTest, TheRecordOfEventsCountsAgainstTheBudget) {
    constexpr std::uint64_t kBudget = 6500; // six states of 1000 bytes without the record
    controller.SetCheckpointBudget(kBudget);
    material->workPerCut = twTimeController::kCheckpointWork;
    model.Settings().updateRate = 0.5f;
    std::uint64_t recorded = 0;
    material->onCut = [&](const twMoveSegment& segment, twMaterialResult& result) {
        if (recorded != 0)
            return;
        vnSimulationEvent warning = SegmentEvent(vnSimulationEvent::Warning, 0, segment);
        warning.message.assign(500, L'w');
        recorded = warning.message.capacity() * sizeof(wchar_t);
        result.events.push_back(warning);
    };
    controller.RunTo(100, "test");
    ASSERT_NE(recorded, 0u);
    EXPECT_LE(1000 * std::uint64_t(*material->alive) + recorded, kBudget);
    // The oldest and the newest stay.
    EXPECT_GE(controller.Checkpoints().size(), 2u);
}

// The checkpoints' tiles are the material's, which counts them already; a checkpoint adds only what
// it holds of its own.
TEST_F(MaterialTest, MemoryCountsWhatCheckpointsShareOnce) {
    material->memory = 100000;
    material->workPerCut = twTimeController::kCheckpointWork;
    model.Settings().updateRate = 1;
    const std::uint64_t before = controller.MemoryUsage();
    controller.RunTo(100, "test");
    const auto held = std::count_if(controller.Checkpoints().begin(), controller.Checkpoints().end(),
                                    [](const twCheckpoint& c) { return c.material != nullptr; });
    ASSERT_GE(held, 3);
    const std::uint64_t after = controller.MemoryUsage();
    EXPECT_GE(after, before + std::uint64_t(held) * 10);
    // Counting their tiles again would add their 1000 bytes each.
    EXPECT_LT(after, before + std::uint64_t(held) * 1000);
}

TEST_F(MaterialTest, AChangeOfTheModelOrAResetRestartsTheMaterial) {
    controller.RunTo(100, "test");
    const int restarts = material->restarts;
    model.SetOperationStartTime(first, 5, "test");
    controller.RunTo(100, "test");
    EXPECT_EQ(material->restarts, restarts + 1);
    EXPECT_EQ(material->ledger, Expected(100));

    controller.Reset();
    EXPECT_EQ(material->restarts, restarts + 2);
    EXPECT_TRUE(material->ledger.empty());
}

} // namespace
