#include "view/VornalApplicationView.h"

#include "document/SettingsKeys.h"
#include "document/SettingsOptions.h"
#include "document/VornalApplicationDoc.h"
#include "document/twConversions.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <array>
#include <utility>

namespace Key = SettingsKeys;

CVornalApplicationView::CVornalApplicationView(OglViewWindow& window) : window_(window) {}

CVornalApplicationView::~CVornalApplicationView() = default;

void CVornalApplicationView::OnInitialUpdate() {
    if (document_ != nullptr && document_->GetProcessCount() > 1) {
        return;
    }
    OnDestroy();
    helper_.CreateOpenGLContext(window_);
    // List names count per context: whatever the slots held named nothing in the new one.
    ForEachSlot(&OglListSlot::Forget);
    pathCache_.Clear();
}

void CVornalApplicationView::OnSize(unsigned type, int width, int height) {
    helper_.OnSize(type, width, height);
}

void CVornalApplicationView::OnDestroy() {
    DeleteDisplayLists();
    helper_.OnDestroy();
}

// ---- Cached overlays ----

std::array<OglListSlot*, 3> CVornalApplicationView::Slots() {
    return {&operationPaths_, &measureBox_, &edgeLines_};
}

void CVornalApplicationView::ForEachSlot(void (OglListSlot::*action)()) {
    for (OglListSlot* slot : Slots()) {
        (slot->*action)();
    }
}

void CVornalApplicationView::DeleteDisplayLists() {
    ForEachSlot(helper_.MakeCurrent() ? &OglListSlot::Drop : &OglListSlot::Forget);
    pathCache_.Clear();
}

void CVornalApplicationView::DeleteMeasureBoxList() {
    helper_.MakeCurrent() ? measureBox_.Drop() : measureBox_.Forget();
}

void CVornalApplicationView::DeleteEdgeLinesList() {
    helper_.MakeCurrent() ? edgeLines_.Drop() : edgeLines_.Forget();
}

// ---- A frame ----

void CVornalApplicationView::OnDraw() {
    if (document_ == nullptr || document_->GetManager() == nullptr || !helper_.HasRenderingContext()) {
        return;
    }
    // A modal report must not sit inside a paint, and the paints its dialog causes would fail the
    // same way; they draw nothing until the user has answered.
    if (failure_ || !helper_.MakeCurrent()) {
        return;
    }
    frameDepths_ = OglState::CurrentStackDepths();
    try {
        DrawFrame();
    } catch (const misc::twException& e) {
        RestoreAfterFailure();
        ReportAfterPaint(Failure{e});
    } catch (...) {
        RestoreAfterFailure();
        ReportAfterPaint(Failure{});
    }
}

void CVornalApplicationView::PrepareFrame() {
    OglViewer& viewer = helper_.GetViewer();
    viewer.SetOrtho(document_->GetUseOrthoProjection());
    const std::array<float, 3> background = document_->GetBackgroundColor();
    // The scene changes as it plays (a machine moves, a node edit resizes a stock) without a fit.
    FollowScene();
    helper_.BeginFrame(background[0], background[1], background[2]);
    const OglViewer::Point& eye = viewer.GetEye();
    const OglViewer::Point& centre = viewer.GetCentre();
    const OglViewer::Point& up = viewer.GetUp();
    gluLookAt(eye.x, eye.y, eye.z, centre.x, centre.y, centre.z, up.x, up.y, up.z);
    helper_.SetupLights();
}

void CVornalApplicationView::DrawFrame() {
    Vornal::twVornalInterface& manager = *document_->GetManager();
    PrepareFrame();

    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glClear(GL_DEPTH_BUFFER_BIT);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);

    std::vector<Vornal::vnProcessID> processes;
    manager.GetProcessIDs(processes);
    DrawPass(processes, false);

    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    DrawPass(processes, true);

    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    DrawOverlays();

    glPopAttrib();
    helper_.EndFrame();
}

namespace {

// Every object is drawn in one of the two passes, by its alpha.
bool BelongsTo(float alpha, bool transparentPass) {
    return transparentPass ? alpha < 1.0f : alpha >= 1.0f;
}

} // namespace

void CVornalApplicationView::DrawPass(const std::vector<Vornal::vnProcessID>& processes, bool transparent) {
    Vornal::twVornalInterface& manager = *document_->GetManager();
    for (const Vornal::vnProcessID& process : processes) {
        if (document_->IsProcessValid(process) && BelongsTo(GetStockAlpha(process), transparent)) {
            manager.DrawWorkpiece(process, GetDrawSettings(process));
        }
    }
    if (document_->GetShowTool() && BelongsTo(GetToolAlpha(), transparent)) {
        // Opaque tools go in one call for all; transparent ones one by one.
        std::vector<Vornal::vnToolID> tools{Vornal::vnToolID(-1)};
        if (transparent) {
            manager.GetToolIDs(tools);
        }
        for (const Vornal::vnToolID& tool : tools) {
            manager.DrawTool(tool, GetDrawSettings(Vornal::vnProcessID(-1)));
        }
    }
    // Each pass lists the chains anew: drawing may have changed them (a library is free to).
    std::vector<Vornal::vnMeshChainID> chains;
    manager.GetMeshChainIDs(chains);
    for (const Vornal::vnMeshChainID& chain : chains) {
        std::vector<Vornal::vnChainElementID> elements;
        manager.GetChainElementIDs(chain, elements);
        for (const Vornal::vnChainElementID& element : elements) {
            if (BelongsTo(manager.GetChainElementColor(chain, element).alpha, transparent)) {
                manager.DrawChainElement(chain, element);
            }
        }
    }
}

float CVornalApplicationView::GetStockAlpha(const Vornal::vnProcessID& process) const {
    return document_->m_processSettings.Get(process).Get(Key::StockAlpha).ToFloat();
}

float CVornalApplicationView::GetToolAlpha() const {
    return document_->m_settings.Get(Key::ToolAlpha).ToFloat();
}

bool CVornalApplicationView::DrawOverlays() {
    glDisable(GL_LIGHTING);
    DrawCoordinateSystem();
    DrawOperationPaths();
    DrawMeasureBox();
    DrawMeasurePlane();
    DrawEdgeLines();
    DrawPointInfos();
    DrawLineInfos();
    DrawBoundingBoxes();
    glEnable(GL_LIGHTING);
    return true;
}

Vornal::vnColor CVornalApplicationView::ColorFromRGB(std::uint32_t color, float alpha) {
    return PackedToColor(color, alpha);
}

Vornal::vnDrawSettings CVornalApplicationView::GetDrawSettings(const Vornal::vnProcessID& process) const {
    Vornal::vnDrawSettings settings;
    if (document_ == nullptr) {
        return settings;
    }
    const bool tools = process.IsEqual(-1);
    const Properties defaults = tools ? CVornalApplicationDoc::SetDefaultProcessProperties() : Properties();
    const Properties& processBag = tools ? defaults : document_->m_processSettings.Get(process);
    const Properties& documentBag = document_->m_settings;

    settings.drawMode = SettingsOptions::DrawMode.NumberOf(processBag.Get(Key::DrawMode).ToText())
                            .value_or(Vornal::vnDrawSettings::ModeDefault);
    settings.stockColor =
        ColorFromRGB(processBag.Get(Key::StockColor).ToUInt(), processBag.Get(Key::StockAlpha).ToFloat());
    settings.targetColor =
        ColorFromRGB(processBag.Get(Key::TargetColor).ToUInt(), processBag.Get(Key::TargetAlpha).ToFloat());
    const float toolAlpha = documentBag.Get(Key::ToolAlpha).ToFloat();
    settings.toolEdgeColor = ColorFromRGB(documentBag.Get(Key::ToolEdgeColor).ToUInt(), toolAlpha);
    settings.toolNonCuttingEdgeColor =
        ColorFromRGB(documentBag.Get(Key::ToolNCEdgeColor).ToUInt(), toolAlpha);
    settings.arborColor = ColorFromRGB(documentBag.Get(Key::ToolArborColor).ToUInt(), toolAlpha);
    settings.holderColor = ColorFromRGB(documentBag.Get(Key::ToolHolderColor).ToUInt(), toolAlpha);
    settings.showTool = documentBag.Get(Key::ShowTool).ToBool();
    settings.showTargetShape = processBag.Get(Key::ShowTargetshape).ToBool();
    settings.showWorkpiece = processBag.Get(Key::ShowWorkpiece).ToBool();
    return settings;
}

// ---- Failures inside a frame ----

void CVornalApplicationView::RestoreAfterFailure() {
    // While a list is recorded GL itself does not tell an open primitive, so the view keeps count
    // of its own; the library draws outside lists, where GL does tell.
    if (primitiveOpen_ || OglState::IsInsidePrimitive()) {
        glEnd();
        primitiveOpen_ = false;
    }
    // The slot stays invalid and the document's dirty flag stays as it was, so the next frame
    // records the overlay again.
    for (OglListSlot* slot : Slots()) {
        if (slot->IsRecording()) {
            slot->Drop();
        }
    }
    OglState::PopTo(frameDepths_);
}

void CVornalApplicationView::ReportAfterPaint(Failure failure) {
    if (failure_) {
        return;
    }
    failure_ = std::move(failure);
    window_.CallAfter([this, alive = std::weak_ptr<const bool>(alive_)] {
        if (!alive.expired()) {
            ReportFailure();
        }
    });
}

void CVornalApplicationView::ReportFailure() {
    if (!failure_ || document_ == nullptr) {
        failure_.reset();
        return;
    }
    const Failure failure = *failure_;
    const std::weak_ptr<const bool> alive = alive_;
    CVornalApplicationDoc& document = *document_;
    // Quitting from the report may close the window, and the view with it.
    if (failure.libraryException) {
        document.ReportLibraryException(*failure.libraryException);
    } else {
        document.ReportUnknownException();
    }
    if (alive.expired()) {
        return;
    }
    failure_.reset();
    window_.Invalidate();
}
