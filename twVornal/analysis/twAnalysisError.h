#pragma once

#include "misc/twException.h"

#include <string>

namespace Vornal {

// Arguments the measurement, edge-line, collision and chunk operations refuse; the message says
// which and why.
class twAnalysisError : public misc::twException {
public:
    enum Code : int {
        BadPlane = 7201,
        BadContour = 7202,
        BadArgument = 7203,
    };

    twAnalysisError(Code code, const std::string& message);
    [[noreturn]] void Rethrow() const override;
    misc::twAutoPointer<misc::twException> Clone() const override;
};

} // namespace Vornal
