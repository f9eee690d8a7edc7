/*
 * Tests the table-driven byte automaton (twAsciiFSM), its form that runs registered functions per
 * output symbol, the syntax checker built on them, and byte-order-mark detection. Each test builds
 * its automaton from a table stream produced by the parsertest helpers. HookLog records each hook
 * call in order. Direct records what its actions see, so that per-byte virtual stepping can be
 * compared with the templated direct steps ProcessCharacterOf and ProcessAllOf. CoutCapture
 * catches what the default error report prints.
 */
#include "misc/twException.h"
#include "misc/twSyntaxChecker.h"
#include "twParserTestTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace misc;
using namespace parsertest;

namespace {

// Logs every hook call in order.
class HookLog : public twSyntaxChecker {
public:
    // Takes an rvalue so the temporary from Sample() binds; the base reads the whole table while
    // it is being constructed, since a truncated stream already throws there.
    explicit HookLog(std::istream&& table, const twstring& names = L"") : twSyntaxChecker(table, names) {}
    std::vector<std::string> log;

protected:
    // Forwards to the base so that its own per-byte handling still runs after the byte is logged.
    void OnInputSymbol(unsigned char input) override {
        log.push_back(std::string("in ") + static_cast<char>(input));
        twSyntaxChecker::OnInputSymbol(input);
    }
    // Output names carry their braces, as the expected entries such as "out {Push}" show; at()
    // throws for a symbol that has no name.
    void OnOutputSymbol(unsigned char symbol) override {
        log.push_back("out " + GetOutputNames().at(symbol));
    }
    void OnTransition(unsigned short from, unsigned char input, unsigned short to) override {
        log.push_back("move " + std::to_string(from) + " " + static_cast<char>(input) + " " +
                      std::to_string(to));
        twSyntaxChecker::OnTransition(from, input, to);
    }
    // Does not call the base, whose report (see the DefaultReport test) would print to standard
    // output; the position logged is the one the checker holds at the moment of the error.
    void OnSyntaxError(unsigned short, unsigned char, unsigned short) override {
        log.push_back("error at " + std::to_string(GetLine()) + ":" + std::to_string(GetColumn()));
    }
};

// A fresh stream on each call, because every automaton reads its table from the stream it is
// given.
std::istringstream Sample() {
    return std::istringstream(SampleTable().Bytes());
}

// Captures standard output while it lives.
class CoutCapture {
public:
    // buffer_ is declared before old_, so it already exists when its buffer is swapped into
    // std::cout; the destructor puts the saved buffer back.
    CoutCapture() : old_(std::cout.rdbuf(buffer_.rdbuf())) {}
    ~CoutCapture() { std::cout.rdbuf(old_); }
    std::string Text() const { return buffer_.str(); }

private:
    std::ostringstream buffer_;
    std::streambuf* old_;
};

// In the sample table, state 0 is the start, 1 follows 'a' and 2 is the error state.
TEST(AsciiFSM, StartsInTheStartStateAndStepsThroughUniformRowsAndBlocks) {
    HookLog fsm(Sample());
    EXPECT_EQ(fsm.GetCurrentState(), 0);
    EXPECT_EQ(fsm.GetPreviousState(), 2); // the error state before the first byte
    EXPECT_EQ(fsm.GetCurrentSymbol(), 0);
    // 'a' lies in a group with a block, 'b' in state 0 too; '!' in a uniform group.
    EXPECT_EQ(fsm.ProcessCharacter('a'), 1);
    EXPECT_EQ(fsm.ProcessCharacter('b'), 0);
    // 'x' keeps state 0 and carries output id 1, which the function tests show firing Push alone.
    EXPECT_EQ(fsm.ProcessCharacter('x'), 0);
    EXPECT_EQ(fsm.GetCurrentOutputId(), 1u);
    // '!' leads into the error state, and the state it came from is kept as the previous one.
    EXPECT_EQ(fsm.ProcessCharacter('!'), 2);
    EXPECT_EQ(fsm.GetCurrentSymbol(), '!');
    EXPECT_EQ(fsm.GetPreviousState(), 0);
    // The error state only leads back to itself.
    EXPECT_EQ(fsm.ProcessCharacter('a'), 2);
}

// For 'a' no output fires; for 'b' the input hook comes first, then Push and Done in table order,
// and the transition hook comes last.
TEST(AsciiFSM, HooksRunInputThenOutputsInOrderThenTransition) {
    HookLog fsm(Sample());
    fsm.ProcessCharacter('a');
    fsm.ProcessCharacter('b');
    EXPECT_EQ(fsm.log, (std::vector<std::string>{"in a", "move 0 a 1", "in b", "out {Push}", "out {Done}",
                                                 "move 1 b 0"}));
}

// A missing table file does not throw on construction; the automaton is empty and the first step
// throws.
TEST(AsciiFSM, EmptyTableFailsCleanlyOnTheFirstStep) {
    twAsciiFSM fsm(L"/nonexistent/parserSpec.bin", true);
    EXPECT_TRUE(fsm.IsEmpty());
    EXPECT_THROW(fsm.ProcessCharacter('a'), twException);
    twSyntaxChecker checker(L"/nonexistent/parserSpec.bin", L"");
    EXPECT_THROW(checker.ProcessCharacter('a'), twException);
}

TEST(AsciiFSM, ReadsTheIndexedLayout) {
    std::istringstream table(SampleIndexedTable());
    twAsciiFSM fsm(table, false);
    EXPECT_EQ(fsm.ProcessCharacter('a'), 1);
    EXPECT_EQ(fsm.GetStateName(1), "after a");
}

// Cutting the table to 23 bytes makes reading fail inside the constructor; the expected text is
// matched as a substring of the description.
TEST(AsciiFSM, MalformedTableStreamThrowsNamingMemory) {
    std::istringstream table(SampleTable().Bytes().substr(0, 23));
    try {
        twSyntaxChecker checker(table, L"");
        FAIL() << "no exception";
    } catch (const twException& e) {
        EXPECT_NE(DescribeException(e).find("'memory' at byte 21"), std::string::npos)
            << DescribeException(e);
    }
}

// ---- Functions -------------------------------------------------------------------------------

struct Counting : twSyntaxChecker {
    explicit Counting(std::istream&& table) : twSyntaxChecker(table, L"") {}
    std::string calls;
};

// Trace of "xyab": 'x' and 'y' each fire Push with their own symbol, 'a' fires nothing, and 'b'
// fires Push and then Done, giving "xyb.".
TEST(FunctionalAsciiFSM, RegisteredFunctionsRunPerOutputSymbol) {
    Counting fsm(Sample());
    EXPECT_TRUE(fsm.RegisterFunction("Push", [](twFunctionalAsciiFSM& f) {
        static_cast<Counting&>(f).calls += static_cast<char>(f.GetCurrentSymbol());
    }));
    EXPECT_TRUE(fsm.RegisterFunction(
        "Done", [](twFunctionalAsciiFSM& f) { static_cast<Counting&>(f).calls += '.'; }));
    for (char c : std::string("xyab"))
        fsm.ProcessCharacter(static_cast<unsigned char>(c));
    EXPECT_EQ(fsm.calls, "xyb.");
}

// Automata copied from one another share the run-time tables (a parser per file must not copy them),
// step on their own, and keep working when the one they were copied from is gone.
TEST(FunctionalAsciiFSM, CopiesShareTheTablesAndOutliveTheOriginal) {
    // The 'x' fed before the copy leaves "x" in calls; the copy takes over that string and the
    // registered functions, so after the original is destroyed it still ends with "xyb.".
    auto original = std::make_unique<Counting>(Sample());
    ASSERT_TRUE(original->RegisterFunction("Push", [](twFunctionalAsciiFSM& f) {
        static_cast<Counting&>(f).calls += static_cast<char>(f.GetCurrentSymbol());
    }));
    ASSERT_TRUE(original->RegisterFunction(
        "Done", [](twFunctionalAsciiFSM& f) { static_cast<Counting&>(f).calls += '.'; }));
    original->ProcessCharacter('x');
    Counting copy(*original);
    // Equal data pointers show that the rows and blocks are shared, not duplicated.
    EXPECT_EQ(copy.GetRows().data(), original->GetRows().data());
    EXPECT_EQ(copy.GetBlocks().data(), original->GetBlocks().data());
    original.reset();
    for (char c : std::string("yab"))
        copy.ProcessCharacter(static_cast<unsigned char>(c));
    EXPECT_EQ(copy.calls, "xyb.");
}

TEST(FunctionalAsciiFSM, UnknownNameIsRefusedAndMissingFunctionThrows) {
    Counting fsm(Sample());
    // Only names found in the table are accepted, and they are given without braces.
    EXPECT_FALSE(fsm.RegisterFunction("Nothing", [](twFunctionalAsciiFSM&) {}));
    EXPECT_FALSE(fsm.RegisterFunction("{Push}", [](twFunctionalAsciiFSM&) {})); // braces are added, not given
    EXPECT_TRUE(fsm.RegisterFunction("Push", [](twFunctionalAsciiFSM&) {}));
    fsm.ProcessCharacter('a');
    try {
        // 'b' fires Push and then Done; Push is registered, but Done is not, so the step throws
        // with code 0.
        fsm.ProcessCharacter('b');
        FAIL() << "no exception";
    } catch (const twException& e) {
        EXPECT_EQ(e.GetErrorCode(), 0);
        EXPECT_EQ(DescribeException(e), "Function {Done} is not defined");
    }
    // The step had already moved on.
    EXPECT_EQ(fsm.GetCurrentState(), 0);
}

// ---- Syntax checker --------------------------------------------------------------------------

TEST(SyntaxChecker, TracksLinesAndColumns) {
    // Every byte but the listed ones is an error; use a table that accepts everything in state 0.
    CompactTable all = SampleTable();
    // One class holds all 256 byte values and the single transition keeps state 0, so no byte is
    // an error.
    all.classes = {std::string()};
    for (unsigned b = 0; b < 256; ++b)
        all.classes[0] += static_cast<char>(b);
    all.transitions = {{0, 256, 0}};
    HookLog fsm(std::istringstream(all.Bytes()));
    // Lines and columns count from 0: after "ef" on the third line the position is 2:2, and the
    // line before is "cd".
    for (char c : std::string("ab\r\ncd\nef"))
        fsm.ProcessCharacter(static_cast<unsigned char>(c));
    EXPECT_EQ(fsm.GetLine(), 2u);
    EXPECT_EQ(fsm.GetColumn(), 2u);
    EXPECT_EQ(fsm.GetCurrentLine(), "ef");
    EXPECT_EQ(fsm.GetPreviousLine(), "cd");
    // A copy tracks its own lines.
    HookLog copy = fsm;
    copy.ProcessCharacter('g');
    fsm.ProcessCharacter('\n');
    EXPECT_EQ(copy.GetCurrentLine(), "efg");
    EXPECT_EQ(copy.GetPreviousLine(), "cd");
    EXPECT_EQ(fsm.GetPreviousLine(), "ef");
    // A line feed starts an empty current line at column 0 and makes the finished line the
    // previous one.
    EXPECT_EQ(fsm.GetCurrentLine(), "");
    EXPECT_EQ(fsm.GetColumn(), 0u);
}

// "ab!" errs on '!' at column 3, so the column already counts the offending byte; "ab\n" reports
// 1:0 because the line feed has already moved the position; "ab" ends with a move and no error.
TEST(SyntaxChecker, ErrorPositionPointsAtTheOffendingByte) {
    const struct {
        const char* input;
        const char* expected;
    } cases[] = {
        {"ab!", "error at 0:3"},
        {"ab\n", "error at 1:0"}, // a line feed as the offending byte: column 0, empty line
        {"ab", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        HookLog fsm(Sample());
        for (const char* p = c.input; *p; ++p)
            fsm.ProcessCharacter(static_cast<unsigned char>(*p));
        const std::string last = fsm.log.back();
        if (*c.expected)
            EXPECT_EQ(last, c.expected);
        else
            EXPECT_EQ(last.rfind("move", 0), 0u) << last;
    }
}

// A table whose only state takes every byte.
std::string AcceptAllTable() {
    // With no outputs, no byte fires a function, so none needs to be registered.
    CompactTable all = SampleTable();
    all.classes = {std::string()};
    for (unsigned b = 0; b < 256; ++b)
        all.classes[0] += static_cast<char>(b);
    all.transitions = {{0, 256, 0}};
    all.outputs = {};
    return all.Bytes();
}

// Bytes from a string, the way the parsers pull them from a stream; throws after failAfter bytes.
struct ByteSource {
    std::string bytes;
    std::size_t failAfter = std::string::npos;
    std::size_t next = 0;
    // Throws once next reaches failAfter, before that byte is delivered; the default npos is never
    // reached, and false marks the end of the bytes.
    bool GetByte(unsigned char& byte) {
        if (next == failAfter)
            throw twException(0, L"source failed");
        if (next == bytes.size())
            return false;
        byte = static_cast<unsigned char>(bytes[next++]);
        return true;
    }
};

// A parser that overrides no per-byte hook, so it may use the direct steps; its actions and reports
// log what they see of the automaton, and an action can be made to throw at a given byte.
struct Direct : twSyntaxChecker {
    // The results are ignored because AcceptAllTable has no output names, so registering can fail
    // there.
    explicit Direct(std::istream&& table) : twSyntaxChecker(table, L"") {
        RegisterFunction("Push", &Log<'P'>);
        RegisterFunction("Done", &Log<'D'>);
    }
    template <char Name>
    static void Log(twFunctionalAsciiFSM& f) {
        auto& self = static_cast<Direct&>(f);
        self.log += State(self, Name);
        // Actions are counted from 1; the default of -1 is never reached, so nothing throws.
        if (++self.actions == self.throwAtAction)
            throw twException(0, L"action failed");
    }
    // A snapshot of the registers: previous and current state, line:column, current symbol, output
    // id, and the previous and current line.
    static std::string State(const Direct& d, char what) {
        return std::string(1, what) + std::to_string(d.GetPreviousState()) + ">" +
               std::to_string(d.GetCurrentState()) + "@" + std::to_string(d.GetLine()) + ":" +
               std::to_string(d.GetColumn()) + "'" + static_cast<char>(d.GetCurrentSymbol()) + "'" +
               std::to_string(d.GetCurrentOutputId()) + "[" + d.GetPreviousLine() + "|" + d.GetCurrentLine() +
               "] ";
    }
    void OnSyntaxError(unsigned short, unsigned char, unsigned short) override { log += State(*this, 'E'); }

    std::string log;
    int actions = 0;
    int throwAtAction = -1;
};

// Everything observable after feeding: the log, the position and the automaton's registers.
std::string Observed(const Direct& d) {
    return d.log + "| " + Direct::State(d, 'S');
}

// The direct steps behave exactly like ProcessCharacter through the virtual hooks: the same actions
// at the same positions, the same reports, lines and registers, also after a failure inside an
// action or in the byte source.
TEST(SyntaxChecker, DirectStepsMatchTheVirtualStep) {
    const struct {
        const char* name;
        std::string input;
        int throwAtAction;
        std::size_t sourceFailsAfter;
    } cases[] = {
        {"actions", "xyab\nabzz", -1, std::string::npos},
        {"syntax errors and stepping on", "ab!\nq\na", -1, std::string::npos},
        {"line feed as the offending byte", "ab\n", -1, std::string::npos},
        {"nothing", "", -1, std::string::npos},
        {"an action throws", "xyxab", 3, std::string::npos},
        {"ends on a byte that fires nothing", "xyabxa", -1, std::string::npos},
        {"the source throws after a byte that fires nothing", "xyabab", -1, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Three identical parsers: one stepped through the virtual hooks, one through the direct
        // step, and one fed through the whole-stream loop.
        Direct virtualStep(Sample()), directStep(Sample()), whole(Sample());
        for (Direct* d : {&virtualStep, &directStep, &whole})
            d->throwAtAction = c.throwAtAction;
        // Only bytes before a source failure are fed one at a time, to match what ProcessAllOf
        // reads before GetByte throws.
        const std::size_t fed = std::min(c.sourceFailsAfter, c.input.size());
        for (std::size_t i = 0; i < fed; ++i) {
            const auto b = static_cast<unsigned char>(c.input[i]);
            int viaVirtual = -1, viaDirect = -1; // the new state, -1 for a failure
            try {
                viaVirtual = virtualStep.ProcessCharacter(b);
            } catch (const twException&) {
            }
            try {
                viaDirect = directStep.ProcessCharacterOf<Direct>(b);
            } catch (const twException&) {
            }
            EXPECT_EQ(viaDirect, viaVirtual);
            // The whole loop stops at its first failure, so the per-byte feeding stops there too.
            if (viaVirtual < 0)
                break;
        }
        ByteSource source{c.input, c.sourceFailsAfter};
        // In "an action throws", the third Push fires on the second 'x' of "xyxab"; in the source
        // case, GetByte throws when it reaches the sixth byte of "xyabab".
        const bool expectThrow = c.throwAtAction > 0 || c.sourceFailsAfter != std::string::npos;
        try {
            whole.ProcessAllOf<Direct>(source);
            EXPECT_FALSE(expectThrow);
        } catch (const twException&) {
            EXPECT_TRUE(expectThrow);
        }
        EXPECT_EQ(Observed(directStep), Observed(virtualStep));
        EXPECT_EQ(Observed(whole), Observed(virtualStep));
    }
}

// A line of any length costs a fixed window: its last bytes are kept behind a marker, the column
// still counts every byte, and the direct loop keeps the same text.
TEST(SyntaxChecker, LongLinesKeepTheirLastBytesBehindACutMarker) {
    constexpr std::size_t window = twSyntaxChecker::LineWindow;
    const std::string marker(twSyntaxChecker::CutMarker);
    // Letters stepped by 7 modulo 26, so the kept tail really differs from the head of the line;
    // the salt makes the previous and current lines differ.
    const auto line = [](std::size_t length, char salt) {
        std::string text(length, ' ');
        for (std::size_t i = 0; i < length; ++i)
            text[i] = static_cast<char>('a' + (i * 7 + static_cast<std::size_t>(salt)) % 26);
        return text;
    };
    // What the checker should hold: the text itself up to the window size, otherwise the marker
    // followed by its last window bytes.
    const auto shown = [&](const std::string& text) {
        return text.size() <= window ? text : marker + text.substr(text.size() - window);
    };
    // The lengths cover the edges around the window (one below, equal, one above), empty and very
    // long lines.
    for (const std::size_t length : {std::size_t{0}, std::size_t{1}, window - 1, window, window + 1,
                                     2 * window + 3, std::size_t{100000}}) {
        SCOPED_TRACE(length);
        const std::string previous = line(length, 'p');
        const std::string current = line(length + 5, 'c');
        const std::string input = "first\n" + previous + "\n" + current;
        // Braces instead of parentheses, which would make this declare a function.
        Direct perByte{std::istringstream(AcceptAllTable())};
        for (char b : input)
            perByte.ProcessCharacter(static_cast<unsigned char>(b));
        Direct whole{std::istringstream(AcceptAllTable())};
        ByteSource source{input};
        whole.ProcessAllOf<Direct>(source);
        for (const Direct* d : {&perByte, &whole}) {
            EXPECT_EQ(d->GetLine(), 2u);
            // The column counts every byte of the line, including those dropped from the kept
            // text.
            EXPECT_EQ(d->GetColumn(), current.size());
            EXPECT_EQ(d->GetPreviousLine(), shown(previous));
            EXPECT_EQ(d->GetCurrentLine(), shown(current));
        }
    }
}

TEST(SyntaxChecker, DirectLoopOverAnEmptyTable) {
    twSyntaxChecker checker(L"/nonexistent/parserSpec.bin", L"");
    ByteSource nothing{""};
    // An empty source takes no step, so even an empty table does not throw; a single byte does.
    EXPECT_NO_THROW(checker.ProcessAllOf<twSyntaxChecker>(nothing));
    ByteSource one{"a"};
    EXPECT_THROW(checker.ProcessAllOf<twSyntaxChecker>(one), twException);
    EXPECT_THROW(checker.ProcessCharacterOf<twSyntaxChecker>('a'), twException);
}

struct DefaultReport : twSyntaxChecker {
    DefaultReport(std::istream&& table, const twstring& names) : twSyntaxChecker(table, names) {
        // Both functions are registered, so the only printing during the steps is the default
        // error report.
        RegisterFunction("Push", [](twFunctionalAsciiFSM&) {});
        RegisterFunction("Done", [](twFunctionalAsciiFSM&) {});
    }
};

TEST(SyntaxChecker, DefaultReportNamesStatesAndBytesWithoutReadingOutsideTheLists) {
    // Names for states 0 and 1 only, so state 2 has none.
    TempFile shortNames("short-names.bin", NamesFile({"start", "after a"}));
    TempFile badNames("bad-names.bin", "not a names file");
    const struct {
        const char* name;
        twstring path;
        const char* namesLine;
    } cases[] = {
        // The error state 2 has no name in a file of two names: its number stands in.
        {"short names file", shortNames.WidePath(), "after a -> byte 10 -> state 2\n"},
        {"no names file", L"/nonexistent/names.bin", "state 1 -> byte 10 -> state 2\n"},
        {"malformed names file", badNames.WidePath(), "state 1 -> byte 10 -> state 2\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DefaultReport fsm(Sample(), c.path);
        CoutCapture capture;
        // 'x' keeps state 0, 'a' leads to 1, and the line feed (byte 10) from state 1 is the
        // error, reported at 1:0 with "xa" as the previous line.
        for (char ch : std::string("xa\n"))
            fsm.ProcessCharacter(static_cast<unsigned char>(ch));
        const std::string expected = std::string("\tUnexpected symbol at: 1:0\n") + " Previous line: 'xa'\n" +
                                     " Current line: \"\"\n" + c.namesLine;
        EXPECT_EQ(capture.Text(), expected);
    }
}

// ---- Byte-order mark -------------------------------------------------------------------------

TEST(DetectByteOrderMark, RecognisesMarksAndZeroPatterns) {
    using E = twByteOrderMark;
    // Each case gives four leading bytes and the expected encoding, whether a mark is present, and
    // its length; without a mark, the zero bytes alone decide the encoding and the length is 0.
    const struct {
        unsigned char b[4];
        std::uint32_t encoding;
        bool present;
        std::uint32_t length;
    } cases[] = {
        {{0xEF, 0xBB, 0xBF, 0x41}, E::Utf8, true, 3},     {{0xFF, 0xFE, 0x41, 0x00}, E::Utf16LE, true, 2},
        {{0xFE, 0xFF, 0x00, 0x41}, E::Utf16BE, true, 2},  {{0xFF, 0xFE, 0x00, 0x00}, E::Utf32LE, true, 4},
        {{0x00, 0x00, 0xFE, 0xFF}, E::Utf32BE, true, 4},  {{0x41, 0x00, 0x42, 0x00}, E::Utf16LE, false, 0},
        {{0x00, 0x41, 0x00, 0x42}, E::Utf16BE, false, 0}, {{0x41, 0x00, 0x00, 0x00}, E::Utf32LE, false, 0},
        {{0x00, 0x00, 0x00, 0x41}, E::Utf32BE, false, 0}, {{0x41, 0x42, 0x43, 0x44}, E::Utf8, false, 0},
        {{0x00, 0x00, 0x00, 0x00}, E::Utf8, false, 0},    {{0xEF, 0xBB, 0x41, 0x42}, E::Utf8, false, 0},
    };
    for (const auto& c : cases) {
        const twByteOrderMark m = DetectByteOrderMark(c.b[0], c.b[1], c.b[2], c.b[3]);
        SCOPED_TRACE(std::to_string(c.b[0]) + " " + std::to_string(c.b[1]) + " " + std::to_string(c.b[2]) +
                     " " + std::to_string(c.b[3]));
        EXPECT_EQ(m.encoding, c.encoding);
        EXPECT_EQ(m.present, c.present);
        EXPECT_EQ(m.length, c.length);
    }
}

} // namespace
