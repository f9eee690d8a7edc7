// The simulation library's play, export and wire figures through its interface, on the module the
// application loads, for the two generated relief programs (twBenchPrograms.h), each beside its goal:
// - play from 0 to the end in the data models "3-axis", "5-axis" and "Auto" (best of three fresh
//   modules, the first beside it): "5-axis" with a tool that does not tilt within 15% of "3-axis";
//   a play cuts on the calling thread, so beside its wall time the thread's processor time, which is
//   what the wall time comes to on an idle machine, judges the goal;
// - the exported STL against the stock's own columns: the file read record by record and cast at
//   every column's centre, beside the columns of the same program cut in this process by the
//   library's core (the module's own columns are not reachable through the interface);
// - the unsimplified and the simplified export: time, the process's peak memory above what it held
//   before the call, and what it still holds after;
// - frames per second of the stock drawn in the "Wire" draw mode beside the other modes on Mesa's
//   software renderer (800 x 800 columns).

#include "twBenchPrograms.h"

#include "platform/twOffscreenGL.h"
#include "platform/twProcessHeap.h"
#include "stock/twStock.h"

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <malloc.h>
#include <string>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

using vnbench::LoadAverage;
using vnbench::ProcessorSeconds;

double ThreadSeconds() {
    return ProcessorSeconds(CLOCK_THREAD_CPUTIME_ID);
}

const char* Verdict(bool met) {
    return met ? "met" : "NOT MET";
}

class QuietHandler final : public Vornal::twVNEventHandler {
public:
    bool OnEvent(Vornal::vnSimulationEvent) override { return true; }
};

// The process's resident memory and its peak since the last reset, in MB (Linux /proc).
double StatusMB(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::stod(line.substr(std::strlen(key))) / 1024.0;
    return 0;
}
double ResidentMB() {
    return StatusMB("VmRSS:");
}
double PeakMB() {
    return StatusMB("VmHWM:");
}
void ResetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}
// What the process has allocated and not freed, in MB: what a call keeps, whatever the allocator
// caches for its threads.
double AllocatedMB() {
    const struct mallinfo2 info = ::mallinfo2();
    return double(info.uordblks + info.hblkhd) / 1048576.0;
}

// A fresh module with the program in it, its event handler set.
struct Loaded {
    explicit Loaded(const vnbench::twBenchProgram& program, std::int32_t dataModel)
        : library(module.Library()) {
        library.SetEventHandler(misc::twAutoPointer<Vornal::twVNEventHandler>(new QuietHandler));
        made = vnbench::AddToLibrary(library, program, dataModel);
        library.SetSimulationTime(0.0f);
    }
    vnbench::twBenchModule module;
    Vornal::twVornalInterface& library;
    vnbench::twLibraryProgram made;
};

struct PlayFigures {
    double wall = std::numeric_limits<double>::infinity(); // best of three
    double thread = std::numeric_limits<double>::infinity();
    double first = 0;
};

PlayFigures PlayTime(const vnbench::twBenchProgram& program, std::int32_t dataModel) {
    PlayFigures figures;
    for (int round = 0; round < 3; ++round) {
        Loaded loaded(program, dataModel);
        const double cpu = ThreadSeconds();
        const auto start = Clock::now();
        loaded.library.SetSimulationTime(loaded.made.endTime);
        const double seconds = Seconds(start);
        figures.thread = std::min(figures.thread, ThreadSeconds() - cpu);
        if (round == 0)
            figures.first = seconds;
        figures.wall = std::min(figures.wall, seconds);
    }
    return figures;
}

void Play(const vnbench::twBenchProgram& program, double goal) {
    using Settings = Vornal::vnWorkpieceSettings;
    const PlayFigures three = PlayTime(program, Settings::ThreeAxis);
    const PlayFigures five = PlayTime(program, Settings::FiveAxis);
    const PlayFigures automatic = PlayTime(program, Settings::Auto);
    std::printf("  play 0 -> end, \"3-axis\"      %7.3f s processor, %.3f s wall   (first of three %.3f s)\n",
                three.thread, three.wall, three.first);
    std::printf(
        "  play 0 -> end, \"5-axis\"      %7.3f s processor, %.3f s wall   (first %.3f s; goal <= %.2f s "
        "and within 15%% of \"3-axis\", %+.0f%% here: %s)\n",
        five.thread, five.wall, five.first, goal, 100 * (five.thread / three.thread - 1),
        Verdict(five.thread <= goal && five.thread <= 1.15 * three.thread));
    std::printf(
        "  play 0 -> end, \"Auto\"        %7.3f s processor, %.3f s wall   (first %.3f s; the program "
        "keeps the tool along +Z, so a height field)\n",
        automatic.thread, automatic.wall, automatic.first);
}

// The program's columns, cut by the library's core in this process as the module cuts them.
std::unique_ptr<Vornal::twStock> CoreColumns(const vnbench::twBenchProgram& program) {
    Vornal::twStockSettings settings;
    settings.accuracy = Vornal::twAccuracy::Custom;
    settings.precision = double(float(program.resolution));
    settings.dataModel = Vornal::twDataModel::ThreeAxis;
    auto stock = Vornal::twStock::Create(
        Vornal::twStockBox{{0, 0, double(float(-program.height))},
                           {double(float(program.sizeX)), double(float(program.sizeY)), 0}},
        settings);
    const auto tool = vnbench::MakeTool(program);
    const Vornal::twCutter cutter = Vornal::twCutter::FromTool(*tool);
    vnbench::ForEachMove(program, [&](const vnbench::twBenchMove& m) {
        Vornal::twCutRequest request;
        request.cutter = &cutter;
        request.rapid = m.rapid;
        request.path =
            Vornal::twToolPath::Line({{m.from.x, m.from.y, m.from.z}, {}}, {{m.to.x, m.to.y, m.to.z}, {}});
        stock->Cut(request);
    });
    return stock;
}

// The binary STL cast at every column's centre: the highest point on each vertical line, compared
// with the column's top.
struct Accuracy {
    double worst = 0;
    double overMicron = 0; // share of columns off by more than 1e-3 mm
    double overTenth = 0;  // share off by more than 1e-4 mm
    std::size_t triangles = 0;
};

Accuracy AgainstColumns(const fs::path& path, const Vornal::twStock& stock) {
    const Vornal::twGridInfo& g = stock.Grid();
    std::vector<float> top(std::size_t(g.nx) * std::size_t(g.ny), -std::numeric_limits<float>::infinity());
    std::ifstream file(path, std::ios::binary);
    char header[84];
    file.read(header, sizeof(header));
    std::uint32_t count = 0;
    std::memcpy(&count, header + 80, 4);
    std::vector<char> records(50 * 65536);
    Accuracy a;
    a.triangles = count;
    for (std::uint32_t done = 0; done < count;) {
        const std::uint32_t n = std::min<std::uint32_t>(65536, count - done);
        file.read(records.data(), std::streamsize(50 * n));
        for (std::uint32_t r = 0; r < n; ++r) {
            float v[9];
            std::memcpy(v, records.data() + 50 * r + 12, sizeof(v));
            const double ax = v[0], ay = v[1], az = v[2], bx = v[3], by = v[4], bz = v[5], cx = v[6],
                         cy = v[7], cz = v[8];
            const double area = (bx - ax) * (cy - ay) - (cx - ax) * (by - ay);
            if (std::fabs(area) < 1e-12)
                continue;
            const int i0 =
                std::max(0, int(std::ceil((std::min({ax, bx, cx}) - g.originX) / g.spacing - 0.5 - 1e-6)));
            const int i1 = std::min(
                g.nx - 1, int(std::floor((std::max({ax, bx, cx}) - g.originX) / g.spacing - 0.5 + 1e-6)));
            const int j0 =
                std::max(0, int(std::ceil((std::min({ay, by, cy}) - g.originY) / g.spacing - 0.5 - 1e-6)));
            const int j1 = std::min(
                g.ny - 1, int(std::floor((std::max({ay, by, cy}) - g.originY) / g.spacing - 0.5 + 1e-6)));
            for (int j = j0; j <= j1; ++j)
                for (int i = i0; i <= i1; ++i) {
                    const double x = g.CentreX(i), y = g.CentreY(j);
                    const double u = ((bx - x) * (cy - y) - (cx - x) * (by - y)) / area;
                    const double w = ((cx - x) * (ay - y) - (ax - x) * (cy - y)) / area;
                    if (u < -1e-6 || w < -1e-6 || 1 - u - w < -1e-6)
                        continue;
                    float& t = top[std::size_t(j) * std::size_t(g.nx) + std::size_t(i)];
                    t = std::max(t, float(u * az + w * bz + (1 - u - w) * cz));
                }
        }
        done += n;
    }
    std::vector<Vornal::twInterval> column;
    std::size_t micron = 0, tenth = 0;
    for (std::int32_t j = 0; j < g.ny; ++j)
        for (std::int32_t i = 0; i < g.nx; ++i) {
            stock.ColumnIntervals(i, j, column);
            const double off = std::fabs(double(top[std::size_t(j) * std::size_t(g.nx) + std::size_t(i)]) -
                                         (column.empty() ? 0.0 : double(column.back().hi)));
            a.worst = std::max(a.worst, off);
            micron += off > 1e-3;
            tenth += off > 1e-4;
        }
    a.overMicron = double(micron) / double(top.size());
    a.overTenth = double(tenth) / double(top.size());
    return a;
}

void Export(const vnbench::twBenchProgram& program, double timeGoal) {
    const fs::path folder = fs::temp_directory_path() / ("bench_library_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path path = folder / "stock.stl";
    {
        Loaded loaded(program, Vornal::vnWorkpieceSettings::ThreeAxis);
        loaded.library.SetSimulationTime(loaded.made.endTime);
        for (float error : {0.0f, 0.01f}) {
            const double before = ResidentMB();
            const double allocated = AllocatedMB();
            ResetPeak();
            const double cpu = ProcessorSeconds(CLOCK_PROCESS_CPUTIME_ID);
            const auto start = Clock::now();
            loaded.library.ExportWorkpieceMesh(loaded.made.process, error, misc::FromUtf8(path.string()), 2);
            const double seconds = Seconds(start);
            const double processor = ProcessorSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpu;
            const double peak = PeakMB() - before;
            const double kept = AllocatedMB() - allocated;
            const double resident = ResidentMB() - before;
            const double size = double(fs::file_size(path)) / 1e6;
            if (error == 0) {
                std::printf("  export, unsimplified       %7.3f s (%.3f s processor on all threads), %.0f MB "
                            "above the "
                            "stock at the peak, %.1f MB kept after (resident %+.0f MB); %.0f MB file",
                            seconds, processor, peak, kept, resident, size);
                if (timeGoal > 0)
                    std::printf("   (goal <= %.0f s, <= 256 MB, nothing kept: %s)\n", timeGoal,
                                Verdict(seconds <= timeGoal && peak <= 256 && kept <= 1));
                else
                    std::printf("   (goal: nothing kept: %s)\n", Verdict(kept <= 1));
                const Accuracy a = AgainstColumns(path, *CoreColumns(program));
                std::printf(
                    "  export against the columns %7.5f mm at worst; %.1f%% of the columns off by more than "
                    "1e-3 mm, %.1f%% by more than 1e-4 mm   (goal <= 1e-4 mm: %s)\n",
                    a.worst, 100 * a.overMicron, 100 * a.overTenth, Verdict(a.worst <= 1e-4));
            } else {
                std::printf("  export, error %.2f mm      %7.3f s (%.3f s processor on all threads), %.0f MB "
                            "above the "
                            "stock at the peak, %.1f MB kept after (resident %+.0f MB); %.0f MB file   "
                            "(goal: nothing "
                            "kept: %s)\n",
                            double(error), seconds, processor, peak, kept, resident, size,
                            Verdict(kept <= 1));
            }
        }
    }
    fs::remove_all(folder);
}

void Draw(const vnbench::twBenchProgram& program) {
    Loaded loaded(program, Vornal::vnWorkpieceSettings::ThreeAxis);
    loaded.library.SetSimulationTime(loaded.made.endTime);
    platform::OffscreenGLContext context(1024, 768);
    context.MakeCurrent();
    vnbench::SetOverviewCamera(program, context.Width(), context.Height());
    std::printf("  renderer: %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    const struct {
        int mode;
        const char* name;
    } modes[] = {{0, "\"default\""}, {2, "\"Operation\""}, {4, "\"Wire\""}};
    double others = 0;
    for (const auto& m : modes) {
        Vornal::vnDrawSettings draw = loaded.library.GetDrawSettings(loaded.made.process);
        draw.drawMode = m.mode;
        draw.showWorkpiece = true;
        draw.showTargetShape = false;
        // The first frame builds the surface and its colours: not the steady state.
        loaded.library.DrawWorkpiece(loaded.made.process, draw);
        glFinish();
        int frames = 0;
        const auto start = Clock::now();
        while (frames < 10 || (Seconds(start) < 2.0 && frames < 200)) {
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            loaded.library.DrawWorkpiece(loaded.made.process, draw);
            glFinish();
            ++frames;
        }
        const double fps = frames / Seconds(start);
        if (m.mode == 4)
            std::printf("  draw mode %-12s      %6.1f frames/s   (goal >= 20, other modes %.1f here: %s)\n",
                        m.name, fps, others, Verdict(fps >= 20));
        else {
            std::printf("  draw mode %-12s      %6.1f frames/s\n", m.name, fps);
            others = others == 0 ? fps : std::min(others, fps);
        }
    }
    context.ReleaseCurrent();
}

} // namespace

int main() {
    // As the application starts: freed memory stays in the process for the next frame.
    platform::KeepFreedMemoryForReuse();
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::printf("load average %.1f on %u processors at the start\n", LoadAverage(),
                std::thread::hardware_concurrency());
    try {
        const vnbench::twBenchProgram small = vnbench::SmallReliefProgram();
        const vnbench::twBenchProgram large = vnbench::LargeReliefProgram();
        for (const auto& [program, playGoal, exportGoal] :
             {std::tuple{small, 0.15, 0.0}, std::tuple{large, 0.25, 2.0}}) {
            std::printf("== %s: %zu moves at %.2f mm\n", program.name.c_str(), vnbench::MoveCount(program),
                        program.resolution);
            Play(program, playGoal);
            Export(program, exportGoal);
        }
        std::printf("== %s: drawn\n", small.name.c_str());
        Draw(small);
        std::printf("load average %.1f at the end\n", LoadAverage());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_library: %s\n", e.what());
        return 1;
    } catch (const misc::twException& e) {
        std::fprintf(stderr, "bench_library: %s\n", misc::ToUtf8(e.GetErrorMessage()).c_str());
        return 1;
    }
    return 0;
}
