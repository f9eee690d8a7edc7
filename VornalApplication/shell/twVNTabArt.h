#pragma once

#include <wx/aui/tabart.h>

// The tabs at the foot of a side pane, each with its bar's icon and title. A title is shown in full
// or not at all, never cut: when the pane is too narrow for every title, the tab in front keeps its
// title and the others show their icon alone (their title is their tooltip, and the pane's caption
// names the bar in front); when it is too narrow even for that, every tab shows its icon alone.
class twVNTabArt : public wxAuiGenericTabArt {
public:
    wxAuiTabArt* Clone() override { return new twVNTabArt(*this); }

    wxSize GetTabSize(wxDC& dc, wxWindow* wnd, const wxString& caption, const wxBitmapBundle& bitmap,
                      bool active, int closeButtonState, int* xExtent) override;
    void DrawTab(wxDC& dc, wxWindow* wnd, const wxAuiNotebookPage& page, const wxRect& inRect,
                 int closeButtonState, wxRect* outTabRect, wxRect* outButtonRect, int* xExtent) override;

private:
    // Whether the tab of that caption shows it, among the tabs of the strip `wnd`.
    bool ShowsTitle(wxDC& dc, wxWindow* wnd, const wxString& caption, const wxBitmapBundle& bitmap,
                    bool active);
    int Width(wxDC& dc, wxWindow* wnd, const wxString& caption, const wxBitmapBundle& bitmap);
};
