/*
 * Gathers the moves of all operations into one list, clears the records kept for imports when the
 * fake resets, and registers a process while keeping the next AddProcess identifier past it.
 */
#include "document/testing/ImportFakeVornal.h"

#include <algorithm>

std::vector<misc::twAutoPointer<Vornal::vnMoveDef>> ImportFakeVornal::AllMoves() const {
    std::vector<misc::twAutoPointer<vnMoveDef>> all;
    // moves is a std::map, so the list runs by operation identifier, then in the order each
    // operation's moves were added.
    for (const auto& [operation, list] : moves)
        all.insert(all.end(), list.begin(), list.end());
    return all;
}

void ImportFakeVornal::Clear() {
    FakeVornal::Clear();
    // Clear is reached through Reset and LoadSimulation as well, so numbering of new processes
    // starts again at 0 after either.
    nextProcess = 0;
    workpieceGeometry.clear();
    targetShapes.clear();
    tools.clear();
}

void ImportFakeVornal::AddLibraryProcess(int id) {
    processes.push_back(id);
    drawSettings[id] = Vornal::vnDrawSettings();
    // Keeps AddProcess from reusing a loaded identifier: after processes 3 and 1 are loaded,
    // nextProcess is 4.
    nextProcess = std::max(nextProcess, id + 1);
}
