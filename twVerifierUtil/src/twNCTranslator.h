#pragma once

#include "twNCInterpreter.h"
#include "twNCTranslatorActions.h"

#include "misc/twString.h"
#include "misc/twSyntaxChecker.h"

#include <iosfwd>
#include <string>

namespace VerifierUtil {

// Turns the bytes of an NC program into instructions: a syntax checker over the NC grammar table whose
// named actions build the current instruction and, at each ";", hand it to the sink's handler for its
// type. Feed it with ProcessCharacter. The sink must outlive the translator.
class twNCBinaryTranslator : public misc::twSyntaxChecker, public twNCTranslatorActions {
public:
    twNCBinaryTranslator(std::istream& grammarTable, const misc::twstring& debugSymbolsPath,
                         twNCInterpreter& sink);
    twNCBinaryTranslator(const misc::twstring& grammarTablePath, const misc::twstring& debugSymbolsPath,
                         twNCInterpreter& sink);

    // The report of a byte that leads into the error state: position, previous and current line and,
    // when the names file can be read, the names of the two states and the byte. Line ends are "\n".
    std::string ComposeSyntaxErrorText(unsigned short previousState, unsigned char input,
                                       unsigned short newState);

private:
    void RegisterActions();
};

} // namespace VerifierUtil
