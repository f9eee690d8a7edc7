// What the two property grids show, read from the real simulation library, and how an edit is
// handed on: the dispatch is recorded here, the grids' own changes are checked.

#include "BarsFixture.h"
#include "document/testing/RecordingHost.h"

#include "document/VornalApplicationDoc.h"
#include "document/twNodeProperties.h"
#include "document/twSimulationProperties.h"

#include "twVornalInterface/vnKinematicNode.h"
#include "twVornalInterface/vnMoveDef.h"

#include "cadcam/twTool.h"
#include "cadcam/twToolPartDefinition.h"
#include "platform/testing/twScriptedUserMessages.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>

using ::testing::ElementsAre;
using namespace Vornal;

namespace {

// A metric end mill of the given diameter, with a cylindrical holder and arbor, the same in every
// test.
misc::twAutoPointer<cadcam::twTool> EndMill(double diameter) {
    return misc::twAutoPointer<cadcam::twTool>(
        new cadcam::twEndMill(diameter, cadcam::MakeCylindricalHolder(40, 50, measures::Metric), 30, 20,
                              cadcam::MakeCylindricalArbor(20, 30, measures::Metric), measures::Metric));
}

// A milling move along x from x0 to x1, used so that an operation has at least one move.
misc::twAutoPointer<vnMoveDef> Line(float x0, float x1) {
    auto* frame = new vnFrameDefLinear();
    frame->startPosition = {x0, 0.0f, 0.0f};
    frame->endPosition = {x1, 0.0f, 0.0f};
    return misc::twAutoPointer<vnMoveDef>(new vnMoveDefMill(misc::twAutoPointer<vnFrameDef>(frame)));
}

// Builds a root node (parent -1) of the given type and name. fill is a plain function pointer, so
// only lambdas without captures convert to it. Tests that must pass an ID in store it in a
// function-local static right before the call.
template <class Node>
misc::twAutoPointer<vnKinematicNode> Make(const wchar_t* name, void (*fill)(Node&) = nullptr) {
    auto* node = new Node();
    node->SetName(name);
    node->SetParent(vnNodeID(-1));
    if (fill)
        fill(*node);
    return misc::twAutoPointer<vnKinematicNode>(node);
}

// The labels of a group's direct sub-items in order, without descending into sub-groups.
std::vector<std::string> Labels(const twGridItem& group) {
    std::vector<std::string> labels;
    for (std::size_t i = 0; i < group.GetSubItemsCount(); ++i)
        labels.push_back(misc::ToUtf8(group.GetSubItem(i)->GetLabel()));
    return labels;
}

std::vector<std::string> TopLabels(const twPropertyGrid& grid) {
    std::vector<std::string> labels;
    for (std::size_t i = 0; i < grid.GetPropertyCount(); ++i)
        labels.push_back(misc::ToUtf8(grid.GetProperty(i)->GetLabel()));
    return labels;
}

// The first direct sub-item with exactly this label, or null. Labels are compared, not keys.
twGridItem* Child(const twGridItem& group, const wchar_t* label) {
    for (std::size_t i = 0; i < group.GetSubItemsCount(); ++i)
        if (group.GetSubItem(i)->GetLabel() == label)
            return group.GetSubItem(i);
    return nullptr;
}

// One recorded dispatch: the key, the value and a copy of the item bag taken at the call. Later
// edits or a rebuilt grid therefore cannot change what was recorded.
struct Dispatched {
    misc::twstring key;
    twVariant value;
    Properties bag;
};

class PropertyBarsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(doc->GetManager(), nullptr) << "the simulation library was not loaded";
        nodeBar.SetDocument(doc.get());
        simulationBar.SetDocument(doc.get());
        // Both bars send edits to this recorder instead of the document, so a test sees what would
        // be handed on. When set, onDispatch then plays the dispatcher's part, for example storing
        // a value or rebuilding the grid while the bar's call is still running. The bag is
        // dereferenced, so every dispatch must come with one.
        const auto record = [this](const misc::twstring& key, twVariant value, Properties* bag) {
            dispatched.push_back({key, value, *bag});
            if (onDispatch)
                onDispatch(key);
        };
        nodeBar.SetDispatch(record);
        simulationBar.SetDispatch(record);
    }
    twVornalInterface& Library() { return *doc->GetManager(); }

    // The grids read a process's settings from m_processSettings. The defaults, with IsValid set
    // to true, make the process show as valid.
    vnProcessID AddProcess(const wchar_t* name) {
        const vnProcessID process = Library().AddProcess();
        Library().SetProcessName(process, name);
        Properties bag = CVornalApplicationDoc::SetDefaultProcessProperties();
        bag.Set(L"IsValid", true);
        doc->m_processSettings.Set(process, bag);
        return process;
    }
    // Each operation gets its own channel and a single tool, with one move of 10 along x.
    vnOperationID AddOperation(double diameter = 6) {
        const vnChannelID channel = Library().AddChannel();
        const vnOperationID operation =
            Library().AddOperation(Library().AddTool({EndMill(diameter)}, channel).front(), 0);
        Library().AddMove(operation, Line(0, 10));
        return operation;
    }
    twGridItem* Node(const wchar_t* key) { return nodeBar.Grid().FindProperty(key); }
    // The tests pass a filter with an opID or prID entry to pick the item of one operation or
    // process where several items share a key.
    twGridItem* Sim(const wchar_t* key, const Properties* filter = nullptr) {
        return simulationBar.Grid().FindProperty(key, filter);
    }
    std::vector<std::string> Messages() const {
        std::vector<std::string> texts;
        for (const auto& m : messages->Messages())
            texts.push_back(m.text);
        return texts;
    }

    // Members are built in declaration order, so the scripted messages are in place before the
    // document's constructor can show anything.
    RecordingHost host;
    std::shared_ptr<platform::ScriptedUserMessages> messages =
        std::make_shared<platform::ScriptedUserMessages>();
    platform::ScopedUserMessages installed{messages};
    std::unique_ptr<CVornalApplicationDoc> doc = std::make_unique<CVornalApplicationDoc>(&host);
    twNodeProperties nodeBar;
    twSimulationProperties simulationBar;
    std::vector<Dispatched> dispatched;
    std::function<void(const misc::twstring&)> onDispatch;
};

} // namespace

// ---- Node properties ----

TEST_F(PropertyBarsTest, AnUnknownNodeShowsTheCreationForm) {
    // ID -1 names no node, which gives the one-group form for creating a node. The node ID in that
    // form is shown but cannot be changed.
    nodeBar.SetupProperties(vnNodeID(-1));
    ASSERT_EQ(nodeBar.Grid().GetPropertyCount(), 1u);
    const twGridItem& form = *nodeBar.Grid().GetProperty(0);
    EXPECT_EQ(form.GetLabel(), misc::twstring(L"Node Creation"));
    EXPECT_THAT(Labels(form), ElementsAre("Node ID", "Node Name", "Node Type", "Parent ID", "Add Node"));
    EXPECT_EQ(Node(L"Node Type")->GetValue().ToText(), misc::twstring(L"NT_NONE"));
    // Six node types to choose from, with NT_NONE selected.
    EXPECT_EQ(Node(L"Node Type")->GetOptions().size(), 6u);
    EXPECT_FALSE(Node(L"Node ID")->IsEnabled());
}

TEST_F(PropertyBarsTest, NodeGroupsFollowTheNodeType) {
    const vnOperationID operation = AddOperation();
    const vnToolID tool = Library().GetOperationTool(operation);
    static vnToolID toolOfNode;
    toolOfNode = tool;
    const vnNodeID toolNode = Library().AddKinematicNode(
        Make<vnKinematicToolNode>(L"spindle", [](vnKinematicToolNode& n) { n.tool = toolOfNode; }));
    // The library takes only nodes whose tool exists; the node's tool field is edited afterwards.
    const vnNodeID vanished = Library().AddKinematicNode(
        Make<vnKinematicToolNode>(L"gone", [](vnKinematicToolNode& n) { n.tool = toolOfNode; }));
    // After this write, the node refers to a tool the library does not have. Its grid keeps the
    // tool items but shows operation -1.
    static_cast<vnKinematicToolNode&>(*Library().GetKinematicNode(vanished)).tool = vnToolID(999);
    const vnNodeID axis = Library().AddKinematicNode(Make<vnKinematicAxisNode>(L"C"));
    const vnNodeID free = Library().AddKinematicNode(Make<vnKinematicFreeNode>(L"base"));

    struct Case {
        const char* name;
        vnNodeID node;
        std::vector<std::string> labels;
        int operation;
    };
    // Every node type shares the first five items. Tool nodes add tool, operation, collision and
    // origin items; an axis node adds only its axis; a free node adds operation and origin.
    const Case cases[] = {
        {"tool",
         toolNode,
         {"Node ID", "Node Name", "Node Type", "Parent ID", "Remove Node", "Tool ID", "Operation ID",
          "Tool Collision", "Tool Origin"},
         Library().GetToolOperation(tool).GetID()},
        {"vanished tool",
         vanished,
         {"Node ID", "Node Name", "Node Type", "Parent ID", "Remove Node", "Tool ID", "Operation ID",
          "Tool Collision", "Tool Origin"},
         -1},
        {"axis", axis, {"Node ID", "Node Name", "Node Type", "Parent ID", "Remove Node", "Axis/Shaft"}, 0},
        {"free",
         free,
         {"Node ID", "Node Name", "Node Type", "Parent ID", "Remove Node", "Operation ID", "Origin"},
         -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nodeBar.SetupProperties(c.node);
        ASSERT_EQ(nodeBar.Grid().GetPropertyCount(), 1u);
        EXPECT_THAT(Labels(*nodeBar.Grid().GetProperty(0)), ::testing::ContainerEq(c.labels));
        // The operation is checked only where an item keyed "Node Operation ID" exists.
        if (const twGridItem* op = Node(L"Node Operation ID")) {
            EXPECT_EQ(op->GetValue().ToInt(), c.operation);
        }
    }
}

TEST_F(PropertyBarsTest, ChainElementsShowTheirPackedColour) {
    const vnMeshChainID chain = Library().AddMeshChain();
    const vnChainElementID element = Library().AddChainElement(
        chain, misc::twAutoPointer<cadcam::twTMesh<float>>(new cadcam::twTMesh<float>(1)));
    Library().SetChainElementColor(chain, element, vnColor(1.0f, 0.5f, 0.0f, 0.25f));
    static vnMeshChainID chainOfNode;
    chainOfNode = chain;
    const vnNodeID node = Library().AddKinematicNode(Make<vnKinematicMeshChainNode>(
        L"fixture", [](vnKinematicMeshChainNode& n) { n.meshChain = chainOfNode; }));

    nodeBar.SetupProperties(node);
    const twGridItem* colour = Node(L"Node Mesh Color");
    ASSERT_NE(colour, nullptr);
    EXPECT_EQ(colour->GetKind(), twGridItem::Kind::Colour);
    // Red 1.0 lands in the low byte as 0xFF and green 0.5 in the next byte as 0x7F, with blue 0
    // above them. Alpha gets its own item.
    EXPECT_EQ(colour->GetValue().ToUInt(), 0x00007FFFu);
    EXPECT_EQ(Node(L"Node Mesh Alpha")->GetValue().ToFloat(), 0.25f);
    // The colour item's bag names the chain element, so an edit of the colour carries which
    // element it belongs to.
    EXPECT_EQ(colour->GetBag()->Get(L"ChainElementID").ToInt(), element.GetID());
    const twGridItem* elements = Child(*nodeBar.Grid().GetProperty(0), L"Chain elements.");
    ASSERT_NE(elements, nullptr);
    // The list of chain elements starts collapsed.
    EXPECT_EQ(elements->GetExpanded(), std::optional<bool>(false));
    EXPECT_NE(Child(*elements, L"Remove Mesh 0"), nullptr);
}

TEST_F(PropertyBarsTest, SafetyDistancesAreIndexedAndAnEditIsDispatchedWithItsIndex) {
    const vnOperationID operation = AddOperation();
    static vnToolID toolOfNode;
    toolOfNode = Library().GetOperationTool(operation);
    Library().EnableToolCollisionCheck(toolOfNode, {2.5f, 4.0f});
    const vnNodeID node = Library().AddKinematicNode(
        Make<vnKinematicToolNode>(L"spindle", [](vnKinematicToolNode& n) { n.tool = toolOfNode; }));
    nodeBar.SetupProperties(node);

    const twGridItem* collision = Child(*nodeBar.Grid().GetProperty(0), L"Tool Collision");
    ASSERT_NE(collision, nullptr);
    const twGridItem* distances = Child(*collision, L"Safety distances.");
    ASSERT_NE(distances, nullptr);
    // Each distance has a value item and a remove item, both carrying its index; "Add new" carries
    // -1.
    EXPECT_THAT(Labels(*distances), ElementsAre("dist 0", "remove 0", "dist 1", "remove 1", "Add new"));
    std::vector<int> indices;
    for (std::size_t i = 0; i < distances->GetSubItemsCount(); ++i)
        indices.push_back(distances->GetSubItem(i)->GetBag()->Get(L"Safety Distance Index").ToInt());
    EXPECT_THAT(indices, ElementsAre(0, 0, 1, 1, -1));

    // Zero and negative values go to the dispatcher, which decides.
    for (const float value : {0.0f, -3.0f}) {
        dispatched.clear();
        // Each value is a single dispatch keyed "Set Safety Distance", with the value also placed
        // in the bag.
        nodeBar.ChangePropertyValue(Child(*distances, L"Add new"), value);
        ASSERT_EQ(dispatched.size(), 1u);
        EXPECT_EQ(dispatched[0].key, misc::twstring(L"Set Safety Distance"));
        EXPECT_EQ(dispatched[0].bag.Get(L"Set Safety Distance").ToFloat(), value);
        EXPECT_EQ(dispatched[0].bag.Get(L"Safety Distance Index").ToInt(), -1);
    }
}

TEST_F(PropertyBarsTest, OriginShowsAngleAndAxisOfTheRotation) {
    const vnProcessID process = AddProcess(L"part");
    static vnProcessID processOfNode;
    processOfNode = process;
    const vnNodeID node = Library().AddKinematicNode(
        Make<vnKinematicProcessNode>(L"table", [](vnKinematicProcessNode& n) { n.process = processOfNode; }));
    struct Case {
        const char* name;
        Quaternion rotation;
        float angle;
    };
    // cos 45°, the scalar and axis part of a 90 degree turn.
    const float h = static_cast<float>(std::numbers::sqrt2 / 2);
    // The angle shown is twice the arc cosine of the scalar part: 2·acos(1) = 0, 2·acos(√2/2) = 90
    // and 2·acos(-1) = 360. The axis shows as z in each case, including the identity, from which
    // no axis follows.
    const Case cases[] = {
        {"identity", {1, 0, 0, 0}, 0.0f},
        {"90 about z", {h, 0, 0, h}, 90.0f},
        {"minus one", {-1, 0, 0, 0}, 360.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vnOrigin origin;
        origin.rotation = c.rotation;
        // The origin is set at synchronous position 0, which is where the unset time shows.
        Library().SetWorkpieceOrigin(process, vnSynchronousPosition(0.0f), origin);
        doc->m_currentIndex.time = -1.0f; // unset: shown at 0
        nodeBar.SetupProperties(node);
        EXPECT_NEAR(Node(L"Origin Angle")->GetValue().ToFloat(), c.angle, 1e-3);
        EXPECT_FLOAT_EQ(Node(L"Origin Axis Z")->GetValue().ToFloat(), 1.0f);
        EXPECT_EQ(Node(L"Origin Position")->GetValue().ToText(), misc::twstring(L"0.00"));
        // The position displays the time and cannot be changed here.
        EXPECT_FALSE(Node(L"Origin Position")->IsEditable());
    }
}

TEST_F(PropertyBarsTest, NodeCommandsGatherTheirSiblingsAndResetThemselves) {
    nodeBar.SetupProperties(vnNodeID(-1));
    // Text items of the form pass straight on: their value is no Boolean.
    nodeBar.ChangePropertyValue(Node(L"Node Name"), L"new");
    nodeBar.ChangePropertyValue(Node(L"Node Type"), L"NT_NONE");
    ASSERT_EQ(dispatched.size(), 2u);
    EXPECT_EQ(dispatched[0].value, twVariant(L"new"));
    EXPECT_TRUE(Messages().empty());
    dispatched.clear();

    // Add Node gathers the form's other values into its bag, including the name as changed above,
    // and then resets itself to false.
    nodeBar.ChangePropertyValue(Node(L"Add Node"), true);
    ASSERT_EQ(dispatched.size(), 1u);
    EXPECT_EQ(dispatched[0].bag.Get(L"Node Type").ToText(), misc::twstring(L"NT_NONE"));
    EXPECT_EQ(dispatched[0].bag.Get(L"Node Parent ID").ToInt(), -1);
    EXPECT_EQ(dispatched[0].bag.Get(L"Node Name").ToText(), misc::twstring(L"new"));
    EXPECT_FALSE(Node(L"Add Node")->GetValue().ToBool());

    // Clearing an action item is no command.
    dispatched.clear();
    // Setting an action item to false, as its own reset does, sends nothing.
    nodeBar.ChangePropertyValue(Node(L"Add Node"), false);
    EXPECT_TRUE(dispatched.empty());
}

TEST_F(PropertyBarsTest, AnOriginEditWaitsForSetOrigin) {
    const vnNodeID node = Library().AddKinematicNode(Make<vnKinematicFreeNode>(L"base"));
    nodeBar.SetupProperties(node);
    // A single coordinate goes out on its own, with no other origin values in the bag.
    nodeBar.ChangePropertyValue(Node(L"Origin X"), 12.5f);
    ASSERT_EQ(dispatched.size(), 1u);
    EXPECT_FALSE(dispatched[0].bag.Has(L"Origin Y"));

    dispatched.clear();
    nodeBar.ChangePropertyValue(Node(L"Set Origin"), false);
    EXPECT_TRUE(dispatched.empty());
    // Set Origin gathers every origin value into its bag: the X changed before, the default axis Z
    // = 1, and the node's ID. It then resets itself.
    nodeBar.ChangePropertyValue(Node(L"Set Origin"), true);
    ASSERT_EQ(dispatched.size(), 1u);
    EXPECT_EQ(dispatched[0].bag.Get(L"Origin X").ToFloat(), 12.5f);
    EXPECT_EQ(dispatched[0].bag.Get(L"Origin Axis Z").ToFloat(), 1.0f);
    EXPECT_EQ(dispatched[0].bag.Get(L"nodeID").ToInt(), node.GetID());
    EXPECT_FALSE(Node(L"Set Origin")->GetValue().ToBool());
}

TEST_F(PropertyBarsTest, ANewProcessIdShowsThatProcesssOperationAtOnce) {
    const vnProcessID first = AddProcess(L"one");
    const vnProcessID second = AddProcess(L"two");
    static vnProcessID processOfNode;
    processOfNode = first;
    const vnNodeID node = Library().AddKinematicNode(
        Make<vnKinematicProcessNode>(L"table", [](vnKinematicProcessNode& n) { n.process = processOfNode; }));
    nodeBar.SetupProperties(node);
    // The operation ID is updated in the grid before the dispatch returns, and only one dispatch
    // is made, for the process ID.
    nodeBar.ChangePropertyValue(Node(L"Node Process ID"), second.GetID());
    EXPECT_EQ(Node(L"Node Operation ID")->GetValue().ToInt(), Library().GetProcessOperation(second).GetID());
    ASSERT_EQ(dispatched.size(), 1u);
    EXPECT_EQ(dispatched[0].key, misc::twstring(L"Node Process ID"));
}

// ---- Simulation properties ----

TEST_F(PropertyBarsTest, NothingSelectedShowsTheSixSettingsGroups) {
    SimulationIndex index;
    // A default index selects nothing, so only the settings groups appear.
    simulationBar.SetupProperties(index);
    EXPECT_THAT(TopLabels(simulationBar.Grid()),
                ElementsAre("Simulation Properties", "3D View", "Measurement", "Deviation Settings",
                            "System Information", "Selected Points. (Ctrl-DblClick)"));
    EXPECT_EQ(Sim(L"Rapid moves")->GetValue().ToText(), misc::twstring(L"cut"));
    EXPECT_EQ(Sim(L"Holder")->GetValue().ToText(), misc::twstring(L"disabled"));
    EXPECT_EQ(Sim(L"Holder")->GetOptions().size(), 3u);
    // The third group, Measurement, starts collapsed.
    EXPECT_EQ(simulationBar.Grid().GetProperty(2)->GetExpanded(), std::optional<bool>(false));
}

TEST_F(PropertyBarsTest, PositionAndOperationGroupsOnlyAtAPositionsExactTime) {
    const vnProcessID process = AddProcess(L"bracket");
    const vnOperationID operation = AddOperation(6);
    Library().SetSynchronousPosition(vnSynchronousPosition(0.0f), true);
    const auto* positions = Library().GetSynchronousPositions();
    ASSERT_FALSE(positions->empty());
    const float at = positions->front().GetPosition();

    SimulationIndex index;
    index.process = process;
    index.time = at + 0.5f;
    simulationBar.SetupProperties(index);
    EXPECT_EQ(TopLabels(simulationBar.Grid()).size(), 7u); // settings and the process, nothing at that time

    index.time = at;
    // At the exact time, the process, the position and then the position's operations follow the
    // first settings group.
    simulationBar.SetupProperties(index);
    const auto labels = TopLabels(simulationBar.Grid());
    EXPECT_EQ(labels[1], "bracket");
    EXPECT_THAT(labels[2], ::testing::StartsWith("Position "));
    const auto operations = positions->front().GetOperationIDs();
    // The operation heading is checked only when the library placed this operation first at the
    // position.
    if (!operations.empty() && operations.front() == operation) {
        EXPECT_EQ(labels[3],
                  "Operation " + std::to_string(operation.GetID()) + " Milling  Mill dia: 6.00 [mm] ");
    }
}

// Written out from the Parts' tables, not from the code: every item that shows a setting or a
// command of the simulation grid, with its label, key (none: no item bag) and help text, byte for byte,
// and the sub-groups of each group in order.
TEST_F(PropertyBarsTest, SettingsAndCommandsShowThePartsLabelsKeysAndHelpTexts) {
    struct Shown {
        std::string label;
        const char* key;
        std::string help;
    };
    // Each group entry gives its top-level index, an optional sub-group label, its value items in
    // order and the labels of its sub-groups in order.
    struct Group {
        std::size_t top;
        const char* sub; // null: the top-level group itself
        std::vector<Shown> items;
        std::vector<std::string> subGroups;
    };
    const Group groups[] = {
        {0,
         nullptr,
         {
             {"Animate", "Animate",
              "Animate Workpiece removal during simulation, update 3d workpiece display during simulation."},
             {"Update Rate", "Update Rate", "Update rate in [mm] move length."},
             {"Persistence", "Persistence",
              "Switch the synchronous position serialising on (true) or off (false)."},
             {"Add Chunk Process", "Add Chunk Process", "Add a empty process to recieve a chunk."},
             {"Remove unfixed", "RemoveUnfixedChunks",
              "Removes all material, which is NOT FIXED to a clamp. Switch on (true) or off (false)."},
             {"Remove fixed", "RemoveFixedChunks",
              "Removes all material, which is FIXED to a clamp. Switch on (true) or off (false)."},
         },
         {"Simulation mode", "Tool Colors"}},
        {0,
         "Simulation mode",
         {
             {"Rapid moves", "Rapid moves",
              "Determine if the tool edge should be checked against collision during rapid moves, or the "
              "material should just be removed or the rapid moves should be ignored."},
             {"Non cutting edge", "Non cutting edge",
              "Determine if the non cutting edge of the tool should be checked against collision, or the "
              "material should just be removed or the rapid moves should be ignored."},
             {"Arbor", "Arbor",
              "Determine if the arbor should be checked against collision, or the material should just be "
              "removed or the rapid moves should be ignored."},
             {"Holder", "Holder",
              "Determine if the tool edge should be checked against collision, or the material should just "
              "be removed or the rapid moves should be ignored."},
         },
         {}},
        {0,
         "Tool Colors",
         {
             {"Tool Edge Color", "Tool Edge Color", "Base color to use for the tool edge."},
             {"Tool NCEdge Color", "Tool NCEdge Color", "Base color to use for the tool non cutting edge."},
             {"Tool Arbor Color", "Tool Arbor Color", "Base color to use for the tool arbor."},
             {"Tool Holder Color", "Tool Holder Color", "Base color to use for the tool holder."},
             {"Tool Alpha", "Tool Alpha", "Alpha or transparency value 0-1 for the complete tool."},
         },
         {}},
        {1,
         nullptr,
         {
             {"Data model", "Data model", "Defines what data model should be used during removal simulation"},
             {"Accuracy", "Accuracy", "Relative accuracy to use for the workpiece precision."},
             {"Precision", "Precision", "Precision in [mm]"},
             {"Export mesh error", "ExportMeshError", "Reduction error of the exported mesh [mm]"},
             {"Transform X", "TransformX", "Offset of the workpiece in X direction in [mm]"},
             {"Transform Y", "TransformY", "Offset of the workpiece in Y direction in [mm]"},
             {"Transform Z", "TransformZ", "Offset of the workpiece in Z direction in [mm]"},
             {"Delete Process", "Remove Process", "Remove this process from simulation!"},
             {"Show Stock", "Show Workpiece", "Show (true) or hide (false) the workpiece"},
             {"Show Targetshape", "Show Targetshape", "Show (true) or hide (false) the targetshape"},
             {"Reset Workpiece", "Reset Workpiece",
              "Reset the workpiece data to initial state. Removes all temporarily calculated data."},
             {"Draw mode", "Draw mode",
              "Defines how the surface on the workpiece should be colorized. Use the renderer to display the "
              "wire mode."},
             {"Use Renderer", "Use Renderer",
              "Draw() use (true) the Vornal inner indexed abstract renderer for the stock instead of the "
              "verifier out."},
         },
         {"Workpiece Origin", "Workpiece Colors", "Stock Edge Lines", "Fixture Points"}},
        {1,
         "Workpiece Colors",
         {
             {"Stock Color", "Stock Color",
              "Base color to use for the workpiece parts which are not modified."},
             {"Stock Alpha", "Stock Alpha", "Alpha or transparency value 0-1"},
             {"Target Color", "Target Color", "Base color to use for the target mesh."},
             {"Target Alpha", "Target Alpha", "Alpha or transparency value 0-1"},
         },
         {}},
        {1,
         "Stock Edge Lines",
         {
             {"Show Stock Edge", "StockEdges Show",
              "Show (true) or hide (false) the stock grid box. Only visible if 'Use Renderer' is set to "
              "true!"},
             {"Position in list", "StockEdges Position in list",
              "Position (contour) in contour list to display. -1 for all contours."},
             {"Position in contour", "StockEdges Position in contour",
              "Position (index of element) in contour to display. -1 for all elements in the contour."},
             {"Max Radius", "StockEdges Max Radius", "Max Radius"},
             {"Threshold", "StockEdges Threshold",
              "Threshold is a maximum allowed chordal deviation (accuracy) between input and the result. A "
              "negative value will retrive the contour in raw mode."},
             {"Dump Contour", "StockEdges Dump Contour",
              "Dump the actual edge contour to the output window."},
         },
         {}},
        {2,
         nullptr,
         {
             {"Time", "SynchronousPosition Time", "The time or key of this synchronous position."},
             {"User Position", "SynchronousPosition UserDefined",
              "Synchronous positions are automatic generated or user defined and fixed."},
             {"Save Position", "SynchronousPosition Save",
              "Save (true) or don't save (false) the synchronous position to disk for the rollback "
              "facility."},
             {"Chunk Detection", "SynchronousPosition ChunkDetection",
              "Enable (true) or disable (false) the chunk detection from this synchronous position to the "
              "next position."},
         },
         {}},
        {3,
         nullptr,
         {
             {"Channel", "Operation Channel", "Current channel of the operation"},
             {"Operation Color", "Operation Color", "Color assoziated to the operation."},
             {"Start Time", "Operation Start Time", "Start time of the selected operation."},
             {"End Time", "Operation End Time", "End time of the selected operation."},
             {"Dump Operation", "Dump Operation", "Dump the operation data to the output window."},
             {"Remove Operation", "Remove Operation",
              "Remove the selected operation. Removes all temporarily calculated data belonging to that "
              "operation."},
         },
         {}},
        {4,
         nullptr,
         {
             {"Show Tool", "Show Tool", "Show (true) or hide (false) the tool"},
             {"Show Toolpath", "Show Toolpath", "Show (true) or hide (false) the tool path lines"},
             {"Show Active Toolpath", "Show Active Toolpath",
              "Show (true) only the active toolpath or (false) all tool path lines"},
             {"Show Selected Toolpath", "Show Selected Toolpath",
              "Show (true) only the selected toolpath or (false) all tool path lines"},
             {"Show Coordinates", "Show Coordinates", "Show (true) or hide (false) the coordinates cross"},
             {"Use Ortho projection", "Use Ortho projection",
              "Use Orthogonal projection (true) or perspective projection (false)."},
             {"Show Tool BBox", "Show Tool BB",
              "Show (true) or hide (false) the last tool operation bounding box."},
             {"Show Stock BBox", "Show Stock BB",
              "Show (true) or hide (false) the last stock operation bounding box."},
             {"Background color", "Background color", "Color of the view background."},
         },
         {}},
        {5,
         nullptr,
         {
             {"Show Measurementbox", "Show Measurementbox",
              "Show (true) or hide (false) the measurement box"},
             {"Show constrain contour", "Show constrain contour",
              "Show (true) or hide (false) the constrain contour"},
             {"Show intersection contour", "Show intersection contour",
              "Show (true) or hide (false) the intersection contour"},
             {"Position in list", "Position in list",
              "Position (contour) in contour list to display. -1 for all closed contours."},
             {"Position in contour", "Position in contour",
              "Position (index of element) in contour to display. -1 for all elements in the contour."},
             {"Max Radius", "Max Radius", "Max Radius"},
             {"Threshold", "Threshold",
              "Threshold is a maximum allowed chordal deviation (accuracy) between input and the result."},
             {"Dump Contour", "StockArea Dump Contour",
              "Dump the actual measurement contour(s) to the output window."},
         },
         {}},
        {6,
         nullptr,
         {
             {"Number of gradients", "Number of gradients",
              "Number of gradients should be odd and more than 3."},
             {"Max Deviation", "Max Deviation", "Maximum value for the deviation gradient."},
             {"Max Color end", "Max Color end",
              "Color to use for the maximum value of the deviation gradient."},
             {"Max Color begin", "Max Color begin",
              "Color to use for the maximum value of the deviation gradient."},
             {"Center Deviation", "Center Deviation", "Center value for the deviation gradient."},
             {"Center Color", "Center Color", "Color to use for the center value of the deviation gradient."},
             {"Min Color end", "Min Color end",
              "Color to use for  the minimum value of the deviation gradient."},
             {"Min Color begin", "Min Color begin",
              "Color to use for the maximum value of the deviation gradient."},
             {"Min Deviation", "Min Deviation", "Minimum value for the deviation gradient."},
         },
         {}},
        {7,
         nullptr,
         {
             {"Builddate", nullptr, "Date of application build."},
             {"Version", nullptr, "Revision of the actaul build."},
             {"Buildpath", nullptr, "Path used for this build."},
             {"WPO", nullptr, "Whole program optimization used?"},
             {"WChar type", nullptr, "Which WChar type is used."},
             {"Configuration", nullptr, "Which is the build configuration"},
             {"Plattform", nullptr, "Which plattform is targeted."},
             {"Memory usage", nullptr, "Actual used simulation memory in MB."},
         },
         {}},
    };

    const vnProcessID process = AddProcess(L"part");
    AddOperation(6);
    Library().SetSynchronousPosition(vnSynchronousPosition(0.0f), true);
    SimulationIndex index;
    index.process = process;
    index.time = Library().GetSynchronousPositions()->front().GetPosition();
    simulationBar.SetupProperties(index);
    // With a process and a position holding an operation there are nine top-level groups: the
    // first settings group, then process, position and operation, then the other settings groups.
    // The table checks indices 0 to 7.
    ASSERT_EQ(simulationBar.Grid().GetPropertyCount(), 9u) << "no operation at the synchronous position";

    for (const Group& group : groups) {
        const twGridItem* shown = simulationBar.Grid().GetProperty(group.top);
        if (group.sub)
            shown = Child(*shown, misc::twstring(misc::FromUtf8(group.sub)).c_str());
        ASSERT_NE(shown, nullptr) << group.sub;
        SCOPED_TRACE(misc::ToUtf8(shown->GetLabel()));
        std::vector<std::string> subGroups;
        std::size_t item = 0;
        for (std::size_t i = 0; i < shown->GetSubItemsCount(); ++i) {
            const twGridItem& child = *shown->GetSubItem(i);
            // Sub-groups are collected separately and compared as a list; only value items are
            // matched against the table, in order.
            if (child.GetKind() == twGridItem::Kind::Group) {
                subGroups.push_back(misc::ToUtf8(child.GetLabel()));
                continue;
            }
            ASSERT_LT(item, group.items.size()) << misc::ToUtf8(child.GetLabel());
            const Shown& expected = group.items[item++];
            EXPECT_EQ(misc::ToUtf8(child.GetLabel()), expected.label);
            // An item without a key compares as an empty string.
            EXPECT_EQ(misc::ToUtf8(KeyOf(child)), expected.key ? expected.key : "") << expected.label;
            // An item has a bag exactly when the table gives it a key; in this table, only the
            // system information items have none.
            EXPECT_EQ(child.GetBag() != nullptr, expected.key != nullptr) << expected.label;
            EXPECT_EQ(misc::ToUtf8(child.GetDescription()), expected.help) << expected.label;
        }
        // Both counts must match, so an extra or missing item fails the test.
        EXPECT_EQ(item, group.items.size());
        EXPECT_EQ(subGroups, group.subGroups);
    }
}

TEST_F(PropertyBarsTest, PickedPointsBecomeFixtureChoices) {
    const vnProcessID process = AddProcess(L"part");
    PickedPointInfo first;
    first.position = {1, 2, 3};
    PickedPointInfo second;
    second.position = {4.5f, 0, -1};
    PickedPointInfo third;
    third.position = {7, 8, 9};
    // The three picked points become the fixture choices, each written as its index and its
    // position with two decimals.
    doc->m_pickedPoints = {first, second, third};
    SimulationIndex index;
    index.process = process;
    simulationBar.SetupProperties(index);

    twGridItem* selected = Sim(L"Select Fixture");
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(selected->GetValue().ToText(), misc::twstring(L"0 (1.00/2.00/3.00)"));
    EXPECT_EQ(selected->GetOptions().at(1), misc::twstring(L"1 (4.50/0.00/-1.00)"));
    // After the third option is chosen, Add Fixture sends selection index 2 together with the
    // process ID.
    selected->SetValue(selected->GetOptions().at(2));
    simulationBar.ChangePropertyValue(Sim(L"Add Fixture"), true);
    ASSERT_EQ(dispatched.size(), 1u);
    EXPECT_EQ(dispatched[0].bag.Get(L"Add Fixture selection").ToInt(), 2);
    EXPECT_EQ(dispatched[0].bag.Get(L"prID").ToInt(), process.GetID());
}

TEST_F(PropertyBarsTest, ToolPathChoicesExcludeEachOther) {
    simulationBar.SetupProperties(SimulationIndex());
    Sim(L"Show Selected Toolpath")->SetValue(true);
    // Turning one toolpath choice on turns the other off in the grid; both directions are checked.
    simulationBar.ChangePropertyValue(Sim(L"Show Active Toolpath"), true);
    EXPECT_FALSE(Sim(L"Show Selected Toolpath")->GetValue().ToBool());
    simulationBar.ChangePropertyValue(Sim(L"Show Selected Toolpath"), true);
    EXPECT_FALSE(Sim(L"Show Active Toolpath")->GetValue().ToBool());
}

// Commands that only show or set something stand back up once handled; the others wait for the
// grid that their dispatch builds anew.
TEST_F(PropertyBarsTest, OriginsAndDumpsStandBackAfterTheirEdit) {
    const vnProcessID process = AddProcess(L"part");
    AddOperation();
    Library().SetSynchronousPosition(vnSynchronousPosition(0.0f), true);
    SimulationIndex index;
    index.process = process;
    index.time = Library().GetSynchronousPositions()->front().GetPosition();
    simulationBar.SetupProperties(index);
    // standsBack means the item is false again after the call. Only commands that show or set
    // something reset themselves. The others stay true until their dispatch rebuilds the grid,
    // which the recorder here does not do.
    for (const auto& [key, standsBack] :
         {std::pair{L"Set Origin", true}, std::pair{L"Dump Operation", true},
          std::pair{L"StockArea Dump Contour", true}, std::pair{L"StockEdges Dump Contour", true},
          std::pair{L"Add Chunk Process", false}, std::pair{L"Remove Operation", false}}) {
        SCOPED_TRACE(misc::ToUtf8(key));
        twGridItem* item = Sim(key);
        ASSERT_NE(item, nullptr);
        simulationBar.ChangePropertyValue(item, true);
        EXPECT_EQ(item->GetValue().ToBool(), !standsBack);
    }
    // All six commands are dispatched, whether they reset themselves or not.
    EXPECT_EQ(dispatched.size(), 6u);
}

// What the dispatcher stored in the process's settings shows after the edit.
TEST_F(PropertyBarsTest, AProcessEditRefreshesPrecisionAndDeviation) {
    const vnProcessID process = AddProcess(L"part");
    SimulationIndex index;
    index.process = process;
    simulationBar.SetupProperties(index);
    // Stores each edit in the process's settings, as the document's dispatcher would, so the
    // grid's refresh sees it.
    onDispatch = [&](const misc::twstring& key) {
        doc->m_processSettings.Get(process).Set(key, dispatched.back().value);
    };
    struct Case {
        const wchar_t* key;
        const wchar_t* value;
        bool precisionEditable;
        bool deviationExpanded;
    };
    // Precision is editable and enabled only while Accuracy is Custom. The deviation group is
    // expanded only while Draw mode is Deviation. Each row changes one setting and keeps the other
    // from the row before. Custom then Deviation gives editable and expanded; Low then keeps the
    // group expanded but locks precision.
    const Case cases[] = {
        {L"Accuracy", L"Custom", true, false},
        {L"Draw mode", L"Deviation", true, true},
        {L"Accuracy", L"Low", false, true},
        {L"Draw mode", L"Operation", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(misc::ToUtf8(c.value));
        simulationBar.ChangePropertyValue(Sim(c.key), c.value);
        EXPECT_EQ(Sim(L"Precision")->IsEditable(), c.precisionEditable);
        EXPECT_EQ(Sim(L"Precision")->IsEnabled(), c.precisionEditable);
        EXPECT_EQ(Sim(L"Deviation Settings")->GetExpanded(), std::optional<bool>(c.deviationExpanded));
    }
}

// Edits handed to the document on the real library, one after the other: one refused (a value the
// library would refuse is refused first, naming the setting, with a warning that offers no quitting)
// leaves the grid showing what is in force (the process's workpiece settings as the library has
// them, with Precision editable exactly while the accuracy in force is "Custom", also in a grid
// built anew; a document setting as it was, so that later settings are taken again), and one the
// library takes in its own way shows what it took.
TEST_F(PropertyBarsTest, AfterAnEditTheGridShowsTheValuesInForce) {
    // Here edits go to the document's own handler, so refusals and the library's values are real.
    simulationBar.SetDispatch([this](const misc::twstring& key, twVariant value, Properties* bag) {
        doc->OnPropertyChanged(key, std::move(value), bag);
    });
    // The example file is found relative to the working directory.
    const std::string example =
        (std::filesystem::absolute("../../../examples") / "milling_cube.nc").lexically_normal().string();
    ASSERT_TRUE(doc->OnOpenDocument(misc::FromUtf8(example)));
    SimulationIndex index = doc->GetCurrentIndex();
    index.time = 0.0f;
    simulationBar.SetupProperties(index);
    // Precision starts locked, because the imported accuracy is not Custom.
    EXPECT_FALSE(Sim(L"Precision")->IsEnabled());
    std::vector<vnOperationID> operations;
    Library().GetOperationIDs(operations);
    Properties process;
    process.Set(L"prID", index.process.GetID());
    Properties operation;
    operation.Set(L"opID", operations.at(0).GetID());
    struct Case {
        const wchar_t* key;
        const Properties* filter;
        twVariant typed;
        twVariant shown;
        bool refused;
    };
    // typed is the edit, shown is what the grid holds after it, and refused is whether a warning
    // came. Precision -3 is refused and 1.0 stays. 3e38 for Max Deviation is refused and 0.2
    // stays. 3 gradients are refused after 9 was taken. A start time of -5 is not refused but
    // shows as 0, the time the library took.
    const Case cases[] = {
        {L"Accuracy", &process, twVariant(L"Custom"), twVariant(L"Custom"), false},
        {L"Precision", &process, twVariant(-3.0f), twVariant(1.0f), true},
        {L"Precision", &process, twVariant(0.5f), twVariant(0.5f), false},
        {L"Max Deviation", nullptr, twVariant(3e38f), twVariant(0.2f), true},
        {L"Number of gradients", nullptr, twVariant(9), twVariant(9), false},
        {L"Number of gradients", nullptr, twVariant(3), twVariant(9), true},
        {L"Operation Start Time", &operation, twVariant(-5.0f), twVariant(0.0f), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(misc::ToUtf8(c.key) + " " + misc::ToUtf8(c.typed.ToText()));
        const std::size_t shownBefore = Messages().size();
        twGridItem* item = Sim(c.key, c.filter);
        ASSERT_NE(item, nullptr);

        simulationBar.ChangePropertyValue(item, c.typed);

        ASSERT_EQ(Messages().size() - shownBefore, c.refused ? 1u : 0u);
        if (c.refused) {
            // The warning starts by naming the setting's key in quotes.
            EXPECT_EQ(Messages().back().rfind("The setting \"" + misc::ToUtf8(c.key) + "\" takes ", 0), 0u)
                << Messages().back();
        }
        EXPECT_TRUE(Sim(c.key, c.filter)->GetValue() == c.shown)
            << misc::ToUtf8(Sim(c.key, c.filter)->GetValue().ToText());
        // Accuracy stays Custom and Precision stays open throughout, refusals included.
        EXPECT_EQ(misc::ToUtf8(Sim(L"Accuracy")->GetValue().ToText()), "Custom");
        EXPECT_TRUE(Sim(L"Precision")->IsEditable());
        EXPECT_TRUE(Sim(L"Precision")->IsEnabled());
    }
    // The library holds the last precision it took, and the document holds the last deviation it
    // took.
    const vnWorkpieceSettings inForce =
        Library().GetWorkpieceSettings(index.process, Library().GetWorkpieceID(index.process));
    EXPECT_EQ(inForce.precision, 0.5f);
    EXPECT_EQ(doc->m_settings.Get(L"Max Deviation").ToFloat(), 0.2f);

    // A grid built anew (after Play, say) shows the same.
    simulationBar.SetupProperties(index);
    EXPECT_EQ(Sim(L"Precision")->GetValue().ToFloat(), 0.5f);
    EXPECT_TRUE(Sim(L"Precision")->IsEditable());
    EXPECT_TRUE(Sim(L"Precision")->IsEnabled());
}

// A start time at which the operation's moves would not keep their lengths on the library's time
// axis is the grid's warning naming the row and the library's reason, never the box that offers to
// quit; the row and the end time show the operation where it was. Set to end ends in the
// operation's last move.
TEST_F(PropertyBarsTest, AStartTimeTheLibraryRefusesIsTheRowsWarningAndKeepsTheOperationWhole) {
    simulationBar.SetDispatch([this](const misc::twstring& key, twVariant value, Properties* bag) {
        doc->OnPropertyChanged(key, std::move(value), bag);
    });
    const std::string example =
        (std::filesystem::absolute("../../../examples") / "milling_cube.nc").lexically_normal().string();
    ASSERT_TRUE(doc->OnOpenDocument(misc::FromUtf8(example)));
    std::vector<vnOperationID> operations;
    Library().GetOperationIDs(operations);
    // The example has two operations; the second one is edited.
    ASSERT_EQ(operations.size(), 2u);
    const vnOperationID second = operations[1];
    const float imported = Library().GetOperationStartTime(second);
    const float duration = Library().GetOperationDuration(second);
    // "Position 580.61": the first operation's end and the second's start.
    SimulationIndex index = doc->GetCurrentIndex();
    index.time = imported;
    simulationBar.SetupProperties(index);
    Properties filter;
    filter.Set(L"opID", second.GetID());

    struct Case {
        float typed;
        float shown;
    };
    // 74.9 time units span 16 steps of the axis up to 2^26, where it steps by 4; at 1e9 it steps
    // by 64.
    const Case cases[] = {{1e9f, imported}, {6.7e7f, 6.7e7f}, {67108864.0f, 6.7e7f}, {1e5f, 1e5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const std::size_t shownBefore = Messages().size();
        ASSERT_NE(Sim(L"Operation Start Time", &filter), nullptr);

        simulationBar.ChangePropertyValue(Sim(L"Operation Start Time", &filter), c.typed);

        // A refused start shows a warning that names the row "Start Time" and gives the library's
        // reason.
        if (c.typed != c.shown) {
            ASSERT_EQ(Messages().size(), shownBefore + 1);
            EXPECT_EQ(Messages().back().rfind("The edit of \"Start Time\" was not applied: "
                                              "SetOperationStartTime: operation 1 cannot start at ",
                                              0),
                      0u)
                << Messages().back();
            EXPECT_EQ(messages->Messages().back().icon, platform::MessageIcon::Warning);
        } else {
            EXPECT_EQ(Messages().size(), shownBefore);
        }
        EXPECT_EQ(Library().GetOperationStartTime(second), c.shown);
        EXPECT_EQ(Sim(L"Operation Start Time", &filter)->GetValue().ToFloat(), c.shown);
        // The end always follows the start by the operation's duration, whether the edit was
        // refused or not.
        EXPECT_EQ(Sim(L"Operation End Time", &filter)->GetValue().ToFloat(), c.shown + duration);
    }
    // No refusal offers to quit, so the main window is never closed.
    EXPECT_EQ(host.Count("CloseMainWindow"), 0u);

    host.calls.clear();
    doc->OnSimulationSetToEnd();
    // The end lies a little before the moves' own end there.
    const float end = 1e5f + duration;
    // Set to end puts the simulation at the moved operation's new end, 1e5 plus its duration.
    EXPECT_EQ(Library().GetSimulationTime(), end);
    const std::vector<std::string> status = host.Lines("SetStatusText Simulation at ");
    ASSERT_FALSE(status.empty());
    // The status line names operation 1, move 3, at position 1 within that move.
    EXPECT_NE(status.back().find("Operation: 1 Move: 3 Pos in Move: 1.000000."), std::string::npos)
        << status.back();
}

// The dispatcher rebuilds the grid for a start time; the end time is looked up in the new grid.
TEST_F(PropertyBarsTest, EndTimeFollowsAStartTimeEditAcrossARebuild) {
    const vnOperationID operation = AddOperation();
    Library().SetSynchronousPosition(vnSynchronousPosition(0.0f), true);
    SimulationIndex index;
    index.time = 0.0f;
    bool showOperation = true;
    // Plays the dispatcher inside the bar's call: it applies the new start, moves the index to it
    // (or to 1e6 when showOperation is false), makes that time a synchronous position and rebuilds
    // the grid.
    onDispatch = [&](const misc::twstring& key) {
        if (key != L"Operation Start Time")
            return;
        doc->ApplyOperationStartTime(operation, dispatched.back().value);
        index.time = showOperation ? Library().GetOperationStartTime(operation) : 1e6f;
        Library().SetSynchronousPosition(vnSynchronousPosition(index.time), true);
        simulationBar.SetupProperties(index);
    };
    simulationBar.SetupProperties(index);
    Properties filter;
    filter.Set(L"opID", operation.GetID());
    ASSERT_NE(Sim(L"Operation Start Time", &filter), nullptr);
    simulationBar.ChangePropertyValue(Sim(L"Operation Start Time", &filter), 5.0f);
    // The end item is read from the rebuilt grid: a start of 5 plus the duration.
    const twGridItem* end = Sim(L"Operation End Time", &filter);
    ASSERT_NE(end, nullptr) << "no group for the operation at its new start";
    EXPECT_EQ(end->GetValue().ToFloat(), 5.0f + Library().GetOperationDuration(operation));
    EXPECT_TRUE(Messages().empty());

    showOperation = false;
    simulationBar.ChangePropertyValue(Sim(L"Operation Start Time", &filter), 6.0f);
    // At 1e6 the rebuilt grid has no group for the operation, so the end time cannot be found and
    // the bar says so.
    EXPECT_THAT(Messages(), ElementsAre("Operation end time is invalid."));
}

// Commands whose dispatch rebuilds or clears the grid that sent them: the changed item is gone
// when the dispatcher returns and must not be written (the sanitizer build catches a use).
TEST_F(PropertyBarsTest, ARebuildInsideTheHandlerLeavesTheOldItemsAlone) {
    const vnProcessID process = AddProcess(L"part");
    AddOperation();
    Library().SetSynchronousPosition(vnSynchronousPosition(0.0f), true);
    SimulationIndex index;
    index.process = process;
    index.time = 0.0f;
    // Each command is tried twice: with a dispatcher that rebuilds the grid and with one that
    // clears it.
    for (const wchar_t* key : {L"Remove Process", L"Add Chunk Process", L"Reset Workpiece", L"Set Origin",
                               L"StockArea Dump Contour"}) {
        SCOPED_TRACE(misc::ToUtf8(key));
        for (const bool clear : {false, true}) {
            simulationBar.SetupProperties(index);
            onDispatch = [&](const misc::twstring&) {
                if (clear)
                    simulationBar.ClearProperties();
                else
                    simulationBar.SetupProperties(index);
            };
            twGridItem* item = Sim(key);
            ASSERT_NE(item, nullptr);
            // The generation changes with every rebuild or clear, so the check proves the grid was
            // replaced during the call.
            const auto generation = simulationBar.Grid().GetGeneration();
            simulationBar.ChangePropertyValue(item, true);
            EXPECT_NE(simulationBar.Grid().GetGeneration(), generation);
            EXPECT_EQ(simulationBar.Grid().GetPropertyCount() == 0, clear);
            // After a rebuild, the new item is found and shows false; after a clear, nothing is
            // found.
            if (const twGridItem* shown = Sim(key)) {
                EXPECT_FALSE(shown->GetValue().ToBool());
            }
        }
    }
}

TEST_F(PropertyBarsTest, NodeGridRebuiltInsideItsHandler) {
    const vnNodeID node = Library().AddKinematicNode(Make<vnKinematicFreeNode>(L"base"));
    nodeBar.SetupProperties(node);
    // Set Origin rebuilds the node grid within its own dispatch, and the fresh item shows false.
    onDispatch = [&](const misc::twstring&) { nodeBar.SetupProperties(node); };
    nodeBar.ChangePropertyValue(Node(L"Set Origin"), true);
    EXPECT_FALSE(Node(L"Set Origin")->GetValue().ToBool());
    // Remove Node clears the grid within its dispatch, leaving no groups.
    onDispatch = [&](const misc::twstring&) { nodeBar.ClearProperties(); };
    nodeBar.ChangePropertyValue(Node(L"Remove Node"), true);
    EXPECT_EQ(nodeBar.Grid().GetPropertyCount(), 0u);
}

TEST_F(PropertyBarsTest, EditsInsideARunningCallAreRefused) {
    simulationBar.SetupProperties(SimulationIndex());
    nodeBar.SetupProperties(vnNodeID(-1));
    {
        // While a RunningCall is alive, edits in either bar are dropped before dispatch. Once it
        // goes out of scope, edits pass again.
        const CVornalApplicationDoc::RunningCall running(*doc);
        simulationBar.ChangePropertyValue(Sim(L"Animate"), false);
        nodeBar.ChangePropertyValue(Node(L"Add Node"), true);
    }
    EXPECT_TRUE(dispatched.empty());
    simulationBar.ChangePropertyValue(Sim(L"Animate"), false);
    EXPECT_EQ(dispatched.size(), 1u);
}

// A failure that leaves the dispatcher is the grid's warning, never passed on to the window system
// nor the box that offers to quit.
TEST_F(PropertyBarsTest, AnExceptionFromTheDispatcherIsReported) {
    const vnNodeID node = Library().AddKinematicNode(Make<vnKinematicFreeNode>(L"base"));
    nodeBar.SetupProperties(node);
    nodeBar.SetDispatch([](const misc::twstring&, twVariant, Properties*) {
        throw misc::twException(0, L"Can't normalize null vector.");
    });
    // Even an OK answer must not close the window, because this box is a warning and not the quit
    // question.
    auto ok = std::make_shared<platform::ScriptedUserMessages>(std::vector{platform::Answer::Ok});
    const platform::ScopedUserMessages scoped{ok};
    // The failed edit returns 0 and shows a warning naming the edit and the exception's message.
    EXPECT_EQ(nodeBar.ChangePropertyValue(Node(L"Set Origin"), true), 0);
    ASSERT_EQ(ok->Messages().size(), 1u);
    EXPECT_EQ(ok->Messages().front().text,
              "The edit of \"Set Origin\" was not applied: Can't normalize null vector.");
    EXPECT_EQ(ok->Messages().front().icon, platform::MessageIcon::Warning);
    EXPECT_THAT(host.calls, ::testing::Not(::testing::Contains("CloseMainWindow")));
}

TEST_F(PropertyBarsTest, WithoutADocumentNothingHappens) {
    twSimulationProperties bar;
    // Without a document the grid stays empty, and changing an item keyed Animate returns 1.
    bar.SetupProperties(SimulationIndex());
    EXPECT_EQ(bar.Grid().GetPropertyCount(), 0u);
    auto item = twGridItem::Value(L"x", true, L"");
    SetPropertyKey(*item, L"Animate");
    EXPECT_EQ(bar.OnPropertyChanged(item.get()), 1);
}

// ---- Values that only a fake library reports ----

namespace {

class FakePropertyBarsTest : public BarsFixture {};

} // namespace

TEST_F(FakePropertyBarsTest, MemoryUsageInWholeMegabytes) {
    twSimulationProperties bar;
    // The fake library reports memory in bytes, and the grid shows whole megabytes rounded down:
    // 2,500,000 bytes give 2 and 999,999 give 0.
    bar.SetDocument(document.get());
    for (const auto& [bytes, megabytes] : {std::pair{2500000, 2u}, std::pair{999999, 0u}}) {
        library.memory = bytes;
        bar.SetupProperties(SimulationIndex());
        // With nothing selected, group 4 is System Information.
        const twGridItem* info = bar.Grid().GetProperty(4);
        EXPECT_EQ(Child(*info, L"Memory usage")->GetValue().ToUInt(), megabytes);
    }
}

TEST_F(FakePropertyBarsTest, AWireOperationIsTitledEdm) {
    // Operation 7 uses tool 3, a wire tool on channel 1, has one wire move and is the only
    // operation at position 0.
    library.operations.push_back({7, 0.0f, 1.0f});
    library.operationTools[7] = 3;
    library.toolChannels[3] = 1;
    library.tools[3] =
        misc::twAutoPointer<cadcam::twTool>(new cadcam::twWireTool(0.25f, 40.0f, measures::Metric, true));
    library.moves[7].push_back(misc::twAutoPointer<vnMoveDef>(new vnMoveDefWire()));
    vnSynchronousPosition position(0.0f);
    position.SetOperationIDs({vnOperationID(7)});
    library.synchronousPositions.push_back(position);
    twSimulationProperties bar;
    bar.SetDocument(document.get());
    SimulationIndex index;
    index.time = 0.0f;
    bar.SetupProperties(index);
    // The position heading lists its operation IDs in brackets. An operation with a wire tool is
    // titled EDM, with Wire as its tool.
    EXPECT_EQ(bar.Grid().GetProperty(1)->GetLabel(),
              misc::twstring(L"Position     0.00  Operation(s)\t[7] "));
    EXPECT_EQ(bar.Grid().GetProperty(2)->GetLabel(), misc::twstring(L"Operation 7 EDM     Wire "));
}
