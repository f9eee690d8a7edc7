// The stock and the target shape lie where the library simulates, through the real module: every door
// that gives a process its shapes, or moves its workpiece (its transform, its origins, the kinematic
// nodes that place it), refuses what would carry a corner of one beyond a kilometre along an axis,
// naming the shape, the placement and the figure, and leaves the model as it was; at the kilometre
// itself the shape is taken, and the simulation saves and reads back.

#include "io_TestObjects.h"
#include "twVornalTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

namespace {

using namespace vntest;
using namespace Vornal;
using twtest::ScratchFolder;
using twtest::Slurp;

enum class Kind { Box, Cylinder, Mesh };

// A shape 100 mm long along X whose far side stands at far, 40 mm across in Y and Z from 0.
misc::twAutoPointer<vnGeometrieDef> Shape(Kind kind, double far) {
    const auto near = static_cast<float>(far - 100);
    const auto end = static_cast<float>(far);
    switch (kind) {
    case Kind::Box:
        return Box({near, 0, 0}, {end, 40, 40});
    case Kind::Cylinder: {
        // Along X: the box the definition keeps, as if it stood on +z, would not reach that far.
        auto* cylinder = new vnGeometrieDefCylinder;
        cylinder->SetCylinder(100, 20, {near, 20, 20}, {1, 0, 0});
        return misc::twAutoPointer<vnGeometrieDef>(cylinder);
    }
    case Kind::Mesh:
        break;
    }
    const auto mesh = twtest::Tetrahedron({{near, 0, 0}, {end, 0, 0}, {near, 40, 0}, {near, 0, 40}});
    return misc::twAutoPointer<vnGeometrieDef>(new vnGeometrieDefMesh(mesh));
}

vnOrigin At(float x) {
    return vnOrigin({x, 0, 0}, 0, {0, 0, 1});
}

// The stock as the process's workpiece, or the shape as its target.
struct Role {
    const char* name;
    Kind kind;
    bool target;
};

class StockReachTest : public ModuleTest {
protected:
    void Build() {
        vornal->Reset();
        vornal->ResetKinematics();
        process = vornal->AddProcess();
        tool = vornal->AddTool({EndMill(6)}, vornal->AddChannel()).front();
    }
    // The shape in its role; a target gets a small stock beside it, whose settings a door may set.
    void Give(const Role& role, const misc::twAutoPointer<vnGeometrieDef>& shape,
              const vnWorkpieceSettings& settings = {}) {
        if (role.target) {
            vornal->SetTargetShape(process, shape);
            vornal->InitializeWorkpiece(
                process, vornal->AddWorkpiece(process, settings, Box({0, 0, 0}, {10, 10, 10})));
        } else {
            vornal->InitializeWorkpiece(process, vornal->AddWorkpiece(process, settings, shape));
        }
    }
    vnNodeID AddNode(vnKinematicNode* node, const vnNodeID& parent = vnNodeID()) {
        node->SetParent(parent);
        return vornal->AddKinematicNode(misc::twAutoPointer<vnKinematicNode>(node));
    }
    vnKinematicProcessNode* ProcessNode() {
        auto* node = new vnKinematicProcessNode;
        node->process = process;
        return node;
    }
    vnKinematicFreeNode* FreeNode(float x) {
        auto* node = new vnKinematicFreeNode;
        node->origins.AddOrigin(vnSynchronousPosition(0), At(x));
        return node;
    }
    std::string Saved(const ScratchFolder& folder, const std::string& name) {
        vornal->SaveSimulation(folder.Wide(name));
        return Slurp(folder.Path(name));
    }

    vnProcessID process;
    vnToolID tool;
};

const std::string kBeyond = "1000000.06 mm along X, farther from the origin than the 1000 m within which the "
                            "library simulates.";

// Every door, with each kind of stock and with a target, at the kilometre (taken) and one float step
// beyond it (refused, the model as it was). A door sets the shape, or carries it by `by` from where
// it stands at first, its far side at `own`.
TEST_F(StockReachTest, EachDoorTakesAShapeAtTheKilometreAndRefusesOneBeyondIt) {
    ScratchFolder folder;
    const Role roles[] = {
        {"box stock", Kind::Box, false},
        {"cylinder stock", Kind::Cylinder, false},
        {"mesh stock", Kind::Mesh, false},
        {"target shape", Kind::Mesh, true},
    };
    const std::string stock = "the stock of process 0";
    const std::string target = "the target shape of process 0";
    const std::string world = ", where its placement puts it from time 0, reaches ";
    struct Door {
        const char* name;
        double own;
        std::function<void(const Role&, float by, double far)> setUp;
        std::function<void(const Role&, float by, double far)> pass;
        // What the door says before the shape's name, and after it; none: no door of the role.
        std::optional<std::string> stockRefusal;
        std::optional<std::string> targetRefusal;
    };
    const auto none = [](const Role&, float, double) {};
    const Door doors[] = {
        {"the shape as given", 0, none,
         [&](const Role& role, float, double far) { Give(role, Shape(role.kind, far)); },
         "AddWorkpiece: " + stock + " reaches ", "SetTargetShape: " + target + " reaches "},
        {"a workpiece transform added with the stock", 1000, none,
         [&](const Role& role, float by, double) {
             vnWorkpieceSettings settings;
             settings.transform = {by, 0, 0};
             Give(role, Shape(role.kind, 1000), settings);
         },
         "AddWorkpiece: " + stock + ", moved by its workpiece transform, reaches ", std::nullopt},
        // The target stays where the moves are: a workpiece transform does not move it.
        {"a workpiece transform set", 1000,
         [&](const Role& role, float, double) { Give(role, Shape(role.kind, 1000)); },
         [&](const Role&, float by, double) {
             vnWorkpieceSettings settings;
             settings.transform = {by, 0, 0};
             vornal->SetWorkpieceSettings(process, settings);
         },
         "SetWorkpieceSettings: with these workpiece settings, " + stock +
             ", moved by its workpiece transform, reaches ",
         ""},
        {"a workpiece origin from time 0", 1000,
         [&](const Role& role, float, double) { Give(role, Shape(role.kind, 1000)); },
         [&](const Role&, float by, double) {
             vornal->SetWorkpieceOrigin(process, vnSynchronousPosition(0), At(by));
         },
         "SetWorkpieceOrigin: with this workpiece origin, " + stock + world,
         "SetWorkpieceOrigin: with this workpiece origin, " + target + world},
        {"a workpiece origin from time 15", 1000,
         [&](const Role& role, float, double) { Give(role, Shape(role.kind, 1000)); },
         [&](const Role&, float by, double) {
             vornal->SetWorkpieceOrigin(process, vnSynchronousPosition(15), At(by));
         },
         "SetWorkpieceOrigin: with this workpiece origin, " + stock +
             ", where its placement puts it from time 15, reaches ",
         "SetWorkpieceOrigin: with this workpiece origin, " + target +
             ", where its placement puts it from time 15, reaches "},
        {"a process node hung under a free node", 1000,
         [&](const Role& role, float by, double) {
             Give(role, Shape(role.kind, 1000));
             AddNode(FreeNode(by));
         },
         [&](const Role&, float, double) { AddNode(ProcessNode(), vnNodeID(0)); },
         "AddKinematicNode: with this kinematic node, " + stock + world,
         "AddKinematicNode: with this kinematic node, " + target + world},
        {"the origin of a tool node the process node hangs under", 1000,
         [&](const Role& role, float, double) {
             Give(role, Shape(role.kind, 1000));
             auto* node = new vnKinematicToolNode;
             node->tool = tool;
             AddNode(ProcessNode(), AddNode(node));
         },
         [&](const Role&, float by, double) { vornal->SetToolOrigin(tool, At(by)); },
         "SetToolOrigin: with this tool origin, " + stock + world,
         "SetToolOrigin: with this tool origin, " + target + world},
        {"the origin of a mesh chain node the process node hangs under", 1000,
         [&](const Role& role, float, double) {
             Give(role, Shape(role.kind, 1000));
             auto* node = new vnKinematicMeshChainNode;
             node->meshChain = vornal->AddMeshChain();
             AddNode(ProcessNode(), AddNode(node));
         },
         [&](const Role&, float by, double) {
             vornal->SetMeshChainOrigin(vnMeshChainID(0), vnSynchronousPosition(0), At(by));
         },
         "SetMeshChainOrigin: with this mesh chain origin, " + stock + world,
         "SetMeshChainOrigin: with this mesh chain origin, " + target + world},
        // Node 1 takes back what node 0 carries; without it the process hangs under node 0.
        {"the removal of a node between", 1000,
         [&](const Role& role, float by, double) {
             Give(role, Shape(role.kind, 1000));
             AddNode(ProcessNode(), AddNode(FreeNode(-by), AddNode(FreeNode(by))));
         },
         [&](const Role&, float, double) { vornal->RemoveKinematicNode(vnNodeID(1)); },
         "RemoveKinematicNode: without this kinematic node, " + stock + world,
         "RemoveKinematicNode: without this kinematic node, " + target + world},
    };
    for (const Door& door : doors) {
        for (const Role& role : roles) {
            const std::optional<std::string>& refusal = role.target ? door.targetRefusal : door.stockRefusal;
            if (!refusal)
                continue;
            for (const double far : {1e6, 1000000.0625}) {
                SCOPED_TRACE(std::string(door.name) + ", " + role.name + ", far side at " +
                             std::to_string(far));
                Build();
                const auto by = static_cast<float>(far - door.own);
                door.setUp(role, by, far);
                const std::string before = Saved(folder, "before.vnap");
                const std::string message = MessageOf([&] { door.pass(role, by, far); });
                if (far == 1e6 || refusal->empty()) {
                    EXPECT_EQ(message, "no exception");
                    EXPECT_EQ(vornal->GetPlacementRefusal(), L"");
                    // What a door takes, a file holds and gives back.
                    Saved(folder, "taken.vnap");
                    EXPECT_EQ(MessageOf([&] { vornal->LoadSimulation(folder.Wide("taken.vnap")); }),
                              "no exception");
                } else {
                    EXPECT_EQ(message, *refusal + kBeyond);
                    EXPECT_TRUE(Saved(folder, "after.vnap") == before)
                        << "the refused door changed the model";
                }
            }
        }
    }
}

// What the application writes into the nodes directly is the library's to judge when asked, as the
// save judges it; a shape the nodes carry beyond already does not hold up the doors: an edit that
// leaves it as far out is taken, and so is one that brings it back.
TEST_F(StockReachTest, AShapeTheNodesCarryBeyondIsReportedWhenAskedAndTrapsNoDoor) {
    ScratchFolder folder;
    Build();
    Give({"box stock", Kind::Box, false}, Shape(Kind::Box, 1000));
    const vnNodeID machine = AddNode(new vnKinematicFreeNode);
    AddNode(ProcessNode(), machine);
    auto& node = dynamic_cast<vnKinematicFreeNode&>(*vornal->GetKinematicNode(machine));
    const auto asItStands = [&] {
        return misc::twAutoPointer<vnKinematicNode>(new vnKinematicFreeNode(node));
    };
    const auto carry = [&](float x) { node.origins.AddOrigin(vnSynchronousPosition(2.5f), At(x)); };
    const misc::twAutoPointer<vnKinematicNode> within = asItStands();
    carry(999000.0625f);
    const std::string carried =
        "he stock of process 0, where its placement puts it from time 2.5, reaches " + kBeyond;

    // Asked about the write alone, against the node as it stood before it, the library names the
    // shape it carries beyond; a write that carries it farther, or brings it back, is not refused.
    EXPECT_EQ(misc::ToUtf8(vornal->GetPlacementRefusalSince(machine, within)), "T" + carried);
    const misc::twAutoPointer<vnKinematicNode> beyond = asItStands();
    carry(999001.0f);
    EXPECT_EQ(vornal->GetPlacementRefusalSince(machine, beyond), L"");
    carry(0.0f);
    EXPECT_EQ(vornal->GetPlacementRefusalSince(machine, beyond), L"");
    carry(999000.0625f);
    EXPECT_EQ(misc::ToUtf8(vornal->GetPlacementRefusal()), "T" + carried);
    EXPECT_EQ(MessageOf([&] { vornal->SaveSimulation(folder.Wide("refused.vnap")); }),
              "SaveSimulation: t" + carried);

    // Its own origin, which the machine's carries: 5 mm farther out, then back within.
    EXPECT_EQ(MessageOf([&] { vornal->SetWorkpieceOrigin(process, vnSynchronousPosition(0), At(5)); }),
              "no exception");
    EXPECT_EQ(
        misc::ToUtf8(vornal->GetPlacementRefusal()),
        "The stock of process 0, where its placement puts it from time 2.5, reaches 1000005.06 mm along X, "
        "farther from the origin than the 1000 m within which the library simulates.");
    EXPECT_EQ(MessageOf([&] { vornal->SetWorkpieceOrigin(process, vnSynchronousPosition(0), At(-20)); }),
              "no exception");
    EXPECT_EQ(vornal->GetPlacementRefusal(), L"");
}

} // namespace
