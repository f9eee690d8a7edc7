/*
 * Covers processes, channels, tools, operations and moves: the objects a simulation is built from.
 * Calls that add, remove or re-time objects call controller_.RequireIdle first, while renames and
 * queries do not. Ids are checked with Require before model_ is asked to change anything. AddMove
 * keeps the refusal text of its last call in moveRefusal_, which GetMoveRefusal reads back. It
 * also caches one tool's refusal in checkedTool_ and checkedToolRefusal_, so a tool is checked
 * again only when moves go to a different tool object. The time queries turn move indices and
 * positions into simulation times.
 */
#include "twVornal/api/twVornalApi.h"

#include "twVornal/api/twVornalApiSupport.h"
#include "twVornal/io/twModelDocument.h"
#include "twVornal/stock/twStockMaterial.h"

#include <algorithm>
#include <cmath>

namespace Vornal {

vnProcessID twVornalApi::AddProcess() {
    return Guarded(__func__, [&](const char* caller) {
        controller_.RequireIdle(caller);
        return vnProcessID(model_.AddProcess());
    });
}

void twVornalApi::SetProcessName(const vnProcessID& process, const misc::twstring& name) {
    Guarded(__func__, [&](const char* caller) {
        // The process is looked up before the name is checked. A refused name leaves the old name
        // in place.
        twProcess& p = Require(model_.FindProcess(process.GetID()), caller, L"process", process);
        CheckName(name, caller, L"the name");
        p.name = name;
    });
}

misc::twstring twVornalApi::GetProcessName(const vnProcessID& process) const {
    return Guarded(__func__, [&](const char* caller) {
        return Require(model_.FindProcess(process.GetID()), caller, L"process", process).name;
    });
}

void twVornalApi::SetSourceFileName(const misc::twstring& path) {
    // RequireIdle is not called; the model checks the path and refuses it under the caller's name.
    Guarded(__func__, [&](const char* caller) { model_.SetSourceFileName(path, caller); });
}

void twVornalApi::GetProcessIDs(std::vector<vnProcessID>& processes) const {
    Guarded(__func__, [&] { ListIds(model_.State().processes, processes); });
}

bool twVornalApi::ProcessExists(const vnProcessID& process) const {
    return model_.FindProcess(process.GetID()) != nullptr;
}

void twVornalApi::RemoveProcess(const vnProcessID& process) {
    Guarded(__func__, [&](const char* caller) {
        controller_.RequireIdle(caller);
        Require(model_.FindProcess(process.GetID()), caller, L"process", process);
        // Existence is checked here so an unknown id gets the common message; the model can still
        // refuse removal under the caller's name.
        model_.RemoveProcess(process.GetID(), caller);
    });
}

void twVornalApi::TakeBackProcess(const vnProcessID& process) {
    Guarded(__func__, [&](const char* caller) {
        controller_.RequireIdle(caller);
        Require(model_.FindProcess(process.GetID()), caller, L"process", process);
        // Same checks as removal: idle controller, then a known process, before the model acts.
        model_.TakeBackProcess(process.GetID(), caller);
    });
}

vnChannelID twVornalApi::AddChannel() {
    return Guarded(__func__, [&](const char* caller) {
        controller_.RequireIdle(caller);
        return vnChannelID(model_.AddChannel());
    });
}

void twVornalApi::SetChannelName(const vnChannelID& channel, const misc::twstring& name) {
    Guarded(__func__, [&](const char* caller) {
        twChannel& c = Require(model_.FindChannel(channel.GetID()), caller, L"channel", channel);
        CheckName(name, caller, L"the name");
        c.name = name;
    });
}

void twVornalApi::GetChannelIDs(std::vector<vnChannelID>& channels) const {
    Guarded(__func__, [&] { ListIds(model_.State().channels, channels); });
}

misc::twstring twVornalApi::GetChannelName(const vnChannelID& channel) const {
    return Guarded(__func__, [&](const char* caller) {
        return Require(model_.FindChannel(channel.GetID()), caller, L"channel", channel).name;
    });
}

void twVornalApi::SetChannelTransform(const vnChannelID& channel, const vnOrigin& transform) {
    Guarded(__func__, [&](const char* caller) {
        controller_.RequireIdle(caller);
        Require(model_.FindChannel(channel.GetID()), caller, L"channel", channel);
        // The channel is checked first; the model then validates the transform and may refuse it.
        model_.SetChannelTransform(channel.GetID(), transform, caller);
    });
}

std::vector<vnToolID> twVornalApi::AddTool(const vnToolList& tools, const vnChannelID& channel) {
    return Guarded(__func__, [&](const char* caller) {
        controller_.RequireIdle(caller);
        Require(model_.FindChannel(channel.GetID()), caller, L"channel", channel);
        // Every non-null tool in the list is checked before any is added, so a bad tool at index
        // k, counted from 0, throws before AddTools runs. Null entries skip the check and go to
        // the model as they are.
        for (std::size_t k = 0; k < tools.size(); ++k)
            if (!tools[k].IsNull())
                io::CheckTool(*tools[k], caller,
                              L"tool " + misc::ToString(static_cast<std::uint64_t>(k)) + L" of the list");
        std::vector<vnToolID> ids;
        // The ids are returned in the order model_.AddTools reports them.
        for (std::int32_t id : model_.AddTools(tools, channel.GetID(), caller))
            ids.emplace_back(id);
        return ids;
    });
}

void twVornalApi::GetToolIDs(std::vector<vnToolID>& tools) const {
    Guarded(__func__, [&] { ListIds(model_.State().tools, tools); });
}

bool twVornalApi::ToolExists(const vnToolID& tool) const {
    return model_.FindTool(tool.GetID()) != nullptr;
}

misc::twAutoPointer<cadcam::twTool> twVornalApi::GetTool(const vnToolID& tool) const {
    return Guarded(__func__, [&](const char* caller) {
        return Require(model_.FindTool(tool.GetID()), caller, L"tool", tool).tool;
    });
}

vnChannelID twVornalApi::GetToolChannel(const vnToolID& tool) const {
    const twToolEntry* entry = model_.FindTool(tool.GetID());
    // -1 for an unknown tool.
    return vnChannelID(entry == nullptr ? -1 : entry->channel);
}

void twVornalApi::SetToolProcesses(const vnToolID& tool, const std::vector<vnProcessID>& processes) {
    Guarded(__func__, [&](const char* caller) {
        controller_.RequireIdle(caller);
        Require(model_.FindTool(tool.GetID()), caller, L"tool", tool);
        std::vector<std::int32_t> ids;
        // Only the raw ids are passed on; the model checks the processes themselves.
        for (const vnProcessID& p : processes)
            ids.push_back(p.GetID());
        model_.SetToolProcesses(tool.GetID(), ids, caller);
    });
}

vnOperationID twVornalApi::AddOperation(const vnToolID& tool, int kind) {
    return Guarded(__func__, [&](const char* caller) {
        controller_.RequireIdle(caller);
        Require(model_.FindTool(tool.GetID()), caller, L"tool", tool);
        // The kind is passed to the model without a check here.
        return vnOperationID(model_.AddOperation(tool.GetID(), kind));
    });
}

void twVornalApi::GetOperationIDs(std::vector<vnOperationID>& operations) const {
    Guarded(__func__, [&] { ListIds(model_.State().operations, operations); });
}

bool twVornalApi::OperationExists(const vnOperationID& operation) const {
    return model_.FindOperation(operation.GetID()) != nullptr;
}

void twVornalApi::RemoveOperation(const vnOperationID& operation) {
    Guarded(__func__, [&](const char* caller) {
        controller_.RequireIdle(caller);
        Require(model_.FindOperation(operation.GetID()), caller, L"operation", operation);
        model_.RemoveOperation(operation.GetID());
    });
}

vnToolID twVornalApi::GetOperationTool(const vnOperationID& operation) const {
    const twOperation* op = model_.FindOperation(operation.GetID());
    // -1 for an unknown operation.
    return vnToolID(op == nullptr ? -1 : op->tool);
}

void twVornalApi::SetOperationStartTime(const vnOperationID& operation, float time) {
    Guarded(__func__, [&](const char* caller) {
        controller_.RequireIdle(caller);
        Require(model_.FindOperation(operation.GetID()), caller, L"operation", operation);
        // The time is passed on unchecked; the model may refuse it under the caller's name.
        model_.SetOperationStartTime(operation.GetID(), time, caller);
    });
}

float twVornalApi::GetOperationStartTime(const vnOperationID& operation) const {
    return Guarded(__func__, [&](const char* caller) {
        return Require(model_.FindOperation(operation.GetID()), caller, L"operation", operation).startTime;
    });
}

float twVornalApi::GetOperationDuration(const vnOperationID& operation) const {
    return Guarded(__func__, [&](const char* caller) {
        return Require(model_.FindOperation(operation.GetID()), caller, L"operation", operation).DurationF();
    });
}

vnMoveID twVornalApi::AddMove(const vnOperationID& operation, const misc::twAutoPointer<vnMoveDef>& move) {
    return Guarded(__func__, [&](const char* caller) {
        controller_.RequireIdle(caller);
        // Cleared first, so after a successful add, or after a throw from the lookup below,
        // GetMoveRefusal returns an empty string.
        moveRefusal_.clear();
        const twOperation& op =
            Require(model_.FindOperation(operation.GetID()), caller, L"operation", operation);
        // A tool without size or cutting profile would cut nothing, or nonsense: its moves are refused.
        const twToolEntry* tool = model_.FindTool(op.tool);
        if (tool != nullptr && !tool->tool.IsNull()) {
            // The cache key is the tool object's address. For example, a thousand moves added for
            // the same tool run MoveRefusalOf once. Swapping in a new tool object on the entry
            // triggers a fresh check.
            if (checkedTool_.Get() != tool->tool.Get()) {
                checkedToolRefusal_ = twStockMaterial::MoveRefusalOf(*tool->tool);
                checkedTool_ = tool->tool;
            }
            // A refused tool returns -1 without calling the model, and moveRefusal_ keeps the
            // reason.
            if (!checkedToolRefusal_.empty()) {
                moveRefusal_ = checkedToolRefusal_;
                return vnMoveID(-1);
            }
        }
        misc::twstring why;
        const std::int32_t added = model_.AddMove(operation.GetID(), move, why);
        // A negative id means the model refused the move. An empty reason from the model is
        // replaced by a general sentence.
        if (added < 0)
            moveRefusal_ = why.empty() ? misc::twstring(L"the library cannot simulate it") : why;
        return vnMoveID(added);
    });
}

misc::twstring twVornalApi::GetMoveRefusal() const {
    // Not guarded: it returns the text left by the last AddMove call.
    return moveRefusal_;
}

misc::twAutoPointer<vnMoveDef> twVornalApi::GetMove(const vnOperationID& operation,
                                                    const vnMoveID& move) const {
    return Guarded(__func__, [&](const char* caller) {
        const twOperation& op =
            Require(model_.FindOperation(operation.GetID()), caller, L"operation", operation);
        const int index = move.GetID();
        // Valid indices run from 0 to size minus one. For example, with 3 moves, index 3 or -1
        // throws as unknown.
        if (index < 0 || static_cast<std::size_t>(index) >= op.moves.size())
            ThrowUnknown(caller,
                         (L"move of operation " + misc::ToString(operation.GetID()) + L" numbered").c_str(),
                         index);
        return op.moves.Definition(static_cast<std::size_t>(index));
    });
}

int twVornalApi::GetMoveCount(const vnOperationID& operation) const {
    return Guarded(__func__, [&](const char* caller) {
        return static_cast<int>(
            Require(model_.FindOperation(operation.GetID()), caller, L"operation", operation).moves.size());
    });
}

void twVornalApi::GetMoveTime(const vnOperationID& operation, const vnMoveID& move, float& start,
                              float& time) const {
    const twOperation* op = model_.FindOperation(operation.GetID());
    // An unknown operation gives zeros, not an error.
    if (op == nullptr) {
        start = time = 0.0f;
        return;
    }
    double s = 0;
    double e = 0;
    // The move id is passed to MoveTime without a range check here. The second out-value receives
    // what MoveTime writes as the end.
    model_.MoveTime(*op, move.GetID(), s, e);
    start = static_cast<float>(s);
    time = static_cast<float>(e);
}

void twVornalApi::GetMovesAtTime(float time, std::vector<vnOperationID>& operations) const {
    Guarded(__func__, [&] {
        operations.clear();
        // NaN yields an empty list; infinite times are passed on to the model.
        if (std::isnan(time))
            return;
        for (std::int32_t id : model_.OperationsAt(time))
            operations.emplace_back(id);
    });
}

vnOrigin twVornalApi::GetToolContourAtMove(const vnToolID& tool, const vnMoveID& move, float position) const {
    return Guarded(__func__, [&](const char* caller) {
        Require(model_.FindTool(tool.GetID()), caller, L"tool", tool);
        CheckFinite(position, caller, L"the position in the move");
        // The time of that position in the tool's first operation that has such a move; the frame
        // is the same for all times unless kinematic nodes move the tool.
        double time = controller_.GetTime();
        // Takes the first operation, in the map's order, that belongs to the tool and has a move
        // at this index.
        for (const auto& [id, op] : model_.State().operations) {
            if (op.tool != tool.GetID() || move.GetID() < 0 ||
                static_cast<std::size_t>(move.GetID()) >= op.moves.size())
                continue;
            double start = 0;
            double end = 0;
            model_.MoveTime(op, move.GetID(), start, end);
            // The position is clamped to 0..1 and interpolated. For example, a move from 2 to 6 at
            // position 0.25 gives time 3, and position 1.5 clamps to 6.
            time = start + (end - start) * std::clamp(static_cast<double>(position), 0.0, 1.0);
            break;
        }
        return math::ToOrigin(model_.ToolFrame(tool.GetID(), time));
    });
}

} // namespace Vornal
