/*
 * Builds the interface object so that the time controller cuts stock with a twAnalysedMaterial,
 * and defines NotBuilt, which refuses an operation by throwing a NotAvailable exception that names
 * it.
 */
#include "twVornal/api/twVornalApi.h"

#include "twVornal/analysis/twRunAnalysis.h"
#include "twVornal/api/twVornalApiSupport.h"

namespace Vornal {

void NotBuilt(const char* operation) {
    throw twVornalException(twVornalException::NotAvailable, OperationName(operation),
                            L"this operation is not available in this build of the simulation library.");
}

twVornalApi::twVornalApi() {
    controller_.SetMaterial(std::make_unique<twAnalysedMaterial>());
}

twVornalApi::~twVornalApi() = default;

} // namespace Vornal
