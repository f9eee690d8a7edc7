#pragma once

// The stock as the time controller drives it: the material of every initialised workpiece, kept in
// step with the model's shapes, settings and moves and cut segment by segment. The model's types are
// read here and nowhere else in the stock; the kernel keeps its own value types.

#include "stock/twStock.h"

#include "twVornal/model/twMath.h"
#include "twVornal/run/twMaterial.h"

#include "twVornalInterface/vnGeometrieDef.h"
#include "twVornalInterface/vnTypes.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace Vornal {

struct twWorkpiece;

class twStockMaterial : public twMaterial {
public:
    // (process, workpiece)
    using Key = std::pair<std::int32_t, std::int32_t>;

    // Throws twStockError when a stock of that shape cannot be built with those settings: a precision
    // that is not a positive number, a grid larger than the memory limit (the message gives the size
    // needed). Nothing is allocated.
    static void CheckBuildable(const vnGeometrieDef& geometry, const vnWorkpieceSettings& settings);

    void Restart(const twModel& model) override;
    void Cut(const twModel& model, const twMoveSegment& segment, twMaterialResult& result) override;
    std::shared_ptr<const twMaterialState> Capture() const override;
    void Restore(const twMaterialState& state) override;
    std::uint64_t MemoryUsage() const override;
    std::uint64_t HeldBytes() const override;
    std::uint64_t WholeStateBytes() const override;
    // The stock of the process's last initialised workpiece.
    const twStock* Stock(std::int32_t process) const override;

    // Why moves of the tool are refused, empty when they are taken: a mill or wire without size or
    // cutting profile ("the tool cannot cut: ..."). An insert whose outline cannot be read is taken:
    // its moves take their time and cut nothing.
    static misc::twstring MoveRefusalOf(const cadcam::twTool& tool);

protected:
    // For what runs alongside the cutting (collisions, chunks): the stocks there are, and the box of
    // each (workpiece frame) that the last Cut changed.
    std::vector<Key> Keys() const;
    std::vector<Key> KeysOf(std::int32_t process) const;
    twStock* MutableStock(const Key& key);
    const std::map<Key, twBox3>& Changed() const { return changed_; }
    // A stock the model has no workpiece for (a piece handed to a chunk process): it lives until
    // the next restart, or a restore to a state from before it.
    void Adopt(const Key& key, std::unique_ptr<twStock> stock);
    static void ExtendInWorld(cadcam::tw3dBoundingBox<float>& world, const math::twRigid& placement,
                              const twBox3& box);

private:
    // What a stock was built from: a different shape or settings means it must be built again.
    struct Source {
        const vnGeometrieDef* geometry = nullptr;
        vnWorkpieceSettings settings;
        bool everyMoveAlongZ = true;
        bool turning = false;
        twVec3 turningDirection;

        bool operator==(const Source& other) const;
    };
    struct Entry {
        std::unique_ptr<twStock> stock;
        twStockSnapshot initial;
        Source source;
        bool adopted = false;
    };
    struct ToolCutter {
        const cadcam::twTool* tool = nullptr;
        std::unique_ptr<twCutter> cutter;
    };

    // A turning tool cuts a revolved field only, a wire a dexel field only.
    static bool Fits(const twCutter& cutter, const twStock& stock);
    // The warning about the process's stock, unless it had it since the last restart.
    static void WarnOnce(std::vector<std::int32_t>& warned, const twModel& model, std::int32_t process,
                         const twMoveSegment& segment, twMaterialResult& result, misc::twstring message);
    // What the moves that cut the process say about its stock, read once per revision of the model:
    // a restart comes with every jump back to the start, and long programs have millions of moves.
    struct MoveFacts {
        std::uint64_t revision = 0;
        bool everyMoveAlongZ = true;
        bool turning = false;
        twVec3 turningDirection;
    };
    Source SourceOf(const twModel& model, std::int32_t process, const twWorkpiece& workpiece);
    const MoveFacts& FactsOf(const twModel& model, std::int32_t process);
    const twCutter* CutterOf(const twModel& model, std::int32_t toolId);
    // The shape of the segment's move, read again only for another move or revision of the model: a
    // long move comes in a slice per update mark, and reading an arc's shape costs more than a slice
    // that passes far from every stock.
    const twMoveShape& ShapeOf(const twModel& model, const twMoveSegment& segment);

    std::map<Key, Entry> stocks_;
    std::map<std::int32_t, ToolCutter> cutters_;
    std::map<std::int32_t, MoveFacts> facts_;
    std::map<Key, twBox3> changed_;
    struct ShapeCache {
        std::uint64_t revision = 0;
        const twOperation* operation = nullptr;
        std::int32_t operationId = -1;
        std::size_t move = 0;
        std::optional<twMoveShape> shape;
    };
    ShapeCache shape_;
    // Raised with the next segment cut: the controller takes events from cuts only.
    std::vector<vnSimulationEvent> pending_;
    // Processes warned since the last restart: of material left hanging over a height field's cut,
    // of tools of another kind of process.
    std::vector<std::int32_t> warnedHanging_;
    std::vector<std::int32_t> warnedKind_;
};

} // namespace Vornal
