// Long helices through vornal-view-snapshot, the program that opens, plays and draws a document as
// the application does: a helix of ten thousand turns (the longest the library plays) and one of a
// hundred thousand turns (which the document refuses when it opens the program, so nothing is played
// or drawn), each beside the same program without its helix, measured in the same run. Printed beside their
// goals: the wall time of the whole snapshot and its peak memory above that of the program without the helix.
// The programs are written to a temporary folder first and removed afterwards.
//
//   bench_helix

#include "twBenchPrograms.h"
#include "twBenchSnapshot.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>

namespace {

const char* Verdict(bool met) {
    return met ? "met" : "NOT MET";
}

} // namespace

int main(int, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const std::optional<std::filesystem::path> found = vnbench::FindSnapshotProgram(argv[0]);
    if (!found)
        return 1;
    const std::filesystem::path& snapshot = *found;
    const vnbench::twTemporaryFolder temporary("vornal-bench-helix-");
    const std::filesystem::path& folder = temporary.Path();

    // A 10 mm end mill brought down onto the circle of radius 10, then the helix about Z, 10 mm down.
    const std::string lead = "TOOL 10 0 30 ;\nRAPID X 10 Y 0 Z 5 ;\nCUT X 10 Y 0 Z 0 ;\n";
    const auto helix = [](long turns) {
        return "ARCCUT CX 0 CY 0 CZ 0 HCHANGE -10 SWEEP " + std::to_string(360L * turns) + " ;\n";
    };
    const struct {
        const char* name;
        std::string text;
        bool refused;
    } programs[] = {
        {"10,000 turns", lead + helix(10000), false},
        {"100,000 turns (refused when opened)", lead + helix(100000), true},
    };

    std::printf("load average %.1f on %ld processors at the start\n", vnbench::LoadAverage(),
                sysconf(_SC_NPROCESSORS_ONLN));
    const std::filesystem::path without = folder / "without.nc";
    std::ofstream(without) << lead;
    const vnbench::twSnapshotRun reference = vnbench::RunSnapshot(snapshot, without, folder / "without.png");
    if (!reference.written) {
        std::fprintf(stderr, "%s: vornal-view-snapshot failed on the program without a helix\n", argv[0]);
        return 1;
    }
    std::printf("== the program without a helix: %.2f s, peak %.0f MB (the reference)\n", reference.seconds,
                reference.peakMB);
    bool succeeded = true;
    for (const auto& program : programs) {
        const std::filesystem::path file = folder / "helix.nc";
        std::ofstream(file) << program.text;
        const vnbench::twSnapshotRun measured = vnbench::RunSnapshot(snapshot, file, folder / "helix.png");
        const bool expected = measured.written != program.refused;
        succeeded = succeeded && expected;
        // Adding 0 turns a rounded -0 into 0.
        const double above = std::round(measured.peakMB - reference.peakMB) + 0.0;
        std::printf("== a helix of %s%s\n", program.name,
                    expected ? "" : (program.refused ? ": A PICTURE WAS WRITTEN" : ": NO PICTURE WRITTEN"));
        std::printf("  open, play, draw  %6.2f s   (goal <= 1 s: %s)\n", measured.seconds,
                    Verdict(measured.seconds <= 1.0));
        std::printf(
            "  peak memory       %6.0f MB, %.0f MB above the reference   (goal <= 100 MB above: %s)\n",
            measured.peakMB, above, Verdict(above <= 100.0));
    }
    std::printf("load average %.1f at the end\n", vnbench::LoadAverage());
    return succeeded ? 0 : 1;
}
