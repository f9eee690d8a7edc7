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
        rowBase_ = static_cast<std::uint32_t>(currentState_) * 16;
        OnInputSymbol(input);
        for (unsigned char symbol : runtimeSequences_[currentOutputId_])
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

private:
    std::vector<Function> functions_;
};

class twSyntaxChecker : public twFunctionalAsciiFSM {
public:
    // Always the compact layout. debugSymbolsPath names the names file read for error reports.
    twSyntaxChecker(std::istream& source, const twstring& debugSymbolsPath);
    twSyntaxChecker(const twstring& path, const twstring& debugSymbolsPath);

    std::string GetCurrentLine() const { return lineBuffers_[currentLine_]; }
    std::string GetPreviousLine() const { return lineBuffers_[1 - currentLine_]; }
    // Line feeds seen so far, and bytes since the last one.
    std::uint64_t GetLine() const { return line_; }
    std::uint64_t GetColumn() const { return column_; }
    const twstring& GetDebugSymbolsPath() const { return debugSymbolsPath_; }

    // Reads the names file into the state and byte names (see twFSMSpecification::LoadNames).
    void LoadDebugSymbols(const twstring& path);

    // "<name>" of a state or byte for reports; a missing name is shown by its number.
    std::string DescribeState(unsigned short state) const;
    std::string DescribeInput(unsigned char input) const;

protected:
    void OnInputSymbol(unsigned char input) override;
    void OnTransition(unsigned short previousState, unsigned char input, unsigned short newState) override;
    // Default report on standard output; the automaton goes on stepping afterwards.
    virtual void OnSyntaxError(unsigned short previousState, unsigned char input, unsigned short newState);

private:
    // The two line buffers swap roles at each line feed; an index rather than pointers keeps a copied
    // checker pointing at its own buffers.
    std::string lineBuffers_[2];
    int currentLine_ = 0;
    std::uint64_t line_ = 0;
    std::uint64_t column_ = 0;
    twstring debugSymbolsPath_;
};

// Text encoding of a file from its first four bytes (missing bytes read as zero).
struct twByteOrderMark {
    enum Encoding : std::uint32_t { Utf8 = 0, Utf16LE = 1, Utf16BE = 2, Utf32LE = 3, Utf32BE = 4 };

    std::uint32_t encoding = Utf8;
    bool present = false;
    std::uint32_t length = 0;
};

twByteOrderMark DetectByteOrderMark(unsigned char b0, unsigned char b1, unsigned char b2, unsigned char b3);

} // namespace misc
