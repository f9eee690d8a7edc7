/*
 * Tests of the main frame's update operations. Each test starts the shell through the fixture,
 * calls one or more frame updates directly, and checks the slider, the timeline, the output bar,
 * the status pane or the trace lines those updates write. The progress cases set the library's
 * simulation time before UpdateProgress. The output-window cases vary only the command string. Two
 * tests compare the trace lines written with and without a view.
 */
#include "ShellFixture.h"

#include "twVNOutputBar.h"
#include "twVNSliderProgressBar.h"

#include "misc/twTrace.h"

#include <cmath>
#include <limits>

using platform::Answer;

namespace {

class UpdateOperationsTest : public ShellFixture {
protected:
    // True when some captured line comes from MainFrm and ends in the text plus one more
    // character, such as its newline. For example, a line ending in "Update UI done\n" matches
    // "Update UI done". The size check keeps the offset used by compare from underflowing.
    static bool Traced(const misc::twTraceCapture& trace, const std::string& text) {
        for (const std::string& line : trace.Lines())
            if (line.find("MainFrm") != std::string::npos && line.size() >= text.size() + 1 &&
                line.compare(line.size() - text.size() - 1, text.size(), text) == 0)
                return true;
        return false;
    }
};

// One progress case: the time the library reports, the slider position set before the update, and
// the slider and timeline positions expected after it.
struct ProgressCase {
    const char* name;
    float time;
    int sliderBefore;
    int slider;
    int timeline;
};

class Progress : public UpdateOperationsTest, public ::testing::WithParamInterface<ProgressCase> {};

TEST_P(Progress, RoundsToTheNearestWholeTimeAndNeverMovesTheSliderBack) {
    ASSERT_TRUE(Start());
    twVNSliderProgressBar& bar = *Frame().GetSliderBar();
    bar.SetSliderPosition(GetParam().sliderBefore);
    library.time = GetParam().time;
    Frame().UpdateProgress();
    EXPECT_EQ(bar.GetSliderPosition(), GetParam().slider);
    EXPECT_EQ(bar.GetProgressPosition(), GetParam().timeline);
}

// In HugeNegative the timeline takes the int minimum, but the slider stays at 0 because it does
// not move back. NaN gives 0 for both, so the slider rises from -5. Each case's name becomes its
// test name, so names must be unique.
INSTANTIATE_TEST_SUITE_P(
    Times, Progress,
    ::testing::Values(ProgressCase{"Below", 12.4f, 0, 12, 12}, ProgressCase{"Half", 12.5f, 0, 13, 13},
                      ProgressCase{"SliderAhead", 12.5f, 20, 20, 13},
                      // Times no integer holds are clamped, not cast.
                      ProgressCase{"NotANumber", std::numeric_limits<float>::quiet_NaN(), -5, 0, 0},
                      ProgressCase{"Huge", 1e20f, 0, std::numeric_limits<int>::max(),
                                   std::numeric_limits<int>::max()},
                      ProgressCase{"HugeNegative", -1e20f, 0, 0, std::numeric_limits<int>::min()}),
    [](const auto& info) { return std::string(info.param.name); });

// Cancel is queued before Start so the failure report is answered. The slider staying at 3 shows
// the update ended before moving it.
TEST_F(UpdateOperationsTest, AFailingLibraryCallInAnUpdateIsReportedAndEndsIt) {
    Answers({Answer::Cancel});
    ASSERT_TRUE(Start());
    Frame().GetSliderBar()->SetSliderPosition(3);
    library.failing = {"GetSimulationTime"};
    Frame().UpdateProgress();
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0].rfind("Exception in Vornal:", 0), 0u);
    EXPECT_EQ(StatusText().Left(20), "Exception in Vornal:");
    EXPECT_EQ(Frame().GetSliderBar()->GetSliderPosition(), 3);
}

struct OutputCase {
    const char* name;
    const wchar_t* command;
    const char* trace; // null: nothing happens
};

class OutputWindow : public UpdateOperationsTest, public ::testing::WithParamInterface<OutputCase> {};

// Operation 7 in the index appears in the expected Dump Operation trace line.
TEST_P(OutputWindow, OnlyTheExactCommandsDump) {
    ASSERT_TRUE(Start());
    misc::twTraceCapture trace;
    SimulationIndex index;
    index.operation = Vornal::vnOperationID(7);
    Frame().UpdateOutputWindow(GetParam().command, index);
    if (GetParam().trace == nullptr)
        EXPECT_TRUE(trace.Lines().empty()) << trace.Lines().front();
    else
        EXPECT_TRUE(Traced(trace, GetParam().trace)) << GetParam().trace;
}

// The null-trace cases show that the match is case-sensitive, that blanks are not trimmed, and
// that an empty command dumps nothing.
INSTANTIATE_TEST_SUITE_P(
    Commands, OutputWindow,
    ::testing::Values(
        OutputCase{"Operation", L"Dump Operation", "Update Output Window done for opID = 7"},
        OutputCase{"StockArea", L"StockArea Dump Contour", "Update Stock Area Contour Output Window"},
        OutputCase{"StockEdges", L"StockEdges Dump Contour", "Update Stock Edges Contour Output Window"},
        OutputCase{"OtherCase", L"dump operation", nullptr},
        OutputCase{"LeadingBlank", L" Dump Operation", nullptr},
        OutputCase{"TrailingBlank", L"StockEdges Dump Contour ", nullptr}, OutputCase{"Empty", L"", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UpdateOperationsTest, WithoutAViewNothingIsTouchedAndOnlyTheFirstTraceLinesAreWritten) {
    ASSERT_TRUE(Start());
    Frame().GetSliderBar()->SetSliderPosition(5);
    Frame().GetOutputBar()->GetTextWindow().SetValue("kept");
    Frame().ReleaseView();
    // Counted now so the check below shows that no update without a view queried the simulation
    // time.
    const std::size_t timeQueries = library.CallCount("GetSimulationTime");

    misc::twTraceCapture trace;
    SimulationIndex index;
    index.process = Vornal::vnProcessID(2);
    index.node = Vornal::vnNodeID(4);
    Frame().UpdateUI(index);
    Frame().UpdateUIProperties(index);
    Frame().UpdateNodeProperties(index.node);
    Frame().UpdateOutputWindow(L"Dump Operation", index);
    Frame().UpdateProgress();
    Frame().ResetViews();
    Frame().InvalidateEdgeLines();
    Frame().InvalidateMeasureBox();
    Frame().UpdateAllViews();

    std::vector<std::string> messages;
    for (const std::string& line : trace.Lines())
        messages.push_back(line.substr(line.find(":\t ") + 3));
    // Only four of the nine updates write a line, and none writes its "done" line.
    EXPECT_EQ(messages, (std::vector<std::string>{"Update UI\n", "Update UI Properties for prID = 2\n",
                                                  "Update Node Properties for node = 4\n", "Reset Views\n"}));
    EXPECT_EQ(library.CallCount("GetSimulationTime"), timeQueries);
    EXPECT_EQ(Frame().GetSliderBar()->GetSliderPosition(), 5);

    // The reset clears the bars it has, but the timeline belongs to the view's side.
    Frame().ResetUI();
    EXPECT_EQ(Frame().GetOutputBar()->GetTextWindow().GetValue(), "");
    EXPECT_EQ(Frame().GetSliderBar()->GetSliderPosition(), 5);
}

// With a view, each update closes with a "done" line, and the properties line carries the process
// id 2.
TEST_F(UpdateOperationsTest, WithAViewTheTraceLinesCloseEachUpdate) {
    ASSERT_TRUE(Start());
    misc::twTraceCapture trace;
    SimulationIndex index;
    index.process = Vornal::vnProcessID(2);
    Frame().UpdateUI(index);
    Frame().UpdateUIProperties(index);
    EXPECT_TRUE(Traced(trace, "Update UI done"));
    EXPECT_TRUE(Traced(trace, "Update UI Properties done for prID = 2"));
}

// The text is read straight after the call, with no pump, so it must reach pane zero at once.
TEST_F(UpdateOperationsTest, StatusTextShowsAtOnceInPaneZero) {
    ASSERT_TRUE(Start());
    Frame().SetStatusText(misc::twstring(L"Set Simulation to time 12.5."));
    EXPECT_EQ(StatusText(), "Set Simulation to time 12.5.");
}

} // namespace
