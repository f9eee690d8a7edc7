#include "twNCTranslator.h"

#include "misc/twException.h"
#include "misc/twFileName.h"

#include <utility>

namespace VerifierUtil {

namespace {

// The automaton calls plain functions with itself; each action gets its own instantiation, which
// finds its routine in the action table.
template <std::size_t Index>
void FireAction(misc::twFunctionalAsciiFSM& automaton) {
    auto& translator = static_cast<twNCBinaryTranslator&>(automaton);
    constexpr auto routine = twNCTranslatorActionTable[Index].routine;
    (translator.*routine)();
}

// The creating actions also note where their statement begins, for the messages of its handler.
template <std::size_t Index>
void FireCreatingAction(misc::twFunctionalAsciiFSM& automaton) {
    auto& translator = static_cast<twNCBinaryTranslator&>(automaton);
    translator.MarkStatementStart();
    constexpr auto routine = twNCTranslatorActionTable[Index].routine;
    (translator.*routine)();
}

template <std::size_t... Index>
constexpr std::array<misc::twFunctionalAsciiFSM::Function, sizeof...(Index)>
MakeActionFunctions(std::index_sequence<Index...>) {
    return {&FireAction<Index>...};
}

template <std::size_t... Index>
constexpr std::array<misc::twFunctionalAsciiFSM::Function, sizeof...(Index)>
MakeCreatingActionFunctions(std::index_sequence<Index...>) {
    return {&FireCreatingAction<Index>...};
}

constexpr auto actionFunctions = MakeActionFunctions(std::make_index_sequence<twNCTranslatorActionCount>());
constexpr auto creatingActionFunctions =
    MakeCreatingActionFunctions(std::make_index_sequence<twNCTranslatorActionCount>());

} // namespace

void twNCBinaryTranslator::FirePushCurrentSymbol(misc::twFunctionalAsciiFSM& automaton) {
    static_cast<twNCBinaryTranslator&>(automaton).PushWordSymbol();
}

// The bound functions cast the automaton that fires them to a translator: the grammar's own automaton
// is never fed, only copied into translators.
twNCGrammar::twNCGrammar(std::istream& grammarTable, const misc::twstring& debugSymbolsPath)
    : automaton_(grammarTable, debugSymbolsPath) {
    twNCBinaryTranslator::BindActions(automaton_);
}

twNCGrammar::twNCGrammar(const misc::twstring& grammarTablePath, const misc::twstring& debugSymbolsPath)
    : automaton_(grammarTablePath, debugSymbolsPath) {
    twNCBinaryTranslator::BindActions(automaton_);
}

twNCBinaryTranslator::twNCBinaryTranslator(const twNCGrammar& grammar, twNCInterpreter& sink)
    : misc::twSyntaxChecker(grammar.automaton_), twNCTranslatorActions(sink) {}

twNCBinaryTranslator::twNCBinaryTranslator(std::istream& grammarTable, const misc::twstring& debugSymbolsPath,
                                           twNCInterpreter& sink)
    : misc::twSyntaxChecker(grammarTable, debugSymbolsPath), twNCTranslatorActions(sink) {
    BindActions(*this);
}

twNCBinaryTranslator::twNCBinaryTranslator(const misc::twstring& grammarTablePath,
                                           const misc::twstring& debugSymbolsPath, twNCInterpreter& sink)
    : misc::twSyntaxChecker(grammarTablePath, debugSymbolsPath), twNCTranslatorActions(sink) {
    BindActions(*this);
}

void twNCBinaryTranslator::BindActions(misc::twFunctionalAsciiFSM& automaton) {
    // A table without one of the names simply never fires that action; a name without a routine is
    // reported by the automaton when it fires.
    automaton.RegisterFunction("PushCurrentSymbol", &FirePushCurrentSymbol);
    for (std::size_t i = 0; i < twNCTranslatorActionCount; ++i) {
        const std::string_view name = twNCTranslatorActionTable[i].name;
        automaton.RegisterFunction(name, name.starts_with("Create") ? creatingActionFunctions[i]
                                                                    : actionFunctions[i]);
    }
}

std::string twNCBinaryTranslator::ComposeSyntaxErrorText(unsigned short previousState, unsigned char input,
                                                         unsigned short newState) {
    std::string text =
        "\tUnexpected symbol at: " + std::to_string(GetLine()) + ":" + std::to_string(GetColumn()) + "\n";
    text += " Previous line: '" + GetPreviousLine() + "'\n";
    text += " Current line: \"" + GetCurrentLine() + "\"\n";
    const misc::twstring& namesPath = GetDebugSymbolsPath();
    if (!namesPath.empty() && misc::IsFileReadable(namesPath)) {
        try {
            LoadDebugSymbols(namesPath);
            text += "Debug information: " + DescribeState(previousState) + " -> " + DescribeInput(input) +
                    " -> " + DescribeState(newState) + "\n";
        } catch (const misc::twException&) {
            // A damaged names file must not hide the syntax error itself; the report goes without names.
        }
    }
    return text;
}

} // namespace VerifierUtil
