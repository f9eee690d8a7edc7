#include "twVornal/api/twVornalApi.h"

#include "twVornal/api/twVornalApiSupport.h"

#include <algorithm>
#include <cstdint>
#include <limits>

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

// Nothing records in this build; the menu asks at every update, so the answer must not throw.
bool twVornalApi::IsRecording() const {
    return false;
}

void twVornalApi::StartRecording(const misc::twstring&) {
    NotBuilt(__func__);
}

void twVornalApi::StopRecording() {}

void twVornalApi::LoadMachineDefinition(const misc::twstring&) {
    NotBuilt(__func__);
}

int twVornalApi::GetMemoryUsage() const {
    // The caller reads the bits as unsigned: saturate there, not at the signed maximum.
    const std::uint64_t bytes = model_.MemoryUsage() + controller_.MemoryUsage();
    const auto clamped =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(bytes, std::numeric_limits<std::uint32_t>::max()));
    return static_cast<int>(clamped);
}

void twVornalApi::HandleKeyS() {
    model_.Settings().smoothShading = !model_.Settings().smoothShading;
}

void twVornalApi::HandleKeyW() {
    model_.Settings().wireOverlay = !model_.Settings().wireOverlay;
}

} // namespace Vornal
