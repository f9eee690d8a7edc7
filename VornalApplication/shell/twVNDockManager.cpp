/*
 * Keeps the centre pane at CentreShare of the width by shrinking the left and right docks on each
 * resize, while remembering for each dock the width the user chose. Docks are keyed by direction,
 * layer and row in m_given. There, size is the user's width and applied is the width fitted last,
 * so a difference means the user or a loaded layout changed it. SavePerspectiveAsGiven puts the
 * remembered widths in place only for the save.
 */
#include "twVNDockManager.h"

#include <wx/aui/dockart.h>

#include <algorithm>

twVNDockManager::twVNDockManager() {
    // Before the toolkit's own handler lays the frame out with the docks' sizes.
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        FitSideDocks();
    });
}

twVNDockManager::Given& twVNDockManager::GivenFor(const wxAuiDockInfo& dock) {
    for (Given& given : m_given)
        if (given.direction == dock.dock_direction && given.layer == dock.dock_layer &&
            given.row == dock.dock_row)
            return given;
    // A dock seen the first time starts with its current size as both its given and its applied
    // width.
    m_given.push_back({dock.dock_direction, dock.dock_layer, dock.dock_row, dock.size, dock.size});
    return m_given.back();
}

std::vector<wxAuiDockInfo*> twVNDockManager::SideDocks() {
    std::vector<wxAuiDockInfo*> sides;
    for (std::size_t i = 0; i < m_docks.GetCount(); ++i) {
        wxAuiDockInfo& dock = m_docks.Item(i);
        // Only left and right docks that are not toolbars and not fixed, have a positive size, and
        // show at least one pane take part.
        if ((dock.dock_direction != wxAUI_DOCK_LEFT && dock.dock_direction != wxAUI_DOCK_RIGHT) ||
            dock.toolbar || dock.fixed || dock.size <= 0)
            continue;
        for (std::size_t j = 0; j < dock.panes.GetCount(); ++j)
            if (dock.panes.Item(j)->IsShown()) {
                sides.push_back(&dock);
                break;
            }
    }
    return sides;
}

void twVNDockManager::FitSideDocks() {
    wxWindow* window = GetManagedWindow();
    if (window == nullptr)
        return;
    const int width = window->GetClientSize().x;
    const std::vector<wxAuiDockInfo*> sides = SideDocks();
    if (width <= 0 || sides.empty())
        return;
    const int sash = GetArtProvider()->GetMetric(wxAUI_DOCKART_SASH_SIZE);
    const int border = GetArtProvider()->GetMetric(wxAUI_DOCKART_PANE_BORDER_SIZE);
    int given = 0;
    for (wxAuiDockInfo* dock : sides) {
        Given& entry = GivenFor(*dock);
        // A size other than the one fitted last is the user's (a dragged sash, a loaded layout).
        if (dock->size != entry.applied)
            entry.size = dock->size;
        given += entry.size;
    }
    // The centre's window keeps its share inside its own border; each side dock gives up its sash.
    const int room =
        static_cast<int>(width * (1.0 - CentreShare)) - sash * static_cast<int>(sides.size()) - 2 * border;
    bool changed = false;
    for (wxAuiDockInfo* dock : sides) {
        Given& entry = GivenFor(*dock);
        // Given widths that fit come back unchanged; otherwise each is scaled by room/given in
        // 64-bit arithmetic and kept at least at min_size. With given 300 and 400 and room 538,
        // this gives 300*538/700 = 230 and 400*538/700 = 307.
        const int size = given <= room || given <= 0
                             ? entry.size
                             : std::max(dock->min_size, static_cast<int>(static_cast<long long>(entry.size) *
                                                                         std::max(0, room) / given));
        changed = changed || dock->size != size;
        dock->size = size;
        entry.applied = size;
    }
    // Relayout happens only when a size moved, so a resize that fits nothing differently does no
    // extra work.
    if (changed)
        Update();
}

wxString twVNDockManager::SavePerspectiveAsGiven() {
    std::vector<std::pair<wxAuiDockInfo*, int>> fitted;
    for (wxAuiDockInfo* dock : SideDocks()) {
        fitted.emplace_back(dock, dock->size);
        // For the save, each dock takes its given width; the fitted widths are restored
        // afterwards, so the visible layout does not change.
        dock->size = GivenFor(*dock).size;
    }
    const wxString perspective = SavePerspective();
    for (const auto& [dock, size] : fitted)
        dock->size = size;
    return perspective;
}
