#pragma once

#include "misc/twString.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class CVornalApplicationDoc;
namespace Vornal {
class twVornalInterface;
}

// The largest time the slider and the timeline show. A start time typed in a grid can put an
// operation anywhere, but the controls' integer ranges cannot follow.
inline constexpr int TimeUnitLimit = 1000000000;

// A library time on the slider: rounded to the nearest whole unit, clamped to 0..TimeUnitLimit,
// NaN as 0.
int SliderTimeOf(double time);
// A time brought up to a whole unit as the timeline's end (37.0 gives 37, 37.2 gives 38), clamped
// the same way.
int WholeTimeUnitsAbove(double time);

// The timeline's rows and what its paint draws, without a window: the control only carries out
// the strokes. Colours are packed 0x00BBGGRR.
class twTimelineModel {
public:
    static constexpr int RowHeight = 26;
    static constexpr int LabelHeight = 12;
    static constexpr std::uint32_t GapColour = 0x00C8C8C8; // RGB(200, 200, 200)

    struct Segment {
        std::uint32_t colour = 0;
        float end = 0.0f;
        float start = 0.0f;
    };
    struct Row {
        std::vector<Segment> segments;
        misc::twstring label;
    };

    enum class StrokeKind { Band, Label, Gap, Done, Pending };
    // Band: the row's label band filled with the face colour. Label: the text at (x, the row's
    // top). The others: a stretch from x to right in the row's bar, filled by the kind's painter
    // from the colour.
    struct Stroke {
        StrokeKind kind = StrokeKind::Gap;
        int row = 0;
        int x = 0;
        int right = 0;
        std::uint32_t colour = 0;
        misc::twstring text;
    };

    int AddRow(const misc::twstring& label);
    // A row index outside the rows adds nothing.
    void AddSegment(int row, const Segment& segment);
    void ClearRows();
    const std::vector<Row>& GetRows() const { return m_rows; }

    void SetRange(int low, int high);
    int GetLow() const { return m_low; }
    int GetHigh() const { return m_high; }
    void SetPosition(int position) { m_position = position; }
    int GetPosition() const { return m_position; }
    void SetFullRepaint() { m_fullRepaint = true; }
    bool GetFullRepaint() const { return m_fullRepaint; }
    int GetLastPosition() const { return m_lastPosition; }

    // The x of a time within a client area starting at `left`, `width` wide.
    int X(double time, int left, int width) const;

    // What one paint draws, in order; afterwards the next paint is a partial one that redraws only
    // the segments the position has moved over since.
    std::vector<Stroke> Paint(int left, int width);

private:
    std::vector<Row> m_rows;
    int m_low = 0;
    int m_high = 100;
    int m_position = 0;
    int m_lastPosition = 0;
    bool m_fullRepaint = true;
};

// Whether the move of the position from L to P leaves the segment s..e as it was painted.
bool IsUntouched(float s, float P, float L, float e);

// The 13 lines (top first) of a segment brush from a base colour: shaded is dark at the top,
// raised light at the top.
std::array<std::uint32_t, 13> MakeShadedBrushLines(std::uint32_t colour);
std::array<std::uint32_t, 13> MakeRaisedBrushLines(std::uint32_t colour);
// The colour each painter derives from the colour it is given; the gap brush is shaded, the other
// two raised.
std::uint32_t GapPainterColour(std::uint32_t colour);
std::uint32_t DonePainterColour(std::uint32_t colour);
std::uint32_t PendingPainterColour(std::uint32_t colour);

// The rows of the channels and their operations' segments. Returns the end of the last operation
// in whole time units and sets `channels` to the number of rows. Without a document nothing
// changes; without operations or channels the rows are cleared, `channels` is left as it was and
// the result is 0.
int BuildTimeline(CVornalApplicationDoc* document, twTimelineModel& timeline, int& channels);

// The slider bar's horizontal zoom and the places of its two controls.
struct twSliderBarLayout {
    int sliderX = 0, sliderY = 0, sliderWidth = 0, sliderHeight = 30;
    int timelineX = 0, timelineY = 10, timelineWidth = 0, timelineHeight = 0;
};
// The widest the slider may become: beyond this the window system refuses the size.
inline constexpr int MaxSliderWidth = 32767;
twSliderBarLayout LayoutSliderBar(int barWidth, float zoom, float anchor, int timelineHeight);
// The zoom after a wheel turn of `delta` (120 a notch) over a bar `barWidth` wide: 10 % a notch,
// never below 1 and never so far that the slider outgrows MaxSliderWidth.
float ZoomAfterWheel(float zoom, int delta, int barWidth);

// What the time slider does when the user moves it. Moving shows the time and the operation there
// in the status bar; only the release of the thumb simulates. A move that arrives while the
// slider's own time change runs (from its nested message loop) is turned away.
//
// Whatever a mouse button held on the slider moved is a drag of the thumb, however the toolkit
// reports the move: a first step that lands on an end in one motion comes as a page, and no
// release of the thumb follows it. The button's release then simulates.
class twTimeSliderScroll {
public:
    void OnButtonPressed();
    // `enable` disables the slider during the time change and enables it again afterwards.
    // Returns false when turned away.
    bool OnScroll(CVornalApplicationDoc* document, int t, bool released,
                  const std::function<void(bool)>& enable);
    // After the toolkit has reported what the button's release did: simulates to t when the slider
    // moved while the button held it and no release of the thumb simulated that. Returns false
    // when nothing was owed or it was turned away.
    bool OnButtonReleased(CVornalApplicationDoc* document, int t, const std::function<void(bool)>& enable);
    bool IsRunning() const { return m_running; }

private:
    bool m_running = false;
    bool m_held = false;
    bool m_dragged = false;
};

// Where the simulation stands at a time: the first operation active then, its move then (the
// first whose end is not before the time) and the fraction of that move done; -1 where none.
struct twTimePlace {
    int operation = -1;
    int move = -1;
    float positionInMove = 0.0f;
};
twTimePlace PlaceAtTime(const Vornal::twVornalInterface& library, float time);

// "At time : %d go to Operation Number : %d Move : %d": the first operation active at t and its
// move at t (PlaceAtTime), -1 where none.
misc::twstring SliderStatusText(CVornalApplicationDoc& document, int t);
