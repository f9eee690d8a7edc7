/*
 * Tests the builders that flatten the kinematic and simulation trees into entries, plus the
 * functions that react when an entry is chosen, selected or double-clicked. Each entry holds a
 * parent index into the same vector, a label, an image, an optional SimulationIndex and an
 * expanded flag, and Outline turns this back into indented text. The fixture's document, library
 * and host record the calls and time changes the tests compare against. Index and Text build and
 * print indices, so expected states can be compared as strings including the time.
 */
#include "BarsFixture.h"

#include "document/twTreeContents.h"

#include "misc/twTrace.h"

#include <gmock/gmock.h>

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// The entries as the tree shows them, depth first, one indented line per entry: label, image and
// the IDs of the index.
void Walk(const twTreeEntries& entries, int parent, int level, std::vector<std::string>& lines) {
    // Each level rescans the whole vector, so children print in vector order. Entries whose parent
    // chain never reaches -1 are never printed.
    for (std::size_t k = 0; k < entries.size(); ++k) {
        const twTreeEntry& entry = entries[k];
        if (entry.parent != parent)
            continue;
        // Two spaces per level of depth.
        std::string line(2 * level, ' ');
        line += misc::ToUtf8(entry.label) + " [" + std::to_string(entry.image) + "]";
        if (entry.index) {
            const SimulationIndex& i = *entry.index;
            line += " p" + std::to_string(i.process.GetID()) + " o" + std::to_string(i.operation.GetID()) +
                    " m" + std::to_string(i.move.GetID()) + " n" + std::to_string(i.node.GetID()) + " t" +
                    std::to_string(i.time);
        }
        if (entry.expanded)
            line += " +";
        lines.push_back(line);
        Walk(entries, static_cast<int>(k), level + 1, lines);
    }
}

std::vector<std::string> Outline(const twTreeEntries& entries) {
    std::vector<std::string> lines;
    Walk(entries, -1, 0, lines);
    return lines;
}

SimulationIndex Index(int process, int operation, int move, int node, float time) {
    SimulationIndex index;
    index.process = Vornal::vnProcessID(process);
    index.operation = Vornal::vnOperationID(operation);
    index.move = Vornal::vnMoveID(move);
    index.node = Vornal::vnNodeID(node);
    index.time = time;
    return index;
}

std::string Text(const SimulationIndex& i) {
    return std::to_string(i.process.GetID()) + "/" + std::to_string(i.operation.GetID()) + "/" +
           std::to_string(i.move.GetID()) + "/" + std::to_string(i.node.GetID()) + "/" +
           std::to_string(i.time);
}

class KinematicTreeTest : public BarsFixture {
protected:
    std::vector<std::string> Build() {
        twTreeEntries entries;
        BuildKinematicTree(&doc, entries);
        return Outline(entries);
    }
};

} // namespace

TEST_F(KinematicTreeTest, WithoutNodesOnlyTheEntryToAddOne) {
    // With no nodes the tree holds only the "Add a node" entry, whose index has every ID and the
    // time at -1. A null document adds nothing at all.
    EXPECT_THAT(Build(), ElementsAre("Add a node [0] p-1 o-1 m-1 n-1 t-1.000000"));
    twTreeEntries none;
    BuildKinematicTree(nullptr, none);
    EXPECT_TRUE(none.empty());
}

TEST_F(KinematicTreeTest, LabelsAndImagesFollowNameAndType) {
    library.AddNode<Vornal::vnKinematicFreeNode>(7, -1);
    library.AddNode<Vornal::vnKinematicToolNode>(8, -1, L"Spindle tool");
    library.AddNode<Vornal::vnKinematicProcessNode>(9, -1, L"Table");
    library.AddNode<Vornal::vnKinematicMeshChainNode>(10, -1, L"Housing");
    library.AddNode<Vornal::vnKinematicAxisNode>(11, -1, L"A");
    // An unnamed node is labelled "Node" and its ID. The images are 0 for free, 3 for tool, 2 for
    // process, 5 for mesh chain and 4 for axis nodes.
    EXPECT_THAT(
        Build(),
        ElementsAre("Add a node [0] p-1 o-1 m-1 n-1 t-1.000000", "Node 7 [0] p-1 o-1 m-1 n7 t-1.000000",
                    "Spindle tool [3] p-1 o-1 m-1 n8 t-1.000000", "Table [2] p-1 o-1 m-1 n9 t-1.000000",
                    "Housing [5] p-1 o-1 m-1 n10 t-1.000000", "A [4] p-1 o-1 m-1 n11 t-1.000000"));
    // Types without an image, including NT_NONE and an unknown value, give -1.
    EXPECT_EQ(KinematicNodeImage(Vornal::NT_NONE), -1);
    EXPECT_EQ(KinematicNodeImage(42), -1);
}

TEST_F(KinematicTreeTest, SelfParentAndUnknownParentAreRepairedInTheLibrary) {
    // Node 1 names itself as parent, and node 2 names a parent that does not exist. Both are
    // rewritten to -1 in the library itself, with one trace line each, while node 3 stays under
    // node 2.
    library.AddNode(1, 1, L"self");
    library.AddNode(2, 99, L"orphan");
    library.AddNode(3, 2, L"child of orphan");
    misc::twTraceCapture trace;
    EXPECT_THAT(Build(),
                ElementsAre("Add a node [0] p-1 o-1 m-1 n-1 t-1.000000", "self [0] p-1 o-1 m-1 n1 t-1.000000",
                            "orphan [0] p-1 o-1 m-1 n2 t-1.000000",
                            "  child of orphan [0] p-1 o-1 m-1 n3 t-1.000000"));
    EXPECT_EQ(library.Parent(1), -1);
    EXPECT_EQ(library.Parent(2), -1);
    EXPECT_EQ(library.Parent(3), 2);
    ASSERT_EQ(trace.Lines().size(), 2u);
    EXPECT_THAT(trace.Lines()[0], HasSubstr("twVNKinematicTreeBar"));
    EXPECT_THAT(trace.Lines()[0],
                HasSubstr("twVNKinematicTreeBar::SetupTree(): nodeID == parentID ==  1  Set "
                          "parentID to -1."));
    EXPECT_THAT(trace.Lines()[1],
                HasSubstr("twVNKinematicTreeBar::SetupTree(): Parent nodeID = 99 is unknown. Set "
                          "parentID to -1."));
}

TEST_F(KinematicTreeTest, NodesParentingEachOtherAreShownNowhere) {
    // Nodes 1 and 2 parent each other, so neither reaches a root. They and node 3 below them are
    // left out, and the library keeps their parents unchanged.
    library.AddNode(1, 2, L"a");
    library.AddNode(2, 1, L"b");
    library.AddNode(3, 1, L"under the cycle");
    library.AddNode(4, -1, L"root");
    EXPECT_THAT(Build(), ElementsAre("Add a node [0] p-1 o-1 m-1 n-1 t-1.000000",
                                     "root [0] p-1 o-1 m-1 n4 t-1.000000"));
    EXPECT_EQ(library.Parent(1), 2);
}

TEST_F(KinematicTreeTest, ChildrenInTheLibrarysOrderWhateverTheParentsOrder) {
    // Children keep the library's order: c5 is listed before c4 under r2, even though c5 was added
    // before r2 existed.
    library.AddNode(5, 2, L"c5");
    library.AddNode(1, -1, L"r1");
    library.AddNode(3, 1, L"c3");
    library.AddNode(2, -1, L"r2");
    library.AddNode(4, 2, L"c4");
    library.AddNode(6, 3, L"g6");
    library.AddNode(0, 1, L"c0");
    const std::vector<std::string> outline = Build();
    std::vector<std::string> labels;
    for (const std::string& line : outline)
        labels.push_back(line.substr(0, line.find(" [")));
    EXPECT_THAT(labels, ElementsAre("Add a node", "r1", "  c3", "    g6", "  c0", "r2", "  c5", "  c4"));
}

TEST_F(KinematicTreeTest, ANodeTheLibraryDoesNotReturnEndsTheRebuildKeepingWhatWasMade) {
    library.AddNode(1, -1, L"first");
    // The library does not return a node for ID 2, so the build throws. The entries made before
    // the throw stay in place.
    library.AddTestNode(2, {});
    twTreeEntries entries;
    EXPECT_THROW(BuildKinematicTree(&doc, entries), misc::twException);
    EXPECT_THAT(Outline(entries), ElementsAre("Add a node [0] p-1 o-1 m-1 n-1 t-1.000000",
                                              "first [0] p-1 o-1 m-1 n1 t-1.000000"));
}

TEST_F(KinematicTreeTest, ChoosingANodeSelectsItOnceAndAddANodeSelectsNone) {
    doc.SetCurrentIndex(Index(3, 4, 5, -1, 2.0f));
    // Choosing a node replaces only the node in the current index, keeping process, operation,
    // move and time.
    EXPECT_TRUE(ChooseKinematicEntry(doc, Index(-1, -1, -1, 7, -1.0f)));
    EXPECT_EQ(Text(doc.GetCurrentIndex()), Text(Index(3, 4, 5, 7, 2.0f)));
    EXPECT_THAT(host.calls, ElementsAre("UpdateNodeProperties 7", "UpdateAllViews"));

    host.calls.clear();
    // Choosing the node that is already current returns false and makes no host calls.
    EXPECT_FALSE(ChooseKinematicEntry(doc, Index(-1, -1, -1, 7, -1.0f)));
    EXPECT_TRUE(host.calls.empty());

    EXPECT_TRUE(ChooseKinematicEntry(doc, EmptySimulationIndex()));
    EXPECT_EQ(doc.GetCurrentIndex().node.GetID(), -1);
    EXPECT_THAT(host.calls, ElementsAre("UpdateNodeProperties -1", "UpdateAllViews"));
}

namespace {

class SimulationTreeTest : public BarsFixture {
protected:
    std::vector<std::string> Build() {
        twTreeEntries entries;
        BuildSimulationTree(&doc, entries);
        return Outline(entries);
    }
    // Builds a synchronous position at a time, carrying the given operation IDs.
    static Vornal::vnSynchronousPosition Position(float time, std::vector<int> operations = {}) {
        Vornal::vnSynchronousPosition position(time);
        std::vector<Vornal::vnOperationID> ids;
        for (int operation : operations)
            ids.emplace_back(operation);
        position.SetOperationIDs(ids);
        return position;
    }
};

} // namespace

TEST_F(SimulationTreeTest, WithoutProcessesOnlySimulation) {
    EXPECT_THAT(Build(), ElementsAre("Simulation [0] p-1 o-1 m-1 n-1 t-1.000000"));
}

TEST_F(SimulationTreeTest, ProcessesAndPositionsUnderTheirExpandedGroups) {
    AddProcess(0, L"bracket");
    AddProcess(3, L"bracket 03 ");
    library.synchronousPositions = {Position(0.0f), Position(5.5f, {0, 2}), Position(123456.789f)};
    EXPECT_THAT(Build(),
                ElementsAre("Simulation [0] p-1 o-1 m-1 n-1 t-1.000000", "Processes [0] +",
                            "  bracket [2] p0 o-1 m-1 n-1 t-1.000000",
                            "  bracket 03  [2] p3 o-1 m-1 n-1 t-1.000000", "Synchronous Positions [1] +",
                            "  Position     0.00 [3] p-1 o-1 m-1 n-1 t0.000000",
                            "  Position     5.50  Operation(s)\t[0] [2]  [3] p-1 o-1 m-1 n-1 t5.500000",
                            "  Position 123456.79 [3] p-1 o-1 m-1 n-1 t123456.789062"));
}

TEST_F(SimulationTreeTest, ProcessesWithoutPositionsLeaveTheirGroupEmpty) {
    AddProcess(0, L"p");
    // The positions group appears even when it has no children.
    EXPECT_THAT(Build(), ElementsAre("Simulation [0] p-1 o-1 m-1 n-1 t-1.000000", "Processes [0] +",
                                     "  p [2] p0 o-1 m-1 n-1 t-1.000000", "Synchronous Positions [1] +"));
}

TEST_F(SimulationTreeTest, SelectionNarrowsTheCurrentIndex) {
    AddProcess(0);
    AddProcess(1);
    library.operations.push_back({4, 0.0f, 10.0f});
    const struct {
        const char* name;
        SimulationIndex current;
        SimulationIndex entry;
        SimulationIndex expected;
        std::vector<std::string> calls;
    } cases[] = {
        {"process keeps operation, move and time",
         Index(0, 4, 2, -1, 3.0f),
         Index(1, -1, -1, -1, -1.0f),
         Index(1, 4, 2, -1, 3.0f),
         {"UpdateUIProperties 1", "UpdateAllViews"}},
        {"unknown process leaves the process",
         Index(0, 4, 2, -1, 3.0f),
         Index(9, -1, -1, -1, -1.0f),
         Index(0, 4, 2, -1, 3.0f),
         {}},
        {"position sets only the time",
         Index(0, 4, 2, 6, 3.0f),
         Index(-1, -1, -1, -1, 5.5f),
         Index(0, 4, 2, 6, 5.5f),
         {"UpdateUIProperties 0", "UpdateNodeProperties 6", "UpdateAllViews"}},
        {"same position again changes nothing",
         Index(0, 4, 2, 6, 5.5f),
         Index(-1, -1, -1, -1, 5.5f),
         Index(0, 4, 2, 6, 5.5f),
         {}},
        {"Simulation clears and rebuilds the old node",
         Index(0, 4, 2, 6, 3.0f),
         EmptySimulationIndex(),
         EmptySimulationIndex(),
         {"UpdateUIProperties -1", "UpdateNodeProperties 6", "UpdateAllViews"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        doc.SetCurrentIndex(c.current);
        doc.m_toolpathDirty = false;
        host.calls.clear();
        // A selection returns true exactly when it makes host calls, and only then does it mark
        // the toolpath dirty.
        EXPECT_EQ(SelectSimulationEntry(doc, c.entry), !c.calls.empty());
        EXPECT_EQ(Text(doc.GetCurrentIndex()), Text(c.expected));
        EXPECT_EQ(host.calls, c.calls);
        EXPECT_EQ(doc.m_toolpathDirty, !c.calls.empty());
    }
}

TEST_F(SimulationTreeTest, DoubleClickOnAPositionMovesTheSliderToTheNearestUnitAndSimulates) {
    AddProcess(0);
    const struct {
        float time;
        int slider;
    } cases[] = {{5.5f, 6}, {5.49f, 5}, {0.0f, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time);
        host.calls.clear();
        library.timeChanges.clear();
        doc.SetCurrentIndex(Index(0, -1, -1, 3, -1.0f));
        // The slider moves to the rounded unit, 5.5 to 6 and 5.49 to 5, but the time change and
        // the current index keep the exact time.
        EXPECT_TRUE(ActivateSimulationEntry(doc, Index(-1, -1, -1, -1, c.time)));
        ASSERT_FALSE(host.calls.empty());
        EXPECT_EQ(host.calls.front(), "SetSliderPosition " + std::to_string(c.slider));
        EXPECT_EQ(library.timeChanges, std::vector<float>{c.time});
        EXPECT_EQ(Text(doc.GetCurrentIndex()), Text(Index(0, -1, -1, 3, c.time)));
        EXPECT_EQ(host.Count("UpdateUIProperties 0"), 1u);
        EXPECT_EQ(host.calls.back(), "UpdateAllViews");
    }
}

TEST_F(SimulationTreeTest, DoubleClickOnEntriesWithoutATimeDoesNothing) {
    AddProcess(0);
    for (const SimulationIndex& entry : {EmptySimulationIndex(), Index(0, -1, -1, -1, -1.0f)}) {
        // Entries whose time is -1 are neither moved to nor simulated.
        EXPECT_FALSE(ActivateSimulationEntry(doc, entry));
    }
    EXPECT_TRUE(host.calls.empty());
    EXPECT_TRUE(library.timeChanges.empty());
}

TEST_F(SimulationTreeTest, DoubleClickDuringPlayIsTurnedAwayWithoutMovingAnything) {
    AddProcess(0);
    library.operations.push_back({0, 0.0f, 20.0f});
    const SimulationIndex before = Index(0, -1, -1, -1, -1.0f);
    doc.SetCurrentIndex(before);
    bool answered = true;
    // The activation arrives from the pump while play runs. It is refused, and the only recorded
    // time change is the one from play.
    host.onPump = [&] {
        host.onPump = nullptr;
        answered = ActivateSimulationEntry(doc, Index(-1, -1, -1, -1, 5.5f));
    };
    doc.OnSimulationPlay();
    EXPECT_FALSE(answered);
    EXPECT_EQ(library.timeChanges.size(), 1u);
    EXPECT_EQ(host.Count("SetSliderPosition 6"), 0u);
    EXPECT_EQ(Text(doc.GetCurrentIndex()), Text(before));
}

TEST(SynchronousPositionLabel, ListsTheOperationsAfterTheTime) {
    Vornal::vnSynchronousPosition position(12.345f);
    // 12.345f prints as 12.35 in a field eight wide. Each operation ID follows in brackets with a
    // trailing space.
    EXPECT_EQ(misc::ToUtf8(SynchronousPositionLabel(position)), "Position    12.35");
    position.SetOperationIDs({Vornal::vnOperationID(0), Vornal::vnOperationID(2)});
    EXPECT_EQ(misc::ToUtf8(SynchronousPositionLabel(position)), "Position    12.35  Operation(s)\t[0] [2] ");
}
