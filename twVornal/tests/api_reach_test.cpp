// Where the library simulates, through the real module: the placements that carry cut moves refuse a
// place that would carry one beyond the limits where it is cut, and leave the model as it was; the
// application, which writes nodes' fields directly, asks GetPlacementRefusal afterwards; a move that
// such fields carry beyond is refused where it is played, naming it, with a code of its own.

#include "io_TestObjects.h"
#include "twVornalTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace vntest;
using namespace Vornal;
using ::testing::HasSubstr;
using twtest::ScratchFolder;
using twtest::Slurp;

const Point kUp{0, 0, 1};

// A block 100 mm long, a mill cutting along it in three moves of 10, 10 and 40 mm (times 0 to 10,
// 10 to 20, 20 to 60), then a jump up out of the block.
class ReachTest : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        if (!HasFatalFailure())
            Build();
    }

    void Build() {
        vornal->Reset();
        vornal->ResetKinematics();
        process = vornal->AddProcess();
        vornal->InitializeWorkpiece(process,
                                    vornal->AddWorkpiece(process, Custom(1), Box({0, 0, 0}, {100, 40, 40})));
        channel = vornal->AddChannel();
        tool = vornal->AddTool({EndMill(6)}, channel).front();
        operation = vornal->AddOperation(tool, 0);
        for (const auto& [from, to] : {std::pair{0.0f, 10.0f}, {10.0f, 20.0f}, {20.0f, 60.0f}})
            vornal->AddMove(operation, Mill(Linear({from, 20, 30}, {to, 20, 30})));
        vornal->AddMove(operation, Mill(Linear({60, 20, 30}, {60, 20, 100}), Flag::Jump));
    }

    // A node handed over as the application adds one, filled first; the library keeps this very
    // object, into which the test then writes as the application does.
    template <class Node>
    Node& AddNode(const std::function<void(Node&)>& fill = {}, vnNodeID* id = nullptr) {
        auto* node = new Node;
        if (fill)
            fill(*node);
        const vnNodeID added = vornal->AddKinematicNode(misc::twAutoPointer<vnKinematicNode>(node));
        if (id != nullptr)
            *id = added;
        return *node;
    }
    void HangToolUnder(const vnNodeID& parent) {
        AddNode<vnKinematicToolNode>([&](vnKinematicToolNode& node) {
            node.tool = tool;
            node.SetParent(parent);
        });
    }
    // The tool hung under a free node, whose origin list the test writes.
    vnKinematicFreeNode& HangToolUnderAFreeNode() {
        vnNodeID parent;
        vnKinematicFreeNode& free = AddNode<vnKinematicFreeNode>({}, &parent);
        HangToolUnder(parent);
        return free;
    }

    std::string Saved(const ScratchFolder& folder, const std::string& name) {
        vornal->SaveSimulation(folder.Wide(name));
        return Slurp(folder.Path(name));
    }

    vnProcessID process;
    vnChannelID channel;
    vnToolID tool;
    vnOperationID operation;
};

vnOrigin At(float x, float y = 0, float z = 0) {
    return vnOrigin({x, y, z}, 0, kUp);
}

// Each door that places the moves refuses a place that would carry one beyond the limits where it is
// cut, naming the move as the status bar does, and changes nothing; a place that keeps every cut move
// within them is taken, also where it carries a jump (which is not cut) beyond, or moves what no
// move of a cut process depends on.
TEST_F(ReachTest, APlacementThatWouldCarryACutMoveBeyondTheLimitsIsRefusedAndChangesNothing) {
    ScratchFolder folder;
    struct Case {
        const char* name;
        std::function<void()> place;
        const char* refusal; // null: taken
    };
    const Case cases[] = {
        {"channel transform", [&] { vornal->SetChannelTransform(channel, At(999995)); },
         "SetChannelTransform: with this channel transform, move 0 of operation 0 is refused in the stock of "
         "process 0: its end point lies farther than 1000 m from the origin."},
        {"channel transform turned half about Z",
         [&] {
             vornal->SetChannelTransform(channel, vnOrigin({-999992, 0, 0}, 180, kUp));
         },
         "SetChannelTransform: with this channel transform, move 0 of operation 0 is refused in the stock of "
         "process 0: its end point lies farther than 1000 m from the origin."},
        {"tool origin", [&] { vornal->SetToolOrigin(tool, At(999995)); },
         "SetToolOrigin: with this tool origin, move 0 of operation 0 is refused in the stock of process 0: "
         "its end point lies farther than 1000 m from the origin."},
        {"workpiece origin from time 0",
         [&] { vornal->SetWorkpieceOrigin(process, vnSynchronousPosition(0), At(-999995)); },
         "SetWorkpieceOrigin: with this workpiece origin, move 0 of operation 0 is refused in the stock of "
         "process 0: its end point lies farther than 1000 m from the origin."},
        {"workpiece origin from time 15, halfway through move 1",
         [&] { vornal->SetWorkpieceOrigin(process, vnSynchronousPosition(15), At(-999995)); },
         "SetWorkpieceOrigin: with this workpiece origin, move 1 of operation 0 is refused"},
        {"workpiece origin from the end of move 2, the last cut",
         [&] { vornal->SetWorkpieceOrigin(process, vnSynchronousPosition(60), At(-999995)); },
         "move 2 of operation 0 is refused"},
        {"tool origin that takes the longest move to the limit itself",
         [&] { vornal->SetToolOrigin(tool, At(999940)); }, nullptr},
        {"tool origin that carries the jump alone beyond",
         [&] { vornal->SetToolOrigin(tool, At(0, 0, 999950)); }, nullptr},
        {"workpiece origin after the last cut",
         [&] { vornal->SetWorkpieceOrigin(process, vnSynchronousPosition(60.5f), At(-999995)); }, nullptr},
        {"workpiece origin of a process without a workpiece",
         [&] { vornal->SetWorkpieceOrigin(vornal->AddProcess(), vnSynchronousPosition(0), At(-999995)); },
         nullptr},
        {"transform of a channel without tools",
         [&] { vornal->SetChannelTransform(vornal->AddChannel(), At(999995)); }, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Build();
        const std::string before = Saved(folder, "before.vnap");
        const std::string message = MessageOf([&] { c.place(); });
        if (c.refusal == nullptr) {
            EXPECT_EQ(message, "no exception");
            EXPECT_EQ(vornal->GetPlacementRefusal(), L"");
        } else {
            EXPECT_THAT(message, HasSubstr(c.refusal));
            EXPECT_TRUE(Saved(folder, "after.vnap") == before) << "the refused placement changed the model";
        }
        EXPECT_NO_THROW(vornal->SetSimulationTime(100));
    }
}

// A door refuses what would carry a move beyond only where it places that move: the other channel's
// tool and transform are no concern of a move that the application carried beyond through a node.
TEST_F(ReachTest, ADoorIsRefusedOnlyForTheMovesItPlaces) {
    const vnChannelID other = vornal->AddChannel();
    const vnToolID otherTool = vornal->AddTool({EndMill(6)}, other).front();
    vornal->AddMove(vornal->AddOperation(otherTool, 0), Mill(Linear({0, 10, 30}, {10, 10, 30})));
    HangToolUnderAFreeNode().origins.AddOrigin(vnSynchronousPosition(0), At(999995));
    EXPECT_EQ(MessageOf([&] { vornal->SetToolOrigin(otherTool, At(5)); }), "no exception");
    EXPECT_EQ(MessageOf([&] { vornal->SetChannelTransform(other, At(5)); }), "no exception");
    EXPECT_EQ(
        MessageOf([&] { vornal->SetToolOrigin(tool, At(5)); }),
        "SetToolOrigin: with this tool origin, move 0 of operation 0 is refused in the stock of process 0: "
        "its end point lies farther than 1000 m from the origin.");
}

// What the application writes into nodes directly is the library's to judge when asked: a node's own
// place beyond the limits, else the first move the nodes carry beyond them; the save refuses the same,
// so that no file is written that would not load. The question may be asked from inside a run.
TEST_F(ReachTest, GetPlacementRefusalJudgesWhatTheApplicationWroteIntoTheNodes) {
    ScratchFolder folder;
    EXPECT_EQ(vornal->GetPlacementRefusal(), L"");
    struct Case {
        const char* name;
        std::function<void()> write;
        const char* refusal;
    };
    const Case cases[] = {
        {"free node carrying the tool beyond from time 0",
         [&] { HangToolUnderAFreeNode().origins.AddOrigin(vnSynchronousPosition(0), At(999995)); },
         "Move 0 of operation 0 is refused in the stock of process 0: its end point lies farther than 1000 m "
         "from the origin."},
        {"axis turning the tool half about Z at 500 m",
         [&] {
             vnNodeID id;
             auto& axis = AddNode<vnKinematicAxisNode>(
                 [](auto& node) {
                     node.position = {500010, 0, 0};
                 },
                 &id);
             HangToolUnder(id);
             axis.value = 180;
         },
         "Move 0 of operation 0 is refused in the stock of process 0: its start point lies farther than "
         "1000 m from the origin."},
        {"free node origin beyond the limits",
         [&] { AddNode<vnKinematicFreeNode>().origins.AddOrigin(vnSynchronousPosition(2.5f), At(0, -1e8f)); },
         "Kinematic node 0: an origin of the node at time 2.5 is at -100000000 mm along Y, farther from the "
         "origin than the 1000 m within which the library simulates."},
        {"axis position beyond the limits", [&] { AddNode<vnKinematicAxisNode>().position.z = 1000001; },
         "Kinematic node 0: the axis position is at 1000001 mm along Z, farther from the origin than the "
         "1000 m within which the library simulates."},
        {"axis value beyond ten thousand turns", [&] { AddNode<vnKinematicAxisNode>().value = -3600360; },
         "Kinematic node 0: the axis value of -3600360 degrees turns farther than the 10000 turns within "
         "which the library simulates."},
        {"axis position not finite",
         [&] { AddNode<vnKinematicAxisNode>().position.x = std::numeric_limits<float>::infinity(); },
         "Kinematic node 0: the axis position or value is not finite."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Build();
        c.write();
        const std::string refusal = misc::ToUtf8(vornal->GetPlacementRefusal());
        EXPECT_EQ(refusal, c.refusal);
        // The save says the same, after the operation's name and without the capital.
        std::string saveRefusal = refusal;
        saveRefusal[0] = static_cast<char>(std::tolower(saveRefusal[0]));
        EXPECT_EQ(MessageOf([&] { vornal->SaveSimulation(folder.Wide("refused.vnap")); }),
                  "SaveSimulation: " + saveRefusal);
    }
}

// A query: the handler may ask at every event of a run, which a place beyond the limits that carries
// no move does not stop.
TEST_F(ReachTest, GetPlacementRefusalMayBeAskedFromInsideARun) {
    AddNode<vnKinematicAxisNode>().position.x = -2e6f;
    std::vector<std::string> answers;
    handler->react = [&](const vnSimulationEvent&) {
        answers.push_back(misc::ToUtf8(vornal->GetPlacementRefusal()));
        return true;
    };
    vornal->SetSimulationTime(100);
    ASSERT_FALSE(answers.empty());
    for (const std::string& answer : answers)
        EXPECT_EQ(answer, "Kinematic node 0: the axis position is at -2000000 mm along X, farther from the "
                          "origin than the 1000 m within which the library simulates.");
    EXPECT_EQ(vornal->GetSimulationTime(), 100.0f);
}

// A move that fields written into the nodes carry beyond the limits is refused where it is played,
// under the placement in force when that part of it is played: the run stops at the start of the
// move, names it as GetPlacementRefusal does, with the code the interface publishes for a refused
// move. A change of placement at the very end of a move places the last part of it.
TEST_F(ReachTest, AMoveTheNodesCarryBeyondTheLimitsIsRefusedWherePlayedAndTheRunStopsBeforeIt) {
    const std::string beyond = " of operation 0 is refused in the stock of process 0: its ";
    const std::string farther = " lies farther than 1000 m from the origin.";
    const struct {
        float from; // the free node places the tool beyond from this time on
        std::string refusal;
        float reached;
    } cases[] = {
        {0.0f, "Move 0" + beyond + "end point" + farther, 0.0f},
        {5.0f, "Move 0" + beyond + "end point" + farther, 0.0f},
        {15.0f, "Move 1" + beyond + "start point" + farther, 10.0f},
        {20.0f, "Move 1" + beyond + "start point" + farther, 10.0f},
        {20.5f, "Move 2" + beyond + "start point" + farther, 20.0f},
        {60.0f, "Move 2" + beyond + "start point" + farther, 20.0f},
        {61.0f, "", 100.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        Build();
        HangToolUnderAFreeNode().origins.AddOrigin(vnSynchronousPosition(c.from), At(999995));
        EXPECT_EQ(misc::ToUtf8(vornal->GetPlacementRefusal()), c.refusal);
        int code = 0;
        std::string message;
        try {
            vornal->SetSimulationTime(100);
        } catch (const misc::twException& e) {
            code = e.GetErrorCode();
            message = misc::ToUtf8(e.GetErrorMessage());
        }
        EXPECT_EQ(message, c.refusal);
        EXPECT_EQ(code, c.refusal.empty() ? 0 : vnMoveLimits::refusedMoveCode);
        EXPECT_EQ(vornal->GetSimulationTime(), c.reached);
    }
}

// After a refused move the library goes on: the node written back, the same time is reached.
TEST_F(ReachTest, AfterARefusedMoveTheRunGoesOnOnceTheNodeIsWrittenBack) {
    vnKinematicFreeNode& free = HangToolUnderAFreeNode();
    free.origins.AddOrigin(vnSynchronousPosition(20.5f), At(999995));
    EXPECT_THAT(MessageOf([&] { vornal->SetSimulationTime(100); }), HasSubstr("Move 2 of operation 0"));
    free.origins.AddOrigin(vnSynchronousPosition(20.5f), At(0));
    EXPECT_EQ(vornal->GetPlacementRefusal(), L"");
    EXPECT_NO_THROW(vornal->SetSimulationTime(100));
    EXPECT_EQ(vornal->GetSimulationTime(), 100.0f);
}

} // namespace
