// The cost of keeping every cut move within the library's reach, through the document and the module
// as the application runs them, on the longest program of the benchmarks: bench_long_program's raster
// of five million short moves of a ball mill over a 200 x 200 mm block. Each step's wall and
// processor time:
//   open     the program opened into an empty simulation;
//   add      the same program added to it (the question answered Yes);
//   machine  the example machine read with both open: its block's stock sees their moves where they
//            were added;
//   placed   the example machine with its block placed 10 mm along X from time 0, read with both
//            open: the block's stock sees every move elsewhere;
//   save     the simulation saved, the placed machine's block included.
//
// Each step's wall and processor time.
//
// Beside them, the same steps of another build (its bench_reach, given by its path) measured in the
// same run: the reference. The two alternate, each step sequence in a process of its own, and the
// median of the rounds is printed with the spread of their processor times. The program and the
// machines are written to a temporary folder first (not counted) and removed afterwards.
//
//   bench_reach [MOVES [REFERENCE_BENCH_REACH [ROUNDS]]]

#include "twBenchDocumentSteps.h"
#include "twBenchPrograms.h"

#include "misc/twString.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr const char* kSteps[] = {"open", "add", "machine", "placed", "save"};
constexpr std::size_t kStepCount = std::size(kSteps);
constexpr double kGoalShare = 0.1;

int Fail(const std::string& text) {
    std::fprintf(stderr, "bench_reach: %s\n", text.c_str());
    return 1;
}

// The example machine, with its block placed along X when offset is not 0.
std::string WriteMachine(const std::string& executable, const std::filesystem::path& folder,
                         const std::string& name, double offset) {
    return vnbench::WriteExampleMachine(executable, folder, name, [offset](std::string& xml) {
        const std::string settings = "<settings accuracy=\"medium\" data-model=\"3-axis\"/>";
        if (offset != 0)
            xml.insert(xml.find(settings) + settings.size(),
                       "<origin time=\"0\" position=\"" + std::to_string(offset) + " 0 0\"/>");
    });
}

// In the child: the steps, each measured; prints one line of figures, the wall and processor seconds
// of each step by turns.
int Steps(const std::filesystem::path& folder) {
    const vnbench::twBenchDocumentSteps steps;
    CVornalApplicationDoc* document = steps.Document();
    if (document == nullptr)
        return 1;
    const misc::twstring program = misc::FromUtf8((folder / "program.nc").string());
    steps.Begin();
    const bool done =
        steps.Step("open", [&] { return document->OnOpenDocument(program); }) &&
        steps.Step("add", [&] { return document->OnOpenDocument(program); }) &&
        steps.Step("machine", [&] { return steps.ReadMachine((folder / "machine.xml").string()); }) &&
        steps.Step("placed", [&] { return steps.ReadMachine((folder / "placed.xml").string()); }) &&
        steps.Step("save", [&] {
            // A save ends with a box that says so.
            const bool saved = document->OnSaveDocument(misc::FromUtf8((folder / "saved.vnap").string()));
            steps.answers->shown.clear();
            return saved;
        });
    steps.End();
    return done ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (argc == 3 && std::string(argv[1]) == "--steps")
        return Steps(argv[2]);
    const std::size_t moves = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 5'000'000;
    const std::string reference =
        argc > 2 && argv[2][0] != '\0' ? std::filesystem::absolute(argv[2]).string() : std::string();
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
    // As started, so that a tool that runs it (a profiler) runs the steps as well.
    const std::string self = std::filesystem::absolute(argv[0]).string();

    const vnbench::twBenchFolder scratch("vornal-reach-");
    const std::filesystem::path& folder = scratch.Path();
    try {
        vnbench::WriteNcProgram(vnbench::ShortMovesProgram(moves), (folder / "program.nc").string());
        WriteMachine(self, folder, "machine.xml", 0);
        WriteMachine(self, folder, "placed.xml", 10);
    } catch (const std::exception& e) {
        return Fail(e.what());
    }
    std::printf("== %zu moves, %d rounds; load average %.1f on %ld processors\n", moves, rounds,
                vnbench::LoadAverage(), sysconf(_SC_NPROCESSORS_ONLN));

    const std::vector<std::string> arguments = {"--steps", folder.string()};
    vnbench::twStepComparison comparison;
    comparison.name = "step";
    if (const std::string failed =
            vnbench::RunRounds(self, reference, arguments, kStepCount, rounds, folder, comparison);
        !failed.empty())
        return Fail(failed);
    vnbench::PrintStepComparison(std::vector<std::string>(std::begin(kSteps), std::end(kSteps)), comparison,
                                 std::vector<std::optional<double>>(kStepCount, kGoalShare));
    std::printf("  load average %.1f after\n", vnbench::LoadAverage());
    return 0;
}
