/*
 * Implements the measurement, stock edge line and chunk operations. Each runs inside Guarded with
 * its name, checks its arguments, then hands the work to the analysis routines or to the model.
 * The measurements collect the stocks of the named processes, each with its current placement,
 * into one twMaterialProbe. Edge lines reuse the renderer's cached surface of the process, and the
 * chunk removal settings are written as a flag and minimum-volume pair.
 */
#include "twVornal/api/twVornalApi.h"

#include "twVornal/api/twVornalApiSupport.h"

#include "analysis/twEdgeLines.h"
#include "analysis/twMaterialProbe.h"
#include "analysis/twMeasurement.h"

#include <cmath>

namespace Vornal {

namespace {

// The lookups are passed in as callables, so lambdas capturing this can reach the private StockOf
// and PlacementOf from a free function. If no listed process has material yet, the probe holds no
// stocks.
template <class Find, class Place>
twMaterialProbe Probe(const std::vector<vnProcessID>& processes, const twModel& model, Find stockOf,
                      Place placementOf, const char* operation) {
    std::vector<twPlacedStock> stocks;
    for (const vnProcessID& process : processes) {
        // An unknown process throws here, and no probe is built.
        Require(model.FindProcess(process.GetID()), operation, L"process", process);
        // The placement is read at call time, so the probe sees each stock where its workpiece
        // frame stands now.
        if (const twStock* stock = stockOf(process.GetID()))
            stocks.push_back({stock, placementOf(process.GetID())});
    }
    return twMaterialProbe(std::move(stocks));
}

} // namespace

// The plane and contours are checked before any stock is looked at, so that a bad argument is
// refused the same way whether or not there is material yet.
vnContourListPointer twVornalApi::CalculateMeasurementContour(std::vector<vnProcessID> processes,
                                                              const vnPlaneDef& plane,
                                                              const vnContourList& contours, float maxRadius,
                                                              float threshold) {
    return Guarded(__func__, [&](const char* caller) {
        const twMaterialProbe probe = Probe(
            processes, model_, [this](std::int32_t id) { return StockOf(id); },
            [this](std::int32_t id) { return PlacementOf(id); }, caller);
        return MeasurementContours(probe, plane, contours, maxRadius, threshold);
    });
}

float twVornalApi::CalculateMeasurementHeight(std::vector<vnProcessID> processes,
                                              misc::twAutoPointer<vnRemainingStockAreaDef> result) {
    return Guarded(__func__, [&](const char* caller) {
        // Checked before Probe, so a malformed area is refused even when no process has stock.
        if (!result || !result->GetPlane() || !result->GetContours())
            ThrowBadArgument(caller, L"the measured area has no plane or no contours.");
        const twMaterialProbe probe = Probe(
            processes, model_, [this](std::int32_t id) { return StockOf(id); },
            [this](std::int32_t id) { return PlacementOf(id); }, caller);
        return MeasurementHeight(probe, *result->GetPlane(), *result->GetContours());
    });
}

// The threshold is the chordal tolerance of the lines; a negative one gives the raw edges.
vnContourListPointer twVornalApi::GetStockEdgeLines(const vnProcessID& process, double threshold) {
    return Guarded(__func__, [&](const char* caller) {
        // isfinite rejects NaN and both infinities, but lets any finite negative value through.
        if (!std::isfinite(threshold))
            ThrowBadArgument(caller, L"the edge tolerance is not a number.");
        // An unknown process has no lines, like a process without stock.
        const twStock* stock = model_.FindProcess(process.GetID()) ? StockOf(process.GetID()) : nullptr;
        if (stock == nullptr)
            return vnContourListPointer(new vnContourList);
        twSurfaceCache& surface = renderer_.Surface(process.GetID());
        // The shared surface is brought up to date with the stock before extraction uses it, since
        // drawing may have left it behind the current cut.
        surface.Update(*stock);
        twEdgeLineOptions options;
        options.tolerance = threshold;
        return ToContourList(ExtractEdgeLines(*stock, PlacementOf(process.GetID()), options, &surface));
    });
}

void twVornalApi::SetChunkDetection(const vnSynchronousPosition& position, bool detect) {
    Guarded(__func__,
            [&](const char* caller) { model_.SetChunkDetection(position.GetPosition(), detect, caller); });
}

vnProcessID twVornalApi::AddChunkProcess() {
    return Guarded(__func__, [&](const char* caller) {
        // Adding the process is refused unless the controller is idle.
        controller_.RequireIdle(caller);
        return vnProcessID(model_.AddChunkProcess());
    });
}

namespace {

void SetChunkRemoval(bool& flag, float& minimum, bool remove, float minimumVolume, const char* operation) {
    // For example, NaN fails isfinite and -1 fails the sign test, while 0 passes.
    if (!std::isfinite(minimumVolume) || minimumVolume < 0.0f)
        ThrowBadArgument(operation, L"the smallest chunk volume " + misc::ToString(minimumVolume) +
                                        L" is not a finite number of 0 or more.");
    // Neither field is written until the volume has passed, so a failed call leaves the previous
    // pair intact.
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
