#pragma once

#include "misc/twException.h"
#include "misc/twString.h"

// The simulation library's exception. Its message stands on its own, since the application shows
// only the top message: it names the operation and what was wrong ("SetProcessName: there is no
// process 7."). The code says which kind of failure it was.
class twVornalException : public misc::twException {
public:
    enum Code : int {
        UnknownObject = 7001,       // an identifier the library does not know
        BadArgument = 7002,         // a value the operation cannot take (not a number, out of range, empty)
        RefusedWhileRunning = 7003, // a change the running time change cannot take
        NotAvailable = 7004,        // a part of the library that this build does not provide
        OutOfMemory = 7005,
        Internal = 7006,      // a failure inside the library that is not the caller's fault
        HandlerFailed = 7007, // the application's event handler failed
        // A change refused because it would carry a move beyond reach where the move is cut; the
        // interface's vnMoveLimits::refusedMoveCode.
        MoveBeyondReach = 7105,
    };

    twVornalException(Code code, const misc::twstring& operation, const misc::twstring& detail);
    twVornalException(const twVornalException&) = default;
    twVornalException& operator=(const twVornalException&) = default;

    [[noreturn]] void Rethrow() const override;
    misc::twAutoPointer<misc::twException> Clone() const override;

    // What a code stands for, "Unknown error." for codes that are not the library's.
    static misc::twstring MessageFor(int code);
};

namespace Vornal {

// The operation's name as the messages show it, from a function name such as __func__.
misc::twstring OperationName(const char* function);

// Shorthands for the failures the operations throw.
[[noreturn]] void ThrowUnknown(const char* operation, const wchar_t* what, int id);
[[noreturn]] void ThrowBadArgument(const char* operation, const misc::twstring& detail);

} // namespace Vornal
