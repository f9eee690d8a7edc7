#include "twVNSliderProgressBar.h"

twVNSliderProgressBar::twVNSliderProgressBar(wxWindow* parent, int controlNumber, const wxString& title,
                                             const wxBitmap& icon)
    : twVNDockingBar(parent, controlNumber, title, icon) {}

void twVNSliderProgressBar::SetSliderPosition(int t) {
    m_sliderPosition = t;
}

void twVNSliderProgressBar::SetProgressPosition(int t) {
    m_progressPosition = t;
}

void twVNSliderProgressBar::ResetTimeline() {
    m_sliderPosition = 0;
    m_progressPosition = 0;
}
