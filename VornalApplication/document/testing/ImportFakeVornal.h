#pragma once

#include "document/testing/FakeVornal.h"

#include "twVornalInterface/vnGeometrieDef.h"
#include "twVornalInterface/vnMoveDef.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

// The fake library with what an NC import, the file commands and the utilities need: processes,
// channels, tools and operations numbered from 0 after every reset, the moves handed over (each
// taking 1 time unit), and the files the commands ask for, recorded rather than written.
class ImportFakeVornal : public FakeVornal {
public:
    struct Tool {
        misc::twAutoPointer<cadcam::twTool> tool;
        int channel = -1;
        std::vector<int> processes;
        std::optional<Vornal::vnOrigin> origin;
    };
    struct ExportCall {
        int process = -1;
        float error = 0.0f;
        misc::twstring path;
        int format = 0;
    };

    // ---- Set up by the test ----
    // AddTool answers with no identifier; AddMove rejects every move; GetMove loses the moves.
    bool noToolIDs = false;
    bool rejectMoves = false;
    bool loseMoves = false;
    // What LoadSimulation and LoadMachineDefinition add to the library.
    std::vector<int> savedProcesses;
    std::vector<int> machineProcesses;
    // The identifier the next AddProcess gives.
    int nextProcess = 0;

    // ---- Read by the test ----
    std::map<int, misc::twstring> processNames;
    std::vector<misc::twstring> sourceFiles;
    std::map<int, misc::twAutoPointer<vnGeometrieDef>> workpieceGeometry;
    std::map<int, misc::twAutoPointer<vnGeometrieDef>> targetShapes;
    std::vector<misc::twstring> channelNames;
    std::vector<Tool> tools;
    std::map<int, int> operationTool;
    std::map<int, std::vector<misc::twAutoPointer<vnMoveDef>>> moves;
    std::vector<std::string> positionings;            // "process operation move" of SetProcessToMove
    mutable std::vector<std::string> moveTimeQueries; // "operation move" of GetMoveTime
    std::vector<misc::twstring> loaded, machineDefinitions;
    std::vector<ExportCall> exports;

    // Every move of every operation in the order added.
    std::vector<misc::twAutoPointer<vnMoveDef>> AllMoves() const;

    void Reset() override;

    vnProcessID AddProcess() override;
    void SetProcessName(const vnProcessID& process, const misc::twstring& name) override;
    misc::twstring GetProcessName(const vnProcessID& process) const override;
    void SetSourceFileName(const misc::twstring& path) override;
    void RemoveProcess(const vnProcessID& process) override;
    vnChannelID AddChannel() override;
    void SetChannelName(const vnChannelID& channel, const misc::twstring& name) override;
    std::vector<vnToolID> AddTool(const vnToolList& list, const vnChannelID& channel) override;
    void SetToolProcesses(const vnToolID& tool, const std::vector<vnProcessID>& processList) override;
    vnOperationID AddOperation(const vnToolID& tool, int kind) override;
    vnToolID GetOperationTool(const vnOperationID& operation) const override;
    vnMoveID AddMove(const vnOperationID& operation, const misc::twAutoPointer<vnMoveDef>& move) override;
    misc::twAutoPointer<vnMoveDef> GetMove(const vnOperationID& operation,
                                           const vnMoveID& move) const override;
    int GetMoveCount(const vnOperationID& operation) const override;
    void GetMoveTime(const vnOperationID& operation, const vnMoveID& move, float& start,
                     float& time) const override;
    void SetProcessToMove(const vnProcessID& process, const vnOperationID& operation,
                          const vnMoveID& move) override;

    vnWorkpieceID AddWorkpiece(const vnProcessID& process, const vnWorkpieceSettings& settings,
                               const misc::twAutoPointer<vnGeometrieDef>& geometry) override;
    void SetTargetShape(const vnProcessID& process,
                        const misc::twAutoPointer<vnGeometrieDef>& geometry) override;
    // The workpiece sits at (time, 0, 0), turned a quarter about z.
    const vnOrigin& GetWorkpieceOrigin(const vnProcessID& process, float time) const override;
    void SetToolOrigin(const vnToolID& tool, const vnOrigin& origin) override;

    void LoadSimulation(const misc::twstring& path) override;
    misc::twAutoPointer<cadcam::twTMesh<float>> ExportWorkpieceMesh(const vnProcessID& process, float error,
                                                                    const misc::twstring& path,
                                                                    int format) override;
    void LoadMachineDefinition(const misc::twstring& path) override;

private:
    // Forgets everything the library holds, without counting as a call.
    void Clear();
    void AddLibraryProcess(int id);

    mutable vnOrigin origin_;
};
