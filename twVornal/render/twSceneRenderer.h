#pragma once

#include "analysis/twDeviation.h"
#include "render/twGLState.h"
#include "render/twObjectRenderer.h"
#include "render/twStockRenderer.h"
#include "render/twToolMeshCache.h"

#include <map>
#include <memory>
#include <string>

namespace cadcam {
class twTool;
}

namespace Vornal {

// What the library draws with, kept between frames: the colour lists, the view toggles, each
// workpiece's surface and colours, the tools' tessellations (one for all tools of one shape, the
// shapes drawn longest ago dropped beyond a budget) and the chain meshes. It holds no GL object, so
// the view may make a new context at any time.
//
// The draw entry points never throw. Without a current context, or for an object they cannot draw,
// they draw nothing and report it once (per object and reason); the GL state is always restored.
class twSceneRenderer {
public:
    explicit twSceneRenderer(twReportOnce::Sink sink = {});

    twDrawPalette& Palette() { return palette_; }
    const twRenderOptions& Options() const { return options_; }
    // The view's keys: 's' switches the stock between smooth and flat shading, 'w' the triangle
    // edges over it.
    void ToggleSmooth() { options_.smooth = !options_.smooth; }
    void ToggleWireOverlay() { options_.wireOverlay = !options_.wireOverlay; }
    void SetOptions(const twRenderOptions& options) { options_ = options; }
    twReportOnce& Reports() { return reports_; }

    // A workpiece's caches, under the key its owner chooses (the process). The owner forgets the
    // key when it replaces the stock.
    twSurfaceCache& Surface(std::int32_t key) { return workpieces_[key].surface; }
    void ForgetWorkpiece(std::int32_t key) { workpieces_.erase(key); }
    // The target of a workpiece made from its mesh, kept while the mesh stays the same object so
    // that deviations computed against it are not computed again each frame.
    twTargetShape* Target(std::int32_t key, const misc::twAutoPointer<cadcam::twTMesh<float>>& mesh,
                          const twRigidTransform& toWorkpiece);

    void DrawWorkpiece(std::int32_t key, const std::string& name, const twStock* stock,
                       const twRigidTransform& placement, const vnDrawSettings& settings,
                       twTargetShape* target);
    // The tool's shape is the key of its tessellation: tools of one shape share one.
    void DrawTool(const cadcam::twTool* tool, const std::string& name, const twPose& pose,
                  const vnDrawSettings& settings);
    void DrawChainElement(std::int32_t chain, std::int32_t element, const cadcam::twTMesh<float>* mesh,
                          const twRigidTransform& placement, const vnColor& color, bool wire);

    // For draw calls with an identifier the library does not know.
    void ReportUnknown(const std::string& what);

    // The tool's parts as its shape is now; nothing for a tool without a shape. Valid until the
    // next call.
    const twToolMeshes* ToolMeshes(const cadcam::twTool* tool, const std::string& name);

    void Clear();
    // What the renderer keeps between frames: the stocks' surfaces and everything derived from
    // them, tool and chain meshes, targets.
    std::uint64_t MemoryBytes() const;

private:
    struct Workpiece {
        twSurfaceCache surface;
        twStockRenderer renderer;
        const twStock* stock = nullptr;
    };

    bool Ready(const std::string& what);
    template <class Fn>
    void Guarded(const std::string& key, const std::string& what, Fn&& draw);

    twReportOnce reports_;
    twDrawPalette palette_;
    twRenderOptions options_;
    std::map<std::int32_t, Workpiece> workpieces_;
    twToolMeshCache toolShapes_;
    std::map<std::pair<std::int32_t, std::int32_t>, twCachedDrawMesh> chainMeshes_;
    struct TargetEntry {
        const cadcam::twTMesh<float>* mesh = nullptr;
        std::unique_ptr<twTargetShape> shape;
    };
    std::map<std::int32_t, TargetEntry> targets_;
};

} // namespace Vornal
