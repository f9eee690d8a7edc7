// Saved simulations of long programs, through the module the application loads:
// - saving a program of millions of moves: the peak memory the save takes above the state it
//   saves, beside the file's size and the goal (each section is packed and written as it is
//   encoded: neither the file nor a section is held whole);
// - loading that file back: time and peak memory;
// - files whose moves each refer to a move written before (five bytes a move): the time and peak
//   memory of loading them, or that they are refused before the moves are built, beside what the
//   moves would take (every move read is charged at what it takes once built against a quarter of
//   the machine's memory).
// Usage: bench_files [moves]   (default 5,000,000)

#include "twBenchFiles.h"
#include "twBenchPrograms.h"
#include "twBenchSnapshot.h"

#include "misc/twException.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <string>

namespace {

using namespace Vornal;
using Clock = std::chrono::steady_clock;

// The save's peak above the state it saves.
constexpr double kGoalSaveMB = 64.0;

double Seconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

// A line of /proc/self/status in MB ("VmRSS", "VmHWM").
double StatusMB(const std::string& key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key + ":", 0) == 0)
            return std::atof(line.c_str() + key.size() + 1) / 1024.0;
    return 0.0;
}

// From here on the peak counts from the memory in use now: what the heap keeps free goes back to
// the system first, so that a step's memory shows however much was freed before it.
void ResetPeak() {
    ::malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
}

struct Step {
    double seconds = 0;
    // Processor time of the process: beside the wall time, what the step costs when other work
    // shares the machine.
    double processorSeconds = 0;
    double peakAboveMB = 0;
    std::string outcome = "done";
};

template <class Work>
Step Measure(Work work) {
    ResetPeak();
    const double before = StatusMB("VmRSS");
    const Clock::time_point start = Clock::now();
    const double processorStart = vnbench::ProcessorSeconds(CLOCK_PROCESS_CPUTIME_ID);
    Step step;
    try {
        work();
    } catch (const misc::twException& e) {
        step.outcome = "refused: " + misc::ToUtf8(e.GetErrorMessage());
    }
    step.seconds = Seconds(start, Clock::now());
    step.processorSeconds = vnbench::ProcessorSeconds(CLOCK_PROCESS_CPUTIME_ID) - processorStart;
    step.peakAboveMB = StatusMB("VmHWM") - before;
    return step;
}

} // namespace

int main(int argc, char** argv) {
    const std::size_t moves = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 5'000'000;
    const vnbench::twBenchModule module;
    twVornalInterface& library = module.Library();
    const vnbench::twTemporaryFolder temporary("vornal-bench-files-");
    const std::filesystem::path& folder = temporary.Path();
    const misc::twstring path = misc::FromUtf8((folder / "long.vnap").string());
    std::printf("load average %.2f\n", vnbench::LoadAverage());

    vnbench::AddToLibrary(library, vnbench::ShortMovesProgram(moves));
    std::printf("a program of %zu moves; process memory %.0f MB\n", moves, StatusMB("VmRSS"));
    const Step save = Measure([&] { library.SaveSimulation(path); });
    const double fileMB = static_cast<double>(std::filesystem::file_size(folder / "long.vnap")) / 1048576.0;
    std::printf(
        "  save: %.2f s (processor %.2f s), peak %.0f MB above the state (goal <= %.0f MB; the file is "
        "%.0f MB): %s\n",
        save.seconds, save.processorSeconds, save.peakAboveMB, kGoalSaveMB, fileMB,
        save.peakAboveMB <= kGoalSaveMB ? "met" : "NOT met");
    library.Reset();
    const Step load = Measure([&] { library.LoadSimulation(path); });
    std::printf("  load: %.2f s (processor %.2f s), peak %.0f MB above the library before it: %s\n",
                load.seconds, load.processorSeconds, load.peakAboveMB, load.outcome.c_str());
    library.Reset();

    for (const std::size_t referenced : {std::size_t(10'000'000), std::size_t(50'000'000)}) {
        const std::vector<std::uint8_t> bytes = vnbench::ReferencedMovesFile(library, referenced, folder);
        const misc::twstring crafted = misc::FromUtf8((folder / "referenced.vnap").string());
        {
            std::ofstream out(folder / "referenced.vnap", std::ios::binary);
            out.write(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<std::streamsize>(bytes.size()));
        }
        library.Reset();
        const Step step = Measure([&] { library.LoadSimulation(crafted); });
        std::printf(
            "%zu moves referring to one (a file of %.1f KB): %.2f s (processor %.2f s), peak %.0f MB: %s\n",
            referenced, static_cast<double>(bytes.size()) / 1024.0, step.seconds, step.processorSeconds,
            step.peakAboveMB, step.outcome.c_str());
        library.Reset();
    }
    return 0;
}
