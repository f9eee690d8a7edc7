// Time commands through the document on the real simulation library module: the run is the
// library's blocking time call with the document's event handler in it, as in the application.

#include "ModuleFixture.h"
#include "document/twTimeline.h"

#include "document/twTreeContents.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <set>
#include <string>

using ::testing::ElementsAre;
using Vornal::vnProcessID;
using Vornal::vnWorkpieceID;

namespace {

class TimeOnTheModuleTest : public ModuleFixture {
protected:
    void SetUp() override {
        ModuleFixture::SetUp();
        if (HasFatalFailure())
            return;
        OpenProgram(Program());
        if (HasFatalFailure())
            return;
        end = doc.GetSimulationEndTime();
        ASSERT_GT(end, 0.0f);
        host.calls.clear();
    }
    virtual misc::twstring Program() const { return Example("milling_cube.nc"); }

    float Now() { return Library().GetSimulationTime(); }
    // What the slider and the timeline were last given.
    std::string Last(const std::string& call) const {
        const std::vector<std::string> lines = host.Lines(call + " ");
        return lines.empty() ? std::string() : lines.back();
    }
    static std::string Position(const std::string& call, float time) {
        return call + " " + std::to_string(static_cast<int>(time + 0.5f));
    }
    // The slider and the timeline were last moved to the time.
    void ExpectBarsAt(float time) const {
        EXPECT_EQ(Last("SetSliderPosition"), Position("SetSliderPosition", time));
        EXPECT_EQ(Last("SetProgressPosition"), Position("SetProgressPosition", time));
    }
    // The status bar last named the time as where the simulation stands.
    void ExpectStatusAt(float time) const {
        EXPECT_EQ(Last("SetStatusText")
                      .rfind("SetStatusText Simulation at  Time: " + std::to_string(time) + " ", 0),
                  0u)
            << Last("SetStatusText");
    }
    // The stock of the process as its STL file has it.
    std::string StockAsExported() {
        const std::filesystem::path path =
            std::filesystem::temp_directory_path() / ("vornal-stock-" + std::to_string(::getpid()) + ".stl");
        Library().ExportWorkpieceMesh(vnProcessID(0), 0.0f, misc::FromUtf8(path.string()), 2);
        std::ifstream file(path, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        std::filesystem::remove(path);
        EXPECT_FALSE(bytes.empty());
        return bytes;
    }
    float OperationEnd(const Vornal::vnOperationID& operation) {
        return Library().GetOperationStartTime(operation) + Library().GetOperationDuration(operation);
    }

    float end = 0.0f;
};

} // namespace

TEST_F(TimeOnTheModuleTest, PlayStoppedMidRunThenResetAndPlayedToTheEnd) {
    // A short update distance, so that the run reports often enough to be stopped inside it.
    doc.m_settings.Set(L"Update Rate", 1.0f);
    const bool animate = doc.GetAnimate();
    int pumps = 0;
    host.onPump = [&] {
        if (++pumps == 5)
            doc.OnSimulationStop();
    };
    doc.OnSimulationPlay();

    EXPECT_EQ(pumps, 5);
    const float reached = Now();
    EXPECT_GT(reached, 0.0f);
    EXPECT_LT(reached, end);
    ExpectBarsAt(reached);
    EXPECT_FALSE(doc.m_stopRequested);
    EXPECT_FALSE(doc.m_simulationBusy);
    EXPECT_FALSE(doc.HasRunningCall());
    EXPECT_EQ(doc.GetAnimate(), animate);
    EXPECT_EQ(doc.m_settings.Get(L"Update Rate").ToFloat(), 1.0f);
    // Animated: the views were redrawn on the way, not only at the end.
    EXPECT_GE(host.Count("UpdateProgress"), 2u);
    EXPECT_GE(host.Count("UpdateAllViews"), 3u);

    host.onPump = nullptr;
    host.calls.clear();
    doc.OnSimulationReset();
    EXPECT_EQ(Now(), 0.0f);
    EXPECT_EQ(Library().GetWorkpieceCount(vnProcessID(0)), 1);
    EXPECT_TRUE(Library().IsWorkpieceInitialized(vnProcessID(0), vnWorkpieceID(0)));
    std::vector<std::string> frame;
    for (const std::string& call : host.calls)
        if (call.rfind("SetSliderPosition", 0) == 0 || call == "ResetTimeline" || call == "ResetViews" ||
            call == "UpdateAllViews")
            frame.push_back(call);
    EXPECT_THAT(frame, ElementsAre("SetSliderPosition 0", "ResetTimeline", "ResetViews", "UpdateAllViews"));

    doc.OnSimulationPlay();
    EXPECT_EQ(Now(), end);
    EXPECT_EQ(Last("SetSliderPosition"), Position("SetSliderPosition", end));
}

TEST_F(TimeOnTheModuleTest, AStopWhileIdleEndsTheNextRunAtItsFirstEvent) {
    doc.OnSimulationStop();
    EXPECT_TRUE(doc.m_stopRequested);
    host.calls.clear();
    doc.OnSimulationSetToEnd();
    EXPECT_EQ(host.Count("PumpMessages"), 1u);
    EXPECT_LT(Now(), end);
    EXPECT_FALSE(doc.m_stopRequested);

    doc.OnSimulationSetToEnd();
    EXPECT_EQ(Now(), end);
}

TEST_F(TimeOnTheModuleTest, WithoutAMainWindowARunEndsAtItsFirstEvent) {
    host.mainWindow = false;
    doc.SetSimulationTime(end);
    EXPECT_LT(Now(), end);
    EXPECT_EQ(host.Count("PumpMessages"), 0u);

    host.mainWindow = true;
    doc.SetSimulationTime(end);
    EXPECT_EQ(Now(), end);
}

TEST_F(TimeOnTheModuleTest, JumpsToOperationEnds) {
    ASSERT_EQ(operations.size(), 2u);
    const float first = OperationEnd(operations[0]);
    ASSERT_LT(first, end);

    doc.OnSimulationNextOperation();
    EXPECT_EQ(Now(), first);
    doc.OnSimulationNextOperation();
    EXPECT_EQ(Now(), end);
    // At the end it stays.
    doc.OnSimulationNextOperation();
    EXPECT_EQ(Now(), end);
    EXPECT_EQ(Last("SetSliderPosition"), Position("SetSliderPosition", end));

    // Both operations ending at once: one jump reaches that end.
    doc.OnSimulationSetToBegin();
    EXPECT_EQ(Now(), 0.0f);
    Library().SetOperationStartTime(operations[0], Library().GetOperationDuration(operations[1]));
    const float tied = OperationEnd(operations[0]);
    ASSERT_EQ(tied, OperationEnd(operations[1]));
    doc.OnSimulationNextOperation();
    EXPECT_EQ(Now(), tied);
}

TEST_F(TimeOnTheModuleTest, WithoutOperationsEveryJumpGoesToTimeZero) {
    ASSERT_TRUE(doc.OnNewDocument());
    const std::function<void()> commands[] = {[this] { doc.OnSimulationPlay(); },
                                              [this] { doc.OnSimulationSetToEnd(); },
                                              [this] { doc.OnSimulationNextOperation(); }};
    for (const auto& command : commands) {
        command();
        EXPECT_EQ(Now(), 0.0f);
        EXPECT_EQ(Last("SetSliderPosition"), "SetSliderPosition 0");
    }
}

TEST_F(TimeOnTheModuleTest, CommandsFromInsideARunAreRefusedAndACloseWaitsForItsEnd) {
    doc.m_settings.Set(L"Update Rate", 1.0f);
    const std::string example =
        (std::filesystem::absolute("../../../examples") / "wire_cutting.nc").lexically_normal().string();
    bool closeInsideRun = true;
    int pumps = 0;
    host.onPump = [&] {
        if (++pumps != 2)
            return;
        const float inside = Now();
        doc.OnSimulationReset();
        doc.OnSimulationSetToBegin();
        doc.OnSimulationPlay();
        EXPECT_FALSE(doc.OnOpenDocument(misc::FromUtf8(example)));
        EXPECT_EQ(Now(), inside);
        closeInsideRun = doc.CanCloseMainWindow();
    };
    std::vector<bool> laterAnswers;
    host.onClose = [&] { laterAnswers.push_back(doc.CanCloseMainWindow()); };
    Answers({platform::Answer::Yes});

    doc.OnSimulationPlay();

    EXPECT_FALSE(closeInsideRun);
    EXPECT_EQ(messages->Messages().at(0).text,
              "The simulation is currently running, close application anyway?");
    // The run ended at the event of the close; the program and its operations are those of before.
    EXPECT_GT(Now(), 0.0f);
    EXPECT_LT(Now(), end);
    std::vector<Vornal::vnOperationID> now;
    Library().GetOperationIDs(now);
    EXPECT_EQ(now.size(), operations.size());
    EXPECT_EQ(Library().GetProcessName(vnProcessID(0)), L"milling_cube");
    EXPECT_EQ(host.calls.back(), "CloseMainWindow");
    EXPECT_THAT(laterAnswers, ElementsAre(true));
}

// A move that a placement written past the library's doors carries out of its reach ends the run
// where it is, as Stop does: a warning names the move and the reason, never the box that offers to
// quit; the slider and the timeline show the time reached, and once the place is put back the
// simulation plays on to its end.
TEST_F(TimeOnTheModuleTest, AMoveCarriedOutOfReachStopsTheRunWithAWarning) {
    Vornal::twVornalInterface& library = Library();
    const float later = OperationEnd(operations.front());
    ASSERT_LT(later, end);
    const Vornal::vnNodeID machine = library.AddKinematicNode(
        misc::twAutoPointer<Vornal::vnKinematicNode>(new Vornal::vnKinematicFreeNode));
    auto* part = new Vornal::vnKinematicProcessNode;
    part->process = vnProcessID(0);
    const Vornal::vnNodeID partNode =
        library.AddKinematicNode(misc::twAutoPointer<Vornal::vnKinematicNode>(part));
    library.GetKinematicNode(partNode)->SetParent(machine);
    // From the end of the first operation on, the machine carries the workpiece almost a kilometre
    // away, and with it the last move of that operation.
    auto& origins = dynamic_cast<Vornal::vnKinematicFreeNode&>(*library.GetKinematicNode(machine)).origins;
    origins.AddOrigin(Vornal::vnSynchronousPosition(later),
                      Vornal::vnOrigin({-999999.0f, 0.0f, 0.0f}, 0.0f, {0.0f, 0.0f, 1.0f}));

    Answers({platform::Answer::Ok});
    doc.OnSimulationSetToEnd();
    ASSERT_EQ(messages->Messages().size(), 1u);
    const auto warning = messages->Messages().front();
    EXPECT_THAT(warning.text, ::testing::StartsWith("The simulation stopped at time "));
    EXPECT_THAT(warning.text, ::testing::MatchesRegex(".*: Move [0-9]+ of operation [0-9]+ is refused in the "
                                                      "stock of process 0: its .* point lies farther than "
                                                      "1000 m from the origin\\."));
    EXPECT_EQ(warning.icon, platform::MessageIcon::Warning);
    EXPECT_TRUE(warning.choices.empty());
    const float reached = Now();
    EXPECT_GT(reached, 0.0f);
    EXPECT_LT(reached, later);
    ExpectBarsAt(reached);
    EXPECT_FALSE(doc.m_simulationBusy);
    EXPECT_THAT(host.calls, ::testing::Not(::testing::Contains("CloseMainWindow")));

    origins.Clear();
    doc.OnSimulationSetToEnd();
    EXPECT_EQ(Now(), end);
}

// Stopped while the run goes over a stretch played before (the library shows that stretch from what
// it kept rather than cutting it again), with an update rate below the smallest one: slider,
// timeline, status bar and stock all show the time of the event the stop ended the run at.
TEST_F(TimeOnTheModuleTest, AStopOverAStretchPlayedBeforeLeavesEveryViewAtTheTimeStoppedAt) {
    doc.OnSimulationSetToEnd();
    doc.OnSimulationSetToBegin();
    const std::string uncut = StockAsExported();
    doc.m_settings.Set(L"Update Rate", -5.0f);
    float stoppedAt = -1.0f;
    host.onPump = [&] {
        if (stoppedAt < 0.0f && Now() >= 0.85f * end) {
            stoppedAt = Now();
            doc.OnSimulationStop();
        }
    };
    host.calls.clear();
    doc.OnSimulationPlay();
    host.onPump = nullptr;

    ASSERT_GT(stoppedAt, 0.0f);
    EXPECT_EQ(Now(), stoppedAt);
    ExpectBarsAt(stoppedAt);
    ExpectStatusAt(stoppedAt);
    // The stock is the one a run to that time cuts.
    const std::string stopped = StockAsExported();
    EXPECT_NE(stopped, uncut);
    doc.OnSimulationSetToBegin();
    doc.SetSimulationTime(stoppedAt);
    ASSERT_EQ(Now(), stoppedAt);
    EXPECT_TRUE(StockAsExported() == stopped);
}

namespace {

// A stock that is an open mesh, one flat square of two triangles: the library warns twice when it
// builds the stock, that the mesh is not closed and that it encloses no volume, and raises both
// with the first stretch it cuts.
class OpenStockMeshTest : public TimeOnTheModuleTest {
protected:
    misc::twstring Program() const override { return Fixture("open_sheet.nc"); }
};

const std::string NotClosed = "A warning message:\nThe stock mesh is not closed: ";
const std::string NoVolume = "A warning message:\nThe stock mesh encloses no volume";

} // namespace

// Set to end, answered at the stock's warnings: however the run ends, slider, timeline and status
// bar show the time the library stands at, which lies past the warnings' own time 0 when the user
// stops there.
TEST_F(OpenStockMeshTest, EveryAnswerAtTheStocksWarningsLeavesEveryViewAtTheLibrarysTime) {
    const struct {
        const char* name;
        std::vector<platform::Answer> answers;
        std::vector<std::string> shown;
        bool stopPressed;
        bool ends;
    } cases[] = {
        {"Abort", {platform::Answer::Abort}, {NotClosed}, false, true},
        {"Retry, then Abort",
         {platform::Answer::Retry, platform::Answer::Abort},
         {NotClosed, NoVolume},
         false,
         true},
        {"Retry twice",
         {platform::Answer::Retry, platform::Answer::Retry},
         {NotClosed, NoVolume},
         false,
         false},
        {"Ignore", {platform::Answer::Ignore}, {NotClosed}, false, false},
        {"Ignore, then Stop", {platform::Answer::Ignore}, {NotClosed}, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The library warns about a stock once, when it is first built.
        ASSERT_TRUE(doc.OnNewDocument());
        OpenProgram(Program());
        Answers(c.answers);
        bool stopped = false;
        host.onPump = [&] {
            if (c.stopPressed && !messages->Messages().empty() && !std::exchange(stopped, true))
                doc.OnSimulationStop();
        };
        host.calls.clear();

        doc.OnSimulationSetToEnd();
        host.onPump = nullptr;

        ASSERT_EQ(messages->Messages().size(), c.shown.size()) << Shown();
        for (std::size_t k = 0; k < c.shown.size(); ++k)
            EXPECT_THAT(messages->Messages()[k].text, ::testing::StartsWith(c.shown[k]));
        const float reached = Now();
        if (c.ends) {
            EXPECT_GT(reached, 0.0f);
            EXPECT_LT(reached, end);
        } else {
            EXPECT_EQ(reached, end);
        }
        ExpectBarsAt(reached);
        ExpectStatusAt(reached);
        // Past the warning's time, at the move the library stands in then.
        if (c.ends) {
            const twTimePlace place = PlaceAtTime(Library(), reached);
            ASSERT_GE(place.move, 0);
            EXPECT_THAT(Last("SetStatusText"),
                        ::testing::HasSubstr(" Operation: " + std::to_string(place.operation) +
                                             " Move: " + std::to_string(place.move) + " "));
        }
        EXPECT_FALSE(doc.m_simulationBusy);
        EXPECT_FALSE(doc.m_stopRequested);
    }
}

namespace {

// A test's name for an example: its file name without the extension.
std::string Stem(const char* name) {
    return std::string(name).substr(0, std::string(name).find('.'));
}

// Where the status bar says the simulation stands: the last "Simulation at" text of a time change.
struct StatusPosition {
    std::string time;
    int process = -2;
    int operation = -2;
    int move = -2;
};

std::vector<StatusPosition> StatusPositions(const RecordingHost& host) {
    static const std::regex pattern(R"(SetStatusText Simulation at  Time: ([-0-9.]+) Process: (-?\d+) )"
                                    R"(Operation: (-?\d+) Move: (-?\d+) Pos in Move: [-0-9.]+\.)");
    std::vector<StatusPosition> positions;
    for (const std::string& line : host.Lines("SetStatusText ")) {
        std::smatch m;
        if (std::regex_match(line, m, pattern))
            positions.push_back({m[1], std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4])});
    }
    return positions;
}

class StatusOfTheExamples : public ModuleFixture, public ::testing::WithParamInterface<const char*> {
protected:
    // The status bar after the last time change names a move of the program reached then.
    void ExpectPositionNamed(const std::string& what) {
        SCOPED_TRACE(what);
        const std::vector<StatusPosition> positions = StatusPositions(host);
        ASSERT_FALSE(positions.empty()) << host.Lines("SetStatusText ").back();
        const StatusPosition& last = positions.back();
        EXPECT_EQ(last.time, std::to_string(Library().GetSimulationTime()));
        EXPECT_EQ(last.process, 0);
        const auto named = std::find_if(operations.begin(), operations.end(), [&](const auto& operation) {
            return operation.GetID() == last.operation;
        });
        ASSERT_NE(named, operations.end()) << "operation " << last.operation;
        EXPECT_GE(last.move, 0);
        EXPECT_LT(last.move, Library().GetMoveCount(*named));
    }
};

} // namespace

TEST_P(StatusOfTheExamples, NamesThePositionReachedAtTheEndAndAtEverySynchronousPosition) {
    OpenExample(GetParam());
    host.calls.clear();
    doc.OnSimulationSetToEnd();
    ExpectPositionNamed("Set to end");

    const std::vector<Vornal::vnSynchronousPosition> positions = *Library().GetSynchronousPositions();
    ASSERT_FALSE(positions.empty());
    for (const Vornal::vnSynchronousPosition& position : positions) {
        SimulationIndex entry = EmptySimulationIndex();
        entry.time = position.GetPosition();
        host.calls.clear();
        ASSERT_TRUE(ActivateSimulationEntry(doc, entry));
        ExpectPositionNamed("synchronous position at " + std::to_string(entry.time));
    }
}

INSTANTIATE_TEST_SUITE_P(Examples, StatusOfTheExamples,
                         ::testing::Values("generic_tool.nc", "milling_cube.nc", "stl_stock.nc",
                                           "turning_cylinder.nc", "wire_cutting.nc"),
                         [](const auto& info) { return Stem(info.param); });

// A program added to another: while the two play, every progress text names the process whose
// program the operation came from.
TEST_F(ModuleFixture, ProgressOfTwoProgramsNamesEachOperationsOwnProcess) {
    OpenExample("turning_cylinder.nc");
    const std::vector<Vornal::vnOperationID> first = operations;
    // The milling tool reaches the turned stock too, which the library says once.
    Answers({platform::Answer::Yes, platform::Answer::Ignore});
    ASSERT_TRUE(doc.OnOpenDocument(Example("milling_cube.nc"))) << Shown();
    Library().GetOperationIDs(operations);
    ASSERT_GT(operations.size(), first.size());
    doc.m_settings.Set(L"Update Rate", 5.0f);
    host.calls.clear();
    doc.OnSimulationPlay();

    std::set<int> processesNamed;
    for (const StatusPosition& position : StatusPositions(host)) {
        SCOPED_TRACE("progress at " + position.time);
        const bool ofTheFirst = std::any_of(first.begin(), first.end(), [&](const auto& operation) {
            return operation.GetID() == position.operation;
        });
        EXPECT_EQ(position.process, ofTheFirst ? 0 : 1) << "operation " << position.operation;
        processesNamed.insert(position.process);
    }
    EXPECT_EQ(processesNamed, (std::set<int>{0, 1}));
}

namespace {

// A program of the examples, alone or with another added to it, and the messages of the warnings
// its play raises.
struct Simulation {
    const char* first;
    const char* added; // none: the first alone
    std::vector<std::string> warnings;
};

void PrintTo(const Simulation& simulation, std::ostream* out) {
    *out << simulation.first;
    if (simulation.added != nullptr)
        *out << " with " << simulation.added;
}

class WarningsOfTheExamples : public ModuleFixture, public ::testing::WithParamInterface<Simulation> {};

} // namespace

// A warning box names the process whose program the move's operation came from, as the progress
// texts do, and so does the status bar once the user has stopped the run there (Abort). A warning
// about a stock names that stock's process in its message: the turned bar of one program reached by
// the tools of the other is the case of a warning about another process's stock.
TEST_P(WarningsOfTheExamples, NameTheProcessOfTheirOperationInTheBoxAndOnTheStatusBarAfterAbort) {
    const Simulation& simulation = GetParam();
    OpenExample(simulation.first);
    const std::vector<Vornal::vnOperationID> first = operations;
    if (simulation.added != nullptr) {
        Answers({platform::Answer::Yes});
        ASSERT_TRUE(doc.OnOpenDocument(Example(simulation.added))) << Shown();
    }
    const auto processOf = [&](int operation) {
        return std::any_of(first.begin(), first.end(), [&](const auto& o) { return o.GetID() == operation; })
                   ? 0
                   : 1;
    };
    const std::string heading = "A warning message:\n";
    static const std::regex named(R"(\n\nTime: [-0-9.]+\nProcess: (-?\d+)\nOperation: (-?\d+)\n)");
    std::vector<std::string> warnings;
    // Every run stops at the next warning; the last one reaches the end without any.
    for (int run = 0; run < 20 && Library().GetSimulationTime() < doc.GetSimulationEndTime(); ++run) {
        Answers({platform::Answer::Abort});
        host.calls.clear();
        doc.OnSimulationPlay();
        if (messages->Messages().empty())
            break;
        const std::string box = messages->Messages()[0].text;
        SCOPED_TRACE(box);
        ASSERT_TRUE(box.starts_with(heading));
        std::smatch m;
        ASSERT_TRUE(std::regex_search(box, m, named));
        warnings.push_back(
            box.substr(heading.size(), static_cast<std::size_t>(m.position(0)) - heading.size()));
        EXPECT_EQ(std::stoi(m[1]), processOf(std::stoi(m[2])));
        const std::vector<StatusPosition> positions = StatusPositions(host);
        ASSERT_FALSE(positions.empty());
        EXPECT_EQ(positions.back().operation, std::stoi(m[2]));
        EXPECT_EQ(positions.back().process, processOf(positions.back().operation));
    }
    Answers({});
    EXPECT_EQ(Library().GetSimulationTime(), doc.GetSimulationEndTime());
    EXPECT_EQ(warnings, simulation.warnings);
}

namespace {

const std::string MilledBar =
    "A milling move reached the turned stock of process 0, which is kept as a 5-axis field from here on.";
const std::string NotTurnedAnyMore =
    "The stock of process 0 was built for another kind of process: the moves of this tool do not cut it.";

} // namespace

INSTANTIATE_TEST_SUITE_P(
    Examples, WarningsOfTheExamples,
    ::testing::Values(Simulation{"generic_tool.nc", nullptr, {}}, Simulation{"milling_cube.nc", nullptr, {}},
                      Simulation{"stl_stock.nc", nullptr, {}}, Simulation{"turning_cylinder.nc", nullptr, {}},
                      Simulation{"wire_cutting.nc", nullptr, {}},
                      Simulation{"turning_cylinder.nc", "milling_cube.nc", {MilledBar, NotTurnedAnyMore}},
                      Simulation{"turning_cylinder.nc", "generic_tool.nc", {MilledBar, NotTurnedAnyMore}},
                      Simulation{"turning_cylinder.nc", "stl_stock.nc", {MilledBar, NotTurnedAnyMore}},
                      Simulation{"turning_cylinder.nc", "wire_cutting.nc", {NotTurnedAnyMore}},
                      Simulation{"milling_cube.nc",
                                 "turning_cylinder.nc",
                                 {"A milling move reached the turned stock of process 1, which is kept as a "
                                  "5-axis field from here on."}}),
    [](const auto& info) {
        return Stem(info.param.first) +
               (info.param.added != nullptr ? "_with_" + Stem(info.param.added) : "");
    });
