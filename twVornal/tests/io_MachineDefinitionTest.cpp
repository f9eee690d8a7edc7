// Machine definitions: the example machine loads with its tree, chains, meshes and process; a
// faulty file is refused naming file, line and element, and leaves the library as it was.
#include "io_FakeVornal.h"
#include "io_TestObjects.h"

#include "twVornal/io/twMachineDefinition.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace twtest {
namespace {

using namespace Vornal::io;

// The examples folder is found from this source file's own location, so the test does not depend
// on the directory it is run from.
const std::filesystem::path kExamples =
    std::filesystem::path(__FILE__).parent_path() / "../../examples/machine";

template <class Node>
const Node& NodeAs(const io_FakeVornal& library, int id) {
    // A dynamic_cast to a reference throws std::bad_cast when the node has another type, so a
    // wrong node type fails the test with an exception instead of returning a null.
    return dynamic_cast<const Node&>(*library.GetKinematicNode(vnNodeID(id)));
}

// Loads the example mill and checks it node by node against the expected tree, then checks its
// mesh chains, its colours and origin, and its process and stock.
TEST(MachineDefinition, TheExampleMachineLoadsItsTreeChainsMeshesAndProcess) {
    io_FakeVornal library;
    LoadMachineDefinition(library, misc::FromUtf8((kExamples / "three-axis-mill.xml").string()));

    std::vector<vnNodeID> nodes;
    library.GetKinematicNodeIDs(nodes);
    // The nine nodes get ids 0 to 8 in the order the file lists them, and the table below relies
    // on this order.
    ASSERT_EQ(nodes.size(), 9u);
    struct Expected {
        int type;
        const wchar_t* name;
        int parent;
    };
    // Entry k describes node k, and -1 marks the root. Y, with id 2, hangs from Machine; X, with
    // id 3, hangs from Y; Table and Clamped part hang from X; Z, with id 6, hangs from Machine;
    // Spindle head and Spindle hang from Z.
    const Expected expected[] = {
        {NT_FREE, L"Machine", -1}, {NT_MESHCHAIN, L"Bed and column", 0}, {NT_AXIS, L"Y", 0},
        {NT_AXIS, L"X", 2},        {NT_MESHCHAIN, L"Table", 3},          {NT_PROCESS, L"Clamped part", 3},
        {NT_AXIS, L"Z", 0},        {NT_MESHCHAIN, L"Spindle head", 6},   {NT_TOOL, L"Spindle", 6}};
    for (int k = 0; k < 9; ++k) {
        const auto node = library.GetKinematicNode(vnNodeID(k));
        EXPECT_EQ(node->GetType(), expected[k].type) << k;
        EXPECT_EQ(node->GetName(), expected[k].name) << k;
        EXPECT_EQ(node->GetParent().GetID(), expected[k].parent) << k;
    }
    // Node 3 is the X axis, and its direction is read from the file.
    EXPECT_EQ(NodeAs<vnKinematicAxisNode>(library, 3).direction, (cadcam::twTPoint3d<float>{1, 0, 0}));

    const vnMeshChainID bed = NodeAs<vnKinematicMeshChainNode>(library, 1).meshChain;
    std::vector<vnChainElementID> elements;
    library.GetChainElementIDs(bed, elements);
    ASSERT_EQ(elements.size(), 2u);
    // The second element of the bed chain carries the mesh, and its triangle count and its top at
    // Z 500 come from the example files.
    EXPECT_EQ(library.GetChainElementMesh(bed, elements[1])->GetTriangleCount(), 12u);
    EXPECT_EQ(library.GetChainElementMesh(bed, elements[1])->GetBoundingBox().maxZ, 500.0f);
    EXPECT_TRUE(library.IsMeshChainInCollisionScene(bed));
    const vnMeshChainID table = NodeAs<vnKinematicMeshChainNode>(library, 4).meshChain;
    // Each check uses .at(0), so an element list that came back empty throws instead of reading
    // past its end.
    library.GetChainElementIDs(table, elements);
    EXPECT_TRUE(library.IsChainElementCollisionChecked(table, elements.at(0)));
    const vnMeshChainID head = NodeAs<vnKinematicMeshChainNode>(library, 7).meshChain;
    library.GetChainElementIDs(head, elements);
    EXPECT_EQ(library.GetChainElementColor(head, elements.at(0)), vnColor(0.8f, 0.55f, 0.2f, 0.6f));
    // The origin of the spindle-head chain is asked for at time 0.
    EXPECT_EQ(library.GetMeshChainOrigin(head, 0.0f).position.z, 20.0f);

    const vnProcessID process = NodeAs<vnKinematicProcessNode>(library, 5).process;
    EXPECT_EQ(library.GetProcessName(process), L"Block");
    EXPECT_TRUE(library.IsWorkpieceInitialized(process, vnWorkpieceID(0)));
    EXPECT_EQ(library.GetWorkpieceSettings(process, vnWorkpieceID(0)).accuracy, vnWorkpieceSettings::Medium);
    EXPECT_EQ(library.GetWorkpieceSettings(process, vnWorkpieceID(0)).dataModel,
              vnWorkpieceSettings::ThreeAxis);
    // The stock must be a box, or the reference cast throws.
    const auto& stock = dynamic_cast<const vnGeometrieDefCube&>(*library.GetWorkpieceGeometry(process));
    EXPECT_EQ(stock.box.maxZ, 30.0f);
}

// Builds deeply nested XML; a count of zero or below gives an empty string.
std::string Repeat(const std::string& text, int times) {
    std::string all;
    for (int k = 0; k < times; ++k)
        all += text;
    return all;
}

// Each case writes one faulty file. The error must quote the file name and contain every expected
// fragment, and the library must stay empty afterwards.
TEST(MachineDefinition, AFaultyFileIsRefusedNamingTheLineAndElementAndChangesNothing) {
    struct Case {
        const char* name;
        std::string xml;
        std::vector<std::string> fragments;
    };
    const std::string head = "<?xml version=\"1.0\"?>\n<machine version=\"1\">\n";
    const std::vector<Case> cases{
        {"MalformedXml", head + "  <node type=\"free\">\n</machine>\n", {"line 4", "malformed"}},
        {"NotAMachine", "<robot/>", {"line 1", "<robot>", "root element must be <machine>"}},
        {"UnknownNodeType",
         head + "  <node type=\"free\"/>\n  <node type=\"gantry\" name=\"G\"/>\n</machine>",
         {"line 4", "<node>", "unknown node type 'gantry'"}},
        {"MissingMesh",
         head + "  <node type=\"mesh-chain\">\n    <element file=\"missing.stl\"/>\n  </node>\n</machine>",
         {"line 4", "<element>", "missing.stl' does not exist"}},
        {"MeshThatIsAFolder",
         head + "  <node type=\"mesh-chain\">\n    <element file=\"sub\"/>\n  </node>\n</machine>",
         {"line 4", "<element>", "a directory"}},
        {"BrokenMesh",
         head + "  <node type=\"mesh-chain\">\n    <element file=\"broken.stl\"/>\n  </node>\n</machine>",
         {"line 4", "broken.stl' cannot be read"}},
        {"UnknownAttribute",
         head + "  <node type=\"axis\" directoin=\"1 0 0\"/>\n</machine>",
         {"line 3", "unknown attribute 'directoin'"}},
        {"AttributeOfAnotherType",
         head + "  <node type=\"free\" value=\"3\"/>\n</machine>",
         {"line 3", "'value' does not belong to a free node"}},
        {"UnknownElement",
         head + "  <node type=\"free\">\n    <element file=\"bed.stl\"/>\n  </node>\n</machine>",
         {"line 4", "<element>", "unknown element"}},
        {"NotANumber",
         head + "  <node type=\"axis\" direction=\"1 0 x\"/>\n</machine>",
         {"line 3", "holds 'x', which is not a number"}},
        {"NotFinite", head + "  <node type=\"axis\" value=\"inf\"/>\n</machine>", {"line 3", "'inf'"}},
        {"ZeroAxis", head + "  <node type=\"axis\" direction=\"0 0 0\"/>\n</machine>", {"line 3", "(0 0 0)"}},
        {"AxisBeyondReach",
         head +
             "  <node type=\"free\">\n    <node type=\"axis\" position=\"0 0 1e9\"/>\n  </node>\n</machine>",
         {"line 4", "<node>",
          "the axis position is at 1000000000 mm along Z, farther from the origin than the 1000 m"}},
        {"AxisTurnedBeyondReach",
         head + "  <node type=\"axis\" direction=\"1 0 0\" value=\"1e30\"/>\n</machine>",
         {"line 3", "<node>", "the axis value of 1e+30 degrees turns farther than the 10000 turns"}},
        {"EmptyBox",
         head + "  <process name=\"P\">\n    <stock kind=\"box\" min=\"0 0 0\" max=\"10 0 5\"/>\n  "
                "</process>\n</machine>",
         {"line 4", "<stock>", "below its max"}},
        {"UnknownAccuracy",
         head + "  <process name=\"P\">\n    <settings accuracy=\"fine\"/>\n  </process>\n</machine>",
         {"line 4", "'fine' (expected one of custom, low, medium, high)"}},
        {"NewerVersion", "<machine version=\"2\"/>", {"line 1", "newer than the version 1"}},
        {"NestedTooDeep",
         head + Repeat("<node type=\"free\">\n", 50000) + Repeat("</node>", 50000) + "</machine>",
         {"line 259", "<node>", "nested 257 deep here, more than the 256"}},
        {"VersionBeyondInt", "<machine version=\"7777777777771\"/>", {"line 1", "version 7777777777771,"}},
        {"VersionOf31Digits", "<machine version=\"1e30\"/>", {"line 1", "version 1e+30,"}},
        {"ToolTheLibraryLacks",
         head + "  <node type=\"free\">\n    <node type=\"tool\" tool=\"3\"/>\n  </node>\n</machine>",
         {"line 4", "<node>", "the library has no tool 3"}},
        {"NegativeTool", head + "  <node type=\"tool\" tool=\"-5\"/>\n</machine>", {"line 3", "no tool -5"}},
        {"OriginTurnedBeyondFloats",
         head + "  <node type=\"free\">\n    <origin angle=\"1e20\"/>\n  </node>\n</machine>",
         {"line 4", "<origin>",
          "the angle '1e20' is too large: the rotation computed from it is not a finite number"}},
    };
    ScratchFolder folder;
    // Element paths in the cases are relative and are expected to resolve to this folder. bed.stl
    // is a real mesh for the UnknownElement case, and broken.stl is an ASCII STL cut off in the
    // middle of a vertex.
    folder.Write("bed.stl", Slurp(kExamples / "bed.stl"));
    folder.Write("broken.stl", "solid broken\n  facet normal 0 0 1\n    outer loop\n      vertex 0 0\n");
    // A directory named like a mesh file, used by MeshThatIsAFolder.
    std::filesystem::create_directories(folder.Path("sub"));
    for (const auto& c : cases) {
        const misc::twstring path = folder.Write(std::string(c.name) + ".xml", c.xml);
        // Each case gets a new library, so state left by one case cannot hide a fault in another.
        io_FakeVornal library;
        const std::string message = ThrownMessage([&] { LoadMachineDefinition(library, path); });
        // The quote after ".xml" checks that the file name appears quoted, not merely as part of a
        // longer text.
        EXPECT_NE(message.find(std::string(c.name) + ".xml'"), std::string::npos)
            << c.name << ": " << message;
        for (const auto& fragment : c.fragments)
            EXPECT_NE(message.find(fragment), std::string::npos) << c.name << ": " << message;
        // A refused file must leave no process and no node behind, even when it failed after
        // earlier nodes had been read.
        std::vector<vnProcessID> processes;
        library.GetProcessIDs(processes);
        std::vector<vnNodeID> nodes;
        library.GetKinematicNodeIDs(nodes);
        EXPECT_TRUE(processes.empty() && nodes.empty()) << c.name;
    }
}

// Opening a FIFO with no writer would block, so the loader must refuse it after looking at the
// path and before opening it. A path that does not exist must be named in the error.
TEST(MachineDefinition, APathThatIsNoRegularFileIsRefusedBeforeItIsOpened) {
    ScratchFolder folder;
    ::mkfifo(folder.Path("machine.xml").c_str(), 0600);
    io_FakeVornal library;
    EXPECT_NE(ThrownMessage([&] { LoadMachineDefinition(library, folder.Wide("machine.xml")); }).find("FIFO"),
              std::string::npos);
    EXPECT_NE(
        ThrownMessage([&] { LoadMachineDefinition(library, folder.Wide("none.xml")); }).find("none.xml"),
        std::string::npos);
}

} // namespace
} // namespace twtest
