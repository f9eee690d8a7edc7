// The peak memory of long tool paths through vornal-view-snapshot, the program that opens, plays and
// draws a document as the application does, in a small window (160 x 120) where the whole path
// lands on few pixels:
// - "crossing": five million cuts that each cross a 100 x 80 x 30 block with a 10 mm end mill, to
//   and fro along x, one millimetre further along y each time and from the start again after 80 (an
//   NC program of 84 MB): every line of the path is drawn many times over, across the whole window;
// - "referenced": a saved simulation whose 32 million moves all refer to one move written before
//   (a file of a few kilobytes): the library keeps them small, and the view must keep what it draws
//   of them within its own bound.
// Each peak is printed beside its goal and beside the reference measured in the same run: the
// crossing program's first lines, and the saved simulation with two of its moves. The inputs are
// written to a temporary folder first (not counted) and removed afterwards.
//
//   bench_view_memory [crossing|referenced]   (both when none is named)

#include "twBenchFiles.h"
#include "twBenchPrograms.h"
#include "twBenchSnapshot.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr const char* kWindow = "160x120";

const char* Verdict(bool met) {
    return met ? "met" : "NOT MET";
}

// Runs the snapshot program on the reference and then on the input, and prints the peaks of both.
bool Measure(const std::filesystem::path& snapshot, const char* referenceName,
             const std::filesystem::path& reference, const std::filesystem::path& input, double goalMB) {
    constexpr double kNoLimit = std::numeric_limits<double>::infinity();
    const vnbench::twSnapshotRun base = vnbench::RunSnapshot(
        snapshot, reference, reference.parent_path() / "reference.png", kNoLimit, kWindow);
    std::printf("  %-24s %7.1f s   peak %6.0f MB (the reference)%s\n", referenceName, base.seconds,
                base.peakMB, base.written ? "" : "   NO PICTURE WRITTEN");
    const vnbench::twSnapshotRun run =
        vnbench::RunSnapshot(snapshot, input, input.parent_path() / "input.png", kNoLimit, kWindow);
    std::printf("  %-24s %7.1f s   peak %6.0f MB, %.0f MB above the reference   (goal <= %.0f MB: %s)%s\n",
                "open, play, draw", run.seconds, run.peakMB, run.peakMB - base.peakMB, goalMB,
                Verdict(run.written && run.peakMB <= goalMB), run.written ? "" : "   NO PICTURE WRITTEN");
    return base.written && run.written;
}

// The block, the end mill and the way down to the first cut, then that many cuts.
void WriteCrossings(const std::filesystem::path& path, std::size_t cuts) {
    std::ofstream out(path);
    out << "STOCKCUBE 0 0 0 100 80 30 ;\nTOOL 10 0 30 ;\nRAPID X -10 Y -10 Z 50 ;\nRAPID Z 28 ;\n";
    std::string text;
    for (std::size_t k = 0; k < cuts; ++k) {
        text += k % 2 == 0 ? "CUT X 110 Y " : "CUT X -10 Y ";
        text += std::to_string(k % 80);
        text += " ;\n";
        if (text.size() > (1u << 20)) {
            out << text;
            text.clear();
        }
    }
    out << text;
}

bool Crossing(const std::filesystem::path& snapshot, const std::filesystem::path& folder) {
    constexpr std::size_t kCuts = 5'000'000;
    constexpr double kGoalMB = 2048;
    const std::filesystem::path reference = folder / "crossing-start.nc";
    const std::filesystem::path program = folder / "crossing.nc";
    WriteCrossings(reference, 2);
    WriteCrossings(program, kCuts);
    std::printf("== %zu cuts crossing the block (%.0f MB of NC text)\n", kCuts,
                double(std::filesystem::file_size(program)) / 1e6);
    return Measure(snapshot, "its first two cuts", reference, program, kGoalMB);
}

bool Referenced(const std::filesystem::path& snapshot, const std::filesystem::path& folder) {
    constexpr std::size_t kMoves = 32'000'000;
    constexpr double kGoalMB = 3072;
    const std::filesystem::path reference = folder / "two-moves.vnap";
    const std::filesystem::path file = folder / "referenced.vnap";
    {
        const vnbench::twBenchModule module;
        const auto write = [&](const std::filesystem::path& path, std::size_t moves) {
            const std::vector<std::uint8_t> bytes =
                vnbench::ReferencedMovesFile(module.Library(), moves, folder);
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()),
                       static_cast<std::streamsize>(bytes.size()));
        };
        write(reference, 2);
        write(file, kMoves);
    }
    std::printf("== a saved simulation of %zu moves referring to one (a file of %.1f KB)\n", kMoves,
                double(std::filesystem::file_size(file)) / 1024.0);
    return Measure(snapshot, "two of its moves", reference, file, kGoalMB);
}

} // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const std::optional<std::filesystem::path> found = vnbench::FindSnapshotProgram(argv[0]);
    if (!found)
        return 1;
    const std::filesystem::path& snapshot = *found;
    const std::string only = argc > 1 ? argv[1] : "";
    if (!only.empty() && only != "crossing" && only != "referenced") {
        std::fprintf(stderr, "usage: %s [crossing|referenced]\n", argv[0]);
        return 2;
    }
    const vnbench::twTemporaryFolder folder("vornal-bench-view-memory-");
    std::printf("load average %.1f on %ld processors at the start; drawn at %s\n", vnbench::LoadAverage(),
                sysconf(_SC_NPROCESSORS_ONLN), kWindow);
    bool succeeded = true;
    if (only.empty() || only == "crossing")
        succeeded = Crossing(snapshot, folder.Path()) && succeeded;
    if (only.empty() || only == "referenced")
        succeeded = Referenced(snapshot, folder.Path()) && succeeded;
    std::printf("load average %.1f at the end\n", vnbench::LoadAverage());
    return succeeded ? 0 : 1;
}
