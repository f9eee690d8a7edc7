// End-to-end speed and memory of the NC interpreter on a generated program of more than a million
// moves, in UTF-8 and in UTF-16 LE, beside references measured in the same run over the same file:
// reading it plainly, and walking the bare grammar automaton over it (the run-time table stepped
// byte by byte, no hooks, no actions, no line tracking: the floor of any parser on that table).
//
// The first interpretation in a process pays for fresh memory, so it is measured in child processes
// of its own; every figure is the best of a few repetitions, since the machine may be shared.
#include "twNCFileInterpreter.h"
#include "twNCGrammarResource.h"

#include "misc/twBufferedBinaryIFStream.h"
#include "misc/twFileName.h"
#include "misc/twSyntaxChecker.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::size_t MoveCount = 1'200'000;
constexpr int Repetitions = 5;

// The targets this benchmark shows.
constexpr double TargetMBPerSecond = 100.0;
constexpr double TargetShareOfAutomaton = 0.5;
constexpr std::size_t TargetRecordBytes = 96;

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

template <class F>
double Time(F&& work) {
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

template <class F>
double Best(F&& work) {
    double best = 1e300;
    for (int i = 0; i < Repetitions; ++i)
        best = std::min(best, Time(work));
    return best;
}

struct Figure {
    const char* name;
    double seconds;
    double megabytes;
    std::size_t statements;
};

void Print(const Figure& f, const Figure& plain, const Figure& automaton) {
    std::printf("%-36s %7.3f s %8.1f MB/s %10.0f statements/s  %6.3f x plain read  %6.3f x bare automaton\n",
                f.name, f.seconds, f.megabytes / f.seconds, static_cast<double>(f.statements) / f.seconds,
                plain.seconds / f.seconds, automaton.seconds / f.seconds);
}

struct Interpretation {
    double seconds = 0.0;
    long growthKiB = 0;
    std::size_t records = 0;
};

// One interpretation of the file by a new interpreter, with the embedded grammar table.
Interpretation Interpret(const fs::path& path) {
    Interpretation result;
    VerifierUtil::twNCFileInterpreter nc(L"", L"");
    nc.inMemoryGrammarTable = VerifierUtil::GetNCGrammarData();
    nc.inMemoryGrammarTableLength = static_cast<std::int32_t>(VerifierUtil::GetNCGrammarSize());
    nc.Reset();
    const long before = ResidentKiB();
    result.seconds = Time([&] { nc.Interpret(misc::FromUtf8(path.string()), -0.1f, 0.1f, false); });
    result.growthKiB = ResidentKiB() - before;
    result.records = nc.moveRecords.size();
    return result;
}

// The first interpretation in a fresh process: a child runs it and reports through a pipe.
Interpretation InterpretInNewProcess(const fs::path& path) {
    int channel[2];
    Interpretation result;
    if (::pipe(channel) != 0)
        return result;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        Interpretation run;
        try {
            run = Interpret(path);
        } catch (...) {
        }
        const ssize_t written = ::write(channel[1], &run, sizeof run);
        ::_exit(written == sizeof run ? 0 : 1);
    }
    ::close(channel[1]);
    if (child > 0) {
        if (::read(channel[0], &result, sizeof result) != sizeof result)
            result = Interpretation();
        int status = 0;
        ::waitpid(child, &status, 0);
    }
    ::close(channel[0]);
    return result;
}

const char* Verdict(bool met) {
    return met ? "met" : "NOT met";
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
    std::printf("program: %zu statements, %.1f MB in UTF-8, %.1f MB in UTF-16 LE; best of %d runs each\n",
                statements, utf8MB, utf16MB, Repetitions);

    // Reference 1: the bytes read plainly in large blocks.
    std::uint64_t checksum = 0;
    Figure plain{"plain read (UTF-8 file)", 0.0, utf8MB, statements};
    plain.seconds = Best([&] {
        std::unique_ptr<std::FILE, misc::FileCloser> file(std::fopen(utf8Path.c_str(), "rb"));
        std::vector<unsigned char> block(1 << 20);
        for (std::size_t n; (n = std::fread(block.data(), 1, block.size(), file.get())) > 0;)
            for (std::size_t i = 0; i < n; ++i)
                checksum += block[i];
    });

    // Reference 2: the bare automaton, walked through the buffered stream as the interpreter reads.
    const std::string table(reinterpret_cast<const char*>(VerifierUtil::GetNCGrammarData()),
                            VerifierUtil::GetNCGrammarSize());
    std::istringstream source(table, std::ios::binary);
    misc::twAsciiFSM fsm(source, true);
    Figure automaton{"bare automaton (UTF-8 file)", 0.0, utf8MB, statements};
    automaton.seconds = Best([&] {
        const auto& rows = fsm.GetRows();
        const auto& blocks = fsm.GetBlocks();
        misc::twBufferedBinaryIFStream stream(misc::FromUtf8(utf8Path.string()));
        std::uint32_t state = fsm.GetStartState();
        for (unsigned char b = 0; stream.GetByte(b);) {
            const auto& row = rows[state * 16 + (b >> 4)];
            const auto cell = row.block == misc::twAsciiFSM::UniformRow
                                  ? misc::twAsciiFSM::Cell{row.nextState, row.outputId}
                                  : blocks[std::size_t{row.block} * 16 + (b & 15)];
            state = cell.nextState;
            checksum += cell.outputId;
        }
    });
    // For comparison: the library's general step, whose hooks are virtual calls.
    Figure step{"automaton step with its hooks", 0.0, utf8MB, statements};
    step.seconds = Best([&] {
        misc::twBufferedBinaryIFStream stream(misc::FromUtf8(utf8Path.string()));
        for (unsigned char b = 0; stream.GetByte(b);)
            checksum += fsm.ProcessCharacter(b);
    });

    // The interpreter: its first run in a process, then runs in a process that has run it before.
    std::vector<Interpretation> firstRuns;
    for (int i = 0; i < Repetitions; ++i)
        firstRuns.push_back(InterpretInNewProcess(utf8Path));
    const auto fastest = [](const std::vector<Interpretation>& runs) {
        return *std::min_element(
            runs.begin(), runs.end(),
            [](const Interpretation& a, const Interpretation& b) { return a.seconds < b.seconds; });
    };
    const Interpretation first = fastest(firstRuns);
    std::vector<Interpretation> laterRuns, utf16Runs;
    for (int i = 0; i < Repetitions; ++i)
        laterRuns.push_back(Interpret(utf8Path));
    for (int i = 0; i < Repetitions; ++i)
        utf16Runs.push_back(Interpret(utf16Path));
    const Interpretation later = fastest(laterRuns);
    const Interpretation utf16 = fastest(utf16Runs);

    const Figure utf8First{"interpreter, UTF-8, first run", first.seconds, utf8MB, statements};
    const Figure utf8Later{"interpreter, UTF-8, later runs", later.seconds, utf8MB, statements};
    const Figure utf16Figure{"interpreter, UTF-16 LE", utf16.seconds, utf16MB, statements};
    Print(plain, plain, automaton);
    Print(automaton, plain, automaton);
    Print(step, plain, automaton);
    Print(utf8First, plain, automaton);
    Print(utf8Later, plain, automaton);
    Print(utf16Figure, plain, automaton);
    std::printf("first runs:");
    for (const Interpretation& run : firstRuns)
        std::printf(" %.3f s", run.seconds);
    std::printf("\nUTF-16 LE end to end takes %.2f x the time of UTF-8\n", utf16.seconds / later.seconds);

    const std::size_t recordBytes = sizeof(VerifierUtil::twNCMoveRecord);
    std::printf(
        "memory: %zu move records of %zu bytes = %.1f MB; resident set grew by %.1f MB (first UTF-8 run)\n",
        first.records, recordBytes, static_cast<double>(first.records * recordBytes) / 1e6,
        static_cast<double>(first.growthKiB) / 1024.0);

    const double firstRate = utf8MB / first.seconds;
    const double share = automaton.seconds / first.seconds;
    std::printf("target: UTF-8 end to end on the first run >= %.0f MB/s: %s (%.1f MB/s)\n", TargetMBPerSecond,
                Verdict(firstRate >= TargetMBPerSecond), firstRate);
    std::printf("target: first run >= %.1f x the bare automaton: %s (%.3f x)\n", TargetShareOfAutomaton,
                Verdict(share >= TargetShareOfAutomaton), share);
    std::printf("target: <= %zu bytes per move record without a file name: %s (%zu bytes)\n",
                TargetRecordBytes, Verdict(recordBytes <= TargetRecordBytes), recordBytes);
    std::printf("(checksum %llu, %zu records in the UTF-16 run)\n", static_cast<unsigned long long>(checksum),
                utf16.records);

    std::error_code ignored;
    fs::remove_all(directory, ignored);
    return first.records == MoveCount && later.records == MoveCount && utf16.records == MoveCount ? 0 : 1;
}
