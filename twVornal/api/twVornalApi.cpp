#include "twVornal/api/twVornalApi.h"

#include "twVornal/api/twVornalApiSupport.h"

#include "misc/twException.h"

namespace Vornal {

void NotBuilt(const char* operation) {
    throw misc::twException(0,
                            L"twVornalInterface::" + misc::twstring(operation) + L" is not implemented yet.");
}

twVornalApi::twVornalApi() = default;

twVornalApi::~twVornalApi() = default;

} // namespace Vornal
