/*
 * Keeps the scene's draw caches and turns draw failures into once-per-key reports. Each draw first
 * checks for a current context through Ready, then runs inside Guarded, which catches whatever is
 * thrown so one failing object does not stop the rest of the frame. Workpiece surfaces are cached
 * per key, chain meshes per chain and element pair, target shapes per key, and tool meshes in
 * toolShapes_. Clear drops every cache and forgets every reported key.
 */
#include "render/twSceneRenderer.h"

#include "cadcam/twTool.h"
#include "misc/twString.h"

#include <exception>

namespace Vornal {

twSceneRenderer::twSceneRenderer(twReportOnce::Sink sink) : reports_(std::move(sink)) {}

// Every caller shares one report key, so a missing context is reported once, whatever was being
// drawn, until the keys are forgotten.
bool twSceneRenderer::Ready(const std::string& what) {
    if (HasCurrentGLContext())
        return true;
    reports_.Report("no context", "Nothing drawn (" + what + "): no OpenGL context is current.");
    return false;
}

// key decides when a report repeats; what only fills the message. The library's exception text is
// converted to UTF-8, standard exceptions give what(), and anything else gets a fixed message.
template <class Fn>
void twSceneRenderer::Guarded(const std::string& key, const std::string& what, Fn&& draw) {
    try {
        draw();
    } catch (const misc::twException& e) {
        reports_.Report(key, "Nothing drawn (" + what + "): " + misc::ToUtf8(e.GetErrorMessage()));
    } catch (const std::exception& e) {
        reports_.Report(key, "Nothing drawn (" + what + "): " + e.what());
    } catch (...) {
        reports_.Report(key, "Nothing drawn (" + what + "): unknown failure.");
    }
}

void twSceneRenderer::DrawWorkpiece(std::int32_t key, const std::string& name, const twStock* stock,
                                    const twRigidTransform& placement, const vnDrawSettings& settings,
                                    twTargetShape* target) {
    if (!Ready(name))
        return;
    // operator[] creates an empty entry on the key's first use. A different stock pointer clears
    // the cached surface and renderer so they are rebuilt from the new stock.
    Workpiece& w = workpieces_[key];
    if (w.stock != stock) {
        w.surface.Clear();
        w.renderer.Clear();
        w.stock = stock;
    }
    Guarded("workpiece " + std::to_string(key), name,
            [&] { w.renderer.Draw(w.surface, stock, placement, settings, palette_, target, options_); });
}

const twToolMeshes* twSceneRenderer::ToolMeshes(const cadcam::twTool* tool, const std::string& name) {
    if (!tool)
        return nullptr;
    // Read from the tool at every use: the application may change a tool it shares with the library,
    // and a later tool may take the place of one that went.
    try {
        // Only the library's exception type is caught here, under a key per tool name; any other
        // exception reaches Guarded in DrawTool.
        return &toolShapes_.Get(twCutter::FromTool(*tool));
    } catch (const misc::twException& e) {
        reports_.Report("tool shape " + name,
                        "Nothing drawn (" + name + "): " + misc::ToUtf8(e.GetErrorMessage()));
        return nullptr;
    }
}

void twSceneRenderer::DrawTool(const cadcam::twTool* tool, const std::string& name, const twPose& pose,
                               const vnDrawSettings& settings) {
    if (!Ready(name))
        return;
    Guarded("tool " + name, name, [&] {
        if (const twToolMeshes* meshes = ToolMeshes(tool, name))
            DrawToolMeshes(*meshes, pose, settings);
    });
}

void twSceneRenderer::DrawChainElement(std::int32_t chain, std::int32_t element,
                                       const cadcam::twTMesh<float>* mesh, const twRigidTransform& placement,
                                       const vnColor& color, bool wire) {
    const std::string name = "chain " + std::to_string(chain) + " element " + std::to_string(element);
    // A null mesh returns without a report.
    if (!Ready(name) || !mesh)
        return;
    Guarded(name, name, [&] {
        // operator[] creates the cache for a chain and element pair on first use, and it lives
        // until Clear.
        DrawChainMesh(chainMeshes_[{chain, element}], *mesh, placement, color, wire);
    });
}

void twSceneRenderer::ReportUnknown(const std::string& what) {
    reports_.Report("unknown " + what, "Nothing drawn: " + what + " is not known.");
}

twTargetShape* twSceneRenderer::Target(std::int32_t key,
                                       const misc::twAutoPointer<cadcam::twTMesh<float>>& mesh,
                                       const twRigidTransform& toWorkpiece) {
    // A null mesh removes the key's entry and its shape.
    if (!mesh) {
        targets_.erase(key);
        return nullptr;
    }
    TargetEntry& entry = targets_[key];
    // The shape is rebuilt when the mesh pointer, translation or rotation differs; otherwise the
    // same object comes back across frames.
    if (entry.mesh != mesh.Get() || !entry.shape ||
        !(entry.shape->Placement().translation == toWorkpiece.translation &&
          entry.shape->Placement().rotation == toWorkpiece.rotation)) {
        entry.shape = std::make_unique<twTargetShape>(mesh, toWorkpiece);
        entry.mesh = mesh.Get();
    }
    return entry.shape.get();
}

// Sums every cache; entries without a shape add nothing.
std::uint64_t twSceneRenderer::MemoryBytes() const {
    std::uint64_t bytes = toolShapes_.MemoryBytes();
    for (const auto& [key, workpiece] : workpieces_)
        bytes += workpiece.surface.MemoryBytes() + workpiece.renderer.MemoryBytes();
    for (const auto& [key, mesh] : chainMeshes_)
        bytes += mesh.MemoryBytes();
    for (const auto& [key, target] : targets_)
        if (target.shape)
            bytes += target.shape->MemoryBytes();
    return bytes;
}

void twSceneRenderer::Clear() {
    targets_.clear();
    workpieces_.clear();
    toolShapes_.Clear();
    chainMeshes_.clear();
    // Forgetting all keys lets problems reported before the clear be reported again.
    reports_.ForgetAll();
}

} // namespace Vornal
