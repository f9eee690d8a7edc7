// The simulation library's model through its interface, on the module the application loads:
// - what it keeps per imported move: the generated finishing programs handed over as the import hands
//   them (the application's own objects released after each call), the heap the library holds
//   afterwards per move beside its goal, and the same program with a tool that tilts along the lines
//   (orientations change at every move); the time per move handed over and handed back;
// - loading a saved simulation whose kinematic nodes hang in one line of parents, beside one whose
//   nodes are all roots: checking the lines takes time in proportion to the nodes;
// - a program of 20,000 tool definitions of one size, each with an operation, one after the other on
//   one channel: the first and a later frame drawn off-screen as the view draws tools (once for all,
//   then tool by tool for the transparent pass) and the heap they leave, beside a program of one.

#include "twBenchPrograms.h"

#include "platform/twOffscreenGL.h"

#include <GL/gl.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <malloc.h>
#include <unistd.h>

namespace {

using namespace Vornal;
using Clock = std::chrono::steady_clock;

constexpr double kGoalBytesPerMove = 160.0;

double Seconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

// Bytes in use on the heap, blocks mapped on their own (large vectors) included.
std::size_t HeapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

struct Measured {
    std::size_t moves = 0;
    double bytesPerMove = 0;
    double addSeconds = 0;
    double getSeconds = 0;
};

// The program as the import builds it; with tilt, every cutting move turns the tool a little about x.
Measured Import(twVornalInterface& library, const vnbench::twBenchProgram& program, bool tilt) {
    library.Reset();
    const std::size_t before = HeapInUse();
    const Clock::time_point start = Clock::now();
    vnOperationID operation;
    if (!tilt) {
        operation = vnbench::AddToLibrary(library, program).operation;
    } else {
        const vnChannelID channel = library.AddChannel();
        operation = library.AddOperation(library.AddTool({vnbench::MakeTool(program)}, channel).front(), 0);
        Quaternion orientation;
        vnbench::ForEachMove(program, [&](const vnbench::twBenchMove& m) {
            auto* frame = new vnFrameDefLinear;
            const misc::twAutoPointer<vnFrameDef> shared(frame);
            frame->startPosition = m.from;
            frame->endPosition = m.to;
            frame->startOrientation = orientation;
            const float angle = 0.2f * std::sin(0.05f * m.to.x);
            if (!m.rapid)
                orientation = {std::cos(angle / 2), std::sin(angle / 2), 0.0f, 0.0f};
            frame->endOrientation = orientation;
            auto* move = new vnMoveDefMill(shared);
            move->rapid = m.rapid;
            library.AddMove(operation, misc::twAutoPointer<vnMoveDef>(move));
        });
    }
    const Clock::time_point added = Clock::now();
    Measured m;
    m.moves = static_cast<std::size_t>(library.GetMoveCount(operation));
    m.bytesPerMove = static_cast<double>(HeapInUse() - before) / static_cast<double>(m.moves);
    m.addSeconds = Seconds(start, added);
    for (std::size_t k = 0; k < m.moves; ++k)
        if (library.GetMove(operation, vnMoveID(static_cast<int>(k))).IsNull())
            std::printf("move %zu was not handed back\n", k);
    m.getSeconds = Seconds(added, Clock::now());
    return m;
}

// Seconds to load a saved simulation of that many nodes, each under the one before it or all roots.
double LoadNodes(twVornalInterface& library, int count, bool line) {
    library.Reset();
    library.ResetKinematics();
    vnNodeID previous;
    for (int k = 0; k < count; ++k) {
        auto* node = new vnKinematicFreeNode;
        misc::twAutoPointer<vnKinematicNode> shared(node);
        if (line)
            node->SetParent(previous);
        previous = library.AddKinematicNode(shared);
    }
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("vornal-bench-nodes-" + std::to_string(::getpid()) + ".vnap");
    const misc::twstring wide = misc::FromUtf8(path.string());
    library.SaveSimulation(wide);
    library.ResetKinematics();
    const Clock::time_point start = Clock::now();
    library.LoadSimulation(wide);
    const double seconds = Seconds(start, Clock::now());
    std::filesystem::remove(path);
    return seconds;
}

struct Frames {
    double addSeconds = 0;
    double firstMilliseconds = 0;
    double nextMilliseconds = 0;
    double heapMB = 0;
};

// The tools added as the import adds them, the time set into the middle, and two frames drawn.
Frames DrawTools(twVornalInterface& library, int count, platform::OffscreenGLContext& context) {
    library.Reset();
    const vnbench::twBenchProgram program = vnbench::SmallReliefProgram();
    const vnChannelID channel = library.AddChannel();
    Frames f;
    Clock::time_point start = Clock::now();
    for (int k = 0; k < count; ++k) {
        const vnToolID tool = library.AddTool({vnbench::MakeTool(program)}, channel).front();
        const vnOperationID operation = library.AddOperation(tool, 0);
        auto* frame = new vnFrameDefLinear;
        const misc::twAutoPointer<vnFrameDef> shared(frame);
        frame->endPosition = {1.0f, 0.0f, 0.0f};
        library.AddMove(operation, misc::twAutoPointer<vnMoveDef>(new vnMoveDefMill(shared)));
        library.SetOperationStartTime(operation, static_cast<float>(k));
    }
    f.addSeconds = Seconds(start, Clock::now());
    library.SetSimulationTime(0.5f * static_cast<float>(count));

    vnDrawSettings settings;
    settings.showTool = true;
    settings.toolEdgeColor = settings.toolNonCuttingEdgeColor = vnColor(1.0f, 1.0f, 0.5f, 0.2f);
    settings.arborColor = settings.holderColor = vnColor(0.5f, 0.5f, 0.5f, 0.2f);
    auto frame = [&] {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-60, 60, -60, 60, -1000, 1000);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        library.DrawTool(vnToolID(-1), settings);
        std::vector<vnToolID> tools;
        library.GetToolIDs(tools);
        for (const vnToolID& tool : tools)
            library.DrawTool(tool, settings);
        glFinish();
    };
    const std::size_t before = HeapInUse();
    start = Clock::now();
    frame();
    f.firstMilliseconds = 1e3 * Seconds(start, Clock::now());
    f.heapMB = (static_cast<double>(HeapInUse()) - static_cast<double>(before)) / 1e6;
    start = Clock::now();
    frame();
    f.nextMilliseconds = 1e3 * Seconds(start, Clock::now());
    return f;
}

} // namespace

int main() {
    const vnbench::twBenchModule module;
    twVornalInterface& library = module.Library();
    struct Case {
        vnbench::twBenchProgram program;
        bool tilt;
    };
    const Case cases[] = {
        {vnbench::SmallReliefProgram(), false},
        {vnbench::LargeReliefProgram(), false},
        {vnbench::LargeReliefProgram(), true},
    };
    bool met = true;
    for (const Case& c : cases) {
        const Measured m = Import(library, c.program, c.tilt);
        std::printf("%s%s: %zu moves\n", c.program.name.c_str(), c.tilt ? ", tool tilting at every move" : "",
                    m.moves);
        std::printf("  library memory per imported move: %.0f B (goal <= %.0f B)\n", m.bytesPerMove,
                    kGoalBytesPerMove);
        std::printf("  AddMove %.2f us per move, GetMove %.2f us per move\n", 1e6 * m.addSeconds / m.moves,
                    1e6 * m.getSeconds / m.moves);
        met = met && m.bytesPerMove <= kGoalBytesPerMove;
    }
    std::printf("memory per move goal %s\n", met ? "met" : "NOT met");

    constexpr int kNodes = 20000;
    const double roots = LoadNodes(library, kNodes, false);
    const double line = LoadNodes(library, kNodes, true);
    std::printf(
        "loading %d kinematic nodes in one line of parents: %.3f s (reference: %d root nodes %.3f s)\n",
        kNodes, line, kNodes, roots);

    platform::OffscreenGLContext context(400, 400);
    context.MakeCurrent();
    constexpr int kTools = 20000;
    DrawTools(library, 1, context); // the renderer's first frame sets up what every later one uses
    const Frames one = DrawTools(library, 1, context);
    const Frames many = DrawTools(library, kTools, context);
    std::printf(
        "%d tool definitions of one size, added in %.2f s: first frame %.1f ms, next %.1f ms, heap after "
        "the first frame %+.1f MB (reference: one tool, first frame %.1f ms, next %.1f ms, %+.1f MB)\n",
        kTools, many.addSeconds, many.firstMilliseconds, many.nextMilliseconds, many.heapMB,
        one.firstMilliseconds, one.nextMilliseconds, one.heapMB);
    return 0;
}
