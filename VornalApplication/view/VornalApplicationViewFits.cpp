#include "view/VornalApplicationView.h"

#include "document/AppTrace.h"
#include "document/VornalApplicationDoc.h"

#include "twVornalInterface/twVornalInterface.h"
#include "twVornalInterface/vnGeometrieDef.h"

#include "misc/twAutoPointer.h"

#include <cmath>
#include <vector>

namespace {

using Box = cadcam::tw3dBoundingBox<float>;
using Point = CVornalApplicationView::Point;

// The eye distance at which a fit sets the zoom factor 1: |(100, 100, 100)|.
const float FitDistanceForZoomFactorOne = std::sqrt(30000.0f);

Box Cube(float e) {
    Box box;
    box.SetFromPoints({-e, -e, -e}, {e, e, e});
    return box;
}

// The box a fit reads from a workpiece shape, or none for a shape it does not know.
std::optional<Box> BoxOf(const Vornal::vnGeometrieDef& geometry) {
    const misc::twstring type = geometry.GetTypeName();
    if (type == L"vnGeometrieDefMesh") {
        if (const auto* mesh = dynamic_cast<const Vornal::vnGeometrieDefMesh*>(&geometry)) {
            return (*mesh->GetMesh()).GetBoundingBox();
        }
    } else if (type == L"vnGeometrieDefCube") {
        if (const auto* cube = dynamic_cast<const Vornal::vnGeometrieDefCube*>(&geometry)) {
            return cube->box;
        }
    } else if (type == L"vnGeometrieDefCylinder") {
        if (const auto* cylinder = dynamic_cast<const Vornal::vnGeometrieDefCylinder*>(&geometry)) {
            return cylinder->box;
        }
    }
    return std::nullopt;
}

const Vornal::vnGeometrieDef& GeometryOf(const Vornal::twVornalInterface& manager,
                                         const Vornal::vnProcessID& process,
                                         misc::twAutoPointer<Vornal::vnGeometrieDef>& holder) {
    holder = manager.GetWorkpieceGeometry(process);
    return *holder;
}

Point CentreOf(const Box& box) {
    return box.GetMin() + (box.GetMax() - box.GetMin()) * 0.5f;
}

// The box around a box's eight corners as the placement puts them.
Box Placed(const Box& box, const cadcam::tw3dMatrix<float>& placement) {
    const Point low = box.GetMin();
    const Point high = box.GetMax();
    Box placed;
    for (int i = 0; i < 8; ++i) {
        Point corner{(i & 1) ? high.x : low.x, (i & 2) ? high.y : low.y, (i & 4) ? high.z : low.z};
        corner.Transform(placement, false);
        placed.Extend(corner);
    }
    return placed;
}

// How large a box of the size shows looking along the direction, up to the scale the distance gives:
// the area of its outline, each face's area as far as the face is turned towards the direction.
float OutlineArea(const Point& size, const Point& direction) {
    const Point d = direction * (1.0f / cadcam::Length(direction));
    return std::fabs(d.x) * size.y * size.z + std::fabs(d.y) * size.x * size.z +
           std::fabs(d.z) * size.x * size.y;
}

float ZoomFactorFor(const Point& eye) {
    return cadcam::Length(eye) / FitDistanceForZoomFactorOne;
}

} // namespace

CVornalApplicationView::SceneBounds CVornalApplicationView::MeasureScene(SceneUse use) const {
    const Vornal::twVornalInterface& manager = *document_->GetManager();
    std::vector<Vornal::vnProcessID> processes;
    manager.GetProcessIDs(processes);
    SceneBounds bounds;
    bounds.fit = Cube(processes.empty() ? 50.0f : 1.0f);
    const auto take = [&](const Box& box) {
        bounds.fit.Unite(box);
        bounds.found.Unite(box);
    };
    for (const Vornal::vnProcessID& process : processes) {
        misc::twAutoPointer<Vornal::vnGeometrieDef> holder = manager.GetWorkpieceGeometry(process);
        if (use == SceneUse::Planes && holder.IsNull()) {
            continue;
        }
        const Vornal::vnGeometrieDef& geometry = *holder;
        if (const std::optional<Box> box = BoxOf(geometry)) {
            if (box->IsInitialized()) {
                take(*box);
            }
            continue;
        }
        if (use == SceneUse::Fit && geometry.GetTypeName() != L"vnGeometrieDefEmpty") {
            AppTrace(L"WARNING: CVornalApplicationView::ResetViewer()  no geometry defined for prID = " +
                     misc::ToString(process.GetID()));
        }
        bounds.fit.Unite(Cube(50.0f));
    }
    // The machine around them: every visible chain element where its chain stands now.
    std::vector<Vornal::vnMeshChainID> chains;
    manager.GetMeshChainIDs(chains);
    const float now = manager.GetSimulationTime();
    for (const Vornal::vnMeshChainID& chain : chains) {
        if (!manager.IsMeshChainVisible(chain)) {
            continue;
        }
        const cadcam::tw3dMatrix<float> placement = manager.GetMeshChainOrigin(chain, now).GetMatrix();
        std::vector<Vornal::vnChainElementID> elements;
        manager.GetChainElementIDs(chain, elements);
        for (const Vornal::vnChainElementID& element : elements) {
            const misc::twAutoPointer<cadcam::twTMesh<float>> mesh =
                manager.GetChainElementMesh(chain, element);
            if (mesh.IsNull()) {
                continue;
            }
            if (const Box box = mesh->GetBoundingBox(); box.IsInitialized()) {
                take(Placed(box, placement));
            }
        }
    }
    return bounds;
}

void CVornalApplicationView::FollowScene() {
    if (document_ == nullptr || document_->GetManager() == nullptr) {
        return;
    }
    // The planes are a matter of sight, never a reason to fail a frame or a fit: a library that
    // cannot tell the scene's extent now leaves them about the box it told last. Its drawing calls
    // report their own failures.
    try {
        helper_.SetSceneBox(MeasureScene(SceneUse::Planes).fit);
    } catch (const misc::twException&) {
    }
}

void CVornalApplicationView::ResetViewer() {
    if (document_ == nullptr || document_->GetManager() == nullptr) {
        return;
    }
    const SceneBounds bounds = MeasureScene(SceneUse::Fit);
    const Box& fit = bounds.fit;
    const Box& found = bounds.found;
    const Point centre = CentreOf(fit);
    const Point max = fit.GetMax();
    Point eye{3.0f * max.x, 3.0f * max.y, 3.0f * max.z};
    float zoomFactor = ZoomFactorFor(eye);
    const Point foundMin = found.GetMin();
    const Point size = fit.GetMax() - fit.GetMin();
    const bool belowZero =
        found.IsInitialized() && (foundMin.x < 0.0f || foundMin.y < 0.0f || foundMin.z < 0.0f);
    if (belowZero || OutlineArea(size, eye - centre) < OutlineArea(size, {1.0f, 1.0f, 1.0f}) / 4.0f) {
        // Three times the maximum looks from the diagonal only at a box from the origin up: a stock
        // whose top is at 0, as most programs have it, would be seen edge-on, and one below 0 from
        // underneath. A flat plate or a long bar from the origin up it sees along its longest sides,
        // as a sliver that may not cover a pixel. The eye goes on the diagonal through the centre
        // instead, as far off and zoomed as for the same box moved to start at the origin.
        const Point movedEye = size * 3.0f;
        const float distance = cadcam::Length(movedEye - size * 0.5f);
        eye = centre + Point{1.0f, 1.0f, 1.0f} * (distance / std::sqrt(3.0f));
        zoomFactor = ZoomFactorFor(movedEye);
    }
    if (!GetViewer().Place(eye, centre, {0.0f, 0.0f, 1.0f}, zoomFactor)) {
        // A box beyond the range of float (a mesh reaching 1e38) gives an eye at infinity.
        AppTrace(L"WARNING: CVornalApplicationView::ResetViewer() the workpieces give no usable camera, "
                 L"the default one is used");
        PlaceDefaultCamera();
    }
    helper_.SetSceneBox(fit);
}

void CVornalApplicationView::FitToLastWorkpiece() {
    if (document_ == nullptr || document_->GetManager() == nullptr) {
        return;
    }
    const Vornal::twVornalInterface& manager = *document_->GetManager();
    std::vector<Vornal::vnProcessID> processes;
    manager.GetProcessIDs(processes);
    if (processes.empty()) {
        return;
    }
    misc::twAutoPointer<Vornal::vnGeometrieDef> holder;
    const Vornal::vnGeometrieDef& geometry = GeometryOf(manager, processes.back(), holder);
    Box box;
    box.SetFromPoints({}, {});
    if (const std::optional<Box> known = BoxOf(geometry)) {
        box = *known;
    }
    const Point centre = CentreOf(box);
    const Point eye{5.0f * box.maxX, centre.y, centre.z};
    // An empty mesh box, a shape without a box or a box lying at x 5 times its far side put the eye
    // nowhere or on the centre, from where no camera operation has a direction.
    if (!GetViewer().Place(eye, centre, {0.0f, 0.0f, 1.0f}, ZoomFactorFor(eye))) {
        AppTrace(L"WARNING: CVornalApplicationView::FitToLastWorkpiece() no usable camera for prID = " +
                 misc::ToString(processes.back().GetID()) + L", fitting all workpieces instead");
        ResetViewer();
        return;
    }
    FollowScene();
}

void CVornalApplicationView::PlaceDefaultCamera() {
    GetViewer().Place({150.0f, 150.0f, 150.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f},
                      ZoomFactorFor({150.0f, 150.0f, 150.0f}));
}
