/*
 * Maps the three node types that stand for a library object to the settings row naming it, a word
 * for it, and the library check that it exists, and builds refusal texts from those. Types outside
 * the table make LinkOf and ObjectOf throw std::logic_error, so callers test StandsForAnObject
 * first.
 */
#include "document/twNodeLinks.h"

#include "document/PropertyEdits.h"
#include "document/SettingsKeys.h"
#include "document/SettingsTable.h"

#include <algorithm>
#include <stdexcept>

namespace twNodeLinks {

namespace {

namespace Key = SettingsKeys;

// The row that names what a node of the type stands for, what it is called, and whether the
// library holds one of an ID.
struct LinkKind {
    int type;
    std::wstring_view row;
    std::wstring_view kind;
    bool (*holds)(const Vornal::twVornalInterface&, int);
};

// One entry per linked type. StandsForAnObject, Holds, IDsTaken and WhileUnlinked all look up this
// table, while ObjectOf switches on the same three types, so a new linked type must be added in
// both places.
constexpr LinkKind LinkKinds[] = {
    {Vornal::NT_TOOL, Key::NodeToolID, L"tool",
     [](const Vornal::twVornalInterface& library, int id) {
         return library.ToolExists(Vornal::vnToolID(id));
     }},
    {Vornal::NT_PROCESS, Key::NodeProcessID, L"process",
     [](const Vornal::twVornalInterface& library, int id) {
         return library.ProcessExists(Vornal::vnProcessID(id));
     }},
    {Vornal::NT_MESHCHAIN, Key::NodeMeshChainID, L"mesh chain",
     [](const Vornal::twVornalInterface& library, int id) {
         return library.MeshChainExists(Vornal::vnMeshChainID(id));
     }},
};

// Lookup by type with std::ranges::find projected on the type field; a miss throws rather than
// returning an empty entry.
const LinkKind& LinkOf(int type) {
    const auto found = std::ranges::find(LinkKinds, type, &LinkKind::type);
    if (found == std::end(LinkKinds))
        throw std::logic_error("a node type that stands for no object");
    return *found;
}

} // namespace

bool StandsForAnObject(int type) {
    return std::ranges::find(LinkKinds, type, &LinkKind::type) != std::end(LinkKinds);
}

Vornal::vnID& ObjectOf(Vornal::vnKinematicNode& node) {
    switch (node.GetType()) {
    case Vornal::NT_TOOL:
        return NodeAs<Vornal::vnKinematicToolNode>(node).tool;
    case Vornal::NT_PROCESS:
        return NodeAs<Vornal::vnKinematicProcessNode>(node).process;
    case Vornal::NT_MESHCHAIN:
        return NodeAs<Vornal::vnKinematicMeshChainNode>(node).meshChain;
    default:
        throw std::logic_error("a node type that stands for no object");
    }
}

bool Holds(const Vornal::twVornalInterface& library, int type, int id) {
    return LinkOf(type).holds(library, id);
}

bool IsLinked(const Vornal::twVornalInterface& library, Vornal::vnKinematicNode& node) {
    // Reads the ID stored in the node itself and asks the library about it; a node type outside
    // the table throws from ObjectOf before the library is asked.
    return Holds(library, node.GetType(), ObjectOf(node).GetID());
}

misc::twstring IDsTaken(int type) {
    return L"-1 or the ID of a " + misc::twstring(LinkOf(type).kind);
}

misc::twstring WhileUnlinked(int type) {
    const LinkKind& link = LinkOf(type);
    return L"no value while \"" + misc::twstring(SettingsTable::NameOf(link.row)) + L"\" names no " +
           misc::twstring(link.kind);
}

} // namespace twNodeLinks
