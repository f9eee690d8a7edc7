/*
 * Wraps a reference to another Vornal interface object and implements each member shown here by
 * calling the same member on that object with the same arguments, returning its result untouched.
 * It keeps no state besides the reference, so each query reflects the wrapped object's state at
 * the time of the call, and each change lands there directly. A test subclass overrides single
 * members to record calls, alter results or throw, while the rest behaves as the wrapped object
 * does. An override that skips the base call leaves the wrapped object unaware of that call.
 */
#pragma once

#include "twVornalInterface/twVornalInterface.h"

// Passes every operation on to another interface object, which must outlive it. A test derives from
// it and overrides what it wants to watch or break, whatever library stands behind.
class twForwardingVornal : public Vornal::twVornalInterface {
public:
    // Only the reference is stored, so the forwarder cannot be pointed at another object later,
    // and the reference member makes the implicit copy assignment deleted. The explicit keyword
    // stops an interface reference from turning into a forwarder by implicit conversion.
    explicit twForwardingVornal(Vornal::twVornalInterface& inner) : inner_(inner) {}
    // Destroying the forwarder does nothing to the wrapped object, which stays alive with whatever
    // was set through it.
    ~twForwardingVornal() override = default;

    // Returns a non-const reference even from a const forwarder, because the constness of a member
    // function does not reach through a reference member. A test can use it to set up or inspect
    // the wrapped object without going through its own overrides.
    Vornal::twVornalInterface& Inner() const { return inner_; }

    // The new ID comes from the wrapped object, so an override that calls this base version keeps
    // its numbering, while one that invents its own ID returns a process the wrapped object does
    // not know.
    Vornal::vnProcessID AddProcess() override { return inner_.AddProcess(); }
    void SetProcessName(const Vornal::vnProcessID& process, const misc::twstring& name) override {
        inner_.SetProcessName(process, name);
    }
    // Paired with SetProcessName above: if a subclass overrides the setter without calling the
    // base, this getter still reports the wrapped object's old name.
    misc::twstring GetProcessName(const Vornal::vnProcessID& process) const override {
        return inner_.GetProcessName(process);
    }
    void SetSourceFileName(const misc::twstring& path) override { inner_.SetSourceFileName(path); }
    // The forwarder neither clears nor fills the vector; whether prior contents are kept or
    // replaced is up to the wrapped object.
    void GetProcessIDs(std::vector<Vornal::vnProcessID>& processes) const override {
        inner_.GetProcessIDs(processes);
    }
    // ProcessExists, RemoveProcess and GetProcessIDs all reach the same wrapped object with no
    // caching in between, so a removal made here is seen by the next existence check or ID
    // listing.
    bool ProcessExists(const Vornal::vnProcessID& process) const override {
        return inner_.ProcessExists(process);
    }
    void RemoveProcess(const Vornal::vnProcessID& process) override { inner_.RemoveProcess(process); }
    Vornal::vnChannelID AddChannel() override { return inner_.AddChannel(); }
    void SetChannelName(const Vornal::vnChannelID& channel, const misc::twstring& name) override {
        inner_.SetChannelName(channel, name);
    }
    void GetChannelIDs(std::vector<Vornal::vnChannelID>& channels) const override {
        inner_.GetChannelIDs(channels);
    }
    misc::twstring GetChannelName(const Vornal::vnChannelID& channel) const override {
        return inner_.GetChannelName(channel);
    }
    void SetChannelTransform(const Vornal::vnChannelID& channel, const Vornal::vnOrigin& transform) override {
        inner_.SetChannelTransform(channel, transform);
    }
    // The list of new tool IDs is whatever the wrapped object returns for the given tools and
    // channel; the forwarder does not check that its length matches the tool list.
    std::vector<Vornal::vnToolID> AddTool(const Vornal::vnToolList& tools,
                                          const Vornal::vnChannelID& channel) override {
        return inner_.AddTool(tools, channel);
    }
    void GetToolIDs(std::vector<Vornal::vnToolID>& tools) const override { inner_.GetToolIDs(tools); }
    bool ToolExists(const Vornal::vnToolID& tool) const override { return inner_.ToolExists(tool); }
    // Whatever pointer the wrapped object returns, including an empty one, reaches the caller
    // unchanged.
    misc::twAutoPointer<cadcam::twTool> GetTool(const Vornal::vnToolID& tool) const override {
        return inner_.GetTool(tool);
    }
    Vornal::vnChannelID GetToolChannel(const Vornal::vnToolID& tool) const override {
        return inner_.GetToolChannel(tool);
    }
    void SetToolProcesses(const Vornal::vnToolID& tool,
                          const std::vector<Vornal::vnProcessID>& processes) override {
        inner_.SetToolProcesses(tool, processes);
    }
    Vornal::vnOperationID AddOperation(const Vornal::vnToolID& tool, int kind) override {
        return inner_.AddOperation(tool, kind);
    }
    void GetOperationIDs(std::vector<Vornal::vnOperationID>& operations) const override {
        inner_.GetOperationIDs(operations);
    }
    bool OperationExists(const Vornal::vnOperationID& operation) const override {
        return inner_.OperationExists(operation);
    }
    void RemoveOperation(const Vornal::vnOperationID& operation) override {
        inner_.RemoveOperation(operation);
    }
    Vornal::vnToolID GetOperationTool(const Vornal::vnOperationID& operation) const override {
        return inner_.GetOperationTool(operation);
    }
    // The start time set here and the one read back by GetOperationStartTime both go to the
    // wrapped object, so a test that overrides only the getter can report a start time that
    // differs from the one the wrapped object holds.
    void SetOperationStartTime(const Vornal::vnOperationID& operation, float time) override {
        inner_.SetOperationStartTime(operation, time);
    }
    float GetOperationStartTime(const Vornal::vnOperationID& operation) const override {
        return inner_.GetOperationStartTime(operation);
    }
    float GetOperationDuration(const Vornal::vnOperationID& operation) const override {
        return inner_.GetOperationDuration(operation);
    }
    // The move definition pointer is passed on by const reference, so the forwarder adds no
    // pointer object of its own between the caller and the wrapped object.
    Vornal::vnMoveID AddMove(const Vornal::vnOperationID& operation,
                             const misc::twAutoPointer<Vornal::vnMoveDef>& move) override {
        return inner_.AddMove(operation, move);
    }
    misc::twAutoPointer<Vornal::vnMoveDef> GetMove(const Vornal::vnOperationID& operation,
                                                   const Vornal::vnMoveID& move) const override {
        return inner_.GetMove(operation, move);
    }
    int GetMoveCount(const Vornal::vnOperationID& operation) const override {
        return inner_.GetMoveCount(operation);
    }
    // start and time are output parameters written only by the wrapped object; an override that
    // answers without calling the base must set both itself, or the caller keeps the values it
    // passed in.
    void GetMoveTime(const Vornal::vnOperationID& operation, const Vornal::vnMoveID& move, float& start,
                     float& time) const override {
        inner_.GetMoveTime(operation, move, start, time);
    }
    // The caller's vector is filled through the wrapped object; the given time is not compared
    // with GetSimulationTime here.
    void GetMovesAtTime(float time, std::vector<Vornal::vnOperationID>& operations) const override {
        inner_.GetMovesAtTime(time, operations);
    }
    Vornal::vnOrigin GetToolContourAtMove(const Vornal::vnToolID& tool, const Vornal::vnMoveID& move,
                                          float position) const override {
        return inner_.GetToolContourAtMove(tool, move, position);
    }
    // The forwarder keeps no copy of the handler, so an override of this member is the only point
    // where a test can see or replace the handler before the wrapped object gets it.
    void SetEventHandler(const misc::twAutoPointer<Vornal::twVNEventHandler>& handler) override {
        inner_.SetEventHandler(handler);
    }
    // Simulation time lives only in the wrapped object and GetSimulationTime returns its value, so
    // overriding just one of the pair lets the two disagree.
    void SetSimulationTime(float time) override { inner_.SetSimulationTime(time); }
    float GetSimulationTime() const override { return inner_.GetSimulationTime(); }
    void SetUpdateRate(float rate) override { inner_.SetUpdateRate(rate); }
    void Reset() override { inner_.Reset(); }
    void ResetKinematics() override { inner_.ResetKinematics(); }
    void SetProcessToMove(const Vornal::vnProcessID& process, const Vornal::vnOperationID& operation,
                          const Vornal::vnMoveID& move) override {
        inner_.SetProcessToMove(process, operation, move);
    }
    // The pointer comes straight from the wrapped object; the forwarder owns nothing it could
    // point to, so what it refers to and how long that lives are up to the wrapped object, and a
    // null result passes through unchanged.
    const std::vector<Vornal::vnSynchronousPosition>* GetSynchronousPositions() const override {
        return inner_.GetSynchronousPositions();
    }
    void SetSynchronousPosition(const Vornal::vnSynchronousPosition& position, bool save) override {
        inner_.SetSynchronousPosition(position, save);
    }
    // Settings and geometry go on by const reference; the returned workpiece ID is the wrapped
    // object's own, the kind later passed to IsWorkpieceInitialized and InitializeWorkpiece.
    Vornal::vnWorkpieceID AddWorkpiece(const Vornal::vnProcessID& process,
                                       const Vornal::vnWorkpieceSettings& settings,
                                       const misc::twAutoPointer<Vornal::vnGeometrieDef>& geometry) override {
        return inner_.AddWorkpiece(process, settings, geometry);
    }
    void SetTargetShape(const Vornal::vnProcessID& process,
                        const misc::twAutoPointer<Vornal::vnGeometrieDef>& geometry) override {
        inner_.SetTargetShape(process, geometry);
    }
    int GetWorkpieceCount(const Vornal::vnProcessID& process) const override {
        return inner_.GetWorkpieceCount(process);
    }
    // Both the check and InitializeWorkpiece reach the wrapped object, so a test that overrides
    // only this check changes what callers see but not the wrapped object's workpiece state.
    bool IsWorkpieceInitialized(const Vornal::vnProcessID& process,
                                const Vornal::vnWorkpieceID& workpiece) const override {
        return inner_.IsWorkpieceInitialized(process, workpiece);
    }
    void InitializeWorkpiece(const Vornal::vnProcessID& process,
                             const Vornal::vnWorkpieceID& workpiece) override {
        inner_.InitializeWorkpiece(process, workpiece);
    }
    Vornal::vnWorkpieceID GetWorkpieceID(const Vornal::vnProcessID& process) const override {
        return inner_.GetWorkpieceID(process);
    }
    Vornal::vnWorkpieceSettings GetWorkpieceSettings(const Vornal::vnProcessID& process,
                                                     const Vornal::vnWorkpieceID& workpiece) const override {
        return inner_.GetWorkpieceSettings(process, workpiece);
    }
    void SetWorkpieceSettings(const Vornal::vnProcessID& process,
                              const Vornal::vnWorkpieceSettings& settings) override {
        inner_.SetWorkpieceSettings(process, settings);
    }
    bool HasWorkpiece(const Vornal::vnProcessID& process) const override {
        return inner_.HasWorkpiece(process);
    }
    misc::twAutoPointer<Vornal::vnGeometrieDef>
    GetWorkpieceGeometry(const Vornal::vnProcessID& process) const override {
        return inner_.GetWorkpieceGeometry(process);
    }
    // Returns a const reference obtained from the wrapped object, valid only while that object
    // keeps what it refers to. An override must return a reference to something that outlives the
    // call, such as a member, not to a local.
    const Vornal::vnOrigin& GetWorkpieceOrigin(const Vornal::vnProcessID& process,
                                               float time) const override {
        return inner_.GetWorkpieceOrigin(process, time);
    }
    // Takes a synchronous position along with the origin, while GetWorkpieceOrigin reads by time;
    // the forwarder converts neither.
    void SetWorkpieceOrigin(const Vornal::vnProcessID& process, const Vornal::vnSynchronousPosition& position,
                            const Vornal::vnOrigin& origin) override {
        inner_.SetWorkpieceOrigin(process, position, origin);
    }
    Vornal::vnOrigin GetToolOrigin(const Vornal::vnToolID& tool) const override {
        return inner_.GetToolOrigin(tool);
    }
    void SetToolOrigin(const Vornal::vnToolID& tool, const Vornal::vnOrigin& origin) override {
        inner_.SetToolOrigin(tool, origin);
    }
    Vornal::vnOrigin GetMeshChainOrigin(const Vornal::vnMeshChainID& chain, float time) const override {
        return inner_.GetMeshChainOrigin(chain, time);
    }
    void SetMeshChainOrigin(const Vornal::vnMeshChainID& chain, const Vornal::vnSynchronousPosition& position,
                            const Vornal::vnOrigin& origin) override {
        inner_.SetMeshChainOrigin(chain, position, origin);
    }
    Vornal::vnOrigin AddFixture(const Vornal::vnProcessID& process, float time) override {
        return inner_.AddFixture(process, time);
    }
    const Vornal::vnFixtureList* GetFixtures(const Vornal::vnProcessID& process) const override {
        return inner_.GetFixtures(process);
    }
    void SetFixtures(const Vornal::vnProcessID& process, const Vornal::vnFixtureList& fixtures) override {
        inner_.SetFixtures(process, fixtures);
    }
    void GetKinematicNodeIDs(std::vector<Vornal::vnNodeID>& nodes) const override {
        inner_.GetKinematicNodeIDs(nodes);
    }
    misc::twAutoPointer<Vornal::vnKinematicNode>
    GetKinematicNode(const Vornal::vnNodeID& node) const override {
        return inner_.GetKinematicNode(node);
    }
    bool KinematicNodeExists(const Vornal::vnNodeID& node) const override {
        return inner_.KinematicNodeExists(node);
    }
    // The node pointer goes in by const reference, and the returned ID is the wrapped object's,
    // the same kind used later by GetKinematicNode and RemoveKinematicNode.
    Vornal::vnNodeID AddKinematicNode(const misc::twAutoPointer<Vornal::vnKinematicNode>& node) override {
        return inner_.AddKinematicNode(node);
    }
    void RemoveKinematicNode(const Vornal::vnNodeID& node) override { inner_.RemoveKinematicNode(node); }
    // The three Connect calls and the three Get...Operation queries below act on the same wrapped
    // object, so a connection made through the forwarder is what the matching query reports unless
    // one side is overridden.
    void ConnectToolToOperation(const Vornal::vnToolID& tool,
                                const Vornal::vnOperationID& operation) override {
        inner_.ConnectToolToOperation(tool, operation);
    }
    void ConnectProcessToOperation(const Vornal::vnProcessID& process,
                                   const Vornal::vnOperationID& operation) override {
        inner_.ConnectProcessToOperation(process, operation);
    }
    void ConnectMeshChainToOperation(const Vornal::vnMeshChainID& chain,
                                     const Vornal::vnOperationID& operation) override {
        inner_.ConnectMeshChainToOperation(chain, operation);
    }
    Vornal::vnOperationID GetToolOperation(const Vornal::vnToolID& tool) const override {
        return inner_.GetToolOperation(tool);
    }
    Vornal::vnOperationID GetProcessOperation(const Vornal::vnProcessID& process) const override {
        return inner_.GetProcessOperation(process);
    }
    Vornal::vnOperationID GetMeshChainOperation(const Vornal::vnMeshChainID& chain) const override {
        return inner_.GetMeshChainOperation(chain);
    }
    Vornal::vnMeshChainID AddMeshChain() override { return inner_.AddMeshChain(); }
    void GetMeshChainIDs(std::vector<Vornal::vnMeshChainID>& chains) const override {
        inner_.GetMeshChainIDs(chains);
    }
    bool MeshChainExists(const Vornal::vnMeshChainID& chain) const override {
        return inner_.MeshChainExists(chain);
    }
    void SetMeshChainVisible(const Vornal::vnMeshChainID& chain, bool visible) override {
        inner_.SetMeshChainVisible(chain, visible);
    }
    bool IsMeshChainVisible(const Vornal::vnMeshChainID& chain) const override {
        return inner_.IsMeshChainVisible(chain);
    }
    // The mesh pointer is passed on by const reference; the element ID comes from the wrapped
    // object and is used with the same chain in the later element calls.
    Vornal::vnChainElementID
    AddChainElement(const Vornal::vnMeshChainID& chain,
                    const misc::twAutoPointer<cadcam::twTMesh<float>>& mesh) override {
        return inner_.AddChainElement(chain, mesh);
    }
    void RemoveChainElement(const Vornal::vnMeshChainID& chain,
                            const Vornal::vnChainElementID& element) override {
        inner_.RemoveChainElement(chain, element);
    }
    bool ChainElementExists(const Vornal::vnMeshChainID& chain,
                            const Vornal::vnChainElementID& element) const override {
        return inner_.ChainElementExists(chain, element);
    }
    void GetChainElementIDs(const Vornal::vnMeshChainID& chain,
                            std::vector<Vornal::vnChainElementID>& elements) const override {
        inner_.GetChainElementIDs(chain, elements);
    }
    misc::twAutoPointer<cadcam::twTMesh<float>>
    GetChainElementMesh(const Vornal::vnMeshChainID& chain,
                        const Vornal::vnChainElementID& element) const override {
        return inner_.GetChainElementMesh(chain, element);
    }
    Vornal::vnColor GetChainElementColor(const Vornal::vnMeshChainID& chain,
                                         const Vornal::vnChainElementID& element) const override {
        return inner_.GetChainElementColor(chain, element);
    }
    void SetChainElementColor(const Vornal::vnMeshChainID& chain, const Vornal::vnChainElementID& element,
                              const Vornal::vnColor& color) override {
        inner_.SetChainElementColor(chain, element, color);
    }
    void SetChainElementWire(const Vornal::vnMeshChainID& chain, const Vornal::vnChainElementID& element,
                             bool wire) override {
        inner_.SetChainElementWire(chain, element, wire);
    }
    bool IsChainElementWire(const Vornal::vnMeshChainID& chain,
                            const Vornal::vnChainElementID& element) const override {
        return inner_.IsChainElementWire(chain, element);
    }
    void SetChainElementFlag(const Vornal::vnMeshChainID& chain, const Vornal::vnChainElementID& element,
                             int flag) override {
        inner_.SetChainElementFlag(chain, element, flag);
    }
    // All four modes go into one call, and the int it returns comes from the wrapped object
    // unchanged.
    int SetCollisionModes(int rapidMoves, int nonCuttingEdge, int arbor, int holder) override {
        return inner_.SetCollisionModes(rapidMoves, nonCuttingEdge, arbor, holder);
    }
    // Enable and Disable for tools, workpieces and chain elements are forwarded separately, and
    // the forwarder keeps no flag, so IsToolCollisionChecked and its siblings report whatever the
    // wrapped object holds.
    void EnableToolCollisionCheck(const Vornal::vnToolID& tool,
                                  const std::vector<float>& distances) override {
        inner_.EnableToolCollisionCheck(tool, distances);
    }
    void DisableToolCollisionCheck(const Vornal::vnToolID& tool) override {
        inner_.DisableToolCollisionCheck(tool);
    }
    void EnableWorkpieceCollisionCheck(const Vornal::vnProcessID& process,
                                       const std::vector<float>& distances) override {
        inner_.EnableWorkpieceCollisionCheck(process, distances);
    }
    void DisableWorkpieceCollisionCheck(const Vornal::vnProcessID& process) override {
        inner_.DisableWorkpieceCollisionCheck(process);
    }
    void EnableChainElementCollisionCheck(const Vornal::vnMeshChainID& chain,
                                          const Vornal::vnChainElementID& element,
                                          const std::vector<float>& distances) override {
        inner_.EnableChainElementCollisionCheck(chain, element, distances);
    }
    void DisableChainElementCollisionCheck(const Vornal::vnMeshChainID& chain,
                                           const Vornal::vnChainElementID& element) override {
        inner_.DisableChainElementCollisionCheck(chain, element);
    }
    bool IsToolCollisionChecked(const Vornal::vnToolID& tool) const override {
        return inner_.IsToolCollisionChecked(tool);
    }
    bool IsWorkpieceCollisionChecked(const Vornal::vnProcessID& process) const override {
        return inner_.IsWorkpieceCollisionChecked(process);
    }
    bool IsChainElementCollisionChecked(const Vornal::vnMeshChainID& chain,
                                        const Vornal::vnChainElementID& element) const override {
        return inner_.IsChainElementCollisionChecked(chain, element);
    }
    // Adding to or removing from the collision scene changes only the wrapped object; the
    // Is...InCollisionScene queries below read the result from there.
    void AddToolToCollisionScene(const Vornal::vnToolID& tool) override {
        inner_.AddToolToCollisionScene(tool);
    }
    void RemoveToolFromCollisionScene(const Vornal::vnToolID& tool) override {
        inner_.RemoveToolFromCollisionScene(tool);
    }
    void AddWorkpieceToCollisionScene(const Vornal::vnProcessID& process) override {
        inner_.AddWorkpieceToCollisionScene(process);
    }
    void RemoveWorkpieceFromCollisionScene(const Vornal::vnProcessID& process) override {
        inner_.RemoveWorkpieceFromCollisionScene(process);
    }
    void AddMeshChainToCollisionScene(const Vornal::vnMeshChainID& chain) override {
        inner_.AddMeshChainToCollisionScene(chain);
    }
    void RemoveMeshChainFromCollisionScene(const Vornal::vnMeshChainID& chain) override {
        inner_.RemoveMeshChainFromCollisionScene(chain);
    }
    bool IsToolInCollisionScene(const Vornal::vnToolID& tool) const override {
        return inner_.IsToolInCollisionScene(tool);
    }
    bool IsWorkpieceInCollisionScene(const Vornal::vnProcessID& process) const override {
        return inner_.IsWorkpieceInCollisionScene(process);
    }
    bool IsMeshChainInCollisionScene(const Vornal::vnMeshChainID& chain) const override {
        return inner_.IsMeshChainInCollisionScene(chain);
    }
    // The output vector is passed by reference to the wrapped object, which alone decides its
    // contents after the call.
    void GetToolSafetyDistances(const Vornal::vnToolID& tool, std::vector<float>& distances) const override {
        inner_.GetToolSafetyDistances(tool, distances);
    }
    void SetToolSafetyDistances(const Vornal::vnToolID& tool, const std::vector<float>& distances) override {
        inner_.SetToolSafetyDistances(tool, distances);
    }
    void GetWorkpieceSafetyDistances(const Vornal::vnProcessID& process,
                                     std::vector<float>& distances) const override {
        inner_.GetWorkpieceSafetyDistances(process, distances);
    }
    void SetWorkpieceSafetyDistances(const Vornal::vnProcessID& process,
                                     const std::vector<float>& distances) override {
        inner_.SetWorkpieceSafetyDistances(process, distances);
    }
    void GetMeshChainSafetyDistances(const Vornal::vnMeshChainID& chain,
                                     std::vector<float>& distances) const override {
        inner_.GetMeshChainSafetyDistances(chain, distances);
    }
    void SetMeshChainSafetyDistances(const Vornal::vnMeshChainID& chain,
                                     const std::vector<float>& distances) override {
        inner_.SetMeshChainSafetyDistances(chain, distances);
    }
    // Drawing runs in the wrapped object with whatever GL context is current at the call; the
    // forwarder makes no context current and saves no GL state.
    void DrawWorkpiece(const Vornal::vnProcessID& process, const Vornal::vnDrawSettings& settings) override {
        inner_.DrawWorkpiece(process, settings);
    }
    void DrawTool(const Vornal::vnToolID& tool, const Vornal::vnDrawSettings& settings) override {
        inner_.DrawTool(tool, settings);
    }
    void DrawChainElement(const Vornal::vnMeshChainID& chain,
                          const Vornal::vnChainElementID& element) override {
        inner_.DrawChainElement(chain, element);
    }
    // Returns by value the same settings type that DrawWorkpiece and DrawTool take.
    Vornal::vnDrawSettings GetDrawSettings(const Vornal::vnProcessID& process) const override {
        return inner_.GetDrawSettings(process);
    }
    void SetDrawModeColors(const int& drawMode, const Vornal::vnColorList& colors) override {
        inner_.SetDrawModeColors(drawMode, colors);
    }
    void SetUseRenderer(const Vornal::vnProcessID& process, bool use) override {
        inner_.SetUseRenderer(process, use);
    }
    // The bounding box pointers come from the wrapped object as they are and take no process ID
    // here.
    const cadcam::tw3dBoundingBox<float>* GetToolBoundingBox() const override {
        return inner_.GetToolBoundingBox();
    }
    const cadcam::tw3dBoundingBox<float>* GetStockBoundingBox() const override {
        return inner_.GetStockBoundingBox();
    }
    // The hit flag and all five output values are set by the wrapped object. An override that
    // reports a hit without calling the base must fill position, normal, operation, move and
    // deviation itself, since the forwarder writes none of them.
    bool PickWorkpiecePoint(const Vornal::vnProcessID& process, const Vornal::vnWindowPoint& point,
                            cadcam::twTPoint3d<float>& position, cadcam::twTPoint3d<float>& normal,
                            Vornal::vnOperationID& operation, Vornal::vnMoveID& move,
                            float& deviation) override {
        return inner_.PickWorkpiecePoint(process, point, position, normal, operation, move, deviation);
    }
    // The same pattern as PickWorkpiecePoint with one output: the double-precision line is written
    // only by the wrapped object, and the float threshold is passed on unchanged.
    bool PickStockEdge(const Vornal::vnProcessID& process, const Vornal::vnWindowPoint& point,
                       float threshold, cadcam::tw3dLine<double>& line) override {
        return inner_.PickStockEdge(process, point, threshold, line);
    }
    // processes is taken by value to match the interface and is copied again into the wrapped
    // object's by-value parameter, since it is passed as a named variable; plane and contours stay
    // references.
    Vornal::vnContourListPointer CalculateMeasurementContour(std::vector<Vornal::vnProcessID> processes,
                                                             const Vornal::vnPlaneDef& plane,
                                                             const Vornal::vnContourList& contours,
                                                             float maxRadius, float threshold) override {
        return inner_.CalculateMeasurementContour(processes, plane, contours, maxRadius, threshold);
    }
    // The result pointer is passed by value, matching the interface, and the height returned by
    // the wrapped object comes back unchanged.
    float CalculateMeasurementHeight(std::vector<Vornal::vnProcessID> processes,
                                     misc::twAutoPointer<Vornal::vnRemainingStockAreaDef> result) override {
        return inner_.CalculateMeasurementHeight(processes, result);
    }
    // The threshold here is a double while PickStockEdge takes a float; each is passed on in its
    // own type with no conversion in the forwarder.
    Vornal::vnContourListPointer GetStockEdgeLines(const Vornal::vnProcessID& process,
                                                   double threshold) override {
        return inner_.GetStockEdgeLines(process, threshold);
    }
    void SetChunkDetection(const Vornal::vnSynchronousPosition& position, bool detect) override {
        inner_.SetChunkDetection(position, detect);
    }
    Vornal::vnProcessID AddChunkProcess() override { return inner_.AddChunkProcess(); }
    void RemoveUnfixedChunks(bool remove, float minimumVolume) override {
        inner_.RemoveUnfixedChunks(remove, minimumVolume);
    }
    void RemoveFixedChunks(bool remove, float minimumVolume) override {
        inner_.RemoveFixedChunks(remove, minimumVolume);
    }
    // Save and load take a path and reach files only through the wrapped object; the forwarder
    // itself reads and writes nothing.
    void SaveSimulation(const misc::twstring& path) override { inner_.SaveSimulation(path); }
    void LoadSimulation(const misc::twstring& path) override { inner_.LoadSimulation(path); }
    // Error, path and format all go into one call, and the mesh pointer returned, empty or not, is
    // the wrapped object's.
    misc::twAutoPointer<cadcam::twTMesh<float>> ExportWorkpieceMesh(const Vornal::vnProcessID& process,
                                                                    float error, const misc::twstring& path,
                                                                    int format) override {
        return inner_.ExportWorkpieceMesh(process, error, path, format);
    }
    // Recording state lives only in the wrapped object. If StartRecording or StopRecording is
    // overridden without calling the base, the wrapped object never sees that call, and
    // IsRecording keeps reporting its old state.
    bool IsRecording() const override { return inner_.IsRecording(); }
    void StartRecording(const misc::twstring& path) override { inner_.StartRecording(path); }
    void StopRecording() override { inner_.StopRecording(); }
    void LoadMachineDefinition(const misc::twstring& path) override { inner_.LoadMachineDefinition(path); }
    int GetMemoryUsage() const override { return inner_.GetMemoryUsage(); }
    void HandleKeyS() override { inner_.HandleKeyS(); }
    void HandleKeyW() override { inner_.HandleKeyW(); }

private:
    // Not owned: the forwarder never deletes it. Because each member calls through it, calling any
    // member after the wrapped object is destroyed is undefined behaviour.
    Vornal::twVornalInterface& inner_;
};
