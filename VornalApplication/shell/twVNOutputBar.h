#pragma once

#include "twVNDockingBar.h"

#include "twVornalInterface/vnTypes.h"

#include <wx/textctrl.h>

// The output bar's text window: it remembers whether it has the keyboard focus, which decides
// where the frame's Copy and Paste go.
class twVNRichEditCtrl : public wxTextCtrl {
public:
    explicit twVNRichEditCtrl(wxWindow* parent);

    bool m_bFocus = false;
};

// The docking bar "Output": a text window for the dumps of operations, measurements and stock
// edges, in which the user can select, copy, type and paste. The dumps come with the output bar;
// the frame calls the entry points below.
class twVNOutputBar : public twVNDockingBar {
public:
    twVNOutputBar(wxWindow* parent, int controlNumber, const wxString& title, const wxBitmap& icon);

    // Removes all text (CMainFrame::ResetUI).
    void Clear();
    // Each replaces the text with its dump (CMainFrame::UpdateOutputWindow).
    void DumpOperation(const SimulationIndex& index);
    void DumpMeasurement(const SimulationIndex& index);
    void DumpStockEdges(const SimulationIndex& index);

    // Whether the bar or its text window has the keyboard focus: the frame's Copy and Paste go to
    // the text window only then.
    bool HasClipboardFocus() const { return m_bFocus || m_wndOutput->m_bFocus; }
    void Copy() { m_wndOutput->Copy(); }
    void Paste() { m_wndOutput->Paste(); }
    twVNRichEditCtrl& GetTextWindow() { return *m_wndOutput; }

    void ApplyLook(const twVNLook& look) override;

    bool m_bFocus = false;

private:
    twVNRichEditCtrl* m_wndOutput;
};
