#pragma once

#include <wx/gdicmn.h>

#include <optional>
#include <span>

// Where the main window opens in its normal (not maximised) state, from what the last run stored:
// the top-left corner of the window with its frame, and the size inside the frame (which comes back
// exactly whatever frame the window manager draws around it).
//
// A stored size smaller than the minimum, or a window whose top edge lies on no display (a display
// that has gone, a damaged entry), opens at the default size centred on the primary display; a size
// stored without a position is centred there too. A window larger than its display is shrunk to it
// and moved inside. `frame` is what the frame adds around the inside; `areas` are the displays' work
// areas, the primary one first.
struct twVNWindowPlacement {
    static constexpr int MinimumWidth = 640;
    static constexpr int MinimumHeight = 480;
    // The default size with the frame, at most nine tenths of the display.
    static constexpr int DefaultWidth = 1280;
    static constexpr int DefaultHeight = 960;

    // The window's top-left corner with its frame and its size inside the frame.
    static wxRect Place(std::optional<wxPoint> position, wxSize size, wxSize frame,
                        std::span<const wxRect> areas);
    // Whether enough of the window's top edge is on the area for the user to take it by its title.
    static bool Reachable(const wxRect& window, const wxRect& area);
};
