#pragma once

#include "misc/twException.h"

// The geometry library's exception: the caller gives only a code (and the error it reacts to); the
// message comes from the library's fixed table, "Unknown error." for codes the table does not hold.
class twcadcamException : public misc::twException {
public:
    twcadcamException(int code, const misc::twException* previous);
    twcadcamException(const twcadcamException&) = default;
    twcadcamException& operator=(const twcadcamException&) = default;

    [[noreturn]] void Rethrow() const override;
    misc::twAutoPointer<misc::twException> Clone() const override;

    // The table text of a code, or "Unknown error.".
    static misc::twstring MessageFor(int code);
};
