// Jumps in time through the simulation library's interface, on the module the application loads: two
// generated finishing programs played to their end, then 200 seeded random jumps, each timed alone
// and with one frame of the stock drawn after it on Mesa's software renderer; the library's memory
// (its own figure, GetMemoryUsage) through the run and the jumps; and the time of 0 -> end -> 0 ->
// end beside one play. Each figure stands beside its goal.

#include "twBenchPrograms.h"

#include "platform/twOffscreenGL.h"
#include "platform/twProcessHeap.h"

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::time_point since) {
    return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

double MB(std::uint64_t bytes) {
    return double(bytes) / 1e6;
}

// Counts the events and, while a run is watched, keeps the largest memory figure the library
// reports at its update events; the jumps are timed without it and sampled after each.
class BenchHandler final : public Vornal::twVNEventHandler {
public:
    explicit BenchHandler(Vornal::twVornalInterface& library) : library_(library) {}
    bool OnEvent(Vornal::vnSimulationEvent event) override {
        ++events;
        if (event.update && watching)
            Sample();
        return true;
    }
    void Sample() { peakMemory = std::max(peakMemory, Memory()); }
    std::uint64_t Memory() const { return std::uint32_t(library_.GetMemoryUsage()); }

    std::uint64_t events = 0;
    std::uint64_t peakMemory = 0;
    bool watching = false;

private:
    Vornal::twVornalInterface& library_;
};

struct Goals {
    double p99;
    double max;
    double drawnP99;
    double memoryMB;
};

struct Figures {
    double mean = 0;
    double p99 = 0;
    double max = 0;
};

Figures Summary(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    Figures f;
    for (double t : times)
        f.mean += t;
    f.mean /= double(times.size());
    f.p99 = times[std::min(times.size() - 1, times.size() * 99 / 100)];
    f.max = times.back();
    return f;
}

const char* Verdict(bool met) {
    return met ? "met" : "NOT MET";
}

void Run(const vnbench::twBenchProgram& program, const Goals& goals, platform::OffscreenGLContext& context) {
    vnbench::twBenchModule module;
    Vornal::twVornalInterface& library = module.Library();
    misc::twAutoPointer<BenchHandler> handler(new BenchHandler(library));
    library.SetEventHandler(misc::twAutoPointer<Vornal::twVNEventHandler>(handler));

    auto start = Clock::now();
    const vnbench::twLibraryProgram made = vnbench::AddToLibrary(library, program);
    const double built = Milliseconds(start);
    const float end = made.endTime;
    std::printf("== %s: %zu moves, end time %.0f, built in the library in %.0f ms (load average %.1f)\n",
                program.name.c_str(), vnbench::MoveCount(program), double(end), built,
                vnbench::LoadAverage());

    library.SetSimulationTime(0.0f);
    handler->watching = true;
    start = Clock::now();
    library.SetSimulationTime(end);
    const double play = Milliseconds(start);
    handler->watching = false;
    handler->Sample();
    const std::uint64_t afterPlay = handler->Memory();

    // Back to the start and to the end again: the second run to the end finds the first one's
    // checkpoints, so that 0 -> end -> 0 -> end costs one play.
    start = Clock::now();
    library.SetSimulationTime(0.0f);
    const double back = Milliseconds(start);
    start = Clock::now();
    library.SetSimulationTime(end);
    const double again = Milliseconds(start);
    const double sequence = play + back + again;

    // The jumps, stock alone.
    std::mt19937 random(2024);
    std::uniform_real_distribution<float> when(0.0f, end);
    std::vector<float> targets(200);
    for (float& t : targets)
        t = when(random);
    std::vector<double> jumps;
    std::vector<double> jumpsProcessor;
    for (float t : targets) {
        const double processor = vnbench::ProcessorSeconds(CLOCK_THREAD_CPUTIME_ID);
        start = Clock::now();
        library.SetSimulationTime(t);
        jumps.push_back(Milliseconds(start));
        jumpsProcessor.push_back(1e3 * (vnbench::ProcessorSeconds(CLOCK_THREAD_CPUTIME_ID) - processor));
        handler->Sample();
    }
    const Figures alone = Summary(jumps);
    const Figures aloneProcessor = Summary(jumpsProcessor);

    // The same jumps, each followed by one frame of the stock.
    context.MakeCurrent();
    vnbench::SetOverviewCamera(program, context.Width(), context.Height());
    const Vornal::vnDrawSettings draw = library.GetDrawSettings(made.process);
    library.DrawWorkpiece(made.process, draw); // the whole surface once, as the first paint makes it
    glFinish();
    handler->Sample();
    std::vector<double> drawn;
    for (float t : targets) {
        start = Clock::now();
        library.SetSimulationTime(t);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        library.DrawWorkpiece(made.process, draw);
        glFinish();
        drawn.push_back(Milliseconds(start));
        handler->Sample();
    }
    const Figures withFrame = Summary(drawn);
    const std::uint64_t atEnd = handler->Memory();
    context.ReleaseCurrent();

    std::printf("  play 0 -> end               %8.1f ms   (%llu events in all runs)\n", play,
                static_cast<unsigned long long>(handler->events));
    std::printf(
        "  end -> 0, 0 -> end again    %8.1f ms, %.1f ms   (0 -> end -> 0 -> end costs %.2f plays; goal "
        "one: %s)\n",
        back, again, sequence / play, Verdict(sequence <= 1.25 * play));
    std::printf(
        "  jump, stock only            %8.2f ms mean, %.2f ms p99, %.2f ms max   (goal p99 <= %.0f ms, "
        "max <= %.0f ms: %s)\n",
        alone.mean, alone.p99, alone.max, goals.p99, goals.max,
        Verdict(alone.p99 <= goals.p99 && alone.max <= goals.max));
    std::printf(
        "    the same, processor time   %8.2f ms mean, %.2f ms p99, %.2f ms max   (load average %.1f)\n",
        aloneProcessor.mean, aloneProcessor.p99, aloneProcessor.max, vnbench::LoadAverage());
    std::printf("  jump with one drawn frame   %8.2f ms mean, %.2f ms p99, %.2f ms max", withFrame.mean,
                withFrame.p99, withFrame.max);
    if (goals.drawnP99 > 0)
        std::printf("   (goal p99 <= %.0f ms on the software renderer: %s)\n", goals.drawnP99,
                    Verdict(withFrame.p99 <= goals.drawnP99));
    else
        std::printf("\n");
    std::printf(
        "  library memory              %8.1f MB after the play, %.1f MB at the end, %.1f MB at most   "
        "(goal <= %.0f MB all the way through: %s)\n",
        MB(afterPlay), MB(atEnd), MB(handler->peakMemory), goals.memoryMB,
        Verdict(MB(handler->peakMemory) <= goals.memoryMB));
}

} // namespace

int main() {
    // As the application starts: freed memory stays in the process for the next frame.
    platform::KeepFreedMemoryForReuse();
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    try {
        platform::OffscreenGLContext context(1024, 768);
        context.MakeCurrent();
        std::printf("renderer: %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
        context.ReleaseCurrent();
        Run(vnbench::SmallReliefProgram(), {10, 20, 40, 96}, context);
        Run(vnbench::LargeReliefProgram(), {30, 60, 0, 320}, context);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_jumps: %s\n", e.what());
        return 1;
    } catch (const misc::twException& e) {
        std::fprintf(stderr, "bench_jumps: %s\n", misc::ToUtf8(e.GetErrorMessage()).c_str());
        return 1;
    }
    return 0;
}
