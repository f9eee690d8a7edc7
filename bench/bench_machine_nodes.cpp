// The cost of a machine definition of many nodes, and of a program added after it, through the
// document and the module as the application runs them: the example machine with K free nodes
// added under its root, each with one origin, read with Utilities > Read Machine definition; then a
// program of T tool changes, each a rapid, a plunge and two cuts in the machine's block, opened and
// added to it. Both should grow linearly with the nodes and the moves.
//
// Each case runs in a process of its own, beside the same case of another build (its
// bench_machine_nodes, given by its path) measured in the same run: the reference. The median of
// the rounds is printed with the spread of their processor times. At the largest case each step is
// judged against the reference: at most 1.5 times its processor time.
//
//   bench_machine_nodes [REFERENCE_BENCH_MACHINE_NODES [ROUNDS]]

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

struct Case {
    int nodes;
    int tools;
};
// The example machine holds 9 nodes of its own.
constexpr Case kCases[] = {{109, 10000}, {1009, 10000}, {3009, 10000}, {10009, 10000}, {10009, 50000}};
constexpr int kExampleNodes = 9;
constexpr double kGoalShare = 0.5;

int Fail(const std::string& text) {
    std::fprintf(stderr, "bench_machine_nodes: %s\n", text.c_str());
    return 1;
}

// The example machine with that many free nodes under its root.
std::string WriteMachine(const std::string& executable, const std::filesystem::path& folder, int free) {
    return vnbench::WriteExampleMachine(
        executable, folder, "machine-" + std::to_string(free) + ".xml", [free](std::string& xml) {
            const std::string root = "<node type=\"free\" name=\"Machine\">";
            std::string nodes;
            for (int k = 0; k < free; ++k)
                nodes += "\n    <node type=\"free\" name=\"Free " + std::to_string(k) +
                         "\"><origin time=\"0\" position=\"" + std::to_string(k % 100) + " 0 0\"/></node>";
            xml.insert(xml.find(root) + root.size(), nodes);
        });
}

// That many tools, each brought over the block, plunged 2 mm into it and moved along two sides of a
// square of 10 mm.
std::string WriteProgram(const std::filesystem::path& folder, int tools) {
    std::string text;
    for (int k = 0; k < tools; ++k) {
        const int x = -40 + (k * 7) % 70;
        const int y = -30 + (k * 3) % 50;
        text += "TOOL 6 0 20 ;\nRAPID X " + std::to_string(x) + " Y " + std::to_string(y) +
                " Z 35 ;\nCUT Z 28 ;\nCUT X " + std::to_string(x + 10) + " ;\nCUT Y " +
                std::to_string(y + 10) + " ;\n";
    }
    const std::filesystem::path path = folder / ("program-" + std::to_string(tools) + ".nc");
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
}

// In the child: the machine read, then the program added; one line of figures.
int Steps(const std::string& machine, const std::string& program) {
    const vnbench::twBenchDocumentSteps steps;
    CVornalApplicationDoc* document = steps.Document();
    if (document == nullptr)
        return 1;
    steps.Begin();
    const bool done = steps.Step("read", [&] { return steps.ReadMachine(machine); }) &&
                      steps.Step("add", [&] { return document->OnOpenDocument(misc::FromUtf8(program)); });
    steps.End();
    return done ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (argc == 4 && std::string(argv[1]) == "--steps")
        return Steps(argv[2], argv[3]);
    const std::string reference =
        argc > 1 && argv[1][0] != '\0' ? std::filesystem::absolute(argv[1]).string() : std::string();
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const std::string self = std::filesystem::absolute(argv[0]).string();

    const vnbench::twBenchFolder scratch("vornal-machine-nodes-");
    const std::filesystem::path& folder = scratch.Path();

    std::printf("== machine definitions of many nodes, then a program of many tools, %d rounds; load average "
                "%.1f on %ld processors\n",
                rounds, vnbench::LoadAverage(), sysconf(_SC_NPROCESSORS_ONLN));
    for (const Case& c : kCases) {
        std::string machine;
        std::string program;
        try {
            machine = WriteMachine(self, folder, c.nodes - kExampleNodes);
            program = WriteProgram(folder, c.tools);
        } catch (const std::exception& e) {
            return Fail(e.what());
        }
        const std::vector<std::string> arguments = {"--steps", machine, program};
        vnbench::twStepComparison comparison;
        comparison.name = std::to_string(c.nodes) + " nodes, " + std::to_string(c.tools) + " tools";
        if (const std::string failed =
                vnbench::RunRounds(self, reference, arguments, 2, rounds, folder, comparison);
            !failed.empty())
            return Fail(failed);
        const bool largest = &c == &kCases[std::size(kCases) - 1];
        vnbench::PrintStepComparison({"read the definition", "add the program"}, comparison,
                                     largest ? std::vector<std::optional<double>>{kGoalShare, kGoalShare}
                                             : std::vector<std::optional<double>>{});
    }
    std::printf("  load average %.1f after\n", vnbench::LoadAverage());
    return 0;
}
