#pragma once

// The simulation library's one interface object. The application loads the library module at run
// time (twVornalLibraryLoader), gets the object from the module's CreateVornal and frees it with
// FreeVornal; all other work goes through the virtual operations below.
//
// Contract shared by every operation:
// - Identifiers by const reference, results by value, lists written into the caller's vector
//   (replacing what it held), definitions shared through misc::twAutoPointer: the library keeps
//   its own references to the objects it is given and hands back those same objects (moves, tools,
//   kinematic nodes, chain meshes), so the application's in-place changes reach the library.
// - Failures are misc::twException (or a class derived from it) with a message that stands on its
//   own; nothing else leaves an operation. After a throw the object still answers queries, draws
//   and accepts Reset.
// - Unknown identifiers, -1 included: the existence and state queries (…Exists, Is…, Has…) answer
//   false; the link queries (GetOperationTool, GetToolChannel, GetWorkpieceID, Get…Operation)
//   answer -1; the list queries leave the list empty; the draw and pick operations draw nothing and
//   pick nothing. Every other operation throws for an identifier it does not know.
// - const operations leave what the simulation holds unchanged (an implementation may keep caches).
// - All calls and callbacks run on the user-interface thread. While SetSimulationTime or
//   SetProcessToMove runs, the event handler may call back in: queries, draws, picks, measurement
//   and the settings setters are allowed then; the structural changes and a nested time change
//   throw, and Reset ends the run and resets when the run has returned.
// - Lengths in millimetres, angles in degrees where a number is given, rotations as quaternions.
//   One time unit is the library's (the moves carry no feed).
//
// The order of the operations is the table of the module's virtual operations: append, never
// reorder. This class is the one list of the operations: the build reads it (tools/interface) and
// writes what repeats them, the operation list and names of the recordings and the relay base of
// the decorators and test doubles (twVornalOperations.h). Each operation stays one declaration
// `virtual <result> <name>(<type> <name>, ...) [const] = 0;`, every parameter named.

#include "twVornalInterface/vnEvent.h"
#include "twVornalInterface/vnGeometrieDef.h"
#include "twVornalInterface/vnKinematicNode.h"
#include "twVornalInterface/vnMoveDef.h"
#include "twVornalInterface/vnTypes.h"

#include "cadcam/tw3dBoundingBox.h"
#include "cadcam/tw3dGeometry.h"
#include "cadcam/twMesh.h"
#include "cadcam/twPoint.h"
#include "cadcam/twTool.h"
#include "misc/twAutoPointer.h"
#include "misc/twString.h"

#include <cstdint>
#include <vector>

namespace Vornal {

// The version word of GetVornalVersion: compiler 1800 in bits 31-16, 64-bit build (bit 15), no
// debug build (bit 14), wide text (bit 13), interface revision 34 in bits 11-0. Both sides use the
// constant in every build type, so a sanitizer (debug) build still loads its module.
inline constexpr std::uint32_t kInterfaceRevision = 34;
inline constexpr std::uint32_t kVornalVersion = 0x708A022;
static_assert((kVornalVersion & 0xFFF) == kInterfaceRevision);

// A tool list as AddTool takes it, and the fixture points of a process (workpiece coordinates).
using vnToolList = std::vector<misc::twAutoPointer<cadcam::twTool>>;
using vnFixtureList = std::vector<cadcam::twTPoint3d<float>>;

class twVornalInterface {
public:
    twVornalInterface(const twVornalInterface&) = delete;
    twVornalInterface& operator=(const twVornalInterface&) = delete;

    // ---- Processes, channels, tools, operations, moves ----

    // A new, empty process; the first after a reset is 0, the identifiers grow from there.
    virtual vnProcessID AddProcess() = 0;
    // The name is kept as given (a trailing blank included) and read back by GetProcessName.
    virtual void SetProcessName(const vnProcessID& process, const misc::twstring& name) = 0;
    virtual misc::twstring GetProcessName(const vnProcessID& process) const = 0;
    // The NC program of the process added last.
    virtual void SetSourceFileName(const misc::twstring& path) = 0;
    // Oldest first.
    virtual void GetProcessIDs(std::vector<vnProcessID>& processes) const = 0;
    virtual bool ProcessExists(const vnProcessID& process) const = 0;
    // Removes the process with its workpieces, target, origins, fixtures and collision settings, and
    // what its import made: the channels made for it with their tools and operations, and the
    // synchronous positions only they set. What a process that stays uses stays. A kinematic node
    // linked to what goes is linked to nothing: a removal that so carries a move, stock or target
    // shape that lay within reach beyond it is refused (misc::twException, code
    // vnMoveLimits::refusedMoveCode for a move), and the library stays as it was.
    virtual void RemoveProcess(const vnProcessID& process) = 0;

    // A new channel (one row of the timeline); the first after a reset is 0.
    virtual vnChannelID AddChannel() = 0;
    virtual void SetChannelName(const vnChannelID& channel, const misc::twstring& name) = 0;
    virtual void GetChannelIDs(std::vector<vnChannelID>& channels) const = 0;
    virtual misc::twstring GetChannelName(const vnChannelID& channel) const = 0;
    // Places every tool of the channel by this offset and rotation; simulated states after it are
    // stale until the next time change.
    virtual void SetChannelTransform(const vnChannelID& channel, const vnOrigin& transform) = 0;

    // One identifier per tool, in order; the tool objects are shared, never copied.
    virtual std::vector<vnToolID> AddTool(const vnToolList& tools, const vnChannelID& channel) = 0;
    virtual void GetToolIDs(std::vector<vnToolID>& tools) const = 0;
    virtual bool ToolExists(const vnToolID& tool) const = 0;
    // The very object given to AddTool.
    virtual misc::twAutoPointer<cadcam::twTool> GetTool(const vnToolID& tool) const = 0;
    virtual vnChannelID GetToolChannel(const vnToolID& tool) const = 0;
    // Restricts the processes the tool cuts; without it a tool cuts every process with a workpiece.
    virtual void SetToolProcesses(const vnToolID& tool, const std::vector<vnProcessID>& processes) = 0;

    // A new, empty operation of the tool; the kind (0 from the application) is only stored.
    virtual vnOperationID AddOperation(const vnToolID& tool, int kind) = 0;
    // All operations of all channels, in a stable order.
    virtual void GetOperationIDs(std::vector<vnOperationID>& operations) const = 0;
    virtual bool OperationExists(const vnOperationID& operation) const = 0;
    // Drops the operation and its moves; the tool stays.
    virtual void RemoveOperation(const vnOperationID& operation) = 0;
    virtual vnToolID GetOperationTool(const vnOperationID& operation) const = 0;
    // A negative time counts as 0; the duration is unchanged.
    virtual void SetOperationStartTime(const vnOperationID& operation, float time) = 0;
    virtual float GetOperationStartTime(const vnOperationID& operation) const = 0;
    // Known as soon as the moves are added; 0 for an empty operation.
    virtual float GetOperationDuration(const vnOperationID& operation) const = 0;
    // Numbers the moves 0, 1, ... in the order added and writes each move's duration and end time
    // into the shared object. A move the library cannot simulate (no frame, numbers that are not
    // finite, an arc normal of length 0) is rejected with -1, not an exception.
    virtual vnMoveID AddMove(const vnOperationID& operation, const misc::twAutoPointer<vnMoveDef>& move) = 0;
    // The object given to AddMove; never empty for a move of the operation.
    virtual misc::twAutoPointer<vnMoveDef> GetMove(const vnOperationID& operation,
                                                   const vnMoveID& move) const = 0;
    virtual int GetMoveCount(const vnOperationID& operation) const = 0;
    // The start and end time of the move on the global time axis. A move below 0 gives the
    // operation's start in both, an unknown operation (-1 included) 0 in both; never throws.
    virtual void GetMoveTime(const vnOperationID& operation, const vnMoveID& move, float& start,
                             float& time) const = 0;
    // The operations active at that time (start <= time <= start + duration), in the order of
    // GetOperationIDs.
    virtual void GetMovesAtTime(float time, std::vector<vnOperationID>& operations) const = 0;
    // The frame in which the move's path is expressed, at the position in the move (0 its start):
    // the readers draw frame positions rotated by its quaternion plus its position.
    virtual vnOrigin GetToolContourAtMove(const vnToolID& tool, const vnMoveID& move,
                                          float position) const = 0;

    // ---- Time, run control, events, synchronous positions ----

    // The library keeps a reference and calls it during time changes; released by FreeVornal.
    virtual void SetEventHandler(const misc::twAutoPointer<twVNEventHandler>& handler) = 0;
    // Simulates from the current time to the given one, forwards or backwards, calling the handler
    // synchronously meanwhile (at least once per call) and stopping at the first event it answers
    // with false. A negative time counts as 0; a time that is not a number throws.
    virtual void SetSimulationTime(float time) = 0;
    // The time reached: during a run the progress so far; exactly the asked time once reached.
    virtual float GetSimulationTime() const = 0;
    // How often progress events carry the update flag, in millimetres of move length (default 100).
    virtual void SetUpdateRate(float rate) = 0;
    // Clears processes, channels, tools, operations and positions; the event handler and the
    // kinematics stay.
    virtual void Reset() = 0;
    // Clears the kinematic nodes and the mesh chains; tools and workpieces are then placed by their
    // own origins. Refused as RemoveProcess is where that carries a move, stock or target shape
    // beyond reach; inside a run, refused when asked, otherwise done when the run returns.
    virtual void ResetKinematics() = 0;
    // Positions the process at the start of the move as a time change does (events included);
    // operation -1 goes to time 0.
    virtual void SetProcessToMove(const vnProcessID& process, const vnOperationID& operation,
                                  const vnMoveID& move) = 0;
    // The library's list, sorted by time; never null, valid until the next non-const call.
    virtual const std::vector<vnSynchronousPosition>* GetSynchronousPositions() const = 0;
    // Sets whether the position at that time (matched by time, made when missing) is kept for
    // going back.
    virtual void SetSynchronousPosition(const vnSynchronousPosition& position, bool save) = 0;

    // ---- Workpieces, stock, targets, fixtures, origins ----

    // The stock and the target shape lie within reach (vnShapeBounds) as given, moved by the
    // workpiece transform and wherever the placements in force put them: every door that gives or
    // places them refuses one it would carry beyond and leaves the simulation as it was.
    // Stores the stock's shape and settings; the workpiece is built by InitializeWorkpiece.
    virtual vnWorkpieceID AddWorkpiece(const vnProcessID& process, const vnWorkpieceSettings& settings,
                                       const misc::twAutoPointer<vnGeometrieDef>& geometry) = 0;
    // The shape the stock should reach (drawn on request; the deviation is measured against it).
    virtual void SetTargetShape(const vnProcessID& process,
                                const misc::twAutoPointer<vnGeometrieDef>& geometry) = 0;
    // Workpiece identifiers run from 0 to the count - 1.
    virtual int GetWorkpieceCount(const vnProcessID& process) const = 0;
    virtual bool IsWorkpieceInitialized(const vnProcessID& process, const vnWorkpieceID& workpiece) const = 0;
    // Builds the initial stock from the shape and the stored settings.
    virtual void InitializeWorkpiece(const vnProcessID& process, const vnWorkpieceID& workpiece) = 0;
    // The process's workpiece (the last added), -1 without one.
    virtual vnWorkpieceID GetWorkpieceID(const vnProcessID& process) const = 0;
    virtual vnWorkpieceSettings GetWorkpieceSettings(const vnProcessID& process,
                                                     const vnWorkpieceID& workpiece) const = 0;
    // Stores the record on every initialised workpiece of the process and rebuilds their initial
    // stock, dropping what was simulated.
    virtual void SetWorkpieceSettings(const vnProcessID& process, const vnWorkpieceSettings& settings) = 0;
    virtual bool HasWorkpiece(const vnProcessID& process) const = 0;
    // Never empty for a process: one without stock gives a shape named "vnGeometrieDefEmpty".
    virtual misc::twAutoPointer<vnGeometrieDef> GetWorkpieceGeometry(const vnProcessID& process) const = 0;
    // Valid until the next non-const call.
    virtual const vnOrigin& GetWorkpieceOrigin(const vnProcessID& process, float time) const = 0;
    // From that synchronous position on (the position is made when missing).
    virtual void SetWorkpieceOrigin(const vnProcessID& process, const vnSynchronousPosition& position,
                                    const vnOrigin& origin) = 0;
    virtual vnOrigin GetToolOrigin(const vnToolID& tool) const = 0;
    // The frame in which the tool's moves are read.
    virtual void SetToolOrigin(const vnToolID& tool, const vnOrigin& origin) = 0;
    virtual vnOrigin GetMeshChainOrigin(const vnMeshChainID& chain, float time) const = 0;
    virtual void SetMeshChainOrigin(const vnMeshChainID& chain, const vnSynchronousPosition& position,
                                    const vnOrigin& origin) = 0;
    // The origin of the process's workpiece at that time, in which the caller expresses a picked
    // point before it adds the point with SetFixtures.
    virtual vnOrigin AddFixture(const vnProcessID& process, float time) = 0;
    // The process's clamp points; never null, valid until the next non-const call.
    virtual const vnFixtureList* GetFixtures(const vnProcessID& process) const = 0;
    virtual void SetFixtures(const vnProcessID& process, const vnFixtureList& fixtures) = 0;

    // ---- Kinematic nodes, links to operations, mesh chains ----

    // In the library's order (ascending identifiers).
    virtual void GetKinematicNodeIDs(std::vector<vnNodeID>& nodes) const = 0;
    // The library's own node object, never empty for a known node; its type is 1 to 5.
    virtual misc::twAutoPointer<vnKinematicNode> GetKinematicNode(const vnNodeID& node) const = 0;
    virtual bool KinematicNodeExists(const vnNodeID& node) const = 0;
    // Keeps the object itself: later changes through GetKinematicNode act on it.
    virtual vnNodeID AddKinematicNode(const misc::twAutoPointer<vnKinematicNode>& node) = 0;
    // The node's children move up to its parent (or become roots).
    virtual void RemoveKinematicNode(const vnNodeID& node) = 0;
    virtual void ConnectToolToOperation(const vnToolID& tool, const vnOperationID& operation) = 0;
    virtual void ConnectProcessToOperation(const vnProcessID& process, const vnOperationID& operation) = 0;
    virtual void ConnectMeshChainToOperation(const vnMeshChainID& chain, const vnOperationID& operation) = 0;
    virtual vnOperationID GetToolOperation(const vnToolID& tool) const = 0;
    virtual vnOperationID GetProcessOperation(const vnProcessID& process) const = 0;
    virtual vnOperationID GetMeshChainOperation(const vnMeshChainID& chain) const = 0;

    // A new, visible, empty chain.
    virtual vnMeshChainID AddMeshChain() = 0;
    virtual void GetMeshChainIDs(std::vector<vnMeshChainID>& chains) const = 0;
    virtual bool MeshChainExists(const vnMeshChainID& chain) const = 0;
    // An invisible chain draws nothing.
    virtual void SetMeshChainVisible(const vnMeshChainID& chain, bool visible) = 0;
    virtual bool IsMeshChainVisible(const vnMeshChainID& chain) const = 0;
    // Shares the mesh; the new element gets an identifier not used before in the chain.
    virtual vnChainElementID AddChainElement(const vnMeshChainID& chain,
                                             const misc::twAutoPointer<cadcam::twTMesh<float>>& mesh) = 0;
    // The identifiers of the other elements stay.
    virtual void RemoveChainElement(const vnMeshChainID& chain, const vnChainElementID& element) = 0;
    virtual bool ChainElementExists(const vnMeshChainID& chain, const vnChainElementID& element) const = 0;
    virtual void GetChainElementIDs(const vnMeshChainID& chain,
                                    std::vector<vnChainElementID>& elements) const = 0;
    // The object given to AddChainElement.
    virtual misc::twAutoPointer<cadcam::twTMesh<float>>
    GetChainElementMesh(const vnMeshChainID& chain, const vnChainElementID& element) const = 0;
    // Its alpha decides the drawing pass: 1 opaque, below 1 transparent.
    virtual vnColor GetChainElementColor(const vnMeshChainID& chain,
                                         const vnChainElementID& element) const = 0;
    virtual void SetChainElementColor(const vnMeshChainID& chain, const vnChainElementID& element,
                                      const vnColor& color) = 0;
    virtual void SetChainElementWire(const vnMeshChainID& chain, const vnChainElementID& element,
                                     bool wire) = 0;
    virtual bool IsChainElementWire(const vnMeshChainID& chain, const vnChainElementID& element) const = 0;
    // A bit set stored with the element; the application sets 1 on a mesh it has replaced.
    virtual void SetChainElementFlag(const vnMeshChainID& chain, const vnChainElementID& element,
                                     int flag) = 0;

    // ---- Collisions and safety distances ----

    // Each mode 0 disabled, 1 cut (the part removes material), 2 check (the part raises a
    // collision event). Returns 0.
    virtual int SetCollisionModes(int rapidMoves, int nonCuttingEdge, int arbor, int holder) = 0;
    // The distances are used only when the object has none yet.
    virtual void EnableToolCollisionCheck(const vnToolID& tool, const std::vector<float>& distances) = 0;
    virtual void DisableToolCollisionCheck(const vnToolID& tool) = 0;
    virtual void EnableWorkpieceCollisionCheck(const vnProcessID& process,
                                               const std::vector<float>& distances) = 0;
    virtual void DisableWorkpieceCollisionCheck(const vnProcessID& process) = 0;
    virtual void EnableChainElementCollisionCheck(const vnMeshChainID& chain, const vnChainElementID& element,
                                                  const std::vector<float>& distances) = 0;
    virtual void DisableChainElementCollisionCheck(const vnMeshChainID& chain,
                                                   const vnChainElementID& element) = 0;
    virtual bool IsToolCollisionChecked(const vnToolID& tool) const = 0;
    virtual bool IsWorkpieceCollisionChecked(const vnProcessID& process) const = 0;
    virtual bool IsChainElementCollisionChecked(const vnMeshChainID& chain,
                                                const vnChainElementID& element) const = 0;
    virtual void AddToolToCollisionScene(const vnToolID& tool) = 0;
    virtual void RemoveToolFromCollisionScene(const vnToolID& tool) = 0;
    virtual void AddWorkpieceToCollisionScene(const vnProcessID& process) = 0;
    virtual void RemoveWorkpieceFromCollisionScene(const vnProcessID& process) = 0;
    virtual void AddMeshChainToCollisionScene(const vnMeshChainID& chain) = 0;
    virtual void RemoveMeshChainFromCollisionScene(const vnMeshChainID& chain) = 0;
    virtual bool IsToolInCollisionScene(const vnToolID& tool) const = 0;
    virtual bool IsWorkpieceInCollisionScene(const vnProcessID& process) const = 0;
    virtual bool IsMeshChainInCollisionScene(const vnMeshChainID& chain) const = 0;
    // Safety distances are read and written as a whole list.
    virtual void GetToolSafetyDistances(const vnToolID& tool, std::vector<float>& distances) const = 0;
    virtual void SetToolSafetyDistances(const vnToolID& tool, const std::vector<float>& distances) = 0;
    virtual void GetWorkpieceSafetyDistances(const vnProcessID& process,
                                             std::vector<float>& distances) const = 0;
    virtual void SetWorkpieceSafetyDistances(const vnProcessID& process,
                                             const std::vector<float>& distances) = 0;
    virtual void GetMeshChainSafetyDistances(const vnMeshChainID& chain,
                                             std::vector<float>& distances) const = 0;
    virtual void SetMeshChainSafetyDistances(const vnMeshChainID& chain,
                                             const std::vector<float>& distances) = 0;

    // ---- Drawing, draw settings, bounding boxes, picking ----
    // The draw operations draw into the OpenGL context that is current, with its matrices, lights
    // and pass state, restore what they change, and do not throw for ordinary states.

    // The stock at the current time in the record's draw mode, and the target shape on request.
    virtual void DrawWorkpiece(const vnProcessID& process, const vnDrawSettings& settings) = 0;
    // -1 draws every tool at its current pose.
    virtual void DrawTool(const vnToolID& tool, const vnDrawSettings& settings) = 0;
    virtual void DrawChainElement(const vnMeshChainID& chain, const vnChainElementID& element) = 0;
    // The record last drawn with, or the process defaults before the first draw.
    virtual vnDrawSettings GetDrawSettings(const vnProcessID& process) const = 0;
    // The colours of draw mode 2 (by operation) or 3 (by deviation).
    virtual void SetDrawModeColors(const int& drawMode, const vnColorList& colors) = 0;
    virtual void SetUseRenderer(const vnProcessID& process, bool use) = 0;
    // Boxes of the region the last move swept with the tool and changed in the stock; the empty
    // box before any move. Never null, valid until the next non-const call.
    virtual const cadcam::tw3dBoundingBox<float>* GetToolBoundingBox() const = 0;
    virtual const cadcam::tw3dBoundingBox<float>* GetStockBoundingBox() const = 0;
    // The stock point under the window point, with the current OpenGL matrices: its position,
    // outward normal, the operation and move that cut it (-1 for an uncut face) and its deviation
    // from the target shape. The outputs are untouched when nothing is hit.
    virtual bool PickWorkpiecePoint(const vnProcessID& process, const vnWindowPoint& point,
                                    cadcam::twTPoint3d<float>& position, cadcam::twTPoint3d<float>& normal,
                                    vnOperationID& operation, vnMoveID& move, float& deviation) = 0;
    // The stock edge line within the threshold of the window point.
    virtual bool PickStockEdge(const vnProcessID& process, const vnWindowPoint& point, float threshold,
                               cadcam::tw3dLine<double>& line) = 0;

    // ---- Measurement, stock edge lines, chunks ----

    // The section of the processes' stock by the plane, inside the constrain contours, as closed
    // contours of lines and arcs (arcs up to maxRadius, within the chordal threshold). Never empty;
    // an empty list when nothing remains.
    virtual vnContourListPointer CalculateMeasurementContour(std::vector<vnProcessID> processes,
                                                             const vnPlaneDef& plane,
                                                             const vnContourList& contours, float maxRadius,
                                                             float threshold) = 0;
    // The largest extent of stock along the plane's unit normal inside the result's contours.
    virtual float CalculateMeasurementHeight(std::vector<vnProcessID> processes,
                                             misc::twAutoPointer<vnRemainingStockAreaDef> result) = 0;
    // The sharp edges of the process's current stock as contours of lines and arcs, within the
    // chordal threshold; a negative threshold gives the raw segments. Empty or an empty list when
    // there are none.
    virtual vnContourListPointer GetStockEdgeLines(const vnProcessID& process, double threshold) = 0;
    // Whether chunks are looked for from the position at that time to the next one.
    virtual void SetChunkDetection(const vnSynchronousPosition& position, bool detect) = 0;
    // An empty process that receives the next chunk split off.
    virtual vnProcessID AddChunkProcess() = 0;
    // Remove the material that is not fixed (or that is fixed) to a clamp point; the float is the
    // volume in cubic millimetres below which a chunk always goes (0: none).
    virtual void RemoveUnfixedChunks(bool remove, float minimumVolume) = 0;
    virtual void RemoveFixedChunks(bool remove, float minimumVolume) = 0;

    // ---- Files ----

    // One format for .vnap and .ipwm; a failed save leaves an existing file as it was.
    virtual void SaveSimulation(const misc::twstring& path) = 0;
    // Replaces everything the library holds once the whole file is read and checked; a failed load
    // leaves what it held.
    virtual void LoadSimulation(const misc::twstring& path) = 0;
    // Writes the process's current stock surface, simplified within the error (mm), as STL
    // (format 2 binary, 1 ASCII). Returns an empty pointer: the mesh is in the file.
    virtual misc::twAutoPointer<cadcam::twTMesh<float>>
    ExportWorkpieceMesh(const vnProcessID& process, float error, const misc::twstring& path, int format) = 0;
    virtual bool IsRecording() const = 0;
    // Records every later call into the file until StopRecording or FreeVornal.
    virtual void StartRecording(const misc::twstring& path) = 0;
    virtual void StopRecording() = 0;
    // Adds the machine's nodes, mesh chains and processes of the XML file.
    virtual void LoadMachineDefinition(const misc::twstring& path) = 0;

    // ---- Miscellaneous ----

    // Bytes of simulation memory in use; read as unsigned, saturated at 0xFFFFFFFF.
    virtual int GetMemoryUsage() const = 0;
    // The view forwards the keys 's' and 'w'.
    virtual void HandleKeyS() = 0;
    virtual void HandleKeyW() = 0;

    // ---- Processes, continued (the table only grows at its end) ----

    // Takes back a process whose import failed: removes it as RemoveProcess does and, where no
    // object numbered after it is left, gives back the identifiers that it and what its import made
    // had taken, so that the next objects are numbered as if it had never been added.
    virtual void TakeBackProcess(const vnProcessID& process) = 0;

    // ---- Placements, a query allowed while a run is on ----

    // Why the placements now in force would be refused, empty when nothing is: first a kinematic
    // node's own place (a free node's origin, an axis's position beyond vnMoveLimits::largestLength
    // or its value beyond vnMoveLimits::largestSweep, or one of them not finite), then a move that
    // the channel transforms, tool origins, workpiece origins and kinematic nodes would carry beyond
    // the limits in the stock of a process it cuts, at any time it runs, where it is played ("Move 2
    // of operation 0 is refused in the stock of process 0: its end point lies farther than 1000 m
    // from the origin."), then a stock or target shape they would carry beyond reach ("The stock of
    // process 0, where its placement puts it from time 0, reaches 1000100 mm along X, farther from
    // the origin than the 1000 m within which the library simulates."). For the application, which
    // writes nodes' fields directly and asks here afterwards.
    virtual misc::twstring GetPlacementRefusal() const = 0;
    // The same for one node whose fields the application has just written, judged against before,
    // a node of its type holding the fields as they stood until the write: the node's own place,
    // then the first move that the write carries beyond the limits and that lay within them before,
    // then the first stock or target shape that it so carries. A move or shape that lay beyond already
    // is not the write's doing, so a write that leaves it where it was, or brings it back, is not
    // refused. The library's node is looked at as before
    // for the time of the question only.
    virtual misc::twstring GetPlacementRefusalSince(const vnNodeID& node,
                                                    const misc::twAutoPointer<vnKinematicNode>& before) = 0;

    // ---- Moves, continued ----

    // Why the last move given to AddMove was rejected with -1, worded to go on after "is refused: "
    // ("the tool of its operation cannot cut: ..."); empty when that move was taken, or none was
    // given. For the application, which refuses a program whose move the library rejects and names
    // the library's reason.
    virtual misc::twstring GetMoveRefusal() const = 0;

protected:
    twVornalInterface() = default;
    // Only the module's FreeVornal deletes the object.
    virtual ~twVornalInterface();
};

// The module's three exports, unmangled. GetVornalVersion is optional for a loader; CreateVornal
// returns a new object (never null); FreeVornal deletes it and releases what it holds, without any
// OpenGL call.
using GetVornalVersionFunction = std::uint32_t (*)();
using CreateVornalFunction = twVornalInterface* (*)();
using FreeVornalFunction = void (*)(twVornalInterface*);

} // namespace Vornal

extern "C" {
std::uint32_t GetVornalVersion();
Vornal::twVornalInterface* CreateVornal();
void FreeVornal(Vornal::twVornalInterface* vornal);
}
