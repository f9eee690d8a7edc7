#pragma once

#include "surface/twDrawMesh.h"
#include "surface/twToolMesh.h"

#include "twVornalInterface/vnTypes.h"

namespace Vornal {

// Draws a tool's parts at its pose, in the edge, non-cutting edge, arbor and holder colours of the
// draw settings (whose alphas carry the tool alpha).
void DrawToolMeshes(const twToolMeshes& meshes, const twPose& pose, const vnDrawSettings& settings);

// Draws one mesh of a mesh chain at its placement in its colour, as wire when asked.
void DrawChainMesh(twCachedDrawMesh& cache, const cadcam::twTMesh<float>& mesh,
                   const twRigidTransform& placement, const vnColor& color, bool wire);

} // namespace Vornal
