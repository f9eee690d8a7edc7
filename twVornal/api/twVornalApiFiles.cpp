#include "twVornal/api/twVornalApi.h"

#include "twVornal/api/twVornalApiSupport.h"

namespace Vornal {

void twVornalApi::SaveSimulation(const misc::twstring&) {
    NotBuilt(__func__);
}

void twVornalApi::LoadSimulation(const misc::twstring&) {
    NotBuilt(__func__);
}

misc::twAutoPointer<cadcam::twTMesh<float>> twVornalApi::ExportWorkpieceMesh(const vnProcessID&, float,
                                                                             const misc::twstring&, int) {
    NotBuilt(__func__);
}

bool twVornalApi::IsRecording() const {
    NotBuilt(__func__);
}

void twVornalApi::StartRecording(const misc::twstring&) {
    NotBuilt(__func__);
}

void twVornalApi::StopRecording() {
    NotBuilt(__func__);
}

void twVornalApi::LoadMachineDefinition(const misc::twstring&) {
    NotBuilt(__func__);
}

int twVornalApi::GetMemoryUsage() const {
    NotBuilt(__func__);
}

void twVornalApi::HandleKeyS() {
    NotBuilt(__func__);
}

void twVornalApi::HandleKeyW() {
    NotBuilt(__func__);
}

} // namespace Vornal
