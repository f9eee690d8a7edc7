/*
 * Base panel of the docking bars: it keeps the title, control number and icon, paints the look's
 * background, and keeps one content window sized to its client area on every resize.
 */
#include "twVNDockingBar.h"

#include "twVNLooks.h"

#include <algorithm>

wxColour LookColour(std::uint32_t rgb) {
    // Bits 16 to 23, 8 to 15 and 0 to 7 are red, green and blue: 0x3366CC gives (51, 102, 204).
    return wxColour(static_cast<unsigned char>(rgb >> 16), static_cast<unsigned char>(rgb >> 8),
                    static_cast<unsigned char>(rgb));
}

twVNDockingBar::twVNDockingBar(wxWindow* parent, int controlNumber, const wxString& title,
                               const wxBitmap& icon)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxCLIP_CHILDREN, title),
      m_controlNumber(controlNumber), m_title(title), m_icon(icon) {}

void twVNDockingBar::ApplyLook(const twVNLook& look) {
    SetBackgroundColour(look.native ? wxNullColour : LookColour(look.background));
    Refresh();
}

void twVNDockingBar::SetContent(wxWindow* content, wxSize minimum) {
    m_content = content;
    m_contentMinimum = minimum;
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        LayoutContent();
    });
    LayoutContent();
}

void twVNDockingBar::LayoutContent() {
    const wxSize client = GetClientSize();
    // The content is inset one pixel on each side. A 200x100 bar holds content 198x98 at (1,1); a
    // 50x50 bar with minimum 80x80 holds 80x80, partly out of view.
    m_content->SetSize(1, 1, std::max(client.x - 2, m_contentMinimum.x),
                       std::max(client.y - 2, m_contentMinimum.y));
}
