/*
 * Tests how the document guards its running calls. While a simulation play or an import-like
 * RunningCall is in progress, commands that would change the simulation's time or objects are
 * refused with a traced warning, whether they come from the host's message pump or from a question
 * shown during the run. A main-window close or an OK-answered error report during a call is held
 * back until the command has returned. The host's onPump and onClose hooks inject code at those
 * points, and ActingUserMessages does the same from inside a question.
 */
#include "document/testing/DocumentFixture.h"

#include "document/VornalApplicationDocNCInterpreter.h"

#include "misc/twTrace.h"

#include <functional>

using platform::Answer;
using Vornal::vnSimulationEvent;

namespace {

// Questions that let the user act while they are open, as a modal box's own message loop does.
class ActingUserMessages : public platform::ScriptedUserMessages {
public:
    // act runs on every AskYesNo, before the scripted answer is taken.
    ActingUserMessages(std::vector<Answer> script, std::function<void()> act)
        : ScriptedUserMessages(std::move(script)), act_(std::move(act)) {}
    Answer AskYesNo(const std::string& title, const std::string& text, platform::MessageIcon icon,
                    Answer defaultAnswer, platform::Dismissal dismissal) override {
        // Acting first means the commands arrive while the question is still open, as they would
        // from a modal box's own message loop.
        act_();
        return ScriptedUserMessages::AskYesNo(title, text, icon, defaultAnswer, dismissal);
    }

private:
    std::function<void()> act_;
};

class RunningCallTest : public DocumentFixture {
protected:
    RunningCallTest() {
        // With this single operation, a full play ends at time 40, as the tests expect.
        library.operations = {{0, 0.0f, 40.0f}};
        AddProcess(0);
        library.workpieces[0] = {{true, {}}};
    }

    // Every command that would change the simulation's time or objects.
    void TryEverything() {
        // Six commands; each refused one traces one warning, hence the expected count of 6.
        doc.OnSimulationPlay();
        doc.OnSimulationSetToBegin();
        doc.OnSimulationSetToEnd();
        doc.OnSimulationNextOperation();
        doc.OnSimulationReset();
        doc.SetSimulationTime(3.0f);
    }
    // A line counts only when it holds both "WARNING: " and "refused".
    std::size_t Refusals(const misc::twTraceCapture& trace) const {
        std::size_t count = 0;
        for (const std::string& line : trace.Lines())
            if (line.find("WARNING: ") != std::string::npos && line.find("refused") != std::string::npos)
                ++count;
        return count;
    }
};

} // namespace

TEST_F(RunningCallTest, CommandsFromTheEventLoopAreRefusedAndTheLibraryNeverSeesThem) {
    bool couldChange = true;
    int pumps = 0;
    host.onPump = [&] {
        // Only the first pump acts, so the commands are tried exactly once in the middle of the
        // run.
        if (++pumps != 1)
            return;
        couldChange = doc.CanChangeSimulation();
        TryEverything();
    };
    misc::twTraceCapture trace;

    doc.OnSimulationPlay();

    EXPECT_FALSE(couldChange);
    EXPECT_TRUE(doc.CanChangeSimulation());
    EXPECT_EQ(Refusals(trace), 6u);
    // The only time change the library sees is play's own move to 40; none of the six tried
    // commands reach it.
    EXPECT_EQ(library.timeChanges, (std::vector<float>{40.0f}));
    EXPECT_TRUE(library.changesInsideRun.empty());
    EXPECT_TRUE(library.workpieceSettingsSet.empty());
    EXPECT_EQ(library.time, 40.0f);
    EXPECT_TRUE(messages->Messages().empty());
}

TEST_F(RunningCallTest, CommandsFromAQuestionInsideARunAreRefused) {
    auto acting =
        std::make_shared<ActingUserMessages>(std::vector<Answer>{Answer::Yes}, [&] { TryEverything(); });
    // Replaces the fixture's scripted messages, so the collision's question runs TryEverything
    // while it is open.
    installed.emplace(acting);
    auto collision = MakeEvent(vnSimulationEvent::Collision);
    collision.toolParts = 1;
    library.nextRunEvents = {collision};
    misc::twTraceCapture trace;

    doc.OnSimulationPlay();

    EXPECT_EQ(Refusals(trace), 6u);
    EXPECT_EQ(library.timeChanges, (std::vector<float>{40.0f}));
    EXPECT_TRUE(library.changesInsideRun.empty());
}

TEST_F(RunningCallTest, CloseDuringARunIsDeferredUntilTheCommandHasReturned) {
    int pumps = 0;
    bool firstAnswer = true;
    host.onPump = [&] {
        // The second pump comes in the middle of the run; the close asks the user, gets Yes from
        // the script, and still answers false for now.
        if (++pumps == 2)
            firstAnswer = doc.CanCloseMainWindow();
    };
    std::vector<bool> laterAnswers;
    host.onClose = [&] { laterAnswers.push_back(doc.CanCloseMainWindow()); };
    Answers({Answer::Yes});

    doc.OnSimulationPlay();

    EXPECT_FALSE(firstAnswer);
    ASSERT_EQ(messages->Messages().size(), 1u);
    EXPECT_EQ(messages->Messages()[0].text, "The simulation is currently running, close application anyway?");
    EXPECT_EQ(messages->Messages()[0].icon, platform::MessageIcon::Question);
    // The run ended at the event of the close, then the command finished, then the close came back.
    EXPECT_EQ(library.time, 20.0f);
    ASSERT_GE(host.calls.size(), 3u);
    // The close is issued only after the command's own UI update and view refresh, as the last of
    // the host's calls.
    EXPECT_EQ(std::vector<std::string>(host.calls.end() - 3, host.calls.end()),
              (std::vector<std::string>{"UpdateUI -1", "UpdateAllViews", "CloseMainWindow"}));
    // When the close comes back through onClose after play returned, it is allowed without a
    // second question.
    EXPECT_EQ(laterAnswers, (std::vector<bool>{true}));
    EXPECT_TRUE(doc.m_stopOnClose);
}

TEST_F(RunningCallTest, CloseAnsweredNoLetsTheRunGoOn) {
    int pumps = 0;
    host.onPump = [&] {
        if (++pumps == 2) {
            EXPECT_FALSE(doc.CanCloseMainWindow());
        }
    };
    // Answering No keeps the run going to 40 and sets no close to perform later.
    Answers({Answer::No});

    doc.OnSimulationPlay();

    EXPECT_EQ(library.time, 40.0f);
    EXPECT_FALSE(doc.m_stopOnClose);
    EXPECT_EQ(host.Count("CloseMainWindow"), 0u);
    // Nothing is left over for later.
    doc.OnSimulationSetToBegin();
    EXPECT_EQ(host.Count("CloseMainWindow"), 0u);
}

TEST_F(RunningCallTest, ImportLikeCallsPumpWithoutTheBusyFlag) {
    bool closeAnswer = true;
    misc::twTraceCapture trace;
    host.onPump = [&] {
        // The hook skips pumps made while a play is busy, so it acts only on pumps made by the
        // import-like call.
        if (doc.m_simulationBusy)
            return;
        TryEverything();
        closeAnswer = doc.CanCloseMainWindow();
    };
    {
        CVornalApplicationDoc::RunningCall import(doc);
        CVornalApplicationDoc::NCInterpreter interpreter(doc);
        // The running call's own steps pass.
        doc.SetSimulationTime(1.0f);
        host.calls.clear();
        // 20000 instructions sets the status text and then pumps, which runs the hook's six
        // commands and its close request.
        interpreter.OnProgress(20000);
        EXPECT_EQ(host.calls,
                  (std::vector<std::string>{"SetStatusText 20000 instructions read", "PumpMessages"}));
    }
    EXPECT_EQ(Refusals(trace), 6u);
    EXPECT_EQ(library.timeChanges, (std::vector<float>{1.0f}));
    // No question: the library's time call was not running.
    EXPECT_TRUE(messages->Messages().empty());
    // The close is refused without a question and then issued once after the RunningCall scope has
    // ended.
    EXPECT_FALSE(closeAnswer);
    EXPECT_EQ(host.Count("CloseMainWindow"), 1u);
}

TEST_F(RunningCallTest, ReportOkInsideARunResetsAndEndsOnlyAfterwards) {
    // A split of a process without a bag fails inside the library's call.
    library.workpieces[5] = {{true, {}}};
    library.nextRunEvents = {MakeEvent(vnSimulationEvent::Progress), MakeEvent(vnSimulationEvent::Split, 5),
                             MakeEvent(vnSimulationEvent::Progress)};
    doc.m_settings.Set(L"Animate", false);
    std::vector<bool> closeAnswers;
    host.onClose = [&] { closeAnswers.push_back(doc.CanCloseMainWindow()); };
    Answers({Answer::Ok});

    doc.OnSimulationPlay();

    EXPECT_EQ(Shown(), (std::vector<std::string>{
                           "Exception in Vornal:\n\nPropertyList ID (5) not valid!\n\nQuit application?"}));
    // Only the first progress and the split are raised; the failure stops the run before the third
    // event.
    EXPECT_EQ(library.eventsRaised.size(), 2u);
    EXPECT_TRUE(library.changesInsideRun.empty());
    EXPECT_TRUE(library.Called("Reset"));
    // After the reported failure the simulation is reset and no longer busy, and the requested
    // close comes last and is then allowed.
    EXPECT_FALSE(doc.m_simulationBusy);
    EXPECT_TRUE(doc.m_stopOnClose);
    EXPECT_EQ(host.calls.back(), "CloseMainWindow");
    EXPECT_EQ(host.Count("CloseMainWindow"), 1u);
    EXPECT_EQ(closeAnswers, (std::vector<bool>{true}));
}

TEST_F(RunningCallTest, ReportOkWithoutWindowEndsTheProcessAfterTheCommand) {
    host.mainWindow = false;
    library.failing = {"SetSimulationTime"};
    Answers({Answer::Ok});

    doc.OnSimulationSetToEnd();

    // Without a main window, the OK-answered failure ends the process with code 1, issued after
    // the views have been refreshed.
    EXPECT_EQ(host.exitCode, 1);
    EXPECT_TRUE(library.Called("Reset"));
    ASSERT_GE(host.calls.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(host.calls.end() - 2, host.calls.end()),
              (std::vector<std::string>{"UpdateAllViews", "EndProcess 1"}));
}
