#pragma once

// The time controller: moves the simulation along the time axis, forwards by applying the moves of
// every channel in time order, backwards by going back to the newest checkpoint at or before the
// target and running forwards from there. It raises the events on the calling thread with the state
// consistent at each: the handler may query, draw and change settings, but the run refuses nested
// time changes and structural changes, and a Reset from inside takes effect when the run returns.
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

// A state of the simulation that a backward run can go back to.
struct twCheckpoint {
    double time = 0;
    // Whether the moves that take no time at this time were applied: every checkpoint's but the
    // initial one's at time 0.
    bool throughInstant = true;
    // The material then; none for the initial checkpoint, which the material restarts instead.
    std::shared_ptr<const twMaterialState> material;
};

class twTimeController {
public:
    // The wall time after which a run raises a progress event even when nothing else is due.
    static constexpr std::chrono::milliseconds kEventInterval{50};
    // The smallest update rate a run honours, in millimetres of path.
    static constexpr float kMinimumUpdateRate = 0.01f;
    // Column evaluations between checkpoints taken for the sake of backward runs: a few
    // milliseconds of cutting, so that going back anywhere costs at most that much again.
    static constexpr std::uint64_t kCheckpointWork = 1'000'000;
    static constexpr std::uint64_t kDefaultCheckpointBudget = 256ull << 20;

    explicit twTimeController(twModel& model);
    twTimeController(const twTimeController&) = delete;
    twTimeController& operator=(const twTimeController&) = delete;

    // Replaces the material (null for none) and goes back to time 0, where the new one restarts.
    void SetMaterial(std::unique_ptr<twMaterial> material);
    twMaterial* Material() const { return material_.get(); }
    // Bytes the checkpoints may hold beyond the live material before the oldest are thinned.
    void SetCheckpointBudget(std::uint64_t bytes) { checkpointBudget_ = bytes; }

    void SetEventHandler(const misc::twAutoPointer<twVNEventHandler>& handler) { handler_ = handler; }
    const misc::twAutoPointer<twVNEventHandler>& GetEventHandler() const { return handler_; }

    // Simulates to the time (a negative time counts as 0), raising events meanwhile; returns at the
    // time reached when the handler answers false. Throws for a time that is not finite and for a
    // call made while a time change runs; an exception of the handler ends the run at the time of
    // its event and leaves the controller.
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
    void ResetKinematics();
    // Back to time 0 with the initial checkpoint alone, over the model as it stands: after the model
    // was replaced as a whole (a saved simulation loaded). Only while no run is on.
    void Rewind();

    // The model's synchronous positions, flag3 set where a checkpoint is kept; the list stays at
    // this address until the controller is destroyed.
    const std::vector<vnSynchronousPosition>& Positions() const;
    const std::vector<twCheckpoint>& Checkpoints() const { return checkpoints_; }

    // The region the tool swept in the move simulated last, and the region of stock it changed;
    // empty before any move.
    const cadcam::tw3dBoundingBox<float>& ToolBox() const { return toolBox_; }
    const cadcam::tw3dBoundingBox<float>& StockBox() const { return stockBox_; }

    // Bytes of the simulated states the controller keeps.
    std::uint64_t MemoryUsage() const;

private:
    struct ActiveOperation;
    class Run;
    friend class Run;

    // Drops what changes of the model made stale; true when the present state is stale itself.
    bool SyncWithModel();
    const twCheckpoint& NewestCheckpointAtOrBefore(double time) const;
    void RestoreCheckpoint(double before);
    void TakeCheckpoint(double time);
    void ThinCheckpoints();
    // Raises the events the material found; false when the run must end.
    bool EmitMaterialEvents(twMaterialResult& result);
    void PerformPendingResets();
    void ClearRunState();
    // Calls the handler; false when the run must end (the handler said so, or a reset is pending).
    bool Emit(const vnSimulationEvent& event);
    // The one place where a move, or its part between two fractions, takes effect at that time.
    void ApplyMove(std::int32_t operationId, const twOperation& operation, std::size_t move, double from,
                   double to, double time, twMaterialResult& result);

    twModel& model_;
    std::unique_ptr<twMaterial> material_;
    std::uint64_t checkpointBudget_ = kDefaultCheckpointBudget;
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
    mutable std::vector<vnSynchronousPosition> positions_;
    cadcam::tw3dBoundingBox<float> toolBox_;
    cadcam::tw3dBoundingBox<float> stockBox_;
    std::chrono::steady_clock::time_point lastEvent_;
    // The move the tool box belongs to.
    std::pair<const twOperation*, std::size_t> lastToolMove_{};
};

} // namespace Vornal
