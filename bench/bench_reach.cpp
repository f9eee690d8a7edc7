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

#include "twBenchPrograms.h"

#include "document/VornalApplicationDoc.h"
#include "document/twDocumentHost.h"
#include "platform/twFileChooser.h"
#include "platform/twUserMessages.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kSteps[] = {"open", "add", "machine", "placed", "save"};
constexpr std::size_t kStepCount = std::size(kSteps);
constexpr double kGoalShare = 0.1;

// The example machine of the sources: beside this file, or beside the build of the executable
// (build/bin) when the compiler named this file relative to the build.
std::filesystem::path Machines(const std::filesystem::path& executable) {
    const std::filesystem::path besideSource =
        std::filesystem::path(__FILE__).parent_path() / "../examples/machine";
    if (besideSource.is_absolute())
        return besideSource;
    return executable.parent_path() / "../../examples/machine";
}

int Fail(const std::string& text) {
    std::fprintf(stderr, "bench_reach: %s\n", text.c_str());
    return 1;
}

// The user's answers: every question its default (Yes to adding a program), every message kept.
class Answers final : public platform::UserMessages {
public:
    void Show(const std::string&, const std::string& text, platform::MessageIcon) override {
        shown.push_back(text);
    }
    platform::Answer AskOkCancel(const std::string&, const std::string& text, platform::MessageIcon,
                                 platform::Answer answer) override {
        shown.push_back(text);
        return answer;
    }
    platform::Answer AskYesNo(const std::string&, const std::string&, platform::MessageIcon,
                              platform::Answer answer, platform::Dismissal) override {
        return answer;
    }
    platform::Answer AskAbortRetryIgnore(const std::string&, const std::string& text, platform::MessageIcon,
                                         platform::Answer answer) override {
        shown.push_back(text);
        return answer;
    }
    std::vector<std::string> shown;
};

// The file dialog: the next path, once.
class Chooser final : public platform::FileChooser {
public:
    std::optional<std::string> Choose(const platform::FileRequest&) override {
        return std::exchange(next, {});
    }
    std::optional<std::string> next;
};

// A main window that shows nothing: without one the document ends a run at its first event.
class BenchHost final : public twSilentDocumentHost {
public:
    bool HasMainWindow() const override { return true; }
};

// Writes the example machine into the folder, with its meshes; with its block placed along X when
// offset is not 0.
std::string WriteMachine(const std::filesystem::path& machines, const std::filesystem::path& folder,
                         const std::string& name, double offset) {
    for (const char* mesh : {"bed.stl", "column.stl", "table.stl", "spindle-head.stl"})
        std::filesystem::copy_file(machines / mesh, folder / mesh,
                                   std::filesystem::copy_options::overwrite_existing);
    std::ifstream in(machines / "three-axis-mill.xml", std::ios::binary);
    std::string xml((std::istreambuf_iterator<char>(in)), {});
    const std::string settings = "<settings accuracy=\"medium\" data-model=\"3-axis\"/>";
    if (offset != 0)
        xml.insert(xml.find(settings) + settings.size(),
                   "<origin time=\"0\" position=\"" + std::to_string(offset) + " 0 0\"/>");
    const std::filesystem::path path = folder / name;
    std::ofstream(path, std::ios::binary) << xml;
    return path.string();
}

// In the child: the steps, each measured; prints one line of figures, the wall and processor seconds
// of each step by turns.
int Steps(const std::filesystem::path& folder) {
    const auto answers = std::make_shared<Answers>();
    const platform::ScopedUserMessages installedAnswers(answers);
    const auto chooser = std::make_shared<Chooser>();
    const platform::ScopedFileChooser installedChooser(chooser);
    BenchHost host;
    CVornalApplicationDoc document(&host);
    if (document.GetManager() == nullptr)
        return Fail("the simulation library could not be loaded");
    document.OnNewDocument();
    const misc::twstring program = misc::FromUtf8((folder / "program.nc").string());
    const auto step = [&](const char* name, const std::function<bool()>& run) {
        const auto start = Clock::now();
        const double processor = vnbench::ProcessorSeconds(CLOCK_PROCESS_CPUTIME_ID);
        const bool done = run() && answers->shown.empty();
        std::printf(" %.3f %.3f", std::chrono::duration<double>(Clock::now() - start).count(),
                    vnbench::ProcessorSeconds(CLOCK_PROCESS_CPUTIME_ID) - processor);
        if (!done)
            std::fprintf(stderr, "bench_reach: the step '%s' failed%s%s\n", name,
                         answers->shown.empty() ? "" : ": ",
                         answers->shown.empty() ? "" : answers->shown.front().c_str());
        return done;
    };
    const auto readMachine = [&](const char* name) {
        return [&, name] {
            chooser->next = (folder / name).string();
            std::vector<Vornal::vnProcessID> before;
            document.GetManager()->GetProcessIDs(before);
            document.OnReadMachineDefinition();
            std::vector<Vornal::vnProcessID> after;
            document.GetManager()->GetProcessIDs(after);
            return after.size() == before.size() + 1;
        };
    };
    std::printf("figures");
    const bool done = step("open", [&] { return document.OnOpenDocument(program); }) &&
                      step("add", [&] { return document.OnOpenDocument(program); }) &&
                      step("machine", readMachine("machine.xml")) &&
                      step("placed", readMachine("placed.xml")) && step("save", [&] {
                          // A save ends with a box that says so.
                          const bool saved =
                              document.OnSaveDocument(misc::FromUtf8((folder / "saved.vnap").string()));
                          answers->shown.clear();
                          return saved;
                      });
    std::printf("\n");
    return done ? 0 : 1;
}

struct Figures {
    std::array<double, kStepCount> wall{};
    std::array<double, kStepCount> processor{};
};

// Runs the steps with the executable (this one or the reference's) in a process of its own, and
// reads back its line.
std::optional<Figures> Measure(const std::string& executable, const std::filesystem::path& folder) {
    const std::filesystem::path output = folder / "figures.txt";
    const pid_t child = fork();
    if (child == 0) {
        if (std::freopen(output.c_str(), "w", stdout) == nullptr)
            std::_Exit(126);
        execl(executable.c_str(), "bench_reach", "--steps", folder.c_str(), static_cast<char*>(nullptr));
        std::_Exit(127);
    }
    int status = 0;
    if (child <= 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    std::ifstream in(output);
    std::string word;
    Figures f;
    if (!(in >> word) || word != "figures")
        return std::nullopt;
    for (std::size_t k = 0; k < kStepCount; ++k)
        if (!(in >> f.wall[k] >> f.processor[k]))
            return std::nullopt;
    return f;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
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

    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("vornal-reach-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    struct Remove {
        std::filesystem::path path;
        ~Remove() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    } remove{folder};
    try {
        vnbench::WriteNcProgram(vnbench::ShortMovesProgram(moves), (folder / "program.nc").string());
        WriteMachine(Machines(self), folder, "machine.xml", 0);
        WriteMachine(Machines(self), folder, "placed.xml", 10);
    } catch (const std::exception& e) {
        return Fail(e.what());
    }
    std::printf("== %zu moves, %d rounds; load average %.1f on %ld processors\n", moves, rounds,
                vnbench::LoadAverage(), sysconf(_SC_NPROCESSORS_ONLN));

    std::vector<Figures> ours;
    std::vector<Figures> theirs;
    for (int round = 0; round < rounds; ++round) {
        if (!reference.empty()) {
            const std::optional<Figures> f = Measure(reference, folder);
            if (!f)
                return Fail("the reference " + reference + " did not run its steps");
            theirs.push_back(*f);
        }
        const std::optional<Figures> f = Measure(self, folder);
        if (!f)
            return Fail("the steps did not run");
        ours.push_back(*f);
    }
    const auto values = [](const std::vector<Figures>& all, std::size_t step, bool processor) {
        std::vector<double> v;
        for (const Figures& f : all)
            v.push_back(processor ? f.processor[step] : f.wall[step]);
        return v;
    };
    const auto median = [&](const std::vector<Figures>& all, std::size_t step, bool processor) {
        return Median(values(all, step, processor));
    };
    // One side's figures of a step: wall, processor and the spread of the rounds' processor times.
    const auto print = [&](const std::vector<Figures>& all, std::size_t step) {
        const std::vector<double> processor = values(all, step, true);
        const auto [low, high] = std::minmax_element(processor.begin(), processor.end());
        std::printf(" %8.3f s %8.3f s (%.3f-%.3f)", median(all, step, false), median(all, step, true), *low,
                    *high);
    };
    std::printf("  %-8s %-37s", "step", "ours: wall, processor (rounds)");
    if (!theirs.empty())
        std::printf(" %-37s  added processor (goal <= %.0f%%)", "reference: the same", kGoalShare * 100);
    std::printf("\n");
    for (std::size_t step = 0; step < kStepCount; ++step) {
        std::printf("  %-8s", kSteps[step]);
        print(ours, step);
        if (!theirs.empty()) {
            print(theirs, step);
            const double added = median(ours, step, true) / median(theirs, step, true) - 1;
            std::printf("  %+7.1f%%  %s", added * 100, added <= kGoalShare ? "met" : "NOT MET");
        }
        std::printf("\n");
    }
    std::printf("  load average %.1f after\n", vnbench::LoadAverage());
    return 0;
}
