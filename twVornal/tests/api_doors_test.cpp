// What the module accepts through its doors saves into a file it loads back: what a saved simulation
// may not hold is refused at the door that would let it in; objects the application shares with the
// library and changes afterwards are copied when handed over (moves), or checked where they are used
// and refused by name when saved.

#include "io_TestObjects.h"
#include "twVornalTestSupport.h"

#include "twVornal/io/twSimulationFile.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace {

using namespace vntest;
using namespace Vornal;
using ::testing::HasSubstr;
using twtest::ScratchFolder;

// A quiet NaN put into moves, nodes and meshes after they were handed over, and into names of
// values at the doors.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The fixture keeps the identifiers of one milling setup so that the test bodies and SaveAndLoad
// can reach them. It leaves them unset until BuildMilling runs.
class DoorsTest : public ModuleTest {
protected:
    // A block, a mill and its operation.
    void BuildMilling() {
        // The workpiece is a box from (0, 0, -10) to (40, 30, 0): 40 by 30 by 10, with its top
        // face at z = 0. It uses default settings and is initialised right after it is added.
        process = vornal->AddProcess();
        auto* cube = new vnGeometrieDefCube;
        cube->box.SetFromPoints({0, 0, -10}, {40, 30, 0});
        vornal->InitializeWorkpiece(process, vornal->AddWorkpiece(process, vnWorkpieceSettings(),
                                                                  misc::twAutoPointer<vnGeometrieDef>(cube)));
        channel = vornal->AddChannel();
        // AddTool returns one identifier per tool in the list, and front() takes the only one.
        tool = vornal->AddTool({EndMill(6)}, channel).front();
        // The operation starts at time 0.
        operation = vornal->AddOperation(tool, 0);
    }

    // Saves and loads back; the message of the failure, or "no exception".
    std::string SaveAndLoad(const ScratchFolder& folder, const char* name) {
        // MessageOf returns "no exception" when the call does not throw. The load runs only after
        // a save that worked.
        const std::string saved = MessageOf([&] { vornal->SaveSimulation(folder.Wide(name)); });
        if (saved != "no exception")
            return "save: " + saved;
        const std::string loaded = MessageOf([&] { vornal->LoadSimulation(folder.Wide(name)); });
        // The prefix says which step failed, so a case can expect "save: ..." and tell it apart
        // from a failed load.
        return loaded == "no exception" ? loaded : "load: " + loaded;
    }

    vnProcessID process;
    vnChannelID channel;
    vnToolID tool;
    vnOperationID operation;
};

// The library keeps copies of the moves: what the application does with its objects afterwards
// changes neither the moves handed back, nor their times, nor what is cut and saved.
TEST_F(DoorsTest, AMoveChangedAfterTheLibraryTookItChangesNothing) {
    // The four moves below are added in order to the operation BuildMilling created.
    BuildMilling();
    struct Case {
        const char* name;
        std::function<misc::twAutoPointer<vnMoveDef>()> make;
        std::function<void(vnMoveDef&)> spoil;
    };
    // The moves chain into one path: down from (0, 0, 5) to (10, 0, -1), along to (20, 0, -1), a
    // rapid to (20, 10, -1), then an arc about (10, 10, -1) to (10, 20, -1). Each spoil makes its
    // move one that AddMove would refuse.
    const Case cases[] = {
        {"frame emptied",
         [] {
             return Mill(Linear({0, 0, 5}, {10, 0, -1}));
         },
         [](vnMoveDef& m) { static_cast<vnMoveDefMill&>(m).frame.Reset(); }},
        {"end made NaN",
         [] {
             return Mill(Linear({10, 0, -1}, {20, 0, -1}));
         },
         [](vnMoveDef& m) { m.GetFrame()->endPosition.x = kNaN; }},
        {"speed 0",
         [] {
             return Mill(Linear({20, 0, -1}, {20, 10, -1}), Flag::Rapid);
         },
         [](vnMoveDef& m) { m.speedFactor = 0; }},
        {"arc normal 0",
         [] {
             return Mill(Circular({20, 10, -1}, {10, 20, -1}, {10, 10, -1}, {0, 0, 1}));
         },
         [](vnMoveDef& m) {
             static_cast<vnFrameDefCircular&>(*m.GetFrame()).normal = {0, 0, 0};
         }},
    };
    // The test keeps the application's own pointers, so it can spoil the objects after the library
    // has taken them.
    std::vector<misc::twAutoPointer<vnMoveDef>> given;
    for (const Case& c : cases) {
        given.push_back(c.make());
        // Identifiers run 0, 1, 2, 3 in the order the moves were added.
        ASSERT_EQ(vornal->AddMove(operation, given.back()).GetID(), static_cast<int>(given.size()) - 1);
        // The application's object carries the times the library gave it.
        EXPECT_GT(given.back()->endTime, 0.0f) << c.name;
    }
    // The duration is read before any object is spoiled, to be compared later.
    const float duration = vornal->GetOperationDuration(operation);
    for (std::size_t k = 0; k < given.size(); ++k) {
        // `frame` holds the frame alive, and `end` is copied by value, before the spoil. The
        // "frame emptied" case drops the frame from the move and the NaN case overwrites
        // endPosition.
        const auto frame = given[k]->GetFrame();
        const Point end = frame->endPosition;
        cases[k].spoil(*given[k]);
        SCOPED_TRACE(cases[k].name);
        const auto back = vornal->GetMove(operation, vnMoveID(static_cast<int>(k)));
        ASSERT_FALSE(back.IsNull());
        ASSERT_FALSE(back->GetFrame().IsNull());
        // GetMove hands back the library's own object, not the one the application gave.
        EXPECT_NE(back.Get(), given[k].Get());
        EXPECT_EQ(back->GetFrame()->endPosition, end);
        // None of the moves had its speed factor set, so the library's copy still reads the
        // default 1 even where the application then set 0.
        EXPECT_EQ(back->speedFactor, 1.0f);
        // The spoils never touch `rapid`, so the application's value is still the one the library
        // copied.
        EXPECT_EQ(back->rapid, given[k]->rapid);
    }
    // The spoiled objects changed neither the stored times nor the run to the end of the
    // operation.
    EXPECT_EQ(vornal->GetOperationDuration(operation), duration);
    vornal->SetSimulationTime(duration);
    EXPECT_EQ(vornal->GetSimulationTime(), duration);
    ScratchFolder folder;
    // The saved file holds the library's copies, so after loading, the four moves and their
    // duration are unchanged.
    EXPECT_EQ(SaveAndLoad(folder, "moves.vnap"), "no exception");
    EXPECT_EQ(vornal->GetMoveCount(operation), static_cast<int>(std::size(cases)));
    EXPECT_EQ(vornal->GetOperationDuration(operation), duration);
}

// NewNode creates a node of the given class and wraps it in the shared pointer before `fill` runs,
// so the node is owned even if `fill` throws. It returns the node as the base type, and `fill` may
// be empty.
template <class Node>
misc::twAutoPointer<vnKinematicNode> NewNode(const std::function<void(Node&)>& fill = {}) {
    auto* node = new Node;
    misc::twAutoPointer<vnKinematicNode> shared(node);
    if (fill)
        fill(*node);
    return shared;
}

// A tool node that says it is an axis.
class MislabelledNode : public vnKinematicToolNode {
public:
    // A tool node that reports the axis type. The module must detect that its class does not match
    // its type.
    int GetType() const override { return NT_AXIS; }
};

misc::twstring BeyondUnicode() {
    // 0x110000 is one above the last Unicode code point, 0x10FFFF. In decimal it is 1114112, the
    // number the SetProcessName refusal names.
    return misc::twstring(L"Part ") + static_cast<wchar_t>(0x110000);
}

// A text of that many characters: 65536 is the longest the library keeps.
misc::twstring Text(std::size_t length) {
    // For example, Text(65537) is one character over the longest text that is kept.
    return misc::twstring(length, L'x');
}

// Each state the module is asked to take: refused at its door, or taken and then saved into a file
// that loads back, or (where the application changed a shared object after handing it over) refused
// by the save naming the object. Every file saved is loaded.
TEST_F(DoorsTest, EveryStateTakenSavesIntoAFileThatLoadsOrTheSaveNamesTheObject) {
    ScratchFolder folder;
    const float nan = kNaN;
    auto machine = [&](const std::string& body) {
        return folder.Write("machine.xml", "<machine version=\"1\">\n" + body + "\n</machine>\n");
    };
    // A chain element checked for collisions with the tool, so that the run uses the changed mesh.
    auto changeCheckedChainMesh = [&](const std::function<void(cadcam::twTMesh<float>&)>& change) {
        // The element is a tetrahedron of size 5 whose collision check has a safety distance of 0.
        // Putting both the chain and the tool into the collision scene makes the later run use the
        // changed mesh.
        const vnMeshChainID chain = vornal->AddMeshChain();
        const vnChainElementID element = vornal->AddChainElement(chain, twtest::Tetrahedron(5.0f));
        vornal->EnableChainElementCollisionCheck(chain, element, {0.0f});
        vornal->AddMeshChainToCollisionScene(chain);
        vornal->EnableToolCollisionCheck(tool, {0.0f});
        vornal->AddToolToCollisionScene(tool);
        // GetChainElementMesh hands back the mesh the library holds, so `change` alters it after
        // it was handed over.
        change(*vornal->GetChainElementMesh(chain, element));
    };
    struct Case {
        const char* name;
        std::function<void()> act;
        // A null means the act must not throw.
        const char* doorRefusal; // the door refuses with this text
        // A null means both save and load must succeed.
        const char* saveRefusal; // the save refuses with this text
    };
    const Case cases[] = {
        // Machine definitions: checked whole against the library before it changes.
        {"machine tool node naming tool 999",
         [&] { vornal->LoadMachineDefinition(machine("<node type=\"tool\" tool=\"999\"/>")); },
         "line 2, <node>: the library has no tool 999", nullptr},
        {"machine tool node naming tool -5",
         [&] { vornal->LoadMachineDefinition(machine("<node type=\"tool\" tool=\"-5\"/>")); }, "no tool -5",
         nullptr},
        {"machine tool node naming the library's tool",
         [&] { vornal->LoadMachineDefinition(machine("<node type=\"tool\" tool=\"0\"/>")); }, nullptr,
         nullptr},
        {"machine origin turned by 1e20 degrees",
         [&] {
             // The angle is a finite number, but the rotation computed from it is not, and the
             // refusal names the angle text as written.
             vornal->LoadMachineDefinition(machine("<node type=\"free\"><origin angle=\"1e20\"/></node>"));
         },
         "line 2, <origin>: the angle '1e20' is too large: the rotation computed from it is not a finite "
         "number",
         nullptr},
        // Nodes handed over.
        {"node under a parent that does not exist",
         [&] {
             // Parent 42 does not exist when the node is added, so AddKinematicNode refuses it.
             vornal->AddKinematicNode(
                 NewNode<vnKinematicFreeNode>([](auto& n) { n.SetParent(vnNodeID(42)); }));
         },
         "parent 42", nullptr},
        {"tool node naming no tool",
         [&] {
             vornal->AddKinematicNode(NewNode<vnKinematicToolNode>([](auto& n) { n.tool = vnToolID(99); }));
         },
         "tool 99", nullptr},
        {"process node naming no process",
         [&] {
             vornal->AddKinematicNode(
                 NewNode<vnKinematicProcessNode>([](auto& n) { n.process = vnProcessID(7); }));
         },
         "process 7", nullptr},
        {"free node naming no operation",
         [&] {
             vornal->AddKinematicNode(
                 NewNode<vnKinematicFreeNode>([](auto& n) { n.operation = vnOperationID(5); }));
         },
         "operation 5", nullptr},
        {"mesh chain node naming no chain",
         [&] {
             vornal->AddKinematicNode(
                 NewNode<vnKinematicMeshChainNode>([](auto& n) { n.meshChain = vnMeshChainID(3); }));
         },
         "mesh chain 3", nullptr},
        {"axis of NaN direction",
         [&] {
             vornal->AddKinematicNode(NewNode<vnKinematicAxisNode>([&](auto& n) {
                 // One NaN component is enough to make the axis direction unusable.
                 n.direction = {nan, 0, 1};
             }));
         },
         "axis direction", nullptr},
        {"axis without direction",
         [&] {
             vornal->AddKinematicNode(NewNode<vnKinematicAxisNode>([](auto& n) { n.direction = {0, 0, 0}; }));
         },
         "axis direction", nullptr},
        {"free node with an origin of NaN rotation",
         [&] {
             vornal->AddKinematicNode(NewNode<vnKinematicFreeNode>([&](auto& n) {
                 vnOrigin origin;
                 origin.rotation.x = nan;
                 // The origin is valid except for one NaN rotation component.
                 n.origins.AddOrigin(vnSynchronousPosition(1.0f), origin);
             }));
         },
         "origin", nullptr},
        {"node not of the class of its type", [&] { vornal->AddKinematicNode(NewNode<MislabelledNode>()); },
         "not of the class", nullptr},
        {"node named beyond Unicode",
         [&] {
             vornal->AddKinematicNode(
                 NewNode<vnKinematicFreeNode>([](auto& n) { n.SetName(BeyondUnicode()); }));
         },
         "beyond the last Unicode code point", nullptr},
        // Objects whose links go: the links are cut.
        {"process node whose process was removed",
         [&] {
             // The node is valid when added. Removing its process afterwards must cut the link, so
             // the save still succeeds.
             const vnProcessID second = vornal->AddProcess();
             vornal->AddKinematicNode(NewNode<vnKinematicProcessNode>([&](auto& n) { n.process = second; }));
             vornal->RemoveProcess(second);
         },
         nullptr, nullptr},
        {"nodes linked to what a removed process's import made",
         [&] {
             // A second process with its own channel, tool and operation, and two nodes linked to
             // that tool and operation. Removing the process must cut every link to what it held.
             const vnProcessID second = vornal->AddProcess();
             const vnChannelID itsChannel = vornal->AddChannel();
             const vnToolID itsTool = vornal->AddTool({EndMill(4)}, itsChannel).front();
             const vnOperationID itsOperation = vornal->AddOperation(itsTool, 0);
             vornal->AddKinematicNode(NewNode<vnKinematicToolNode>([&](auto& n) { n.tool = itsTool; }));
             vornal->AddKinematicNode(
                 NewNode<vnKinematicFreeNode>([&](auto& n) { n.operation = itsOperation; }));
             vornal->RemoveProcess(second);
         },
         nullptr, nullptr},
        {"free node whose operation was removed",
         [&] {
             vornal->AddKinematicNode(
                 NewNode<vnKinematicFreeNode>([&](auto& n) { n.operation = operation; }));
             // The node names the fixture's operation, which is removed after the node has been
             // added.
             vornal->RemoveOperation(operation);
         },
         nullptr, nullptr},
        {"nodes and a mesh chain kept by a reset",
         [&] {
             vornal->AddKinematicNode(NewNode<vnKinematicToolNode>([&](auto& n) { n.tool = tool; }));
             vornal->AddKinematicNode(
                 NewNode<vnKinematicFreeNode>([&](auto& n) { n.operation = operation; }));
             vornal->ConnectMeshChainToOperation(vornal->AddMeshChain(), operation);
             // Reset runs while nodes and a mesh chain still point at the tool and operation, and
             // the links must not survive into the saved file.
             vornal->Reset();
         },
         nullptr, nullptr},
        // Nodes changed through the shared objects after they were handed over.
        {"parent cycle made through the shared nodes",
         [&] {
             const vnNodeID first = vornal->AddKinematicNode(NewNode<vnKinematicFreeNode>());
             const vnNodeID second =
                 vornal->AddKinematicNode(NewNode<vnKinematicFreeNode>([&](auto& n) { n.SetParent(first); }));
             // Node 0 becomes the child of node 1, which is already the child of node 0, closing a
             // cycle. The library sees this only through the shared objects, so only the save
             // reports it.
             vornal->GetKinematicNode(first)->SetParent(second);
         },
         nullptr, "kinematic node 0: its line of parents runs into a cycle"},
        {"parent set to no node",
         [&] {
             const vnNodeID node = vornal->AddKinematicNode(NewNode<vnKinematicFreeNode>());
             // The parent is set through the shared node after it was added, so no door checks it;
             // only the save does.
             vornal->GetKinematicNode(node)->SetParent(vnNodeID(77));
         },
         nullptr, "kinematic node 0: its parent 77 is not a kinematic node"},
        {"axis direction made NaN",
         [&] {
             const vnNodeID node = vornal->AddKinematicNode(NewNode<vnKinematicAxisNode>());
             // The direction was valid at the door, and the cast reaches the axis field through
             // the base pointer GetKinematicNode returns.
             static_cast<vnKinematicAxisNode&>(*vornal->GetKinematicNode(node)).direction.y = nan;
         },
         nullptr, "kinematic node 0: the axis direction"},
        {"tool node linked to no tool",
         [&] {
             const vnNodeID node = vornal->AddKinematicNode(NewNode<vnKinematicToolNode>());
             // The tool node is changed to name tool 12, which does not exist.
             static_cast<vnKinematicToolNode&>(*vornal->GetKinematicNode(node)).tool = vnToolID(12);
         },
         nullptr, "kinematic node 0: it names tool 12"},
        {"node renamed beyond Unicode",
         [&] {
             const vnNodeID node = vornal->AddKinematicNode(NewNode<vnKinematicFreeNode>());
             // The name is changed after AddKinematicNode checked it.
             vornal->GetKinematicNode(node)->SetName(BeyondUnicode());
         },
         nullptr, "kinematic node 0: the node's name"},
        {"node renamed with 65537 characters",
         [&] {
             const vnNodeID node = vornal->AddKinematicNode(NewNode<vnKinematicFreeNode>());
             // One character over the 65536 limit, changed after the door.
             vornal->GetKinematicNode(node)->SetName(Text(65537));
         },
         nullptr, "kinematic node 0: the node's name is 65537 characters long, more than the 65536"},
        // Names.
        {"process name beyond Unicode", [&] { vornal->SetProcessName(process, BeyondUnicode()); },
         "SetProcessName: the name holds the character 1114112", nullptr},
        {"channel name beyond Unicode", [&] { vornal->SetChannelName(channel, BeyondUnicode()); },
         "SetChannelName", nullptr},
        {"source file name beyond Unicode", [&] { vornal->SetSourceFileName(BeyondUnicode()); },
         "SetSourceFileName", nullptr},
        // Texts no one types: refused at every door before they are kept.
        {"process name of 65536 characters", [&] { vornal->SetProcessName(process, Text(65536)); }, nullptr,
         nullptr},
        {"process name of 65537 characters", [&] { vornal->SetProcessName(process, Text(65537)); },
         "SetProcessName: the name is 65537 characters long, more than the 65536", nullptr},
        {"channel name of a million characters", [&] { vornal->SetChannelName(channel, Text(1 << 20)); },
         "SetChannelName: the name is 1048576 characters long", nullptr},
        {"source file name of 65537 characters", [&] { vornal->SetSourceFileName(Text(65537)); },
         "SetSourceFileName: the source file name is 65537 characters long", nullptr},
        {"node named with 65537 characters",
         [&] {
             // The same over-long name, but set before the node is handed over, so the door
             // refuses it.
             vornal->AddKinematicNode(NewNode<vnKinematicFreeNode>([](auto& n) { n.SetName(Text(65537)); }));
         },
         "the node's name is 65537 characters long", nullptr},
        {"machine node named with 65537 characters",
         [&] {
             // The over-long name reaches the library through machine XML, as UTF-8 text in the
             // name attribute.
             vornal->LoadMachineDefinition(
                 machine("<node type=\"free\" name=\"" + misc::ToUtf8(Text(65537)) + "\"/>"));
         },
         "line 2, <node>: the name is 65537 characters long", nullptr},
        // Meshes.
        {"target mesh naming corner 10^9",
         [&] {
             auto mesh = twtest::Tetrahedron(5.0f);
             // The tetrahedron has only a few points, so corner 1000000000 names a point that does
             // not exist.
             mesh->GetTriangles()[1].indices[2] = 1000000000;
             vornal->SetTargetShape(process,
                                    misc::twAutoPointer<vnGeometrieDef>(new vnGeometrieDefMesh(mesh)));
         },
         "corner 1000000000", nullptr},
        {"target mesh changed to name corner 10^9",
         [&] {
             auto mesh = twtest::Tetrahedron(5.0f);
             vornal->SetTargetShape(process,
                                    misc::twAutoPointer<vnGeometrieDef>(new vnGeometrieDefMesh(mesh)));
             // The mesh is shared, so this change after SetTargetShape reaches the library without
             // a door. The save finds it and names process 0.
             mesh->GetTriangles()[1].indices[2] = 1000000000;
         },
         nullptr, "process 0: the mesh geometry has a triangle with corner 1000000000"},
        {"chain mesh naming corner 10^9",
         [&] {
             auto mesh = twtest::Tetrahedron(5.0f);
             mesh->GetTriangles()[0].indices[0] = 1000000000;
             // The bad corner is set before handing over, so AddChainElement refuses it.
             vornal->AddChainElement(vornal->AddMeshChain(), mesh);
         },
         "AddChainElement: the mesh has a triangle with corner 1000000000", nullptr},
        {"chain mesh changed to a NaN point",
         [&] { changeCheckedChainMesh([&](cadcam::twTMesh<float>& mesh) { mesh.GetPoints()[0].x = nan; }); },
         nullptr, "mesh chain 0: element 0 has a point that is not a finite point"},
        {"chain mesh changed to name corner 10^9",
         [&] {
             // The same path as the NaN case, but with a corner index out of range.
             changeCheckedChainMesh(
                 [](cadcam::twTMesh<float>& mesh) { mesh.GetTriangles()[2].indices[1] = 1000000000; });
         },
         nullptr, "mesh chain 0: element 0 has a triangle with corner 1000000000"},
        // Tools.
        {"tool scaled by NaN before it is handed over",
         [&] {
             misc::twAutoPointer<cadcam::twTool> wire(new cadcam::twWireTool(0.25f, 40.0f, 1, true));
             // Scaling the wire by NaN makes its values unusable before AddTool sees it, so the
             // door refuses the tool.
             wire->Scale(1, nan);
             vornal->AddTool({wire}, channel);
         },
         "AddTool: tool 0 of the list cannot be saved", nullptr},
        {"tool scaled by NaN after it was handed over", [&] { vornal->GetTool(tool)->Scale(1, nan); },
         nullptr, "tool 0 cannot be saved"},
        // Settings.
        {"infinite update rate", [&] { vornal->SetUpdateRate(std::numeric_limits<float>::infinity()); },
         "the update rate", nullptr},
    };
    // Each case runs on a fresh library: both resets, then the milling setup again.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vornal->Reset();
        vornal->ResetKinematics();
        BuildMilling();
        // A move from (0, 0, 5) to (30, 20, -2) goes below the box top at z = 0, so the run at
        // time 1000 removes material before the save.
        vornal->AddMove(operation, Mill(Linear({0, 0, 5}, {30, 20, -2})));
        // If `act` throws, whatever it had already left in place is still saved and loaded below.
        const std::string door = MessageOf(c.act);
        if (c.doorRefusal != nullptr)
            EXPECT_THAT(door, HasSubstr(c.doorRefusal));
        else
            EXPECT_EQ(door, "no exception");
        // What was taken is used without harm.
        vornal->SetSimulationTime(1000.0f);
        // Each case saves under its own name, so a refused save can be checked to have left no
        // file.
        const std::string file = std::string(c.name) + ".vnap";
        const std::string saved = SaveAndLoad(folder, file.c_str());
        if (c.saveRefusal != nullptr) {
            EXPECT_THAT(saved, HasSubstr("save: SaveSimulation: "));
            EXPECT_THAT(saved, HasSubstr(c.saveRefusal));
            // A refused save must not leave a file behind, whole or partial.
            EXPECT_FALSE(std::filesystem::exists(folder.Path(file)));
        } else {
            EXPECT_EQ(saved, "no exception");
        }
    }
}

// Identifiers run from 0 and never wrap: a file whose identifiers or counters leave no room for the
// next one is refused, and once the last identifier is handed out the next addition is refused.
TEST_F(DoorsTest, IdentifiersThatLeaveNoRoomAreRefusedAndNoneIsHandedOutTwice) {
    // A library holding one process named "Only"; its saved file is the base for the edited files
    // below.
    ScratchFolder folder;
    vornal->SetProcessName(vornal->AddProcess(), L"Only");
    vornal->SaveSimulation(folder.Wide("one.vnap"));
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    auto withProcess = [&](std::int32_t id, std::int32_t counter) {
        // withProcess loads the document without the module, sets the process identifier and every
        // collision object's identifier to `id`, and sets counter 0 (the process counter, as the
        // refusal text shows). It writes the result under a name such as
        // "process-2147483647-0.vnap".
        io::twSimulationDocument d = io::LoadSimulationDocument(folder.Wide("one.vnap"));
        d.processes[0].id = vnProcessID(id);
        for (auto& object : d.collisionObjects)
            object.id = id;
        d.nextIdentifiers[0] = counter;
        const std::string name = "process-" + std::to_string(id) + "-" + std::to_string(counter) + ".vnap";
        io::SaveSimulationDocument(d, folder.Wide(name));
        return folder.Wide(name);
    };
    struct Case {
        std::int32_t id;
        std::int32_t counter;
        const char* refusal;
    };
    // For an identifier of 2147483647 or 2147483646 the next one would not fit; a counter standing
    // at 2147483647 has no room either. The later load shows that 2147483645 is still accepted.
    const Case refused[] = {
        {kMax, 0, "process 2147483647 leaves no identifier for the next one"},
        {kMax - 1, 0, "process 2147483646 leaves no identifier for the next one"},
        {0, kMax, "the counter of process identifiers stands at 2147483647"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.refusal);
        // LoadSimulation must refuse each edited file with a text that names the identifier or the
        // counter.
        EXPECT_THAT(MessageOf([&] { vornal->LoadSimulation(withProcess(c.id, c.counter)); }),
                    HasSubstr(c.refusal));
        // The library is as it was.
        std::vector<vnProcessID> processes;
        // After each refused load, the library still holds only the process with identifier 0 that
        // the test added at the start.
        vornal->GetProcessIDs(processes);
        ASSERT_EQ(processes.size(), 1u);
        EXPECT_EQ(processes[0].GetID(), 0);
    }

    // The largest identifier a file may hold: the process loads, and no further one is handed out.
    vornal->LoadSimulation(withProcess(kMax - 2, 0));
    // kMax - 2 is 2147483645: the process keeps its name and its loaded identifier.
    EXPECT_EQ(vornal->GetProcessName(vnProcessID(kMax - 2)), L"Only");
    // Once the largest identifier is in use, AddProcess refuses instead of wrapping to a negative
    // or an already used identifier.
    EXPECT_THAT(MessageOf([&] { vornal->AddProcess(); }), HasSubstr("no process identifier is left"));
    std::vector<vnProcessID> processes;
    vornal->GetProcessIDs(processes);
    // The refused AddProcess added nothing, so the loaded process is the only one.
    ASSERT_EQ(processes.size(), 1u);
    EXPECT_EQ(processes[0].GetID(), kMax - 2);
    // A library at the largest identifier still saves a file that loads back.
    EXPECT_EQ(SaveAndLoad(folder, "largest.vnap"), "no exception");
}

} // namespace
