// A long program through the document and the view, as the application runs it: a generated NC
// program of five million cutting moves over a 200 x 200 mm block at the default settings is opened,
// played to its end and drawn off-screen: the first frame until the whole tool path is shown (a
// slice of it a paint), a frame after it and one zoomed in. Two shapes: short moves in a raster
// ("short"), and moves that each cross the whole block ("crossing"), whose long segments the view
// must thin as well. Printed beside their goals: the time of each step and of the whole, the
// process's peak memory, the longest the user interface went without handling its messages (so
// without answering Stop), and a Stop pressed during the play. The program is written to a
// temporary file first (not timed) and removed afterwards.
//
//   bench_long_program [MOVES [short|crossing]]
//
// Without a shape both run, each in a process of its own, so that each peak is its own.

#include "twBenchPrograms.h"

#include "OffscreenHost.h"
#include "OglOffscreenWindow.h"
#include "platform/twProcessHeap.h"

#include "document/VornalApplicationDoc.h"
#include "view/VornalApplicationView.h"

#include <sys/resource.h>
#include <sys/wait.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

using vnbench::LoadAverage;

// Processor time of all the process's threads, the renderer's included.
double ProcessorSeconds() {
    return vnbench::ProcessorSeconds(CLOCK_PROCESS_CPUTIME_ID);
}

double PeakMB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

// The main frame's side: counts what the user would see of the progress, and notes the longest
// stretch without a chance to handle messages. At the moment asked for, it presses Stop from inside
// the message pump, as the menu command would arrive.
class BenchHost : public OffscreenHost {
public:
    using OffscreenHost::OffscreenHost;

    void UpdateProgress() override { ++progress; }
    void SetStatusText(const misc::twstring& text) override {
        ++statusTexts;
        status_ = misc::ToUtf8(text);
    }
    bool PumpMessages() override {
        Pumped();
        if (stopAt && Clock::now() >= *stopAt && document) {
            stopAt.reset();
            stopPressed = Clock::now();
            document->OnSimulationStop();
        }
        return true;
    }

    // A step begins: the stretch without messages is measured from here.
    void Begin() {
        last_ = Clock::now();
        longest = {};
    }
    // Where the messages are handled: at every pump, and when a step returns to the event loop.
    void Pumped() {
        const Clock::time_point now = Clock::now();
        if (now - last_ > longest) {
            longest = now - last_;
            longestAfter = lastStatus_;
        }
        last_ = now;
        lastStatus_ = status_;
    }

    CVornalApplicationDoc* document = nullptr;
    std::optional<Clock::time_point> stopAt;
    std::optional<Clock::time_point> stopPressed;
    std::size_t progress = 0;
    std::size_t statusTexts = 0;
    Clock::duration longest{};
    // The status text shown when the longest stretch began.
    std::string longestAfter;

private:
    std::string status_;
    std::string lastStatus_;
    Clock::time_point last_ = Clock::now();
};

const char* Verdict(bool met) {
    return met ? "met" : "NOT MET";
}

int Fail(const std::string& text) {
    std::fprintf(stderr, "bench_long_program: %s\n", text.c_str());
    return 1;
}

// Runs this benchmark again for each shape, one after the other; whether all succeeded.
bool RunEachShape(const std::string& moves) {
    bool succeeded = true;
    for (const char* shape : {"short", "crossing"}) {
        const pid_t child = fork();
        if (child == 0) {
            execl("/proc/self/exe", "bench_long_program", moves.c_str(), shape, static_cast<char*>(nullptr));
            std::_Exit(127);
        }
        int status = 0;
        succeeded = child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
                    WEXITSTATUS(status) == 0 && succeeded;
    }
    return succeeded;
}

// The whole run's goal is the short moves' own: moves that each cross the block cost the library
// their length in cutting, which no drawing can save.
int Run(const vnbench::twBenchProgram& program, bool wholeRunGoal) {
    // As the application starts: freed memory stays in the process for the next frame.
    platform::KeepFreedMemoryForReuse();
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("vornal-long-program-" + std::to_string(getpid()) + ".nc");
    struct Remove {
        std::filesystem::path path;
        ~Remove() {
            std::error_code ignored;
            std::filesystem::remove(path, ignored);
        }
    } remove{file};
    auto start = Clock::now();
    try {
        vnbench::WriteNcProgram(program, file.string());
    } catch (const std::exception& e) {
        return Fail(e.what());
    }
    std::printf("== %s: %.0f MB of NC text, written in %.1f s (not counted)\n", program.name.c_str(),
                double(std::filesystem::file_size(file)) / 1e6, Seconds(Clock::now() - start));

    OglOffscreenWindow window(1024, 768);
    CVornalApplicationView view(window);
    BenchHost host(view);
    CVornalApplicationDoc document(&host);
    if (document.GetManager() == nullptr || host.HasEnded())
        return Fail("the simulation library could not be loaded");
    host.document = &document;
    view.SetDocument(&document);
    document.OnNewDocument();
    view.OnInitialUpdate();
    if (!view.GetHelper().HasRenderingContext())
        return Fail("no OpenGL context");

    // Open.
    const double loadBefore = LoadAverage();
    const auto whole = Clock::now();
    const double wholeProcessor = ProcessorSeconds();
    host.Begin();
    start = Clock::now();
    double processor = ProcessorSeconds();
    if (!document.OnOpenDocument(misc::FromUtf8(file.string())))
        return Fail("the document could not open the program");
    view.OnInitialUpdate();
    host.Pumped();
    const double open = Seconds(Clock::now() - start);
    const double openProcessor = ProcessorSeconds() - processor;
    const Clock::duration openPause = host.longest;
    const std::string openPauseAfter = host.longestAfter;
    const std::size_t openTexts = host.statusTexts;

    // Play, with Stop pressed a while in and Play pressed again.
    host.Begin();
    start = Clock::now();
    processor = ProcessorSeconds();
    host.stopAt = start + std::chrono::milliseconds(1500);
    document.OnSimulationPlay();
    const Clock::time_point stopped = Clock::now();
    const float stoppedAt = document.GetManager()->GetSimulationTime();
    const float end = document.GetSimulationEndTime();
    double stopAnswer = -1;
    if (host.stopPressed)
        stopAnswer = Seconds(stopped - *host.stopPressed);
    host.Pumped();
    if (stoppedAt < end)
        document.OnSimulationPlay();
    host.Pumped();
    const double play = Seconds(Clock::now() - start);
    const double playProcessor = ProcessorSeconds() - processor;
    const Clock::duration playPause = host.longest;
    if (host.HasEnded() || document.GetManager()->GetSimulationTime() != end)
        return Fail("the play did not reach the end");

    // The first frame, to the whole tool path: the view reads a long path a slice a paint and asks
    // for the next paint once the messages are handled.
    host.Begin();
    start = Clock::now();
    processor = ProcessorSeconds();
    std::size_t paints = 0;
    do {
        view.OnDraw();
        host.Pumped();
        ++paints;
        if (view.IsReportingFailure())
            return Fail("drawing the frame failed");
    } while (window.TakeIdlePaint());
    const double frame = Seconds(Clock::now() - start);
    const double frameProcessor = ProcessorSeconds() - processor;
    const Clock::duration framePause = host.longest;

    // One more frame, timed.
    const auto timedFrame = [&] {
        host.Begin();
        const Clock::time_point begin = Clock::now();
        view.OnDraw();
        host.Pumped();
        return Seconds(Clock::now() - begin);
    };
    // A frame after that, with everything cached; then one with the eye at 0.6^3 of its distance, for
    // which the path is thinned anew.
    const double later = timedFrame();
    for (int step = 0; step < 3; ++step)
        view.GetViewer().Zoom(OglViewer::SmallestZoomStep);
    const double nearer = timedFrame();
    if (view.IsReportingFailure())
        return Fail("drawing the frame failed");
    const double total = Seconds(Clock::now() - whole) - later - nearer;
    const double totalProcessor = ProcessorSeconds() - wholeProcessor;
    const double library = double(std::uint32_t(document.GetManager()->GetMemoryUsage())) / 1e6;
    const double peak = PeakMB();
    const double longest =
        std::max({Seconds(openPause), Seconds(playPause), Seconds(framePause), later, nearer});

    std::printf("  load average %.1f before, %.1f after, on %ld processors\n", loadBefore, LoadAverage(),
                sysconf(_SC_NPROCESSORS_ONLN));
    std::printf(
        "  open                    %7.1f s, %.1f s processor   (%zu progress texts; longest without messages "
        "%.2f s, after \"%s\")\n",
        open, openProcessor, openTexts, Seconds(openPause), openPauseAfter.c_str());
    std::printf("  play to the end         %7.1f s, %.1f s processor   (%zu progress updates; longest "
                "without messages "
                "%.2f s)\n",
                play, playProcessor, host.progress, Seconds(playPause));
    std::printf("  first frame, whole path %7.1f s, %.1f s processor   (%zu paints; longest without messages "
                "%.2f s: goal <= 1 s: %s)\n",
                frame, frameProcessor, paints, Seconds(framePause), Verdict(Seconds(framePause) <= 1.0));
    std::printf("  a later frame           %7.2f s   (goal <= 1 s: %s)\n", later, Verdict(later <= 1.0));
    std::printf("  a frame zoomed in 4.6x  %7.2f s   (goal <= 1 s: %s)\n", nearer, Verdict(nearer <= 1.0));
    if (wholeRunGoal)
        std::printf("  open, play, first frame %7.1f s, %.1f s processor   (goal <= 60 s: %s)\n", total,
                    totalProcessor, Verdict(total <= 60));
    else
        std::printf("  open, play, first frame %7.1f s, %.1f s processor   (the cutting's own; no goal)\n",
                    total, totalProcessor);
    std::printf(
        "  peak memory             %7.0f MB  (goal <= 2048 MB: %s; the library's own figure %.0f MB)\n", peak,
        Verdict(peak <= 2048), library);
    std::printf("  longest without messages%7.2f s   (goal <= 1 s all the way: %s)\n", longest,
                Verdict(longest <= 1.0));
    if (stopAnswer >= 0)
        std::printf(
            "  Stop during the play    %7.3f s   to answer, stopped at %.0f of %.0f (goal <= 1 s: %s)\n",
            stopAnswer, double(stoppedAt), double(end), Verdict(stopAnswer <= 1.0));
    else
        std::printf("  Stop during the play    the play ended before Stop was pressed\n");
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const std::string moves = argc > 1 ? argv[1] : "5000000";
    const std::size_t count = std::strtoull(moves.c_str(), nullptr, 10);
    if (argc <= 2)
        return RunEachShape(moves) ? 0 : 1;
    const std::string shape = argv[2];
    if (shape == "short")
        return Run(vnbench::ShortMovesProgram(count), true);
    if (shape == "crossing")
        return Run(vnbench::CrossingMovesProgram(count), false);
    return Fail("the shape '" + shape + "' is neither short nor crossing");
}
