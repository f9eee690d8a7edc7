#include "twVornal/run/twTimeController.h"

#include "twVornal/model/twVornalException.h"

#include "cadcam/twNumericConstants.h"
#include "cadcam/twTool.h"
#include "measures/twMeasurable.h"

#include <boost/iterator/counting_iterator.hpp>

#include <algorithm>
#include <cmath>
#include <exception>
#include <iterator>
#include <limits>
#include <new>
#include <utility>

namespace Vornal {

namespace {

using Clock = std::chrono::steady_clock;

// The tool's radius and length in millimetres, for the box of the region it sweeps.
void ToolExtent(const cadcam::twTool& tool, double& radius, double& length) {
    double scale = 1.0;
    try {
        scale = measures::GetScaleFactor(tool.GetUnits(), measures::Metric);
    } catch (const misc::twException&) {
        scale = 1.0;
    }
    radius = 0.0;
    if (const auto* revolved = dynamic_cast<const cadcam::twRevolvedTool*>(&tool))
        radius = 0.5 * revolved->GetDiameter();
    else if (const auto* wire = dynamic_cast<const cadcam::twWireTool*>(&tool))
        radius = 0.5 * wire->GetWireDiameter();
    length = tool.GetOverallLength();
    if (!std::isfinite(radius) || radius < 0.0)
        radius = 0.0;
    if (!std::isfinite(length) || length < 0.0)
        length = 0.0;
    radius *= scale;
    length *= scale;
}

void Extend(cadcam::tw3dBoundingBox<float>& box, const math::twVec3& p, double margin) {
    box.Extend(math::ToPoint(p - math::twVec3{margin, margin, margin}));
    box.Extend(math::ToPoint(p + math::twVec3{margin, margin, margin}));
}

// The bytes recorded events hold beside their slots: their messages.
template <class It>
std::uint64_t MessageBytes(It first, It last) {
    std::uint64_t bytes = 0;
    for (; first != last; ++first)
        bytes += first->event.message.capacity() * sizeof(wchar_t);
    return bytes;
}

// What a checkpoint holds of its own beside the slot it takes; fixed while it lives.
std::uint64_t OwnBytesOf(const twCheckpoint& checkpoint) {
    return checkpoint.material ? checkpoint.material->OwnBytes() : 0;
}

// What one recorded event holds, its slot included.
std::uint64_t RecordedBytes(const twRecordedEvent& recorded) {
    return sizeof(twRecordedEvent) + recorded.event.message.capacity() * sizeof(wchar_t);
}

} // namespace

// One operation whose moves the run is going through: the move it is in and the fraction of that
// move already applied.
struct twTimeController::ActiveOperation {
    std::int32_t id = -1;
    const twOperation* operation = nullptr;
    std::size_t move = 0;
    double done = 0;

    // The length of the move's path, read once per move: every slice across it asks.
    double PathLength() const {
        if (lengthOf != move) {
            length = operation->moves.PathLength(move);
            lengthOf = move;
        }
        return length;
    }
    mutable std::size_t lengthOf = std::size_t(-1);
    mutable double length = 0;
};

// One time change from a state at `from` to `to` (to > from): the moves of all channels applied in
// slices that end wherever a move ends, an operation starts, a synchronous position lies or the
// path since the last update event reaches the update rate (counted for kMovesCountedAtOnce moves
// at most), with the events raised at the slice ends. Operations are activated in order of their
// start, so a slice touches only the operations running in it.
//
// Given a checkpoint to skip to, the run replays the stretch up to it: the same slices and the
// same progress and position events, the material's events from the record instead of cutting,
// the material shown at the newest checkpoint passed whenever an event is raised; at the
// checkpoint its state is restored and the run cuts from there.
//
// A run over a stretch whose events the handler has seen already (the rest of a replay it stopped)
// cuts without raising them again and without recording them: the record holds them.
class twTimeController::Run {
public:
    enum class Events { Raise, AlreadyRaised };

    Run(twTimeController& controller, double from, double to, const twCheckpoint* skip,
        Events events = Events::Raise)
        : controller_(controller), model_(controller.model_), from_(from), to_(to),
          fromInitial_(controller.initial_), quiet_(events == Events::AlreadyRaised) {
        for (const auto& [id, op] : model_.State().operations)
            schedule_.push_back({id, &op});
        std::stable_sort(schedule_.begin(), schedule_.end(), [](const Scheduled& a, const Scheduled& b) {
            return a.operation->startTime < b.operation->startTime;
        });
        positions_ = model_.Positions();
        nextPosition_ = std::upper_bound(positions_.begin(), positions_.end(), from,
                                         [](double t, const vnSynchronousPosition& p) {
                                             return t < static_cast<double>(p.GetPosition());
                                         }) -
                        positions_.begin();

        // The state at `from` holds every move that ended before it, the part of the move running
        // at it, and the moves that take no time at it unless the state is the initial one.
        const bool throughInstant = !controller_.initial_;
        for (; pending_ < schedule_.size(); ++pending_) {
            const Scheduled& s = schedule_[pending_];
            if (s.operation->startTime > from)
                break;
            ActiveOperation a{s.id, s.operation, 0, 0.0};
            const auto& moves = s.operation->moves;
            // Move ends only grow along an operation, and the moves that take no time at `from`
            // lie between those ending at it and those ending after it.
            // (Counted by an iterator rather than an iota view, which clang 14 cannot compile
            // against the standard library of GCC 12.)
            using Index = boost::counting_iterator<std::size_t>;
            a.move = *std::partition_point(Index(0), Index(moves.size()), [&](std::size_t m) {
                const Interval i = IntervalOf(*s.operation, m);
                return i.end < from || (i.end == from && !(i.Instant() && !throughInstant));
            });
            if (a.move == moves.size())
                continue;
            const Interval i = IntervalOf(*s.operation, a.move);
            if (!i.Instant())
                a.done = std::clamp((from - i.start) / (i.end - i.start), 0.0, 1.0);
            active_.push_back(a);
        }

        if (skip != nullptr) {
            skip_ = *skip;
            replaying_ = true;
            const auto& record = controller_.record_;
            replayNext_ =
                fromInitial_
                    ? 0
                    : std::upper_bound(record.begin(), record.end(), from,
                                       [](double t, const twRecordedEvent& r) { return t < r.time; }) -
                          record.begin();
        }
    }

    // False when the handler stopped the run. Keeps the record of what the run cut, also when it
    // fails.
    bool Execute() {
        bool finished = false;
        try {
            finished = Loop();
        } catch (...) {
            KeepRecord(completed_);
            throw;
        }
        if (!finished && replaying_)
            SettleReplay();
        KeepRecord(controller_.time_);
        return finished;
    }

private:
    struct Scheduled {
        std::int32_t id;
        const twOperation* operation;
    };

    // A move on the global time axis.
    struct Interval {
        double start;
        double end;
        bool Instant() const { return !(end > start); }
    };

    // The last part of a move the replay went through, for the tool's box.
    struct Replayed {
        std::int32_t id = -1;
        const twOperation* operation = nullptr;
        std::size_t move = 0;
        double from = 0;
        double to = 0;
        double time = 0;
    };

    bool Loop() {
        double t = from_;
        controller_.initial_ = false;
        Advance(t);
        if (!Flush(t, false))
            return false;
        completed_ = t;
        bool lastWasUpdate = false;
        while (t < to_) {
            const PathRates rates = Rates();
            const double rate = rates.counted;
            const double share = rates.all > 0.0 ? rates.counted / rates.all : 1.0;
            double next = to_;
            for (const ActiveOperation& a : active_) {
                const Interval i = IntervalOf(*a.operation, a.move);
                next = std::min(next, i.Instant() ? i.start : i.end);
            }
            if (pending_ < schedule_.size())
                next = std::min(next, static_cast<double>(schedule_[pending_].operation->startTime));
            if (nextPosition_ < positions_.size())
                next = std::min(next, static_cast<double>(positions_[nextPosition_].GetPosition()));
            if (replaying_)
                next = std::min(next, skip_.time);
            const double updateRate = UpdateRate();
            if (rate > 0.0 && std::isfinite(updateRate)) {
                // A jump may have carried the path past the mark already: the next mark is then
                // one update rate ahead, rather than never in this run.
                const double owed = path_ < updateRate ? updateRate - path_ : updateRate;
                const double due = t + owed / rate;
                if (due > t)
                    next = std::min(next, due);
            }
            // Rounding must never leave the run standing still.
            if (!(next > t))
                next = std::nextafter(t, to_);

            for (ActiveOperation& a : active_) {
                const Interval i = IntervalOf(*a.operation, a.move);
                if (i.Instant())
                    continue;
                const double f = next >= i.end ? 1.0 : (next - i.start) / (i.end - i.start);
                if (f > a.done) {
                    Apply(a, a.done, f, next, share);
                    a.done = f;
                }
            }
            t = next;
            controller_.time_ = t;
            controller_.timeReached_ = static_cast<float>(std::min(t, to_));
            for (; pending_ < schedule_.size() && schedule_[pending_].operation->startTime <= t; ++pending_)
                active_.push_back({schedule_[pending_].id, schedule_[pending_].operation, 0, 0.0});
            Advance(t);
            const bool arrived = replaying_ && t >= skip_.time;
            if (!Flush(t, false))
                return false;

            lastWasUpdate = false;
            if (nextPosition_ < positions_.size() &&
                static_cast<double>(positions_[nextPosition_].GetPosition()) <= t) {
                const vnSynchronousPosition& position = positions_[nextPosition_++];
                if (!replaying_ && controller_.material_)
                    controller_.material_->PositionReached(model_, position, result_);
                if (!replaying_ && position.GetFlag1()) {
                    controller_.TakeCheckpoint(t, recordedBytes_);
                    result_.work = 0;
                }
                vnSimulationEvent event;
                event.kind = vnSimulationEvent::SynchronousPositionReached;
                event.time = position.GetPosition();
                if (!position.GetOperationIDs().empty())
                    event.operation = position.GetOperationIDs().front();
                event.process = vnProcessID(model_.OperationProcess(event.operation.GetID()));
                if (!Raise(event, t) || !Flush(t, true))
                    return false;
            }
            if (arrived)
                Arrive();
            else if (!replaying_ && result_.work >= kCheckpointWork) {
                controller_.TakeCheckpoint(t, recordedBytes_);
                result_.work = 0;
            }
            completed_ = t;
            if (path_ >= UpdateRate() * (1.0 - 1e-9)) {
                path_ = 0.0;
                lastWasUpdate = true;
                if (!Raise(Progress(t, true), t))
                    return false;
            } else if (Clock::now() - controller_.lastEvent_ >= kEventInterval) {
                if (!Raise(Progress(t, false), t))
                    return false;
            }
        }
        // The rest of a stopped replay ends where the handler stopped it, as a stopped run does.
        if (quiet_)
            return true;
        if (controller_.material_) {
            controller_.material_->RunEnded(result_);
            if (!Flush(to_, false))
                return false;
        }
        if (!lastWasUpdate)
            return controller_.Emit(Progress(to_, true));
        return true;
    }

    Interval IntervalOf(const twOperation& op, std::size_t move) const {
        double start = 0;
        double end = 0;
        model_.MoveTime(op, static_cast<std::int32_t>(move), start, end);
        return {start, std::max(start, end)};
    }

    double UpdateRate() const {
        return std::max(static_cast<double>(model_.State().settings.updateRate),
                        static_cast<double>(kMinimumUpdateRate));
    }

    // Millimetres of path per time unit of the moves running now: all of it, and what counts
    // towards the update rate (kMovesCountedAtOnce).
    struct PathRates {
        double all = 0.0;
        double counted = 0.0;
    };
    PathRates Rates() const {
        PathRates rates;
        double fastest = 0.0;
        for (const ActiveOperation& a : active_) {
            const Interval i = IntervalOf(*a.operation, a.move);
            if (i.Instant())
                continue;
            const double rate = a.PathLength() / (i.end - i.start);
            rates.all += rate;
            fastest = std::max(fastest, rate);
        }
        rates.counted = std::min(rates.all, kMovesCountedAtOnce * fastest);
        return rates;
    }

    // Finishes the moves that end at t and applies the moves that take no time at t.
    void Advance(double t) {
        for (ActiveOperation& a : active_) {
            const auto& moves = a.operation->moves;
            while (a.move < moves.size()) {
                const Interval i = IntervalOf(*a.operation, a.move);
                if (i.Instant()) {
                    if (i.start > t)
                        break;
                    Apply(a, 0.0, 1.0, t);
                } else if (a.done < 1.0) {
                    break;
                }
                ++a.move;
                a.done = 0.0;
            }
        }
        std::erase_if(active_, [](const ActiveOperation& a) { return a.move >= a.operation->moves.size(); });
    }

    // The one place where a move, or the part of it between two fractions, takes effect; a replay
    // only goes along its path. Its path counts towards the update rate by the share given.
    void Apply(const ActiveOperation& a, double from, double to, double time, double share = 1.0) {
        path_ += a.PathLength() * (to - from) * share;
        if (replaying_)
            replayed_ = {a.id, a.operation, a.move, from, to, time};
        else
            controller_.ApplyMove(a.id, *a.operation, a.move, from, to, time, result_);
    }

    // An event of the run at time t; while replaying, the material is shown at the newest
    // checkpoint passed first: always before the events that tell of something, before progress
    // events as often as a run raises them in wall time (a quick replay restores nothing on its
    // way, one the handler slows down shows it advance). False when the run must end.
    bool Raise(const vnSimulationEvent& event, double t) {
        if (replaying_ &&
            (event.kind != vnSimulationEvent::Progress || Clock::now() - shownAt_ >= kEventInterval))
            ShowCheckpointAt(t);
        return quiet_ || controller_.Emit(event);
    }

    // Raises the material's events of the slice ending at t (atPosition: those of its synchronous
    // position), cut or replayed; what is cut goes into the record.
    bool Flush(double t, bool atPosition) {
        if (replaying_) {
            const auto& record = controller_.record_;
            while (replayNext_ < record.size()) {
                const twRecordedEvent& r = record[replayNext_];
                if (r.time > t || (r.time == t && r.atPosition && !atPosition))
                    break;
                ++replayNext_;
                if (!Raise(r.event, t))
                    return false;
            }
            return true;
        }
        if (quiet_) {
            // The handler saw the moves' events in the replay; a stock built anew raises its own
            // once, and after a stop the answer changes nothing.
            std::vector<vnSimulationEvent> events;
            events.swap(result_.events);
            const std::size_t restart = std::min(std::exchange(result_.restartEvents, 0), events.size());
            for (std::size_t k = 0; k < restart; ++k)
                controller_.Emit(events[k]);
            return true;
        }
        if (result_.events.empty())
            return true;
        // The handler may end the run or reset; what it has not seen yet goes with the run.
        std::vector<vnSimulationEvent> events;
        events.swap(result_.events);
        const std::size_t restart = std::min(std::exchange(result_.restartEvents, 0), events.size());
        for (std::size_t k = 0; k < events.size(); ++k) {
            if (k >= restart) {
                recorded_.push_back({t, atPosition, events[k]});
                recordedBytes_ += RecordedBytes(recorded_.back());
            }
            if (!controller_.Emit(events[k]))
                return false;
        }
        return true;
    }

    // Restores the newest checkpoint at or before t that the replay passed, when it is not shown.
    void ShowCheckpointAt(double t) {
        const auto& checkpoints = controller_.checkpoints_;
        const double until = std::min(t, skip_.time);
        const auto newest =
            std::upper_bound(checkpoints.begin(), checkpoints.end(), until,
                             [](double time, const twCheckpoint& c) { return time < c.time; });
        if (newest == checkpoints.begin())
            return;
        const twCheckpoint& c = *std::prev(newest);
        if (!(c.time > from_) || c.time <= shown_.time)
            return;
        shown_ = c;
        controller_.RestoreMaterial(c);
        shownAt_ = Clock::now();
    }

    // At the checkpoint skipped to: its state is restored, and the run cuts from here.
    void Arrive() {
        if (shown_.time != skip_.time || !shown_.material)
            controller_.RestoreMaterial(skip_);
        controller_.work_ = skip_.work;
        controller_.ForgetLastMove();
        if (replayed_.operation != nullptr)
            controller_.SweepToolBox(replayed_.id, replayed_.move, replayed_.from, replayed_.to,
                                     replayed_.time);
        replaying_ = false;
        result_.work = 0;
        cutFrom_ = skip_.time;
        cutFromInitial_ = false;
    }

    // A replay stopped by the handler ends at the time of the event it stopped at, with the state a
    // run that cut its way there has: from the newest state at or before that time (a checkpoint,
    // or the state the run started from) the rest is cut again; no checkpoint lies inside it, so it
    // costs no more than the stretch between two.
    void SettleReplay() {
        const double stoppedAt = controller_.time_;
        const twCheckpoint& newest = controller_.NewestCheckpointAtOrBefore(stoppedAt);
        if (newest.time > from_) {
            if (shown_.time != newest.time || !shown_.material)
                controller_.RestoreMaterial(newest);
            controller_.time_ = newest.time;
            controller_.initial_ = !newest.throughInstant;
            controller_.work_ = newest.work;
        } else {
            // No checkpoint was passed, so none was shown: the material is as the run found it.
            controller_.time_ = from_;
            controller_.initial_ = fromInitial_;
        }
        controller_.timeReached_ = static_cast<float>(controller_.time_);
        controller_.ForgetLastMove();
        if (controller_.time_ < stoppedAt)
            Run(controller_, controller_.time_, stoppedAt, nullptr, Events::AlreadyRaised).Execute();
    }

    void KeepRecord(double to) {
        if (!replaying_ && !quiet_)
            controller_.KeepRecord(cutFrom_, cutFromInitial_, to, std::move(recorded_));
    }

    // While moves run the run knows how far each is done; between and after them the event names
    // where the model stands then.
    vnSimulationEvent Progress(double t, bool update) const {
        const ActiveOperation* first = nullptr;
        for (const ActiveOperation& a : active_)
            if (first == nullptr || a.id < first->id)
                first = &a;
        if (first == nullptr)
            return controller_.ProgressAt(std::min(t, to_), update);
        twMovePosition position;
        position.operation = first->id;
        position.move = static_cast<std::int32_t>(first->move);
        position.positionInMove = first->done;
        return controller_.ProgressEvent(std::min(t, to_), update, position);
    }

    twTimeController& controller_;
    const twModel& model_;
    double from_;
    double to_;
    bool fromInitial_;
    bool quiet_;
    std::vector<Scheduled> schedule_;
    std::size_t pending_ = 0;
    std::vector<ActiveOperation> active_;
    std::vector<vnSynchronousPosition> positions_;
    std::size_t nextPosition_ = 0;
    // Path since the last update event, as it counts towards the update rate.
    double path_ = 0;
    // What the material found since the last events, and its work since the last checkpoint.
    twMaterialResult result_;
    // The end of the last slice whose events were all raised.
    double completed_ = 0;

    // The replay: the checkpoint it goes to, the next event of the record to raise, the checkpoint
    // whose state is shown (none: the state the run started from).
    bool replaying_ = false;
    twCheckpoint skip_;
    std::size_t replayNext_ = 0;
    twCheckpoint shown_{-1.0, true, nullptr, 0};
    Clock::time_point shownAt_ = Clock::now();
    Replayed replayed_;

    // The stretch cut, from its start on, and the material's events raised there, with the bytes
    // they hold: they count against the checkpoints' budget before they join the record.
    double cutFrom_ = from_;
    bool cutFromInitial_ = fromInitial_;
    std::vector<twRecordedEvent> recorded_;
    std::uint64_t recordedBytes_ = 0;
};

twTimeController::twTimeController(twModel& model) : model_(model) {
    ClearRunState();
}

void twTimeController::ClearRunState() {
    time_ = 0.0;
    timeReached_ = 0.0f;
    initial_ = true;
    checkpoints_.assign(1, twCheckpoint{0.0, false, nullptr, 0});
    checkpointOwnBytes_ = 0;
    work_ = 0;
    record_.clear();
    record_.shrink_to_fit();
    recordMessageBytes_ = 0;
    recordedTo_ = -1;
    ForgetLastMove();
    model_.AcknowledgeChanges();
    materialDirty_ = false;
    if (material_) {
        // A stock the model cannot build now is reported by the next time change, which restarts
        // the material again; a reset or a load must not fail half done.
        try {
            material_->Restart(model_);
        } catch (...) {
            materialDirty_ = true;
        }
    }
}

void twTimeController::RequireIdle(const char* operation) const {
    if (running_)
        throw twVornalException(twVornalException::RefusedWhileRunning, OperationName(operation),
                                L"the simulation time is changing; this change has to wait until it has "
                                L"returned.");
}

void twTimeController::RunTo(float time, const char* operation) {
    if (running_)
        throw twVornalException(twVornalException::RefusedWhileRunning, OperationName(operation),
                                L"a time change is running already; a nested one is refused.");
    if (!std::isfinite(time))
        ThrowBadArgument(operation, L"the time " + misc::ToString(time) + L" is not a finite number.");
    const float target = std::max(time, 0.0f);

    running_ = true;
    lastEvent_ = Clock::now();
    if (material_)
        material_->SettingsMayChange();
    try {
        const bool stale = SyncWithModel();
        // Back, or after a change of the model, from the newest checkpoint at or before the
        // target; after a failure the present itself is not trusted. Forward, the run skips to the
        // newest checkpoint on its way that the record covers.
        if (stale || target < time_)
            RestoreCheckpoint(target);
        else if (materialDirty_)
            RestoreCheckpoint(time_);
        if (static_cast<double>(target) == time_) {
            timeReached_ = target;
            Emit(ProgressAt(target, true));
        } else {
            Run run(*this, time_, target, CheckpointToSkipTo(target));
            run.Execute();
        }
    } catch (...) {
        running_ = false;
        // The run may have ended inside a slice; the next one starts from a checkpoint.
        materialDirty_ = material_ != nullptr;
        PerformPendingResets();
        try {
            throw;
        } catch (const misc::twException&) {
            throw;
        } catch (const std::bad_alloc&) {
            throw twVornalException(twVornalException::OutOfMemory, OperationName(operation),
                                    L"the time change ran out of memory.");
        } catch (const std::exception& e) {
            throw twVornalException(twVornalException::Internal, OperationName(operation),
                                    misc::FromUtf8(e.what()));
        }
    }
    running_ = false;
    PerformPendingResets();
}

vnSimulationEvent twTimeController::ProgressAt(double time, bool update) const {
    return ProgressEvent(time, update, model_.PositionAt(time));
}

vnSimulationEvent twTimeController::ProgressEvent(double time, bool update,
                                                  const twMovePosition& position) const {
    vnSimulationEvent event;
    event.kind = vnSimulationEvent::Progress;
    event.time = static_cast<float>(time);
    event.update = update;
    event.process = vnProcessID(model_.OperationProcess(position.operation));
    event.operation = vnOperationID(position.operation);
    event.move = vnMoveID(position.move);
    event.positionInMove = static_cast<float>(position.positionInMove);
    return event;
}

bool twTimeController::Emit(const vnSimulationEvent& event) {
    lastEvent_ = Clock::now();
    if (handler_.IsNull())
        return !resetPending_;
    // The run's own reference: the handler may replace itself from inside.
    const misc::twAutoPointer<twVNEventHandler> handler = handler_;
    bool go = true;
    try {
        go = handler->OnEvent(event);
    } catch (const misc::twException&) {
        throw;
    } catch (const std::exception& e) {
        throw twVornalException(twVornalException::HandlerFailed, L"OnEvent",
                                L"the event handler failed: " + misc::FromUtf8(e.what()));
    } catch (...) {
        throw twVornalException(twVornalException::HandlerFailed, L"OnEvent",
                                L"the event handler failed with an unknown exception.");
    }
    lastEvent_ = Clock::now();
    if (material_)
        material_->SettingsMayChange();
    return go && !resetPending_;
}

bool twTimeController::SyncWithModel() {
    const double staleFrom = model_.StaleFrom();
    model_.AcknowledgeChanges();
    if (!std::isfinite(staleFrom))
        return false;
    // The initial checkpoint stays: the initial state knows nothing of the moves.
    std::erase_if(checkpoints_,
                  [staleFrom](const twCheckpoint& c) { return c.throughInstant && c.time >= staleFrom; });
    checkpointOwnBytes_ = 0;
    for (const twCheckpoint& c : checkpoints_)
        checkpointOwnBytes_ += OwnBytesOf(c);
    const auto stale = std::partition_point(
        record_.begin(), record_.end(), [staleFrom](const twRecordedEvent& r) { return r.time < staleFrom; });
    recordMessageBytes_ -= MessageBytes(stale, record_.end());
    record_.erase(stale, record_.end());
    recordedTo_ = std::min(recordedTo_, std::nextafter(staleFrom, -1.0));
    // The initial state holds the material as built, which a change at time 0 (a workpiece
    // initialised, new settings) makes stale as well.
    return time_ > staleFrom || (time_ == staleFrom && (!initial_ || material_));
}

const twCheckpoint& twTimeController::NewestCheckpointAtOrBefore(double time) const {
    const auto after = std::upper_bound(checkpoints_.begin(), checkpoints_.end(), time,
                                        [](double t, const twCheckpoint& c) { return t < c.time; });
    return after == checkpoints_.begin() ? checkpoints_.front() : *std::prev(after);
}

const twCheckpoint* twTimeController::CheckpointToSkipTo(double time) const {
    const twCheckpoint& newest = NewestCheckpointAtOrBefore(std::min(time, recordedTo_));
    return newest.time > time_ && newest.time <= recordedTo_ ? &newest : nullptr;
}

void twTimeController::RestoreCheckpoint(double before) {
    const twCheckpoint& best = NewestCheckpointAtOrBefore(before);
    RestoreMaterial(best);
    time_ = best.time;
    timeReached_ = static_cast<float>(best.time);
    initial_ = !best.throughInstant;
    work_ = best.work;
    ForgetLastMove();
}

void twTimeController::RestoreMaterial(const twCheckpoint& checkpoint) {
    if (!material_)
        return;
    materialDirty_ = true;
    if (checkpoint.material)
        material_->Restore(*checkpoint.material);
    else
        material_->Restart(model_);
    materialDirty_ = false;
}

void twTimeController::TakeCheckpoint(double time, std::uint64_t unrecordedBytes) {
    auto it = std::lower_bound(checkpoints_.begin(), checkpoints_.end(), time,
                               [](const twCheckpoint& c, double t) { return c.time < t; });
    if (it != checkpoints_.end() && it->time == time && it->throughInstant)
        return;
    if (it != checkpoints_.end() && it->time == time)
        ++it;
    it = checkpoints_.insert(it, twCheckpoint{time, true, material_ ? material_->Capture() : nullptr, work_});
    checkpointOwnBytes_ += OwnBytesOf(*it);
    ThinCheckpoints(unrecordedBytes);
}

std::uint64_t twTimeController::CheckpointBudget() const {
    if (checkpointBudget_ != 0 || !material_)
        return checkpointBudget_;
    return std::max(kMinimumCheckpointBudget, kStatesInBudget * material_->WholeStateBytes());
}

void twTimeController::ThinCheckpoints(std::uint64_t unrecordedBytes) {
    if (!material_)
        return;
    const std::uint64_t budget = CheckpointBudget();
    while (checkpoints_.size() > 2 && HeldBytes() + unrecordedBytes > budget) {
        std::size_t thinnest = 1;
        std::uint64_t shortest = std::numeric_limits<std::uint64_t>::max();
        for (std::size_t k = 1; k + 1 < checkpoints_.size(); ++k) {
            const std::uint64_t before = checkpoints_[k - 1].work;
            const std::uint64_t after = checkpoints_[k + 1].work;
            const std::uint64_t span = after > before ? after - before : 0;
            if (span < shortest) {
                shortest = span;
                thinnest = k;
            }
        }
        checkpointOwnBytes_ -= OwnBytesOf(checkpoints_[thinnest]);
        checkpoints_.erase(checkpoints_.begin() + static_cast<std::ptrdiff_t>(thinnest));
    }
}

void twTimeController::KeepRecord(double from, bool fromInitial, double to,
                                  std::vector<twRecordedEvent>&& events) {
    const auto after = [](double t, const twRecordedEvent& r) { return t < r.time; };
    const auto first =
        fromInitial ? record_.begin() : std::upper_bound(record_.begin(), record_.end(), from, after);
    const auto last = std::upper_bound(first, record_.end(), to, after);
    recordMessageBytes_ += MessageBytes(events.begin(), events.end());
    recordMessageBytes_ -= MessageBytes(first, last);
    const auto at = record_.erase(first, last);
    record_.insert(at, std::make_move_iterator(events.begin()), std::make_move_iterator(events.end()));
    if (fromInitial || from <= recordedTo_)
        recordedTo_ = std::max(recordedTo_, to);
}

void twTimeController::SetMaterial(std::unique_ptr<twMaterial> material) {
    RequireIdle("SetMaterial");
    material_ = std::move(material);
    ClearRunState();
}

void twTimeController::ApplyMove(std::int32_t operationId, const twOperation& operation, std::size_t move,
                                 double from, double to, double time, twMaterialResult& result) {
    SweepToolBox(operationId, move, from, to, time);
    if (material_) {
        result.changed.Reset();
        const std::uint64_t before = result.work;
        material_->Cut(model_, twMoveSegment{operationId, &operation, move, from, to, time}, result);
        work_ += result.work - before;
        if (result.changed.IsInitialized())
            stockBox_.Unite(result.changed);
    }
}

void twTimeController::SweepToolBox(std::int32_t operationId, std::size_t move, double from, double to,
                                    double time) {
    if (lastToolMove_ != std::pair(operationId, move)) {
        ForgetLastMove();
        lastToolMove_ = {operationId, move};
    }
    // A move cut in very many slices keeps a few parts, the last one growing.
    constexpr std::size_t kParts = 64;
    if (sweptParts_.size() == kParts && sweptParts_.back().to == from)
        sweptParts_.back().to = to;
    else
        sweptParts_.push_back({from, to, time});
    toolBoxStale_ = true;
}

void twTimeController::ForgetLastMove() {
    lastToolMove_ = {-1, 0};
    sweptParts_.clear();
    toolBox_.Reset();
    toolBoxStale_ = false;
    stockBox_.Reset();
}

const cadcam::tw3dBoundingBox<float>& twTimeController::ToolBox() const {
    if (!toolBoxStale_)
        return toolBox_;
    toolBoxStale_ = false;
    toolBox_.Reset();
    const twOperation* operation = model_.FindOperation(lastToolMove_.first);
    const twToolEntry* tool = operation ? model_.FindTool(operation->tool) : nullptr;
    if (tool == nullptr || lastToolMove_.second >= operation->moves.size())
        return toolBox_;
    double radius = 0.0;
    double length = 0.0;
    ToolExtent(*tool->tool, radius, length);
    const twMovePath path = operation->moves.Shape(lastToolMove_.second).path;
    for (const SweptPart& part : sweptParts_) {
        const math::twRigid frame = model_.ToolFrame(operation->tool, part.time);
        // Arcs are sampled every few degrees; the margin covers the tool around its axis.
        const int steps =
            path.GetKind() == twMovePath::Kind::Arc
                ? 1 + static_cast<int>(std::min(std::fabs(path.Sweep() * (part.to - part.from)) / 0.1, 720.0))
                : 1;
        for (int k = 0; k <= steps; ++k) {
            const double f = part.from + (part.to - part.from) * k / steps;
            const math::twVec3 tip = frame.Apply(path.PositionAt(f));
            const math::twVec3 axis = frame.ApplyToVector(math::Rotate(path.OrientationAt(f), {0, 0, 1}));
            Extend(toolBox_, tip, radius);
            Extend(toolBox_, tip + axis * length, radius);
        }
    }
    return toolBox_;
}

void twTimeController::Reset() {
    if (running_) {
        resetPending_ = true;
        return;
    }
    model_.Reset();
    ClearRunState();
}

void twTimeController::Rewind() {
    RequireIdle("Rewind");
    ClearRunState();
}

void twTimeController::ResetKinematics(const char* operation) {
    if (running_) {
        // Refused now, while the caller can hear it: nothing the run does changes what it carries.
        model_.CheckKinematicsReset(operation);
        kinematicsResetPending_ = true;
        return;
    }
    model_.ResetKinematics(operation);
}

void twTimeController::PerformPendingResets() {
    const bool reset = std::exchange(resetPending_, false);
    const bool kinematics = std::exchange(kinematicsResetPending_, false);
    if (reset)
        Reset();
    if (kinematics)
        ResetKinematics("ResetKinematics");
}

std::uint64_t twTimeController::KeptBytes() const {
    return checkpoints_.capacity() * sizeof(twCheckpoint) + checkpointOwnBytes_ +
           record_.capacity() * sizeof(twRecordedEvent) + recordMessageBytes_;
}

std::uint64_t twTimeController::HeldBytes() const {
    return (material_ ? material_->HeldBytes() : 0) + KeptBytes();
}

std::uint64_t twTimeController::MemoryUsage() const {
    return sizeof(*this) + positions_.capacity() * sizeof(vnSynchronousPosition) +
           (material_ ? material_->MemoryUsage() : 0) + KeptBytes();
}

const std::vector<vnSynchronousPosition>& twTimeController::Positions() const {
    positions_ = model_.Positions();
    for (vnSynchronousPosition& position : positions_) {
        const float t = position.GetPosition();
        position.SetFlag3(std::any_of(checkpoints_.begin(), checkpoints_.end(), [t](const twCheckpoint& c) {
            return static_cast<float>(c.time) == t;
        }));
    }
    return positions_;
}

} // namespace Vornal
