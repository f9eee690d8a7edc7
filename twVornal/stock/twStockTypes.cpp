/*
 * Builds the stock error from a code and a UTF-8 message; Rethrow and Clone keep it a twStockError
 * when handled as the base exception.
 */
#include "stock/twStockTypes.h"

#include <algorithm>

namespace Vornal {

twStockError::twStockError(Code code, const std::string& message)
    : misc::twException(code, misc::FromUtf8(message)) {}

void twStockError::Rethrow() const {
    throw *this;
}

misc::twAutoPointer<misc::twException> twStockError::Clone() const {
    return misc::twAutoPointer<misc::twException>(new twStockError(*this));
}

} // namespace Vornal
