#pragma once

#include "twVornalInterface/vnKinematicNode.h"

#include "misc/twAutoPointer.h"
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

// A copy of the node's fields, of its class: what the library judges a write into the node against
// (GetPlacementRefusalSince).
inline misc::twAutoPointer<Vornal::vnKinematicNode> CopyOfNode(const Vornal::vnKinematicNode& node) {
    using namespace Vornal;
    if (const auto* free = dynamic_cast<const vnKinematicFreeNode*>(&node))
        return misc::twAutoPointer<vnKinematicNode>(new vnKinematicFreeNode(*free));
    if (const auto* tool = dynamic_cast<const vnKinematicToolNode*>(&node))
        return misc::twAutoPointer<vnKinematicNode>(new vnKinematicToolNode(*tool));
    if (const auto* process = dynamic_cast<const vnKinematicProcessNode*>(&node))
        return misc::twAutoPointer<vnKinematicNode>(new vnKinematicProcessNode(*process));
    if (const auto* chain = dynamic_cast<const vnKinematicMeshChainNode*>(&node))
        return misc::twAutoPointer<vnKinematicNode>(new vnKinematicMeshChainNode(*chain));
    if (const auto* axis = dynamic_cast<const vnKinematicAxisNode*>(&node))
        return misc::twAutoPointer<vnKinematicNode>(new vnKinematicAxisNode(*axis));
    throw misc::twException(0, L"Kinematic node of type " + misc::ToString(node.GetType()) +
                                   L" is not of its type's class.");
}

// Puts the fields of the copy back into the node, of the same class.
inline void PutBackNode(Vornal::vnKinematicNode& node, const Vornal::vnKinematicNode& copy) {
    using namespace Vornal;
    if (auto* free = dynamic_cast<vnKinematicFreeNode*>(&node))
        *free = dynamic_cast<const vnKinematicFreeNode&>(copy);
    else if (auto* tool = dynamic_cast<vnKinematicToolNode*>(&node))
        *tool = dynamic_cast<const vnKinematicToolNode&>(copy);
    else if (auto* process = dynamic_cast<vnKinematicProcessNode*>(&node))
        *process = dynamic_cast<const vnKinematicProcessNode&>(copy);
    else if (auto* chain = dynamic_cast<vnKinematicMeshChainNode*>(&node))
        *chain = dynamic_cast<const vnKinematicMeshChainNode&>(copy);
    else if (auto* axis = dynamic_cast<vnKinematicAxisNode*>(&node))
        *axis = dynamic_cast<const vnKinematicAxisNode&>(copy);
}
