// Slider, timeline and status bar show the simulation's time after every change of it, whatever
// made the change: a run, an edit that rebuilds the stock, an edit of an operation's start.

#include "ScreenCapture.h"
#include "ShellFixture.h"
#include "Waits.h"

#include "twVNCommands.h"
#include "twVNPropertyGrid.h"
#include "twVNSimulationPropertiesBar.h"
#include "twVNSliderProgressBar.h"
#include "twVNViewWindow.h"

#include "document/SettingsKeys.h"
#include "document/twTimeline.h"

#include <wx/aui/auibook.h>
#include <wx/slider.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

class TimeInStepTest : public ShellFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(Start(wxString(), misc::twstring(L"twVornal.dll")));
        ASSERT_TRUE(OpenExample("stl_stock.nc"));
    }
    static Vornal::twVornalInterface& Library() { return *Doc().GetManager(); }
    static twVNSliderProgressBar& Bar() { return *Frame().GetSliderBar(); }

    // Where the slider's thumb is drawn on the screen, as a fraction of its way: the middle of the
    // widest run of the thumb's light pixels across the slider's middle.
    static double DrawnThumb() {
        wxSlider& slider = Bar().GetSlider();
        const wxImage image = CaptureScreen(slider.GetScreenRect());
        if (!image.IsOk())
            return -1.0;
        const int y = image.GetHeight() / 2;
        int widest = 0, widestEnd = 0, run = 0;
        for (int x = 0; x < image.GetWidth(); ++x) {
            const bool light =
                image.GetRed(x, y) > 235 && image.GetGreen(x, y) > 235 && image.GetBlue(x, y) > 235;
            run = light ? run + 1 : 0;
            if (run > widest) {
                widest = run;
                widestEnd = x;
            }
        }
        // The thumb's centre runs from half its width to the width less half of it.
        return (widestEnd + 1 - widest) / std::max(1.0, image.GetWidth() - widest + 0.0);
    }
    // The library's time on the slider, the timeline and as drawn.
    static void ExpectInStep(const char* after) {
        SCOPED_TRACE(after);
        const int time = SliderTimeOf(Library().GetSimulationTime());
        wxSlider& slider = Bar().GetSlider();
        EXPECT_EQ(slider.GetValue(), time);
        EXPECT_EQ(Bar().GetSliderPosition(), time);
        EXPECT_EQ(Bar().GetProgressPosition(), time);
        const double expected =
            static_cast<double>(time - slider.GetMin()) / (slider.GetMax() - slider.GetMin());
        // Drawn once the toolkit has painted what is pending.
        double drawn = -1.0;
        RunLoopUntil([&] {
            drawn = DrawnThumb();
            return std::abs(drawn - expected) <= 0.05;
        });
        EXPECT_NEAR(drawn, expected, 0.05);
        EXPECT_FALSE(StatusText().empty());
    }
    // The status bar names the time a run stopped at, not the time it was asked to go to.
    static void ExpectStoppedAt(float time) {
        EXPECT_TRUE(StatusText().StartsWith("Simulation at  Time: " + std::to_string(time) + " "))
            << StatusText();
    }
    // The view draws what a run from the begin to the time draws.
    static void ExpectDrawnAsARunTo(float time) {
        const wxImage stopped = DrawnView();
        Frame().SendCommand(Command::SimulationSetToBegin);
        Pump();
        Doc().SetSimulationTime(time);
        const wxImage cut = DrawnView();
        ASSERT_TRUE(stopped.IsOk());
        ASSERT_EQ(cut.GetSize(), stopped.GetSize());
        EXPECT_EQ(std::memcmp(cut.GetData(), stopped.GetData(), 3u * cut.GetWidth() * cut.GetHeight()), 0);
    }
    // The simulation properties' toolkit property of the item with that key.
    static wxPGProperty* Property(std::wstring_view key) {
        twVNSimulationPropertiesBar& bar = *Frame().GetSimulationPropertiesBar();
        const twGridItem* item = bar.GetModel().Grid().FindProperty(misc::twstring(key));
        EXPECT_NE(item, nullptr) << misc::ToUtf8(misc::twstring(key));
        return item != nullptr ? bar.GetGrid().PropertyOf(item) : nullptr;
    }
    template <class Value>
    static void Edit(std::wstring_view key, const Value& value) {
        wxPGProperty* property = Property(key);
        ASSERT_NE(property, nullptr);
        EXPECT_TRUE(Frame().GetSimulationPropertiesBar()->GetGrid().GetGrid()->ChangePropertyValue(
            property, wxVariant(value)));
        Pump();
    }
    // A click of the mouse on the value of the item, with the properties tab in front; then waits
    // until `done`.
    static void ClickValue(std::wstring_view key, const std::function<bool()>& done) {
        twVNSimulationPropertiesBar& bar = *Frame().GetSimulationPropertiesBar();
        auto* group = dynamic_cast<wxAuiNotebook*>(bar.GetParent());
        ASSERT_NE(group, nullptr);
        group->SetSelection(static_cast<size_t>(group->GetPageIndex(&bar)));
        wxPGProperty* property = Property(key);
        ASSERT_NE(property, nullptr);
        wxPropertyGrid& grid = *bar.GetGrid().GetGrid();
        ASSERT_TRUE(PumpUntil([&] { return grid.IsShownOnScreen() && grid.GetClientSize().y > 0; }));
        grid.EnsureVisible(property);
        const wxRect cell = grid.GetPropertyRect(property, property);
        MouseEvents received(grid);
        ASSERT_TRUE(MovePointer(
            grid.ClientToScreen(wxPoint(grid.GetSplitterPosition() + 8, cell.y + cell.height / 2))));
        wxUIActionSimulator().MouseClick();
        EXPECT_TRUE(PumpUntil([&] { return received.Count(wxEVT_LEFT_UP) > 0 && done(); }));
    }
};

TEST_F(TimeInStepTest, AfterARunAnEditThatRebuildsTheStockAndAnOperationsNewStart) {
    Frame().SendCommand(Command::SimulationPlay);
    Pump();
    ASSERT_GT(Library().GetSimulationTime(), 0.0f);
    ExpectInStep("Play to the end");

    // A click on a check box that rebuilds the stock: the simulation is back at its begin, and the
    // slider is drawn there, not left where the click found it.
    ClickValue(L"Reset Workpiece", [] { return Library().GetSimulationTime() == 0.0f; });
    ASSERT_EQ(Library().GetSimulationTime(), 0.0f);
    ExpectInStep("Reset Workpiece");

    Frame().SendCommand(Command::SimulationSetToEnd);
    Pump();
    ExpectInStep("Set to end");
    Edit(SettingsKeys::Accuracy, 2L);
    ExpectInStep("Accuracy");

    // An operation's group shows with the synchronous position it belongs to, as a click on the
    // position in the simulation tree selects it.
    Frame().SendCommand(Command::SimulationSetToEnd);
    Pump();
    const std::vector<Vornal::vnSynchronousPosition>* positions = Library().GetSynchronousPositions();
    ASSERT_NE(positions, nullptr);
    const auto withOperation =
        std::find_if(positions->begin(), positions->end(), [](const Vornal::vnSynchronousPosition& position) {
            return !position.GetOperationIDs().empty();
        });
    ASSERT_NE(withOperation, positions->end());
    SimulationIndex index = Doc().GetCurrentIndex();
    index.time = withOperation->GetPosition();
    Doc().SetCurrentIndex(index);
    Frame().UpdateUIProperties(index);
    Pump();
    // A new start moves the operation, not the simulation's time; the item the user chose keeps its
    // help out of the status bar.
    wxPropertyGrid& grid = *Frame().GetSimulationPropertiesBar()->GetGrid().GetGrid();
    grid.SelectProperty(Property(L"Operation Start Time"));
    Edit(L"Operation Start Time", 7.0);
    ExpectInStep("Operation Start Time");
}

// Set to end puts the slider at the end before the run: it is drawn there while the run goes, also
// after the view has drawn itself straight to the screen (which made the toolkit drop the slider's
// layout, so that its thumb stayed where it was drawn last until the run ended).
TEST_F(TimeInStepTest, TheSliderIsDrawnWhereItIsWhileARunGoes) {
    const std::filesystem::path helix = folder.Path() / "helix.nc";
    std::ofstream(helix) << "STOCKCUBE 0 0 0 40 40 20 ;\nTOOL 10 0 30 ;\nRAPID X 20 Y 0 Z 30 ;\n"
                            "ARCCUT CX -980 CY 0 CZ 30 NX 0 NY 0 NZ 1 SWEEP 360000 HCHANGE -5 ;\n";
    Answers({platform::Answer::Yes});
    ASSERT_TRUE(App().OpenDocumentFile(helix.string()) != nullptr);
    Pump();
    ASSERT_EQ(Bar().GetSlider().GetValue(), 0);
    // Looked at from the toolkit's turns inside the run, once a few have gone by.
    std::vector<double> drawn;
    int turns = 0;
    wxTimer look;
    look.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (Doc().m_simulationBusy && ++turns % 3 == 0)
            drawn.push_back(DrawnThumb());
    });
    look.Start(5);
    Frame().SendCommand(Command::SimulationSetToEnd);
    look.Stop();
    ASSERT_FALSE(drawn.empty());
    for (const double thumb : drawn)
        EXPECT_NEAR(thumb, 1.0, 0.05);
}

// Stop while Play goes over a stretch played before, with an update rate below the smallest one:
// slider, timeline and status bar show the time the run stopped at, and the view draws what a run
// to that time draws.
TEST_F(TimeInStepTest, AStopWhilePlayGoesOverAStretchPlayedBefore) {
    Frame().SendCommand(Command::SimulationSetToEnd);
    Pump();
    const float end = Library().GetSimulationTime();
    ASSERT_GT(end, 2.0f);
    Frame().SendCommand(Command::SimulationSetToBegin);
    Pump();
    Edit(SettingsKeys::UpdateRate, 0.0);

    // The user's Stop once the slider has moved off the begin.
    wxTimer stop;
    stop.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (SliderTimeOf(Library().GetSimulationTime()) > 0) {
            stop.Stop();
            Frame().SendCommand(Command::SimulationStop);
        }
    });
    stop.Start(5);
    Frame().SendCommand(Command::SimulationPlay);
    Pump();
    const float stoppedAt = Library().GetSimulationTime();
    EXPECT_GT(SliderTimeOf(stoppedAt), 0);
    EXPECT_LT(stoppedAt, end);
    ExpectInStep("Stop");
    ExpectStoppedAt(stoppedAt);

    ExpectDrawnAsARunTo(stoppedAt);
}

// The user ends a run at one of its questions: slider, timeline, status bar and view show the time
// the run stopped at. Turned stock that a milling program of the same simulation
// reaches raises a warning on the way to the end; the box and the status bar name the process the
// milling operation belongs to, and the message the turned stock's.
TEST_F(TimeInStepTest, ARunEndedAtAWarningStaysAtTheTimeItStoppedAt) {
    Answers({platform::Answer::No, platform::Answer::Yes, platform::Answer::Abort});
    ASSERT_TRUE(OpenExample("turning_cylinder.nc"));
    std::vector<Vornal::vnOperationID> turning;
    Library().GetOperationIDs(turning);
    ASSERT_TRUE(OpenExample("milling_cube.nc"));
    std::vector<Vornal::vnProcessID> processes;
    Library().GetProcessIDs(processes);
    ASSERT_EQ(processes.size(), 2u);
    const std::string milling = std::to_string(processes[1].GetID());
    ASSERT_EQ(Shown().size(), 2u);
    wxSlider& slider = Bar().GetSlider();
    const int end = slider.GetMax();
    slider.SetValue(end);
    wxScrollEvent release(wxEVT_SCROLL_THUMBRELEASE, slider.GetId(), end, wxHORIZONTAL);
    release.SetEventObject(&slider);
    slider.ProcessWindowEvent(release);
    EXPECT_TRUE(PumpUntil([&] { return Shown().size() == 3; }));

    ASSERT_EQ(Shown().size(), 3u);
    EXPECT_TRUE(
        Shown().back().starts_with("A warning message:\nA milling move reached the turned stock of process " +
                                   std::to_string(processes[0].GetID()) + ","))
        << Shown().back();
    const std::size_t named = Shown().back().find("\nOperation: ");
    ASSERT_NE(named, std::string::npos) << Shown().back();
    const int operation = std::stoi(Shown().back().substr(named + std::strlen("\nOperation: ")));
    EXPECT_TRUE(
        std::none_of(turning.begin(), turning.end(), [&](const auto& o) { return o.GetID() == operation; }));
    EXPECT_NE(
        Shown().back().find("\nProcess: " + milling + "\nOperation: " + std::to_string(operation) + "\n"),
        std::string::npos)
        << Shown().back();
    EXPECT_TRUE(
        StatusText().Contains(" Process: " + milling + " Operation: " + std::to_string(operation) + " "))
        << StatusText();
    const float stoppedAt = Library().GetSimulationTime();
    EXPECT_GT(SliderTimeOf(stoppedAt), 0);
    EXPECT_LT(SliderTimeOf(stoppedAt), end);
    ExpectInStep("Abort");
    ExpectStoppedAt(stoppedAt);
    ExpectDrawnAsARunTo(stoppedAt);
}

// A stock that is an open mesh (the document tests' flat square of two triangles) is warned about
// at time 0, with the first stretch the run cuts: after Abort there, slider, timeline and status bar
// show the time the library stopped at, past the warning's.
TEST_F(TimeInStepTest, AbortAtAStocksWarningStaysAtTheTimeTheLibraryStoppedAt) {
    Answers({platform::Answer::No, platform::Answer::Abort});
    const std::filesystem::path sheet =
        std::filesystem::absolute("../../document/tests/nc/open_sheet.nc").lexically_normal();
    ASSERT_TRUE(App().OpenDocumentFile(sheet.string()) != nullptr);
    Pump();
    ASSERT_EQ(Shown().size(), 1u);
    Frame().SendCommand(Command::SimulationSetToEnd);
    EXPECT_TRUE(PumpUntil([&] { return Shown().size() == 2 && !Doc().m_simulationBusy; }));

    ASSERT_EQ(Shown().size(), 2u);
    EXPECT_TRUE(Shown().back().starts_with("A warning message:\nThe stock mesh is not closed: "))
        << Shown().back();
    EXPECT_NE(Shown().back().find("\nTime: 0.000000\n"), std::string::npos) << Shown().back();
    const float stoppedAt = Library().GetSimulationTime();
    EXPECT_GT(SliderTimeOf(stoppedAt), 0);
    EXPECT_LT(SliderTimeOf(stoppedAt), Bar().GetSlider().GetMax());
    ExpectInStep("Abort");
    ExpectStoppedAt(stoppedAt);
}

} // namespace
