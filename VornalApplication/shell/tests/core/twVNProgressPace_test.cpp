#include "twVNProgressPace.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace {

using namespace std::chrono_literals;
using Clock = twVNProgressPace::Clock;

// A pace on a clock the test moves by hand.
class ProgressPaceTest : public ::testing::Test {
protected:
    void Wait(Clock::duration time) { now += time; }
    static std::string Text(const twVNProgressPace::Held& held) {
        return held.statusText ? misc::ToUtf8(*held.statusText) : "(none)";
    }

    Clock::time_point now{};
    twVNProgressPace pace{[this] { return now; }};
};

TEST_F(ProgressPaceTest, OutsideARunNothingIsHeldAndEveryPumpTurns) {
    EXPECT_FALSE(pace.HoldStatusText(L"Set Simulation to time 5.0000."));
    EXPECT_FALSE(pace.HoldProgress());
    EXPECT_TRUE(pace.TurnDue());
    pace.Turned();
    EXPECT_TRUE(pace.TurnDue());
    const twVNProgressPace::Held held = pace.TakeHeld();
    EXPECT_FALSE(held.statusText);
    EXPECT_FALSE(held.progress);
}

// The pumps of a run as the event handler makes them: one at every event.
TEST_F(ProgressPaceTest, ARunTurnsAtItsFirstEventThenOncePerIntervalWithTheLatestTextAndProgress) {
    pace.BeginRun();
    EXPECT_TRUE(pace.HoldStatusText(L"Simulation at  Time: 0.500000"));
    ASSERT_TRUE(pace.TurnDue());
    EXPECT_EQ(Text(pace.TakeHeld()), "Simulation at  Time: 0.500000");
    pace.Turned();
    EXPECT_FALSE(pace.TurnDue());

    EXPECT_TRUE(pace.HoldStatusText(L"Simulation at  Time: 1.000000"));
    EXPECT_TRUE(pace.HoldProgress());
    Wait(twVNProgressPace::Interval - 1ms);
    EXPECT_TRUE(pace.HoldStatusText(L"Simulation at  Time: 2.000000"));
    EXPECT_FALSE(pace.TurnDue());

    Wait(1ms);
    ASSERT_TRUE(pace.TurnDue());
    twVNProgressPace::Held held = pace.TakeHeld();
    EXPECT_EQ(Text(held), "Simulation at  Time: 2.000000");
    EXPECT_TRUE(held.progress);
    // The interval counts from the end of the turn, however long the toolkit took.
    Wait(30ms);
    pace.Turned();
    EXPECT_FALSE(pace.TurnDue());
    held = pace.TakeHeld();
    EXPECT_FALSE(held.statusText);
    EXPECT_FALSE(held.progress);
    Wait(twVNProgressPace::Interval - 1ms);
    EXPECT_FALSE(pace.TurnDue());
    Wait(1ms);
    EXPECT_TRUE(pace.TurnDue());
}

TEST_F(ProgressPaceTest, ARedrawAskedDuringARunTurnsAtTheNextPump) {
    // One asked before the run is not the run's.
    pace.RedrawAsked();
    pace.BeginRun();
    pace.Turned();
    EXPECT_FALSE(pace.TurnDue());
    pace.RedrawAsked();
    EXPECT_TRUE(pace.TurnDue());
    pace.Turned();
    EXPECT_FALSE(pace.TurnDue());
}

// A turn may show the run's last text and then run something that writes over it (a menu that
// closes): the end shows the run's latest again.
TEST_F(ProgressPaceTest, TheEndOfARunGivesItsLatestAgainAndHoldsNoMore) {
    pace.BeginRun();
    pace.HoldStatusText(L"Simulation at  Time: 7.000000");
    pace.HoldProgress();
    ASSERT_TRUE(pace.TurnDue());
    EXPECT_EQ(Text(pace.TakeHeld()), "Simulation at  Time: 7.000000");
    pace.Turned();
    const twVNProgressPace::Held held = pace.EndRun();
    EXPECT_EQ(Text(held), "Simulation at  Time: 7.000000");
    EXPECT_TRUE(held.progress);
    EXPECT_FALSE(pace.InRun());
    EXPECT_FALSE(pace.HoldStatusText(L"Ready"));
    EXPECT_TRUE(pace.TurnDue());

    // An end without a run gives nothing and leaves no run open; a run that was given nothing
    // gives nothing.
    EXPECT_FALSE(pace.EndRun().statusText);
    EXPECT_FALSE(pace.InRun());
    pace.BeginRun();
    const twVNProgressPace::Held empty = pace.EndRun();
    EXPECT_FALSE(empty.statusText);
    EXPECT_FALSE(empty.progress);
}

TEST_F(ProgressPaceTest, NestedRunsHoldUntilTheOutermostEnds) {
    pace.BeginRun();
    pace.Turned();
    // An inner run's begin does not turn again.
    pace.BeginRun();
    EXPECT_FALSE(pace.TurnDue());
    pace.HoldStatusText(L"inner");
    EXPECT_FALSE(pace.EndRun().statusText);
    EXPECT_TRUE(pace.InRun());
    EXPECT_TRUE(pace.HoldStatusText(L"outer"));
    EXPECT_EQ(Text(pace.EndRun()), "outer");
}

} // namespace
