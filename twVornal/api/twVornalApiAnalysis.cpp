#include "twVornal/api/twVornalApi.h"

#include "twVornal/api/twVornalApiSupport.h"

#include <cmath>

namespace Vornal {

// Measuring needs the stock's geometry, which this build does not have; the application only traces
// a failure of the measurement.
vnContourListPointer twVornalApi::CalculateMeasurementContour(std::vector<vnProcessID>, const vnPlaneDef&,
                                                              const vnContourList&, float, float) {
    NotBuilt(__func__);
}

float twVornalApi::CalculateMeasurementHeight(std::vector<vnProcessID>,
                                              misc::twAutoPointer<vnRemainingStockAreaDef>) {
    NotBuilt(__func__);
}

// No stock surface in this build, so there are no edges: an empty list, which the view draws as
// nothing.
vnContourListPointer twVornalApi::GetStockEdgeLines(const vnProcessID&, double) {
    return Guarded(__func__, [&] { return vnContourListPointer(new vnContourList); });
}

void twVornalApi::SetChunkDetection(const vnSynchronousPosition& position, bool detect) {
    Guarded(__func__,
            [&](const char* caller) { model_.SetChunkDetection(position.GetPosition(), detect, caller); });
}

vnProcessID twVornalApi::AddChunkProcess() {
    return Guarded(__func__, [&](const char* caller) {
        controller_.RequireIdle(caller);
        const std::int32_t id = model_.AddProcess(L"Chunk " + misc::ToString(model_.State().next.process));
        model_.FindProcess(id)->chunkReceiver = true;
        return vnProcessID(id);
    });
}

namespace {

void SetChunkRemoval(bool& flag, float& minimum, bool remove, float minimumVolume, const char* operation) {
    if (!std::isfinite(minimumVolume) || minimumVolume < 0.0f)
        ThrowBadArgument(operation, L"the smallest chunk volume " + misc::ToString(minimumVolume) +
                                        L" is not a finite number of 0 or more.");
    flag = remove;
    minimum = minimumVolume;
}

} // namespace

void twVornalApi::RemoveUnfixedChunks(bool remove, float minimumVolume) {
    Guarded(__func__, [&](const char* caller) {
        twModelSettings& s = model_.Settings();
        SetChunkRemoval(s.removeUnfixedChunks, s.unfixedMinimumVolume, remove, minimumVolume, caller);
    });
}

void twVornalApi::RemoveFixedChunks(bool remove, float minimumVolume) {
    Guarded(__func__, [&](const char* caller) {
        twModelSettings& s = model_.Settings();
        SetChunkRemoval(s.removeFixedChunks, s.fixedMinimumVolume, remove, minimumVolume, caller);
    });
}

} // namespace Vornal
