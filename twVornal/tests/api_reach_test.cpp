// Where the library simulates, through the real module: every door that changes where a cut move is
// carried refuses a change that would carry one beyond the limits where it is cut, when it lay within
// them before, and leaves the model as it was; a state that has moves beyond the limits traps no
// change that leaves them so or brings them back. The application, which writes nodes' fields
// directly, asks afterwards; a move that such fields carry beyond is refused where it is played,
// naming it, with a code of its own. A machine definition is read whole or not at all.

#include "io_TestObjects.h"
#include "twVornalTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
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
// Far enough that a move of 10 mm along X placed there ends beyond the 1000 m.
constexpr float kFar = 999995;
const std::filesystem::path kMachines =
    std::filesystem::path(__FILE__).parent_path() / "../../examples/machine";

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

    // What the door threw, its code and message; 0 and "no exception" when it was taken.
    static std::pair<int, std::string> Outcome(const std::function<void()>& door) {
        try {
            door();
        } catch (const misc::twException& e) {
            return {e.GetErrorCode(), misc::ToUtf8(e.GetErrorMessage())};
        }
        return {0, "no exception"};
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

template <class Node>
misc::twAutoPointer<vnKinematicNode> NewNode(const std::function<void(Node&)>& fill = {}) {
    auto* node = new Node;
    if (fill)
        fill(*node);
    return misc::twAutoPointer<vnKinematicNode>(node);
}

// A free node placed along X from time 0, under a parent or none.
misc::twAutoPointer<vnKinematicNode> FreeNodeAt(float x, const vnNodeID& parent = vnNodeID()) {
    return NewNode<vnKinematicFreeNode>([&](vnKinematicFreeNode& node) {
        node.origins.AddOrigin(vnSynchronousPosition(0), At(x));
        node.SetParent(parent);
    });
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

// What the application writes into nodes directly is the library's to judge when asked: a node's own
// place beyond the limits, else the first move the nodes carry beyond them; the save refuses the same,
// naming the placement that carries the move there, so that no file is written that would not load.
// The question may be asked from inside a run.
TEST_F(ReachTest, GetPlacementRefusalJudgesWhatTheApplicationWroteIntoTheNodes) {
    ScratchFolder folder;
    EXPECT_EQ(vornal->GetPlacementRefusal(), L"");
    struct Case {
        const char* name;
        std::function<void()> write;
        const char* refusal;
        // What the save adds before its full stop: the placement to change.
        const char* carried = "";
    };
    const Case cases[] = {
        {"free node carrying the tool beyond from time 0",
         [&] { HangToolUnderAFreeNode().origins.AddOrigin(vnSynchronousPosition(0), At(999995)); },
         "Move 0 of operation 0 is refused in the stock of process 0: its end point lies farther than 1000 m "
         "from the origin.",
         ", where kinematic node 0 from time 0 carries it"},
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
         "1000 m from the origin.",
         ", where kinematic node 0 carries it"},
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
        // The save says the same, after the operation's name and without the capital, and names
        // the placement to change.
        std::string saveRefusal = refusal.substr(0, refusal.size() - 1) + c.carried + ".";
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

// Every door that changes where a cut move is carried refuses a change that carries one beyond the
// limits where it is cut, naming the move, and leaves the model as it was, its numbering included;
// each case first places what the door's change then carries a move under, which alone carries none.
// A process removed or taken back, and the kinematics reset, place what stays without the nodes that
// went or were linked to what went: like the others they are refused for a move, and for a stock
// they carry out, and taken where nothing comes out.
TEST_F(ReachTest, EveryDoorRefusesToCarryACutMoveOrAStockOutOfReachAndChangesNothing) {
    ScratchFolder folder;
    const std::string beyond = " is refused in the stock of process ";
    struct Case {
        const char* name;
        std::function<void()> prepare;
        std::function<void()> door;
        std::string refusal; // empty: taken
        int code = vnMoveLimits::refusedMoveCode;
    };
    vnProcessID other;
    vnMeshChainID chain;
    vnNodeID farNode;
    vnNodeID nearNode;
    // A second process placed a kilometre away: with a block the tool is bound not to cut, or with
    // no workpiece yet.
    auto farProcess = [&](bool workpiece) {
        other = vornal->AddProcess();
        if (workpiece) {
            vornal->InitializeWorkpiece(other,
                                        vornal->AddWorkpiece(other, Custom(1), Box({0, 0, 0}, {10, 10, 10})));
            vornal->SetToolProcesses(tool, {process});
        }
        vornal->SetWorkpieceOrigin(other, vnSynchronousPosition(0), At(-kFar));
    };
    auto toolNodeUnder = [&](const vnNodeID& parent) {
        return NewNode<vnKinematicToolNode>([&](auto& node) {
            node.tool = tool;
            node.SetParent(parent);
        });
    };
    // The tool hung on a node that stands 1000 m along -X, and its origin as far along +X: placed
    // together at the origin, by its origin alone out of reach. The node is free, or the node of
    // another process placed there.
    const auto balanced = [&](bool onProcessNode) {
        vnNodeID carrier;
        if (onProcessNode) {
            other = vornal->AddProcess();
            vornal->SetWorkpieceOrigin(other, vnSynchronousPosition(0), At(-kFar));
            AddNode<vnKinematicProcessNode>([&](auto& node) { node.process = other; }, &carrier);
        } else {
            AddNode<vnKinematicFreeNode>(
                [&](auto& node) { node.origins.AddOrigin(vnSynchronousPosition(0), At(-kFar)); }, &carrier);
        }
        HangToolUnder(carrier);
        vornal->SetToolOrigin(tool, At(kFar));
    };
    // The block on a free node nearly 1000 m along -X, its own origin as far along +X: its far side
    // beyond reach where the origin alone places it, the moves within reach all the way.
    const auto balancedBlock = [&] {
        constexpr float kBlockFar = 999930;
        vnNodeID carrier;
        AddNode<vnKinematicFreeNode>(
            [&](auto& node) { node.origins.AddOrigin(vnSynchronousPosition(0), At(-kBlockFar)); }, &carrier);
        AddNode<vnKinematicProcessNode>([&](auto& node) {
            node.process = process;
            node.SetParent(carrier);
        });
        vornal->SetWorkpieceOrigin(process, vnSynchronousPosition(0), At(kBlockFar));
    };
    const std::string moveOut =
        "move 0 of operation 0 is refused in the stock of process 0: its end point lies "
        "farther than 1000 m from the origin.";
    const std::string without = "without the kinematic nodes and mesh chains, ";
    const Case cases[] = {
        {"a move added where a workpiece origin carries it",
         [&] { vornal->SetWorkpieceOrigin(process, vnSynchronousPosition(61), At(-kFar)); },
         [&] {
             vornal->AddMove(operation, Mill(Linear({60, 20, 30}, {70, 20, 30})));
         },
         "AddMove: the placements in force where the move is cut carry it beyond reach in the stock of "
         "process "
         "0: its start point lies farther than 1000 m from the origin, where the workpiece origin of process "
         "0 "
         "from time 61 carries it."},
        {"a tool node hung on a far node", [&] { farNode = vornal->AddKinematicNode(FreeNodeAt(kFar)); },
         [&] { vornal->AddKinematicNode(toolNodeUnder(farNode)); },
         "AddKinematicNode: with this kinematic node, move 0 of operation 0" + beyond + "0: its end point"},
        {"a node removed that brought the tool back",
         [&] {
             farNode = vornal->AddKinematicNode(FreeNodeAt(kFar));
             nearNode = vornal->AddKinematicNode(FreeNodeAt(-kFar, farNode));
             vornal->AddKinematicNode(toolNodeUnder(nearNode));
         },
         [&] { vornal->RemoveKinematicNode(nearNode); },
         "RemoveKinematicNode: without this kinematic node, move 0 of operation 0" + beyond + "0"},
        {"an operation moved to where a workpiece origin carries it",
         [&] { vornal->SetWorkpieceOrigin(process, vnSynchronousPosition(100), At(-kFar)); },
         [&] { vornal->SetOperationStartTime(operation, 50); },
         "SetOperationStartTime: with this start time, move 2 of operation 0" + beyond + "0"},
        {"a tool given a far process to cut", [&] { farProcess(true); },
         [&] {
             vornal->SetToolProcesses(tool, {process, other});
         },
         "SetToolProcesses: with these processes, move 0 of operation 0" + beyond + "1"},
        {"a workpiece given to a far process", [&] { farProcess(false); },
         [&] {
             vornal->AddWorkpiece(other, Custom(1), Box({0, 0, 0}, {10, 10, 10}));
         },
         "AddWorkpiece: with this workpiece, move 0 of operation 0" + beyond + "1"},
        {"a far process linked to the operation", [&] { farProcess(true); },
         [&] { vornal->ConnectProcessToOperation(other, operation); },
         "ConnectProcessToOperation: with this link, move 0 of operation 0" + beyond + "1"},
        {"a mesh chain's origin that the tool hangs under",
         [&] {
             chain = vornal->AddMeshChain();
             vornal->AddKinematicNode(toolNodeUnder(vornal->AddKinematicNode(
                 NewNode<vnKinematicMeshChainNode>([&](auto& node) { node.meshChain = chain; }))));
         },
         [&] { vornal->SetMeshChainOrigin(chain, vnSynchronousPosition(0), At(kFar)); },
         "SetMeshChainOrigin: with this mesh chain origin, move 0 of operation 0" + beyond + "0"},
        {"a process whose node carried the tool back, removed", [&] { balanced(true); },
         [&] { vornal->RemoveProcess(other); }, "RemoveProcess: without this process, " + moveOut},
        {"the same process taken back", [&] { balanced(true); }, [&] { vornal->TakeBackProcess(other); },
         "TakeBackProcess: without this process, " + moveOut},
        {"the kinematics reset under a tool carried back", [&] { balanced(false); },
         [&] { vornal->ResetKinematics(); }, "ResetKinematics: " + without + moveOut},
        {"the kinematics reset under a block carried back", balancedBlock, [&] { vornal->ResetKinematics(); },
         "ResetKinematics: " + without +
             "the stock of process 0, where its placement puts it from time 0, "
             "reaches 1000030 mm along X",
         twVornalException::BadArgument},
        {"a process removed that carries nothing", [&] { other = vornal->AddProcess(); },
         [&] { vornal->RemoveProcess(other); }, ""},
        {"a process taken back whose node carries nothing the tool cuts",
         [&] {
             other = vornal->AddProcess();
             AddNode<vnKinematicProcessNode>([&](auto& node) { node.process = other; });
         },
         [&] { vornal->TakeBackProcess(other); }, ""},
        {"the kinematics reset where the tool hangs on a node near by",
         [&] {
             vnNodeID carrier;
             AddNode<vnKinematicFreeNode>(
                 [&](auto& node) { node.origins.AddOrigin(vnSynchronousPosition(0), At(5)); }, &carrier);
             HangToolUnder(carrier);
         },
         [&] { vornal->ResetKinematics(); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Build();
        ASSERT_EQ(MessageOf(c.prepare), "no exception");
        ASSERT_EQ(vornal->GetPlacementRefusal(), L"");
        const std::string before = Saved(folder, "before.vnap");
        const auto [code, message] = Outcome(c.door);
        EXPECT_EQ(vornal->GetPlacementRefusal(), L"");
        if (c.refusal.empty()) {
            EXPECT_EQ(message, "no exception");
            continue;
        }
        EXPECT_THAT(message, HasSubstr(c.refusal));
        // Told from the doors' other refusals: a move carried beyond reach, or a stock.
        EXPECT_EQ(code, c.code);
        std::string after;
        EXPECT_NO_THROW(after = Saved(folder, "after.vnap"));
        EXPECT_TRUE(after == before) << "the refused change changed the model";
        // Played to its end, as before the door.
        EXPECT_NO_THROW(vornal->SetSimulationTime(100));
        EXPECT_EQ(vornal->GetSimulationTime(), 100.0f);
    }
}

// A state with moves beyond the limits (the application wrote a node far, or any other way) traps no
// change: a change is refused only for a move it carries beyond that lay within before. One that
// leaves such moves beyond, carries them farther or brings them back is taken; one that carries
// another move beyond is refused naming that one. The save of such a state names the move and the
// placement to change, and keeps the simulation.
TEST_F(ReachTest, WithMovesBeyondReachAChangeIsRefusedOnlyForTheMovesItCarriesOut) {
    ScratchFolder folder;
    vnToolID second;
    vnOperationID secondOperation;
    vnNodeID freeNode;
    vnKinematicFreeNode* trap = nullptr;
    // Operation 0 carried beyond by a free node its tool hangs on; operation 1, of another channel's
    // tool, within.
    auto Trap = [&] {
        Build();
        const vnChannelID other = vornal->AddChannel();
        second = vornal->AddTool({EndMill(6)}, other).front();
        secondOperation = vornal->AddOperation(second, 0);
        vornal->AddMove(secondOperation, Mill(Linear({0, 10, 30}, {10, 10, 30})));
        trap = &AddNode<vnKinematicFreeNode>({}, &freeNode);
        HangToolUnder(freeNode);
        trap->origins.AddOrigin(vnSynchronousPosition(0), At(kFar));
    };
    const std::string trapped =
        "Move 0 of operation 0 is refused in the stock of process 0: its end point lies "
        "farther than 1000 m from the origin.";
    const struct {
        const char* name;
        std::function<void()> change;
        const char* refusal; // null: taken
        std::string after;   // what GetPlacementRefusal says then
    } cases[] = {
        {"a tool origin that leaves the moves beyond", [&] { vornal->SetToolOrigin(tool, At(5)); }, nullptr,
         trapped},
        {"a channel transform that leaves them beyond",
         [&] { vornal->SetChannelTransform(channel, At(0, 5)); }, nullptr, trapped},
        {"a workpiece origin that keeps the other operation within",
         [&] { vornal->SetWorkpieceOrigin(process, vnSynchronousPosition(0), At(1)); }, nullptr, trapped},
        {"a start time that leaves them beyond", [&] { vornal->SetOperationStartTime(operation, 5); },
         nullptr, trapped},
        {"a node written farther out",
         [&] {
             const auto before = misc::twAutoPointer<vnKinematicNode>(new vnKinematicFreeNode(*trap));
             trap->origins.AddOrigin(vnSynchronousPosition(0), At(kFar + 2));
             EXPECT_EQ(vornal->GetPlacementRefusalSince(freeNode, before), L"");
         },
         nullptr, trapped},
        {"the node that carries them removed", [&] { vornal->RemoveKinematicNode(freeNode); }, nullptr, ""},
        {"the node written back",
         [&] {
             const auto before = misc::twAutoPointer<vnKinematicNode>(new vnKinematicFreeNode(*trap));
             trap->origins.AddOrigin(vnSynchronousPosition(0), At(0));
             EXPECT_EQ(vornal->GetPlacementRefusalSince(freeNode, before), L"");
         },
         nullptr, ""},
        {"a workpiece origin that carries the other operation beyond",
         [&] { vornal->SetWorkpieceOrigin(process, vnSynchronousPosition(0), At(-kFar)); },
         "SetWorkpieceOrigin: with this workpiece origin, move 0 of operation 1 is refused", trapped},
        {"the other tool's origin carrying its move beyond", [&] { vornal->SetToolOrigin(second, At(kFar)); },
         "SetToolOrigin: with this tool origin, move 0 of operation 1 is refused", trapped},
        {"a move added to the operation beyond",
         [&] {
             vornal->AddMove(operation, Mill(Linear({60, 20, 30}, {70, 20, 30})));
         },
         "AddMove: the placements in force where the move is cut carry it beyond reach", trapped},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Trap();
        ASSERT_EQ(misc::ToUtf8(vornal->GetPlacementRefusal()), trapped);
        const std::string message = MessageOf(c.change);
        if (c.refusal == nullptr)
            EXPECT_EQ(message, "no exception");
        else
            EXPECT_THAT(message, HasSubstr(c.refusal));
        EXPECT_EQ(misc::ToUtf8(vornal->GetPlacementRefusal()), c.after);
    }

    // The save names the placement to change, writes nothing and keeps what was simulated.
    Trap();
    vornal->SetSimulationTime(0);
    EXPECT_EQ(
        MessageOf([&] { vornal->SaveSimulation(folder.Wide("trapped.vnap")); }),
        "SaveSimulation: move 0 of operation 0 is refused in the stock of process 0: its end point lies "
        "farther than 1000 m from the origin, where kinematic node 0 from time 0 carries it.");
    EXPECT_FALSE(std::filesystem::exists(folder.Path("trapped.vnap")));
    EXPECT_EQ(misc::ToUtf8(vornal->GetPlacementRefusal()), trapped);
}

// A write into a node is judged against the node as it stood before: its own place, then the moves
// it carries beyond that lay within. Every field that places counts: an origin, an axis, the parent,
// the object the node stands for. The question leaves the node as the application wrote it.
TEST_F(ReachTest, GetPlacementRefusalSinceJudgesAWriteAgainstTheNodeAsItStoodBefore) {
    const std::string carried = "Move 0 of operation 0 is refused in the stock of process 0: its ";
    struct Written {
        vnNodeID node;
        vnKinematicNode* object = nullptr;
        misc::twAutoPointer<vnKinematicNode> before;
    };
    // A node added with its fields, whose copy is kept as before the write that follows.
    auto Add = [&](misc::twAutoPointer<vnKinematicNode> node) {
        Written w{vornal->AddKinematicNode(node), node.Get(), {}};
        return w;
    };
    auto Keep = [](Written& w, auto* copy) { w.before = misc::twAutoPointer<vnKinematicNode>(copy); };
    const struct {
        const char* name;
        std::function<Written()> write;
        std::string refusal;
    } cases[] = {
        {"a free node's origin carrying the tool",
         [&] {
             Written w = Add(FreeNodeAt(0));
             HangToolUnder(w.node);
             auto& free = static_cast<vnKinematicFreeNode&>(*w.object);
             Keep(w, new vnKinematicFreeNode(free));
             free.origins.AddOrigin(vnSynchronousPosition(0), At(kFar));
             return w;
         },
         carried + "end point lies farther than 1000 m from the origin."},
        {"an axis turned half about Z at 500 m",
         [&] {
             Written w = Add(NewNode<vnKinematicAxisNode>([](auto& node) {
                 node.position = {500010, 0, 0};
             }));
             HangToolUnder(w.node);
             auto& axis = static_cast<vnKinematicAxisNode&>(*w.object);
             Keep(w, new vnKinematicAxisNode(axis));
             axis.value = 180;
             return w;
         },
         carried + "start point lies farther than 1000 m from the origin."},
        {"the tool's node moved under a far node",
         [&] {
             const vnNodeID far = vornal->AddKinematicNode(FreeNodeAt(kFar));
             Written w = Add(NewNode<vnKinematicToolNode>([&](auto& node) { node.tool = tool; }));
             Keep(w, new vnKinematicToolNode(static_cast<vnKinematicToolNode&>(*w.object)));
             w.object->SetParent(far);
             return w;
         },
         carried + "end point lies farther than 1000 m from the origin."},
        {"a node under a far node made to stand for the workpiece's process",
         [&] {
             const vnNodeID far = vornal->AddKinematicNode(FreeNodeAt(-kFar));
             Written w = Add(NewNode<vnKinematicProcessNode>([&](auto& node) { node.SetParent(far); }));
             auto& node = static_cast<vnKinematicProcessNode&>(*w.object);
             Keep(w, new vnKinematicProcessNode(node));
             node.process = process;
             return w;
         },
         carried + "end point lies farther than 1000 m from the origin."},
        {"an axis's own position beyond the limits",
         [&] {
             Written w = Add(NewNode<vnKinematicAxisNode>());
             auto& axis = static_cast<vnKinematicAxisNode&>(*w.object);
             Keep(w, new vnKinematicAxisNode(axis));
             axis.position.z = 1e9f;
             return w;
         },
         "Kinematic node 0: the axis position is at 1000000000 mm along Z, farther from the origin than the "
         "1000 m within which the library simulates."},
        {"an axis turned with nothing hung on it",
         [&] {
             Written w = Add(NewNode<vnKinematicAxisNode>([](auto& node) {
                 node.position = {500010, 0, 0};
             }));
             auto& axis = static_cast<vnKinematicAxisNode&>(*w.object);
             Keep(w, new vnKinematicAxisNode(axis));
             axis.value = 180;
             return w;
         },
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Build();
        const Written w = c.write();
        EXPECT_EQ(misc::ToUtf8(vornal->GetPlacementRefusalSince(w.node, w.before)), c.refusal);
        EXPECT_EQ(vornal->GetKinematicNode(w.node).Get(), w.object) << "the library holds another node";
        EXPECT_EQ(misc::ToUtf8(vornal->GetPlacementRefusal()), c.refusal);
    }
    Build();
    const vnNodeID node = vornal->AddKinematicNode(FreeNodeAt(0));
    EXPECT_THAT(MessageOf([&] { vornal->GetPlacementRefusalSince(node, NewNode<vnKinematicAxisNode>()); }),
                HasSubstr("GetPlacementRefusalSince: the node as it stood before is not a node of the type"));
    EXPECT_THAT(MessageOf([&] { vornal->GetPlacementRefusalSince(vnNodeID(7), FreeNodeAt(0)); }),
                HasSubstr("there is no kinematic node 7"));
}

// A move added is judged under the nodes as the application wrote them since the move before, though
// what places the moves is kept from one added move to the next.
TEST_F(ReachTest, AMoveAddedIsJudgedUnderTheNodesAsLastWritten) {
    struct Case {
        const char* name;
        std::function<std::function<void()>()> hang; // hangs the tool, gives the write
    };
    const Case cases[] = {
        {"a free node's origin",
         [&] {
             vnKinematicFreeNode* free = &AddNode<vnKinematicFreeNode>();
             HangToolUnder(vnNodeID(0));
             return std::function<void()>(
                 [free] { free->origins.AddOrigin(vnSynchronousPosition(0), At(kFar)); });
         }},
        {"an axis's value",
         [&] {
             vnKinematicAxisNode* axis = &AddNode<vnKinematicAxisNode>([](auto& node) {
                 node.position = {500100, 0, 0};
             });
             HangToolUnder(vnNodeID(0));
             return std::function<void()>([axis] { axis->value = 180; });
         }},
        {"the tool node's parent",
         [&] {
             AddNode<vnKinematicFreeNode>(
                 [](auto& node) { node.origins.AddOrigin(vnSynchronousPosition(0), At(kFar)); });
             vnKinematicToolNode* node = &AddNode<vnKinematicToolNode>([&](auto& n) { n.tool = tool; });
             return std::function<void()>([node] { node->SetParent(vnNodeID(0)); });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Build();
        const std::function<void()> write = c.hang();
        EXPECT_EQ(vornal->AddMove(operation, Mill(Linear({60, 20, 30}, {62, 20, 30}))).GetID(), 4);
        write();
        EXPECT_THAT(
            MessageOf([&] {
                vornal->AddMove(operation, Mill(Linear({62, 20, 30}, {64, 20, 30})));
            }),
            HasSubstr("AddMove: the placements in force where the move is cut carry it beyond reach"));
        EXPECT_EQ(vornal->GetMoveCount(operation), 5);
    }
}

// A machine definition is read whole or not at all: refused anywhere, by the reader or by the library
// while it is being added (a place that would carry a cut move beyond reach, a stock that cannot be
// built), it leaves everything as it was: the objects, the numbers the next ones get, the import
// under way and what was simulated, so that the next time change goes on from where it stood. The
// refusal names the file, the line and the element, and for a carried move the move and the figure.
TEST_F(ReachTest, AMachineDefinitionRefusedAnywhereLeavesTheLibraryAsItWas) {
    ScratchFolder folder;
    for (const char* mesh : {"bed.stl", "column.stl", "table.stl", "spindle-head.stl"})
        folder.Write(mesh, Slurp(kMachines / mesh));
    const std::string example = Slurp(kMachines / "three-axis-mill.xml");
    // The example with a text replaced, or inserted after one.
    auto Replaced = [&](const std::string& text, const std::string& by) {
        std::string xml = example;
        const std::size_t at = xml.find(text);
        EXPECT_NE(at, std::string::npos) << text;
        return xml.replace(at, text.size(), by);
    };
    auto After = [&](const std::string& text, const std::string& insert) {
        return Replaced(text, text + insert);
    };
    auto LineOf = [](const std::string& xml, const std::string& text) {
        return std::to_string(1 + std::count(xml.begin(), xml.begin() + xml.find(text), '\n'));
    };
    const std::string laterOrigin = "<origin time=\"30\" position=\"-1000000 0 0\"/>";
    const std::string farBlock = After("<settings accuracy=\"medium\" data-model=\"3-axis\"/>",
                                       "<origin time=\"0\" position=\"0 0 0\"/>" + laterOrigin);
    // Only the spindle is placed far: the block, within reach, is no refusal of its own.
    const std::string farSpindle =
        Replaced("<node type=\"tool\" name=\"Spindle\"/>",
                 "<node type=\"free\" name=\"Far\"><origin position=\"999995 0 0\"/>"
                 "<node type=\"tool\" name=\"Spindle\" tool=\"0\"/></node>");
    const std::string fine = "<stock kind=\"box\" min=\"0 0 0\" max=\"1000 1000 1000\"/>";
    const std::string unbuildable = Replaced(
        "</machine>", "<process name=\"Fine\">" + fine +
                          "<settings accuracy=\"custom\" precision=\"0.001\"/></process>\n</machine>");
    const std::string zUp = Replaced("name=\"Z\" direction=\"0 0 1\" position=\"0 0 0\"",
                                     "name=\"Z\" direction=\"0 0 1\" position=\"0 0 1e9\"");
    const std::string xTurned = After("name=\"X\" direction=\"1 0 0\"", " value=\"1e30\"");
    const struct {
        const char* name;
        std::string xml;
        std::vector<std::string> fragments;
    } cases[] = {
        {"a workpiece origin that carries the program's moves from time 30",
         farBlock,
         {"line " + LineOf(farBlock, laterOrigin) +
          ", <origin>: with this workpiece origin, move 2 of operation 0 "
          "is refused in the stock of process 2: its start point lies "
          "farther than 1000 m from the origin."}},
        {"the spindle, last of all, on a node placed far",
         farSpindle,
         {"line " + LineOf(farSpindle, "name=\"Spindle\"") +
          ", <node>: with this kinematic node, move 0 of operation 0 is refused in the stock of process 0: "
          "its end "
          "point lies farther than 1000 m from the origin."}},
        {"a second process whose stock cannot be built",
         unbuildable,
         {"line " + LineOf(unbuildable, fine) + ", <stock>: "}},
        {"the Z axis a million kilometres up",
         zUp,
         {"line " + LineOf(zUp, "name=\"Z\"") + ", <node>: the axis position is at 1000000000 mm along Z"}},
        {"the X axis turned 1e30 degrees",
         xTurned,
         {"line " + LineOf(xTurned, "name=\"X\"") +
          ", <node>: the axis value of 1e+30 degrees turns farther"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Build();
        vornal->SetSimulationTime(100);
        // An import under way: what it adds next is still its own.
        const vnProcessID importing = vornal->AddProcess();
        const std::string before = Saved(folder, "before.vnap");
        const misc::twstring path = folder.Write("machine.xml", c.xml);
        const std::string message = MessageOf([&] { vornal->LoadMachineDefinition(path); });
        for (const std::string& fragment : c.fragments)
            EXPECT_THAT(message, HasSubstr(fragment));
        EXPECT_THAT(message,
                    HasSubstr("Cannot load the machine definition '" + misc::ToUtf8(path) + "', line "));
        std::string after;
        EXPECT_NO_THROW(after = Saved(folder, "after.vnap"));
        EXPECT_TRUE(after == before) << "the refused definition changed the model";
        EXPECT_EQ(vornal->GetSimulationTime(), 100.0f);
        EXPECT_NO_THROW(vornal->SetSimulationTime(100));
        EXPECT_NO_THROW(vornal->SetSimulationTime(0));
        EXPECT_NO_THROW(vornal->SetSourceFileName(L"/work/part.nc"));
        EXPECT_EQ(vornal->AddProcess().GetID(), importing.GetID() + 1);
        EXPECT_EQ(vornal->AddMeshChain().GetID(), 0);
        EXPECT_EQ(vornal->AddKinematicNode(FreeNodeAt(0)).GetID(), 0);
    }
}

} // namespace
