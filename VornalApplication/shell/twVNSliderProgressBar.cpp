#include "twVNSliderProgressBar.h"

#include "MainFrm.h"
#include "twVNProgressCtrl.h"

#include "document/VornalApplicationDoc.h"

#include <wx/evtloop.h>

#include <algorithm>

twVNSliderProgressBar::twVNSliderProgressBar(wxWindow* parent, int controlNumber, const wxString& title,
                                             const wxBitmap& icon)
    : twVNDockingBar(parent, controlNumber, title, icon), m_wndSlider(nullptr),
      m_wndProgress(new twVNProgressCtrl(this)) {
    // No tick marks: the range can hold millions of time units.
    m_wndSlider =
        new wxSlider(this, 2, 0, 0, 1, wxDefaultPosition, wxDefaultSize, wxSL_HORIZONTAL | wxSL_TOP);
    Bind(wxEVT_SIZE, [this](wxSizeEvent&) { LayoutControls(); });
    m_repaintSlider.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { OnRepaintSlider(); });

    // Only the release of the thumb simulates. The slider's "changed" events are not bound: they
    // follow every step, the release included.
    m_wndSlider->Bind(wxEVT_SCROLL_THUMBRELEASE, [this](wxScrollEvent& event) { OnScroll(event, true); });
    for (const wxEventTypeTag<wxScrollEvent>& type :
         {wxEVT_SCROLL_TOP, wxEVT_SCROLL_BOTTOM, wxEVT_SCROLL_LINEUP, wxEVT_SCROLL_LINEDOWN,
          wxEVT_SCROLL_PAGEUP, wxEVT_SCROLL_PAGEDOWN, wxEVT_SCROLL_THUMBTRACK})
        m_wndSlider->Bind(type, [this](wxScrollEvent& event) { OnScroll(event, false); });
    // The buttons that drag the thumb. The toolkit reports the release of the thumb after the
    // button's own event, so what the release owes is settled once that has been handled.
    for (const wxEventTypeTag<wxMouseEvent>& type : {wxEVT_LEFT_DOWN, wxEVT_MIDDLE_DOWN})
        m_wndSlider->Bind(type, [this](wxMouseEvent& event) {
            event.Skip();
            m_scroll.OnButtonPressed();
        });
    for (const wxEventTypeTag<wxMouseEvent>& type : {wxEVT_LEFT_UP, wxEVT_MIDDLE_UP})
        m_wndSlider->Bind(type, [this](wxMouseEvent& event) {
            event.Skip();
            CallAfter(&twVNSliderProgressBar::OnButtonReleased);
        });

    // The toolkit's slider turns its value with the wheel and passes nothing on: the wheel zooms
    // instead, wherever it turns over the bar.
    for (wxWindow* window : {static_cast<wxWindow*>(this), static_cast<wxWindow*>(m_wndSlider),
                             static_cast<wxWindow*>(m_wndProgress)})
        window->Bind(wxEVT_MOUSEWHEEL, &twVNSliderProgressBar::OnWheel, this);
}

int twVNSliderProgressBar::GetSliderPosition() const {
    return m_sliderPosition;
}

void twVNSliderProgressBar::SetSliderPosition(int t) {
    m_sliderPosition = t;
    m_wndSlider->SetValue(t);
    m_wndSlider->Refresh();
    if (!m_repaintSlider.IsRunning())
        m_repaintSlider.StartOnce(RepaintDelay);
}

void twVNSliderProgressBar::OnRepaintSlider() {
    // The toolkit places the thumb when it lays the slider out, which it does after a change of the
    // value, and it drops a layout asked for before the view draws itself straight to the screen
    // (as it does inside a running call): the thumb would stay where it was drawn last. So the value
    // is set again by way of a neighbour, which no scroll event reports.
    const int value = m_wndSlider->GetValue();
    m_wndSlider->SetValue(value < m_wndSlider->GetMax() ? value + 1 : value - 1);
    m_wndSlider->SetValue(value);
    m_wndSlider->Refresh();
    // Inside a call that pumps messages (a run), the view may draw again and drop this layout too:
    // it is asked for again until the event loop runs on its own.
    const wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    if (loop != nullptr && loop->IsYielding())
        m_repaintSlider.StartOnce(RepaintDelay);
}

int twVNSliderProgressBar::GetProgressPosition() const {
    return m_wndProgress->GetPos();
}

void twVNSliderProgressBar::SetProgressPosition(int t) {
    m_wndProgress->SetPos(t);
    m_wndProgress->SetFullRepaint();
    m_wndProgress->Refresh();
}

int twVNSliderProgressBar::BuildTimeline() {
    CVornalApplicationDoc* document = GetMainActiveDocument();
    if (document == nullptr)
        return 0;
    int channels = -1;
    const int end = ::BuildTimeline(document, m_wndProgress->GetModel(), channels);
    if (channels >= 0 && twTimelineModel::RowHeight * channels != m_timelineHeight) {
        m_timelineHeight = twTimelineModel::RowHeight * channels;
        // The pane grows with the rows, so that slider and timeline stay inside it.
        if (CMainFrame* frame = GetMainActiveFrame()) {
            wxAuiPaneInfo& pane = frame->GetDockManager().GetPane(this);
            if (pane.IsOk()) {
                pane.MinSize(wxSize(-1, m_timelineHeight + 50));
                frame->GetDockManager().Update();
            }
        }
        LayoutControls();
    }
    return end;
}

void twVNSliderProgressBar::ResetTimeline() {
    CVornalApplicationDoc* document = GetMainActiveDocument();
    if (document == nullptr)
        return;
    const int max = std::max(1, BuildTimeline());
    m_wndProgress->SetRange(0, max);
    m_wndSlider->SetRange(0, max);
    // An operation's new start or colour rebuilds the rows but leaves the simulation where it is.
    const Vornal::twVornalInterface* manager = document->GetManager();
    const int now = manager != nullptr ? SliderTimeOf(manager->GetSimulationTime()) : 0;
    SetSliderPosition(now);
    SetProgressPosition(now);
}

void twVNSliderProgressBar::LayoutControls() {
    const wxSize client = GetClientSize();
    const twSliderBarLayout layout = LayoutSliderBar(client.x, m_zoom, m_zoomAnchor, m_timelineHeight);
    // A bar narrower than the margins (as the docking layout makes it for a moment) still gives the
    // toolkit's slider a width it can lay itself out in.
    constexpr int LeastWidth = 40;
    m_wndSlider->SetSize(layout.sliderX, layout.sliderY, std::max(layout.sliderWidth, LeastWidth),
                         layout.sliderHeight);
    m_wndProgress->SetSize(layout.timelineX, layout.timelineY, std::max(layout.timelineWidth, LeastWidth),
                           layout.timelineHeight);
    m_wndProgress->SetFullRepaint();
    m_wndProgress->Refresh();
}

void twVNSliderProgressBar::Zoom(int delta, int x) {
    m_zoomAnchor = static_cast<float>(x);
    m_zoom = ZoomAfterWheel(m_zoom, delta, GetClientSize().x);
    LayoutControls();
}

void twVNSliderProgressBar::OnWheel(wxMouseEvent& event) {
    auto* window = dynamic_cast<wxWindow*>(event.GetEventObject());
    const wxPoint at =
        window == nullptr ? event.GetPosition() : ScreenToClient(window->ClientToScreen(event.GetPosition()));
    Zoom(event.GetWheelRotation(), at.x);
}

void twVNSliderProgressBar::OnScroll(wxScrollEvent&, bool released) {
    m_sliderPosition = m_wndSlider->GetValue();
    m_scroll.OnScroll(GetMainActiveDocument(), m_sliderPosition, released, SliderEnabler());
}

void twVNSliderProgressBar::OnButtonReleased() {
    m_scroll.OnButtonReleased(GetMainActiveDocument(), m_wndSlider->GetValue(), SliderEnabler());
}

std::function<void(bool)> twVNSliderProgressBar::SliderEnabler() {
    return [this](bool enable) { m_wndSlider->Enable(enable); };
}
