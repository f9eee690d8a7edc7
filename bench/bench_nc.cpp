// End-to-end speed of the NC interpreter on a generated program of more than a million moves, in
// UTF-8 and in UTF-16 LE, beside two references measured in the same run over the same file: reading
// it plainly, and stepping the bare grammar automaton over it without any actions.
#include "twNCFileInterpreter.h"
#include "twNCGrammarResource.h"

#include "misc/twBufferedBinaryIFStream.h"
#include "misc/twFileName.h"
#include "misc/twSyntaxChecker.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::size_t MoveCount = 1'200'000;

// The resident set now, in KiB: what the process holds at this moment, not its peak.
long ResidentKiB() {
    long pages = 0, resident = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// A milling program: a stock, two tools and rows of linear cuts, circular cuts and rapids.
std::string GenerateProgram(std::size_t& statements) {
    std::string text;
    text.reserve(MoveCount * 36 + 256);
    text += "# generated benchmark program\nSTOCKCUBE 0 0 0 500 500 50 ;\nTOOL 10 0 30 ;\nTOOL 6 3 20 ;\n";
    statements = 3;
    char line[96];
    for (std::size_t i = 0; i < MoveCount; ++i) {
        const double x = static_cast<double>(i % 5000) * 0.1;
        const double y = static_cast<double>(i / 5000) * 2.0;
        int n = 0;
        switch (i % 8) {
        case 0:
            n = std::snprintf(line, sizeof line, "RAPID X %.3f Y %.3f Z 55 ;\n", x, y);
            break;
        case 5:
            n = std::snprintf(line, sizeof line, "ARCCC X %.3f Y %.3f CX %.3f CY %.3f ;\n", x, y + 1.0, x,
                              y + 0.5);
            break;
        default:
            n = std::snprintf(line, sizeof line, "CUT X %.3f Y %.3f Z %.3f ;\n", x, y, 45.0 - (i % 7));
            break;
        }
        text.append(line, static_cast<std::size_t>(n));
        ++statements;
    }
    return text;
}

std::string ToUtf16LE(const std::string& ascii) {
    std::string out;
    out.reserve(ascii.size() * 2 + 2);
    out += "\xFF\xFE";
    for (char c : ascii) {
        out.push_back(c);
        out.push_back('\0');
    }
    return out;
}

void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

struct Figure {
    const char* name;
    double seconds;
    double megabytes;
    std::size_t statements;
};

void Print(const Figure& f, const Figure& plain, const Figure& automaton) {
    const double rate = f.megabytes / f.seconds;
    std::printf("%-34s %8.3f s %9.1f MB/s %12.0f statements/s   %6.3f x plain read  %6.3f x bare automaton\n",
                f.name, f.seconds, rate, static_cast<double>(f.statements) / f.seconds,
                plain.seconds / f.seconds, automaton.seconds / f.seconds);
}

template <class F>
double Time(F&& work) {
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

} // namespace

int main() {
    const fs::path directory = fs::temp_directory_path() / ("vornal-bench-nc-" + std::to_string(::getpid()));
    fs::create_directories(directory);
    const fs::path utf8Path = directory / "program-utf8.nc";
    const fs::path utf16Path = directory / "program-utf16le.nc";

    std::size_t statements = 0;
    {
        const std::string program = GenerateProgram(statements);
        WriteFile(utf8Path, program);
        WriteFile(utf16Path, ToUtf16LE(program));
    }
    const double utf8MB = static_cast<double>(fs::file_size(utf8Path)) / 1e6;
    const double utf16MB = static_cast<double>(fs::file_size(utf16Path)) / 1e6;
    std::printf("program: %zu statements, %.1f MB in UTF-8, %.1f MB in UTF-16 LE\n", statements, utf8MB,
                utf16MB);

    const std::string table(reinterpret_cast<const char*>(VerifierUtil::GetNCGrammarData()),
                            VerifierUtil::GetNCGrammarSize());

    // Reference 1: the bytes read plainly in large blocks.
    std::uint64_t checksum = 0;
    Figure plain{"plain read (UTF-8 file)", 0.0, utf8MB, statements};
    plain.seconds = Time([&] {
        std::unique_ptr<std::FILE, misc::FileCloser> file(std::fopen(utf8Path.c_str(), "rb"));
        std::vector<unsigned char> block(1 << 20);
        for (std::size_t n; (n = std::fread(block.data(), 1, block.size(), file.get())) > 0;)
            for (std::size_t i = 0; i < n; ++i)
                checksum += block[i];
    });

    // Reference 2: the grammar automaton stepped over the same bytes, no actions bound.
    Figure automaton{"bare automaton (UTF-8 file)", 0.0, utf8MB, statements};
    {
        std::istringstream source(table, std::ios::binary);
        misc::twAsciiFSM fsm(source, true);
        automaton.seconds = Time([&] {
            misc::twBufferedBinaryIFStream stream(misc::FromUtf8(utf8Path.string()));
            for (unsigned char b = 0; stream.GetByte(b);)
                checksum += fsm.ProcessCharacter(b);
        });
    }

    auto interpret = [&](const fs::path& path, const char* name, double megabytes, long& growthKiB,
                         std::size_t& records) {
        Figure figure{name, 0.0, megabytes, statements};
        VerifierUtil::twNCFileInterpreter nc(L"", L"");
        nc.inMemoryGrammarTable = VerifierUtil::GetNCGrammarData();
        nc.inMemoryGrammarTableLength = static_cast<std::int32_t>(VerifierUtil::GetNCGrammarSize());
        nc.Reset();
        const long before = ResidentKiB();
        figure.seconds = Time([&] { nc.Interpret(misc::FromUtf8(path.string()), -0.1f, 0.1f, false); });
        growthKiB = ResidentKiB() - before;
        records = nc.moveRecords.size();
        return figure;
    };

    long growth8 = 0, growth16 = 0;
    std::size_t records8 = 0, records16 = 0;
    const Figure utf8 = interpret(utf8Path, "interpreter, UTF-8", utf8MB, growth8, records8);
    long growthAgain = 0;
    std::size_t recordsAgain = 0;
    const Figure utf8Again =
        interpret(utf8Path, "interpreter, UTF-8, second run", utf8MB, growthAgain, recordsAgain);
    const Figure utf16 = interpret(utf16Path, "interpreter, UTF-16 LE", utf16MB, growth16, records16);

    Print(plain, plain, automaton);
    Print(automaton, plain, automaton);
    Print(utf8, plain, automaton);
    Print(utf8Again, plain, automaton);
    Print(utf16, plain, automaton);
    std::printf("UTF-16 LE end to end takes %.2f x the time of UTF-8\n", utf16.seconds / utf8.seconds);

    const double recordMB = static_cast<double>(records8 * sizeof(VerifierUtil::twNCMoveRecord)) / 1e6;
    std::printf("memory: %zu move records of %zu bytes = %.1f MB; resident set grew by %.1f MB (UTF-8 run)\n",
                records8, sizeof(VerifierUtil::twNCMoveRecord), recordMB,
                static_cast<double>(growth8) / 1024.0);
    std::printf("target: >= 100 MB/s for UTF-8 end to end: %s (%.1f MB/s)\n",
                utf8.megabytes / utf8.seconds >= 100.0 ? "met" : "NOT met", utf8.megabytes / utf8.seconds);
    std::printf("(checksum %llu, %zu records in UTF-16 run)\n", static_cast<unsigned long long>(checksum),
                records16);

    std::error_code ignored;
    fs::remove_all(directory, ignored);
    return records8 == MoveCount && records16 == MoveCount ? 0 : 1;
}
