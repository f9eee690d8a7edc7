// API recordings: a program built through the recording decorator replays against a fresh library
// with the same answers, a replay finds a library that answers otherwise, and neither a log that
// cannot be written nor a damaged recording breaks anything.
#include "io_FakeVornal.h"
#include "io_TestObjects.h"

#include "twVornal/io/twRecordingReader.h"
#include "twVornal/io/twRecordingVornal.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>

namespace twtest {
namespace {

using namespace Vornal::io;

// Adapts a std::function to the event-handler interface. The function's return value is the
// handler's answer to each event; in the time-change test a false answer stops the time change.
class FunctionHandler final : public twVNEventHandler {
public:
    explicit FunctionHandler(std::function<bool(const vnSimulationEvent&)> answer)
        : answer_(std::move(answer)) {}
    bool OnEvent(vnSimulationEvent event) override { return answer_(event); }

private:
    std::function<bool(const vnSimulationEvent&)> answer_;
};

// Wraps the handler in the library's owning pointer, which is the form SetEventHandler takes.
misc::twAutoPointer<twVNEventHandler> Handler(std::function<bool(const vnSimulationEvent&)> answer) {
    return misc::twAutoPointer<twVNEventHandler>(new FunctionHandler(std::move(answer)));
}

// Builds the recording decorator around a new inner Library. The deleter casts back to Library so
// the inner object is deleted through its own type.
template <class Library = io_FakeVornal>
std::unique_ptr<twRecordingVornal> Recorder() {
    return std::make_unique<twRecordingVornal>(
        new Library, [](twVornalInterface* inner) { delete static_cast<Library*>(inner); });
}

// A program as an import builds it, with queries, calls that fail and a time change.
void BuildProgram(twVornalInterface& library) {
    // The queries and the failing calls below are recorded with their answers, and a replay
    // compares those answers.
    const vnProcessID process = library.AddProcess();
    library.SetProcessName(process, L"Part 01 ");
    library.SetSourceFileName(L"/work/Part.nc");
    const vnChannelID channel = library.AddChannel();
    library.SetChannelName(channel, L"Part");
    float start = 0.0f;
    for (const auto& toolCase : AllToolClasses()) {
        const auto tools = library.AddTool({toolCase.make()}, channel);
        const vnOperationID operation = library.AddOperation(tools.at(0), 0);
        library.AddMove(operation, LinearMove({0, 0, 10}, {0, 0, 2}, true));
        library.AddMove(operation, ArcMove());
        library.AddMove(operation, HelixMove());
        library.AddMove(operation, WireMove());
        library.AddMove(operation, misc::twAutoPointer<vnMoveDef>(new vnMoveDefMill)); // no frame: refused
        library.SetOperationStartTime(operation, start);
        // Adding each operation's duration makes every operation start where the previous one
        // ends.
        start += library.GetOperationDuration(operation);
        // GetMove and GetTool are only queries; their answers are what the replay against another
        // library compares.
        library.GetMove(operation, vnMoveID(1));
        library.GetTool(tools.at(0));
    }
    auto* cube = new vnGeometrieDefCube;
    cube->box.SetFromPoints({0, 0, 0}, {50, 40, 20});
    library.AddWorkpiece(process, vnWorkpieceSettings(), misc::twAutoPointer<vnGeometrieDef>(cube));
    library.GetWorkpieceGeometry(process);
    const vnMeshChainID chain = library.AddMeshChain();
    const auto mesh = Tetrahedron(5.0f);
    const vnChainElementID element = library.AddChainElement(chain, mesh);
    library.SetChainElementColor(chain, element, vnColor(1.0f, 0.5f, 0.25f, 0.5f));
    library.GetChainElementMesh(chain, element);
    auto* node = new vnKinematicMeshChainNode;
    node->meshChain = chain;
    library.AddKinematicNode(misc::twAutoPointer<vnKinematicNode>(node));
    std::vector<vnProcessID> processes;
    library.GetProcessIDs(processes);
    std::vector<vnOperationID> operations;
    library.GetOperationIDs(operations);
    // Process 99 does not exist, so this call throws. The exception is swallowed so the recording
    // keeps a call that failed.
    try {
        library.SetProcessName(vnProcessID(99), L"nobody");
    } catch (const misc::twException&) {
    }
    // Two time changes, forward and then back, each followed by a read of the time.
    library.SetSimulationTime(5.5f);
    library.GetSimulationTime();
    library.SetSimulationTime(2.0f);
    library.GetSimulationTime();
}

// Records BuildProgram, replays the recording into an empty fake and expects every call replayed
// with no mismatch.
TEST(Recording, AReplayAgainstAFreshLibraryGivesTheSameAnswers) {
    ScratchFolder folder;
    auto recorder = Recorder();
    // A handler that answers true to every event lets time changes run to their end.
    recorder->SetEventHandler(Handler([](const vnSimulationEvent&) { return true; }));
    recorder->StartRecording(folder.Wide("calls.ipb"));
    EXPECT_TRUE(recorder->IsRecording());
    BuildProgram(*recorder);
    recorder->StopRecording();
    EXPECT_FALSE(recorder->IsRecording());

    const twRecording recording = twRecording::Read(folder.Wide("calls.ipb"));
    EXPECT_GT(recording.GetCalls().size(), 60u);
    io_FakeVornal fresh;
    const twReplayReport report = Replay(recording, fresh);
    // Every recorded call is replayed, including the ones that threw.
    EXPECT_EQ(report.replayed, recording.GetCalls().size());
    for (const auto& mismatch : report.mismatches)
        ADD_FAILURE() << mismatch.operation << " (call " << mismatch.call << "): " << mismatch.detail;
    EXPECT_EQ(fresh.SourceFile(), L"/work/Part.nc");
    std::vector<vnToolID> tools;
    fresh.GetToolIDs(tools);
    ASSERT_EQ(tools.size(), AllToolClasses().size());
    // Index 2 relies on the order of AllToolClasses, whose third class is expected to be a bull
    // mill.
    EXPECT_NE(dynamic_cast<const cadcam::twBullMill*>(fresh.GetTool(tools[2]).Get()), nullptr);
}

// Libraries with one fault each; the replay must name the operation that answers otherwise.
class RenamingFake : public io_FakeVornal {
public:
    // Appends "!" so the name it returns differs from the recorded one.
    misc::twstring GetProcessName(const vnProcessID& process) const override {
        return io_FakeVornal::GetProcessName(process) + L"!";
    }
};
class CopyingFake : public io_FakeVornal {
public:
    // Hands out a copy of the move instead of the object it was given.
    misc::twAutoPointer<vnMoveDef> GetMove(const vnOperationID& operation,
                                           const vnMoveID& move) const override {
        const auto original = io_FakeVornal::GetMove(operation, move);
        // The copy has the same frame, duration, end time and rapid flag, yet the test expects the
        // replay to report GetMove for it.
        auto* copy = new vnMoveDefMill(original->GetFrame());
        copy->duration = original->duration;
        copy->endTime = original->endTime;
        copy->rapid = original->rapid;
        return misc::twAutoPointer<vnMoveDef>(copy);
    }
};
class AcceptingFake : public io_FakeVornal {
public:
    vnMoveID AddMove(const vnOperationID& operation, const misc::twAutoPointer<vnMoveDef>& move) override {
        // A move with no frame is accepted and given the next id, where the recording holds a
        // refusal.
        if (!move.IsNull() && move->GetFrame().IsNull())
            return vnMoveID(GetMoveCount(operation));
        return io_FakeVornal::AddMove(operation, move);
    }
};
class QuietFake : public io_FakeVornal {
public:
    void SetProcessName(const vnProcessID& process, const misc::twstring& name) override {
        // An unknown process is ignored without an exception, where the recording holds one.
        if (ProcessExists(process))
            io_FakeVornal::SetProcessName(process, name);
    }
};

TEST(Recording, AReplayNamesTheOperationOfALibraryThatAnswersOtherwise) {
    struct Case {
        const char* fault;
        // The deleter is a plain function pointer; a lambda with no captures converts to one.
        std::function<std::unique_ptr<twVornalInterface, void (*)(twVornalInterface*)>()> make;
        const char* operation;
    };
    // Each fake is deleted through its own type, the same way Recorder does it.
    auto make = [](auto* library) {
        using Library = std::remove_pointer_t<decltype(library)>;
        return std::unique_ptr<twVornalInterface, void (*)(twVornalInterface*)>(
            library, [](twVornalInterface* p) { delete static_cast<Library*>(p); });
    };
    const std::vector<Case> cases{
        {"another name", [&] { return make(new RenamingFake); }, "GetProcessName"},
        {"a copy instead of the move given", [&] { return make(new CopyingFake); }, "GetMove"},
        {"a move without frame accepted", [&] { return make(new AcceptingFake); }, "AddMove"},
        {"no exception for an unknown process", [&] { return make(new QuietFake); }, "SetProcessName"},
    };
    ScratchFolder folder;
    {
        auto recorder = Recorder();
        recorder->StartRecording(folder.Wide("calls.ipb"));
        BuildProgram(*recorder);
        // BuildProgram never reads a process name, so this extra call lets RenamingFake's
        // different answer be seen.
        recorder->GetProcessName(vnProcessID(0));
    }
    const twRecording recording = twRecording::Read(folder.Wide("calls.ipb"));
    for (const auto& c : cases) {
        auto library = c.make();
        const twReplayReport report = Replay(recording, *library);
        ASSERT_FALSE(report.mismatches.empty()) << c.fault;
        // Only the first mismatch is checked, because one fault can cause later calls to differ
        // too.
        EXPECT_EQ(report.mismatches.front().operation, c.operation) << c.fault;
    }
}

TEST(Recording, ATimeChangeTheHandlerStoppedStopsAgainInTheReplay) {
    ScratchFolder folder;
    std::vector<std::string> nested;
    auto recorder = Recorder();
    twRecordingVornal* library = recorder.get();
    // The handler calls back into the decorator during each event and answers false once an event
    // reaches time 3.
    recorder->SetEventHandler(Handler([&](const vnSimulationEvent& event) {
        // Calls the handler makes meanwhile are recorded inside the time change.
        library->GetSimulationTime();
        return event.time < 3.0f;
    }));
    recorder->StartRecording(folder.Wide("stop.ipb"));
    recorder->SetSimulationTime(10.0f);
    // The time change to 10 stops at 3, the time of the event that got the false answer.
    EXPECT_EQ(recorder->GetSimulationTime(), 3.0f);
    recorder->StopRecording();

    const twRecording recording = twRecording::Read(folder.Wide("stop.ipb"));
    // Only two top-level calls are recorded, the time change and the read that follows it, because
    // the handler's calls are stored inside the time change.
    ASSERT_EQ(recording.GetCalls().size(), 2u);
    const twRecordedCall& run = recording.GetCalls()[0];
    EXPECT_STREQ(kOperationNames[run.operation], "SetSimulationTime");
    // Three events were raised, each one calling GetSimulationTime once, so there are also three
    // nested calls. The last event holds the false answer.
    ASSERT_EQ(run.events.size(), 3u);
    EXPECT_FALSE(run.events.back().answer);
    ASSERT_EQ(run.nested.size(), 3u);
    EXPECT_STREQ(kOperationNames[run.nested[0].operation], "GetSimulationTime");

    io_FakeVornal fresh;
    const twReplayReport report = Replay(recording, fresh);
    EXPECT_TRUE(report.mismatches.empty());
    // The replay feeds the recorded answers back as it goes, so the fresh library also stops at 3.
    EXPECT_EQ(fresh.GetSimulationTime(), 3.0f);
}

TEST(Recording, StartRecordingRefusesAPathItCannotWrite) {
    ScratchFolder folder;
    std::filesystem::create_directories(folder.Path("folder"));
    ::mkfifo(folder.Path("pipe").c_str(), 0600);
    // Each bad path is paired with a fragment of the reason expected in the error.
    const std::vector<std::pair<misc::twstring, const char*>> cases{
        {folder.Wide("folder"), "a directory"},
        {folder.Wide("pipe"), "FIFO"},
        {folder.Wide("missing/calls.ipb"), "No such file"},
        {L"", "empty"},
    };
    auto recorder = Recorder();
    for (const auto& [path, why] : cases) {
        // Before C++20 a lambda cannot capture a structured binding, so path is bound again by an
        // init-capture.
        const std::string message = ThrownMessage([&, &path = path] { recorder->StartRecording(path); });
        EXPECT_NE(message.find(misc::ToUtf8(path)), std::string::npos) << message;
        EXPECT_NE(message.find(why), std::string::npos) << message;
        // A refused start must leave the recorder not recording.
        EXPECT_FALSE(recorder->IsRecording());
    }
}

// A log that can no longer grow stops itself with one warning, and the calls go on with their
// answers.
TEST(Recording, ALogThatCannotBeWrittenStopsWithOneWarningAndBreaksNoCall) {
    ScratchFolder folder;
    int warnings = 0;
    misc::twstring warning;
    auto recorder = Recorder();
    recorder->SetEventHandler(Handler([&](const vnSimulationEvent& event) {
        if (event.kind == vnSimulationEvent::Warning) {
            ++warnings;
            warning = event.message;
        }
        return true;
    }));
    recorder->StartRecording(folder.Wide("full.ipb"));

    // With SIGXFSZ ignored, a write past the file-size limit fails with an error instead of ending
    // the process.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // A 4096-byte limit is soon passed by 400 processes with long names.
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    std::vector<int> ids;
    for (int k = 0; k < 400; ++k) {
        const vnProcessID process = recorder->AddProcess();
        recorder->SetProcessName(process, L"a name long enough to fill the log quickly");
        ids.push_back(process.GetID());
    }
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(recorder->IsRecording());
    // The recorder warns once and stops recording, instead of warning on every later call.
    EXPECT_EQ(warnings, 1);
    EXPECT_NE(misc::ToUtf8(warning).find("full.ipb"), std::string::npos);
    for (int k = 0; k < 400; ++k)
        EXPECT_EQ(ids[k], k);
    EXPECT_EQ(recorder->GetProcessName(vnProcessID(399)), L"a name long enough to fill the log quickly");
    // What was written before the stop is still a readable recording.
    const twRecording recording = twRecording::Read(folder.Wide("full.ipb"));
    EXPECT_GT(recording.GetCalls().size(), 10u);
}

// Checks a recording that is corrupted in three ways: a newer version, text that is no recording,
// and files cut short or with spoiled bytes.
TEST(Recording, ADamagedRecordingIsRefusedWithTheFileAndTheOffset) {
    ScratchFolder folder;
    {
        auto recorder = Recorder();
        recorder->StartRecording(folder.Wide("calls.ipb"));
        BuildProgram(*recorder);
    }
    const std::string bytes = Slurp(folder.Path("calls.ipb"));
    const misc::twstring name = L"damaged.ipb";
    auto parse = [&](std::string data) {
        return twRecording::Parse(std::vector<std::uint8_t>(data.begin(), data.end()), name);
    };

    std::string newer = bytes;
    // The test expects byte 8 to hold the format version; setting it to 2 must be refused as a
    // newer version.
    newer[8] = 2;
    EXPECT_NE(ThrownMessage([&] { parse(newer); }).find("newer version"), std::string::npos);
    EXPECT_NE(ThrownMessage([&] { parse("not a recording at all, just text"); }).find("not an API recording"),
              std::string::npos);

    // Cut anywhere: refused naming the file and an offset, or (cut between records) read and
    // replayed without harm.
    for (std::size_t size = 0; size < bytes.size(); size += 1 + size / 8) {
        try {
            const twRecording cut = parse(bytes.substr(0, size));
            io_FakeVornal fresh;
            Replay(cut, fresh);
        } catch (const misc::twException& e) {
            const std::string message = misc::ToUtf8(e.GetErrorMessage());
            EXPECT_NE(message.find("damaged.ipb': at byte "), std::string::npos) << message;
        }
    }
    // Spoiled bytes: refused or replayed, never a crash under the sanitizers.
    for (std::size_t at = 28; at < bytes.size(); at += 13) {
        std::string spoiled = bytes;
        spoiled[at] = static_cast<char>(spoiled[at] ^ 0x5A);
        try {
            const twRecording recording = parse(spoiled);
            io_FakeVornal fresh;
            Replay(recording, fresh);
        } catch (const misc::twException&) {
        }
    }
}

// Calls nested deeper than the stack could follow (a handler that calls into the library from every
// event, for hours) are read in one pass and released without recursion.
TEST(Recording, DeeplyNestedCallsAreReadAndReleasedLevelByLevel) {
    ScratchFolder folder;
    // The temporary recorder starts and is destroyed in the same statement, so the file holds only
    // the header.
    Recorder()->StartRecording(folder.Wide("empty.ipb"));
    const std::string header = Slurp(folder.Path("empty.ipb"));
    constexpr std::uint32_t kDepth = 300000;
    twByteWriter bytes;
    bytes.Bytes({reinterpret_cast<const std::uint8_t*>(header.data()), header.size()});
    for (std::uint32_t depth = 0; depth < kDepth; ++depth) {
        // The length 7 counts the kind byte, the two-byte operation and the four-byte depth. Each
        // of these records opens a call inside the one before it.
        bytes.U32(7);
        bytes.U8(static_cast<std::uint8_t>(twRecordKind::Call));
        bytes.U16(0);
        bytes.U32(depth);
    }
    for (std::uint32_t k = 0; k < kDepth; ++k) {
        // The length 4 counts the kind, the operation and the outcome byte. Each of these records
        // closes the innermost open call.
        bytes.U32(4);
        bytes.U8(static_cast<std::uint8_t>(twRecordKind::Return));
        bytes.U16(0);
        bytes.U8(static_cast<std::uint8_t>(twCallOutcome::Returned));
    }
    {
        const twRecording recording = twRecording::Parse(bytes.Take(), L"deep.ipb");
        ASSERT_EQ(recording.GetCalls().size(), 1u);
        std::uint32_t depth = 0;
        bool allFinished = true;
        // The walk follows the only nested call down to the bottom with a loop, not with
        // recursion.
        for (const twRecordedCall* call = &recording.GetCalls()[0];; call = &call->nested[0]) {
            ++depth;
            allFinished = allFinished && call->finished;
            if (call->nested.empty())
                break;
            ASSERT_EQ(call->nested.size(), 1u);
        }
        EXPECT_EQ(depth, kDepth);
        EXPECT_TRUE(allFinished);
    }
}

} // namespace
} // namespace twtest
