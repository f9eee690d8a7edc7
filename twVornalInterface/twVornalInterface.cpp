#include "twVornalInterface/twVornalInterface.h"

namespace Vornal {

// Out of line, so that the table of operations and the type information live in this library,
// which both the application and the module link.
twVornalInterface::~twVornalInterface() = default;

} // namespace Vornal
