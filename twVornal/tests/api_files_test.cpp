// Files through the real module: a saved simulation comes back as the application left it and saves
// to the same bytes; a damaged file is refused naming the file and leaves the library as it was; the
// example machine loads; a recording of the module replays against a fresh module.

#include "io_TestObjects.h"
#include "twVornalTestSupport.h"

#include "twVornal/io/twRecordingReader.h"
#include "twVornal/io/twSimulationFile.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <sstream>
#include <sys/stat.h>
#include <typeinfo>
#include <unistd.h>
#include <vector>

namespace {

using namespace vntest;
using ::testing::HasSubstr;
using twtest::ScratchFolder;
using twtest::Slurp;
using namespace Vornal;

const std::filesystem::path kExampleMachine =
    std::filesystem::path(__FILE__).parent_path() / "../../examples/machine/three-axis-mill.xml";

// A small program as the document builds one: a named process with a block of stock, two channels,
// two mills, lines, an arc and a helix, a user position with chunk detection, collision settings.
void BuildProgram(twVornalInterface& v) {
    const vnProcessID process = v.AddProcess();
    v.SetProcessName(process, L"Part");
    v.SetSourceFileName(L"/work/part.nc");
    auto* cube = new vnGeometrieDefCube;
    cube->box.Extend({0, 0, -10});
    cube->box.Extend({40, 30, 0});
    v.AddWorkpiece(process, vnWorkpieceSettings(), misc::twAutoPointer<vnGeometrieDef>(cube));

    const vnChannelID first = v.AddChannel();
    const vnChannelID second = v.AddChannel();
    v.SetChannelName(second, L"Sub spindle");
    const vnToolID rougher = v.AddTool({EndMill(10)}, first).front();
    const vnToolID finisher = v.AddTool({EndMill(4)}, second).front();
    v.SetToolProcesses(finisher, {process});
    v.EnableToolCollisionCheck(rougher, {0.5f, 1.0f});

    const vnOperationID roughing = v.AddOperation(rougher, 0);
    v.AddMove(roughing, Mill(Linear({0, 0, 20}, {0, 0, 2}), Flag::Rapid));
    v.AddMove(roughing, Mill(Linear({0, 0, 2}, {30, 0, -2})));
    v.AddMove(roughing, Mill(Circular({30, 0, -2}, {20, 10, -2}, {20, 0, -2}, {0, 0, 1})));
    const vnOperationID finishing = v.AddOperation(finisher, 0);
    v.SetOperationStartTime(finishing, 12.5f);
    v.AddMove(finishing, Mill(Helix({25, 15, 0}, 540.0f, {20, 15, 0}, {0, 0, 1}, -3.0f, 0.0f)));
    v.AddMove(finishing, Mill(Linear({25, 15, -3}, {25, 15, 20}), Flag::Jump));

    vnSynchronousPosition chunks(5.0f);
    v.SetSynchronousPosition(chunks, false);
    v.SetChunkDetection(chunks, true);
    v.SetCollisionModes(2, 1, 1, 0);
    v.SetUpdateRate(25.0f);
}

// What the application can ask of the library, as text, so that two states compare in one line.
std::string Describe(twVornalInterface& v) {
    std::ostringstream out;
    std::vector<vnProcessID> processes;
    v.GetProcessIDs(processes);
    for (const auto& p : processes)
        out << "process " << p.GetID() << ' ' << misc::ToUtf8(v.GetProcessName(p)) << " workpieces "
            << v.GetWorkpieceCount(p) << " checked " << v.IsWorkpieceCollisionChecked(p) << '\n';
    std::vector<vnChannelID> channels;
    v.GetChannelIDs(channels);
    for (const auto& c : channels)
        out << "channel " << c.GetID() << ' ' << misc::ToUtf8(v.GetChannelName(c)) << '\n';
    std::vector<vnToolID> tools;
    v.GetToolIDs(tools);
    for (const auto& t : tools) {
        const auto tool = v.GetTool(t);
        std::vector<float> distances;
        v.GetToolSafetyDistances(t, distances);
        out << "tool " << t.GetID() << ' ' << typeid(*tool).name() << " overall " << tool->GetOverallLength()
            << " channel " << v.GetToolChannel(t).GetID() << " checked " << v.IsToolCollisionChecked(t)
            << " distances " << distances.size() << '\n';
    }
    std::vector<vnOperationID> operations;
    v.GetOperationIDs(operations);
    for (const auto& o : operations) {
        out << "operation " << o.GetID() << " tool " << v.GetOperationTool(o).GetID() << " start "
            << v.GetOperationStartTime(o) << " duration " << v.GetOperationDuration(o) << " moves";
        for (int m = 0; m < v.GetMoveCount(o); ++m) {
            float start = 0;
            float time = 0;
            v.GetMoveTime(o, vnMoveID(m), start, time);
            out << ' ' << start << '+' << time;
        }
        out << '\n';
    }
    for (const auto& position : *v.GetSynchronousPositions())
        out << "position " << position.GetPosition() << ' ' << position.GetFlag1() << position.flag2 << '\n';
    std::vector<vnNodeID> nodes;
    v.GetKinematicNodeIDs(nodes);
    out << "nodes " << nodes.size() << '\n';
    return out.str();
}

class FilesTest : public ModuleTest {};

TEST_F(FilesTest, ASavedSimulationLoadsAsItWasAndSavesToTheSameBytes) {
    ScratchFolder folder;
    BuildProgram(*vornal);
    vornal->SetSimulationTime(20.0f);
    const std::string before = Describe(*vornal);
    vornal->SaveSimulation(folder.Wide("first.vnap"));

    vornal->Reset();
    ASSERT_NE(Describe(*vornal), before);
    vornal->LoadSimulation(folder.Wide("first.vnap"));
    EXPECT_EQ(Describe(*vornal), before);
    EXPECT_EQ(vornal->GetSimulationTime(), 0.0f);

    vornal->SaveSimulation(folder.Wide("second.ipwm"));
    EXPECT_TRUE(Slurp(folder.Path("second.ipwm")) == Slurp(folder.Path("first.vnap")))
        << "the second save wrote other bytes";

    // Identifiers continue after the loaded ones, and the loaded program runs.
    EXPECT_EQ(vornal->AddProcess().GetID(), 1);
    handler->events.clear();
    vornal->SetSimulationTime(1000.0f);
    ASSERT_FALSE(handler->events.empty());
    EXPECT_EQ(handler->events.back().time, 1000.0f);
}

TEST_F(FilesTest, ADamagedOrMissingFileIsRefusedNamingItAndChangesNothing) {
    ScratchFolder folder;
    BuildProgram(*vornal);
    vornal->SaveSimulation(folder.Wide("good.vnap"));
    const std::string good = Slurp(folder.Path("good.vnap"));
    vornal->Reset();
    const vnProcessID kept = vornal->AddProcess();
    vornal->SetProcessName(kept, L"Kept");
    const std::string before = Describe(*vornal);

    std::string flipped = good;
    flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x10);
    struct Case {
        const char* name;
        std::string file;
        std::string bytes; // not written when the case needs no file
    };
    const Case cases[] = {
        {"truncated", "truncated.vnap", good.substr(0, good.size() - 7)},
        {"bit flipped", "flipped.vnap", flipped},
        {"empty", "empty.vnap", ""},
        {"missing", "missing.vnap", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const misc::twstring path =
            std::string(c.name) == "missing" ? folder.Wide(c.file) : folder.Write(c.file, c.bytes);
        EXPECT_THAT(MessageOf([&] { vornal->LoadSimulation(path); }), HasSubstr(c.file));
        EXPECT_EQ(Describe(*vornal), before);
    }
}

// Files whose container and links are sound but whose values the model would refuse from the
// application as well; and counters that would hand out identifiers already in use.
TEST_F(FilesTest, ValuesTheModelRefusesAreRefusedFromAFileToo) {
    ScratchFolder folder;
    BuildProgram(*vornal);
    vornal->SaveSimulation(folder.Wide("good.vnap"));
    const io::twSimulationDocument good = io::LoadSimulationDocument(folder.Wide("good.vnap"));
    vornal->Reset();
    vornal->SetProcessName(vornal->AddProcess(), L"Kept");
    const std::string before = Describe(*vornal);

    // Numbers that are not finite the reader refuses at their place in the file; the rest the
    // model refuses as it would from the application.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        std::function<void(io::twSimulationDocument&)> spoil;
        const char* reason;
    };
    const Case cases[] = {
        {"start time", [&](auto& d) { d.operations[1].startTime = nan; }, "section \"operations\""},
        {"update rate", [&](auto& d) { d.updateRate = nan; }, "section \"draw settings\""},
        {"safety distance", [&](auto& d) { d.collisionObjects.front().safetyDistances = {-1.0f}; },
         "safety distance -1"},
        {"rotation of length 0", [&](auto& d) { d.channels[1].transform.rotation.w = 0; }, "length 0"},
        {"move turning by a rotation of length 0",
         [&](auto& d) {
             Quaternion zero;
             zero.w = 0;
             d.operations[0].moves[1] = Mill(Linear({0, 0, 0}, {10, 0, 0}, zero));
         },
         "move 1 of operation 0"},
        {"move of a path longer than 100 km",
         [&](auto& d) {
             d.operations[0].moves[1] = Mill(Helix({20, 0, 0}, 3600000, {-99980, 0, 0}, {0, 0, 1}, 0, 0));
         },
         "move 1 of operation 0 cannot be simulated: its path is longer than 100 km"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        io::twSimulationDocument spoilt = io::LoadSimulationDocument(folder.Wide("good.vnap"));
        c.spoil(spoilt);
        io::SaveSimulationDocument(spoilt, folder.Wide("spoilt.vnap"));
        const std::string message = MessageOf([&] { vornal->LoadSimulation(folder.Wide("spoilt.vnap")); });
        EXPECT_THAT(message, HasSubstr("spoilt.vnap"));
        EXPECT_THAT(message, HasSubstr(c.reason));
        EXPECT_EQ(Describe(*vornal), before);
    }

    // What a program can build, the file gives back: an operation far along the time axis, where it
    // spans only a few of its steps (the library would not move one there, but moves added there
    // one by one are taken), and one whose first moves alone span less than one step.
    for (const float start : {16777216.0f, 1e9f}) {
        SCOPED_TRACE(start);
        io::twSimulationDocument late = good;
        late.operations[1].startTime = start;
        io::SaveSimulationDocument(late, folder.Wide("late.vnap"));
        vornal->LoadSimulation(folder.Wide("late.vnap"));
        EXPECT_EQ(vornal->GetOperationStartTime(vnOperationID(1)), start);
        EXPECT_EQ(MessageOf([&] { vornal->SaveSimulation(folder.Wide("again.vnap")); }), "no exception");
    }

    io::twSimulationDocument behind = good;
    behind.nextIdentifiers = {0, 0, 0, 0, 0, 0};
    io::SaveSimulationDocument(behind, folder.Wide("behind.vnap"));
    vornal->LoadSimulation(folder.Wide("behind.vnap"));
    EXPECT_EQ(vornal->AddProcess().GetID(), 1);
    EXPECT_EQ(vornal->AddChannel().GetID(), 2);
    EXPECT_EQ(vornal->AddOperation(vnToolID(0), 0).GetID(), 2);
}

// The saved simulation with the one float `marker` of the section replaced by `value`, as a file is
// patched by hand: the section unpacked, the float replaced, its lengths and checksum written anew.
std::string Patched(const std::string& file, io::twSectionId id, float marker, float value) {
    std::vector<io::twSection> sections;
    for (io::twUnpackedSection& unpacked :
         io::UnpackSections(std::vector<std::uint8_t>(file.begin(), file.end()), L"to patch"))
        sections.push_back(std::move(unpacked.section));
    std::uint8_t from[sizeof(float)];
    std::uint8_t to[sizeof(float)];
    std::memcpy(from, &marker, sizeof from);
    std::memcpy(to, &value, sizeof to);
    for (io::twSection& section : sections) {
        if (section.id != id)
            continue;
        std::vector<std::uint8_t>& contents = section.contents;
        const auto at = std::search(contents.begin(), contents.end(), std::begin(from), std::end(from));
        EXPECT_NE(at, contents.end()) << "the marker is not in the section";
        if (at == contents.end())
            break;
        EXPECT_EQ(std::search(at + 1, contents.end(), std::begin(from), std::end(from)), contents.end())
            << "the marker is in the section twice";
        std::copy(std::begin(to), std::end(to), at);
    }
    const std::vector<std::uint8_t> packed = io::PackSections(sections);
    return std::string(packed.begin(), packed.end());
}

// The places of a saved simulation, each patched in the file beyond the kilometre within which moves
// are simulated, are refused when the file is read, naming the file, the place and the figure; so is a
// place within it that carries a cut move beyond, naming the move. The simulation held stays as it
// was. The workpiece's transform and its channel's are what the application's "Transform X" sets.
TEST_F(FilesTest, APlaceBeyondReachIsRefusedWhenTheFileIsRead) {
    ScratchFolder folder;
    BuildProgram(*vornal);
    const vnProcessID process(0);
    vornal->InitializeWorkpiece(process, vnWorkpieceID(0));
    vnWorkpieceSettings settings;
    settings.transform = {11.5f, 0, 0};
    vornal->SetWorkpieceSettings(process, settings);
    auto at = [](float x) { return vnOrigin({x, 0, 0}, 0, {0, 0, 1}); };
    vornal->SetChannelTransform(vnChannelID(0), at(12.5f));
    vornal->SetToolOrigin(vnToolID(0), at(13.5f));
    vornal->SetWorkpieceOrigin(process, vnSynchronousPosition(0), at(14.5f));
    auto* free = new vnKinematicFreeNode;
    free->origins.AddOrigin(vnSynchronousPosition(0), at(15.5f));
    vornal->AddKinematicNode(misc::twAutoPointer<vnKinematicNode>(free));
    auto* axis = new vnKinematicAxisNode;
    axis->position = {16.5f, 0, 0};
    axis->value = 17.5f;
    vornal->AddKinematicNode(misc::twAutoPointer<vnKinematicNode>(axis));
    vornal->SetMeshChainOrigin(vornal->AddMeshChain(), vnSynchronousPosition(0), at(18.5f));
    vornal->SaveSimulation(folder.Wide("marked.vnap"));
    const std::string marked = Slurp(folder.Path("marked.vnap"));

    vornal->Reset();
    vornal->ResetKinematics();
    vornal->SetProcessName(vornal->AddProcess(), L"Kept");
    vornal->SetSimulationTime(3.0f);
    const std::string before = Describe(*vornal);
    vornal->SaveSimulation(folder.Wide("kept.vnap"));
    const std::string kept = Slurp(folder.Path("kept.vnap"));

    struct Place {
        const char* name;
        io::twSectionId section;
        float marker;
        const char* refused; // followed by the figure
    };
    using io::twSectionId;
    const Place places[] = {
        {"workpiece transform", twSectionId::Workpieces, 11.5f, "process 0: the workpiece transform is at "},
        {"channel transform", twSectionId::Channels, 12.5f, "channel 0: the transform is at "},
        {"tool origin", twSectionId::Tools, 13.5f, "tool 0: the origin is at "},
        {"workpiece origin", twSectionId::Processes, 14.5f, "process 0: a workpiece origin at time 0 is at "},
        {"node origin", twSectionId::Kinematics, 15.5f,
         "kinematic node 0: an origin of the node at time 0 is at "},
        {"axis position", twSectionId::Kinematics, 16.5f, "kinematic node 1: the axis position is at "},
        {"mesh chain origin", twSectionId::Kinematics, 18.5f, "mesh chain 0: an origin at time 0 is at "},
    };
    const std::pair<float, const char*> figures[] = {
        {1000001.0f, "1000001"}, {1e7f, "10000000"},       {1e8f, "100000000"},
        {1e9f, "1000000000"},    {1e12f, "1000000000000"}, {-1e15f, "-1000000000000000"},
        {1e30f, "1e+30"},
    };
    struct Case {
        std::string name;
        std::string file;
        std::string refusal;
    };
    std::vector<Case> cases;
    for (const Place& place : places)
        for (const auto& [value, figure] : figures)
            cases.push_back({std::string(place.name) + " " + figure,
                             Patched(marked, place.section, place.marker, value),
                             std::string(place.refused) + figure +
                                 " mm along X, farther from the origin than the 1000 m within which the "
                                 "library simulates."});
    for (const auto& [value, figure] :
         {std::pair{3600360.0f, "3600360"}, {1e7f, "10000000"}, {1e30f, "1e+30"}})
        cases.push_back(
            {std::string("axis value ") + figure, Patched(marked, twSectionId::Kinematics, 17.5f, value),
             std::string("kinematic node 1: the axis value of ") + figure +
                 " degrees turns farther than the 10000 turns within which the library simulates."});
    // Within the kilometre themselves, each of these carries the end of move 1 of operation 0, a cut
    // 30 mm along X, beyond it in the stock of process 0. The refusal names the placement to change:
    // the one that alone carries it there, or all that carry it there together.
    const std::string carried =
        "move 1 of operation 0 is refused in the stock of process 0: its end point lies farther than 1000 m "
        "from the origin, where ";
    cases.push_back({"channel transform carrying a move",
                     Patched(marked, twSectionId::Channels, 12.5f, 999990.0f),
                     carried + "the channel transform of channel 0 carries it."});
    cases.push_back({"workpiece origin carrying a move with the channel transform and the tool origin",
                     Patched(marked, twSectionId::Processes, 14.5f, -999960.0f),
                     carried +
                         "the channel transform of channel 0, the tool origin of tool 0 and the workpiece "
                         "origin of process 0 from time 0 carry it."});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const misc::twstring path = folder.Write("patched.vnap", c.file);
        EXPECT_EQ(MessageOf([&] { vornal->LoadSimulation(path); }),
                  "Cannot load the simulation '" + misc::ToUtf8(path) + "': " + c.refusal);
        EXPECT_EQ(Describe(*vornal), before);
        EXPECT_EQ(vornal->GetSimulationTime(), 3.0f);
        vornal->SaveSimulation(folder.Wide("still.vnap"));
        EXPECT_TRUE(Slurp(folder.Path("still.vnap")) == kept) << "the refused file changed the simulation";
    }
    // The file as it was saved, markers and all, loads.
    EXPECT_EQ(MessageOf([&] { vornal->LoadSimulation(folder.Wide("marked.vnap")); }), "no exception");
}

// A stock that the time set after the load could not build is refused when the file is read, as
// the doors refuse it, naming the file and the workpiece.
TEST_F(FilesTest, AStockThatCannotBeBuiltIsRefusedWhenTheFileIsRead) {
    ScratchFolder folder;
    BuildProgram(*vornal);
    const vnProcessID process(0);
    vornal->InitializeWorkpiece(process, vnWorkpieceID(0));
    vnWorkpieceSettings settings;
    settings.accuracy = vnWorkpieceSettings::Custom;
    settings.precision = 0.625f;
    vornal->SetWorkpieceSettings(process, settings);
    vornal->SaveSimulation(folder.Wide("fine.vnap"));
    const std::string fine = Slurp(folder.Path("fine.vnap"));
    vornal->Reset();
    vornal->SetProcessName(vornal->AddProcess(), L"Kept");
    const std::string before = Describe(*vornal);

    const misc::twstring path =
        folder.Write("finer.vnap", Patched(fine, io::twSectionId::Workpieces, 0.625f, 1e-5f));
    const std::string message = MessageOf([&] { vornal->LoadSimulation(path); });
    EXPECT_THAT(message, HasSubstr("Cannot load the simulation '" + misc::ToUtf8(path) +
                                   "': process 0, workpiece 0: the stock grid of "));
    EXPECT_THAT(message, HasSubstr("choose a coarser accuracy."));
    EXPECT_EQ(Describe(*vornal), before);
}

// A stock or target shape of a saved simulation that a patched figure carries beyond a kilometre along
// an axis (its own coordinates, its workpiece transform, its workpiece's origin, the node that places
// it) is refused when the file is read, as the doors refuse it, naming the file, the shape, the
// placement and the figure; the simulation held stays as it was.
TEST_F(FilesTest, AShapeBeyondReachIsRefusedWhenTheFileIsRead) {
    ScratchFolder folder;
    const vnProcessID first = vornal->AddProcess();
    vnWorkpieceSettings moved;
    moved.transform = {11.5f, 0, 0};
    auto* cube = new vnGeometrieDefCube;
    cube->box.SetFromPoints({0, 0, 0}, {61.25f, 40, 40});
    vornal->AddWorkpiece(first, moved, misc::twAutoPointer<vnGeometrieDef>(cube));
    misc::twAutoPointer<cadcam::twTMesh<float>> target = twtest::Tetrahedron(40);
    target->GetPoints()[1].x = 77.75f;
    vornal->SetTargetShape(first, misc::twAutoPointer<vnGeometrieDef>(new vnGeometrieDefMesh(target)));
    vornal->SetWorkpieceOrigin(first, vnSynchronousPosition(2.5f), vnOrigin({14.5f, 0, 0}, 0, {0, 0, 1}));
    const vnProcessID second = vornal->AddProcess();
    auto* cylinder = new vnGeometrieDefCylinder;
    cylinder->SetCylinder(100, 20, {33.25f, 20, 20}, {1, 0, 0});
    vornal->AddWorkpiece(second, vnWorkpieceSettings(), misc::twAutoPointer<vnGeometrieDef>(cylinder));
    auto* machine = new vnKinematicFreeNode;
    machine->origins.AddOrigin(vnSynchronousPosition(0), vnOrigin({18.5f, 0, 0}, 0, {0, 0, 1}));
    const vnNodeID machineNode = vornal->AddKinematicNode(misc::twAutoPointer<vnKinematicNode>(machine));
    auto* part = new vnKinematicProcessNode;
    part->process = second;
    part->SetParent(machineNode);
    vornal->AddKinematicNode(misc::twAutoPointer<vnKinematicNode>(part));
    vornal->SaveSimulation(folder.Wide("marked.vnap"));
    const std::string marked = Slurp(folder.Path("marked.vnap"));

    vornal->Reset();
    vornal->ResetKinematics();
    vornal->SetProcessName(vornal->AddProcess(), L"Kept");
    const std::string before = Describe(*vornal);
    vornal->SaveSimulation(folder.Wide("kept.vnap"));
    const std::string kept = Slurp(folder.Path("kept.vnap"));

    using io::twSectionId;
    const std::string farther =
        " mm along X, farther from the origin than the 1000 m within which the library "
        "simulates.";
    const struct {
        const char* name;
        twSectionId section;
        float marker;
        float value;
        std::string refusal;
    } cases[] = {
        {"box", twSectionId::Workpieces, 61.25f, 1000000.0625f,
         "the stock of process 0 reaches 1000000.06" + farther},
        {"workpiece transform", twSectionId::Workpieces, 11.5f, 999950.0f,
         "the stock of process 0, moved by its workpiece transform, reaches 1000011.25" + farther},
        {"workpiece origin", twSectionId::Processes, 14.5f, 999950.0f,
         "the stock of process 0, where its placement puts it from time 2.5, reaches 1000022.75" + farther},
        {"target mesh", twSectionId::Processes, 77.75f, 1000000.0625f,
         "the target shape of process 0 reaches 1000000.06" + farther},
        {"cylinder", twSectionId::Workpieces, 33.25f, 999950.0f,
         "the stock of process 1 reaches 1000050" + farther},
        {"node placing the process", twSectionId::Kinematics, 18.5f, 999950.0f,
         "the stock of process 1, where its placement puts it from time 0, reaches 1000083.25" + farther},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const misc::twstring path =
            folder.Write("patched.vnap", Patched(marked, c.section, c.marker, c.value));
        EXPECT_EQ(MessageOf([&] { vornal->LoadSimulation(path); }),
                  "Cannot load the simulation '" + misc::ToUtf8(path) + "': " + c.refusal);
        EXPECT_EQ(Describe(*vornal), before);
        vornal->SaveSimulation(folder.Wide("still.vnap"));
        EXPECT_TRUE(Slurp(folder.Path("still.vnap")) == kept) << "the refused file changed the simulation";
    }
    EXPECT_EQ(MessageOf([&] { vornal->LoadSimulation(folder.Wide("marked.vnap")); }), "no exception");
}

// The library's writers of named files, each writing what the built program gives it.
struct Writer {
    const char* name;
    std::function<void(const misc::twstring&)> write;
};

std::vector<Writer> WritersOfTheBuiltProgram(twVornalInterface& v) {
    BuildProgram(v);
    std::vector<vnProcessID> processes;
    v.GetProcessIDs(processes);
    const vnProcessID process = processes[0];
    v.InitializeWorkpiece(process, v.GetWorkpieceID(process));
    v.SetSimulationTime(5.0f);
    return {
        {"save", [&v](const misc::twstring& path) { v.SaveSimulation(path); }},
        {"export",
         [&v, process](const misc::twstring& path) { v.ExportWorkpieceMesh(process, 0.01f, path, 2); }},
        {"recording",
         [&v](const misc::twstring& path) {
             v.StartRecording(path);
             v.GetSimulationTime();
             v.StopRecording();
         }},
    };
}

std::vector<std::string> NamesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Every writer replaces the file a link names and keeps the link; refuses a FIFO or a folder
// without touching it; keeps the mode of a file it replaces and gives a new one what the umask
// leaves; and leaves no temporary file behind.
TEST_F(FilesTest, WritersFollowLinksRefuseSpecialFilesAndKeepPermissions) {
    namespace fs = std::filesystem;
    const std::vector<Writer> writers = WritersOfTheBuiltProgram(*vornal);
    auto modeOf = [](const fs::path& path) {
        struct stat status {};
        ::stat(path.c_str(), &status);
        return status.st_mode & 07777;
    };
    for (const Writer& writer : writers) {
        SCOPED_TRACE(writer.name);
        ScratchFolder folder;
        folder.Write("real.out", "old bytes");
        fs::permissions(folder.Path("real.out"), fs::perms(0640));
        fs::create_symlink("real.out", folder.Path("link.out"));
        fs::create_symlink("link.out", folder.Path("link-to-link.out"));
        fs::create_symlink("created.out", folder.Path("dangling.out"));
        fs::create_directory(folder.Path("folder.out"));
        ASSERT_EQ(::mkfifo(folder.Path("pipe.out").c_str(), 0600), 0);

        EXPECT_EQ(MessageOf([&] { writer.write(folder.Wide("link-to-link.out")); }), "no exception");
        EXPECT_TRUE(fs::is_symlink(folder.Path("link.out")));
        EXPECT_TRUE(fs::is_symlink(folder.Path("link-to-link.out")));
        EXPECT_NE(Slurp(folder.Path("real.out")), "old bytes");
        EXPECT_EQ(modeOf(folder.Path("real.out")), 0640u);

        EXPECT_EQ(MessageOf([&] { writer.write(folder.Wide("dangling.out")); }), "no exception");
        EXPECT_TRUE(fs::is_symlink(folder.Path("dangling.out")));
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(folder.Path("created.out"))));

        for (const auto& [name, kind] :
             {std::pair{"pipe.out", "FIFO"}, std::pair{"folder.out", "a directory"}}) {
            const std::string message = MessageOf([&, &name = name] { writer.write(folder.Wide(name)); });
            EXPECT_THAT(message, HasSubstr(name));
            EXPECT_THAT(message, HasSubstr(kind));
        }
        EXPECT_TRUE(fs::is_fifo(folder.Path("pipe.out")));
        EXPECT_TRUE(fs::is_empty(folder.Path("folder.out")));

        const mode_t before = ::umask(027);
        EXPECT_EQ(MessageOf([&] { writer.write(folder.Wide("new.out")); }), "no exception");
        ::umask(before);
        EXPECT_EQ(modeOf(folder.Path("new.out")), 0640u);

        EXPECT_THAT(NamesIn(folder.Root()),
                    ::testing::ElementsAre("created.out", "dangling.out", "folder.out", "link-to-link.out",
                                           "link.out", "new.out", "pipe.out", "real.out"));
    }
}

// Every name its folder takes is written, new or over an old file, however little room the name
// leaves for anything beside it; a longer name is refused as too long. A file whose mode forbids
// writing it is refused naming it, and kept. Nothing is left beside either.
TEST_F(FilesTest, WritersTakeEveryNameTheFolderTakesAndRefuseWriteProtectedFiles) {
    namespace fs = std::filesystem;
    const std::vector<Writer> writers = WritersOfTheBuiltProgram(*vornal);
    for (const Writer& writer : writers) {
        SCOPED_TRACE(writer.name);
        ScratchFolder folder;
        const std::size_t limit = static_cast<std::size_t>(::pathconf(folder.Root().c_str(), _PC_NAME_MAX));
        for (const std::size_t length : {std::size_t{200}, std::size_t{230}, std::size_t{240}, limit}) {
            SCOPED_TRACE(length);
            const std::string fresh(length, 'f');
            EXPECT_EQ(MessageOf([&] { writer.write(folder.Wide(fresh)); }), "no exception");
            EXPECT_GT(fs::file_size(folder.Path(fresh)), 0u);
            const std::string old(length, 'o');
            folder.Write(old, "old bytes");
            EXPECT_EQ(MessageOf([&] { writer.write(folder.Wide(old)); }), "no exception");
            EXPECT_NE(Slurp(folder.Path(old)), "old bytes");
            EXPECT_EQ(NamesIn(folder.Root()), (std::vector<std::string>{fresh, old}));
            fs::remove(folder.Path(fresh));
            fs::remove(folder.Path(old));
        }
        const std::string tooLong(limit + 1, 'x');
        EXPECT_THAT(MessageOf([&] { writer.write(folder.Wide(tooLong)); }),
                    HasSubstr("'" + folder.Path(tooLong).string() +
                              "': the name is too long: " + std::to_string(limit + 1) + " bytes"));

        folder.Write("protected.out", "old bytes");
        fs::permissions(folder.Path("protected.out"), fs::perms(0444));
        EXPECT_THAT(MessageOf([&] { writer.write(folder.Wide("protected.out")); }),
                    HasSubstr("'" + folder.Path("protected.out").string() + "': it is write-protected."));
        EXPECT_EQ(Slurp(folder.Path("protected.out")), "old bytes");
        EXPECT_EQ(NamesIn(folder.Root()), std::vector<std::string>{"protected.out"});
    }
}

TEST_F(FilesTest, FilesAreRefusedFromInsideARunAndTheRunGoesOn) {
    ScratchFolder folder;
    BuildProgram(*vornal);
    vornal->SaveSimulation(folder.Wide("program.vnap"));
    const std::string before = Describe(*vornal);
    std::vector<std::string> refusals;
    handler->react = [&](const vnSimulationEvent&) {
        if (refusals.empty()) {
            refusals.push_back(MessageOf([&] { vornal->LoadSimulation(folder.Wide("program.vnap")); }));
            refusals.push_back(
                MessageOf([&] { vornal->LoadMachineDefinition(misc::FromUtf8(kExampleMachine.string())); }));
            // Saving reads the model only: allowed while the time changes.
            refusals.push_back(MessageOf([&] { vornal->SaveSimulation(folder.Wide("inside.vnap")); }));
        }
        return true;
    };
    vornal->SetSimulationTime(30.0f);
    ASSERT_EQ(refusals.size(), 3u);
    EXPECT_THAT(refusals[0], HasSubstr("LoadSimulation"));
    EXPECT_THAT(refusals[1], HasSubstr("LoadMachineDefinition"));
    EXPECT_EQ(refusals[2], "no exception");
    EXPECT_EQ(vornal->GetSimulationTime(), 30.0f);
    EXPECT_EQ(Describe(*vornal), before);
}

TEST_F(FilesTest, TheExampleMachineLoadsIntoTheModule) {
    vornal->LoadMachineDefinition(misc::FromUtf8(kExampleMachine.string()));
    std::vector<vnNodeID> nodes;
    vornal->GetKinematicNodeIDs(nodes);
    EXPECT_EQ(nodes.size(), 9u);
    std::vector<vnProcessID> processes;
    vornal->GetProcessIDs(processes);
    ASSERT_EQ(processes.size(), 1u);
    EXPECT_EQ(vornal->GetProcessName(processes[0]), L"Block");
    EXPECT_THAT(MessageOf([&] { vornal->LoadMachineDefinition(L"/nonexistent/machine.xml"); }),
                HasSubstr("/nonexistent/machine.xml"));
    vornal->GetKinematicNodeIDs(nodes);
    EXPECT_EQ(nodes.size(), 9u);
}

// A channel belongs to the process whose import made it, never to the process that merely came
// last: not to a loaded file's last process, nor to a chunk's receiver or a machine definition's
// process added in the middle of an import. Removing that process leaves the channel with its tool
// and operation.
TEST_F(FilesTest, AChannelBelongsToTheImportThatMadeItNotToTheLastProcess) {
    ScratchFolder folder;
    BuildProgram(*vornal);
    vornal->SaveSimulation(folder.Wide("part.vnap"));
    auto lastProcess = [&] {
        std::vector<vnProcessID> processes;
        vornal->GetProcessIDs(processes);
        return processes.back();
    };
    const struct {
        const char* name;
        std::function<vnProcessID()> addProcess; // the process that came last
    } cases[] = {
        {"after a load",
         [&] {
             vornal->LoadSimulation(folder.Wide("part.vnap"));
             return lastProcess();
         }},
        {"after a chunk process", [&] { return vornal->AddChunkProcess(); }},
        {"after a machine definition",
         [&] {
             vornal->LoadMachineDefinition(misc::FromUtf8(kExampleMachine.string()));
             return lastProcess();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vornal->Reset();
        vornal->ResetKinematics();
        BuildProgram(*vornal);
        const vnProcessID last = c.addProcess();
        const vnChannelID channel = vornal->AddChannel();
        const vnToolID tool = vornal->AddTool({EndMill(6)}, channel).front();
        const vnOperationID operation = vornal->AddOperation(tool, 0);
        vornal->AddMove(operation, Mill(Linear({0, 0, 5}, {10, 0, 5})));

        vornal->RemoveProcess(last);

        std::vector<vnChannelID> channels;
        vornal->GetChannelIDs(channels);
        std::vector<int> ids;
        for (const vnChannelID& c : channels)
            ids.push_back(c.GetID());
        EXPECT_THAT(ids, ::testing::Contains(channel.GetID()));
        EXPECT_TRUE(vornal->ToolExists(tool));
        if (!vornal->OperationExists(operation)) {
            ADD_FAILURE() << "the operation went with the process";
            continue;
        }
        EXPECT_EQ(vornal->GetMoveCount(operation), 1);
    }
}

TEST_F(FilesTest, ARecordingOfTheModuleReplaysAgainstAFreshModule) {
    ScratchFolder folder;
    vornal->StartRecording(folder.Wide("session.ipb"));
    ASSERT_TRUE(vornal->IsRecording());
    BuildProgram(*vornal);
    vornal->SetSimulationTime(15.0f);
    Describe(*vornal);
    vornal->StopRecording();
    EXPECT_FALSE(vornal->IsRecording());

    twVornalLibraryLoader fresh;
    ASSERT_TRUE(fresh.Load(L"twVornal.dll"));
    fresh.GetManager()->SetEventHandler(misc::twAutoPointer<RecordingHandler>(new RecordingHandler));
    const io::twRecording recording = io::twRecording::Read(folder.Wide("session.ipb"));
    const io::twReplayReport report = io::Replay(recording, *fresh.GetManager());
    EXPECT_EQ(report.replayed, recording.GetCalls().size());
    for (const auto& mismatch : report.mismatches)
        ADD_FAILURE() << mismatch.operation << " (call " << mismatch.call << "): " << mismatch.detail;
    EXPECT_EQ(Describe(*fresh.GetManager()), Describe(*vornal));
}

} // namespace
