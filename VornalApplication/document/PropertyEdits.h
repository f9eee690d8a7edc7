#pragma once

#include "twVornalInterface/vnKinematicNode.h"

#include "misc/twException.h"
#include "misc/twString.h"

#include <string_view>

// Helpers shared by the property dispatcher and the node edits.

// Keys compare exactly and on the whole key.
inline bool IsKey(const misc::twstring& key, std::wstring_view name) {
    return std::wstring_view(key) == name;
}

// The library's node as the class of its type. A node whose class does not match its type is
// refused rather than cast blindly: it came from another module.
template <class Node>
Node& NodeAs(Vornal::vnKinematicNode& node) {
    auto* typed = dynamic_cast<Node*>(&node);
    if (typed == nullptr)
        throw misc::twException(0, L"Kinematic node of type " + misc::ToString(node.GetType()) +
                                       L" is not of its type's class.");
    return *typed;
}
