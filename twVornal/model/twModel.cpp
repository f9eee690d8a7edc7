/*
 * Keeps the simulation's processes, channels, tools, operations, kinematic nodes and mesh chains
 * in one twModelState, hands out rising identifiers for them, and answers where tools and
 * workpieces stand at any time. A door that changes what places a tool or a workpiece makes its
 * change, lists the moves and shapes beyond reach before and after, and undoes the change and
 * throws when a new one appears (KeepWithinReach, KeepShapesWithinReach,
 * KeepWholeModelWithinReach). Changed raises revision_ and lowers staleFrom_; positions_,
 * currentTools_ and addedMoveReach_ are rebuilt once the revision they hold no longer matches.
 * nodeKinds_ indexes node ids by type and must follow every change to state_.nodes through
 * IndexNodes, InsertNode or EraseNode.
 */
#include "twVornal/model/twModel.h"

#include "twVornal/model/twModelChecks.h"
#include "twVornal/model/twModelDefaults.h"
#include "twVornal/model/twVornalException.h"

#include "cadcam/twNumericConstants.h"

#include <boost/container/small_vector.hpp>

#include <algorithm>
#include <cmath>
#include <set>

namespace Vornal {

misc::twstring vnGeometrieDefEmpty::GetTypeName() const {
    return L"vnGeometrieDefEmpty";
}

// A fresh state carries the default colour lists, so the empty state left by TakeState already has
// them.
twModelState::twModelState() {
    settings.operationColors = DefaultOperationColors();
    settings.deviationColors = DefaultDeviationColors();
}

namespace {

// A pointer to the mapped value, or null when the id is absent; it points into the map's node, so
// it stays valid until that entry is erased or the whole state is replaced.
template <class Map>
auto* Find(Map& map, std::int32_t id) {
    auto it = map.find(id);
    return it == map.end() ? nullptr : &it->second;
}

// The next identifier of a kind. None is handed out twice, and none so large that the counter would
// leave the identifiers' range. Identifiers only rise (a loaded file may leave gaps below the
// counter), so the refusal says where the counter stands, not how many objects exist.
std::int32_t Take(std::int32_t& counter, const wchar_t* kind) {
    // A counter below zero or at kIdentifierLimit refuses; otherwise the current value is handed
    // out and the counter rises by one. With the counter at 5, the call returns 5 and leaves 6.
    if (counter < 0 || counter >= kIdentifierLimit)
        ThrowBadArgument(nullptr, misc::twstring(L"no ") + kind +
                                      L" identifier is left: identifiers only rise, none is reused, and the "
                                      L"highest, " +
                                      misc::ToString(kIdentifierLimit - 1) + L", has been handed out.");
    return counter++;
}

// The identifier a node links to: a free node's operation, a tool, a process, a mesh chain; null for
// an axis.
const vnID* LinkOf(const vnKinematicNode& node) {
    // The casts are tried in order and the first match gives the field; an axis node, or a node of
    // any other class, gives null.
    if (const auto* free = dynamic_cast<const vnKinematicFreeNode*>(&node))
        return &free->operation;
    if (const auto* tool = dynamic_cast<const vnKinematicToolNode*>(&node))
        return &tool->tool;
    if (const auto* process = dynamic_cast<const vnKinematicProcessNode*>(&node))
        return &process->process;
    if (const auto* chain = dynamic_cast<const vnKinematicMeshChainNode*>(&node))
        return &chain->meshChain;
    return nullptr;
}
// The const form does the lookup; the const_cast only gives back write access to a field of the
// node the caller already holds non-const.
vnID* LinkOf(vnKinematicNode& node) {
    return const_cast<vnID*>(LinkOf(static_cast<const vnKinematicNode&>(node)));
}

// The object a node of that type stands for, -1 for none.
std::int32_t LinkedObject(const vnKinematicNode& node, std::int32_t type) {
    // Both the node's GetType and its class must agree with the kind asked: a tool node asked for
    // NT_PROCESS gives -1, as does a node whose link is unset only when its id is -1.
    const vnID* link = node.GetType() == type ? LinkOf(node) : nullptr;
    return link == nullptr ? -1 : link->GetID();
}

// Whether the node, or one above it, is one of the nodes. A loop among the parents ends the walk.
using NodeMap = std::map<std::int32_t, misc::twAutoPointer<vnKinematicNode>>;

// The line of nodes from the node up to its root, nearest first, each once: the application writes
// parents in place, and a loop among them ends the line where it would come back. Lines are short,
// so they are kept without allocating and searched by a look along them; a long one is also kept
// in a set.
class NodeLine {
public:
    // The walk stops at a negative parent, at an id not among the nodes, or at an id already in
    // the line. With nodes 3 under 1 and 1 under 3, the line from 3 is 3, 1, and the walk ends
    // when it would come back to 3.
    NodeLine(const NodeMap& nodes, std::int32_t node) {
        for (std::int32_t id = node; id >= 0 && !Holds(id);) {
            const auto it = nodes.find(id);
            if (it == nodes.end())
                break;
            ids_.push_back(id);
            nodes_.push_back(it->second.Get());
            // From the 33rd id on, each id also goes into long_; the first kShort ids stay only in
            // the vector, which is why Holds looks in both.
            if (ids_.size() > kShort)
                long_.insert(id);
            id = it->second->GetParent().GetID();
        }
    }
    const auto& Ids() const { return ids_; }
    const auto& Nodes() const { return nodes_; }

private:
    static constexpr std::size_t kShort = 32;
    // A line of up to kShort ids is searched straight through; beyond that, the set answers for
    // the ids past the first kShort and the vector for the first kShort.
    bool Holds(std::int32_t id) const {
        if (ids_.size() > kShort)
            return long_.count(id) != 0 ||
                   std::find(ids_.begin(), ids_.begin() + kShort, id) != ids_.begin() + kShort;
        return std::find(ids_.begin(), ids_.end(), id) != ids_.end();
    }
    boost::container::small_vector<std::int32_t, kShort> ids_;
    boost::container::small_vector<const vnKinematicNode*, kShort> nodes_;
    std::set<std::int32_t> long_;
};

// True when any node on the line from the node to its root, the node itself included, is in the
// set.
bool LineMeets(const NodeMap& nodes, std::int32_t node, const std::set<std::int32_t>& among) {
    const NodeLine line(nodes, node);
    return std::any_of(line.Ids().begin(), line.Ids().end(),
                       [&](std::int32_t id) { return among.count(id) != 0; });
}

// Exact float equality, so an origin rebuilt with rounding reads as another origin.
bool SameOrigin(const vnOrigin& a, const vnOrigin& b) {
    return a.position == b.position && a.rotation == b.rotation;
}

// Counts the point and triangle arrays only, by their sizes times their element sizes; a null mesh
// counts nothing.
template <class Mesh>
std::uint64_t MeshBytes(const misc::twAutoPointer<Mesh>& mesh) {
    if (mesh.IsNull())
        return 0;
    const auto& container = static_cast<const typename Mesh::Container&>(*mesh);
    return container.GetPoints().size() * sizeof(typename Mesh::Point) +
           container.GetTriangles().size() * sizeof(typename Mesh::TriangleArray::value_type);
}

// Only a mesh shape is counted; any other shape counts zero bytes.
std::uint64_t GeometryBytes(const misc::twAutoPointer<vnGeometrieDef>& geometry) {
    if (const auto* mesh = dynamic_cast<const vnGeometrieDefMesh*>(geometry.Get()))
        return MeshBytes(mesh->mesh);
    return 0;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Lookups

twProcess* twModel::FindProcess(std::int32_t id) {
    // Each lookup gives null for an unknown id; the pointer lasts until the entry is erased or the
    // state is replaced by Replace, TakeState or a Trial that is not kept.
    return Find(state_.processes, id);
}
const twProcess* twModel::FindProcess(std::int32_t id) const {
    return Find(state_.processes, id);
}
twChannel* twModel::FindChannel(std::int32_t id) {
    return Find(state_.channels, id);
}
const twChannel* twModel::FindChannel(std::int32_t id) const {
    return Find(state_.channels, id);
}
twToolEntry* twModel::FindTool(std::int32_t id) {
    return Find(state_.tools, id);
}
const twToolEntry* twModel::FindTool(std::int32_t id) const {
    return Find(state_.tools, id);
}
twOperation* twModel::FindOperation(std::int32_t id) {
    return Find(state_.operations, id);
}
const twOperation* twModel::FindOperation(std::int32_t id) const {
    return Find(state_.operations, id);
}
twMeshChain* twModel::FindChain(std::int32_t id) {
    return Find(state_.chains, id);
}
const twMeshChain* twModel::FindChain(std::int32_t id) const {
    return Find(state_.chains, id);
}

// Hands back the node's pointer itself, or a null pointer for an unknown id, never a copy of the
// node.
misc::twAutoPointer<vnKinematicNode> twModel::FindNode(std::int32_t id) const {
    auto it = state_.nodes.find(id);
    return it == state_.nodes.end() ? misc::twAutoPointer<vnKinematicNode>() : it->second;
}

// Null when either the chain or the element within it is unknown; element ids are per chain.
twChainElement* twModel::FindElement(std::int32_t chain, std::int32_t element) {
    twMeshChain* c = FindChain(chain);
    return c == nullptr ? nullptr : Find(c->elements, element);
}

const twChainElement* twModel::FindElement(std::int32_t chain, std::int32_t element) const {
    const twMeshChain* c = FindChain(chain);
    return c == nullptr ? nullptr : Find(c->elements, element);
}

// ---------------------------------------------------------------------------------------------
// Structure

void twModel::Changed(double from) {
    // The revision always rises; staleFrom_ only falls, and a negative time counts as 0. With
    // staleFrom_ at 10, Changed(4.5) leaves 4.5, and Changed(-2) then leaves 0.
    ++revision_;
    staleFrom_ = std::min(staleFrom_, std::max(from, 0.0));
    positionsStale_ = true;
}

// The node index is rebuilt from the new nodes before anything looks nodes up by kind.
void twModel::Replace(twModelState state) {
    state_ = std::move(state);
    IndexNodes();
    Changed(0.0);
}

// The model is left with a fresh state, default colours included, and is marked changed from time
// 0.
twModelState twModel::TakeState() {
    twModelState state = std::move(state_);
    state_ = twModelState();
    IndexNodes();
    Changed(0.0);
    return state;
}

// The counters as they stood before this process are kept in numberedFrom so that TakeBackProcess
// can hand the numbers back. Only the revision rises: a process without workpieces or links places
// nothing yet.
std::int32_t twModel::AddProcess(const misc::twstring& name) {
    const twNextIds before = state_.next;
    const std::int32_t id = Take(state_.next.process, L"process");
    twProcess& process = state_.processes[id];
    process.name = name;
    process.numberedFrom = before;
    process.drawSettings = DefaultDrawSettings();
    state_.importing = id;
    ++revision_;
    return id;
}

// The name's number is read before AddProcess takes it, so it matches the id: with next.process at
// 3, the process is "Chunk 3" with id 3.
std::int32_t twModel::AddChunkProcess() {
    const KeptImport kept(*this);
    const std::int32_t id = AddProcess(L"Chunk " + misc::ToString(state_.next.process));
    state_.processes.at(id).chunkReceiver = true;
    return id;
}

// An unknown process stops the import (-1) instead of naming a process that does not exist.
void twModel::ResumeImport(std::int32_t process) {
    state_.importing = FindProcess(process) != nullptr ? process : -1;
}

// An unknown process is not an error. The Trial restores every map but the operations should the
// change be refused; the undo here puts back the operations taken and the link ids written into
// the nodes.
void twModel::RemoveProcess(std::int32_t process, const char* operation) {
    if (FindProcess(process) == nullptr)
        return;
    // What the removal changes, kept to be put back: everything but the operations (Trial), the
    // operations it takes, and the links it cuts in the application's node objects.
    Trial trial(*this);
    // Each node's link field with the id it holds now, recorded before RemoveProcessNow and
    // UnlinkNodes write -1 into them.
    std::vector<std::pair<vnID*, std::int32_t>> links;
    for (auto& [id, node] : state_.nodes)
        if (vnID* link = LinkOf(*node))
            links.emplace_back(link, link->GetID());
    std::map<std::int32_t, twOperation> removed;
    KeepWholeModelWithinReach([&] { RemoveProcessNow(process, removed); },
                              [&] {
                                  // The removed operations came out of this map under their own
                                  // ids, so merging them back meets no key already there.
                                  state_.operations.merge(removed);
                                  for (const auto& [link, id] : links)
                                      link->SetID(id);
                              },
                              operation, L"without this process");
    // The change is kept only when KeepWholeModelWithinReach returns; a refusal throws past this,
    // and the Trial then restores the state.
    trial.Keep();
    Changed(0.0);
}

// The process must exist: the iterator is used unchecked. The times of its origins and of the
// operations its import brought are gathered first, and position settings are dropped only once
// all of these are gone.
void twModel::RemoveProcessNow(std::int32_t process, std::map<std::int32_t, twOperation>& removed) {
    auto it = state_.processes.find(process);
    std::vector<float> times;
    for (const auto& [position, origin] : it->second.origins.GetEntries())
        times.push_back(position.GetPosition());
    state_.processes.erase(it);
    UnlinkNodes(NT_PROCESS, process);
    for (auto& [id, tool] : state_.tools)
        std::erase(tool.processes, process);
    if (state_.importing == process)
        state_.importing = -1;
    const std::vector<float> operationTimes = RemoveImportOf(process, removed);
    times.insert(times.end(), operationTimes.begin(), operationTimes.end());
    RemovePositionsAt(times);
}

// A process not numbered by AddProcess (numberedFrom empty) is removed but gives no number back.
void twModel::TakeBackProcess(std::int32_t process, const char* operation) {
    const twProcess* taken = FindProcess(process);
    if (taken == nullptr)
        return;
    const std::optional<twNextIds> before = taken->numberedFrom;
    RemoveProcess(process, operation);
    if (!before)
        return;
    // A number goes back only when no object left holds it or one above it: two objects never
    // share one.
    auto giveBack = [](std::int32_t& counter, std::int32_t from, const auto& objects) {
        // The counter falls back only when every object left has a lower id. With tools numbered
        // from 4, the counter at 9 and tool 2 the highest left, the counter goes back to 4; were
        // tool 6 left, it would stay at 9.
        if (from < counter && (objects.empty() || objects.rbegin()->first < from))
            counter = from;
    };
    giveBack(state_.next.process, before->process, state_.processes);
    giveBack(state_.next.channel, before->channel, state_.channels);
    giveBack(state_.next.tool, before->tool, state_.tools);
    giveBack(state_.next.operation, before->operation, state_.operations);
}

// The process is already gone from the processes and from every tool's list when this runs, so
// what is seen below is only what other processes still use.
std::vector<float> twModel::RemoveImportOf(std::int32_t process,
                                           std::map<std::int32_t, twOperation>& removed) {
    std::set<std::int32_t> channels;
    for (const auto& [id, channel] : state_.channels)
        if (channel.process == process)
            channels.insert(id);
    if (channels.empty())
        return {};
    // What a process that stays uses: a tool that cuts it by name, an operation it is linked to.
    std::set<std::int32_t> usedTools;
    // A restricted tool whose list is not empty names a process that stays.
    for (const auto& [id, tool] : state_.tools)
        if (tool.restricted && !tool.processes.empty())
            usedTools.insert(id);
    for (const auto& [id, p] : state_.processes)
        if (const twOperation* op = FindOperation(p.operation))
            usedTools.insert(op->tool);
    // A tool goes when it sits in one of the removed import's channels and no remaining process
    // uses it.
    auto goes = [&](std::int32_t tool) {
        const twToolEntry* entry = FindTool(tool);
        return entry != nullptr && channels.count(entry->channel) != 0 && usedTools.count(tool) == 0;
    };
    std::vector<float> times;
    std::set<std::int32_t> removedOperations;
    // The iterator is advanced before extract, which takes the node out of the map and would leave
    // the iterator dangling.
    for (auto it = state_.operations.begin(); it != state_.operations.end();) {
        if (!goes(it->second.tool)) {
            ++it;
            continue;
        }
        // Both ends are gathered, so RemovePositionsAt can drop the start and the end positions
        // these operations made.
        times.push_back(it->second.startTime);
        times.push_back(it->second.EndTime());
        removedOperations.insert(it->first);
        removed.insert(state_.operations.extract(it++));
    }
    auto unlink = [&](std::int32_t& link) {
        if (removedOperations.count(link) != 0)
            link = -1;
    };
    // The free nodes linked to an operation that went, in one look at them.
    for (const std::int32_t id : NodesOfKind(NT_FREE))
        if (vnID* link = LinkOf(*state_.nodes.at(id));
            link != nullptr && removedOperations.count(link->GetID()) != 0)
            link->SetID(-1);
    for (auto& [id, chain] : state_.chains)
        unlink(chain.operation);
    for (auto& [id, tool] : state_.tools)
        unlink(tool.operation);
    // A channel still holding a tool is kept but no longer tied to the removed process; a channel
    // left with none is erased.
    std::set<std::int32_t> keptChannels;
    for (auto it = state_.tools.begin(); it != state_.tools.end();) {
        if (goes(it->first)) {
            UnlinkNodes(NT_TOOL, it->first);
            it = state_.tools.erase(it);
        } else {
            keptChannels.insert(it->second.channel);
            ++it;
        }
    }
    for (std::int32_t id : channels) {
        if (keptChannels.count(id) != 0)
            state_.channels.at(id).process = -1; // its tools serve the processes that stay
        else
            state_.channels.erase(id);
    }
    return times;
}

// Time 0 is never dropped. Another time is dropped only when no operation starts or ends exactly
// there and no process or chain origin entry sits there; the comparisons are exact.
void twModel::RemovePositionsAt(const std::vector<float>& times) {
    auto used = [&](float time) {
        for (const auto& [id, op] : state_.operations)
            if (op.startTime == time || op.EndTime() == time)
                return true;
        auto placed = [time](const vnOriginListWrapper& origins) {
            for (const auto& [position, origin] : origins.GetEntries())
                if (position.GetPosition() == time)
                    return true;
            return false;
        };
        for (const auto& [id, p] : state_.processes)
            if (placed(p.origins))
                return true;
        for (const auto& [id, chain] : state_.chains)
            if (placed(chain.origins))
                return true;
        return false;
    };
    for (float time : times)
        if (time != 0.0f && !used(time))
            state_.positionSettings.erase(time);
}

void twModel::SetSourceFileName(const misc::twstring& path, const char* operation) {
    // The name goes to the process being imported into; with none importing, the call refuses.
    twProcess* process = FindProcess(state_.importing);
    if (process == nullptr)
        ThrowBadArgument(operation, L"no process has been added to take the source file name.");
    CheckName(path, operation, L"the source file name");
    process->sourceFile = path;
}

std::int32_t twModel::AddChannel() {
    // The channel belongs to the process being imported into, or to none (-1) when no import is
    // running.
    const std::int32_t id = Take(state_.next.channel, L"channel");
    // An import adds its process first, then the channel of its tools.
    state_.channels[id].process = state_.importing;
    ++revision_;
    return id;
}

void twModel::SetChannelTransform(std::int32_t channel, const vnOrigin& transform, const char* operation) {
    // The origin is checked before anything changes. Only the moves of this channel's tools are
    // looked at, since the channel transform places the tool frame directly.
    CheckOrigin(transform, operation, L"the channel transform");
    vnOrigin& kept = state_.channels.at(channel).transform;
    const vnOrigin before = kept;
    KeepWithinReach([&] { return ScopeOfChannel(channel); }, [&] { kept = transform; },
                    [&] { kept = before; }, operation, L"with this channel transform");
    Changed(0.0);
}

std::vector<std::int32_t> twModel::AddTools(const vnToolList& tools, std::int32_t channel,
                                            const char* operation) {
    // Every tool is checked and room for all of them is asked for before any id is taken, so a
    // refusal leaves the counter as it was.
    for (std::size_t i = 0; i < tools.size(); ++i)
        if (tools[i].IsNull())
            ThrowBadArgument(operation,
                             L"tool " + misc::ToString(static_cast<int>(i)) + L" of the list is empty.");
    // With room for two more ids left under kIdentifierLimit, a list of three tools is refused
    // whole.
    if (tools.size() > static_cast<std::size_t>(kIdentifierLimit - state_.next.tool))
        ThrowBadArgument(operation, L"no tool identifier is left for " +
                                        misc::ToString(static_cast<std::uint64_t>(tools.size())) +
                                        L" tools.");
    std::vector<std::int32_t> ids;
    ids.reserve(tools.size());
    for (const auto& tool : tools) {
        const std::int32_t id = Take(state_.next.tool, L"tool");
        twToolEntry& entry = state_.tools[id];
        entry.tool = tool;
        entry.channel = channel;
        ids.push_back(id);
    }
    ++revision_;
    return ids;
}

// Every process must be known. The list is sorted and duplicates removed, as CutProcesses searches
// it by binary search: {5, 2, 5} is kept as {2, 5}.
void twModel::SetToolProcesses(std::int32_t tool, const std::vector<std::int32_t>& processes,
                               const char* operation) {
    for (std::int32_t p : processes)
        if (FindProcess(p) == nullptr)
            ThrowUnknown(operation, L"process", p);
    twToolEntry& entry = state_.tools.at(tool);
    std::vector<std::int32_t> cut = processes;
    std::sort(cut.begin(), cut.end());
    cut.erase(std::unique(cut.begin(), cut.end()), cut.end());
    // The flag and the list as they were, so the undo restores a tool that was unrestricted as
    // unrestricted.
    const bool restrictedBefore = entry.restricted;
    const std::vector<std::int32_t> before = entry.processes;
    KeepWithinReach(
        [&] {
            ReachScope scope;
            scope.tools.insert(tool);
            return scope;
        },
        [&] {
            entry.restricted = true;
            entry.processes = cut;
        },
        [&] {
            entry.restricted = restrictedBefore;
            entry.processes = before;
        },
        operation, L"with these processes");
    Changed(0.0);
}

void twModel::SetToolOrigin(std::int32_t tool, const vnOrigin& origin, const char* operation) {
    // KeepAllWithinReach checks the shapes of every process a node places (process -1 adds none)
    // and the moves of this tool and of the tools hung on the same node lines.
    CheckOrigin(origin, operation, L"the tool origin");
    vnOrigin& kept = state_.tools.at(tool).origin;
    const vnOrigin before = kept;
    const auto undo = [&] { kept = before; };
    KeepAllWithinReach(
        -1, [&] { return ScopeOfTool(tool); }, [&] { kept = origin; }, undo, operation,
        L"with this tool origin");
    Changed(0.0);
}

std::int32_t twModel::AddOperation(std::int32_t tool, std::int32_t kind) {
    // A new operation has no moves yet, but the whole time axis is marked stale.
    const std::int32_t id = Take(state_.next.operation, L"operation");
    twOperation& op = state_.operations[id];
    op.tool = tool;
    op.kind = kind;
    Changed(0.0);
    return id;
}

// An unknown operation is not an error. Every link to it in processes, tools, chains and free
// nodes is cut to -1, and the time axis is stale from its start.
void twModel::RemoveOperation(std::int32_t operation) {
    auto it = state_.operations.find(operation);
    if (it == state_.operations.end())
        return;
    const double start = it->second.startTime;
    state_.operations.erase(it);
    auto unlink = [operation](std::int32_t& link) {
        if (link == operation)
            link = -1;
    };
    for (auto& [id, p] : state_.processes)
        unlink(p.operation);
    for (auto& [id, t] : state_.tools)
        unlink(t.operation);
    for (auto& [id, c] : state_.chains)
        unlink(c.operation);
    UnlinkNodes(NT_FREE, operation);
    Changed(start);
}

void twModel::SetOperationStartTime(std::int32_t operation, float time, const char* operationName) {
    // A negative start is held at 0. The end-time check runs only for a start that differs from
    // the one in force; the time is stale from the earlier of the two starts.
    CheckFinite(time, operationName, L"the start time");
    twOperation& op = state_.operations.at(operation);
    const float start = std::max(time, 0.0f);
    const float before = op.startTime;
    // The start in force stays, whatever its moves span there: a program may have put them so.
    if (start != before)
        CheckStartTime(operation, start, op.Duration(), operationName);
    const double from = std::min(before, start);
    // The operation's moves are cut at other times, under the placements in force then.
    if (start != before)
        KeepWithinReach([&] { return ScopeOfOperation(operation); }, [&] { op.startTime = start; },
                        [&] { op.startTime = before; }, operationName, L"with this start time");
    Changed(from);
}

// Refusals come back through why and leave the operation untouched: too many moves, a move
// ReadMove cannot read, or an end past what EndTimeRefusal allows. A move is appended with its
// computed duration; only a move that is not a jump widens the operation's reach box.
bool AppendMove(twOperation& op, const vnMoveDef& move, misc::twstring& why) {
    if (op.moves.size() >= static_cast<std::size_t>(kIdentifierLimit)) {
        why = L"the operation holds as many moves as move identifiers reach";
        return false;
    }
    const std::optional<twMoveShape> shape = ReadMove(move, why);
    if (!shape)
        return false;
    const double duration = MoveDuration(shape->path, move);
    if (std::optional<misc::twstring> refusal = EndTimeRefusal(op.startTime, op.Duration() + duration)) {
        why = std::move(*refusal);
        return false;
    }
    op.moves.Append(move, duration);
    // Jumps are not cut.
    if (!move.jump)
        ExtendByReachPoints(op.reach, *shape);
    return true;
}

std::int32_t twModel::AddMove(std::int32_t operation, const misc::twAutoPointer<vnMoveDef>& move,
                              misc::twstring& why) {
    twOperation& op = state_.operations.at(operation);
    if (move.IsNull()) {
        why = L"the move is empty";
        return -1;
    }
    // The old end of the operation, where what is simulated starts to change.
    const double from = op.startTime + op.Duration();
    if (!AppendMove(op, *move, why))
        return -1;
    const std::size_t added = op.moves.size() - 1;
    std::optional<twMoveBeyondReach> beyond;
    try {
        beyond = AddedMoveBeyondReach(operation, op, added);
    } catch (...) {
        op.moves.RemoveLast();
        throw;
    }
    if (beyond) {
        // Not numbered: the move is not kept.
        const misc::twstring refusal =
            L"the placements in force where the move is cut carry it beyond reach in "
            L"the stock of process " +
            misc::ToString(beyond->process) + L": " + misc::FromUtf8(beyond->reason) + WhereCarried(*beyond);
        op.moves.RemoveLast();
        throw twVornalException(twVornalException::MoveBeyondReach, OperationName("AddMove"), refusal + L".");
    }
    // The revision before Changed. When the cached frames of addedMoveReach_ were current then,
    // they still are after it, since appending a move changes no placement, so the cache follows
    // the revision instead of being rebuilt for the next move.
    const std::uint64_t seen = revision_;
    // The application's object carries the times it was given; the model keeps its own copy.
    move->duration = static_cast<float>(op.moves.Duration(added));
    move->endTime = static_cast<float>(op.moves.End(added));
    Changed(from);
    // A move added changes nothing that places the next one.
    if (addedMoveReach_.revision == seen)
        addedMoveReach_.revision = revision_;
    return static_cast<std::int32_t>(added);
}

std::int32_t twModel::AddWorkpiece(std::int32_t process, const vnWorkpieceSettings& settings,
                                   const misc::twAutoPointer<vnGeometrieDef>& geometry,
                                   const char* operation) {
    // The settings, the shape and its reach are checked before anything is kept. The index
    // returned is the workpiece's place in the process's list.
    CheckWorkpieceSettings(settings, operation);
    CheckProcessGeometry(geometry, L"workpiece");
    CheckShapeWithinReach(process, *geometry, &settings, operation);
    twProcess& p = state_.processes.at(process);
    twWorkpiece workpiece;
    workpiece.settings = settings;
    workpiece.geometry = geometry;
    // The tools cut every process with a workpiece unless bound: its moves may now be cut here.
    KeepWithinReach(
        [&] {
            ReachScope scope;
            scope.processes.insert(process);
            return scope;
        },
        [&] { p.workpieces.push_back(workpiece); }, [&] { p.workpieces.pop_back(); }, operation,
        L"with this workpiece");
    Changed(0.0);
    return static_cast<std::int32_t>(p.workpieces.size() - 1);
}

void twModel::SetTargetShape(std::int32_t process, const misc::twAutoPointer<vnGeometrieDef>& geometry,
                             const char* operation) {
    // Checked with no settings, which CheckShapeWithinReach passes on as workpiece -1; only the
    // revision rises, as nothing placed changes.
    CheckProcessGeometry(geometry, L"target shape");
    CheckShapeWithinReach(process, *geometry, nullptr, operation);
    state_.processes.at(process).target = geometry;
    ++revision_;
}

void twModel::CheckShapeWithinReach(std::int32_t process, const vnGeometrieDef& shape,
                                    const vnWorkpieceSettings* settings, const char* operation) const {
    // The index the new workpiece would take (the current count), so the check names it as it will
    // be; -1 stands for a target shape.
    const auto workpiece =
        settings == nullptr ? -1 : static_cast<std::int32_t>(state_.processes.at(process).workpieces.size());
    if (const std::optional<twShapeBeyondReach> beyond =
            FindShapeBeyondReach(*this, process, workpiece, shape, settings))
        ThrowBadArgument(operation, beyond->Describe() + L".");
}

void twModel::InitializeWorkpiece(std::int32_t process, std::int32_t workpiece) {
    // An index outside the list throws std::out_of_range from at().
    state_.processes.at(process).workpieces.at(static_cast<std::size_t>(workpiece)).initialized = true;
    Changed(0.0);
}

void twModel::SetWorkpieceSettings(std::int32_t process, const vnWorkpieceSettings& settings,
                                   const char* operation) {
    // Only initialised workpieces take the new settings; the undo restores each workpiece's own
    // settings by index, initialised or not.
    CheckWorkpieceSettings(settings, operation);
    std::vector<twWorkpiece>& workpieces = state_.processes.at(process).workpieces;
    std::vector<vnWorkpieceSettings> before;
    for (const twWorkpiece& workpiece : workpieces)
        before.push_back(workpiece.settings);
    KeepShapesWithinReach(
        process,
        [&] {
            for (twWorkpiece& workpiece : workpieces)
                if (workpiece.initialized)
                    workpiece.settings = settings;
        },
        [&] {
            for (std::size_t w = 0; w < workpieces.size(); ++w)
                workpieces[w].settings = before[w];
        },
        operation, L"with these workpiece settings");
    Changed(0.0);
}

void twModel::SetWorkpieceOrigin(std::int32_t process, float time, const vnOrigin& origin,
                                 const char* operation) {
    // The entry is added at the given time; PositionSetting then makes sure a synchronous position
    // exists there, and the time axis is stale from that time.
    CheckOrigin(origin, operation, L"the workpiece origin");
    CheckFinite(time, operation, L"the time of the synchronous position");
    vnOriginListWrapper& origins = state_.processes.at(process).origins;
    const vnOriginListWrapper before = origins;
    const auto undo = [&] { origins = before; };
    KeepAllWithinReach(
        process, [&] { return ScopeOfProcess(process); },
        [&] { origins.AddOrigin(vnSynchronousPosition(time), origin); }, undo, operation,
        L"with this workpiece origin");
    PositionSetting(time, operation);
    Changed(time);
}

void twModel::SetFixtures(std::int32_t process, const vnFixtureList& fixtures, const char* operation) {
    // Every point is checked before the list is replaced, so a bad point leaves the old fixtures.
    for (const auto& point : fixtures)
        if (!math::IsFinite(math::ToVec(point)))
            ThrowBadArgument(operation, L"a fixture point is not a finite point.");
    state_.processes.at(process).fixtures = fixtures;
    ++revision_;
}

// Sets the link and raises the revision only, without checking reach or marking any time stale.
void twModel::Connect(std::int32_t& link, std::int32_t operation) {
    link = operation;
    ++revision_;
}

void twModel::ConnectProcess(std::int32_t process, std::int32_t operation, const char* operationName) {
    // The link decides which processes the operation cuts, so the moves of every operation in this
    // process's scope are looked at.
    std::int32_t& link = state_.processes.at(process).operation;
    const std::int32_t before = link;
    KeepWithinReach(
        [&] {
            ReachScope scope;
            scope.processes.insert(process);
            return scope;
        },
        [&] { link = operation; }, [&] { link = before; }, operationName, L"with this link");
    Changed(0.0);
}

std::int32_t twModel::AddNode(const misc::twAutoPointer<vnKinematicNode>& node, const char* operation) {
    // The id is taken only after the node and its parent are checked. Should the change be
    // refused, the counter goes back to that id, so no number is lost. A process node also has its
    // process's shapes checked.
    if (node.IsNull())
        ThrowBadArgument(operation, L"the node is empty.");
    CheckNode(*node, state_, operation);
    // The new node has no children yet: a parent among the nodes cannot close a cycle.
    const std::int32_t parent = node->GetParent().GetID();
    if (parent != -1 && state_.nodes.find(parent) == state_.nodes.end())
        ThrowBadArgument(operation,
                         L"the node's parent " + misc::ToString(parent) + L" is not a kinematic node.");
    const std::int32_t id = Take(state_.next.node, L"kinematic node");
    const auto* processNode = dynamic_cast<const vnKinematicProcessNode*>(node.Get());
    const auto undo = [&] { EraseNode(id); };
    try {
        KeepAllWithinReach(
            processNode != nullptr ? processNode->process.GetID() : -1, [&] { return ScopeOfNode(id); },
            [&] { InsertNode(id, node); }, undo, operation, L"with this kinematic node");
    } catch (...) {
        state_.next.node = id;
        throw;
    }
    Changed(0.0);
    return id;
}

void twModel::RemoveNode(std::int32_t node, const char* operation) {
    // An unknown node is not an error. A parent that is the node itself or not among the nodes
    // counts as none.
    auto it = state_.nodes.find(node);
    if (it == state_.nodes.end())
        return;
    // The children move up to the removed node's parent, or become roots when it has none.
    const misc::twAutoPointer<vnKinematicNode> removed = it->second;
    vnNodeID parent = removed->GetParent();
    if (parent.GetID() == node || state_.nodes.find(parent.GetID()) == state_.nodes.end())
        parent = vnNodeID();
    std::vector<misc::twAutoPointer<vnKinematicNode>> children;
    for (const auto& [id, child] : state_.nodes)
        if (id != node && child->GetParent().GetID() == node)
            children.push_back(child);
    // Taken while the node is still in place, so the scope follows the lines that pass through it.
    const ReachScope scope = ScopeOfNode(node);
    const auto change = [&] {
        EraseNode(node);
        for (const auto& child : children)
            child->SetParent(parent);
    };
    // The undo puts the same node object back under its id and hangs its children on it again.
    const auto undo = [&] {
        InsertNode(node, removed);
        for (const auto& child : children)
            child->SetParent(vnNodeID(node));
    };
    KeepAllWithinReach(
        -1, [&] { return scope; }, change, undo, operation, L"without this kinematic node");
    Changed(0.0);
}

std::int32_t twModel::AddChain() {
    // Indexing the map creates the chain with default fields.
    const std::int32_t id = Take(state_.next.chain, L"mesh chain");
    state_.chains[id];
    ++revision_;
    return id;
}

std::int32_t twModel::AddChainElement(std::int32_t chain,
                                      const misc::twAutoPointer<cadcam::twTMesh<float>>& mesh,
                                      const char* operation) {
    // The mesh is checked first; element ids are counted per chain, so two chains may both hold
    // element 0.
    if (mesh.IsNull())
        ThrowBadArgument(operation, L"the mesh is empty.");
    CheckMesh(*mesh, operation, L"the mesh");
    twMeshChain& c = state_.chains.at(chain);
    const std::int32_t id = Take(c.nextElement, L"chain element");
    c.elements[id].mesh = mesh;
    ++revision_;
    return id;
}

void twModel::RemoveChainElement(std::int32_t chain, std::int32_t element) {
    // The chain must exist (at() throws); an unknown element is not an error.
    state_.chains.at(chain).elements.erase(element);
    ++revision_;
}

void twModel::SetChainOrigin(std::int32_t chain, float time, const vnOrigin& origin, const char* operation) {
    // When the chain carries no tool or workpiece, only the revision rises; otherwise the time
    // axis is stale from the time of the new entry.
    CheckOrigin(origin, operation, L"the mesh chain origin");
    CheckFinite(time, operation, L"the time of the synchronous position");
    vnOriginListWrapper& origins = state_.chains.at(chain).origins;
    const vnOriginListWrapper before = origins;
    // A tool or workpiece hung below the chain's node rides on the chain.
    const ReachScope scope = ScopeOfChain(chain);
    const auto undo = [&] { origins = before; };
    KeepAllWithinReach(
        -1, [&] { return scope; }, [&] { origins.AddOrigin(vnSynchronousPosition(time), origin); }, undo,
        operation, L"with this mesh chain origin");
    PositionSetting(time, operation);
    if (scope.tools.empty() && scope.processes.empty())
        ++revision_;
    else
        Changed(time);
}

// ---------------------------------------------------------------------------------------------
// Synchronous positions

twPositionSetting& twModel::PositionSetting(float time, const char* operation) {
    // A negative time is held at 0. The setting is created with default fields when there is none
    // at that time; the positions are rebuilt at the next Positions call.
    CheckFinite(time, operation, L"the time of the synchronous position");
    positionsStale_ = true;
    ++revision_;
    return state_.positionSettings[std::max(time, 0.0f)];
}

void twModel::SetChunkDetection(float time, bool detect, const char* operation) {
    // Sets the flag of the setting at that time, creating it if needed, and marks the axis stale
    // from there.
    PositionSetting(time, operation).chunkDetection = detect;
    Changed(time);
}

const std::vector<vnSynchronousPosition>& twModel::Positions() const {
    // Rebuilt lazily, so several changes in a row pay for one rebuild.
    if (positionsStale_)
        RebuildPositions();
    return positions_;
}

void twModel::RebuildPositions() const {
    // Ordered times: 0 always, each operation's start, its end when it differs, and every time
    // with a setting. An operation from 2 to 5 and a setting at 3 give positions 0, 2, 3 and 5,
    // the operation listed at 2 and at 5.
    std::map<float, std::vector<vnOperationID>> times;
    times[0.0f];
    for (const auto& [id, op] : state_.operations) {
        times[op.startTime].emplace_back(id);
        if (op.EndTime() != op.startTime)
            times[op.EndTime()].emplace_back(id);
    }
    for (const auto& [time, setting] : state_.positionSettings)
        times[time];
    positions_.clear();
    positions_.reserve(times.size());
    for (auto& [time, operations] : times) {
        vnSynchronousPosition& position = positions_.emplace_back(time);
        position.SetOperationIDs(std::move(operations));
        auto setting = state_.positionSettings.find(time);
        // A time with no setting keeps the position's default flags.
        if (setting != state_.positionSettings.end()) {
            position.SetFlag1(setting->second.save);
            position.flag2 = setting->second.chunkDetection;
        }
    }
    positionsStale_ = false;
}

// ---------------------------------------------------------------------------------------------
// Resets

void twModel::Reset() {
    // Nodes and mesh chains stay; their links to what goes are cut.
    for (int type : {NT_FREE, NT_TOOL, NT_PROCESS})
        UnlinkNodes(type, -1);
    // Nodes and chains are kept with their identifier counters, so ids handed out for them stay
    // unique across the reset.
    for (auto& [id, chain] : state_.chains)
        chain.operation = -1;
    state_.processes.clear();
    state_.channels.clear();
    state_.tools.clear();
    state_.operations.clear();
    state_.positionSettings.clear();
    // The counters of what was cleared start again from 0, as no object of those kinds is left.
    state_.next.process = 0;
    state_.next.channel = 0;
    state_.next.tool = 0;
    state_.next.operation = 0;
    state_.importing = -1;
    Changed(0.0);
}

// The nodes and chains leave the model with their counters, which start again from 0; the node
// index is rebuilt for the now empty node map.
twModel::Kinematics twModel::TakeKinematics() {
    Kinematics taken{std::exchange(state_.nodes, {}), std::exchange(state_.chains, {}), state_.next.node,
                     state_.next.chain};
    state_.next.node = 0;
    state_.next.chain = 0;
    IndexNodes();
    return taken;
}

// Puts back what TakeKinematics took, counters included, and rebuilds the index.
void twModel::PutBack(Kinematics& kinematics) {
    state_.nodes = std::move(kinematics.nodes);
    state_.chains = std::move(kinematics.chains);
    state_.next.node = kinematics.nextNode;
    state_.next.chain = kinematics.nextChain;
    IndexNodes();
}

twModel::Kinematics twModel::TakeKinematicsWithinReach(const char* operation) {
    // When taking the kinematics would put a move or shape beyond reach, they are put back and the
    // call throws.
    Kinematics taken;
    KeepWholeModelWithinReach([&] { taken = TakeKinematics(); }, [&] { PutBack(taken); }, operation,
                              L"without the kinematic nodes and mesh chains");
    return taken;
}

void twModel::ResetKinematics(const char* operation) {
    // The kinematics taken are discarded here.
    TakeKinematicsWithinReach(operation);
    Changed(0.0);
}

void twModel::CheckKinematicsReset(const char* operation) {
    // Only checks: the kinematics are taken and put straight back, so nothing changes; a refusal
    // throws as ResetKinematics would.
    Kinematics taken = TakeKinematicsWithinReach(operation);
    PutBack(taken);
}

// ---------------------------------------------------------------------------------------------
// Time axis

std::vector<std::int32_t> twModel::OperationsAt(double time) const {
    // Both ends are inclusive: an operation from 2 to 5 is listed at 2 and at 5.
    std::vector<std::int32_t> result;
    for (const auto& [id, op] : state_.operations)
        if (op.startTime <= time && time <= op.EndTime())
            result.push_back(id);
    return result;
}

void twModel::MoveTime(const twOperation& op, std::int32_t move, double& start, double& end) const {
    // A negative move stands for the operation's start; an operation without moves, or an index
    // past its last move, stands for its end.
    if (move < 0 || op.moves.empty()) {
        start = end = move < 0 ? op.startTime : op.EndTime();
        return;
    }
    const auto index = static_cast<std::size_t>(move);
    if (index >= op.moves.size()) {
        start = end = op.EndTime();
        return;
    }
    // The operation ends where its start plus its duration lands on the float time axis, a little
    // before or after its moves' own end: the last move ends there, and no move ends later, so that
    // at its end the operation has done every move, those that take no time included.
    const double last = op.EndTime();
    // Both ends are held at the operation's end, and the last move always ends exactly there.
    start = std::min(op.startTime + op.moves.Start(index), last);
    end = index + 1 == op.moves.size() ? last : std::min(op.startTime + op.moves.End(index), last);
}

double twModel::EndTime() const {
    // With no operations, the end of time is 0.
    double end = 0.0;
    for (const auto& [id, op] : state_.operations)
        end = std::max(end, static_cast<double>(op.EndTime()));
    return end;
}

// ---------------------------------------------------------------------------------------------
// Placement over time

std::int32_t twModel::FindNodeOf(std::int32_t type, std::int32_t object) const {
    // The first node of that kind by ascending id whose link names the object, or -1; this is the
    // node that places the object.
    for (const std::int32_t id : NodesOfKind(type)) {
        const vnID* link = LinkOf(*state_.nodes.at(id));
        if (link != nullptr && link->GetID() == object)
            return id;
    }
    return -1;
}

// Object -1 cuts every link of that kind; otherwise only links to that object.
void twModel::UnlinkNodes(std::int32_t type, std::int32_t object) {
    for (const std::int32_t id : NodesOfKind(type)) {
        vnID* link = LinkOf(*state_.nodes.at(id));
        if (link != nullptr && (object == -1 || link->GetID() == object))
            link->SetID(-1);
    }
}

// Free, process and chain nodes place by their origin list at the time, a tool node by the tool's
// fixed origin. A link to an unknown tool, process or chain places nothing.
math::twRigid twModel::OwnPlacement(const vnKinematicNode& node, double time) const {
    const float t = static_cast<float>(time);
    math::twRigid placement;
    if (const auto* free = dynamic_cast<const vnKinematicFreeNode*>(&node)) {
        placement = math::FromOrigin(free->origins.GetOrigin(t));
    } else if (const auto* tool = dynamic_cast<const vnKinematicToolNode*>(&node)) {
        if (const twToolEntry* entry = FindTool(tool->tool.GetID()))
            placement = math::FromOrigin(entry->origin);
    } else if (const auto* process = dynamic_cast<const vnKinematicProcessNode*>(&node)) {
        if (const twProcess* p = FindProcess(process->process.GetID()))
            placement = math::FromOrigin(p->origins.GetOrigin(t));
    } else if (const auto* chain = dynamic_cast<const vnKinematicMeshChainNode*>(&node)) {
        if (const twMeshChain* c = FindChain(chain->meshChain.GetID()))
            placement = math::FromOrigin(c->origins.GetOrigin(t));
    } else if (const auto* axis = dynamic_cast<const vnKinematicAxisNode*>(&node)) {
        // A turn by the axis value about the axis line through the axis position.
        const math::twVec3 direction = math::ToVec(axis->direction);
        // A direction of zero or near-zero length, or a value or position that is not finite,
        // leaves the axis placing nothing. The value is in degrees.
        const double length = math::Length(direction);
        const math::twVec3 position = math::ToVec(axis->position);
        if (std::isfinite(length) && length > 1e-12 && std::isfinite(axis->value) &&
            math::IsFinite(position)) {
            placement.rotation =
                math::FromAxisAngle(direction * (1.0 / length), axis->value * cadcam::kDegreeToRadian);
            // The turn is about the axis position, not the origin: with position (1, 0, 0) and a
            // half turn about z, the rotation takes it to (-1, 0, 0), the translation is (2, 0,
            // 0), and the position maps back to itself.
            placement.translation = position - math::Rotate(placement.rotation, position);
        }
    }
    // The application writes node fields directly; what is not finite places nothing.
    return placement.IsFinite() ? placement : math::twRigid{};
}

math::twRigid twModel::NodePlacement(std::int32_t node, double time) const {
    // The line runs from the node up, so it is composed from the root down: root times each node
    // below it, the node's own placement last. A loop is cut where NodeLine ends it.
    const NodeLine line(state_.nodes, node);
    math::twRigid placement;
    for (auto it = line.Nodes().rbegin(); it != line.Nodes().rend(); ++it)
        placement = placement * OwnPlacement(**it, time);
    return placement;
}

math::twRigid twModel::ToolFrame(std::int32_t tool, double time) const {
    // An unknown tool has the identity frame. A tool without a node is placed by its own origin;
    // either way the channel transform is applied last, on the outside.
    const twToolEntry* entry = FindTool(tool);
    if (entry == nullptr)
        return {};
    math::twRigid channel;
    if (const twChannel* c = FindChannel(entry->channel))
        channel = math::FromOrigin(c->transform);
    const std::int32_t node = FindNodeOf(NT_TOOL, tool);
    return channel * (node >= 0 ? NodePlacement(node, time) : math::FromOrigin(entry->origin));
}

twMovePosition twModel::MovePositionIn(std::int32_t operation, const twOperation& op, double time) const {
    // An operation without moves gives a result naming only the operation. At or past its end, the
    // last move at 1 is given.
    twMovePosition result;
    result.operation = operation;
    if (op.moves.empty())
        return result;
    const double local = time - op.startTime;
    // At its end an operation has taken its last moves too, those that take no time included.
    if (time >= static_cast<double>(op.EndTime()) || local >= op.Duration()) {
        result.move = static_cast<std::int32_t>(op.moves.size() - 1);
        result.positionInMove = 1.0;
        return result;
    }
    // Held at the last move. Within a move, the fraction is the time into it over its length: a
    // move starting at 2 with duration 4, at local time 3, gives 0.25. A move taking no time reads
    // 1, or 0 before its start.
    const std::size_t move = std::min(op.moves.FirstEndingFrom(local), op.moves.size() - 1);
    const double start = op.moves.Start(move);
    const double duration = op.moves.Duration(move);
    double f = 1.0;
    if (duration > 0.0)
        f = std::clamp((local - start) / duration, 0.0, 1.0);
    else if (local < start)
        f = 0.0;
    result.move = static_cast<std::int32_t>(move);
    result.positionInMove = f;
    return result;
}

twToolPose twModel::PoseInOperation(std::int32_t operation, const twOperation& op, double time) const {
    twToolPose result;
    static_cast<twMovePosition&>(result) = MovePositionIn(operation, op, time);
    // No move found (the operation has none) leaves the pose at its default.
    if (result.move < 0)
        return result;
    // The pose is the one along the move's path at its fraction, in the tool's frame before
    // ToolFrame places it.
    const twMovePath path = op.moves.Shape(static_cast<std::size_t>(result.move)).path;
    result.pose.translation = path.PositionAt(result.positionInMove);
    result.pose.rotation = path.OrientationAt(result.positionInMove);
    return result;
}

template <class Filter>
std::int32_t twModel::OperationStandingAt(double time, Filter take) const {
    // Of the operations take lets through: the first by id running at the time; else the one
    // ending last before it; else the one starting first after it; -1 when none pass.
    const twOperation* before = nullptr;
    const twOperation* after = nullptr;
    std::int32_t beforeId = -1;
    std::int32_t afterId = -1;
    for (const auto& [id, op] : state_.operations) {
        if (!take(op))
            continue;
        if (op.startTime <= time && time <= op.EndTime())
            return id;
        if (op.EndTime() < time && (before == nullptr || op.EndTime() > before->EndTime())) {
            before = &op;
            beforeId = id;
        }
        if (op.startTime > time && (after == nullptr || op.startTime < after->startTime)) {
            after = &op;
            afterId = id;
        }
    }
    return before != nullptr ? beforeId : afterId;
}

twToolPose twModel::ToolPose(std::int32_t tool, double time) const {
    // With no operation for the tool, its pose is only its tool frame.
    const std::int32_t operation =
        OperationStandingAt(time, [tool](const twOperation& op) { return op.tool == tool; });
    twToolPose pose;
    if (const twOperation* op = FindOperation(operation))
        pose = PoseInOperation(operation, *op, time);
    pose.pose = ToolFrame(tool, time) * pose.pose;
    return pose;
}

twMovePosition twModel::PositionAt(double time) const {
    // The same choice as for a tool, over every operation.
    const std::int32_t operation = OperationStandingAt(time, [](const twOperation&) { return true; });
    const twOperation* op = FindOperation(operation);
    return op != nullptr ? MovePositionIn(operation, *op, time) : twMovePosition{};
}

std::int32_t twModel::OperationProcess(std::int32_t operation) const {
    // First the process of the tool's channel, then a process linked to the operation, then the
    // first process it cuts by id; -1 when none.
    const twOperation* op = FindOperation(operation);
    if (op == nullptr)
        return -1;
    if (const twToolEntry* tool = FindTool(op->tool))
        if (const twChannel* channel = FindChannel(tool->channel))
            if (FindProcess(channel->process) != nullptr)
                return channel->process;
    for (const auto& [id, process] : state_.processes)
        if (process.operation == operation)
            return id;
    const std::vector<std::int32_t> cut = CutProcesses(operation);
    return cut.empty() ? -1 : cut.front();
}

const std::vector<std::int32_t>& twModel::CurrentTools(double time) const {
    // Cached by revision and time: asked again at the same time with no change between, the same
    // list comes back.
    CurrentToolsCache& cache = currentTools_;
    if (cache.valid && cache.revision == revision_ && cache.time == time)
        return cache.tools;
    // Per channel one operation: the one running then (of several, the last to start, one that takes
    // time before one that does not), else the one ending last before the time, else the first to
    // start after it.
    struct Choice {
        // Per channel, the operation running then, the one ended before, and the one starting
        // after.
        const twOperation* running = nullptr;
        const twOperation* before = nullptr;
        const twOperation* after = nullptr;
    };
    // A later start wins, then an operation that takes time over one that does not; on a tie the
    // later id wins, as operations are visited by ascending id. Two running operations starting at
    // 5, one lasting 0 and one 3, leave the one lasting 3.
    auto later = [](const twOperation& a, const twOperation* b) {
        return b == nullptr ||
               std::pair(a.startTime, a.Duration() > 0) >= std::pair(b->startTime, b->Duration() > 0);
    };
    std::map<std::int32_t, Choice> channels;
    for (const auto& [id, op] : state_.operations) {
        const twToolEntry* tool = FindTool(op.tool);
        if (tool == nullptr)
            continue;
        Choice& c = channels[tool->channel];
        if (op.startTime <= time && time <= op.EndTime()) {
            if (later(op, c.running))
                c.running = &op;
        } else if (op.EndTime() < time) {
            // On equal ends, the later id is kept; among those starting after the time, the
            // earliest start and on a tie the lower id.
            if (c.before == nullptr || op.EndTime() >= c.before->EndTime())
                c.before = &op;
        } else if (c.after == nullptr || op.startTime < c.after->startTime) {
            c.after = &op;
        }
    }
    cache.tools.clear();
    // A tool is listed when its channel's chosen operation is its own, or when no operation uses
    // its channel at all.
    for (const auto& [id, tool] : state_.tools) {
        const auto found = channels.find(tool.channel);
        const twOperation* shown = nullptr;
        if (found != channels.end()) {
            const Choice& c = found->second;
            shown = c.running != nullptr ? c.running : c.before != nullptr ? c.before : c.after;
        }
        if (shown == nullptr || shown->tool == id)
            cache.tools.push_back(id);
    }
    cache.revision = revision_;
    cache.time = time;
    cache.valid = true;
    return cache.tools;
}

math::twRigid twModel::WorkpiecePlacement(std::int32_t process, double time) const {
    // An unknown process places nothing. A process node, when there is one, places the workpiece
    // instead of the process's own origins.
    const twProcess* p = FindProcess(process);
    if (p == nullptr)
        return {};
    const std::int32_t node = FindNodeOf(NT_PROCESS, process);
    return node >= 0 ? NodePlacement(node, time)
                     : math::FromOrigin(p->origins.GetOrigin(static_cast<float>(time)));
}

math::twRigid twModel::ChainPlacement(std::int32_t chain, double time) const {
    // An unknown chain places nothing; a chain linked to an operation whose tool exists is carried
    // by that tool's pose at the time.
    const twMeshChain* c = FindChain(chain);
    if (c == nullptr)
        return {};
    const std::int32_t node = FindNodeOf(NT_MESHCHAIN, chain);
    math::twRigid placement = node >= 0 ? NodePlacement(node, time)
                                        : math::FromOrigin(c->origins.GetOrigin(static_cast<float>(time)));
    // A chain linked to an operation rides on that operation's tool.
    if (const twOperation* op = FindOperation(c->operation); op != nullptr && FindTool(op->tool) != nullptr)
        placement = ToolPose(op->tool, time).pose * placement;
    return placement;
}

math::twRigid twModel::CutFrame(std::int32_t tool, std::int32_t process, double time) const {
    // The tool's frame as the workpiece sees it; it is the identity when both are placed alike.
    return WorkpiecePlacement(process, time).Inverse() * ToolFrame(tool, time);
}

misc::twstring twMoveBeyondReach::Describe() const {
    return L"move " + misc::ToString(move) + L" of operation " + misc::ToString(operation) +
           L" is refused in the stock of process " + misc::ToString(process) + L": " + misc::FromUtf8(reason);
}

misc::twstring twMoveBeyondReach::Sentence() const {
    // Describe begins with "move", so the sentence form only needs its first letter raised.
    misc::twstring text = Describe() + L".";
    text[0] = L'M';
    return text;
}

std::vector<float> twModel::PlacementChanges() const {
    // Only the nodes on lines from tool and process nodes are asked.
    return PlacementChanges(NodesThatPlace());
}

std::vector<float> twModel::PlacementChanges(const std::vector<std::int32_t>& placing) const {
    std::vector<float> times;
    // Every time at which an origin entry of a placing free node, a chain placed by a placing
    // node, or any process begins. The list is sorted and each time given once.
    auto add = [&times](const vnOriginListWrapper& origins) {
        for (const auto& [position, origin] : origins.GetEntries())
            times.push_back(position.GetPosition());
    };
    for (std::int32_t id : placing) {
        const vnKinematicNode* node = state_.nodes.at(id).Get();
        if (const auto* free = dynamic_cast<const vnKinematicFreeNode*>(node))
            add(free->origins);
        else if (const twMeshChain* chain = FindChain(LinkedObject(*node, NT_MESHCHAIN)))
            add(chain->origins);
    }
    for (const auto& [id, process] : state_.processes)
        add(process.origins);
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());
    return times;
}

// A quick pass: the operation's reach box is checked in each frame its time spans, and when it
// fits everywhere no move needs its own look. Frames that are the identity are skipped.
bool twModel::KeepsWithinReach(const twOperation& op, const std::vector<CutTarget>& targets,
                               const std::vector<float>& changes) const {
    // The stretches the operation's time spans, numbered as the moves' are: stretch k follows change
    // k - 1, and a change at a time belongs to what follows it.
    const auto stretchAt = [&changes](float time) {
        // With changes {2, 6} and an operation from 1 to 4, the stretches are 0 and 1, looked at
        // at time 1 and at time 2.
        return static_cast<std::size_t>(std::upper_bound(changes.begin(), changes.end(), time) -
                                        changes.begin());
    };
    const float start = op.startTime;
    const std::size_t first = stretchAt(start);
    const std::size_t last = stretchAt(op.EndTime());
    for (const CutTarget& target : targets)
        for (std::size_t stretch = first; stretch <= last; ++stretch) {
            const math::twRigid frame =
                CutFrame(op.tool, target.process, stretch == first ? start : changes[stretch - 1]);
            if (!frame.IsIdentity() && !BoxWithinReach(op.reach, frame))
                return false;
        }
    return true;
}

template <class Visit>
void twModel::VisitMovesBeyondReach(const ReachScope& scope, Visit visit) const {
    // A change that places no tool and no workpiece (a node nothing hangs below) carries no move.
    if (!scope.everything && scope.tools.empty() && scope.processes.empty())
        return;
    // The look visits operations by ascending id, moves in order and processes by ascending id, so
    // the keys it reports come out ascending, as FirstNewlyBeyondMove expects. visit returns false
    // to stop.
    const std::vector<float> changes = PlacementChanges();
    // A stretch of time between two changes places alike throughout: stretch k runs from change k - 1
    // (from the start of time for k = 0) to change k.
    std::vector<CutTarget> targets;
    // Whether to go on after the operation.
    const auto visitOperation = [&](std::int32_t id, const twOperation& op) {
        // An operation with no moves, or not in the scope, is passed over and the look goes on.
        if (op.moves.empty() || !scope.TakesOperation(id, op.tool))
            return true;
        targets.clear();
        for (std::int32_t process : CutProcesses(id))
            if (!FindProcess(process)->workpieces.empty() && scope.Takes(id, op.tool, process))
                targets.push_back({process, changes.size() + 1, {}});
        if (targets.empty() || KeepsWithinReach(op, targets, changes))
            return true;
        // The stretch in which the move starts: moves start one after another, so it only grows.
        std::size_t first = 0;
        for (std::size_t m = 0; m < op.moves.size(); ++m) {
            if (op.moves.IsJump(m))
                continue;
            double start = 0;
            double end = 0;
            MoveTime(op, static_cast<std::int32_t>(m), start, end);
            const float from = static_cast<float>(start);
            const float to = static_cast<float>(end);
            // A change at the move's start belongs to the stretch it begins, so first moves past
            // it.
            while (first < changes.size() && changes[first] <= from)
                ++first;
            std::optional<twMoveShape> shape;
            for (CutTarget& target : targets) {
                for (std::size_t stretch = first;; ++stretch) {
                    const double at = stretch == first ? start : changes[stretch - 1];
                    // The frame is kept per target and computed again only when the stretch
                    // changes.
                    if (target.stretch != stretch) {
                        target.stretch = stretch;
                        target.frame = CutFrame(op.tool, target.process, at);
                    }
                    // Where its stock sees it as it was added, the move was checked then.
                    if (!target.frame.IsIdentity()) {
                        if (!shape)
                            shape = op.moves.Shape(m);
                        if (std::string reason = PlacedRefusal(*shape, target.frame); !reason.empty()) {
                            if (!visit(twMoveBeyondReach{id, static_cast<std::int32_t>(m), target.process,
                                                         std::move(reason), at}))
                                return false;
                            // One refusal per move and process is enough; the next process is
                            // looked at.
                            break;
                        }
                    }
                    // The last stretch a move spans is the one before the first change after its
                    // end.
                    if (stretch >= changes.size() || changes[stretch] > to)
                        break;
                }
            }
        }
        return true;
    };
    // A change of one operation looks at that one alone, whatever the number of operations.
    if (scope.operation >= 0) {
        // An unknown operation is simply not looked at.
        if (const twOperation* op = FindOperation(scope.operation))
            visitOperation(scope.operation, *op);
        return;
    }
    for (const auto& [id, op] : state_.operations)
        if (!visitOperation(id, op))
            return;
}

std::optional<twMoveBeyondReach> twModel::FindMoveBeyondReach() const {
    // Every operation and process is in scope; the first refusal found in visiting order is kept
    // and the look stops.
    ReachScope everything;
    everything.everything = true;
    std::optional<twMoveBeyondReach> found;
    VisitMovesBeyondReach(everything, [&found](twMoveBeyondReach&& beyond) {
        found = std::move(beyond);
        return false;
    });
    return found;
}

std::vector<twModel::MoveKey> twModel::MovesBeyondReach(const ReachScope& scope) const {
    // Every move beyond reach within the scope, as (operation, move, process) keys in ascending
    // order.
    std::vector<MoveKey> keys;
    VisitMovesBeyondReach(scope, [&keys](twMoveBeyondReach&& beyond) {
        keys.emplace_back(beyond.operation, beyond.move, beyond.process);
        return true;
    });
    return keys;
}

template <class ToBefore, class ToAfter>
std::optional<twMoveBeyondReach> twModel::NewlyBeyondReach(const ReachScope& scope, ToBefore toBefore,
                                                           ToAfter toAfter) {
    // Called with the change made. When nothing is beyond reach now, the state before need not be
    // built. The change is made again even when the look at the state before throws.
    const std::vector<MoveKey> after = MovesBeyondReach(scope);
    if (after.empty())
        return std::nullopt;
    toBefore();
    std::vector<MoveKey> before;
    try {
        before = MovesBeyondReach(scope);
    } catch (...) {
        toAfter();
        throw;
    }
    toAfter();
    return FirstNewlyBeyondMove(before, after);
}

// Walks both ascending lists together; the first key after that was not there before is looked at
// again alone, for the full description with its reason and time.
std::optional<twMoveBeyondReach> twModel::FirstNewlyBeyondMove(const std::vector<MoveKey>& before,
                                                               const std::vector<MoveKey>& after) const {
    // Both ascending, as visited.
    auto was = before.begin();
    for (const MoveKey& key : after) {
        while (was != before.end() && *was < key)
            ++was;
        if (was != before.end() && *was == key)
            continue;
        const auto [operation, move, process] = key;
        ReachScope one;
        one.operation = operation;
        one.processes.insert(process);
        std::optional<twMoveBeyondReach> found;
        // The move of the key is the one wanted; refusals of other moves of the same operation are
        // passed.
        VisitMovesBeyondReach(one, [&, move = move](twMoveBeyondReach&& beyond) {
            if (beyond.move != move)
                return true;
            found = std::move(beyond);
            return false;
        });
        return found;
    }
    return std::nullopt;
}

template <class Change, class Undo>
void twModel::KeepWholeModelWithinReach(Change change, Undo undo, const char* operation,
                                        const wchar_t* with) {
    // Both lists are taken before the change so that what was already beyond reach is not held
    // against it. Moves are looked at first: a new move beyond reach throws MoveBeyondReach, a new
    // shape a bad argument, each after the undo.
    ReachScope everything;
    everything.everything = true;
    const std::vector<MoveKey> movesBefore = MovesBeyondReach(everything);
    const std::vector<twShapeBeyondReach> shapesBefore = FindShapesBeyondReach(*this);
    change();
    std::optional<twMoveBeyondReach> move;
    misc::twstring shape;
    try {
        move = FirstNewlyBeyondMove(movesBefore, MovesBeyondReach(everything));
        if (!move) {
            const std::vector<twShapeBeyondReach> shapesAfter = FindShapesBeyondReach(*this);
            if (const twShapeBeyondReach* newly = FirstNewlyBeyond(shapesBefore, shapesAfter))
                shape = newly->Describe();
        }
    } catch (...) {
        undo();
        throw;
    }
    if (!move && shape.empty())
        return;
    undo();
    if (move)
        throw twVornalException(twVornalException::MoveBeyondReach, OperationName(operation),
                                misc::twstring(with) + L", " + move->Describe() + L".");
    ThrowBadArgument(operation, misc::twstring(with) + L", " + shape + L".");
}

template <class Scope, class Change, class Undo>
void twModel::KeepWithinReach(Scope scope, Change change, Undo undo, const char* operation,
                              const wchar_t* with) {
    // The change is made before the look, which itself switches back to the state before and again
    // to the change; only the scope's moves are looked at.
    change();
    std::optional<twMoveBeyondReach> newly;
    try {
        // The change stays made, whatever the look finds or throws.
        newly = NewlyBeyondReach(scope(), undo, change);
    } catch (...) {
        undo();
        throw;
    }
    if (!newly)
        return;
    undo();
    throw twVornalException(twVornalException::MoveBeyondReach, OperationName(operation),
                            misc::twstring(with) + L", " + newly->Describe() + L".");
}

std::optional<twMoveBeyondReach> twModel::AddedMoveBeyondReach(std::int32_t operation, const twOperation& op,
                                                               std::size_t move) {
    // The kept frames stay valid while the revision, the operation and every placing node are
    // unchanged; the application may write into node objects without the revision moving, hence
    // the imprints.
    AddedMoveReach& kept = addedMoveReach_;
    const auto imprinted = [&] {
        // A changed node count means nodes were added or removed.
        if (kept.nodeCount != state_.nodes.size())
            return false;
        // The doors that add or remove nodes change the revision: within it the imprinted objects
        // are the nodes themselves, and only writes into them can have changed them.
        return std::all_of(kept.nodes.begin(), kept.nodes.end(), [&](const NodeImprint& imprint) {
            return imprint.Matches(imprint.id, *imprint.node);
        });
    };
    if (!kept.valid || kept.revision != revision_ || kept.operation != operation || !imprinted()) {
        kept = AddedMoveReach();
        kept.nodeCount = state_.nodes.size();
        const std::vector<std::int32_t> placing = NodesThatPlace();
        for (std::int32_t id : placing)
            kept.nodes.emplace_back(id, *state_.nodes.at(id));
        kept.changes = PlacementChanges(placing);
        for (std::int32_t process : CutProcesses(operation))
            if (!FindProcess(process)->workpieces.empty())
                kept.targets.push_back(process);
        // One slot per stretch and target, stretch by stretch: with 2 changes and 3 target
        // processes there are 9 slots, and stretch 1 of target 2 is slot 5. A slot reads 0 until
        // computed, 1 for an identity frame, 2 for any other.
        const std::size_t slots = (kept.changes.size() + 1) * kept.targets.size();
        kept.known.assign(slots, 0);
        kept.frames.resize(slots);
        // Placed alike at all times, every stock the same as the tool: the common case, decided once.
        kept.inPlace = kept.changes.empty() &&
                       std::all_of(kept.targets.begin(), kept.targets.end(), [&](std::int32_t process) {
                           return CutFrame(op.tool, process, 0.0).IsIdentity();
                       });
        kept.revision = revision_;
        kept.operation = operation;
        kept.valid = true;
    }
    // A move its stocks see where it is added was checked when it was read; jumps are not cut.
    if (kept.inPlace || op.moves.IsJump(move))
        return std::nullopt;
    // The stretch the move starts in, found by binary search: a change at the move's start belongs
    // to what follows it.
    const std::vector<float>& changes = kept.changes;
    double start = 0;
    double end = 0;
    MoveTime(op, static_cast<std::int32_t>(move), start, end);
    const float from = static_cast<float>(start);
    const float to = static_cast<float>(end);
    const auto first =
        static_cast<std::size_t>(std::upper_bound(changes.begin(), changes.end(), from) - changes.begin());
    std::optional<twMoveShape> shape;
    for (std::size_t target = 0; target < kept.targets.size(); ++target) {
        for (std::size_t stretch = first;; ++stretch) {
            // A stretch places alike throughout: any time of it gives its frame.
            const std::size_t slot = stretch * kept.targets.size() + target;
            if (kept.known[slot] == 0) {
                kept.frames[slot] =
                    CutFrame(op.tool, kept.targets[target], stretch == 0 ? 0.0 : changes[stretch - 1]);
                kept.known[slot] = kept.frames[slot].IsIdentity() ? 1 : 2;
            }
            // Where its stock sees it as it is added, the move was checked when it was read.
            if (kept.known[slot] == 2) {
                if (!shape)
                    shape = op.moves.Shape(move);
                if (std::string reason = PlacedRefusal(*shape, kept.frames[slot]); !reason.empty())
                    return twMoveBeyondReach{operation, static_cast<std::int32_t>(move), kept.targets[target],
                                             std::move(reason),
                                             stretch == first ? start : changes[stretch - 1]};
            }
            if (stretch >= changes.size() || changes[stretch] > to)
                break;
        }
    }
    return std::nullopt;
}

// Every node on a line up from a tool or process node. The walk stops at a node already taken,
// which ends both shared ancestors and loops; an id not among the nodes is taken back out and ends
// the line.
std::vector<std::int32_t> twModel::NodesThatPlace() const {
    std::set<std::int32_t> placing;
    std::vector<std::int32_t> placed(NodesOfKind(NT_TOOL).begin(), NodesOfKind(NT_TOOL).end());
    placed.insert(placed.end(), NodesOfKind(NT_PROCESS).begin(), NodesOfKind(NT_PROCESS).end());
    for (const std::int32_t id : placed) {
        for (std::int32_t up = id; up >= 0 && placing.insert(up).second;) {
            const auto it = state_.nodes.find(up);
            if (it == state_.nodes.end()) {
                placing.erase(up);
                break;
            }
            up = it->second->GetParent().GetID();
        }
    }
    return {placing.begin(), placing.end()};
}

// Records the node's address, parent and link, and for an axis its direction, position and value,
// or for a free node its origin entries; for other kinds the parent and link alone.
twModel::NodeImprint::NodeImprint(std::int32_t nodeId, const vnKinematicNode& held)
    : id(nodeId), node(&held), parent(held.GetParent().GetID()) {
    if (const vnID* linked = LinkOf(held))
        link = linked->GetID();
    if (const auto* axis = dynamic_cast<const vnKinematicAxisNode*>(&held)) {
        direction = axis->direction;
        position = axis->position;
        value = axis->value;
    } else if (const auto* free = dynamic_cast<const vnKinematicFreeNode*>(&held)) {
        for (const auto& [at, origin] : free->origins.GetEntries())
            origins.emplace_back(at.GetPosition(), origin);
    }
}

// The same object at the same id with the same fields, compared exactly; a node of another kind
// matches on its parent and link alone.
bool twModel::NodeImprint::Matches(std::int32_t nodeId, const vnKinematicNode& held) const {
    if (nodeId != id || &held != node || held.GetParent().GetID() != parent)
        return false;
    if (const vnID* linked = LinkOf(held); (linked == nullptr ? -1 : linked->GetID()) != link)
        return false;
    if (const auto* axis = dynamic_cast<const vnKinematicAxisNode*>(&held))
        return axis->direction == direction && axis->position == position && axis->value == value;
    if (const auto* free = dynamic_cast<const vnKinematicFreeNode*>(&held)) {
        const auto& entries = free->origins.GetEntries();
        return entries.size() == origins.size() &&
               std::equal(entries.begin(), entries.end(), origins.begin(),
                          [](const auto& entry, const auto& kept) {
                              return entry.first.GetPosition() == kept.first &&
                                     SameOrigin(entry.second, kept.second);
                          });
    }
    return true;
}

// Processes in scope take every operation, since any tool may cut them; Takes then narrows them
// process by process.
bool twModel::ReachScope::TakesOperation(std::int32_t id, std::int32_t tool) const {
    if (operation >= 0 && id != operation)
        return false;
    return everything || !processes.empty() || tools.count(tool) != 0;
}

bool twModel::ReachScope::Takes(std::int32_t id, std::int32_t tool, std::int32_t process) const {
    // An operation in scope is looked at for a process when everything is in scope, its tool is,
    // or the process is.
    return TakesOperation(id, tool) &&
           (everything || tools.count(tool) != 0 || processes.count(process) != 0);
}

twModel::ReachScope twModel::ScopeOfOperation(std::int32_t operation) const {
    // Every stock the operation cuts, for that operation alone.
    ReachScope scope;
    scope.operation = operation;
    scope.everything = true;
    return scope;
}

twModel::ReachScope twModel::ScopeOfChannel(std::int32_t channel) const {
    // Only the tools of the channel; no node lines, as the channel transform applies on top of
    // whatever node places the tool.
    ReachScope scope;
    for (const auto& [id, tool] : state_.tools)
        if (tool.channel == channel)
            scope.tools.insert(id);
    return scope;
}

twModel::ReachScope twModel::ScopeOfTool(std::int32_t tool) const {
    // The tool itself, plus every tool and process whose placing line passes through a node linked
    // to this tool.
    ReachScope scope;
    scope.tools.insert(tool);
    AddNodeLines(scope, NodesOf(NT_TOOL, tool));
    return scope;
}

twModel::ReachScope twModel::ScopeOfProcess(std::int32_t process) const {
    // The process itself, plus what hangs on lines through its process nodes.
    ReachScope scope;
    scope.processes.insert(process);
    AddNodeLines(scope, NodesOf(NT_PROCESS, process));
    return scope;
}

twModel::ReachScope twModel::ScopeOfChain(std::int32_t chain) const {
    // A chain places only through the nodes linked to it; with none, the scope is empty and the
    // look does nothing.
    ReachScope scope;
    AddNodeLines(scope, NodesOf(NT_MESHCHAIN, chain));
    return scope;
}

twModel::ReachScope twModel::ScopeOfNode(std::int32_t node) const {
    // What is placed through this node.
    ReachScope scope;
    AddNodeLines(scope, {node});
    return scope;
}

std::set<std::int32_t> twModel::NodesOf(std::int32_t type, std::int32_t object) const {
    // A negative object is linked to nothing and gives an empty set.
    std::set<std::int32_t> nodes;
    if (object < 0)
        return nodes;
    for (const std::int32_t id : NodesOfKind(type))
        if (LinkedObject(*state_.nodes.at(id), type) == object)
            nodes.insert(id);
    return nodes;
}

void twModel::AddNodeLines(ReachScope& scope, const std::set<std::int32_t>& nodes) const {
    // For each tool and process, only its first node by id is followed, matching FindNodeOf; the
    // object joins the scope when that node's line meets any of the given nodes.
    if (nodes.empty())
        return;
    // The first node linked to an object places it (FindNodeOf).
    for (const auto& [type, placed] :
         {std::pair(NT_TOOL, &scope.tools), std::pair(NT_PROCESS, &scope.processes)}) {
        std::set<std::int32_t> seen;
        for (const std::int32_t id : NodesOfKind(type)) {
            const std::int32_t object = LinkedObject(*state_.nodes.at(id), type);
            if (object >= 0 && seen.insert(object).second && LineMeets(state_.nodes, id, nodes))
                placed->insert(object);
        }
    }
}

std::optional<twMoveBeyondReach>
twModel::FindNewlyBeyondReach(std::int32_t node, const misc::twAutoPointer<vnKinematicNode>& before) {
    std::optional<twMoveBeyondReach> found;
    WithNodeAsBefore(node, before, [&](const auto& asBefore, const auto& asWritten) {
        ReachScope scope = ScopeOfNode(node);
        asBefore();
        const ReachScope was = ScopeOfNode(node);
        asWritten();
        scope.tools.insert(was.tools.begin(), was.tools.end());
        scope.processes.insert(was.processes.begin(), was.processes.end());
        found = NewlyBeyondReach(scope, asBefore, asWritten);
    });
    return found;
}

misc::twstring twModel::ShapeNewlyBeyondReach(std::int32_t node,
                                              const misc::twAutoPointer<vnKinematicNode>& before) {
    misc::twstring found;
    WithNodeAsBefore(node, before, [&](const auto& asBefore, const auto& asWritten) {
        // A node places only the processes of process nodes, as written or as they were.
        std::vector<std::int32_t> placed = ProcessesPlacedByNodes();
        asBefore();
        const std::vector<std::int32_t> placedBefore = ProcessesPlacedByNodes();
        placed.insert(placed.end(), placedBefore.begin(), placedBefore.end());
        const std::vector<twShapeBeyondReach> was = FindShapesBeyondReach(*this, &placed);
        asWritten();
        const std::vector<twShapeBeyondReach> now = FindShapesBeyondReach(*this, &placed);
        if (const twShapeBeyondReach* shape = FirstNewlyBeyond(was, now))
            found = shape->Sentence();
    });
    return found;
}

template <class Look>
void twModel::WithNodeAsBefore(std::int32_t node, const misc::twAutoPointer<vnKinematicNode>& before,
                               Look look) {
    // An unknown node or a null earlier version leaves the look unrun.
    const auto it = state_.nodes.find(node);
    if (it == state_.nodes.end() || before.IsNull())
        return;
    const misc::twAutoPointer<vnKinematicNode> written = it->second;
    // The node's place is put back before anything leaves, an exception included.
    struct Held {
        misc::twAutoPointer<vnKinematicNode>& slot;
        misc::twAutoPointer<vnKinematicNode> written;
        ~Held() { slot = written; }
    } held{it->second, written};
    // The look switches the slot between the earlier version and the written one as it needs; the
    // written one is back when it returns or throws.
    look([&] { it->second = before; }, [&] { it->second = written; });
}

namespace {

// The time of the entry of the origin list in force at that time, as GetOrigin picks it; none when
// it gives the default origin.
std::optional<float> EntryInForce(const vnOriginListWrapper& origins, float time) {
    // Walks the entries in their order and stops at the first later than the time, negative times
    // counting as 0: with entries at 0, 5 and 9, time 7 gives 5 and time -3 gives 0.
    const auto& entries = origins.GetEntries();
    std::optional<float> found;
    for (const auto& [position, origin] : entries) {
        if (position.GetPosition() > std::max(time, 0.0f))
            break;
        found = position.GetPosition();
    }
    if (!found && !entries.empty() && entries.begin()->first.GetPosition() == 0.0f)
        found = 0.0f;
    return found;
}

// Empty when no entry is in force.
misc::twstring FromTime(std::optional<float> time) {
    return time ? L" from time " + Figure(*time) : misc::twstring();
}

} // namespace

misc::twstring twModel::WhereCarried(const twMoveBeyondReach& beyond) const {
    // Empty for an unknown operation or move. Otherwise a clause beginning ", where" that names
    // the placements carrying the move.
    const twOperation* op = FindOperation(beyond.operation);
    if (op == nullptr || beyond.move < 0 || static_cast<std::size_t>(beyond.move) >= op->moves.size())
        return {};
    const float at = static_cast<float>(beyond.time);
    // Each placement that moves the cut, named, with the frame it alone would cut the move in: a
    // placement of the workpiece's side moves the cut the other way.
    struct Carrier {
        // The name and the frame this placement alone would cut the move in; a placement on the
        // workpiece side is inverted.
        misc::twstring name;
        math::twRigid alone;
    };
    std::vector<Carrier> carriers;
    const auto add = [&](misc::twstring name, const math::twRigid& placement, bool workpieceSide) {
        if (!placement.IsIdentity())
            carriers.push_back({std::move(name), workpieceSide ? placement.Inverse() : placement});
    };
    // The nodes from the one that places an object up.
    const auto line = [&](std::int32_t from) {
        // The walk stops at a node already visited or unknown, so a loop ends the line.
        std::vector<std::int32_t> nodes;
        std::set<std::int32_t> visited;
        for (std::int32_t id = from; id >= 0 && visited.insert(id).second;) {
            const auto it = state_.nodes.find(id);
            if (it == state_.nodes.end())
                break;
            nodes.push_back(id);
            id = it->second->GetParent().GetID();
        }
        return nodes;
    };
    const std::int32_t toolNode = FindNodeOf(NT_TOOL, op->tool);
    const std::int32_t processNode = FindNodeOf(NT_PROCESS, beyond.process);
    const std::vector<std::int32_t> toolLine = line(toolNode);
    const std::vector<std::int32_t> processLine = line(processNode);
    // A node above both the tool and the workpiece moves both alike, which leaves the cut alone.
    const auto addNodes = [&](const std::vector<std::int32_t>& nodes, const std::vector<std::int32_t>& other,
                              bool workpieceSide) {
        // Nodes on both lines move tool and workpiece alike and are skipped.
        for (std::int32_t id : nodes) {
            if (std::find(other.begin(), other.end(), id) != other.end())
                continue;
            const vnKinematicNode& node = *state_.nodes.at(id);
            std::optional<float> from;
            if (const auto* free = dynamic_cast<const vnKinematicFreeNode*>(&node))
                from = EntryInForce(free->origins, at);
            else if (const twProcess* p = FindProcess(LinkedObject(node, NT_PROCESS)))
                from = EntryInForce(p->origins, at);
            else if (const twMeshChain* c = FindChain(LinkedObject(node, NT_MESHCHAIN)))
                from = EntryInForce(c->origins, at);
            misc::twstring name = L"kinematic node " + misc::ToString(id);
            if (!node.GetName().empty())
                name += L" \"" + node.GetName() + L"\"";
            add(name + FromTime(from), OwnPlacement(node, at), workpieceSide);
        }
    };
    // The channel transform always counts; a tool placed by a node is carried by its line,
    // otherwise by its own origin.
    if (const twToolEntry* tool = FindTool(op->tool)) {
        if (const twChannel* channel = FindChannel(tool->channel))
            add(L"the channel transform of channel " + misc::ToString(tool->channel),
                math::FromOrigin(channel->transform), false);
        if (toolNode >= 0)
            addNodes(toolLine, processLine, false);
        else
            add(L"the tool origin of tool " + misc::ToString(op->tool), math::FromOrigin(tool->origin),
                false);
    }
    if (processNode >= 0) {
        addNodes(processLine, toolLine, true);
    } else if (const twProcess* p = FindProcess(beyond.process)) {
        add(L"the workpiece origin of process " + misc::ToString(beyond.process) +
                FromTime(EntryInForce(p->origins, at)),
            math::FromOrigin(p->origins.GetOrigin(at)), true);
    }
    // Those that alone would carry the move beyond reach are the ones to change; when none would,
    // they carry it together.
    const twMoveShape shape = op->moves.Shape(static_cast<std::size_t>(beyond.move));
    // Those carriers that alone refuse the move are named; when none does, every carrier is named.
    // With three named, the text reads ", where A, B and C carry it".
    std::vector<misc::twstring> named;
    for (const Carrier& carrier : carriers)
        if (!PlacedRefusal(shape, carrier.alone).empty())
            named.push_back(carrier.name);
    if (named.empty())
        for (const Carrier& carrier : carriers)
            named.push_back(carrier.name);
    if (named.empty())
        return {};
    misc::twstring text = L", where " + named.front();
    for (std::size_t k = 1; k < named.size(); ++k)
        text += (k + 1 == named.size() ? L" and " : L", ") + named[k];
    return text + (named.size() == 1 ? L" carries it" : L" carry it");
}

// The description followed by what carries the move.
misc::twstring twModel::DescribeWithCarriers(const twMoveBeyondReach& beyond) const {
    return beyond.Describe() + WhereCarried(beyond);
}

// The operations are moved aside while the state is copied and moved back afterwards, even when
// the copy throws.
twModel::Trial::Trial(twModel& model) : model_(model), staleFrom_(model.staleFrom_) {
    // Copied without the operations, which may hold millions of moves.
    std::map<std::int32_t, twOperation> operations = std::move(model_.state_.operations);
    model_.state_.operations.clear();
    try {
        state_ = model_.state_;
    } catch (...) {
        model_.state_.operations = std::move(operations);
        throw;
    }
    model_.state_.operations = std::move(operations);
}

twModel::Trial::~Trial() {
    // A Trial that is not kept puts back everything but the operations, which are taken from the
    // model as they stand, and rebuilds the node index and the positions.
    if (kept_)
        return;
    state_.operations = std::move(model_.state_.operations);
    model_.state_ = std::move(state_);
    model_.IndexNodes();
    // Nothing simulated depends on what was tried: the simulated states hold as they were.
    ++model_.revision_;
    model_.positionsStale_ = true;
    model_.staleFrom_ = staleFrom_;
}

// The process id linked by each process node, in ascending node order.
std::vector<std::int32_t> twModel::ProcessesPlacedByNodes() const {
    std::vector<std::int32_t> processes;
    for (const std::int32_t id : NodesOfKind(NT_PROCESS))
        if (const auto* process = dynamic_cast<const vnKinematicProcessNode*>(state_.nodes.at(id).Get()))
            processes.push_back(process->process.GetID());
    return processes;
}

// A set of node ids of that kind.
const std::set<std::int32_t>& twModel::NodesOfKind(std::int32_t type) const {
    return nodeKinds_[KindSlot(type)];
}

// A type of 0, a negative one, or one at kNodeKinds or beyond falls into slot 0.
std::size_t twModel::KindSlot(std::int32_t type) {
    return type > 0 && type < static_cast<std::int32_t>(kNodeKinds) ? static_cast<std::size_t>(type) : 0;
}

// Cleared and filled again from all nodes.
void twModel::IndexNodes() {
    for (std::set<std::int32_t>& kind : nodeKinds_)
        kind.clear();
    for (const auto& [id, node] : state_.nodes)
        nodeKinds_[KindSlot(node->GetType())].insert(id);
}

void twModel::InsertNode(std::int32_t id, const misc::twAutoPointer<vnKinematicNode>& node) {
    // The old node of the id is taken out of its kind first, so an id whose node changes kind does
    // not stay listed under the old one.
    EraseNode(id);
    state_.nodes[id] = node;
    nodeKinds_[KindSlot(node->GetType())].insert(id);
}

// An unknown id is not an error.
void twModel::EraseNode(std::int32_t id) {
    const auto it = state_.nodes.find(id);
    if (it == state_.nodes.end())
        return;
    nodeKinds_[KindSlot(it->second->GetType())].erase(id);
    state_.nodes.erase(it);
}

// Only processes placed by nodes and the process given (when not negative) are looked at. Shapes
// already beyond reach before the change do not refuse it; a new one undoes the change and throws
// a bad argument.
template <class Change, class Undo>
void twModel::KeepShapesWithinReach(std::int32_t process, Change change, Undo undo, const char* operation,
                                    const wchar_t* what) {
    // A process no node places moves only by its own origins and settings: a door that changes
    // neither leaves its shapes where they are, and need not look at them (nor at a mesh's points).
    std::vector<std::int32_t> moved = ProcessesPlacedByNodes();
    if (process >= 0)
        moved.push_back(process);
    const std::vector<twShapeBeyondReach> before = FindShapesBeyondReach(*this, &moved);
    change();
    std::vector<twShapeBeyondReach> after;
    try {
        after = FindShapesBeyondReach(*this, &moved);
    } catch (...) {
        undo();
        throw;
    }
    if (const twShapeBeyondReach* shape = FirstNewlyBeyond(before, after)) {
        undo();
        ThrowBadArgument(operation, misc::twstring(what) + L", " + shape->Describe() + L".");
    }
}

// The move look runs inside the shape look: a move refusal has already undone the change and
// throws through; otherwise the shapes are then checked and the undo is run once more should they
// refuse.
template <class Scope, class Change, class Undo>
void twModel::KeepAllWithinReach(std::int32_t process, Scope scope, Change change, Undo undo,
                                 const char* operation, const wchar_t* with) {
    KeepShapesWithinReach(
        process, [&] { KeepWithinReach(scope, change, undo, operation, with); }, undo, operation, with);
}

// An unknown operation cuts nothing. A restricted tool cuts the processes in its sorted list, an
// unrestricted one every process with a workpiece; a process linked to the operation is cut either
// way.
std::vector<std::int32_t> twModel::CutProcesses(std::int32_t operation) const {
    std::vector<std::int32_t> result;
    const twOperation* op = FindOperation(operation);
    if (op == nullptr)
        return result;
    const twToolEntry* tool = FindTool(op->tool);
    for (const auto& [id, process] : state_.processes) {
        const bool bound =
            tool != nullptr &&
            (tool->restricted ? std::binary_search(tool->processes.begin(), tool->processes.end(), id)
                              : !process.workpieces.empty());
        if (bound || process.operation == operation)
            result.push_back(id);
    }
    return result;
}

// An estimate: the model, each operation with its moves, each process with its mesh shapes, and
// each chain element with its mesh; other shapes, nodes and names are not counted.
std::uint64_t twModel::MemoryUsage() const {
    std::uint64_t bytes = sizeof(*this);
    for (const auto& [id, op] : state_.operations)
        bytes += sizeof(op) + op.moves.MemoryBytes();
    for (const auto& [id, process] : state_.processes) {
        bytes += sizeof(process);
        for (const twWorkpiece& workpiece : process.workpieces)
            bytes += GeometryBytes(workpiece.geometry);
        bytes += GeometryBytes(process.target);
    }
    for (const auto& [id, chain] : state_.chains)
        for (const auto& [element, e] : chain.elements)
            bytes += sizeof(e) + MeshBytes(e.mesh);
    return bytes;
}

} // namespace Vornal
