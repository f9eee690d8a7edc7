#pragma once

// The table-driven byte automata: twAsciiFSM steps through the run-time table and reports each step
// through virtual hooks, twFunctionalAsciiFSM calls an action function per output symbol, and
// twSyntaxChecker tracks lines and columns and reports the first byte that leads into the error
// state. Parsers derive from twSyntaxChecker, register their actions by name and override
// OnSyntaxError.

#include "misc/twParserTables.h"
#include "misc/twString.h"

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace misc {

class twAsciiFSM : public twByteOptimizedFSMSpecification {
public:
    // compact true reads the compact layout, false the indexed one. A table file that cannot be
    // opened gives an empty automaton, which throws on its first step.
    twAsciiFSM(std::istream& source, bool compact);
    twAsciiFSM(const twstring& path, bool compact);
    virtual ~twAsciiFSM() = default;

    // One step: returns the new state. Throws misc::twException when the table is empty. Defined
    // here so that the feeding loops of the parsers inline the table lookup.
    unsigned short ProcessCharacter(unsigned char input) {
        const Cell cell = Advance(input);
        OnInputSymbol(input);
        for (unsigned char symbol : GetRuntimeOutput(cell.outputId))
            OnOutputSymbol(symbol);
        OnTransition(previousState_, input, currentState_);
        return currentState_;
    }

    unsigned char GetCurrentSymbol() const { return currentSymbol_; }
    unsigned short GetCurrentState() const { return currentState_; }
    unsigned short GetPreviousState() const { return previousState_; }
    std::uint32_t GetCurrentOutputId() const { return currentOutputId_; }

protected:
    virtual void OnInputSymbol(unsigned char input);
    virtual void OnOutputSymbol(unsigned char outputSymbol);
    virtual void OnTransition(unsigned short previousState, unsigned char input, unsigned short newState);

    // Records a step taken outside Advance: from previous with input into cell.
    void SetStep(unsigned short previous, unsigned char input, Cell cell) {
        previousState_ = previous;
        currentSymbol_ = input;
        currentOutputId_ = cell.outputId;
        currentState_ = cell.nextState;
        rowBase_ = static_cast<std::uint32_t>(cell.nextState) * 16;
    }

    // The table part of a step, before any hook: moves to the next state and returns its cell.
    Cell Advance(unsigned char input) {
        if (rows_.empty()) [[unlikely]]
            ThrowEmptyTable();
        previousState_ = currentState_;
        currentSymbol_ = input;
        const Row& row = rows_[rowBase_ + (input >> 4)];
        const Cell cell = row.block == UniformRow
                              ? Cell{row.nextState, row.outputId}
                              : blocks_[static_cast<std::size_t>(row.block) * 16 + (input & 15)];
        currentOutputId_ = cell.outputId;
        currentState_ = cell.nextState;
        rowBase_ = static_cast<std::uint32_t>(cell.nextState) * 16;
        return cell;
    }

private:
    void Start();
    [[noreturn]] static void ThrowEmptyTable();

    std::uint32_t rowBase_ = 0;
    std::uint32_t currentOutputId_ = 0;
    unsigned short previousState_ = 0;
    unsigned short currentState_ = 0;
    unsigned char currentSymbol_ = 0;
};

class twFunctionalAsciiFSM : public twAsciiFSM {
public:
    // An action: called with the automaton that fired it (derived classes cast it back).
    using Function = void (*)(twFunctionalAsciiFSM&);

    twFunctionalAsciiFSM(std::istream& source, bool compact, Function initial);
    twFunctionalAsciiFSM(const twstring& path, bool compact, Function initial);

    // Binds the function to the output symbol "{" + name + "}". False, and nothing changed, when the
    // table has no such output name.
    bool RegisterFunction(std::string_view name, Function function);

protected:
    // Calls the registered function; throws misc::twException "Function {name} is not defined" when
    // none is registered.
    void OnOutputSymbol(unsigned char outputSymbol) override;

    Function GetFunction(unsigned char outputSymbol) const { return functions_[outputSymbol]; }
    void CallFunction(unsigned char outputSymbol) {
        const Function function = functions_[outputSymbol];
        if (function == nullptr) [[unlikely]]
            ThrowUndefined(outputSymbol);
        function(*this);
    }

private:
    [[noreturn]] void ThrowUndefined(unsigned char outputSymbol) const;

    // An entry for every possible symbol at least, so that the lookup needs no bounds check; entries
    // beyond the table's names stay null.
    std::vector<Function> functions_;
};

class twSyntaxChecker : public twFunctionalAsciiFSM {
public:
    // Bytes of a line kept for reports. A longer line is shown by its last bytes behind CutMarker,
    // so memory stays bounded and no byte of the input costs an allocation.
    static constexpr std::size_t LineWindow = 512;
    static constexpr std::string_view CutMarker = "[...]";

    // Always the compact layout. debugSymbolsPath names the names file read for error reports.
    twSyntaxChecker(std::istream& source, const twstring& debugSymbolsPath);
    twSyntaxChecker(const twstring& path, const twstring& debugSymbolsPath);

    // The line being read and the one before it; each its last LineWindow bytes behind CutMarker
    // when it is longer.
    std::string GetCurrentLine() const { return LineText(currentLine_, column_); }
    std::string GetPreviousLine() const { return LineText(1 - currentLine_, previousLength_); }
    // Line feeds seen so far, and bytes since the last one.
    std::uint64_t GetLine() const { return line_; }
    std::uint64_t GetColumn() const { return column_; }
    const twstring& GetDebugSymbolsPath() const { return debugSymbolsPath_; }

    // Reads the names file into the state and byte names (see twFSMSpecification::LoadNames).
    void LoadDebugSymbols(const twstring& path);

    // "<name>" of a state or byte for reports; a missing name is shown by its number.
    std::string DescribeState(unsigned short state) const;
    std::string DescribeInput(unsigned char input) const;

    // ProcessCharacter for a parser whose class Final overrides none of the per-byte hooks
    // (OnInputSymbol, OnOutputSymbol, OnTransition; OnSyntaxError may be overridden): the same step
    // with the checker's own hooks inlined, instead of three virtual calls per byte. Naming a Final
    // that overrides one of them does not compile.
    template <class Final>
    unsigned short ProcessCharacterOf(unsigned char input) {
        CheckOwnHooks<Final>();
        const Cell cell = Advance(input);
        TrackInput(input);
        if (cell.outputId != 0 || cell.nextState == GetErrorState())
            FireStep<Final>(GetPreviousState(), input, cell);
        return cell.nextState;
    }

    // ProcessCharacterOf for every byte that source.GetByte(byte) yields until it returns false. The
    // automaton's state and the column stay in registers between bytes that fire nothing; the
    // members are brought up to date before every action and whenever the loop is left, also by an
    // exception.
    template <class Final, class Source>
    void ProcessAllOf(Source& source);

protected:
    void OnInputSymbol(unsigned char input) override;
    void OnTransition(unsigned short previousState, unsigned char input, unsigned short newState) override;
    // Default report on standard output; the automaton goes on stepping afterwards.
    virtual void OnSyntaxError(unsigned short previousState, unsigned char input, unsigned short newState);

private:
    template <class Final>
    static constexpr void CheckOwnHooks() {
        static_assert(std::is_base_of_v<twSyntaxChecker, Final>);
        static_assert(
            std::is_same_v<decltype(&Final::OnInputSymbol), void (twSyntaxChecker::*)(unsigned char)> &&
                std::is_same_v<decltype(&Final::OnOutputSymbol),
                               void (twFunctionalAsciiFSM::*)(unsigned char)> &&
                std::is_same_v<decltype(&Final::OnTransition),
                               void (twSyntaxChecker::*)(unsigned short, unsigned char, unsigned short)>,
            "the direct step would skip an overridden hook");
    }

    static constexpr std::size_t WindowMask = LineWindow - 1;
    static_assert((LineWindow & WindowMask) == 0, "the window is indexed by the column's low bits");

    // The line feed's part of the line tracking, for a line whose length is column.
    void NewLine(std::uint64_t column) {
        currentLine_ = 1 - currentLine_;
        previousLength_ = column;
        ++line_;
    }
    // The actions of a step and, into the error state, the report. A Final class may offer
    // CallFunctionOf(symbol), which must do what CallFunction does; it lets a parser inline the
    // action it fires on most bytes.
    template <class Final>
    void FireStep(unsigned short previousState, unsigned char input, Cell cell) {
        for (unsigned char symbol : GetRuntimeOutput(cell.outputId)) {
            if constexpr (requires(Final & parser) { parser.CallFunctionOf(symbol); })
                static_cast<Final&>(*this).CallFunctionOf(symbol);
            else
                CallFunction(symbol);
        }
        if (cell.nextState == GetErrorState()) [[unlikely]]
            OnSyntaxError(previousState, input, cell.nextState);
    }

    void TrackInput(unsigned char input) {
        if (input == '\n') [[unlikely]] {
            NewLine(column_);
            column_ = 0;
        } else {
            // Byte k of a line lives at k modulo the window: the window always holds the line's last
            // bytes, whatever its length.
            lines_[currentLine_][column_ & WindowMask] = static_cast<char>(input);
            ++column_;
        }
    }
    std::string LineText(int buffer, std::uint64_t length) const;

    // The two line windows swap roles at each line feed; an index rather than pointers keeps a
    // copied checker pointing at its own windows.
    char lines_[2][LineWindow] = {};
    int currentLine_ = 0;
    std::uint64_t previousLength_ = 0;
    std::uint64_t line_ = 0;
    std::uint64_t column_ = 0;
    twstring debugSymbolsPath_;
};

template <class Final, class Source>
void twSyntaxChecker::ProcessAllOf(Source& source) {
    CheckOwnHooks<Final>();
    unsigned char input = GetCurrentSymbol();
    if (rows_.empty()) {
        if (source.GetByte(input))
            Advance(input); // throws for the empty table
        return;
    }
    // The loop works on copies of the table pointers and of the automaton's registers: the bytes it
    // stores into the line window could alias members, locals cannot be. The members are written back
    // before every action and on every way out.
    const Row* const rows = rows_.data();
    const Cell* const blocks = blocks_.data();
    const unsigned short errorState = GetErrorState();
    unsigned short previous = GetPreviousState();
    Cell cell{GetCurrentState(), static_cast<unsigned char>(GetCurrentOutputId())};
    std::uint64_t column = column_;
    char* window = lines_[currentLine_];
    const auto writeBack = [&] {
        SetStep(previous, input, cell);
        column_ = column;
    };
    try {
        while (source.GetByte(input)) {
            previous = cell.nextState;
            const Row& row = rows[static_cast<std::uint32_t>(previous) * 16 + (input >> 4)];
            cell = row.block == UniformRow ? Cell{row.nextState, row.outputId}
                                           : blocks[static_cast<std::size_t>(row.block) * 16 + (input & 15)];
            if (input != '\n') [[likely]] {
                window[column & WindowMask] = static_cast<char>(input);
                ++column;
            } else {
                NewLine(column);
                window = lines_[currentLine_];
                column = 0;
            }
            if (cell.outputId != 0 || cell.nextState == errorState) [[unlikely]] {
                writeBack();
                FireStep<Final>(previous, input, cell);
            }
        }
    } catch (...) {
        writeBack();
        throw;
    }
    writeBack();
}

// Text encoding of a file from its first four bytes// Text encoding of a file from its first four bytes
// (missing bytes read as zero).
struct twByteOrderMark {
    enum Encoding : std::uint32_t { Utf8 = 0, Utf16LE = 1, Utf16BE = 2, Utf32LE = 3, Utf32BE = 4 };

    std::uint32_t encoding = Utf8;
    bool present = false;
    std::uint32_t length = 0;
};

twByteOrderMark DetectByteOrderMark(unsigned char b0, unsigned char b1, unsigned char b2, unsigned char b3);

} // namespace misc
