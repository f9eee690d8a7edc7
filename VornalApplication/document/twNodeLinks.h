#pragma once

#include "twVornalInterface/twVornalInterface.h"
#include "twVornalInterface/vnKinematicNode.h"

#include "misc/twString.h"

#include <string_view>

// What a tool, process or mesh-chain node stands for: the library's object of the ID the node holds.
// The library fails every call about an object it does not hold and saves no link to one, so an edit
// of what such a node stands for is taken only while the library holds it.
namespace twNodeLinks {

// Whether nodes of the type stand for an object of the library: tool, process and mesh-chain nodes.
bool StandsForAnObject(int type);
// The ID of the object the node stands for, in the node itself; the node is of such a type.
Vornal::vnID& ObjectOf(Vornal::vnKinematicNode& node);
// Whether the library holds the object of that ID that a node of the type stands for.
bool Holds(const Vornal::twVornalInterface& library, int type, int id);
// Whether the library holds the object the node stands for.
bool IsLinked(const Vornal::twVornalInterface& library, Vornal::vnKinematicNode& node);
// What the node's ID row takes: "-1 or the ID of a tool".
misc::twstring IDsTaken(int type);
// What an edit of what the node stands for takes while the library holds none of it: "no value
// while "Tool ID" names no tool".
misc::twstring WhileUnlinked(int type);

} // namespace twNodeLinks
