// The time controller's checkpoints: taken at the synchronous positions a run passes, dropped when a
// change of the model makes them stale, and the place a run starts from when the present state is
// stale or the time goes back.

#include "twVornal/run/twTimeController.h"

#include "twVornalTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using namespace vntest;
using namespace Vornal;
using ::testing::ElementsAre;

// Each test starts from a model with one process, one tool on one channel and two operations of
// three linear moves each, already run to 100 with its events cleared, so a test sees only what
// its own calls raise. Tests then change the model or reset the controller, run again, and compare
// checkpoint times, raised event times and the simulation time. CheckpointTimes lists checkpoint
// times in the controller's order. The model is declared before the controller because members are
// built in declaration order and the controller is constructed from it.
class CheckpointTest : public ::testing::Test {
protected:
    // Operation A from 0 to 30 and B from 50 to 80, three 10 mm cuts each.
    void SetUp() override {
        handler = misc::twAutoPointer<RecordingHandler>(new RecordingHandler);
        // Installed before the setup run so that its events are recorded; they are cleared once
        // that run ends.
        controller.SetEventHandler(handler);
        model.Settings().updateRate = 1000;
        process = model.AddProcess();
        const std::int32_t tool = model.AddTools({EndMill(6)}, model.AddChannel(), "test").front();
        first = model.AddOperation(tool, 0);
        second = model.AddOperation(tool, 0);
        misc::twstring why;
        for (const std::int32_t operation : {first, second})
            for (int i = 0; i < 3; ++i)
                model.AddMove(operation, Mill(Linear({10.0f * i, 0, 0}, {10.0f * (i + 1), 0, 0})), why);
        // With A ending at 30, B starting at 50 leaves a gap, giving the positions 0, 30, 50 and
        // 80 that the first test expects.
        model.SetOperationStartTime(second, 50, "test");
        controller.RunTo(100, "test");
        handler->events.clear();
    }

    std::vector<double> CheckpointTimes() const {
        std::vector<double> times;
        for (const twCheckpoint& c : controller.Checkpoints())
            times.push_back(c.time);
        return times;
    }

    twModel model;
    twTimeController controller{model};
    misc::twAutoPointer<RecordingHandler> handler;
    std::int32_t process = -1;
    std::int32_t first = -1;
    std::int32_t second = -1;
};

TEST_F(CheckpointTest, RunKeepsACheckpointAtEveryPositionItPasses) {
    EXPECT_THAT(CheckpointTimes(), ElementsAre(0, 30, 50, 80));
    std::vector<bool> flags;
    for (const auto& p : controller.Positions())
        flags.push_back(p.GetFlag3());
    EXPECT_THAT(flags, ElementsAre(true, true, true, true));
}

TEST_F(CheckpointTest, PositionsNotSavedGetNoCheckpoint) {
    // Setting the start time again, after running back to 0, makes the run pass 50 once more, this
    // time without saving it.
    model.PositionSetting(50, "test").save = false;
    controller.RunTo(0, "test");
    model.SetOperationStartTime(second, 50, "test");
    controller.RunTo(100, "test");
    EXPECT_THAT(CheckpointTimes(), ElementsAre(0, 30, 80));
}

TEST_F(CheckpointTest, StaleStateRunsAgainFromTheNewestCheckpointBeforeTheChange) {
    // Moving B to 60 puts its positions at 60 and 90, so those replace the checkpoints at 50 and
    // 80.
    model.SetOperationStartTime(second, 60, "test");
    controller.RunTo(100, "test");
    const std::vector<float> times = Times(handler->events);
    EXPECT_THAT(times, ElementsAre(60.0f, 90.0f, 100.0f));
    EXPECT_THAT(CheckpointTimes(), ElementsAre(0, 30, 60, 90));
    EXPECT_EQ(controller.GetSimulationTime(), 100.0f);
}

TEST_F(CheckpointTest, ChangeAfterThePresentKeepsTheState) {
    // The change at 150 lies after the present time of 100, so only the event at 120 is raised.
    model.SetWorkpieceOrigin(process, 150, {}, "test");
    controller.RunTo(120, "test");
    EXPECT_THAT(Times(handler->events), ElementsAre(120.0f));
    EXPECT_THAT(CheckpointTimes(), ElementsAre(0, 30, 50, 80));
}

TEST_F(CheckpointTest, ResetLeavesOnlyTheInitialCheckpoint) {
    controller.Reset();
    EXPECT_THAT(CheckpointTimes(), ElementsAre(0));
    EXPECT_EQ(controller.GetSimulationTime(), 0.0f);
    EXPECT_TRUE(model.State().operations.empty());
}

} // namespace
