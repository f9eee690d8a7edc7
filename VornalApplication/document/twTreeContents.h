#pragma once

#include "twVornalInterface/vnTypes.h"

#include "misc/twString.h"

#include <optional>
#include <vector>

class CVornalApplicationDoc;

// What the kinematic and simulation trees show, built without a window so that it can be checked
// against the library: each entry in the order the tree inserts it, as the last child of an entry
// inserted before it. The bars replay the list into their tree controls.
struct twTreeEntry {
    // The entry's parent as a position in the list; -1 for a top-level entry.
    int parent = -1;
    misc::twstring label;
    // Index into the bar's image list for the normal and the selected image; -1 sets none.
    int image = -1;
    // The selection the entry stands for; group entries carry none.
    std::optional<SimulationIndex> index;
    bool expanded = false;
};

using twTreeEntries = std::vector<twTreeEntry>;

// Images of the bars' image lists, in list order.
enum twTreeImage : int {
    TreeImageNode = 0,
    TreeImageToolArrow = 1,
    TreeImageBlock = 2,
    TreeImageToolHolder = 3,
    TreeImageAxis = 4,
    TreeImageMeshChain = 5,
};

// An index that selects nothing: all four IDs -1, time -1.0.
SimulationIndex EmptySimulationIndex();

// The image of a kinematic node by its type; -1 for a type that sets none.
int KinematicNodeImage(int nodeType);

// "Add a node", then every node under its parent, children in the library's order. A node whose
// parent is itself or unknown has its parent set to -1 in the library (with a trace line) and is
// shown at the top; nodes that no chain of parents joins to the top are not shown. The entries go
// into `entries` as they are made, so when the library fails (a node it does not return) the
// caller still has those made before the exception. Without a document nothing is added.
void BuildKinematicTree(CVornalApplicationDoc* document, twTreeEntries& entries);

// "Simulation"; with processes also "Processes" with one entry per process and "Synchronous
// Positions" with one entry per synchronous position. Partial on a library failure, as above.
void BuildSimulationTree(CVornalApplicationDoc* document, twTreeEntries& entries);

// "Position %8.2f%s": the time and the operations it concerns.
misc::twstring SynchronousPositionLabel(const Vornal::vnSynchronousPosition& position);

// The user chose a kinematic tree entry: it becomes the current node, the node properties are
// rebuilt and the views repaint, unless that changes nothing. Returns whether it changed.
bool ChooseKinematicEntry(CVornalApplicationDoc& document, const SimulationIndex& entry);

// The user selected a simulation tree entry: a process narrows the selection to it, a position
// sets the time, "Simulation" clears the selection. Returns whether the selection changed.
bool SelectSimulationEntry(CVornalApplicationDoc& document, const SimulationIndex& entry);

// The user double-clicked a simulation tree entry: a synchronous position moves the slider to its
// time and simulates there. Entries without a time do nothing, and so does a double click while a
// simulation runs (the time change would be refused; moving the slider or the selection would
// then show a time that was never reached). Returns whether the time change was asked for.
bool ActivateSimulationEntry(CVornalApplicationDoc& document, const SimulationIndex& entry);
