// The simulation library's model through its interface, the module loaded as the application loads
// it:
// - what it keeps per imported move: two generated programs handed over move by move the way the
//   import hands them (the application's own objects released after each call), and the heap the
//   library holds afterwards, per move, beside its goal; the time per move handed over and handed
//   back;
// - loading a saved simulation whose kinematic nodes hang in one line of parents, beside one whose
//   nodes are all roots: checking the lines takes time in proportion to the nodes.

#include "twVornalInterface/twVornalInterface.h"
#include "twVornalInterface/twVornalLibraryLoader.h"

#include "cadcam/twTool.h"
#include "cadcam/twToolPartDefinition.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <malloc.h>
#include <unistd.h>

namespace {

using namespace Vornal;
using Clock = std::chrono::steady_clock;
using Point = cadcam::twTPoint3d<float>;

constexpr double kGoalBytesPerMove = 160.0;

double Seconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

// Bytes in use on the heap, blocks mapped on their own (large vectors) included.
std::size_t HeapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// The shape of the public programs: a raster finish in zig-zag lines over a relief (every move a
// short chord), rapids between the lines and, for the second, arcs rounding every line's end and a
// tool that tilts along the lines.
struct Program {
    const char* name;
    int lines;
    int steps;
    bool arcs;
    bool tilt;
};

misc::twAutoPointer<vnMoveDef> Mill(vnFrameDef* frame, bool rapid) {
    auto* move = new vnMoveDefMill(misc::twAutoPointer<vnFrameDef>(frame));
    move->rapid = rapid;
    return misc::twAutoPointer<vnMoveDef>(move);
}

float Relief(float x, float y) {
    return 12.0f + 3.0f * std::sin(0.08f * x) * std::cos(0.06f * y);
}

struct Measured {
    std::size_t moves = 0;
    double bytesPerMove = 0;
    double addSeconds = 0;
    double getSeconds = 0;
};

Measured Import(twVornalInterface& library, const Program& program) {
    library.Reset();
    const vnChannelID channel = library.AddChannel();
    const vnToolID tool =
        library.AddTool({misc::twAutoPointer<cadcam::twTool>(new cadcam::twSpherMill(
                            3.175, cadcam::MakeCylindricalHolder(40, 50, measures::Metric), 30, 20,
                            cadcam::MakeCylindricalArbor(20, 30, measures::Metric), measures::Metric))},
                        channel)[0];
    const vnOperationID operation = library.AddOperation(tool, 0);

    const std::size_t before = HeapInUse();
    const Clock::time_point start = Clock::now();
    Measured m;
    Point last{0, 0, 30};
    Quaternion orientation;
    auto add = [&](vnFrameDef* frame, bool rapid) {
        frame->startPosition = last;
        frame->startOrientation = orientation;
        if (library.AddMove(operation, Mill(frame, rapid)).GetID() >= 0)
            ++m.moves;
        last = frame->endPosition;
        orientation = frame->endOrientation;
    };
    const float step = 0.1f;
    for (int l = 0; l < program.lines; ++l) {
        const float y = 0.2f * static_cast<float>(l);
        const bool forward = l % 2 == 0;
        auto* rapid = new vnFrameDefLinear;
        rapid->endPosition = {forward ? 0.0f : step * program.steps, y, 30.0f};
        rapid->endOrientation = orientation;
        add(rapid, true);
        for (int k = 0; k <= program.steps; ++k) {
            const float x =
                forward ? step * static_cast<float>(k) : step * static_cast<float>(program.steps - k);
            auto* cut = new vnFrameDefLinear;
            cut->endPosition = {x, y, Relief(x, y)};
            cut->endOrientation = orientation;
            if (program.tilt) {
                const float angle = 0.2f * std::sin(0.05f * x);
                cut->endOrientation = {std::cos(angle / 2), std::sin(angle / 2), 0.0f, 0.0f};
            }
            add(cut, false);
        }
        if (program.arcs) {
            auto* arc =
                new vnFrameDefCircular({last.x, y + 0.1f, last.z}, {0.0f, 0.0f, forward ? 1.0f : -1.0f});
            arc->endPosition = {last.x, y + 0.2f, last.z};
            arc->endOrientation = orientation;
            add(arc, false);
        }
    }
    const Clock::time_point added = Clock::now();
    m.bytesPerMove = static_cast<double>(HeapInUse() - before) / static_cast<double>(m.moves);
    m.addSeconds = Seconds(start, added);
    for (int k = 0; k < library.GetMoveCount(operation); ++k)
        if (library.GetMove(operation, vnMoveID(k)).IsNull())
            std::printf("move %d was not handed back\n", k);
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

} // namespace

int main() {
    twVornalLibraryLoader loader;
    loader.Load(L"twVornal.dll");
    twVornalInterface& library = *loader.GetManager();
    const Program programs[] = {
        {"raster shaped like bear (lines, rapids)", 400, 450, false, false},
        {"raster shaped like cameo (lines, arcs, tilting tool)", 400, 450, true, true},
    };
    bool met = true;
    for (const Program& program : programs) {
        const Measured m = Import(library, program);
        std::printf("%s: %zu moves\n", program.name, m.moves);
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
    return 0;
}
