/*
 * Draws tools and chain meshes, each inside its own state guard. Each call multiplies its
 * placement onto the modelview, turns on colour material and the vertex and normal arrays, sets a
 * colour and draws. The guard's destructor undoes all of it, including the wire polygon mode.
 */
#include "render/twObjectRenderer.h"

#include "render/twGLState.h"

#include <GL/gl.h>

namespace Vornal {
namespace {

// Colour material makes the later glColor4f calls set ambient and diffuse for both faces, so lit
// meshes take the part colours.
void BeginSolids() {
    glEnable(GL_COLOR_MATERIAL);
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
}

} // namespace

void DrawToolMeshes(const twToolMeshes& meshes, const twPose& pose, const vnDrawSettings& settings) {
    twGLStateGuard guard;
    if (!guard.Active())
        return;
    MultiplyGLMatrix(twRigidTransform{pose.orientation, pose.position});
    BeginSolids();
    // Each entry is paired by index with meshes.parts: edge, non-cutting edge, arbor, holder.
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
    // The cache is read before the guard is built, so an empty mesh costs no state push.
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
