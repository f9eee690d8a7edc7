// Faults found by fuzzing the interpreter: every refusal of a program reaches the caller as a
// misc::twException that names the file and the position.
#include "twNCFileInterpreter.h"
#include "twNCGrammarResource.h"

#include "misc/twException.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Each program holds a file name whose bytes are not valid UTF-8. The translator must refuse it
// with a syntax error whose description carries the expected text, the temporary file's path and
// the reported position.
TEST(NCFileInterpreterFaults, TranslatorErrorsNameTheFileAndPosition) {
    const struct {
        const char* name;
        std::string program;
        // This is the statement's line, counted from 0. In the second case the tool statement
        // stands on the second line, so the expected line is 1.
        std::uint64_t line;
        const char* text;
    } cases[] = {
        {"file name not UTF-8", "STOCKFILE \xFF\xFE.stl ;\n", 0, "file name is not valid UTF-8"},
        {"surrogate in a tool part name", "CUT ;\nGENERICTOOL CUTTINGFILE \xED\xA0\x80.stl ;", 1,
         "file name is not valid UTF-8"},
    };
    // The process id in the name keeps concurrent test processes from writing the same file. The
    // one file is rewritten for each case.
    const fs::path file = fs::temp_directory_path() / ("nc-faults-" + std::to_string(::getpid()) + ".nc");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The file is written in binary mode so the invalid bytes reach the file exactly as
        // written.
        std::ofstream(file, std::ios::binary)
            .write(c.program.data(), static_cast<std::streamsize>(c.program.size()));
        // Both paths are empty, and the table built into the library is set as the in-memory
        // grammar table.
        VerifierUtil::twNCFileInterpreter nc(L"", L"");
        nc.inMemoryGrammarTable = VerifierUtil::GetNCGrammarData();
        nc.inMemoryGrammarTableLength = static_cast<std::int32_t>(VerifierUtil::GetNCGrammarSize());
        try {
            nc.Interpret(misc::FromUtf8(file.string()), -0.1f, 0.1f, false);
            ADD_FAILURE() << "no error";
        } catch (const VerifierUtil::twNCFileInterpreter::SyntaxErrorException& e) {
            // The full description is searched, so the text may sit anywhere in it.
            const std::string message = misc::DescribeException(e);
            EXPECT_NE(message.find(c.text), std::string::npos) << message;
            EXPECT_NE(message.find(file.string()), std::string::npos) << message;
            EXPECT_EQ(e.GetLine(), c.line);
            // The description gives the position as line:column, with the same column the
            // exception reports.
            EXPECT_NE(message.find(std::to_string(c.line) + ":" + std::to_string(e.GetColumn())),
                      std::string::npos)
                << message;
        }
    }
    fs::remove(file);
}

} // namespace
