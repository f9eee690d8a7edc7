#include "twVNOutputBar.h"

#include "twVNLooks.h"

twVNRichEditCtrl::twVNRichEditCtrl(wxWindow* parent)
    : wxTextCtrl(parent, 1, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_MULTILINE | wxTE_DONTWRAP) {
    Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& event) {
        m_bFocus = true;
        event.Skip();
    });
    Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
        m_bFocus = false;
        event.Skip();
    });
}

twVNOutputBar::twVNOutputBar(wxWindow* parent, int controlNumber, const wxString& title, const wxBitmap& icon)
    : twVNDockingBar(parent, controlNumber, title, icon), m_wndOutput(new twVNRichEditCtrl(this)) {
    SetContent(m_wndOutput);
    Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& event) {
        m_bFocus = true;
        event.Skip();
    });
    Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
        m_bFocus = false;
        event.Skip();
    });
}

void twVNOutputBar::Clear() {
    m_wndOutput->Clear();
}

void twVNOutputBar::DumpOperation(const SimulationIndex&) {}

void twVNOutputBar::DumpMeasurement(const SimulationIndex&) {}

void twVNOutputBar::DumpStockEdges(const SimulationIndex&) {}

void twVNOutputBar::ApplyLook(const twVNLook& look) {
    twVNDockingBar::ApplyLook(look);
    m_wndOutput->SetBackgroundColour(look.native ? wxNullColour : LookColour(look.controlBackground));
    m_wndOutput->SetForegroundColour(look.native ? wxNullColour : LookColour(look.controlText));
    m_wndOutput->Refresh();
}
