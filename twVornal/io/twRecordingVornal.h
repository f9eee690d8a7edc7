#pragma once

// API recordings (.ipb): a decorator around the library's interface object that passes every call
// on and, between StartRecording and StopRecording, writes each call with its arguments, its result
// or exception, and the events raised meanwhile with the handler's answers, into a binary log.
//
// The log is a header followed by length-prefixed records:
//   header: "VNIPB" 0x0D 0x0A 0x1A, format version (u32), the interface's version word (u32), the
//           start time in milliseconds since 1970 (u64), the number of operations (u32)
//   record: body length (u32), then the body:
//     call   (kind 1): operation (u16), depth (u32), every argument as passed (outputs with the
//                      value they had before the call)
//     return (kind 2): operation (u16), outcome (u8: 0 returned, 1 misc::twException, 2 another
//                      exception); returned: the result, then every output argument; a
//                      misc::twException: its code (i32) and message
//     event  (kind 3): depth (u32), the event, the handler's answer (bool), whether the handler
//                      threw (bool)
// The depth counts the calls that are open around a record, so the calls the event handler makes
// while a time change runs sit inside it. Shared objects are numbered separately for the top-level
// calls and for the nested ones, so a replay that re-issues only the top-level calls reads their
// objects alike.
//
// Recording must never break the call it records: a log that cannot be written (disk full, a
// value that cannot be encoded) stops the recording, and one warning event tells the application.

#include "twVornal/io/twInterfaceOperations.h"
#include "twVornal/io/twValueCodec.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <utility>

namespace Vornal::io {

inline constexpr char kRecordingMagic[8] = {'V', 'N', 'I', 'P', 'B', 0x0D, 0x0A, 0x1A};
inline constexpr std::uint32_t kRecordingFormatVersion = 1;

enum class twRecordKind : std::uint8_t { Call = 1, Return = 2, Event = 3 };
enum class twCallOutcome : std::uint8_t { Returned = 0, LibraryException = 1, OtherException = 2 };

class twRecordingVornal final : public twVornalInterface {
public:
    using FreeFunction = void (*)(twVornalInterface*);

    // Takes the inner object over; freeInner deletes it when the decorator goes.
    twRecordingVornal(twVornalInterface* inner, FreeFunction freeInner);
    ~twRecordingVornal() override;

    twVornalInterface& Inner() const { return *inner_; }

    vnProcessID AddProcess() override;
    void SetProcessName(const vnProcessID& process, const misc::twstring& name) override;
    misc::twstring GetProcessName(const vnProcessID& process) const override;
    void SetSourceFileName(const misc::twstring& path) override;
    void GetProcessIDs(std::vector<vnProcessID>& processes) const override;
    bool ProcessExists(const vnProcessID& process) const override;
    void RemoveProcess(const vnProcessID& process) override;
    vnChannelID AddChannel() override;
    void SetChannelName(const vnChannelID& channel, const misc::twstring& name) override;
    void GetChannelIDs(std::vector<vnChannelID>& channels) const override;
    misc::twstring GetChannelName(const vnChannelID& channel) const override;
    void SetChannelTransform(const vnChannelID& channel, const vnOrigin& transform) override;
    std::vector<vnToolID> AddTool(const vnToolList& tools, const vnChannelID& channel) override;
    void GetToolIDs(std::vector<vnToolID>& tools) const override;
    bool ToolExists(const vnToolID& tool) const override;
    misc::twAutoPointer<cadcam::twTool> GetTool(const vnToolID& tool) const override;
    vnChannelID GetToolChannel(const vnToolID& tool) const override;
    void SetToolProcesses(const vnToolID& tool, const std::vector<vnProcessID>& processes) override;
    vnOperationID AddOperation(const vnToolID& tool, int kind) override;
    void GetOperationIDs(std::vector<vnOperationID>& operations) const override;
    bool OperationExists(const vnOperationID& operation) const override;
    void RemoveOperation(const vnOperationID& operation) override;
    vnToolID GetOperationTool(const vnOperationID& operation) const override;
    void SetOperationStartTime(const vnOperationID& operation, float time) override;
    float GetOperationStartTime(const vnOperationID& operation) const override;
    float GetOperationDuration(const vnOperationID& operation) const override;
    vnMoveID AddMove(const vnOperationID& operation, const misc::twAutoPointer<vnMoveDef>& move) override;
    misc::twAutoPointer<vnMoveDef> GetMove(const vnOperationID& operation,
                                           const vnMoveID& move) const override;
    int GetMoveCount(const vnOperationID& operation) const override;
    void GetMoveTime(const vnOperationID& operation, const vnMoveID& move, float& start,
                     float& time) const override;
    void GetMovesAtTime(float time, std::vector<vnOperationID>& operations) const override;
    vnOrigin GetToolContourAtMove(const vnToolID& tool, const vnMoveID& move, float position) const override;
    void SetEventHandler(const misc::twAutoPointer<twVNEventHandler>& handler) override;
    void SetSimulationTime(float time) override;
    float GetSimulationTime() const override;
    void SetUpdateRate(float rate) override;
    void Reset() override;
    void ResetKinematics() override;
    void SetProcessToMove(const vnProcessID& process, const vnOperationID& operation,
                          const vnMoveID& move) override;
    const std::vector<vnSynchronousPosition>* GetSynchronousPositions() const override;
    void SetSynchronousPosition(const vnSynchronousPosition& position, bool save) override;
    vnWorkpieceID AddWorkpiece(const vnProcessID& process, const vnWorkpieceSettings& settings,
                               const misc::twAutoPointer<vnGeometrieDef>& geometry) override;
    void SetTargetShape(const vnProcessID& process,
                        const misc::twAutoPointer<vnGeometrieDef>& geometry) override;
    int GetWorkpieceCount(const vnProcessID& process) const override;
    bool IsWorkpieceInitialized(const vnProcessID& process, const vnWorkpieceID& workpiece) const override;
    void InitializeWorkpiece(const vnProcessID& process, const vnWorkpieceID& workpiece) override;
    vnWorkpieceID GetWorkpieceID(const vnProcessID& process) const override;
    vnWorkpieceSettings GetWorkpieceSettings(const vnProcessID& process,
                                             const vnWorkpieceID& workpiece) const override;
    void SetWorkpieceSettings(const vnProcessID& process, const vnWorkpieceSettings& settings) override;
    bool HasWorkpiece(const vnProcessID& process) const override;
    misc::twAutoPointer<vnGeometrieDef> GetWorkpieceGeometry(const vnProcessID& process) const override;
    const vnOrigin& GetWorkpieceOrigin(const vnProcessID& process, float time) const override;
    void SetWorkpieceOrigin(const vnProcessID& process, const vnSynchronousPosition& position,
                            const vnOrigin& origin) override;
    vnOrigin GetToolOrigin(const vnToolID& tool) const override;
    void SetToolOrigin(const vnToolID& tool, const vnOrigin& origin) override;
    vnOrigin GetMeshChainOrigin(const vnMeshChainID& chain, float time) const override;
    void SetMeshChainOrigin(const vnMeshChainID& chain, const vnSynchronousPosition& position,
                            const vnOrigin& origin) override;
    vnOrigin AddFixture(const vnProcessID& process, float time) override;
    const vnFixtureList* GetFixtures(const vnProcessID& process) const override;
    void SetFixtures(const vnProcessID& process, const vnFixtureList& fixtures) override;
    void GetKinematicNodeIDs(std::vector<vnNodeID>& nodes) const override;
    misc::twAutoPointer<vnKinematicNode> GetKinematicNode(const vnNodeID& node) const override;
    bool KinematicNodeExists(const vnNodeID& node) const override;
    vnNodeID AddKinematicNode(const misc::twAutoPointer<vnKinematicNode>& node) override;
    void RemoveKinematicNode(const vnNodeID& node) override;
    void ConnectToolToOperation(const vnToolID& tool, const vnOperationID& operation) override;
    void ConnectProcessToOperation(const vnProcessID& process, const vnOperationID& operation) override;
    void ConnectMeshChainToOperation(const vnMeshChainID& chain, const vnOperationID& operation) override;
    vnOperationID GetToolOperation(const vnToolID& tool) const override;
    vnOperationID GetProcessOperation(const vnProcessID& process) const override;
    vnOperationID GetMeshChainOperation(const vnMeshChainID& chain) const override;
    vnMeshChainID AddMeshChain() override;
    void GetMeshChainIDs(std::vector<vnMeshChainID>& chains) const override;
    bool MeshChainExists(const vnMeshChainID& chain) const override;
    void SetMeshChainVisible(const vnMeshChainID& chain, bool visible) override;
    bool IsMeshChainVisible(const vnMeshChainID& chain) const override;
    vnChainElementID AddChainElement(const vnMeshChainID& chain,
                                     const misc::twAutoPointer<cadcam::twTMesh<float>>& mesh) override;
    void RemoveChainElement(const vnMeshChainID& chain, const vnChainElementID& element) override;
    bool ChainElementExists(const vnMeshChainID& chain, const vnChainElementID& element) const override;
    void GetChainElementIDs(const vnMeshChainID& chain,
                            std::vector<vnChainElementID>& elements) const override;
    misc::twAutoPointer<cadcam::twTMesh<float>>
    GetChainElementMesh(const vnMeshChainID& chain, const vnChainElementID& element) const override;
    vnColor GetChainElementColor(const vnMeshChainID& chain, const vnChainElementID& element) const override;
    void SetChainElementColor(const vnMeshChainID& chain, const vnChainElementID& element,
                              const vnColor& color) override;
    void SetChainElementWire(const vnMeshChainID& chain, const vnChainElementID& element, bool wire) override;
    bool IsChainElementWire(const vnMeshChainID& chain, const vnChainElementID& element) const override;
    void SetChainElementFlag(const vnMeshChainID& chain, const vnChainElementID& element, int flag) override;
    int SetCollisionModes(int rapidMoves, int nonCuttingEdge, int arbor, int holder) override;
    void EnableToolCollisionCheck(const vnToolID& tool, const std::vector<float>& distances) override;
    void DisableToolCollisionCheck(const vnToolID& tool) override;
    void EnableWorkpieceCollisionCheck(const vnProcessID& process,
                                       const std::vector<float>& distances) override;
    void DisableWorkpieceCollisionCheck(const vnProcessID& process) override;
    void EnableChainElementCollisionCheck(const vnMeshChainID& chain, const vnChainElementID& element,
                                          const std::vector<float>& distances) override;
    void DisableChainElementCollisionCheck(const vnMeshChainID& chain,
                                           const vnChainElementID& element) override;
    bool IsToolCollisionChecked(const vnToolID& tool) const override;
    bool IsWorkpieceCollisionChecked(const vnProcessID& process) const override;
    bool IsChainElementCollisionChecked(const vnMeshChainID& chain,
                                        const vnChainElementID& element) const override;
    void AddToolToCollisionScene(const vnToolID& tool) override;
    void RemoveToolFromCollisionScene(const vnToolID& tool) override;
    void AddWorkpieceToCollisionScene(const vnProcessID& process) override;
    void RemoveWorkpieceFromCollisionScene(const vnProcessID& process) override;
    void AddMeshChainToCollisionScene(const vnMeshChainID& chain) override;
    void RemoveMeshChainFromCollisionScene(const vnMeshChainID& chain) override;
    bool IsToolInCollisionScene(const vnToolID& tool) const override;
    bool IsWorkpieceInCollisionScene(const vnProcessID& process) const override;
    bool IsMeshChainInCollisionScene(const vnMeshChainID& chain) const override;
    void GetToolSafetyDistances(const vnToolID& tool, std::vector<float>& distances) const override;
    void SetToolSafetyDistances(const vnToolID& tool, const std::vector<float>& distances) override;
    void GetWorkpieceSafetyDistances(const vnProcessID& process,
                                     std::vector<float>& distances) const override;
    void SetWorkpieceSafetyDistances(const vnProcessID& process,
                                     const std::vector<float>& distances) override;
    void GetMeshChainSafetyDistances(const vnMeshChainID& chain,
                                     std::vector<float>& distances) const override;
    void SetMeshChainSafetyDistances(const vnMeshChainID& chain,
                                     const std::vector<float>& distances) override;
    void DrawWorkpiece(const vnProcessID& process, const vnDrawSettings& settings) override;
    void DrawTool(const vnToolID& tool, const vnDrawSettings& settings) override;
    void DrawChainElement(const vnMeshChainID& chain, const vnChainElementID& element) override;
    vnDrawSettings GetDrawSettings(const vnProcessID& process) const override;
    void SetDrawModeColors(const int& drawMode, const vnColorList& colors) override;
    void SetUseRenderer(const vnProcessID& process, bool use) override;
    const cadcam::tw3dBoundingBox<float>* GetToolBoundingBox() const override;
    const cadcam::tw3dBoundingBox<float>* GetStockBoundingBox() const override;
    bool PickWorkpiecePoint(const vnProcessID& process, const vnWindowPoint& point,
                            cadcam::twTPoint3d<float>& position, cadcam::twTPoint3d<float>& normal,
                            vnOperationID& operation, vnMoveID& move, float& deviation) override;
    bool PickStockEdge(const vnProcessID& process, const vnWindowPoint& point, float threshold,
                       cadcam::tw3dLine<double>& line) override;
    vnContourListPointer CalculateMeasurementContour(std::vector<vnProcessID> processes,
                                                     const vnPlaneDef& plane, const vnContourList& contours,
                                                     float maxRadius, float threshold) override;
    float CalculateMeasurementHeight(std::vector<vnProcessID> processes,
                                     misc::twAutoPointer<vnRemainingStockAreaDef> result) override;
    vnContourListPointer GetStockEdgeLines(const vnProcessID& process, double threshold) override;
    void SetChunkDetection(const vnSynchronousPosition& position, bool detect) override;
    vnProcessID AddChunkProcess() override;
    void RemoveUnfixedChunks(bool remove, float minimumVolume) override;
    void RemoveFixedChunks(bool remove, float minimumVolume) override;
    void SaveSimulation(const misc::twstring& path) override;
    void LoadSimulation(const misc::twstring& path) override;
    misc::twAutoPointer<cadcam::twTMesh<float>> ExportWorkpieceMesh(const vnProcessID& process, float error,
                                                                    const misc::twstring& path,
                                                                    int format) override;
    bool IsRecording() const override;
    void StartRecording(const misc::twstring& path) override;
    void StopRecording() override;
    void LoadMachineDefinition(const misc::twstring& path) override;
    int GetMemoryUsage() const override;
    void HandleKeyS() override;
    void HandleKeyW() override;

private:
    class Log;
    class Handler;
    struct CallToken {
        std::uint64_t generation = 0;
        bool written = false;
        int depth = 0; // of the call record, so that its return uses the same numbering of objects
    };

    template <auto Member, class... Args>
    decltype(auto) Forward(Args&... args) const;

    CallToken BeginCall(std::uint16_t operation, const std::function<void(twValueWriter&)>& arguments) const;
    void EndCall(const CallToken& token, std::uint16_t operation, twCallOutcome outcome,
                 const std::function<void(twValueWriter&)>& results) const;
    void EndCallThrew(const CallToken& token, std::uint16_t operation, const misc::twException* error) const;
    void RecordEvent(const vnSimulationEvent& event, bool answer, bool threw) const;
    // Closes the log after a failure and tells the handler once.
    void Abandon(const misc::twstring& reason) const;

    twVornalInterface* inner_;
    FreeFunction freeInner_;
    misc::twAutoPointer<twVNEventHandler> handler_; // the application's
    mutable std::unique_ptr<Log> log_;
    mutable std::uint64_t generation_ = 0;
    mutable int depth_ = 0;
    mutable int startDepth_ = 0;
};

} // namespace Vornal::io
