#pragma once

// The simulation's model: everything the application has built through the interface, in one
// place. twModelState holds it as plain data (what a serializer writes and reads back); twModel
// keeps it consistent: it numbers the objects, fills in the moves' durations by the time model,
// derives the synchronous positions, places tools, workpieces and mesh chains over time through the
// kinematic tree, and records which stretch of the time axis a change made stale.

#include "twVornal/model/twMath.h"
#include "twVornal/model/twMoveList.h"
#include "twVornal/model/twMovePath.h"

#include "twVornalInterface/twVornalInterface.h"

#include "misc/twAutoPointer.h"
#include "misc/twString.h"

#include <array>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace Vornal {

// The shape of a process without stock. The view knows the type name; no class of the interface
// returns it.
class vnGeometrieDefEmpty : public vnGeometrieDef {
public:
    misc::twstring GetTypeName() const override;
};

// Collision checking, scene membership and safety distances of one object. A mesh chain's checking
// is per element (twChainElement), its membership and distances per chain.
struct twCollisionSettings {
    bool checked = false;
    bool inScene = false;
    std::vector<float> safetyDistances;
};

struct twWorkpiece {
    vnWorkpieceSettings settings;
    misc::twAutoPointer<vnGeometrieDef> geometry;
    bool initialized = false;
};

// The identifiers the next objects of each kind get. Reset restarts the first four, ResetKinematics
// the last two.
struct twNextIds {
    std::int32_t process = 0;
    std::int32_t channel = 0;
    std::int32_t tool = 0;
    std::int32_t operation = 0;
    std::int32_t node = 0;
    std::int32_t chain = 0;
};

struct twProcess {
    misc::twstring name;
    misc::twstring sourceFile;
    std::vector<twWorkpiece> workpieces;
    misc::twAutoPointer<vnGeometrieDef> target;
    // The workpiece's origin over time (piecewise constant, from each entry's time on).
    vnOriginListWrapper origins;
    // Clamp points in workpiece coordinates.
    vnFixtureList fixtures;
    // The record of the last draw, the defaults before it.
    vnDrawSettings drawSettings;
    bool useRenderer = true;
    // Made by AddChunkProcess to receive a chunk split off another process.
    bool chunkReceiver = false;
    twCollisionSettings collision;
    std::int32_t operation = -1;
    // Where the numbering stood before the process was added: what taking it back gives back. None
    // for a process read from a file.
    std::optional<twNextIds> numberedFrom;
};

struct twChannel {
    misc::twstring name;
    // Placed before every pose of the channel's tools.
    vnOrigin transform;
    // The process whose import made the channel, recorded when that import made it; -1 for none.
    // The channel goes with it (twModel::RemoveProcess).
    std::int32_t process = -1;
};

struct twToolEntry {
    // The application's object itself.
    misc::twAutoPointer<cadcam::twTool> tool;
    std::int32_t channel = -1;
    // The frame in which the tool's moves are read.
    vnOrigin origin;
    // When restricted the tool cuts the listed processes, otherwise every process with a workpiece.
    bool restricted = false;
    std::vector<std::int32_t> processes;
    twCollisionSettings collision;
    std::int32_t operation = -1;
};

struct twOperation {
    std::int32_t tool = -1;
    std::int32_t kind = 0;
    float startTime = 0;
    // Copies of the moves the application handed over.
    twMoveList moves;
    // What the moves that are cut reach in their own frame (ExtendByReachPoints), as far as any
    // added ever did: what a placement of the whole operation must keep within reach.
    twBox3 reach;

    double Duration() const { return moves.empty() ? 0.0 : moves.End(moves.size() - 1); }
    // The operation's duration as the interface reports it.
    float DurationF() const { return static_cast<float>(Duration()); }
    // Start plus duration summed in float, as every caller of the interface computes the end; the
    // time axis ends the operation exactly there.
    float EndTime() const { return startTime + DurationF(); }
};

struct twChainElement {
    // The application's object itself.
    misc::twAutoPointer<cadcam::twTMesh<float>> mesh;
    vnColor color{0.7f, 0.7f, 0.7f, 1.0f};
    bool wire = false;
    std::int32_t flags = 0;
    bool collisionChecked = false;
};

struct twMeshChain {
    bool visible = true;
    std::map<std::int32_t, twChainElement> elements;
    std::int32_t nextElement = 0;
    vnOriginListWrapper origins;
    twCollisionSettings collision;
    std::int32_t operation = -1;
};

// What was set at the time of a synchronous position. A time with an entry is a position whether
// or not an operation starts or ends there.
struct twPositionSetting {
    bool save = true;
    bool chunkDetection = false;
};

// Settings of the whole simulation (kept by Reset).
struct twModelSettings {
    enum CollisionPart { RapidMoves = 0, NonCuttingEdge = 1, Arbor = 2, Holder = 3 };

    // 0 disabled, 1 cut, 2 check; the application's defaults until it sends its own.
    std::int32_t collisionModes[4] = {1, 0, 0, 0};
    // Millimetres of path between progress events that carry the update flag.
    float updateRate = 100.0f;
    vnColorList operationColors;
    vnColorList deviationColors;
    bool removeUnfixedChunks = false;
    float unfixedMinimumVolume = 0.0f;
    bool removeFixedChunks = false;
    float fixedMinimumVolume = 0.0f;
    // The view's keys 's' and 'w'.
    bool smoothShading = true;
    bool wireOverlay = false;
};

// Everything the model holds, by identifier in ascending (creation) order.
struct twModelState {
    std::map<std::int32_t, twProcess> processes;
    std::map<std::int32_t, twChannel> channels;
    std::map<std::int32_t, twToolEntry> tools;
    std::map<std::int32_t, twOperation> operations;
    // The application's node objects themselves: it writes their fields in place.
    std::map<std::int32_t, misc::twAutoPointer<vnKinematicNode>> nodes;
    std::map<std::int32_t, twMeshChain> chains;
    std::map<float, twPositionSetting> positionSettings;
    twModelSettings settings;
    twNextIds next;
    // The process of the import under way: the one the import's AddProcess made. Its source file
    // name and the channel it adds belong to it. None after a load, a machine definition, a reset
    // or its removal: a process read from a file, made for a chunk or by a machine definition is
    // filled by no import, so nothing added later is credited to it.
    std::int32_t importing = -1;

    twModelState();
};

// A place on the time axis: an operation, its move and the fraction of that move done (-1 when
// none).
struct twMovePosition {
    std::int32_t operation = -1;
    std::int32_t move = -1;
    double positionInMove = 0;
};

// A world pose at some time, with the operation and move it comes from (-1 when none).
struct twToolPose : twMovePosition {
    math::twRigid pose;
};

// A move that the placements carry, in the stock of a process that its operation cuts, beyond what
// the library simulates (PlacedRefusal).
struct twMoveBeyondReach {
    std::int32_t operation = -1;
    std::int32_t move = -1;
    std::int32_t process = -1;
    // As vnMoveLimits words it: "its end point lies farther than 1000 m from the origin".
    std::string reason;
    // A time at which the placements that carry it there are in force: where it starts, or where
    // they change while it runs.
    double time = 0;

    // "move 2 of operation 0 is refused in the stock of process 0: " and the reason, the numbers as
    // the status bar shows them.
    misc::twstring Describe() const;
    // The same as a sentence of its own: capitalised, with a full stop.
    misc::twstring Sentence() const;
};

class twModel {
public:
    twModel() = default;
    // A model of a state read elsewhere, to be checked before a model adopts it (TakeState).
    explicit twModel(twModelState state) : state_(std::move(state)) { IndexNodes(); }

    const twModelState& State() const { return state_; }
    // The settings of the whole simulation: none of them makes a simulated state stale.
    twModelSettings& Settings() { return state_.settings; }
    // Replaces everything with a state read elsewhere (a saved simulation).
    void Replace(twModelState state);
    // Gives the state up; the model is left empty, as a new one.
    twModelState TakeState();

    // ---- Lookups: null for an unknown identifier ----
    twProcess* FindProcess(std::int32_t id);
    const twProcess* FindProcess(std::int32_t id) const;
    twChannel* FindChannel(std::int32_t id);
    const twChannel* FindChannel(std::int32_t id) const;
    twToolEntry* FindTool(std::int32_t id);
    const twToolEntry* FindTool(std::int32_t id) const;
    twOperation* FindOperation(std::int32_t id);
    const twOperation* FindOperation(std::int32_t id) const;
    misc::twAutoPointer<vnKinematicNode> FindNode(std::int32_t id) const;
    twMeshChain* FindChain(std::int32_t id);
    const twMeshChain* FindChain(std::int32_t id) const;
    twChainElement* FindElement(std::int32_t chain, std::int32_t element);
    const twChainElement* FindElement(std::int32_t chain, std::int32_t element) const;

    // ---- Structure. The operation name is for the messages of the twVornalException they throw.
    // A process of an import: the import's later calls belong to it (twModelState::importing).
    std::int32_t AddProcess(const misc::twstring& name = {});
    // An empty process to receive a chunk ("Chunk <identifier>"); no import fills it.
    std::int32_t AddChunkProcess();
    // While it lives, processes that no import fills may be added (a machine definition's, a chunk
    // process); at its end the import that was under way goes on, if its process is still there.
    class KeptImport {
    public:
        explicit KeptImport(twModel& model) : model_(model), importing_(model.state_.importing) {}
        ~KeptImport() { model_.ResumeImport(importing_); }
        KeptImport(const KeptImport&) = delete;
        KeptImport& operator=(const KeptImport&) = delete;

    private:
        twModel& model_;
        std::int32_t importing_;
    };
    // Removes the process and what its import made: its channels with their tools and operations,
    // and the synchronous positions set at the removed operations' ends or the process's origins;
    // whatever a process that stays uses (a tool that cuts it by name, an operation it is linked to)
    // stays, with its channel. A kinematic node linked to what goes is linked to nothing and places
    // what hangs below it without it: a removal that so carries a move, stock or target shape of
    // what stays beyond reach that lay within before is refused, and the model is left as it was
    // (KeepWholeModelWithinReach).
    void RemoveProcess(std::int32_t process, const char* operation);
    // Removes the process as RemoveProcess does, then gives back the identifiers of each kind that
    // it and what its import made had taken, where no object of that kind numbered after them is
    // left: an import that failed leaves the numbering as it found it.
    void TakeBackProcess(std::int32_t process, const char* operation);
    void SetSourceFileName(const misc::twstring& path, const char* operation);
    std::int32_t AddChannel();
    // The doors that change where a cut move is carried (the placements, the nodes, the processes a
    // tool or operation cuts, a workpiece, an operation's start time, a move added) refuse a change
    // that carries a move beyond the limits where it is cut (FindMoveBeyondReach) when the move lay
    // within them before; a move that lay beyond already is no change's doing, so that a state with
    // moves beyond reach never traps an edit. A refused change leaves the model as it was, the
    // numbering included (twVornalException::MoveBeyondReach). The placements also refuse a place
    // beyond the moves' reach (CheckOrigin).
    void SetChannelTransform(std::int32_t channel, const vnOrigin& transform, const char* operation);
    std::vector<std::int32_t> AddTools(const vnToolList& tools, std::int32_t channel, const char* operation);
    void SetToolProcesses(std::int32_t tool, const std::vector<std::int32_t>& processes,
                          const char* operation);
    void SetToolOrigin(std::int32_t tool, const vnOrigin& origin, const char* operation);
    std::int32_t AddOperation(std::int32_t tool, std::int32_t kind);
    void RemoveOperation(std::int32_t operation);
    void SetOperationStartTime(std::int32_t operation, float time, const char* operationName);
    // The move's number, or -1 when the move cannot be simulated (reason in why). The model keeps a
    // copy and writes the duration and end time into the application's object. A move that the
    // placements in force where it is cut carry beyond reach is refused (twVornalException with
    // vnMoveLimits::refusedMoveCode), and not kept.
    std::int32_t AddMove(std::int32_t operation, const misc::twAutoPointer<vnMoveDef>& move,
                         misc::twstring& why);

    // The stock and the target shape lie within reach under every placement in force
    // (CheckShapeWithinReach); so they stay: SetWorkpieceSettings, SetWorkpieceOrigin,
    // SetToolOrigin, SetChainOrigin, AddNode and RemoveNode refuse a change that would carry one
    // beyond that lay within before, and leave the model as it was.
    std::int32_t AddWorkpiece(std::int32_t process, const vnWorkpieceSettings& settings,
                              const misc::twAutoPointer<vnGeometrieDef>& geometry, const char* operation);
    void SetTargetShape(std::int32_t process, const misc::twAutoPointer<vnGeometrieDef>& geometry,
                        const char* operation);
    // Refuses the shape as the process's next workpiece (with its settings) or as its target shape
    // (without) where a placement in force would carry it beyond reach (FindShapeBeyondReach).
    void CheckShapeWithinReach(std::int32_t process, const vnGeometrieDef& shape,
                               const vnWorkpieceSettings* settings, const char* operation) const;
    // The stock of the workpiece is built from its shape and settings: the simulated states go.
    void InitializeWorkpiece(std::int32_t process, std::int32_t workpiece);
    void SetWorkpieceSettings(std::int32_t process, const vnWorkpieceSettings& settings,
                              const char* operation);
    void SetWorkpieceOrigin(std::int32_t process, float time, const vnOrigin& origin, const char* operation);
    void SetFixtures(std::int32_t process, const vnFixtureList& fixtures, const char* operation);
    // Links a tool or mesh chain to an operation, which places nothing that cuts.
    void Connect(std::int32_t& link, std::int32_t operation);
    // A process linked to an operation is cut by the operation's tool.
    void ConnectProcess(std::int32_t process, std::int32_t operation, const char* operationName);

    std::int32_t AddNode(const misc::twAutoPointer<vnKinematicNode>& node, const char* operation);
    void RemoveNode(std::int32_t node, const char* operation);
    std::int32_t AddChain();
    std::int32_t AddChainElement(std::int32_t chain, const misc::twAutoPointer<cadcam::twTMesh<float>>& mesh,
                                 const char* operation);
    void RemoveChainElement(std::int32_t chain, std::int32_t element);
    void SetChainOrigin(std::int32_t chain, float time, const vnOrigin& origin, const char* operation);

    // ---- Synchronous positions ----
    // Sorted by time; flag3 is left clear (the time controller adds it).
    const std::vector<vnSynchronousPosition>& Positions() const;
    // The setting at that time, made (a user position) when the time has none.
    twPositionSetting& PositionSetting(float time, const char* operation);
    // Chunk detection from that position on; what was simulated after it is stale.
    void SetChunkDetection(float time, bool detect, const char* operation);

    // ---- Resets: objects go, settings stay ----
    void Reset();
    // The nodes and mesh chains go, and the tools and workpieces are placed by their own origins:
    // refused, with the model as it was, where that carries a move, stock or target shape beyond
    // reach that lay within before.
    void ResetKinematics(const char* operation);
    // Refuses as ResetKinematics would, and leaves the model as it is: for a reset asked for while
    // a run goes on, which takes place when the run returns.
    void CheckKinematicsReset(const char* operation);

    // ---- Time axis ----
    // The operations with start <= time <= end, in identifier order.
    std::vector<std::int32_t> OperationsAt(double time) const;
    // The global start and end of a move of the operation, none after the operation's end; a move
    // below 0 gives the operation's start in both, a move beyond the last its end.
    void MoveTime(const twOperation& operation, std::int32_t move, double& start, double& end) const;
    double EndTime() const;

    // ---- Placement over time ----
    // World placement of a kinematic node: its parents' placements, then its own. A loop among
    // the parents ends the walk; a node whose fields are not finite counts as the identity.
    math::twRigid NodePlacement(std::int32_t node, double time) const;
    // The frame in which the tool's moves are read: channel transform, then the tool node's parents
    // (or nothing), then the tool's origin.
    math::twRigid ToolFrame(std::int32_t tool, double time) const;
    // The tool in the world at that time: in the move its operation runs then, else at the end of
    // its last operation before that time, else at the start of its first one.
    twToolPose ToolPose(std::int32_t tool, double time) const;
    // Where the simulation stands at that time, chosen among all operations as ToolPose chooses
    // among a tool's; none without operations.
    twMovePosition PositionAt(double time) const;
    // The process the operation belongs to: the one whose import made its tool's channel, else the
    // one linked to it, else the first it cuts; -1 for none.
    std::int32_t OperationProcess(std::int32_t operation) const;
    // The tools shown at that time, sorted: per channel the tool of one operation, the one running
    // then (of several, the last to start), else the one that ended last before, else the first to
    // come; a channel without operations shows all its tools. Kept until the model or the time
    // changes.
    const std::vector<std::int32_t>& CurrentTools(double time) const;
    // The workpiece's frame in the world at that time.
    math::twRigid WorkpiecePlacement(std::int32_t process, double time) const;
    math::twRigid ChainPlacement(std::int32_t chain, double time) const;
    // The processes whose stock the operation's tool cuts.
    std::vector<std::int32_t> CutProcesses(std::int32_t operation) const;
    // The frame in which the tool's moves are cut in the process's stock at that time: the tool's
    // frame seen from the workpiece's.
    math::twRigid CutFrame(std::int32_t tool, std::int32_t process, double time) const;
    // The first move, by operation and move number, that the placements would carry beyond the
    // limits where it is cut (PlacedRefusal): in the stock of each process with a workpiece that its
    // operation cuts, under every placement in force while it runs. Jumps are not cut, so not
    // checked. Placements change only at the times of the origin lists; a time places as its float,
    // as the run's times do. Linear in the moves: each is checked once per process at its start and
    // once more at each change of placement within it.
    std::optional<twMoveBeyondReach> FindMoveBeyondReach() const;
    // Where the placements that carry the move there stand at its time, as the place to change
    // would be named: ", where the workpiece origin of process 1 from time 300 carries it", or
    // "kinematic node 3 \"Block\" and the channel transform of channel 0 carry it"; those of a node
    // above both the tool and the workpiece leave the cut alone and are left out. Empty when none
    // places it.
    misc::twstring WhereCarried(const twMoveBeyondReach& beyond) const;
    // Describe() followed by WhereCarried().
    misc::twstring DescribeWithCarriers(const twMoveBeyondReach& beyond) const;
    // The application writes nodes' fields directly. With the node's fields as they stand now and
    // before as they stood until the write (an object of the node's class): the first move that
    // they carry beyond reach and that lay within reach before; none when every move carried
    // beyond was so already. The node is looked at as before for the time of the look only.
    std::optional<twMoveBeyondReach> FindNewlyBeyondReach(std::int32_t node,
                                                          const misc::twAutoPointer<vnKinematicNode>& before);
    // The same for the stocks and target shapes: the sentence that refuses the first one the node
    // carries beyond reach that lay within before; empty when none.
    misc::twstring ShapeNewlyBeyondReach(std::int32_t node,
                                         const misc::twAutoPointer<vnKinematicNode>& before);

    // Keeps what a machine definition may change, which is everything but the operations and their
    // moves (a definition reaches none), and puts it back when it ends without Keep: the objects,
    // their numbering, the import under way and what was simulated stand as before it began.
    class Trial {
    public:
        explicit Trial(twModel& model);
        ~Trial();
        Trial(const Trial&) = delete;
        Trial& operator=(const Trial&) = delete;
        void Keep() { kept_ = true; }

    private:
        twModel& model_;
        twModelState state_;
        double staleFrom_;
        bool kept_ = false;
    };
    // The times at which a placement that carries a cut or a stock may change, ascending, each once:
    // those of the processes' origin lists and of the free and mesh-chain nodes that place a tool or
    // a workpiece (NodesThatPlace). Other nodes place neither, however many a machine holds.
    std::vector<float> PlacementChanges() const;

    // Bytes the model holds (moves, meshes), estimated.
    std::uint64_t MemoryUsage() const;

    // ---- What changed since the time controller last looked ----
    std::uint64_t Revision() const { return revision_; }
    // The earliest time whose simulated state a change since the last acknowledgement made stale;
    // infinity when none.
    double StaleFrom() const { return staleFrom_; }
    void AcknowledgeChanges() { staleFrom_ = std::numeric_limits<double>::infinity(); }

private:
    // The import under way is the process's again, or none when the process is gone.
    void ResumeImport(std::int32_t process);
    void Changed(double from);
    // The channels, tools and operations of a removed process's import, the operations moved into
    // removed; the times of the operations removed.
    std::vector<float> RemoveImportOf(std::int32_t process, std::map<std::int32_t, twOperation>& removed);
    // Drops the position settings at those times that nothing left starts, ends or places there.
    void RemovePositionsAt(const std::vector<float>& times);
    void RebuildPositions() const;
    std::int32_t FindNodeOf(std::int32_t type, std::int32_t object) const;
    // Nodes of the type linked to the object (every one for -1) are linked to nothing: the object
    // went, and a later object with its identifier is another one.
    void UnlinkNodes(std::int32_t type, std::int32_t object);
    math::twRigid OwnPlacement(const vnKinematicNode& node, double time) const;
    // The moves a change may carry: those of one operation, or of every operation (operation -1);
    // of them, those cut by the tools or in the stocks of the processes named, or all (everything).
    struct ReachScope {
        std::int32_t operation = -1;
        bool everything = false;
        std::set<std::int32_t> tools;
        std::set<std::int32_t> processes;

        // Whether a move of the operation and tool may be carried at all: the first, cheap look.
        bool TakesOperation(std::int32_t id, std::int32_t tool) const;
        bool Takes(std::int32_t id, std::int32_t tool, std::int32_t process) const;
    };
    // The moves of an operation, of the tools of a channel, of a tool (its origin also places the
    // tools whose nodes hang below one of its nodes), in the stock of a process (likewise), and of
    // what hangs below a mesh chain's nodes or a node.
    ReachScope ScopeOfOperation(std::int32_t operation) const;
    ReachScope ScopeOfChannel(std::int32_t channel) const;
    ReachScope ScopeOfTool(std::int32_t tool) const;
    ReachScope ScopeOfProcess(std::int32_t process) const;
    ReachScope ScopeOfChain(std::int32_t chain) const;
    ReachScope ScopeOfNode(std::int32_t node) const;
    // Adds the tools and processes placed by one of the nodes: the first node linked to them (the
    // one that places them) is one of them or hangs below one.
    void AddNodeLines(ReachScope& scope, const std::set<std::int32_t>& nodes) const;
    // The nodes of the type linked to the object.
    std::set<std::int32_t> NodesOf(std::int32_t type, std::int32_t object) const;
    // A process an operation cuts, with the frame of its stock in the stretch of time last looked at.
    struct CutTarget {
        std::int32_t process;
        std::size_t stretch;
        math::twRigid frame;
    };
    // Whether every stock the operation cuts keeps its moves within reach throughout its time, with
    // no need to look at them one by one: it sees them where they were added (and they were checked
    // there), or where everything they reach lies within reach with room to spare (BoxWithinReach).
    bool KeepsWithinReach(const twOperation& op, const std::vector<CutTarget>& targets,
                          const std::vector<float>& changes) const;
    // Calls visit, in the order of operation, move and process, with each move of the scope that the
    // placements carry beyond reach in a stock it is cut in, until visit returns false.
    template <class Visit>
    void VisitMovesBeyondReach(const ReachScope& scope, Visit visit) const;
    // Where a move lies beyond reach: operation, move and process, ascending as visited.
    using MoveKey = std::tuple<std::int32_t, std::int32_t, std::int32_t>;
    std::vector<MoveKey> MovesBeyondReach(const ReachScope& scope) const;
    // The first move of the scope beyond reach that lay within before: with the change made, the
    // state before is reached through toBefore and back through toAfter.
    template <class ToBefore, class ToAfter>
    std::optional<twMoveBeyondReach> NewlyBeyondReach(const ReachScope& scope, ToBefore toBefore,
                                                      ToAfter toAfter);
    // Makes a change (change), then refuses it when it carries a move of the scope (given by scope
    // with the change made) beyond reach that lay within before, undoing it first; with names it in
    // the refusal ("with this channel transform").
    template <class Scope, class Change, class Undo>
    void KeepWithinReach(Scope scope, Change change, Undo undo, const char* operation, const wchar_t* with);
    // Whether the placements in force where the move just added to the operation is cut carry it
    // beyond reach, and where (AddedMoveReach keeps what does not change from move to move).
    std::optional<twMoveBeyondReach> AddedMoveBeyondReach(std::int32_t operation, const twOperation& op,
                                                          std::size_t move);
    // Calls look with two calls that put the node as it stood before, and as written, into the model;
    // the node as written is back when it returns. Nothing when there is no such node.
    template <class Look>
    void WithNodeAsBefore(std::int32_t node, const misc::twAutoPointer<vnKinematicNode>& before, Look look);
    // Makes a change that may carry anything (a process removed, the kinematics reset), then refuses
    // it when it carries a move, stock or target shape beyond reach that lay within before, undoing
    // it first; with names it in the refusal ("without this process"). Looks at the whole model
    // before and after the change, once each.
    template <class Change, class Undo>
    void KeepWholeModelWithinReach(Change change, Undo undo, const char* operation, const wchar_t* with);
    // The first key of after that is not in before (both ascending), with its move and reason.
    std::optional<twMoveBeyondReach> FirstNewlyBeyondMove(const std::vector<MoveKey>& before,
                                                          const std::vector<MoveKey>& after) const;
    // The process's removal, with the operations it takes moved into removed, untouched.
    void RemoveProcessNow(std::int32_t process, std::map<std::int32_t, twOperation>& removed);
    // The kinematics set aside (ResetKinematics), or put back.
    struct Kinematics {
        std::map<std::int32_t, misc::twAutoPointer<vnKinematicNode>> nodes;
        std::map<std::int32_t, twMeshChain> chains;
        std::int32_t nextNode = 0;
        std::int32_t nextChain = 0;
    };
    Kinematics TakeKinematics();
    void PutBack(Kinematics& kinematics);
    // Takes them, refused as ResetKinematics is.
    Kinematics TakeKinematicsWithinReach(const char* operation);
    // PlacementChanges with the nodes that place already found.
    std::vector<float> PlacementChanges(const std::vector<std::int32_t>& placing) const;
    // KeepShapesWithinReach around KeepWithinReach: a change that may carry both the workpieces of the
    // process (and of those a node places) and the moves of the scope, refused for either.
    template <class Scope, class Change, class Undo>
    void KeepAllWithinReach(std::int32_t process, Scope scope, Change change, Undo undo,
                            const char* operation, const wchar_t* with);
    // The processes that a kinematic node places.
    std::vector<std::int32_t> ProcessesPlacedByNodes() const;
    // Applies a change (change) that may move the workpieces of the process and of those a node
    // places, then refuses it when it carries a stock or target shape beyond reach that lay within
    // reach before, undoing it (undo) first; what names the change in the refusal ("with this tool
    // origin"). A shape that lay beyond already may stay so: a state that arose all the same can be
    // left.
    template <class Change, class Undo>
    void KeepShapesWithinReach(std::int32_t process, Change change, Undo undo, const char* operation,
                               const wchar_t* what);
    twToolPose PoseInOperation(std::int32_t operation, const twOperation& op, double time) const;
    twMovePosition MovePositionIn(std::int32_t operation, const twOperation& op, double time) const;
    // Of the operations the filter takes, the one running at that time (the first by identifier),
    // else the one that ended last before it, else the first to start after it; -1 for none.
    template <class Filter>
    std::int32_t OperationStandingAt(double time, Filter take) const;

    twModelState state_;
    std::uint64_t revision_ = 0;
    double staleFrom_ = std::numeric_limits<double>::infinity();
    mutable std::vector<vnSynchronousPosition> positions_;
    mutable bool positionsStale_ = true;
    struct CurrentToolsCache {
        std::uint64_t revision = 0;
        double time = 0;
        bool valid = false;
        std::vector<std::int32_t> tools;
    };
    mutable CurrentToolsCache currentTools_;
    // The fields of a node that place: its object, parent and link, an axis's values, a free node's
    // origins. The application writes them in place, past every door.
    struct NodeImprint {
        std::int32_t id = -1;
        const vnKinematicNode* node = nullptr;
        std::int32_t parent = -1;
        std::int32_t link = -1;
        cadcam::twTPoint3d<float> direction;
        cadcam::twTPoint3d<float> position;
        float value = 0;
        std::vector<std::pair<float, vnOrigin>> origins;

        explicit NodeImprint(std::int32_t nodeId, const vnKinematicNode& held);
        bool Matches(std::int32_t nodeId, const vnKinematicNode& held) const;
    };
    // The tool and process nodes and every node above one, ascending: only they place a cut. A
    // node's kind comes with its object, so no write into the others makes them place one; a write
    // that hangs a tool or process node elsewhere changes that node's parent.
    std::vector<std::int32_t> NodesThatPlace() const;
    // The nodes of each kind (vnKinematicNode::GetType; an unknown one counts as NT_NONE), ascending.
    // A node's kind comes with its object, which no write of the application changes, so the doors
    // that add and remove nodes keep the sets, and what replaces the nodes as a whole makes them
    // anew: the lookups of the nodes that place tools and workpieces need not look at every node of
    // a large machine.
    static constexpr std::size_t kNodeKinds = NT_AXIS + 1;
    std::array<std::set<std::int32_t>, kNodeKinds> nodeKinds_;
    static std::size_t KindSlot(std::int32_t type);
    const std::set<std::int32_t>& NodesOfKind(std::int32_t type) const;
    void IndexNodes();
    // The only writes of the node map besides those that replace it whole.
    void InsertNode(std::int32_t id, const misc::twAutoPointer<vnKinematicNode>& node);
    void EraseNode(std::int32_t id);
    // What the reach of a move added to an operation depends on besides the move, kept from one
    // added move to the next: the stretches between changes of placement, the processes the
    // operation cuts and each one's frame in each stretch, worked out as moves reach it. Any change
    // through a door (the revision; moves added to this operation carry it on) or written into a
    // node (the imprints) makes it stale.
    struct AddedMoveReach {
        bool valid = false;
        std::uint64_t revision = 0;
        std::int32_t operation = -1;
        // The nodes that place a tool or a workpiece (NodesThatPlace), and how many nodes there were.
        std::vector<NodeImprint> nodes;
        std::size_t nodeCount = 0;
        std::vector<float> changes;
        std::vector<std::int32_t> targets;
        // Per stretch and target (stretch * targets + target): 0 not yet looked at, 1 the identity,
        // 2 the frame kept.
        std::vector<std::uint8_t> known;
        std::vector<math::twRigid> frames;
        // No change of placement, and every stock sees the moves where they are added.
        bool inPlace = false;
    };
    AddedMoveReach addedMoveReach_;
};

// Appends a copy of the move to the operation when it can be simulated and the operation with it
// still ends on the time axis (EndTimeRefusal); otherwise false with the reason in why. The one
// reading of moves, from the application and from files alike.
bool AppendMove(twOperation& operation, const vnMoveDef& move, misc::twstring& why);

} // namespace Vornal
