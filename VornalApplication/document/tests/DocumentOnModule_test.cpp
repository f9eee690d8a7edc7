// The document against our own simulation library module, as the application runs it: programs
// opened and positioned, saved simulations written and read back, recordings and machine
// definitions through the file chooser. What the library answers is read back through its
// interface, never from the document's own bookkeeping.

#include "ImportFixture.h"

#include "cadcam/twMesh.h"
#include "misc/testing/twLongPaths.h"
#include "misc/twFileName.h"
#include "misc/twTrace.h"
#include "platform/twFileSizeLimit.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <tuple>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using platform::Answer;
using ::testing::Each;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;
using Vornal::vnChannelID;
using Vornal::vnOperationID;
using Vornal::vnProcessID;

namespace {

class ModuleDocumentTest : public ImportFixture {
protected:
    void SetUp() override {
        module = std::make_unique<CVornalApplicationDoc>(&host);
        ASSERT_NE(module->GetManager(), nullptr);
    }

    Vornal::twVornalInterface& Library() { return *module->GetManager(); }
    std::vector<int> ProcessIDs() {
        std::vector<vnProcessID> ids;
        Library().GetProcessIDs(ids);
        std::vector<int> numbers;
        for (const vnProcessID& id : ids)
            numbers.push_back(id.GetID());
        return numbers;
    }
    std::vector<std::string> ProcessNames() { return ProcessNamesOf(Library()); }
    std::vector<std::string> ChannelNames() {
        std::vector<vnChannelID> ids;
        Library().GetChannelIDs(ids);
        std::vector<std::string> names;
        for (const vnChannelID& id : ids)
            names.push_back(misc::ToUtf8(Library().GetChannelName(id)));
        return names;
    }
    struct Operation {
        int channel;
        float start;
        float duration;
        int moves;
        bool operator==(const Operation& o) const {
            return channel == o.channel && start == o.start && duration == o.duration && moves == o.moves;
        }
    };
    std::vector<Operation> Operations() {
        std::vector<vnOperationID> ids;
        Library().GetOperationIDs(ids);
        std::vector<Operation> operations;
        for (const vnOperationID& id : ids)
            operations.push_back({Library().GetToolChannel(Library().GetOperationTool(id)).GetID(),
                                  Library().GetOperationStartTime(id), Library().GetOperationDuration(id),
                                  Library().GetMoveCount(id)});
        return operations;
    }
    std::vector<std::string> StatusTexts() const {
        std::vector<std::string> texts;
        for (const std::string& line : host.Lines("SetStatusText "))
            texts.push_back(line.substr(std::string("SetStatusText ").size()));
        return texts;
    }
    // The path of a file in the test's own folder that is not written yet.
    misc::twstring Scratch(const std::string& name) {
        const misc::twstring path = Write(name, "");
        std::filesystem::remove(misc::ToUtf8(path));
        return path;
    }
    // The stock of the process at the time reached, as the library exports it: the volume the mesh
    // in the file written encloses.
    double StockVolume(const vnProcessID& process) {
        const misc::twstring path = Scratch("stock.stl");
        Library().ExportWorkpieceMesh(process, 0.0f, path, 2);
        misc::twAutoPointer<cadcam::twTMesh<float>> mesh;
        cadcam::twTMesh<float>::CreateShared(mesh, path, false);
        double volume = 0;
        const auto& points = mesh->GetPoints();
        for (const auto& t : mesh->GetTriangles()) {
            const auto& a = points[t.indices[0]];
            const auto& b = points[t.indices[1]];
            const auto& c = points[t.indices[2]];
            volume += (double(a.x) * (double(b.y) * c.z - double(b.z) * c.y) -
                       double(a.y) * (double(b.x) * c.z - double(b.z) * c.x) +
                       double(a.z) * (double(b.x) * c.y - double(b.y) * c.x)) /
                      6;
        }
        return volume;
    }
    static std::string ReadBytes(const misc::twstring& path) {
        std::ifstream file(misc::ToUtf8(path), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    // The document's commands that write a named file: each is given the path, as the file dialog
    // gives it, and a refusal is shown in a box that begins with the words given here.
    struct Writer {
        const char* file; // a name with the command's extension
        rlim_t limit;     // bytes of a file-size limit at which it fails: a recording fails at its header
        std::function<void(const misc::twstring& path)> write;
        std::string shown; // the message, up to the path
    };
    std::vector<Writer> Writers() {
        return {
            {"cut.vnap", 1000, [this](const misc::twstring& path) { module->OnSaveDocument(path); },
             "Cannot save the simulation to '"},
            {"stock.stl", 1000,
             [this](const misc::twstring& path) {
                 Choose({misc::ToUtf8(path)});
                 module->OnExportStock();
             },
             "Cannot export the stock to '"},
            {"calls.ipb", 8,
             [this](const misc::twstring& path) {
                 Choose({misc::ToUtf8(path)});
                 module->OnRecord();
             },
             "StartRecord failed:\n [Cannot record the API calls to '"},
        };
    }
    // Writes the path with the writer, ending a recording it started; gives the boxes shown.
    std::vector<std::string> WriteWith(const Writer& writer, const misc::twstring& path) {
        Answers({});
        writer.write(path);
        if (Library().IsRecording())
            module->OnRecord();
        return Shown();
    }
    static std::uintmax_t FileSize(const misc::twstring& path) {
        std::error_code error;
        const std::uintmax_t size = std::filesystem::file_size(misc::ToUtf8(path), error);
        return error ? 0 : size;
    }

    // What the library and the document hold of the simulation, as the user sees it.
    struct State {
        std::vector<int> processes;
        std::vector<std::string> channels;
        std::size_t tools = 0;
        std::vector<Operation> operations;
        std::vector<float> positions;
        std::vector<int> bags;
        int current = -1;
        misc::twstring title;
        misc::twstring path;
        float time = 0;

        bool operator==(const State&) const = default;
    };
    State Snapshot() {
        State s;
        s.processes = ProcessIDs();
        s.channels = ChannelNames();
        std::vector<Vornal::vnToolID> tools;
        Library().GetToolIDs(tools);
        s.tools = tools.size();
        s.operations = Operations();
        for (const Vornal::vnSynchronousPosition& p : *Library().GetSynchronousPositions())
            s.positions.push_back(p.GetPosition());
        for (const vnProcessID& id : module->m_processSettings.GetIDs())
            s.bags.push_back(id.GetID());
        s.current = module->GetCurrentIndex().process.GetID();
        s.title = module->GetTitle();
        s.path = module->GetPathName();
        s.time = Library().GetSimulationTime();
        return s;
    }

    // The example machine with texts of it replaced, each by its own, written beside its meshes.
    misc::twstring ExampleMachine(const std::vector<std::pair<std::string, std::string>>& replaced) {
        const std::filesystem::path examples = misc::ToUtf8(Example("machine"));
        for (const char* mesh : {"bed.stl", "column.stl", "table.stl", "spindle-head.stl"})
            Write(mesh, ReadBytes(misc::FromUtf8((examples / mesh).string())));
        std::string xml = ReadBytes(misc::FromUtf8((examples / "three-axis-mill.xml").string()));
        for (const auto& [text, by] : replaced) {
            const std::size_t at = xml.find(text);
            EXPECT_NE(at, std::string::npos) << text;
            if (at != std::string::npos)
                xml.replace(at, text.size(), by);
        }
        return Write("machine.xml", xml);
    }
    misc::twstring ExampleMachine(const std::string& text, const std::string& by) {
        return ExampleMachine({{text, by}});
    }
    // A machine definition whose line 4 names a node type there is none of.
    misc::twstring BrokenMachine() {
        return Write("broken.xml", "<?xml version=\"1.0\"?>\n"
                                   "<machine version=\"1\" name=\"M\">\n"
                                   "  <node type=\"free\" name=\"A\">\n"
                                   "    <node type=\"spindle\" name=\"B\"/>\n"
                                   "  </node>\n"
                                   "</machine>\n");
    }
    // The example machine whose block moves along X to where from time 300.
    misc::twstring FarBlockMachine(const std::string& where = "1000000") {
        const std::string settings = "<settings accuracy=\"medium\" data-model=\"3-axis\"/>";
        return ExampleMachine(settings, settings +
                                            "<origin time=\"0\" position=\"0 0 0\"/><origin time=\"300\" "
                                            "position=\"" +
                                            where + " 0 0\"/>");
    }

    std::unique_ptr<CVornalApplicationDoc> module;
};

} // namespace

TEST_F(ModuleDocumentTest, EveryExampleProgramOpensPlaysAndIsPositionedAtItsStart) {
    const struct {
        const char* program;
        std::size_t tools;
    } cases[] = {
        {"milling_cube.nc", 2},     {"generic_tool.nc", 1}, {"stl_stock.nc", 1},
        {"turning_cylinder.nc", 1}, {"wire_cutting.nc", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        module->OnNewDocument();
        host.calls.clear();
        const misc::twstring path = Example(c.program);
        const std::string name = misc::ToUtf8(misc::twFileName(path, false).GetName());

        ASSERT_TRUE(module->OnOpenDocument(path));

        EXPECT_EQ(ProcessNames(), std::vector<std::string>{name});
        EXPECT_EQ(ChannelNames(), std::vector<std::string>{name});
        EXPECT_TRUE(module->IsProcessValid(vnProcessID(0)));
        ASSERT_EQ(Library().GetWorkpieceCount(vnProcessID(0)), 1);
        EXPECT_TRUE(Library().IsWorkpieceInitialized(vnProcessID(0), Vornal::vnWorkpieceID(0)));
        // One operation per tool, laid end to end from 0 with the durations the library knew at once.
        const std::vector<Operation> operations = Operations();
        ASSERT_EQ(operations.size(), c.tools);
        float end = 0.0f;
        for (const Operation& operation : operations) {
            EXPECT_EQ(operation.start, end);
            EXPECT_GT(operation.moves, 0);
            EXPECT_GT(operation.duration, 0.0f);
            end += operation.duration;
        }
        EXPECT_EQ(module->GetSimulationEndTime(), end);
        // Positioned at its start (the library may report events meanwhile), then the success texts.
        EXPECT_EQ(host.Lines("SetSliderPosition"), std::vector<std::string>{"SetSliderPosition 0"});
        const std::vector<std::string> status = StatusTexts();
        ASSERT_GE(status.size(), 3u);
        EXPECT_EQ(status.front(), "Set Process 0 to operation -1 on move -1.");
        EXPECT_THAT(
            std::vector<std::string>(status.end() - 2, status.end()),
            ::testing::ElementsAre("Process " + misc::ToUtf8(path) + " successfully added to simulation.",
                                   "Simulation " + name + " successfully loaded."));
        EXPECT_EQ(module->GetTitle(), misc::FromUtf8(name));

        module->OnSimulationSetToEnd();
        EXPECT_EQ(Library().GetSimulationTime(), end);
        EXPECT_EQ(host.Lines("SetSliderPosition").back(),
                  "SetSliderPosition " + std::to_string(static_cast<int>(end + 0.5f)));
    }
}

TEST_F(ModuleDocumentTest, ASecondProgramIsAddedAsANumberedProcessInItsOwnChannel) {
    ASSERT_TRUE(module->OnOpenDocument(Example("milling_cube.nc")));
    Answers({Answer::Yes});

    ASSERT_TRUE(module->OnOpenDocument(Example("wire_cutting.nc")));

    EXPECT_EQ(ProcessNames(), (std::vector<std::string>{"milling_cube", "wire_cutting 01 "}));
    EXPECT_EQ(ChannelNames(), (std::vector<std::string>{"milling_cube", "wire_cutting 01 "}));
    EXPECT_EQ(module->m_settings.Get(L"SimulationName").ToText(), L"wire_cutting 01 ");
    const std::vector<Operation> operations = Operations();
    ASSERT_EQ(operations.size(), 3u);
    EXPECT_EQ(operations[2].channel, 1);
    EXPECT_EQ(operations[2].start, 0.0f);
    EXPECT_TRUE(module->IsProcessValid(vnProcessID(1)));
    EXPECT_EQ(module->GetCurrentIndex().process.GetID(), 1);
}

TEST_F(ModuleDocumentTest, LongProgramsReportProgressAndBadOnesAreReportedWithTheirPlace) {
    std::string text = "TOOL 10 0 30 ;\n";
    for (int i = 1; i < 25000; ++i)
        text += "CUT X " + std::to_string(i % 100) + " ;\n";
    const misc::twstring longProgram = Write("long.nc", text);

    ASSERT_TRUE(module->OnOpenDocument(longProgram));

    std::vector<std::string> progress;
    for (const std::string& status : StatusTexts())
        if (status.find("instructions read") != std::string::npos)
            progress.push_back(status);
    EXPECT_EQ(progress, (std::vector<std::string>{"10000 instructions read", "20000 instructions read"}));
    // The first cut only brings the tool to its start.
    EXPECT_EQ(Operations().at(0).moves, 24998);

    Answers({Answer::Yes});
    host.calls.clear();
    const misc::twstring bad = Fixture("syntax_error.nc");

    EXPECT_FALSE(module->OnOpenDocument(bad));

    ASSERT_EQ(Shown().size(), 2u);
    EXPECT_TRUE(IsFileFailure(messages->Messages()[1], bad, "Unexpected symbol at: 1:10"));
    // Nothing of the broken program stays; the first is untouched.
    EXPECT_EQ(ProcessNames(), (std::vector<std::string>{"long"}));
    EXPECT_TRUE(module->IsProcessValid(vnProcessID(0)));
    EXPECT_EQ(module->GetTitle(), L"long");
}

// A program that cannot be read, or that the library cannot take whole, leaves nothing of its
// import: into an empty simulation the next program opens without a question, and next to an open
// program that program is all there is, as it was.
TEST_F(ModuleDocumentTest, AFailedImportLeavesNothingBehind) {
    // The stock, channel, tool, operation and first moves are in the library when the build fails.
    const misc::twstring zeroAxis = Write("zero_axis.nc", "STOCKCUBE 0 0 0 40 40 20 ;\n"
                                                          "TOOL 10 0 30 ;\n"
                                                          "RAPID X 0 Y 0 Z 30 ;\n"
                                                          "CUT X 10 ;\n"
                                                          "CUT X 20 TX 0 TY 0 TZ 0 ;\n");
    const struct {
        const char* name;
        misc::twstring program;
        const char* message;
    } cases[] = {
        {"a syntax error", Fixture("syntax_error.nc"), "Unexpected symbol at: 1:10"},
        {"a folder named as a program", MakeFolder("dir.nc"), "dir.nc"},
        {"a build the library refuses", zeroAxis, "Can't normalize null vector."},
        {"a move the library refuses",
         Write("no_wire.nc", "STOCKCUBE 0 0 0 40 40 20 ;\nWTOOL 0 100 ;\n"
                             "WMOVE X 10 Y 0 Z 0 ;\nWCUT X 20 ;\n"),
         "The move of BlockList[1] at line 3 of NC file 'no_wire' is refused: the tool cannot cut: a wire "
         "needs a positive diameter."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        module->OnNewDocument();
        const State empty = Snapshot();
        Answers({});

        EXPECT_FALSE(module->OnOpenDocument(c.program));

        ASSERT_EQ(Shown().size(), 1u);
        EXPECT_TRUE(IsFileFailure(messages->Messages()[0], c.program, c.message));
        EXPECT_TRUE(Snapshot() == empty);
        Answers({});
        ASSERT_TRUE(module->OnOpenDocument(Example("generic_tool.nc")));
        EXPECT_TRUE(Shown().empty()) << Shown().front();
        EXPECT_EQ(ProcessNames(), std::vector<std::string>{"generic_tool"});

        module->OnSimulationSetToEnd();
        const State open = Snapshot();
        const double played = StockVolume(vnProcessID(0));
        host.calls.clear();
        Answers({Answer::Yes});

        EXPECT_FALSE(module->OnOpenDocument(c.program));

        ASSERT_EQ(Shown().size(), 2u);
        EXPECT_TRUE(IsFileFailure(messages->Messages()[1], c.program, c.message));
        EXPECT_TRUE(Snapshot() == open);
        EXPECT_TRUE(module->IsProcessValid(vnProcessID(0)));
        EXPECT_EQ(module->m_settings.Get(L"SimulationName").ToText(), L"generic_tool");
        EXPECT_TRUE(host.Lines("UpdateUI").empty());
        module->OnSimulationSetToBegin();
        module->OnSimulationSetToEnd();
        EXPECT_EQ(StockVolume(vnProcessID(0)), played);
    }
}

// A program whose records read and check well but whose stock the library refuses fails when the
// library is handed it: whether it was to join the simulation (Yes) or replace it (No), the
// simulation stays as it was, with its title, the file it was saved to, its panes and the stock
// that playing it gives.
TEST_F(ModuleDocumentTest, AProgramTheLibraryRefusesLeavesTheSimulationItWasToJoinOrReplace) {
    const std::string moves = "TOOL 10 0 30 ;\nRAPID X 0 Y 0 Z 30 ;\nCUT X 10 ;\n";
    const std::string emptyBox = "The workpiece geometry is refused: the box is empty";
    const std::string badCylinder =
        "The workpiece geometry is refused: the cylinder geometry needs a positive height and radius";
    const struct {
        const char* name;
        std::string stock;
        const std::string& refusal;
    } programs[] = {
        {"box without thickness", "STOCKCUBE 0 0 0 100 80 0 ;\n", emptyBox},
        {"box without extent", "STOCKCUBE 0 0 0 0 0 0 ;\n", emptyBox},
        {"cylinder of radius 0", "STOCKCYLINDER 30 0 0 0 0 0 0 1 ;\n", badCylinder},
        {"cylinder of negative radius", "STOCKCYLINDER 30 -5 0 0 0 0 0 1 ;\n", badCylinder},
        {"cylinder of height 0", "STOCKCYLINDER 0 10 0 0 0 0 0 1 ;\n", badCylinder},
        {"cylinder of negative height", "STOCKCYLINDER -30 10 0 0 0 0 0 1 ;\n", badCylinder},
        {"cylinder without axis", "STOCKCYLINDER 30 10 0 0 0 0 0 0 ;\n", badCylinder},
    };
    ASSERT_TRUE(module->OnOpenDocument(Example("milling_cube.nc")));
    const misc::twstring saved = Scratch("A.vnap");
    ASSERT_TRUE(module->OnSaveDocument(saved));
    module->OnSimulationSetToEnd();
    const double played = StockVolume(vnProcessID(0));
    const State before = Snapshot();
    ASSERT_EQ(before.processes, std::vector<int>{0});
    for (const auto& p : programs) {
        for (const Answer answer : {Answer::Yes, Answer::No}) {
            SCOPED_TRACE(std::string(p.name) + ", " + platform::AnswerName(answer));
            const misc::twstring program = Write("refused.nc", p.stock + moves);
            host.calls.clear();
            Answers({answer});

            EXPECT_FALSE(module->OnOpenDocument(program));

            ASSERT_EQ(Shown().size(), 2u);
            // The reason says first what is refused, then why.
            const std::string refused = "Cannot open '" + misc::ToUtf8(program) + "': " + p.refusal;
            EXPECT_THAT(Shown()[1], StartsWith(refused));
            EXPECT_TRUE(IsFileFailure(messages->Messages()[1], program, p.refusal));
            EXPECT_TRUE(Snapshot() == before);
            EXPECT_EQ(ProcessNames(), std::vector<std::string>{"milling_cube"});
            EXPECT_TRUE(module->IsProcessValid(vnProcessID(0)));
            EXPECT_EQ(module->m_settings.Get(L"SimulationName").ToText(), L"milling_cube");
            // The panes are neither emptied nor rebuilt: the message goes to the status bar alone, and
            // its one line says why.
            ASSERT_EQ(host.calls.size(), 1u);
            EXPECT_THAT(host.calls[0], StartsWith("SetStatusText " + refused));
            EXPECT_EQ(host.calls[0].find('\n'), std::string::npos) << host.calls[0];
            module->OnSimulationSetToBegin();
            module->OnSimulationSetToEnd();
            EXPECT_EQ(StockVolume(vnProcessID(0)), played);
        }
    }
    // What Save writes is still the simulation saved there.
    ASSERT_TRUE(module->OnSaveDocument(module->GetPathName()));
    module->OnNewDocument();
    ASSERT_TRUE(module->OnOpenDocument(saved));
    EXPECT_EQ(ProcessNames(), std::vector<std::string>{"milling_cube"});
}

// A program the library refuses, early (its stock's shape, when it is handed over) or late (its
// stock, once its channel, tools and operations are made), whether it was to join the simulation or
// to replace it, leaves no trace in the numbering: Save writes the bytes it wrote before, and a
// program added after it is numbered as if the refused one had never been opened.
TEST_F(ModuleDocumentTest, ARefusedProgramLeavesTheNumberingAndTheSavedBytesAsTheyWere) {
    const std::string tools = "TOOL 10 0 30 ;\nRAPID X 0 Y 0 Z 30 ;\nCUT X 10 ;\nTOOL 8 0 30 ;\nCUT Y 10 ;\n"
                              "TOOL 6 0 30 ;\nCUT X 0 ;\n";
    const struct {
        const char* name;
        std::string stock;
    } refusals[] = {
        {"a stock shape", "STOCKCYLINDER 30 0 0 0 0 0 0 1 ;\n"},
        {"a stock built after the tools", "STOCKCUBE 0 0 0 100 80 0 ;\n"},
    };
    const misc::twstring good = Write("good.nc", "STOCKCUBE 0 0 0 100 80 30 ;\n" + tools);
    const misc::twstring saved = Scratch("A.vnap");
    for (const auto& r : refusals) {
        for (const Answer answer : {Answer::Yes, Answer::No}) {
            SCOPED_TRACE(std::string(r.name) + ", " + platform::AnswerName(answer));
            module->OnNewDocument();
            ASSERT_TRUE(module->OnOpenDocument(Example("milling_cube.nc")));
            ASSERT_TRUE(module->OnSaveDocument(saved));
            const std::string before = ReadBytes(saved);
            const misc::twstring refused = Write("refused.nc", r.stock + tools);
            Answers({answer});
            ASSERT_FALSE(module->OnOpenDocument(refused));

            ASSERT_TRUE(module->OnSaveDocument(module->GetPathName()));
            EXPECT_TRUE(ReadBytes(saved) == before) << "Save wrote other bytes";

            Answers({Answer::Yes});
            ASSERT_TRUE(module->OnOpenDocument(good));
            EXPECT_EQ(ProcessIDs(), (std::vector<int>{0, 1}));
            EXPECT_EQ(ProcessNames(), (std::vector<std::string>{"milling_cube", "good 01 "}));
            EXPECT_EQ(ChannelNames(), (std::vector<std::string>{"milling_cube", "good 01 "}));
            std::vector<Vornal::vnToolID> toolIDs;
            Library().GetToolIDs(toolIDs);
            std::vector<vnOperationID> operationIDs;
            Library().GetOperationIDs(operationIDs);
            ASSERT_EQ(toolIDs.size(), 5u);
            ASSERT_EQ(operationIDs.size(), 5u);
            EXPECT_EQ(toolIDs.back().GetID(), 4);
            EXPECT_EQ(operationIDs.back().GetID(), 4);
        }
    }
}

// The title names the simulation as Save writes it or proposes to: a program added to a simulation
// saved to a file keeps the file's name, one added to a simulation not saved yet the name Save
// proposes; removing the process whose program named a simulation not saved yet names it after the
// program of the current process.
TEST_F(ModuleDocumentTest, TheTitleNamesTheFileSaveWritesOrProposes) {
    const misc::twstring saved = Scratch("A.vnap");
    const misc::twstring turning = Example("turning_cylinder.nc");
    const auto titleFrom = [](const misc::twstring& path) { return misc::twFileName(path, false).GetName(); };
    const struct {
        const char* name;
        bool save;
        std::optional<int> removed;
        misc::twstring title;
    } cases[] = {
        {"a program added to the simulation saved", true, std::nullopt, L"A"},
        {"a program added to the simulation not saved", false, std::nullopt, L"milling_cube"},
        {"the program that named it removed", false, 0, L"turning_cylinder"},
        {"the program that did not name it removed", false, 1, L"milling_cube"},
        {"the program of the simulation saved removed", true, 0, L"A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        module->OnNewDocument();
        ASSERT_TRUE(module->OnOpenDocument(Example("milling_cube.nc")));
        if (c.save) {
            ASSERT_TRUE(module->OnSaveDocument(saved));
        }
        Answers({Answer::Yes});
        ASSERT_TRUE(module->OnOpenDocument(turning));
        if (c.removed) {
            Properties item;
            item.Set(L"prID", *c.removed);
            module->OnPropertyChanged(L"Remove Process", twVariant(true), &item);
        }

        EXPECT_EQ(module->GetTitle(), c.title);
        EXPECT_EQ(titleFrom(c.save ? module->GetPathName() : module->GetProposedPathName()), c.title);
        EXPECT_EQ(module->GetPathName(), c.save ? saved : misc::twstring());
    }
}

// A move that the library would refuse, when it is handed over or where it is played, is refused
// when its program is opened, naming its record, the program and the library's reason, before the
// simulation is touched: a point beyond a kilometre from the origin (a wire's upper guide as well),
// an arc sweep, a helix change or a spiral beyond the limits, a path longer than 100 km, an arc
// that ends or a helix that starts on its axis, an arc or helix without axis. So is a move that only
// the library, once handed it, refuses. Whether the program was to join the open simulation (Yes)
// or replace it (No), that simulation stays as it was. A move just within the limits opens and, if
// it is short enough to play in a test, plays to its end without a word.
TEST_F(ModuleDocumentTest, AMoveTheLibraryRefusesIsRefusedWhenItsProgramIsOpened) {
    const std::string start =
        "STOCKCUBE 0 0 0 40 40 20 ;\nTOOL 10 0 30 ;\nRAPID X 10 Y 0 Z 30 ;\nCUT X 20 ;\n";
    const std::string arc = "ARCCUT CX 0 CY 0 CZ 30 NX 0 NY 0 NZ 1 ";
    // A normal too short to be the plane's gives way to the tool axis.
    const std::string tinyNormal = "ARCCUT CX 0 CY 0 CZ 30 NX 0 NY 0 NZ 1e-7 SWEEP 90 ;";
    // A wire that a second tool of the program brings to its start.
    const std::string wire = "WTOOL 0.25 100 ;\nWMOVE X 10 Y 0 Z 0 ;\n";
    // Ten thousand turns from (20, 0, 30) down by 5 about an axis at x = -980: 62.8 km.
    const std::string turns = "SWEEP 3600000 HCHANGE -5 ;";
    const std::string far = "its end point lies farther than 1000 m from the origin";
    const std::string change = "its helix change is not a finite length";
    const std::string guideFar = " point lies farther than 1000 m from the origin";
    const std::string tooLong = "its path is longer than 100 km";
    enum class Opens { Refused, AndPlays, Only };
    const struct {
        const char* name;
        std::string move;
        std::string refusal; // what follows "is refused: "
        Opens opens = Opens::Refused;
    } cases[] = {
        {"a coordinate at the limit", "CUT X 1000000 ;", "", Opens::AndPlays},
        {"a negative coordinate at the limit", "CUT Y -1000000 ;", "", Opens::AndPlays},
        {"a coordinate typed without its decimal point", "CUT X 2000000 ;", far},
        {"a coordinate just beyond the limit", "CUT Z -1000001 ;", far},
        {"the largest coordinate a float holds", "CUT X 3e38 ;", far},
        {"a helix climbing within the limit", arc + "SWEEP 90 HCHANGE 999000 ;", "", Opens::AndPlays},
        {"a helix climbing beyond the limit", arc + "SWEEP 90 HCHANGE 1000001 ;", change},
        {"a helix ending beyond the limit", arc + "SWEEP 90 RCHANGE 999999 ;", far},
        {"a sweep of ten thousand turns and one", arc + "SWEEP 3600360 ;",
         "its arc sweep is not a finite angle below ten thousand turns"},
        {"a spiral shrinking below radius 0", arc + "SWEEP 90 RCHANGE -21 ;",
         "its spiral shrinks below radius 0"},
        {"an arc about a centre beyond the limit", "ARCCL X 0 Y 20 CX 2000000 CY 0 CZ 30 NX 0 NY 0 NZ 1 ;",
         "its arc centre lies farther than 1000 m from the origin"},
        {"an arc climbing beyond the limit",
         "CUT Z -900000 ;\nARCCC X 10 Y 10 Z 900000 CX 0 CY 0 CZ 0 NX 0 NY 0 NZ 1 ;", change},
        {"an arc starting on its own centre", "CUT X 10 Y 20 ;\nARCCC X 30 Y 20 CX 10 CY 20 ;",
         "an end of its arc lies on the arc's axis"},
        {"an arc ending on its own centre", "ARCCL X 0 Y 0 CX 0 CY 0 CZ 30 ;",
         "an end of its arc lies on the arc's axis"},
        // Along the tool axis the helix starts from its centre; a tool axis too short has no direction.
        {"a helix starting on its axis", "CUT TX 1 TY 0 TZ 0 ;\n" + tinyNormal,
         "its helix starts on its axis"},
        {"a helix without axis", "CUT TX 1e-20 TY 0 TZ 0 ;\n" + tinyNormal,
         "its helix has no axis (a normal of length 0)"},
        {"an arc without plane", "CUT X 30 TX 1e-20 TY 0 TZ 0 ;\nARCCC X 20 Y 10 CX 20 CY 0 CZ 30 ;",
         "its arc has no plane (a normal of length 0)"},
        {"a wire whose upper guide stands at the limit",
         "WIREPLANES 0 0 1 0 20 ;\n" + wire + "WCUT X 20 U 1000000 ;", "", Opens::AndPlays},
        {"a wire whose upper guide is at the largest float", wire + "WCUT U 3e38 V 3e38 ;",
         "its upper guide end" + guideFar},
        {"a wire whose upper guide is just beyond the limit", wire + "WCUT U 1000001 ;",
         "its upper guide end" + guideFar},
        {"a wire whose upper plane is beyond the limit", "WIREPLANES 0 0 1 0 3e38 ;\n" + wire + "WCUT X 20 ;",
         "its upper guide start" + guideFar},
        {"ten thousand turns of radius 1 m", "ARCCUT CX -980 CY 0 CZ 30 NX 0 NY 0 NZ 1 " + turns, "",
         Opens::Only},
        {"ten thousand turns of radius 100 m", "ARCCUT CX -99980 CY 0 CZ 30 NX 0 NY 0 NZ 1 " + turns,
         tooLong},
        {"a spiral out to 900 m in ten thousand turns",
         "ARCCUT CX 15 CY 0 CZ 30 NX 0 NY 0 NZ 1 SWEEP 3600000 HCHANGE -25 RCHANGE 900000 ;", tooLong},
        // A wire of diameter 0 reads well, but the library refuses every move of it.
        {"a move of a tool the library refuses moves of", "WTOOL 0 100 ;\nWMOVE X 10 Y 0 Z 0 ;\nWCUT X 20 ;",
         "the tool cannot cut: a wire needs a positive diameter"},
    };
    ASSERT_TRUE(module->OnOpenDocument(Example("milling_cube.nc")));
    module->OnSimulationSetToEnd();
    const double played = StockVolume(vnProcessID(0));
    const State before = Snapshot();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const misc::twstring program = Write("far.nc", start + c.move + "\n");
        if (c.opens != Opens::Refused) {
            CVornalApplicationDoc alone(&host);
            Answers({});
            ASSERT_TRUE(alone.OnOpenDocument(program));
            EXPECT_TRUE(Shown().empty()) << Shown().front();
            // Both moves are the library's: the milling tool's cut and the last one.
            int moves = 0;
            std::vector<vnOperationID> operations;
            alone.GetManager()->GetOperationIDs(operations);
            for (const vnOperationID& operation : operations)
                moves += alone.GetManager()->GetMoveCount(operation);
            EXPECT_EQ(moves, 2);
            if (c.opens == Opens::AndPlays) {
                alone.OnSimulationSetToEnd();
                EXPECT_TRUE(Shown().empty()) << Shown().front();
                EXPECT_EQ(alone.GetManager()->GetSimulationTime(), alone.GetSimulationEndTime());
            }
            continue;
        }
        for (const Answer answer : {Answer::Yes, Answer::No}) {
            SCOPED_TRACE(platform::AnswerName(answer));
            host.calls.clear();
            Answers({answer});

            EXPECT_FALSE(module->OnOpenDocument(program));

            ASSERT_EQ(Shown().size(), 2u);
            const std::string shown = Shown()[1];
            EXPECT_THAT(shown,
                        StartsWith("Cannot open '" + misc::ToUtf8(program) + "': The move of BlockList["));
            // The refused move is the program's last statement, named by its line counted from 0.
            const auto lastLine =
                std::count(c.move.begin(), c.move.end(), '\n') + std::count(start.begin(), start.end(), '\n');
            EXPECT_TRUE(IsFileFailure(messages->Messages()[1], program,
                                      "] at line " + std::to_string(lastLine) +
                                          " of NC file 'far' is refused: " + c.refusal + "."));
            EXPECT_TRUE(Snapshot() == before);
            EXPECT_EQ(module->m_settings.Get(L"SimulationName").ToText(), L"milling_cube");
            // The status bar's one line keeps the reason.
            EXPECT_EQ(host.calls,
                      std::vector<std::string>{"SetStatusText " + shown.substr(0, shown.find('\n'))});
            EXPECT_EQ(StockVolume(vnProcessID(0)), played);
        }
    }
}

// A program's later tool starts where the one before it ends, far along the time axis, where it
// steps by a 64th or a 256th: its first move, a short rapid approach or plunge, spans only a few of
// those steps, yet the operation it begins is long. Such a program opens, plays to the end that the
// sum of its operations gives, and its later tool cuts there.
TEST_F(ModuleDocumentTest, ALateToolWhoseFirstMoveIsShortOpensAndPlaysToItsEnd) {
    // The first tool faces the block to Z 28 in passes of 2100 mm, most of them in the air.
    const auto program = [](int passes, const std::string& approach) {
        std::string text = "STOCKCUBE 0 0 0 100 80 30 ;\nTOOL 10 0 30 ;\nRAPID X -1000 Y 0 Z 28 ;\n";
        for (int k = 0; k < passes; ++k)
            text += "CUT X " + std::string(k % 2 == 0 ? "1100" : "-1000") + " Y " +
                    std::to_string(80.0 * k / passes) + " ;\n";
        return text + "TOOL 6 0 20 ;\nRAPID X 50 Y 40 Z 35 ;\n" + approach + "CUT X 90 ;\nRAPID Z 60 ;\n";
    };
    const struct {
        const char* name;
        int passes;
        std::string approach;
    } cases[] = {
        {"a rapid approach of 2 mm where the axis steps by 1/256", 20, "RAPID Z 33 ;\nCUT Z 25 ;\n"},
        {"a rapid approach of 2 mm where the axis steps by 1/64", 67, "RAPID Z 33 ;\nCUT Z 25 ;\n"},
        {"a plunge of 0.5 mm where the axis steps by 1/64", 67, "RAPID Z 25.5 ;\nCUT Z 25 ;\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        module->OnNewDocument();
        Answers({});
        ASSERT_TRUE(module->OnOpenDocument(Write("late.nc", program(c.passes, c.approach))));
        EXPECT_TRUE(Shown().empty()) << Shown().front();

        const std::vector<Operation> operations = Operations();
        ASSERT_EQ(operations.size(), 2u);
        EXPECT_EQ(operations[1].start, operations[0].duration);
        // The tool's first record brings it to its start.
        EXPECT_EQ(operations[1].moves, 4);
        const float end = operations[1].start + operations[1].duration;
        EXPECT_EQ(module->GetSimulationEndTime(), end);

        module->SetSimulationTime(operations[1].start);
        const double faced = StockVolume(vnProcessID(0));
        module->OnSimulationSetToEnd();
        EXPECT_TRUE(Shown().empty()) << Shown().front();
        EXPECT_EQ(Library().GetSimulationTime(), end);
        EXPECT_THAT(StatusTexts().back(), HasSubstr("Operation: 1 Move: 3 Pos in Move: 1.000000"));
        // The slot of the 6 mm mill, 40 mm long and 3 mm deep with its round ends: 805 mm3, and a
        // little more where the columns' grid widens its walls.
        EXPECT_NEAR(faced - StockVolume(vnProcessID(0)), 805.0, 60.0);
    }
}

TEST_F(ModuleDocumentTest, ASavedSimulationOpensAsItWasSaved) {
    ASSERT_TRUE(module->OnOpenDocument(Example("milling_cube.nc")));
    Answers({Answer::Yes});
    ASSERT_TRUE(module->OnOpenDocument(Example("turning_cylinder.nc")));
    const std::vector<std::string> names = ProcessNames();
    const std::vector<std::string> channels = ChannelNames();
    const std::vector<Operation> operations = Operations();
    const misc::twstring saved = Scratch("Both.vnap");

    ASSERT_TRUE(module->OnSaveDocument(saved));
    EXPECT_EQ(Shown().back(), "Simulation Both successfully saved.");
    EXPECT_GT(FileSize(saved), 0u);

    // Declining the replacement leaves everything as it was, the file saved to included.
    Answers({Answer::No});
    EXPECT_FALSE(module->OnOpenDocument(saved));
    EXPECT_EQ(ProcessNames(), names);
    EXPECT_EQ(module->GetTitle(), L"Both");
    EXPECT_EQ(module->GetPathName(), saved);

    module->OnNewDocument();
    ASSERT_TRUE(ProcessIDs().empty());
    host.calls.clear();

    ASSERT_TRUE(module->OnOpenDocument(saved));

    EXPECT_EQ(ProcessNames(), names);
    EXPECT_EQ(ChannelNames(), channels);
    EXPECT_EQ(Operations(), operations);
    for (int process : ProcessIDs())
        EXPECT_TRUE(module->IsProcessValid(vnProcessID(process))) << process;
    EXPECT_EQ(module->GetCurrentIndex().process.GetID(), ProcessIDs().front());
    EXPECT_EQ(Library().GetSimulationTime(), 0.0f);
    EXPECT_EQ(module->GetTitle(), L"Both");
    EXPECT_EQ(module->m_settings.Get(L"SimulationName").ToText(), saved);
    EXPECT_EQ(StatusTexts().back(), "Simulation Both successfully loaded.");
}

TEST_F(ModuleDocumentTest, ADamagedSavedSimulationIsReportedByNameAndOpensNothing) {
    ASSERT_TRUE(module->OnOpenDocument(Example("generic_tool.nc")));
    const misc::twstring saved = Scratch("Good.vnap");
    ASSERT_TRUE(module->OnSaveDocument(saved));
    std::string bytes(static_cast<std::size_t>(FileSize(saved)), '\0');
    std::ifstream(misc::ToUtf8(saved), std::ios::binary)
        .read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    const misc::twstring damaged = Write("Damaged.vnap", bytes.substr(0, bytes.size() - 9));
    module->OnNewDocument();
    host.calls.clear();
    Answers({});

    EXPECT_FALSE(module->OnOpenDocument(damaged));

    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_TRUE(IsFileFailure(messages->Messages()[0], damaged, "Cannot load the simulation"));
    EXPECT_TRUE(ProcessIDs().empty());
    EXPECT_TRUE(module->m_processSettings.GetIDs().empty());
    EXPECT_TRUE(host.Lines("SetTitle").empty());
}

// A saved simulation that the library refuses (cut short, damaged, of a newer format, missing)
// after Yes to the replacement leaves the program open as it was: its process, the timeline's rows
// and segments, the title, and the stock that playing it gives.
TEST_F(ModuleDocumentTest, ASavedSimulationThatFailsToLoadLeavesTheOpenProgram) {
    ASSERT_TRUE(module->OnOpenDocument(Example("milling_cube.nc")));
    const misc::twstring good = Scratch("Good.vnap");
    ASSERT_TRUE(module->OnSaveDocument(good));
    const std::string bytes = ReadBytes(good);
    std::string damaged = bytes;
    damaged[bytes.size() / 2] = char(~damaged[bytes.size() / 2]);
    std::string newer = bytes;
    newer[8] = 99; // the format version, little-endian
    const struct {
        const char* name;
        misc::twstring path;
    } cases[] = {
        {"cut short", Write("Short.vnap", bytes.substr(0, bytes.size() - 9))},
        {"damaged", Write("Damaged.vnap", damaged)},
        {"newer", Write("Newer.vnap", newer)},
        {"missing", Scratch("Missing.vnap")},
    };
    module->OnSimulationSetToEnd();
    const double played = StockVolume(vnProcessID(0));
    const std::vector<std::string> names = ProcessNames();
    const std::vector<std::string> channels = ChannelNames();
    const std::vector<Operation> operations = Operations();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host.calls.clear();
        Answers({Answer::Yes});

        EXPECT_FALSE(module->OnOpenDocument(c.path));

        ASSERT_EQ(Shown().size(), 2u);
        EXPECT_TRUE(IsFileFailure(messages->Messages()[1], c.path, "Cannot load the simulation"));
        EXPECT_EQ(ProcessNames(), names);
        EXPECT_EQ(ChannelNames(), channels);
        EXPECT_EQ(Operations(), operations);
        EXPECT_TRUE(module->IsProcessValid(vnProcessID(0)));
        EXPECT_EQ(module->GetCurrentIndex().process.GetID(), 0);
        EXPECT_EQ(module->GetTitle(), L"Good");
        EXPECT_EQ(module->GetPathName(), good);
        EXPECT_TRUE(host.Lines("ResetUI").empty());
        EXPECT_TRUE(host.Lines("ResetTimeline").empty());

        module->OnSimulationSetToBegin();
        module->OnSimulationSetToEnd();
        EXPECT_EQ(StockVolume(vnProcessID(0)), played);
    }
}

// Every command on a file the user named that the library or the interpreter refuses ends in one
// message with an OK button that names the file and says why, never in the box that offers to quit:
// saving where no file can be made (a folder that does not exist, one where nothing can be made,
// which a folder of the system is even for root), under a folder's name or over a write-protected
// file; opening or adding a saved simulation the loader refuses or a program with a move beyond
// reach, in place of the simulation or beside it; exporting the stock, recording, reading a broken
// machine definition. The simulation stays as it was: its processes, channels, tools, operations,
// bags, selection, title, file and time, and what Save writes of it, byte for byte. Afterwards it is
// saved, opened again and played to its end.
TEST_F(ModuleDocumentTest, EveryFileCommandAnswersARefusalWithAMessageAndKeepsTheSimulation) {
    ASSERT_TRUE(module->OnOpenDocument(Example("milling_cube.nc")));
    const misc::twstring saved = Scratch("A.vnap");
    ASSERT_TRUE(module->OnSaveDocument(saved));
    module->OnSimulationSetToEnd();
    const std::string bytes = ReadBytes(saved);
    std::string damaged = bytes;
    damaged[bytes.size() / 2] = char(~damaged[bytes.size() / 2]);
    const misc::twstring missingFolder = Scratch("missing") + L"/a.vnap";
    const misc::twstring folder = MakeFolder("folder.vnap");
    const misc::twstring protectedFile = Write("protected.vnap", "old");
    std::filesystem::permissions(misc::ToUtf8(protectedFile), std::filesystem::perms(0444));
    const misc::twstring far = Write("far.nc", "STOCKCUBE 0 0 0 40 40 20 ;\nTOOL 10 0 30 ;\n"
                                               "RAPID X 10 Y 0 Z 30 ;\nCUT X 2000000 ;\n");
    const misc::twstring damagedFile = Write("Damaged.vnap", damaged);
    const misc::twstring shortFile = Write("Short.vnap", bytes.substr(0, bytes.size() - 9));
    const misc::twstring noFolder = Scratch("none");
    const misc::twstring broken = BrokenMachine();
    const auto save = [&](const misc::twstring& path) {
        return [this, path] { module->OnSaveDocument(path); };
    };
    const auto open = [&](const misc::twstring& path, Answer answer) {
        return [this, path, answer] {
            Answers({answer});
            module->OnOpenDocument(path);
        };
    };
    const auto chosen = [&](const misc::twstring& path, void (CVornalApplicationDoc::*command)()) {
        return [this, path, command] {
            Choose({misc::ToUtf8(path)});
            (module.get()->*command)();
        };
    };
    const struct {
        const char* name;
        misc::twstring path;
        std::function<void()> run;
        std::string says; // the message, after the path
    } cases[] = {
        {"Save into a folder that does not exist", missingFolder, save(missingFolder),
         "': no file can be made in its folder (No such file or directory)."},
        {"Save into a folder where nothing can be made", L"/sys/a.vnap", save(L"/sys/a.vnap"),
         "': no file can be made in its folder ("},
        {"Save under a folder's name", folder, save(folder), "': it is a directory, not a regular file."},
        {"Save over a write-protected file", protectedFile, save(protectedFile), "': it is write-protected."},
        {"Open a damaged simulation", damagedFile, open(damagedFile, Answer::Yes), "'"},
        {"Open a simulation cut short", shortFile, open(shortFile, Answer::Yes), "'"},
        {"Add a program with a move beyond reach", far, open(far, Answer::Yes),
         "': The move of BlockList[1] at line 3 of NC file 'far' is refused: its end point lies farther than "
         "1000 m from the origin."},
        {"Open a program with a move beyond reach alone", far, open(far, Answer::No),
         "': The move of BlockList[1] at line 3 of NC file 'far' is refused"},
        {"Export the stock into a folder that does not exist", noFolder + L"/stock.stl",
         chosen(noFolder + L"/stock.stl", &CVornalApplicationDoc::OnExportStock),
         "': no file can be made in its folder (No such file or directory)."},
        {"Record into a folder that does not exist", noFolder + L"/calls.ipb",
         chosen(noFolder + L"/calls.ipb", &CVornalApplicationDoc::OnRecord),
         "': no file can be made in its folder (No such file or directory).]\n"},
        {"Read a broken machine definition", broken,
         chosen(broken, &CVornalApplicationDoc::OnReadMachineDefinition), "', line 4"},
    };
    const State before = Snapshot();
    const misc::twstring again = Scratch("again.vnap");
    Library().SaveSimulation(again);
    const std::string written = ReadBytes(again);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Answers({});
        host.calls.clear();

        c.run();

        const std::vector<platform::ScriptedUserMessages::Message> shown = messages->Messages();
        ASSERT_FALSE(shown.empty());
        ASSERT_EQ(shown.size(), shown.front().choices.empty() ? 1u : 2u) << Shown().back();
        EXPECT_TRUE(IsFileFailure(shown.back(), c.path, misc::ToUtf8(c.path) + c.says));
        EXPECT_EQ(host.Count("CloseMainWindow"), 0u);
        EXPECT_FALSE(host.exitCode);
        EXPECT_TRUE(Snapshot() == before);
        EXPECT_FALSE(Library().IsRecording());
        Library().SaveSimulation(again);
        EXPECT_TRUE(ReadBytes(again) == written) << "Save As wrote other bytes";
    }
    EXPECT_EQ(ReadBytes(protectedFile), "old");

    Answers({});
    const misc::twstring other = Scratch("B.vnap");
    ASSERT_TRUE(module->OnSaveDocument(other));
    module->OnNewDocument();
    ASSERT_TRUE(module->OnOpenDocument(other));
    module->OnSimulationSetToEnd();
    EXPECT_EQ(Library().GetSimulationTime(), module->GetSimulationEndTime());
    EXPECT_EQ(Shown(), std::vector<std::string>{"Simulation B successfully saved."});
}

namespace {

// The events of a run but its progress reports (which come by the clock): kind, time and move.
class EventLog final : public Vornal::twVNEventHandler {
public:
    bool OnEvent(Vornal::vnSimulationEvent event) override {
        if (event.kind != Vornal::vnSimulationEvent::Progress)
            events.push_back({event.kind, event.time, event.move.GetID()});
        return true;
    }
    std::vector<std::tuple<int, float, int>> events;
};

} // namespace

// Removing a process through its grid removes what its import made (channel, tools, operations,
// synchronous positions): what is left simulates as the other program opened alone, with the same
// events, end time and stock.
TEST_F(ModuleDocumentTest, RemovingAProcessLeavesTheOtherProgramAsIfOpenedAlone) {
    struct Simulation {
        std::size_t processes = 0;
        std::size_t channels = 0;
        std::vector<std::tuple<float, float, int>> operations; // start, duration, moves
        std::vector<float> positions;
        float end = 0;
        std::vector<std::tuple<int, float, int>> events;
        double volume = 0;
    };
    auto simulate = [&] {
        Simulation s;
        s.processes = ProcessIDs().size();
        s.channels = ChannelNames().size();
        for (const Operation& o : Operations())
            s.operations.emplace_back(o.start, o.duration, o.moves);
        for (const Vornal::vnSynchronousPosition& p : *Library().GetSynchronousPositions())
            s.positions.push_back(p.GetPosition());
        s.end = module->GetSimulationEndTime();
        // Played once before, so that the run recorded is a replay from the start, without the
        // notices of stocks built anew that the first run gives.
        misc::twAutoPointer<EventLog> log(new EventLog);
        Library().SetEventHandler(misc::twAutoPointer<Vornal::twVNEventHandler>(log));
        Library().SetSimulationTime(s.end);
        Library().SetSimulationTime(0.0f);
        log->events.clear();
        Library().SetSimulationTime(s.end);
        Library().SetEventHandler(misc::twAutoPointer<Vornal::twVNEventHandler>(module->m_eventHandler));
        s.events = log->events;
        s.volume = StockVolume(vnProcessID(ProcessIDs().back()));
        return s;
    };

    ASSERT_TRUE(module->OnOpenDocument(Example("milling_cube.nc")));
    const Simulation alone = simulate();

    module->OnNewDocument();
    ASSERT_TRUE(module->OnOpenDocument(Example("generic_tool.nc")));
    Answers({Answer::Yes});
    ASSERT_TRUE(module->OnOpenDocument(Example("milling_cube.nc")));
    ASSERT_EQ(ProcessIDs(), (std::vector<int>{0, 1}));
    module->m_pickedPoints.emplace_back().process = vnProcessID(0);
    host.calls.clear();

    module->OnProcessPropertyChanged(L"Remove Process", twVariant(true), vnProcessID(0));

    EXPECT_EQ(ProcessIDs(), std::vector<int>{1});
    EXPECT_EQ(ChannelNames(), std::vector<std::string>{"milling_cube 01 "});
    EXPECT_TRUE(module->m_pickedPoints.empty());
    EXPECT_EQ(Library().GetSimulationTime(), 0.0f);
    EXPECT_EQ(host.Lines("UpdateUI"), std::vector<std::string>{"UpdateUI 1"});
    EXPECT_EQ(host.calls.back(), "ResetTimeline");
    const Simulation left = simulate();
    EXPECT_EQ(left.processes, alone.processes);
    EXPECT_EQ(left.channels, alone.channels);
    EXPECT_EQ(left.operations, alone.operations);
    EXPECT_EQ(left.positions, alone.positions);
    EXPECT_EQ(left.end, alone.end);
    EXPECT_EQ(left.events, alone.events);
    EXPECT_EQ(left.volume, alone.volume);
}

// After a removal every command works on a process that exists: the first one left becomes the
// current process, the stock export writes its stock (twice in a row), and a title that named the
// removed program names the current one's.
TEST_F(ModuleDocumentTest, AfterARemovalTheFirstProcessLeftIsTheCurrentOne) {
    const struct {
        int removed;
        const wchar_t* titleBefore; // none: as the last open left it
        int current;
        const wchar_t* titleAfter;
    } cases[] = {
        {1, nullptr, 0, L"milling_cube"},
        {0, nullptr, 1, L"generic_tool"},
        {1, L"Saved", 0, L"Saved"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.removed);
        module->OnNewDocument();
        ASSERT_TRUE(module->OnOpenDocument(Example("milling_cube.nc")));
        Answers({Answer::Yes});
        ASSERT_TRUE(module->OnOpenDocument(Example("generic_tool.nc")));
        Answers({});
        module->OnSimulationPlay();
        if (c.titleBefore)
            module->SetTitle(c.titleBefore);
        ASSERT_EQ(module->GetCurrentIndex().process.GetID(), 1);
        Properties item;
        item.Set(L"prID", c.removed);
        const misc::twstring stock = Scratch("stock.stl");
        Choose({misc::ToUtf8(stock), misc::ToUtf8(stock)});
        host.calls.clear();

        module->OnPropertyChanged(L"Remove Process", twVariant(true), &item);

        EXPECT_EQ(ProcessIDs(), std::vector<int>{1 - c.removed});
        EXPECT_EQ(module->GetCurrentIndex().process.GetID(), c.current);
        EXPECT_EQ(host.Lines("UpdateUI"), std::vector<std::string>{"UpdateUI " + std::to_string(c.current)});
        EXPECT_EQ(module->GetTitle(), c.titleAfter);
        for (int time = 0; time < 2; ++time) {
            module->OnExportStock();
            EXPECT_GT(FileSize(stock), 0u);
            std::filesystem::remove(misc::ToUtf8(stock));
        }
        EXPECT_TRUE(Shown().empty()) << Shown().front();
    }
}

TEST_F(ModuleDocumentTest, TheRecordCommandRecordsTheCallsInBetween) {
    const misc::twstring recording = Scratch("session.ipb");
    Choose({misc::ToUtf8(recording)});
    EXPECT_EQ(module->OnUpdateRecord(), L"Start &Record API calls *.ipb");

    module->OnRecord();

    EXPECT_TRUE(Library().IsRecording());
    EXPECT_EQ(module->OnUpdateRecord(), L"Stop &Record");
    EXPECT_EQ(StatusTexts().back(), "Save record to *.ipb logfile");
    ASSERT_TRUE(module->OnOpenDocument(Example("milling_cube.nc")));
    const std::uintmax_t whileRecording = FileSize(recording);

    module->OnRecord();

    EXPECT_FALSE(Library().IsRecording());
    EXPECT_EQ(module->OnUpdateRecord(), L"Start &Record API calls *.ipb");
    EXPECT_GT(FileSize(recording), 0u);
    EXPECT_GE(FileSize(recording), whileRecording);
    EXPECT_EQ(chooser->Requests().size(), 1u);
}

TEST_F(ModuleDocumentTest, ARecordingThatCannotStartIsShownWithItsPath) {
    const std::string nowhere = misc::ToUtf8(Scratch("no-such-folder")) + "/session.ipb";
    Choose({nowhere});

    module->OnRecord();

    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_THAT(Shown()[0], StartsWith("StartRecord failed:\n ["));
    EXPECT_THAT(Shown()[0], HasSubstr(nowhere));
    EXPECT_FALSE(Library().IsRecording());
}

// A write that meets the file-size limit of the process (ulimit -f) fails like one that meets a
// full disk, with the program's start-up setting: the program goes on, the message names the file
// and why, the file that was there stays as it was and nothing is left beside it. Each writer runs
// in a child process, which the limit and the setting are made for.
TEST_F(ModuleDocumentTest, EveryWriterMeetsTheFileSizeLimitLikeAFullDisk) {
    ASSERT_TRUE(module->OnOpenDocument(Example("milling_cube.nc")));
    module->OnSimulationSetToEnd();
    const std::string before(4096, 'v');
    for (const Writer& writer : Writers()) {
        SCOPED_TRACE(writer.file);
        const misc::twstring path = Write(writer.file, before);
        const std::filesystem::path folder = std::filesystem::path(misc::ToUtf8(path)).parent_path();
        const auto files = [&] {
            std::vector<std::string> names;
            for (const auto& entry : std::filesystem::directory_iterator(folder))
                names.push_back(entry.path().filename().string());
            std::sort(names.begin(), names.end());
            return names;
        };
        const std::vector<std::string> there = files();
        Answers({});

        int channel[2];
        ASSERT_EQ(::pipe(channel), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(channel[0]);
            platform::ReportWritesPastTheFileSizeLimit();
            rlimit limit{};
            ::getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = writer.limit;
            ::setrlimit(RLIMIT_FSIZE, &limit);
            writer.write(path);
            std::string texts;
            for (const std::string& text : Shown())
                texts += text;
            (void)!::write(channel[1], texts.data(), texts.size());
            ::_exit(0);
        }
        ::close(channel[1]);
        std::string shown;
        char buffer[4096];
        for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) > 0;)
            shown.append(buffer, static_cast<std::size_t>(got));
        ::close(channel[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);

        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << (WIFSIGNALED(status) ? ::strsignal(WTERMSIG(status)) : "exit code " + std::to_string(status));
        EXPECT_THAT(shown, StartsWith(writer.shown + misc::ToUtf8(path) + "': File too large."));
        EXPECT_EQ(ReadBytes(path), before);
        EXPECT_EQ(files(), there);
    }
}

// Any name its folder takes is written, new or over an old file; a longer name is refused as too
// long, and a file whose mode forbids writing it is refused naming it and kept. Nothing is left
// beside the file either way.
TEST_F(ModuleDocumentTest, EveryWriterTakesAnyNameTheFolderTakesAndRefusesAWriteProtectedFile) {
    ASSERT_TRUE(module->OnOpenDocument(Example("milling_cube.nc")));
    module->OnSimulationSetToEnd();
    const misc::twstring folder = MakeFolder("names");
    const std::size_t limit =
        static_cast<std::size_t>(::pathconf(misc::ToUtf8(folder).c_str(), _PC_NAME_MAX));
    const auto names = [&] {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(misc::ToUtf8(folder)))
            found.push_back(entry.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    };
    for (const Writer& writer : Writers()) {
        SCOPED_TRACE(writer.file);
        // Ends with the writer's own name, so that its extension is there.
        const auto nameOf = [&](std::size_t length, char fill) {
            return std::string(length - std::strlen(writer.file), fill) + writer.file;
        };
        const auto pathOf = [&](const std::string& name) { return folder + L"/" + misc::FromUtf8(name); };
        const auto write = [&](const misc::twstring& path) { return WriteWith(writer, path); };
        for (const std::size_t length : {std::size_t{230}, std::size_t{240}, limit}) {
            SCOPED_TRACE(length);
            const std::string fresh = nameOf(length, 'f');
            EXPECT_THAT(write(pathOf(fresh)), Each(Not(HasSubstr("Cannot"))));
            EXPECT_GT(FileSize(pathOf(fresh)), 0u);
            const std::string old = nameOf(length, 'o');
            Write("names/" + old, "old");
            EXPECT_THAT(write(pathOf(old)), Each(Not(HasSubstr("Cannot"))));
            EXPECT_NE(ReadBytes(pathOf(old)), "old");
            EXPECT_EQ(names(), (std::vector<std::string>{fresh, old}));
            std::filesystem::remove(misc::ToUtf8(pathOf(fresh)));
            std::filesystem::remove(misc::ToUtf8(pathOf(old)));
        }
        const misc::twstring tooLong = pathOf(nameOf(limit + 1, 'x'));
        const std::vector<std::string> refusedName = write(tooLong);
        ASSERT_EQ(refusedName.size(), 1u);
        EXPECT_THAT(refusedName[0],
                    StartsWith(writer.shown + misc::ToUtf8(tooLong) +
                               "': the name is too long: " + std::to_string(limit + 1) + " bytes"));

        const misc::twstring kept = Write(std::string("names/") + writer.file, "old");
        std::filesystem::permissions(misc::ToUtf8(kept), std::filesystem::perms(0444));
        const std::vector<std::string> refusedFile = write(kept);
        ASSERT_EQ(refusedFile.size(), 1u);
        EXPECT_THAT(refusedFile[0],
                    StartsWith(writer.shown + misc::ToUtf8(kept) + "': it is write-protected."));
        EXPECT_EQ(ReadBytes(kept), "old");
        EXPECT_EQ(names(), std::vector<std::string>{writer.file});
        std::filesystem::remove(misc::ToUtf8(kept));
    }
}

// Every path the system opens is written by every writer, however little room it leaves beside the
// file; a longer one is refused as too long, naming its length.
TEST_F(ModuleDocumentTest, EveryWriterTakesAnyPathTheSystemOpens) {
    ASSERT_TRUE(module->OnOpenDocument(Example("milling_cube.nc")));
    module->OnSimulationSetToEnd();
    for (const Writer& writer : Writers()) {
        SCOPED_TRACE(writer.file);
        const auto write = [&](const misc::twstring& path) { return WriteWith(writer, path); };
        for (const std::size_t length : {std::size_t{4075}, std::size_t{4085}, twtest::LongestPath}) {
            SCOPED_TRACE(length);
            const std::filesystem::path base = misc::ToUtf8(MakeFolder(writer.file + std::to_string(length)));
            const misc::twstring path =
                misc::FromUtf8(twtest::PathOfLength(base, length, writer.file).string());
            EXPECT_THAT(write(path), Each(Not(HasSubstr("Cannot"))));
            EXPECT_GT(FileSize(path), 0u);
        }
        const std::filesystem::path base = misc::ToUtf8(MakeFolder(writer.file + std::string("-too-long")));
        const misc::twstring tooLong =
            misc::FromUtf8(twtest::PathOfLength(base, twtest::LongestPath + 1, writer.file).string());
        const std::vector<std::string> refused = write(tooLong);
        ASSERT_EQ(refused.size(), 1u);
        EXPECT_THAT(refused[0],
                    StartsWith(writer.shown + misc::ToUtf8(tooLong) +
                               "': the path is too long: 4096 bytes, where the system takes at most 4095."));
        EXPECT_EQ(FileSize(tooLong), 0u);
    }
}

TEST_F(ModuleDocumentTest, TheExampleMachineAddsItsProcessWithAValidBag) {
    ASSERT_TRUE(module->OnOpenDocument(Example("generic_tool.nc")));
    const misc::twstring machine = Example("machine/three-axis-mill.xml");
    Choose({misc::ToUtf8(machine)});

    module->OnReadMachineDefinition();

    EXPECT_TRUE(Shown().empty());
    EXPECT_EQ(ProcessNames(), (std::vector<std::string>{"generic_tool", "Block"}));
    EXPECT_TRUE(module->IsProcessValid(vnProcessID(ProcessIDs().back())));
    EXPECT_EQ(StatusTexts().back(), "Machine definition " + misc::ToUtf8(machine) + " successfully loaded.");
    EXPECT_EQ(host.calls.back(), "UpdateAllViews");
}

// The shipped machine keeps its own safety distances: played to its end with an example open, it
// reports no collision (the table once rested on the bed, inside its 1 mm safety distance).
TEST_F(ModuleDocumentTest, TheExampleMachinePlaysAnExampleWithoutACollision) {
    ASSERT_TRUE(module->OnOpenDocument(Example("milling_cube.nc")));
    Choose({misc::ToUtf8(Example("machine/three-axis-mill.xml"))});
    module->OnReadMachineDefinition();
    ASSERT_TRUE(Shown().empty());

    const misc::twTraceCapture trace;
    module->OnSimulationSetToEnd();

    EXPECT_EQ(Library().GetSimulationTime(), module->GetSimulationEndTime());
    EXPECT_TRUE(Shown().empty());
    for (const std::string& line : trace.Lines())
        EXPECT_THAT(line, Not(HasSubstr("collided"))) << line;
    for (const std::string& line : StatusTexts())
        EXPECT_THAT(line, Not(HasSubstr("collided"))) << line;
}

TEST_F(ModuleDocumentTest, ABrokenMachineDefinitionIsShownWithFileAndLineAndChangesNothing) {
    const misc::twstring broken = BrokenMachine();
    Choose({misc::ToUtf8(broken)});
    std::vector<Vornal::vnNodeID> nodes;
    Library().GetKinematicNodeIDs(nodes);
    const std::size_t before = nodes.size();

    module->OnReadMachineDefinition();

    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_THAT(Shown()[0], StartsWith("Read machine definition failed:\n ["));
    EXPECT_THAT(Shown()[0], HasSubstr("broken.xml', line 4"));
    EXPECT_TRUE(ProcessIDs().empty());
    Library().GetKinematicNodeIDs(nodes);
    EXPECT_EQ(nodes.size(), before);
    EXPECT_EQ(host.Lines("UpdateAllViews").size(), 1u);
    EXPECT_TRUE(host.Lines("ResetViews").empty());
}

// A machine definition the library refuses, read after a program was played to its end, is the
// message that offers no quitting and leaves the simulation as it was: no process of it stays, and
// the program plays on from where it stood and anew. Refused as the file is read (an axis a million
// kilometres up, one turned 1e30 degrees) or while the library adds it (a block whose origin carries
// the program's moves out of reach from time 300).
TEST_F(ModuleDocumentTest, AMachineDefinitionRefusedAfterAPlayedProgramLeavesItToPlayOn) {
    ASSERT_TRUE(module->OnOpenDocument(Example("milling_cube.nc")));
    module->OnSimulationSetToEnd();
    const State before = Snapshot();
    ASSERT_EQ(before.time, module->GetSimulationEndTime());
    const struct {
        const char* name;
        std::function<misc::twstring()> file;
        std::vector<std::string> shown;
    } cases[] = {
        {"the Z axis a million kilometres up",
         [&] { return ExampleMachine("position=\"0 0 0\">", "position=\"0 0 1e9\">"); },
         {"machine.xml', line 24, <node>: the axis position is at 1000000000 mm along Z, farther from the "
          "origin than the 1000 m within which the library simulates.]\n"}},
        {"the X axis turned 1e30 degrees",
         [&] {
             return ExampleMachine("name=\"X\" direction=\"1 0 0\"",
                                   "name=\"X\" direction=\"1 0 0\" value=\"1e30\"");
         },
         {"machine.xml', line 12, <node>: the axis value of 1e+30 degrees turns farther than the 10000 "
          "turns"}},
        {"the block placed a kilometre out from time 300",
         [&] { return FarBlockMachine(); },
         {"machine.xml', line 19, <origin>: with this workpiece origin, move 5 of operation 0 is refused in "
          "the "
          "stock of process 1: its start point lies farther than 1000 m from the origin.]\n"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Choose({misc::ToUtf8(c.file())});
        Answers({Answer::Ok});
        host.calls.clear();

        module->OnReadMachineDefinition();

        ASSERT_EQ(Shown().size(), 1u);
        EXPECT_THAT(Shown()[0],
                    StartsWith("Read machine definition failed:\n [Cannot load the machine definition '"));
        for (const std::string& part : c.shown)
            EXPECT_THAT(Shown()[0], HasSubstr(part));
        EXPECT_TRUE(Snapshot() == before);
        EXPECT_TRUE(host.Lines("ResetViews").empty());

        // The run goes on, and goes anew, without a word.
        Answers({});
        module->OnSimulationSetToEnd();
        module->OnSimulationSetToBegin();
        module->OnSimulationSetToEnd();
        EXPECT_TRUE(Shown().empty()) << Shown().front();
        EXPECT_EQ(Library().GetSimulationTime(), module->GetSimulationEndTime());
    }
}

// Read before the program, a block placed at the kilometre from time 300 is taken; the program then added is
// refused, naming the move of the program that the placements in force carry out of reach, the figure and the
// placement, and the simulation stays the machine's alone.
// The machine's process, without a stock, stands 1000 m along -X, and the spindle, which carries the
// program's first mill, hangs below it with the mill's origin as far along +X: the two place the
// mill at the origin. Removing the machine's process would leave the mill at its origin alone, its
// moves out of reach: the command is refused with a message and the simulation stays as it was.
TEST_F(ModuleDocumentTest, RemovingAProcessWhoseNodeCarriesTheToolBackIsRefusedWithAMessage) {
    ASSERT_TRUE(module->OnOpenDocument(Example("milling_cube.nc")));
    const std::string settings = "<settings accuracy=\"medium\" data-model=\"3-axis\"/>";
    Choose({misc::ToUtf8(ExampleMachine({
        {"      <node type=\"tool\" name=\"Spindle\"/>\n", ""},
        {"<stock kind=\"box\" min=\"-50 -40 0\" max=\"50 40 30\"/>", ""},
        {settings, settings + "<origin time=\"0\" position=\"-999895 0 0\"/>"},
        {"</process>", "</process><node type=\"tool\" name=\"Spindle\" tool=\"0\"/>"},
    }))});
    Answers({});
    module->OnReadMachineDefinition();
    ASSERT_TRUE(Shown().empty()) << Shown().front();
    Vornal::vnOrigin far;
    far.position = {999895, 0, 0};
    Library().SetToolOrigin(Vornal::vnToolID(0), far);
    ASSERT_EQ(Library().GetPlacementRefusal(), L"");
    ASSERT_EQ(ProcessIDs(), (std::vector<int>{0, 1}));
    const State before = Snapshot();

    // As the process grid runs its command.
    Answers({Answer::Ok});
    module->RunEdit(L"Remove Process", [&] {
        module->OnProcessPropertyChanged(L"Remove Process", twVariant(true), vnProcessID(1));
    });

    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0],
              "The edit of \"Delete Process\" was not applied: RemoveProcess: without this "
              "process, move 1 of operation 0 is refused in the stock of process 0: its end point "
              "lies farther than 1000 m from the origin.");
    EXPECT_EQ(messages->Messages()[0].icon, platform::MessageIcon::Warning);
    EXPECT_TRUE(Snapshot() == before);
    EXPECT_EQ(Library().GetPlacementRefusal(), L"");
    Answers({});
    module->OnSimulationSetToEnd();
    EXPECT_TRUE(Shown().empty()) << Shown().front();
    EXPECT_EQ(Library().GetSimulationTime(), module->GetSimulationEndTime());
}

TEST_F(ModuleDocumentTest, AProgramThePlacementsInForceCarryOutOfReachIsRefusedNamingItsMove) {
    // The block's side reaches the kilometre itself; the program's approach lies beyond it.
    Choose({misc::ToUtf8(FarBlockMachine("-999950"))});
    module->OnReadMachineDefinition();
    ASSERT_TRUE(Shown().empty()) << Shown().front();
    ASSERT_EQ(ProcessNames(), std::vector<std::string>{"Block"});
    const State before = Snapshot();

    Answers({Answer::Yes, Answer::Cancel});
    EXPECT_FALSE(module->OnOpenDocument(Example("milling_cube.nc")));

    ASSERT_EQ(Shown().size(), 2u);
    EXPECT_THAT(Shown()[1], HasSubstr("The move of BlockList["));
    EXPECT_THAT(
        Shown()[1],
        HasSubstr(
            "] at line 13 of NC file 'milling_cube' is refused: the placements in force where the move is "
            "cut carry "
            "it beyond reach in the stock of process 0: its end point lies farther than 1000 m from the "
            "origin, where kinematic node 5 \"Clamped part\" from time 300 carries it."));
    EXPECT_TRUE(Snapshot() == before);
    EXPECT_EQ(ProcessNames(), std::vector<std::string>{"Block"});

    // Opened in place of the machine, the program is judged under its own placements alone.
    Answers({Answer::No});
    EXPECT_TRUE(module->OnOpenDocument(Example("milling_cube.nc")));
    EXPECT_EQ(ProcessNames(), std::vector<std::string>{"milling_cube"});
    Answers({});
    module->OnSimulationSetToEnd();
    EXPECT_EQ(Library().GetSimulationTime(), module->GetSimulationEndTime());
}
