#include "twVornal/api/twVornalApi.h"

#include "twVornal/api/twVornalApiSupport.h"

namespace Vornal {

void twVornalApi::SetEventHandler(const misc::twAutoPointer<twVNEventHandler>&) {
    NotBuilt(__func__);
}

void twVornalApi::SetSimulationTime(float) {
    NotBuilt(__func__);
}

float twVornalApi::GetSimulationTime() const {
    NotBuilt(__func__);
}

void twVornalApi::SetUpdateRate(float) {
    NotBuilt(__func__);
}

void twVornalApi::Reset() {
    NotBuilt(__func__);
}

void twVornalApi::ResetKinematics() {
    NotBuilt(__func__);
}

void twVornalApi::SetProcessToMove(const vnProcessID&, const vnOperationID&, const vnMoveID&) {
    NotBuilt(__func__);
}

const std::vector<vnSynchronousPosition>* twVornalApi::GetSynchronousPositions() const {
    NotBuilt(__func__);
}

void twVornalApi::SetSynchronousPosition(const vnSynchronousPosition&, bool) {
    NotBuilt(__func__);
}

} // namespace Vornal
