#include "twVornal/io/twModelDocument.h"

#include "twVornal/io/twValueCodec.h"
#include "twVornal/model/twModelChecks.h"
#include "twVornal/model/twModelDefaults.h"
#include "twVornal/model/twVornalException.h"
#include "twVornal/run/twTimeController.h"
#include "twVornal/stock/twStockMaterial.h"

#include "misc/twException.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Vornal::io {

namespace {

twSavedCollisionObject Collision(std::int32_t kind, std::int32_t id, std::int32_t element,
                                 const twCollisionSettings& settings) {
    twSavedCollisionObject object;
    object.kind = kind;
    object.id = id;
    object.element = element;
    object.checked = settings.checked;
    object.inScene = settings.inScene;
    object.safetyDistances = settings.safetyDistances;
    return object;
}

[[noreturn]] void Refuse(const misc::twstring& name, const misc::twstring& reason) {
    throw misc::twException(0, L"Cannot load the simulation '" + name + L"': " + reason + L".");
}

twCollisionSettings Collision(const twSavedCollisionObject& object) {
    return {object.checked, object.inScene, object.safetyDistances};
}

// A counter that hands out an identifier already in use would make two objects one; a file may say
// anything, so the counter continues after the largest identifier whatever it says. Identifiers and
// counters that leave no room for the next identifier are refused.
template <class Map>
std::int32_t NextAfter(const Map& map, std::int32_t stored, const wchar_t* kind, const misc::twstring& name) {
    if (!map.empty() && map.rbegin()->first >= kIdentifierLimit)
        Refuse(name, misc::twstring(kind) + L" " + misc::ToString(map.rbegin()->first) +
                         L" leaves no identifier for the next one");
    if (stored > kIdentifierLimit)
        Refuse(name, L"the counter of " + misc::twstring(kind) + L" identifiers stands at " +
                         misc::ToString(stored) + L", which leaves no identifier for the next one");
    return map.empty() ? std::max(stored, 0) : std::max(stored, map.rbegin()->first + 1);
}

constexpr const char* kLoad = "LoadSimulation";

} // namespace

twSimulationDocument ToDocument(const twModelState& state) {
    twSimulationDocument d;
    for (const auto& [id, p] : state.processes) {
        twSavedProcess saved;
        saved.id = vnProcessID(id);
        saved.name = p.name;
        saved.sourceFile = p.sourceFile;
        saved.useRenderer = p.useRenderer;
        saved.drawSettings = p.drawSettings;
        saved.drawSettingsSet = true;
        saved.target = p.target;
        saved.origins = p.origins;
        saved.fixtures = p.fixtures;
        saved.operation = vnOperationID(p.operation);
        saved.chunkProcess = p.chunkReceiver;
        d.processes.push_back(std::move(saved));
        for (const twWorkpiece& w : p.workpieces)
            d.workpieces.push_back({vnProcessID(id), w.settings, w.geometry, w.initialized});
        d.collisionObjects.push_back(Collision(vnCollisionObject::KindStock, id, -1, p.collision));
    }
    for (const auto& [id, c] : state.channels)
        d.channels.push_back({vnChannelID(id), c.name, c.transform, vnProcessID(c.process)});
    for (const auto& [id, t] : state.tools) {
        twSavedTool saved;
        saved.id = vnToolID(id);
        saved.tool = t.tool;
        saved.channel = vnChannelID(t.channel);
        saved.origin = t.origin;
        saved.processesSet = t.restricted;
        for (std::int32_t process : t.processes)
            saved.processes.emplace_back(process);
        saved.operation = vnOperationID(t.operation);
        d.tools.push_back(std::move(saved));
        d.collisionObjects.push_back(Collision(vnCollisionObject::KindTool, id, -1, t.collision));
    }
    for (const auto& [id, op] : state.operations) {
        twSavedOperation saved;
        saved.id = vnOperationID(id);
        saved.tool = vnToolID(op.tool);
        saved.kind = op.kind;
        saved.startTime = op.startTime;
        // The state outlives the document, which is written at once.
        saved.makeMove = [&moves = op.moves](std::size_t move) { return moves.Definition(move); };
        saved.moveCount = op.moves.size();
        d.operations.push_back(std::move(saved));
    }
    // Only the positions set by hand: those at operations' starts and ends follow from the moves.
    for (const auto& [time, setting] : state.positionSettings) {
        vnSynchronousPosition position(time);
        position.flag1 = setting.save;
        position.flag2 = setting.chunkDetection;
        d.positions.push_back(position);
    }
    for (const auto& [id, node] : state.nodes)
        d.nodes.push_back({vnNodeID(id), node});
    for (const auto& [id, chain] : state.chains) {
        twSavedMeshChain saved;
        saved.id = vnMeshChainID(id);
        saved.visible = chain.visible;
        saved.origins = chain.origins;
        saved.operation = vnOperationID(chain.operation);
        saved.nextElement = chain.nextElement;
        for (const auto& [elementId, e] : chain.elements) {
            saved.elements.push_back({vnChainElementID(elementId), e.mesh, e.color, e.wire, e.flags});
            twCollisionSettings element;
            element.checked = e.collisionChecked;
            d.collisionObjects.push_back(
                Collision(vnCollisionObject::KindChainElement, id, elementId, element));
        }
        d.chains.push_back(std::move(saved));
        d.collisionObjects.push_back(Collision(vnCollisionObject::KindMeshChain, id, -1, chain.collision));
    }
    const twModelSettings& s = state.settings;
    std::copy(std::begin(s.collisionModes), std::end(s.collisionModes), d.collisionModes.begin());
    d.removeUnfixedChunks = s.removeUnfixedChunks;
    d.removeFixedChunks = s.removeFixedChunks;
    // The file keeps one smallest volume for both kinds of chunk: the one in force wins.
    d.chunkMinimumVolume =
        s.removeUnfixedChunks || !s.removeFixedChunks ? s.unfixedMinimumVolume : s.fixedMinimumVolume;
    d.operationColors = s.operationColors;
    d.deviationColors = s.deviationColors;
    d.updateRate = s.updateRate;
    d.nextIdentifiers = {state.next.process,   state.next.channel, state.next.tool,
                         state.next.operation, state.next.node,    state.next.chain};
    return d;
}

namespace {

// The file's layer checks how the parts fit together; the model's rules check the state built from
// them, as they check what the application hands over, so that nothing not finite reaches a placement
// or a run and the state saves again.
twModelState BuildState(twSimulationDocument& d, const misc::twstring& name) {
    twModelState state;
    for (twSavedProcess& saved : d.processes) {
        twProcess& p = state.processes[saved.id.GetID()];
        p.name = std::move(saved.name);
        p.sourceFile = std::move(saved.sourceFile);
        p.useRenderer = saved.useRenderer;
        p.drawSettings = saved.drawSettingsSet ? saved.drawSettings : DefaultDrawSettings();
        p.target = std::move(saved.target);
        p.origins = std::move(saved.origins);
        p.fixtures = std::move(saved.fixtures);
        p.operation = saved.operation.GetID();
        p.chunkReceiver = saved.chunkProcess;
    }
    for (twSavedWorkpiece& w : d.workpieces) {
        auto process = state.processes.find(w.process.GetID());
        if (process == state.processes.end())
            Refuse(name, L"a workpiece belongs to process " + misc::ToString(w.process.GetID()) +
                             L", which is not in the file");
        process->second.workpieces.push_back({w.settings, std::move(w.geometry), w.initialized});
    }
    for (twSavedChannel& c : d.channels)
        state.channels[c.id.GetID()] = {std::move(c.name), c.transform, c.process.GetID()};
    for (twSavedTool& saved : d.tools) {
        twToolEntry& t = state.tools[saved.id.GetID()];
        t.tool = std::move(saved.tool);
        t.channel = saved.channel.GetID();
        t.origin = saved.origin;
        t.restricted = saved.processesSet;
        for (const vnProcessID& process : saved.processes)
            t.processes.push_back(process.GetID());
        t.operation = saved.operation.GetID();
    }
    for (twSavedOperation& saved : d.operations) {
        twOperation& op = state.operations[saved.id.GetID()];
        op.tool = saved.tool.GetID();
        op.kind = saved.kind;
        for (std::size_t k = 0; k < saved.moves.size(); ++k) {
            misc::twstring why = L"it is empty";
            if (saved.moves[k].IsNull() || !AppendMove(op, *saved.moves[k], why))
                Refuse(name, L"move " + misc::ToString(static_cast<std::uint64_t>(k)) + L" of operation " +
                                 misc::ToString(saved.id.GetID()) + L" cannot be simulated: " + why);
            saved.moves[k].Reset();
        }
        op.startTime = saved.startTime;
    }
    for (const vnSynchronousPosition& position : d.positions)
        state.positionSettings[position.GetPosition()] = {position.GetFlag1(), position.flag2};
    for (twSavedNode& node : d.nodes)
        state.nodes[node.id.GetID()] = std::move(node.node);
    for (twSavedMeshChain& saved : d.chains) {
        twMeshChain& chain = state.chains[saved.id.GetID()];
        chain.visible = saved.visible;
        chain.origins = std::move(saved.origins);
        chain.operation = saved.operation.GetID();
        for (twSavedChainElement& e : saved.elements)
            chain.elements[e.id.GetID()] = {std::move(e.mesh), e.color, e.wire, e.flags, false};
        chain.nextElement = NextAfter(chain.elements, saved.nextElement, L"chain element", name);
    }
    for (const twSavedCollisionObject& c : d.collisionObjects) {
        switch (c.kind) {
        case vnCollisionObject::KindTool:
            if (auto it = state.tools.find(c.id); it != state.tools.end())
                it->second.collision = Collision(c);
            break;
        case vnCollisionObject::KindStock:
            if (auto it = state.processes.find(c.id); it != state.processes.end())
                it->second.collision = Collision(c);
            break;
        case vnCollisionObject::KindMeshChain:
            if (auto it = state.chains.find(c.id); it != state.chains.end())
                it->second.collision = Collision(c);
            break;
        case vnCollisionObject::KindChainElement:
            if (auto it = state.chains.find(c.id); it != state.chains.end())
                if (auto e = it->second.elements.find(c.element); e != it->second.elements.end())
                    e->second.collisionChecked = c.checked;
            break;
        default:
            break;
        }
    }
    twModelSettings& s = state.settings;
    std::copy(d.collisionModes.begin(), d.collisionModes.end(), std::begin(s.collisionModes));
    s.removeUnfixedChunks = d.removeUnfixedChunks;
    s.removeFixedChunks = d.removeFixedChunks;
    s.unfixedMinimumVolume = d.chunkMinimumVolume;
    s.fixedMinimumVolume = d.chunkMinimumVolume;
    s.operationColors = std::move(d.operationColors);
    s.deviationColors = std::move(d.deviationColors);
    s.updateRate = std::isnan(d.updateRate) ? d.updateRate
                                            : std::max(d.updateRate, twTimeController::kMinimumUpdateRate);
    const auto& next = d.nextIdentifiers;
    state.next = {NextAfter(state.processes, next[0], L"process", name),
                  NextAfter(state.channels, next[1], L"channel", name),
                  NextAfter(state.tools, next[2], L"tool", name),
                  NextAfter(state.operations, next[3], L"operation", name),
                  NextAfter(state.nodes, next[4], L"kinematic node", name),
                  NextAfter(state.chains, next[5], L"mesh chain", name)};
    // The rules of the whole model: what the doors would have refused, the file may not hold either.
    CheckModelState(state, kLoad);
    return state;
}

} // namespace

namespace {

// A reason that goes on in the refusal's own sentence, which ends it.
misc::twstring WithoutFullStop(misc::twstring reason) {
    while (!reason.empty() && reason.back() == L'.')
        reason.pop_back();
    return reason;
}

} // namespace

twModelState FromDocument(twSimulationDocument document, const misc::twstring& name) {
    twModelState state;
    try {
        state = BuildState(document, name);
    } catch (const twVornalException& e) {
        RefuseLoad(name, e);
    }
    // What the time set after the load would refuse, it refuses now, while the library still holds
    // the simulation it had: a stock or target shape the placements carry beyond reach (before the
    // kernel, whose floats could not tell a far stock's sides apart), a stock that cannot be built, a
    // move the placements carry beyond reach.
    twModel model(std::move(state));
    if (const std::vector<twShapeBeyondReach> shapes = FindShapesBeyondReach(model); !shapes.empty())
        Refuse(name, shapes.front().Describe());
    for (const auto& [id, process] : model.State().processes)
        for (std::size_t w = 0; w < process.workpieces.size(); ++w) {
            try {
                twStockMaterial::CheckBuildable(*process.workpieces[w].geometry,
                                                process.workpieces[w].settings);
            } catch (const misc::twException& e) {
                misc::twstring reason = WithoutFullStop(e.GetErrorMessage());
                // The kernel's sentence goes on after the workpiece's name.
                if (!reason.empty() && reason[0] >= L'A' && reason[0] <= L'Z')
                    reason[0] = static_cast<wchar_t>(reason[0] - L'A' + L'a');
                Refuse(name, L"process " + misc::ToString(id) + L", workpiece " +
                                 misc::ToString(static_cast<std::uint64_t>(w)) + L": " + reason);
            }
        }
    if (const std::optional<twMoveBeyondReach> beyond = model.FindMoveBeyondReach())
        Refuse(name, model.DescribeWithCarriers(*beyond));
    return model.TakeState();
}

void RefuseLoad(const misc::twstring& name, const misc::twException& cause) {
    // The model's checks name the operation first; the file's name says it all here.
    misc::twstring reason = cause.GetErrorMessage();
    const misc::twstring prefix = OperationName(kLoad) + L": ";
    if (reason.starts_with(prefix))
        reason.erase(0, prefix.size());
    Refuse(name, WithoutFullStop(std::move(reason)));
}

void CheckTool(const cadcam::twTool& tool, const char* operation, const misc::twstring& what) {
    // The tool reads back as the loader reads it: of a class it knows, every number finite, every
    // part passing the tool classes' own checks.
    try {
        twObjectTable written;
        twValueWriter w(written, true);
        PutContent(w, tool);
        const std::vector<std::uint8_t> bytes = w.Take();
        twObjectTable read;
        twValueReader r(bytes, 0, read);
        r.RequireFinite(true);
        misc::twAutoPointer<cadcam::twTool> back;
        GetContent(r, back);
    } catch (const twFormatException& refused) {
        ThrowBadArgument(operation, what + L" cannot be saved: " + refused.GetReason());
    } catch (const misc::twException& refused) {
        ThrowBadArgument(operation, what + L" cannot be saved: " + refused.GetErrorMessage());
    }
}

void CheckSavable(const twModel& model, const char* operation) {
    const twModelState& state = model.State();
    CheckModelState(state, operation);
    for (const auto& [id, tool] : state.tools)
        CheckTool(*tool.tool, operation, L"tool " + misc::ToString(id));
    // Nodes written past the doors may carry moves beyond reach: the refusal names the placements
    // to change.
    if (const std::optional<twMoveBeyondReach> beyond = model.FindMoveBeyondReach())
        ThrowBadArgument(operation, model.DescribeWithCarriers(*beyond) + L".");
    if (const std::vector<twShapeBeyondReach> shapes = FindShapesBeyondReach(model); !shapes.empty())
        ThrowBadArgument(operation, shapes.front().Describe() + L".");
}

} // namespace Vornal::io
