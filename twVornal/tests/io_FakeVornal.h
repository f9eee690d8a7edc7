/*
 * An in-memory library derived from twStubVornal that keeps processes, channels, tools,
 * operations, kinematic nodes and mesh chains in ordered maps keyed by integer counters. Every
 * lookup that needs an object goes through Find, which throws a twException naming the calling
 * operation and the identifier, while the Exists and Get...Channel/Tool/Count queries answer
 * false, a default identifier or zero instead. A move gets its duration from the distance between
 * its frame's start and end, and an end time chained onto the move before it, which
 * GetOperationDuration reads back. The clock moves in steps of at most one unit, each step
 * reported to the handler, which can halt it. Reset and ResetKinematics clear separate halves of
 * the state, so a test that needs a clean model calls both.
 */
#pragma once

// A small in-memory library for the tests of the file formats: processes, channels, tools,
// operations and moves, workpieces, kinematic nodes and mesh chains, and time changes that raise a
// progress event per time unit. It keeps and hands back the very objects it is given, as the real
// library must, and throws for identifiers it does not know.

#include "twVornalInterface/testing/twStubVornal.h"

#include <cmath>
#include <map>

namespace twtest {

using namespace Vornal;

// Identifiers are plain ints from per-kind counters that only grow until a reset, so removing a
// process does not free its number and the next AddProcess gets a fresh one.
class io_FakeVornal : public ::twStubVornal {
public:
    // ---- Processes, channels, tools, operations, moves ----
    vnProcessID AddProcess() override {
        // Post-increment hands out the current counter, so the first process after a reset is 0,
        // with no name, no workpieces and no target.
        processes_[nextProcess_] = {};
        return vnProcessID(nextProcess_++);
    }
    void SetProcessName(const vnProcessID& process, const misc::twstring& name) override {
        Find(processes_, process, "SetProcessName").name = name;
    }
    misc::twstring GetProcessName(const vnProcessID& process) const override {
        return Find(processes_, process, "GetProcessName").name;
    }
    void SetSourceFileName(const misc::twstring& path) override { sourceFile_ = path; }
    void GetProcessIDs(std::vector<vnProcessID>& processes) const override { Keys(processes_, processes); }
    bool ProcessExists(const vnProcessID& process) const override {
        return processes_.count(process.GetID()) > 0;
    }
    void RemoveProcess(const vnProcessID& process) override {
        // Find is called only for its throw: erase alone would accept an unknown identifier
        // silently.
        Find(processes_, process, "RemoveProcess");
        processes_.erase(process.GetID());
    }
    vnChannelID AddChannel() override {
        channels_[nextChannel_] = L"";
        return vnChannelID(nextChannel_++);
    }
    void SetChannelName(const vnChannelID& channel, const misc::twstring& name) override {
        Find(channels_, channel, "SetChannelName") = name;
    }
    void GetChannelIDs(std::vector<vnChannelID>& channels) const override { Keys(channels_, channels); }
    misc::twstring GetChannelName(const vnChannelID& channel) const override {
        return Find(channels_, channel, "GetChannelName");
    }
    std::vector<vnToolID> AddTool(const vnToolList& tools, const vnChannelID& channel) override {
        // The channel is checked before anything is stored, so an unknown channel adds no tool.
        // Each tool in the list gets its own consecutive identifier in list order, and an empty
        // list returns an empty vector.
        Find(channels_, channel, "AddTool");
        std::vector<vnToolID> ids;
        for (const auto& tool : tools) {
            tools_[nextTool_] = {tool, channel};
            ids.emplace_back(nextTool_++);
        }
        return ids;
    }
    void GetToolIDs(std::vector<vnToolID>& tools) const override { Keys(tools_, tools); }
    bool ToolExists(const vnToolID& tool) const override { return tools_.count(tool.GetID()) > 0; }
    misc::twAutoPointer<cadcam::twTool> GetTool(const vnToolID& tool) const override {
        return Find(tools_, tool, "GetTool").tool;
    }
    vnChannelID GetToolChannel(const vnToolID& tool) const override {
        // Unlike GetTool, an unknown tool gives a default vnChannelID rather than an exception.
        return ToolExists(tool) ? tools_.at(tool.GetID()).channel : vnChannelID();
    }
    vnOperationID AddOperation(const vnToolID& tool, int) override {
        Find(tools_, tool, "AddOperation");
        operations_[nextOperation_].tool = tool;
        return vnOperationID(nextOperation_++);
    }
    void GetOperationIDs(std::vector<vnOperationID>& operations) const override {
        Keys(operations_, operations);
    }
    bool OperationExists(const vnOperationID& operation) const override {
        return operations_.count(operation.GetID()) > 0;
    }
    vnToolID GetOperationTool(const vnOperationID& operation) const override {
        return OperationExists(operation) ? operations_.at(operation.GetID()).tool : vnToolID();
    }
    void SetOperationStartTime(const vnOperationID& operation, float time) override {
        // A negative start time is clamped, so -3 is stored as 0.
        Find(operations_, operation, "SetOperationStartTime").start = std::max(time, 0.0f);
    }
    float GetOperationStartTime(const vnOperationID& operation) const override {
        return Find(operations_, operation, "GetOperationStartTime").start;
    }
    float GetOperationDuration(const vnOperationID& operation) const override {
        const auto& moves = Find(operations_, operation, "GetOperationDuration").moves;
        // Each move's endTime is cumulative, so the last one holds the whole duration; an
        // operation without moves lasts 0.
        return moves.empty() ? 0.0f : moves.back()->endTime;
    }
    vnMoveID AddMove(const vnOperationID& operation, const misc::twAutoPointer<vnMoveDef>& move) override {
        auto& moves = Find(operations_, operation, "AddMove").moves;
        // A null move or a move without a frame is not stored and yields a default vnMoveID.
        if (move.IsNull() || move->GetFrame().IsNull())
            return vnMoveID();
        const auto frame = move->GetFrame();
        const auto d = frame->endPosition - frame->startPosition;
        // Only the straight distance between start and end counts, whatever the frame's shape.
        // Example: (10,10,40) to (10,10,25) is 15 long, so it takes 15 units, or 1.5 when rapid.
        move->duration = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) * (move->rapid ? 0.1f : 1.0f);
        // The first move ends at its own duration; a second of duration 20 after one ending at 15
        // ends at 35.
        move->endTime = (moves.empty() ? 0.0f : moves.back()->endTime) + move->duration;
        moves.push_back(move);
        // A move's identifier is its index in the operation's list, 0 for the first.
        return vnMoveID(static_cast<int>(moves.size()) - 1);
    }
    misc::twAutoPointer<vnMoveDef> GetMove(const vnOperationID& operation,
                                           const vnMoveID& move) const override {
        const auto& moves = Find(operations_, operation, "GetMove").moves;
        // Out-of-range indices, negative ones included, throw with the requested number.
        if (move.GetID() < 0 || move.GetID() >= static_cast<int>(moves.size()))
            throw misc::twException(0, L"GetMove: no move " + misc::ToString(move.GetID()));
        return moves[static_cast<std::size_t>(move.GetID())];
    }
    int GetMoveCount(const vnOperationID& operation) const override {
        return OperationExists(operation) ? static_cast<int>(operations_.at(operation.GetID()).moves.size())
                                          : 0;
    }

    // ---- Time ----
    void SetEventHandler(const misc::twAutoPointer<twVNEventHandler>& handler) override {
        handler_ = handler;
    }
    void SetSimulationTime(float time) override {
        // A NaN target has to be refused here: it never compares equal to time_, so the loop below
        // would never end.
        if (std::isnan(time))
            throw misc::twException(0, L"SetSimulationTime: the time is not a number");
        // Negative targets clamp to 0, so asking for -5 walks back to 0.
        time = std::max(time, 0.0f);
        const float step = time >= time_ ? 1.0f : -1.0f;
        while (time_ != time) {
            // Example: from 0 to 2.5 the clock visits 1, 2 and then 2.5, because the last 0.5 is
            // within one unit, so three events; going back from 2.5 to 0 visits 1.5, 0.5 and 0.
            time_ = std::abs(time - time_) <= 1.0f ? time : time_ + step;
            vnSimulationEvent event;
            event.time = time_;
            event.update = true;
            // A handler answering false stops the walk where the last event left time_, so
            // GetSimulationTime then reports less than was asked; with no handler the walk always
            // completes.
            if (!handler_.IsNull() && !handler_->OnEvent(event))
                return;
        }
    }
    float GetSimulationTime() const override { return time_; }
    void SetUpdateRate(float rate) override { updateRate_ = rate; }
    // Only the process side is cleared: kinematic nodes, mesh chains, the handler and the source
    // file survive, and the clock returns to 0 without raising any event.
    void Reset() override {
        processes_.clear();
        channels_.clear();
        tools_.clear();
        operations_.clear();
        nextProcess_ = nextChannel_ = nextTool_ = nextOperation_ = 0;
        time_ = 0.0f;
    }
    void ResetKinematics() override {
        nodes_.clear();
        chains_.clear();
        nextNode_ = nextChain_ = 0;
    }

    // ---- Workpieces ----
    vnWorkpieceID AddWorkpiece(const vnProcessID& process, const vnWorkpieceSettings& settings,
                               const misc::twAutoPointer<vnGeometrieDef>& geometry) override {
        // A workpiece's identifier is its position in the process's list, so the first is 0.
        auto& workpieces = Find(processes_, process, "AddWorkpiece").workpieces;
        workpieces.push_back({settings, geometry});
        return vnWorkpieceID(static_cast<int>(workpieces.size()) - 1);
    }
    void SetTargetShape(const vnProcessID& process,
                        const misc::twAutoPointer<vnGeometrieDef>& geometry) override {
        Find(processes_, process, "SetTargetShape").target = geometry;
    }
    bool IsWorkpieceInitialized(const vnProcessID& process, const vnWorkpieceID& workpiece) const override {
        // The count is tested first: an unknown process counts 0 workpieces, so the expression is
        // false before at() could throw.
        return GetWorkpieceCount(process) > workpiece.GetID() && workpiece.GetID() >= 0 &&
               processes_.at(process.GetID())
                   .workpieces[static_cast<std::size_t>(workpiece.GetID())]
                   .initialized;
    }
    void InitializeWorkpiece(const vnProcessID& process, const vnWorkpieceID& workpiece) override {
        // Workpiece is a const helper that does the range checks; the const_cast lets this
        // non-const method reuse it on an object that is itself not const.
        const_cast<Workpiece_&>(Workpiece(process, workpiece, "InitializeWorkpiece")).initialized = true;
    }
    int GetWorkpieceCount(const vnProcessID& process) const override {
        return ProcessExists(process) ? static_cast<int>(processes_.at(process.GetID()).workpieces.size())
                                      : 0;
    }
    vnWorkpieceID GetWorkpieceID(const vnProcessID& process) const override {
        // The newest workpiece is the last one, and a process without workpieces gives -1.
        return vnWorkpieceID(GetWorkpieceCount(process) - 1);
    }
    vnWorkpieceSettings GetWorkpieceSettings(const vnProcessID& process,
                                             const vnWorkpieceID& workpiece) const override {
        return Workpiece(process, workpiece, "GetWorkpieceSettings").settings;
    }
    bool HasWorkpiece(const vnProcessID& process) const override { return GetWorkpieceCount(process) > 0; }
    misc::twAutoPointer<vnGeometrieDef> GetWorkpieceGeometry(const vnProcessID& process) const override {
        // With no workpieces the -1 identifier fails the range check in Workpiece, so this throws.
        return Workpiece(process, GetWorkpieceID(process), "GetWorkpieceGeometry").geometry;
    }
    const vnOrigin& GetWorkpieceOrigin(const vnProcessID& process, float time) const override {
        return Find(processes_, process, "GetWorkpieceOrigin").origins.GetOrigin(time);
    }
    void SetWorkpieceOrigin(const vnProcessID& process, const vnSynchronousPosition& position,
                            const vnOrigin& origin) override {
        Find(processes_, process, "SetWorkpieceOrigin").origins.AddOrigin(position, origin);
    }
    vnDrawSettings GetDrawSettings(const vnProcessID& process) const override {
        // Only the process's existence is checked; every known process gets the same
        // operation-mode settings with the workpiece shown.
        Find(processes_, process, "GetDrawSettings");
        vnDrawSettings settings;
        settings.drawMode = vnDrawSettings::ModeOperation;
        settings.showWorkpiece = true;
        return settings;
    }

    // ---- Kinematics and mesh chains ----
    void GetKinematicNodeIDs(std::vector<vnNodeID>& nodes) const override { Keys(nodes_, nodes); }
    misc::twAutoPointer<vnKinematicNode> GetKinematicNode(const vnNodeID& node) const override {
        // The stored pointer itself is returned, so a caller that edits the node through it
        // changes the node this library holds.
        return Find(nodes_, node, "GetKinematicNode");
    }
    bool KinematicNodeExists(const vnNodeID& node) const override { return nodes_.count(node.GetID()) > 0; }
    vnNodeID AddKinematicNode(const misc::twAutoPointer<vnKinematicNode>& node) override {
        // A null node is refused before a number is taken, so the counter does not advance.
        if (node.IsNull())
            throw misc::twException(0, L"AddKinematicNode: no node");
        nodes_[nextNode_] = node;
        return vnNodeID(nextNode_++);
    }
    vnMeshChainID AddMeshChain() override {
        chains_[nextChain_] = {};
        return vnMeshChainID(nextChain_++);
    }
    void GetMeshChainIDs(std::vector<vnMeshChainID>& chains) const override { Keys(chains_, chains); }
    bool MeshChainExists(const vnMeshChainID& chain) const override {
        return chains_.count(chain.GetID()) > 0;
    }
    void SetMeshChainVisible(const vnMeshChainID& chain, bool visible) override {
        Find(chains_, chain, "SetMeshChainVisible").visible = visible;
    }
    bool IsMeshChainVisible(const vnMeshChainID& chain) const override {
        return MeshChainExists(chain) && chains_.at(chain.GetID()).visible;
    }
    vnChainElementID AddChainElement(const vnMeshChainID& chain,
                                     const misc::twAutoPointer<cadcam::twTMesh<float>>& mesh) override {
        auto& found = Find(chains_, chain, "AddChainElement");
        // Element numbers come from the chain's own counter, so each chain numbers its elements
        // from 0.
        found.elements[found.next].mesh = mesh;
        return vnChainElementID(found.next++);
    }
    void GetChainElementIDs(const vnMeshChainID& chain,
                            std::vector<vnChainElementID>& elements) const override {
        elements.clear();
        if (MeshChainExists(chain))
            Keys(chains_.at(chain.GetID()).elements, elements);
    }
    misc::twAutoPointer<cadcam::twTMesh<float>>
    GetChainElementMesh(const vnMeshChainID& chain, const vnChainElementID& element) const override {
        return Element(chain, element, "GetChainElementMesh").mesh;
    }
    vnColor GetChainElementColor(const vnMeshChainID& chain, const vnChainElementID& element) const override {
        return Element(chain, element, "GetChainElementColor").color;
    }
    void SetChainElementColor(const vnMeshChainID& chain, const vnChainElementID& element,
                              const vnColor& color) override {
        Element(chain, element, "SetChainElementColor").color = color;
    }
    void SetChainElementWire(const vnMeshChainID& chain, const vnChainElementID& element,
                             bool wire) override {
        Element(chain, element, "SetChainElementWire").wire = wire;
    }
    bool IsChainElementWire(const vnMeshChainID& chain, const vnChainElementID& element) const override {
        return Element(chain, element, "IsChainElementWire").wire;
    }
    void EnableChainElementCollisionCheck(const vnMeshChainID& chain, const vnChainElementID& element,
                                          const std::vector<float>& distances) override {
        auto& found = Element(chain, element, "EnableChainElementCollisionCheck");
        found.checked = true;
        // Safety distances are stored only from the first call that finds them empty; later calls
        // mark the element checked again but keep those distances.
        if (found.safety.empty())
            found.safety = distances;
    }
    bool IsChainElementCollisionChecked(const vnMeshChainID& chain,
                                        const vnChainElementID& element) const override {
        // Existence is tested first, so the throwing Element lookup, with its empty operation
        // name, is reached only for known elements.
        return ChainElementExists(chain, element) && Element(chain, element, "").checked;
    }
    bool ChainElementExists(const vnMeshChainID& chain, const vnChainElementID& element) const override {
        return MeshChainExists(chain) && chains_.at(chain.GetID()).elements.count(element.GetID()) > 0;
    }
    vnOrigin GetMeshChainOrigin(const vnMeshChainID& chain, float time) const override {
        return Find(chains_, chain, "GetMeshChainOrigin").origins.GetOrigin(time);
    }
    void SetMeshChainOrigin(const vnMeshChainID& chain, const vnSynchronousPosition& position,
                            const vnOrigin& origin) override {
        Find(chains_, chain, "SetMeshChainOrigin").origins.AddOrigin(position, origin);
    }
    void AddMeshChainToCollisionScene(const vnMeshChainID& chain) override {
        Find(chains_, chain, "AddMeshChainToCollisionScene").inScene = true;
    }
    bool IsMeshChainInCollisionScene(const vnMeshChainID& chain) const override {
        return MeshChainExists(chain) && chains_.at(chain.GetID()).inScene;
    }

    // The path last passed to SetSourceFileName, for tests to compare with what a reader sets.
    const misc::twstring& SourceFile() const { return sourceFile_; }

private:
    struct Workpiece_ {
        vnWorkpieceSettings settings;
        misc::twAutoPointer<vnGeometrieDef> geometry;
        // Set only by InitializeWorkpiece; AddWorkpiece stores it false.
        bool initialized = false;
    };
    struct Process {
        misc::twstring name;
        std::vector<Workpiece_> workpieces;
        vnOriginListWrapper origins;
        misc::twAutoPointer<vnGeometrieDef> target;
    };
    struct Tool {
        misc::twAutoPointer<cadcam::twTool> tool;
        vnChannelID channel;
    };
    struct Operation {
        vnToolID tool;
        float start = 0.0f;
        std::vector<misc::twAutoPointer<vnMoveDef>> moves;
    };
    struct ChainElement {
        misc::twAutoPointer<cadcam::twTMesh<float>> mesh;
        vnColor color{0.7f, 0.7f, 0.7f, 1.0f};
        bool wire = false;
        bool checked = false;
        std::vector<float> safety;
    };
    struct Chain {
        bool visible = true;
        bool inScene = false;
        vnOriginListWrapper origins;
        std::map<int, ChainElement> elements;
        int next = 0;
    };

    // The parenthesised decltype makes the return type a reference to the mapped value, const when
    // the map is const, so setters write through it and const getters read through it.
    template <class Map>
    static auto Find(Map& map, const vnID& id, const char* operation) -> decltype((map.begin()->second)) {
        const auto found = map.find(id.GetID());
        if (found == map.end())
            throw misc::twException(0, misc::FromUtf8(operation) + L": unknown identifier " +
                                           misc::ToString(id.GetID()));
        return found->second;
    }
    template <class Map, class Id>
    static void Keys(const Map& map, std::vector<Id>& ids) {
        ids.clear();
        for (const auto& entry : map)
            ids.emplace_back(entry.first);
    }
    const Workpiece_& Workpiece(const vnProcessID& process, const vnWorkpieceID& workpiece,
                                const char* operation) const {
        const auto& workpieces = Find(processes_, process, operation).workpieces;
        if (workpiece.GetID() < 0 || workpiece.GetID() >= static_cast<int>(workpieces.size()))
            throw misc::twException(0, misc::FromUtf8(operation) + L": no such workpiece");
        return workpieces[static_cast<std::size_t>(workpiece.GetID())];
    }
    ChainElement& Element(const vnMeshChainID& chain, const vnChainElementID& element,
                          const char* operation) {
        // Both lookups use the same operation name, so an unknown chain and an unknown element
        // give the same kind of message.
        return Find(Find(chains_, chain, operation).elements, element, operation);
    }
    const ChainElement& Element(const vnMeshChainID& chain, const vnChainElementID& element,
                                const char* operation) const {
        return Find(Find(chains_, chain, operation).elements, element, operation);
    }

    std::map<int, Process> processes_;
    std::map<int, misc::twstring> channels_;
    std::map<int, Tool> tools_;
    std::map<int, Operation> operations_;
    std::map<int, misc::twAutoPointer<vnKinematicNode>> nodes_;
    std::map<int, Chain> chains_;
    // Per-kind counters for the next identifier; Reset zeroes the first four and ResetKinematics
    // the last two.
    int nextProcess_ = 0, nextChannel_ = 0, nextTool_ = 0, nextOperation_ = 0, nextNode_ = 0, nextChain_ = 0;
    misc::twstring sourceFile_;
    misc::twAutoPointer<twVNEventHandler> handler_;
    // The current simulation time, changed only by SetSimulationTime and Reset.
    float time_ = 0.0f;
    float updateRate_ = 100.0f;
};

} // namespace twtest
