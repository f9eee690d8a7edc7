#pragma once

#include "misc/twString.h"

#include <chrono>
#include <functional>
#include <optional>

// How often a running simulation's progress reaches the screen. The library reports its progress
// event by event, thousands of times a second along a long move; putting each report on the screen
// and letting the toolkit run at each costs the window many times what the simulation costs. So
// while a run lasts the status text and the progress are held, and shown with a turn of the
// toolkit at its first event and then once an interval of wall time has passed since the last
// turn; after a redraw of the views that the run asks for (while it animates) the next event turns,
// as every event did without holding. When the run ends, its latest status text and progress are
// shown again, whether or not a turn showed them: what the toolkit ran in the last turn (a menu
// closing puts its own text in the status bar) must not be what the run leaves there. Outside a run
// nothing is held and every pump turns.
class twVNProgressPace {
public:
    using Clock = std::chrono::steady_clock;
    // Often enough for the status text to count smoothly and for Stop and the close button to be
    // answered at once; seldom enough that the toolkit's turn costs little beside the run.
    static constexpr std::chrono::milliseconds Interval{40};

    // What is to be shown, in this order: status text, then progress.
    struct Held {
        std::optional<misc::twstring> statusText;
        bool progress = false;
    };

    explicit twVNProgressPace(std::function<Clock::time_point()> now = &Clock::now);

    // A run begins. Runs may nest: the outermost one counts.
    void BeginRun();
    // A run ends: its latest status text and progress, to be shown now.
    Held EndRun();
    bool InRun() const { return m_runs > 0; }

    // True when a run holds the text (the latest replaces what was held); false: show it now.
    bool HoldStatusText(const misc::twstring& text);
    // True when a run holds the progress; false: show it now.
    bool HoldProgress();
    // The views were invalidated: while a run lasts, the next pump turns so that they are drawn.
    void RedrawAsked();

    // Whether a pump is to turn the toolkit now. When it does, the caller first shows what
    // TakeHeld gives (what came since the last turn) and calls Turned once the toolkit has run.
    bool TurnDue() const;
    Held TakeHeld();
    void Turned();

private:
    std::function<Clock::time_point()> m_now;
    int m_runs = 0;
    Clock::time_point m_lastTurn;
    // The next pump turns, whatever the time.
    bool m_turnNext = false;
    // The run's latest, and whether a turn has shown them since they came.
    Held m_latest;
    bool m_textShown = true;
    bool m_progressShown = true;
};
