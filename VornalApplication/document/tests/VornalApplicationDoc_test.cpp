/*
 * Checks how the document starts, ends and reports library failures, using a fake library
 * (FakeVornal), a host that records its calls (RecordingHost) and scripted message boxes. The
 * fixture tests read the document's fields right after construction. The DocumentStart tests build
 * their own library, host and script, so a failure can be set up before the constructor runs. The
 * answer given to a scripted box decides whether a failure closes the main window, ends the
 * process or only writes to the status bar.
 */
#include "document/testing/DocumentFixture.h"

#include "document/twConversions.h"

#include "misc/twTrace.h"

#include <optional>
#include <stdexcept>

using platform::Answer;

namespace {

// Packs three 0–255 channels with red in the low byte, green in the next and blue above it; shift
// binds tighter than |. For example, Packed(247, 202, 98) is 0x0062CAF7. A channel above 255 would
// spill into the next byte.
constexpr std::uint32_t Packed(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return r | g << 8 | b << 16;
}

class DocumentLifecycleTest : public DocumentFixture {};

} // namespace

TEST_F(DocumentLifecycleTest, ConstructionSharesTheHandlerAndSendsTheCollisionModes) {
    // Construction makes exactly these two library calls, in this order. The collision modes
    // arrive as the four values 1, 0, 0, 0.
    EXPECT_EQ(library.calls, (std::vector<std::string>{"SetEventHandler", "SetCollisionModes"}));
    EXPECT_EQ(library.collisionModes, (std::vector<int>{1, 0, 0, 0}));
    // One count for both references: the library's copy is a converting copy, not a second owner.
    EXPECT_EQ(doc.m_eventHandler.UseCount(), 2);
    // The library holds the handler as its base type twVNEventHandler, so the document's pointer
    // is cast to that type before comparing; both must name one object.
    EXPECT_EQ(library.handler.Get(), static_cast<Vornal::twVNEventHandler*>(doc.m_eventHandler.Get()));
    EXPECT_FALSE(doc.m_stopOnClose || doc.m_stopRequested || doc.m_simulationBusy || doc.m_toolpathDirty);
    // A process ID of -1 and a time of -1 mark an index that is not yet set.
    EXPECT_EQ(doc.GetCurrentIndex().process.GetID(), -1);
    EXPECT_EQ(doc.GetCurrentIndex().time, -1.0f);
    EXPECT_FALSE(doc.m_savedAnimate);
    EXPECT_EQ(doc.m_savedUpdateRate, 100.0f);
    EXPECT_TRUE(doc.m_settings.Has(L"Animate"));
    EXPECT_TRUE(messages->Messages().empty());
}

TEST_F(DocumentLifecycleTest, OperationColorsRepeatEveryTwentyFourOperations) {
    const struct {
        int operation;
        std::uint32_t color;
    } cases[] = {
        {0, Packed(247, 202, 98)},  {1, Packed(98, 247, 127)},  {7, Packed(247, 98, 105)},
        {8, Packed(247, 202, 98)},  {23, Packed(247, 98, 105)}, {24, Packed(247, 202, 98)},
        {31, Packed(247, 98, 105)},
    };
    // Operations 0 and 8 share a colour, as do 7 and 23. Only 24 and 31 (31 − 24 = 7) therefore
    // show the wrap at the table's 24 entries. Every colour is fully opaque.
    ASSERT_EQ(doc.m_operationColors.GetEntries().size(), 24u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.operation);
        EXPECT_EQ(doc.GetOperationColorRef(c.operation), c.color);
        EXPECT_EQ(doc.m_operationColors.GetColor(static_cast<float>(c.operation)).alpha, 1.0f);
    }
}

TEST_F(DocumentLifecycleTest, TheDocumentHoldsTheLastReferenceToItsHandler) {
    Vornal::twVNEventHandler* handler = library.handler.Get();
    // Destroying the document must leave the library's copy pointing at the same handler, as its
    // only owner.
    document.reset();
    // Freed after the document is gone, through the library's converting copy (a sanitizer build
    // reports a delete through the wrong type).
    EXPECT_EQ(library.handler.Get(), handler);
    EXPECT_EQ(library.handler.UseCount(), 1);
}

TEST(DocumentStart, FailingHandOverIsReportedAndTheDocumentStaysUsable) {
    // Each answer gets a fresh library, host and script, so calls from the first pass cannot
    // satisfy the second.
    for (const Answer answer : {Answer::Cancel, Answer::Ok}) {
        SCOPED_TRACE(platform::AnswerName(answer));
        FakeVornal library;
        library.failing = {"SetEventHandler"};
        RecordingHost host;
        auto messages = std::make_shared<platform::ScriptedUserMessages>(std::vector<Answer>{answer});
        platform::ScopedUserMessages installed(messages);

        // With SetEventHandler failing, the constructor shows the quit question and skips
        // SetCollisionModes, yet still fills the 24 operation colours. Only OK goes on to Reset
        // and CloseMainWindow.
        CVornalApplicationDoc doc(&host, library);

        ASSERT_EQ(messages->Messages().size(), 1u);
        EXPECT_EQ(messages->Messages()[0].text,
                  "Exception in Vornal:\n\nSetEventHandler failed\n\nQuit application?");
        EXPECT_FALSE(library.Called("SetCollisionModes"));
        EXPECT_EQ(doc.m_operationColors.GetEntries().size(), 24u);
        EXPECT_FALSE(doc.GetAnimate());
        EXPECT_EQ(library.Called("Reset"), answer == Answer::Ok);
        EXPECT_EQ(host.Count("CloseMainWindow"), answer == Answer::Ok ? 1u : 0u);
    }
}

TEST(DocumentStart, MissingModuleShowsTheLoadMessageAndEndsWithCode1) {
    RecordingHost host;
    // Without a main window, the load failure ends with exit code 1 recorded by the host instead
    // of a window close.
    host.mainWindow = false;
    auto messages = std::make_shared<platform::ScriptedUserMessages>();
    platform::ScopedUserMessages installed(messages);

    // The named module does not exist, so the load fails; the message shows that name after the
    // fixed text.
    CVornalApplicationDoc doc(&host, L"twNoSuchModule.dll");

    ASSERT_EQ(messages->Messages().size(), 1u);
    const auto shown = messages->Messages()[0];
    EXPECT_EQ(shown.text,
              "Loading of the manager interface dll (twVornal.dll) failed! Application will exit.\n"
              "Message: The twNoSuchModule.dll load failed, LoadLibrary returned 0 !");
    EXPECT_EQ(shown.title, "VornalApplication");
    EXPECT_EQ(shown.icon, platform::MessageIcon::Warning);
    // The load message has no choices: it is a warning to acknowledge, not the quit question.
    EXPECT_TRUE(shown.choices.empty());
    EXPECT_EQ(host.exitCode, 1);

    // Whatever still reaches the document finds no library and does nothing.
    EXPECT_EQ(doc.GetManager(), nullptr);
    EXPECT_EQ(doc.GetProcessCount(), 0u);
    EXPECT_FALSE(doc.OperationExists(Vornal::vnOperationID(0)));
    EXPECT_EQ(doc.GetSimulationEndTime(), 0.0f);
    doc.OnSimulationPlay();
    doc.OnSimulationReset();
    EXPECT_EQ(messages->Messages().size(), 1u);
    EXPECT_EQ(doc.m_operationColors.GetEntries().size(), 24u);
}

TEST(DocumentStart, WithoutHostEverythingIsSilent) {
    FakeVornal library;
    // One process at ID 0 gives Play something to run.
    library.processes = {0};
    CVornalApplicationDoc doc(nullptr, library);
    doc.OnSimulationPlay();
    // Play sets the time to 0 once and raises a single event before it stops.
    EXPECT_EQ(library.timeChanges, (std::vector<float>{0.0f}));
    // No main window: the run stops at its first event.
    EXPECT_EQ(library.eventsRaised.size(), 1u);
}

// Only a deliberate OK quits: the default button (Enter, the answer of an empty script) is Cancel,
// so a key pressed without reading never ends the program with the user's work. The status bar then
// keeps the failure on its one line, without the question that is gone.
TEST_F(DocumentLifecycleTest, ReportsQuitOrGoOn) {
    const struct {
        const char* name;
        bool libraryFailure;
        std::optional<Answer> answer; // none: the default button
        bool mainWindow;
        std::vector<std::string> hostCalls;
        bool reset;
        bool busyAfter;
    } cases[] = {
        {"library, OK", true, Answer::Ok, true, {"CloseMainWindow"}, true, false},
        {"library, OK without window", true, Answer::Ok, false, {"EndProcess 1"}, true, false},
        {"library, Cancel",
         true,
         Answer::Cancel,
         true,
         {"SetStatusText Exception in Vornal: broken at line 3"},
         false,
         true},
        {"library, Cancel without window", true, Answer::Cancel, false, {}, false, true},
        {"library, the default button",
         true,
         std::nullopt,
         true,
         {"SetStatusText Exception in Vornal: broken at line 3"},
         false,
         true},
        {"library, the default button without window", true, std::nullopt, false, {}, false, true},
        {"unknown, OK", false, Answer::Ok, true, {"CloseMainWindow"}, true, false},
        {"unknown, the default button",
         false,
         std::nullopt,
         true,
         {"SetStatusText UNKNOWN EXCEPTION during Vornal call"},
         false,
         true},
        {"unknown, Cancel",
         false,
         Answer::Cancel,
         true,
         {"SetStatusText UNKNOWN EXCEPTION during Vornal call"},
         false,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All rows share the fixture, so the host, library and busy flag are put back to a known
        // state before each row.
        host.calls.clear();
        host.mainWindow = c.mainWindow;
        library.calls.clear();
        doc.m_simulationBusy = true;
        Answers(c.answer ? std::vector<Answer>{*c.answer} : std::vector<Answer>{});
        misc::twTraceCapture trace;

        // RunningGuarded returns false after catching, and either kind of exception reaches the
        // same report.
        const bool completed = doc.RunGuarded([&] {
            if (c.libraryFailure)
                throw misc::twException(3, L"broken\n\n  at line 3 ", nullptr);
            throw std::runtime_error("broken");
        });

        EXPECT_FALSE(completed);
        ASSERT_EQ(messages->Messages().size(), 1u);
        EXPECT_EQ(messages->Messages()[0].icon, platform::MessageIcon::Warning);
        // An empty script records Cancel as the answer, matching the default button.
        EXPECT_EQ(messages->Messages()[0].answer, c.answer.value_or(Answer::Cancel));
        EXPECT_EQ(host.calls, c.hostCalls);
        EXPECT_EQ(library.Called("Reset"), c.reset);
        // Quitting clears the busy flag; going on leaves it set.
        EXPECT_EQ(doc.m_simulationBusy, c.busyAfter);
        ASSERT_FALSE(trace.Lines().empty());
        // The trace keeps the full question even where the status bar drops it.
        EXPECT_NE(trace.Lines()[0].find("Quit application?"), std::string::npos);
    }
}

TEST_F(DocumentLifecycleTest, ReportShowsTheExceptionsOwnMessageAndSurvivesAFailingReset) {
    library.failing = {"Reset"};
    Answers({Answer::Ok});
    misc::twException cause(1, L"disk full", nullptr);
    // The cause "disk full" is chained into the reported exception, but only the outer message is
    // shown. A Reset that throws still lets the OK answer close the main window.
    doc.ReportLibraryException(misc::twException(2, L"save failed", &cause));
    EXPECT_EQ(Shown(),
              (std::vector<std::string>{"Exception in Vornal:\n\nsave failed\n\nQuit application?"}));
    EXPECT_TRUE(library.Called("Reset"));
    EXPECT_EQ(host.Count("CloseMainWindow"), 1u);
}
