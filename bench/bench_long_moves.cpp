// Single long moves that the library takes: what one helix costs to play, through the module the
// application loads and its interface (the library alone, events to a handler that does nothing),
// and through vornal-view-snapshot (the document opens, plays and draws it as the application
// does). Each program runs beside the same program without its helix, measured in the same run, and
// each play runs in a process of its own, so that each peak is its own. The moves are those of
// LongMoves (twBenchPrograms.h): the helix of radius 1 m and 10,000 turns, thread milling, and
// 10,000 turns cutting a 3.2 m block.
// Printed: wall seconds and peak memory of each, and what the helix adds to the reference.
//
//   bench_long_moves

#include "twBenchChild.h"
#include "twBenchPrograms.h"
#include "twBenchSnapshot.h"

#include "cadcam/twTool.h"

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;
using Point = cadcam::twTPoint3d<float>;

struct Figures {
    bool played = false;
    double seconds = 0;
    double peakMB = 0;
};

double PeakMB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

// The program in a fresh module as the import builds it, played from 0 to its end.
Figures PlayInLibrary(const vnbench::twBenchLongMove& m, bool withHelix) {
    vnbench::twBenchModule module;
    Vornal::twVornalInterface& library = module.Library();
    class Quiet final : public Vornal::twVNEventHandler {
    public:
        bool OnEvent(Vornal::vnSimulationEvent) override { return true; }
    };
    library.SetEventHandler(misc::twAutoPointer<Vornal::twVNEventHandler>(new Quiet));

    const Vornal::vnProcessID process = library.AddProcess();
    auto* cube = new Vornal::vnGeometrieDefCube;
    const misc::twAutoPointer<Vornal::vnGeometrieDef> geometry(cube);
    cube->box.SetFromPoints(m.stockMin, m.stockMax);
    library.InitializeWorkpiece(process, library.AddWorkpiece(process, {}, geometry));
    const double d = m.toolDiameter;
    const misc::twAutoPointer<cadcam::twTool> mill(new cadcam::twEndMill(
        d, cadcam::MakeCylindricalHolder(2.0 * d, 4.0 * d, measures::Metric), m.flute, m.flute,
        cadcam::MakeCylindricalArbor(d, d, measures::Metric), measures::Metric));
    const Vornal::vnToolID tool = library.AddTool(Vornal::vnToolList{mill}, library.AddChannel()).front();
    const Vornal::vnOperationID operation = library.AddOperation(tool, 0);
    const auto add = [&](Vornal::vnFrameDef* frame, bool rapid) {
        auto* move = new Vornal::vnMoveDefMill(misc::twAutoPointer<Vornal::vnFrameDef>(frame));
        move->rapid = rapid;
        library.AddMove(operation, misc::twAutoPointer<Vornal::vnMoveDef>(move));
    };
    const Point above{m.start.x, m.start.y, m.stockMax.z + 10};
    auto* down = new Vornal::vnFrameDefLinear;
    down->startPosition = above;
    down->endPosition = m.start;
    add(down, true);
    if (withHelix) {
        auto* helix = new Vornal::vnFrameDefHelix(float(m.sweepDegrees), m.centre, {0, 0, 1},
                                                  float(m.heightChange), 0.0f);
        helix->startPosition = m.start;
        add(helix, false);
    }
    library.SetOperationStartTime(operation, 0.0f);
    const float end = library.GetOperationStartTime(operation) + library.GetOperationDuration(operation);

    const Clock::time_point start = Clock::now();
    library.SetSimulationTime(end);
    Figures figures;
    figures.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    figures.played = library.GetSimulationTime() == end;
    figures.peakMB = PeakMB();
    return figures;
}

void Print(const char* what, const Figures& with, const Figures& without, bool ok) {
    std::printf("  %-9s %7.2f s, peak %5.0f MB%s   (without the helix %5.2f s, %4.0f MB: the helix adds "
                "%.2f s, %.0f MB)\n",
                what, with.seconds, with.peakMB, ok ? "" : " NOT PLAYED", without.seconds, without.peakMB,
                with.seconds - without.seconds, with.peakMB - without.peakMB + 0.0);
}

} // namespace

int main(int, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const std::optional<std::filesystem::path> snapshot = vnbench::FindSnapshotProgram(argv[0]);
    const vnbench::twTemporaryFolder temporary("vornal-bench-long-moves-");
    std::printf("load average %.1f on %ld processors at the start\n", vnbench::LoadAverage(),
                sysconf(_SC_NPROCESSORS_ONLN));
    bool succeeded = true;
    for (const vnbench::twBenchLongMove& m : vnbench::LongMoves()) {
        std::printf("== %s\n", m.name);
        const Figures with = vnbench::InChildProcess<Figures>([&] { return PlayInLibrary(m, true); });
        const Figures without = vnbench::InChildProcess<Figures>([&] { return PlayInLibrary(m, false); });
        Print("library", with, without, with.played);
        succeeded = succeeded && with.played;
        if (!snapshot)
            continue;
        Figures view[2];
        for (const bool withHelix : {true, false}) {
            const std::filesystem::path file = temporary.Path() / "program.nc";
            std::ofstream(file) << vnbench::LongMoveNcProgram(m, withHelix);
            const vnbench::twSnapshotRun run =
                vnbench::RunSnapshot(*snapshot, file, temporary.Path() / "program.png");
            view[withHelix ? 0 : 1] = {run.written, run.seconds, run.peakMB};
        }
        Print("view", view[0], view[1], view[0].played);
        succeeded = succeeded && view[0].played;
    }
    std::printf("load average %.1f at the end\n", vnbench::LoadAverage());
    return succeeded ? 0 : 1;
}
