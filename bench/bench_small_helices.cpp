// Many small helices of ten thousand turns through vornal-view-snapshot, the program that opens,
// plays and draws a document as the application does, at 600 x 450: 100 helices of radius 1 mm,
// 1,000 of radius 0.1 mm and 10,000 of radius 0.01 mm beside a 40 mm block (ManySmallHelices,
// twBenchPrograms.h). Beside each, measured in the same run: the same program opened and played to
// its end by the document without a view, in a process of its own, and the same program without its
// turns through the snapshot program.
// Printed: wall seconds and peak memory of each, and what the view adds to opening and playing.
// The programs are written to a temporary folder first and removed afterwards.
//
//   bench_small_helices

#include "twBenchChild.h"
#include "twBenchPrograms.h"
#include "twBenchSnapshot.h"

#include "document/VornalApplicationDoc.h"
#include "document/twDocumentHost.h"

#include "misc/twString.h"

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

// The size the view is drawn at.
constexpr const char* WindowSize = "600x450";
// A snapshot still running after this long is ended and said to be.
constexpr double SnapshotLimitSeconds = 1800.0;

struct Figures {
    bool done = false;
    bool timedOut = false;
    double seconds = 0;
    double peakMB = 0;
};

// A main window that shows nothing: without one the document ends a run at its first event.
class PlayingHost final : public twSilentDocumentHost {
public:
    bool HasMainWindow() const override { return true; }
};

// The program opened and played to its end by the document, as the application does without its
// view.
Figures OpenAndPlay(const std::filesystem::path& file) {
    PlayingHost host;
    CVornalApplicationDoc document(&host);
    if (document.GetManager() == nullptr)
        return {};
    document.OnNewDocument();
    const Clock::time_point start = Clock::now();
    if (!document.OnOpenDocument(misc::PathFromBytes(file.string())))
        return {};
    document.OnSimulationSetToEnd();
    Figures figures;
    figures.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    figures.done = document.GetManager()->GetSimulationTime() == document.GetSimulationEndTime();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    figures.peakMB = usage.ru_maxrss / 1024.0;
    return figures;
}

Figures Snapshot(const std::filesystem::path& program, const std::filesystem::path& file,
                 const std::filesystem::path& picture) {
    const vnbench::twSnapshotRun run =
        vnbench::RunSnapshot(program, file, picture, SnapshotLimitSeconds, WindowSize);
    return {run.written, run.timedOut, run.seconds, run.peakMB};
}

void Print(const char* what, const Figures& f, const char* role) {
    std::printf("  %-28s %8.2f s, peak %5.0f MB%s   (%s)\n", what, f.seconds, f.peakMB,
                f.timedOut ? " ENDED AT THE TIME LIMIT" : (f.done ? "" : " FAILED"), role);
}

} // namespace

int main(int, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const std::optional<std::filesystem::path> snapshot = vnbench::FindSnapshotProgram(argv[0]);
    if (!snapshot)
        return 1;
    const vnbench::twTemporaryFolder temporary("vornal-bench-small-helices-");
    const std::filesystem::path& folder = temporary.Path();
    std::printf("load average %.1f on %ld processors at the start; the view drawn at %s\n",
                vnbench::LoadAverage(), sysconf(_SC_NPROCESSORS_ONLN), WindowSize);
    bool succeeded = true;
    for (const vnbench::twBenchHelices& helices : vnbench::ManySmallHelices()) {
        std::printf("== %s, 10,000 turns each\n", helices.name);
        const std::filesystem::path with = folder / "helices.nc";
        const std::filesystem::path without = folder / "without.nc";
        std::ofstream(with) << vnbench::HelicesNcProgram(helices, true);
        std::ofstream(without) << vnbench::HelicesNcProgram(helices, false);

        const Figures drawn = Snapshot(*snapshot, with, folder / "helices.png");
        const Figures played = vnbench::InChildProcess<Figures>([&] { return OpenAndPlay(with); });
        const Figures bare = Snapshot(*snapshot, without, folder / "without.png");
        Print("open, play and draw", drawn, "ours: the snapshot");
        Print("open and play", played, "reference: the document without a view");
        Print("without the turns", bare, "reference: the snapshot of the rest of the program");
        if (drawn.done && played.done)
            std::printf("  the view adds %.2f s to opening and playing\n", drawn.seconds - played.seconds);
        succeeded = succeeded && drawn.done && played.done && bare.done;
    }
    std::printf("load average %.1f at the end\n", vnbench::LoadAverage());
    return succeeded ? 0 : 1;
}
