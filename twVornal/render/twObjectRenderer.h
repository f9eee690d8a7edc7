#pragma once

#include "render/twDrawMesh.h"
#include "render/twToolMesh.h"

#include "twVornalInterface/vnTypes.h"

#include <map>

namespace Vornal {

// Draws tools at their poses, their parts in the edge, non-cutting edge, arbor and holder colours of
// the draw settings (whose alphas carry the tool alpha). The tessellation of a tool is made once and
// kept under the key its owner gives (the tool object).
class twToolRenderer {
public:
    // The parts of the tool in the tool frame, made on first use; throws twStockError for a tool
    // that has no shape (the caller reports it and draws nothing).
    const twToolMeshes& Meshes(const void* key, const twCutter& cutter);
    void Draw(const void* key, const twCutter& cutter, const twPose& pose, const vnDrawSettings& settings);
    void Forget(const void* key) { meshes_.erase(key); }
    void Clear() { meshes_.clear(); }
    std::uint64_t MemoryBytes() const;

private:
    std::map<const void*, twToolMeshes> meshes_;
};

// Draws one mesh of a mesh chain at its placement in its colour, as wire when asked.
void DrawChainMesh(twCachedDrawMesh& cache, const cadcam::twTMesh<float>& mesh,
                   const twRigidTransform& placement, const vnColor& color, bool wire);

} // namespace Vornal
