// The two trees, the slider with its timeline and the output window, driven by the events the user's
// actions send, on the real simulation library.

#include "ShellFixture.h"
#include "ShellProgram.h"

#include "twVNKinematicTreeBar.h"
#include "twVNOutputBar.h"
#include "twVNProgressCtrl.h"
#include "twVNSimulationTreeBar.h"
#include "twVNSliderProgressBar.h"
#include "twVNTreeCtrl.h"

#include "twVornalInterface/vnKinematicNode.h"

#include "misc/twTrace.h"

#include <wx/slider.h>

#include <gmock/gmock.h>

using ::testing::HasSubstr;

namespace {

// Fixture for the bar tests: each test starts the shell on the simulation library, and the tests
// that call MakeProgram get the process, operation, node and end time it leaves in the fields
// below; the two timeline tests never call it and use none of them.
class BarsTest : public ShellFixture {
protected:
    void SetUp() override {
        // Fails the test at once if the shell does not start with the library, and the next check
        // makes sure the document has a manager, so that Library() can dereference it in every
        // test.
        ASSERT_TRUE(Start(wxString(), misc::twstring(L"twVornal.dll")));
        ASSERT_NE(Doc().GetManager(), nullptr);
    }
    Vornal::twVornalInterface& Library() { return *Doc().GetManager(); }

    // The control bar's timeline 400 pixels wide, from 0 to 100, with one empty row of that name.
    static twVNProgressCtrl& TimelineWithRow(const wchar_t* row) {
        // The timeline here is the one inside the control bar, so its size, rows and range carry
        // over between tests; this helper sets all of them again each time.
        twVNProgressCtrl& timeline = Frame().GetSliderBar()->GetTimeline();
        timeline.SetSize(400, 26);
        // Clearing first leaves exactly one row, so row 0 in AddSegment is the row added below.
        timeline.ClearRows();
        // With a range of 0 to 100 over 400 pixels, one unit is 4 pixels: position 25 lies at x
        // 100, and the paint test relies on that split.
        timeline.SetRange(0, 100);
        timeline.AddRow(row);
        return timeline;
    }

    // One process, one channel, one operation of 40 moves of a millimetre each, two nodes.
    void MakeProgram() {
        Vornal::twVornalInterface& library = Library();
        process = library.AddProcess();
        library.SetProcessName(process, L"bracket");
        const Vornal::vnChannelID channel = library.AddChannel();
        library.SetChannelName(channel, L"bracket");
        // The tool list from AddTool is assumed to be non-empty, since front() is called on it,
        // and its first tool carries the one operation.
        operation = library.AddOperation(library.AddTool({EndMill(6)}, channel).front(), 0);
        for (int i = 0; i < 40; ++i)
            library.AddMove(operation, Line(static_cast<float>(i), static_cast<float>(i + 1)));
        // Two positions a hundredth apart: the simulation tree shows them as "Position     5.50"
        // and "Position     5.49", and the tree test expects the slider to stand at 6 and 5 for
        // them.
        library.SetSynchronousPosition(Vornal::vnSynchronousPosition(5.5f), false);
        library.SetSynchronousPosition(Vornal::vnSynchronousPosition(5.49f), false);
        misc::twAutoPointer<Vornal::vnKinematicNode> base(new Vornal::vnKinematicFreeNode());
        base->SetName(L"Base");
        node = library.AddKinematicNode(base);
        // End of the only operation, i.e. where a full play stops; the slider's maximum is checked
        // against it.
        end = library.GetOperationStartTime(operation) + library.GetOperationDuration(operation);
        // Timeline reset and UI update, then a pump, so the trees and the bars show the new
        // program before any test looks.
        Frame().ResetTimeline();
        Frame().UpdateUI(Doc().GetCurrentIndex());
        Pump();
    }

    static wxTreeItemId FindPrefix(wxTreeCtrl& tree, const wxString& prefix) {
        wxTreeItemIdValue cookie;
        // Searches only the direct children of the "Synchronous Positions" group; with no match it
        // returns an invalid id.
        const wxTreeItemId group = Find(tree, "Synchronous Positions");
        for (wxTreeItemId item = tree.GetFirstChild(group, cookie); item.IsOk();
             item = tree.GetNextChild(group, cookie))
            if (tree.GetItemText(item).StartsWith(prefix))
                return item;
        return {};
    }
    static void Scroll(wxSlider& slider, wxEventType type, int value) {
        // The value is set before the event goes out, so a handler that reads the slider sees the
        // same value the event carries.
        slider.SetValue(value);
        wxScrollEvent event(type, slider.GetId(), value, wxHORIZONTAL);
        event.SetEventObject(&slider);
        slider.ProcessWindowEvent(event);
    }
    static void Wheel(wxWindow& window, int notches) {
        wxMouseEvent event(wxEVT_MOUSEWHEEL);
        // One notch is a rotation of exactly one wheel delta (120); a negative count turns the
        // wheel the other way.
        event.m_wheelRotation = 120 * notches;
        event.m_wheelDelta = 120;
        event.m_linesPerAction = 3;
        // A point inside the window, as a real wheel event would carry.
        event.SetPosition(wxPoint(20, 5));
        event.SetEventObject(&window);
        window.ProcessWindowEvent(event);
    }

    Vornal::vnProcessID process;
    Vornal::vnOperationID operation;
    Vornal::vnNodeID node;
    float end = 0.0f;
};

} // namespace

TEST_F(BarsTest, KinematicTreeSelectsTheNodeTheUserClicks) {
    MakeProgram();
    wxTreeCtrl& tree = Frame().GetKinematicTreeBar()->GetTree();
    Click(tree, Find(tree, "Base"));
    EXPECT_EQ(Doc().GetCurrentIndex().node, node);
    // The test goes on with the node it has just selected.
    Doc().ToolpathsRebuilt();
    // A selection the program makes is not the user's.
    tree.SelectItem(Find(tree, "Add a node"));
    EXPECT_EQ(Doc().GetCurrentIndex().node, node);
    Click(tree, Find(tree, "Add a node"));
    // A click on the entry with no node behind it clears the selection, leaving an id of -1.
    EXPECT_EQ(Doc().GetCurrentIndex().node.GetID(), -1);
}

TEST_F(BarsTest, SimulationTreeNarrowsTheSelectionAndDoubleClickSimulatesToThePosition) {
    MakeProgram();
    wxTreeCtrl& tree = Frame().GetSimulationTreeBar()->GetTree();
    Click(tree, Find(tree, "bracket"));
    EXPECT_EQ(Doc().GetCurrentIndex().process, process);

    const struct {
        const char* label;
        int slider;
        float time;
    } cases[] = {{"Position     5.50", 6, 5.5f}, {"Position     5.49", 5, 5.49f}};
    // Each position is reached with a double click, and both the simulation time and the slider
    // are checked against it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Click(tree, FindPrefix(tree, c.label), true);
        // The time change runs once the double click has returned.
        PumpUntil([&] { return Library().GetSimulationTime() == c.time; });
        EXPECT_EQ(Library().GetSimulationTime(), c.time);
        EXPECT_EQ(Frame().GetSliderBar()->GetSliderPosition(), c.slider);
        // The double click leaves the process selection as it was.
        EXPECT_EQ(Doc().GetCurrentIndex().process, process);
    }

    // Entries without a time do not simulate.
    for (const char* label : {"Simulation", "Processes", "bracket"}) {
        Click(tree, Find(tree, label), true);
        Pump();
        // The time stays at 5.49, where the last double click left it.
        EXPECT_EQ(Library().GetSimulationTime(), 5.49f) << label;
    }
    // A single click on the top entry clears both the process and the time to -1.
    Click(tree, Find(tree, "Simulation"));
    EXPECT_EQ(Doc().GetCurrentIndex().process.GetID(), -1);
    EXPECT_EQ(Doc().GetCurrentIndex().time, -1.0f);
}

// The expand and collapse keys with no entry selected (the hidden root current, as after a rebuild
// or a click on an expander) leave the tree as it is; the toolkit would try to collapse its root.
TEST_F(BarsTest, ExpandAndCollapseKeysWithNoEntrySelectedChangeNothing) {
    MakeProgram();
    for (twVNKinematicTreeCtrl* tree :
         {static_cast<twVNKinematicTreeCtrl*>(&Frame().GetSimulationTreeBar()->GetTree()),
          &Frame().GetKinematicTreeBar()->GetTree()}) {
        // The toolkit picks its hidden root as current entry when it is idle and nothing is chosen.
        Pump();
        const unsigned entries = tree->GetCount();
        // Snapshot of the top-level entries' expanded states, compared after each key below.
        std::vector<bool> expanded;
        wxTreeItemIdValue cookie;
        for (wxTreeItemId item = tree->GetFirstChild(tree->GetRootItem(), cookie); item.IsOk();
             item = tree->GetNextChild(tree->GetRootItem(), cookie))
            expanded.push_back(tree->IsExpanded(item));
        for (const int key :
             {int('*'), int('-'), int('+'), int(WXK_MULTIPLY), int(WXK_NUMPAD_MULTIPLY), int(WXK_SUBTRACT),
              int(WXK_NUMPAD_SUBTRACT), int(WXK_ADD), int(WXK_NUMPAD_ADD), int(WXK_LEFT), int(WXK_RIGHT)}) {
            SCOPED_TRACE(key);
            for (const wxEventType type : {wxEVT_KEY_DOWN, wxEVT_CHAR}) {
                wxKeyEvent event(type);
                event.m_keyCode = key;
                // Printable codes below WXK_START also carry their character; the special keys
                // carry WXK_NONE, as the toolkit sends them.
                event.m_uniChar = key < WXK_START ? static_cast<wxChar>(key) : static_cast<wxChar>(WXK_NONE);
                event.SetEventObject(tree);
                tree->ProcessWindowEvent(event);
            }
            // One pump, so any work the keys queued runs before the checks.
            Pump(1);
            EXPECT_EQ(tree->GetCount(), entries);
            std::size_t i = 0;
            for (wxTreeItemId item = tree->GetFirstChild(tree->GetRootItem(), cookie); item.IsOk();
                 item = tree->GetNextChild(tree->GetRootItem(), cookie))
                EXPECT_EQ(tree->IsExpanded(item), expanded[i++]) << tree->GetItemText(item);
        }
    }
}

TEST_F(BarsTest, ARebuildAskedForInsideTheTreesHandlerWaitsUntilItReturns) {
    MakeProgram();
    twVNSimulationTreeCtrl& tree = Frame().GetSimulationTreeBar()->GetTree();
    unsigned entriesInside = 0;
    // Inside the handler a reset, an update and another reset are asked for, one after the other.
    tree.OnEntrySelected([&](const SimulationIndex&) {
        Frame().ResetUI();
        Frame().UpdateUI(Doc().GetCurrentIndex());
        Frame().ResetUI();
        entriesInside = tree.GetCount();
    });
    Click(tree, Find(tree, "bracket"));
    // More than three entries inside the handler shows that none of those requests rebuilt the
    // tree while the handler was running.
    EXPECT_GT(entriesInside, 3u);
    // Once the handler returns, the last request, a reset, is the one carried out, so the tree
    // ends empty.
    EXPECT_EQ(tree.GetCount(), 0u);
}

TEST_F(BarsTest, ADoubleClickDuringPlayIsTurnedAway) {
    MakeProgram();
    wxTreeCtrl& tree = Frame().GetSimulationTreeBar()->GetTree();
    bool clicked = false;
    // Captures the trace, which is where the refusal is reported.
    misc::twTraceCapture trace;
    // Inside the run's first message loop, on the entry as the tree shows it then.
    Frame().CallAfter([&] {
        Click(tree, FindPrefix(tree, "Position     5.50"), true);
        clicked = true;
    });
    Doc().m_settings.Set(L"Animate", true);
    Doc().OnSimulationPlay();
    Pump();
    EXPECT_TRUE(clicked);
    // The play still reaches the end, so the double click never moved the simulation.
    EXPECT_EQ(Library().GetSimulationTime(), end);
    bool refused = false;
    for (const std::string& line : trace.Lines())
        refused = refused || line.find("refused while the simulation runs") != std::string::npos;
    EXPECT_TRUE(refused);
}

TEST_F(BarsTest, SliderSimulatesOnlyWhenTheThumbIsReleased) {
    MakeProgram();
    twVNSliderProgressBar& bar = *Frame().GetSliderBar();
    wxSlider& slider = bar.GetSlider();
    // The maximum is the end time rounded up: an end of 39.3 gives 40.29999, which truncates to
    // 40; an exact whole end stays the same.
    EXPECT_EQ(slider.GetMax(), static_cast<int>(end + 0.99999f));

    // A line step only moves the slider and shows in the status bar where that time lies; the
    // simulation stays at 0.
    Scroll(slider, wxEVT_SCROLL_LINEDOWN, 7);
    EXPECT_EQ(StatusText(),
              "At time : 7 go to Operation Number : " + std::to_string(operation.GetID()) + " Move : 6");
    EXPECT_EQ(Library().GetSimulationTime(), 0.0f);

    // Releasing the thumb simulates to the slider's value, and the slider stays usable afterwards.
    Scroll(slider, wxEVT_SCROLL_THUMBRELEASE, 15);
    EXPECT_EQ(Library().GetSimulationTime(), 15.0f);
    EXPECT_TRUE(slider.IsEnabled());

    // Releasing at 0 also simulates, going back to the start.
    Scroll(slider, wxEVT_SCROLL_THUMBRELEASE, 0);
    EXPECT_EQ(Library().GetSimulationTime(), 0.0f);
}

TEST_F(BarsTest, ReleaseDuringPlayIsTurnedAway) {
    MakeProgram();
    wxSlider& slider = Frame().GetSliderBar()->GetSlider();
    // Queued, so the release arrives while the play is running.
    Frame().CallAfter([&] { Scroll(slider, wxEVT_SCROLL_THUMBRELEASE, 3); });
    Doc().m_settings.Set(L"Animate", true);
    Doc().OnSimulationPlay();
    Pump();
    EXPECT_EQ(Library().GetSimulationTime(), end);
    // The slider follows the play to its end, and the release at 3 is ignored.
    EXPECT_EQ(slider.GetValue(), slider.GetMax());
}

TEST_F(BarsTest, WheelZoomsSliderAndTimeline) {
    MakeProgram();
    twVNSliderProgressBar& bar = *Frame().GetSliderBar();
    const int width = bar.GetSlider().GetSize().x;
    Wheel(bar.GetSlider(), 1);
    Wheel(bar.GetTimeline(), 1);
    Wheel(bar, 1);
    // 1.331 is 1.1 cubed: each of the three notches scales the zoom by 1.1, whichever of the three
    // windows receives it.
    EXPECT_NEAR(bar.GetZoom(), 1.331f, 1e-5f);
    EXPECT_GT(bar.GetSlider().GetSize().x, width);
    for (int i = 0; i < 10; ++i)
        Wheel(bar.GetSlider(), -1);
    // Ten notches back after three up ends at exactly 1.0, so the zoom never goes below 1.
    EXPECT_EQ(bar.GetZoom(), 1.0f);
    for (int i = 0; i < 1000; ++i)
        Wheel(bar.GetSlider(), 1);
    // A thousand notches are not allowed to widen the slider past MaxSliderWidth, and the slider's
    // value stays at 0.
    EXPECT_LE(bar.GetSlider().GetSize().x, MaxSliderWidth);
    EXPECT_EQ(bar.GetSlider().GetValue(), 0);
}

TEST_F(BarsTest, TimelinePaintsDoneLeftAndPendingRightOfThePosition) {
    twVNProgressCtrl& timeline = TimelineWithRow(L"c");
    // Red sits in the low byte, the same packing as the pixel lambda below.
    const std::uint32_t red = 0x000000FF;
    // One segment from 0 to 100 fills the whole row; the second field is the end and the third the
    // start.
    timeline.AddSegment(0, {red, 100.0f, 0.0f});
    // Position 25 is x 100, so x 50 lies in the done part and x 150 in the pending part.
    timeline.SetPos(25);
    const wxImage image = timeline.Render().ConvertToImage();
    const auto pixel = [&](int x, int y) {
        return static_cast<std::uint32_t>(image.GetRed(x, y) | image.GetGreen(x, y) << 8 |
                                          image.GetBlue(x, y) << 16);
    };
    // Inside the frame of each part.
    for (int y = 13; y < 25; ++y) {
        SCOPED_TRACE(y);
        // Rows 13 to 24 give line indexes 0 to 11 of the raised brush.
        EXPECT_EQ(pixel(50, y),
                  MakeRaisedBrushLines(DonePainterColour(red))[static_cast<std::size_t>(y % 13)]);
        EXPECT_EQ(pixel(150, y),
                  MakeRaisedBrushLines(PendingPainterColour(red))[static_cast<std::size_t>(y % 13)]);
    }
    // Each part has a frame in its plain colour: the split lies between x 99 and 100.
    EXPECT_EQ(pixel(99, 18), DonePainterColour(red));
    EXPECT_EQ(pixel(100, 18), PendingPainterColour(red));
}

// Operations that start close together: their start times are written where there is room, never
// over each other or over the channel's name.
TEST_F(BarsTest, TimelineLabelsNeverOverlap) {
    twVNProgressCtrl& timeline = TimelineWithRow(L"a channel with a long name");
    // Each segment is half a unit long, and several start only 0.5 to 1.5 units apart, i.e. 2 to 6
    // pixels.
    for (const float start : {2.0f, 10.0f, 11.0f, 12.5f, 13.0f, 40.0f, 41.0f, 80.0f})
        timeline.AddSegment(0, {0x000000FF, start + 0.5f, start});
    timeline.SetFullRepaint();
    timeline.Render();
    const std::vector<wxRect>& labels = timeline.GetDrawnLabels();
    ASSERT_GE(labels.size(), 3u);
    // The first label drawn starts at the left edge.
    EXPECT_EQ(labels.front().x, 0);
    for (std::size_t i = 0; i < labels.size(); ++i)
        for (std::size_t j = i + 1; j < labels.size(); ++j)
            EXPECT_FALSE(labels[i].Intersects(labels[j])) << i << " and " << j;
}

TEST_F(BarsTest, OutputWindowShowsDumpsAndResetEmptiesIt) {
    MakeProgram();
    SimulationIndex index;
    index.operation = operation;
    Frame().UpdateOutputWindow(L"Dump Operation", index);
    const wxString text = Frame().GetOutputBar()->GetTextWindow().GetValue();
    // The dump starts with the operation's id and the 40 moves MakeProgram added.
    EXPECT_TRUE(text.StartsWith("Operation ID " + std::to_string(operation.GetID()) + " has 40 moves"));
    // The last move, id 39, shows up on a line of its own.
    EXPECT_THAT(text.utf8_string(), HasSubstr("\nMILL  linear  cut    mvID 39\t"));
    // The dump uses plain newlines only, with no carriage returns.
    EXPECT_EQ(text.Find('\r'), wxNOT_FOUND);

    index.operation = Vornal::vnOperationID(999);
    // An operation id that is unknown to the library leaves the output text as it was.
    Frame().UpdateOutputWindow(L"Dump Operation", index);
    EXPECT_EQ(Frame().GetOutputBar()->GetTextWindow().GetValue(), text);

    Frame().ResetUI();
    // Resetting the UI empties the output window.
    EXPECT_TRUE(Frame().GetOutputBar()->GetTextWindow().IsEmpty());
}
