#pragma once

// The stock as a run cuts it, with what the run has to notice on the way: objects that come nearer
// each other than their safety distances, and pieces of stock that a cut separates from the part.
// Neither costs anything while no object is checked and no synchronous position turned detection
// on.

#include "analysis/twChunks.h"
#include "analysis/twCollisions.h"
#include "stock/twStockMaterial.h"
#include "surface/twDrawMesh.h"
#include "surface/twSurfaceCache.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace Vornal {

struct twChainElement;

class twAnalysedMaterial : public twStockMaterial {
public:
    // Poses of a move are never sampled closer than this, whatever the safety distances.
    static constexpr double kMinimumCollisionStep = 0.05;

    void Restart(const twModel& model) override;
    void Cut(const twModel& model, const twMoveSegment& segment, twMaterialResult& result) override;
    void Restore(const twMaterialState& state) override;
    void RunEnded(twMaterialResult& result) override;
    void SettingsMayChange() override { anyChecked_.reset(); }
    // The stocks with the surfaces kept for collision checks.
    std::uint64_t MemoryUsage() const override;

private:
    struct ToolBodies {
        const cadcam::twTool* tool = nullptr;
        std::shared_ptr<twCollisionBody> whole;
        std::shared_ptr<twCollisionBody> withoutCutting;
        // How far a point of the tool lies from its reference point at most.
        double reach = 0;
    };
    struct ElementBody {
        twMeshSignature signature;
        std::shared_ptr<twCollisionBody> body;
    };
    struct StockBodies {
        twSurfaceCache surface;
        twStockBodies bodies;
    };

    // Whether chunk detection runs at that time: the newest synchronous position at or before it
    // turned it on.
    static bool DetectsChunksAt(const twModel& model, double time);
    void DetectChunks(const twModel& model, const twMoveSegment& segment, twMaterialResult& result);
    void CheckCollisions(const twModel& model, const twMoveSegment& segment, double from,
                         twMaterialResult& result);
    void UpdateStockBodies(const twModel& model);
    std::vector<twCollisionObject> CollisionObjects(const twModel& model, double time);
    const ToolBodies* BodiesOf(const twModel& model, std::int32_t toolId);
    const twCollisionBody* BodyOf(std::int32_t chain, std::int32_t element, const twChainElement& e);
    // Forgets what depended on the stock as it was: open spans, piece counts, surfaces.
    void Forget();

    std::map<Key, twChunkMonitor> monitors_;
    std::map<std::int32_t, ToolBodies> tools_;
    std::map<std::pair<std::int32_t, std::int32_t>, ElementBody> elements_;
    std::map<Key, StockBodies> surfaces_;
    twCollisionSpans spans_;
    // The latest time checked; samples at or before it were taken already.
    double sampled_ = -1;
    // The move last warned of for too many poses, warned once.
    std::pair<std::int32_t, std::size_t> cappedMove_{-1, 0};
    // Whether any object is checked, read once the settings may have changed.
    std::optional<bool> anyChecked_;
};

} // namespace Vornal
