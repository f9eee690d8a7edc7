/*
 * Turns the library's kinematic nodes, processes and synchronous positions into flat lists of tree
 * entries, and maps a chosen or activated entry back onto the document's current SimulationIndex.
 * Each entry names its parent by position in the list (-1 for a root), so a parent is always
 * appended before its children. Entries carry an index whose unused fields are -1. Choosing or
 * selecting merges the entry's set fields into the current index and updates properties and views
 * only when the result differs; activating always simulates to the entry's time.
 */
#include "document/twTreeContents.h"

#include "document/AppTrace.h"
#include "document/VornalApplicationDoc.h"
#include "document/twTimeline.h"

#include "twVornalInterface/vnKinematicNode.h"

#include <cstdio>
#include <map>

namespace {

using NodePointer = misc::twAutoPointer<Vornal::vnKinematicNode>;

// The kinematic tree's trace lines carry the bar's name, as they always have.
constexpr misc::twSourcePlace KinematicTreeBar{"twVNKinematicTreeBar", 0};

// The node is the only field set, so a kinematic entry says nothing of process, operation, move or
// time.
SimulationIndex NodeIndex(const Vornal::vnNodeID& node) {
    SimulationIndex index = EmptySimulationIndex();
    index.node = node;
    return index;
}

// Returns the new entry's position, which later calls pass as their parent; entries start
// collapsed.
int Append(twTreeEntries& entries, int parent, misc::twstring label, int image,
           std::optional<SimulationIndex> index = std::nullopt) {
    entries.push_back({parent, std::move(label), image, std::move(index), false});
    return static_cast<int>(entries.size()) - 1;
}

// A nameless node is labelled by its number, for example "Node 7".
int InsertNode(twTreeEntries& entries, const Vornal::vnNodeID& id, const Vornal::vnKinematicNode& node,
               int parent) {
    misc::twstring label = node.GetName();
    if (label.empty())
        label = L"Node " + misc::ToString(id.GetID());
    return Append(entries, parent, std::move(label), KinematicNodeImage(node.GetType()), NodeIndex(id));
}

// All five fields count, and the time is compared exactly as a float.
bool SameIndex(const SimulationIndex& a, const SimulationIndex& b) {
    return a.process == b.process && a.operation == b.operation && a.move == b.move && a.node == b.node &&
           a.time == b.time;
}

} // namespace

// The negative time is what the selection code reads as "no synchronous position".
SimulationIndex EmptySimulationIndex() {
    SimulationIndex index;
    index.process = Vornal::vnProcessID(-1);
    index.operation = Vornal::vnOperationID(-1);
    index.move = Vornal::vnMoveID(-1);
    index.node = Vornal::vnNodeID(-1);
    index.time = -1.0f;
    return index;
}

int KinematicNodeImage(int nodeType) {
    switch (nodeType) {
    case Vornal::NT_FREE:
        return TreeImageNode;
    case Vornal::NT_TOOL:
        return TreeImageToolHolder;
    case Vornal::NT_PROCESS:
        return TreeImageBlock;
    case Vornal::NT_MESHCHAIN:
        return TreeImageMeshChain;
    case Vornal::NT_AXIS:
        return TreeImageAxis;
    default:
        return -1;
    }
}

// Entries are appended to whatever the caller passes. The "Add a node" root comes first whenever
// there is a document, even without a library or nodes.
void BuildKinematicTree(CVornalApplicationDoc* document, twTreeEntries& entries) {
    if (document == nullptr)
        return;
    Append(entries, -1, L"Add a node", TreeImageNode, EmptySimulationIndex());
    Vornal::twVornalInterface* library = document->GetManager();
    if (library == nullptr)
        return;
    std::vector<Vornal::vnNodeID> ids;
    library->GetKinematicNodeIDs(ids);
    if (ids.empty())
        return;

    // Every node is read once; the pointers share the library's objects, so a repaired parent is
    // seen by the later levels too.
    std::vector<NodePointer> nodes;
    nodes.reserve(ids.size());
    std::vector<std::pair<int, Vornal::vnNodeID>> level; // entry position, its node
    // The first pass makes a node top-level when its parent is unknown or is the node itself, and
    // appends the top-level nodes in library order.
    for (const Vornal::vnNodeID& id : ids) {
        NodePointer node = library->GetKinematicNode(id);
        Vornal::vnKinematicNode& n = *node;
        const Vornal::vnNodeID parent = n.GetParent();
        bool top = parent.IsEqual(-1);
        if (!top && !library->KinematicNodeExists(parent)) {
            AppTrace(L"twVNKinematicTreeBar::SetupTree(): Parent nodeID = " + misc::ToString(parent.GetID()) +
                         L" is unknown. Set parentID to -1.",
                     KinematicTreeBar);
            n.SetParent(Vornal::vnNodeID(-1));
            top = true;
        } else if (!top && parent.IsEqual(id)) {
            AppTrace(L"twVNKinematicTreeBar::SetupTree(): nodeID == parentID ==  " +
                         misc::ToString(parent.GetID()) + L"  Set parentID to -1.",
                     KinematicTreeBar);
            n.SetParent(Vornal::vnNodeID(-1));
            top = true;
        }
        if (top)
            level.emplace_back(InsertNode(entries, id, n, -1), id);
        nodes.push_back(std::move(node));
    }

    // Children of every node in the library's order. A node has one parent, so it is shown at most
    // once and every level is shorter than the list: the walk ends even when parents form a cycle.
    std::map<Vornal::vnNodeID, std::vector<std::size_t>> children;
    // Built after the repairs, so it sees each node's parent as it now stands.
    for (std::size_t i = 0; i < ids.size(); ++i)
        children[nodes[i]->GetParent()].push_back(i);
    // Breadth first, one level per pass: each node is appended only once its parent's entry
    // exists. Nodes whose parent chain never reaches a top-level node get no entry.
    while (!level.empty()) {
        std::vector<std::pair<int, Vornal::vnNodeID>> next;
        for (const auto& [entry, node] : level) {
            const auto found = children.find(node);
            if (found == children.end())
                continue;
            for (std::size_t i : found->second)
                next.emplace_back(InsertNode(entries, ids[i], *nodes[i], entry), ids[i]);
        }
        level = std::move(next);
    }
}

// Example: position 12.5 with operations 3 and 7 gives "Position    12.50  Operation(s)\t[3] [7]
// ", because %8.2f pads the time to eight characters.
misc::twstring SynchronousPositionLabel(const Vornal::vnSynchronousPosition& position) {
    std::string suffix;
    const std::vector<Vornal::vnOperationID>& operations = position.GetOperationIDs();
    if (!operations.empty()) {
        suffix = "  Operation(s)\t";
        for (const Vornal::vnOperationID& operation : operations)
            suffix += "[" + std::to_string(operation.GetID()) + "] ";
    }
    char time[64];
    std::snprintf(time, sizeof time, "%8.2f", static_cast<double>(position.GetPosition()));
    return misc::FromUtf8("Position " + std::string(time) + suffix);
}

// The "Simulation" root carries an empty index, which SelectSimulationEntry takes as a reset. The
// two group entries exist only when there is at least one process, carry no index and start
// expanded.
void BuildSimulationTree(CVornalApplicationDoc* document, twTreeEntries& entries) {
    if (document == nullptr)
        return;
    Append(entries, -1, L"Simulation", TreeImageNode, EmptySimulationIndex());
    Vornal::twVornalInterface* library = document->GetManager();
    if (library == nullptr)
        return;
    std::vector<Vornal::vnProcessID> processes;
    library->GetProcessIDs(processes);
    if (processes.empty())
        return;
    const int processGroup = Append(entries, -1, L"Processes", TreeImageNode);
    const int positionGroup = Append(entries, -1, L"Synchronous Positions", TreeImageToolArrow);
    entries[processGroup].expanded = true;
    entries[positionGroup].expanded = true;
    for (const Vornal::vnProcessID& process : processes) {
        SimulationIndex index = EmptySimulationIndex();
        index.process = process;
        Append(entries, processGroup, library->GetProcessName(process), TreeImageBlock, index);
    }
    const std::vector<Vornal::vnSynchronousPosition>* listed = library->GetSynchronousPositions();
    if (listed == nullptr)
        return;
    // A copy: the library may change its list while the entries are made.
    const std::vector<Vornal::vnSynchronousPosition> positions = *listed;
    for (const Vornal::vnSynchronousPosition& position : positions) {
        SimulationIndex index = EmptySimulationIndex();
        index.time = position.GetPosition();
        Append(entries, positionGroup, SynchronousPositionLabel(position), TreeImageToolHolder, index);
    }
}

// Keeps the rest of the current index and replaces only its node. The "Add a node" entry has node
// -1, so choosing it clears the node. An unchanged node means no updates and a result of false.
bool ChooseKinematicEntry(CVornalApplicationDoc& document, const SimulationIndex& entry) {
    SimulationIndex chosen = document.GetCurrentIndex();
    chosen.node = entry.node;
    if (SameIndex(chosen, document.GetCurrentIndex()))
        return false;
    document.SetCurrentIndex(chosen);
    document.Host().UpdateNodeProperties(chosen.node);
    document.Host().UpdateAllViews();
    return true;
}

bool SelectSimulationEntry(CVornalApplicationDoc& document, const SimulationIndex& entry) {
    Vornal::twVornalInterface* library = document.GetManager();
    const SimulationIndex current = document.GetCurrentIndex();
    SimulationIndex selected = current;
    // An entry with no process, move or time, such as the "Simulation" root, resets the whole
    // selection, node included, before the entry's own fields apply.
    if (entry.process.IsEqual(-1) && entry.move.IsEqual(-1) && entry.time < 0.0f)
        selected = EmptySimulationIndex();
    // Each field the entry sets overrides the current one; process and operation do so only while
    // they still exist. Example: a process entry keeps the current operation, move, time and node
    // and swaps only the process.
    if (entry.process.IsNotEqual(-1) && library != nullptr && library->ProcessExists(entry.process))
        selected.process = entry.process;
    if (entry.operation.IsNotEqual(-1) && document.OperationExists(entry.operation))
        selected.operation = entry.operation;
    if (entry.move.IsNotEqual(-1))
        selected.move = entry.move;
    if (entry.time >= 0.0f)
        selected.time = entry.time;
    if (SameIndex(selected, current))
        return false;
    document.SetCurrentIndex(selected);
    document.InvalidateToolpaths();
    document.Host().UpdateUIProperties(selected);
    // The node panel is refreshed for the node that was current before this selection.
    if (current.node.IsNotEqual(-1))
        document.Host().UpdateNodeProperties(current.node);
    document.Host().UpdateAllViews();
    return true;
}

bool ActivateSimulationEntry(CVornalApplicationDoc& document, const SimulationIndex& entry) {
    // Only entries with a time of 0 or more simulate; the negated test turns NaN away too.
    if (!(entry.time >= 0.0f))
        return false;
    // When the document's SimulationChange for this action converts to false, nothing changes.
    if (!CVornalApplicationDoc::SimulationChange(document, L"Simulate to a synchronous position",
                                                 CVornalApplicationDoc::SimulationChange::Needs::Nothing))
        return false;
    Vornal::twVornalInterface* library = document.GetManager();
    SimulationIndex target = document.GetCurrentIndex();
    if (entry.process.IsNotEqual(-1) && library != nullptr && library->ProcessExists(entry.process))
        target.process = entry.process;
    target.time = entry.time;
    if (entry.operation.IsNotEqual(-1) && document.OperationExists(entry.operation))
        target.operation = entry.operation;
    // The slider gets the rounded, clamped whole time, while the simulation goes to the exact
    // time. The index is set only after the time change.
    document.Host().SetSliderPosition(SliderTimeOf(entry.time));
    document.SetSimulationTime(entry.time);
    document.SetCurrentIndex(target);
    document.Host().UpdateUIProperties(target);
    document.Host().UpdateAllViews();
    return true;
}
