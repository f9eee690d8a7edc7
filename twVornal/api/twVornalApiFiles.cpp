#include "twVornal/api/twVornalApi.h"

#include "twVornal/api/twVornalApiSupport.h"
#include "twVornal/io/twMachineDefinition.h"
#include "twVornal/io/twModelDocument.h"
#include "twVornal/io/twSimulationFile.h"
#include "twVornal/surface/twStlExport.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace Vornal {

void twVornalApi::SaveSimulation(const misc::twstring& path) {
    Guarded(__func__, [&](const char* caller) {
        // The application may have changed shared objects since it handed them over.
        io::CheckSavable(model_, caller);
        io::SaveSimulationDocument(io::ToDocument(model_.State()), path);
    });
}

void twVornalApi::LoadSimulation(const misc::twstring& path) {
    Guarded(__func__, [&](const char* caller) {
        controller_.RequireIdle(caller);
        twModelState state = io::FromDocument(io::LoadSimulationDocument(path), path);
        // The view's keys belong to the session, not to the file.
        state.settings.smoothShading = model_.State().settings.smoothShading;
        state.settings.wireOverlay = model_.State().settings.wireOverlay;
        model_.Replace(std::move(state));
        controller_.Rewind();
    });
}

// The stock of the process's last workpiece as the time reached shows it, in the world, as binary
// STL (the format argument is always 2). The mesh is in the file only: the caller releases the
// result at once, and a stock's whole surface would be hundreds of megabytes to hand over.
misc::twAutoPointer<cadcam::twTMesh<float>>
twVornalApi::ExportWorkpieceMesh(const vnProcessID& process, float error, const misc::twstring& path, int) {
    return Guarded(__func__, [&](const char* caller) {
        Require(model_.FindProcess(process.GetID()), caller, L"process", process);
        CheckFinite(error, caller, L"the export error");
        const twStock* stock = StockOf(process.GetID());
        if (stock == nullptr)
            ThrowBadArgument(caller, L"process " + misc::ToString(process.GetID()) +
                                         L" has no stock yet: initialise its workpiece and set the time.");
        twStlExportOptions options;
        options.path = misc::PathToBytes(path);
        options.maxError = error;
        options.toWorld = PlacementOf(process.GetID());
        ExportStl(*stock, options);
        return misc::twAutoPointer<cadcam::twTMesh<float>>();
    });
}

// The module's object is wrapped in the recording decorator, which answers these three itself; an
// object used bare records nothing, and the menu asks at every update, so the answer must not throw.
bool twVornalApi::IsRecording() const {
    return false;
}

void twVornalApi::StartRecording(const misc::twstring&) {
    NotBuilt(__func__);
}

void twVornalApi::StopRecording() {}

void twVornalApi::LoadMachineDefinition(const misc::twstring& path) {
    Guarded(__func__, [&](const char* caller) {
        controller_.RequireIdle(caller);
        // The definition's processes are no import's: a channel added later is not theirs.
        const twModel::KeptImport kept(model_);
        // Read whole or not at all: a refusal anywhere leaves the library as it was.
        twModel::Trial trial(model_);
        io::LoadMachineDefinition(*this, path);
        trial.Keep();
    });
}

int twVornalApi::GetMemoryUsage() const {
    // The caller reads the bits as unsigned: saturate there, not at the signed maximum.
    const std::uint64_t bytes = model_.MemoryUsage() + controller_.MemoryUsage() + renderer_.MemoryBytes();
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
