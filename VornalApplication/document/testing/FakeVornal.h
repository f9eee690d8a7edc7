#pragma once

#include "twVornalInterface/testing/twStubVornal.h"

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

// A small simulation library for the document's tests and the windows above it: processes,
// operations with start times and durations, workpieces, draw settings and a time axis, nothing to
// draw, and the saves and recordings the file commands hand over, written down rather than written.
// A time change raises events through the registered handler as the real library does, and stops at
// the first one answered with false.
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
    // The events of the next time change, in order; each moves the time to its own before the
    // handler sees it. When empty, a run raises `steps` progress events with the update flag at even
    // steps up to the asked time.
    std::vector<Vornal::vnSimulationEvent> nextRunEvents;
    int steps = 4;
    // Operations (by name) that throw misc::twException "<name> failed".
    std::set<std::string> failing;

    // ---- Read by the test ----
    mutable std::vector<std::string> calls;
    std::vector<std::string> changesInsideRun;
    std::vector<float> timeChanges; // every time asked for, refused ones included
    std::vector<Vornal::vnSimulationEvent> eventsRaised;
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

    void SetEventHandler(const misc::twAutoPointer<twVNEventHandler>& eventHandler) override;
    void SetSimulationTime(float target) override;
    float GetSimulationTime() const override;
    void SetUpdateRate(float rate) override;
    void Reset() override;
    void ResetKinematics() override { Call("ResetKinematics"); }

    void GetProcessIDs(std::vector<vnProcessID>& ids) const override;
    bool ProcessExists(const vnProcessID& process) const override;
    void GetOperationIDs(std::vector<vnOperationID>& ids) const override;
    bool OperationExists(const vnOperationID& operation) const override;
    void SetOperationStartTime(const vnOperationID& operation, float start) override;
    float GetOperationStartTime(const vnOperationID& operation) const override;
    float GetOperationDuration(const vnOperationID& operation) const override;

    int GetWorkpieceCount(const vnProcessID& process) const override;
    bool IsWorkpieceInitialized(const vnProcessID& process, const vnWorkpieceID& workpiece) const override;
    void InitializeWorkpiece(const vnProcessID& process, const vnWorkpieceID& workpiece) override;
    vnWorkpieceID GetWorkpieceID(const vnProcessID& process) const override;
    vnWorkpieceSettings GetWorkpieceSettings(const vnProcessID& process,
                                             const vnWorkpieceID& workpiece) const override;
    void SetWorkpieceSettings(const vnProcessID& process, const vnWorkpieceSettings& settings) override;

    int SetCollisionModes(int rapidMoves, int nonCuttingEdge, int arbor, int holder) override;

    // What the bars read of a simulation that has no machine and no channels: nothing.
    void GetKinematicNodeIDs(std::vector<vnNodeID>& ids) const override { ids.clear(); }
    bool KinematicNodeExists(const vnNodeID&) const override { return false; }
    void GetChannelIDs(std::vector<vnChannelID>& ids) const override { ids.clear(); }
    misc::twstring GetProcessName(const vnProcessID&) const override { return {}; }
    const std::vector<vnSynchronousPosition>* GetSynchronousPositions() const override {
        return &noPositions_;
    }
    void GetMovesAtTime(float, std::vector<vnOperationID>& active) const override { active.clear(); }
    vnDrawSettings GetDrawSettings(const vnProcessID& process) const override;
    void SetDrawModeColors(const int& drawMode, const vnColorList& colors) override;

    // What a view paints at every frame and the simulation grid shows at every rebuild: nothing.
    void GetToolIDs(std::vector<vnToolID>& ids) const override { ids.clear(); }
    void GetMeshChainIDs(std::vector<vnMeshChainID>& ids) const override { ids.clear(); }
    void DrawWorkpiece(const vnProcessID&, const vnDrawSettings&) override {}
    void DrawTool(const vnToolID&, const vnDrawSettings&) override {}
    int GetMemoryUsage() const override { return 0; }
    const vnFixtureList* GetFixtures(const vnProcessID&) const override { return nullptr; }

    void SaveSimulation(const misc::twstring& path) override;
    bool IsRecording() const override;
    void StartRecording(const misc::twstring& path) override;
    void StopRecording() override;

protected:
    // Records the call and throws when the test made it fail.
    void Call(const std::string& name) const;

private:
    std::vector<vnSynchronousPosition> noPositions_;

    // A change of the simulation: refused while a time change runs.
    void Change(const std::string& name);
    const Operation& FindOperation(const vnOperationID& operation) const;
    const Workpiece& FindWorkpiece(const vnProcessID& process, const vnWorkpieceID& workpiece) const;
};
