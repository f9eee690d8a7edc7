// The time controller's checkpoints over a real stock: whatever a run keeps for them stays within the
// budget, however long the program.

#include "twVornal/run/twTimeController.h"
#include "twVornal/stock/twStockMaterial.h"

#include "twVornalTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace vntest;
using namespace Vornal;

// A 10 mm end mill passing to and fro 5 mm above a 40 x 40 mm block at a fine precision: every pass
// evaluates the columns under it, enough for a checkpoint, and cuts nothing. The checkpoints of such
// a program hold nothing of their own, so the memory stays that of the stock within the budget
// however many passes there are.
TEST(StockBudget, CheckpointsOfAProgramThatCutsNothingStayWithinTheBudget) {
    constexpr int kPasses = 300;
    constexpr std::uint64_t kBudget = 2ull << 20;
    twModel model;
    const std::int32_t process = model.AddProcess();
    // 2000 x 2000 columns: a table of their tiles takes 31 KB.
    model.InitializeWorkpiece(
        process, model.AddWorkpiece(process, Custom(0.02f), Box({0, 0, -20}, {40, 40, 0}), "test"));
    const std::int32_t operation =
        model.AddOperation(model.AddTools({EndMill(10)}, model.AddChannel(), "test").front(), 0);
    misc::twstring why;
    Point here{0, 0, 30};
    const auto go = [&](const Point& to, Flag flag) {
        EXPECT_GE(model.AddMove(operation, Mill(Linear(here, to), flag), why), 0) << misc::ToUtf8(why);
        here = to;
    };
    go({-10, 0.5f, 5}, Flag::Rapid);
    for (int k = 0; k < kPasses; ++k)
        go({k % 2 == 0 ? 50.0f : -10.0f, 0.5f + float(k % 40), 5}, Flag::Cut);
    twTimeController controller(model);
    controller.SetMaterial(std::make_unique<twStockMaterial>());
    controller.SetCheckpointBudget(kBudget);
    controller.RunTo(0, "test");
    const std::uint64_t stock = controller.MemoryUsage();

    controller.RunTo(model.State().operations.at(operation).EndTime(), "test");
    EXPECT_EQ(controller.GetTime(), model.State().operations.at(operation).EndTime());
    // Checkpoints were taken all along: the passes are what the budget has to hold.
    EXPECT_GE(controller.Checkpoints().size(), std::size_t(kPasses / 2));
    EXPECT_LE(controller.MemoryUsage(), stock + kBudget);
}

} // namespace
