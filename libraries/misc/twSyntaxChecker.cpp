/*
 * Defines the out-of-line parts of the three automata: setting up the start state, the default
 * hooks that do nothing, the action table of the functional automaton, and the syntax checker's
 * line rebuilding and error report, plus a guess at a file's encoding from its first bytes. Each
 * constructor loads the table first and then calls Start, so the registers match the start state
 * before the first step. The functional automaton keeps one action slot per output name, and
 * RegisterFunction fills a slot found by its braced name. OnOutputSymbol calls the action in the
 * slot of each output symbol of a step. The checker's OnTransition hands a step to OnSyntaxError
 * only when it lands in the error state.
 */
#include "misc/twSyntaxChecker.h"

#include "misc/twException.h"

#include <algorithm>
#include <iostream>
#include <utility>

namespace misc {

// ---- twAsciiFSM ------------------------------------------------------------------------------

twAsciiFSM::twAsciiFSM(std::istream& source, bool compact) {
    BuildFromStream(source, compact);
    // Start must run after the build because it reads the start and error states from the loaded
    // table.
    Start();
}

twAsciiFSM::twAsciiFSM(const twstring& path, bool compact) {
    BuildFromPath(path, compact);
    Start();
}

void twAsciiFSM::Start() {
    currentState_ = GetStartState();
    previousState_ = GetErrorState();
    currentOutputId_ = 0;
    currentSymbol_ = 0;
    // rowBase_ is the first of the state's 16 row entries, which Advance picks from by the input's
    // high nibble: state 3 gives 48, and input 0x41 then reads row 52.
    rowBase_ = static_cast<std::uint32_t>(currentState_) * 16;
}

void twAsciiFSM::ThrowEmptyTable() {
    // An empty table (its file was missing) has no row to step from.
    throw twException(0, L"The grammar table is empty: the automaton has no state to step from");
}

void twAsciiFSM::OnInputSymbol(unsigned char) {}
void twAsciiFSM::OnOutputSymbol(unsigned char) {}
void twAsciiFSM::OnTransition(unsigned short, unsigned char, unsigned short) {}

// ---- twFunctionalAsciiFSM --------------------------------------------------------------------

twFunctionalAsciiFSM::twFunctionalAsciiFSM(std::istream& source, bool compact, Function initial)
    : twAsciiFSM(source, compact), functions_(std::max<std::size_t>(256, GetOutputNameCount()), nullptr) {
    // Only the named slots get the initial action; the rest of the at least 256 slots stay null,
    // so CallFunction on such a symbol throws through ThrowUndefined.
    std::fill_n(functions_.begin(), GetOutputNameCount(), initial);
}

twFunctionalAsciiFSM::twFunctionalAsciiFSM(const twstring& path, bool compact, Function initial)
    : twAsciiFSM(path, compact), functions_(std::max<std::size_t>(256, GetOutputNameCount()), nullptr) {
    std::fill_n(functions_.begin(), GetOutputNameCount(), initial);
}

bool twFunctionalAsciiFSM::RegisterFunction(std::string_view name, Function function) {
    std::string braced;
    braced.reserve(name.size() + 2);
    // Output names carry their braces in the table, so "push" matches "{push}". If a name appears
    // twice, only its first slot is bound.
    braced.append("{").append(name).append("}");
    const auto& names = GetOutputNames();
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == braced) {
            functions_[i] = function;
            return true;
        }
    return false;
}

void twFunctionalAsciiFSM::OnOutputSymbol(unsigned char outputSymbol) {
    CallFunction(outputSymbol);
}

void twFunctionalAsciiFSM::ThrowUndefined(unsigned char outputSymbol) const {
    const auto& names = GetOutputNames();
    const std::string name =
        outputSymbol < names.size() ? names[outputSymbol] : "{#" + std::to_string(outputSymbol) + "}";
    throw twException(0, twstring("Function " + name + " is not defined"));
}

// ---- twSyntaxChecker -------------------------------------------------------------------------

twSyntaxChecker::twSyntaxChecker(std::istream& source, const twstring& debugSymbolsPath)
    : twFunctionalAsciiFSM(source, true, nullptr), debugSymbolsPath_(debugSymbolsPath) {}

// With a null initial action, every output symbol throws until the parser registers its action.
twSyntaxChecker::twSyntaxChecker(const twstring& path, const twstring& debugSymbolsPath)
    : twFunctionalAsciiFSM(path, true, nullptr), debugSymbolsPath_(debugSymbolsPath) {}

void twSyntaxChecker::LoadDebugSymbols(const twstring& path) {
    LoadNames(path);
}

std::string twSyntaxChecker::DescribeState(unsigned short state) const {
    const std::string& name = GetStateName(state);
    // A state with no name, such as 7, reads "state 7".
    return name.empty() ? "state " + std::to_string(state) : name;
}

std::string twSyntaxChecker::DescribeInput(unsigned char input) const {
    const std::string& name = GetInputName(input);
    // A byte with no name, such as a line feed, reads "byte 10".
    return name.empty() ? "byte " + std::to_string(input) : name;
}

void twSyntaxChecker::OnInputSymbol(unsigned char input) {
    TrackInput(input);
}

std::string twSyntaxChecker::LineText(int buffer, std::uint64_t length) const {
    const char* window = lines_[buffer];
    // Up to LineWindow bytes, byte k sits at index k, so the start of the window is the line as it
    // is.
    if (length <= LineWindow)
        return std::string(window, static_cast<std::size_t>(length));
    // The oldest byte still held sits where the next one would go.
    const std::size_t oldest = static_cast<std::size_t>(length & WindowMask);
    // For a line of 600 bytes, oldest is 600 & 511 = 88: indices 88 to 511 hold bytes 88 to 511
    // and indices 0 to 87 hold bytes 512 to 599, so the two appends give bytes 88 to 599 in order.
    std::string text(CutMarker);
    text.append(window + oldest, LineWindow - oldest);
    text.append(window, oldest);
    return text;
}

void twSyntaxChecker::OnTransition(unsigned short previousState, unsigned char input,
                                   unsigned short newState) {
    // Every step path tracks the byte before this check, so the line and column here already
    // include the byte that failed.
    if (newState == GetErrorState())
        OnSyntaxError(previousState, input, newState);
}

void twSyntaxChecker::OnSyntaxError(unsigned short previousState, unsigned char input,
                                    unsigned short newState) {
    // line_ counts line feeds, so the first line reads 0; column_ counts the failing byte, so the
    // third byte of a line reads 3.
    std::cout << "\tUnexpected symbol at: " << line_ << ":" << column_ << std::endl;
    std::cout << " Previous line: '" << GetPreviousLine() << "'" << std::endl;
    std::cout << " Current line: \"" << GetCurrentLine() << "\"" << std::endl;
    // The report is a diagnostic: a names file that cannot be used leaves the numbers in place of
    // the names rather than replacing the syntax error with another failure.
    try {
        // Names are read only when a report is made, so a run with no syntax error never opens the
        // names file.
        LoadDebugSymbols(debugSymbolsPath_);
    } catch (const twException&) {
    }
    std::cout << DescribeState(previousState) << " -> " << DescribeInput(input) << " -> "
              << DescribeState(newState) << std::endl;
}

// ---- DetectByteOrderMark ---------------------------------------------------------------------

twByteOrderMark DetectByteOrderMark(unsigned char b0, unsigned char b1, unsigned char b2, unsigned char b3) {
    using E = twByteOrderMark;
    // The UTF-32LE mark begins with the UTF-16LE mark FF FE, so the four-byte test must come
    // first.
    if (b0 == 0xFF && b1 == 0xFE && b2 == 0 && b3 == 0)
        return {E::Utf32LE, true, 4};
    if (b0 == 0 && b1 == 0 && b2 == 0xFE && b3 == 0xFF)
        return {E::Utf32BE, true, 4};
    if (b0 == 0xEF && b1 == 0xBB && b2 == 0xBF)
        return {E::Utf8, true, 3};
    if (b0 == 0xFF && b1 == 0xFE)
        return {E::Utf16LE, true, 2};
    if (b0 == 0xFE && b1 == 0xFF)
        return {E::Utf16BE, true, 2};
    // With no mark, the zeros around an ASCII first character give the guess: '<' reads 00 00 00
    // 3C in UTF-32BE. present false and length 0 mean that no bytes are skipped.
    if (b0 == 0 && b1 == 0 && b2 == 0 && b3 != 0)
        return {E::Utf32BE, false, 0};
    if (b0 != 0 && b1 == 0 && b2 == 0 && b3 == 0)
        return {E::Utf32LE, false, 0};
    if (b0 == 0 && b1 != 0 && b2 == 0 && b3 != 0)
        return {E::Utf16BE, false, 0};
    if (b0 != 0 && b1 == 0 && b2 != 0 && b3 == 0)
        return {E::Utf16LE, false, 0};
    // Any other pattern reads as UTF-8 with no mark, including four zero bytes.
    return {E::Utf8, false, 0};
}

} // namespace misc
