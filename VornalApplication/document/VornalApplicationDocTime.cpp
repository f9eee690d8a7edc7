#include "document/VornalApplicationDoc.h"
#include "document/twTimeline.h"

#include "document/AppTrace.h"
#include "document/SettingsKeys.h"
#include "document/twConversions.h"
#include "document/vnEventHandler.h"

#include "misc/twStopwatch.h"

#include <optional>

namespace {

namespace Key = SettingsKeys;

} // namespace

// "Animate" and "Update Rate" as they were before a time command, written back on every way out
// of it.
class SavedAnimation {
public:
    explicit SavedAnimation(CVornalApplicationDoc& document) : m_document(document) {
        m_document.m_savedAnimate = m_document.GetAnimate();
        m_document.m_savedUpdateRate = m_document.m_settings.Get(Key::UpdateRate).ToFloat();
    }
    ~SavedAnimation() {
        m_document.m_settings.Set(Key::Animate, m_document.m_savedAnimate);
        m_document.m_settings.Set(Key::UpdateRate, m_document.m_savedUpdateRate);
    }
    SavedAnimation(const SavedAnimation&) = delete;
    SavedAnimation& operator=(const SavedAnimation&) = delete;

private:
    CVornalApplicationDoc& m_document;
};

void CVornalApplicationDoc::SetSimulationTime(float time) {
    const SimulationChange change(*this, L"Set Simulation Time", SimulationChange::Needs::Library,
                                  SimulationChange::Runs::AsRunningCall);
    if (!change)
        return;
    PositionSimulation(
        *change.Library(), L"Set Simulation to time " + misc::ToString(time, 4) + L".",
        L"Set Simulation To time = " + StreamText(time),
        [time](Vornal::twVornalInterface& library) { library.SetSimulationTime(time); },
        // Where the run ended, which a stop makes earlier than the time asked for.
        [](Vornal::twVornalInterface& library) { return library.GetSimulationTime(); });
}

void CVornalApplicationDoc::PositionSimulation(
    Vornal::twVornalInterface& library, const misc::twstring& status, const misc::twstring& trace,
    const std::function<void(Vornal::twVornalInterface&)>& run,
    const std::function<float(Vornal::twVornalInterface&)>& reached) {
    const int failures = FileCommandFailures();
    RunGuarded([&] {
        misc::twStopwatch stopwatch;
        stopwatch.Start();
        Host().SetStatusText(status);
        AppTrace(trace);

        // Collisions, chunks, warnings and errors are asked about again in every run.
        m_eventHandler->SetFlag2(true);
        m_eventHandler->SetFlag3(true);
        m_eventHandler->SetFlag5(true);
        m_eventHandler->SetFlag6(true);
        m_eventHandler->BeginRun();

        // A throw leaves the flag set: the report clears it when the user quits.
        m_simulationBusy = true;
        std::optional<misc::twstring> refusedMove;
        {
            const twHostRun events(Host());
            try {
                run(library);
            } catch (const misc::twException& e) {
                // A move that the placements carried out of the library's reach stops the run
                // where it is, as Stop does: the work is the user's, and nothing is lost.
                if (e.GetErrorCode() != Vornal::vnMoveLimits::refusedMoveCode)
                    throw;
                refusedMove = e.GetErrorMessage();
            }
        }
        m_simulationBusy = false;

        // A run that ended early, refused or ended at one of its events, stands where the library
        // stopped it; that may lie past the event's own time (a stock's warnings come with the
        // first stretch cut). Slider, timeline and status bar all show the library's time then.
        const std::optional<Vornal::vnSimulationEvent> endedAt = m_eventHandler->EndedAt();
        const bool endedEarly = refusedMove || endedAt;
        const float time = endedEarly ? library.GetSimulationTime() : reached(library);
        const int position = TimelinePosition(time);
        Host().SetProgressPosition(position);
        Host().SetSliderPosition(position);
        if (GetShowActiveToolpath())
            InvalidateToolpaths();
        if (GetShowMeasurementbox())
            Host().InvalidateMeasureBox();
        Host().InvalidateEdgeLines();
        AppTrace(trace + L". Done in " + StreamText(stopwatch.Stop()) + L" [s]");
        if (refusedMove) {
            const misc::twstring warning =
                L"The simulation stopped at time " + misc::ToString(time) + L": " + *refusedMove;
            AppTrace(L"WARNING: " + warning);
            Host().SetStatusText(warning);
            ShowMessage(warning, platform::MessageIcon::Warning);
        } else if (endedAt) {
            // Past the event's own time the event's move is no longer where the library stands.
            Vornal::vnSimulationEvent at = *endedAt;
            if (at.time != time) {
                const twTimePlace place = PlaceAtTime(library, time);
                at.operation = Vornal::vnOperationID(place.operation);
                at.move = Vornal::vnMoveID(place.move);
                at.positionInMove = place.positionInMove;
            }
            Host().SetStatusText(vnEventHandler::PositionStatusText(at, time));
        }
    });
    // Also what the event handler met in the run: it ends the run, and the command here.
    ResumeFileCommandFailure(failures);
}

float CVornalApplicationDoc::GetSimulationEndTime() const {
    const Vornal::twVornalInterface* manager = GetManager();
    float end = 0.0f;
    if (manager == nullptr)
        return end;
    std::vector<Vornal::vnOperationID> operations;
    manager->GetOperationIDs(operations);
    for (const Vornal::vnOperationID& operation : operations) {
        const float operationEnd =
            manager->GetOperationDuration(operation) + manager->GetOperationStartTime(operation);
        if (operationEnd > end)
            end = operationEnd;
    }
    return end;
}

float CVornalApplicationDoc::GetNextOperationTime() const {
    const Vornal::twVornalInterface* manager = GetManager();
    if (manager == nullptr)
        return 0.0f;
    const float now = manager->GetSimulationTime();
    std::vector<Vornal::vnOperationID> operations;
    manager->GetOperationIDs(operations);
    if (operations.empty())
        return 0.0f;
    std::optional<float> next;
    float nearest = 0.0f;
    for (const Vornal::vnOperationID& operation : operations) {
        const float end =
            manager->GetOperationDuration(operation) + manager->GetOperationStartTime(operation);
        // Strictly nearer only: on a tie the operation listed first wins.
        if (end > now && (!next || end - now < nearest)) {
            next = end;
            nearest = end - now;
        }
    }
    return next.value_or(now);
}

void CVornalApplicationDoc::OnSimulationSetToBegin() {
    const SimulationChange change(*this, L"Set to begin", SimulationChange::Needs::Nothing,
                                  SimulationChange::Runs::AsRunningCall);
    if (!change)
        return;
    SetSimulationTime(0.0f);
    RefreshUserInterface();
}

void CVornalApplicationDoc::OnSimulationPlay() {
    const SimulationChange change(*this, L"Play", SimulationChange::Needs::Nothing,
                                  SimulationChange::Runs::AsRunningCall);
    if (!change)
        return;
    RunGuarded([&] {
        {
            SavedAnimation saved(*this);
            m_settings.Set(Key::Animate, true);
            float rate = m_settings.Get(Key::UpdateRate).ToFloat();
            if (rate < 0.01f)
                rate = 0.01f;
            if (Vornal::twVornalInterface* manager = GetManager())
                manager->SetUpdateRate(rate);
            Host().UpdateUI(GetCurrentIndex());
            SetSimulationTime(GetSimulationEndTime());
        }
        RefreshUserInterface();
    });
}

void CVornalApplicationDoc::OnSimulationStop() {
    RunGuarded([&] {
        RequestStop();
        // Inside a running call the refresh would hold up the very run it is to end: filling the
        // trees and grids and drawing the view take longer than the rest of the run's end. It
        // follows once the outermost running call has returned.
        if (HasRunningCall())
            m_refreshAfterRunningCalls = true;
        else
            RefreshUserInterface();
    });
}

void CVornalApplicationDoc::RefreshUserInterface() {
    // Whatever a Stop inside the running calls left to refresh is refreshed now.
    m_refreshAfterRunningCalls = false;
    Host().UpdateUI(GetCurrentIndex());
    Host().UpdateAllViews();
}

void CVornalApplicationDoc::OnSimulationSetToEnd() {
    const SimulationChange change(*this, L"Set to end", SimulationChange::Needs::Nothing,
                                  SimulationChange::Runs::AsRunningCall);
    if (change)
        JumpTo(Jump::ToEnd);
}

void CVornalApplicationDoc::OnSimulationNextOperation() {
    const SimulationChange change(*this, L"Next Operation", SimulationChange::Needs::Nothing,
                                  SimulationChange::Runs::AsRunningCall);
    if (change)
        JumpTo(Jump::ToNextOperation);
}

void CVornalApplicationDoc::JumpTo(Jump jump) {
    RunGuarded([&] {
        {
            SavedAnimation saved(*this);
            float time = jump == Jump::ToEnd ? GetSimulationEndTime() : 0.0f;
            // No redraws on the way: only the time reached is shown.
            m_settings.Set(Key::Animate, false);
            m_settings.Set(Key::UpdateRate, 100.0f);
            if (jump == Jump::ToNextOperation)
                time = GetNextOperationTime();
            Host().SetSliderPosition(TruncateToInt(time));
            if (jump == Jump::ToEnd)
                Host().UpdateUI(GetCurrentIndex());
            SetSimulationTime(time);
        }
        RefreshUserInterface();
    });
}

void CVornalApplicationDoc::OnSimulationReset() {
    const SimulationChange change(*this, L"Reset", SimulationChange::Needs::Nothing,
                                  SimulationChange::Runs::AsRunningCall);
    if (!change)
        return;
    RunGuarded([&] {
        if (Vornal::twVornalInterface* manager = GetManager()) {
            std::vector<Vornal::vnProcessID> processes;
            manager->GetProcessIDs(processes);
            for (const Vornal::vnProcessID& process : processes)
                ApplyWorkpieceSettings(process);
        }
        SetSimulationTime(0.0f);
        Host().ResetTimeline();
        Host().ResetViews();
        Host().UpdateAllViews();
    });
}
