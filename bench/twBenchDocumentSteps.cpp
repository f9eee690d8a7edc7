/*
 * Drives the document as the application does and times its steps in a child process, then, from
 * the parent, runs such children and compares their figures. In the child, twBenchDocumentSteps
 * builds the document with the answers and file chooser already installed. Begin prints "figures",
 * each Step appends its wall and processor seconds, and End closes the line. In the parent,
 * RunRounds calls RunSteps once per side and round. RunSteps forks, sends standard output to a
 * scratch file, runs the executable and reads that line back, and PrintStepComparison reduces the
 * rounds to medians.
 */
#include "twBenchDocumentSteps.h"

#include "twBenchPrograms.h"

#include "misc/twString.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>

namespace vnbench {

namespace {

// When the compiler named this file with an absolute path, the sources beside it are used.
// Otherwise the path is relative to the build, so the machines are looked for two folders above
// the executable's folder.
std::filesystem::path ExampleMachines(const std::filesystem::path& executable) {
    const std::filesystem::path besideSource =
        std::filesystem::path(__FILE__).parent_path() / "../examples/machine";
    if (besideSource.is_absolute())
        return besideSource;
    return executable.parent_path() / "../../examples/machine";
}

// Takes its own copy, so sorting leaves the caller's figures alone. For an even count it takes the
// upper middle value: {3, 1, 2, 4} sorts to 1 2 3 4, and index 2 gives 3. An empty list gives 0.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

} // namespace

// The answers and chooser members are declared before host_ and document_, so they are installed
// before the document is built on host_. When the manager is missing, the document is dropped so
// Document() returns null, and OnNewDocument is not called.
twBenchDocumentSteps::twBenchDocumentSteps() : document_(std::make_unique<CVornalApplicationDoc>(&host_)) {
    if (document_->GetManager() == nullptr) {
        std::fprintf(stderr, "the simulation library could not be loaded\n");
        document_.reset();
        return;
    }
    document_->OnNewDocument();
}

twBenchDocumentSteps::~twBenchDocumentSteps() = default;

// No newline: each Step appends " wall processor" to this line, which RunSteps parses back.
void twBenchDocumentSteps::Begin() const {
    std::printf("figures");
}

void twBenchDocumentSteps::End() const {
    std::printf("\n");
    // Flushes so the finished line is in the redirected output before anything later can end the
    // process without flushing its streams.
    std::fflush(stdout);
}

bool twBenchDocumentSteps::Step(const char* name, const std::function<bool()>& run) const {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    // The process clock counts the processor time of all the process's threads, so it can exceed
    // the wall time.
    const double processor = ProcessorSeconds(CLOCK_PROCESS_CPUTIME_ID);
    // shown is never cleared here, so a message kept during one step makes this step and every
    // later one report failure.
    const bool done = run() && answers->shown.empty();
    // The pair is printed even for a failed step, so the line still holds one pair per step run.
    std::printf(" %.3f %.3f", std::chrono::duration<double>(Clock::now() - start).count(),
                ProcessorSeconds(CLOCK_PROCESS_CPUTIME_ID) - processor);
    if (!done)
        std::fprintf(stderr, "the step '%s' failed%s%s\n", name, answers->shown.empty() ? "" : ": ",
                     answers->shown.empty() ? "" : answers->shown.front().c_str());
    return done;
}

bool twBenchDocumentSteps::ReadMachine(const std::string& path) const {
    // Choose hands this path back once and then empties it, so only the dialog the command opens
    // gets it.
    chooser->next = path;
    std::vector<Vornal::vnProcessID> before;
    document_->GetManager()->GetProcessIDs(before);
    document_->OnReadMachineDefinition();
    std::vector<Vornal::vnProcessID> after;
    document_->GetManager()->GetProcessIDs(after);
    // Exactly one new process counts as success; none, or more than one, is failure.
    return after.size() == before.size() + 1;
}

std::string WriteExampleMachine(const std::string& executable, const std::filesystem::path& folder,
                                const std::string& name, const std::function<void(std::string& xml)>& edit) {
    // The executable is made absolute first, so that going up from its folder also works when it
    // was started by a relative path.
    const std::filesystem::path machines = ExampleMachines(std::filesystem::absolute(executable));
    for (const char* mesh : {"bed.stl", "column.stl", "table.stl", "spindle-head.stl"})
        std::filesystem::copy_file(machines / mesh, folder / mesh,
                                   std::filesystem::copy_options::overwrite_existing);
    std::ifstream in(machines / "three-axis-mill.xml", std::ios::binary);
    // Reads the whole file. When it could not be opened, edit receives an empty text.
    std::string xml((std::istreambuf_iterator<char>(in)), {});
    edit(xml);
    const std::filesystem::path path = folder / name;
    // The temporary stream writes and closes at the end of this statement, before the path is
    // returned.
    std::ofstream(path, std::ios::binary) << xml;
    return path.string();
}

std::optional<twStepFigures> RunSteps(const std::string& executable,
                                      const std::vector<std::string>& arguments, std::size_t steps,
                                      const std::string& scratchFile) {
    // The pointers stay valid because executable and arguments outlive execv. The cast is needed
    // because execv takes non-const strings, and the list must end with null.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(executable.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        // The child truncates the scratch file and writes its output there. Exit 126 means the
        // redirection failed and 127 that execv returned; the parent accepts only exit status 0,
        // so both count as failure.
        if (std::freopen(scratchFile.c_str(), "w", stdout) == nullptr)
            std::_Exit(126);
        execv(executable.c_str(), argv.data());
        std::_Exit(127);
    }
    int status = 0;
    // child < 0 means the fork failed. A run killed by a signal or exiting non-zero gives no
    // figures either.
    if (child <= 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    std::ifstream in(scratchFile);
    std::string word;
    // With steps = 2 the file must start "figures 0.51 0.49 1.20 1.18". Fewer numbers fail, and
    // any numbers after those asked for are ignored.
    if (!(in >> word) || word != "figures")
        return std::nullopt;
    twStepFigures f;
    f.wall.resize(steps);
    f.processor.resize(steps);
    for (std::size_t k = 0; k < steps; ++k)
        if (!(in >> f.wall[k] >> f.processor[k]))
            return std::nullopt;
    return f;
}

// The process ID in the name keeps concurrent benchmarks apart: prefix "vnbench-" in process 4242
// gives "vnbench-4242" in the temporary folder. create_directories throws when it fails.
twBenchFolder::twBenchFolder(const std::string& prefix)
    : path_(std::filesystem::temp_directory_path() / (prefix + std::to_string(getpid()))) {
    std::filesystem::create_directories(path_);
}

twBenchFolder::~twBenchFolder() {
    std::error_code ignored;
    // The error_code form keeps the destructor from throwing.
    std::filesystem::remove_all(path_, ignored);
}

std::string RunRounds(const std::string& self, const std::string& reference,
                      const std::vector<std::string>& arguments, std::size_t steps, int rounds,
                      const std::filesystem::path& folder, twStepComparison& comparison) {
    // One scratch file serves every run, and each run truncates it before writing.
    const std::string figures = (folder / "figures.txt").string();
    for (int round = 0; round < rounds; ++round) {
        // Within a round the reference runs first, then self, so the two alternate. The first
        // failure returns at once, and the figures kept so far stay in comparison.
        if (!reference.empty()) {
            const auto f = RunSteps(reference, arguments, steps, figures);
            if (!f)
                return "the reference " + reference + " did not run its steps";
            comparison.theirs.push_back(*f);
        }
        const auto f = RunSteps(self, arguments, steps, figures);
        if (!f)
            return "the steps did not run";
        comparison.ours.push_back(*f);
    }
    return {};
}

void PrintStepComparison(const std::vector<std::string>& steps, const twStepComparison& comparison,
                         const std::vector<std::optional<double>>& goalShares) {
    // One step's wall or processor figure, taken from every round of one side.
    const auto values = [](const std::vector<twStepFigures>& all, std::size_t step, bool processor) {
        std::vector<double> v;
        for (const twStepFigures& f : all)
            v.push_back(processor ? f.processor[step] : f.wall[step]);
        return v;
    };
    // One side's figures of a step: wall, processor and the spread of the rounds' processor times.
    const auto print = [&](const std::vector<twStepFigures>& all, std::size_t step) {
        const std::vector<double> processor = values(all, step, true);
        // The fastest and slowest rounds' processor times, printed as the spread.
        const auto [low, high] = std::minmax_element(processor.begin(), processor.end());
        std::printf(" %8.3f s %8.3f s (%.3f-%.3f)", Median(values(all, step, false)), Median(processor), *low,
                    *high);
    };
    std::printf("  %-24s %-37s", comparison.name.c_str(), "ours: wall, processor (rounds)");
    if (!comparison.theirs.empty())
        std::printf(" %-37s  added processor", "reference: the same");
    std::printf("\n");
    for (std::size_t step = 0; step < steps.size(); ++step) {
        std::printf("  %-24s", steps[step].c_str());
        print(comparison.ours, step);
        if (!comparison.theirs.empty()) {
            print(comparison.theirs, step);
            // Ours over theirs, minus one, with the reference clamped to at least 1e-9 so a zero
            // does not divide. Ours 1.2 s against 1.0 s gives 0.2, printed "+20.0%".
            const double added = Median(values(comparison.ours, step, true)) /
                                     std::max(Median(values(comparison.theirs, step, true)), 1e-9) -
                                 1;
            std::printf("  %+8.1f%%", added * 100);
            // Only steps with an entry are judged: a goal of 0.1 prints "(goal <= +10%)" and is
            // met when added is at most 0.1.
            if (step < goalShares.size() && goalShares[step])
                std::printf("  (goal <= %+.0f%%) %s", *goalShares[step] * 100,
                            added <= *goalShares[step] ? "met" : "NOT MET");
        }
        std::printf("\n");
    }
}

} // namespace vnbench
