#include "twVornal/api/twVornalApi.h"

#include "twVornal/api/twVornalApiSupport.h"

namespace Vornal {

void twVornalApi::DrawWorkpiece(const vnProcessID&, const vnDrawSettings&) {
    NotBuilt(__func__);
}

void twVornalApi::DrawTool(const vnToolID&, const vnDrawSettings&) {
    NotBuilt(__func__);
}

void twVornalApi::DrawChainElement(const vnMeshChainID&, const vnChainElementID&) {
    NotBuilt(__func__);
}

vnDrawSettings twVornalApi::GetDrawSettings(const vnProcessID&) const {
    NotBuilt(__func__);
}

void twVornalApi::SetDrawModeColors(const int&, const vnColorList&) {
    NotBuilt(__func__);
}

void twVornalApi::SetUseRenderer(const vnProcessID&, bool) {
    NotBuilt(__func__);
}

const cadcam::tw3dBoundingBox<float>* twVornalApi::GetToolBoundingBox() const {
    NotBuilt(__func__);
}

const cadcam::tw3dBoundingBox<float>* twVornalApi::GetStockBoundingBox() const {
    NotBuilt(__func__);
}

bool twVornalApi::PickWorkpiecePoint(const vnProcessID&, const vnWindowPoint&, cadcam::twTPoint3d<float>&,
                                     cadcam::twTPoint3d<float>&, vnOperationID&, vnMoveID&, float&) {
    NotBuilt(__func__);
}

bool twVornalApi::PickStockEdge(const vnProcessID&, const vnWindowPoint&, float, cadcam::tw3dLine<double>&) {
    NotBuilt(__func__);
}

} // namespace Vornal
