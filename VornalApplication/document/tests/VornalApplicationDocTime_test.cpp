/*
 * Tests how the document moves the simulation clock: SetSimulationTime, Stop, Play, the jump
 * commands (to begin, to end, next operation) and Reset, plus the end and next-operation time
 * queries. Each test drives `doc` from DocumentFixture and then checks what the fixture's
 * `library` recorded (time changes, update rate, calls, events raised) and what `host` recorded as
 * the ordered list of UI call strings in `calls`. Several tests split `host.calls` at the
 * "BeginRun"/"EndRun" pair to check whether a UI step happened inside the library's run or after
 * it. Stops are triggered from `host.onPump`, which lets a test call OnSimulationStop at a chosen
 * event.
 */
#include "document/testing/DocumentFixture.h"

#include "misc/twTrace.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <regex>

using platform::Answer;
using Vornal::vnSimulationEvent;

namespace {

// Adds a way to read the document's settings and busy flag as they were in the middle of a run, so
// tests can compare them with the values restored afterwards.
class TimeControlTest : public DocumentFixture {
protected:
    // The value of "Animate" and "Update Rate" while the library's time call ran.
    void WatchSettingsDuringRun() {
        // Hooks the library's callback that runs before each simulation event; the last event of a
        // run wins, and nothing is written if the run raises no event.
        library.beforeEvent = [this](const vnSimulationEvent&) {
            animateDuringRun = doc.GetAnimate();
            rateDuringRun = doc.m_settings.Get(L"Update Rate").ToFloat();
            busyDuringRun = doc.m_simulationBusy;
        };
    }
    // These keep their defaults when no event ran, so a test that expects true or a non-zero rate
    // also shows that at least one event happened.
    bool animateDuringRun = false;
    float rateDuringRun = 0.0f;
    bool busyDuringRun = false;
};

} // namespace

TEST_F(TimeControlTest, TimeChangeReportsAndFollowsTheTimeReached) {
    WatchSettingsDuringRun();
    misc::twTraceCapture trace;
    doc.SetSimulationTime(12.4f);

    EXPECT_EQ(library.timeChanges, (std::vector<float>{12.4f}));
    EXPECT_TRUE(busyDuringRun);
    EXPECT_FALSE(doc.m_simulationBusy);
    EXPECT_TRUE(doc.m_toolpathDirty);
    // The events' progress lies within the host's run, which has ended before the time reached is
    // shown.
    const std::vector<std::string> expected = {
        "SetStatusText Set Simulation to time 12.4000.",
        "BeginRun",
        "EndRun",
        "SetProgressPosition 12",
        "SetSliderPosition 12",
        "InvalidateMeasureBox",
        "InvalidateEdgeLines",
    };
    // Calls made by the events (per-event status, progress, message pumping) must fall strictly
    // between BeginRun and EndRun; every other call is collected in order and compared with
    // `expected`.
    std::vector<std::string> outsideRun;
    bool inRun = false;
    for (const std::string& call : host.calls) {
        const bool ofEvent = call.rfind("SetStatusText Simulation at", 0) == 0 || call == "UpdateProgress" ||
                             call == "PumpMessages";
        // inRun changes only after this check, so BeginRun is checked as outside the run and
        // EndRun is excluded explicitly; both must therefore come out as non-event calls.
        EXPECT_EQ(ofEvent, inRun && call != "EndRun") << call;
        if (call == "BeginRun" || call == "EndRun")
            inRun = call == "BeginRun";
        if (!ofEvent)
            outsideRun.push_back(call);
    }
    EXPECT_EQ(outsideRun, expected);

    // Only trace lines from the time-control source count: one when the time change starts and one
    // when it finishes, with the elapsed time matched loosely by \S+.
    std::vector<std::string> lines;
    for (const std::string& line : trace.Lines())
        if (line.find("VornalApplicationDocTime.cpp") != std::string::npos)
            lines.push_back(line);
    // ASSERT rather than EXPECT, so a missing line stops the test before lines[0] or lines[1] is
    // indexed.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(
        std::regex_match(lines[0], std::regex(R"(VNApp: \S+ \(\d+\):\t Set Simulation To time = 12\.4\n)")))
        << lines[0];
    EXPECT_TRUE(std::regex_match(
        lines[1],
        std::regex(R"(VNApp: \S+ \(\d+\):\t Set Simulation To time = 12\.4\. Done in \S+ \[s\]\n)")))
        << lines[1];
}

// Hiding the active toolpath and the measurement box skips their refresh, but the edge lines are
// still invalidated once.
TEST_F(TimeControlTest, OverlaysAreDroppedOnlyWhenShown) {
    doc.m_settings.Set(L"Show Active Toolpath", false);
    doc.m_settings.Set(L"Show Measurementbox", false);
    doc.SetSimulationTime(1.0f);
    EXPECT_FALSE(doc.m_toolpathDirty);
    EXPECT_EQ(host.Count("InvalidateMeasureBox"), 0u);
    EXPECT_EQ(host.Count("InvalidateEdgeLines"), 1u);
}

// With four steps to 100, the second pumped event lands at 50; Stop there must leave the progress
// bar and the slider at 50, each set only once.
TEST_F(TimeControlTest, StoppedRunLeavesSliderAndTimelineAtTheTimeReached) {
    library.steps = 4;
    int events = 0;
    host.onPump = [&] {
        if (++events == 2)
            doc.OnSimulationStop();
    };
    doc.SetSimulationTime(100.0f);
    EXPECT_EQ(library.time, 50.0f);
    EXPECT_EQ(host.Lines("SetProgressPosition"), (std::vector<std::string>{"SetProgressPosition 50"}));
    EXPECT_EQ(host.Lines("SetSliderPosition"), (std::vector<std::string>{"SetSliderPosition 50"}));
}

// Stop with no run going only raises the flag and refreshes; the next run then ends after its
// first event (10 of 40) and clears the flag, so the run after that reaches 40.
TEST_F(TimeControlTest, StopWhileIdleEndsTheNextRunAtItsFirstEvent) {
    doc.OnSimulationStop();
    EXPECT_TRUE(doc.m_stopRequested);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"UpdateUI -1", "UpdateAllViews"}));

    doc.SetSimulationTime(40.0f);
    EXPECT_EQ(library.eventsRaised.size(), 1u);
    EXPECT_EQ(library.time, 10.0f);
    EXPECT_FALSE(doc.m_stopRequested);
    // The run after that goes all the way.
    doc.SetSimulationTime(40.0f);
    EXPECT_EQ(library.time, 40.0f);
}

// Filling the trees and grids and drawing the view inside the run held up the very run Stop was to
// end. They follow the run, once: the command that ran it refreshes anyway, a bare time change (the
// slider's) gets Stop's own refresh when it has returned.
TEST_F(TimeControlTest, StopDuringARunRefreshesOnceTheRunHasReturnedAndOnlyOnce) {
    // Each case runs one command that leads to a time change; `redrawsInRun` is the number of
    // UpdateAllViews allowed between BeginRun and EndRun.
    const struct {
        const char* name;
        std::function<void(CVornalApplicationDoc&)> run;
        // Play animates: each of the two events that ran asks for its frame.
        long redrawsInRun;
    } cases[] = {
        {"Set to end", [](CVornalApplicationDoc& d) { d.OnSimulationSetToEnd(); }, 0},
        {"Next Operation", [](CVornalApplicationDoc& d) { d.OnSimulationNextOperation(); }, 0},
        {"Play", [](CVornalApplicationDoc& d) { d.OnSimulationPlay(); }, 2},
        {"a time change alone", [](CVornalApplicationDoc& d) { d.SetSimulationTime(100.0f); }, 0},
    };
    // A single operation from 0 lasting 100 makes the end time and the next-operation time both
    // 100, so every case aims at 100 and Stop at the second event leaves 50.
    library.operations = {{0, 0.0f, 100.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        library.time = 0.0f;
        int events = 0;
        host.onPump = [&] {
            if (++events == 2)
                doc.OnSimulationStop();
        };
        host.calls.clear();
        c.run(doc);
        host.onPump = nullptr;

        EXPECT_EQ(library.time, 50.0f);
        EXPECT_FALSE(doc.m_stopRequested);
        // `end` is searched from `begin` so that the counts below split the calls into those
        // inside the run and those after it; after EndRun exactly one UpdateUI -1 and one
        // UpdateAllViews are allowed.
        const auto begin = std::find(host.calls.begin(), host.calls.end(), "BeginRun");
        const auto end = std::find(begin, host.calls.end(), "EndRun");
        ASSERT_NE(end, host.calls.end());
        EXPECT_EQ(std::count(begin, end, "UpdateUI -1"), 0);
        EXPECT_EQ(std::count(begin, end, "UpdateAllViews"), c.redrawsInRun);
        EXPECT_EQ(std::count(end, host.calls.end(), "UpdateUI -1"), 1);
        EXPECT_EQ(std::count(end, host.calls.end(), "UpdateAllViews"), 1);
    }
}

// The slider position comes from the time the run actually reached, not from the requested 1.0:
// 12.4 gives 12, 12.5 gives 13, NaN gives 0, and values beyond int saturate at 2147483647 and
// -2147483648.
TEST_F(TimeControlTest, SliderPositionsOfOddTimes) {
    const struct {
        float reached;
        int position;
    } cases[] = {
        {12.4f, 12}, {12.5f, 13},        {0.0f, 0},           {-0.7f, 0},
        {-3.0f, -2}, {std::nanf(""), 0}, {1e20f, 2147483647}, {-1e20f, -2147483647 - 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reached);
        host.calls.clear();
        // One event at the chosen time, with Stop requested before it, makes that event's time the
        // reached time.
        library.nextRunEvents = {MakeEvent(7)};
        library.nextRunEvents[0].time = c.reached;
        library.beforeEvent = [&](const vnSimulationEvent&) { doc.m_stopRequested = true; };
        doc.SetSimulationTime(1.0f);
        EXPECT_EQ(host.Lines("SetSliderPosition"),
                  (std::vector<std::string>{"SetSliderPosition " + std::to_string(c.position)}));
    }
}

// When the library throws, the message box is answered Cancel, the busy flag stays set and no
// slider position is sent.
TEST_F(TimeControlTest, FailingTimeChangeIsReportedAndLeavesTheBusyFlag) {
    library.failing = {"SetSimulationTime"};
    Answers({Answer::Cancel});
    doc.SetSimulationTime(5.0f);
    EXPECT_EQ(Shown(), (std::vector<std::string>{
                           "Exception in Vornal:\n\nSetSimulationTime failed\n\nQuit application?"}));
    EXPECT_TRUE(doc.m_simulationBusy);
    EXPECT_TRUE(host.Lines("SetSliderPosition").empty());
    // The host's run ended before the report, so what it held is on the screen under the box.
    const auto begun = std::find(host.calls.begin(), host.calls.end(), "BeginRun");
    const auto ended = std::find(begun, host.calls.end(), "EndRun");
    ASSERT_NE(ended, host.calls.end());
    EXPECT_NE(
        std::find(ended, host.calls.end(), "SetStatusText Exception in Vornal: SetSimulationTime failed"),
        host.calls.end());

    // Closing now asks, since the flag says a run is on; the next time change clears it.
    Answers({Answer::No});
    // The busy flag left by the failure makes closing ask first; answering No keeps the window
    // open.
    EXPECT_FALSE(doc.CanCloseMainWindow());
    EXPECT_EQ(Shown(),
              (std::vector<std::string>{"The simulation is currently running, close application anyway?"}));
    library.failing.clear();
    // A time change that succeeds clears the flag again.
    doc.SetSimulationTime(5.0f);
    EXPECT_FALSE(doc.m_simulationBusy);
}

TEST_F(TimeControlTest, EndAndNextOperationTimes) {
    using Operations = std::vector<FakeVornal::Operation>;
    // Operations read as {id, start, length}; the end time is the largest start + length, e.g. 8 +
    // 4 = 12 when listed out of order. The next time is the smallest end after now; past the last
    // end it stays at now (12), and with no operations both are 0.
    const struct {
        const char* name;
        Operations operations;
        float now;
        float end;
        float next;
    } cases[] = {
        {"no operations", {}, 7.0f, 0.0f, 0.0f},
        {"before both", {{0, 0.0f, 5.0f}, {1, 5.0f, 5.0f}}, 0.0f, 10.0f, 5.0f},
        {"at the first end", {{0, 0.0f, 5.0f}, {1, 5.0f, 5.0f}}, 5.0f, 10.0f, 10.0f},
        {"at the last end", {{0, 0.0f, 5.0f}, {1, 5.0f, 5.0f}}, 10.0f, 10.0f, 10.0f},
        {"after the last end", {{0, 0.0f, 5.0f}, {1, 5.0f, 5.0f}}, 12.0f, 10.0f, 12.0f},
        {"listed out of order", {{0, 8.0f, 4.0f}, {1, 0.0f, 3.0f}}, 1.0f, 12.0f, 3.0f},
        {"two ends tied", {{0, 2.0f, 4.0f}, {1, 0.0f, 6.0f}, {2, 0.0f, 9.0f}}, 1.0f, 9.0f, 6.0f},
        {"ends before 0", {{0, -5.0f, 2.0f}}, -4.0f, 0.0f, -3.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        library.operations = c.operations;
        library.time = c.now;
        EXPECT_EQ(doc.GetSimulationEndTime(), c.end);
        EXPECT_EQ(doc.GetNextOperationTime(), c.next);
    }
}

// Play runs to the end, 30, with animation on; an Update Rate of 0 reaches the library as 0.01,
// and afterwards Animate and Update Rate, still a float, are back to false and 0.
TEST_F(TimeControlTest, PlayAnimatesToTheEndAndRestoresTheSettings) {
    library.operations = {{0, 0.0f, 30.0f}};
    doc.m_settings.Set(L"Update Rate", 0.0f);
    doc.m_settings.Set(L"Animate", false);
    WatchSettingsDuringRun();

    doc.OnSimulationPlay();

    EXPECT_EQ(library.timeChanges, (std::vector<float>{30.0f}));
    EXPECT_EQ(library.updateRate, 0.01f);
    EXPECT_TRUE(animateDuringRun);
    EXPECT_FALSE(doc.GetAnimate());
    EXPECT_EQ(doc.m_settings.Get(L"Update Rate").GetType(), twVariant::Type::Float);
    EXPECT_EQ(doc.m_settings.Get(L"Update Rate").ToFloat(), 0.0f);
    EXPECT_EQ(host.Count("UpdateUI -1"), 2u);
    EXPECT_EQ(host.calls.back(), "UpdateAllViews");
    // Every event with the update flag redrew while animating.
    EXPECT_EQ(host.Count("UpdateAllViews"), 5u);
}

// The jumps run with Animate off and Update Rate 100 in the settings, without calling
// SetUpdateRate, and then restore true and 2.5; the target 30.5 is 10 + 20.5.
TEST_F(TimeControlTest, JumpsSwitchAnimationOffAndRestoreIt) {
    const struct {
        const char* name;
        void (*command)(CVornalApplicationDoc&);
        float now;
        float target;
        std::size_t updatesBefore;
    } cases[] = {
        {"set to end", [](CVornalApplicationDoc& d) { d.OnSimulationSetToEnd(); }, 0.0f, 30.5f, 1},
        {"next operation", [](CVornalApplicationDoc& d) { d.OnSimulationNextOperation(); }, 0.0f, 10.0f, 0},
        {"next operation at the end", [](CVornalApplicationDoc& d) { d.OnSimulationNextOperation(); }, 30.5f,
         30.5f, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        library.operations = {{0, 0.0f, 10.0f}, {1, 10.0f, 20.5f}};
        library.time = c.now;
        library.timeChanges.clear();
        library.calls.clear();
        host.calls.clear();
        doc.m_settings.Set(L"Animate", true);
        doc.m_settings.Set(L"Update Rate", 2.5f);
        WatchSettingsDuringRun();

        c.command(doc);

        EXPECT_EQ(library.timeChanges, (std::vector<float>{c.target}));
        EXPECT_FALSE(animateDuringRun);
        EXPECT_EQ(rateDuringRun, 100.0f);
        EXPECT_FALSE(library.Called("SetUpdateRate"));
        EXPECT_TRUE(doc.GetAnimate());
        EXPECT_EQ(doc.m_settings.Get(L"Update Rate").ToFloat(), 2.5f);
        // The slider jumps first, to the time truncated.
        ASSERT_FALSE(host.calls.empty());
        // The slider's first position is the target truncated, so 30.5 shows as 30.
        EXPECT_EQ(host.calls[0], "SetSliderPosition " + std::to_string(static_cast<int>(c.target)));
        const auto status =
            std::find(host.calls.begin(), host.calls.end(), host.Lines("SetStatusText Set Simulation")[0]);
        EXPECT_EQ(static_cast<std::size_t>(std::count(host.calls.begin(), status, "UpdateUI -1")),
                  c.updatesBefore);
        EXPECT_EQ(host.Count("UpdateUI -1"), c.updatesBefore + 1);
        EXPECT_EQ(host.Count("UpdateAllViews"), 1u);
    }
}

// With no operations every end and next time is 0, so Play, Set to End and Next Operation all go
// to 0 from 3.
TEST_F(TimeControlTest, CommandsWithoutOperationsGoToTimeZero) {
    library.time = 3.0f;
    doc.OnSimulationPlay();
    doc.OnSimulationSetToEnd();
    doc.OnSimulationNextOperation();
    EXPECT_EQ(library.timeChanges, (std::vector<float>{0.0f, 0.0f, 0.0f}));
}

// SetUpdateRate fails before any time change, so none is recorded, yet Animate and Update Rate (7)
// are restored.
TEST_F(TimeControlTest, SettingsAreRestoredWhenTheCommandFails) {
    library.operations = {{0, 0.0f, 30.0f}};
    doc.m_settings.Set(L"Update Rate", 7.0f);
    library.failing = {"SetUpdateRate"};
    Answers({Answer::Cancel});
    doc.OnSimulationPlay();
    EXPECT_EQ(Shown(), (std::vector<std::string>{
                           "Exception in Vornal:\n\nSetUpdateRate failed\n\nQuit application?"}));
    EXPECT_TRUE(library.timeChanges.empty());
    EXPECT_FALSE(doc.GetAnimate());
    EXPECT_EQ(doc.m_settings.Get(L"Update Rate").ToFloat(), 7.0f);

    // A failure inside the time change is reported there; the command goes on and restores.
    library.failing = {"SetSimulationTime"};
    Answers({Answer::Cancel});
    // A failing time change is reported once, inside SetSimulationTime; the command still restores
    // the settings and ends with a redraw.
    doc.OnSimulationSetToEnd();
    EXPECT_EQ(Shown().size(), 1u);
    EXPECT_FALSE(doc.GetAnimate());
    EXPECT_EQ(doc.m_settings.Get(L"Update Rate").ToFloat(), 7.0f);
    EXPECT_EQ(host.calls.back(), "UpdateAllViews");
}

// Goes to 0 from 8 with a single UI update and ends with a redraw.
TEST_F(TimeControlTest, SetToBeginGoesToZero) {
    library.time = 8.0f;
    doc.OnSimulationSetToBegin();
    EXPECT_EQ(library.timeChanges, (std::vector<float>{0.0f}));
    EXPECT_EQ(host.Count("UpdateUI -1"), 1u);
    EXPECT_EQ(host.calls.back(), "UpdateAllViews");
}

// Of the two processes, only process 3 has a workpiece that is not yet initialized; Reset sets
// workpiece settings once, initializes it, goes to 0, and ends with timeline reset, view reset and
// redraw.
TEST_F(TimeControlTest, ResetReinitialisesTheWorkpiecesAndGoesToZero) {
    AddProcess(0);
    AddProcess(3);
    library.workpieces[0] = {{true, {}}};
    library.workpieces[3] = {{false, {}}};
    library.time = 8.0f;
    library.calls.clear();

    doc.OnSimulationReset();

    EXPECT_EQ(library.workpieceSettingsSet.size(), 1u);
    EXPECT_TRUE(library.workpieces[3][0].initialized);
    EXPECT_EQ(library.timeChanges, (std::vector<float>{0.0f}));
    const std::vector<std::string> tail(host.calls.end() - 3, host.calls.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"ResetTimeline", "ResetViews", "UpdateAllViews"}));
}
