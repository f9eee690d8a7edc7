/*
 * Gives a concrete implementation of twVornalInterface in which no operation does any work: each
 * operation override passes its own name to Missing, which throws and never returns. A test
 * library derives from io_StubVornal and overrides only the calls its test drives. Any other call
 * the code under test reaches fails at once with that operation's name, instead of returning a
 * made-up value. The class holds no state, so calls have no required order, and a subclass adds
 * whatever storage its overrides need.
 */
#pragma once

// Every operation of the interface, each throwing misc::twException that names it: the base of the
// small test libraries, which override what a test needs.

#include "twVornalInterface/twVornalInterface.h"

#include "misc/twException.h"

namespace twtest {

using namespace Vornal;

// A subclass must repeat each signature exactly, const included. Writing override there turns a
// mismatch into a compile error; without it, the mismatch would only add a new overload, and the
// stub here would still throw.
class io_StubVornal : public twVornalInterface {
public:
    // Defaulted, and virtual through the interface, so deleting a test library through a
    // twVornalInterface pointer runs the subclass destructor.
    ~io_StubVornal() override = default;

protected:
    // [[noreturn]] is what lets the value-returning overrides below end without a return
    // statement, including those that return pointers or references. It is protected so that a
    // subclass can raise the same message for an operation it handles only in part.
    [[noreturn]] static void Missing(const char* operation) {
        // Error code 0 with a fixed suffix. The name arrives as narrow UTF-8 and is converted so
        // it can be joined to the wide literal.
        throw misc::twException(0, misc::FromUtf8(operation) + L" is not part of the test library.");
    }

public:
    // No process is ever created or recorded. A test that needs process IDs must override
    // AddProcess together with every later query it makes about them.
    vnProcessID AddProcess() override { Missing("AddProcess"); }
    void SetProcessName(const vnProcessID&, const misc::twstring&) override { Missing("SetProcessName"); }
    misc::twstring GetProcessName(const vnProcessID&) const override { Missing("GetProcessName"); }
    void SetSourceFileName(const misc::twstring&) override { Missing("SetSourceFileName"); }
    // The output vector stays as the caller passed it, because the throw comes before any write.
    // The same holds for every out-parameter in this class.
    void GetProcessIDs(std::vector<vnProcessID>&) const override { Missing("GetProcessIDs"); }
    // Even yes/no queries have no default answer. ProcessExists throws rather than returning
    // false, so code that probes for existence needs an override too.
    bool ProcessExists(const vnProcessID&) const override { Missing("ProcessExists"); }
    void RemoveProcess(const vnProcessID&) override { Missing("RemoveProcess"); }
    // Channel operations follow the same pattern. SetChannelTransform keeps none of the origin it
    // is given.
    vnChannelID AddChannel() override { Missing("AddChannel"); }
    void SetChannelName(const vnChannelID&, const misc::twstring&) override { Missing("SetChannelName"); }
    void GetChannelIDs(std::vector<vnChannelID>&) const override { Missing("GetChannelIDs"); }
    misc::twstring GetChannelName(const vnChannelID&) const override { Missing("GetChannelName"); }
    void SetChannelTransform(const vnChannelID&, const vnOrigin&) override { Missing("SetChannelTransform"); }
    // The tool list and channel are not read, and no ID vector is built before the throw.
    std::vector<vnToolID> AddTool(const vnToolList&, const vnChannelID&) override { Missing("AddTool"); }
    void GetToolIDs(std::vector<vnToolID>&) const override { Missing("GetToolIDs"); }
    bool ToolExists(const vnToolID&) const override { Missing("ToolExists"); }
    // No pointer reaches the caller, not even a null one; the exception is the only result.
    misc::twAutoPointer<cadcam::twTool> GetTool(const vnToolID&) const override { Missing("GetTool"); }
    vnChannelID GetToolChannel(const vnToolID&) const override { Missing("GetToolChannel"); }
    void SetToolProcesses(const vnToolID&, const std::vector<vnProcessID>&) override {
        Missing("SetToolProcesses");
    }
    // The int argument is unnamed because it is never used. Operations, moves and their times are
    // not kept anywhere, so every query below has nothing to answer from.
    vnOperationID AddOperation(const vnToolID&, int) override { Missing("AddOperation"); }
    void GetOperationIDs(std::vector<vnOperationID>&) const override { Missing("GetOperationIDs"); }
    bool OperationExists(const vnOperationID&) const override { Missing("OperationExists"); }
    void RemoveOperation(const vnOperationID&) override { Missing("RemoveOperation"); }
    vnToolID GetOperationTool(const vnOperationID&) const override { Missing("GetOperationTool"); }
    // Overriding SetOperationStartTime alone still leaves GetOperationStartTime and
    // GetOperationDuration throwing. Setters and their getters have to be overridden together.
    void SetOperationStartTime(const vnOperationID&, float) override { Missing("SetOperationStartTime"); }
    float GetOperationStartTime(const vnOperationID&) const override { Missing("GetOperationStartTime"); }
    float GetOperationDuration(const vnOperationID&) const override { Missing("GetOperationDuration"); }
    // The move is taken by const reference to its shared pointer and is not kept, so the failed
    // call leaves the caller's move as it was.
    vnMoveID AddMove(const vnOperationID&, const misc::twAutoPointer<vnMoveDef>&) override {
        Missing("AddMove");
    }
    misc::twAutoPointer<vnMoveDef> GetMove(const vnOperationID&, const vnMoveID&) const override {
        Missing("GetMove");
    }
    int GetMoveCount(const vnOperationID&) const override { Missing("GetMoveCount"); }
    // Both float outputs keep whatever the caller put in them before the call.
    void GetMoveTime(const vnOperationID&, const vnMoveID&, float&, float&) const override {
        Missing("GetMoveTime");
    }
    // The output vector of operation IDs is left unchanged.
    void GetMovesAtTime(float, std::vector<vnOperationID>&) const override { Missing("GetMovesAtTime"); }
    vnOrigin GetToolContourAtMove(const vnToolID&, const vnMoveID&, float) const override {
        Missing("GetToolContourAtMove");
    }
    // The handler is not stored, so this base never raises an event. A test that waits on
    // callbacks needs an override that keeps the handler.
    void SetEventHandler(const misc::twAutoPointer<twVNEventHandler>&) override {
        Missing("SetEventHandler");
    }
    // Time and update rate are not kept, so SetSimulationTime followed by GetSimulationTime still
    // throws on the getter.
    void SetSimulationTime(float) override { Missing("SetSimulationTime"); }
    float GetSimulationTime() const override { Missing("GetSimulationTime"); }
    void SetUpdateRate(float) override { Missing("SetUpdateRate"); }
    void Reset() override { Missing("Reset"); }
    void ResetKinematics() override { Missing("ResetKinematics"); }
    void SetProcessToMove(const vnProcessID&, const vnOperationID&, const vnMoveID&) override {
        Missing("SetProcessToMove");
    }
    // This and the other pointer- and reference-returning stubs compile only because Missing never
    // returns. An override must return storage that outlives the call, since the caller gets no
    // copy.
    const std::vector<vnSynchronousPosition>* GetSynchronousPositions() const override {
        Missing("GetSynchronousPositions");
    }
    void SetSynchronousPosition(const vnSynchronousPosition&, bool) override {
        Missing("SetSynchronousPosition");
    }
    // Neither the settings nor the geometry are read or retained, and no workpiece ID is made.
    vnWorkpieceID AddWorkpiece(const vnProcessID&, const vnWorkpieceSettings&,
                               const misc::twAutoPointer<vnGeometrieDef>&) override {
        Missing("AddWorkpiece");
    }
    void SetTargetShape(const vnProcessID&, const misc::twAutoPointer<vnGeometrieDef>&) override {
        Missing("SetTargetShape");
    }
    int GetWorkpieceCount(const vnProcessID&) const override { Missing("GetWorkpieceCount"); }
    bool IsWorkpieceInitialized(const vnProcessID&, const vnWorkpieceID&) const override {
        Missing("IsWorkpieceInitialized");
    }
    void InitializeWorkpiece(const vnProcessID&, const vnWorkpieceID&) override {
        Missing("InitializeWorkpiece");
    }
    vnWorkpieceID GetWorkpieceID(const vnProcessID&) const override { Missing("GetWorkpieceID"); }
    vnWorkpieceSettings GetWorkpieceSettings(const vnProcessID&, const vnWorkpieceID&) const override {
        Missing("GetWorkpieceSettings");
    }
    void SetWorkpieceSettings(const vnProcessID&, const vnWorkpieceSettings&) override {
        Missing("SetWorkpieceSettings");
    }
    bool HasWorkpiece(const vnProcessID&) const override { Missing("HasWorkpiece"); }
    misc::twAutoPointer<vnGeometrieDef> GetWorkpieceGeometry(const vnProcessID&) const override {
        Missing("GetWorkpieceGeometry");
    }
    // A subclass returning a const reference here must refer to a member or other long-lived
    // origin, not to a local built from the float argument.
    const vnOrigin& GetWorkpieceOrigin(const vnProcessID&, float) const override {
        Missing("GetWorkpieceOrigin");
    }
    void SetWorkpieceOrigin(const vnProcessID&, const vnSynchronousPosition&, const vnOrigin&) override {
        Missing("SetWorkpieceOrigin");
    }
    vnOrigin GetToolOrigin(const vnToolID&) const override { Missing("GetToolOrigin"); }
    void SetToolOrigin(const vnToolID&, const vnOrigin&) override { Missing("SetToolOrigin"); }
    // The mesh chain origin getter and setter follow the same pairing rule as the workpiece origin
    // above.
    vnOrigin GetMeshChainOrigin(const vnMeshChainID&, float) const override { Missing("GetMeshChainOrigin"); }
    void SetMeshChainOrigin(const vnMeshChainID&, const vnSynchronousPosition&, const vnOrigin&) override {
        Missing("SetMeshChainOrigin");
    }
    vnOrigin AddFixture(const vnProcessID&, float) override { Missing("AddFixture"); }
    const vnFixtureList* GetFixtures(const vnProcessID&) const override { Missing("GetFixtures"); }
    void SetFixtures(const vnProcessID&, const vnFixtureList&) override { Missing("SetFixtures"); }
    // Kinematic node lookups, existence checks, additions and removals all throw, so a node graph
    // has to be kept by a subclass.
    void GetKinematicNodeIDs(std::vector<vnNodeID>&) const override { Missing("GetKinematicNodeIDs"); }
    misc::twAutoPointer<vnKinematicNode> GetKinematicNode(const vnNodeID&) const override {
        Missing("GetKinematicNode");
    }
    bool KinematicNodeExists(const vnNodeID&) const override { Missing("KinematicNodeExists"); }
    vnNodeID AddKinematicNode(const misc::twAutoPointer<vnKinematicNode>&) override {
        Missing("AddKinematicNode");
    }
    void RemoveKinematicNode(const vnNodeID&) override { Missing("RemoveKinematicNode"); }
    // The Connect calls and the Get…Operation lookups below form pairs. Overriding one side leaves
    // the other still throwing.
    void ConnectToolToOperation(const vnToolID&, const vnOperationID&) override {
        Missing("ConnectToolToOperation");
    }
    void ConnectProcessToOperation(const vnProcessID&, const vnOperationID&) override {
        Missing("ConnectProcessToOperation");
    }
    void ConnectMeshChainToOperation(const vnMeshChainID&, const vnOperationID&) override {
        Missing("ConnectMeshChainToOperation");
    }
    vnOperationID GetToolOperation(const vnToolID&) const override { Missing("GetToolOperation"); }
    vnOperationID GetProcessOperation(const vnProcessID&) const override { Missing("GetProcessOperation"); }
    vnOperationID GetMeshChainOperation(const vnMeshChainID&) const override {
        Missing("GetMeshChainOperation");
    }
    vnMeshChainID AddMeshChain() override { Missing("AddMeshChain"); }
    void GetMeshChainIDs(std::vector<vnMeshChainID>&) const override { Missing("GetMeshChainIDs"); }
    bool MeshChainExists(const vnMeshChainID&) const override { Missing("MeshChainExists"); }
    void SetMeshChainVisible(const vnMeshChainID&, bool) override { Missing("SetMeshChainVisible"); }
    bool IsMeshChainVisible(const vnMeshChainID&) const override { Missing("IsMeshChainVisible"); }
    // The mesh pointer is taken by const reference and not kept, so the caller's mesh is left as
    // it was.
    vnChainElementID AddChainElement(const vnMeshChainID&,
                                     const misc::twAutoPointer<cadcam::twTMesh<float>>&) override {
        Missing("AddChainElement");
    }
    void RemoveChainElement(const vnMeshChainID&, const vnChainElementID&) override {
        Missing("RemoveChainElement");
    }
    bool ChainElementExists(const vnMeshChainID&, const vnChainElementID&) const override {
        Missing("ChainElementExists");
    }
    void GetChainElementIDs(const vnMeshChainID&, std::vector<vnChainElementID>&) const override {
        Missing("GetChainElementIDs");
    }
    misc::twAutoPointer<cadcam::twTMesh<float>> GetChainElementMesh(const vnMeshChainID&,
                                                                    const vnChainElementID&) const override {
        Missing("GetChainElementMesh");
    }
    vnColor GetChainElementColor(const vnMeshChainID&, const vnChainElementID&) const override {
        Missing("GetChainElementColor");
    }
    void SetChainElementColor(const vnMeshChainID&, const vnChainElementID&, const vnColor&) override {
        Missing("SetChainElementColor");
    }
    void SetChainElementWire(const vnMeshChainID&, const vnChainElementID&, bool) override {
        Missing("SetChainElementWire");
    }
    bool IsChainElementWire(const vnMeshChainID&, const vnChainElementID&) const override {
        Missing("IsChainElementWire");
    }
    void SetChainElementFlag(const vnMeshChainID&, const vnChainElementID&, int) override {
        Missing("SetChainElementFlag");
    }
    // The four ints are not inspected, and no int result is produced.
    int SetCollisionModes(int, int, int, int) override { Missing("SetCollisionModes"); }
    // Enabling a check and asking whether it is enabled are separate overrides, for tools,
    // workpieces and chain elements alike.
    void EnableToolCollisionCheck(const vnToolID&, const std::vector<float>&) override {
        Missing("EnableToolCollisionCheck");
    }
    void DisableToolCollisionCheck(const vnToolID&) override { Missing("DisableToolCollisionCheck"); }
    void EnableWorkpieceCollisionCheck(const vnProcessID&, const std::vector<float>&) override {
        Missing("EnableWorkpieceCollisionCheck");
    }
    void DisableWorkpieceCollisionCheck(const vnProcessID&) override {
        Missing("DisableWorkpieceCollisionCheck");
    }
    void EnableChainElementCollisionCheck(const vnMeshChainID&, const vnChainElementID&,
                                          const std::vector<float>&) override {
        Missing("EnableChainElementCollisionCheck");
    }
    void DisableChainElementCollisionCheck(const vnMeshChainID&, const vnChainElementID&) override {
        Missing("DisableChainElementCollisionCheck");
    }
    bool IsToolCollisionChecked(const vnToolID&) const override { Missing("IsToolCollisionChecked"); }
    bool IsWorkpieceCollisionChecked(const vnProcessID&) const override {
        Missing("IsWorkpieceCollisionChecked");
    }
    bool IsChainElementCollisionChecked(const vnMeshChainID&, const vnChainElementID&) const override {
        Missing("IsChainElementCollisionChecked");
    }
    // Adding to, removing from and querying the collision scene are independent stubs. None of
    // them records membership.
    void AddToolToCollisionScene(const vnToolID&) override { Missing("AddToolToCollisionScene"); }
    void RemoveToolFromCollisionScene(const vnToolID&) override { Missing("RemoveToolFromCollisionScene"); }
    void AddWorkpieceToCollisionScene(const vnProcessID&) override {
        Missing("AddWorkpieceToCollisionScene");
    }
    void RemoveWorkpieceFromCollisionScene(const vnProcessID&) override {
        Missing("RemoveWorkpieceFromCollisionScene");
    }
    void AddMeshChainToCollisionScene(const vnMeshChainID&) override {
        Missing("AddMeshChainToCollisionScene");
    }
    void RemoveMeshChainFromCollisionScene(const vnMeshChainID&) override {
        Missing("RemoveMeshChainFromCollisionScene");
    }
    bool IsToolInCollisionScene(const vnToolID&) const override { Missing("IsToolInCollisionScene"); }
    bool IsWorkpieceInCollisionScene(const vnProcessID&) const override {
        Missing("IsWorkpieceInCollisionScene");
    }
    bool IsMeshChainInCollisionScene(const vnMeshChainID&) const override {
        Missing("IsMeshChainInCollisionScene");
    }
    // A setter override alone does not make the matching safety-distance getter answer.
    void GetToolSafetyDistances(const vnToolID&, std::vector<float>&) const override {
        Missing("GetToolSafetyDistances");
    }
    void SetToolSafetyDistances(const vnToolID&, const std::vector<float>&) override {
        Missing("SetToolSafetyDistances");
    }
    void GetWorkpieceSafetyDistances(const vnProcessID&, std::vector<float>&) const override {
        Missing("GetWorkpieceSafetyDistances");
    }
    void SetWorkpieceSafetyDistances(const vnProcessID&, const std::vector<float>&) override {
        Missing("SetWorkpieceSafetyDistances");
    }
    void GetMeshChainSafetyDistances(const vnMeshChainID&, std::vector<float>&) const override {
        Missing("GetMeshChainSafetyDistances");
    }
    void SetMeshChainSafetyDistances(const vnMeshChainID&, const std::vector<float>&) override {
        Missing("SetMeshChainSafetyDistances");
    }
    // Drawing calls throw as well, so a test that renders must override them even when it only
    // needs them to do nothing.
    void DrawWorkpiece(const vnProcessID&, const vnDrawSettings&) override { Missing("DrawWorkpiece"); }
    void DrawTool(const vnToolID&, const vnDrawSettings&) override { Missing("DrawTool"); }
    void DrawChainElement(const vnMeshChainID&, const vnChainElementID&) override {
        Missing("DrawChainElement");
    }
    vnDrawSettings GetDrawSettings(const vnProcessID&) const override { Missing("GetDrawSettings"); }
    void SetDrawModeColors(const int&, const vnColorList&) override { Missing("SetDrawModeColors"); }
    void SetUseRenderer(const vnProcessID&, bool) override { Missing("SetUseRenderer"); }
    // No bounding box exists to point at. A subclass must return a pointer to storage it owns.
    const cadcam::tw3dBoundingBox<float>* GetToolBoundingBox() const override {
        Missing("GetToolBoundingBox");
    }
    const cadcam::tw3dBoundingBox<float>* GetStockBoundingBox() const override {
        Missing("GetStockBoundingBox");
    }
    // None of the five out-parameters is written, and neither true nor false is returned; the
    // exception replaces both the hit and the miss result.
    bool PickWorkpiecePoint(const vnProcessID&, const vnWindowPoint&, cadcam::twTPoint3d<float>&,
                            cadcam::twTPoint3d<float>&, vnOperationID&, vnMoveID&, float&) override {
        Missing("PickWorkpiecePoint");
    }
    bool PickStockEdge(const vnProcessID&, const vnWindowPoint&, float, cadcam::tw3dLine<double>&) override {
        Missing("PickStockEdge");
    }
    // The process ID vector is taken by value, so the caller's vector is copied into the parameter
    // before the body throws.
    vnContourListPointer CalculateMeasurementContour(std::vector<vnProcessID>, const vnPlaneDef&,
                                                     const vnContourList&, float, float) override {
        Missing("CalculateMeasurementContour");
    }
    float CalculateMeasurementHeight(std::vector<vnProcessID>,
                                     misc::twAutoPointer<vnRemainingStockAreaDef>) override {
        Missing("CalculateMeasurementHeight");
    }
    vnContourListPointer GetStockEdgeLines(const vnProcessID&, double) override {
        Missing("GetStockEdgeLines");
    }
    // Chunk detection and chunk removal keep no state, and AddChunkProcess makes no ID.
    void SetChunkDetection(const vnSynchronousPosition&, bool) override { Missing("SetChunkDetection"); }
    vnProcessID AddChunkProcess() override { Missing("AddChunkProcess"); }
    void RemoveUnfixedChunks(bool, float) override { Missing("RemoveUnfixedChunks"); }
    void RemoveFixedChunks(bool, float) override { Missing("RemoveFixedChunks"); }
    // No file is opened, read or written by the save, load, recording or machine-definition calls;
    // each only receives its path string.
    void SaveSimulation(const misc::twstring&) override { Missing("SaveSimulation"); }
    void LoadSimulation(const misc::twstring&) override { Missing("LoadSimulation"); }
    misc::twAutoPointer<cadcam::twTMesh<float>> ExportWorkpieceMesh(const vnProcessID&, float,
                                                                    const misc::twstring&, int) override {
        Missing("ExportWorkpieceMesh");
    }
    // IsRecording throws rather than reporting false, like every other query here.
    bool IsRecording() const override { Missing("IsRecording"); }
    void StartRecording(const misc::twstring&) override { Missing("StartRecording"); }
    void StopRecording() override { Missing("StopRecording"); }
    void LoadMachineDefinition(const misc::twstring&) override { Missing("LoadMachineDefinition"); }
    int GetMemoryUsage() const override { Missing("GetMemoryUsage"); }
    // Taking no arguments, these still throw like every other operation.
    void HandleKeyS() override { Missing("HandleKeyS"); }
    void HandleKeyW() override { Missing("HandleKeyW"); }
};

} // namespace twtest
