/*
 * Holds the accessors shared by every kinematic node, plus each subclass's GetType. GetType
 * returns the type_ that the subclass constructor passed to the base, for example NT_AXIS for an
 * axis node.
 */
#include "twVornalInterface/vnKinematicNode.h"

namespace Vornal {

vnKinematicNode::~vnKinematicNode() = default;

void vnKinematicNode::SetParent(const vnNodeID& parent) {
    parent_ = parent;
}

vnNodeID vnKinematicNode::GetParent() const {
    return parent_;
}

void vnKinematicNode::SetName(const misc::twstring& name) {
    // Assignment keeps only the wide text; the narrow copy stays empty.
    name_ = name;
}

const misc::twstring& vnKinematicNode::GetName() const {
    return name_;
}

// Returns the stored type_, which the NT_FREE constructor set.
int vnKinematicFreeNode::GetType() const {
    return type_;
}
int vnKinematicToolNode::GetType() const {
    return type_;
}
int vnKinematicProcessNode::GetType() const {
    return type_;
}
int vnKinematicMeshChainNode::GetType() const {
    return type_;
}
int vnKinematicAxisNode::GetType() const {
    return type_;
}

} // namespace Vornal
