/*
 * Cuts the stocks for each move segment and adds two analyses to the cut: chunk detection and
 * collision checking. For a segment, Cut first starts chunk monitors on the affected stocks, then
 * lets the base class remove material. It then has the monitors report separated pieces, handing
 * them to waiting receiver processes, and finally samples poses along the segment to look for
 * collisions. Tool bodies, chain element bodies and stock surfaces are cached between segments and
 * rebuilt only when their source changes. Forget drops the per-run state on Restart and Restore,
 * while Restart also empties the tool and element caches.
 */
#include "analysis/twRunAnalysis.h"

#include "surface/twToolMesh.h"
#include "twVornal/model/twModel.h"

#include "cadcam/twMesh.h"
#include "cadcam/twTool.h"

#include <algorithm>
#include <cmath>

namespace Vornal {

namespace {

// Ignores NaN and infinite entries and starts from 0, so an empty list or one holding only
// negative values gives 0; for example {-1, 2.5, inf} gives 2.5.
double Largest(const std::vector<float>& distances) {
    double largest = 0;
    for (const float d : distances)
        if (std::isfinite(d))
            largest = std::max(largest, double(d));
    return largest;
}

// True as soon as one tool, process or chain element has collision checking on.
bool AnyChecked(const twModelState& state) {
    for (const auto& [id, tool] : state.tools)
        if (tool.collision.checked)
            return true;
    for (const auto& [id, process] : state.processes)
        if (process.collision.checked)
            return true;
    for (const auto& [id, chain] : state.chains)
        for (const auto& [e, element] : chain.elements)
            if (element.collisionChecked)
                return true;
    return false;
}

// The largest distance any point of the tool lies from its reference point: how far a turn moves
// it at most per radian.
double Reach(const twBox3& box) {
    // An empty box means no tool shape, so a turn moves nothing.
    if (box.IsEmpty())
        return 0;
    double reach = 0;
    // Each bit of k picks min or max on one axis, which visits all eight corners. For min (-1,0,0)
    // and max (2,0,3), corner k=5 is (2,0,3), giving a reach of about 3.61.
    for (int k = 0; k < 8; ++k)
        reach = std::max(reach, Length(twVec3{k & 1 ? box.max.x : box.min.x, k & 2 ? box.max.y : box.min.y,
                                              k & 4 ? box.max.z : box.min.z}));
    return reach;
}

} // namespace

void twAnalysedMaterial::Forget() {
    monitors_.clear();
    surfaces_.clear();
    spans_ = twCollisionSpans{};
    // With -1, a sample at time 0 is no longer skipped by the t <= sampled_ test in
    // CheckCollisions.
    sampled_ = -1;
}

// Restore keeps the tool and element bodies, while Restart also drops them because the model may
// hold different tools and chains.
void twAnalysedMaterial::Restart(const twModel& model) {
    twStockMaterial::Restart(model);
    Forget();
    tools_.clear();
    elements_.clear();
}

void twAnalysedMaterial::Restore(const twMaterialState& state) {
    twStockMaterial::Restore(state);
    Forget();
}

// Detection runs from a position that turned it on up to the next position.
bool twAnalysedMaterial::DetectsChunksAt(const twModel& model, double time) {
    const std::vector<vnSynchronousPosition>& positions = model.Positions();
    // upper_bound finds the first position later than time, so the one before it is the last at or
    // before time. For positions at 0 (flag2 set) and 5, time 3 gives true, while a time before
    // the first position gives false.
    const auto after = std::upper_bound(
        positions.begin(), positions.end(), time,
        [](double t, const vnSynchronousPosition& p) { return t < static_cast<double>(p.GetPosition()); });
    return after != positions.begin() && std::prev(after)->flag2;
}

void twAnalysedMaterial::Cut(const twModel& model, const twMoveSegment& segment, twMaterialResult& result) {
    double start = 0;
    double end = 0;
    model.MoveTime(*segment.operation, static_cast<std::int32_t>(segment.move), start, end);
    // For start 10, end 14 and segment.from 0.25, this is 11; an end before start clamps the span
    // to 0, so from is start.
    const double from = start + (std::max(start, end) - start) * segment.from;
    const bool chunks = DetectsChunksAt(model, from);
    if (chunks) {
        // The pieces before the cut are what the cut is compared with.
        for (const std::int32_t process : model.CutProcesses(segment.operationId))
            for (const Key& key : KeysOf(process)) {
                // Monitors are started before the base cut so that they hold the stock as it was;
                // a monitor already started keeps its earlier state.
                twChunkMonitor& monitor = monitors_[key];
                if (!monitor.Started())
                    monitor.Start(*MutableStock(key));
            }
    } else {
        // With detection off the monitors are dropped, so the next detecting position starts from
        // fresh pieces.
        monitors_.clear();
    }
    // The order matters: monitors before the cut, chunk detection after it, and collisions on the
    // stock as cut.
    twStockMaterial::Cut(model, segment, result);
    if (chunks)
        DetectChunks(model, segment, result);
    CheckCollisions(model, segment, from, result);
}

void twAnalysedMaterial::DetectChunks(const twModel& model, const twMoveSegment& segment,
                                      twMaterialResult& result) {
    const twModelSettings& settings = model.State().settings;
    twChunkRemoval removal;
    removal.removeUnfixed = settings.removeUnfixedChunks;
    removal.removeFixed = settings.removeFixedChunks;
    // Only enabled removals contribute their thresholds; for unfixed on at 2 and fixed off, the
    // minimum is 2.
    removal.minimumVolume = std::max(settings.removeUnfixedChunks ? settings.unfixedMinimumVolume : 0.0f,
                                     settings.removeFixedChunks ? settings.fixedMinimumVolume : 0.0f);
    const std::map<Key, twBox3> changed = Changed();
    // Only changed stocks that have a started monitor are examined.
    for (const auto& [key, box] : changed) {
        const auto monitor = monitors_.find(key);
        if (monitor == monitors_.end())
            continue;
        std::vector<twVec3> fixtures;
        if (const twProcess* process = model.FindProcess(key.first))
            for (const auto& p : process->fixtures)
                fixtures.push_back({p.x, p.y, p.z});
        // Receivers are processes marked to take chunks that have no stock yet; their count tells
        // AfterMove how many pieces may be handed over.
        std::vector<std::int32_t> waiting;
        for (const auto& [id, p] : model.State().processes)
            if (p.chunkReceiver && Stock(id) == nullptr)
                waiting.push_back(id);
        twStock& stock = *MutableStock(key);
        // Taken before AfterMove alters the stock, so the reported changed region still covers the
        // removed pieces.
        const twBox3 before = stock.BoundingBox();
        twChunkOutcome outcome = monitor->second.AfterMove(stock, box, fixtures, removal, waiting.size());
        if (!outcome.changed)
            continue;
        vnSimulationEvent event = SegmentEvent(vnSimulationEvent::Chunks, key.first, segment);
        event.partsBefore = float(outcome.before);
        event.partsAfter = float(outcome.after);
        result.events.push_back(event);
        const math::twRigid placement = model.WorkpiecePlacement(key.first, segment.time);
        if (outcome.removed != 0 || !outcome.handedOver.empty())
            ExtendInWorld(result.changed, placement, before);
        // Pieces beyond the number of waiting receivers are not adopted.
        for (std::size_t k = 0; k < outcome.handedOver.size() && k < waiting.size(); ++k) {
            // The piece keeps its place in the world: it moves into the receiver's frame.
            const math::twRigid into =
                model.WorkpiecePlacement(waiting[k], segment.time).Inverse() * placement;
            twSurfaceMesh& piece = outcome.handedOver[k];
            for (auto& p : piece.points) {
                const twVec3 q = into.Apply({p[0], p[1], p[2]});
                p = {float(q.x), float(q.y), float(q.z)};
            }
            const auto mesh = MeshOf(piece);
            twStockSettings pieceSettings;
            pieceSettings.accuracy = twAccuracy::Custom;
            // The adopted piece keeps the resolution of the stock it came from.
            pieceSettings.precision = stock.Resolution();
            pieceSettings.dataModel = twDataModel::FiveAxis;
            Adopt({waiting[k], 0}, twStock::Create(twStockMesh{mesh.Get()}, pieceSettings));
            vnSimulationEvent split = SegmentEvent(vnSimulationEvent::Split, waiting[k], segment);
            result.events.push_back(split);
        }
    }
}

const twAnalysedMaterial::ToolBodies* twAnalysedMaterial::BodiesOf(const twModel& model,
                                                                   std::int32_t toolId) {
    const twToolEntry* entry = model.FindTool(toolId);
    if (entry == nullptr || entry->tool.IsNull())
        return nullptr;
    ToolBodies& bodies = tools_[toolId];
    // The cache is keyed on the tool object's address; a different object rebuilds both bodies.
    if (bodies.tool != entry->tool.Get()) {
        bodies = ToolBodies{};
        bodies.tool = entry->tool.Get();
        try {
            const twToolMeshes meshes = TessellateTool(twCutter::FromTool(*entry->tool));
            std::vector<const twDrawMesh*> parts;
            for (const twDrawMesh& part : meshes.parts)
                parts.push_back(&part);
            bodies.whole = twCollisionBody::FromDrawMeshes(parts);
            // withoutCutting is built from every tessellated part except the first.
            parts.erase(parts.begin());
            bodies.withoutCutting = twCollisionBody::FromDrawMeshes(parts);
            bodies.reach = Reach(meshes.Bounds());
        } catch (const twStockError&) {
            // A tool the kernel cannot shape has no body: it cannot collide.
        }
    }
    // A tool that failed to tessellate keeps an empty entry with its address set, so it is not
    // retried until the tool object changes.
    return bodies.whole ? &bodies : nullptr;
}

const twCollisionBody* twAnalysedMaterial::BodyOf(std::int32_t chain, std::int32_t element,
                                                  const twChainElement& e) {
    // Entries are created even for elements without a mesh; the mesh signature decides whether the
    // cached body is rebuilt.
    ElementBody& body = elements_[{chain, element}];
    if (e.mesh.IsNull())
        return nullptr;
    const twMeshSignature signature = twMeshSignature::Of(*e.mesh);
    if (!body.body || !(body.signature == signature)) {
        const twDrawMesh mesh = MeshForDrawing(*e.mesh);
        body.body = twCollisionBody::FromDrawMeshes({&mesh});
        body.signature = signature;
    }
    return body.body.get();
}

// Collects, at time, every tool that is checked or in the scene, every stock in surfaces_, and
// each element of visible chains that is checked or whose chain is in the scene, each placed at
// its pose.
std::vector<twCollisionObject> twAnalysedMaterial::CollisionObjects(const twModel& model, double time) {
    std::vector<twCollisionObject> objects;
    const twModelState& state = model.State();
    for (const auto& [id, tool] : state.tools) {
        if (!tool.collision.checked && !tool.collision.inScene)
            continue;
        const ToolBodies* bodies = BodiesOf(model, id);
        if (bodies == nullptr)
            continue;
        twCollisionObject o;
        o.party = {vnCollisionObject::KindTool, id, -1};
        o.checked = tool.collision.checked;
        o.inScene = tool.collision.inScene;
        o.safety = Largest(tool.collision.safetyDistances);
        o.placement = model.ToolPose(id, time).pose;
        o.body = bodies->whole.get();
        o.bodyWithoutCutting = bodies->withoutCutting.get();
        objects.push_back(o);
    }
    for (auto& [key, surface] : surfaces_) {
        const twProcess* process = model.FindProcess(key.first);
        if (process == nullptr)
            continue;
        twCollisionObject o;
        o.party = {vnCollisionObject::KindStock, key.first, -1};
        o.checked = process->collision.checked;
        o.inScene = process->collision.inScene;
        o.safety = Largest(process->collision.safetyDistances);
        o.placement = model.WorkpiecePlacement(key.first, time);
        o.stock = &surface.bodies;
        objects.push_back(o);
    }
    for (const auto& [id, chain] : state.chains) {
        if (!chain.visible)
            continue;
        for (const auto& [e, element] : chain.elements) {
            if (!element.collisionChecked && !chain.collision.inScene)
                continue;
            const twCollisionBody* body = BodyOf(id, e, element);
            if (body == nullptr)
                continue;
            twCollisionObject o;
            o.party = {vnCollisionObject::KindChainElement, id, e};
            o.checked = element.collisionChecked;
            o.inScene = chain.collision.inScene;
            o.safety = Largest(chain.collision.safetyDistances);
            o.placement = model.ChainPlacement(id, time);
            o.body = body;
            objects.push_back(o);
        }
    }
    return objects;
}

void twAnalysedMaterial::UpdateStockBodies(const twModel& model) {
    for (const Key& key : Keys()) {
        const twProcess* process = model.FindProcess(key.first);
        // Stocks of missing processes, or of processes neither checked nor in the scene, lose
        // their bodies.
        if (process == nullptr || (!process->collision.checked && !process->collision.inScene)) {
            surfaces_.erase(key);
            continue;
        }
        StockBodies& bodies = surfaces_[key];
        // The surface must be updated before the bodies, which are built from it.
        bodies.surface.Update(*MutableStock(key));
        bodies.bodies.Update(bodies.surface);
    }
    // Drops entries whose stock no longer exists.
    std::erase_if(surfaces_, [this](const auto& entry) { return MutableStock(entry.first) == nullptr; });
}

// Poses are sampled so that no point of the moving tool travels farther than half the smallest
// safety distance (at most a millimetre) between two of them.
void twAnalysedMaterial::CheckCollisions(const twModel& model, const twMoveSegment& segment, double from,
                                         twMaterialResult& result) {
    const twModelState& state = model.State();
    // Computed once and then reused from anyChecked_.
    if (!anyChecked_)
        anyChecked_ = AnyChecked(state);
    if (!*anyChecked_) {
        // With nothing checked, open collision spans are closed and the stock surfaces are
        // released.
        RunEnded(result);
        surfaces_.clear();
        return;
    }
    UpdateStockBodies(model);
    // Starts at 1 and halves the largest safety distance of each contributor. A safety of 0.6
    // gives 0.3, while 4 leaves 1; chains count whether or not they are checked.
    double step = 1.0;
    for (const auto& [id, tool] : state.tools)
        if (tool.collision.checked && Largest(tool.collision.safetyDistances) > 0)
            step = std::min(step, 0.5 * Largest(tool.collision.safetyDistances));
    for (const auto& [id, process] : state.processes)
        if (process.collision.checked && Largest(process.collision.safetyDistances) > 0)
            step = std::min(step, 0.5 * Largest(process.collision.safetyDistances));
    for (const auto& [id, chain] : state.chains)
        if (Largest(chain.collision.safetyDistances) > 0)
            step = std::min(step, 0.5 * Largest(chain.collision.safetyDistances));
    step = std::max(step, kMinimumCollisionStep);

    const twMovePath path = segment.operation->moves.Shape(segment.move).path;
    const double share = segment.to - segment.from;
    const ToolBodies* tool = BodiesOf(model, segment.operation->tool);
    // Length and turn angle are scaled by the segment's share of the move, and the tool's reach
    // turns the angle into a distance.
    const twSamplePlan plan = PlanCollisionSamples(
        path.Length() * share, AngleBetween(path.StartOrientation(), path.EndOrientation()) * share,
        tool != nullptr ? tool->reach : 0.0, step);
    // The warning is emitted once per move, not once per segment.
    if (plan.capped) {
        const std::pair<std::int32_t, std::size_t> move{segment.operationId, segment.move};
        if (cappedMove_ != move) {
            cappedMove_ = move;
            result.events.push_back(MoveWarning(model, segment, misc::FromUtf8(CappedSamplesMessage(plan))));
        }
    }
    const double to = segment.time;
    for (int k = 0; k < plan.count; ++k) {
        // One sample takes the segment's end time; otherwise samples are spread evenly over
        // from..to inclusive, so from 2, to 4 and count 3 gives 2, 3 and 4.
        const double t = plan.count == 1 ? to : from + (to - from) * k / (plan.count - 1);
        // Operations of other channels cut in the same slice sample the same times: once is enough.
        if (t <= sampled_)
            continue;
        sampled_ = t;
        for (const twCollisionSpan& span :
             spans_.Sample(float(t), FindViolations(CollisionObjects(model, t))))
            result.events.push_back(CollisionEvent(span));
    }
}

// Adds the stock surfaces kept for collision checking to the base class's count.
std::uint64_t twAnalysedMaterial::MemoryUsage() const {
    std::uint64_t bytes = twStockMaterial::MemoryUsage();
    for (const auto& [key, stock] : surfaces_)
        bytes += stock.surface.MemoryBytes();
    return bytes;
}

void twAnalysedMaterial::RunEnded(twMaterialResult& result) {
    // Closes spans still open and reports them as events.
    for (const twCollisionSpan& span : spans_.Finish())
        result.events.push_back(CollisionEvent(span));
}

} // namespace Vornal
