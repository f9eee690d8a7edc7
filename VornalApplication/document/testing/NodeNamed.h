#pragma once

#include "twVornalInterface/twVornalInterface.h"

#include <string_view>
#include <vector>

// The ID of the first node of the library by that name, as the kinematic tree lists it; -1 when
// the library holds none of that name.
inline int NodeNamed(const Vornal::twVornalInterface& library, std::wstring_view name) {
    std::vector<Vornal::vnNodeID> nodes;
    library.GetKinematicNodeIDs(nodes);
    for (const Vornal::vnNodeID& node : nodes)
        if (library.GetKinematicNode(node)->GetName() == name)
            return node.GetID();
    return -1;
}
