// The bars' contents against the real simulation library, loaded from beside this executable as the
// application loads it.

#include "document/testing/RecordingHost.h"

#include "document/VornalApplicationDoc.h"
#include "document/twOutputDumps.h"
#include "document/twTimeline.h"
#include "document/twTreeContents.h"

#include "twVornalInterface/vnKinematicNode.h"
#include "twVornalInterface/vnMoveDef.h"

#include "cadcam/twTool.h"
#include "cadcam/twToolPartDefinition.h"
#include "platform/testing/twScriptedUserMessages.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::ElementsAre;
using ::testing::StartsWith;

namespace {

misc::twAutoPointer<Vornal::vnKinematicNode> FreeNode(const wchar_t* name, int parent) {
    // A free node carries only a name and a parent ID; the tests pass -1 for a node without a
    // parent.
    misc::twAutoPointer<Vornal::vnKinematicNode> node(new Vornal::vnKinematicFreeNode());
    node->SetName(name);
    node->SetParent(Vornal::vnNodeID(parent));
    return node;
}

misc::twAutoPointer<cadcam::twTool> EndMill(double diameter) {
    // A metric end mill of the given diameter, with a cylindrical holder and arbor.
    return misc::twAutoPointer<cadcam::twTool>(
        new cadcam::twEndMill(diameter, cadcam::MakeCylindricalHolder(40, 50, measures::Metric), 30, 20,
                              cadcam::MakeCylindricalArbor(20, 30, measures::Metric), measures::Metric));
}

misc::twAutoPointer<Vornal::vnMoveDef> Line(float x0, float x1, bool rapid = false) {
    // A single milling move along x from x0 to x1 at y = z = 0; rapid marks it as a rapid move.
    auto* frame = new Vornal::vnFrameDefLinear();
    frame->startPosition = {x0, 0.0f, 0.0f};
    frame->endPosition = {x1, 0.0f, 0.0f};
    auto* move = new Vornal::vnMoveDefMill(misc::twAutoPointer<Vornal::vnFrameDef>(frame));
    move->rapid = rapid;
    return misc::twAutoPointer<Vornal::vnMoveDef>(move);
}

std::vector<std::string> Labels(const twTreeEntries& entries) {
    std::vector<std::string> labels;
    for (const twTreeEntry& entry : entries)
        labels.push_back(std::string(entry.parent < 0 ? "" : "  ") + misc::ToUtf8(entry.label));
    return labels;
}

class BarsModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Every test needs the real library; without it, the test stops here and gives the reason.
        ASSERT_NE(doc->GetManager(), nullptr) << "the simulation library was not loaded";
    }
    Vornal::twVornalInterface& Library() { return *doc->GetManager(); }

    RecordingHost host;
    // Members are built in declaration order. The scripted messages are therefore installed before
    // the document is constructed, so a load failure in its constructor goes to the script and not
    // to a real box.
    std::shared_ptr<platform::ScriptedUserMessages> messages =
        std::make_shared<platform::ScriptedUserMessages>();
    platform::ScopedUserMessages installed{messages};
    std::unique_ptr<CVornalApplicationDoc> doc = std::make_unique<CVornalApplicationDoc>(&host);
};

} // namespace

TEST_F(BarsModuleTest, KinematicTreeRepairsTheLibrarysNodes) {
    const Vornal::vnNodeID base = Library().AddKinematicNode(FreeNode(L"Base", -1));
    // The second node has an empty name and hangs under Base; the third starts as a root.
    const Vornal::vnNodeID axis = Library().AddKinematicNode(FreeNode(L"", base.GetID()));
    const Vornal::vnNodeID stray = Library().AddKinematicNode(FreeNode(L"Stray", -1));
    // The library shares its node objects: a parent written into one is the library's.
    Library().GetKinematicNode(stray)->SetParent(Vornal::vnNodeID(4711));

    twTreeEntries entries;
    // Building the tree writes back to the library: the stray's parent returns to -1, while the
    // axis keeps Base. The roots come first after the "Add a node" entry, then the children. A
    // node without a name is labelled with its ID.
    BuildKinematicTree(doc.get(), entries);
    EXPECT_THAT(Labels(entries),
                ElementsAre("Add a node", "Base", "Stray", "  Node " + std::to_string(axis.GetID())));
    EXPECT_EQ(Library().GetKinematicNode(stray)->GetParent().GetID(), -1);
    EXPECT_EQ(Library().GetKinematicNode(axis)->GetParent().GetID(), base.GetID());
}

TEST_F(BarsModuleTest, TimelineStatusAndDumpOfAProgram) {
    const Vornal::vnProcessID process = Library().AddProcess();
    Library().SetProcessName(process, L"bracket");
    const Vornal::vnChannelID mill = Library().AddChannel();
    Library().SetChannelName(mill, L"bracket");
    Library().AddChannel();
    // The channel and the process share the name "bracket". A second channel gets no operation, so
    // its timeline row stays empty.
    const Vornal::vnOperationID operation =
        Library().AddOperation(Library().AddTool({EndMill(6)}, mill).front(), 0);
    Library().AddMove(operation, Line(0, 10));
    Library().AddMove(operation, Line(10, 30));
    Library().AddMove(operation, Line(30, 0, true));
    // The simulation ends at the operation's start plus its duration, and BuildTimeline rounds
    // this up to whole time units.
    const float end = Library().GetOperationStartTime(operation) + Library().GetOperationDuration(operation);

    twTimelineModel timeline;
    int channels = 0;
    EXPECT_EQ(BuildTimeline(doc.get(), timeline, channels), WholeTimeUnitsAbove(end));
    EXPECT_EQ(channels, 2);
    ASSERT_EQ(timeline.GetRows().size(), 2u);
    EXPECT_EQ(timeline.GetRows()[0].label, L"bracket");
    EXPECT_EQ(timeline.GetRows()[0].segments.size(), 1u);
    EXPECT_TRUE(timeline.GetRows()[1].segments.empty());

    // The second move runs from 10 to 30 when a millimetre takes one time unit; whatever the
    // library's time model, a time inside it names it.
    float start = 0.0f;
    float stop = 0.0f;
    Library().GetMoveTime(operation, Vornal::vnMoveID(1), start, stop);
    // One unit past the truncated start lies inside the move as long as it falls before the stop;
    // for example, a start of 10 gives 11 < 30. The assertion guards that.
    const int inside = static_cast<int>(start) + 1;
    ASSERT_LT(static_cast<float>(inside), stop);
    EXPECT_EQ(misc::ToUtf8(SliderStatusText(*doc, inside)),
              "At time : " + std::to_string(inside) +
                  " go to Operation Number : " + std::to_string(operation.GetID()) + " Move : 1");

    SimulationIndex index;
    index.operation = operation;
    const std::string dump = *DumpOperationText(doc.get(), index);
    EXPECT_THAT(dump,
                StartsWith("Operation ID " + std::to_string(operation.GetID()) + " has 3 moves \t Start "));
    // Moves are numbered from 0, so mvID 1 is the second move, starting at x = 10, and mvID 2 is
    // the rapid return.
    EXPECT_NE(dump.find("MILL  linear  cut    mvID 1\tfrom 10.0000/0.0000/0.0000"), std::string::npos);
    EXPECT_NE(dump.find("MILL  linear  rapid  mvID 2\t"), std::string::npos);

    twTreeEntries tree;
    BuildSimulationTree(doc.get(), tree);
    ASSERT_GE(tree.size(), 4u);
    const std::vector<std::string> labels = Labels(tree);
    EXPECT_THAT(std::vector<std::string>(labels.begin(), labels.begin() + 4),
                ElementsAre("Simulation", "Processes", "Synchronous Positions", "  bracket"));
    // The process entry under "Processes" carries that process in its index, so selecting the
    // entry selects the process.
    EXPECT_EQ(tree[3].index->process, process);
}
