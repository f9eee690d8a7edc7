#pragma once

#include "twVNDockingBar.h"

#include "twVornalInterface/vnTypes.h"

#include <wx/textctrl.h>

#include <optional>
#include <string>

// The output bar's text window: it remembers whether it has the keyboard focus, which decides
// where the frame's Copy and Paste go.
class twVNRichEditCtrl : public wxTextCtrl {
public:
    explicit twVNRichEditCtrl(wxWindow* parent);

    bool m_bFocus = false;
};

// The docking bar "Output": a text window for the dumps of operations, measurements and stock
// edges, in which the user can select, copy, type and paste. Each dump replaces the whole text; a
// dump with nothing to show leaves it, and a library failure reaches the caller with the text
// unchanged.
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
    // Replaces the text, unless the dump left it as it was.
    void ShowDump(const std::optional<std::string>& text);

    twVNRichEditCtrl* m_wndOutput;
};
