#pragma once

// Nodes of the machine's kinematic tree. The library hands out its own node objects, so a field
// written into a node returned by GetKinematicNode changes the library's node without a further
// call; readers cast a node to its class by GetType and read the added members directly.

#include "twVornalInterface/vnTypes.h"

#include "misc/twString.h"

#include <cstdint>

namespace Vornal {

// The texts of the node type list are these names.
enum vnNodeType : std::int32_t {
    NT_NONE = 0,
    NT_FREE = 1,
    NT_TOOL = 2,
    NT_PROCESS = 3,
    NT_MESHCHAIN = 4,
    NT_AXIS = 5,
};

class vnKinematicNode {
public:
    virtual ~vnKinematicNode();
    virtual void SetParent(const vnNodeID& parent);
    virtual vnNodeID GetParent() const;
    virtual void SetName(const misc::twstring& name);
    virtual const misc::twstring& GetName() const;
    virtual int GetType() const = 0;

protected:
    vnKinematicNode() = default;
    explicit vnKinematicNode(std::int32_t type) : type_(type) {}
    vnKinematicNode(const vnKinematicNode&) = default;
    vnKinematicNode& operator=(const vnKinematicNode&) = default;

    vnNodeID parent_; // -1 for a root
    std::int32_t type_ = NT_NONE;
    misc::twstring name_;
};

// A node that the user places over time through its origin list.
class vnKinematicFreeNode : public vnKinematicNode {
public:
    vnKinematicFreeNode() : vnKinematicNode(NT_FREE) {}
    int GetType() const override;

    vnOriginListWrapper origins;
    vnOperationID operation;
};

class vnKinematicToolNode : public vnKinematicNode {
public:
    vnKinematicToolNode() : vnKinematicNode(NT_TOOL) {}
    int GetType() const override;

    vnToolID tool;
};

class vnKinematicProcessNode : public vnKinematicNode {
public:
    vnKinematicProcessNode() : vnKinematicNode(NT_PROCESS) {}
    int GetType() const override;

    vnProcessID process;
};

class vnKinematicMeshChainNode : public vnKinematicNode {
public:
    vnKinematicMeshChainNode() : vnKinematicNode(NT_MESHCHAIN) {}
    int GetType() const override;

    vnMeshChainID meshChain;
};

// A machine axis: a direction through a position, and its value (a rotation angle in degrees).
class vnKinematicAxisNode : public vnKinematicNode {
public:
    vnKinematicAxisNode() : vnKinematicNode(NT_AXIS) {}
    int GetType() const override;

    cadcam::twTPoint3d<float> direction{0.0f, 0.0f, 1.0f};
    cadcam::twTPoint3d<float> position;
    float value = 0.0f;
};

} // namespace Vornal
