#pragma once

// Build-time engine for the byte-driven grammar tables that misc::twSyntaxChecker runs.
//
// A grammar is written in code as an expression over bytes. Every byte an expression consumes may
// fire a sequence of actions (output symbols); the table fires them when the automaton reads that
// byte. The engine turns the expression into a deterministic automaton (Thompson construction,
// subset construction, minimisation) and checks that the result is a usable one-pass table:
//
//   * every byte of every state has exactly one output sequence: two ways of reading the same
//     prefix that would fire different actions at the same byte are refused (the grammar has to
//     move such an action to a byte where the ways have parted, e.g. to the whitespace after a word
//     that is the prefix of another);
//   * no dead states: from every state some continuation reaches the end of the program
//     expression, so every malformed input is rejected at the first byte that cannot continue it;
//   * at most 256 distinct output sequences (the run-time table numbers them with 8-bit ids),
//     the empty one included;
//   * every declared action is fired somewhere.
// A refused grammar throws grammar::GrammarError with a message naming the state and the byte.
//
// Usage (a generator is a host program linked with the CMake target vornal_grammar_engine):
//
//   using namespace grammar;
//   Grammar g;
//   g.DeclareActions({"PushCurrentSymbol", "GetFloat", "SetX"}); // table order of the action names
//   const ByteSet ws = ByteSet::Of(" \t\r\n");
//   const Expr blanks = Plus(Bytes(ws));
//   const Expr number = Seq({Plus(Bytes(ByteSet::Of("+-.0123456789Ee"), {"PushCurrentSymbol"})),
//                            Bytes(ws, {"GetFloat", "SetX"}), Star(Bytes(ws))});
//   const Expr program = Star(Alt({blanks, Seq({Lit("x"), blanks, number})}));
//   Automaton a = g.Build(program);        // throws GrammarError when a check fails
//   a.PrintSummary(std::cout, "x grammar");
//   WriteFile("spec.bin", a.Compact());    // the compact table layout
//   WriteFile("names.bin", a.DebugSymbols());
//   WriteTextFile("x.cpp", a.CppSource({...}));
//
// Expressions are values: one may be used in several places (each use gets its own states).

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace grammar {

class GrammarError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A set of byte values.
class ByteSet {
public:
    ByteSet() = default;
    static ByteSet Of(std::string_view bytes);                     // the listed bytes
    static ByteSet Single(unsigned char byte);                     // one byte
    static ByteSet Range(unsigned char first, unsigned char last); // first..last inclusive
    static ByteSet All();                                          // 0..255

    ByteSet operator|(const ByteSet& other) const; // union
    ByteSet operator&(const ByteSet& other) const; // intersection
    ByteSet operator-(const ByteSet& other) const; // difference
    ByteSet operator~() const;                     // complement in 0..255

    bool Contains(unsigned char byte) const { return bits_.test(byte); }
    std::size_t Count() const { return bits_.count(); }
    bool Empty() const { return bits_.none(); }
    bool operator==(const ByteSet& other) const = default;
    const std::bitset<256>& Bits() const { return bits_; }

private:
    std::bitset<256> bits_;
};

// Action names fired at one byte, in order (without braces).
using Actions = std::vector<std::string>;

struct ExprNode;

// A grammar expression (immutable; cheap to copy).
class Expr {
public:
    Expr(); // the empty expression (matches no bytes)
    explicit Expr(std::shared_ptr<const ExprNode> node) : node_(std::move(node)) {}
    const ExprNode& Node() const { return *node_; }

private:
    std::shared_ptr<const ExprNode> node_;
};

Expr Empty();                                             // matches the empty input
Expr Bytes(const ByteSet& set, Actions actions = {});     // one byte of the set, firing actions
Expr Byte(unsigned char byte, Actions actions = {});      // one given byte, firing actions
Expr Lit(std::string_view text, Actions atLastByte = {}); // the bytes in order; actions at the last
Expr Seq(std::initializer_list<Expr> parts);              // one after the other
Expr Seq(const std::vector<Expr>& parts);
Expr Alt(std::initializer_list<Expr> choices); // any one of them
Expr Alt(const std::vector<Expr>& choices);
Expr Star(const Expr& e);                      // zero or more
Expr Plus(const Expr& e);                      // one or more
Expr Opt(const Expr& e);                       // zero or one
Expr Repeat(const Expr& e, std::size_t count); // exactly count times
// Names the states inside e for error reports ("parserDebugSymbols.bin"); labels nest with " > ".
Expr Label(std::string_view name, const Expr& e);

// The generated deterministic automaton and its table files.
struct Automaton {
    std::uint32_t stateCount = 0; // working states, then the error state, then the reserved state
    std::uint16_t startState = 0;
    std::uint16_t errorState = 0;
    std::uint16_t reservedState = 0;
    std::vector<std::uint16_t> next;                  // state * 256 + byte
    std::vector<std::uint16_t> output;                // state * 256 + byte -> index into sequences
    std::vector<std::vector<std::uint8_t>> sequences; // sequences[0] is the empty sequence
    std::vector<std::string> outputNames;             // "{Name}" in declaration order
    std::vector<std::string> stateNames;              // readable names for reports
    std::vector<bool> accepting;                      // states where the program may end

    // Counts of the compact layout (filled by Build).
    std::size_t transitionCount = 0;
    std::size_t classCount = 0;
    std::size_t outputEntryCount = 0;

    // The compact table layout: header, byte classes, transitions, output entries, output names.
    std::vector<std::uint8_t> Compact() const;
    // The names file: 256 byte names, the state count, the state names (all NUL-terminated).
    std::vector<std::uint8_t> DebugSymbols() const;

    struct CppSourceOptions {
        std::string includeHeader; // e.g. "twNCGrammarResource.h"; empty for none
        std::string nameSpace;     // e.g. "VerifierUtil"; empty for the global namespace
        std::string dataFunction;  // const unsigned char* dataFunction()
        std::string sizeFunction;  // std::size_t sizeFunction()
    };
    // A C++ source file holding Compact() as a byte array behind the two functions.
    std::string CppSource(const CppSourceOptions& options) const;

    // States, transitions, classes, output entries and output sequences, one line.
    void PrintSummary(std::ostream& out, std::string_view title) const;

    // Throws GrammarError when a working state cannot reach an accepting one (Build runs it; an
    // expression of this engine always matches something, so it guards the construction itself).
    void CheckNoDeadStates() const;
};

class Grammar {
public:
    // Declares action names; the table's output names list them in declaration order. Using an
    // undeclared action in an expression is refused by Build.
    void DeclareActions(std::initializer_list<std::string_view> names);
    void DeclareActions(const std::vector<std::string>& names);
    const std::vector<std::string>& GetActions() const { return actions_; }

    // Builds and checks the automaton whose accepted inputs are the prefixes of program, ending in an
    // accepting state exactly when the input is a whole program. Throws GrammarError (see top).
    Automaton Build(const Expr& program) const;

private:
    std::vector<std::string> actions_;
};

// Writes bytes or text to a file; throws GrammarError when it cannot.
void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes);
void WriteTextFile(const std::string& path, const std::string& text);

} // namespace grammar
