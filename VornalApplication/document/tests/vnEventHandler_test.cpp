/*
 * Checks vnEventHandler::OnEvent through DocumentFixture. For each event kind it checks the line
 * the handler traces, the question it shows, what it returns for the scripted answer and which of
 * the handler's flags the answer clears. Further tests follow the host calls an event causes, how
 * a run that ends at an event shows the time the library stopped at, stop requests, a missing main
 * window, split events and failures inside an event. Answers are queued with Answers before an
 * event, shown questions are read back from messages, and host records each call as a string.
 */
#include "document/testing/DocumentFixture.h"

#include "misc/twTrace.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

using platform::Answer;
using Vornal::vnCollisionObject;
using Vornal::vnSimulationEvent;

namespace {

// The texts the handler traced, without the line's frame.
std::vector<std::string> HandlerTraces(const misc::twTraceCapture& trace) {
    // Only lines with this prefix come from the handler; all others in the capture are skipped.
    const std::string prefix = "VNApp: vnEventHandler.cpp (";
    std::vector<std::string> texts;
    for (const std::string& line : trace.Lines()) {
        if (line.compare(0, prefix.size(), prefix) != 0)
            continue;
        // The text starts after the four characters "):\t ", and the line's last character is left
        // off.
        const std::size_t start = line.find("):\t ") + 4;
        texts.push_back(line.substr(start, line.size() - start - 1));
    }
    return texts;
}

// Builds a collision party; element stays -1 unless one is given, as for a whole mesh chain.
vnCollisionObject Party(std::int32_t kind, std::int32_t id, std::int32_t element = -1) {
    vnCollisionObject party;
    party.kind = kind;
    party.id = id;
    party.elementId = element;
    return party;
}

// A collision naming two tool parts; the traced text lists "the edge the arbor".
vnSimulationEvent RapidEdgeAndArbor() {
    auto e = MakeEvent(vnSimulationEvent::Collision);
    e.toolParts = vnSimulationEvent::RapidEdge | vnSimulationEvent::Arbor;
    return e;
}

// A warning whose message the traced text quotes after "A warning message:".
vnSimulationEvent ToolTooShort() {
    auto e = MakeEvent(vnSimulationEvent::Warning);
    e.message = L"tool too short";
    return e;
}

struct EventCase {
    const char* name;
    vnSimulationEvent event;
    // The answers the message box gives, in order; empty for events that ask nothing.
    std::vector<Answer> answers;
    // What OnEvent must return: true lets the run go on, false stops it.
    bool result;
    // The traced text; null when the event is not traced.
    const char* text;
    // The question's text (the traced text and what it asks); null when nothing is asked.
    const char* question;
    // Flags 2, 3, 5 and 6 afterwards.
    std::array<bool, 4> flags;
};

// The numbers come from MakeEvent's defaults: process 0, operation 2, move 3, time 1.5 and
// position 0.25.
const char* const ToolCollision =
    "\nSimulation detected that,\nduring a rapidmove the edge the arbor \n"
    "collided with the actual stock!\n\nProcess number: 0\nOperation number: 2\n"
    "Move number: 3";
// The question is the traced text with the question line added after a blank line.
const char* const ToolCollisionQuestion =
    "\nSimulation detected that,\nduring a rapidmove the edge the arbor \n"
    "collided with the actual stock!\n\nProcess number: 0\nOperation number: 2\n"
    "Move number: 3\n\nIgnore collisions and continue? ";
// Parts before and after are shown as the whole numbers 2 and 3.
const char* const Chunks =
    "Simulation detected that, \nduring the last move(s) \nthe actual stock was cut into "
    "parts (chunks)!\nParts before : 2\nParts after : 3\n\nProcess number: 0";
const char* const ChunksQuestion =
    "Simulation detected that, \nduring the last move(s) \nthe actual stock was cut "
    "into parts (chunks)!\nParts before : 2\nParts after : 3\n\nProcess number: 0"
    "\n\nContinue chunk processing? ";
// Warnings and errors show the traced text itself, with no question line added.
const char* const Warning = "A warning message:\ntool too short\n\nTime: 1.500000\nProcess: 0\nOperation: 2\n"
                            "Move: 3 Pos in Move: 0.250000";

// The flags column shows what an answer keeps: Yes to a collision clears flag 2, Ignore to a
// warning clears flag 5, and Ignore to an error clears flag 6. No other answer changes flags 2, 3,
// 5 or 6. Kinds 7 and -1 are neither traced nor asked, and they return true.
const EventCase Cases[] = {
    {"progress",
     MakeEvent(vnSimulationEvent::Progress),
     {},
     true,
     "Simulation at  Time: 1.500000 Process: 0 Operation: 2 Move: 3 Pos in Move: 0.250000.",
     nullptr,
     {true, true, true, true}},
    {"synchronous position",
     MakeEvent(vnSimulationEvent::SynchronousPositionReached),
     {},
     true,
     "Synchronous position at  Time: 1.500000 Process: 0 Operation: 2 Move: 3 Pos in Move: 0.250000.",
     nullptr,
     {true, true, true, true}},
    {"tool collision, ignored from now on",
     RapidEdgeAndArbor(),
     {Answer::Yes},
     true,
     ToolCollision,
     ToolCollisionQuestion,
     {false, true, true, true}},
    {"tool collision, stop",
     RapidEdgeAndArbor(),
     {Answer::No},
     false,
     ToolCollision,
     ToolCollisionQuestion,
     {true, true, true, true}},
    {"every tool part, in order",
     [] {
         auto e = MakeEvent(vnSimulationEvent::Collision);
         // 15 sets the four lowest bits, so the text names all four tool parts in bit order.
         e.toolParts = 15;
         return e;
     }(),
     {Answer::Yes},
     true,
     "\nSimulation detected that,\nduring a rapidmove the edge the non cutting part of the edge the arbor "
     "the Holder "
     "\ncollided with the actual stock!\n\nProcess number: 0\nOperation number: 2\nMove number: 3",
     "\nSimulation detected that,\nduring a rapidmove the edge the non cutting part of the edge the arbor "
     "the Holder "
     "\ncollided with the actual stock!\n\nProcess number: 0\nOperation number: 2\nMove number: 3"
     "\n\nIgnore collisions and continue? ",
     {false, true, true, true}},
    {"stock with a chain element",
     [] {
         auto e = MakeEvent(vnSimulationEvent::Collision);
         e.spanStart = 1.25f;
         e.spanEnd = 2.5f;
         // A stock party followed by a chain element party gives a text with both the chain and
         // the element id, plus the span, the contact point and the safety distance.
         e.activeParty = Party(vnCollisionObject::KindStock, 1);
         e.passiveParty = Party(vnCollisionObject::KindChainElement, 3, 4);
         e.contactPoint = {1.0f, 2.0f, 3.0f};
         e.safetyDistance = 0.5f;
         return e;
     }(),
     {Answer::Yes},
     true,
     "\nSimulation detected that between\n1.250000 and 2.500000\n\nstock prID : 1\ncontact point : "
     "1.000000/2.000000/3.000000\n\ncollided with\n\nmesh chainID : 3 elementID : 4\n\nviolated safety "
     "distance : "
     "0.500000",
     "\nSimulation detected that between\n1.250000 and 2.500000\n\nstock prID : 1\ncontact point : "
     "1.000000/2.000000/3.000000\n\ncollided with\n\nmesh chainID : 3 elementID : 4\n\nviolated safety "
     "distance : "
     "0.500000\n\nIgnore collisions and continue? ",
     {false, true, true, true}},
    {"whole mesh chain and tool",
     [] {
         auto e = MakeEvent(vnSimulationEvent::Collision);
         // With no span, contact point or distance set, those parts of the text read 0.000000.
         e.activeParty = Party(vnCollisionObject::KindMeshChain, 3);
         e.passiveParty = Party(vnCollisionObject::KindTool, 5);
         return e;
     }(),
     {Answer::No},
     false,
     "\nSimulation detected that between\n0.000000 and 0.000000\n\nUnknown active\n\ncollided with\n\ntool "
     "toolID : "
     "5\n\nviolated safety distance : 0.000000",
     "\nSimulation detected that between\n0.000000 and 0.000000\n\nUnknown active\n\ncollided with\n\ntool "
     "toolID : "
     "5\n\nviolated safety distance : 0.000000\n\nIgnore collisions and continue? ",
     {true, true, true, true}},
    {"unknown passive party",
     [] {
         auto e = MakeEvent(vnSimulationEvent::Collision);
         e.activeParty = Party(vnCollisionObject::KindTool, 5);
         return e;
     }(),
     {Answer::Yes},
     true,
     "\nSimulation detected that between\n0.000000 and 0.000000\n\ntool toolID : 5\n\ncollided "
     "with\n\nUnknown "
     "passive\n\nviolated safety distance : 0.000000",
     "\nSimulation detected that between\n0.000000 and 0.000000\n\ntool toolID : 5\n\ncollided "
     "with\n\nUnknown "
     "passive\n\nviolated safety distance : 0.000000\n\nIgnore collisions and continue? ",
     {false, true, true, true}},
    {"chunks, counts truncated, continue",
     [] {
         auto e = MakeEvent(vnSimulationEvent::Chunks);
         // The counts are cut toward zero, 2.9 to 2 and 3.99 to 3, so this row shares its text
         // with the next one.
         e.partsBefore = 2.9f;
         e.partsAfter = 3.99f;
         return e;
     }(),
     {Answer::Yes},
     true,
     Chunks,
     ChunksQuestion,
     {true, true, true, true}},
    {"chunks, stop",
     [] {
         auto e = MakeEvent(vnSimulationEvent::Chunks);
         e.partsBefore = 2.0f;
         e.partsAfter = 3.0f;
         return e;
     }(),
     {Answer::No},
     false,
     Chunks,
     ChunksQuestion,
     {true, true, true, true}},
    {"chunk counts that are no numbers or too large",
     [] {
         auto e = MakeEvent(vnSimulationEvent::Chunks);
         // NaN is shown as 0 and 1e12 as 2147483647, the largest int.
         e.partsBefore = std::numeric_limits<float>::quiet_NaN();
         e.partsAfter = 1e12f;
         return e;
     }(),
     {Answer::Yes},
     true,
     "Simulation detected that, \nduring the last move(s) \nthe actual stock was cut into parts "
     "(chunks)!\nParts "
     "before : 0\nParts after : 2147483647\n\nProcess number: 0",
     "Simulation detected that, \nduring the last move(s) \nthe actual stock was cut into parts "
     "(chunks)!\nParts "
     "before : 0\nParts after : 2147483647\n\nProcess number: 0\n\nContinue chunk processing? ",
     {true, true, true, true}},
    {"warning ignored from now on",
     ToolTooShort(),
     {Answer::Ignore},
     true,
     Warning,
     Warning,
     {true, true, false, true}},
    {"warning retried", ToolTooShort(), {Answer::Retry}, true, Warning, Warning, {true, true, true, true}},
    {"warning aborts", ToolTooShort(), {Answer::Abort}, false, Warning, Warning, {true, true, true, true}},
    {"error without process, operation and move",
     [] {
         // With process, operation and move all -1, their lines are left out and the text ends at
         // the time.
         auto e = MakeEvent(vnSimulationEvent::Error, -1, -1, -1);
         e.message = L"no stock";
         return e;
     }(),
     {Answer::Ignore},
     true,
     "An error occurs!\nno stock\n\nTime: 1.500000",
     "An error occurs!\nno stock\n\nTime: 1.500000",
     {true, true, true, false}},
    {"error with a move only",
     [] {
         // With only a move, the move line is kept along with its position, and process and
         // operation are dropped.
         auto e = MakeEvent(vnSimulationEvent::Error, -1, -1, 7);
         e.message = L"x";
         return e;
     }(),
     {Answer::Abort},
     false,
     "An error occurs!\nx\n\nTime: 1.500000\nMove: 7 Pos in Move: 0.250000",
     "An error occurs!\nx\n\nTime: 1.500000\nMove: 7 Pos in Move: 0.250000",
     {true, true, true, true}},
    {"kind 7 is silent", MakeEvent(7), {}, true, nullptr, nullptr, {true, true, true, true}},
    {"a negative kind is silent", MakeEvent(-1), {}, true, nullptr, nullptr, {true, true, true, true}},
};

// Every case runs on the same handler, so all flags are set again first; otherwise a flag cleared
// by an earlier row would change the later ones.
void AskAboutEverything(vnEventHandler& handler) {
    handler.SetFlag0(true);
    handler.SetFlag1(true);
    handler.SetFlag2(true);
    handler.SetFlag3(true);
    handler.SetFlag4(true);
    handler.SetFlag5(true);
    handler.SetFlag6(true);
}

class EventHandlerTest : public DocumentFixture {};

} // namespace

TEST_F(EventHandlerTest, EventsGiveTheirTextsQuestionsAndAnswers) {
    for (const EventCase& c : Cases) {
        SCOPED_TRACE(c.name);
        AskAboutEverything(Handler());
        // Queues this case's answers before the event, so the question the handler shows takes
        // them in order.
        Answers(c.answers);
        // Created after the answers are queued, so only this event's traces are captured.
        misc::twTraceCapture trace;

        EXPECT_EQ(Handler().OnEvent(c.event), c.result);

        const auto traced = HandlerTraces(trace);
        if (c.text == nullptr) {
            EXPECT_TRUE(traced.empty());
        } else {
            ASSERT_EQ(traced.size(), 1u);
            EXPECT_EQ(traced[0], c.text);
        }
        const auto shown = messages->Messages();
        if (c.question == nullptr) {
            EXPECT_TRUE(shown.empty());
        } else {
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0].text, c.question);
            // Every question uses the application's title and no icon.
            EXPECT_EQ(shown[0].title, "VornalApplication");
            EXPECT_EQ(shown[0].icon, platform::MessageIcon::None);
        }
        EXPECT_EQ((std::array{Handler().GetFlag2(), Handler().GetFlag3(), Handler().GetFlag5(),
                              Handler().GetFlag6()}),
                  c.flags);
        // Flags 0, 1 and 4 are never cleared by any answer in the table.
        EXPECT_TRUE(Handler().GetFlag0() && Handler().GetFlag1() && Handler().GetFlag4());
    }
}

// A progress event writes its text to the status bar and pumps messages. A synchronous position
// instead marks the toolpath dirty and invalidates the measure box and edge lines before the pump.
TEST_F(EventHandlerTest, ProgressAndSynchronousPositionUpdateTheFrame) {
    Handler().OnEvent(MakeEvent(vnSimulationEvent::Progress));
    EXPECT_EQ(host.calls,
              (std::vector<std::string>{
                  "SetStatusText Simulation at  Time: 1.500000 Process: 0 Operation: 2 Move: 3 Pos in "
                  "Move: 0.250000.",
                  "PumpMessages"}));

    host.calls.clear();
    // Cleared first, so the check below proves the event itself set it.
    doc.m_toolpathDirty = false;
    Handler().OnEvent(MakeEvent(vnSimulationEvent::SynchronousPositionReached));
    EXPECT_TRUE(doc.m_toolpathDirty);
    EXPECT_EQ(host.calls,
              (std::vector<std::string>{"InvalidateMeasureBox", "InvalidateEdgeLines", "PumpMessages"}));
}

// Kind 7 is otherwise silent, so only the update flag's effects appear: UpdateProgress comes
// before the pump, and UpdateAllViews comes after it only while Animate is set.
TEST_F(EventHandlerTest, UpdateFlagMovesTheProgressAndRedrawsOnlyWhileAnimating) {
    const struct {
        bool update;
        bool animate;
        std::vector<std::string> calls;
    } cases[] = {
        {false, true, {"PumpMessages"}},
        {true, false, {"UpdateProgress", "PumpMessages"}},
        {true, true, {"UpdateProgress", "PumpMessages", "UpdateAllViews"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "update " << c.update << " animate " << c.animate);
        doc.m_settings.Set(L"Animate", c.animate);
        auto event = MakeEvent(7);
        event.update = c.update;
        host.calls.clear();
        EXPECT_TRUE(Handler().OnEvent(event));
        EXPECT_EQ(host.calls, c.calls);
    }
    // A run that is about to stop shows its progress, and the event it stops at is kept for the
    // status bar, which names it once the library has returned.
    auto event = MakeEvent(vnSimulationEvent::Collision);
    event.toolParts = 1;
    Answers({Answer::No});
    host.calls.clear();
    Handler().BeginRun();
    EXPECT_FALSE(Handler().OnEvent(event));
    EXPECT_EQ(host.calls, (std::vector<std::string>{"UpdateProgress", "PumpMessages"}));
    ASSERT_TRUE(Handler().EndedAt().has_value());
    EXPECT_EQ(Handler().EndedAt()->kind, vnSimulationEvent::Collision);
    Handler().BeginRun();
    EXPECT_FALSE(Handler().EndedAt().has_value());
}

// However a run ends at an event, slider, timeline and status bar show the time the library stopped
// at, with the place it stands in then, and not the time the run was asked to go to nor the event's
// own time: the library may stand past that (a stock's warnings come with the first stretch cut).
// A run that goes on after the answer shows its last progress.
TEST_F(EventHandlerTest, ARunEndedAtAnEventShowsTheTimeTheLibraryStoppedAt) {
    // Each run gets the case's event and then a progress at time 10. The library's clock jumps to
    // 4 as the case's event arrives. An ended run must show 4 and stay there, and a run that goes
    // on must reach 10.
    const struct {
        const char* name;
        vnSimulationEvent event;
        std::vector<Answer> answers;
        bool stopPressed;
        bool ends;
    } cases[] = {
        {"collision, No", RapidEdgeAndArbor(), {Answer::No}, false, true},
        {"collision, Yes", RapidEdgeAndArbor(), {Answer::Yes}, false, false},
        {"chunks, No", MakeEvent(vnSimulationEvent::Chunks), {Answer::No}, false, true},
        {"warning, Abort", ToolTooShort(), {Answer::Abort}, false, true},
        {"warning, Retry", ToolTooShort(), {Answer::Retry}, false, false},
        {"warning, Ignore", ToolTooShort(), {Answer::Ignore}, false, false},
        {"error, Abort", MakeEvent(vnSimulationEvent::Error), {Answer::Abort}, false, true},
        {"warning, Ignore, then Stop", ToolTooShort(), {Answer::Ignore}, true, true},
        {"progress, Stop", MakeEvent(vnSimulationEvent::Progress), {}, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        library.time = 0.0f;
        auto last = MakeEvent(vnSimulationEvent::Progress);
        last.time = 10.0f;
        library.nextRunEvents = {c.event, last};
        library.beforeEvent = [&](const vnSimulationEvent& event) {
            // The case's event has MakeEvent's default time and the last progress has 10, so only
            // the first event moves the clock.
            if (event.time == c.event.time)
                library.time = 4.0f;
        };
        Answers(c.answers);
        host.onPump = [&] {
            // A stop pressed during any pump, including the one after the warning's answer, ends
            // the run there.
            if (c.stopPressed)
                doc.OnSimulationStop();
        };
        host.calls.clear();

        doc.SetSimulationTime(10.0f);

        // Slider and progress show the whole number, "4" or "10", while the status text uses
        // std::to_string of the float, "4.000000" or "10.000000".
        const float reached = c.ends ? 4.0f : 10.0f;
        EXPECT_EQ(library.time, reached);
        const std::string at = std::to_string(static_cast<int>(reached));
        EXPECT_EQ(host.Lines("SetSliderPosition").back(), "SetSliderPosition " + at);
        EXPECT_EQ(host.Lines("SetProgressPosition").back(), "SetProgressPosition " + at);
        // Past the event, the place is the library's at that time, where the stand-in has no move;
        // a run that went on names its last progress.
        EXPECT_EQ(host.Lines("SetStatusText").back(),
                  "SetStatusText Simulation at  Time: " + std::to_string(reached) +
                      (c.ends ? " Process: 0 Operation: -1 Move: -1 Pos in Move: 0.000000."
                              : " Process: 0 Operation: 2 Move: 3 Pos in Move: 0.250000."));
    }
    // The hooks capture the loop's case by reference, so they are cleared before it goes out of
    // scope.
    host.onPump = nullptr;
    library.beforeEvent = nullptr;
}

// A stop pressed during the pump makes this same event return false and clears m_stopRequested, so
// the next event goes on again.
TEST_F(EventHandlerTest, StopRequestsEndTheRunAfterThePump) {
    // A stop pressed inside the pump is seen at the same event, and consumed.
    host.onPump = [&] { doc.OnSimulationStop(); };
    EXPECT_FALSE(Handler().OnEvent(MakeEvent(vnSimulationEvent::Progress)));
    EXPECT_FALSE(doc.m_stopRequested);
    host.onPump = nullptr;
    EXPECT_TRUE(Handler().OnEvent(MakeEvent(vnSimulationEvent::Progress)));

    // Closing stops every later event as well.
    doc.m_stopOnClose = true;
    EXPECT_FALSE(Handler().OnEvent(MakeEvent(vnSimulationEvent::Progress)));
    EXPECT_FALSE(Handler().OnEvent(MakeEvent(7)));
}

// Without a main window each event returns false before anything is asked or called on the host,
// so flag 2 keeps its value.
TEST_F(EventHandlerTest, WithoutMainWindowEveryEventStopsAndNothingIsAsked) {
    host.mainWindow = false;
    auto collision = MakeEvent(vnSimulationEvent::Collision);
    collision.toolParts = 1;
    for (const auto& event : {MakeEvent(vnSimulationEvent::Progress), collision, MakeEvent(7)})
        EXPECT_FALSE(Handler().OnEvent(event));
    EXPECT_TRUE(messages->Messages().empty());
    EXPECT_TRUE(host.calls.empty());
    EXPECT_TRUE(Handler().GetFlag2());
}

// A split reads the process's workpiece settings back from the library into that process's
// settings bag. The property grid is refreshed only when the current index shows that process.
TEST_F(EventHandlerTest, SplitReadsTheWorkpieceSettingsBack) {
    AddProcess(0);
    AddProcess(1);
    Vornal::vnWorkpieceSettings split;
    split.accuracy = Vornal::vnWorkpieceSettings::High;
    split.transform = {5.0f, 0.0f, 0.0f};
    library.workpieces[1] = {{true, split}};
    // Process 1 is made the current one, so its split refreshes the grid.
    doc.SetCurrentIndex([] {
        SimulationIndex index;
        index.process = Vornal::vnProcessID(1);
        return index;
    }());

    EXPECT_TRUE(Handler().OnEvent(MakeEvent(vnSimulationEvent::Split, 1)));
    const Properties& bag = doc.m_processSettings.Get(Vornal::vnProcessID(1));
    EXPECT_EQ(bag.Get(L"Accuracy").ToText(), L"High");
    EXPECT_EQ(bag.Get(L"TransformX").ToFloat(), 5.0f);
    EXPECT_EQ(host.Count("UpdateUIProperties 1"), 1u);

    // The grid shows another process: it stays as it is.
    host.calls.clear();
    library.workpieces[0] = {{true, split}};
    // Process 0 is not the current one, so its bag is updated but no grid refresh follows.
    EXPECT_TRUE(Handler().OnEvent(MakeEvent(vnSimulationEvent::Split, 0)));
    EXPECT_TRUE(host.Lines("UpdateUIProperties").empty());
}

// Both failures are reported with a question to quit, and Cancel makes OnEvent return false.
TEST_F(EventHandlerTest, FailureInsideAnEventIsReportedAndStopsTheRun) {
    // A split of a process the document has no bag for.
    library.workpieces[5] = {{true, {}}};
    Answers({Answer::Cancel});
    EXPECT_FALSE(Handler().OnEvent(MakeEvent(vnSimulationEvent::Split, 5)));
    EXPECT_EQ(Shown(), (std::vector<std::string>{
                           "Exception in Vornal:\n\nPropertyList ID (5) not valid!\n\nQuit application?"}));

    // A setting that cannot be read is no library failure.
    doc.m_settings.Set(L"Animate", L"sometimes");
    auto event = MakeEvent(vnSimulationEvent::Progress);
    event.update = true;
    Answers({Answer::Cancel});
    EXPECT_FALSE(Handler().OnEvent(event));
    EXPECT_EQ(Shown(), (std::vector<std::string>{"UNKNOWN EXCEPTION during Vornal call\nQuit application?"}));
}

// In the first run, Yes to the first collision and Ignore to the first warning stop the repeats
// from being asked, so four events show only two questions.
TEST_F(EventHandlerTest, AnsweredQuestionsHoldUntilTheNextTimeChange) {
    auto collision = MakeEvent(vnSimulationEvent::Collision);
    collision.toolParts = 2;
    auto warning = MakeEvent(vnSimulationEvent::Warning);
    library.nextRunEvents = {collision, collision, warning, warning};
    Answers({Answer::Yes, Answer::Ignore});
    doc.SetSimulationTime(10.0f);
    EXPECT_EQ(messages->Messages().size(), 2u);

    // The next run asks again.
    library.nextRunEvents = {collision, warning};
    // Retry is queued only to answer the warning asked in the second run; the row "warning
    // retried" shows that it clears no flag.
    Answers({Answer::Yes, Answer::Retry});
    doc.SetSimulationTime(20.0f);
    EXPECT_EQ(messages->Messages().size(), 2u);
}
