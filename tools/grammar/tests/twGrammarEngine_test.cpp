// The grammar engine: what it builds, what it writes and which grammars it refuses.

#include "grammar/twGrammarEngine.h"

#include "misc/twParserTables.h"
#include "misc/twSyntaxChecker.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

using namespace grammar;

namespace {

// Space and newline serve both as separators between tokens and as the byte that ends a number.
const ByteSet Blank = ByteSet::Of(" \n");

// "x", blanks, a number whose end fires GetFloat and SetX; any number of such lines.
Expr SmallProgram() {
    // Each digit fires Push. The first blank after the digits fires GetFloat then SetX, and any
    // further blanks fire nothing. A number therefore has to end in a blank before the next line
    // or the end of the input.
    const Expr number = Seq({Plus(Bytes(ByteSet::Of("0123456789"), {"Push"})),
                             Bytes(Blank, {"GetFloat", "SetX"}), Star(Bytes(Blank))});
    // The label puts "x line" into the names of the states built from this branch, so state names
    // and dead-state messages can be checked for it below.
    return Star(Alt({Bytes(Blank), Label("x line", Seq({Lit("x"), Plus(Bytes(Blank)), number}))}));
}

Grammar SmallGrammar() {
    Grammar g;
    // These must be exactly the actions the program fires. Build throws if a declared action is
    // never fired or a fired one was never declared.
    g.DeclareActions({"Push", "GetFloat", "SetX"});
    return g;
}

// Returns the GrammarError message so cases can match a substring of it, or "(built)" when Build
// succeeds. Exceptions of any other type are not caught here.
std::string ErrorOf(const Grammar& g, const Expr& program) {
    try {
        g.Build(program);
    } catch (const GrammarError& e) {
        return e.what();
    }
    return "(built)";
}

TEST(GrammarEngine, CompactTableReadsBackCellByCell) {
    const Automaton a = SmallGrammar().Build(SmallProgram());
    const std::vector<std::uint8_t> bytes = a.Compact();
    misc::twByteOutputFSMSpecification spec;
    // ReadCompact returns the number of bytes it consumed, which must be the whole table.
    EXPECT_EQ(spec.ReadCompact(std::span<const unsigned char>(bytes.data(), bytes.size())), bytes.size());
    ASSERT_EQ(spec.GetStateCount(), a.stateCount);
    EXPECT_EQ(spec.GetStartState(), a.startState);
    EXPECT_EQ(spec.GetErrorState(), a.errorState);
    EXPECT_EQ(spec.GetReservedState(), a.reservedState);
    // Build numbers the working states first, then the error state, then the reserved state
    // directly after it.
    EXPECT_EQ(a.reservedState, a.errorState + 1);
    // The names come back wrapped in braces, in the order they were declared.
    EXPECT_EQ(spec.GetOutputNames(), (std::vector<std::string>{"{Push}", "{GetFloat}", "{SetX}"}));
    for (std::uint32_t s = 0; s < a.stateCount; ++s)
        for (unsigned b = 0; b < 256; ++b) {
            // Row-major layout with 256 cells per state, the same layout as a.next and a.output.
            const std::size_t cell = s * 256 + b;
            const auto state = static_cast<unsigned short>(s);
            const auto input = static_cast<unsigned char>(b);
            ASSERT_EQ(spec.GetNextState(state, input), a.next[cell]) << s << " " << b;
            const auto output = spec.GetOutput(state, input);
            // a.output holds an index into a.sequences, and index 0 is the empty sequence. A cell
            // that fires nothing must therefore read back as empty.
            ASSERT_TRUE(std::ranges::equal(output, a.sequences[a.output[cell]])) << s << " " << b;
        }
}

TEST(GrammarEngine, AutomatonFiresActionsAndRejectsAtTheFirstBadByte) {
    const Automaton a = SmallGrammar().Build(SmallProgram());
    const std::vector<std::uint8_t> table = a.Compact();
    struct Recorder : misc::twSyntaxChecker {
        // The checker reads its table from the stream it is given.
        explicit Recorder(std::istream&& s) : twSyntaxChecker(s, L"") {}
        std::string log;
        long errorAt = -1;
        long offset = 0;
        void OnOutputSymbol(unsigned char symbol) override {
            // ProcessCharacter runs before offset is incremented, so each entry records the offset
            // of the byte that fired it.
            log += std::to_string(offset) + GetOutputNames()[symbol] + " ";
        }
        void OnSyntaxError(unsigned short, unsigned char, unsigned short) override {
            // Only the first error is kept, so later bytes fed from the error state do not move
            // it.
            if (errorAt < 0)
                errorAt = offset;
        }
        void Feed(const std::string& input) {
            for (char c : input) {
                ProcessCharacter(static_cast<unsigned char>(c));
                ++offset;
            }
        }
    };
    Recorder ok(std::istringstream(std::string(table.begin(), table.end())));
    ok.Feed("x 12 \nx 3\n");
    EXPECT_EQ(ok.errorAt, -1);
    // Traced: digits at offsets 2, 3 and 8 each push. The blank at 4 and the newline at 9 end the
    // two numbers.
    EXPECT_EQ(ok.log, "2{Push} 3{Push} 4{GetFloat} 4{SetX} 8{Push} 9{GetFloat} 9{SetX} ");
    Recorder bad(std::istringstream(std::string(table.begin(), table.end())));
    bad.Feed("x 1x ");
    // After the digit at offset 2, only another digit or a blank is allowed, so the 'x' at offset
    // 3 is rejected.
    EXPECT_EQ(bad.errorAt, 3);
}

TEST(GrammarEngine, NamesFileCarriesEveryStateName) {
    const Automaton a = SmallGrammar().Build(SmallProgram());
    const std::vector<std::uint8_t> names = a.DebugSymbols();
    ASSERT_EQ(a.stateNames.size(), a.stateCount);
    EXPECT_EQ(a.stateNames[a.errorState], "error");
    // 256 byte names, the count, the state names.
    std::size_t zeros = 0;
    for (std::uint8_t b : names)
        zeros += b == 0 ? 1 : 0;
    // Every name ends in a zero byte, and the four-byte count adds more zeros when it is small.
    // That is why the check is at least rather than exactly.
    EXPECT_GE(zeros, 256 + a.stateCount);
    bool labelled = false;
    for (const auto& n : a.stateNames)
        labelled = labelled || n.find("x line") != std::string::npos;
    EXPECT_TRUE(labelled);
}

TEST(GrammarEngine, CppSourceHoldsTheCompactTable) {
    const Automaton a = SmallGrammar().Build(SmallProgram());
    // The fields are the include header, the namespace, the data function and the size function,
    // in that order.
    const std::string source = a.CppSource({"t.h", "Space", "GetData", "GetSize"});
    EXPECT_NE(source.find("#include \"t.h\""), std::string::npos);
    EXPECT_NE(source.find("namespace Space {"), std::string::npos);
    EXPECT_NE(source.find("grammarTable[" + std::to_string(a.Compact().size()) + "]"), std::string::npos);
    EXPECT_NE(source.find("const unsigned char* GetData()"), std::string::npos);
    EXPECT_NE(source.find("std::size_t GetSize()"), std::string::npos);
}

TEST(GrammarEngine, RefusesUnusableGrammars) {
    Grammar two;
    two.DeclareActions({"A", "B"});
    Grammar many;
    std::vector<std::string> names;
    for (int i = 0; i < 20; ++i)
        names.push_back("A" + std::to_string(i));
    many.DeclareActions(names);
    // The 20 × 20 pairs each fire a different two-action sequence on their second byte. These 400
    // sequences exceed the 256 Build allows, a total that includes the empty sequence.
    std::vector<Expr> pairs;
    for (int i = 0; i < 20; ++i)
        for (int j = 0; j < 20; ++j)
            pairs.push_back(Seq({Byte(static_cast<unsigned char>('a' + i)),
                                 Byte(static_cast<unsigned char>('a' + j), {names[i], names[j]})}));
    const struct {
        const char* name;
        const Grammar* grammar;
        Expr program;
        const char* expected;
    } cases[] = {
        // A word that is the prefix of another cannot fire at its last letter.
        {"prefix word", &two,
         Star(Alt({Seq({Lit("STOCK", {"A"}), Byte(' ')}), Seq({Lit("STOCKCUBE", {"B"}), Byte(' ')})})),
         "two output sequences for byte 'K'"},
        {"same byte, two actions", &two, Alt({Byte('a', {"A"}), Byte('a', {"B"})}),
         "two output sequences for byte 'a'"},
        {"undeclared action", &two, Alt({Byte('a', {"A"}), Byte('b', {"B"}), Byte('c', {"C"})}),
         "action 'C' is used but not declared"},
        {"unused action", &two, Byte('a', {"A"}), "action 'B' is declared but never fired"},
        {"too many output sequences", &many, Star(Alt(pairs)), "more than 256 distinct output sequences"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string message = ErrorOf(*c.grammar, c.program);
        EXPECT_NE(message.find(c.expected), std::string::npos) << message;
    }
}

TEST(GrammarEngine, RefusesDeadStates) {
    Automaton a = SmallGrammar().Build(SmallProgram());
    EXPECT_NO_THROW(a.CheckNoDeadStates());
    // Make the state after "x" loop on itself for every byte: it can no longer reach the end.
    const std::uint16_t afterX = a.next[a.startState * 256 + 'x'];
    for (unsigned b = 0; b < 256; ++b)
        a.next[afterX * 256 + b] = afterX;
    try {
        a.CheckNoDeadStates();
        FAIL() << "no error";
    } catch (const GrammarError& e) {
        EXPECT_NE(std::string(e.what()).find("dead states"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("x line"), std::string::npos) << e.what();
    }
}

} // namespace
