// Removing a process removes what its import made: its channel with the channel's tools and their
// operations, and the synchronous positions that only they set, unless a process that stays uses
// them. Taking back a failed import's process also gives back its numbers.

#include "twVornal/model/twModel.h"

#include "twVornalTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace {

using namespace vntest;
using namespace Vornal;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// What one program's import made, as the application adds it: the process, then its channel, a tool
// and its operation with one move, the operation starting at 0.
struct Import {
    std::int32_t process = -1;
    std::int32_t channel = -1;
    std::int32_t tool = -1;
    std::int32_t operation = -1;
};

Import AddImport(twModel& model, float length) {
    Import i;
    i.process = model.AddProcess();
    i.channel = model.AddChannel();
    i.tool = model.AddTools({EndMill(6)}, i.channel, "test").front();
    i.operation = model.AddOperation(i.tool, 0);
    misc::twstring why;
    model.AddMove(i.operation, Mill(Linear({0, 0, 0}, {length, 0, 0})), why);
    return i;
}

template <class Map>
std::vector<std::int32_t> Ids(const Map& map) {
    std::vector<std::int32_t> ids;
    for (const auto& [id, value] : map)
        ids.push_back(id);
    return ids;
}

std::vector<float> PositionTimes(const twModel& model) {
    std::vector<float> times;
    for (const vnSynchronousPosition& p : model.Positions())
        times.push_back(p.GetPosition());
    return times;
}

TEST(RemoveProcess, TakesItsImportAndThePositionsOnlyItSet) {
    twModel model;
    const std::int32_t machineChannel = model.AddChannel(); // made before any process: no one's
    const Import a = AddImport(model, 10);
    const Import b = AddImport(model, 20);
    EXPECT_EQ(model.FindChannel(machineChannel)->process, -1);
    EXPECT_EQ(model.FindChannel(a.channel)->process, a.process);
    EXPECT_EQ(model.FindChannel(b.channel)->process, b.process);
    model.PositionSetting(10, "test").save = false; // at a's end only
    model.PositionSetting(20, "test").save = false; // at b's end
    model.PositionSetting(5, "test");               // set by hand inside a's operation
    model.SetWorkpieceOrigin(a.process, 7, vnOrigin(), "test");
    model.AcknowledgeChanges();

    model.RemoveProcess(a.process, "RemoveProcess");

    EXPECT_THAT(Ids(model.State().processes), ElementsAre(b.process));
    EXPECT_THAT(Ids(model.State().channels), ElementsAre(machineChannel, b.channel));
    EXPECT_THAT(Ids(model.State().tools), ElementsAre(b.tool));
    EXPECT_THAT(Ids(model.State().operations), ElementsAre(b.operation));
    EXPECT_THAT(PositionTimes(model), ElementsAre(0.0f, 5.0f, 20.0f));
    EXPECT_FALSE(model.Positions().back().GetFlag1());
    EXPECT_EQ(model.StaleFrom(), 0.0);
    EXPECT_EQ(model.EndTime(), 20.0);
}

// A process that stays keeps what it uses: a tool that cuts it by name, an operation it is linked
// to; the channel stays with that tool and belongs to no process from then on.
TEST(RemoveProcess, KeepsWhatAProcessThatStaysUses) {
    const struct {
        const char* name;
        std::function<void(twModel&, const Import& removed, const Import& stays)> share;
    } cases[] = {
        {"a tool that cuts it by name",
         [](twModel& m, const Import& removed, const Import& stays) {
             m.SetToolProcesses(removed.tool, {removed.process, stays.process}, "test");
         }},
        {"an operation it is linked to",
         [](twModel& m, const Import& removed, const Import& stays) {
             m.ConnectProcess(stays.process, removed.operation, "ConnectProcessToOperation");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        twModel model;
        const Import a = AddImport(model, 10);
        const Import b = AddImport(model, 20);
        c.share(model, a, b);

        model.RemoveProcess(a.process, "RemoveProcess");

        EXPECT_THAT(Ids(model.State().channels), ElementsAre(a.channel, b.channel));
        EXPECT_EQ(model.FindChannel(a.channel)->process, -1);
        EXPECT_THAT(Ids(model.State().tools), ElementsAre(a.tool, b.tool));
        EXPECT_THAT(Ids(model.State().operations), ElementsAre(a.operation, b.operation));
        EXPECT_THAT(model.FindTool(a.tool)->processes, ::testing::Each(b.process));
        EXPECT_THAT(PositionTimes(model), ElementsAre(0.0f, 10.0f, 20.0f));
    }
}

// A turning import restricts its tools to its own process: they go with it, and a tool of another
// channel no longer lists it.
TEST(RemoveProcess, ToolsThatCutOnlyTheRemovedProcessGo) {
    twModel model;
    const Import a = AddImport(model, 10);
    const Import b = AddImport(model, 20);
    model.SetToolProcesses(a.tool, {a.process}, "test");
    model.SetToolProcesses(b.tool, {a.process, b.process}, "test");

    model.RemoveProcess(a.process, "RemoveProcess");

    EXPECT_THAT(Ids(model.State().tools), ElementsAre(b.tool));
    EXPECT_THAT(model.FindTool(b.tool)->processes, ElementsAre(b.process));
    EXPECT_THAT(model.CutProcesses(b.operation), ElementsAre(b.process));
}

// Taking back a process whose import failed also gives back the numbers it and its import took,
// kind by kind, where no object numbered after them is left: the next import is numbered as if it
// had never been added. A removal gives none back, and a number an object left holds is never
// handed out again.
TEST(TakeBackProcess, GivesBackTheNumbersNoObjectLeftHolds) {
    struct Next {
        std::int32_t process, channel, tool, operation;
        bool operator==(const Next&) const = default;
    };
    const struct {
        const char* name;
        std::function<void(twModel&)> then;
        Next next;
    } cases[] = {
        {"the import added last", [](twModel& m) { m.TakeBackProcess(1, "TakeBackProcess"); }, {1, 1, 1, 1}},
        {"removed rather than taken back",
         [](twModel& m) { m.RemoveProcess(1, "RemoveProcess"); },
         {2, 2, 2, 2}},
        {"an import added after it",
         [](twModel& m) {
             AddImport(m, 30);
             m.TakeBackProcess(1, "TakeBackProcess");
         },
         {3, 3, 3, 3}},
        {"its tool cutting a process that stays",
         [](twModel& m) {
             m.SetToolProcesses(1, {0, 1}, "test");
             m.TakeBackProcess(1, "TakeBackProcess");
         },
         {1, 2, 2, 2}},
        {"a chunk process added after it",
         [](twModel& m) {
             m.AddChunkProcess();
             m.TakeBackProcess(1, "TakeBackProcess");
         },
         {3, 1, 1, 1}},
        {"a process read from a file",
         [](twModel& m) {
             twModelState state = m.State();
             state.processes.at(1).numberedFrom.reset();
             m.Replace(state);
             m.TakeBackProcess(1, "TakeBackProcess");
         },
         {2, 2, 2, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        twModel model;
        AddImport(model, 10);
        AddImport(model, 20);

        c.then(model);

        const twNextIds& next = model.State().next;
        EXPECT_EQ((Next{next.process, next.channel, next.tool, next.operation}), c.next);
        EXPECT_EQ(model.FindProcess(1), nullptr);
    }
}

} // namespace
