// What the window shows of a run while it goes and when it ends: the toolkit runs at a pace in wall
// time, not at every one of the library's events, and the end shows where the run stopped however
// it stopped.

#include "ShellFixture.h"

#include "twVNCommands.h"
#include "twVNSliderProgressBar.h"

#include "document/twTimeline.h"

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <utility>

using platform::Answer;
using Vornal::vnSimulationEvent;

namespace {

class RunProgressTest : public ShellFixture {
protected:
    // The status text of a run at the event, as the event handler writes it.
    static std::string StatusOf(const vnSimulationEvent& event) {
        return "Simulation at  Time: " + std::to_string(event.time) +
               " Process: " + std::to_string(event.process.GetID()) +
               " Operation: " + std::to_string(event.operation.GetID()) +
               " Move: " + std::to_string(event.move.GetID()) +
               " Pos in Move: " + std::to_string(event.positionInMove) + ".";
    }
    // The window shows the time the run stopped at: status bar, timeline and slider.
    void ExpectShowsWhereItStopped() {
        ASSERT_FALSE(library.eventsRaised.empty());
        EXPECT_EQ(StatusText(), StatusOf(library.eventsRaised.back()));
        const int reached = SliderTimeOf(library.time);
        EXPECT_EQ(Frame().GetSliderBar()->GetProgressPosition(), reached);
        EXPECT_EQ(Frame().GetSliderBar()->GetSliderPosition(), reached);
    }
    // Counts the turns of the toolkit while the library raises its events: a call queued at an event
    // runs at the next turn. The count outlives the test, as a call still queued at its end may.
    struct Turns {
        int count = 0;
        bool queued = false;
    };
    void CountTurns() {
        library.beforeEvent = [turns = turns](const vnSimulationEvent&) {
            if (std::exchange(turns->queued, true))
                return;
            wxTheApp->CallAfter([turns] {
                turns->queued = false;
                ++turns->count;
            });
        };
    }
    static void QueueCommand(int command) {
        auto* event = new wxCommandEvent(wxEVT_MENU, Command::WindowId(command));
        event->SetEventObject(&Frame());
        wxQueueEvent(&Frame(), event);
    }
    // The close button, as the window system delivers it.
    static void QueueClose() {
        auto* close = new wxCloseEvent(wxEVT_CLOSE_WINDOW, Frame().GetId());
        close->SetEventObject(&Frame());
        close->SetCanVeto(true);
        wxQueueEvent(&Frame(), close);
    }
    // The window started afresh for a run of 2000 events, the questions answered as given.
    bool StartForALongRun(std::vector<Answer> answers) {
        library.beforeEvent = nullptr;
        library.steps = 2000;
        library.eventsRaised.clear();
        library.time = 0.0f;
        Answers(std::move(answers));
        return Start();
    }

    std::shared_ptr<Turns> turns = std::make_shared<Turns>();
};

// Thousands of events in a few milliseconds: the old window ran the toolkit and put the status text
// and the progress on the screen at every one of them.
TEST_F(RunProgressTest, ARunOfManyQuickEventsTurnsTheToolkitAtItsPaceAndEndsShowingItsEnd) {
    library.steps = 3000;
    ASSERT_TRUE(Start());
    CountTurns();
    Frame().SendCommand(Command::SimulationSetToEnd);
    EXPECT_FLOAT_EQ(library.time, 40.0f);
    ASSERT_EQ(library.eventsRaised.size(), 3000u);
    // At the first event at once, then as often as the interval allows in the time the run took.
    EXPECT_GE(turns->count, 1);
    EXPECT_LT(turns->count, 300);
    ExpectShowsWhereItStopped();
}

// An animated run draws every update, and the status bar and the timeline keep step with the
// drawings: each event finds the text of the one before it on the screen.
TEST_F(RunProgressTest, AnAnimatedRunShowsEachUpdatesTextAndProgressAsItDrawsIt) {
    ASSERT_TRUE(Start());
    std::vector<std::string> shown;
    std::vector<int> timeline;
    library.beforeEvent = [&](const vnSimulationEvent&) {
        shown.push_back(StatusText().utf8_string());
        timeline.push_back(Frame().GetSliderBar()->GetProgressPosition());
    };
    Frame().SendCommand(Command::SimulationPlay);
    ASSERT_EQ(library.eventsRaised.size(), 8u);
    for (std::size_t k = 1; k < shown.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(shown[k], StatusOf(library.eventsRaised[k - 1]));
        EXPECT_EQ(timeline[k], SliderTimeOf(library.eventsRaised[k - 1].time));
    }
    ExpectShowsWhereItStopped();
}

// However a run without animation ends before its time, the window shows where it stopped. The
// events take a moment each, so that the run outlasts a few turns of the toolkit.
TEST_F(RunProgressTest, ARunEndedEarlyShowsWhereItStopped) {
    enum class Ending { Stop, Close, Question, Error };
    const struct {
        const char* name;
        Ending ending;
        std::vector<Answer> answers;
    } cases[] = {
        {"Stop from the menu", Ending::Stop, {}},
        {"close answered Yes", Ending::Close, {Answer::Yes}},
        {"collision answered No", Ending::Question, {Answer::No}},
        {"error answered Abort", Ending::Error, {Answer::Abort}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(StartForALongRun(c.answers));
        if (c.ending == Ending::Question || c.ending == Ending::Error) {
            for (int k = 1; k <= 20; ++k) {
                vnSimulationEvent event;
                event.kind = k == 10 ? (c.ending == Ending::Question ? vnSimulationEvent::Collision
                                                                     : vnSimulationEvent::Error)
                                     : vnSimulationEvent::Progress;
                event.time = 2.0f * static_cast<float>(k);
                event.process = Vornal::vnProcessID(0);
                event.message = L"the tool broke";
                library.nextRunEvents.push_back(event);
            }
        }
        int events = 0;
        library.beforeEvent = [&](const vnSimulationEvent&) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (++events != 5)
                return;
            if (c.ending == Ending::Stop) {
                QueueCommand(Command::SimulationStop);
            } else if (c.ending == Ending::Close) {
                QueueClose();
            }
        };
        bool closing = false;
        Frame().Bind(wxEVT_CLOSE_WINDOW, [&](wxCloseEvent& event) {
            event.Skip();
            // What the window showed when the close came back after the run.
            if (c.ending == Ending::Close && !Doc().HasRunningCall() && !closing) {
                closing = true;
                ExpectShowsWhereItStopped();
            }
        });
        Frame().SendCommand(Command::SimulationSetToEnd);
        EXPECT_LT(library.time, 40.0f);
        if (c.ending == Ending::Close) {
            EXPECT_TRUE(PumpUntil([] { return wxGetApp().GetMainFrame() == nullptr; }));
            EXPECT_TRUE(closing);
        } else {
            ExpectShowsWhereItStopped();
        }
        EXPECT_EQ(Shown().size(), c.answers.size());
        library.beforeEvent = nullptr;
        Stop();
    }
}

// Stop, the view's key 'b' and the close button end a run without drawing the view on the way out,
// not even when the toolkit asks for a paint (a box that covered the view closes): a frame of a
// large simulation takes longer than the rest of the run's end. The view shows where the run
// stopped once the command has returned; a window that closes is not drawn again at all.
TEST_F(RunProgressTest, StopKeyBAndCloseEndARunWithoutDrawingTheViewOnTheWayOut) {
    enum class Action { Stop, KeyB, Close };
    const struct {
        const char* name;
        Action action;
    } cases[] = {
        {"Stop from the menu", Action::Stop},
        {"the view's key 'b'", Action::KeyB},
        {"close answered Yes", Action::Close},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(StartForALongRun({Answer::Yes}));
        twVNViewWindow& view = *Frame().GetActiveView();
        ASSERT_TRUE(PumpUntil([&] { return view.HasContext() && view.GetFrameCount() > 0; }));
        // What the start left to paint is painted before the run.
        RunLoop();
        int events = 0;
        int framesAtAction = -1;
        library.beforeEvent = [&](const vnSimulationEvent&) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (++events != 5)
                return;
            framesAtAction = view.GetFrameCount();
            wxEvtHandler* target = &Frame();
            switch (c.action) {
            case Action::Stop:
                QueueCommand(Command::SimulationStop);
                break;
            case Action::KeyB: {
                auto* key = new wxKeyEvent(wxEVT_CHAR);
                key->m_keyCode = 'b';
                key->m_uniChar = 'b';
                key->SetEventObject(&view);
                wxQueueEvent(&view, key);
                target = &view;
                break;
            }
            case Action::Close:
                QueueClose();
                break;
            }
            // Right after the action, in the same turn of the toolkit: a paint it asks for at once.
            target->CallAfter([&view] {
                view.Refresh(false);
                view.Update();
            });
        };
        // The frames drawn when the close comes back after the run, just before the window goes.
        int framesAtClose = -1;
        Frame().Bind(wxEVT_CLOSE_WINDOW, [&](wxCloseEvent& event) {
            event.Skip();
            if (!Doc().HasRunningCall())
                framesAtClose = view.GetFrameCount();
        });
        Frame().SendCommand(Command::SimulationSetToEnd);
        library.beforeEvent = nullptr;
        EXPECT_LT(library.time, 40.0f);
        if (c.action == Action::Close) {
            EXPECT_TRUE(PumpUntil([] { return wxGetApp().GetMainFrame() == nullptr; }));
            EXPECT_EQ(framesAtClose, framesAtAction);
        } else {
            EXPECT_EQ(view.GetFrameCount(), framesAtAction);
            EXPECT_TRUE(RunLoopUntil([&] { return view.GetFrameCount() > framesAtAction; }));
            ExpectShowsWhereItStopped();
        }
        Stop();
    }
}

} // namespace
