/*
 * Implements the drawing and picking calls of twVornalApi. Each draw call looks up a process, tool
 * or mesh chain in model_, takes the current time from controller_ and passes stock, placement,
 * colours and target shape to renderer_. Draw calls do not throw: bad input goes to
 * renderer_.ReportUnknown and nothing is drawn. Settings calls and picks run inside Guarded. Picks
 * build a ray from the current view matrices and the window point, then test it against the stock
 * surface or against the edge lines extracted from the stock.
 */
#include "twVornal/api/twVornalApi.h"

#include "twVornal/api/twVornalApiSupport.h"

#include "analysis/twEdgeLines.h"
#include "render/twPicking.h"
#include "run/twMaterial.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace Vornal {

namespace {

// True only when all four channels are finite; a single NaN or infinite channel rejects the whole
// colour.
bool IsFinite(const vnColor& c) {
    return std::isfinite(c.red) && std::isfinite(c.green) && std::isfinite(c.blue) && std::isfinite(c.alpha);
}

// Only these six colour fields are tested, and one non-finite channel in any of them rejects the
// settings.
bool IsFinite(const vnDrawSettings& s) {
    return IsFinite(s.stockColor) && IsFinite(s.targetColor) && IsFinite(s.toolEdgeColor) &&
           IsFinite(s.toolNonCuttingEdgeColor) && IsFinite(s.arborColor) && IsFinite(s.holderColor);
}

// The view's keys are model settings (a saved simulation keeps them); the renderer follows them.
twRenderOptions Options(const twModelSettings& settings) {
    // Only smoothShading and wireOverlay are carried over. The other options keep their defaults.
    // The S and W key handlers toggle these two settings, and the next paint picks up the change.
    twRenderOptions options;
    options.smooth = settings.smoothShading;
    options.wireOverlay = settings.wireOverlay;
    return options;
}

} // namespace

// Null while the controller has no material yet. Otherwise it is whatever the material holds for
// this process, which may itself be null before the workpiece has stock.
const twStock* twVornalApi::StockOf(std::int32_t process) const {
    const twMaterial* material = controller_.Material();
    return material != nullptr ? material->Stock(process) : nullptr;
}

// The placement is taken at the controller's current time, so it matches the state of the stock
// drawn or picked with it.
twRigidTransform twVornalApi::PlacementOf(std::int32_t process) const {
    return model_.WorkpiecePlacement(process, controller_.GetTime());
}

// A paint must never fail: the draw operations draw nothing for what they cannot draw and say so
// once through the renderer's reports instead of throwing into the view's paint handler.
void twVornalApi::DrawWorkpiece(const vnProcessID& process, const vnDrawSettings& settings) {
    // The process is checked first, so when both the process and the settings are bad, the report
    // names the process.
    twProcess* p = model_.FindProcess(process.GetID());
    if (p == nullptr || !IsFinite(settings)) {
        renderer_.ReportUnknown(p == nullptr ? "process " + std::to_string(process.GetID())
                                             : "draw settings of process " + std::to_string(process.GetID()));
        return;
    }
    // The settings are stored before the useRenderer check, so GetDrawSettings returns them even
    // for a process that is not drawn.
    p->drawSettings = settings;
    if (!p->useRenderer)
        return;
    // The options are set again on every paint so that a key toggle takes effect at once.
    renderer_.SetOptions(Options(model_.State().settings));
    twTargetShape* target = nullptr;
    // Only a target defined as a mesh gets a target shape. Any other target kind passes null to
    // the renderer.
    if (const auto* mesh = dynamic_cast<const vnGeometrieDefMesh*>(p->target.Get()))
        target = renderer_.Target(process.GetID(), mesh->GetMesh(), {});
    renderer_.DrawWorkpiece(process.GetID(), "process " + std::to_string(process.GetID()),
                            StockOf(process.GetID()), PlacementOf(process.GetID()), settings, target);
}

// Only the tools a channel shows at the current time are drawn (-1: all of them): a program may
// define thousands of tools, one after the other on one channel.
void twVornalApi::DrawTool(const vnToolID& tool, const vnDrawSettings& settings) {
    const twToolEntry* entry = model_.FindTool(tool.GetID());
    // An id of -1 has no entry and is accepted as "all shown tools"; any other unknown id is
    // reported.
    if ((entry == nullptr && tool.GetID() != -1) || !IsFinite(settings)) {
        renderer_.ReportUnknown(entry == nullptr ? "tool " + std::to_string(tool.GetID())
                                                 : "draw settings of tool " + std::to_string(tool.GetID()));
        return;
    }
    const double time = controller_.GetTime();
    auto draw = [&](std::int32_t id) {
        // The pose at the current time is split into a translation and a quaternion, passed in w,
        // x, y, z order.
        const math::twRigid pose = model_.ToolPose(id, time).pose;
        renderer_.DrawTool(model_.FindTool(id)->tool.Get(), "tool " + std::to_string(id),
                           {{pose.translation.x, pose.translation.y, pose.translation.z},
                            {pose.rotation.w, pose.rotation.x, pose.rotation.y, pose.rotation.z}},
                           settings);
    };
    // The binary search needs this list sorted ascending. A known tool that is not shown at this
    // time is skipped without a report.
    const std::vector<std::int32_t>& shown = model_.CurrentTools(time);
    if (tool.GetID() == -1)
        std::for_each(shown.begin(), shown.end(), draw);
    else if (std::binary_search(shown.begin(), shown.end(), tool.GetID()))
        draw(tool.GetID());
}

void twVornalApi::DrawChainElement(const vnMeshChainID& chain, const vnChainElementID& element) {
    const twMeshChain* c = model_.FindChain(chain.GetID());
    const twChainElement* e = model_.FindElement(chain.GetID(), element.GetID());
    // One report covers both an unknown chain and an unknown element of a known chain.
    if (c == nullptr || e == nullptr) {
        renderer_.ReportUnknown("chain " + std::to_string(chain.GetID()) + " element " +
                                std::to_string(element.GetID()));
        return;
    }
    // A hidden chain draws nothing and is not reported.
    if (!c->visible)
        return;
    renderer_.DrawChainElement(chain.GetID(), element.GetID(), e->mesh.Get(),
                               model_.ChainPlacement(chain.GetID(), controller_.GetTime()), e->color,
                               e->wire);
}

vnDrawSettings twVornalApi::GetDrawSettings(const vnProcessID& process) const {
    return Guarded(__func__, [&](const char* caller) {
        // Unlike the draw calls, an unknown process here fails through Require inside Guarded.
        return Require(model_.FindProcess(process.GetID()), caller, L"process", process).drawSettings;
    });
}

void twVornalApi::SetDrawModeColors(const int& drawMode, const vnColorList& colors) {
    Guarded(__func__, [&](const char* caller) {
        // Checks the colour list before anything is stored.
        CheckColorList(colors, caller);
        // Mode 1 is the operation mode under its older number.
        renderer_.Palette().Set(drawMode, colors);
        // Colours for modes 1 and ModeOperation go to operationColors, and ModeDeviation to
        // deviationColors, so they stay with the model settings. Any other mode throws a bad
        // argument.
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
        // DrawWorkpiece reads this flag and draws nothing while it is false; the draw settings are
        // still stored.
        Require(model_.FindProcess(process.GetID()), caller, L"process", process).useRenderer = use;
    });
}

const cadcam::tw3dBoundingBox<float>* twVornalApi::GetToolBoundingBox() const {
    // Returns the address of the box the controller returns by reference, not a copy.
    return &controller_.ToolBox();
}

const cadcam::tw3dBoundingBox<float>* twVornalApi::GetStockBoundingBox() const {
    return &controller_.StockBox();
}

// A pick outside the window, with matrices that cannot be inverted or without a current context
// finds nothing; so does one at an unknown process or one without stock, like every query.
bool twVornalApi::PickWorkpiecePoint(const vnProcessID& process, const vnWindowPoint& point,
                                     cadcam::twTPoint3d<float>& position, cadcam::twTPoint3d<float>& normal,
                                     vnOperationID& operation, vnMoveID& move, float& deviation) {
    return Guarded(__func__, [&] {
        const twProcess* p = model_.FindProcess(process.GetID());
        if (p == nullptr)
            return false;
        const twStock* stock = StockOf(process.GetID());
        const auto view = CurrentViewMatrices();
        // A ray is formed only when view matrices exist; PickRay also yields none for a point it
        // cannot turn into a ray.
        const auto ray = view ? PickRay(*view, point) : std::nullopt;
        if (stock == nullptr || !ray)
            return false;
        // This is the same target shape lookup as DrawWorkpiece, so the deviation picked matches
        // the one drawn.
        twTargetShape* target = nullptr;
        if (const auto* mesh = dynamic_cast<const vnGeometrieDefMesh*>(p->target.Get()))
            target = renderer_.Target(process.GetID(), mesh->GetMesh(), {});
        const auto hit = PickStock(*stock, PlacementOf(process.GetID()), *ray, target);
        if (!hit)
            return false;
        // The hit's coordinates are narrowed to float for the caller.
        position = {float(hit->position.x), float(hit->position.y), float(hit->position.z)};
        normal = {float(hit->normal.x), float(hit->normal.y), float(hit->normal.z)};
        // The operation and move ids come from the stamp stored with the hit.
        operation = vnOperationID(hit->stamp.operation);
        move = vnMoveID(hit->stamp.move);
        deviation = hit->deviation;
        return true;
    });
}

bool twVornalApi::PickStockEdge(const vnProcessID& process, const vnWindowPoint& point, float threshold,
                                cadcam::tw3dLine<double>& line) {
    return Guarded(__func__, [&] {
        const twStock* stock = StockOf(process.GetID());
        const auto view = CurrentViewMatrices();
        if (model_.FindProcess(process.GetID()) == nullptr || stock == nullptr || !view ||
            !std::isfinite(threshold) || !PickRay(*view, point))
            return false;
        twSurfaceCache& surface = renderer_.Surface(process.GetID());
        // The surface cache is brought up to the current stock before the edges are extracted from
        // it.
        surface.Update(*stock);
        twEdgeLineOptions options;
        // The caller's threshold becomes the tolerance for edge extraction; a NaN or infinite
        // threshold was refused above.
        options.tolerance = threshold;
        const auto edge = PickEdgeSegment(
            ExtractEdgeLines(*stock, PlacementOf(process.GetID()), options, &surface), *view, point);
        if (!edge)
            return false;
        line.SetStartPoint({edge->start.x, edge->start.y, edge->start.z});
        line.SetEndPoint({edge->end.x, edge->end.y, edge->end.z});
        return true;
    });
}

} // namespace Vornal
