#include "document/testing/ImportFakeVornal.h"

#include <algorithm>

std::vector<misc::twAutoPointer<Vornal::vnMoveDef>> ImportFakeVornal::AllMoves() const {
    std::vector<misc::twAutoPointer<vnMoveDef>> all;
    for (const auto& [operation, list] : moves)
        all.insert(all.end(), list.begin(), list.end());
    return all;
}

void ImportFakeVornal::Reset() {
    FakeVornal::Reset();
    Clear();
}

void ImportFakeVornal::Clear() {
    processes.clear();
    operations.clear();
    workpieces.clear();
    time = 0.0f;
    nextProcess = 0;
    processNames.clear();
    workpieceGeometry.clear();
    targetShapes.clear();
    channelNames.clear();
    tools.clear();
    operationTool.clear();
    moves.clear();
}

void ImportFakeVornal::AddLibraryProcess(int id) {
    processes.push_back(id);
    drawSettings[id] = Vornal::vnDrawSettings();
    nextProcess = std::max(nextProcess, id + 1);
}

Vornal::vnProcessID ImportFakeVornal::AddProcess() {
    Call("AddProcess");
    const int id = nextProcess;
    AddLibraryProcess(id);
    return vnProcessID(id);
}

void ImportFakeVornal::SetProcessName(const vnProcessID& process, const misc::twstring& name) {
    Call("SetProcessName");
    processNames[process.GetID()] = name;
}

misc::twstring ImportFakeVornal::GetProcessName(const vnProcessID& process) const {
    Call("GetProcessName");
    const auto name = processNames.find(process.GetID());
    return name == processNames.end() ? misc::twstring() : name->second;
}

void ImportFakeVornal::SetSourceFileName(const misc::twstring& path) {
    Call("SetSourceFileName");
    sourceFiles.push_back(path);
}

void ImportFakeVornal::RemoveProcess(const vnProcessID& process) {
    Call("RemoveProcess");
    processes.erase(std::remove(processes.begin(), processes.end(), process.GetID()), processes.end());
}

Vornal::vnChannelID ImportFakeVornal::AddChannel() {
    Call("AddChannel");
    channelNames.emplace_back();
    return vnChannelID(static_cast<int>(channelNames.size()) - 1);
}

void ImportFakeVornal::SetChannelName(const vnChannelID& channel, const misc::twstring& name) {
    Call("SetChannelName");
    channelNames.at(static_cast<std::size_t>(channel.GetID())) = name;
}

std::vector<Vornal::vnToolID> ImportFakeVornal::AddTool(const vnToolList& list, const vnChannelID& channel) {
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

void ImportFakeVornal::SetToolProcesses(const vnToolID& tool, const std::vector<vnProcessID>& processList) {
    Call("SetToolProcesses");
    tools.at(static_cast<std::size_t>(tool.GetID())).processes.clear();
    for (const vnProcessID& process : processList)
        tools.at(static_cast<std::size_t>(tool.GetID())).processes.push_back(process.GetID());
}

Vornal::vnOperationID ImportFakeVornal::AddOperation(const vnToolID& tool, int) {
    Call("AddOperation");
    const int id = static_cast<int>(operations.size());
    operations.push_back({id, 0.0f, 0.0f});
    operationTool[id] = tool.GetID();
    moves[id];
    return vnOperationID(id);
}

Vornal::vnToolID ImportFakeVornal::GetOperationTool(const vnOperationID& operation) const {
    Call("GetOperationTool");
    const auto tool = operationTool.find(operation.GetID());
    return tool == operationTool.end() ? vnToolID() : vnToolID(tool->second);
}

Vornal::vnMoveID ImportFakeVornal::AddMove(const vnOperationID& operation,
                                           const misc::twAutoPointer<vnMoveDef>& move) {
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

misc::twAutoPointer<Vornal::vnMoveDef> ImportFakeVornal::GetMove(const vnOperationID& operation,
                                                                 const vnMoveID& move) const {
    Call("GetMove");
    if (loseMoves)
        return {};
    return moves.at(operation.GetID()).at(static_cast<std::size_t>(move.GetID()));
}

int ImportFakeVornal::GetMoveCount(const vnOperationID& operation) const {
    Call("GetMoveCount");
    const auto list = moves.find(operation.GetID());
    return list == moves.end() ? 0 : static_cast<int>(list->second.size());
}

void ImportFakeVornal::GetMoveTime(const vnOperationID& operation, const vnMoveID& move, float& start,
                                   float& time) const {
    Call("GetMoveTime");
    moveTimeQueries.push_back(std::to_string(operation.GetID()) + " " + std::to_string(move.GetID()));
    start = time = 0.0f;
}

void ImportFakeVornal::SetProcessToMove(const vnProcessID& process, const vnOperationID& operation,
                                        const vnMoveID& move) {
    Call("SetProcessToMove");
    positionings.push_back(std::to_string(process.GetID()) + " " + std::to_string(operation.GetID()) + " " +
                           std::to_string(move.GetID()));
}

Vornal::vnWorkpieceID ImportFakeVornal::AddWorkpiece(const vnProcessID& process,
                                                     const vnWorkpieceSettings& settings,
                                                     const misc::twAutoPointer<vnGeometrieDef>& geometry) {
    Call("AddWorkpiece");
    workpieceGeometry[process.GetID()] = geometry;
    auto& list = workpieces[process.GetID()];
    list.push_back({false, settings});
    return vnWorkpieceID(static_cast<int>(list.size()) - 1);
}

void ImportFakeVornal::SetTargetShape(const vnProcessID& process,
                                      const misc::twAutoPointer<vnGeometrieDef>& geometry) {
    Call("SetTargetShape");
    targetShapes[process.GetID()] = geometry;
}

const Vornal::vnOrigin& ImportFakeVornal::GetWorkpieceOrigin(const vnProcessID&, float time) const {
    Call("GetWorkpieceOrigin");
    origin_ =
        vnOrigin(cadcam::twTPoint3d<float>(time, 0.0f, 0.0f), 90.0f, cadcam::twTPoint3d<float>(0, 0, 1));
    return origin_;
}

void ImportFakeVornal::SetToolOrigin(const vnToolID& tool, const vnOrigin& origin) {
    Call("SetToolOrigin");
    tools.at(static_cast<std::size_t>(tool.GetID())).origin = origin;
}

void ImportFakeVornal::LoadSimulation(const misc::twstring& path) {
    loaded.push_back(path);
    Call("LoadSimulation");
    Clear();
    for (int id : savedProcesses) {
        AddLibraryProcess(id);
        workpieces[id] = {{true, {}}};
    }
}

misc::twAutoPointer<cadcam::twTMesh<float>> ImportFakeVornal::ExportWorkpieceMesh(const vnProcessID& process,
                                                                                  float error,
                                                                                  const misc::twstring& path,
                                                                                  int format) {
    Call("ExportWorkpieceMesh");
    exports.push_back({process.GetID(), error, path, format});
    return misc::twAutoPointer<cadcam::twTMesh<float>>(new cadcam::twTMesh<float>(1));
}

void ImportFakeVornal::LoadMachineDefinition(const misc::twstring& path) {
    Call("LoadMachineDefinition");
    machineDefinitions.push_back(path);
    for (int id : machineProcesses)
        AddLibraryProcess(id);
}
