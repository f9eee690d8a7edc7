/*
 * Checks how the document handles node property edits. Each edit reaches OnPropertyChanged with a
 * key, a value and a bag of sibling entries holding the node ID. The document then changes the
 * node or the library object it stands for and refreshes what changed through the host, or it
 * refuses with a warning that names the row as it reads and refreshes the node's grid. The fixture
 * fills EditFakeVornal with one node of each type plus objects no node links to, then clears its
 * records. Tests therefore inspect only the calls, connections, messages and host requests the
 * edit itself produced, and check that a refused edit leaves every node and object as it was.
 */
#include "EditFixture.h"

#include "misc/twTrace.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <functional>
#include <limits>
#include <set>
#include <tuple>

using ::testing::AllOf;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;

namespace {

using Vornal::vnKinematicNode;
using NodePointer = misc::twAutoPointer<vnKinematicNode>;

// Resolves a mesh file in the meshes folder against the working directory, giving the absolute
// path the file chooser would return.
std::string MeshFixture(const char* name) {
    return std::filesystem::absolute(std::filesystem::path("meshes") / name).string();
}

// A machine of one node of each type: free 0, tool 1 (tool 3), process 2 (process 4), chain 3
// (chain 0 with elements 0 and 1), axis 4. The library also holds tool 9, process 8, the empty chain
// 1 and operations 5 and 6, which no node stands for or links to.
class NodeEditTest : public EditFixture {
protected:
    // AddTestChain(2) returns the ID of a chain with two elements, which the chain node takes; the
    // later AddTestChain(0) makes the empty chain that no node links to. ClearRecords then forgets
    // the calls made here, so tests see only their own edit's calls.
    NodeEditTest() {
        Answers(std::vector<platform::Answer>(8, platform::Answer::Cancel));
        // Registers tools 3 and 9 under their IDs; no test here reads the tool objects.
        for (int tool : {3, 9})
            library.tools[tool] = misc::twAutoPointer<cadcam::twTool>();
        library.processes = {4, 8};
        library.operations = {{.id = 5}, {.id = 6}};
        library.AddTestNode(NodePointer(new Vornal::vnKinematicFreeNode));
        auto* tool = new Vornal::vnKinematicToolNode;
        tool->tool = Vornal::vnToolID(3);
        library.AddTestNode(NodePointer(tool));
        auto* process = new Vornal::vnKinematicProcessNode;
        process->process = Vornal::vnProcessID(4);
        library.AddTestNode(NodePointer(process));
        auto* chain = new Vornal::vnKinematicMeshChainNode;
        chain->meshChain = Vornal::vnMeshChainID(library.AddTestChain(2));
        library.AddTestNode(NodePointer(chain));
        library.AddTestNode(NodePointer(new Vornal::vnKinematicAxisNode));
        library.AddTestChain(0);
        ClearRecords();
    }

    // These match the IDs the constructor's AddTestNode calls hand out, in that order.
    static constexpr int Free = 0, Tool = 1, Process = 2, Chain = 3, Axis = 4;

    // The bag is a copy, so a shared case bag is not changed; OnPropertyChanged reads the node ID
    // and the other entries through its pointer.
    void NodeEdit(int node, const wchar_t* key, twVariant value, Properties siblings = {}) {
        siblings.Set(L"nodeID", node);
        doc.OnPropertyChanged(key, std::move(value), &siblings);
    }
    // Returns the node the fake holds, so changes the document makes through the library are seen
    // here directly.
    vnKinematicNode& Node(int id) { return *library.nodes.at(id); }
    template <class T>
    T& NodeAs(int id) {
        return dynamic_cast<T&>(Node(id));
    }
    // Chain 0, the one the chain node links to; chain 1 stays empty.
    EditFakeVornal::Chain& TheChain() { return library.chains.at(0); }
    // The values "Set Axis" gathers: a direction, the origin as position and an angle.
    static Properties AxisBag(cadcam::twTPoint3d<float> direction, float angle) {
        return Bag({{L"Axis Direction X", direction.x},
                    {L"Axis Direction Y", direction.y},
                    {L"Axis Direction Z", direction.z},
                    {L"Axis Position X", 0.0f},
                    {L"Axis Position Y", 0.0f},
                    {L"Axis Position Z", 0.0f},
                    {L"Axis Value", angle}});
    }
    // What the host was asked, without the dispatcher's redraw.
    std::vector<std::string> Refreshes() const {
        std::vector<std::string> calls;
        for (const std::string& call : host.calls)
            if (call != "UpdateAllViews")
                calls.push_back(call);
        return calls;
    }
};

} // namespace

TEST_F(NodeEditTest, AddNodeMakesANodeOfTheTypeAndSelectsIt) {
    struct Case {
        const wchar_t* type;
        int expected;
    };
    // One case per node type that Add Node accepts; the trace shows the type text when a case
    // fails.
    for (const Case& c : {Case{L"NT_FREE", Vornal::NT_FREE}, Case{L"NT_TOOL", Vornal::NT_TOOL},
                          Case{L"NT_PROCESS", Vornal::NT_PROCESS},
                          Case{L"NT_MESHCHAIN", Vornal::NT_MESHCHAIN}, Case{L"NT_AXIS", Vornal::NT_AXIS}}) {
        SCOPED_TRACE(misc::ToUtf8(c.type));
        // Only this edit's host calls are compared: UpdateUI -1 for the new node, then the redraw.
        host.calls.clear();
        // The node bar sends every edit with a "nodeID"; an added node has none yet.
        NodeEdit(-1, L"Add Node", true,
                 Bag({{L"Node Type", c.type}, {L"Node Parent ID", 1}, {L"Node Name", L"spindle"}}));
        // The added node has the largest ID, so rbegin finds it.
        const int added = library.nodes.rbegin()->first;
        const vnKinematicNode& node = Node(added);
        EXPECT_EQ(node.GetType(), c.expected);
        EXPECT_EQ(node.GetParent().GetID(), 1);
        EXPECT_EQ(node.GetName(), L"spindle");
        EXPECT_EQ(doc.GetCurrentIndex().node.GetID(), added);
        EXPECT_THAT(host.calls, ElementsAre("UpdateUI -1", "UpdateAllViews"));
    }
    // The last node added is the axis, which starts along +z at the origin with value 0.
    const auto& axis = NodeAs<Vornal::vnKinematicAxisNode>(library.nodes.rbegin()->first);
    EXPECT_EQ(axis.direction, cadcam::twTPoint3d<float>(0, 0, 1));
    EXPECT_EQ(axis.position, cadcam::twTPoint3d<float>(0, 0, 0));
    EXPECT_EQ(axis.value, 0.0f);
    // Three IDs back from the axis is the tool added in this loop, which starts without a tool
    // (-1).
    EXPECT_EQ(NodeAs<Vornal::vnKinematicToolNode>(library.nodes.rbegin()->first - 3).tool.GetID(), -1);
}

TEST_F(NodeEditTest, AddNodeWithoutAKnownTypeAsksForOne) {
    for (const wchar_t* type : {L"NT_NONE", L"NT_ROBOT", L""}) {
        SCOPED_TRACE(misc::ToUtf8(type));
        // Answers is emptied for each type; the only message expected is the prompt, and the
        // library is never asked to add a node.
        Answers({});
        NodeEdit(-1, L"Add Node", true,
                 Bag({{L"Node Type", type}, {L"Node Parent ID", -1}, {L"Node Name", L"x"}}));
        EXPECT_THAT(Shown(), ElementsAre("Please select a Node Type."));
        EXPECT_EQ(library.nodes.size(), 5u);
        EXPECT_FALSE(library.Called("AddKinematicNode"));
    }
}

TEST_F(NodeEditTest, AVanishedNodeIsIgnoredSilently) {
    NodeEdit(99, L"Node Name", L"ghost");
    EXPECT_THAT(Shown(), IsEmpty());
    EXPECT_THAT(host.calls, ElementsAre("UpdateAllViews"));
    // The document asks only whether node 99 exists; it never fetches it, shows nothing and does
    // no refresh beyond the redraw.
    EXPECT_FALSE(library.Called("GetKinematicNode"));
}

TEST_F(NodeEditTest, RowsActOnTheirTypeAndRefreshWhatTheyChanged) {
    struct Case {
        const char* name;
        int node;
        const wchar_t* key;
        twVariant value;
        std::vector<std::string> refresh;
    };
    // Each case refreshes only what it changed: renaming and re-parenting redraw the tree, and ID,
    // colour and alpha edits redraw the node's grid. Operation links, wire and rows that do
    // nothing refresh nothing.
    const Case cases[] = {
        {"rename", Tool, L"Node Name", L"spindle", {"UpdateUI -1"}},
        {"re-parent", Axis, L"Node Parent ID", 2, {"UpdateUI -1"}},
        {"free operation", Free, L"Node Operation ID", 6, {}},
        {"tool operation", Tool, L"Node Operation ID", 6, {}},
        {"process operation", Process, L"Node Operation ID", 6, {}},
        {"chain operation", Chain, L"Node Operation ID", 6, {}},
        {"process id", Process, L"Node Process ID", 8, {"UpdateNodeProperties 2"}},
        {"tool id", Tool, L"Node Tool ID", 9, {"UpdateNodeProperties 1"}},
        {"chain colour", Chain, L"Node Mesh Color", 0x000000FFu, {"UpdateNodeProperties 3"}},
        {"chain alpha", Chain, L"Node Mesh Alpha", 0.25f, {"UpdateNodeProperties 3"}},
        {"wire", Chain, L"Node Mesh Wire", true, {}},
        {"visible on a tool", Tool, L"Node Visible", true, {}},
        {"remove mesh on a tool", Tool, L"Node Remove Mesh", true, {"UpdateUI -1"}},
        {"unknown key", Chain, L"Node Colour", 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.calls.clear();
        // All cases share the siblings ChainElementID 1 and Visible false; the chain rows use the
        // element, and the tool's Visible row must ignore the flag.
        NodeEdit(c.node, c.key, c.value, Bag({{L"ChainElementID", 1}, {L"Visible", false}}));
        EXPECT_EQ(Refreshes(), c.refresh);
        // No row changes the selection: the edited node stays current.
        EXPECT_EQ(doc.GetCurrentIndex().node.GetID(), c.node);
        // None of these rows, the unknown key included, shows a message.
        EXPECT_THAT(Shown(), IsEmpty());
    }
    EXPECT_EQ(Node(Tool).GetName(), L"spindle");
    EXPECT_EQ(Node(Axis).GetParent().GetID(), 2);
    // A free node stores its operation itself; tool, process and chain nodes have the library
    // connect their object instead.
    EXPECT_EQ(NodeAs<Vornal::vnKinematicFreeNode>(Free).operation.GetID(), 6);
    // The tool's link went out before its identifier changed.
    EXPECT_THAT(library.connections, ElementsAre("tool 3 -> 6", "process 4 -> 6", "chain 0 -> 6"));
    EXPECT_EQ(NodeAs<Vornal::vnKinematicProcessNode>(Process).process.GetID(), 8);
    EXPECT_EQ(NodeAs<Vornal::vnKinematicToolNode>(Tool).tool.GetID(), 9);
    // Colour 0x000000FF sets red to 1 with green and blue 0, so its low byte is red. Alpha 0.25
    // comes from the later alpha row, and element 0 keeps its starting colour.
    EXPECT_EQ(TheChain().elements.at(1).color, Vornal::vnColor(1.0f, 0.0f, 0.0f, 0.25f));
    EXPECT_EQ(TheChain().elements.at(0).color, Vornal::vnColor(0.5f, 0.5f, 0.5f, 0.75f));
    EXPECT_TRUE(TheChain().elements.at(1).wire);
    EXPECT_TRUE(TheChain().visible);
    // Visible and Remove Mesh sent to a tool node leave the chain untouched.
    EXPECT_FALSE(library.Called("SetMeshChainVisible"));
    EXPECT_FALSE(library.Called("RemoveChainElement"));
}

TEST_F(NodeEditTest, WrongTypesAreReportedWithTheirTexts) {
    struct Case {
        int node;
        const wchar_t* key;
        const char* text;
    };
    const Case cases[] = {
        {Axis, L"Node Operation ID",
         "twVNNodePropertiesBar::AddOriginProperties() unknown node type descriptor"},
        {Tool, L"Node Process ID", "wrong node type descriptor for process node."},
        {Process, L"Node Tool ID", "wrong node type descriptor for tool node."},
        {Axis, L"Node MeshChain ID", "wrong node type descriptor for mesh chain node."},
        {Chain, L"Set Axis", "wrong node type descriptor for axis node."},
    };
    // The grid's warning, which offers no quitting.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Ok is the one answer the warning offers; no request to close the main window may follow.
        Answers({platform::Answer::Ok});
        host.calls.clear();
        // Each key is sent to a node of a type it does not belong to.
        NodeEdit(c.node, c.key, 1);
        // Each warning starts with the row's quoted key and carries the text of the check that
        // failed.
        EXPECT_THAT(Shown(), ElementsAre(AllOf(StartsWith("The edit of \""), HasSubstr(c.text))));
        EXPECT_EQ(messages->Messages().front().icon, platform::MessageIcon::Warning);
        EXPECT_THAT(host.calls, Not(Contains("CloseMainWindow")));
    }
}

// What is written into a node past the library's doors (an axis, a free node's origins, its parent,
// the object it stands for) is asked about afterwards, against a copy of the node as it stood before
// the write: when the library finds a move it would carry out of reach, the node holds again what it
// held, and the refusal names the row and the move.
TEST_F(NodeEditTest, APlaceThatCarriesAMoveOutOfReachIsPutBack) {
    // The fake refuses placements with this text while placementRefusal is set; the warning quotes
    // it after the row's name.
    const char* const carried = "Move 3 of operation 5 is refused in the stock of process 4: its end point "
                                "lies farther than 1000 m from the origin.";
    const std::string takes =
        " takes a place that keeps the moves, stocks and target shapes within the 1000 m the simulation "
        "reaches; move 3 of operation 5 is refused in the stock of process 4: its end "
        "point lies farther than 1000 m from the origin.";
    auto& axis = NodeAs<Vornal::vnKinematicAxisNode>(Axis);
    // A position and value other than the defaults make a restored axis distinguishable from a
    // reset one.
    axis.position = {1.0f, 2.0f, 3.0f};
    axis.value = 10.0f;
    Properties axisBag = AxisBag({1.0f, 0.0f, 0.0f}, 45.0f);
    // The same 999999 is written below once the refusal is cleared, so the refusal comes from
    // placementRefusal, not from the coordinate itself.
    axisBag.Set(L"Axis Position X", 999999.0f);
    Properties origin = Bag({{L"Origin X", 999999.0f},
                             {L"Origin Y", 0.0f},
                             {L"Origin Z", 0.0f},
                             {L"Origin Angle", 0.0f},
                             {L"Origin Axis X", 0.0f},
                             {L"Origin Axis Y", 0.0f},
                             {L"Origin Axis Z", 1.0f},
                             {L"synPos", 2.0f}});
    // Each reader pulls out what one case writes, so the same check applies to the live node and
    // to the copy the library was asked with.
    const auto axisHeld = [&](const vnKinematicNode& node) {
        const auto& a = dynamic_cast<const Vornal::vnKinematicAxisNode&>(node);
        return std::tuple(a.direction, a.position, a.value);
    };
    const auto originsHeld = [&](const vnKinematicNode& node) {
        return dynamic_cast<const Vornal::vnKinematicFreeNode&>(node).origins.GetCount();
    };
    const auto parentHeld = [](const vnKinematicNode& node) { return node.GetParent().GetID(); };
    const auto processHeld = [](const vnKinematicNode& node) {
        return dynamic_cast<const Vornal::vnKinematicProcessNode&>(node).process.GetID();
    };
    // Captured once before the loop; the axis case's put-back must restore exactly this tuple.
    const auto axisBefore = axisHeld(Node(Axis));
    // asBefore checks against the starting state: the axis as captured, a free node with no
    // origins, a tool with no parent, and a process node standing for process 4.
    const struct {
        const char* name;
        int node;
        const wchar_t* key;
        twVariant value;
        Properties siblings;
        // The row's name as the warning quotes it, for example Parent ID for the key Node Parent
        // ID.
        const char* setting;
        // Whether the node holds what it held before the write, and so does the copy asked with.
        std::function<bool(const vnKinematicNode&)> asBefore;
    } cases[] = {
        {"axis", Axis, L"Set Axis", true, axisBag, "Set Axis",
         [&](const vnKinematicNode& node) { return axisHeld(node) == axisBefore; }},
        {"free node's origin", Free, L"Set Origin", true, origin, "Set Origin",
         [&](const vnKinematicNode& node) { return originsHeld(node) == 0u; }},
        {"parent",
         Tool,
         L"Node Parent ID",
         Free,
         {},
         "Parent ID",
         [&](const vnKinematicNode& node) { return parentHeld(node) == -1; }},
        {"process stood for",
         Process,
         L"Node Process ID",
         8,
         {},
         "Process ID",
         [&](const vnKinematicNode& node) { return processHeld(node) == 4; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The refusal text is set anew each case because the end of the previous case cleared it.
        library.placementRefusal = misc::FromUtf8(carried);
        Answers({platform::Answer::Ok});
        ClearRecords();
        NodeEdit(c.node, c.key, c.value, c.siblings);
        EXPECT_THAT(Shown(), ElementsAre("The setting \"" + std::string(c.setting) + "\"" + takes));
        EXPECT_EQ(messages->Messages().front().icon, platform::MessageIcon::Warning);
        // The node's grid is refreshed so it shows the restored value.
        EXPECT_THAT(Refreshes(), Contains("UpdateNodeProperties " + std::to_string(c.node)));
        EXPECT_TRUE(c.asBefore(Node(c.node)));
        // askedSince records the node ID and the node copy the library was asked with.
        ASSERT_TRUE(library.askedSince.has_value());
        EXPECT_EQ(library.askedSince->first, c.node);
        EXPECT_NE(library.askedSince->second.Get(), &Node(c.node))
            << "asked with the node itself, not a copy";
        // The copy asked with must still hold the old value, so the check saw the place as it
        // stood before the write.
        EXPECT_TRUE(c.asBefore(*library.askedSince->second));

        // Within reach the same edit is written.
        library.placementRefusal.clear();
        // No answers are queued: the accepted edit must show no message.
        Answers({});
        NodeEdit(c.node, c.key, c.value, c.siblings);
        EXPECT_THAT(Shown(), IsEmpty());
        // The edit now takes effect, which also shows that each case's value differs from the
        // starting state.
        EXPECT_FALSE(c.asBefore(Node(c.node)));
    }
}

TEST_F(NodeEditTest, SetAxisWritesTheNodeAndRemoveNodeAsksTheLibrary) {
    NodeEdit(Axis, L"Set Axis", true,
             Bag({{L"Axis Direction X", 1.0f},
                  {L"Axis Direction Y", 0.0f},
                  {L"Axis Direction Z", 0.0f},
                  {L"Axis Position X", 5.0f},
                  {L"Axis Position Y", 6.0f},
                  {L"Axis Position Z", 7.0f},
                  {L"Axis Value", 45.0f}}));
    const auto& axis = NodeAs<Vornal::vnKinematicAxisNode>(Axis);
    EXPECT_EQ(axis.direction, cadcam::twTPoint3d<float>(1, 0, 0));
    EXPECT_EQ(axis.position, cadcam::twTPoint3d<float>(5, 6, 7));
    EXPECT_EQ(axis.value, 45.0f);

    // A missing sibling leaves the axis as it was.
    Answers({platform::Answer::Cancel});
    // A bag with only one of the seven axis entries fails before anything is written, and the
    // failure carries no specific text.
    NodeEdit(Axis, L"Set Axis", true, Bag({{L"Axis Direction X", 0.0f}}));
    EXPECT_THAT(Shown(),
                ElementsAre("The edit of \"Set Axis\" was not applied: an unknown failure occurred."));
    EXPECT_EQ(axis.direction, cadcam::twTPoint3d<float>(1, 0, 0));

    host.calls.clear();
    // Removing a node goes through the library and redraws the tree with UpdateUI -1.
    NodeEdit(Axis, L"Remove Node", true);
    EXPECT_EQ(library.nodes.count(Axis), 0u);
    EXPECT_THAT(Refreshes(), ElementsAre("UpdateUI -1"));
}

// A value a node's setting does not take is refused naming the setting as its row reads, as a
// warning that offers no quitting, the node keeps what it holds and its grid shows that again: a
// number the library would not take, a whole number or colour too large or with a fraction, what the
// setting's help or meaning rules out (an opacity beyond 0 to 1, a scale of no size, inside out or
// beyond a float), and a parent that is no node, the node itself or below it.
TEST_F(NodeEditTest, ValuesTheNodeDoesNotTakeAreRefusedNamingTheSetting) {
    // The free node holds the axis, which holds the chain.
    Node(Axis).SetParent(Vornal::vnNodeID(Free));
    Node(Chain).SetParent(Vornal::vnNodeID(Axis));
    // A point the largest scale would carry beyond a float.
    const misc::twAutoPointer<cadcam::twTMesh<float>> mesh = TheChain().elements.at(1).mesh;
    // 1e33 times the largest scale, 1e6, gives 1e39, beyond the float maximum of about 3.4e38, so
    // that scale is refused because of this point alone.
    mesh->GetPoints().push_back({1.0f, 1e33f, -2.0f});
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The range texts are quoted by the warnings as the settings' rules read; the cases below
    // build their reports from them.
    const std::string anyFloat = "a number from -3.402823E+38 to 3.402823E+38";
    const std::string turns = "a number from -3600000 to 3600000";
    const std::string whole = "a whole number (-2147483648 to 2147483647)";
    const std::string alpha = "a number from 0 to 1";
    const std::string scale = "a number from 1E-06 to 1000000";
    // The parent rule excludes the node itself and its descendants: with Free over Axis over
    // Chain, Free may take neither 0 nor 3.
    const std::string parent = "-1 or the ID of a node that is neither this one nor below it";
    struct Case {
        const char* name;
        int node;
        const wchar_t* key;
        twVariant value;
        Properties siblings;
        std::string report;
    };
    // The element the chain rows act on; element 1 holds the mesh with the large point.
    const Properties element = Bag({{L"ChainElementID", 1}});
    // Whole-number and colour checks come before a row's own rule, so a parent of 2.5 is refused
    // as no whole number, not as no node. 3e9 exceeds 2147483647, the text 1e-30 is not whole, and
    // 0x01000001 is 16777217, above 16777215.
    const Case cases[] = {
        {"own parent",
         Free,
         L"Node Parent ID",
         Free,
         {},
         "The setting \"Parent ID\" takes " + parent + "; the number 0 is not one."},
        {"parent below",
         Free,
         L"Node Parent ID",
         Chain,
         {},
         "The setting \"Parent ID\" takes " + parent + "; the number 3 is not one."},
        {"own parent as text",
         Axis,
         L"Node Parent ID",
         L"4",
         {},
         "The setting \"Parent ID\" takes " + parent + "; the text '4' is not one."},
        {"parent that is no node",
         Chain,
         L"Node Parent ID",
         7,
         {},
         "The setting \"Parent ID\" takes " + parent + "; the number 7 is not one."},
        {"parent below -1",
         Chain,
         L"Node Parent ID",
         -2,
         {},
         "The setting \"Parent ID\" takes " + parent + "; the number -2 is not one."},
        {"largest parent",
         Chain,
         L"Node Parent ID",
         2147483647,
         {},
         "The setting \"Parent ID\" takes " + parent + "; the number 2147483647 is not one."},
        {"parent with a fraction",
         Chain,
         L"Node Parent ID",
         2.5f,
         {},
         "The setting \"Parent ID\" takes " + whole + "; the number 2.5 is not one."},
        {"operation past 32 bits",
         Free,
         L"Node Operation ID",
         3e9f,
         {},
         "The setting \"Operation ID\" takes " + whole + "; the number 3E+09 is not one."},
        {"operation with a tiny fraction",
         Free,
         L"Node Operation ID",
         L"1e-30",
         {},
         "The setting \"Operation ID\" takes " + whole + "; the text '1e-30' is not one."},
        {"alpha not a number", Chain, L"Node Mesh Alpha", nan, element,
         "The setting \"Mesh Alpha\" takes " + alpha + "; the number NAN is not one."},
        {"alpha beyond opaque", Chain, L"Node Mesh Alpha", 1e10f, element,
         "The setting \"Mesh Alpha\" takes " + alpha + "; the number 1E+10 is not one."},
        {"alpha below clear", Chain, L"Node Mesh Alpha", -1e30f, element,
         "The setting \"Mesh Alpha\" takes " + alpha + "; the number -1E+30 is not one."},
        {"scale beyond a float", Chain, L"Node Scale Mesh", L"1e39", element,
         "The setting \"Scale Mesh\" takes " + scale + "; the text '1e39' is not one."},
        {"scale to the largest float", Chain, L"Node Scale Mesh", 3.4e38f, element,
         "The setting \"Scale Mesh\" takes " + scale + "; the number 3.4E+38 is not one."},
        {"scale to nothing", Chain, L"Node Scale Mesh", 0.0f, element,
         "The setting \"Scale Mesh\" takes " + scale + "; the number 0 is not one."},
        {"scale inside out", Chain, L"Node Scale Mesh", -2.0f, element,
         "The setting \"Scale Mesh\" takes " + scale + "; the number -2 is not one."},
        {"scale to the least float", Chain, L"Node Scale Mesh", std::numeric_limits<float>::denorm_min(),
         element, "The setting \"Scale Mesh\" takes " + scale + "; the number 1.401298E-45 is not one."},
        {"scale carrying a point beyond a float", Chain, L"Node Scale Mesh", 1e6f, element,
         "The setting \"Scale Mesh\" takes a factor that keeps every point of the mesh a finite number; the "
         "number 1000000 is not one."},
        {"colour past 24 bits", Chain, L"Node Mesh Color", 0x01000001u, element,
         "The setting \"Mesh Color\" takes a colour (red, green and blue from 0 to 255, or their number "
         "from 0 to 16777215); the number 16777217 is not one."},
        {"colour with a fraction", Chain, L"Node Mesh Color", 255.5f, element,
         "The setting \"Mesh Color\" takes a colour (red, green and blue from 0 to 255, or their number "
         "from 0 to 16777215); the number 255.5 is not one."},
        {"distance not a number", Tool, L"Set Safety Distance", true,
         Bag({{L"Safety Distance Index", -1}, {L"Set Safety Distance", nan}}),
         "The setting \"Set Safety Distance\" takes " + anyFloat + "; the number NAN is not one."},
        // A link to what the library does not hold: it would save no such link.
        {"operation the library does not hold",
         Free,
         L"Node Operation ID",
         77,
         {},
         "The setting \"Operation ID\" takes -1 or the ID of an operation; the number 77 is not one."},
        {"operation below -1",
         Tool,
         L"Node Operation ID",
         -5,
         {},
         "The setting \"Operation ID\" takes -1 or the ID of an operation; the number -5 is not one."},
        {"process the library does not hold",
         Process,
         L"Node Process ID",
         1000000,
         {},
         "The setting \"Process ID\" takes -1 or the ID of a process; the number 1000000 is not one."},
        {"tool below -1",
         Tool,
         L"Node Tool ID",
         -5,
         {},
         "The setting \"Tool ID\" takes -1 or the ID of a tool; the number -5 is not one."},
        {"chain the library does not hold",
         Chain,
         L"Node MeshChain ID",
         77,
         {},
         "The setting \"Chain ID\" takes -1 or the ID of a mesh chain; the number 77 is not one."},
        // An axis the library would not save.
        {"axis without a direction", Axis, L"Set Axis", true, AxisBag({0.0f, 0.0f, 0.0f}, 30.0f),
         "The setting \"Set Axis\" takes an axis whose direction (X, Y and Z Direction) is longer than "
         "1E-12; the Boolean true is not one."},
        {"axis of a tiny direction", Axis, L"Set Axis", true, AxisBag({1e-13f, 0.0f, 0.0f}, 30.0f),
         "The setting \"Set Axis\" takes an axis whose direction (X, Y and Z Direction) is longer than "
         "1E-12; the Boolean true is not one."},
        {"axis angle not a number", Axis, L"Set Axis", true, AxisBag({1.0f, 0.0f, 0.0f}, nan),
         "The setting \"Angle\" takes " + turns + "; the number NAN is not one."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Answers({});
        host.calls.clear();
        // Distances and records are reset each case, so every case starts from one distance on
        // tool 3 and no calls.
        library.safetyDistances = {{"tool 3", {1.0f}}};
        ClearRecords();

        NodeEdit(c.node, c.key, c.value, c.siblings);

        EXPECT_THAT(Shown(), ElementsAre(c.report));
        ASSERT_EQ(messages->Messages().size(), 1u);
        EXPECT_EQ(messages->Messages().front().icon, platform::MessageIcon::Warning);
        // A refusal refreshes only the node's grid, so the grid shows the held value again.
        EXPECT_THAT(Refreshes(), ElementsAre("UpdateNodeProperties " + std::to_string(c.node)));
        // Every node and library object is checked after each case, not just the one edited, so a
        // refusal that wrote anything shows up.
        EXPECT_EQ(Node(Free).GetParent().GetID(), -1);
        EXPECT_EQ(Node(Axis).GetParent().GetID(), Free);
        EXPECT_EQ(Node(Chain).GetParent().GetID(), Axis);
        EXPECT_EQ(NodeAs<Vornal::vnKinematicFreeNode>(Free).operation.GetID(), -1);
        EXPECT_EQ(TheChain().elements.size(), 2u);
        EXPECT_TRUE(TheChain().elements.at(1).mesh == mesh);
        EXPECT_EQ(TheChain().elements.at(1).color, Vornal::vnColor(0.5f, 0.5f, 0.5f, 0.75f));
        // The NaN distance leaves tool 3 with its single distance.
        EXPECT_EQ(library.safetyDistances.at("tool 3"), std::vector<float>{1.0f});
        EXPECT_EQ(NodeAs<Vornal::vnKinematicToolNode>(Tool).tool.GetID(), 3);
        EXPECT_EQ(NodeAs<Vornal::vnKinematicProcessNode>(Process).process.GetID(), 4);
        EXPECT_EQ(NodeAs<Vornal::vnKinematicMeshChainNode>(Chain).meshChain.GetID(), 0);
        EXPECT_THAT(library.connections, IsEmpty());
        EXPECT_EQ(NodeAs<Vornal::vnKinematicAxisNode>(Axis).direction, cadcam::twTPoint3d<float>(0, 0, 1));
        EXPECT_EQ(NodeAs<Vornal::vnKinematicAxisNode>(Axis).value, 0.0f);
    }
    // The mesh was not touched.
    ASSERT_EQ(mesh->GetPoints().size(), 1u);
    EXPECT_EQ(mesh->GetPoints().front().y, 1e33f);

    // Any other node is a parent: the chain moves up beside the axis; the ends of an opacity and of a
    // scale are taken.
    Answers({});
    // Free is a valid parent for Chain: it is neither the chain nor below it.
    NodeEdit(Chain, L"Node Parent ID", Free);
    EXPECT_EQ(Node(Chain).GetParent().GetID(), Free);
    NodeEdit(Chain, L"Node Mesh Alpha", 1.0f, element);
    NodeEdit(Chain, L"Node Mesh Alpha", 0.0f, element);
    // Both ends, 0 and 1, are taken; the second write leaves alpha at 0.
    EXPECT_EQ(TheChain().elements.at(1).color.alpha, 0.0f);
    NodeEdit(Chain, L"Node Scale Mesh", 1e-6f, element);
    EXPECT_THAT(Shown(), IsEmpty());
    // A scale of 1e-6, the lower end of the range, is accepted and replaces element 1, as scaling
    // does.
    EXPECT_EQ(TheChain().elements.count(1), 0u);
}

// A tool, process or mesh-chain node whose object the library does not hold has nothing to link to
// an operation, check for collisions, keep distances for or show: every such edit is refused naming
// the row that names the object, before the library is asked, and the node's grid shows it again.
TEST_F(NodeEditTest, WhatANodeStandsForIsEditedOnlyWhileTheLibraryHoldsIt) {
    // A tool node left at its default, a process node standing for process 77 that the library
    // lacks, and a chain node with no chain.
    const int tool = library.AddTestNode(NodePointer(new Vornal::vnKinematicToolNode));
    auto* gone = new Vornal::vnKinematicProcessNode;
    gone->process = Vornal::vnProcessID(77);
    // AddTestNode returns the new node's ID, which the edits below use.
    const int process = library.AddTestNode(NodePointer(gone));
    const int chain = library.AddTestNode(NodePointer(new Vornal::vnKinematicMeshChainNode));
    const struct {
        int node;
        std::string names;
    } nodes[] = {
        {tool, "no value while \"Tool ID\" names no tool"},
        {process, "no value while \"Process ID\" names no process"},
        {chain, "no value while \"Chain ID\" names no mesh chain"},
    };
    struct Edit {
        const wchar_t* key;
        twVariant value;
        Properties siblings;
        std::string setting;
        std::string described;
    };
    // Even -1, which links to nothing, is refused.
    const Edit edits[] = {
        {L"Node Operation ID", 6, {}, "Operation ID", "the number 6"},
        {L"Node Operation ID", -1, {}, "Operation ID", "the number -1"},
        {L"Collision Check", true, Bag({{L"Collision Check", true}}), "Check", "the Boolean true"},
        {L"Collision Add To Scene", true, Bag({{L"Collision Add To Scene", true}}), "Add To Scene",
         "the Boolean true"},
        {L"Set Safety Distance", 2.0f, Bag({{L"Safety Distance Index", -1}, {L"Set Safety Distance", 2.0f}}),
         "Set Safety Distance", "the number 2"},
        {L"Remove Safety Distance", true, Bag({{L"Safety Distance Index", 0}}), "Remove Safety Distance",
         "the Boolean true"},
        {L"Set Origin", true,
         Bag({{L"synPos", 0.0f},
              {L"Origin X", 1.0f},
              {L"Origin Y", 2.0f},
              {L"Origin Z", 3.0f},
              {L"Origin Angle", 0.0f},
              {L"Origin Axis X", 0.0f},
              {L"Origin Axis Y", 0.0f},
              {L"Origin Axis Z", 1.0f}}),
         "Set Origin", "the Boolean true"},
    };
    // Each refusal must name the row, show the value as described and refresh only the node's
    // grid.
    const auto refused = [&](const Edit& edit, int node, const std::string& names) {
        SCOPED_TRACE(misc::ToUtf8(edit.key) + " of node " + std::to_string(node));
        Answers({});
        ClearRecords();
        NodeEdit(node, edit.key, edit.value, edit.siblings);
        EXPECT_THAT(Shown(), ElementsAre("The setting \"" + edit.setting + "\" takes " + names + "; " +
                                         edit.described + " is not one."));
        EXPECT_THAT(Refreshes(), ElementsAre("UpdateNodeProperties " + std::to_string(node)));
        // Only the questions of what exists were asked.
        for (const std::string& call : library.calls)
            EXPECT_THAT(call, ::testing::AnyOf("KinematicNodeExists", "GetKinematicNode", "ToolExists",
                                               "ProcessExists", "MeshChainExists"));
    };
    // Every edit is tried on each of the three nodes whose object is missing.
    for (const auto& n : nodes)
        for (const Edit& edit : edits)
            refused(edit, n.node, n.names);
    // Visible is tried only on the chain node, the one type whose visibility it sets.
    refused({L"Node Visible", true, Bag({{L"Visible", true}}), "Visible", "the Boolean true"}, chain,
            nodes[2].names);
    // No connection, collision state or origin reached the library.
    EXPECT_THAT(library.connections, IsEmpty());
    EXPECT_THAT(library.collisionChecked, IsEmpty());
    EXPECT_THAT(library.inCollisionScene, IsEmpty());
    EXPECT_THAT(library.origins, IsEmpty());
}

// A node is added below a node or as a root; a parent that is no node adds nothing.
TEST_F(NodeEditTest, AddNodeTakesOnlyAParentThatIsANode) {
    const struct {
        twVariant parent;
        std::string report;
    } cases[] = {
        {7, "The setting \"Parent ID\" takes -1 or the ID of a node; the number 7 is not one."},
        {-2, "The setting \"Parent ID\" takes -1 or the ID of a node; the number -2 is not one."},
        {2.5f,
         "The setting \"Parent ID\" takes a whole number (-2147483648 to 2147483647); the number 2.5 is not "
         "one."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.report);
        Answers({});
        ClearRecords();
        // Add Node has no node yet, so here the parent rule allows any node or -1.
        NodeEdit(-1, L"Add Node", true,
                 Bag({{L"Node Type", L"NT_FREE"}, {L"Node Parent ID", c.parent}, {L"Node Name", L"x"}}));
        EXPECT_THAT(Shown(), ElementsAre(c.report));
        EXPECT_EQ(messages->Messages().front().icon, platform::MessageIcon::Warning);
        // Nothing is added: five nodes remain and AddKinematicNode is never called.
        EXPECT_EQ(library.nodes.size(), 5u);
        EXPECT_FALSE(library.Called("AddKinematicNode"));
    }
    Answers({});
    NodeEdit(-1, L"Add Node", true,
             Bag({{L"Node Type", L"NT_FREE"}, {L"Node Parent ID", -1}, {L"Node Name", L"x"}}));
    EXPECT_THAT(Shown(), IsEmpty());
    // -1 makes the new node a root.
    EXPECT_EQ(Node(library.nodes.rbegin()->first).GetParent().GetID(), -1);
}

TEST_F(NodeEditTest, SafetyDistances) {
    struct Case {
        const char* name;
        int node;
        const char* object;
        const wchar_t* key;
        int index;
        float distance;
        std::vector<float> after;
        bool refreshed;
    };
    // Starting from {1, 2}, index -1 appends, an index within the list replaces, and Remove
    // deletes at its index. Any other index changes nothing and only traces a warning, and a
    // negative distance is refused with a message.
    const Case cases[] = {
        {"append", Tool, "tool 3", L"Set Safety Distance", -1, 2.5f, {1.0f, 2.0f, 2.5f}, true},
        {"replace", Process, "process 4", L"Set Safety Distance", 1, 4.0f, {1.0f, 4.0f}, true},
        {"set past the end", Chain, "chain 0", L"Set Safety Distance", 2, 4.0f, {1.0f, 2.0f}, false},
        {"set below -1", Tool, "tool 3", L"Set Safety Distance", -2, 4.0f, {1.0f, 2.0f}, false},
        {"negative distance", Tool, "tool 3", L"Set Safety Distance", -1, -0.5f, {1.0f, 2.0f}, false},
        {"remove", Chain, "chain 0", L"Remove Safety Distance", 0, 0.0f, {2.0f}, true},
        {"remove -1", Chain, "chain 0", L"Remove Safety Distance", -1, 0.0f, {1.0f, 2.0f}, false},
        {"remove past the end",
         Process,
         "process 4",
         L"Remove Safety Distance",
         2,
         0.0f,
         {1.0f, 2.0f},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Answers({});
        host.calls.clear();
        // Each case resets the object's distances to {1, 2} and gets its own trace capture.
        library.safetyDistances = {{c.object, {1.0f, 2.0f}}};
        misc::twTraceCapture trace;
        // Both sibling entries go with every case; the edited value itself is just true.
        NodeEdit(c.node, c.key, true,
                 Bag({{L"Safety Distance Index", c.index}, {L"Set Safety Distance", c.distance}}));
        EXPECT_EQ(library.safetyDistances.at(c.object), c.after);
        // A successful change refreshes the node's grid once; an ignored index or a negative
        // distance refreshes nothing.
        EXPECT_EQ(host.Count(std::string("UpdateNodeProperties ") + std::to_string(c.node)),
                  c.refreshed ? 1u : 0u);
        // The negative case is told apart by its distance, since it is not refreshed either.
        if (c.distance < 0.0f) {
            EXPECT_THAT(Shown(), ElementsAre("Negative safety distances are not allowed!\n"));
        } else if (!c.refreshed) {
            EXPECT_THAT(trace.Lines(), Contains(HasSubstr("WARNING: ")));
            EXPECT_THAT(Shown(), IsEmpty());
        }
    }
    // A node without distances is left alone but still refreshed.
    host.calls.clear();
    // The free node stands for no object with distances, yet the edit still refreshes its grid.
    NodeEdit(Free, L"Set Safety Distance", true,
             Bag({{L"Safety Distance Index", -1}, {L"Set Safety Distance", 1.0f}}));
    EXPECT_THAT(Refreshes(), ElementsAre("UpdateNodeProperties 0"));
}

TEST_F(NodeEditTest, CollisionCheckAndSceneByNodeType) {
    for (int node : {Tool, Process, Chain})
        NodeEdit(node, L"Collision Check", false, Bag({{L"Collision Check", true}}));
    // The state comes from the sibling entry, and every element of the chain is checked.
    EXPECT_EQ(library.collisionChecked,
              (std::set<std::string>{"tool 3", "process 4", "element 0/0", "element 0/1"}));
    // Each object is enabled here with a single distance of 0.
    for (const auto& [object, distances] : library.enabledWith)
        EXPECT_EQ(distances, std::vector<float>{0.0f}) << object;

    // Turning the chain off removes both of its elements at once.
    NodeEdit(Chain, L"Collision Check", true, Bag({{L"Collision Check", false}}));
    EXPECT_EQ(library.collisionChecked, (std::set<std::string>{"tool 3", "process 4"}));

    host.calls.clear();
    for (int node : {Tool, Process, Chain, Free})
        NodeEdit(node, L"Collision Add To Scene", false, Bag({{L"Collision Add To Scene", true}}));
    // The free node adds nothing to the scene, and none of these edits refreshes anything.
    EXPECT_EQ(library.inCollisionScene, (std::set<std::string>{"tool 3", "process 4", "chain 0"}));
    EXPECT_THAT(Refreshes(), IsEmpty());
    // Turning the scene off for the process removes only the process.
    NodeEdit(Process, L"Collision Add To Scene", true, Bag({{L"Collision Add To Scene", false}}));
    EXPECT_EQ(library.inCollisionScene, (std::set<std::string>{"tool 3", "chain 0"}));
}

TEST_F(NodeEditTest, ScalingReplacesTheElementKeepingItsColour) {
    // The mesh handle is held so the replacement's mesh can be compared with it.
    const misc::twAutoPointer<cadcam::twTMesh<float>> mesh = TheChain().elements.at(1).mesh;
    TheChain().elements.at(1).color = Vornal::vnColor(0.1f, 0.2f, 0.3f, 0.4f);
    NodeEdit(Chain, L"Node Scale Mesh", 2.0f, Bag({{L"ChainElementID", 1}}));

    // The element leaves under ID 1 and comes back as 2 with the same mesh handle, its colour and
    // flag 1.
    EXPECT_EQ(TheChain().elements.count(1), 0u);
    ASSERT_EQ(TheChain().elements.count(2), 1u);
    const EditFakeVornal::Element& replacement = TheChain().elements.at(2);
    EXPECT_TRUE(replacement.mesh == mesh);
    EXPECT_EQ(replacement.color, Vornal::vnColor(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_EQ(replacement.flag, 1);
    EXPECT_THAT(Refreshes(), ElementsAre("UpdateNodeProperties 3"));

    // An element that is gone changes nothing.
    NodeEdit(Chain, L"Node Scale Mesh", 2.0f, Bag({{L"ChainElementID", 1}}));
    // Element 1 is gone, so the second scale finds nothing: elements 0 and 2 remain.
    EXPECT_EQ(TheChain().elements.size(), 2u);
}

TEST_F(NodeEditTest, AddMeshCreatesTheChainAndLoadsTheChosenFile) {
    auto* bare = new Vornal::vnKinematicMeshChainNode;
    // A chain node with no chain yet; the first Add Mesh must create one.
    const int node = library.AddTestNode(NodePointer(bare));
    // The readable bracket file, whose full path the status text repeats.
    const std::string bracket = MeshFixture("bracket.stl");

    struct Case {
        const char* name;
        std::optional<std::string> chosen;
        std::size_t elements;
        std::vector<std::string> refresh;
        std::string shown;
    };
    // Choose queues each case's file choice, with nullopt for a cancelled dialog; the chain is
    // created even then and reused afterwards.
    const Case cases[] = {
        {"cancelled", std::nullopt, 0, {}, ""},
        {"unreadable", MeshFixture("truncated.stl"), 0, {}, "Read mesh failed:\n ["},
        {"missing", MeshFixture("missing.stl"), 0, {}, "Read mesh failed:\n ["},
        {"read", bracket, 1, {"SetStatusText Mesh " + bracket + " successfully loaded.", "UpdateUI -1"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Answers({});
        Choose({c.chosen});
        host.calls.clear();
        NodeEdit(node, L"Node Add Mesh", true);
        // The chain ID is set from the first case on, whether or not a mesh was read.
        ASSERT_NE(bare->meshChain.GetID(), -1);
        // The chain is looked up afresh each case through the node's current chain ID.
        const EditFakeVornal::Chain& chain = library.chains.at(bare->meshChain.GetID());
        EXPECT_EQ(chain.elements.size(), c.elements);
        EXPECT_EQ(Refreshes(), c.refresh);
        if (c.shown.empty())
            EXPECT_THAT(Shown(), IsEmpty());
        else
            EXPECT_THAT(Shown(), ElementsAre(HasSubstr(c.shown)));
    }
    // One chain made on the first try and used by the others.
    EXPECT_EQ(library.CallCount("AddMeshChain"), 1u);
    // A successful read names the node after the file's stem.
    EXPECT_EQ(bare->GetName(), L"bracket");
    const auto& element = library.chains.at(bare->meshChain.GetID()).elements.begin()->second;
    // The bracket file is read as two triangles in units 1.
    EXPECT_EQ(element.mesh->GetTriangleCount(), 2u);
    EXPECT_EQ(element.mesh->GetUnits(), 1);
    // The first request stands for all of them: an STL filter, a default extension and a file that
    // must exist.
    const platform::FileRequest request = chooser->Requests().front();
    EXPECT_EQ(request.filter, "Stereolithography (*.stl)|*.stl|All Files (*.*)|*");
    EXPECT_EQ(request.defaultExtension, "stl");
    EXPECT_EQ(request.initialName, "*.stl");
    EXPECT_TRUE(request.mustExist);
}

TEST_F(NodeEditTest, TheReadersMessageNamesTheFile) {
    Choose({MeshFixture("truncated.stl")});
    NodeEdit(Chain, L"Node Add Mesh", true);
    ASSERT_EQ(Shown().size(), 1u);
    // The reader's failure text includes the file name, and the chain keeps its two elements.
    EXPECT_THAT(Shown()[0], HasSubstr("truncated.stl"));
    EXPECT_EQ(TheChain().elements.size(), 2u);
}

// A key that lost its row would be taken for an unknown key and dropped without a word: every key
// of the document's table is edited here once and must leave its mark, and none is left untried.
TEST_F(NodeEditTest, EveryKeyOfTheTableReachesItsAction) {
    // A spare free node is the one removed, so Remove Node disturbs no other case.
    const int spare = library.AddTestNode(NodePointer(new Vornal::vnKinematicFreeNode));
    // Tool 3 gets one distance for the append to extend, and process 4 gets two so that removing
    // index 0 leaves {2}.
    library.safetyDistances = {{"tool 3", {1.0f}}, {"process 4", {1.0f, 2.0f}}};
    struct Case {
        const wchar_t* key;
        int node;
        twVariant value;
        Properties siblings;
        // acted reports whether the edit left its mark; it is called both before and after the
        // edit.
        std::function<bool()> acted;
    };
    // In an order in which no edit spoils the one after it.
    const Case cases[] = {
        {L"Node Name", Tool, L"spindle", {}, [&] { return Node(Tool).GetName() == L"spindle"; }},
        {L"Node Parent ID", Axis, 2, {}, [&] { return Node(Axis).GetParent().GetID() == 2; }},
        {L"Node Operation ID",
         Free,
         6,
         {},
         [&] { return NodeAs<Vornal::vnKinematicFreeNode>(Free).operation.GetID() == 6; }},
        {L"Node Visible", Chain, true, Bag({{L"Visible", false}}), [&] { return !TheChain().visible; }},
        {L"Node Mesh Color", Chain, 0x000000FFu, Bag({{L"ChainElementID", 1}}),
         [&] { return TheChain().elements.at(1).color.red == 1.0f; }},
        {L"Node Mesh Alpha", Chain, 0.25f, Bag({{L"ChainElementID", 1}}),
         [&] { return TheChain().elements.at(1).color.alpha == 0.25f; }},
        {L"Node Mesh Wire", Chain, true, Bag({{L"ChainElementID", 1}}),
         [&] { return TheChain().elements.at(1).wire; }},
        {L"Collision Check", Tool, false, Bag({{L"Collision Check", true}}),
         [&] { return library.collisionChecked.count("tool 3") == 1; }},
        {L"Collision Add To Scene", Tool, false, Bag({{L"Collision Add To Scene", true}}),
         [&] { return library.inCollisionScene.count("tool 3") == 1; }},
        {L"Set Safety Distance", Tool, 2.5f,
         Bag({{L"Safety Distance Index", -1}, {L"Set Safety Distance", 2.5f}}),
         [&] {
             return library.safetyDistances.at("tool 3") == std::vector<float>{1.0f, 2.5f};
         }},
        {L"Remove Safety Distance", Process, true, Bag({{L"Safety Distance Index", 0}}),
         [&] { return library.safetyDistances.at("process 4") == std::vector<float>{2.0f}; }},
        {L"Set Axis", Axis, true,
         Bag({{L"Axis Direction X", 1.0f},
              {L"Axis Direction Y", 0.0f},
              {L"Axis Direction Z", 0.0f},
              {L"Axis Position X", 0.0f},
              {L"Axis Position Y", 0.0f},
              {L"Axis Position Z", 0.0f},
              {L"Axis Value", 45.0f}}),
         [&] { return NodeAs<Vornal::vnKinematicAxisNode>(Axis).value == 45.0f; }},
        {L"Node Add Mesh", Chain, true, {}, [&] { return chooser->Requests().size() == 1; }},
        {L"Node Scale Mesh", Chain, 2.0f, Bag({{L"ChainElementID", 1}}),
         [&] { return TheChain().elements.count(1) == 0 && TheChain().elements.count(2) == 1; }},
        {L"Node Remove Mesh", Chain, true, Bag({{L"ChainElementID", 0}}),
         [&] { return TheChain().elements.count(0) == 0; }},
        {L"Node Process ID",
         Process,
         8,
         {},
         [&] { return NodeAs<Vornal::vnKinematicProcessNode>(Process).process.GetID() == 8; }},
        {L"Node Tool ID",
         Tool,
         9,
         {},
         [&] { return NodeAs<Vornal::vnKinematicToolNode>(Tool).tool.GetID() == 9; }},
        {L"Node MeshChain ID",
         Chain,
         1,
         {},
         [&] { return NodeAs<Vornal::vnKinematicMeshChainNode>(Chain).meshChain.GetID() == 1; }},
        {L"Remove Node", spare, true, {}, [&] { return library.nodes.count(spare) == 0; }},
    };
    // Add Mesh sees a cancelled dialog, so the file request itself is its mark.
    Choose({std::nullopt});
    std::set<std::wstring> tried;
    for (const Case& c : cases) {
        SCOPED_TRACE(misc::ToUtf8(c.key));
        Answers({});
        // Each effect must be absent before its edit, so a check that is already true cannot pass
        // unearned.
        ASSERT_FALSE(c.acted());
        NodeEdit(c.node, c.key, c.value, c.siblings);
        EXPECT_TRUE(c.acted());
        EXPECT_THAT(Shown(), IsEmpty());
        // Keys are collected as tried only after their case has run.
        tried.insert(c.key);
    }
    // Every key in the document's table must have been tried exactly once.
    const std::vector<std::wstring_view> keys = CVornalApplicationDoc::NodeEditKeys();
    for (const std::wstring_view key : keys)
        EXPECT_EQ(tried.count(std::wstring(key)), 1u) << "untried: " << misc::ToUtf8(key);
    // Equal sizes rule out a tried key that the table lacks.
    EXPECT_EQ(keys.size(), tried.size());
}
