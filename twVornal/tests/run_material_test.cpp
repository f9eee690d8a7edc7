// The material seam of the time controller: whatever path of times the user takes (forward in steps,
// back, forth again, after a change of the model, after a failed cut), the material ends up with
// exactly the moves a straight run from time 0 would have cut, each cut once and in order; its
// events are raised after their slice, and a false answer stops the run with the state of that
// time; checkpoints stay within their budget and the one at time 0 is never dropped.

#include "twVornal/run/twTimeController.h"

#include "twVornalTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <stdexcept>

namespace {

using namespace vntest;
using namespace Vornal;
using ::testing::HasSubstr;

// Per operation and move, the fraction of its path cut so far.
using Ledger = std::map<std::pair<std::int32_t, std::size_t>, double>;

struct LedgerState final : twMaterialState {
    Ledger ledger;
    std::uint64_t UniqueBytes() const override { return 1000; }
    std::uint64_t OwnBytes() const override { return 10; }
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
        result.work += workPerCut;
        if (onCut)
            onCut(segment, result);
    }
    std::shared_ptr<const twMaterialState> Capture() const override {
        auto state = std::make_shared<LedgerState>();
        state->ledger = ledger;
        return state;
    }
    void Restore(const twMaterialState& state) override {
        ledger = dynamic_cast<const LedgerState&>(state).ledger;
    }
    // Like the stock's pool, it holds what its states share with it.
    std::uint64_t MemoryUsage() const override { return memory; }

    Ledger ledger;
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
