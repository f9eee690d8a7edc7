/*
 * Shows one multi-line, unwrapped text window in the output docking bar. Each dump call fetches
 * its text from the main window's active document and replaces the whole text with it. An empty
 * optional leaves the text as it was. The bar and its text window each keep their own focus flag,
 * which focus events set and clear; the header combines the two flags for Copy and Paste. A look
 * change recolours the text window, or resets it to the toolkit's colours for the native look.
 */
#include "twVNOutputBar.h"

#include "MainFrm.h"
#include "twVNLooks.h"

#include "document/twOutputDumps.h"

#include <optional>
#include <string>

namespace {

// The dumps end their lines as they always have, with "\r\n"; the text window shows and copies
// plain line feeds.
wxString ForTextWindow(const std::string& text) {
    wxString shown = wxString::FromUTF8(text);
    // For example, "a\r\nb" becomes "a\nb", two lines with one line feed between them.
    shown.Replace("\r\n", "\n");
    return shown;
}

} // namespace

twVNRichEditCtrl::twVNRichEditCtrl(wxWindow* parent)
    : wxTextCtrl(parent, 1, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_MULTILINE | wxTE_DONTWRAP) {
    // Fontconfig stands in another sans-serif face where this one is not installed.
    SetFont(wxFont(wxFontInfo(wxSize(0, 14)).FaceName("Tahoma").Family(wxFONTFAMILY_SWISS)));
    Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& event) {
        // Skipped so that the toolkit's own focus handling still runs after the flag changes.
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
    SetContent(m_wndOutput, wxSize(80, 60));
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

void twVNOutputBar::ShowDump(const std::optional<std::string>& text) {
    if (!text)
        return;
    // ChangeValue sets the text without sending a text-changed event, unlike SetValue.
    m_wndOutput->ChangeValue(ForTextWindow(*text));
    Refresh();
}

void twVNOutputBar::DumpOperation(const SimulationIndex& index) {
    ShowDump(DumpOperationText(GetMainActiveDocument(), index));
}

// The measurement dump is taken from the document alone; the index is not used.
void twVNOutputBar::DumpMeasurement(const SimulationIndex&) {
    ShowDump(DumpMeasurementText(GetMainActiveDocument()));
}

void twVNOutputBar::DumpStockEdges(const SimulationIndex& index) {
    ShowDump(DumpStockEdgesText(GetMainActiveDocument(), index));
}

void twVNOutputBar::ApplyLook(const twVNLook& look) {
    twVNDockingBar::ApplyLook(look);
    // wxNullColour returns the text window to the toolkit's default colour.
    m_wndOutput->SetBackgroundColour(look.native ? wxNullColour : LookColour(look.controlBackground));
    m_wndOutput->SetForegroundColour(look.native ? wxNullColour : LookColour(look.controlText));
    m_wndOutput->Refresh();
}
