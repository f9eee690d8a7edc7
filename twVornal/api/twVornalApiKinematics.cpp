#include "twVornal/api/twVornalApi.h"

#include "twVornal/api/twVornalApiSupport.h"

namespace Vornal {

void twVornalApi::GetKinematicNodeIDs(std::vector<vnNodeID>&) const {
    NotBuilt(__func__);
}

misc::twAutoPointer<vnKinematicNode> twVornalApi::GetKinematicNode(const vnNodeID&) const {
    NotBuilt(__func__);
}

bool twVornalApi::KinematicNodeExists(const vnNodeID&) const {
    NotBuilt(__func__);
}

vnNodeID twVornalApi::AddKinematicNode(const misc::twAutoPointer<vnKinematicNode>&) {
    NotBuilt(__func__);
}

void twVornalApi::RemoveKinematicNode(const vnNodeID&) {
    NotBuilt(__func__);
}

void twVornalApi::ConnectToolToOperation(const vnToolID&, const vnOperationID&) {
    NotBuilt(__func__);
}

void twVornalApi::ConnectProcessToOperation(const vnProcessID&, const vnOperationID&) {
    NotBuilt(__func__);
}

void twVornalApi::ConnectMeshChainToOperation(const vnMeshChainID&, const vnOperationID&) {
    NotBuilt(__func__);
}

vnOperationID twVornalApi::GetToolOperation(const vnToolID&) const {
    NotBuilt(__func__);
}

vnOperationID twVornalApi::GetProcessOperation(const vnProcessID&) const {
    NotBuilt(__func__);
}

vnOperationID twVornalApi::GetMeshChainOperation(const vnMeshChainID&) const {
    NotBuilt(__func__);
}

vnMeshChainID twVornalApi::AddMeshChain() {
    NotBuilt(__func__);
}

void twVornalApi::GetMeshChainIDs(std::vector<vnMeshChainID>&) const {
    NotBuilt(__func__);
}

bool twVornalApi::MeshChainExists(const vnMeshChainID&) const {
    NotBuilt(__func__);
}

void twVornalApi::SetMeshChainVisible(const vnMeshChainID&, bool) {
    NotBuilt(__func__);
}

bool twVornalApi::IsMeshChainVisible(const vnMeshChainID&) const {
    NotBuilt(__func__);
}

vnChainElementID twVornalApi::AddChainElement(const vnMeshChainID&,
                                              const misc::twAutoPointer<cadcam::twTMesh<float>>&) {
    NotBuilt(__func__);
}

void twVornalApi::RemoveChainElement(const vnMeshChainID&, const vnChainElementID&) {
    NotBuilt(__func__);
}

bool twVornalApi::ChainElementExists(const vnMeshChainID&, const vnChainElementID&) const {
    NotBuilt(__func__);
}

void twVornalApi::GetChainElementIDs(const vnMeshChainID&, std::vector<vnChainElementID>&) const {
    NotBuilt(__func__);
}

misc::twAutoPointer<cadcam::twTMesh<float>> twVornalApi::GetChainElementMesh(const vnMeshChainID&,
                                                                             const vnChainElementID&) const {
    NotBuilt(__func__);
}

vnColor twVornalApi::GetChainElementColor(const vnMeshChainID&, const vnChainElementID&) const {
    NotBuilt(__func__);
}

void twVornalApi::SetChainElementColor(const vnMeshChainID&, const vnChainElementID&, const vnColor&) {
    NotBuilt(__func__);
}

void twVornalApi::SetChainElementWire(const vnMeshChainID&, const vnChainElementID&, bool) {
    NotBuilt(__func__);
}

bool twVornalApi::IsChainElementWire(const vnMeshChainID&, const vnChainElementID&) const {
    NotBuilt(__func__);
}

void twVornalApi::SetChainElementFlag(const vnMeshChainID&, const vnChainElementID&, int) {
    NotBuilt(__func__);
}

} // namespace Vornal
