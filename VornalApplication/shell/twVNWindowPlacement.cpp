/*
 * Decides where the main window opens in its normal state. A stored size below the minimum, or a
 * stored position reachable on no display, falls back to a default size centred on the primary
 * area. A reachable window is moved, and shrunk where needed, into the first area that reaches it.
 * All placing works on the outer rectangle with the frame, and only the result loses the frame
 * again.
 */
#include "twVNWindowPlacement.h"

#include <algorithm>

namespace {

// Of the window's top strip, at least this much must lie on a display.
constexpr int ReachableWidth = 100;
constexpr int ReachableHeight = 30;

// The window with its frame moved (and, where it is larger, shrunk) to lie inside the area.
wxRect Inside(wxRect outer, const wxRect& area) {
    outer.width = std::min(outer.width, area.width);
    outer.height = std::min(outer.height, area.height);
    // The clamp's upper bound never falls below area.x, because the width was cut to the area's
    // first: a 2000-wide window on a 1920-wide area at x 0 becomes 1920 wide at x 0.
    outer.x = std::clamp(outer.x, area.x, area.GetRight() + 1 - outer.width);
    outer.y = std::clamp(outer.y, area.y, area.GetBottom() + 1 - outer.height);
    return outer;
}

wxRect Centred(wxSize outer, const wxRect& area) {
    return Inside(
        wxRect(area.x + (area.width - outer.x) / 2, area.y + (area.height - outer.y) / 2, outer.x, outer.y),
        area);
}

} // namespace

bool twVNWindowPlacement::Reachable(const wxRect& window, const wxRect& area) {
    const wxRect top = wxRect(window.x, window.y, window.width, ReachableHeight).Intersect(area);
    // A title bar above the area's top cannot be reached even when the strip still overlaps the
    // area.
    return window.y >= area.y && top.width >= ReachableWidth && top.height >= ReachableHeight;
}

wxRect twVNWindowPlacement::Place(std::optional<wxPoint> position, wxSize size, wxSize frame,
                                  std::span<const wxRect> areas) {
    // Without any display, an area of the default size at the origin stands as primary, and the
    // loop below finds nothing.
    const wxRect primary = areas.empty() ? wxRect(0, 0, DefaultWidth, DefaultHeight) : areas.front();
    const auto inside = [&](const wxRect& outer) {
        return wxRect(outer.GetPosition(), outer.GetSize() - frame);
    };
    const wxSize outer = size + frame;
    // The default sizes include the frame and shrink to nine tenths of the primary area: 1366 by
    // 768 gives 1229 by 691.
    if (size.x < MinimumWidth || size.y < MinimumHeight)
        return inside(Centred(wxSize(std::min(DefaultWidth, primary.width * 9 / 10),
                                     std::min(DefaultHeight, primary.height * 9 / 10)),
                              primary));
    if (!position)
        return inside(Centred(outer, primary));
    const wxRect stored(*position, outer);
    for (const wxRect& area : areas)
        if (Reachable(stored, area))
            return inside(Inside(stored, area));
    // The zero size is below the minimum, so the call ends at once in the default branch.
    return Place(std::nullopt, wxSize(), frame, areas);
}
