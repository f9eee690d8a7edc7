#pragma once

#include "twVornalInterface/testing/twStubVornal.h"
#include "twVornalInterface/vnMoveDef.h"

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

// A small simulation library for the document's tests and the windows above it: processes,
// channels, operations with start times, durations, tools and moves, workpieces, draw settings and
// a time axis, nothing to draw, and the saves and recordings the file commands hand over, written
// down rather than written. A time change raises events through the registered handler as the real
// library does, and stops at the first one answered with false.
//
// It enforces the library's rule for calls made while its time call runs: a change of the
// simulation's objects or time is recorded in changesInsideRun and refused with an exception.
class FakeVornal : public twStubVornal {
public:
    struct Operation {
        int id = 0;
        float start = 0.0f;
        float duration = 0.0f;
    };
    struct Workpiece {
        bool initialized = false;
        Vornal::vnWorkpieceSettings settings;
    };

    // ---- Set up by the test ----
    std::vector<int> processes;
    std::vector<Operation> operations;
    std::map<int, std::vector<Workpiece>> workpieces; // by process
    std::map<int, Vornal::vnDrawSettings> drawSettings;
    std::map<int, misc::twstring> processNames;
    std::vector<misc::twstring> channelNames; // channel i is named channelNames[i]
    std::map<int, int> operationTools;        // operation -> tool
    std::map<int, std::vector<misc::twAutoPointer<Vornal::vnMoveDef>>> moves; // by operation
    int memory = 0;         // what GetMemoryUsage answers, in bytes
    bool loseMoves = false; // GetMove answers no move
    // The events of the next time change, in order; each moves the time to its own before the
    // handler sees it. When empty, a run raises `steps` progress events with the update flag at even
    // steps up to the asked time.
    std::vector<Vornal::vnSimulationEvent> nextRunEvents;
    int steps = 4;
    // Operations (by name) that throw misc::twException "<name> failed".
    std::set<std::string> failing;
    // What GetPlacementRefusal and GetPlacementRefusalSince answer.
    misc::twstring placementRefusal;

    // ---- Read by the test ----
    mutable std::vector<std::string> calls;
    std::vector<std::string> changesInsideRun;
    std::vector<float> timeChanges; // every time asked for, refused ones included
    std::vector<Vornal::vnSimulationEvent> eventsRaised;
    // The node and the copy of its fields before the write that GetPlacementRefusalSince was last
    // asked with.
    std::optional<std::pair<int, misc::twAutoPointer<Vornal::vnKinematicNode>>> askedSince;
    float time = 0.0f;
    float updateRate = 100.0f;
    std::vector<int> collisionModes;
    std::map<int, Vornal::vnColorList> drawModeColors;
    std::vector<std::pair<int, Vornal::vnWorkpieceSettings>> workpieceSettingsSet;
    std::vector<misc::twstring> saved, recordings;
    bool recording = false;
    misc::twAutoPointer<Vornal::twVNEventHandler> handler;
    bool running = false;
    // Called inside every event, before the handler, with the event about to be raised.
    std::function<void(const Vornal::vnSimulationEvent&)> beforeEvent;

    ~FakeVornal() override;

    bool Called(const std::string& name) const;
    std::size_t CallCount(const std::string& name) const;

    void SetEventHandler(const misc::twAutoPointer<twVNEventHandler>& eventHandler) override {
        Call("SetEventHandler");
        handler = eventHandler;
    }
    void SetSimulationTime(float target) override {
        timeChanges.push_back(target);
        Change("SetSimulationTime");
        std::vector<Vornal::vnSimulationEvent> events = std::move(nextRunEvents);
        nextRunEvents.clear();
        if (events.empty()) {
            const float from = time;
            for (int k = 1; k <= steps; ++k) {
                Vornal::vnSimulationEvent event;
                event.kind = Vornal::vnSimulationEvent::Progress;
                event.time = k == steps ? target : from + (target - from) * static_cast<float>(k) / steps;
                event.update = true;
                events.push_back(event);
            }
        }
        // The call has ended however it ends, a handler that throws included: the close after the
        // report resets the library.
        struct Running {
            bool& flag;
            explicit Running(bool& value) : flag(value) { flag = true; }
            ~Running() { flag = false; }
            Running(const Running&) = delete;
            Running& operator=(const Running&) = delete;
        } run(running);
        for (const Vornal::vnSimulationEvent& event : events) {
            time = event.time;
            if (beforeEvent)
                beforeEvent(event);
            eventsRaised.push_back(event);
            if (handler && !handler->OnEvent(event))
                return;
        }
        time = target;
    }
    float GetSimulationTime() const override {
        Call("GetSimulationTime");
        return time;
    }
    void SetUpdateRate(float rate) override {
        Call("SetUpdateRate");
        updateRate = rate;
    }
    void Reset() override {
        Change("Reset");
        Clear();
    }
    void ResetKinematics() override { Call("ResetKinematics"); }

    void GetProcessIDs(std::vector<vnProcessID>& ids) const override {
        Call("GetProcessIDs");
        ids.clear();
        for (int id : processes)
            ids.emplace_back(id);
    }
    bool ProcessExists(const vnProcessID& process) const override {
        Call("ProcessExists");
        return std::find(processes.begin(), processes.end(), process.GetID()) != processes.end();
    }
    void GetOperationIDs(std::vector<vnOperationID>& ids) const override {
        Call("GetOperationIDs");
        ids.clear();
        for (const Operation& operation : operations)
            ids.emplace_back(operation.id);
    }
    bool OperationExists(const vnOperationID& operation) const override {
        Call("OperationExists");
        return std::any_of(operations.begin(), operations.end(),
                           [&](const Operation& o) { return o.id == operation.GetID(); });
    }
    void SetOperationStartTime(const vnOperationID& operation, float start) override {
        Change("SetOperationStartTime");
        const_cast<Operation&>(FindOperation(operation)).start = start;
    }
    float GetOperationStartTime(const vnOperationID& operation) const override {
        Call("GetOperationStartTime");
        return FindOperation(operation).start;
    }
    float GetOperationDuration(const vnOperationID& operation) const override {
        Call("GetOperationDuration");
        return FindOperation(operation).duration;
    }

    int GetWorkpieceCount(const vnProcessID& process) const override {
        Call("GetWorkpieceCount");
        const auto entry = workpieces.find(process.GetID());
        return entry == workpieces.end() ? 0 : static_cast<int>(entry->second.size());
    }
    bool IsWorkpieceInitialized(const vnProcessID& process, const vnWorkpieceID& workpiece) const override {
        Call("IsWorkpieceInitialized");
        return FindWorkpiece(process, workpiece).initialized;
    }
    void InitializeWorkpiece(const vnProcessID& process, const vnWorkpieceID& workpiece) override {
        Change("InitializeWorkpiece");
        const_cast<Workpiece&>(FindWorkpiece(process, workpiece)).initialized = true;
    }
    vnWorkpieceID GetWorkpieceID(const vnProcessID& process) const override {
        Call("GetWorkpieceID");
        const auto entry = workpieces.find(process.GetID());
        if (entry == workpieces.end() || entry->second.empty())
            return vnWorkpieceID();
        return vnWorkpieceID(static_cast<int>(entry->second.size()) - 1);
    }
    vnWorkpieceSettings GetWorkpieceSettings(const vnProcessID& process,
                                             const vnWorkpieceID& workpiece) const override {
        Call("GetWorkpieceSettings");
        return FindWorkpiece(process, workpiece).settings;
    }
    void SetWorkpieceSettings(const vnProcessID& process, const vnWorkpieceSettings& settings) override {
        Change("SetWorkpieceSettings");
        workpieceSettingsSet.emplace_back(process.GetID(), settings);
    }

    int SetCollisionModes(int rapidMoves, int nonCuttingEdge, int arbor, int holder) override {
        Call("SetCollisionModes");
        collisionModes = {rapidMoves, nonCuttingEdge, arbor, holder};
        return 0;
    }

    misc::twstring GetProcessName(const vnProcessID& process) const override {
        Call("GetProcessName");
        const auto name = processNames.find(process.GetID());
        return name == processNames.end() ? misc::twstring() : name->second;
    }
    void RemoveProcess(const vnProcessID& process) override {
        Call("RemoveProcess");
        Forget(process);
    }
    // The numbers given back are the real library's affair.
    void TakeBackProcess(const vnProcessID& process) override {
        Call("TakeBackProcess");
        Forget(process);
    }
    // A query, answered while a time change runs as well.
    misc::twstring GetPlacementRefusal() const override {
        Call("GetPlacementRefusal");
        return placementRefusal;
    }
    misc::twstring GetPlacementRefusalSince(const vnNodeID& node,
                                            const misc::twAutoPointer<vnKinematicNode>& before) override {
        Call("GetPlacementRefusalSince");
        askedSince.emplace(node.GetID(), before);
        return placementRefusal;
    }
    void GetChannelIDs(std::vector<vnChannelID>& channels) const override {
        Call("GetChannelIDs");
        channels.clear();
        for (std::size_t i = 0; i < channelNames.size(); ++i)
            channels.emplace_back(static_cast<int>(i));
    }
    misc::twstring GetChannelName(const vnChannelID& channel) const override {
        Call("GetChannelName");
        return channelNames.at(static_cast<std::size_t>(channel.GetID()));
    }
    vnToolID GetOperationTool(const vnOperationID& operation) const override {
        Call("GetOperationTool");
        const auto found = operationTools.find(operation.GetID());
        return vnToolID(found == operationTools.end() ? -1 : found->second);
    }
    int GetMoveCount(const vnOperationID& operation) const override {
        Call("GetMoveCount");
        const auto found = moves.find(operation.GetID());
        return found == moves.end() ? 0 : static_cast<int>(found->second.size());
    }
    misc::twAutoPointer<vnMoveDef> GetMove(const vnOperationID& operation,
                                           const vnMoveID& move) const override {
        Call("GetMove");
        if (loseMoves)
            return {};
        return moves.at(operation.GetID()).at(static_cast<std::size_t>(move.GetID()));
    }

    // What the bars read of a simulation that has no machine: nothing.
    void GetKinematicNodeIDs(std::vector<vnNodeID>& ids) const override { ids.clear(); }
    bool KinematicNodeExists(const vnNodeID&) const override { return false; }
    const std::vector<vnSynchronousPosition>* GetSynchronousPositions() const override {
        return &noPositions_;
    }
    void GetMovesAtTime(float, std::vector<vnOperationID>& active) const override { active.clear(); }
    vnDrawSettings GetDrawSettings(const vnProcessID& process) const override {
        Call("GetDrawSettings");
        return Find(drawSettings, process.GetID(), "no draw settings for process");
    }
    void SetDrawModeColors(const int& drawMode, const vnColorList& colors) override {
        Call("SetDrawModeColors");
        drawModeColors[drawMode] = colors;
    }

    // What a view paints at every frame and the simulation grid shows at every rebuild: nothing.
    void GetToolIDs(std::vector<vnToolID>& ids) const override { ids.clear(); }
    void GetMeshChainIDs(std::vector<vnMeshChainID>& ids) const override { ids.clear(); }
    void DrawWorkpiece(const vnProcessID&, const vnDrawSettings&) override {}
    void DrawTool(const vnToolID&, const vnDrawSettings&) override {}
    int GetMemoryUsage() const override { return memory; }
    const vnFixtureList* GetFixtures(const vnProcessID&) const override { return nullptr; }

    void SaveSimulation(const misc::twstring& path) override {
        Call("SaveSimulation");
        saved.push_back(path);
    }
    bool IsRecording() const override {
        Call("IsRecording");
        return recording;
    }
    void StartRecording(const misc::twstring& path) override {
        Call("StartRecording");
        recordings.push_back(path);
        recording = true;
    }
    void StopRecording() override {
        Call("StopRecording");
        recording = false;
    }

protected:
    // Forgets everything the library holds, without counting as a call.
    virtual void Clear();
    static misc::twException Failure(const std::string& what);
    // The entry for the identifier; throws "<missing> <identifier>" when there is none.
    template <class Map>
    static const typename Map::mapped_type& Find(const Map& map, int id, const std::string& missing) {
        const auto entry = map.find(id);
        if (entry == map.end())
            throw Failure(missing + " " + std::to_string(id));
        return entry->second;
    }
    // Records the call and throws when the test made it fail.
    void Call(const std::string& name) const;

private:
    std::vector<vnSynchronousPosition> noPositions_;

    // A change of the simulation: refused while a time change runs.
    void Change(const std::string& name);
    void Forget(const vnProcessID& process) {
        processes.erase(std::remove(processes.begin(), processes.end(), process.GetID()), processes.end());
    }
    const Operation& FindOperation(const vnOperationID& operation) const;
    const Workpiece& FindWorkpiece(const vnProcessID& process, const vnWorkpieceID& workpiece) const;
};
