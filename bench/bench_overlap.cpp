// Operations that overlap in time, as a user gets them by editing "Operation Start Time": one process
// (a block of 100 x 80 x 30 mm), one channel, a 10 mm end mill and N operations each holding the
// same cut across the block, (-10, 40, 28) -> (110, 40, 28). Each simulation is built through the
// module the application loads, played there to its end (timed alone), saved, and then opened,
// played and drawn by vornal-view-snapshot as the application does. Printed beside their goals:
// - 3,000 operations all starting at 0 beside the same 3,000 one after another (within 3x);
// - 10,000 operations all starting at 0 beside the 3,000 (within 4x);
// - 3,000 tools sharing one mill, one operation each, all at 0, beside the same one after another
//   (within 3x).
// A play (in the module or in the snapshot) that takes longer than a time limit is ended and reported
// as such.
//
//   bench_overlap [limit in seconds]   (default 120)

#include "twBenchPrograms.h"
#include "twBenchSnapshot.h"

#include "twVornalInterface/vnGeometrieDef.h"
#include "twVornalInterface/vnMoveDef.h"

#include "cadcam/twToolPartDefinition.h"
#include "misc/twException.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

const char* Verdict(bool met) {
    return met ? "met" : "NOT MET";
}

// The mill "TOOL 10 0 30" makes.
misc::twAutoPointer<cadcam::twTool> Mill() {
    return misc::twAutoPointer<cadcam::twTool>(
        new cadcam::twEndMill(10.0, cadcam::MakeCylindricalHolder(20.0, 40.0, measures::Metric), 30.0, 30.0,
                              cadcam::MakeCylindricalArbor(10.0, 10.0, measures::Metric), measures::Metric));
}

struct Case {
    const char* name;
    std::size_t operations;
    // Every operation on a tool of its own, all sharing one mill; else one tool for all.
    bool toolEach;
    // All starting at 0; else one after another.
    bool overlapping;
};

// The simulation of the case, in the library emptied first; its end time.
float Build(Vornal::twVornalInterface& library, const Case& c) {
    library.Reset();
    const Vornal::vnProcessID process = library.AddProcess();
    library.SetProcessName(process, L"overlap");
    Vornal::vnWorkpieceSettings settings;
    settings.dataModel = Vornal::vnWorkpieceSettings::FiveAxis;
    auto* cube = new Vornal::vnGeometrieDefCube;
    const misc::twAutoPointer<Vornal::vnGeometrieDef> geometry(cube);
    cube->box.minX = 0;
    cube->box.minY = 0;
    cube->box.minZ = 0;
    cube->box.maxX = 100;
    cube->box.maxY = 80;
    cube->box.maxZ = 30;
    library.InitializeWorkpiece(process, library.AddWorkpiece(process, settings, geometry));

    const Vornal::vnChannelID channel = library.AddChannel();
    library.SetChannelName(channel, L"overlap");
    const misc::twAutoPointer<cadcam::twTool> mill = Mill();
    Vornal::vnToolID tool = library.AddTool(Vornal::vnToolList{mill}, channel).front();
    float start = 0;
    float end = 0;
    for (std::size_t k = 0; k < c.operations; ++k) {
        if (c.toolEach && k > 0)
            tool = library.AddTool(Vornal::vnToolList{mill}, channel).front();
        const Vornal::vnOperationID operation = library.AddOperation(tool, 0);
        auto* frame = new Vornal::vnFrameDefLinear;
        const misc::twAutoPointer<Vornal::vnFrameDef> shared(frame);
        frame->startPosition = {-10, 40, 28};
        frame->endPosition = {110, 40, 28};
        library.AddMove(operation, misc::twAutoPointer<Vornal::vnMoveDef>(new Vornal::vnMoveDefMill(shared)));
        library.SetOperationStartTime(operation, start);
        end = std::max(end, start + library.GetOperationDuration(operation));
        if (!c.overlapping)
            start = end;
    }
    return end;
}

struct Figures {
    double play = 0;
    double snapshot = 0;
    bool finished = false;
};

// Plays each case in the module and in the snapshot program, ending either after the time limit.
class OverlapBench {
public:
    OverlapBench(Vornal::twVornalInterface& library, double limit)
        : library_(library), limit_(limit), snapshot_(vnbench::SnapshotProgram()), deadline_(new Deadline) {
        library_.SetEventHandler(misc::twAutoPointer<Vornal::twVNEventHandler>(deadline_));
    }

    Figures Measure(const Case& c) {
        Figures f;
        const float end = Build(library_, c);
        library_.SetSimulationTime(0.0f);
        const Clock::time_point start = Clock::now();
        deadline_->end =
            start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(limit_));
        library_.SetSimulationTime(end);
        f.play = Seconds(start);
        deadline_->end = Clock::time_point::max();
        const bool played = library_.GetSimulationTime() == end;
        const std::filesystem::path file = folder_.Path() / "overlap.vnap";
        library_.SaveSimulation(misc::FromUtf8(file.string()));
        const vnbench::twSnapshotRun run =
            vnbench::RunSnapshot(snapshot_, file, folder_.Path() / "overlap.png", limit_);
        f.snapshot = run.seconds;
        f.finished = run.written && played;
        std::printf("  %-44s play in the module %6.2f s   snapshot %6.2f s%s\n", c.name, f.play, f.snapshot,
                    f.finished ? "" : "   (DID NOT FINISH)");
        return f;
    }

private:
    // Ends a play that runs past the time limit.
    class Deadline final : public Vornal::twVNEventHandler {
    public:
        bool OnEvent(Vornal::vnSimulationEvent) override { return Clock::now() < end; }
        Clock::time_point end = Clock::time_point::max();
    };

    Vornal::twVornalInterface& library_;
    double limit_;
    std::filesystem::path snapshot_;
    vnbench::twTemporaryFolder folder_{"vornal-bench-overlap-"};
    misc::twAutoPointer<Deadline> deadline_;
};

// A figure beside the reference it is held to.
void Compare(const char* what, const Figures& measured, const Figures& reference, double goal) {
    const double play = measured.play / reference.play;
    const double snapshot = measured.snapshot / reference.snapshot;
    std::printf("  %-44s play %5.2fx, snapshot %5.2fx   (goal <= %.0fx: %s)\n", what, play, snapshot, goal,
                Verdict(measured.finished && reference.finished && play <= goal && snapshot <= goal));
}

} // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const double limit = argc > 1 ? std::atof(argv[1]) : 120.0;
    try {
        vnbench::twBenchModule module;
        OverlapBench bench(module.Library(), limit);
        std::printf("load average %.1f on %ld processors at the start; a play ends after %.0f s\n",
                    vnbench::LoadAverage(), sysconf(_SC_NPROCESSORS_ONLN), limit);
        std::printf("== one cut of a 10 mm end mill across a block of 100 x 80 x 30 mm, N operations\n");
        const Figures inTurn = bench.Measure({"3,000 operations one after another", 3000, false, false});
        const Figures atOnce = bench.Measure({"3,000 operations all at 0", 3000, false, true});
        const Figures atOnce10k = bench.Measure({"10,000 operations all at 0", 10000, false, true});
        const Figures toolsInTurn =
            bench.Measure({"3,000 tools of one mill, one after another", 3000, true, false});
        const Figures toolsAtOnce = bench.Measure({"3,000 tools of one mill, all at 0", 3000, true, true});
        std::printf("== overlapping beside the same work done in turn\n");
        Compare("3,000 at 0 beside 3,000 one after another", atOnce, inTurn, 3.0);
        Compare("10,000 at 0 beside 3,000 at 0", atOnce10k, atOnce, 4.0);
        Compare("3,000 tools at 0 beside one after another", toolsAtOnce, toolsInTurn, 3.0);
    } catch (const misc::twException& e) {
        std::fprintf(stderr, "%s: %s\n", argv[0], misc::ToUtf8(e.GetErrorMessage()).c_str());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
        return 1;
    }
    std::printf("load average %.1f at the end\n", vnbench::LoadAverage());
    return 0;
}
