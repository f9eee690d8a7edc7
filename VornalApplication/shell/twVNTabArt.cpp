/*
 * Decides for each tab whether its caption is drawn, by measuring every tab of the strip through
 * the generic art. GetTabSize and DrawTab both ask ShowsTitle with the same arguments, so the size
 * a tab is given matches what it draws. A tab that hides its title is measured and drawn as the
 * same page with an empty caption.
 */
#include "twVNTabArt.h"

#include <wx/aui/auibook.h>

// Measures the tab as the base art would for an active tab with its close button hidden; the
// extent it also reports is not used.
int twVNTabArt::Width(wxDC& dc, wxWindow* wnd, const wxString& caption, const wxBitmapBundle& bitmap) {
    int extent = 0;
    return wxAuiGenericTabArt::GetTabSize(dc, wnd, caption, bitmap, true, wxAUI_BUTTON_STATE_HIDDEN, &extent)
        .x;
}

bool twVNTabArt::ShowsTitle(wxDC& dc, wxWindow* wnd, const wxString& caption, const wxBitmapBundle& bitmap,
                            bool active) {
    // Only a tab strip knows its tabs; a tab without an icon would have nothing left to show.
    auto* strip = dynamic_cast<wxAuiTabContainer*>(wnd);
    if (strip == nullptr || !bitmap.IsOk() || caption.empty())
        return true;
    // The indent before the first tab is taken off the width the tabs can share.
    const int room = wnd->GetClientSize().x - GetIndentSize();
    int titles = 0;
    int icons = 0;
    const wxAuiNotebookPageArray& pages = strip->GetPages();
    for (std::size_t i = 0; i < pages.GetCount(); ++i) {
        const wxAuiNotebookPage& page = pages.Item(i);
        titles += Width(dc, wnd, page.caption, page.bitmap);
        icons += Width(dc, wnd, wxString(), page.bitmap);
    }
    // Every tab fits with its full title, so each one shows it.
    if (titles <= room)
        return true;
    // Only the tab in front may still show its title: its full width plus every tab's icon-only
    // width, minus its own icon-only width. For example, room 200 and three icons of 30 give 100 +
    // 90 - 30 = 160, so a title tab of 100 fits.
    return active && Width(dc, wnd, caption, bitmap) + icons - Width(dc, wnd, wxString(), bitmap) <= room;
}

wxSize twVNTabArt::GetTabSize(wxDC& dc, wxWindow* wnd, const wxString& caption, const wxBitmapBundle& bitmap,
                              bool active, int closeButtonState, int* xExtent) {
    const bool title = ShowsTitle(dc, wnd, caption, bitmap, active);
    return wxAuiGenericTabArt::GetTabSize(dc, wnd, title ? caption : wxString(), bitmap, active,
                                          closeButtonState, xExtent);
}

void twVNTabArt::DrawTab(wxDC& dc, wxWindow* wnd, const wxAuiNotebookPage& page, const wxRect& inRect,
                         int closeButtonState, wxRect* outTabRect, wxRect* outButtonRect, int* xExtent) {
    if (ShowsTitle(dc, wnd, page.caption, page.bitmap, page.active)) {
        wxAuiGenericTabArt::DrawTab(dc, wnd, page, inRect, closeButtonState, outTabRect, outButtonRect,
                                    xExtent);
        return;
    }
    // A copy of the page with its caption cleared, so the base art draws the icon alone.
    wxAuiNotebookPage iconOnly = page;
    iconOnly.caption.clear();
    wxAuiGenericTabArt::DrawTab(dc, wnd, iconOnly, inRect, closeButtonState, outTabRect, outButtonRect,
                                xExtent);
}
