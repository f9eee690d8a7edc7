#include "twVornal/api/twVornalApi.h"

#include "twVornal/api/twVornalApiSupport.h"

#include <cmath>

namespace Vornal {

namespace {

bool IsFinite(const vnColor& c) {
    return std::isfinite(c.red) && std::isfinite(c.green) && std::isfinite(c.blue) && std::isfinite(c.alpha);
}

bool IsFinite(const vnDrawSettings& s) {
    return IsFinite(s.stockColor) && IsFinite(s.targetColor) && IsFinite(s.toolEdgeColor) &&
           IsFinite(s.toolNonCuttingEdgeColor) && IsFinite(s.arborColor) && IsFinite(s.holderColor);
}

} // namespace

// Drawing belongs to the renderer, which this build does not have: the draw operations keep what
// they are given and draw nothing. They never throw for what a paint can bring.
void twVornalApi::DrawWorkpiece(const vnProcessID& process, const vnDrawSettings& settings) {
    twProcess* p = model_.FindProcess(process.GetID());
    if (p != nullptr && IsFinite(settings))
        p->drawSettings = settings;
}

void twVornalApi::DrawTool(const vnToolID&, const vnDrawSettings&) {}

void twVornalApi::DrawChainElement(const vnMeshChainID&, const vnChainElementID&) {}

vnDrawSettings twVornalApi::GetDrawSettings(const vnProcessID& process) const {
    return Guarded(__func__, [&](const char* caller) {
        return Require(model_.FindProcess(process.GetID()), caller, L"process", process).drawSettings;
    });
}

void twVornalApi::SetDrawModeColors(const int& drawMode, const vnColorList& colors) {
    Guarded(__func__, [&](const char* caller) {
        for (const vnColorList::Entry& entry : colors.GetEntries()) {
            CheckFinite(entry.key, caller, L"a colour key");
            CheckColor(entry.color, caller);
        }
        // Mode 1 is the operation mode under its older number.
        if (drawMode == 1 || drawMode == vnDrawSettings::ModeOperation)
            model_.Settings().operationColors = colors;
        else if (drawMode == vnDrawSettings::ModeDeviation)
            model_.Settings().deviationColors = colors;
        else
            ThrowBadArgument(caller, L"the draw mode " + misc::ToString(drawMode) +
                                         L" has no colour list; only 2 (operation) and 3 (deviation) have.");
    });
}

void twVornalApi::SetUseRenderer(const vnProcessID& process, bool use) {
    Guarded(__func__, [&](const char* caller) {
        Require(model_.FindProcess(process.GetID()), caller, L"process", process).useRenderer = use;
    });
}

const cadcam::tw3dBoundingBox<float>* twVornalApi::GetToolBoundingBox() const {
    return &controller_.ToolBox();
}

const cadcam::tw3dBoundingBox<float>* twVornalApi::GetStockBoundingBox() const {
    return &controller_.StockBox();
}

// Picking needs the stock's surface, which this build does not have: nothing is hit.
bool twVornalApi::PickWorkpiecePoint(const vnProcessID&, const vnWindowPoint&, cadcam::twTPoint3d<float>&,
                                     cadcam::twTPoint3d<float>&, vnOperationID&, vnMoveID&, float&) {
    return false;
}

bool twVornalApi::PickStockEdge(const vnProcessID&, const vnWindowPoint&, float, cadcam::tw3dLine<double>&) {
    return false;
}

} // namespace Vornal
