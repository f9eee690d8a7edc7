#pragma once

// The material a run cuts, as the time controller sees it. The controller owns one twMaterial and
// drives it; the stock side implements it. Until a real one is plugged in (SetMaterial), runs move
// tools and time over an untouched stock.
//
// Who calls what, and when (all on the thread that called SetSimulationTime or SetProcessToMove):
//
//   Restart(model)       the state at time 0: each initialized workpiece's stock as the model
//                        describes it now, no move applied. Called when the controller goes back
//                        to its initial checkpoint: the first run, a backward run to before every
//                        other checkpoint, a run after a change of the model that made time 0
//                        stale (a workpiece added or initialized, its settings or placement or the
//                        kinematics changed, a simulation loaded), Reset and ResetKinematics.
//                        Building stock anew costs: keep the initial stocks and rebuild only those
//                        whose workpiece changed. A workpiece the model no longer has goes.
//   Cut(model, segment)  one move, or the part of it between two fractions, in time order across
//                        the channels. A move is handed over in as many segments as the run has
//                        slices across it (slices end at every move end, operation start,
//                        synchronous position and update-rate mark); cutting a move in pieces must
//                        give the stock that cutting it whole gives. Moves that take no time come
//                        as one segment 0..1. The segment names the operation and move (stamp
//                        them on the columns they cut); the model gives the tool, its frame at the
//                        segment's time (ToolFrame), the processes it cuts (CutProcesses), their
//                        placement (WorkpiecePlacement) and the collision modes (Settings).
//                        Events found (collisions, warnings such as material left hanging over a
//                        3-axis cut) go into the result and are raised after the slice, before
//                        its progress event; `work` counts column evaluations, for the checkpoint
//                        rhythm; `changed` is the world box of stock the segment changed.
//   PositionReached      a synchronous position passed; chunk detection hooks in here, its events
//                        raised like the cut's.
//   Capture()            a checkpoint after a slice end: at synchronous positions whose flag1 is
//                        set, and whenever about kCheckpointWork column evaluations were done since
//                        the last one. The state must share what it can with the live stock (copy
//                        on write). HeldBytes is what the live material and all its states hold,
//                        each shared piece once (tiles and the tables that list them alike); the
//                        controller adds what it keeps itself (the checkpoints, OwnBytes of their
//                        states, the record of events) and thins the checkpoints (never time 0's)
//                        while the sum passes the budget. MemoryUsage counts the material with
//                        everything its states share with it (and what it keeps for reuse);
//                        OwnBytes is what a state holds beyond that, so the memory reported counts
//                        each byte once.
//   RunEnded             the run reached its target: what was still open (a collision that lasts
//                        to the end) is reported now, raised like the cut's events.
//   SettingsMayChange    before a run's first segment and after every event: the caller of the
//                        interface, or the handler inside an event, may have changed the model's
//                        settings (which objects are checked for collisions) since the last
//                        segment. What Cut derives from them may be kept until the next call: a
//                        slice cuts a piece of every move running, and a look over all the
//                        model's objects per piece would cost operations times pieces.
//   Restore(state)       back to a captured state: every run starts from the newest checkpoint at
//                        or before its target unless the present lies between the two. A run
//                        forward past checkpoints does not cut the stretch up to the newest of
//                        them: the controller raises the events the material raised there before
//                        (it keeps them with the checkpoints) and restores that checkpoint. A
//                        backward run, or a run after a change of the model that made the present
//                        state stale, restores the newest checkpoint at or before the target.
//
// A run holds the state consistent at every event, so the handler may draw and pick the stock. An
// exception out of Cut leaves the state half cut: the controller then restores a checkpoint before
// its next run. Nothing here may call back into the interface.

#include "twVornal/model/twModel.h"
#include "twVornalInterface/vnEvent.h"

#include "cadcam/tw3dBoundingBox.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Vornal {

class twStock;

// A captured state of the material, opaque to the controller.
class twMaterialState {
public:
    virtual ~twMaterialState() = default;
    // What the state holds beyond what the material counts (see MemoryUsage); fixed while it lives.
    virtual std::uint64_t OwnBytes() const { return 0; }
};

struct twMoveSegment {
    std::int32_t operationId = -1;
    const twOperation* operation = nullptr;
    // Index into operation->moves, which is also the move's identifier.
    std::size_t move = 0;
    // Fractions of the move's path: what was applied before, and what is applied after this call.
    double from = 0;
    double to = 1;
    // The global time at the segment's end.
    double time = 0;
};

// An event of the process found by the segment, at the segment's end.
inline vnSimulationEvent SegmentEvent(std::int32_t kind, std::int32_t process, const twMoveSegment& segment) {
    vnSimulationEvent event;
    event.kind = kind;
    event.process = vnProcessID(process);
    event.operation = vnOperationID(segment.operationId);
    event.move = vnMoveID(static_cast<std::int32_t>(segment.move));
    event.positionInMove = static_cast<float>(segment.to);
    event.time = static_cast<float>(segment.time);
    return event;
}

// A warning about the segment's move. Like the progress events it names the process the move's
// operation belongs to; a stock it concerns, which may be another process's, is named in the text.
inline vnSimulationEvent MoveWarning(const twModel& model, const twMoveSegment& segment,
                                     misc::twstring message) {
    vnSimulationEvent event =
        SegmentEvent(vnSimulationEvent::Warning, model.OperationProcess(segment.operationId), segment);
    event.message = std::move(message);
    return event;
}

struct twMaterialResult {
    std::vector<vnSimulationEvent> events;
    // The first this many events come from a restart of the material (a stock built anew), not from
    // the moves: they are raised once and not replayed when a later run passes the same stretch.
    std::size_t restartEvents = 0;
    std::uint64_t work = 0;
    cadcam::tw3dBoundingBox<float> changed;
};

class twMaterial {
public:
    virtual ~twMaterial() = default;

    virtual void Restart(const twModel& model) = 0;
    virtual void Cut(const twModel& model, const twMoveSegment& segment, twMaterialResult& result) = 0;
    virtual void PositionReached(const twModel& model, const vnSynchronousPosition& position,
                                 twMaterialResult& result) {
        (void)model;
        (void)position;
        (void)result;
    }
    virtual void RunEnded(twMaterialResult& result) { (void)result; }
    virtual void SettingsMayChange() {}
    virtual std::shared_ptr<const twMaterialState> Capture() const = 0;
    virtual void Restore(const twMaterialState& state) = 0;
    virtual std::uint64_t MemoryUsage() const = 0;
    // What the live material and its captured states hold, each shared piece once; what thinning
    // checkpoints can give back.
    virtual std::uint64_t HeldBytes() const { return MemoryUsage(); }
    // What one state would hold if it shared nothing: the size of the checkpoint budget follows it.
    virtual std::uint64_t WholeStateBytes() const { return 0; }
    // The process's stock as it stands, in its workpiece frame, for drawing, picking and measuring;
    // null when it has none.
    virtual const twStock* Stock(std::int32_t process) const {
        (void)process;
        return nullptr;
    }
};

} // namespace Vornal
