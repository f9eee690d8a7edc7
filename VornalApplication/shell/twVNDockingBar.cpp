#include "twVNDockingBar.h"

#include "twVNLooks.h"

#include <wx/sizer.h>

wxColour LookColour(std::uint32_t rgb) {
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

void twVNDockingBar::SetContent(wxWindow* content) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(content, 1, wxEXPAND | wxALL, 1);
    SetSizer(sizer);
}
