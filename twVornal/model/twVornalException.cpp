/*
 * Implements the library's exception. The constructor joins the operation's name and the detail
 * into one message, MessageFor maps a code to its fixed text through a small table, and
 * ThrowUnknown and ThrowBadArgument build the usual messages and throw. Rethrow and Clone keep the
 * exception's type when it is copied or thrown again through a pointer to the base class.
 */
#include "twVornal/model/twVornalException.h"

#include "twVornalInterface/vnMoveDef.h"

#include <algorithm>
#include <iterator>

namespace {

struct MessageEntry {
    int code;
    const wchar_t* text;
};

constexpr MessageEntry kMessages[] = {
    {twVornalException::UnknownObject, L"Unknown identifier."},
    {twVornalException::BadArgument, L"Invalid argument."},
    {twVornalException::RefusedWhileRunning, L"Not allowed while the simulation time changes."},
    {twVornalException::NotAvailable, L"Not available in this library."},
    {twVornalException::OutOfMemory, L"Out of memory."},
    {twVornalException::Internal, L"Internal error of the simulation library."},
    {twVornalException::HandlerFailed, L"The event handler failed."},
    {twVornalException::MoveBeyondReach, L"A move is carried beyond reach."},
};

// The code for a move beyond reach must equal the one the interface reports, so a mismatch stops
// the build.
static_assert(twVornalException::MoveBeyondReach == Vornal::vnMoveLimits::refusedMoveCode);

} // namespace

twVornalException::twVornalException(Code code, const misc::twstring& operation, const misc::twstring& detail)
    : misc::twException(code, operation.empty() ? detail : misc::twstring(operation + L": " + detail)) {}

void twVornalException::Rethrow() const {
    throw *this;
}

misc::twAutoPointer<misc::twException> twVornalException::Clone() const {
    return misc::twAutoPointer<misc::twException>(new twVornalException(*this));
}

misc::twstring twVornalException::MessageFor(int code) {
    // A linear search of the table, with "Unknown error." for any code that is not in it.
    const auto* entry = std::find_if(std::begin(kMessages), std::end(kMessages),
                                     [code](const MessageEntry& e) { return e.code == code; });
    return entry == std::end(kMessages) ? misc::twstring(L"Unknown error.") : misc::twstring(entry->text);
}

namespace Vornal {

misc::twstring OperationName(const char* function) {
    // A null function name becomes empty, so the message is only the detail.
    return misc::twstring(function == nullptr ? "" : function);
}

void ThrowUnknown(const char* operation, const wchar_t* what, int id) {
    throw twVornalException(twVornalException::UnknownObject, OperationName(operation),
                            misc::twstring(L"there is no ") + what + L" " + misc::ToString(id) + L".");
}

void ThrowBadArgument(const char* operation, const misc::twstring& detail) {
    throw twVornalException(twVornalException::BadArgument, OperationName(operation), detail);
}

} // namespace Vornal
