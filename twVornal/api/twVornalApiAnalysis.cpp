#include "twVornal/api/twVornalApi.h"

#include "twVornal/api/twVornalApiSupport.h"

namespace Vornal {

vnContourListPointer twVornalApi::CalculateMeasurementContour(std::vector<vnProcessID>, const vnPlaneDef&,
                                                              const vnContourList&, float, float) {
    NotBuilt(__func__);
}

float twVornalApi::CalculateMeasurementHeight(std::vector<vnProcessID>,
                                              misc::twAutoPointer<vnRemainingStockAreaDef>) {
    NotBuilt(__func__);
}

vnContourListPointer twVornalApi::GetStockEdgeLines(const vnProcessID&, double) {
    NotBuilt(__func__);
}

void twVornalApi::SetChunkDetection(const vnSynchronousPosition&, bool) {
    NotBuilt(__func__);
}

vnProcessID twVornalApi::AddChunkProcess() {
    NotBuilt(__func__);
}

void twVornalApi::RemoveUnfixedChunks(bool, float) {
    NotBuilt(__func__);
}

void twVornalApi::RemoveFixedChunks(bool, float) {
    NotBuilt(__func__);
}

} // namespace Vornal
