/*
 * Runs the document's file commands against a scripted library, host, message box and file
 * chooser, and checks what each command leaves behind. Each test scripts the user's answers with
 * Answers and the chosen files with Choose before the command runs. Afterwards it reads the
 * messages shown, the host's recorded calls and the library's recorded calls and contents.
 * ImportTwo builds the usual starting point and clears every record, so a check sees only the
 * traffic of the command under test. StateOf takes a snapshot of what the document holds, so a
 * failed command can be compared with the state it met. Looping tests start each pass from
 * OnNewDocument, so no case inherits another's simulation.
 */
#include "ImportFixture.h"

#include "cadcam/tw3dGeometry.h"
#include "misc/twFileName.h"
#include "misc/twTrace.h"

#include <functional>
#include <set>

using platform::Answer;
using Vornal::vnProcessID;

namespace {

// Fixture for the file commands; ImportTwo is the common setup that most tests here start from.
class DocumentFilesTest : public ImportFixture {
protected:
    // Two imported programs: processes 0 and 1, process 1 selected.
    void ImportTwo() {
        // The first open goes into an empty document, so it asks no question and needs no scripted
        // answer.
        ASSERT_TRUE(doc.OnOpenDocument(Fixture("tool_move_cut.nc")));
        // Yes to the add question puts the second program beside the first as process 1 instead of
        // replacing it.
        Answers({Answer::Yes});
        ASSERT_TRUE(doc.OnOpenDocument(Fixture("second_tool.nc")));
        // An empty script leaves later questions to their default answers; a test that wants a
        // particular answer scripts its own.
        Answers({});
        // Clearing the host and library records here means the checks see only what the command
        // under test did, not the two imports.
        host.calls.clear();
        library.calls.clear();
        library.positionings.clear();
        library.moveTimeQueries.clear();
    }
};

// Flattens the contours into start and end points, two per element, in order. The dynamic_cast to
// a reference throws std::bad_cast for an entry that is not a double-precision 3D contour.
// Example: the 20 by 20 square of the reset test has four edges and gives eight points, with each
// corner appearing twice, once as an end and once as the next start.
std::vector<cadcam::twTPoint3d<double>> Corners(const Vornal::vnContourList& list) {
    std::vector<cadcam::twTPoint3d<double>> corners;
    for (const auto& entry : list) {
        const auto& contour = dynamic_cast<const cadcam::tw3dContour<double>&>(*entry);
        for (const auto& element : contour.GetElements()) {
            corners.push_back(element->GetStartPoint());
            corners.push_back(element->GetEndPoint());
        }
    }
    return corners;
}

// The name Save writes or proposes, as the title shows it.
misc::twstring NameSaveUses(const CVornalApplicationDoc& doc) {
    // The stored path comes first; before any save, the path that Save would propose is used
    // instead.
    const misc::twstring& file = doc.GetPathName().empty() ? doc.GetProposedPathName() : doc.GetPathName();
    // With neither path set the name is "Untitled"; otherwise it is the name part that twFileName
    // gives. The title tests compare this with the document's title.
    return file.empty() ? misc::twstring(L"Untitled") : misc::twFileName(file, false).GetName();
}

} // namespace

// Only .nc, .vnap and .ipwm open, in any letter case. The extension is what is left after the last
// dot, as the "part.nc.bak" row shows with [bak], and a name without a dot gives [].
TEST_F(DocumentFilesTest, OnlyTheThreeExtensionsOpen) {
    const struct {
        const char* file;
        bool opens;
        const char* refusal;
    } cases[] = {
        {"PART.NC", true, ""},
        {"part.STL", false, "Unsupported file format [stl]\n\nCan't load file."},
        {"part", false, "Unsupported file format []\n\nCan't load file."},
        {"part.nc.bak", false, "Unsupported file format [bak]\n\nCan't load file."},
        {"Saved.VNAP", true, ""},
        {"saved.ipwm", true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // A new document on each pass means every open lands in an empty simulation and asks no
        // add or replace question.
        doc.OnNewDocument();
        Answers({});
        library.calls.clear();
        // Every file holds the same valid program, so only the name decides whether it opens.
        const misc::twstring path = Write(c.file, "TOOL 10 0 30 ;\nRAPID Z 10 ;\nCUT X 1 ;\n");

        EXPECT_EQ(doc.OnOpenDocument(path), c.opens);

        if (c.opens) {
            EXPECT_TRUE(Shown().empty());
        } else {
            // A refusal is the one message with the bracketed extension and no icon, and no
            // library call is made before it.
            EXPECT_EQ(Shown(), std::vector<std::string>{c.refusal});
            EXPECT_EQ(messages->Messages()[0].icon, platform::MessageIcon::None);
            EXPECT_TRUE(library.calls.empty());
        }
    }
    // Only the two saved-simulation names reach the library's LoadSimulation; the .nc file is
    // imported and not loaded.
    EXPECT_EQ(library.loaded.size(), 2u);
}

TEST_F(DocumentFilesTest, OpeningAProgramTitlesTheDocumentAndRefreshesEverything) {
    const misc::twstring path = Write("Part.nc", "TOOL 10 0 30 ;\nRAPID Z 10 ;\nCUT X 1 ;\n");
    // Flag5 and Flag6 are cleared first so that the checks after the open show the open set them
    // again.
    doc.m_eventHandler->SetFlag5(false);
    doc.m_eventHandler->SetFlag6(false);

    ASSERT_TRUE(doc.OnOpenDocument(path));

    EXPECT_EQ(doc.GetTitle(), L"Part");
    // A program opened alone gives the simulation no path, so a later Save has to ask for one.
    EXPECT_TRUE(doc.GetPathName().empty());
    EXPECT_EQ(host.Lines("SetStatusText").back(), "SetStatusText Simulation Part successfully loaded.");
    // The last six host calls must appear in this order. The title and status come before the
    // timeline, view and UI resets, and UpdateAllViews comes last. Subtracting six from end()
    // assumes the open made at least six calls.
    const std::vector<std::string> tail(host.calls.end() - 6, host.calls.end());
    EXPECT_EQ(tail,
              (std::vector<std::string>{"SetTitle Part", "SetStatusText Simulation Part successfully loaded.",
                                        "ResetTimeline", "ResetViews", "UpdateUI 0", "UpdateAllViews"}));
    EXPECT_EQ(doc.GetCurrentIndex().process.GetID(), 0);
    // After a program is opened the current time is -1 and no time change has reached the library.
    EXPECT_EQ(doc.GetCurrentIndex().time, -1.0f);
    EXPECT_TRUE(doc.m_eventHandler->GetFlag5());
    EXPECT_TRUE(doc.m_eventHandler->GetFlag6());
    EXPECT_TRUE(library.timeChanges.empty());
}

TEST_F(DocumentFilesTest, AProgramIsAddedOrOpenedAloneAsTheUserAnswers) {
    const struct {
        Answer answer;
        std::vector<int> processes;
        std::size_t resets;
        const wchar_t* title;
    } cases[] = {{Answer::Yes, {0, 1}, 0, L"tool_move_cut"}, {Answer::No, {0}, 1, L"second_tool"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(platform::AnswerName(c.answer));
        doc.OnNewDocument();
        ASSERT_TRUE(doc.OnOpenDocument(Fixture("tool_move_cut.nc")));
        library.calls.clear();
        Answers({c.answer});

        ASSERT_TRUE(doc.OnOpenDocument(Fixture("second_tool.nc")));

        EXPECT_EQ(Shown(),
                  std::vector<std::string>{"Add toolpath \n\nsecond_tool.nc\n\nto current simulation ?"});
        EXPECT_EQ(messages->Messages()[0].icon, platform::MessageIcon::Question);
        EXPECT_EQ(library.processes, c.processes);
        // The count of Reset calls tells adding apart from replacing; one settings bag per library
        // process must follow either way.
        EXPECT_EQ(library.CallCount("Reset"), c.resets);
        EXPECT_EQ(doc.m_processSettings.GetIDs().size(), c.processes.size());
        EXPECT_EQ(doc.GetTitle(), c.title);
    }
}

// Before any save the title names the simulation as Save proposes to save it: a program added to a
// simulation keeps the simulation's name; one added to a simulation without a name (a machine's
// processes) gives it its own.
TEST_F(DocumentFilesTest, TheTitleNamesTheFileSaveProposes) {
    // In the row for a missing file, the second scripted answer is there for the failure message
    // that follows the Yes.
    const struct {
        const char* name;
        bool machine; // a machine definition's processes are open, not a program
        misc::twstring opened;
        std::vector<Answer> answers;
        const wchar_t* title;
    } cases[] = {
        {"a program added", false, Fixture("second_tool.nc"), {Answer::Yes}, L"tool_move_cut"},
        {"a program in its place", false, Fixture("second_tool.nc"), {Answer::No}, L"second_tool"},
        {"a program that is not there",
         false,
         L"/somewhere/gone.nc",
         {Answer::Yes, Answer::Cancel},
         L"tool_move_cut"},
        {"a saved simulation in its place", false, L"/somewhere/Saved.vnap", {Answer::Yes}, L"Saved"},
        {"a program added to a machine", true, Fixture("second_tool.nc"), {Answer::Yes}, L"second_tool"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        doc.OnNewDocument();
        // A machine definition with one process leaves the simulation without a name, so its title
        // is "Untitled" and the program added next names it.
        if (c.machine) {
            library.machineProcesses = {0};
            Choose({"/machines/mill.xml"});
            doc.OnReadMachineDefinition();
            EXPECT_EQ(doc.GetTitle(), L"Untitled");
        } else {
            ASSERT_TRUE(doc.OnOpenDocument(Fixture("tool_move_cut.nc")));
            EXPECT_EQ(doc.GetTitle(), L"tool_move_cut");
        }
        Answers(c.answers);

        // The result is not checked, because the "not there" row fails; only the title and the
        // name Save would use are checked.
        doc.OnOpenDocument(c.opened);

        EXPECT_EQ(doc.GetTitle(), c.title);
        EXPECT_EQ(host.Lines("SetTitle").back(), "SetTitle " + misc::ToUtf8(c.title));
        // The title and the name Save would use must agree in every row.
        EXPECT_EQ(NameSaveUses(doc), c.title);
        EXPECT_TRUE(doc.GetPathName().empty());
    }
}

// No to the replacement, and Escape or the box's close button on either question (neither Yes nor
// No), drop the open as if it had not been asked for: nothing changes, where No to adding would
// have replaced the simulation by the program alone.
TEST_F(DocumentFilesTest, DecliningOrLeavingTheOpenQuestionChangesNothing) {
    const struct {
        Answer answer;
        const char* path;
        const char* question;
    } cases[] = {
        {Answer::No, "/somewhere/else/Saved.vnap", "Replace current simulation with \n\nSaved.vnap ?"},
        {Answer::Dismissed, "/somewhere/else/Saved.vnap", "Replace current simulation with \n\nSaved.vnap ?"},
        {Answer::Dismissed, "/somewhere/else/third.nc",
         "Add toolpath \n\nthird.nc\n\nto current simulation ?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(platform::AnswerName(c.answer)) + " " + c.path);
        doc.OnNewDocument();
        ImportTwo();
        // A selection of process 0 at time 3 is set so that the checks can show that a declined
        // open leaves even the selection untouched.
        SimulationIndex selection;
        selection.process = vnProcessID(0);
        selection.time = 3.0f;
        doc.SetCurrentIndex(selection);
        Answers({c.answer});

        EXPECT_FALSE(doc.OnOpenDocument(misc::FromUtf8(c.path)));

        EXPECT_EQ(Shown(), std::vector<std::string>{c.question});
        EXPECT_EQ(messages->Messages()[0].answer, c.answer);
        EXPECT_EQ(library.processes, (std::vector<int>{0, 1}));
        EXPECT_EQ(doc.m_processSettings.GetIDs().size(), 2u);
        EXPECT_TRUE(doc.IsProcessValid(vnProcessID(1)));
        EXPECT_EQ(doc.GetTitle(), L"tool_move_cut");
        EXPECT_EQ(doc.GetCurrentIndex().process.GetID(), 0);
        EXPECT_EQ(doc.GetCurrentIndex().time, 3.0f);
        // The one library call is GetProcessIDs, made before the question; after a No or a
        // dismissal, nothing reaches the host or the library.
        EXPECT_TRUE(host.calls.empty());
        EXPECT_EQ(library.calls, std::vector<std::string>{"GetProcessIDs"});
    }
}

// A file that fails to load, read or build changes nothing, where it was to replace the simulation:
// the library takes a saved simulation whole or not at all, and an NC program is read whole, its
// records checked, and the library has taken all of it, before the simulation it replaces is
// reset.
TEST_F(DocumentFilesTest, AFileThatFailsToReplaceTheSimulationLeavesTheCurrentOne) {
    // Each fixture fails at a different stage: the syntax error in reading, zero_axis when a
    // record becomes a move, and the other two are used below to reach particular library calls.
    const misc::twstring syntaxError = Fixture("syntax_error.nc");
    const misc::twstring zeroAxis = Fixture("zero_axis.nc");
    const misc::twstring milling = Fixture("two_targets.nc");
    const misc::twstring turning = Fixture("turning_y.nc");
    // One way to fail a replacing open: the answer given, the library calls that fail, the
    // question expected, and a phrase the failure report must contain.
    struct Case {
        std::string name;
        misc::twstring path;
        Answer answer;
        std::set<std::string> failing;
        std::string question;
        // What the report of the failure says, among other things.
        std::string report;
    };
    const Case cases[] = {
        {"saved simulation",
         L"/somewhere/else/Broken.vnap",
         Answer::Yes,
         {"LoadSimulation"},
         "Replace current simulation with \n\nBroken.vnap ?",
         "LoadSimulation failed"},
        {"program that is not there",
         L"/somewhere/else/gone.nc",
         Answer::No,
         {},
         "Add toolpath \n\ngone.nc\n\nto current simulation ?",
         "NC file '/somewhere/else/gone.nc' does not exist"},
        {"program with a record that cannot become a move",
         zeroAxis,
         Answer::No,
         {},
         "Add toolpath \n\nzero_axis.nc\n\nto current simulation ?",
         "Can't normalize null vector."},
        {"program with a syntax error",
         syntaxError,
         Answer::No,
         {},
         "Add toolpath \n\nsyntax_error.nc\n\nto current simulation ?",
         "Unexpected symbol at: 1:10"},
    };
    // The fixed cases are copied into a vector so that the generated per-call cases can be
    // appended after them.
    std::vector<Case> all(std::begin(cases), std::end(cases));
    // Every call that hands the library a part of the program, or its settings, may be refused.
    for (const char* call :
         {"AddProcess", "SetProcessName", "SetSourceFileName", "AddWorkpiece", "SetTargetShape", "AddChannel",
          "SetChannelName", "AddTool", "AddOperation", "SetOperationStartTime", "GetOperationDuration",
          "SetDrawModeColors", "InitializeWorkpiece"})
        all.push_back({call,
                       milling,
                       Answer::No,
                       {call},
                       "Add toolpath \n\ntwo_targets.nc\n\nto current simulation ?",
                       std::string(call) + " failed"});
    // These calls are reached with turning_y.nc, so those cases open that program instead.
    for (const char* call : {"AddMove", "SetToolProcesses", "GetWorkpieceOrigin", "SetToolOrigin"})
        all.push_back({call,
                       turning,
                       Answer::No,
                       {call},
                       "Add toolpath \n\nturning_y.nc\n\nto current simulation ?",
                       std::string(call) + " failed"});
    for (const Case& c : all) {
        SCOPED_TRACE(c.name);
        doc.OnNewDocument();
        // Failures are cleared before the setup, so the imports and the save succeed; the case's
        // failure is armed only after the state to keep has been built.
        library.failing.clear();
        ImportTwo();
        // Saving gives the simulation a path and a title, "Both", which the failed open must keep.
        ASSERT_TRUE(doc.OnSaveDocument(L"/saved/Both.vnap"));
        host.calls.clear();
        SimulationIndex selection;
        selection.process = vnProcessID(0);
        selection.time = 3.0f;
        doc.SetCurrentIndex(selection);
        // One picked point and one picked line, which a reset would clear.
        doc.m_pickedPoints.emplace_back();
        doc.m_pickedLines.emplace_back();
        const twVariant simulationName = doc.m_settings.Get(L"SimulationName");
        library.failing = c.failing;
        Answers({c.answer});

        EXPECT_FALSE(doc.OnOpenDocument(c.path));

        // Exactly two messages: the question first, then the failure report.
        ASSERT_EQ(Shown().size(), 2u);
        EXPECT_EQ(Shown()[0], c.question);
        EXPECT_TRUE(IsFileFailure(messages->Messages()[1], c.path, c.report));
        // No Reset and no ResetKinematics: the current simulation was never emptied.
        EXPECT_EQ(library.CallCount("Reset"), 0u);
        EXPECT_EQ(library.CallCount("ResetKinematics"), 0u);
        EXPECT_EQ(library.processes, (std::vector<int>{0, 1}));
        EXPECT_EQ(doc.m_processSettings.GetIDs(), (std::vector<vnProcessID>{vnProcessID(0), vnProcessID(1)}));
        EXPECT_TRUE(doc.IsProcessValid(vnProcessID(0)));
        EXPECT_TRUE(doc.IsProcessValid(vnProcessID(1)));
        EXPECT_EQ(doc.GetCurrentIndex().process.GetID(), 0);
        EXPECT_EQ(doc.GetCurrentIndex().time, 3.0f);
        EXPECT_EQ(doc.m_pickedPoints.size(), 1u);
        EXPECT_EQ(doc.m_pickedLines.size(), 1u);
        EXPECT_TRUE(doc.m_settings.Get(L"SimulationName") == simulationName);
        EXPECT_EQ(doc.GetTitle(), L"Both");
        EXPECT_EQ(doc.GetPathName(), L"/saved/Both.vnap");
        // The user interface is neither reset nor refreshed: the message goes to the status bar
        // alone, on its one line.
        ASSERT_EQ(host.calls.size(), 1u);
        // rfind with position 0 checks that the text starts with the prefix: the only host call is
        // the status text, which carries the report on a single line.
        EXPECT_EQ(host.calls[0].rfind("SetStatusText ", 0), 0u) << host.calls[0];
        EXPECT_NE(host.calls[0].find(c.report), std::string::npos) << host.calls[0];
        EXPECT_EQ(host.calls[0].find('\n'), std::string::npos) << host.calls[0];
    }
}

// The file Save writes to belongs to the simulation saved there: an open that replaces the
// simulation, or starts one, leaves the new one without it (Save asks, proposing the opened file's
// name as a simulation in its folder), while a program added to the simulation, or an open that
// is declined or fails, keeps it. The title names the file Save writes or proposes.
TEST_F(DocumentFilesTest, TheFileSavedToStaysWithTheSimulationSavedThere) {
    // The name proposed for a program opened alone is the program's folder plus its stem with
    // .vnap. Example: a fixture "second_tool.nc" gives "second_tool.vnap" in the same folder.
    const misc::twstring program = Fixture("second_tool.nc");
    const misc::twstring programAsSimulation =
        misc::twFileName(program, false).GetDirectory() + L"second_tool.vnap";
    const struct {
        const char* name;
        misc::twstring opened;
        std::vector<Answer> answers;
        misc::twstring path;
        misc::twstring proposed;
        // Nothing is open when the simulation is saved.
        bool empty = false;
        // The library calls that fail.
        std::set<std::string> failing = {};
    } cases[] = {
        {"a program added", program, {Answer::Yes}, L"/saved/A.vnap", L"/saved/A.vnap"},
        {"a program alone", program, {Answer::No}, L"", programAsSimulation},
        {"a program that is not there",
         L"/somewhere/else/gone.nc",
         {Answer::No, Answer::Cancel},
         L"/saved/A.vnap",
         L"/saved/A.vnap"},
        {"a saved simulation",
         L"/somewhere/else/Saved.IPWM",
         {Answer::Yes},
         L"",
         L"/somewhere/else/Saved.IPWM"},
        // A failure after the library loaded the file leaves a new, empty simulation without a name.
        {"a saved simulation whose settings cannot be read",
         L"/somewhere/else/Saved.vnap",
         {Answer::Yes, Answer::Cancel},
         L"",
         L"",
         false,
         {"GetDrawSettings"}},
        {"a saved simulation declined",
         L"/somewhere/else/Saved.vnap",
         {Answer::No},
         L"/saved/A.vnap",
         L"/saved/A.vnap"},
        {"a program into the empty simulation saved", program, {}, L"", programAsSimulation, true},
        {"a saved simulation into the empty simulation saved",
         L"/somewhere/else/Saved.vnap",
         {},
         L"",
         L"/somewhere/else/Saved.vnap",
         true},
    };
    // Each pass first saves to /saved/A.vnap, so the path is known before the open that the row
    // describes.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        doc.OnNewDocument();
        EXPECT_TRUE(doc.GetPathName().empty());
        EXPECT_TRUE(doc.GetProposedPathName().empty());
        // Rows marked empty save the simulation without opening anything first, so the later open
        // asks no question.
        if (!c.empty) {
            ASSERT_TRUE(doc.OnOpenDocument(Fixture("tool_move_cut.nc")));
        }
        EXPECT_TRUE(doc.GetPathName().empty());
        ASSERT_TRUE(doc.OnSaveDocument(L"/saved/A.vnap"));
        EXPECT_EQ(doc.GetPathName(), L"/saved/A.vnap");
        EXPECT_EQ(doc.GetTitle(), L"A");
        Answers(c.answers);
        // What a later LoadSimulation will report as the loaded processes.
        library.savedProcesses = {3};
        library.failing = c.failing;

        // The result is not checked, because some rows fail. Failures are cleared straight after,
        // so the next pass's setup runs clean.
        doc.OnOpenDocument(c.opened);
        library.failing.clear();

        EXPECT_EQ(doc.GetPathName(), c.path);
        EXPECT_EQ(doc.GetProposedPathName(), c.proposed);
        // The title must name whatever Save would write to or propose, and the last title the host
        // received must match it.
        EXPECT_EQ(doc.GetTitle(), NameSaveUses(doc));
        EXPECT_EQ(host.Lines("SetTitle").back(), "SetTitle " + misc::ToUtf8(doc.GetTitle()));
        // Each scripted answer is used by exactly one message: a question, or the failure report
        // in the rows that fail.
        EXPECT_EQ(Shown().size(), c.answers.size());
    }

    // A new document drops both the path and the proposal, and the title goes back to "Untitled".
    doc.OnNewDocument();
    EXPECT_TRUE(doc.GetPathName().empty());
    EXPECT_TRUE(doc.GetProposedPathName().empty());
    EXPECT_EQ(doc.GetTitle(), L"Untitled");
}

// Return on the open's question takes its default answer: replacing the simulation, which would
// lose it and what was set in it, is not; adding a program to it, which loses nothing, is.
TEST_F(DocumentFilesTest, TheOpenQuestionsDefaultToWhatLosesNothing) {
    const struct {
        misc::twstring path;
        Answer answer;
        std::vector<int> processes;
    } cases[] = {
        {L"/somewhere/else/Saved.vnap", Answer::No, {0, 1}},
        {Fixture("tool_move_cut.nc"), Answer::Yes, {0, 1, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(misc::ToUtf8(c.path));
        doc.OnNewDocument();
        ImportTwo();
        // Had the replacement gone ahead, the library would hold process 5 instead.
        library.savedProcesses = {5};
        // No answer in the script: the question gets its default.
        Answers({});

        doc.OnOpenDocument(c.path);

        ASSERT_EQ(messages->Messages().size(), 1u);
        // Comparing the names of the answers makes a failure print which answers differed.
        EXPECT_STREQ(platform::AnswerName(messages->Messages()[0].answer), platform::AnswerName(c.answer));
        EXPECT_EQ(library.processes, c.processes);
    }
}

TEST_F(DocumentFilesTest, ASavedSimulationReplacesTheCurrentOne) {
    ImportTwo();
    // The loaded file holds processes 4 and 6, IDs other than those of the imports, so any stale
    // bag would show up.
    library.savedProcesses = {4, 6};
    Answers({Answer::Yes});
    const misc::twstring path = L"/somewhere/else/Saved.vnap";

    ASSERT_TRUE(doc.OnOpenDocument(path));

    EXPECT_EQ(library.loaded, std::vector<misc::twstring>{path});
    // The library's load replaces what it held; a reset before it would lose the simulation when
    // the file fails.
    EXPECT_EQ(library.CallCount("Reset"), 0u);
    // The settings bags follow the loaded IDs, and the first loaded process becomes the current
    // one.
    EXPECT_EQ(doc.m_processSettings.GetIDs(), (std::vector<vnProcessID>{vnProcessID(4), vnProcessID(6)}));
    EXPECT_TRUE(doc.IsProcessValid(vnProcessID(4)));
    EXPECT_TRUE(doc.IsProcessValid(vnProcessID(6)));
    EXPECT_EQ(doc.GetCurrentIndex().process.GetID(), 4);
    // The library's time is set once, to 0, after the load.
    EXPECT_EQ(library.timeChanges, std::vector<float>{0.0f});
    // SimulationName holds the full path of the loaded file, while the title holds only its stem.
    EXPECT_EQ(doc.m_settings.Get(L"SimulationName").ToText(), path);
    EXPECT_EQ(doc.GetTitle(), L"Saved");
    EXPECT_EQ(host.Lines("SetStatusText").back(), "SetStatusText Simulation Saved successfully loaded.");
}

TEST_F(DocumentFilesTest, AFailedLoadIsReportedAndOpensNothing) {
    // With LoadSimulation failing on an empty document, nothing is titled and no settings bag is
    // made.
    library.failing = {"LoadSimulation"};

    EXPECT_FALSE(doc.OnOpenDocument(L"/somewhere/Broken.vnap"));

    EXPECT_EQ(Shown(),
              std::vector<std::string>{"Cannot open '/somewhere/Broken.vnap': LoadSimulation failed"});
    EXPECT_TRUE(host.Lines("SetTitle").empty());
    EXPECT_TRUE(doc.m_processSettings.GetIDs().empty());
}

// What the library refuses once it holds the file (the stock it builds for time 0, the settings read
// back or sent) makes the open a failure, reported once with the library's message: nothing says the
// simulation was loaded, and neither the simulation replaced nor the file's is left, but an empty one.
TEST_F(DocumentFilesTest, AnOpenIsAFailureWhenTheLibraryRefusesWhatFollowsTheLoad) {
    // Each of these calls follows the library's successful load; a failure in any one of them must
    // turn the whole open into a failure.
    for (const char* call :
         {"SetSimulationTime", "GetWorkpieceSettings", "GetDrawSettings", "SetDrawModeColors"}) {
        SCOPED_TRACE(call);
        doc.OnNewDocument();
        library.failing.clear();
        ImportTwo();
        library.savedProcesses = {4, 6};
        library.failing = {call};
        Answers({Answer::Yes});

        EXPECT_FALSE(doc.OnOpenDocument(L"/somewhere/else/Saved.vnap"));

        // The question, then a single failure report with the library's words.
        EXPECT_EQ(Shown(), (std::vector<std::string>{"Replace current simulation with \n\nSaved.vnap ?",
                                                     "Cannot open '/somewhere/else/Saved.vnap': " +
                                                         std::string(call) + " failed"}));
        for (const std::string& line : host.Lines("SetStatusText"))
            EXPECT_EQ(line.find("successfully loaded"), std::string::npos) << line;
        // Neither the old simulation nor the file's remains: no processes, no bags, no current
        // process, the title "Untitled" and no proposed path.
        EXPECT_TRUE(library.processes.empty());
        EXPECT_TRUE(doc.m_processSettings.GetIDs().empty());
        EXPECT_EQ(doc.GetCurrentIndex().process.GetID(), -1);
        EXPECT_EQ(doc.GetTitle(), L"Untitled");
        EXPECT_TRUE(doc.GetProposedPathName().empty());
    }
}

// What the document holds of the simulation and shows of it: the failed command must leave all of it.
struct DocumentState {
    std::vector<int> processes;
    std::vector<vnProcessID> bags;
    // Validity of each process that has a settings bag, in the order of bags.
    std::vector<bool> valid;
    int current = -1;
    float time = 0;
    // Points and lines added together; a failed command must not clear either list.
    std::size_t picks = 0;
    misc::twstring title;
    misc::twstring path;
    misc::twstring proposed;
    misc::twstring simulationName;

    // The defaulted comparison, a C++20 feature, compares every member in declaration order.
    bool operator==(const DocumentState&) const = default;
};

// Reads the state from the document and from the library's own list of processes, at the moment of
// the call.
DocumentState StateOf(const CVornalApplicationDoc& doc, const ImportFakeVornal& library) {
    DocumentState state;
    state.processes = library.processes;
    state.bags = doc.m_processSettings.GetIDs();
    for (const vnProcessID& process : state.bags)
        state.valid.push_back(doc.IsProcessValid(process));
    state.current = doc.GetCurrentIndex().process.GetID();
    state.time = doc.GetCurrentIndex().time;
    state.picks = doc.m_pickedPoints.size() + doc.m_pickedLines.size();
    state.title = doc.GetTitle();
    state.path = doc.GetPathName();
    state.proposed = doc.GetProposedPathName();
    state.simulationName = doc.m_settings.Get(L"SimulationName").ToText();
    return state;
}

// Every command on a file the user named answers a failure with one message that names the file and
// the reason, with an OK button only, in the command's own words where it has them: nothing offers to
// quit, nothing ends the program, and the simulation, its title and its name stay as they were. A
// failure the command meets inside a guarded call of its own (a positioning, a time change, the
// event handler in the run) ends it there too.
TEST_F(DocumentFilesTest, AFailedFileCommandIsAMessageNamingTheFileAndKeepsTheSimulation) {
    const misc::twstring program = Fixture("second_tool.nc");
    // A file command under test: its name for the trace, the path its failure message must name,
    // and the action that runs it, including any answers or file choices it needs.
    struct Command {
        const char* name;
        misc::twstring path;
        std::function<void()> run;
    };
    const Command save{"Save", L"/saved/New.vnap",
                       [&] { EXPECT_FALSE(doc.OnSaveDocument(L"/saved/New.vnap")); }};
    const Command open{"Open a saved simulation", L"/elsewhere/Saved.vnap", [&] {
                           Answers({Answer::Yes});
                           EXPECT_FALSE(doc.OnOpenDocument(L"/elsewhere/Saved.vnap"));
                       }};
    const Command add{"Load/Add a program", program, [&] {
                          Answers({Answer::Yes});
                          EXPECT_FALSE(doc.OnOpenDocument(program));
                      }};
    const Command replace{"Load/Add a program in place of the simulation", program, [&] {
                              Answers({Answer::No});
                              EXPECT_FALSE(doc.OnOpenDocument(program));
                          }};
    const Command exportStock{"Export the stock", L"/stock/part.stl", [&] {
                                  Choose({"/stock/part.stl"});
                                  doc.OnExportStock();
                              }};
    const Command machine{"Read a machine definition", L"/machines/mill.xml", [&] {
                              Choose({"/machines/mill.xml"});
                              doc.OnReadMachineDefinition();
                          }};
    const Command record{"Start a recording", L"/calls/run.ipb", [&] {
                             Choose({"/calls/run.ipb"});
                             doc.OnRecord();
                         }};
    const std::string stock = "export the stock to '/stock/part.stl'";

    // Installed as library.beforeEvent, this reports an exception through the document while the
    // machine definition runs. The expected text shows the command's own message taking it over.
    const auto reportInEvent = [&](const Vornal::vnSimulationEvent&) {
        doc.ReportLibraryException(misc::twException(0, L"an event failed"));
    };
    // An exception of another kind while the machine definition runs is reported as "an unknown
    // failure occurred."
    const auto throwInRun = [](const Vornal::vnSimulationEvent&) { throw std::runtime_error("not ours"); };
    const struct {
        const Command& command;
        std::set<std::string> failing;
        std::function<void(const Vornal::vnSimulationEvent&)> inEvent;
        std::string message;
    } cases[] = {
        {save,
         {"SaveSimulation"},
         {},
         "Cannot save the simulation to '/saved/New.vnap': SaveSimulation failed"},
        {open, {"LoadSimulation"}, {}, "Cannot open '/elsewhere/Saved.vnap': LoadSimulation failed"},
        {add, {"AddTool"}, {}, "Cannot open '" + misc::ToUtf8(program) + "': AddTool failed"},
        {add,
         {"SetProcessToMove"},
         {},
         "Cannot open '" + misc::ToUtf8(program) + "': SetProcessToMove failed"},
        {add, {"GetMoveTime"}, {}, "Cannot open '" + misc::ToUtf8(program) + "': GetMoveTime failed"},
        {replace, {"AddOperation"}, {}, "Cannot open '" + misc::ToUtf8(program) + "': AddOperation failed"},
        {exportStock, {"ExportWorkpieceMesh"}, {}, "Cannot " + stock + ": ExportWorkpieceMesh failed"},
        {machine,
         {"LoadMachineDefinition"},
         {},
         "Read machine definition failed:\n [Cannot load the machine definition '/machines/mill.xml': "
         "LoadMachineDefinition failed]\n"},
        {machine,
         {"SetSimulationTime"},
         {},
         "Read machine definition failed:\n [Cannot load the machine definition '/machines/mill.xml': "
         "SetSimulationTime failed]\n"},
        {machine,
         {},
         reportInEvent,
         "Read machine definition failed:\n [Cannot load the machine definition '/machines/mill.xml': an "
         "event failed]\n"},
        {machine,
         {},
         throwInRun,
         "Read machine definition failed:\n [Cannot load the machine definition '/machines/mill.xml': an "
         "unknown failure occurred.]\n"},
        {record,
         {"StartRecording"},
         {},
         "StartRecord failed:\n [Cannot record the API calls to '/calls/run.ipb': StartRecording failed]\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.command.name) + ", " + c.message);
        doc.OnNewDocument();
        library.failing.clear();
        // Failures and the event hook are cleared before ImportTwo and the save, so the state kept
        // is built cleanly; the case's failure is armed only just before the run.
        library.beforeEvent = nullptr;
        ImportTwo();
        ASSERT_TRUE(doc.OnSaveDocument(L"/saved/Both.vnap"));
        SimulationIndex selection;
        selection.process = vnProcessID(0);
        selection.time = 3.0f;
        doc.SetCurrentIndex(selection);
        doc.m_pickedPoints.emplace_back();
        doc.m_pickedLines.emplace_back();
        const DocumentState before = StateOf(doc, library);
        const std::size_t saved = library.saved.size();
        // With nothing scripted, the failure message takes its default; it has an OK button only.
        Answers({});
        host.calls.clear();
        library.failing = c.failing;
        library.beforeEvent = c.inEvent;

        c.command.run();

        // Failures are disarmed before the checks, so StateOf and the rest read the library
        // without tripping them.
        library.failing.clear();
        library.beforeEvent = nullptr;
        const std::vector<platform::ScriptedUserMessages::Message> shown = messages->Messages();
        ASSERT_FALSE(shown.empty());
        // The open's question, if it asked one, then the message alone.
        ASSERT_EQ(shown.size(), shown.front().choices.empty() ? 1u : 2u) << Shown().back();
        EXPECT_EQ(shown.back().text, c.message);
        EXPECT_TRUE(IsFileFailure(shown.back(), c.command.path, ""));
        // The status bar keeps it, on its one line.
        const std::string status = host.Lines("SetStatusText").back();
        // The status bar starts with the message's first line, up to any newline, and holds no
        // newline itself.
        EXPECT_EQ(status.rfind("SetStatusText " + c.message.substr(0, c.message.find('\n')), 0), 0u)
            << status;
        EXPECT_EQ(status.find('\n'), std::string::npos) << status;
        // No quit: the main window was not closed, no exit code was set, and the document is not
        // left busy.
        EXPECT_EQ(host.Count("CloseMainWindow"), 0u);
        EXPECT_FALSE(host.exitCode);
        EXPECT_FALSE(doc.m_simulationBusy);
        // The simulation, the title, the paths, the picks and the selection all match the
        // snapshot, nothing new was saved, and no recording is running.
        EXPECT_TRUE(StateOf(doc, library) == before);
        EXPECT_EQ(library.saved.size(), saved);
        EXPECT_FALSE(library.recording);
    }
}

// A failure in a message loop that a file command runs (the import's, every 10000 instructions) is
// not the command's: it is reported where it happened, as any other, and the command goes on.
TEST_F(DocumentFilesTest, AFailureInAMessageLoopOfAFileCommandIsNotTheCommands) {
    // The program has one TOOL line and 9999 CUT lines, long enough for the import to run its
    // message loop.
    std::string text = "TOOL 10 0 30 ;\n";
    for (int i = 1; i < 10000; ++i)
        text += "CUT X " + std::to_string(i % 100) + " ;\n";
    const misc::twstring program = Write("long.nc", text);
    // The handler clears itself first, so the report happens on one pump only and cannot repeat
    // inside its own message.
    host.onPump = [&] {
        host.onPump = nullptr;
        doc.ReportLibraryException(misc::twException(0, L"elsewhere"));
    };
    // Cancel answers the "Quit application?" question, so the program keeps running and the import
    // goes on.
    Answers({Answer::Cancel});

    // The open still succeeds: the failure reported during the pump did not become the open's
    // failure.
    EXPECT_TRUE(doc.OnOpenDocument(program));

    EXPECT_EQ(Shown(), std::vector<std::string>{"Exception in Vornal:\n\nelsewhere\n\nQuit application?"});
    EXPECT_EQ(library.processes, std::vector<int>{0});
    EXPECT_TRUE(doc.IsProcessValid(vnProcessID(0)));
    EXPECT_EQ(doc.GetTitle(), L"long");
}

TEST_F(DocumentFilesTest, TheResetEmptiesTheSimulationAndKeepsTheSettings) {
    ImportTwo();
    doc.m_pickedPoints.emplace_back();
    doc.m_pickedLines.emplace_back();
    doc.m_settings.Set(L"Max Radius", 12.0f);
    // Flag0 and Flag2 and the dirty toolpath are set away from their reset values, so the checks
    // show that the reset restores them.
    doc.m_eventHandler->SetFlag0(false);
    doc.m_eventHandler->SetFlag2(false);
    doc.m_toolpathDirty = false;

    doc.ResetSimulation();

    // Exactly Reset and then ResetKinematics reach the library, and the host sees only ResetUI.
    EXPECT_EQ(library.calls, (std::vector<std::string>{"Reset", "ResetKinematics"}));
    EXPECT_TRUE(library.processes.empty());
    EXPECT_TRUE(doc.m_processSettings.GetIDs().empty());
    EXPECT_EQ(doc.GetCurrentIndex().process.GetID(), -1);
    EXPECT_TRUE(doc.m_pickedPoints.empty());
    EXPECT_TRUE(doc.m_pickedLines.empty());
    EXPECT_TRUE(doc.m_toolpathDirty);
    EXPECT_TRUE(doc.m_eventHandler->GetFlag0());
    EXPECT_TRUE(doc.m_eventHandler->GetFlag2());
    // Document settings such as Max Radius survive the reset.
    EXPECT_EQ(doc.m_settings.Get(L"Max Radius").ToFloat(), 12.0f);
    EXPECT_EQ(host.calls, std::vector<std::string>{"ResetUI"});
}

TEST_F(DocumentFilesTest, TheResetMakesTheInitialMeasurement) {
    ASSERT_TRUE(doc.m_measurementDefinition.IsNull());

    doc.ResetSimulation();

    const Vornal::vnRemainingStockAreaDef& definition = *doc.m_measurementDefinition;
    const Vornal::vnRemainingStockAreaDef& result = *doc.m_measurementResult;
    // The definition and the result share a single plane object, at the origin with its normal
    // along Z.
    EXPECT_EQ(definition.GetPlane().Get(), result.GetPlane().Get());
    EXPECT_EQ(definition.GetPlane()->GetPoint(), cadcam::twTPoint3d<float>(0, 0, 0));
    EXPECT_EQ(definition.GetPlane()->GetNormal(), cadcam::twTPoint3d<float>(0, 0, 1));
    ASSERT_EQ(definition.GetContours()->size(), 1u);
    using P = cadcam::twTPoint3d<double>;
    // The initial contour is the square from -10 to 10 in X and Y at Z 0, starting at (10, -10)
    // and running clockwise in plan.
    EXPECT_EQ(Corners(*definition.GetContours()), (std::vector<P>{{10, -10, 0},
                                                                  {-10, -10, 0},
                                                                  {-10, -10, 0},
                                                                  {-10, 10, 0},
                                                                  {-10, 10, 0},
                                                                  {10, 10, 0},
                                                                  {10, 10, 0},
                                                                  {10, -10, 0}}));
    // The result starts with no contours.
    EXPECT_TRUE(result.GetContours()->empty());

    // Every reset starts again from new objects.
    const auto before = doc.m_measurementDefinition;
    // The copy taken before the second reset still reaches the old definition. The new definition
    // is a different object, and the old square is left with its eight points.
    doc.ResetSimulation();
    EXPECT_NE(doc.m_measurementDefinition.Get(), before.Get());
    EXPECT_EQ(Corners(*before->GetContours()).size(), 8u);
}

// New clears the saved path and the title as well as the simulation; Close resets the library with
// the same two calls.
TEST_F(DocumentFilesTest, NewAndCloseResetTheSimulation) {
    ImportTwo();
    ASSERT_TRUE(doc.OnSaveDocument(L"/saved/Part.vnap"));
    ASSERT_EQ(doc.GetPathName(), L"/saved/Part.vnap");

    EXPECT_TRUE(doc.OnNewDocument());
    EXPECT_TRUE(library.processes.empty());
    EXPECT_TRUE(doc.GetPathName().empty());
    EXPECT_EQ(doc.GetTitle(), L"Untitled");

    ImportTwo();
    doc.OnCloseDocument();
    EXPECT_TRUE(library.processes.empty());
    // ImportTwo cleared the library's calls, so these are all that Close made.
    EXPECT_EQ(library.calls, (std::vector<std::string>{"Reset", "ResetKinematics"}));
}

TEST_F(DocumentFilesTest, RemovingTheOnlyProcessResetsTheDocument) {
    const struct {
        const char* name;
        std::vector<int> processes;
        int removed;
        std::vector<int> left;
        std::vector<std::string> calls;
    } cases[] = {
        {"no process", {}, 0, {}, {"GetProcessIDs"}},
        {"the only one, whatever is named", {0}, 5, {}, {"GetProcessIDs", "Reset", "ResetKinematics"}},
        {"one of two", {0, 1}, 1, {0}, {"GetProcessIDs", "ProcessExists", "RemoveProcess", "GetProcessIDs"}},
        {"one the library does not know",
         {0, 1},
         5,
         {0, 1},
         {"GetProcessIDs", "ProcessExists", "GetProcessIDs"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        doc.OnNewDocument();
        for (std::size_t i = 0; i < c.processes.size(); ++i) {
            // The first open goes into an empty document; each later one answers Yes to add
            // another process.
            if (i > 0)
                Answers({Answer::Yes});
            ASSERT_TRUE(doc.OnOpenDocument(Fixture("tool_move_cut.nc")));
        }
        library.calls.clear();

        doc.RemoveProcess(vnProcessID(c.removed));

        EXPECT_EQ(library.processes, c.left);
        EXPECT_EQ(library.calls, c.calls);
        EXPECT_EQ(doc.m_processSettings.GetIDs().size(), c.left.size());
        // The commands that follow work on the first process left.
        EXPECT_EQ(doc.GetCurrentIndex().process.GetID(), c.left.empty() ? -1 : c.left.front());
    }
}

// The message names the simulation saved, as the file it went to names it from now on: the file's
// name without its extension, or whole where that would leave nothing to name it by. Only '/'
// parts folders in a name the user gives.
TEST_F(DocumentFilesTest, SavingTellsTheUserTheNameSavedUnder) {
    ASSERT_TRUE(doc.OnOpenDocument(Fixture("tool_move_cut.nc")));

    const struct {
        misc::twstring path;
        misc::twstring name;
    } cases[] = {
        {L"/saved/cut.vnap", L"cut"}, {L"/saved/Other.IPWM", L"Other"},
        {L"/saved/.vnap", L".vnap"},  {L"/saved/dir\\name.vnap", L"dir\\name"},
        {L"/saved/a.b.vnap", L"a.b"}, {L"relative.vnap", L"relative"},
    };
    std::vector<misc::twstring> saved;
    for (const auto& c : cases) {
        SCOPED_TRACE(misc::ToUtf8(c.path));
        EXPECT_TRUE(doc.OnSaveDocument(c.path));
        const std::string name = misc::ToUtf8(c.name);
        EXPECT_EQ(host.Lines("SetStatusText").back(),
                  "SetStatusText Simulation " + name + " successfully saved.");
        EXPECT_EQ(Shown().back(), "Simulation " + name + " successfully saved.");
        EXPECT_EQ(doc.GetTitle(), c.name);
        EXPECT_EQ(host.Lines("SetTitle").back(), "SetTitle " + name);
        EXPECT_EQ(doc.GetPathName(), c.path);
        saved.push_back(c.path);
    }
    // Each save reached the library with its path, in order.
    EXPECT_EQ(library.saved, saved);

    // A failed save shows the message only; the status and title checks above do not apply to it.
    library.failing = {"SaveSimulation"};
    Answers({});
    EXPECT_FALSE(doc.OnSaveDocument(L"/saved/cut.vnap"));
    EXPECT_EQ(Shown(), std::vector<std::string>{
                           "Cannot save the simulation to '/saved/cut.vnap': SaveSimulation failed"});
}

// A file the open step would read as a program, or refuse, never holds a saved simulation: it
// could not be opened again.
TEST_F(DocumentFilesTest, ASimulationIsNotSavedUnderANameOfAnotherKind) {
    ASSERT_TRUE(doc.OnOpenDocument(Fixture("tool_move_cut.nc")));
    const struct {
        misc::twstring path;
        std::string file;
    } cases[] = {
        {L"/saved/milling_cube.nc", "milling_cube.nc"},
        {L"/saved/part", "part"},
        {L"/saved/part.vnap.txt", "part.vnap.txt"},
        {L"/saved/a.vnap.", "a.vnap."},
        {L"/saved/x.vnap\\y", "x.vnap\\y"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(misc::ToUtf8(c.path));
        Answers({});

        EXPECT_FALSE(doc.OnSaveDocument(c.path));

        EXPECT_EQ(Shown(), std::vector<std::string>{"Can't save the simulation as " + c.file +
                                                    ":\n\nonly files ending in .vnap or .ipwm are opened as "
                                                    "simulations."});
        // A refused name is not adopted as the document's path, and the library saves nothing.
        EXPECT_TRUE(doc.GetPathName().empty());
    }
    EXPECT_TRUE(library.saved.empty());
}

TEST_F(DocumentFilesTest, SerializeSavesOrLoadsAndKeepsEverythingWhenTheLoadFails) {
    ImportTwo();
    // What a successful load through Serialize will report as loaded.
    library.savedProcesses = {0};

    // Saving through Serialize writes the file and leaves the two processes where they are.
    doc.Serialize(L"/saved/a.vnap", true);
    EXPECT_EQ(library.saved, std::vector<misc::twstring>{L"/saved/a.vnap"});
    EXPECT_EQ(library.processes.size(), 2u);

    library.failing = {"LoadSimulation"};
    // Cancel answers the report of the failed load; the processes, the bags and the selection of
    // process 1 from ImportTwo all stay.
    Answers({Answer::Cancel});
    doc.Serialize(L"/saved/broken.vnap", false);
    EXPECT_EQ(library.processes.size(), 2u);
    EXPECT_EQ(doc.m_processSettings.GetIDs().size(), 2u);
    EXPECT_EQ(doc.GetCurrentIndex().process.GetID(), 1);

    library.failing.clear();
    library.calls.clear();
    // A successful load through Serialize makes the one library call. The library then holds
    // process 0, while the document's bags are empty and no process is current.
    doc.Serialize(L"/saved/a.vnap", false);
    EXPECT_EQ(library.calls, std::vector<std::string>{"LoadSimulation"});
    EXPECT_EQ(library.processes, std::vector<int>{0});
    EXPECT_TRUE(doc.m_processSettings.GetIDs().empty());
    EXPECT_EQ(doc.GetCurrentIndex().process.GetID(), -1);
}

TEST_F(DocumentFilesTest, PositioningAProcessMovesTheSliderToTheTimeReached) {
    ImportTwo();
    misc::twTraceCapture trace;

    // Process 1 is placed at operation 2, move 0, and the slider follows the time the library
    // reports.
    doc.SetProcessToMove(vnProcessID(1), Vornal::vnOperationID(2), Vornal::vnMoveID(0));

    // One positioning with exactly these arguments, and one query of the move's time.
    EXPECT_EQ(library.positionings, std::vector<std::string>{"1 2 0"});
    EXPECT_EQ(library.moveTimeQueries, std::vector<std::string>{"2 -1"});
    // A status line, then BeginRun and EndRun around the library's call. After them the progress
    // and the slider are set to 0, the reported time, and the measurement box and edge lines are
    // invalidated.
    EXPECT_EQ(host.calls,
              (std::vector<std::string>{"SetStatusText Set Process 1 to operation 2 on move 0.", "BeginRun",
                                        "EndRun", "SetProgressPosition 0", "SetSliderPosition 0",
                                        "InvalidateMeasureBox", "InvalidateEdgeLines"}));
    EXPECT_EQ(doc.GetCurrentIndex().process.GetID(), 1);
    // After the positioning no operation is current, and the busy flag is cleared again.
    EXPECT_EQ(doc.GetCurrentIndex().operation.GetID(), -1);
    EXPECT_FALSE(doc.m_simulationBusy);
    // Somewhere in the captured trace there must be the completion line with the IDs and the time
    // taken.
    bool done = false;
    for (const std::string& line : trace.Lines())
        done =
            done || line.find("Set Process To prID = 1 opID = 2 moveID = 0. Done in ") != std::string::npos;
    EXPECT_TRUE(done);
}

TEST_F(DocumentFilesTest, AFailedPositioningIsReportedAndLeavesTheDocumentBusy) {
    ImportTwo();
    library.failing = {"SetProcessToMove"};
    // Cancel answers "Quit application?"; the failure inside the library's call leaves the busy
    // flag set.
    Answers({Answer::Cancel});

    doc.SetProcessToMove(vnProcessID(1), Vornal::vnOperationID(-1), Vornal::vnMoveID(-1));

    EXPECT_EQ(Shown(), std::vector<std::string>{
                           "Exception in Vornal:\n\nSetProcessToMove failed\n\nQuit application?"});
    EXPECT_TRUE(doc.m_simulationBusy);
}

// The busy flag stands for the library's blocking call: a failure inside it leaves the document busy
// until the report's OK, one while the time reached is read back afterwards does not.
TEST_F(DocumentFilesTest, OnlyAFailureInsideTheLibrarysCallLeavesTheDocumentBusy) {
    ImportTwo();
    const struct {
        const char* failing;
        bool positionsProcess; // else a time change
        bool busy;
    } cases[] = {
        {"SetProcessToMove", true, true},
        {"GetMoveTime", true, false},
        {"SetSimulationTime", false, true},
        {"GetSimulationTime", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failing);
        // Each case starts from a document that is not busy, because an earlier case may have left
        // it busy.
        doc.m_simulationBusy = false;
        library.failing = {c.failing};
        Answers({Answer::Cancel});
        if (c.positionsProcess)
            doc.SetProcessToMove(vnProcessID(1), Vornal::vnOperationID(-1), Vornal::vnMoveID(-1));
        else
            doc.SetSimulationTime(1.0f);
        EXPECT_EQ(Shown(), std::vector<std::string>{"Exception in Vornal:\n\n" + std::string(c.failing) +
                                                    " failed\n\nQuit application?"});
        EXPECT_EQ(doc.m_simulationBusy, c.busy);
    }
}

TEST_F(DocumentFilesTest, AMachineDefinitionAddsValidProcesses) {
    ASSERT_TRUE(doc.OnOpenDocument(Fixture("tool_move_cut.nc")));
    // Loading the machine definition adds process 5 beside the program's process 0; both must be
    // valid.
    library.machineProcesses = {5};
    Choose({"/machines/mill.xml"});

    doc.OnReadMachineDefinition();

    // One Open dialog, for existing .xml files, with its filter, extension and initial name as
    // checked below.
    ASSERT_EQ(chooser->Requests().size(), 1u);
    const platform::FileRequest request = chooser->Requests()[0];
    EXPECT_EQ(request.kind, platform::FileDialogKind::Open);
    EXPECT_EQ(request.filter, "Extensible Markup Language (*.xml)|*.xml|All Files (*.*)|*");
    EXPECT_EQ(request.defaultExtension, "xml");
    EXPECT_EQ(request.initialName, "*.xml");
    EXPECT_TRUE(request.mustExist);
    EXPECT_EQ(library.machineDefinitions, std::vector<misc::twstring>{L"/machines/mill.xml"});
    EXPECT_TRUE(doc.IsProcessValid(vnProcessID(5)));
    EXPECT_TRUE(doc.IsProcessValid(vnProcessID(0)));
    EXPECT_EQ(host.Lines("SetStatusText").back(),
              "SetStatusText Machine definition /machines/mill.xml successfully loaded.");
    // The views are refreshed last.
    EXPECT_EQ(host.calls.back(), "UpdateAllViews");
}

TEST_F(DocumentFilesTest, AMachineDefinitionThatFailsOrIsCancelledChangesNothing) {
    // A cancelled chooser loads nothing and leaves only the prompt in the status bar.
    Choose({std::nullopt});
    doc.OnReadMachineDefinition();
    EXPECT_TRUE(library.machineDefinitions.empty());
    EXPECT_EQ(host.Lines("SetStatusText"),
              std::vector<std::string>{"SetStatusText Read machine definition from *.xml "
                                       "(experimental and under construction)"});

    // A failed load shows its message with the library's words, and the views are still refreshed
    // afterwards.
    library.failing = {"LoadMachineDefinition"};
    Choose({"/machines/broken.xml"});
    doc.OnReadMachineDefinition();
    EXPECT_EQ(Shown(), std::vector<std::string>{"Read machine definition failed:\n [Cannot load the machine "
                                                "definition '/machines/broken.xml': LoadMachineDefinition "
                                                "failed]\n"});
    EXPECT_EQ(host.calls.back(), "UpdateAllViews");
}

TEST_F(DocumentFilesTest, TheStockExportTakesTheSelectedOrTheLastProcess) {
    const struct {
        const char* name;
        int selected;
        int exported;
    } cases[] = {{"selected", 0, 0}, {"nothing selected", -1, 1}};
    ImportTwo();
    // Only process 0's bag gets an ExportMeshError of 0.5; process 1, exported with nothing
    // selected, uses 0.01.
    doc.m_processSettings.Get(vnProcessID(0)).Set(L"ExportMeshError", 0.5f);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        library.exports.clear();
        SimulationIndex selection;
        selection.process = vnProcessID(c.selected);
        doc.SetCurrentIndex(selection);
        Choose({"/stock/part.stl"});

        doc.OnExportStock();

        ASSERT_EQ(library.exports.size(), 1u);
        EXPECT_EQ(library.exports[0].process, c.exported);
        EXPECT_EQ(library.exports[0].error, c.exported == 0 ? 0.5f : 0.01f);
        EXPECT_EQ(library.exports[0].path, L"/stock/part.stl");
        // The export goes to the chosen path, in format 2, after a Save dialog for .stl files.
        EXPECT_EQ(library.exports[0].format, 2);
        const platform::FileRequest request = chooser->Requests()[0];
        EXPECT_EQ(request.kind, platform::FileDialogKind::Save);
        EXPECT_EQ(request.filter, "Stereo Lithography Files (*.stl)|*.stl|All Files (*.*)|*");
        EXPECT_EQ(request.defaultExtension, "");
        EXPECT_EQ(request.initialName, "*.stl");
    }
    EXPECT_TRUE(Shown().empty());
}

TEST_F(DocumentFilesTest, TheStockExportWithoutProcessOrPathDoesNothing) {
    // With no process the command opens no dialog; with a process but a cancelled dialog it
    // exports nothing.
    doc.OnExportStock();
    EXPECT_TRUE(chooser->Requests().empty());

    ASSERT_TRUE(doc.OnOpenDocument(Fixture("tool_move_cut.nc")));
    Choose({std::nullopt});
    doc.OnExportStock();
    EXPECT_EQ(chooser->Requests().size(), 1u);
    EXPECT_TRUE(library.exports.empty());
}

TEST_F(DocumentFilesTest, RecordingStartsWithAChosenFileAndStopsOnTheNextCommand) {
    EXPECT_EQ(doc.OnUpdateRecord(), L"Start &Record API calls *.ipb");
    // The first choice is a cancel, so the first Record starts nothing; the second Record gets the
    // path and starts.
    Choose({std::nullopt, "/calls/run.ipb"});

    doc.OnRecord();
    EXPECT_FALSE(library.recording);
    doc.OnRecord();
    EXPECT_TRUE(library.recording);
    EXPECT_EQ(library.recordings, std::vector<misc::twstring>{L"/calls/run.ipb"});
    // While recording, the menu offers to stop, and the next Record stops without asking for a
    // file, so the chooser stays at two requests.
    EXPECT_EQ(doc.OnUpdateRecord(), L"Stop &Record");
    const platform::FileRequest request = chooser->Requests()[1];
    EXPECT_EQ(request.filter, "In Process Binaries (*.ipb)|*.ipb|All Files (*.*)|*");
    EXPECT_EQ(request.initialName, "*.ipb");
    EXPECT_EQ(host.Lines("SetStatusText").back(), "SetStatusText Save record to *.ipb logfile");

    doc.OnRecord();
    EXPECT_FALSE(library.recording);
    EXPECT_EQ(chooser->Requests().size(), 2u);
    EXPECT_EQ(doc.OnUpdateRecord(), L"Start &Record API calls *.ipb");
}

TEST_F(DocumentFilesTest, ARecordingThatCannotStartIsShown) {
    // A recording that cannot start shows the command's message with the library's words.
    library.failing = {"StartRecording"};
    Choose({"/calls/run.ipb"});

    doc.OnRecord();

    EXPECT_EQ(Shown(), std::vector<std::string>{"StartRecord failed:\n [Cannot record the API calls to "
                                                "'/calls/run.ipb': StartRecording failed]\n"});
}

// The document is built with a module path that cannot load, and with its own host and installed
// message box, outside the fixture. Each command must return without harm, and the open must fail.
TEST(DocumentWithoutLibrary, TheRecordMenuOffersToStart) {
    RecordingHost host;
    auto messages = std::make_shared<platform::ScriptedUserMessages>();
    platform::ScopedUserMessages installed(messages);
    CVornalApplicationDoc doc(&host, L"no-such-module.dll");

    EXPECT_EQ(doc.OnUpdateRecord(), L"Start &Record API calls *.ipb");
    doc.OnRecord();
    doc.OnExportStock();
    doc.ResetSimulation();
    EXPECT_FALSE(doc.OnOpenDocument(L"/a/Part.nc"));
}

TEST_F(DocumentFilesTest, FileCommandsFromATimeChangeAreRefused) {
    ImportTwo();
    // Operation 0 lasts 40, so playing runs long enough for the host to pump more than once.
    library.operations[0].duration = 40.0f;
    std::vector<bool> results;
    int pumps = 0;
    host.onPump = [&] {
        // Only the first pump issues the commands. Each file command arriving during the time
        // change must be refused, and the three that return a result return false.
        if (++pumps != 1)
            return;
        results.push_back(doc.OnOpenDocument(Fixture("tool_move_cut.nc")));
        results.push_back(doc.OnNewDocument());
        results.push_back(doc.OnSaveDocument(L"/saved/during.vnap"));
        doc.OnCloseDocument();
        doc.ResetSimulation();
        doc.RemoveProcess(vnProcessID(0));
        doc.SetProcessToMove(vnProcessID(0), Vornal::vnOperationID(-1), Vornal::vnMoveID(-1));
        doc.OnReadMachineDefinition();
        doc.OnExportStock();
        doc.OnRecord();
    };

    doc.OnSimulationPlay();

    // The play pumps four times in all.
    EXPECT_EQ(pumps, 4);
    EXPECT_EQ(results, (std::vector<bool>{false, false, false}));
    // No library state changed during the run, no file dialog was opened, and no message was
    // shown.
    EXPECT_TRUE(library.changesInsideRun.empty());
    EXPECT_EQ(library.processes, (std::vector<int>{0, 1}));
    for (const char* untouched :
         {"AddProcess", "Reset", "SaveSimulation", "RemoveProcess", "SetProcessToMove", "IsRecording"})
        EXPECT_FALSE(library.Called(untouched)) << untouched;
    EXPECT_TRUE(chooser->Requests().empty());
    EXPECT_TRUE(messages->Messages().empty());
}
