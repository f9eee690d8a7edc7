/*
 * Manages kinematic nodes, mesh chains and their elements, and the links from tools, processes and
 * chains to operations. Most structural changes first call controller_.RequireIdle and then check
 * each id with Require or RequireElement before model_ changes. Getters such as the
 * Get...Operation calls, the Exists checks and IsMeshChainVisible do not use Guarded: an unknown
 * id gives -1 or false. The two placement refusal queries return text built from the model's reach
 * checks, and an empty string means no refusal was found.
 */
#include "twVornal/api/twVornalApi.h"

#include "twVornal/api/twVornalApiSupport.h"

namespace Vornal {

namespace {

// The operation to link to: a known one, or -1 to unlink.
std::int32_t RequireLinkTarget(const twModel& model, const vnOperationID& operation, const char* name) {
    // -1 skips the lookup and means "unlink". Any other id must name a known operation, or Require
    // throws with the caller's name.
    if (operation.GetID() != -1)
        Require(model.FindOperation(operation.GetID()), name, L"operation", operation);
    return operation.GetID();
}

} // namespace

void twVornalApi::GetKinematicNodeIDs(std::vector<vnNodeID>& nodes) const {
    Guarded(__func__, [&] { ListIds(model_.State().nodes, nodes); });
}

misc::twAutoPointer<vnKinematicNode> twVornalApi::GetKinematicNode(const vnNodeID& node) const {
    return Guarded(__func__, [&](const char* caller) {
        // An unknown id gives a null pointer rather than an exception, so the null check turns it
        // into the common unknown-id error.
        misc::twAutoPointer<vnKinematicNode> found = model_.FindNode(node.GetID());
        if (found.IsNull())
            ThrowUnknown(caller, L"kinematic node", node.GetID());
        return found;
    });
}

bool twVornalApi::KinematicNodeExists(const vnNodeID& node) const {
    // No Guarded here: an unknown node simply gives false.
    return !model_.FindNode(node.GetID()).IsNull();
}

vnNodeID twVornalApi::AddKinematicNode(const misc::twAutoPointer<vnKinematicNode>& node) {
    return Guarded(__func__, [&](const char* caller) {
        controller_.RequireIdle(caller);
        // model_.AddNode receives the caller's name so it can refuse the node with a message
        // naming this call.
        return vnNodeID(model_.AddNode(node, caller));
    });
}

void twVornalApi::RemoveKinematicNode(const vnNodeID& node) {
    Guarded(__func__, [&](const char* caller) {
        controller_.RequireIdle(caller);
        // The check comes before RemoveNode so an unknown id fails with the same message as the
        // other node calls.
        if (model_.FindNode(node.GetID()).IsNull())
            ThrowUnknown(caller, L"kinematic node", node.GetID());
        model_.RemoveNode(node.GetID(), caller);
    });
}

void twVornalApi::ConnectToolToOperation(const vnToolID& tool, const vnOperationID& operation) {
    Guarded(__func__, [&](const char* caller) {
        controller_.RequireIdle(caller);
        // The tool is checked before the operation. Connect gets the entry's operation field by
        // reference and sets it to the target, or to -1 when unlinking.
        twToolEntry& entry = Require(model_.FindTool(tool.GetID()), caller, L"tool", tool);
        model_.Connect(entry.operation, RequireLinkTarget(model_, operation, caller));
    });
}

void twVornalApi::ConnectProcessToOperation(const vnProcessID& process, const vnOperationID& operation) {
    Guarded(__func__, [&](const char* caller) {
        controller_.RequireIdle(caller);
        Require(model_.FindProcess(process.GetID()), caller, L"process", process);
        // Processes link through their own model call, which also takes the caller for its
        // refusals.
        model_.ConnectProcess(process.GetID(), RequireLinkTarget(model_, operation, caller), caller);
    });
}

void twVornalApi::ConnectMeshChainToOperation(const vnMeshChainID& chain, const vnOperationID& operation) {
    Guarded(__func__, [&](const char* caller) {
        controller_.RequireIdle(caller);
        twMeshChain& c = Require(model_.FindChain(chain.GetID()), caller, L"mesh chain", chain);
        // Links the chain through its operation field, in the same way as the tool link above.
        model_.Connect(c.operation, RequireLinkTarget(model_, operation, caller));
    });
}

vnOperationID twVornalApi::GetToolOperation(const vnToolID& tool) const {
    const twToolEntry* entry = model_.FindTool(tool.GetID());
    // -1 covers both an unknown tool and a tool with no operation linked.
    return vnOperationID(entry == nullptr ? -1 : entry->operation);
}

vnOperationID twVornalApi::GetProcessOperation(const vnProcessID& process) const {
    const twProcess* p = model_.FindProcess(process.GetID());
    return vnOperationID(p == nullptr ? -1 : p->operation);
}

vnOperationID twVornalApi::GetMeshChainOperation(const vnMeshChainID& chain) const {
    const twMeshChain* c = model_.FindChain(chain.GetID());
    return vnOperationID(c == nullptr ? -1 : c->operation);
}

vnMeshChainID twVornalApi::AddMeshChain() {
    return Guarded(__func__, [&](const char* caller) {
        controller_.RequireIdle(caller);
        return vnMeshChainID(model_.AddChain());
    });
}

void twVornalApi::GetMeshChainIDs(std::vector<vnMeshChainID>& chains) const {
    Guarded(__func__, [&] { ListIds(model_.State().chains, chains); });
}

bool twVornalApi::MeshChainExists(const vnMeshChainID& chain) const {
    return model_.FindChain(chain.GetID()) != nullptr;
}

void twVornalApi::SetMeshChainVisible(const vnMeshChainID& chain, bool visible) {
    Guarded(__func__, [&](const char* caller) {
        // Visibility can change during a run: RequireIdle is not called. DrawChainElement reads it
        // and skips hidden chains.
        Require(model_.FindChain(chain.GetID()), caller, L"mesh chain", chain).visible = visible;
    });
}

bool twVornalApi::IsMeshChainVisible(const vnMeshChainID& chain) const {
    const twMeshChain* c = model_.FindChain(chain.GetID());
    return c != nullptr && c->visible;
}

vnChainElementID twVornalApi::AddChainElement(const vnMeshChainID& chain,
                                              const misc::twAutoPointer<cadcam::twTMesh<float>>& mesh) {
    return Guarded(__func__, [&](const char* caller) {
        controller_.RequireIdle(caller);
        Require(model_.FindChain(chain.GetID()), caller, L"mesh chain", chain);
        // The chain is checked here; the model may still refuse the mesh and names the caller.
        return vnChainElementID(model_.AddChainElement(chain.GetID(), mesh, caller));
    });
}

void twVornalApi::RemoveChainElement(const vnMeshChainID& chain, const vnChainElementID& element) {
    Guarded(__func__, [&](const char* caller) {
        controller_.RequireIdle(caller);
        RequireElement(model_, chain, element, caller);
        model_.RemoveChainElement(chain.GetID(), element.GetID());
    });
}

bool twVornalApi::ChainElementExists(const vnMeshChainID& chain, const vnChainElementID& element) const {
    return model_.FindElement(chain.GetID(), element.GetID()) != nullptr;
}

void twVornalApi::GetChainElementIDs(const vnMeshChainID& chain,
                                     std::vector<vnChainElementID>& elements) const {
    Guarded(__func__, [&] {
        // Cleared first, so an unknown chain yields an empty list rather than stale ids.
        elements.clear();
        if (const twMeshChain* c = model_.FindChain(chain.GetID()))
            ListIds(c->elements, elements);
    });
}

misc::twAutoPointer<cadcam::twTMesh<float>>
twVornalApi::GetChainElementMesh(const vnMeshChainID& chain, const vnChainElementID& element) const {
    return Guarded(__func__,
                   [&](const char* caller) { return RequireElement(model_, chain, element, caller).mesh; });
}

vnColor twVornalApi::GetChainElementColor(const vnMeshChainID& chain, const vnChainElementID& element) const {
    return Guarded(__func__,
                   [&](const char* caller) { return RequireElement(model_, chain, element, caller).color; });
}

void twVornalApi::SetChainElementColor(const vnMeshChainID& chain, const vnChainElementID& element,
                                       const vnColor& color) {
    Guarded(__func__, [&](const char* caller) {
        // The element is looked up before the colour is checked, so an unknown element is reported
        // first. A bad colour leaves the old one in place.
        twChainElement& e = RequireElement(model_, chain, element, caller);
        CheckColor(color, caller);
        e.color = color;
    });
}

void twVornalApi::SetChainElementWire(const vnMeshChainID& chain, const vnChainElementID& element,
                                      bool wire) {
    Guarded(__func__,
            [&](const char* caller) { RequireElement(model_, chain, element, caller).wire = wire; });
}

bool twVornalApi::IsChainElementWire(const vnMeshChainID& chain, const vnChainElementID& element) const {
    const twChainElement* e = model_.FindElement(chain.GetID(), element.GetID());
    return e != nullptr && e->wire;
}

void twVornalApi::SetChainElementFlag(const vnMeshChainID& chain, const vnChainElementID& element, int flag) {
    // The flag value is stored as given, without any check.
    Guarded(__func__,
            [&](const char* caller) { RequireElement(model_, chain, element, caller).flags = flag; });
}

// A query: while a run is on, the model stands as the run reads it.
misc::twstring twVornalApi::GetPlacementRefusal() const {
    return Guarded(__func__, [&] { return PlacementRefusal(model_); });
}

// A query as well: the node stands as before only for the time of the look.
misc::twstring twVornalApi::GetPlacementRefusalSince(const vnNodeID& node,
                                                     const misc::twAutoPointer<vnKinematicNode>& before) {
    return Guarded(__func__, [&](const char* caller) {
        const misc::twAutoPointer<vnKinematicNode> held = model_.FindNode(node.GetID());
        if (held.IsNull())
            ThrowUnknown(caller, L"kinematic node", node.GetID());
        // The earlier node must exist and have the same type as the current node; otherwise the
        // comparison is refused.
        if (before.IsNull() || before->GetType() != held->GetType())
            ThrowBadArgument(caller,
                             L"the node as it stood before is not a node of the type of kinematic node " +
                                 misc::ToString(node.GetID()) + L".");
        // The first non-empty answer wins, in this order: the node's own placement refusal, then a
        // move newly out of reach compared with the earlier node, then a shape newly out of reach.
        if (misc::twstring refusal = NodePlacementRefusal(node.GetID(), *held); !refusal.empty())
            return refusal;
        if (const std::optional<twMoveBeyondReach> newly = model_.FindNewlyBeyondReach(node.GetID(), before))
            return newly->Sentence();
        // This may be empty, which means the change introduces no refusal.
        return model_.ShapeNewlyBeyondReach(node.GetID(), before);
    });
}

} // namespace Vornal
