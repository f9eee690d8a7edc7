// Peak memory of a played program that cuts nothing, against the program's length. A 40 x 40 x 20 mm
// block at Accuracy Custom, Precision 0.01 (4000 x 4000 columns) and a 10 mm end mill whose passes
// run across the block 5 mm above it: 100, 1,000, 4,000 and 12,000 passes; and a helix of radius 1 m
// and 10,000 turns above the same block. The run keeps checkpoints as it goes, and whatever it keeps
// for them must stay within its budget however long the program is.
//
// Each program is opened by the document as the application opens it, its process set to Custom
// 0.01 as the property bar sets it, and played to its end; each in a process of its own, so that each
// peak is its own. Printed beside each peak: the reference measured in the same run (the same block
// and mill with no pass), the stock's own size (one whole state of its grid), the checkpoint budget
// the library gives that stock, and the goal. The programs are written to a temporary folder first
// (not counted) and removed afterwards.
//
//   bench_checkpoint_memory [CASE]   (all when none is named: none, 100, 1000, 4000, 12000, helix)

#include "twBenchPrograms.h"
#include "twBenchSnapshot.h"

#include "document/VornalApplicationDoc.h"
#include "document/twDocumentHost.h"
#include "platform/twProcessHeap.h"
#include "stock/twStock.h"
#include "twVornal/run/twTimeController.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kSide = 40.0;
constexpr double kHeight = 20.0;
constexpr float kPrecision = 0.01f;
constexpr double kGoalMB = 512.0;

const char* const kCases[] = {"none", "100", "1000", "4000", "12000", "helix"};

const char* Verdict(bool met) {
    return met ? "met" : "NOT MET";
}

double PeakMB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

// The block lies below z = 0, so that the interpreter's start at the origin is on its top corner.
constexpr const char* kBlockAndMill = "STOCKCUBE 0 0 -20 40 40 0 ;\nTOOL 10 0 30 ;\n";

// The block, the mill and the way to the first pass, 5 mm above the block's top.
std::string Lead() {
    return std::string(kBlockAndMill) + "RAPID X -10 Y 0.5 Z 5 ;\n";
}

// Passes to and fro along x across the whole block, 5 mm above it, one millimetre further along y
// each time and from the start again after 40.
std::string Passes(long count) {
    std::string text = Lead();
    for (long k = 0; k < count; ++k) {
        text += k % 2 == 0 ? "CUT X 50 Y " : "CUT X -10 Y ";
        text += std::to_string(k % 40) + ".5 ;\n";
    }
    return text;
}

// Across the block's middle once a turn, from 10 mm above it down to 5 mm.
std::string Helix() {
    return std::string(kBlockAndMill) +
           "RAPID X 20 Y 0 Z 10 ;\n"
           "ARCCUT CX -980 CY 0 CZ 10 NX 0 NY 0 NZ 1 SWEEP 3600000 HCHANGE -5 ;\n";
}

std::string ProgramOf(const std::string& name) {
    if (name == "helix")
        return Helix();
    if (name == "none")
        return Lead();
    return Passes(std::strtol(name.c_str(), nullptr, 10));
}

// The stock's own size and the checkpoint budget the library gives it, from the library's core.
struct Reference {
    double stockMB = 0;
    double budgetMB = 0;
};

Reference StockReference() {
    Vornal::twStockSettings settings;
    settings.accuracy = Vornal::twAccuracy::Custom;
    settings.precision = kPrecision;
    const auto stock =
        Vornal::twStock::Create(Vornal::twStockBox{{0, 0, 0}, {kSide, kSide, kHeight}}, settings);
    const std::uint64_t whole = stock->WholeStateBytes();
    const std::uint64_t budget = std::max(Vornal::twTimeController::kMinimumCheckpointBudget,
                                          Vornal::twTimeController::kStatesInBudget * whole);
    return {double(whole) / (1 << 20), double(budget) / (1 << 20)};
}

// A main window that shows nothing: without one the document ends a run at its first event.
class BenchHost final : public twSilentDocumentHost {
public:
    bool HasMainWindow() const override { return true; }
};

// In the child: opens, sets the precision and plays; prints one line of figures.
int Play(const std::string& name, const std::string& path) {
    platform::KeepFreedMemoryForReuse();
    BenchHost host;
    CVornalApplicationDoc document(&host);
    if (document.GetManager() == nullptr) {
        std::fprintf(stderr, "bench_checkpoint_memory: the simulation library could not be loaded\n");
        return 1;
    }
    document.OnNewDocument();
    const auto start = Clock::now();
    if (!document.OnOpenDocument(misc::FromUtf8(path))) {
        std::fprintf(stderr, "bench_checkpoint_memory: the document could not open %s\n", path.c_str());
        return 1;
    }
    Vornal::twVornalInterface& library = *document.GetManager();
    std::vector<Vornal::vnProcessID> processes;
    library.GetProcessIDs(processes);
    if (processes.empty()) {
        std::fprintf(stderr, "bench_checkpoint_memory: %s made no process\n", path.c_str());
        return 1;
    }
    Properties item;
    item.Set(L"prID", processes.front().GetID());
    document.OnPropertyChanged(L"Accuracy", twVariant(misc::twstring(L"Custom")), &item);
    document.OnPropertyChanged(L"Precision", twVariant(kPrecision), &item);
    const Vornal::vnWorkpieceSettings settings =
        library.GetWorkpieceSettings(processes.front(), library.GetWorkpieceID(processes.front()));
    if (settings.accuracy != Vornal::vnWorkpieceSettings::Custom || settings.precision != kPrecision) {
        std::fprintf(stderr, "bench_checkpoint_memory: the precision was not taken\n");
        return 1;
    }
    document.OnSimulationPlay();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const float end = document.GetSimulationEndTime();
    if (library.GetSimulationTime() != end) {
        std::fprintf(stderr, "bench_checkpoint_memory: the play of %s stopped at %g of %g\n", name.c_str(),
                     double(library.GetSimulationTime()), double(end));
        return 1;
    }
    const double libraryMB = double(std::uint32_t(library.GetMemoryUsage())) / (1 << 20);
    std::printf("%s %.1f %.2f %.1f\n", name.c_str(), PeakMB(), seconds, libraryMB);
    return 0;
}

struct Measured {
    bool ok = false;
    double peakMB = 0;
    double seconds = 0;
    double libraryMB = 0;
};

// Runs this benchmark again on the program, in a process of its own, and reads back its line.
Measured Measure(const std::string& name, const std::filesystem::path& folder) {
    const std::filesystem::path program = folder / (name + ".nc");
    std::ofstream(program) << ProgramOf(name);
    const std::filesystem::path figures = folder / (name + ".txt");
    const pid_t child = fork();
    if (child == 0) {
        if (std::freopen(figures.c_str(), "w", stdout) == nullptr)
            std::_Exit(126);
        execl("/proc/self/exe", "bench_checkpoint_memory", "--play", name.c_str(), program.c_str(),
              static_cast<char*>(nullptr));
        std::_Exit(127);
    }
    int status = 0;
    Measured m;
    if (child <= 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return m;
    std::ifstream in(figures);
    std::string echoed;
    m.ok = bool(in >> echoed >> m.peakMB >> m.seconds >> m.libraryMB) && echoed == name;
    return m;
}

std::string Label(const std::string& name) {
    if (name == "none")
        return "no pass (the reference)";
    if (name == "helix")
        return "helix, 10,000 turns";
    return name + " passes";
}

} // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (argc == 4 && std::string(argv[1]) == "--play")
        return Play(argv[2], argv[3]);

    std::vector<std::string> names;
    if (argc > 1)
        names.emplace_back(argv[1]);
    else
        names.assign(std::begin(kCases), std::end(kCases));
    const Reference reference = StockReference();
    const vnbench::twTemporaryFolder temporary("vornal-bench-checkpoints-");

    std::printf("load average %.1f on %ld processors at the start\n", vnbench::LoadAverage(),
                sysconf(_SC_NPROCESSORS_ONLN));
    std::printf("40 x 40 x 20 mm at precision 0.01: the stock's own size %.0f MB, the checkpoint budget %.0f "
                "MB; goal: every peak <= %.0f MB\n",
                reference.stockMB, reference.budgetMB, kGoalMB);
    bool succeeded = true;
    double base = 0;
    for (const std::string& name : names) {
        const Measured m = Measure(name, temporary.Path());
        if (!m.ok) {
            std::printf("  %-26s FAILED\n", Label(name).c_str());
            succeeded = false;
            continue;
        }
        if (name == "none")
            base = m.peakMB;
        std::printf("  %-26s peak %7.0f MB", Label(name).c_str(), m.peakMB);
        if (base > 0 && name != "none")
            std::printf(", %5.0f MB above the reference", m.peakMB - base);
        std::printf("   (library's figure %.0f MB; open and play %.1f s)   goal <= %.0f MB: %s\n",
                    m.libraryMB, m.seconds, kGoalMB, Verdict(m.peakMB <= kGoalMB));
    }
    std::printf("load average %.1f at the end\n", vnbench::LoadAverage());
    return succeeded ? 0 : 1;
}
