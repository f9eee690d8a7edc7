#pragma once

#include "document/twTimeline.h"

#include <wx/bitmap.h>
#include <wx/window.h>

#include <vector>

// The timeline of the "Control" bar: one row per machining channel, each operation a coloured
// segment, darker where it has been simulated. It paints into a picture of its own that it keeps
// between paints, so that a paint after a small move of the position redraws only the segments the
// move crossed and the rest stays as it was.
class twVNProgressCtrl : public wxWindow {
public:
    explicit twVNProgressCtrl(wxWindow* parent);

    int AddRow(const misc::twstring& label) { return m_model.AddRow(label); }
    void AddSegment(int row, const twTimelineModel::Segment& segment) { m_model.AddSegment(row, segment); }
    void ClearRows() { m_model.ClearRows(); }
    void SetRange(int low, int high) { m_model.SetRange(low, high); }
    void SetPos(int position) { m_model.SetPosition(position); }
    int GetPos() const { return m_model.GetPosition(); }
    void SetFullRepaint() { m_model.SetFullRepaint(); }
    twTimelineModel& GetModel() { return m_model; }

    // Brings the picture up to date and returns it (the paint shows it; tests read it).
    const wxBitmap& Render();
    // Where the last full paint wrote its labels, row by row in the order written.
    const std::vector<wxRect>& GetDrawnLabels() const { return m_drawnLabels; }

private:
    void OnPaint(wxPaintEvent& event);
    void Stroke(wxDC& dc, const twTimelineModel::Stroke& stroke);

    twTimelineModel m_model;
    wxBitmap m_picture;
    std::vector<wxRect> m_drawnLabels;
};
