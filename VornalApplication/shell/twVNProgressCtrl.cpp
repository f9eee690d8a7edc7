#include "twVNProgressCtrl.h"

#include "twVNToolkitStrings.h"

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/settings.h>

namespace {

// Space kept free after a label before the next in its row.
constexpr int LabelGap = 4;

wxColour FromColorRef(std::uint32_t colour) {
    return wxColour(static_cast<unsigned char>(colour), static_cast<unsigned char>(colour >> 8),
                    static_cast<unsigned char>(colour >> 16));
}

} // namespace

twVNProgressCtrl::twVNProgressCtrl(wxWindow* parent)
    : wxWindow(parent, 1, wxDefaultPosition, wxDefaultSize, wxFULL_REPAINT_ON_RESIZE | wxBORDER_NONE) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_model.SetRange(0, 1);
    m_model.SetPosition(0);
    m_model.ClearRows();
    Bind(wxEVT_PAINT, &twVNProgressCtrl::OnPaint, this);
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        m_model.SetFullRepaint();
        Refresh();
        event.Skip();
    });
}

const wxBitmap& twVNProgressCtrl::Render() {
    const wxSize size = GetClientSize();
    if (!m_picture.IsOk() || m_picture.GetSize() != size) {
        m_picture = wxBitmap(std::max(1, size.x), std::max(1, size.y), 24);
        m_model.SetFullRepaint();
    }
    wxMemoryDC dc(m_picture);
    if (m_model.GetFullRepaint()) {
        m_drawnLabels.clear();
        // Without rows the bar behind shows through: the picture takes its colour.
        dc.SetBackground(wxBrush(GetParent()->GetBackgroundColour()));
        dc.Clear();
    }
    for (const twTimelineModel::Stroke& stroke : m_model.Paint(0, size.x))
        Stroke(dc, stroke);
    dc.SelectObject(wxNullBitmap);
    return m_picture;
}

void twVNProgressCtrl::Stroke(wxDC& dc, const twTimelineModel::Stroke& stroke) {
    using Kind = twTimelineModel::StrokeKind;
    const int top = twTimelineModel::RowHeight * stroke.row;
    switch (stroke.kind) {
    case Kind::Band:
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
        dc.DrawRectangle(stroke.x, top, stroke.right - stroke.x, twTimelineModel::LabelHeight);
        return;
    case Kind::Label: {
        wxFont font(wxFontInfo(wxSize(0, 12))
                        .Family(wxFONTFAMILY_SWISS)
                        .FaceName(wxSystemSettings::GetFont(wxSYS_ICONTITLE_FONT).GetFaceName()));
        font.SetNumericWeight(100);
        dc.SetFont(font);
        const wxString text = ToolkitText(stroke.text);
        const wxRect place(wxPoint(stroke.x, top), dc.GetTextExtent(text));
        // The start times of operations close together would be written over each other, and over
        // the channel's name: a label that would touch one written before in its row is left out.
        for (const wxRect& drawn : m_drawnLabels)
            if (drawn.y == place.y && place.x < drawn.GetRight() + 1 + LabelGap &&
                drawn.x < place.GetRight() + 1)
                return;
        m_drawnLabels.push_back(place);
        dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
        dc.SetTextForeground(wxColour(125, 125, 125));
        dc.DrawText(text, stroke.x, top);
        return;
    }
    default:
        break;
    }
    if (stroke.right <= stroke.x)
        return;
    const bool gap = stroke.kind == Kind::Gap;
    const std::uint32_t colour = gap                         ? GapPainterColour(stroke.colour)
                                 : stroke.kind == Kind::Done ? DonePainterColour(stroke.colour)
                                                             : PendingPainterColour(stroke.colour);
    const auto lines = gap ? MakeShadedBrushLines(colour) : MakeRaisedBrushLines(colour);
    const int barTop = top + twTimelineModel::LabelHeight;
    const int barBottom = top + twTimelineModel::RowHeight;
    // The pattern is tiled from the control's origin, so a bar starts with the pattern's last line.
    // Everything is filled as whole pixels: a drawn outline would be smoothed across two.
    dc.SetPen(*wxTRANSPARENT_PEN);
    const int width = stroke.right - stroke.x;
    for (int y = barTop; y < barBottom; ++y) {
        dc.SetBrush(wxBrush(FromColorRef(lines[static_cast<std::size_t>(y % 13)])));
        dc.DrawRectangle(stroke.x, y, width, 1);
    }
    dc.SetBrush(wxBrush(FromColorRef(colour)));
    dc.DrawRectangle(stroke.x, barTop, width, 1);
    dc.DrawRectangle(stroke.x, barBottom - 1, width, 1);
    dc.DrawRectangle(stroke.x, barTop, 1, barBottom - barTop);
    dc.DrawRectangle(stroke.right - 1, barTop, 1, barBottom - barTop);
}

void twVNProgressCtrl::OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    dc.DrawBitmap(Render(), 0, 0);
}
