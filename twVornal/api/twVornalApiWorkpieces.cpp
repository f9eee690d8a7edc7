#include "twVornal/api/twVornalApi.h"

#include "twVornal/api/twVornalApiSupport.h"

namespace Vornal {

vnWorkpieceID twVornalApi::AddWorkpiece(const vnProcessID&, const vnWorkpieceSettings&,
                                        const misc::twAutoPointer<vnGeometrieDef>&) {
    NotBuilt(__func__);
}

void twVornalApi::SetTargetShape(const vnProcessID&, const misc::twAutoPointer<vnGeometrieDef>&) {
    NotBuilt(__func__);
}

int twVornalApi::GetWorkpieceCount(const vnProcessID&) const {
    NotBuilt(__func__);
}

bool twVornalApi::IsWorkpieceInitialized(const vnProcessID&, const vnWorkpieceID&) const {
    NotBuilt(__func__);
}

void twVornalApi::InitializeWorkpiece(const vnProcessID&, const vnWorkpieceID&) {
    NotBuilt(__func__);
}

vnWorkpieceID twVornalApi::GetWorkpieceID(const vnProcessID&) const {
    NotBuilt(__func__);
}

vnWorkpieceSettings twVornalApi::GetWorkpieceSettings(const vnProcessID&, const vnWorkpieceID&) const {
    NotBuilt(__func__);
}

void twVornalApi::SetWorkpieceSettings(const vnProcessID&, const vnWorkpieceSettings&) {
    NotBuilt(__func__);
}

bool twVornalApi::HasWorkpiece(const vnProcessID&) const {
    NotBuilt(__func__);
}

misc::twAutoPointer<vnGeometrieDef> twVornalApi::GetWorkpieceGeometry(const vnProcessID&) const {
    NotBuilt(__func__);
}

const vnOrigin& twVornalApi::GetWorkpieceOrigin(const vnProcessID&, float) const {
    NotBuilt(__func__);
}

void twVornalApi::SetWorkpieceOrigin(const vnProcessID&, const vnSynchronousPosition&, const vnOrigin&) {
    NotBuilt(__func__);
}

vnOrigin twVornalApi::GetToolOrigin(const vnToolID&) const {
    NotBuilt(__func__);
}

void twVornalApi::SetToolOrigin(const vnToolID&, const vnOrigin&) {
    NotBuilt(__func__);
}

vnOrigin twVornalApi::GetMeshChainOrigin(const vnMeshChainID&, float) const {
    NotBuilt(__func__);
}

void twVornalApi::SetMeshChainOrigin(const vnMeshChainID&, const vnSynchronousPosition&, const vnOrigin&) {
    NotBuilt(__func__);
}

vnOrigin twVornalApi::AddFixture(const vnProcessID&, float) {
    NotBuilt(__func__);
}

const vnFixtureList* twVornalApi::GetFixtures(const vnProcessID&) const {
    NotBuilt(__func__);
}

void twVornalApi::SetFixtures(const vnProcessID&, const vnFixtureList&) {
    NotBuilt(__func__);
}

} // namespace Vornal
