#include "twVornal/api/twVornalApi.h"

#include "twVornal/api/twVornalApiSupport.h"

namespace Vornal {

int twVornalApi::SetCollisionModes(int, int, int, int) {
    NotBuilt(__func__);
}

void twVornalApi::EnableToolCollisionCheck(const vnToolID&, const std::vector<float>&) {
    NotBuilt(__func__);
}

void twVornalApi::DisableToolCollisionCheck(const vnToolID&) {
    NotBuilt(__func__);
}

void twVornalApi::EnableWorkpieceCollisionCheck(const vnProcessID&, const std::vector<float>&) {
    NotBuilt(__func__);
}

void twVornalApi::DisableWorkpieceCollisionCheck(const vnProcessID&) {
    NotBuilt(__func__);
}

void twVornalApi::EnableChainElementCollisionCheck(const vnMeshChainID&, const vnChainElementID&,
                                                   const std::vector<float>&) {
    NotBuilt(__func__);
}

void twVornalApi::DisableChainElementCollisionCheck(const vnMeshChainID&, const vnChainElementID&) {
    NotBuilt(__func__);
}

bool twVornalApi::IsToolCollisionChecked(const vnToolID&) const {
    NotBuilt(__func__);
}

bool twVornalApi::IsWorkpieceCollisionChecked(const vnProcessID&) const {
    NotBuilt(__func__);
}

bool twVornalApi::IsChainElementCollisionChecked(const vnMeshChainID&, const vnChainElementID&) const {
    NotBuilt(__func__);
}

void twVornalApi::AddToolToCollisionScene(const vnToolID&) {
    NotBuilt(__func__);
}

void twVornalApi::RemoveToolFromCollisionScene(const vnToolID&) {
    NotBuilt(__func__);
}

void twVornalApi::AddWorkpieceToCollisionScene(const vnProcessID&) {
    NotBuilt(__func__);
}

void twVornalApi::RemoveWorkpieceFromCollisionScene(const vnProcessID&) {
    NotBuilt(__func__);
}

void twVornalApi::AddMeshChainToCollisionScene(const vnMeshChainID&) {
    NotBuilt(__func__);
}

void twVornalApi::RemoveMeshChainFromCollisionScene(const vnMeshChainID&) {
    NotBuilt(__func__);
}

bool twVornalApi::IsToolInCollisionScene(const vnToolID&) const {
    NotBuilt(__func__);
}

bool twVornalApi::IsWorkpieceInCollisionScene(const vnProcessID&) const {
    NotBuilt(__func__);
}

bool twVornalApi::IsMeshChainInCollisionScene(const vnMeshChainID&) const {
    NotBuilt(__func__);
}

void twVornalApi::GetToolSafetyDistances(const vnToolID&, std::vector<float>&) const {
    NotBuilt(__func__);
}

void twVornalApi::SetToolSafetyDistances(const vnToolID&, const std::vector<float>&) {
    NotBuilt(__func__);
}

void twVornalApi::GetWorkpieceSafetyDistances(const vnProcessID&, std::vector<float>&) const {
    NotBuilt(__func__);
}

void twVornalApi::SetWorkpieceSafetyDistances(const vnProcessID&, const std::vector<float>&) {
    NotBuilt(__func__);
}

void twVornalApi::GetMeshChainSafetyDistances(const vnMeshChainID&, std::vector<float>&) const {
    NotBuilt(__func__);
}

void twVornalApi::SetMeshChainSafetyDistances(const vnMeshChainID&, const std::vector<float>&) {
    NotBuilt(__func__);
}

} // namespace Vornal
