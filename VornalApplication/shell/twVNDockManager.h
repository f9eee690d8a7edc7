#pragma once

#include <wx/aui/framemanager.h>

#include <vector>

// The main frame's docking manager: the toolkit's, with a centre that keeps at least CentreShare of
// the frame's width. When the frame is made narrow, the docks at its left and right edges give up width
// in proportion to their size; when it grows again they get back the width the user gave them.
class twVNDockManager : public wxAuiManager {
public:
    // The view's least share: enough to work in, and room beside it at the default window size for
    // both side bars' contents.
    static constexpr double CentreShare = 0.45;

    twVNDockManager();

    // Fits the side docks to the managed window's width now (done on every resize of it).
    void FitSideDocks();
    // The layout as SavePerspective describes it, with the side docks at the widths the user gave
    // them rather than as a narrow window squeezed them.
    wxString SavePerspectiveAsGiven();

private:
    struct Given {
        int direction;
        int layer;
        int row;
        int size;    // what the user (or a loaded layout) made it
        int applied; // what it was fitted to last
    };
    Given& GivenFor(const wxAuiDockInfo& dock);
    std::vector<wxAuiDockInfo*> SideDocks();

    std::vector<Given> m_given;
};
