/*
 * Keeps one stock for each workpiece of each process, keyed by process and workpiece index, and
 * moves them through the model's simulation. Restart builds or rewinds the stocks from the model's
 * workpieces, using SourceOf and FactsOf to pick the data model from the moves. Build events wait
 * in pending_ until the next Cut hands them on. Cut takes each move segment, reuses the cached
 * move shape and cutter, carries the path into each workpiece's frame, cuts every stock of every
 * process the operation cuts, and turns the reports into collision and warning events. Capture and
 * Restore pass per-stock snapshots through twStocksState.
 */
#include "stock/twStockMaterial.h"

#include "twVornal/model/twMath.h"
#include "twVornal/model/twModel.h"

#include "cadcam/twTool.h"

#include <algorithm>
#include <cmath>
#include <cwctype>

namespace Vornal {

namespace {

// The geometry as the kernel reads it; a mesh is borrowed for the build only.
twStockGeometry GeometryOf(const vnGeometrieDef& geometry) {
    // Tried in the order box, cylinder, mesh; any other shape throws BadGeometry, so
    // CheckBuildable and Restart both refuse it before anything is built.
    if (const auto* cube = dynamic_cast<const vnGeometrieDefCube*>(&geometry))
        return twStockBox{math::ToVec(cube->box.GetMin()), math::ToVec(cube->box.GetMax())};
    if (const auto* cylinder = dynamic_cast<const vnGeometrieDefCylinder*>(&geometry))
        return twStockCylinder{math::ToVec(cylinder->base), math::ToVec(cylinder->axis), cylinder->radius,
                               cylinder->height};
    if (const auto* mesh = dynamic_cast<const vnGeometrieDefMesh*>(&geometry))
        return twStockMesh{mesh->mesh.Get()};
    throw twStockError(twStockError::BadGeometry, "The workpiece's shape \"" +
                                                      misc::ToUtf8(geometry.GetTypeName()) +
                                                      "\" is none of box, cylinder and mesh.");
}

twStockSettings SettingsOf(const vnWorkpieceSettings& settings) {
    twStockSettings s;
    // The enums are converted by their numbers, so the values of the model's accuracy and
    // data-model enums must match the kernel's one for one.
    s.accuracy = static_cast<twAccuracy>(settings.accuracy);
    s.precision = settings.precision;
    s.dataModel = static_cast<twDataModel>(settings.dataModel);
    s.transform.translation = math::ToVec(settings.transform);
    // The kernel's quaternion takes its parts in the order w, x, y, z.
    s.transform.rotation = {settings.rotation.w, settings.rotation.x, settings.rotation.y,
                            settings.rotation.z};
    return s;
}

twPose PoseIn(const math::twRigid& frame, const math::twVec3& position, const math::twQuat& orientation) {
    // The position goes through the whole rigid frame, while the orientation is only turned by the
    // frame's rotation, applied on the left.
    return {frame.Apply(position), frame.rotation * orientation};
}

// The model's path carried into the workpiece frame; a rigid placement keeps sweep, radius change
// and advance as they are.
twToolPath PathIn(const math::twRigid& frame, const twMovePath& path) {
    const twPose start = PoseIn(frame, path.StartPosition(), path.StartOrientation());
    // A line carries both end poses across. An arc carries its centre as a point (Apply) and its
    // axis as a direction (ApplyToVector), so translation never shifts the axis.
    if (path.GetKind() == twMovePath::Kind::Line)
        return twToolPath::Line(start, PoseIn(frame, path.EndPosition(), path.EndOrientation()));
    return twToolPath::Arc(start, frame.rotation * path.EndOrientation(), frame.Apply(path.Centre()),
                           frame.ApplyToVector(path.Axis()), path.Sweep(), path.RadiusChange(),
                           path.Advance());
}

twCollisionMode ModeOf(std::int32_t mode) {
    // 1 cuts and 2 only checks; 0 and any other number switch collisions off.
    switch (mode) {
    case 1:
        return twCollisionMode::Cut;
    case 2:
        return twCollisionMode::Check;
    default:
        return twCollisionMode::Off;
    }
}

// The states of all stocks at one time.
class twStocksState : public twMaterialState {
public:
    using Stocks = std::map<twStockMaterial::Key, twStockSnapshot>;

    // The tiles and their tables are in the stocks' pools, which the material counts; this is the
    // state itself, with a node of the map per stock.
    std::uint64_t OwnBytes() const override {
        // An estimate of one map node: the key-value pair plus four pointer-sized words for the
        // node's links, so 32 bytes more per stock with 8-byte pointers.
        constexpr std::uint64_t kNodeBytes = sizeof(Stocks::value_type) + 4 * sizeof(void*);
        return sizeof(*this) + stocks.size() * kNodeBytes;
    }

    Stocks stocks;
};

} // namespace

// The data model Auto and a turning stock are decided from the moves there are when the stock is
// built: deciding again later would leave the checkpoints holding tiles of another field. A move
// added afterwards that tilts the tool is reported by the height field as material left hanging.
bool twStockMaterial::Source::operator==(const Source& other) const {
    // The geometry is compared as a pointer and the settings field by field. everyMoveAlongZ,
    // turning and turningDirection are left out, so a restart keeps an existing stock even after
    // its moves change.
    const vnWorkpieceSettings& a = settings;
    const vnWorkpieceSettings& b = other.settings;
    return geometry == other.geometry && a.accuracy == b.accuracy && a.precision == b.precision &&
           a.dataModel == b.dataModel && a.transform.x == b.transform.x && a.transform.y == b.transform.y &&
           a.transform.z == b.transform.z && a.rotation == b.rotation;
}

void twStockMaterial::CheckBuildable(const vnGeometrieDef& geometry, const vnWorkpieceSettings& settings) {
    // Builds nothing: it converts the shape and settings and lets twStock::Check throw if they
    // cannot be built.
    twStock::Check(GeometryOf(geometry), SettingsOf(settings));
}

namespace {

bool CanCut(const cadcam::twTool& tool) {
    // Only twStockError counts as refusal; any other exception from FromTool goes on to the
    // caller.
    try {
        twCutter::FromTool(tool);
        return true;
    } catch (const twStockError&) {
        return false;
    }
}

} // namespace

misc::twstring twStockMaterial::MoveRefusalOf(const cadcam::twTool& tool) {
    // Generic extruded tools are never refused here; FromTool is not even tried for them.
    if (dynamic_cast<const cadcam::twGenericExtrudedTool*>(&tool) != nullptr)
        return {};
    try {
        twCutter::FromTool(tool);
        return {};
    } catch (const twStockError& refused) {
        // A clause of the refusal of a move: lower case, without its full stop.
        misc::twstring reason = refused.GetErrorMessage();
        // Every trailing full stop goes, so "The wire is too thin." becomes "the wire is too thin"
        // once the first letter is lowered below.
        while (!reason.empty() && reason.back() == L'.')
            reason.pop_back();
        if (!reason.empty())
            reason[0] = static_cast<wchar_t>(std::towlower(reason[0]));
        return reason;
    }
}

// The data model Auto takes a height field when every move that cuts the process keeps the tool
// along +Z; a turning move makes the stock a revolved field about its axis.
twStockMaterial::Source twStockMaterial::SourceOf(const twModel& model, std::int32_t process,
                                                  const twWorkpiece& workpiece) {
    Source source;
    source.geometry = workpiece.geometry.Get();
    source.settings = workpiece.settings;
    const MoveFacts& facts = FactsOf(model, process);
    source.everyMoveAlongZ = facts.everyMoveAlongZ;
    source.turning = facts.turning;
    source.turningDirection = facts.turningDirection;
    return source;
}

const twStockMaterial::MoveFacts& twStockMaterial::FactsOf(const twModel& model, std::int32_t process) {
    // operator[] makes an empty entry for a new process. Revision 0 counts as never worked out, so
    // at model revision 0 the facts are gathered again on every call.
    MoveFacts& facts = facts_[process];
    if (facts.revision == model.Revision() && facts.revision != 0)
        return facts;
    facts = MoveFacts{};
    facts.revision = model.Revision();
    const math::twVec3 z{0, 0, 1};
    for (const auto& [id, operation] : model.State().operations) {
        // binary_search needs the list of cut processes sorted ascending.
        const std::vector<std::int32_t> cut = model.CutProcesses(id);
        if (!std::binary_search(cut.begin(), cut.end(), process))
            continue;
        // Once a turning move is found, no later move or operation is searched for one, so the
        // first turning move in map order fixes the direction.
        for (std::size_t m = 0; m < operation.moves.size() && !facts.turning; ++m)
            if (operation.moves.Type(m) == twMoveShape::Type::Turn) {
                facts.turning = true;
                facts.turningDirection = operation.moves.Shape(m).turningAxis;
            }
        // Turns +Z by each orientation; a result more than 1e-9 away from +Z clears the flag. A
        // quarter turn about X gives a difference of length √2.
        for (const Quaternion& q : operation.moves.Orientations())
            if (math::Length(math::Rotate(math::UnitOrIdentity(math::ToQuat(q)), z) - z) > 1e-9)
                facts.everyMoveAlongZ = false;
    }
    return facts;
}

void twStockMaterial::Restart(const twModel& model) {
    // Entries are moved into kept one by one; any stock whose workpiece is gone or has no geometry
    // drops when stocks_ is replaced below.
    std::map<Key, Entry> kept;
    for (const auto& [id, process] : model.State().processes) {
        for (std::size_t w = 0; w < process.workpieces.size(); ++w) {
            const twWorkpiece& workpiece = process.workpieces[w];
            if (!workpiece.initialized || workpiece.geometry.IsNull())
                continue;
            const Key key{id, static_cast<std::int32_t>(w)};
            const Source source = SourceOf(model, id, workpiece);
            const auto old = stocks_.find(key);
            // An unchanged source rewinds the existing stock to its initial snapshot instead of
            // rebuilding it, which keeps its pool and shared tiles.
            if (old != stocks_.end() && old->second.source == source) {
                old->second.stock->Restore(old->second.initial);
                kept.emplace(key, std::move(old->second));
                continue;
            }
            twStockOptions options;
            options.everyMoveAlongZ = source.everyMoveAlongZ;
            // The turning axis takes a default origin and the direction of the first turning move
            // found.
            if (source.turning)
                options.turning = twTurningAxis{{}, source.turningDirection};
            std::vector<twStockWarning> warnings;
            Entry entry;
            entry.stock = twStock::Create(GeometryOf(*workpiece.geometry), SettingsOf(workpiece.settings),
                                          options, &warnings);
            // Taken right after building; Restore falls back to it for a stock that a state does
            // not hold.
            entry.initial = entry.stock->Snapshot();
            entry.source = source;
            kept.emplace(key, std::move(entry));
            // The application reads the workpiece's settings again on a split.
            vnSimulationEvent split;
            split.kind = vnSimulationEvent::Split;
            split.process = vnProcessID(id);
            pending_.push_back(split);
            for (const twStockWarning& warning : warnings) {
                vnSimulationEvent event;
                event.kind = vnSimulationEvent::Warning;
                event.process = vnProcessID(id);
                event.message = misc::FromUtf8(warning.message);
                pending_.push_back(event);
            }
        }
    }
    stocks_ = std::move(kept);
    // A model replaced as a whole may hold its operations where the old ones were.
    shape_ = {};
    // Cleared so that each once-only warning can be given again after a restart.
    warnedHanging_.clear();
    warnedKind_.clear();
    for (auto it = cutters_.begin(); it != cutters_.end();)
        it = model.FindTool(it->first) == nullptr ? cutters_.erase(it) : std::next(it);
    std::erase_if(facts_, [&](const auto& facts) { return model.FindProcess(facts.first) == nullptr; });
}

const twCutter* twStockMaterial::CutterOf(const twModel& model, std::int32_t toolId) {
    const twToolEntry* tool = model.FindTool(toolId);
    if (tool == nullptr || tool->tool.IsNull())
        return nullptr;
    // Cached per tool id and rebuilt only when the tool object changes. A tool the kernel refuses
    // caches a null cutter, so its moves are skipped without trying again.
    ToolCutter& cached = cutters_[toolId];
    if (cached.tool != tool->tool.Get()) {
        cached.tool = tool->tool.Get();
        cached.cutter.reset();
        // Mills and wires the kernel cannot cut with had their moves refused when they were added.
        if (CanCut(*tool->tool))
            cached.cutter = std::make_unique<twCutter>(twCutter::FromTool(*tool->tool));
    }
    return cached.cutter.get();
}

const twMoveShape& twStockMaterial::ShapeOf(const twModel& model, const twMoveSegment& segment) {
    // A single-entry cache: successive segments of one move reuse the shape, and any change of
    // revision, operation, id or move reads it again.
    if (!shape_.shape || shape_.revision != model.Revision() || shape_.operation != segment.operation ||
        shape_.operationId != segment.operationId || shape_.move != segment.move) {
        // Reset first so the old shape is released before the new one is made.
        shape_.shape.reset();
        shape_.shape = segment.operation->moves.Shape(segment.move);
        shape_.revision = model.Revision();
        shape_.operation = segment.operation;
        shape_.operationId = segment.operationId;
        shape_.move = segment.move;
    }
    return *shape_.shape;
}

void twStockMaterial::Cut(const twModel& model, const twMoveSegment& segment, twMaterialResult& result) {
    // The restart's events go first, marked as such: a replay of this stretch does not repeat them.
    result.events.insert(result.events.begin() + static_cast<std::ptrdiff_t>(result.restartEvents),
                         pending_.begin(), pending_.end());
    result.restartEvents += pending_.size();
    pending_.clear();
    // changed_ describes this segment only: each stock the segment changes gets its box.
    changed_.clear();
    const twOperation& operation = *segment.operation;
    // A jump puts the tool elsewhere without passing in between.
    if (operation.moves.IsJump(segment.move) || stocks_.empty())
        return;
    const twMoveShape& move = ShapeOf(model, segment);
    const twCutter* cutter = CutterOf(model, operation.tool);
    // With no tool or a tool the kernel refuses, the segment cuts nothing and raises no event.
    if (cutter == nullptr)
        return;
    const std::int32_t* modes = model.State().settings.collisionModes;
    twCutRequest request;
    request.cutter = cutter;
    request.from = segment.from;
    request.to = segment.to;
    request.rapid = operation.moves.IsRapid(segment.move);
    // The order of the modes is fixed: rapid moves, non-cutting edge, arbor, holder.
    request.modes = {ModeOf(modes[twModelSettings::RapidMoves]),
                     ModeOf(modes[twModelSettings::NonCuttingEdge]), ModeOf(modes[twModelSettings::Arbor]),
                     ModeOf(modes[twModelSettings::Holder])};
    request.stamp = {segment.operationId, static_cast<std::int32_t>(segment.move)};
    for (const std::int32_t process : model.CutProcesses(segment.operationId)) {
        // Keys sort by process, then workpiece index, so this finds the process's first workpiece,
        // or one of another process when it has none.
        auto it = stocks_.lower_bound({process, 0});
        if (it == stocks_.end() || it->first.first != process)
            continue;
        // placement carries stock coordinates to the world for the reports; frame carries the
        // model's path into the stock.
        const math::twRigid placement = model.WorkpiecePlacement(process, segment.time);
        const math::twRigid frame = model.CutFrame(operation.tool, process, segment.time);
        // Refused as the model finds it refused (twModel::FindMoveBeyondReach), naming the move; a
        // move its stock sees where it was added was checked there.
        if (std::string why = frame.IsIdentity() ? std::string() : PlacedRefusal(move, frame); !why.empty())
            throw twStockError(
                twStockError::BadMove,
                misc::ToUtf8(twMoveBeyondReach{segment.operationId, static_cast<std::int32_t>(segment.move),
                                               process, std::move(why)}
                                 .Sentence()));
        // Redone for every process, since frames differ; the guide is cleared so that one from the
        // previous process does not stay behind.
        request.path = PathIn(frame, move.path);
        request.upperGuide.reset();
        if (move.upperGuide)
            request.upperGuide = PathIn(frame, *move.upperGuide);
        for (; it != stocks_.end() && it->first.first == process; ++it) {
            // A turning cutter only cuts a revolved stock and a wire only the others; the mismatch
            // is warned once per process until the next restart.
            if (!Fits(*cutter, *it->second.stock)) {
                WarnOnce(
                    warnedKind_, model, process, segment, result,
                    L"The stock of process " + misc::ToString(process) +
                        L" was built for another kind of process: the moves of this tool do not cut it.");
                continue;
            }
            const twCutReport report = it->second.stock->Cut(request);
            result.work += report.work;
            // The stock's changed box becomes world coordinates by way of its eight corners.
            ExtendInWorld(result.changed, placement, report.changedBox);
            if (!report.changedBox.IsEmpty())
                changed_[it->first] = report.changedBox;
            if (report.collisionParts != 0) {
                vnSimulationEvent event = SegmentEvent(vnSimulationEvent::Collision, process, segment);
                event.toolParts = static_cast<std::int32_t>(report.collisionParts);
                event.activeParty.kind = vnCollisionObject::KindTool;
                event.activeParty.id = operation.tool;
                event.passiveParty.kind = vnCollisionObject::KindStock;
                event.passiveParty.id = process;
                // The kernel reports the contact in stock coordinates; the placement moves it into
                // the world.
                event.contactPoint = math::ToPoint(
                    placement.Apply({report.contactPoint.x, report.contactPoint.y, report.contactPoint.z}));
                result.events.push_back(event);
            }
            // Hanging material is warned once per process, however many moves leave some.
            if (report.hangingColumns != 0)
                WarnOnce(
                    warnedHanging_, model, process, segment, result,
                    L"The 3-axis data model keeps material hanging above a cut of this move in the stock "
                    L"of process " +
                        misc::ToString(process) + L"; the 5-axis data model shows the undercut.");
            // Unlike the warnings above, this one comes with every report that says the stock was
            // converted.
            if (report.convertedToDexel)
                result.events.push_back(MoveWarning(model, segment,
                                                    L"A milling move reached the turned stock of process " +
                                                        misc::ToString(process) +
                                                        L", which is kept as a 5-axis field from here on."));
        }
    }
}

bool twStockMaterial::Fits(const twCutter& cutter, const twStock& stock) {
    // Every other kind of cutter fits both kinds of stock.
    const bool revolved = stock.Kind() == twStockKind::Revolved;
    switch (cutter.GetKind()) {
    case twCutter::Kind::Turn:
        return revolved;
    case twCutter::Kind::Wire:
        return !revolved;
    default:
        return true;
    }
}

void twStockMaterial::WarnOnce(std::vector<std::int32_t>& warned, const twModel& model, std::int32_t process,
                               const twMoveSegment& segment, twMaterialResult& result,
                               misc::twstring message) {
    // A linear search over at most one entry per process that was warned.
    if (std::find(warned.begin(), warned.end(), process) != warned.end())
        return;
    warned.push_back(process);
    result.events.push_back(MoveWarning(model, segment, std::move(message)));
}

std::shared_ptr<const twMaterialState> twStockMaterial::Capture() const {
    // One snapshot per stock under the same key; Restore looks them up by that key.
    auto state = std::make_shared<twStocksState>();
    for (const auto& [key, entry] : stocks_)
        state->stocks.emplace(key, entry.stock->Snapshot());
    return state;
}

void twStockMaterial::Restore(const twMaterialState& state) {
    // Requires a state made by Capture of this class; any other twMaterialState breaks this cast.
    const auto& stocks = static_cast<const twStocksState&>(state).stocks;
    for (auto it = stocks_.begin(); it != stocks_.end();) {
        const auto held = stocks.find(it->first);
        // A stock missing from the state is erased if adopted, since the state predates it; a
        // built one goes back to its initial snapshot.
        if (held == stocks.end() && it->second.adopted) {
            it = stocks_.erase(it);
            continue;
        }
        it->second.stock->Restore(held == stocks.end() ? it->second.initial : held->second);
        ++it;
    }
}

std::uint64_t twStockMaterial::MemoryUsage() const {
    std::uint64_t bytes = 0;
    // Sums each stock's own count; HeldBytes and WholeStateBytes below are summed the same way.
    for (const auto& [key, entry] : stocks_)
        bytes += entry.stock->MemoryBytes();
    return bytes;
}

std::uint64_t twStockMaterial::HeldBytes() const {
    std::uint64_t bytes = 0;
    for (const auto& [key, entry] : stocks_)
        bytes += entry.stock->HeldBytes();
    return bytes;
}

std::uint64_t twStockMaterial::WholeStateBytes() const {
    std::uint64_t bytes = 0;
    for (const auto& [key, entry] : stocks_)
        bytes += entry.stock->WholeStateBytes();
    return bytes;
}

void twStockMaterial::ExtendInWorld(cadcam::tw3dBoundingBox<float>& world, const math::twRigid& placement,
                                    const twBox3& box) {
    if (box.IsEmpty())
        return;
    // Bit 0 picks x, bit 1 y and bit 2 z, so corner 5 is (max.x, min.y, max.z); all eight are
    // needed because a rotation can make any corner extreme.
    for (int corner = 0; corner < 8; ++corner) {
        const math::twVec3 p{corner & 1 ? box.max.x : box.min.x, corner & 2 ? box.max.y : box.min.y,
                             corner & 4 ? box.max.z : box.min.z};
        world.Extend(math::ToPoint(placement.Apply(p)));
    }
}

std::vector<twStockMaterial::Key> twStockMaterial::Keys() const {
    std::vector<Key> keys;
    for (const auto& [key, entry] : stocks_)
        keys.push_back(key);
    return keys;
}

std::vector<twStockMaterial::Key> twStockMaterial::KeysOf(std::int32_t process) const {
    std::vector<Key> keys;
    // The keys of one process, in ascending workpiece index.
    for (auto it = stocks_.lower_bound({process, 0}); it != stocks_.end() && it->first.first == process; ++it)
        keys.push_back(it->first);
    return keys;
}

twStock* twStockMaterial::MutableStock(const Key& key) {
    const auto it = stocks_.find(key);
    return it == stocks_.end() ? nullptr : it->second.stock.get();
}

void twStockMaterial::Adopt(const Key& key, std::unique_ptr<twStock> stock) {
    Entry entry;
    entry.stock = std::move(stock);
    entry.adopted = true;
    // Replaces any stock under the key. With no source and no initial snapshot of its own, it is
    // erased by Restore rather than rewound.
    stocks_[key] = std::move(entry);
}

const twStock* twStockMaterial::Stock(std::int32_t process) const {
    // Stepping back from the first key past the process gives its highest workpiece index: with
    // keys (3,0), (3,1), (4,0), Stock(3) lands on (4,0) and returns (3,1). A process with no stock
    // lands on an earlier process and gets null.
    const auto it = stocks_.lower_bound({process + 1, 0});
    if (it == stocks_.begin())
        return nullptr;
    const auto last = std::prev(it);
    return last->first.first == process ? last->second.stock.get() : nullptr;
}

} // namespace Vornal
