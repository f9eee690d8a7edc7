/*
 * Tests the timeline model's pixel geometry, stroke colours and painting, and the conversion of
 * times to whole slider units. They also cover the slider bar's layout and wheel zoom, building
 * timeline rows from a fixture document, and the time slider's scroll and button handling. Paint
 * results are compared as text through Describe, so each expectation lists strokes in the order
 * Paint emits them. The slider tests drive OnButtonPressed, OnScroll and OnButtonReleased in
 * sequence. They check the time changes the fixture library records and the calls the host
 * records, including calls made re-entrantly from the host's message pump.
 */
#include "BarsFixture.h"

#include "document/twTimeline.h"

#include <gmock/gmock.h>

#include <cmath>
#include <limits>

using ::testing::ElementsAre;
using Stroke = twTimelineModel::Stroke;
using Kind = twTimelineModel::StrokeKind;

namespace {

// Packs red into the low byte, green into the next and blue into the third, so Rgb(255, 0, 0) is
// 0xFF and Rgb(0, 0, 255) is 0xFF0000.
std::uint32_t Rgb(int r, int g, int b) {
    return static_cast<std::uint32_t>(r | g << 8 | b << 16);
}

// One line per stroke: kind, row, x range, colour or text.
std::vector<std::string> Describe(const std::vector<Stroke>& strokes) {
    // Indexed by the stroke kind's integer value, so this order must follow the order of
    // StrokeKind's enumerators.
    static const char* const names[] = {"band", "label", "gap", "done", "pending"};
    std::vector<std::string> lines;
    for (const Stroke& s : strokes) {
        std::string line = std::string(names[static_cast<int>(s.kind)]) + " " + std::to_string(s.row) + " " +
                           std::to_string(s.x);
        // Only labels carry text and bands carry only a start, so every other kind prints its
        // right edge as a range.
        if (s.kind == Kind::Label)
            line += " " + misc::ToUtf8(s.text);
        else if (s.kind != Kind::Band)
            line += ".." + std::to_string(s.right);
        lines.push_back(line);
    }
    return lines;
}

} // namespace

// X maps a time to offset + time * width / range, truncated: 33 * 400 / 100 gives 132, and with
// offset 12 gives 144. A time of 0.999 over 50 pixels gives 0.4995, which becomes 0. A NaN time
// and an empty range both return the bare offset.
TEST(TimelineGeometry, XOfATimeTruncatesAsTheControlAlwaysHas) {
    twTimelineModel timeline;
    timeline.SetRange(0, 100);
    EXPECT_EQ(timeline.X(25, 0, 400), 100);
    EXPECT_EQ(timeline.X(33, 0, 400), 132);
    EXPECT_EQ(timeline.X(33, 12, 400), 144);
    EXPECT_EQ(timeline.X(0.999, 0, 50), 0);
    // A time typed far beyond the range stays a number of pixels.
    EXPECT_GT(timeline.X(1e30, 0, 400), 400);
    EXPECT_EQ(timeline.X(std::numeric_limits<double>::quiet_NaN(), 5, 400), 5);
    timeline.SetRange(7, 7);
    EXPECT_EQ(timeline.X(25, 3, 400), 3);
}

// Each row is a segment start s, two positions P and L in either order, and a segment end e. A
// segment counts as untouched only when both of its ends lie on the same side of both positions,
// with equality counting as not crossing.
TEST(TimelineGeometry, IsUntouchedInBothDirectionsOfTheMove) {
    const struct {
        float s, P, L, e;
        bool untouched;
    } cases[] = {
        {10, 20, 30, 40, false},                          // reaches over both positions
        {10, 30, 20, 40, false},                          // the same moving back
        {25, 20, 30, 40, false},                          // start between
        {25, 30, 20, 40, false}, {10, 20, 30, 25, false}, // end between
        {40, 20, 30, 10, false},                          // start after its end, over both
        {0, 20, 30, 10, true},                            // left of both
        {35, 20, 30, 40, true},                           // right of both
        {20, 20, 30, 30, true},                           // equal values count as untouched
        {20, 20, 20, 30, true},                           // no move at all
        {10, 20, 20, 30, false},                          // a segment over an unmoved position is redrawn
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.s << " " << c.P << " " << c.L << " " << c.e);
        EXPECT_EQ(IsUntouched(c.s, c.P, c.L, c.e), c.untouched);
    }
}

TEST(TimelineColours, PaintersAndBrushes) {
    // The gap painter is a fixed light grey. The done painter scales each channel to nine tenths,
    // so 100 and 200 become 90 and 180.
    EXPECT_EQ(GapPainterColour(twTimelineModel::GapColour), Rgb(217, 217, 217));
    EXPECT_EQ(DonePainterColour(Rgb(100, 200, 0)), Rgb(90, 180, 0));
    EXPECT_EQ(PendingPainterColour(Rgb(100, 200, 0)), Rgb(194, 217, 172));

    const auto shaded = MakeShadedBrushLines(Rgb(200, 0, 255));
    EXPECT_EQ(shaded[0], Rgb(160, 0, 204));    // 0.8 c at the top
    EXPECT_EQ(shaded[5], Rgb(190, 0, 243));    // c (5 / 6.5) + 0.8 c (1.5 / 6.5)
    EXPECT_EQ(shaded[6], Rgb(200, 0, 255));    // the base colour at the turn
    EXPECT_EQ(shaded[12], Rgb(240, 188, 255)); // near c + 0.8 (255 - c) at the bottom
    const auto raised = MakeRaisedBrushLines(Rgb(200, 0, 255));
    EXPECT_EQ(raised[0], Rgb(244, 204, 255));
    EXPECT_EQ(raised[6], Rgb(200, 0, 255));
    EXPECT_EQ(raised[12], Rgb(163, 0, 207));
}

TEST(TimelinePaint, FullPaintSplitsAtThePositionAndFillsTheGaps) {
    // The range 0..40 over 400 pixels gives 10 pixels per time unit. Each segment's initialisers
    // are colour, end and start, as the strokes 205..300 for the second segment show.
    twTimelineModel timeline;
    timeline.SetRange(0, 40);
    const int row = timeline.AddRow(L"Channel 1");
    timeline.AddSegment(row, {Rgb(255, 0, 0), 10.0f, 0.0f});
    timeline.AddSegment(row, {Rgb(0, 255, 0), 30.0f, 20.5f});
    timeline.AddRow(L"empty");
    // Row 7 does not exist, and no stroke in the expected list comes from it.
    timeline.AddSegment(7, {Rgb(0, 0, 255), 1.0f, 0.0f});
    timeline.SetPosition(25);
    // Position 25 maps to x 250, so the segment 20.5..30 splits into pending 250..300 and done
    // 205..250, with the pending part emitted first. Only the segment that starts after 0 gets a
    // time label. Gaps fill 100..205 and 300..400, and a row without segments becomes a single
    // gap.
    EXPECT_THAT(Describe(timeline.Paint(0, 400)),
                ElementsAre("band 0 0", "label 0 0 Channel 1", "done 0 0..100", "gap 0 100..205",
                            "label 0 205 20.50", "pending 0 250..300", "done 0 205..250", "gap 0 300..400",
                            "band 1 0", "label 1 0 empty", "gap 1 0..400"));
    // A full paint clears the full-repaint flag and records the position, which lets the next
    // paint be partial.
    EXPECT_FALSE(timeline.GetFullRepaint());
    EXPECT_EQ(timeline.GetLastPosition(), 25);
}

TEST(TimelinePaint, APositionLeftOfEverySegmentDrawsThemAllPending) {
    twTimelineModel timeline;
    timeline.SetRange(0, 40);
    timeline.AddRow(L"c");
    timeline.AddSegment(0, {Rgb(255, 0, 0), 10.0f, 5.0f});
    timeline.AddSegment(0, {Rgb(255, 0, 0), 40.0f, 10.0f});
    timeline.SetPosition(0);
    // Everything lies right of the position, so both segments are pending. The second segment
    // reaches the right edge at 400, so no trailing gap follows it.
    EXPECT_THAT(Describe(timeline.Paint(0, 400)),
                ElementsAre("band 0 0", "label 0 0 c", "gap 0 0..50", "label 0 50 5.00", "pending 0 50..100",
                            "label 0 100 10.00", "pending 0 100..400"));
}

TEST(TimelinePaint, ALaterPaintRedrawsOnlyTheSegmentsThePositionCrossed) {
    twTimelineModel timeline;
    timeline.SetRange(0, 40);
    timeline.AddRow(L"c");
    timeline.AddSegment(0, {Rgb(255, 0, 0), 10.0f, 0.0f});
    timeline.AddSegment(0, {Rgb(255, 0, 0), 20.0f, 10.0f});
    timeline.AddSegment(0, {Rgb(255, 0, 0), 40.0f, 30.0f});
    timeline.SetPosition(5);
    timeline.Paint(0, 400);
    timeline.SetPosition(15);
    // Moving from 5 to 15 redraws the first segment as wholly done and splits the second at x 150.
    // The segment 30..40 lies beyond both positions and is skipped, along with bands, labels and
    // gaps.
    EXPECT_THAT(Describe(timeline.Paint(0, 400)),
                ElementsAre("done 0 0..100", "pending 0 150..200", "done 0 100..150"));
    // Without a move only the segment that holds the position is redrawn.
    EXPECT_THAT(Describe(timeline.Paint(0, 400)), ElementsAre("pending 0 150..200", "done 0 100..150"));

    timeline.ClearRows();
    // Clearing the rows asks for a full repaint again, and a model without rows paints no strokes.
    EXPECT_TRUE(timeline.GetFullRepaint());
    EXPECT_TRUE(timeline.Paint(0, 400).empty());
}

TEST(TimeUnits, SliderTimesAndTimelineEndsAreClampedWholeUnits) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double time;
        int slider;
        int end;
    } cases[] = {
        {5.5, 6, 6},   {5.49, 5, 6}, {37.0, 37, 37}, {37.2, 37, 38},
        {0.0, 0, 0},   {-3.0, 0, 0}, {nan, 0, 0},    {1e30, TimeUnitLimit, TimeUnitLimit},
        {-1e30, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time);
        EXPECT_EQ(SliderTimeOf(c.time), c.slider);
        EXPECT_EQ(WholeTimeUnitsAbove(c.time), c.end);
    }
}

TEST(SliderBarLayout, ZoomGrowsAroundTheAnchorWithinTheWindowLimit) {
    // At a width of 530 the slider starts at 10 and is 500 wide. The timeline is inset to 22..498,
    // 476 wide. The slider sits 2 pixels below the timeline's bottom edge, 10 + 52.
    const twSliderBarLayout plain = LayoutSliderBar(530, 1.0f, 0.0f, 52);
    EXPECT_EQ(plain.sliderX, 10);
    EXPECT_EQ(plain.sliderWidth, 500);
    EXPECT_EQ(plain.sliderY, 64);
    EXPECT_EQ(plain.timelineX, 22);
    EXPECT_EQ(plain.timelineWidth, 476);
    EXPECT_EQ(plain.timelineY, 10);
    EXPECT_EQ(plain.timelineHeight, 52);
    // A third channel: 26 pixels more timeline, the slider 26 pixels lower.
    EXPECT_EQ(LayoutSliderBar(530, 1.0f, 0.0f, 78).sliderY, plain.sliderY + 26);

    // Zoom grows the slider about the anchor: 260 - (260 - 10) * 2 gives -240, and the width
    // doubles to 1000.
    const twSliderBarLayout zoomed = LayoutSliderBar(530, 2.0f, 260.0f, 52);
    EXPECT_EQ(zoomed.sliderX, -240);
    EXPECT_EQ(zoomed.sliderWidth, 1000);

    float zoom = 1.0f;
    // Each forward notch multiplies the zoom by 1.1, giving 1.1^3 = 1.331. Each back notch
    // multiplies it by 0.9, but the zoom never falls below 1.0.
    for (int notch = 0; notch < 3; ++notch)
        zoom = ZoomAfterWheel(zoom, 120, 530);
    EXPECT_NEAR(zoom, 1.331f, 1e-5f);
    float back = 1.0f;
    for (int notch = 0; notch < 5; ++notch)
        back = ZoomAfterWheel(back, -120, 530);
    EXPECT_EQ(back, 1.0f);
    // The wheel's value is a signed 16-bit word: 65416 is one notch back.
    EXPECT_EQ(ZoomAfterWheel(1.5f, 65416, 530), 1.5f - 0.15f);

    float far = 1.0f;
    for (int notch = 0; notch < 1000; ++notch)
        far = ZoomAfterWheel(far, 120, 530);
    // A thousand forward notches would overflow any width, but the width stays within 100 pixels
    // below MaxSliderWidth.
    const twSliderBarLayout capped = LayoutSliderBar(530, far, 530.0f, 52);
    EXPECT_LE(capped.sliderWidth, MaxSliderWidth);
    EXPECT_GT(capped.sliderWidth, MaxSliderWidth - 100);
    EXPECT_EQ(ZoomAfterWheel(1.0f, 120, 10), 1.1f);
}

namespace {

class TimelineBuildTest : public BarsFixture {
protected:
    // Starting channels at -1 lets the tests see whether BuildTimeline wrote it.
    void SetUp() override { library.channelNames = {L"Mill", L"Lathe"}; }
    twTimelineModel timeline;
    int channels = -1;
};

} // namespace

TEST_F(TimelineBuildTest, RowsPerChannelAndTheEndInWholeUnits) {
    // Operation 2 has -1 in the fourth argument, and row 0 still ends up with only operation 0's
    // segment.
    AddOperation(0, 0.0f, 12.0f, 5, 0);
    AddOperation(1, 12.0f, 25.2f, 6, 1);
    AddOperation(2, 3.0f, 1.0f, -1, 0);
    library.channelNames.emplace_back(L"Idle");
    // The third argument is a duration, so operation 1 ends at 12 + 25.2 = 37.2, and the
    // whole-unit end is 38. The channel name added afterwards gives a third row without segments.
    EXPECT_EQ(BuildTimeline(&doc, timeline, channels), 38);
    EXPECT_EQ(channels, 3);
    const auto& rows = timeline.GetRows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].label, L"Mill");
    ASSERT_EQ(rows[0].segments.size(), 1u);
    EXPECT_EQ(rows[0].segments[0].start, 0.0f);
    EXPECT_EQ(rows[0].segments[0].end, 12.0f);
    EXPECT_EQ(rows[0].segments[0].colour, doc.GetOperationColorRef(0));
    ASSERT_EQ(rows[1].segments.size(), 1u);
    EXPECT_FLOAT_EQ(rows[1].segments[0].end, 37.2f);
    EXPECT_EQ(rows[1].segments[0].colour, doc.GetOperationColorRef(1));
    EXPECT_TRUE(rows[2].segments.empty());
}

TEST_F(TimelineBuildTest, WithoutOperationsOrChannelsTheRowsAreEmpty) {
    timeline.AddRow(L"old");
    // Without operations the old rows are cleared but channels keeps its -1. A null document
    // leaves the rows as they were.
    EXPECT_EQ(BuildTimeline(&doc, timeline, channels), 0);
    EXPECT_TRUE(timeline.GetRows().empty());
    EXPECT_EQ(channels, -1);

    AddOperation(0, 0.0f, 12.0f, 5, 0);
    library.channelNames.clear();
    EXPECT_EQ(BuildTimeline(&doc, timeline, channels), 0);
    EXPECT_EQ(channels, -1);

    timeline.AddRow(L"kept");
    EXPECT_EQ(BuildTimeline(nullptr, timeline, channels), 0);
    EXPECT_EQ(timeline.GetRows().size(), 1u);
}

TEST_F(TimelineBuildTest, AStartTimeTypedFarAwayGivesAClampedEnd) {
    AddOperation(0, 1e30f, 1.0f, 5, 0);
    // A start of 1e30 and a NaN start both produce the clamped end, never a wrapped or negative
    // one.
    EXPECT_EQ(BuildTimeline(&doc, timeline, channels), TimeUnitLimit);
    AddOperation(1, std::numeric_limits<float>::quiet_NaN(), 1.0f, 5, 0);
    EXPECT_EQ(BuildTimeline(&doc, timeline, channels), TimeUnitLimit);
}

namespace {

class TimeSliderTest : public BarsFixture {
protected:
    void SetUp() override {
        // Operation 1 runs from 10 to 20, and its three moves end at 2, 6 and 10 with durations 2,
        // 4 and 4. That covers 0..2, 2..6 and 6..10 relative to the operation's start, so time 15
        // falls in move 1.
        AddProcess(0);
        AddOperation(0, 0.0f, 10.0f, 5, 0);
        AddOperation(1, 10.0f, 10.0f, 5, 0);
        for (float end : {2.0f, 6.0f, 10.0f}) {
            misc::twAutoPointer<Vornal::vnMoveDef> move(new Vornal::vnMoveDefMill());
            move->endTime = end;
            move->duration = end == 2.0f ? 2.0f : 4.0f;
            library.moves[1].push_back(move);
        }
    }
    bool Scroll(int t, bool released) {
        // Records each value passed to the enable callback, so a test can check that a run
        // switched the control off and then on again.
        return slider.OnScroll(&doc, t, released, [this](bool on) { enables.push_back(on); });
    }
    twTimeSliderScroll slider;
    std::vector<bool> enables;
};

} // namespace

TEST_F(TimeSliderTest, ReleasingTheThumbSimulatesOnce) {
    EXPECT_TRUE(Scroll(15, true));
    EXPECT_EQ(library.timeChanges, std::vector<float>{15.0f});
    EXPECT_EQ(host.calls.front(), "SetStatusText At time : 15 go to Operation Number : 1 Move : 1");
    EXPECT_EQ(host.calls.back(), "UpdateAllViews");
    // The run disables the control first and re-enables it last, around a single time change.
    EXPECT_THAT(enables, ElementsAre(false, true));
}

TEST_F(TimeSliderTest, MovingWithoutReleaseOnlyShowsTheTime) {
    const struct {
        int t;
        const char* status;
    } cases[] = {
        {11, "At time : 11 go to Operation Number : 1 Move : 0"},
        {12, "At time : 12 go to Operation Number : 1 Move : 0"},
        {20, "At time : 20 go to Operation Number : 1 Move : 2"},
        {5, "At time : 5 go to Operation Number : 0 Move : -1"},
        {25, "At time : 25 go to Operation Number : -1 Move : -1"},
    };
    for (const auto& c : cases) {
        host.calls.clear();
        EXPECT_TRUE(Scroll(c.t, false));
        EXPECT_THAT(host.calls, ElementsAre(std::string("SetStatusText ") + c.status));
    }
    EXPECT_TRUE(library.timeChanges.empty());
    EXPECT_TRUE(enables.empty());
}

TEST_F(TimeSliderTest, ReleaseAtZeroAsksForNoOperations) {
    EXPECT_TRUE(Scroll(0, true));
    // At time 0 the move lookup is never queried, yet the time change still happens.
    EXPECT_FALSE(library.Called("GetMovesAtTime"));
    EXPECT_EQ(host.calls.front(), "SetStatusText At time : 0 go to Operation Number : -1 Move : -1");
    EXPECT_EQ(library.timeChanges, std::vector<float>{0.0f});
}

TEST_F(TimeSliderTest, ScrollsDuringItsOwnTimeChangeAreTurnedAway) {
    bool inner = true;
    // The inner scroll arrives from the host's pump while the outer time change runs. It returns
    // false and adds no time change.
    host.onPump = [&] {
        host.onPump = nullptr;
        inner = Scroll(3, true);
    };
    EXPECT_TRUE(Scroll(15, true));
    EXPECT_FALSE(inner);
    EXPECT_EQ(library.timeChanges, std::vector<float>{15.0f});
    EXPECT_FALSE(slider.IsRunning());
}

TEST_F(TimeSliderTest, AReleaseDuringPlayAsksForNoSecondTimeChange) {
    // Play produces the single recorded time change, and a release during it does not add a second
    // one.
    host.onPump = [&] {
        host.onPump = nullptr;
        Scroll(3, true);
    };
    doc.OnSimulationPlay();
    EXPECT_EQ(library.timeChanges.size(), 1u);
    EXPECT_FALSE(slider.IsRunning());
}

// What a mouse button held on the slider moved simulates once, when the thumb is released or, where
// the toolkit reports no release of it, when the button lets go; a button that moved nothing, and
// moves made without one, simulate nothing.
TEST_F(TimeSliderTest, WhatAHeldButtonMovedSimulatesOnceWhenItLetsGo) {
    enum Step { Press, Move, ThumbRelease, ButtonUp };
    const struct {
        const char* name;
        std::vector<std::pair<Step, int>> steps;
        std::vector<float> simulated;
    } cases[] = {
        {"a flick to the left end", {{Press, 0}, {Move, 0}, {ButtonUp, 0}}, {0.0f}},
        {"a flick to the right end", {{Press, 0}, {Move, 20}, {ButtonUp, 20}}, {20.0f}},
        {"a slow drag", {{Press, 0}, {Move, 4}, {Move, 9}, {ThumbRelease, 9}, {ButtonUp, 9}}, {9.0f}},
        {"a click that moves nothing", {{Press, 0}, {ButtonUp, 0}}, {}},
        {"keys, then a click", {{Move, 3}, {Move, 4}, {Press, 0}, {ButtonUp, 4}}, {}},
        {"two flicks",
         {{Press, 0}, {Move, 20}, {ButtonUp, 20}, {Press, 0}, {Move, 0}, {ButtonUp, 0}},
         {20.0f, 0.0f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        library.timeChanges.clear();
        // A fresh slider for each case keeps pressed and moved state from leaking between cases.
        twTimeSliderScroll fresh;
        for (const auto& [step, t] : c.steps) {
            if (step == Press)
                fresh.OnButtonPressed();
            else if (step == ButtonUp)
                fresh.OnButtonReleased(&doc, t, {});
            else
                fresh.OnScroll(&doc, t, step == ThumbRelease, {});
        }
        EXPECT_EQ(library.timeChanges, c.simulated);
    }
}

// The button's release reaches the slider while the thumb's release simulates (from the run's
// message loop): it owes nothing then, and nothing is turned away.
TEST_F(TimeSliderTest, AButtonLettingGoDuringTheThumbsReleaseAsksForNothing) {
    bool owed = true;
    host.onPump = [&] {
        host.onPump = nullptr;
        // Called from the pump while the thumb release simulates. A false result means nothing was
        // left owed to simulate.
        owed = slider.OnButtonReleased(&doc, 9, {});
    };
    slider.OnButtonPressed();
    Scroll(9, false);
    EXPECT_TRUE(Scroll(9, true));
    EXPECT_FALSE(owed);
    EXPECT_EQ(library.timeChanges, std::vector<float>{9.0f});
    // After the thumb's release has simulated, a later button release owes nothing either.
    EXPECT_FALSE(slider.OnButtonReleased(&doc, 9, {}));
}

TEST_F(TimeSliderTest, WithoutADocumentNothingHappens) {
    // Without a document the scroll is still accepted but reaches neither the host nor the
    // library.
    EXPECT_TRUE(slider.OnScroll(nullptr, 15, true, {}));
    EXPECT_TRUE(host.calls.empty());
}
