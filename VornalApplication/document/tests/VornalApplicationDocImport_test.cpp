/*
 * Tests how the document imports NC programs into the simulation library, using the fixture's
 * document `doc`, a recording fake host `host` and a fake library `library`. Each test imports
 * through OnOpenDocument or AddToolpath and then checks what the fakes recorded: process and
 * channel names, operations and their start times, stock and target geometry, tool bindings,
 * status lines and refreshes. Failure tests set flags on the fake library before the import and
 * then check that the document and library are rolled back. Some tests hook `host.onPump`, which
 * runs while a long import handles messages, so they can act in the middle of an import.
 */
#include "ImportFixture.h"

#include "document/VornalApplicationDocNCInterpreter.h"

#include "twNCFileInterpreter.h"

#include "cadcam/twTool.h"
#include "misc/twFileName.h"
#include "misc/twTrace.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>

using platform::Answer;
using Point = cadcam::twTPoint3d<float>;
using Vornal::vnProcessID;

namespace {

// Adds helpers on top of the fixture for writing long programs, reading operation start times and
// fetching a stock cube.
class ImportTest : public ImportFixture {
protected:
    // A program of the given number of instructions: one tool definition and cuts.
    misc::twstring ProgramOf(int instructions) {
        // The tool definition counts as the first instruction, so the loop adds instructions - 1
        // cuts; 25000 gives one TOOL line and 24999 CUT lines, with X cycling through 0..99.
        std::string text = "TOOL 10 0 30 ;\n";
        for (int i = 1; i < instructions; ++i)
            text += "CUT X " + std::to_string(i % 100) + " ;\n";
        // Every call writes under the same name, long.nc.
        return Write("long.nc", text);
    }
    // Start times of every recorded operation in recording order, across all imports so far, so
    // two imports show up as one list such as {0, 1, 0}.
    std::vector<float> StartTimes() const {
        std::vector<float> starts;
        for (const auto& operation : library.operations)
            starts.push_back(operation.start);
        return starts;
    }
    // The reference dynamic_cast throws std::bad_cast when the process's stock is not a cube, and
    // at() throws when no geometry was recorded for that process, so a wrong stock fails the test
    // loudly.
    const Vornal::vnGeometrieDefCube& Cube(int process) {
        return dynamic_cast<const Vornal::vnGeometrieDefCube&>(*library.workpieceGeometry.at(process));
    }
};

// Flattens a bounding box so ExpectBox can compare it field by field against a braced list.
struct Box {
    float minX, minY, minZ, maxX, maxY, maxZ;
};

Box BoxOf(const cadcam::tw3dBoundingBox<float>& b) {
    return {b.minX, b.minY, b.minZ, b.maxX, b.maxY, b.maxZ};
}

// An STL triangle whose far corner lies that far along Y.
std::string FarTriangle(int far) {
    const std::string y = std::to_string(far);
    return "solid far\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 10 0 0\nvertex 0 " + y +
           " 0\nendloop\nendfacet\nendsolid far\n";
}

// Exact float equality is used because the boxes are expected to reach the library unchanged.
void ExpectBox(const cadcam::tw3dBoundingBox<float>& actual, const Box& expected) {
    const Box a = BoxOf(actual);
    EXPECT_EQ(a.minX, expected.minX);
    EXPECT_EQ(a.minY, expected.minY);
    EXPECT_EQ(a.minZ, expected.minZ);
    EXPECT_EQ(a.maxX, expected.maxX);
    EXPECT_EQ(a.maxY, expected.maxY);
    EXPECT_EQ(a.maxZ, expected.maxZ);
}

} // namespace

TEST_F(ImportTest, EveryExampleProgramOpensAsAValidProcess) {
    const struct {
        const char* program;
        const char* stock;
        std::size_t tools;
        bool turning;
    } cases[] = {
        {"milling_cube.nc", "vnGeometrieDefCube", 2, false},
        {"generic_tool.nc", "vnGeometrieDefCube", 1, false},
        {"stl_stock.nc", "vnGeometrieDefMesh", 1, false},
        {"turning_cylinder.nc", "vnGeometrieDefCylinder", 1, true},
        {"wire_cutting.nc", "vnGeometrieDefCube", 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        // Each example starts from a new document, and the recorders are cleared so the checks see
        // only this open.
        doc.OnNewDocument();
        host.calls.clear();
        library.calls.clear();
        const misc::twstring path = Example(c.program);
        // The process, channel and simulation take the file name without its extension, e.g.
        // second_tool for second_tool.nc.
        const misc::twstring name = misc::twFileName(path, false).GetName();

        ASSERT_TRUE(doc.OnOpenDocument(path));

        EXPECT_EQ(library.processNames.at(0), name);
        EXPECT_EQ(library.channelNames, std::vector<misc::twstring>{name});
        EXPECT_EQ(library.sourceFiles.back(), path);
        EXPECT_EQ(misc::ToUtf8(library.workpieceGeometry.at(0)->GetTypeName()), c.stock);
        ASSERT_EQ(library.operations.size(), c.tools);
        // Operations must lie back to back: each start equals the sum of the durations before it,
        // so durations 1 and 2 give starts 0 and 1.
        float end = 0.0f;
        for (const auto& operation : library.operations) {
            EXPECT_EQ(operation.start, end);
            end += operation.duration;
        }
        EXPECT_GT(end, 0.0f);
        // Only the turning example binds its tools to processes.
        EXPECT_EQ(library.Called("SetToolProcesses"), c.turning);
        EXPECT_TRUE(doc.IsProcessValid(vnProcessID(0)));
        EXPECT_EQ(doc.m_settings.Get(L"SimulationName").ToText(), name);
        const std::vector<std::string> status = host.Lines("SetStatusText");
        // The last two status lines are the process message followed by the simulation message, so
        // at least two lines are needed before indexing from the end.
        ASSERT_GE(status.size(), 2u);
        EXPECT_EQ(status[status.size() - 2],
                  "SetStatusText Process " + misc::ToUtf8(path) + " successfully added to simulation.");
        EXPECT_EQ(status.back(), "SetStatusText Simulation " + misc::ToUtf8(name) + " successfully loaded.");
        EXPECT_EQ(doc.GetTitle(), name);
        EXPECT_TRUE(doc.m_toolpathDirty);
        // The views are refreshed as the last host call of the open.
        EXPECT_EQ(host.calls.back(), "UpdateAllViews");
        EXPECT_TRUE(library.workpieces.at(0).at(0).initialized);
    }
}

TEST_F(ImportTest, TheImportTalksToTheLibraryInThisOrder) {
    ASSERT_TRUE(doc.AddToolpath(Fixture("tool_move_cut.nc")));

    // ASSERT_LE makes sure three calls follow AddProcess before the vector is built from that
    // range.
    const auto added = std::find(library.calls.begin(), library.calls.end(), "AddProcess");
    ASSERT_LE(added + 3, library.calls.end());
    EXPECT_EQ(std::vector<std::string>(added, added + 3),
              (std::vector<std::string>{"AddProcess", "SetProcessName", "SetSourceFileName"}));
    EXPECT_EQ(library.positionings, std::vector<std::string>{"0 -1 -1"});
    // The time reached is the one before the move asked for.
    EXPECT_EQ(library.moveTimeQueries, std::vector<std::string>{"-1 -2"});
    EXPECT_TRUE(library.Called("SetDrawModeColors"));
    EXPECT_FALSE(doc.m_simulationBusy);
    EXPECT_EQ(doc.GetCurrentIndex().process.GetID(), 0);
    // The slider is set once, to position 0.
    EXPECT_EQ(host.Lines("SetSliderPosition"), std::vector<std::string>{"SetSliderPosition 0"});
}

// second_tool defines two tools (starts 0 and 1); the later tool_move_cut gets its own channel 1,
// and its one tool starts again at 0.
TEST_F(ImportTest, ALaterImportIsNumberedAndStartsAtZeroInItsOwnChannel) {
    ASSERT_TRUE(doc.AddToolpath(Fixture("second_tool.nc")));
    ASSERT_TRUE(doc.AddToolpath(Fixture("tool_move_cut.nc")));

    EXPECT_EQ(library.processNames.at(0), L"second_tool");
    EXPECT_EQ(library.processNames.at(1), L"tool_move_cut 01 ");
    EXPECT_EQ(library.channelNames, (std::vector<misc::twstring>{L"second_tool", L"tool_move_cut 01 "}));
    EXPECT_EQ(doc.m_settings.Get(L"SimulationName").ToText(), L"tool_move_cut 01 ");
    EXPECT_EQ(StartTimes(), (std::vector<float>{0.0f, 1.0f, 0.0f}));
    ASSERT_EQ(library.tools.size(), 3u);
    EXPECT_EQ(library.tools[2].channel, 1);
}

// Process 0 keeps the bare file name; later identifiers are padded to two digits between spaces,
// so 3 gives "Part 03 " while 100 stays "Part 100 ".
TEST_F(ImportTest, ProcessNamesCarryTheIdentifierInAtLeastTwoDigits) {
    const misc::twstring program = Write("Part.nc", "TOOL 10 0 30 ;\n");
    const struct {
        int process;
        const wchar_t* name;
    } cases[] = {{0, L"Part"}, {1, L"Part 01 "}, {3, L"Part 03 "}, {100, L"Part 100 "}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.process);
        // The fake library hands out this identifier to the next AddProcess.
        library.nextProcess = c.process;

        ASSERT_TRUE(doc.AddToolpath(program));

        EXPECT_EQ(library.processNames.at(c.process), c.name);
        EXPECT_EQ(doc.m_settings.Get(L"SimulationName").ToText(), c.name);
    }
}

TEST_F(ImportTest, StockBoxesReachTheLibraryUnchanged) {
    ASSERT_TRUE(doc.AddToolpath(Fixture("two_targets.nc")));
    // two_targets declares a cube from (0,0,-20) to (100,50,0).
    ExpectBox(Cube(0).box, {0, 0, -20, 100, 50, 0});

    // A cylinder is boxed as if it stood on +z, whatever its axis, and a negative height hangs down.
    ASSERT_TRUE(doc.AddToolpath(Fixture("unused_tool.nc")));
    const auto& cylinder =
        dynamic_cast<const Vornal::vnGeometrieDefCylinder&>(*library.workpieceGeometry.at(1));
    ExpectBox(cylinder.box, {-5, -5, -30, 15, 15, 0});
    EXPECT_EQ(cylinder.axis, Point(1, 0, 0));

    ASSERT_TRUE(doc.AddToolpath(Example("turning_cylinder.nc")));
    const auto& bar = dynamic_cast<const Vornal::vnGeometrieDefCylinder&>(*library.workpieceGeometry.at(2));
    ExpectBox(bar.box, {-20, -20, 0, 20, 20, 80});
}

// Two imports, and the second target of two_targets, still lead to a single SetTargetShape, which
// carries the first target, whose top lies at Z 0.
TEST_F(ImportTest, OnlyTheFirstTargetReachesTheLibrary) {
    ASSERT_TRUE(doc.AddToolpath(Fixture("two_targets.nc")));
    ASSERT_TRUE(doc.AddToolpath(Fixture("tool_move_cut.nc")));

    ASSERT_EQ(library.CallCount("SetTargetShape"), 1u);
    const auto& target = dynamic_cast<const Vornal::vnGeometrieDefMesh&>(*library.targetShapes.at(0));
    EXPECT_EQ(target.GetMesh()->GetBoundingBox().maxZ, 0.0f);
}

// A program without a stock statement still makes a valid process; it just has no workpiece.
TEST_F(ImportTest, AProgramWithoutStockHasNoWorkpiece) {
    ASSERT_TRUE(doc.AddToolpath(Fixture("tool_move_cut.nc")));
    EXPECT_FALSE(library.Called("AddWorkpiece"));
    EXPECT_TRUE(doc.IsProcessValid(vnProcessID(0)));
}

// unused_tool defines two tools; the first has no moves but still gets an operation, and since
// both start at 0 the empty operation takes no time.
TEST_F(ImportTest, EveryToolDefinitionMakesAnOperation) {
    ASSERT_TRUE(doc.AddToolpath(Fixture("unused_tool.nc")));

    ASSERT_EQ(library.operations.size(), 2u);
    EXPECT_TRUE(library.moves.at(0).empty());
    EXPECT_EQ(library.moves.at(1).size(), 2u);
    EXPECT_EQ(StartTimes(), (std::vector<float>{0.0f, 0.0f}));
}

// The milling tool of the first import stays unbound and without origin; the turning tool is bound
// to process 1, with an origin at the workpiece origin rotated 90 about Z.
TEST_F(ImportTest, ATurningProgramBindsItsToolsToTheProcessAtTheWorkpieceOrigin) {
    ASSERT_TRUE(doc.AddToolpath(Fixture("tool_move_cut.nc")));
    ASSERT_TRUE(doc.AddToolpath(Example("turning_cylinder.nc")));

    ASSERT_EQ(library.tools.size(), 2u);
    EXPECT_TRUE(library.tools[0].processes.empty());
    EXPECT_FALSE(library.tools[0].origin.has_value());
    EXPECT_EQ(library.tools[1].processes, std::vector<int>{1});
    ASSERT_TRUE(library.tools[1].origin.has_value());
    const Vornal::vnOrigin expected(Point(0, 0, 0), 90.0f, Point(0, 0, 1));
    EXPECT_EQ(library.tools[1].origin->position, expected.position);
    EXPECT_EQ(library.tools[1].origin->rotation, expected.rotation);
}

TEST_F(ImportTest, TheToolsAreBoundToTheImportedProcessWhateverIsSelectedMeanwhile) {
    // Four setup lines plus 10000 TURN lines make 10004 instructions, past the 10000 at which the
    // import pumps messages, so onPump runs during the import.
    std::string text = "STOCKCYLINDER 80 20 0 0 0 0 0 1 ;\nSETTURNINGROTARYAXIS Z ;\n"
                       "LATHETOOL DIAMOND 0.8 12.7 55 0 X 0 Y 0 Z 5 ;\nRAPID X 25 Y 0 Z 85 ;\n";
    for (int i = 0; i < 10000; ++i)
        text += "TURN X " + std::to_string(18 + i % 2) + " ;\n";
    const misc::twstring program = Write("long_turning.nc", text);
    // The handler moves the current index to process 7 mid-import; the tools must still go to the
    // imported process 0.
    host.onPump = [&] {
        SimulationIndex other;
        other.process = vnProcessID(7);
        doc.SetCurrentIndex(other);
    };

    ASSERT_TRUE(doc.AddToolpath(program));

    ASSERT_EQ(library.tools.size(), 1u);
    EXPECT_EQ(library.tools[0].processes, std::vector<int>{0});
}

// Reading shows its progress every 10000 instructions, and handing the moves to the library every
// 10000 moves; each time the messages are handled.
TEST_F(ImportTest, ProgressIsShownEveryTenThousandInstructions) {
    const struct {
        int instructions;
        std::vector<std::string> progress;
    } cases[] = {
        {25000,
         {"SetStatusText 10000 instructions read", "SetStatusText 20000 instructions read",
          "SetStatusText 10000 moves built", "SetStatusText 20000 moves built"}},
        {9999, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.instructions);
        // Cleared for each case because the number of pumps is compared below.
        host.calls.clear();
        const misc::twstring program = ProgramOf(c.instructions);

        // With 25000 instructions, reading reports at 10000 and 20000, and the 24999 cuts give
        // moves reported at 10000 and 20000; with 9999 instructions neither count is reached.
        ASSERT_TRUE(doc.AddToolpath(program));

        std::vector<std::string> progress;
        for (const std::string& line : host.Lines("SetStatusText"))
            if (line.find("instructions read") != std::string::npos ||
                line.find("moves built") != std::string::npos)
                progress.push_back(line);
        EXPECT_EQ(progress, c.progress);
        // Exactly one message pump goes with each progress line.
        EXPECT_EQ(host.Count("PumpMessages"), c.progress.size());
        // Progress lines come before the final success line.
        EXPECT_EQ(host.Lines("SetStatusText").back(),
                  "SetStatusText Process " + misc::ToUtf8(program) + " successfully added to simulation.");
    }
}

// Whichever step fails, reading the program, building it or setting it up, the import takes its
// process away again with everything the document kept of it: the open program stays as it was,
// current and titled, and nothing is refreshed as if something had been opened.
TEST_F(ImportTest, AFailedImportLeavesTheLibraryAndTheDocumentAsTheyWere) {
    // Each far program also gets a tool and a move, so only its stock or target can cause the
    // refusal.
    const std::string kCut = "TOOL 10 0 30 ;\nRAPID X 5 Y 5 Z 50 ;\n";
    // far.stl is shared by the mesh stock case and the target case.
    Write("far.stl", FarTriangle(2000000));
    struct Case {
        const char* name;
        misc::twstring program;
        std::function<void()> breakIt;
        const char* message;
        bool reachesLibrary;
    };
    // reachesLibrary is true only for failures that happen after the library got AddProcess;
    // reading and range errors stop the import before that.
    const Case cases[] = {
        {"a syntax error", Fixture("syntax_error.nc"), [] {}, "Unexpected symbol at: 1:10", false},
        {"a folder named as a program", MakeFolder("dir.nc"), [] {}, "does not exist or is inaccessible",
         false},
        {"a build the library refuses", Fixture("tool_move_cut.nc"), [&] { library.noToolIDs = true; },
         "The simulation library returned no identifier for tool 1", true},
        {"a move the library refuses", Fixture("tool_move_cut.nc"), [&] { library.rejectMoves = true; },
         "The move of BlockList[1] at line 3 of NC file 'tool_move_cut' is refused: the fake rejects every "
         "move.",
         true},
        {"colours the library refuses", Fixture("tool_move_cut.nc"),
         [&] { library.failing = {"SetDrawModeColors"}; }, "SetDrawModeColors failed", true},
        {"workpieces the library cannot count", Fixture("tool_move_cut.nc"),
         [&] { library.failing = {"GetWorkpieceCount"}; }, "GetWorkpieceCount failed", true},
        // Shapes beyond where the library simulates, refused at their statement (lines count from 0, as
        // the interpreter counts them).
        {"a block 100 km out", Write("far_block.nc", "STOCKCUBE 100000000 0 0 100000100 80 30 ;\n" + kCut),
         [] {},
         "The stock reaches 100000096 mm along X, farther from the origin than the 1000 m within which the "
         "library simulates (statement at line 0 of NC file '",
         false},
        {"a bar along X out to 1000.5 m",
         Write("far_bar.nc", "# A bar along X.\nSTOCKCYLINDER 1000 20 999500 0 0 1 0 0 ;\n" + kCut), [] {},
         "The stock reaches 1000500 mm along X, farther from the origin than the 1000 m within which the "
         "library simulates (statement at line 1 of NC file '",
         false},
        {"a mesh stock 2 km out", Write("far_mesh.nc", "STOCKFILE far.stl ;\n" + kCut), [] {},
         "The stock reaches 2000000 mm along Y, farther", false},
        {"a target 2 km out",
         Write("far_target.nc", "STOCKCUBE 0 0 0 10 10 10 ;\n\nTARGETFILE far.stl ;\n" + kCut), [] {},
         "The target shape reaches 2000000 mm along Y, farther from the origin than the 1000 m within which "
         "the library simulates (statement at line 2 of NC file '",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        library.noToolIDs = false;
        library.rejectMoves = false;
        library.failing.clear();
        doc.OnNewDocument();
        library.nextProcess = 0;
        // A good program is opened first as process 0; the failing import is then numbered 1.
        ASSERT_TRUE(doc.OnOpenDocument(Fixture("second_tool.nc")));
        library.nextProcess = 1;
        // The library is broken only after that open, so the setup itself succeeds.
        c.breakIt();
        host.calls.clear();
        library.calls.clear();
        // One Yes is queued for the prompts the failing open raises.
        Answers({Answer::Yes});

        EXPECT_FALSE(doc.OnOpenDocument(c.program));

        ASSERT_EQ(Shown().size(), 2u);
        EXPECT_TRUE(IsFileFailure(messages->Messages()[1], c.program, c.message));
        // The program is read before the library hears of it.
        EXPECT_EQ(library.Called("AddProcess"), c.reachesLibrary);
        // The rollback uses TakeBackProcess, never the ordinary RemoveProcess, and only when the
        // process had reached the library.
        EXPECT_EQ(library.Called("TakeBackProcess"), c.reachesLibrary);
        EXPECT_FALSE(library.Called("RemoveProcess"));
        EXPECT_EQ(library.processes, std::vector<int>{0});
        EXPECT_EQ(doc.m_processSettings.GetIDs().size(), 1u);
        EXPECT_TRUE(doc.IsProcessValid(vnProcessID(0)));
        EXPECT_EQ(doc.GetCurrentIndex().process.GetID(), 0);
        EXPECT_EQ(doc.m_settings.Get(L"SimulationName").ToText(), L"second_tool");
        EXPECT_EQ(doc.GetTitle(), L"second_tool");
        // No new title is set and the UI is not updated, because nothing was opened.
        EXPECT_TRUE(host.Lines("SetTitle").empty());
        EXPECT_TRUE(host.Lines("UpdateUI").empty());
    }
}

// At the kilometre itself a stock and the target the library is given are taken, one float step
// beyond it they are refused; a cylinder reaches along its own axis, whatever box its definition keeps.
TEST_F(ImportTest, ShapesAreTakenAtTheKilometreAndRefusedOneStepBeyondIt) {
    // edge.stl reaches exactly 1000000 mm (1 km) along Y.
    Write("edge.stl", FarTriangle(1000000));
    Write("far.stl", FarTriangle(2000000));
    const std::string beyond =
        " mm along X, farther from the origin than the 1000 m within which the library "
        "simulates (statement at line 0 of NC file '";
    const struct {
        const char* name;
        std::string program;
        std::string refusal; // empty: taken
    } cases[] = {
        {"block at the kilometre on two sides", "STOCKCUBE 999900 0 -1000000 1000000 80 30 ;\n", ""},
        {"block a step beyond", "STOCKCUBE 999900 0 0 1000000.0625 80 30 ;\n",
         "The stock reaches 1000000.06" + beyond},
        {"bar along X to the kilometre", "STOCKCYLINDER 1000 20 999000 0 0 1 0 0 ;\n", ""},
        {"bar along X a step beyond", "STOCKCYLINDER 1000.0625 20 999000 0 0 1 0 0 ;\n",
         "The stock reaches 1000000.06" + beyond},
        // The second target is not given to the library.
        {"target at the kilometre", "TARGETFILE edge.stl ;\nTARGETFILE far.stl ;\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const misc::twstring path = Write("edge.nc", c.program);
        std::string refusal;
        try {
            // A refusal reaches the test as a thrown twException, not as a false return.
            EXPECT_TRUE(doc.AddToolpath(path));
        } catch (const misc::twException& e) {
            refusal = misc::ToUtf8(e.GetErrorMessage());
        }
        // Each refusal ends with the program path and "')".
        EXPECT_EQ(refusal, c.refusal.empty() ? "" : c.refusal + misc::ToUtf8(path) + "')");
    }
    // Only the two taken stock cases add a workpiece, and only the first target of the last case
    // reaches the library; the second target is dropped without a refusal.
    EXPECT_EQ(library.CallCount("AddWorkpiece"), 2u);
    EXPECT_EQ(library.CallCount("SetTargetShape"), 1u);
}

TEST_F(ImportTest, AMissingProgramIsReportedByName) {
    const misc::twstring missing = Fixture("no_such_program.nc");

    EXPECT_FALSE(doc.OnOpenDocument(missing));

    // Exactly one message is shown, and it names the missing path; no process is created.
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_NE(Shown()[0].find(misc::ToUtf8(missing)), std::string::npos) << Shown()[0];
    EXPECT_FALSE(doc.IsProcessValid(vnProcessID(0)));
}

// The build of a program the interpreter did not make: what a broken definition or library must
// not turn into a read past a list.
TEST_F(ImportTest, ABrokenDefinitionIsReportedNotRead) {
    struct Case {
        const char* name;
        std::function<void(CVornalApplicationDoc::NCInterpreter&)> breakIt;
        const char* message;
    };
    // Makes a real wire tool so that a case can have one valid tool.
    const auto tool = [] {
        return misc::twAutoPointer<cadcam::twTool>(new cadcam::twWireTool(0.25f, 100.0f, 1, true));
    };
    // Builds a move record that uses the given tool index and sits at x on the X axis.
    const auto record = [](std::int32_t toolIndex, float x) {
        VerifierUtil::twNCMoveRecord r;
        r.toolIndex = toolIndex;
        r.toolTipPosition = {x, 0.0f, 0.0f};
        return r;
    };
    const Case cases[] = {
        {"a record beyond the tool list",
         [&](auto& nc) {
             // One tool is defined but the records use index 3, which the message counts from 1 as
             // tool 4.
             nc.tools.push_back(tool());
             nc.moveRecords.push_back(record(3, 0.0f));
             nc.moveRecords.push_back(record(3, 1.0f));
         },
         "BlockList[1] of NC file '' uses tool 4, but the number of tools defined is 1."},
        {"an empty tool", [&](auto& nc) { nc.tools.emplace_back(); }, "Accessing TW_NULL pointer"},
        {"no tool identifier from the library",
         [&](auto& nc) {
             nc.tools.push_back(tool());
             library.noToolIDs = true;
         },
         "The simulation library returned no identifier for tool 1 of NC file ''."},
    };
    // Process 0 gets default settings up front, because BuildProcess is called on it directly
    // without going through an import.
    doc.m_processSettings.Set(vnProcessID(0), CVornalApplicationDoc::SetDefaultProcessProperties());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        library.noToolIDs = false;
        // Cancel is queued as the reply to the "Quit application?" question each case expects.
        Answers({Answer::Cancel});
        CVornalApplicationDoc::NCInterpreter nc(doc);
        c.breakIt(nc);

        // RunGuarded reports false when the build threw and its message was shown.
        bool completed = doc.RunGuarded([&] { doc.BuildProcess(nc, vnProcessID(0)); });

        EXPECT_FALSE(completed);
        EXPECT_EQ(Shown(), std::vector<std::string>{std::string("Exception in Vornal:\n\n") + c.message +
                                                    "\n\nQuit application?"});
    }
}

TEST_F(ImportTest, CommandsFromTheImportsMessageLoopAreRefused) {
    ASSERT_TRUE(doc.AddToolpath(Fixture("tool_move_cut.nc")));
    library.calls.clear();
    const misc::twstring second = Fixture("second_tool.nc");
    std::vector<bool> results;
    bool couldChange = true;
    // This handler tries every command that changes the simulation while the import is pumping
    // messages; each one must be refused or ignored.
    host.onPump = [&] {
        couldChange = doc.CanChangeSimulation();
        results.push_back(doc.AddToolpath(second));
        results.push_back(doc.OnOpenDocument(second));
        results.push_back(doc.OnNewDocument());
        doc.RemoveProcess(vnProcessID(0));
        doc.OnReadMachineDefinition();
        doc.OnExportStock();
        doc.OnRecord();
        doc.SetProcessToMove(vnProcessID(0), Vornal::vnOperationID(-1), Vornal::vnMoveID(-1));
        doc.OnSimulationPlay();
    };

    // 10000 instructions reach the reading report once, but only 9999 moves, so the handler runs
    // once.
    ASSERT_TRUE(doc.AddToolpath(ProgramOf(10000)));

    EXPECT_FALSE(couldChange);
    // The two imports and the new document inside the handler all return false.
    EXPECT_EQ(results, (std::vector<bool>{false, false, false}));
    EXPECT_EQ(library.CallCount("AddProcess"), 1u);
    for (const char* untouched : {"Reset", "RemoveProcess", "IsRecording", "SetSimulationTime"})
        EXPECT_FALSE(library.Called(untouched)) << untouched;
    // Only the two real imports position the simulation; the SetProcessToMove inside the handler
    // leaves no entry.
    EXPECT_EQ(library.positionings, (std::vector<std::string>{"0 -1 -1", "1 -1 -1"}));
    // Reading a machine definition and exporting the stock asked for no file.
    EXPECT_TRUE(chooser->Requests().empty());
    EXPECT_TRUE(doc.IsProcessValid(vnProcessID(1)));
}

TEST_F(ImportTest, ACloseDuringTheImportWaitsUntilItHasReturned) {
    bool firstAnswer = true;
    bool validWhenClosed = false;
    // Asked during the import, the main window may not close; the close is carried out once the
    // import returns.
    host.onPump = [&] { firstAnswer = doc.CanCloseMainWindow(); };
    host.onClose = [&] { validWhenClosed = doc.IsProcessValid(vnProcessID(0)); };

    ASSERT_TRUE(doc.AddToolpath(ProgramOf(10000)));

    EXPECT_FALSE(firstAnswer);
    // The close arrives as the last host call, after the import has finished, and process 0 is
    // still valid at that point.
    EXPECT_EQ(host.calls.back(), "CloseMainWindow");
    EXPECT_TRUE(validWhenClosed);
}

// The program has no grammar table beside it when it runs from a folder of its own: this test
// runs itself from such a folder, where the import must work from the built-in table.
TEST_F(ImportTest, WithoutAGrammarTableFileTheBuiltInTableServes) {
    // Child run: the table file must be absent next to this copy, and a milling example must still
    // give its two operations and some moves.
    if (std::getenv("VORNAL_IMPORT_WITHOUT_TABLE") != nullptr) {
        ASSERT_FALSE(misc::FileExists(VerifierUtil::GetDefaultParserSpecPath()));
        ASSERT_TRUE(doc.AddToolpath(Example("milling_cube.nc")));
        EXPECT_EQ(library.operations.size(), 2u);
        EXPECT_FALSE(library.AllMoves().empty());
        return;
    }
    namespace fs = std::filesystem;
    // Reads the running binary's path through Linux /proc.
    const fs::path self = fs::read_symlink("/proc/self/exe");
    // The table must sit beside the normal binary, otherwise running without it would prove
    // nothing.
    ASSERT_TRUE(fs::exists(self.parent_path() / "parserSpec.bin"));
    // The folder sits beside the binary's own folder, and its name carries the process id so
    // parallel runs do not share it.
    const fs::path folder =
        self.parent_path().parent_path() / ("import-without-table-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path copy = folder / self.filename();
    std::error_code linked;
    // A hard link is tried first; if it fails, the binary is copied instead.
    fs::create_hard_link(self, copy, linked);
    if (linked)
        fs::copy_file(self, copy, fs::copy_options::overwrite_existing);

    // The copy runs only this test, with the variable set, so it takes the branch above.
    const std::string command = "VORNAL_IMPORT_WITHOUT_TABLE=1 '" + copy.string() +
                                "' --gtest_filter=ImportTest.WithoutAGrammarTableFileTheBuiltInTableServes";
    // A nonzero status means the child test failed; the folder is removed before the status is
    // checked.
    const int status = std::system(command.c_str());
    fs::remove_all(folder);
    EXPECT_EQ(status, 0);
}
