#pragma once

#include "twVNDockingBar.h"

// The docking bar "Control": the time slider and, above it, the timeline of the operations. Its
// controls come with the slider bar; until then the positions are kept here, so that the frame's
// progress reports can be followed.
class twVNSliderProgressBar : public twVNDockingBar {
public:
    twVNSliderProgressBar(wxWindow* parent, int controlNumber, const wxString& title, const wxBitmap& icon);

    int GetSliderPosition() const { return m_sliderPosition; }
    // Sets the slider to t and redraws it.
    void SetSliderPosition(int t);
    int GetProgressPosition() const { return m_progressPosition; }
    // Sets the timeline's position to t and marks it for a full repaint.
    void SetProgressPosition(int t);
    // Rebuilds the rows from the library and sets the ranges and both positions to 0.
    void ResetTimeline();

private:
    int m_sliderPosition = 0;
    int m_progressPosition = 0;
};
