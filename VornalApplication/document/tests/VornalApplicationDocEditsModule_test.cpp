#include "ModuleFixture.h"

#include "document/testing/NodeNamed.h"
#include "document/twNodeProperties.h"

#include "cadcam/twMesh.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <unistd.h>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Property, node and measurement edits through the document on the real simulation library, with
// an example program opened.
class EditsOnTheModuleTest : public ModuleFixture {
protected:
    void SetUp() override {
        ModuleFixture::SetUp();
        if (!HasFatalFailure())
            OpenExample("milling_cube.nc");
    }
    void Edit(const wchar_t* key, twVariant value,
              std::initializer_list<std::pair<std::wstring_view, twVariant>> ids) {
        Properties siblings;
        for (const auto& [name, entry] : ids)
            siblings.Set(name, entry);
        doc.OnPropertyChanged(key, std::move(value), &siblings);
    }
    // The node added last.
    int LastNode() {
        std::vector<Vornal::vnNodeID> nodes;
        Library().GetKinematicNodeIDs(nodes);
        return nodes.empty() ? -1 : nodes.back().GetID();
    }
    int AddNode(const wchar_t* type, const wchar_t* name, int parent = -1) {
        Edit(L"Add Node", true,
             {{L"nodeID", -1}, {L"Node Type", type}, {L"Node Parent ID", parent}, {L"Node Name", name}});
        return LastNode();
    }
    // The node of that name.
    int NodeNamed(const wchar_t* name) {
        const int node = ::NodeNamed(Library(), name);
        EXPECT_NE(node, -1) << "no node " << misc::ToUtf8(name);
        return node;
    }
    // What the node grid shows in the node's row of the key, built anew from the library.
    twVariant Shows(int node, const wchar_t* key) {
        twNodeProperties grid;
        grid.SetDocument(&doc);
        grid.SetupProperties(Vornal::vnNodeID(node));
        const twGridItem* item = grid.Grid().FindProperty(key);
        return item != nullptr ? item->GetValue() : twVariant();
    }
};

} // namespace

TEST_F(EditsOnTheModuleTest, SettingsProcessesAndOperations) {
    doc.OnPropertyChanged(L"Update Rate", 40.0f, nullptr);
    doc.OnPropertyChanged(L"Arbor", L"check collision", nullptr);
    EXPECT_FLOAT_EQ(doc.m_settings.Get(L"Update Rate").ToFloat(), 40.0f);

    doc.SetSimulationTime(doc.GetSimulationEndTime());
    ASSERT_GT(Library().GetSimulationTime(), 0.0f);
    Edit(L"TransformY", 5.0f, {{L"prID", 0}});
    // The workpiece was rebuilt at the new offset and the time went back to 0.
    EXPECT_EQ(Library().GetSimulationTime(), 0.0f);
    EXPECT_FLOAT_EQ(
        Library().GetWorkpieceSettings(Vornal::vnProcessID(0), Vornal::vnWorkpieceID(0)).transform.y, 5.0f);
    EXPECT_FLOAT_EQ(doc.m_processSettings.Get(Vornal::vnProcessID(0)).Get(L"TransformY").ToFloat(), 5.0f);

    Edit(L"Set Origin", true,
         {{L"prID", 0},
          {L"synPos", 0.0f},
          {L"Origin X", 1.0f},
          {L"Origin Y", 2.0f},
          {L"Origin Z", 3.0f},
          {L"Origin Angle", 0.0f},
          {L"Origin Axis X", 0.0f},
          {L"Origin Axis Y", 0.0f},
          {L"Origin Axis Z", 4.0f}});
    EXPECT_EQ(Library().GetWorkpieceOrigin(Vornal::vnProcessID(0), 0.0f).position,
              cadcam::twTPoint3d<float>(1, 2, 3));

    const Vornal::vnOperationID first = operations.front();
    Edit(L"Operation Start Time", 7.5f, {{L"opID", first.GetID()}});
    EXPECT_EQ(Library().GetOperationStartTime(first), 7.5f);
    EXPECT_EQ(doc.GetCurrentIndex().time, 7.5f + Library().GetOperationDuration(first));
    Edit(L"Remove Operation", true, {{L"opID", first.GetID()}});
    EXPECT_FALSE(Library().OperationExists(first));

    Edit(L"Remove Process", true, {{L"prID", 0}});
    std::vector<Vornal::vnProcessID> left;
    Library().GetProcessIDs(left);
    EXPECT_THAT(left, IsEmpty());
}

TEST_F(EditsOnTheModuleTest, NodesOfAMachine) {
    const int tool = AddNode(L"NT_TOOL", L"spindle");
    ASSERT_GE(tool, 0);
    EXPECT_EQ(doc.GetCurrentIndex().node.GetID(), tool);
    const Vornal::vnToolID toolID = Library().GetOperationTool(operations.front());
    Edit(L"Node Tool ID", toolID.GetID(), {{L"nodeID", tool}});
    Edit(L"Set Safety Distance", true,
         {{L"nodeID", tool}, {L"Safety Distance Index", -1}, {L"Set Safety Distance", 2.0f}});
    Edit(L"Set Safety Distance", true,
         {{L"nodeID", tool}, {L"Safety Distance Index", 4}, {L"Set Safety Distance", 3.0f}});
    std::vector<float> distances;
    Library().GetToolSafetyDistances(toolID, distances);
    EXPECT_THAT(distances, ElementsAre(2.0f));
    Edit(L"Collision Check", true, {{L"nodeID", tool}, {L"Collision Check", true}});
    Edit(L"Collision Add To Scene", true, {{L"nodeID", tool}, {L"Collision Add To Scene", true}});
    EXPECT_TRUE(Library().IsToolCollisionChecked(toolID));
    EXPECT_TRUE(Library().IsToolInCollisionScene(toolID));

    const int chainNode = AddNode(L"NT_MESHCHAIN", L"table", tool);
    Edit(L"Node Add Mesh", true, {{L"nodeID", chainNode}});
    const auto& node = dynamic_cast<const Vornal::vnKinematicMeshChainNode&>(
        *Library().GetKinematicNode(Vornal::vnNodeID(chainNode)));
    EXPECT_EQ(node.GetName(), L"bracket");
    std::vector<Vornal::vnChainElementID> elements;
    Library().GetChainElementIDs(node.meshChain, elements);
    ASSERT_EQ(elements.size(), 1u);
    Edit(L"Node Mesh Color", 0x00FF0000u, {{L"nodeID", chainNode}, {L"ChainElementID", elements[0].GetID()}});
    Edit(L"Node Scale Mesh", 2.0f, {{L"nodeID", chainNode}, {L"ChainElementID", elements[0].GetID()}});
    std::vector<Vornal::vnChainElementID> scaled;
    Library().GetChainElementIDs(node.meshChain, scaled);
    ASSERT_EQ(scaled.size(), 1u);
    EXPECT_NE(scaled[0].GetID(), elements[0].GetID());
    EXPECT_EQ(Library().GetChainElementColor(node.meshChain, scaled[0]).blue, 1.0f);
    const misc::twAutoPointer<cadcam::twTMesh<float>> mesh =
        Library().GetChainElementMesh(node.meshChain, scaled[0]);
    EXPECT_FLOAT_EQ(mesh->GetBoundingBox().GetMax().x, 20.0f);

    // A cycle is refused through the grid: the tool stays a root.
    const int axis = AddNode(L"NT_AXIS", L"A", chainNode);
    Answers({platform::Answer::Ok});
    Edit(L"Node Parent ID", axis, {{L"nodeID", tool}});
    EXPECT_EQ(Shown(), "The setting \"Parent ID\" takes -1 or the ID of a node that is neither this one "
                       "nor below it; the number " +
                           std::to_string(axis) + " is not one.\n");
    EXPECT_EQ(Library().GetKinematicNode(Vornal::vnNodeID(tool))->GetParent().GetID(), -1);
    // One written into the library's own node, which the application shares: the library's walks up
    // the parents still end.
    Library().GetKinematicNode(Vornal::vnNodeID(tool))->SetParent(Vornal::vnNodeID(axis));
    doc.SetSimulationTime(doc.GetSimulationEndTime());
    EXPECT_EQ(Library().GetSimulationTime(), doc.GetSimulationEndTime());

    Edit(L"Remove Node", true, {{L"nodeID", axis}});
    EXPECT_FALSE(Library().KinematicNodeExists(Vornal::vnNodeID(axis)));
}

TEST_F(EditsOnTheModuleTest, MeasurementFollowsTheKeys) {
    const float up[3] = {0, 0, 1};
    doc.TransformMeasurementContour(up);
    EXPECT_EQ(doc.GetMeasurementResult()->GetPlane()->GetPoint(), cadcam::twTPoint3d<float>(0, 0, 1));
    host.calls.clear();
    doc.OnPropertyChanged(L"Position in list", 0, nullptr);
    EXPECT_EQ(doc.GetPositionInList(), 0);
    EXPECT_THAT(host.calls, ElementsAre("InvalidateMeasureBox", "UpdateAllViews"));
}

// The rows that name what a node stands for, or the operation it is linked to, take -1 or an object
// the library holds; the operation of a tool, process or mesh-chain node only while the library holds
// that object. Anything else is refused as a warning naming the row, and the grid shows again what
// the node holds. Whatever was typed, Save writes a simulation that opens again with the links taken.
TEST_F(EditsOnTheModuleTest, NodeLinksTakeOnlyWhatTheLibraryHolds) {
    {
        const platform::ScopedFileChooser machine(std::make_shared<platform::ScriptedFileChooser>(
            std::vector<std::optional<std::string>>{misc::ToUtf8(Example("machine/three-axis-mill.xml"))}));
        doc.OnReadMachineDefinition();
    }
    ASSERT_EQ(Shown(), "");
    const int free = NodeNamed(L"Machine");
    const int tool = NodeNamed(L"Spindle");
    const int process = NodeNamed(L"Clamped part");
    const int chain = NodeNamed(L"Table");
    const int operation = operations.front().GetID();
    const int toolID = Library().GetOperationTool(operations.front()).GetID();
    const int tableChain = dynamic_cast<const Vornal::vnKinematicMeshChainNode&>(
                               *Library().GetKinematicNode(Vornal::vnNodeID(chain)))
                               .meshChain.GetID();
    ASSERT_TRUE(Library().MeshChainExists(Vornal::vnMeshChainID(tableChain)));
    ASSERT_EQ(Shows(tool, L"Node Tool ID"), twVariant(-1));

    const std::string anOperation = "-1 or the ID of an operation";
    const auto unlinked = [](const char* row, const char* kind) {
        return "no value while \"" + std::string(row) + "\" names no " + kind;
    };
    struct Case {
        int node;
        const wchar_t* key;
        int value;
        std::string refused; // what the row takes, when it refuses the value
    };
    // In order: each case edits the node as the cases before it left it.
    const Case cases[] = {
        // The machine's tool node stands for no tool yet.
        {tool, L"Node Operation ID", operation, unlinked("Tool ID", "tool")},
        {tool, L"Node Operation ID", -1, unlinked("Tool ID", "tool")},
        {tool, L"Node Tool ID", 77, "-1 or the ID of a tool"},
        {tool, L"Node Tool ID", -5, "-1 or the ID of a tool"},
        {tool, L"Node Tool ID", 1000000, "-1 or the ID of a tool"},
        {tool, L"Node Tool ID", toolID, ""},
        {tool, L"Node Operation ID", 77, anOperation},
        {tool, L"Node Operation ID", -5, anOperation},
        {tool, L"Node Operation ID", 1000000, anOperation},
        {tool, L"Node Operation ID", -1, ""},
        {tool, L"Node Operation ID", operation, ""},
        {tool, L"Node Tool ID", -1, ""},
        {tool, L"Node Operation ID", operation, unlinked("Tool ID", "tool")},
        // The process node stands for the machine's process.
        {process, L"Node Process ID", 77, "-1 or the ID of a process"},
        {process, L"Node Process ID", -5, "-1 or the ID of a process"},
        {process, L"Node Process ID", 1000000, "-1 or the ID of a process"},
        {process, L"Node Operation ID", 77, anOperation},
        {process, L"Node Operation ID", operation, ""},
        {process, L"Node Operation ID", -1, ""},
        {process, L"Node Process ID", 0, ""},
        {process, L"Node Process ID", -1, ""},
        {process, L"Node Operation ID", -1, unlinked("Process ID", "process")},
        {process, L"Node Process ID", 0, ""},
        // The table's chain.
        {chain, L"Node MeshChain ID", 77, "-1 or the ID of a mesh chain"},
        {chain, L"Node MeshChain ID", -5, "-1 or the ID of a mesh chain"},
        {chain, L"Node MeshChain ID", 1000000, "-1 or the ID of a mesh chain"},
        {chain, L"Node Operation ID", 1000000, anOperation},
        {chain, L"Node Operation ID", operation, ""},
        {chain, L"Node MeshChain ID", -1, ""},
        {chain, L"Node Operation ID", -1, unlinked("Chain ID", "mesh chain")},
        {chain, L"Node MeshChain ID", tableChain, ""},
        // The free node keeps its own link.
        {free, L"Node Operation ID", 77, anOperation},
        {free, L"Node Operation ID", -5, anOperation},
        {free, L"Node Operation ID", 1000000, anOperation},
        {free, L"Node Operation ID", operation, ""},
        {free, L"Node Operation ID", -1, ""},
        {free, L"Node Operation ID", operation, ""},
    };
    // The labels the grid shows the rows under.
    const std::map<std::wstring_view, std::string> labels = {{L"Node Operation ID", "Operation ID"},
                                                             {L"Node Tool ID", "Tool ID"},
                                                             {L"Node Process ID", "Process ID"},
                                                             {L"Node MeshChain ID", "Chain ID"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(misc::ToUtf8(c.key) + " " + std::to_string(c.value) + " of node " +
                     std::to_string(c.node));
        const twVariant before = Shows(c.node, c.key);
        Answers(c.refused.empty() ? std::vector<platform::Answer>{}
                                  : std::vector<platform::Answer>{platform::Answer::Ok});

        Edit(c.key, c.value, {{L"nodeID", c.node}});

        if (c.refused.empty()) {
            EXPECT_EQ(Shown(), "");
            EXPECT_EQ(Shows(c.node, c.key), twVariant(c.value));
        } else {
            EXPECT_EQ(Shown(), "The setting \"" + labels.at(c.key) + "\" takes " + c.refused +
                                   "; the number " + std::to_string(c.value) + " is not one.\n");
            ASSERT_EQ(messages->Messages().size(), 1u);
            EXPECT_EQ(messages->Messages().front().icon, platform::MessageIcon::Warning);
            EXPECT_EQ(Shows(c.node, c.key), before);
        }
    }

    const std::filesystem::path saved =
        std::filesystem::path(::testing::TempDir()) / ("node-links-" + std::to_string(::getpid()) + ".vnap");
    Answers({platform::Answer::Ok});
    ASSERT_TRUE(doc.OnSaveDocument(misc::FromUtf8(saved.string())));
    EXPECT_EQ(Shown(), "Simulation " + saved.stem().string() + " successfully saved.\n");
    Answers({});
    ASSERT_TRUE(doc.OnNewDocument());
    ASSERT_TRUE(doc.OnOpenDocument(misc::FromUtf8(saved.string())));
    std::filesystem::remove(saved);
    EXPECT_EQ(Shown(), "");
    EXPECT_EQ(Shows(NodeNamed(L"Machine"), L"Node Operation ID"), twVariant(operation));
    EXPECT_EQ(Shows(NodeNamed(L"Spindle"), L"Node Tool ID"), twVariant(-1));
    EXPECT_EQ(Shows(NodeNamed(L"Clamped part"), L"Node Process ID"), twVariant(0));
    EXPECT_EQ(Shows(NodeNamed(L"Table"), L"Node Operation ID"), twVariant(operation));
}

// What the grids write into the library's nodes directly is judged against the node as it stood
// before the write: a write is refused, and put back, only when it carries a move out of reach that
// lay within. In a state that has moves beyond reach however it arose, writes that leave them so,
// carry them farther or bring them back are taken, and so is any write that carries nothing.
TEST_F(EditsOnTheModuleTest, DirectNodeWritesInAStateWithMovesOutOfReachAreTakenWhenTheyCarryNoneOut) {
    const int free = AddNode(L"NT_FREE", L"carriage");
    const int tool = AddNode(L"NT_TOOL", L"spindle", free);
    const int axis = AddNode(L"NT_AXIS", L"A");
    const int other = AddNode(L"NT_FREE", L"far");
    Edit(L"Node Tool ID", Library().GetOperationTool(operations.front()).GetID(), {{L"nodeID", tool}});
    ASSERT_EQ(Shown(), "");
    const auto setOrigin = [&](int node, float x) {
        Edit(L"Set Origin", true,
             {{L"nodeID", node},
              {L"synPos", 0.0f},
              {L"Origin X", x},
              {L"Origin Y", 0.0f},
              {L"Origin Z", 0.0f},
              {L"Origin Angle", 0.0f},
              {L"Origin Axis X", 0.0f},
              {L"Origin Axis Y", 0.0f},
              {L"Origin Axis Z", 1.0f}});
    };
    const auto originX = [&](int node) {
        return dynamic_cast<const Vornal::vnKinematicFreeNode&>(
                   *Library().GetKinematicNode(Vornal::vnNodeID(node)))
            .origins.GetOrigin(0.0f)
            .position.x;
    };
    // The carriage's node written a kilometre out past the grid: the first tool's moves lie beyond.
    dynamic_cast<Vornal::vnKinematicFreeNode&>(*Library().GetKinematicNode(Vornal::vnNodeID(free)))
        .origins.AddOrigin(Vornal::vnSynchronousPosition(0.0f),
                           Vornal::vnOrigin({999990, 0, 0}, 0, {0, 0, 1}));
    const misc::twstring trapped = Library().GetPlacementRefusal();
    ASSERT_NE(trapped, L"");

    // Saved, such a state is a message with OK alone that names the move and the placement to
    // change; nothing is written and the document keeps its name.
    const std::filesystem::path file =
        std::filesystem::path(::testing::TempDir()) / ("trapped-" + std::to_string(::getpid()) + ".vnap");
    const misc::twstring title = doc.GetTitle();
    Answers({platform::Answer::Ok});
    EXPECT_FALSE(doc.OnSaveDocument(misc::FromUtf8(file.string())));
    ASSERT_EQ(messages->Messages().size(), 1u);
    EXPECT_TRUE(messages->Messages().front().choices.empty());
    EXPECT_EQ(
        Shown(),
        "Cannot save the simulation to '" + file.string() +
            "': SaveSimulation: move 1 of operation 0 is refused in the stock of process 0: its end point "
            "lies farther than 1000 m from the origin, where kinematic node " +
            std::to_string(free) + " \"carriage\" from time 0 carries it.\n");
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(doc.GetTitle(), title);
    Answers({});

    setOrigin(free, 999995);
    EXPECT_EQ(originX(free), 999995);
    Edit(L"Set Axis", true,
         {{L"nodeID", axis},
          {L"Axis Direction X", 0.0f},
          {L"Axis Direction Y", 0.0f},
          {L"Axis Direction Z", 1.0f},
          {L"Axis Position X", 10.0f},
          {L"Axis Position Y", 0.0f},
          {L"Axis Position Z", 0.0f},
          {L"Axis Value", 30.0f}});
    EXPECT_EQ(
        dynamic_cast<const Vornal::vnKinematicAxisNode&>(*Library().GetKinematicNode(Vornal::vnNodeID(axis)))
            .value,
        30.0f);
    setOrigin(other, 999990);
    EXPECT_EQ(Shown(), "");
    EXPECT_EQ(Library().GetPlacementRefusal(), trapped);

    // Brought back, the moves lie within; a write that carries them out again is refused and put
    // back, naming the row and the move.
    setOrigin(free, 0.0f);
    EXPECT_EQ(Library().GetPlacementRefusal(), L"");
    const std::string refused =
        "The setting \"%s\" takes a place that keeps the moves, stocks and target shapes within the 1000 m "
        "the "
        "simulation reaches; move 1 of operation 0 is refused in the stock of process 0: "
        "its end point lies farther than 1000 m from the origin.\n";
    const auto refusal = [&](const std::string& setting) {
        std::string text = refused;
        return text.replace(text.find("%s"), 2, setting);
    };
    Answers({platform::Answer::Ok});
    setOrigin(free, 999990);
    EXPECT_EQ(Shown(), refusal("Set Origin"));
    EXPECT_EQ(originX(free), 0.0f);
    Answers({platform::Answer::Ok});
    Edit(L"Node Parent ID", other, {{L"nodeID", tool}});
    EXPECT_EQ(Shown(), refusal("Parent ID"));
    EXPECT_EQ(Library().GetKinematicNode(Vornal::vnNodeID(tool))->GetParent().GetID(), free);
    EXPECT_EQ(Library().GetPlacementRefusal(), L"");
    doc.SetSimulationTime(doc.GetSimulationEndTime());
    EXPECT_EQ(Library().GetSimulationTime(), doc.GetSimulationEndTime());
}

namespace {

// A block 990 m out along X whose program moves near the origin, opened on the real library.
class FarBlockOnTheModuleTest : public ModuleFixture {
protected:
    void SetUp() override {
        ModuleFixture::SetUp();
        if (HasFatalFailure())
            return;
        std::ofstream(program)
            << "STOCKCUBE 990000 0 0 990100 80 30 ;\nTOOL 10 0 30 ;\nRAPID X 5 Y 5 Z 50 ;\n";
        ASSERT_TRUE(doc.OnOpenDocument(misc::FromUtf8(program.string()))) << Shown();
    }
    void TearDown() override {
        ModuleFixture::TearDown();
        std::filesystem::remove(program);
        std::filesystem::remove(saved);
    }
    // What the library holds, as its file.
    std::string Holds() {
        Library().SaveSimulation(misc::FromUtf8(saved.string()));
        std::ifstream in(saved, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    const std::string stem = "far-block-" + std::to_string(::getpid());
    const std::filesystem::path program = std::filesystem::path(::testing::TempDir()) / (stem + ".nc");
    const std::filesystem::path saved = std::filesystem::path(::testing::TempDir()) / (stem + ".vnap");
};

} // namespace

// An offset, or a workpiece origin, that would carry the stock beyond a kilometre is the grid's warning
// naming the row and the figure: the library, the row and the channel that moves with the stock keep
// what was in force. An offset that takes the stock to the kilometre itself is taken.
TEST_F(FarBlockOnTheModuleTest, AnOffsetThatCarriesTheStockBeyondReachIsTheRowsWarning) {
    const std::string settings =
        "SetWorkpieceSettings: with these workpiece settings, the stock of process 0, "
        "moved by its workpiece transform, reaches ";
    const std::string reach = ", farther from the origin than the 1000 m within which the library simulates.";
    Properties origin;
    for (const auto& [key, value] : {std::pair{L"Origin X", 0.0625f},
                                     {L"Origin Y", 0.0f},
                                     {L"Origin Z", 0.0f},
                                     {L"Origin Angle", 0.0f},
                                     {L"Origin Axis X", 0.0f},
                                     {L"Origin Axis Y", 0.0f},
                                     {L"Origin Axis Z", 1.0f},
                                     {L"synPos", 0.0f}})
        origin.Set(key, value);
    // In order: each edit meets what the edits before it left in force.
    const struct {
        const wchar_t* key;
        twVariant value;
        const Properties* siblings;
        std::string warning; // empty: taken
    } cases[] = {
        {L"TransformX", 990000.0f, nullptr,
         "The edit of \"Transform X\" was not applied: " + settings + "1980100 mm along X" + reach},
        {L"TransformX", 9900.0625f, nullptr,
         "The edit of \"Transform X\" was not applied: " + settings + "1000000.06 mm along X" + reach},
        {L"TransformX", 9900.0f, nullptr, ""},
        {L"TransformY", 999950.0f, nullptr,
         "The edit of \"Transform Y\" was not applied: " + settings + "1000030 mm along Y" + reach},
        {L"Set Origin", true, &origin,
         "The edit of \"Set Origin\" was not applied: SetWorkpieceOrigin: with this workpiece origin, the "
         "stock "
         "of process 0, where its placement puts it from time 0, reaches 1000000.06 mm along X" +
             reach},
    };
    const Vornal::vnProcessID process(0);
    const Properties& bag = doc.m_processSettings.Get(process);
    for (const auto& c : cases) {
        SCOPED_TRACE(misc::ToUtf8(c.key) + " " + misc::ToUtf8(c.value.ToText()));
        const std::string before = Holds();
        const std::optional<twVariant> inForce =
            bag.Has(c.key) ? std::optional(bag.Get(c.key)) : std::nullopt;
        Answers(c.warning.empty() ? std::vector<platform::Answer>{}
                                  : std::vector<platform::Answer>{platform::Answer::Ok});
        Properties siblings = c.siblings != nullptr ? *c.siblings : Properties();
        siblings.Set(L"prID", 0);
        doc.OnPropertyChanged(c.key, c.value, &siblings);

        if (c.warning.empty()) {
            EXPECT_EQ(Shown(), "");
            EXPECT_EQ(bag.Get(c.key), c.value);
            continue;
        }
        EXPECT_EQ(Shown(), c.warning + "\n");
        ASSERT_EQ(messages->Messages().size(), 1u);
        EXPECT_EQ(messages->Messages().front().icon, platform::MessageIcon::Warning);
        if (inForce) {
            EXPECT_EQ(bag.Get(c.key), *inForce);
        }
        EXPECT_TRUE(Holds() == before) << "the refused edit changed the simulation";
    }
    EXPECT_THAT(host.calls, ::testing::Not(::testing::Contains("CloseMainWindow")));
}
