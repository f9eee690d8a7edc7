// Stepping the NC grammar over a generated NC program held in memory: the automaton of the parsers
// (row and block tables, hooks, one call per action) against, in the same run, a bare lookup in the
// full next-state table of the same grammar (one read per byte, no actions) and a byte sum.
// The table is the parserSpec.bin generated beside the executables.
#include "misc/twException.h"
#include "misc/twParserTables.h"
#include "misc/twString.h"
#include "misc/twSyntaxChecker.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int Rounds = 3;

// Appends all five statements per round until the text reaches 64 MiB, so it ends at or a little
// above 64 MiB on a statement boundary.
std::string Program() {
    const char* statements[] = {
        "CUT X 12.5 Y -3.25 Z 100 TX 0 TY 0 TZ 1 ;\n",
        "MOVE X 0 Y 0 Z 50 ;\n",
        "ARCCL X 10 Y 10 Z 0 CX 5 CY 5 CZ 0 NX 0 NY 0 NZ 1 ;\n",
        "# a comment line between moves\n",
        "TOOL 10 0 50 ;\n",
    };
    std::string program;
    while (program.size() < (std::size_t{64} << 20))
        for (const char* s : statements)
            program += s;
    return program;
}

// Counts one action for each output the grammar emits, and the syntax errors it reports.
class Counting : public misc::twSyntaxChecker {
public:
    explicit Counting(const misc::twstring& path) : twSyntaxChecker(path, L"") {
        // Each output name is registered with its first and last character dropped; the hook gets
        // this object as the FSM it steps, so the cast reaches its counter.
        for (const std::string& name : GetOutputNames())
            RegisterFunction(name.substr(1, name.size() - 2),
                             [](misc::twFunctionalAsciiFSM& f) { ++static_cast<Counting&>(f).actions; });
    }
    std::uint64_t actions = 0;
    std::uint64_t errors = 0;

protected:
    void OnSyntaxError(unsigned short, unsigned char, unsigned short) override { ++errors; }
};

// Best of Rounds rounds in MiB/s: the program's size over 2^20, divided by the fastest round's
// seconds.
template <class Step>
double MegabytesPerSecond(const std::string& program, Step step) {
    double best = 0;
    for (int r = 0; r < Rounds; ++r) {
        const auto start = std::chrono::steady_clock::now();
        step();
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        best = std::max(best, static_cast<double>(program.size()) / (1 << 20) / elapsed.count());
    }
    return best;
}

} // namespace

int main() {
    // The spec is looked for in the executable's folder, read through /proc/self/exe, not in the
    // working directory.
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    const misc::twstring spec = misc::FromUtf8((exe / "parserSpec.bin").string());
    try {
        const std::string program = Program();

        std::uint64_t actions = 0;
        const double automaton = MegabytesPerSecond(program, [&] {
            // Built inside the timed round, so loading the spec counts in each round's time, and
            // the counters start from zero for every pass.
            Counting fsm(spec);
            for (char c : program)
                fsm.ProcessCharacter(static_cast<unsigned char>(c));
            if (fsm.errors != 0)
                std::printf("unexpected syntax errors: %llu\n", static_cast<unsigned long long>(fsm.errors));
            // Holds the last round's count, printed as the actions per pass.
            actions = fsm.actions;
        });

        misc::twByteOutputFSMSpecification loaded;
        loaded.LoadCompact(spec);
        // Flattened as state * 256 + byte and filled once before timing, so each timed step is one
        // read with no action calls.
        std::vector<unsigned short> next(static_cast<std::size_t>(loaded.GetStateCount()) * 256);
        for (std::uint32_t s = 0; s < loaded.GetStateCount(); ++s)
            for (unsigned b = 0; b < 256; ++b)
                next[s * 256 + b] =
                    loaded.GetNextState(static_cast<unsigned short>(s), static_cast<unsigned char>(b));
        // Takes the final state and the byte sum and is printed as the checksum, so neither
        // reference loop goes unused.
        std::uint64_t sink = 0;
        const double fullTable = MegabytesPerSecond(program, [&] {
            unsigned state = loaded.GetStartState();
            for (char c : program)
                state = next[state * 256 + static_cast<unsigned char>(c)];
            sink += state;
        });
        const double byteSum = MegabytesPerSecond(program, [&] {
            std::uint64_t sum = 0;
            for (char c : program)
                sum += static_cast<unsigned char>(c);
            sink += sum;
        });

        std::printf("NC grammar over %zu MiB, %llu actions per pass (best of %d):\n", program.size() >> 20,
                    static_cast<unsigned long long>(actions), Rounds);
        std::printf("  automaton with actions (ours)        %8.1f MiB/s\n", automaton);
        std::printf("  full next-state table, no actions    %8.1f MiB/s (reference)\n", fullTable);
        std::printf("  byte sum                             %8.1f MiB/s (reference)\n", byteSum);
        std::printf("  (checksum %llu)\n", static_cast<unsigned long long>(sink));
    } catch (const misc::twException& e) {
        std::printf("%s\n", misc::DescribeException(e).c_str());
        return 1;
    }
    return 0;
}
