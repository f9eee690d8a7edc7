/*
 * Error raised for refused analysis arguments; it converts the UTF-8 message for the base
 * exception and can be rethrown and copied as its own type.
 */
#include "analysis/twAnalysisError.h"

#include "misc/twString.h"

namespace Vornal {

twAnalysisError::twAnalysisError(Code code, const std::string& message)
    : misc::twException(code, misc::FromUtf8(message)) {}

void twAnalysisError::Rethrow() const {
    throw *this;
}

misc::twAutoPointer<misc::twException> twAnalysisError::Clone() const {
    return misc::twAutoPointer<misc::twException>(new twAnalysisError(*this));
}

} // namespace Vornal
