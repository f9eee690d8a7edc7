#pragma once

#include "twNCInterpreter.h"
#include "twNCTranslatorActions.h"

#include "misc/twString.h"
#include "misc/twSyntaxChecker.h"

#include <cstdint>
#include <iosfwd>
#include <string>

namespace VerifierUtil {

// The NC grammar table read, optimised and bound to the translator's actions, from which translators
// are made: reading and optimising a table costs far more than translating a short program, so a
// caller that translates many programs reads the table once. Immutable once built, so one may be
// shared by translators on several threads.
class twNCGrammar {
public:
    // As twSyntaxChecker reads the table; debugSymbolsPath names the names file for syntax errors.
    twNCGrammar(std::istream& grammarTable, const misc::twstring& debugSymbolsPath);
    twNCGrammar(const misc::twstring& grammarTablePath, const misc::twstring& debugSymbolsPath);

private:
    friend class twNCBinaryTranslator;
    misc::twSyntaxChecker automaton_;
};

// Turns the bytes of an NC program into instructions: a syntax checker over the NC grammar table whose
// named actions build the current instruction and, at each ";", hand it to the sink's handler for its
// type. Feed it with ProcessCharacter. The sink must outlive the translator.
class twNCBinaryTranslator : public misc::twSyntaxChecker, public twNCTranslatorActions {
public:
    twNCBinaryTranslator(std::istream& grammarTable, const misc::twstring& debugSymbolsPath,
                         twNCInterpreter& sink);
    twNCBinaryTranslator(const misc::twstring& grammarTablePath, const misc::twstring& debugSymbolsPath,
                         twNCInterpreter& sink);
    // A copy of the grammar's automaton at its start, with the grammar's names file.
    twNCBinaryTranslator(const twNCGrammar& grammar, twNCInterpreter& sink);

    // The report of a byte that leads into the error state: position, previous and current line and,
    // when the names file can be read, the names of the two states and the byte. Line ends are "\n".
    std::string ComposeSyntaxErrorText(unsigned short previousState, unsigned char input,
                                       unsigned short newState);

    // Where the word last collected (or being collected) began: the line and column of its first
    // byte, counted as GetLine and GetColumn count them. A twNCWordError is reported there.
    std::uint64_t GetWordLine() const { return wordLine_; }
    std::uint64_t GetWordColumn() const { return wordColumn_; }
    // The line of the keyword that began the statement being built (or the last one built).
    std::uint64_t GetStatementLine() const { return statementLine_; }

    // The byte just read is part of a number or file name.
    void PushWordSymbol() {
        if (!IsWordStarted()) {
            wordLine_ = GetLine();
            wordColumn_ = GetColumn();
        }
        PushCurrentSymbol(GetCurrentSymbol());
    }
    // A creating action has fired. A keyword whose action fires at the whitespace after it may see
    // that whitespace end the line: the keyword itself stands on the line before.
    void MarkStatementStart() { statementLine_ = GetLine() - (GetCurrentSymbol() == '\n' ? 1 : 0); }

    // CallFunction with the digit collector inlined: it fires on most bytes of a program. Any other
    // binding, also one registered later in its place, is called as registered.
    void CallFunctionOf(unsigned char outputSymbol) {
        const Function function = GetFunction(outputSymbol);
        if (function == &FirePushCurrentSymbol)
            PushWordSymbol();
        else
            CallFunction(outputSymbol);
    }

private:
    friend class twNCGrammar;
    static void FirePushCurrentSymbol(misc::twFunctionalAsciiFSM& automaton);
    // Binds every action of the table to its routine.
    static void BindActions(misc::twFunctionalAsciiFSM& automaton);

    std::uint64_t wordLine_ = 0;
    std::uint64_t wordColumn_ = 0;
    std::uint64_t statementLine_ = 0;
};

} // namespace VerifierUtil
