#pragma once

#include "twVNDockingBar.h"

// The docking bar "Kinematic tree": the library's kinematic nodes as a tree. Its contents come
// with the tree bars; the frame calls the entry points below.
class twVNKinematicTreeBar : public twVNDockingBar {
public:
    twVNKinematicTreeBar(wxWindow* parent, int controlNumber, const wxString& title, const wxBitmap& icon);

    // Rebuilds the tree from the library (CMainFrame::UpdateUI).
    void SetupTree();
    // Empties the tree (CMainFrame::ResetUI).
    void ClearTree();
};
