// Operations that run at once, as a user makes them by giving several the same start time: however
// many run together, a run cuts each of their moves in a bounded number of pieces, so that its work
// (column evaluations) grows with the moves as it does when they run one after another, and the
// stock it leaves is the one they leave in turn.

#include "twVornal/run/twTimeController.h"
#include "twVornal/stock/twStockMaterial.h"

#include "stock_test_support.h"
#include "twVornalTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace Vornal;

// How the operations get their tools.
enum class Tools { One, OneEach, ChannelEach };

struct Played {
    std::uint64_t work = 0;
    stocktest::Columns columns;
    // Progress events with the update flag.
    std::size_t updates = 0;
};

// N operations each holding the same 120 mm cut of a 10 mm end mill, 2 mm deep across a block of
// 100 x 80 x 30 mm, all starting at 0 or one after another, played from 0 to their end at the
// application's update rate.
Played Play(std::size_t operations, Tools tools, bool atOnce) {
    twModel model;
    twTimeController controller{model};
    controller.SetMaterial(std::make_unique<twStockMaterial>());
    const misc::twAutoPointer<vntest::RecordingHandler> handler(new vntest::RecordingHandler);
    controller.SetEventHandler(handler);
    const std::int32_t process = model.AddProcess();
    vnWorkpieceSettings settings;
    settings.accuracy = vnWorkpieceSettings::Custom;
    settings.precision = 0.5f;
    settings.dataModel = vnWorkpieceSettings::FiveAxis;
    auto* cube = new vnGeometrieDefCube;
    cube->box.Extend({0, 0, 0});
    cube->box.Extend({100, 80, 30});
    model.InitializeWorkpiece(
        process, model.AddWorkpiece(process, settings, misc::twAutoPointer<vnGeometrieDef>(cube), "test"));

    const misc::twAutoPointer<cadcam::twTool> mill = vntest::EndMill(10);
    std::int32_t channel = model.AddChannel();
    std::int32_t tool = model.AddTools({mill}, channel, "test").front();
    double start = 0;
    double end = 0;
    for (std::size_t k = 0; k < operations; ++k) {
        if (k > 0 && tools == Tools::ChannelEach)
            channel = model.AddChannel();
        if (k > 0 && tools != Tools::One)
            tool = model.AddTools({mill}, channel, "test").front();
        const std::int32_t operation = model.AddOperation(tool, 0);
        misc::twstring why;
        model.AddMove(operation, vntest::Mill(vntest::Linear({-10, 40, 28}, {110, 40, 28})), why);
        model.SetOperationStartTime(operation, static_cast<float>(start), "test");
        end = model.State().operations.at(operation).EndTime();
        if (!atOnce)
            start = end;
    }
    controller.RunTo(static_cast<float>(end), "test");

    Played played;
    // The checkpoint at the last operation's end counts the work from time 0 on.
    const twCheckpoint& last = controller.Checkpoints().back();
    EXPECT_EQ(last.time, end);
    played.work = last.work;
    played.columns = stocktest::Dump(*controller.Material()->Stock(process));
    played.updates = std::count_if(handler->events.begin(), handler->events.end(),
                                   [](const vnSimulationEvent& e) { return e.update; });
    return played;
}

TEST(Overlap, OperationsRunningAtOnceCostWhatTheyCostInTurn) {
    struct Case {
        const char* name;
        Tools tools;
    };
    const Case cases[] = {
        {"one tool", Tools::One},
        {"a tool each, sharing one mill", Tools::OneEach},
        {"a channel each", Tools::ChannelEach},
    };
    constexpr std::size_t kFew = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Played few = Play(kFew, c.tools, true);
        const Played many = Play(2 * kFew, c.tools, true);
        const Played inTurn = Play(2 * kFew, c.tools, false);
        ASSERT_GT(few.work, 0u);
        EXPECT_LE(double(many.work), 2.2 * double(few.work)) << "twice the operations, twice the work";
        EXPECT_LE(double(many.work), 2.0 * double(inTurn.work)) << "at once about what they cost in turn";
        EXPECT_TRUE(many.columns == inTurn.columns) << "the same stock at once and in turn";
    }
}

// Update events follow the path of the moves running, summed over as many as a machine has channels
// and no more: beyond that, the path counts as if that many ran.
TEST(Overlap, UpdateEventsCountThePathOfAtMostSoManyMovesAtOnce) {
    for (const std::size_t operations : {std::size_t(1), std::size_t(4), std::size_t(80)}) {
        SCOPED_TRACE(operations);
        const double counted = std::min(double(operations), twTimeController::kMovesCountedAtOnce) * 120.0;
        // One at every 100 mm counted, and one at the end.
        const auto expected = std::size_t(counted / 100.0) + 1;
        EXPECT_EQ(Play(operations, Tools::One, true).updates, expected);
    }
}

} // namespace
