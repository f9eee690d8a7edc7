// The view's tool path past its memory budget, through the document and the view as the application
// runs them: a saved simulation of one channel with a 10 mm end mill and no stock is opened, "Show
// Active Toolpath" is turned off, the simulation is set to its end and the path is drawn off-screen
// at 160 x 120: the first frame until the whole path is shown (a slice of it a paint), a repaint
// with the same camera, and a new viewport (zoomed in a step), each until the path is whole again.
// Two paths longer than the budget:
// - "scattered": 100,000 operations one after another, each of 60 straight cuts between
//   pseudo-random points within 40 mm of the origin (about 1.3 times the budget);
// - "long": one operation of 7,000,000 such cuts.
// Each is drawn with the view's default budget and, as the reference, with a budget that holds
// everything, each in a process of its own; the figures are printed beside their goals. The files
// are written to a temporary folder first (not timed) and removed afterwards.
//
//   bench_path_cache [scattered|long [OPERATIONS MOVES]]   (both at their own sizes when none is named)

#include "twBenchFiles.h"
#include "twBenchPrograms.h"
#include "twBenchSnapshot.h"

#include "OffscreenHost.h"
#include "OglOffscreenWindow.h"
#include "platform/twProcessHeap.h"

#include "document/VornalApplicationDoc.h"
#include "view/VornalApplicationView.h"

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWidth = 160;
constexpr int kHeight = 120;
// A repaint and a new viewport (scattered), and the first frame (long), against the reference.
constexpr double kGoalRatio = 2.0;
// The reference's budget: a petabyte.
constexpr std::uint64_t kHoldsEverything = std::uint64_t(1) << 50;

struct Case {
    const char* name;
    std::size_t operations;
    std::size_t movesEach;
};
constexpr Case kCases[] = {{"scattered", 100'000, 60}, {"long", 1, 7'000'000}};

// Paints until the view asks for no more.
struct Frame {
    double seconds = 0;
    int paints = 0;
};

struct Frames {
    Frame first;
    Frame repaint;
    Frame viewport;
    double cacheMB = 0;
    bool held = false;
};

int Fail(const std::string& text) {
    std::fprintf(stderr, "bench_path_cache: %s\n", text.c_str());
    return 1;
}

// In a process of its own: opens the file, draws the three frames with the budget, and prints them on
// one line for the parent.
int Draw(const std::filesystem::path& file, std::uint64_t budget) {
    platform::KeepFreedMemoryForReuse();
    OglOffscreenWindow window(kWidth, kHeight);
    CVornalApplicationView view(window);
    OffscreenHost host(view);
    CVornalApplicationDoc document(&host);
    if (document.GetManager() == nullptr || host.HasEnded())
        return Fail("the simulation library could not be loaded");
    view.SetDocument(&document);
    document.OnNewDocument();
    view.OnInitialUpdate();
    if (!view.GetHelper().HasRenderingContext())
        return Fail("no OpenGL context");
    if (!document.OnOpenDocument(misc::FromUtf8(file.string())))
        return Fail(file.string() + ": the document could not open it");
    view.OnInitialUpdate();
    document.OnPropertyChanged(L"Show Active Toolpath", false, nullptr);
    document.OnSimulationSetToEnd();
    if (host.HasEnded())
        return Fail(file.string() + ": the simulation failed");
    view.GetPathCache().SetBudget(budget);

    bool failed = false;
    const auto paint = [&] {
        Frame frame;
        const Clock::time_point start = Clock::now();
        do {
            view.OnDraw();
            ++frame.paints;
            failed = failed || view.IsReportingFailure();
        } while (window.TakeIdlePaint());
        frame.seconds = std::chrono::duration<double>(Clock::now() - start).count();
        return frame;
    };
    Frames frames;
    frames.first = paint();
    frames.repaint = paint();
    view.GetViewer().Zoom(OglViewer::SmallestZoomStep);
    frames.viewport = paint();
    if (failed)
        return Fail("drawing a frame failed");
    const OglPathCache& cache = view.GetPathCache();
    bool held = true;
    for (std::size_t k = 0; k < cache.GetChunks().size(); ++k)
        held = held && cache.HoldsChunk(k);
    std::printf("%.3f %d %.3f %d %.3f %d %.1f %d\n", frames.first.seconds, frames.first.paints,
                frames.repaint.seconds, frames.repaint.paints, frames.viewport.seconds,
                frames.viewport.paints, double(cache.MemoryBytes()) / 1048576.0, held ? 1 : 0);
    return 0;
}

// Runs this benchmark again to draw the file with the budget.
std::optional<Frames> DrawInChild(const std::filesystem::path& file, std::uint64_t budget) {
    const std::string command = "'" + std::filesystem::canonical("/proc/self/exe").string() + "' draw '" +
                                file.string() + "' " + std::to_string(budget);
    FILE* child = popen(command.c_str(), "r");
    if (child == nullptr)
        return std::nullopt;
    Frames frames;
    int held = 0;
    const int read = std::fscanf(child, "%lf %d %lf %d %lf %d %lf %d", &frames.first.seconds,
                                 &frames.first.paints, &frames.repaint.seconds, &frames.repaint.paints,
                                 &frames.viewport.seconds, &frames.viewport.paints, &frames.cacheMB, &held);
    frames.held = held != 0;
    if (pclose(child) != 0 || read != 8)
        return std::nullopt;
    return frames;
}

const char* Verdict(bool met) {
    return met ? "met" : "NOT MET";
}

void PrintFrame(const char* name, const Frame& ours, const Frame& reference, bool goal) {
    const double ratio = ours.seconds / reference.seconds;
    std::printf("  %-13s %8.2f s (%3d paints)   all held %8.2f s (%3d paints)   %5.2fx", name, ours.seconds,
                ours.paints, reference.seconds, reference.paints, ratio);
    if (goal)
        std::printf("   (goal <= %.0fx: %s)\n", kGoalRatio, Verdict(ratio <= kGoalRatio));
    else
        std::printf("   (no goal)\n");
}

bool Measure(const Case& c, const std::filesystem::path& folder) {
    const std::filesystem::path file = folder / (std::string(c.name) + ".vnap");
    const Clock::time_point start = Clock::now();
    {
        const vnbench::twBenchModule module;
        vnbench::WriteScatteredMovesFile(module.Library(), c.operations, c.movesEach, file);
    }
    std::printf("== %s: %zu operation(s) x %zu straight cuts (a file of %.0f MB, written in %.1f s, not "
                "counted)\n",
                c.name, c.operations, c.movesEach, double(std::filesystem::file_size(file)) / 1e6,
                std::chrono::duration<double>(Clock::now() - start).count());
    const std::optional<Frames> reference = DrawInChild(file, kHoldsEverything);
    const std::optional<Frames> ours = DrawInChild(file, OglPathCache::DefaultBudget);
    if (!reference || !ours)
        return Fail(std::string(c.name) + ": drawing failed") == 0;
    std::printf("  the path cache holds %.0f MB with the default budget of %.0f MB (%s), %.0f MB holding "
                "everything\n",
                ours->cacheMB, double(OglPathCache::DefaultBudget) / 1048576.0,
                ours->held ? "every chunk held" : "some chunks read again in every frame",
                reference->cacheMB);
    const bool scattered = std::string(c.name) == "scattered";
    PrintFrame("first frame", ours->first, reference->first, !scattered);
    PrintFrame("repaint", ours->repaint, reference->repaint, scattered);
    PrintFrame("new viewport", ours->viewport, reference->viewport, scattered);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const std::string only = argc > 1 ? argv[1] : "";
    if (only == "draw" && argc == 4)
        return Draw(argv[2], std::strtoull(argv[3], nullptr, 10));
    if ((!only.empty() && only != "scattered" && only != "long") || argc == 3 || argc > 4) {
        std::fprintf(stderr, "usage: %s [scattered|long [OPERATIONS MOVES]]\n", argv[0]);
        return 2;
    }
    const vnbench::twTemporaryFolder folder("vornal-bench-path-cache-");
    std::printf("load average %.1f on %ld processors at the start; drawn at %dx%d\n", vnbench::LoadAverage(),
                sysconf(_SC_NPROCESSORS_ONLN), kWidth, kHeight);
    bool succeeded = true;
    for (Case c : kCases) {
        if (!only.empty() && only != c.name)
            continue;
        if (argc == 4) {
            c.operations = std::strtoull(argv[2], nullptr, 10);
            c.movesEach = std::strtoull(argv[3], nullptr, 10);
        }
        succeeded = Measure(c, folder.Path()) && succeeded;
    }
    std::printf("load average %.1f at the end\n", vnbench::LoadAverage());
    return succeeded ? 0 : 1;
}
