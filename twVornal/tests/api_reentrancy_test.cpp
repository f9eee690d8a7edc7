// What the application's handler may do from inside a time change, through the real module: the
// message pump runs paints, queries, settings and any command while the run waits in the callback.

#include "twVornalTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using namespace vntest;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Vornal::vnSimulationEvent;

// One channel, one end mill, ten cuts of 10 mm: time 0 to 100; a mesh chain with one element.
class ReentrancyTest : public ModuleTest {
protected:
    // The fixture's own setup returns early when the base setup has already failed fatally, so
    // nothing is built on a module that isn't there.
    void SetUp() override {
        ModuleTest::SetUp();
        if (HasFatalFailure())
            return;
        BuildProgram();
        chain = vornal->AddMeshChain();
        element = vornal->AddChainElement(
            chain, misc::twAutoPointer<cadcam::twTMesh<float>>(new cadcam::twTMesh<float>(measures::Metric)));
        // An update every 10 mm over the ten 10 mm cuts gives events at 10, 20 and so on up to
        // 100, unless a handler changes the rate during the run.
        vornal->SetUpdateRate(10.0f);
    }

    // Kept apart from SetUp so the reset test can build the same program again after Reset and
    // check that identifiers start from 0 again.
    void BuildProgram() {
        process = vornal->AddProcess();
        tool = vornal->AddTool({EndMill(6)}, vornal->AddChannel()).front();
        operation = vornal->AddOperation(tool, 0);
        for (int i = 0; i < 10; ++i)
            vornal->AddMove(operation, Mill(Linear({10.0f * i, 0, 0}, {10.0f * (i + 1), 0, 0})));
    }

    // Identifiers from the last BuildProgram or SetUp, which the handler lambdas capture by
    // reference.
    Vornal::vnProcessID process;
    Vornal::vnToolID tool;
    Vornal::vnOperationID operation;
    Vornal::vnMeshChainID chain;
    Vornal::vnChainElementID element;
};

TEST_F(ReentrancyTest, HandlerQueriesDrawsAndSetsSettingsAtAConsistentState) {
    std::vector<std::string> failures;
    // Checks inside the handler are collected by name rather than asserted there, so one
    // expectation after the run reports every check that failed.
    auto check = [&](bool ok, const std::string& what) {
        if (!ok)
            failures.push_back(what);
    };
    handler->react = [&](const vnSimulationEvent& e) {
        check(vornal->GetSimulationTime() == e.time, "time of the event");
        std::vector<Vornal::vnOperationID> active;
        // At each event time exactly one move of the program is expected to be active.
        vornal->GetMovesAtTime(vornal->GetSimulationTime(), active);
        check(active.size() == 1, "operation active");
        std::vector<Vornal::vnProcessID> processes;
        vornal->GetProcessIDs(processes);
        check(processes.size() == 1, "processes listed");
        check(vornal->GetSynchronousPositions() != nullptr, "positions");
        check(!vornal->GetMove(operation, Vornal::vnMoveID(3)).IsNull(), "move handed out");
        check(vornal->GetToolBoundingBox()->IsInitialized(), "box of the tool's last move");
        vornal->DrawWorkpiece(process, vornal->GetDrawSettings(process));
        vornal->DrawTool(Vornal::vnToolID(), vornal->GetDrawSettings(process));
        vornal->DrawChainElement(chain, element);
        // The settings calls below are made during the run, and the checks after it show that they
        // stay in effect.
        vornal->SetCollisionModes(2, 2, 2, 2);
        vornal->SetChainElementColor(chain, element, {1, 0, 0, 0.5f});
        vornal->SetMeshChainVisible(chain, false);
        vornal->SetDrawModeColors(3, Vornal::vnColorList());
        vornal->HandleKeyS();
        // Settings take effect from the next step: updates every 50 mm from here on.
        vornal->SetUpdateRate(50.0f);
        return true;
    };
    // Trace: rate 10 gives the first event at 10, where the handler sets rate 50, so the next
    // event is at 60. The one after that would be at 110, past the target, so the run ends at 100
    // with a kind 1 event and then a kind 0 event.
    vornal->SetSimulationTime(100.0f);
    EXPECT_THAT(failures, ::testing::IsEmpty());
    std::vector<std::pair<int, float>> events;
    for (const auto& e : handler->events)
        events.emplace_back(e.kind, e.time);
    EXPECT_THAT(events, ElementsAre(std::pair{0, 10.0f}, std::pair{0, 60.0f}, std::pair{1, 100.0f},
                                    std::pair{0, 100.0f}));
    // The colour and visibility set from inside the handler are still there after the run returns.
    EXPECT_EQ(vornal->GetChainElementColor(chain, element).alpha, 0.5f);
    EXPECT_FALSE(vornal->IsMeshChainVisible(chain));
}

TEST_F(ReentrancyTest, NestedTimeChangesAndStructuralChangesAreRefusedWithoutEffect) {
    // One call that must throw while a run is in progress, together with the operation name its
    // message must contain.
    struct Refused {
        const char* operation;
        std::function<void()> call;
    };
    const std::vector<Refused> refused = {
        {"SetSimulationTime", [&] { vornal->SetSimulationTime(10.0f); }},
        {"SetProcessToMove", [&] { vornal->SetProcessToMove(process, operation, Vornal::vnMoveID(2)); }},
        {"AddProcess", [&] { vornal->AddProcess(); }},
        {"RemoveProcess", [&] { vornal->RemoveProcess(process); }},
        {"TakeBackProcess", [&] { vornal->TakeBackProcess(process); }},
        {"AddChannel", [&] { vornal->AddChannel(); }},
        {"AddTool", [&] { vornal->AddTool({EndMill(3)}, Vornal::vnChannelID(0)); }},
        {"AddOperation", [&] { vornal->AddOperation(tool, 0); }},
        {"RemoveOperation", [&] { vornal->RemoveOperation(operation); }},
        {"SetOperationStartTime", [&] { vornal->SetOperationStartTime(operation, 5.0f); }},
        {"AddMove",
         [&] {
             vornal->AddMove(operation, Mill(Linear({0, 0, 0}, {1, 0, 0})));
         }},
        {"SetChannelTransform", [&] { vornal->SetChannelTransform(Vornal::vnChannelID(0), {}); }},
        {"SetToolOrigin", [&] { vornal->SetToolOrigin(tool, {}); }},
        {"SetWorkpieceOrigin",
         [&] { vornal->SetWorkpieceOrigin(process, Vornal::vnSynchronousPosition(1), {}); }},
        {"AddKinematicNode",
         [&] {
             vornal->AddKinematicNode(
                 misc::twAutoPointer<Vornal::vnKinematicNode>(new Vornal::vnKinematicFreeNode));
         }},
        {"AddChainElement",
         [&] { vornal->AddChainElement(chain, vornal->GetChainElementMesh(chain, element)); }},
        {"ConnectProcessToOperation", [&] { vornal->ConnectProcessToOperation(process, operation); }},
    };
    std::vector<std::string> messages;
    std::vector<int> codes;
    handler->react = [&](const vnSimulationEvent&) {
        // Only the first event tries the calls; later events return at once so the run goes on to
        // 100.
        if (!messages.empty())
            return true;
        for (const Refused& r : refused) {
            try {
                // A call that doesn't throw is recorded as accepted instead of being refused.
                r.call();
                messages.push_back(std::string(r.operation) + " was accepted");
            } catch (const misc::twException& e) {
                // Message and code are recorded side by side, so codes[i] belongs to refused[i].
                messages.push_back(misc::ToUtf8(e.GetErrorMessage()));
                codes.push_back(e.GetErrorCode());
            }
        }
        return true;
    };
    vornal->SetSimulationTime(100.0f);
    ASSERT_EQ(messages.size(), refused.size());
    for (std::size_t i = 0; i < refused.size(); ++i) {
        EXPECT_THAT(messages[i], HasSubstr(refused[i].operation));
        EXPECT_EQ(codes[i], twVornalException::RefusedWhileRunning) << messages[i];
    }
    // The first refusal, a nested SetSimulationTime, must say that it was nested.
    EXPECT_THAT(messages[0], HasSubstr("nested"));
    // None of the refused calls left a trace: the run still reached 100, and the moves, start time
    // and process count are as BuildProgram left them.
    EXPECT_EQ(vornal->GetSimulationTime(), 100.0f);
    EXPECT_EQ(vornal->GetMoveCount(operation), 10);
    EXPECT_EQ(vornal->GetOperationStartTime(operation), 0.0f);
    std::vector<Vornal::vnProcessID> processes;
    vornal->GetProcessIDs(processes);
    EXPECT_EQ(processes.size(), 1u);
}

TEST_F(ReentrancyTest, ResetInsideTheRunEndsItAndTakesEffectOnReturn) {
    handler->react = [&](const vnSimulationEvent& e) {
        if (e.time == 30.0f) {
            // Reset and ResetKinematics are accepted inside the handler, unlike the structural
            // calls in the previous test.
            vornal->Reset();
            vornal->ResetKinematics();
            // Not yet: the run is still on the stack.
            std::vector<Vornal::vnProcessID> processes;
            vornal->GetProcessIDs(processes);
            EXPECT_EQ(processes.size(), 1u);
        }
        return true;
    };
    vornal->SetSimulationTime(100.0f);
    // The event at 30 is the last one: the reset ends the run as soon as the handler returns.
    EXPECT_EQ(Times(handler->events), (std::vector<float>{10.0f, 20.0f, 30.0f}));
    std::vector<Vornal::vnProcessID> processes;
    vornal->GetProcessIDs(processes);
    std::vector<Vornal::vnMeshChainID> chains;
    vornal->GetMeshChainIDs(chains);
    EXPECT_TRUE(processes.empty());
    EXPECT_TRUE(chains.empty());
    // After the run returns, the reset has taken effect: no processes or chains, time 0 and no
    // tool bounding box.
    EXPECT_EQ(vornal->GetSimulationTime(), 0.0f);
    EXPECT_FALSE(vornal->GetToolBoundingBox()->IsInitialized());

    // Usable again, identifiers from 0.
    handler->react = nullptr;
    handler->events.clear();
    BuildProgram();
    EXPECT_EQ(process.GetID(), 0);
    EXPECT_EQ(operation.GetID(), 0);
    vornal->SetSimulationTime(100.0f);
    EXPECT_EQ(handler->events.back().time, 100.0f);
}

TEST_F(ReentrancyTest, ExceptionOfTheHandlerEndsTheRunAndLeavesTheLibraryUsable) {
    // A way for the handler to fail, and the text the error leaving SetSimulationTime must
    // contain. A thrown int has no text of its own, so a general message is expected for it.
    struct Case {
        const char* name;
        std::function<void()> fail;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"library exception", [] { throw misc::twException(5, L"missing settings key"); },
         "missing settings key"},
        {"standard exception", [] { throw std::runtime_error("bad cast in handler"); },
         "bad cast in handler"},
        {"anything else", [] { throw 42; }, "event handler failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rewinding to 0 makes each case run through the event at 20 again.
        vornal->SetSimulationTime(0.0f);
        handler->events.clear();
        handler->react = [&](const vnSimulationEvent& e) {
            if (e.time == 20.0f)
                c.fail();
            return true;
        };
        // The handler's exception ends SetSimulationTime with an error that carries the handler's
        // message.
        EXPECT_THAT(MessageOf([&] { vornal->SetSimulationTime(100.0f); }), HasSubstr(c.message));
        // Time stays at the event that threw, not at the target of 100.
        EXPECT_EQ(vornal->GetSimulationTime(), 20.0f);
        handler->react = nullptr;
        // The next run works normally and reaches its target, with its last event at 50.
        vornal->SetSimulationTime(50.0f);
        EXPECT_EQ(vornal->GetSimulationTime(), 50.0f);
        EXPECT_EQ(handler->events.back().time, 50.0f);
    }
}

TEST_F(ReentrancyTest, HandlerThatRemovesItselfStaysAliveUntilItsEventReturns) {
    // The library holds the only reference; the handler drops it from inside its own event.
    auto* replaced = new RecordingHandler;
    // The library gets the handler; clearing the fixture's pointer on the next line leaves the
    // library's reference as the only one.
    vornal->SetEventHandler(misc::twAutoPointer<Vornal::twVNEventHandler>(replaced));
    handler = misc::twAutoPointer<RecordingHandler>();
    replaced->react = [&](const vnSimulationEvent&) {
        // The handler replaces itself with an empty handler while its own lambda is still running
        // on the stack.
        vornal->SetEventHandler(misc::twAutoPointer<Vornal::twVNEventHandler>());
        return true;
    };
    // The run goes on to 100 after the handler is gone.
    vornal->SetSimulationTime(100.0f);
    EXPECT_EQ(vornal->GetSimulationTime(), 100.0f);
}

} // namespace
