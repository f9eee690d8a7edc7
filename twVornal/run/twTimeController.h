#pragma once

// The time controller: moves the simulation along the time axis by applying the moves of every
// channel in time order from the newest checkpoint at or before the target (or from the present
// when it lies nearer). Going forward past checkpoints, the stretch up to the newest of them is not
// cut again: its events are raised from the record kept with the checkpoints, and that checkpoint's
// state is restored. It raises the events on the calling thread with the state consistent at each:
// the handler may query, draw and change settings, but the run refuses nested time changes and
// structural changes, and a Reset from inside takes effect when the run returns.
//
// The stock plugs in through twMaterial (twMaterial.h says who calls what per move segment, at
// checkpoints and in backward runs): the api hands the controller its material with SetMaterial,
// keeping a typed pointer of its own for drawing and picking.

#include "twVornal/model/twModel.h"
#include "twVornal/run/twMaterial.h"

#include "twVornalInterface/vnEvent.h"

#include "cadcam/tw3dBoundingBox.h"
#include "misc/twAutoPointer.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace Vornal {

// A state of the simulation that a run can start from.
struct twCheckpoint {
    double time = 0;
    // Whether the moves that take no time at this time were applied: every checkpoint's but the
    // initial one's at time 0.
    bool throughInstant = true;
    // The material then; none for the initial checkpoint, which the material restarts instead.
    std::shared_ptr<const twMaterialState> material;
    // Column evaluations of the moves from time 0 to here: what cutting from one checkpoint to the
    // next costs is the difference.
    std::uint64_t work = 0;
};

// An event the material raised, kept so that a run passing the same stretch again raises it without
// cutting. Events of a synchronous position come after that position's own event.
struct twRecordedEvent {
    double time = 0;
    bool atPosition = false;
    vnSimulationEvent event;
};

class twTimeController {
public:
    // The wall time after which a run raises a progress event even when nothing else is due.
    static constexpr std::chrono::milliseconds kEventInterval{50};
    // The smallest update rate a run honours, in millimetres of path.
    static constexpr float kMinimumUpdateRate = 0.01f;
    // Update events follow the path of all the moves running, summed, while no more run at once
    // than a machine has channels. Every update event cuts a piece of each running move, so
    // operations made to overlap by the thousand would cost pieces by the square of their number:
    // beyond this many, the path counts as if this many of the fastest ran.
    static constexpr double kMovesCountedAtOnce = 8.0;
    // Column evaluations between checkpoints: a few milliseconds of cutting, so that a jump
    // anywhere costs at most that much.
    static constexpr std::uint64_t kCheckpointWork = 250'000;
    // The bytes the material and its checkpoints may hold together: so many whole states of the
    // stock, and never less than the floor (small stocks, long programs).
    static constexpr std::uint64_t kStatesInBudget = 2;
    static constexpr std::uint64_t kMinimumCheckpointBudget = 32ull << 20;

    explicit twTimeController(twModel& model);
    twTimeController(const twTimeController&) = delete;
    twTimeController& operator=(const twTimeController&) = delete;

    // Replaces the material (null for none) and goes back to time 0, where the new one restarts.
    void SetMaterial(std::unique_ptr<twMaterial> material);
    twMaterial* Material() const { return material_.get(); }
    // Bytes the material, its checkpoints and the record may hold together (HeldBytes) before
    // checkpoints are thinned; 0 sizes the budget by the stock.
    void SetCheckpointBudget(std::uint64_t bytes) { checkpointBudget_ = bytes; }
    std::uint64_t CheckpointBudget() const;

    void SetEventHandler(const misc::twAutoPointer<twVNEventHandler>& handler) { handler_ = handler; }
    const misc::twAutoPointer<twVNEventHandler>& GetEventHandler() const { return handler_; }

    // Simulates to the time (a negative time counts as 0), raising events meanwhile; returns when
    // the handler answers false, at the time of that event with the state of that time. Throws for
    // a time that is not finite and for a call made while a time change runs; an exception of the
    // handler ends the run at the time of its event and leaves the controller.
    void RunTo(float time, const char* operation);
    // The time reached: during a run the progress so far, after it exactly the time asked for.
    float GetSimulationTime() const { return timeReached_; }
    double GetTime() const { return time_; }
    bool IsRunning() const { return running_; }
    // Throws twVornalException::RefusedWhileRunning naming the operation while a run is on.
    void RequireIdle(const char* operation) const;

    // Clears the model's objects (or its kinematics) and goes back to time 0 with no checkpoints but
    // the initial one; inside a run the reset ends the run and happens when it has returned.
    void Reset();
    void ResetKinematics(const char* operation);
    // Back to time 0 with the initial checkpoint alone, over the model as it stands: after the model
    // was replaced as a whole (a saved simulation loaded). Only while no run is on.
    void Rewind();

    // The model's synchronous positions, flag3 set where a checkpoint is kept; the list stays at
    // this address until the controller is destroyed.
    const std::vector<vnSynchronousPosition>& Positions() const;
    const std::vector<twCheckpoint>& Checkpoints() const { return checkpoints_; }

    // The region the tool swept in the move simulated last, and the region of stock it changed;
    // empty before any move.
    const cadcam::tw3dBoundingBox<float>& ToolBox() const;
    const cadcam::tw3dBoundingBox<float>& StockBox() const { return stockBox_; }

    // Bytes of the simulated states the controller keeps.
    std::uint64_t MemoryUsage() const;
    // What the budget bounds: the material with its captured states (each shared piece once), the
    // checkpoints themselves and the record of events kept with them.
    std::uint64_t HeldBytes() const;

private:
    struct ActiveOperation;
    class Run;
    friend class Run;

    // Drops what changes of the model made stale; true when the present state is stale itself.
    bool SyncWithModel();
    const twCheckpoint& NewestCheckpointAtOrBefore(double time) const;
    // The checkpoint a run from the present to the time may start from without cutting the stretch
    // up to it: the newest after the present, at or before the time, whose stretch the record
    // covers; null when none.
    const twCheckpoint* CheckpointToSkipTo(double time) const;
    // Goes back to the newest checkpoint at or before the time.
    void RestoreCheckpoint(double before);
    // The material as it was at the checkpoint; time and run state stay.
    void RestoreMaterial(const twCheckpoint& checkpoint);
    // A checkpoint at the time; unrecordedBytes are the events the run raised and has yet to add
    // to the record.
    void TakeCheckpoint(double time, std::uint64_t unrecordedBytes);
    // Drops checkpoints while what is held, the events not yet recorded with it, passes the budget:
    // each time the one whose neighbours lie nearest in work, so that the stretches stay even.
    void ThinCheckpoints(std::uint64_t unrecordedBytes);
    // What the controller keeps beside the material: checkpoints (their own part of the captured
    // states) and the record.
    std::uint64_t KeptBytes() const;
    // Replaces the record of the stretch a run cut (from `from`, at the initial state including
    // it, to `to`) with what it raised.
    void KeepRecord(double from, bool fromInitial, double to, std::vector<twRecordedEvent>&& events);
    void PerformPendingResets();
    void ClearRunState();
    // A progress event at the time that names the position the model stands at then, or the one
    // given, with the process its operation belongs to.
    vnSimulationEvent ProgressAt(double time, bool update) const;
    vnSimulationEvent ProgressEvent(double time, bool update, const twMovePosition& position) const;
    // Calls the handler; false when the run must end (the handler said so, or a reset is pending).
    bool Emit(const vnSimulationEvent& event);
    // The one place where a move, or its part between two fractions, takes effect at that time.
    void ApplyMove(std::int32_t operationId, const twOperation& operation, std::size_t move, double from,
                   double to, double time, twMaterialResult& result);
    // Notes that part of the move for the tool's box, which is worked out only when asked for.
    void SweepToolBox(std::int32_t operationId, std::size_t move, double from, double to, double time);
    void ForgetLastMove();

    twModel& model_;
    std::unique_ptr<twMaterial> material_;
    std::uint64_t checkpointBudget_ = 0;
    // Set when a run ended inside a slice: the material may hold half of it.
    bool materialDirty_ = false;
    misc::twAutoPointer<twVNEventHandler> handler_;
    double time_ = 0;
    float timeReached_ = 0;
    // True while the state is the initial one at time 0.
    bool initial_ = true;
    bool running_ = false;
    bool resetPending_ = false;
    bool kinematicsResetPending_ = false;
    std::vector<twCheckpoint> checkpoints_;
    // What the checkpoints' states hold of their own (OwnBytes), kept as checkpoints come and go:
    // the budget is checked at every checkpoint.
    std::uint64_t checkpointOwnBytes_ = 0;
    // Column evaluations from time 0 to the present state.
    std::uint64_t work_ = 0;
    // The material's events up to recordedTo_ (none while it is negative).
    std::vector<twRecordedEvent> record_;
    // The bytes of the record's messages, kept as the record changes: the budget is checked at
    // every checkpoint.
    std::uint64_t recordMessageBytes_ = 0;
    double recordedTo_ = -1;
    mutable std::vector<vnSynchronousPosition> positions_;
    mutable cadcam::tw3dBoundingBox<float> toolBox_;
    mutable bool toolBoxStale_ = false;
    cadcam::tw3dBoundingBox<float> stockBox_;
    std::chrono::steady_clock::time_point lastEvent_;
    // The move the tool box belongs to (operation identifier and move) and its parts applied.
    struct SweptPart {
        double from;
        double to;
        double time;
    };
    std::pair<std::int32_t, std::size_t> lastToolMove_{-1, 0};
    std::vector<SweptPart> sweptParts_;
};

} // namespace Vornal
