/*
 * Computes, without a window, what the timeline and the time slider show. BuildTimeline fills a
 * twTimelineModel with a row per channel and a segment per operation. Paint turns those into
 * strokes: everything after a row change, and afterwards only the segments the position crossed,
 * with m_fullRepaint and m_lastPosition kept between calls. The helpers derive the stroke colours,
 * the slider's layout, its zoom and its status text. twTimeSliderScroll carries its flags across
 * press, scroll and release, so only a release simulates.
 */
#include "document/twTimeline.h"

#include "document/VornalApplicationDoc.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace {

// Pixel and time values reach the integer casts only within this, whatever the float was.
constexpr double PixelLimit = 1.0e9;

// NaN is caught first because std::clamp cannot order it. Clamping before the cast keeps the
// conversion inside int range: 3.0e9 against PixelLimit gives 1000000000.
int ToInt(double value, double low, double high) {
    if (std::isnan(value))
        return 0;
    return static_cast<int>(std::clamp(value, low, high));
}

int Channel(std::uint32_t colour, int shift) {
    return static_cast<int>((colour >> shift) & 0xFFu);
}

// Each channel must be 0..255 or it spills into the next byte; every per-channel function in this
// file stays within that.
std::uint32_t Pack(int r, int g, int b) {
    return static_cast<std::uint32_t>(r) | static_cast<std::uint32_t>(g) << 8 |
           static_cast<std::uint32_t>(b) << 16;
}

template <class PerChannel>
std::uint32_t MapChannels(std::uint32_t colour, PerChannel perChannel) {
    return Pack(perChannel(Channel(colour, 0)), perChannel(Channel(colour, 8)),
                perChannel(Channel(colour, 16)));
}

// Each line k blends two tones of c; the top six lines weight them (k, 6.5 - k), the bottom seven
// (6.5 - k, k) with the tones swapped, so the brush turns at its middle.
template <class Top, class Bottom>
std::array<std::uint32_t, 13> BrushLines(std::uint32_t colour, Top top, Bottom bottom) {
    std::array<std::uint32_t, 13> lines{};
    for (int k = 0; k <= 5; ++k)
        lines[k] = MapChannels(colour, [&](int c) { return static_cast<int>(top(c, k)); });
    for (int k = 0; k <= 6; ++k)
        lines[6 + k] = MapChannels(colour, [&](int c) { return static_cast<int>(bottom(c, k)); });
    return lines;
}

double Dark(int c) {
    return 0.8 * c;
}
double Light(int c) {
    return c + 0.8 * (255 - c);
}

} // namespace

// Adding 0.5 before the truncating cast rounds to the nearest unit: 2.5 gives 3, 2.49 gives 2.
int SliderTimeOf(double time) {
    return ToInt(time + 0.5, 0.0, TimeUnitLimit);
}

// An end less than 0.00001 above a whole unit is not rounded up: 37.000005 gives 37.
int WholeTimeUnitsAbove(double time) {
    return ToInt(time + 0.99999, 0.0, TimeUnitLimit);
}

int twTimelineModel::AddRow(const misc::twstring& label) {
    m_fullRepaint = true;
    m_rows.push_back({{}, label});
    return static_cast<int>(m_rows.size()) - 1;
}

// Paint draws each gap from the end of the segment added before, so the order of these calls
// decides the gaps.
void twTimelineModel::AddSegment(int row, const Segment& segment) {
    if (row < 0 || row >= static_cast<int>(m_rows.size()))
        return;
    m_rows[row].segments.push_back(segment);
    m_fullRepaint = true;
}

void twTimelineModel::ClearRows() {
    m_rows.clear();
    m_fullRepaint = true;
}

void twTimelineModel::SetRange(int low, int high) {
    m_low = low;
    m_high = high;
}

// Example: with range 0..200, time 50, left 10 and width 400, p = 25, q = 10000 and x = 110. The
// integer division truncates toward zero, and times outside the range land outside the area.
int twTimelineModel::X(double time, int left, int width) const {
    // An empty range has no scale: everything sits at the left edge.
    if (m_high <= m_low)
        return left;
    const float p = static_cast<float>((time - m_low) * 100.0 / (static_cast<double>(m_high) - m_low));
    const int q = ToInt(static_cast<float>(width) * p, -PixelLimit, PixelLimit);
    return left + q / 100;
}

// A full repaint emits, per row, the band, the label, the gaps, the start labels and the
// Done/Pending strokes. A partial one emits only the Done/Pending strokes of segments that
// IsUntouched rejects.
std::vector<twTimelineModel::Stroke> twTimelineModel::Paint(int left, int width) {
    std::vector<Stroke> strokes;
    const int P = m_position;
    const int right = left + width;
    for (int i = 0; i < static_cast<int>(m_rows.size()); ++i) {
        const Row& row = m_rows[i];
        if (m_fullRepaint) {
            strokes.push_back({StrokeKind::Band, i, left, right, 0, {}});
            strokes.push_back({StrokeKind::Label, i, 0, 0, 0, row.label});
        }
        const int xP = X(P, left, width);
        float f = 0.0f;
        for (const Segment& segment : row.segments) {
            const float s = segment.start;
            const float e = segment.end;
            if (m_fullRepaint && f < s)
                strokes.push_back({StrokeKind::Gap, i, X(f, left, width), X(s, left, width), GapColour, {}});
            if (m_fullRepaint ||
                !IsUntouched(s, static_cast<float>(P), static_cast<float>(m_lastPosition), e)) {
                const int xs = X(s, left, width);
                const int xe = X(e, left, width);
                // "%0.2f" turns 12.5 into "12.50"; a segment starting at 0 gets no label.
                if (m_fullRepaint && s != 0.0f) {
                    char text[64];
                    std::snprintf(text, sizeof text, "%0.2f", static_cast<double>(s));
                    strokes.push_back({StrokeKind::Label, i, xs, 0, 0, misc::FromUtf8(text)});
                }
                // The split compares pixels, not times: the part left of the position is done, the
                // rest pending.
                if (xs < xP && xP < xe) {
                    strokes.push_back({StrokeKind::Pending, i, xP, xe, segment.colour, {}});
                    strokes.push_back({StrokeKind::Done, i, xs, xP, segment.colour, {}});
                } else if (xs < xP || !(xP < xe)) {
                    strokes.push_back({StrokeKind::Done, i, xs, xe, segment.colour, {}});
                } else {
                    strokes.push_back({StrokeKind::Pending, i, xs, xe, segment.colour, {}});
                }
            }
            f = e;
        }
        if (m_fullRepaint && f < static_cast<float>(m_high))
            strokes.push_back({StrokeKind::Gap, i, X(f, left, width), right, GapColour, {}});
    }
    // Paints stay partial until AddRow, AddSegment, ClearRows or SetFullRepaint asks for a full
    // one.
    m_fullRepaint = false;
    m_lastPosition = P;
    return strokes;
}

// A segment counts as touched when one of its ends lies strictly between L and P, or when it spans
// both. Example with L 10 and P 30: 20..40 and 0..50 are touched, 40..50 and 30..40 are not. When
// P equals L, a segment around the position still counts as touched.
bool IsUntouched(float s, float P, float L, float e) {
    const float lo = std::min(P, L);
    const float hi = std::max(P, L);
    const auto strictlyBetween = [&](float v) { return lo < v && v < hi; };
    if (strictlyBetween(s) || strictlyBetween(e))
        return false;
    if (s < lo && e > hi)
        return false;
    if (s > hi && e < lo)
        return false;
    return true;
}

std::array<std::uint32_t, 13> MakeShadedBrushLines(std::uint32_t colour) {
    return BrushLines(
        colour, [](int c, int k) { return c * (k / 6.5) + Dark(c) * ((6.5 - k) / 6.5); },
        [](int c, int k) { return c * ((6.5 - k) / 6.5) + Light(c) * (k / 6.5); });
}

std::array<std::uint32_t, 13> MakeRaisedBrushLines(std::uint32_t colour) {
    return BrushLines(
        colour, [](int c, int k) { return c * (k / 6.5) + Light(c) * ((6.5 - k) / 6.5); },
        [](int c, int k) { return c * ((6.5 - k) / 6.5) + Dark(c) * (k / 6.5); });
}

// Each channel moves 75 % of the way to white and is then scaled to 90 %: 0 gives 172, 200 gives
// 217.
std::uint32_t GapPainterColour(std::uint32_t colour) {
    return MapChannels(colour, [](int c) { return static_cast<int>(((255 - c) * 0.75 + c) * 0.9); });
}

std::uint32_t DonePainterColour(std::uint32_t colour) {
    return MapChannels(colour, [](int c) { return static_cast<int>(c * 0.9); });
}

std::uint32_t PendingPainterColour(std::uint32_t colour) {
    return GapPainterColour(colour);
}

int BuildTimeline(CVornalApplicationDoc* document, twTimelineModel& timeline, int& channels) {
    if (document == nullptr)
        return 0;
    // Rows are cleared before the library is asked for, so a document without a library also ends
    // with no rows and a result of 0.
    timeline.ClearRows();
    Vornal::twVornalInterface* library = document->GetManager();
    if (library == nullptr)
        return 0;
    std::vector<Vornal::vnOperationID> operations;
    library->GetOperationIDs(operations);
    if (operations.empty())
        return 0;
    std::vector<Vornal::vnChannelID> channelIDs;
    library->GetChannelIDs(channelIDs);
    if (channelIDs.empty())
        return 0;
    channels = static_cast<int>(channelIDs.size());

    int result = 0;
    for (const Vornal::vnChannelID& channel : channelIDs) {
        const int row = timeline.AddRow(library->GetChannelName(channel));
        for (const Vornal::vnOperationID& operation : operations) {
            const Vornal::vnToolID tool = library->GetOperationTool(operation);
            // Operations without a tool, or whose tool sits on another channel, stay out of this
            // row.
            if (tool.IsEqual(-1) || library->GetToolChannel(tool).IsNotEqual(channel))
                continue;
            const float start = library->GetOperationStartTime(operation);
            const float end = library->GetOperationDuration(operation) + start;
            timeline.AddSegment(row, {document->GetOperationColorRef(operation.GetID()), end, start});
            // Ends of 12.3, 40 and 25 give 13, then 40; the 25 changes nothing.
            if (end > static_cast<float>(result))
                result = WholeTimeUnitsAbove(end);
        }
    }
    return result;
}

// Both margins are zoomed about the anchor. Example with bar 500, zoom 2 and anchor 250: left is
// -230 and right 710, so the slider sits at x -230 and is 940 wide. The timeline sits 12 in on
// each side, at -218 and 916 wide.
twSliderBarLayout LayoutSliderBar(int barWidth, float zoom, float anchor, int timelineHeight) {
    const float left = (10.0f - anchor) * zoom + anchor;
    const float right = (static_cast<float>(barWidth) - 20.0f - anchor) * zoom + anchor;
    twSliderBarLayout layout;
    const int x = ToInt(left, -PixelLimit, PixelLimit);
    const int width = ToInt(right - left, 0.0, MaxSliderWidth);
    layout.sliderX = x;
    layout.sliderY = timelineHeight + 12;
    layout.sliderWidth = width;
    layout.timelineX = x + 12;
    layout.timelineY = 10;
    layout.timelineWidth = std::max(0, width - 24);
    layout.timelineHeight = timelineHeight;
    return layout;
}

float ZoomAfterWheel(float zoom, int delta, int barWidth) {
    const auto notch = static_cast<std::int16_t>(delta);
    // Each 120 of delta adds 10 % of the current zoom: zoom 2 with 120 gives 2.2, and with -240
    // gives 1.6.
    float next = zoom + (static_cast<float>(notch) / 1200.0f) * zoom;
    // The slider is barWidth - 30 wide at zoom 1 and grows with the zoom, so this is the zoom at
    // which it would reach MaxSliderWidth. A bar 1030 wide allows 32.767.
    const float maxZoom =
        std::max(1.0f, static_cast<float>(MaxSliderWidth) / static_cast<float>(std::max(1, barWidth - 30)));
    if (!(next >= 1.0f))
        next = 1.0f;
    return std::min(next, maxZoom);
}

twTimePlace PlaceAtTime(const Vornal::twVornalInterface& library, float time) {
    twTimePlace place;
    std::vector<Vornal::vnOperationID> active;
    library.GetMovesAtTime(time, active);
    if (active.empty())
        return place;
    const Vornal::vnOperationID operation = active.front();
    place.operation = operation.GetID();
    // Moves follow each other on the time axis: the first whose end is not before the time.
    const int count = library.GetMoveCount(operation);
    // This is a lower-bound search over move numbers; it relies on move ends ascending with the
    // number.
    int low = 0;
    int high = count;
    while (low < high) {
        const int middle = low + (high - low) / 2;
        float start = 0.0f;
        float end = 0.0f;
        library.GetMoveTime(operation, Vornal::vnMoveID(middle), start, end);
        if (end < time)
            low = middle + 1;
        else
            high = middle;
    }
    // When the move found starts after the time, the time falls in a gap between moves and move
    // stays -1.
    if (low < count) {
        float start = 0.0f;
        float end = 0.0f;
        library.GetMoveTime(operation, Vornal::vnMoveID(low), start, end);
        if (start <= time) {
            place.move = low;
            // A move from 10 to 20 at time 15 gives 0.5; a zero-length move counts as done.
            place.positionInMove =
                end > start ? std::clamp((time - start) / (end - start), 0.0f, 1.0f) : 1.0f;
        }
    }
    return place;
}

misc::twstring SliderStatusText(CVornalApplicationDoc& document, int t) {
    twTimePlace place;
    // Time 0 or a missing library skips the lookup, so operation and move both show -1.
    if (const Vornal::twVornalInterface* library = document.GetManager(); t != 0 && library != nullptr)
        place = PlaceAtTime(*library, static_cast<float>(t));
    char text[128];
    std::snprintf(text, sizeof text, "At time : %d go to Operation Number : %d Move : %d", t, place.operation,
                  place.move);
    return misc::FromUtf8(text);
}

void twTimeSliderScroll::OnButtonPressed() {
    m_held = true;
    m_dragged = false;
}

bool twTimeSliderScroll::OnScroll(CVornalApplicationDoc* document, int t, bool released,
                                  const std::function<void(bool)>& enable) {
    // A release settles what the drag owed, also when it is turned away.
    if (released)
        m_dragged = false;
    else if (m_held)
        m_dragged = true;
    if (m_running)
        return false;
    m_running = true;
    // Clears m_running on every return, also when a call below throws.
    struct Clear {
        bool& flag;
        ~Clear() { flag = false; }
    } clear{m_running};
    if (document == nullptr)
        return true;
    document->RunGuarded([&] { document->Host().SetStatusText(SliderStatusText(*document, t)); });
    if (!released)
        return true;
    if (enable)
        enable(false);
    document->SetSimulationTime(static_cast<float>(t));
    document->Host().UpdateAllViews();
    if (enable)
        enable(true);
    return true;
}

bool twTimeSliderScroll::OnButtonReleased(CVornalApplicationDoc* document, int t,
                                          const std::function<void(bool)>& enable) {
    m_held = false;
    // Reads and clears the flag in one step. Returns false when no move came since the press, or
    // when a thumb release already settled the drag.
    if (!std::exchange(m_dragged, false))
        return false;
    return OnScroll(document, t, true, enable);
}
