/*
 * Adds the building and file calls the document makes on top of the fake's queries. Each Add call
 * appends to a list the test can read and answers with the new entry's position as its identifier,
 * except processes, which take nextProcess. AddMove lengthens its operation by one time unit per
 * accepted move, so an operation's duration equals its move count. LoadSimulation clears
 * everything and installs savedProcesses with one initialized workpiece each, while
 * LoadMachineDefinition adds machineProcesses to what is already held. Queries that would need
 * real geometry or timing answer fixed values and log what was asked.
 */
#pragma once

#include "document/testing/FakeVornal.h"

#include "twVornalInterface/vnGeometrieDef.h"
#include "twVornalInterface/vnMoveDef.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

// The fake library with what an NC import, the file commands and the utilities need: processes,
// channels, tools and operations numbered from 0 after every reset, the moves handed over (each
// taking 1 time unit), and the files the commands ask for, recorded rather than written.
class ImportFakeVornal : public FakeVornal {
public:
    // One entry per tool handed to AddTool; its index in tools is its identifier, and
    // SetToolProcesses and SetToolOrigin fill in processes and origin later.
    struct Tool {
        misc::twAutoPointer<cadcam::twTool> tool;
        int channel = -1;
        std::vector<int> processes;
        std::optional<Vornal::vnOrigin> origin;
    };
    // The arguments of one ExportWorkpieceMesh call, kept in call order in exports.
    struct ExportCall {
        int process = -1;
        float error = 0.0f;
        misc::twstring path;
        int format = 0;
    };

    // ---- Set up by the test ----
    // AddTool answers with no identifier; AddMove rejects every move.
    bool noToolIDs = false;
    // Also makes GetMoveRefusal answer a non-empty text, so a caller that asks why AddMove failed
    // gets a reason.
    bool rejectMoves = false;
    // What LoadSimulation and LoadMachineDefinition add to the library.
    std::vector<int> savedProcesses;
    // LoadMachineDefinition does not clear first, so these join the processes already held.
    std::vector<int> machineProcesses;
    // The identifier the next AddProcess gives.
    int nextProcess = 0;

    // ---- Read by the test ----
    std::vector<misc::twstring> sourceFiles;
    // Keyed by process: a second AddWorkpiece for the same process replaces the geometry kept here
    // while that process's workpiece list grows.
    std::map<int, misc::twAutoPointer<vnGeometrieDef>> workpieceGeometry;
    std::map<int, misc::twAutoPointer<vnGeometrieDef>> targetShapes;
    std::vector<Tool> tools;
    std::vector<std::string> positionings;            // "process operation move" of SetProcessToMove
    // Mutable so the const GetMoveTime can log into it.
    mutable std::vector<std::string> moveTimeQueries; // "operation move" of GetMoveTime
    std::vector<misc::twstring> loaded, machineDefinitions;
    std::vector<ExportCall> exports;

    // Every move of every operation in the order added.
    std::vector<misc::twAutoPointer<vnMoveDef>> AllMoves() const;

    // Successive calls give 0, 1, 2 after a reset; AddLibraryProcess then raises nextProcess to
    // one past the identifier given.
    vnProcessID AddProcess() override {
        Call("AddProcess");
        const int id = nextProcess;
        AddLibraryProcess(id);
        return vnProcessID(id);
    }
    void SetProcessName(const vnProcessID& process, const misc::twstring& name) override {
        Call("SetProcessName");
        processNames[process.GetID()] = name;
    }
    void SetSourceFileName(const misc::twstring& path) override {
        Call("SetSourceFileName");
        sourceFiles.push_back(path);
    }
    vnChannelID AddChannel() override {
        Call("AddChannel");
        // A new channel has an empty name until SetChannelName; its identifier is its index, the
        // same numbering GetChannelIDs uses.
        channelNames.emplace_back();
        return vnChannelID(static_cast<int>(channelNames.size()) - 1);
    }
    void SetChannelName(const vnChannelID& channel, const misc::twstring& name) override {
        Call("SetChannelName");
        // at() throws std::out_of_range for a channel that was never added.
        channelNames.at(static_cast<std::size_t>(channel.GetID())) = name;
    }
    // With three tools already held, a list of two gets 3 and 4. noToolIDs empties only the
    // answer: the tools are still recorded in tools.
    std::vector<vnToolID> AddTool(const vnToolList& list, const vnChannelID& channel) override {
        Call("AddTool");
        std::vector<vnToolID> ids;
        for (const auto& tool : list) {
            tools.push_back({tool, channel.GetID(), {}, std::nullopt});
            ids.emplace_back(static_cast<int>(tools.size()) - 1);
        }
        if (noToolIDs)
            ids.clear();
        return ids;
    }
    void SetToolProcesses(const vnToolID& tool, const std::vector<vnProcessID>& processList) override {
        Call("SetToolProcesses");
        tools.at(static_cast<std::size_t>(tool.GetID())).processes.clear();
        for (const vnProcessID& process : processList)
            tools.at(static_cast<std::size_t>(tool.GetID())).processes.push_back(process.GetID());
    }
    vnOperationID AddOperation(const vnToolID& tool, int) override {
        Call("AddOperation");
        // The identifier is the count of operations before the push; the unnamed int argument is
        // ignored.
        const int id = static_cast<int>(operations.size());
        operations.push_back({id, 0.0f, 0.0f});
        operationTools[id] = tool.GetID();
        // Creates the empty move list that AddMove reaches through at(), which would throw for an
        // operation without one.
        moves[id];
        return vnOperationID(id);
    }
    misc::twstring GetMoveRefusal() const override {
        Call("GetMoveRefusal");
        return rejectMoves ? misc::twstring(L"the fake rejects every move") : misc::twstring();
    }
    // A rejected move returns a default vnMoveID and changes nothing. Otherwise its identifier is
    // its index within the operation, and each accepted move adds 1 to the duration: three moves
    // get 0, 1, 2 and a duration of 3.
    vnMoveID AddMove(const vnOperationID& operation, const misc::twAutoPointer<vnMoveDef>& move) override {
        Call("AddMove");
        if (rejectMoves)
            return vnMoveID();
        auto& list = moves.at(operation.GetID());
        list.push_back(move);
        for (Operation& o : operations)
            if (o.id == operation.GetID())
                o.duration += 1.0f;
        return vnMoveID(static_cast<int>(list.size()) - 1);
    }
    void GetMoveTime(const vnOperationID& operation, const vnMoveID& move, float& start,
                     float& time) const override {
        Call("GetMoveTime");
        moveTimeQueries.push_back(std::to_string(operation.GetID()) + " " + std::to_string(move.GetID()));
        // Every move answers a start and a time of zero; only the query is recorded.
        start = time = 0.0f;
    }
    void SetProcessToMove(const vnProcessID& process, const vnOperationID& operation,
                          const vnMoveID& move) override {
        Call("SetProcessToMove");
        // For process 0, operation 2 and move 5 the line reads "0 2 5".
        positionings.push_back(std::to_string(process.GetID()) + " " + std::to_string(operation.GetID()) +
                               " " + std::to_string(move.GetID()));
    }

    vnWorkpieceID AddWorkpiece(const vnProcessID& process, const vnWorkpieceSettings& settings,
                               const misc::twAutoPointer<vnGeometrieDef>& geometry) override {
        Call("AddWorkpiece");
        workpieceGeometry[process.GetID()] = geometry;
        auto& list = workpieces[process.GetID()];
        // Every new workpiece starts uninitialized; its identifier is its index in that process's
        // list.
        list.push_back({false, settings});
        return vnWorkpieceID(static_cast<int>(list.size()) - 1);
    }
    void SetTargetShape(const vnProcessID& process,
                        const misc::twAutoPointer<vnGeometrieDef>& geometry) override {
        Call("SetTargetShape");
        targetShapes[process.GetID()] = geometry;
    }
    // The workpiece sits at (time, 0, 0), turned a quarter about z.
    const vnOrigin& GetWorkpieceOrigin(const vnProcessID&, float time) const override {
        Call("GetWorkpieceOrigin");
        // The answer is a reference to one member, overwritten on each call, so a reference kept
        // from an earlier call shows the latest origin; time 2.5 puts the workpiece at (2.5, 0,
        // 0).
        origin_ =
            vnOrigin(cadcam::twTPoint3d<float>(time, 0.0f, 0.0f), 90.0f, cadcam::twTPoint3d<float>(0, 0, 1));
        return origin_;
    }
    void SetToolOrigin(const vnToolID& tool, const vnOrigin& origin) override {
        Call("SetToolOrigin");
        tools.at(static_cast<std::size_t>(tool.GetID())).origin = origin;
    }

    void LoadSimulation(const misc::twstring& path) override {
        // Recorded before Call so the path is listed even when the test made the load fail.
        loaded.push_back(path);
        Call("LoadSimulation");
        Clear();
        for (int id : savedProcesses) {
            AddLibraryProcess(id);
            // Each saved process gets a single workpiece, already initialized, with default
            // settings.
            workpieces[id] = {{true, {}}};
        }
    }
    misc::twAutoPointer<cadcam::twTMesh<float>> ExportWorkpieceMesh(const vnProcessID& process, float error,
                                                                    const misc::twstring& path,
                                                                    int format) override {
        Call("ExportWorkpieceMesh");
        // Nothing is written to path; the arguments are recorded and a newly allocated mesh is
        // handed back.
        exports.push_back({process.GetID(), error, path, format});
        return misc::twAutoPointer<cadcam::twTMesh<float>>(new cadcam::twTMesh<float>(1));
    }
    void LoadMachineDefinition(const misc::twstring& path) override {
        Call("LoadMachineDefinition");
        machineDefinitions.push_back(path);
        // Nothing is cleared first, so these identifiers add to the processes already held and
        // raise nextProcess past them.
        for (int id : machineProcesses)
            AddLibraryProcess(id);
    }

protected:
    void Clear() override;

private:
    void AddLibraryProcess(int id);

    mutable vnOrigin origin_;
};
