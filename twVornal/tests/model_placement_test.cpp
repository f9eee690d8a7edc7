// Where the model places tools, workpieces and mesh chains over time: kinematic nodes (the very
// objects the application edits in place), origins over time, channel transforms and links.

#include "twVornal/model/twModel.h"

#include "twVornalTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// The value StaleFrom is expected to keep when a change leaves every simulated state valid.
constexpr double kNever = std::numeric_limits<double>::infinity();

using namespace vntest;
using namespace Vornal;
using math::twVec3;

void ExpectNear(const twVec3& a, const twVec3& b) {
    EXPECT_NEAR(a.x, b.x, 1e-9);
    EXPECT_NEAR(a.y, b.y, 1e-9);
    EXPECT_NEAR(a.z, b.z, 1e-9);
}

class PlacementTest : public ::testing::Test {
protected:
    // One channel, one tool and one operation starting at time 0, with a single cut from (0,0,0)
    // to (10,0,0). By the time model that cut lasts 10, so at time 5 the tip is at (5, 0, 0).
    void SetUp() override {
        channel = model.AddChannel();
        tool = model.AddTools({EndMill(6)}, channel, "test").front();
        operation = model.AddOperation(tool, 0);
        misc::twstring why;
        model.AddMove(operation, Mill(Linear({0, 0, 0}, {10, 0, 0})), why);
    }

    // The model takes ownership of the node while the caller keeps the raw pointer and edits the
    // node later, as the application does. A parent of -1 makes the node a root.
    std::int32_t AddNode(vnKinematicNode* node, std::int32_t parent = -1) {
        node->SetParent(vnNodeID(parent));
        return model.AddNode(misc::twAutoPointer<vnKinematicNode>(node), "test");
    }

    twModel model;
    std::int32_t channel = -1;
    std::int32_t tool = -1;
    std::int32_t operation = -1;
};

TEST_F(PlacementTest, ToolRidesOnItsNodesParentsAndTheChannel) {
    auto* axis = new vnKinematicAxisNode;
    axis->position = {10, 0, 0};
    axis->value = 90;
    const std::int32_t axisId = AddNode(axis);
    auto* toolNode = new vnKinematicToolNode;
    toolNode->tool = vnToolID(tool);
    AddNode(toolNode, axisId);
    model.SetToolOrigin(tool, vnOrigin({1, 0, 0}, 0, {0, 0, 1}), "test");

    // The tool tip at time 5 is at (5, 0, 0) of the tool's frame: origin, then the axis's quarter turn
    // about z through (10, 0, 0).
    ExpectNear(model.ToolPose(tool, 5.0).pose.translation, {10, -4, 0});
    // The application edits the node it was handed; the next placement follows without a call.
    axis->value = 180;
    // At 180 degrees the offset (-4, 0, 0) from (10, 0, 0) flips to (4, 0, 0), giving (14, 0, 0).
    ExpectNear(model.ToolPose(tool, 5.0).pose.translation, {14, 0, 0});
    // The channel transform applies on top of the node chain and shifts the result by (0, 0, 7).
    model.SetChannelTransform(channel, vnOrigin({0, 0, 7}, 0, {0, 0, 1}), "test");
    ExpectNear(model.ToolPose(tool, 5.0).pose.translation, {14, 0, 7});
}

// The operation starts at 10 and its move lasts 10. At 15 the tool is halfway at (5, 0, 0). At 0
// it stands at the start and at 100 at the end, and both times are still reported as move 0 of
// this operation.
TEST_F(PlacementTest, ToolBeforeAndAfterItsOperationStandsAtItsEnds) {
    model.SetOperationStartTime(operation, 10, "test");
    struct Case {
        double time;
        twVec3 position;
        int move;
    };
    for (const Case& c : {Case{0, {0, 0, 0}, 0}, Case{15, {5, 0, 0}, 0}, Case{100, {10, 0, 0}, 0}}) {
        const twToolPose pose = model.ToolPose(tool, c.time);
        ExpectNear(pose.pose.translation, c.position);
        EXPECT_EQ(pose.operation, operation);
        EXPECT_EQ(pose.move, c.move);
    }
}

// first and second end up as each other's parent. Placing a adds its own (1, 0, 0) and b's (0, 2,
// 0), and the walk stops instead of going round again, giving (1, 2, 0).
TEST_F(PlacementTest, ParentLoopsWrittenByTheApplicationEndTheWalk) {
    auto* first = new vnKinematicFreeNode;
    auto* second = new vnKinematicFreeNode;
    first->origins.AddOrigin(vnSynchronousPosition(0), vnOrigin({1, 0, 0}, 0, {0, 0, 1}));
    second->origins.AddOrigin(vnSynchronousPosition(0), vnOrigin({0, 2, 0}, 0, {0, 0, 1}));
    const std::int32_t a = AddNode(first);
    const std::int32_t b = AddNode(second, a);
    first->SetParent(vnNodeID(b));
    ExpectNear(model.NodePlacement(a, 0).translation, {1, 2, 0});
    // Fields that are not finite place nothing.
    first->origins.AddOrigin(vnSynchronousPosition(0), vnOrigin({std::nanf(""), 0, 0}, 0, {0, 0, 1}));
    // The origin just added at the same position is the one used; because it is not finite, only
    // b's (0, 2, 0) remains.
    ExpectNear(model.NodePlacement(a, 0).translation, {0, 2, 0});
}

TEST_F(PlacementTest, RemovedNodeHandsItsChildrenToItsParent) {
    const std::int32_t root = AddNode(new vnKinematicFreeNode);
    const std::int32_t middle = AddNode(new vnKinematicFreeNode, root);
    const std::int32_t leaf = AddNode(new vnKinematicFreeNode, middle);
    const std::int32_t orphan = AddNode(new vnKinematicFreeNode, root);
    // Removing middle makes leaf a child of root. Removing root then leaves leaf and orphan as
    // roots with parent -1.
    model.RemoveNode(middle, "RemoveKinematicNode");
    EXPECT_EQ(model.FindNode(leaf)->GetParent().GetID(), root);
    model.RemoveNode(root, "RemoveKinematicNode");
    EXPECT_EQ(model.FindNode(leaf)->GetParent().GetID(), -1);
    EXPECT_EQ(model.FindNode(orphan)->GetParent().GetID(), -1);
}

TEST_F(PlacementTest, WorkpieceOriginHoldsFromItsTimeOn) {
    const std::int32_t process = model.AddProcess();
    model.SetWorkpieceOrigin(process, 12, vnOrigin({0, 0, 5}, 0, {0, 0, 1}), "test");
    // Before time 12 no workpiece origin applies, so the placement is at the identity position.
    ExpectNear(model.WorkpiecePlacement(process, 11.5).translation, {0, 0, 0});
    ExpectNear(model.WorkpiecePlacement(process, 12).translation, {0, 0, 5});
    ExpectNear(model.WorkpiecePlacement(process, 50).translation, {0, 0, 5});
    // The origin's time became a synchronous position.
    std::vector<float> times;
    for (const auto& p : model.Positions())
        times.push_back(p.GetPosition());
    EXPECT_THAT(times, ::testing::ElementsAre(0.0f, 10.0f, 12.0f));
}

TEST_F(PlacementTest, ChainLinkedToAnOperationRidesOnItsTool) {
    const std::int32_t chain = model.AddChain();
    model.SetChainOrigin(chain, 0, vnOrigin({0, 0, 30}, 0, {0, 0, 1}), "test");
    ExpectNear(model.ChainPlacement(chain, 5).translation, {0, 0, 30});
    // Once linked to the operation, the chain adds the tool's position at time 5, (5, 0, 0), to
    // its own origin.
    model.Connect(model.FindChain(chain)->operation, operation);
    ExpectNear(model.ChainPlacement(chain, 5).translation, {5, 0, 30});
}

TEST_F(PlacementTest, ToolCutsEveryProcessWithAWorkpieceUnlessBound) {
    const std::int32_t bare = model.AddProcess();
    const std::int32_t stock = model.AddProcess();
    const std::int32_t other = model.AddProcess();
    auto box = new vnGeometrieDefCube;
    box->box.SetFromPoints({0, 0, 0}, {10, 10, 10});
    const misc::twAutoPointer<vnGeometrieDef> geometry(box);
    model.AddWorkpiece(stock, {}, geometry, "test");
    model.AddWorkpiece(other, {}, geometry, "test");
    // Without a binding, a tool cuts every process that has a workpiece, so bare is left out.
    // SetToolProcesses narrows this to other. ConnectProcess adds bare even though it has no
    // workpiece. Removing other leaves only bare.
    EXPECT_EQ(model.CutProcesses(operation), (std::vector<std::int32_t>{stock, other}));
    model.SetToolProcesses(tool, {other}, "test");
    EXPECT_EQ(model.CutProcesses(operation), (std::vector<std::int32_t>{other}));
    model.ConnectProcess(bare, operation, "ConnectProcessToOperation");
    EXPECT_EQ(model.CutProcesses(operation), (std::vector<std::int32_t>{bare, other}));
    model.RemoveProcess(other, "RemoveProcess");
    EXPECT_EQ(model.CutProcesses(operation), (std::vector<std::int32_t>{bare}));
}

TEST_F(PlacementTest, ChangesMarkTheTimeFromWhichSimulatedStatesAreStale) {
    misc::twstring why;
    // A second operation starts at 40 with a move 5 long, so it ends at 45. That is the time from
    // which adding a move makes states stale.
    const std::int32_t later = model.AddOperation(tool, 0);
    model.AddMove(later, Mill(Linear({0, 0, 0}, {5, 0, 0})), why);
    model.SetOperationStartTime(later, 40, "test");
    struct Case {
        const char* name;
        std::function<void()> change;
        double staleFrom;
    };
    const std::vector<Case> cases = {
        {"move added",
         [&] {
             model.AddMove(later, Mill(Linear({5, 0, 0}, {9, 0, 0})), why);
         },
         45},
        {"operation moved later", [&] { model.SetOperationStartTime(later, 60, "test"); }, 40},
        {"operation moved earlier", [&] { model.SetOperationStartTime(later, 30, "test"); }, 30},
        {"operation removed", [&] { model.RemoveOperation(later); }, 30},
        {"workpiece origin", [&] { model.SetWorkpieceOrigin(model.AddProcess(), 12, {}, "test"); }, 12},
        {"chunk detection", [&] { model.SetChunkDetection(3, true, "test"); }, 3},
        {"channel transform", [&] { model.SetChannelTransform(channel, {}, "test"); }, 0},
        {"draw settings stay", [&] { model.FindProcess(0)->useRenderer = false; }, kNever},
        {"save flag stays", [&] { model.PositionSetting(3, "test").save = false; }, kNever},
    };
    for (const Case& c : cases) {
        // Clearing the mark first means each case measures only its own change. The cases share
        // the model, though: the operation moved to 60 is the one then moved to 30, and the stale
        // time is the earlier of its old and new start.
        model.AcknowledgeChanges();
        c.change();
        EXPECT_EQ(model.StaleFrom(), c.staleFrom) << c.name;
    }
}

} // namespace
