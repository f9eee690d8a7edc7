// Many distinct tools, each drawn once, through the simulation library's interface on the module the
// application loads: 20,000 end mills of 20,000 diameters on one channel without operations (so each
// is shown), each drawn alone into an off-screen context on Mesa's software renderer. Printed: the
// time of the draws, and the library's memory (its own figure, GetMemoryUsage) before and after,
// beside the budget of the drawn tools' meshes; then the same for one tool drawn 20,000 times, which
// makes one mesh.

#include "twBenchPrograms.h"

#include "platform/twOffscreenGL.h"
#include "render/twToolMeshCache.h"

#include "cadcam/twTool.h"
#include "cadcam/twToolPartDefinition.h"

#include <GL/gl.h>

#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kTools = 20000;
constexpr double kBudgetMB = double(Vornal::twToolMeshCache::kDefaultBudget) / 1e6;

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

double MemoryMB(const Vornal::twVornalInterface& library) {
    return double(std::uint32_t(library.GetMemoryUsage())) / 1e6;
}

misc::twAutoPointer<cadcam::twTool> EndMill(double diameter) {
    return misc::twAutoPointer<cadcam::twTool>(
        new cadcam::twEndMill(diameter, cadcam::MakeCylindricalHolder(40, 50, 1), 30, 20,
                              cadcam::MakeCylindricalArbor(20, 30, 1), 1));
}

struct Figures {
    double seconds = 0;
    double before = 0;
    double after = 0;
};

// The tools on a channel of their own, each drawn once.
Figures DrawEach(const std::vector<misc::twAutoPointer<cadcam::twTool>>& tools) {
    vnbench::twBenchModule module;
    Vornal::twVornalInterface& library = module.Library();
    const auto ids = library.AddTool(tools, library.AddChannel());
    Vornal::vnDrawSettings settings;
    settings.showTool = true;
    settings.toolEdgeColor = Vornal::vnColor(0.8f, 0.6f, 0.2f, 1.0f);
    settings.arborColor = settings.holderColor = Vornal::vnColor(0.5f, 0.5f, 0.5f, 1.0f);
    Figures f;
    f.before = MemoryMB(library);
    const auto start = Clock::now();
    for (const Vornal::vnToolID& id : ids) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        library.DrawTool(id, settings);
    }
    glFinish();
    f.seconds = Seconds(start);
    f.after = MemoryMB(library);
    return f;
}

} // namespace

int main() {
    platform::OffscreenGLContext context(320, 240);
    context.MakeCurrent();
    glMatrixMode(GL_PROJECTION);
    glOrtho(-100, 100, -75, 75, -500, 500);
    glEnable(GL_DEPTH_TEST);

    std::vector<misc::twAutoPointer<cadcam::twTool>> distinct;
    std::vector<misc::twAutoPointer<cadcam::twTool>> same;
    for (int k = 0; k < kTools; ++k) {
        distinct.push_back(EndMill(2.0 + 0.001 * k));
        same.push_back(EndMill(6.0));
    }
    const Figures d = DrawEach(distinct);
    std::printf("%d distinct end mills, each drawn once: %.2f s (%.3f ms a tool); library memory %.1f MB "
                "before, %.1f MB after: %.1f MB more (goal: at most the %.1f MB budget of tool meshes) "
                "[%s]\n",
                kTools, d.seconds, 1e3 * d.seconds / kTools, d.before, d.after, d.after - d.before, kBudgetMB,
                d.after - d.before <= kBudgetMB ? "met" : "NOT MET");
    const Figures s = DrawEach(same);
    std::printf("%d end mills of one shape, each drawn once: %.2f s (%.3f ms a tool); library memory "
                "%.1f MB more\n",
                kTools, s.seconds, 1e3 * s.seconds / kTools, s.after - s.before);
    std::printf("load average %.2f\n", vnbench::LoadAverage());
    return 0;
}
