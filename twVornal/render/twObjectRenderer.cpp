#include "render/twObjectRenderer.h"

#include "render/twGLState.h"

#include <GL/gl.h>

namespace Vornal {
namespace {

void BeginSolids() {
    glEnable(GL_COLOR_MATERIAL);
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
}

} // namespace

const twToolMeshes& twToolRenderer::Meshes(const void* key, const twCutter& cutter) {
    auto found = meshes_.find(key);
    if (found == meshes_.end())
        found = meshes_.emplace(key, TessellateTool(cutter)).first;
    return found->second;
}

std::uint64_t twToolRenderer::MemoryBytes() const {
    std::uint64_t bytes = 0;
    for (const auto& [key, meshes] : meshes_)
        for (const twDrawMesh& part : meshes.parts)
            bytes += part.MemoryBytes();
    return bytes;
}

void twToolRenderer::Draw(const void* key, const twCutter& cutter, const twPose& pose,
                          const vnDrawSettings& settings) {
    const twToolMeshes& meshes = Meshes(key, cutter);
    twGLStateGuard guard;
    if (!guard.Active())
        return;
    MultiplyGLMatrix(twRigidTransform{pose.orientation, pose.position});
    BeginSolids();
    const vnColor colors[twCutter::kPartCount] = {settings.toolEdgeColor, settings.toolNonCuttingEdgeColor,
                                                  settings.arborColor, settings.holderColor};
    for (std::size_t p = 0; p < twCutter::kPartCount; ++p) {
        if (meshes.parts[p].IsEmpty())
            continue;
        glColor4f(colors[p].red, colors[p].green, colors[p].blue, colors[p].alpha);
        DrawMesh(meshes.parts[p]);
    }
}

void DrawChainMesh(twCachedDrawMesh& cache, const cadcam::twTMesh<float>& mesh,
                   const twRigidTransform& placement, const vnColor& color, bool wire) {
    const twDrawMesh& drawMesh = cache.Get(mesh);
    if (drawMesh.IsEmpty())
        return;
    twGLStateGuard guard;
    if (!guard.Active())
        return;
    MultiplyGLMatrix(placement);
    BeginSolids();
    if (wire)
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glColor4f(color.red, color.green, color.blue, color.alpha);
    DrawMesh(drawMesh);
}

} // namespace Vornal
