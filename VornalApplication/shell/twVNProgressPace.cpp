#include "twVNProgressPace.h"

#include <utility>

twVNProgressPace::twVNProgressPace(std::function<Clock::time_point()> now) : m_now(std::move(now)) {}

void twVNProgressPace::BeginRun() {
    if (m_runs++ > 0)
        return;
    // The first event turns at once: the window answers what was queued when the run began.
    m_turnNext = true;
}

twVNProgressPace::Held twVNProgressPace::EndRun() {
    if (m_runs == 0 || --m_runs > 0)
        return {};
    m_turnNext = false;
    m_textShown = m_progressShown = true;
    return std::exchange(m_latest, {});
}

bool twVNProgressPace::HoldStatusText(const misc::twstring& text) {
    if (!InRun())
        return false;
    m_latest.statusText = text;
    m_textShown = false;
    return true;
}

bool twVNProgressPace::HoldProgress() {
    if (!InRun())
        return false;
    m_latest.progress = true;
    m_progressShown = false;
    return true;
}

void twVNProgressPace::RedrawAsked() {
    if (InRun())
        m_turnNext = true;
}

bool twVNProgressPace::TurnDue() const {
    return !InRun() || m_turnNext || m_now() - m_lastTurn >= Interval;
}

twVNProgressPace::Held twVNProgressPace::TakeHeld() {
    Held held;
    if (!std::exchange(m_textShown, true))
        held.statusText = m_latest.statusText;
    held.progress = !std::exchange(m_progressShown, true);
    return held;
}

void twVNProgressPace::Turned() {
    // Counted from the end of the turn: a toolkit slow to paint still leaves the run its interval.
    m_lastTurn = m_now();
    m_turnNext = false;
}
