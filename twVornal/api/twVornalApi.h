/*
 * Declares the interface object the application calls, with the twVornalInterface operations
 * overridden here and grouped by the source file that implements each group. It owns the model, a
 * time controller bound to that model, and the renderer's between-frame state. The operations
 * shown run inside Guarded with the caller's name and check their arguments through Require,
 * CheckDistances and ThrowBadArgument before they touch the model. StockOf and PlacementOf let the
 * analysis operations reach the stock the run has cut and the place where it stands in the world.
 */
#pragma once

#include "twVornal/model/twModel.h"
#include "twVornal/render/twSceneRenderer.h"
#include "twVornal/run/twTimeController.h"

#include "twVornalInterface/twVornalInterface.h"

namespace Vornal {

// The interface object of our simulation library: the boundary. Each operation checks what it is
// given, delegates to the model or the time controller and converts the result; the operations are
// implemented area by area, one source file per area. An operation this build does not provide
// throws misc::twException naming itself.
class twVornalApi : public twVornalInterface {
public:
    // Hands the time controller a twAnalysedMaterial, so every run's material also watches safety
    // distances and separated pieces of stock.
    twVornalApi();
    ~twVornalApi() override;

    // Processes, channels, tools, operations, moves (twVornalApiProcesses.cpp)
    vnProcessID AddProcess() override;
    void SetProcessName(const vnProcessID& process, const misc::twstring& name) override;
    misc::twstring GetProcessName(const vnProcessID& process) const override;
    void SetSourceFileName(const misc::twstring& path) override;
    void GetProcessIDs(std::vector<vnProcessID>& processes) const override;
    bool ProcessExists(const vnProcessID& process) const override;
    void RemoveProcess(const vnProcessID& process) override;
    void TakeBackProcess(const vnProcessID& process) override;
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
    misc::twstring GetMoveRefusal() const override;

    // Time, run control, events, synchronous positions (twVornalApiTime.cpp)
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

    // Workpieces, stock, targets, fixtures, origins (twVornalApiWorkpieces.cpp)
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

    // Kinematic nodes, links to operations, mesh chains (twVornalApiKinematics.cpp)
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
    misc::twstring GetPlacementRefusal() const override;
    misc::twstring GetPlacementRefusalSince(const vnNodeID& node,
                                            const misc::twAutoPointer<vnKinematicNode>& before) override;

    // Collisions and safety distances (twVornalApiCollisions.cpp)
    int SetCollisionModes(int rapidMoves, int nonCuttingEdge, int arbor, int holder) override;
    // Throws for an unknown tool. It checks the distances and turns checking on, but adopts the
    // distances only when the tool has none yet: a tool holding {2, 5} keeps {2, 5} when it is
    // enabled with {1}.
    void EnableToolCollisionCheck(const vnToolID& tool, const std::vector<float>& distances) override;
    // Clears only the checked flag; the tool's safety distances and scene membership stay as they
    // are, so a later enable finds its old distances again.
    void DisableToolCollisionCheck(const vnToolID& tool) override;
    // Works like the tool version, but on the process's own collision settings.
    void EnableWorkpieceCollisionCheck(const vnProcessID& process,
                                       const std::vector<float>& distances) override;
    // Like the tool version, this keeps the process's distances and scene flag.
    void DisableWorkpieceCollisionCheck(const vnProcessID& process) override;
    // The checked flag is set on the one element, but the distances go to the chain's collision
    // settings, which its elements share. Only an enable on a chain that has no distances yet sets
    // them.
    void EnableChainElementCollisionCheck(const vnMeshChainID& chain, const vnChainElementID& element,
                                          const std::vector<float>& distances) override;
    // Clears the element's flag only; the chain's distances and the other elements are untouched.
    void DisableChainElementCollisionCheck(const vnMeshChainID& chain,
                                           const vnChainElementID& element) override;
    // These three queries return false for an unknown id instead of throwing, unlike the setters.
    bool IsToolCollisionChecked(const vnToolID& tool) const override;
    bool IsWorkpieceCollisionChecked(const vnProcessID& process) const override;
    bool IsChainElementCollisionChecked(const vnMeshChainID& chain,
                                        const vnChainElementID& element) const override;
    // Scene membership (inScene) is a flag of its own, set and read independently of the checked
    // flag.
    void AddToolToCollisionScene(const vnToolID& tool) override;
    void RemoveToolFromCollisionScene(const vnToolID& tool) override;
    void AddWorkpieceToCollisionScene(const vnProcessID& process) override;
    void RemoveWorkpieceFromCollisionScene(const vnProcessID& process) override;
    // Scene membership is held per chain, while checking is held per element.
    void AddMeshChainToCollisionScene(const vnMeshChainID& chain) override;
    void RemoveMeshChainFromCollisionScene(const vnMeshChainID& chain) override;
    bool IsToolInCollisionScene(const vnToolID& tool) const override;
    bool IsWorkpieceInCollisionScene(const vnProcessID& process) const override;
    bool IsMeshChainInCollisionScene(const vnMeshChainID& chain) const override;
    // Unlike the Is… queries, the distance getters throw for an unknown id; on success they
    // overwrite the caller's vector.
    void GetToolSafetyDistances(const vnToolID& tool, std::vector<float>& distances) const override;
    // Replaces the list outright once CheckDistances accepts it, so unlike the enable calls it
    // overwrites distances already set.
    void SetToolSafetyDistances(const vnToolID& tool, const std::vector<float>& distances) override;
    void GetWorkpieceSafetyDistances(const vnProcessID& process,
                                     std::vector<float>& distances) const override;
    void SetWorkpieceSafetyDistances(const vnProcessID& process,
                                     const std::vector<float>& distances) override;
    // Reads the chain-level list that EnableChainElementCollisionCheck may have filled for all of
    // the chain's elements.
    void GetMeshChainSafetyDistances(const vnMeshChainID& chain,
                                     std::vector<float>& distances) const override;
    void SetMeshChainSafetyDistances(const vnMeshChainID& chain,
                                     const std::vector<float>& distances) override;

    // Drawing, draw settings, bounding boxes, picking (twVornalApiDrawing.cpp)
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

    // Measurement, stock edge lines, chunks (twVornalApiAnalysis.cpp)
    vnContourListPointer CalculateMeasurementContour(std::vector<vnProcessID> processes,
                                                     const vnPlaneDef& plane, const vnContourList& contours,
                                                     float maxRadius, float threshold) override;
    // Refuses a null area, or one missing its plane or contours, before any process is looked at.
    float CalculateMeasurementHeight(std::vector<vnProcessID> processes,
                                     misc::twAutoPointer<vnRemainingStockAreaDef> result) override;
    // A threshold that is not finite throws. An unknown process, or one without stock, gives an
    // empty list; otherwise the renderer's surface for the process is brought up to date and
    // reused.
    vnContourListPointer GetStockEdgeLines(const vnProcessID& process, double threshold) override;
    // The model stores whether chunk detection is on from that synchronous position and checks the
    // position itself.
    void SetChunkDetection(const vnSynchronousPosition& position, bool detect) override;
    // Goes through the controller's RequireIdle before the model adds the process.
    vnProcessID AddChunkProcess() override;
    // The flag and minimum are written together, and only after the minimum is finite and at least
    // 0; a bad volume leaves both unchanged.
    void RemoveUnfixedChunks(bool remove, float minimumVolume) override;
    // Same rule, applied to the fixed-chunk pair of settings.
    void RemoveFixedChunks(bool remove, float minimumVolume) override;

    // Files (twVornalApiFiles.cpp)
    void SaveSimulation(const misc::twstring& path) override;
    void LoadSimulation(const misc::twstring& path) override;
    misc::twAutoPointer<cadcam::twTMesh<float>> ExportWorkpieceMesh(const vnProcessID& process, float error,
                                                                    const misc::twstring& path,
                                                                    int format) override;
    bool IsRecording() const override;
    void StartRecording(const misc::twstring& path) override;
    void StopRecording() override;
    void LoadMachineDefinition(const misc::twstring& path) override;

    // Miscellaneous (twVornalApiFiles.cpp)
    int GetMemoryUsage() const override;
    void HandleKeyS() override;
    void HandleKeyW() override;

    // For the library's own tests and the file formats.
    const twModel& Model() const { return model_; }
    const twTimeController& Controller() const { return controller_; }

private:
    // Must stay declared before controller_: members are built in declaration order, and
    // controller_ is constructed with a reference to model_.
    twModel model_;
    twTimeController controller_{model_};
    // What drawing keeps between frames (no GL object); the analysis operations share its surfaces.
    twSceneRenderer renderer_;
    // The tool AddMove checked last, held so that its address stays its own, and whether its moves
    // are refused: an import adds its moves tool by tool, and building a cutter for every move
    // costs more than the move. A tool changed in place later is checked again where it is used
    // and saved.
    misc::twAutoPointer<cadcam::twTool> checkedTool_;
    misc::twstring checkedToolRefusal_;
    // Why the last move given to AddMove was rejected (GetMoveRefusal).
    misc::twstring moveRefusal_;

    // The process's stock from the material the run cuts, null when there is none yet.
    const twStock* StockOf(std::int32_t process) const;
    // Where the process's workpiece frame stands in the world now.
    twRigidTransform PlacementOf(std::int32_t process) const;
};

} // namespace Vornal
