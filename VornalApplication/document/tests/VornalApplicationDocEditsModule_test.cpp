#include "ModuleFixture.h"

#include "cadcam/twMesh.h"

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
