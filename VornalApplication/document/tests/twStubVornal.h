/*
 * Provides a base double for Vornal::twVornalInterface in which each override shown calls
 * NotFaked, which throws misc::twException with the text "not faked: " followed by the operation's
 * name taken from __func__. A test derives from twStubVornal and replaces only the operations it
 * expects. Any other call stops the test with an exception that names the method that was reached.
 * The type aliases re-export the interface's ID and data types, so derived doubles can spell them
 * without the Vornal:: prefix. Because NotFaked is [[noreturn]], each override compiles with no
 * return statement, whatever its return type.
 */
#pragma once

#include "twVornalInterface/twVornalInterface.h"

#include "misc/twException.h"

#include <string>

// An interface object whose every operation throws: a test double derives from it and overrides
// only what its test needs, so a call the test did not plan for fails loudly with the operation's
// name.
class twStubVornal : public Vornal::twVornalInterface {
public:
    // The stub holds no state of its own; derived doubles add whatever fields their fakes need.
    twStubVornal() = default;
    // The destructor overrides a virtual one, so deleting a derived double through a
    // twVornalInterface pointer runs the derived destructor.
    ~twStubVornal() override = default;

    using vnProcessID = Vornal::vnProcessID;
    using vnOperationID = Vornal::vnOperationID;
    using vnMoveID = Vornal::vnMoveID;
    using vnNodeID = Vornal::vnNodeID;
    using vnToolID = Vornal::vnToolID;
    using vnMeshChainID = Vornal::vnMeshChainID;
    using vnChainElementID = Vornal::vnChainElementID;
    using vnChannelID = Vornal::vnChannelID;
    using vnWorkpieceID = Vornal::vnWorkpieceID;
    using vnOrigin = Vornal::vnOrigin;
    using vnToolList = Vornal::vnToolList;
    using vnMoveDef = Vornal::vnMoveDef;
    using vnSynchronousPosition = Vornal::vnSynchronousPosition;
    using vnWorkpieceSettings = Vornal::vnWorkpieceSettings;
    using vnGeometrieDef = Vornal::vnGeometrieDef;
    using vnFixtureList = Vornal::vnFixtureList;
    using vnKinematicNode = Vornal::vnKinematicNode;
    using vnColor = Vornal::vnColor;
    using vnColorList = Vornal::vnColorList;
    using vnDrawSettings = Vornal::vnDrawSettings;
    using vnWindowPoint = Vornal::vnWindowPoint;
    using vnContourListPointer = Vornal::vnContourListPointer;
    using vnContourList = Vornal::vnContourList;
    using vnPlaneDef = Vornal::vnPlaneDef;
    using vnRemainingStockAreaDef = Vornal::vnRemainingStockAreaDef;
    using twVNEventHandler = Vornal::twVNEventHandler;

    // Needs no return statement because NotFaked never returns. __func__ here is the plain name
    // "AddProcess", so the exception text reads "not faked: AddProcess".
    vnProcessID AddProcess() override { NotFaked(__func__); }
    void SetProcessName(const vnProcessID&, const misc::twstring&) override { NotFaked(__func__); }
    // Const queries throw as well, so even read-only use of an operation that has not been faked
    // fails at once.
    misc::twstring GetProcessName(const vnProcessID&) const override { NotFaked(__func__); }
    void SetSourceFileName(const misc::twstring&) override { NotFaked(__func__); }
    // Throws before touching the output vector, so a caller that catches the exception finds the
    // vector exactly as it passed it in.
    void GetProcessIDs(std::vector<vnProcessID>&) const override { NotFaked(__func__); }
    // Throws instead of answering false, so an existence check the test did not plan for cannot
    // quietly steer the code under test down one branch.
    bool ProcessExists(const vnProcessID&) const override { NotFaked(__func__); }
    void RemoveProcess(const vnProcessID&) override { NotFaked(__func__); }
    vnChannelID AddChannel() override { NotFaked(__func__); }
    void SetChannelName(const vnChannelID&, const misc::twstring&) override { NotFaked(__func__); }
    void GetChannelIDs(std::vector<vnChannelID>&) const override { NotFaked(__func__); }
    misc::twstring GetChannelName(const vnChannelID&) const override { NotFaked(__func__); }
    void SetChannelTransform(const vnChannelID&, const vnOrigin&) override { NotFaked(__func__); }
    // A vector return type needs no special handling either: control leaves through the exception
    // before any vector is built.
    std::vector<vnToolID> AddTool(const vnToolList&, const vnChannelID&) override { NotFaked(__func__); }
    void GetToolIDs(std::vector<vnToolID>&) const override { NotFaked(__func__); }
    bool ToolExists(const vnToolID&) const override { NotFaked(__func__); }
    // Throws instead of handing back an empty twAutoPointer, so callers never receive an empty
    // pointer from the stub.
    misc::twAutoPointer<cadcam::twTool> GetTool(const vnToolID&) const override { NotFaked(__func__); }
    vnChannelID GetToolChannel(const vnToolID&) const override { NotFaked(__func__); }
    void SetToolProcesses(const vnToolID&, const std::vector<vnProcessID>&) override { NotFaked(__func__); }
    vnOperationID AddOperation(const vnToolID&, int) override { NotFaked(__func__); }
    void GetOperationIDs(std::vector<vnOperationID>&) const override { NotFaked(__func__); }
    bool OperationExists(const vnOperationID&) const override { NotFaked(__func__); }
    void RemoveOperation(const vnOperationID&) override { NotFaked(__func__); }
    vnToolID GetOperationTool(const vnOperationID&) const override { NotFaked(__func__); }
    // Setter and getter of the same value are stubbed separately, so a double that fakes one still
    // throws on the other.
    void SetOperationStartTime(const vnOperationID&, float) override { NotFaked(__func__); }
    float GetOperationStartTime(const vnOperationID&) const override { NotFaked(__func__); }
    float GetOperationDuration(const vnOperationID&) const override { NotFaked(__func__); }
    // Bodies spread over several lines behave exactly like the one-line ones.
    vnMoveID AddMove(const vnOperationID&, const misc::twAutoPointer<vnMoveDef>&) override {
        NotFaked(__func__);
    }
    misc::twAutoPointer<vnMoveDef> GetMove(const vnOperationID&, const vnMoveID&) const override {
        NotFaked(__func__);
    }
    int GetMoveCount(const vnOperationID&) const override { NotFaked(__func__); }
    // Both float output references stay unwritten, because the throw comes first.
    void GetMoveTime(const vnOperationID&, const vnMoveID&, float&, float&) const override {
        NotFaked(__func__);
    }
    void GetMovesAtTime(float, std::vector<vnOperationID>&) const override { NotFaked(__func__); }
    vnOrigin GetToolContourAtMove(const vnToolID&, const vnMoveID&, float) const override {
        NotFaked(__func__);
    }
    // Even registering an event handler throws. Code that registers one during setup needs a
    // derived override of this method, whether or not the test looks at events.
    void SetEventHandler(const misc::twAutoPointer<twVNEventHandler>&) override { NotFaked(__func__); }
    void SetSimulationTime(float) override { NotFaked(__func__); }
    float GetSimulationTime() const override { NotFaked(__func__); }
    void SetUpdateRate(float) override { NotFaked(__func__); }
    // Reset and ResetKinematics throw like every other operation, so teardown code that calls them
    // also needs an override.
    void Reset() override { NotFaked(__func__); }
    void ResetKinematics() override { NotFaked(__func__); }
    void SetProcessToMove(const vnProcessID&, const vnOperationID&, const vnMoveID&) override {
        NotFaked(__func__);
    }
    // Throws instead of returning nullptr, so the code under test never sees a null pointer coming
    // from the stub.
    const std::vector<vnSynchronousPosition>* GetSynchronousPositions() const override { NotFaked(__func__); }
    void SetSynchronousPosition(const vnSynchronousPosition&, bool) override { NotFaked(__func__); }
    // The geometry pointer is taken by const reference and never read before the throw.
    vnWorkpieceID AddWorkpiece(const vnProcessID&, const vnWorkpieceSettings&,
                               const misc::twAutoPointer<vnGeometrieDef>&) override {
        NotFaked(__func__);
    }
    void SetTargetShape(const vnProcessID&, const misc::twAutoPointer<vnGeometrieDef>&) override {
        NotFaked(__func__);
    }
    int GetWorkpieceCount(const vnProcessID&) const override { NotFaked(__func__); }
    bool IsWorkpieceInitialized(const vnProcessID&, const vnWorkpieceID&) const override {
        NotFaked(__func__);
    }
    void InitializeWorkpiece(const vnProcessID&, const vnWorkpieceID&) override { NotFaked(__func__); }
    vnWorkpieceID GetWorkpieceID(const vnProcessID&) const override { NotFaked(__func__); }
    vnWorkpieceSettings GetWorkpieceSettings(const vnProcessID&, const vnWorkpieceID&) const override {
        NotFaked(__func__);
    }
    void SetWorkpieceSettings(const vnProcessID&, const vnWorkpieceSettings&) override { NotFaked(__func__); }
    bool HasWorkpiece(const vnProcessID&) const override { NotFaked(__func__); }
    misc::twAutoPointer<vnGeometrieDef> GetWorkpieceGeometry(const vnProcessID&) const override {
        NotFaked(__func__);
    }
    // Returns a reference. Since NotFaked throws, no reference is ever formed, and no local object
    // is needed to bind one to.
    const vnOrigin& GetWorkpieceOrigin(const vnProcessID&, float) const override { NotFaked(__func__); }
    void SetWorkpieceOrigin(const vnProcessID&, const vnSynchronousPosition&, const vnOrigin&) override {
        NotFaked(__func__);
    }
    vnOrigin GetToolOrigin(const vnToolID&) const override { NotFaked(__func__); }
    void SetToolOrigin(const vnToolID&, const vnOrigin&) override { NotFaked(__func__); }
    vnOrigin GetMeshChainOrigin(const vnMeshChainID&, float) const override { NotFaked(__func__); }
    void SetMeshChainOrigin(const vnMeshChainID&, const vnSynchronousPosition&, const vnOrigin&) override {
        NotFaked(__func__);
    }
    // The float argument is ignored; the call throws whatever time is passed.
    vnOrigin AddFixture(const vnProcessID&, float) override { NotFaked(__func__); }
    const vnFixtureList* GetFixtures(const vnProcessID&) const override { NotFaked(__func__); }
    void SetFixtures(const vnProcessID&, const vnFixtureList&) override { NotFaked(__func__); }
    void GetKinematicNodeIDs(std::vector<vnNodeID>&) const override { NotFaked(__func__); }
    misc::twAutoPointer<vnKinematicNode> GetKinematicNode(const vnNodeID&) const override {
        NotFaked(__func__);
    }
    bool KinematicNodeExists(const vnNodeID&) const override { NotFaked(__func__); }
    vnNodeID AddKinematicNode(const misc::twAutoPointer<vnKinematicNode>&) override { NotFaked(__func__); }
    void RemoveKinematicNode(const vnNodeID&) override { NotFaked(__func__); }
    void ConnectToolToOperation(const vnToolID&, const vnOperationID&) override { NotFaked(__func__); }
    void ConnectProcessToOperation(const vnProcessID&, const vnOperationID&) override { NotFaked(__func__); }
    void ConnectMeshChainToOperation(const vnMeshChainID&, const vnOperationID&) override {
        NotFaked(__func__);
    }
    vnOperationID GetToolOperation(const vnToolID&) const override { NotFaked(__func__); }
    vnOperationID GetProcessOperation(const vnProcessID&) const override { NotFaked(__func__); }
    vnOperationID GetMeshChainOperation(const vnMeshChainID&) const override { NotFaked(__func__); }
    vnMeshChainID AddMeshChain() override { NotFaked(__func__); }
    void GetMeshChainIDs(std::vector<vnMeshChainID>&) const override { NotFaked(__func__); }
    bool MeshChainExists(const vnMeshChainID&) const override { NotFaked(__func__); }
    void SetMeshChainVisible(const vnMeshChainID&, bool) override { NotFaked(__func__); }
    bool IsMeshChainVisible(const vnMeshChainID&) const override { NotFaked(__func__); }
    // Works on the twTMesh<float> template through twAutoPointer; the mesh passed in is not looked
    // at.
    vnChainElementID AddChainElement(const vnMeshChainID&,
                                     const misc::twAutoPointer<cadcam::twTMesh<float>>&) override {
        NotFaked(__func__);
    }
    void RemoveChainElement(const vnMeshChainID&, const vnChainElementID&) override { NotFaked(__func__); }
    bool ChainElementExists(const vnMeshChainID&, const vnChainElementID&) const override {
        NotFaked(__func__);
    }
    void GetChainElementIDs(const vnMeshChainID&, std::vector<vnChainElementID>&) const override {
        NotFaked(__func__);
    }
    misc::twAutoPointer<cadcam::twTMesh<float>> GetChainElementMesh(const vnMeshChainID&,
                                                                    const vnChainElementID&) const override {
        NotFaked(__func__);
    }
    vnColor GetChainElementColor(const vnMeshChainID&, const vnChainElementID&) const override {
        NotFaked(__func__);
    }
    void SetChainElementColor(const vnMeshChainID&, const vnChainElementID&, const vnColor&) override {
        NotFaked(__func__);
    }
    void SetChainElementWire(const vnMeshChainID&, const vnChainElementID&, bool) override {
        NotFaked(__func__);
    }
    bool IsChainElementWire(const vnMeshChainID&, const vnChainElementID&) const override {
        NotFaked(__func__);
    }
    void SetChainElementFlag(const vnMeshChainID&, const vnChainElementID&, int) override {
        NotFaked(__func__);
    }
    // Returns int but throws for any combination of the four int arguments.
    int SetCollisionModes(int, int, int, int) override { NotFaked(__func__); }
    void EnableToolCollisionCheck(const vnToolID&, const std::vector<float>&) override { NotFaked(__func__); }
    void DisableToolCollisionCheck(const vnToolID&) override { NotFaked(__func__); }
    void EnableWorkpieceCollisionCheck(const vnProcessID&, const std::vector<float>&) override {
        NotFaked(__func__);
    }
    void DisableWorkpieceCollisionCheck(const vnProcessID&) override { NotFaked(__func__); }
    void EnableChainElementCollisionCheck(const vnMeshChainID&, const vnChainElementID&,
                                          const std::vector<float>&) override {
        NotFaked(__func__);
    }
    void DisableChainElementCollisionCheck(const vnMeshChainID&, const vnChainElementID&) override {
        NotFaked(__func__);
    }
    bool IsToolCollisionChecked(const vnToolID&) const override { NotFaked(__func__); }
    bool IsWorkpieceCollisionChecked(const vnProcessID&) const override { NotFaked(__func__); }
    bool IsChainElementCollisionChecked(const vnMeshChainID&, const vnChainElementID&) const override {
        NotFaked(__func__);
    }
    void AddToolToCollisionScene(const vnToolID&) override { NotFaked(__func__); }
    void RemoveToolFromCollisionScene(const vnToolID&) override { NotFaked(__func__); }
    void AddWorkpieceToCollisionScene(const vnProcessID&) override { NotFaked(__func__); }
    void RemoveWorkpieceFromCollisionScene(const vnProcessID&) override { NotFaked(__func__); }
    void AddMeshChainToCollisionScene(const vnMeshChainID&) override { NotFaked(__func__); }
    void RemoveMeshChainFromCollisionScene(const vnMeshChainID&) override { NotFaked(__func__); }
    bool IsToolInCollisionScene(const vnToolID&) const override { NotFaked(__func__); }
    bool IsWorkpieceInCollisionScene(const vnProcessID&) const override { NotFaked(__func__); }
    bool IsMeshChainInCollisionScene(const vnMeshChainID&) const override { NotFaked(__func__); }
    // The safety-distance getters take output vectors, which are left unwritten; the setters throw
    // before storing anything.
    void GetToolSafetyDistances(const vnToolID&, std::vector<float>&) const override { NotFaked(__func__); }
    void SetToolSafetyDistances(const vnToolID&, const std::vector<float>&) override { NotFaked(__func__); }
    void GetWorkpieceSafetyDistances(const vnProcessID&, std::vector<float>&) const override {
        NotFaked(__func__);
    }
    void SetWorkpieceSafetyDistances(const vnProcessID&, const std::vector<float>&) override {
        NotFaked(__func__);
    }
    void GetMeshChainSafetyDistances(const vnMeshChainID&, std::vector<float>&) const override {
        NotFaked(__func__);
    }
    void SetMeshChainSafetyDistances(const vnMeshChainID&, const std::vector<float>&) override {
        NotFaked(__func__);
    }
    // Draw calls throw too, so a rendering path that reaches the stub stops with an exception
    // naming the draw method.
    void DrawWorkpiece(const vnProcessID&, const vnDrawSettings&) override { NotFaked(__func__); }
    void DrawTool(const vnToolID&, const vnDrawSettings&) override { NotFaked(__func__); }
    void DrawChainElement(const vnMeshChainID&, const vnChainElementID&) override { NotFaked(__func__); }
    vnDrawSettings GetDrawSettings(const vnProcessID&) const override { NotFaked(__func__); }
    void SetDrawModeColors(const int&, const vnColorList&) override { NotFaked(__func__); }
    void SetUseRenderer(const vnProcessID&, bool) override { NotFaked(__func__); }
    // The bounding-box getters throw instead of returning a pointer, null or otherwise.
    const cadcam::tw3dBoundingBox<float>* GetToolBoundingBox() const override { NotFaked(__func__); }
    const cadcam::tw3dBoundingBox<float>* GetStockBoundingBox() const override { NotFaked(__func__); }
    // None of the five reference outputs (two points, operation ID, move ID and float) is written
    // before the throw.
    bool PickWorkpiecePoint(const vnProcessID&, const vnWindowPoint&, cadcam::twTPoint3d<float>&,
                            cadcam::twTPoint3d<float>&, vnOperationID&, vnMoveID&, float&) override {
        NotFaked(__func__);
    }
    bool PickStockEdge(const vnProcessID&, const vnWindowPoint&, float, cadcam::tw3dLine<double>&) override {
        NotFaked(__func__);
    }
    // The process-ID vector is a by-value parameter, so it is copied at the call before the throw;
    // the caller's vector is not affected.
    vnContourListPointer CalculateMeasurementContour(std::vector<vnProcessID>, const vnPlaneDef&,
                                                     const vnContourList&, float, float) override {
        NotFaked(__func__);
    }
    // The area definition pointer is also taken by value and released when the exception unwinds.
    float CalculateMeasurementHeight(std::vector<vnProcessID>,
                                     misc::twAutoPointer<vnRemainingStockAreaDef>) override {
        NotFaked(__func__);
    }
    vnContourListPointer GetStockEdgeLines(const vnProcessID&, double) override { NotFaked(__func__); }
    void SetChunkDetection(const vnSynchronousPosition&, bool) override { NotFaked(__func__); }
    vnProcessID AddChunkProcess() override { NotFaked(__func__); }
    void RemoveUnfixedChunks(bool, float) override { NotFaked(__func__); }
    void RemoveFixedChunks(bool, float) override { NotFaked(__func__); }
    // Saving and loading throw before doing anything with the file name.
    void SaveSimulation(const misc::twstring&) override { NotFaked(__func__); }
    void LoadSimulation(const misc::twstring&) override { NotFaked(__func__); }
    misc::twAutoPointer<cadcam::twTMesh<float>> ExportWorkpieceMesh(const vnProcessID&, float,
                                                                    const misc::twstring&, int) override {
        NotFaked(__func__);
    }
    // Recording queries and controls throw alike; a double that fakes StartRecording still throws
    // on StopRecording unless that is overridden too.
    bool IsRecording() const override { NotFaked(__func__); }
    void StartRecording(const misc::twstring&) override { NotFaked(__func__); }
    void StopRecording() override { NotFaked(__func__); }
    void LoadMachineDefinition(const misc::twstring&) override { NotFaked(__func__); }
    // Throws instead of reporting any memory figure.
    int GetMemoryUsage() const override { NotFaked(__func__); }
    // The key handlers take no arguments and throw like the rest.
    void HandleKeyS() override { NotFaked(__func__); }
    void HandleKeyW() override { NotFaked(__func__); }

protected:
    // Static and protected, so a derived double can call it itself for operations it fakes only in
    // part. The C string is appended to a std::string, which is then passed to the misc::twstring
    // constructor.
    [[noreturn]] static void NotFaked(const char* operation) {
        // Builds a new misc::twException on each call; the message carries the operation name.
        throw misc::twException(0, misc::twstring(std::string("not faked: ") + operation));
    }
};
