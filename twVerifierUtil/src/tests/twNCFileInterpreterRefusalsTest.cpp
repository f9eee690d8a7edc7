// Hostile inputs the interpreter must refuse with a message naming the file and the place: paths that
// name no regular file, meshes without a triangle, values that are not finite, words beyond the path
// limit. None of them may hang, and none may leave a pose that is not finite in a move record.
#include "misc/testing/twSpecialFiles.h"
#include "twNCFileInterpreter.h"
#include "twNCGrammarResource.h"

#include "misc/twException.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using VerifierUtil::twNCFileInterpreter;

class Interpreter : public twNCFileInterpreter {
public:
    explicit Interpreter(const misc::twstring& table = L"", const misc::twstring& names = L"/nonexistent")
        : twNCFileInterpreter(table, names) {
        if (table.empty()) {
            inMemoryGrammarTable = VerifierUtil::GetNCGrammarData();
            inMemoryGrammarTableLength = static_cast<std::int32_t>(VerifierUtil::GetNCGrammarSize());
        }
    }
};

std::string Describe(const misc::twException& e) {
    return misc::DescribeException(e);
}

TEST(NCFileInterpreterRefusals, PathsThatNameNoRegularFile) {
    twtest::twSpecialFiles special;
    for (const auto& entry : special.Entries()) {
        SCOPED_TRACE(entry.label);
        const std::string named = misc::ToUtf8(entry.path);
        const std::string refusal = named + "': it is " + entry.kind + ", not a regular file";
        // Each with the error it gives for a file it cannot find, which names the path; what the path
        // names follows in the chain.
        const auto expectRefused = [&](const char* what, const std::string& message, auto&& run) {
            SCOPED_TRACE(what);
            try {
                run();
                ADD_FAILURE() << "accepted";
            } catch (const misc::twException& e) {
                EXPECT_NE(misc::ToUtf8(e.GetErrorMessage()).find(message), std::string::npos) << Describe(e);
                EXPECT_NE(Describe(e).find(refusal), std::string::npos) << Describe(e);
            }
        };
        expectRefused("the NC file", "NC file '" + named + "' does not exist or is inaccessible",
                      [&] { Interpreter().Interpret(entry.path, -0.1f, 0.1f, false); });
        const misc::twstring program = special.Write("program.nc", "CUT X 1 ;\n");
        expectRefused("the grammar table", "NC parser specification file has not been found: " + named,
                      [&] { Interpreter(entry.path).Interpret(program, -0.1f, 0.1f, false); });
        const std::string notFound = "File not found ! [" + named + ": it is " + entry.kind + "]";
        const std::pair<const char*, std::string> statements[] = {
            {"STOCKFILE", "Stock file '" + named + "' is " + entry.kind +
                              ", not a regular file (statement at line 0 of NC"},
            {"TARGETFILE", "Target file '" + named + "' is " + entry.kind +
                               ", not a regular file (statement at line 0 of NC"},
            {"COLLISIONFILE", notFound},
            {"ADDCOLLISIONMESH", notFound},
            {"GENERICTOOL CUTTINGFILE", notFound},
            {"LATHETOOL GENERIC HOLDERFILE", notFound},
        };
        for (const auto& [statement, message] : statements) {
            const misc::twstring mesh =
                special.Write("mesh.nc", std::string(statement) + " '" + named + "' ;\n");
            expectRefused(statement, message, [&] { Interpreter().Interpret(mesh, -0.1f, 0.1f, false); });
        }

        // The names file is only read to decorate a syntax error: the error still comes, without names.
        Interpreter decorated(L"", entry.path);
        try {
            decorated.Interpret(special.Write("bad.nc", "CUT X 1;\n"), -0.1f, 0.1f, false);
            ADD_FAILURE() << "no syntax error";
        } catch (const twNCFileInterpreter::SyntaxErrorException& e) {
            EXPECT_EQ(Describe(e).find("Debug information"), std::string::npos) << Describe(e);
        }
    }
}

// An empty file, or one whose size reads as 0 though it has contents, gives a mesh without a triangle:
// as stock or target it is refused with the file and the statement's line.
TEST(NCFileInterpreterRefusals, StockAndTargetMeshesWithoutATriangle) {
    twtest::twSpecialFiles special;
    const misc::twstring empty = special.Write("empty.stl", "");
    const struct {
        std::string statement;
        std::string file;
        const char* role;
    } cases[] = {
        {"STOCKFILE empty.stl", misc::ToUtf8(empty), "Stock"},
        {"TARGETFILE empty.stl 0.1", misc::ToUtf8(empty), "Target"},
        {"STOCKFILE /proc/self/status", "/proc/self/status", "Stock"},
        {"TARGETFILE\n/proc/self/status", "/proc/self/status", "Target"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statement);
        Interpreter nc;
        const misc::twstring program =
            special.Write("p.nc", "CUT X 1 ;\nTOOL 6 0 20 ;\n" + c.statement + " ;\n");
        try {
            nc.Interpret(program, -0.1f, 0.1f, false);
            ADD_FAILURE() << "accepted";
        } catch (const twNCFileInterpreter::SemanticErrorException& e) {
            EXPECT_EQ(misc::ToUtf8(e.GetErrorMessage()), std::string(c.role) + " file '" + c.file +
                                                             "' holds no triangle (statement at line 2 of "
                                                             "NC file '" +
                                                             misc::ToUtf8(program) + "')");
        }
        EXPECT_TRUE(nc.targets.empty());
    }
}

// Values that are not finite after conversion are refused at the word, like a syntax error; an arc
// whose end is not finite at its statement. Either way no such pose reaches a move record.
TEST(NCFileInterpreterRefusals, ValuesThatAreNotFinite) {
    twtest::twSpecialFiles special;
    const struct {
        const char* name;
        std::string program;
        std::uint64_t line;
        std::uint64_t column; // of the word; 0 for a statement refused as a whole
        const char* text;
    } cases[] = {
        {"overflowing coordinate", "CUT X 1 ;\nCUT X 1e39 ;\n", 1, 7, "'1e39' is beyond the range"},
        {"overflowing double", "CUT X 1 ;\n\nLATHETOOL DRILL 1 2 -1e400 X 0 Y 0 Z 1 ;\n", 2, 21,
         "'-1e400' is beyond the range of double"},
        {"name beyond the path limit", "CUT X 1 ;\nSTOCKFILE " + std::string(100000, 'a') + " ;\n", 1, 11,
         "longer than 4095 bytes"},
        {"arc overflowing its height", "CUT X 10 Z 3e38 ;\nARCCUT HCHANGE 3e38 SWEEP 90 ;\n", 1, 0,
         "Arc sweep cut ends at a position that is not finite (statement at line 1 of NC file"},
        {"arc normal too short to divide by", "CUT X 10 ;\nARCCUT NX 1e-45 NY 0 NZ 0 SWEEP 90 ;\n", 1, 0,
         "not finite (statement at line 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Interpreter nc;
        const misc::twstring program = special.Write("p.nc", c.program);
        try {
            nc.Interpret(program, -0.1f, 0.1f, false);
            ADD_FAILURE() << "accepted";
        } catch (const twNCFileInterpreter::SyntaxErrorException& e) {
            EXPECT_NE(c.column, 0u) << Describe(e);
            EXPECT_EQ(e.GetLine(), c.line);
            EXPECT_EQ(e.GetColumn(), c.column);
            EXPECT_NE(Describe(e).find(c.text), std::string::npos) << Describe(e);
            EXPECT_NE(Describe(e).find("in NC file '" + misc::ToUtf8(program) + "' at " +
                                       std::to_string(c.line) + ":" + std::to_string(c.column)),
                      std::string::npos)
                << Describe(e);
            EXPECT_LT(Describe(e).size(), 400u) << "a long word is cut in the message";
        } catch (const twNCFileInterpreter::SemanticErrorException& e) {
            EXPECT_EQ(c.column, 0u) << Describe(e);
            EXPECT_NE(Describe(e).find(c.text), std::string::npos) << Describe(e);
        }
        ASSERT_EQ(nc.moveRecords.size(), 1u);
        const auto& p = nc.moveRecords[0].toolTipPosition;
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    }
}

} // namespace
