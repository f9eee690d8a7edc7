#pragma once

#include "twVNDockingBar.h"

#include "document/twTimeline.h"

#include <wx/slider.h>
#include <wx/timer.h>

#include <functional>

class twVNProgressCtrl;

// The docking bar "Control": the time slider and, above it, the timeline of the operations. Moving
// the slider shows the time in the status bar, releasing its thumb simulates to that time; the
// mouse wheel zooms both horizontally around the mouse.
class twVNSliderProgressBar : public twVNDockingBar {
public:
    twVNSliderProgressBar(wxWindow* parent, int controlNumber, const wxString& title, const wxBitmap& icon);

    // The time the slider was last set to or moved to. The slider shows it within its range, so a
    // time beyond the range reads back as set, and the progress reports that compare with it do not
    // set it again and again.
    int GetSliderPosition() const;
    // Sets the slider to t and redraws it; no scroll event follows.
    void SetSliderPosition(int t);
    int GetProgressPosition() const;
    // Sets the timeline's position to t and marks it for a full repaint.
    void SetProgressPosition(int t);
    // Rebuilds the rows from the library, sets the ranges and puts both positions at the library's
    // time (a rebuild of the rows moves no time). Library failures reach the caller.
    void ResetTimeline();
    // Rebuilds the rows; the end of the last operation in whole time units.
    int BuildTimeline();

    // The wheel over the bar: `delta` as the toolkit reports it (120 a notch), x in the bar's
    // client coordinates.
    void Zoom(int delta, int x);
    float GetZoom() const { return m_zoom; }
    wxWindow* GetFocusTarget() override { return m_wndSlider; }
    int GetTimelineHeight() const { return m_timelineHeight; }
    wxSlider& GetSlider() { return *m_wndSlider; }
    twVNProgressCtrl& GetTimeline() { return *m_wndProgress; }

private:
    void LayoutControls();
    void OnRepaintSlider();
    void OnScroll(wxScrollEvent& event, bool released);
    void OnButtonReleased();
    // Disables the slider while its time change runs.
    std::function<void(bool)> SliderEnabler();
    void OnWheel(wxMouseEvent& event);

    wxSlider* m_wndSlider;
    twVNProgressCtrl* m_wndProgress;
    int m_sliderPosition = 0;
    // The slider is laid out and painted again a moment after its position changed: set inside the
    // toolkit's handling of a click elsewhere (a grid's check box), or before the view draws itself
    // during a run, the toolkit's slider keeps its thumb drawn where it was.
    static constexpr int RepaintDelay = 30;
    wxTimer m_repaintSlider;
    int m_timelineHeight = 0;
    float m_zoom = 1.0f;
    float m_zoomAnchor = 0.0f;
    twTimeSliderScroll m_scroll;
};
