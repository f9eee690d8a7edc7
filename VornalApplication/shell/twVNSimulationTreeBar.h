#pragma once

#include "twVNDockingBar.h"

// The docking bar "Simulation tree": the simulation, its processes and synchronous positions.
// Its contents come with the tree bars; the frame calls the entry points below.
class twVNSimulationTreeBar : public twVNDockingBar {
public:
    twVNSimulationTreeBar(wxWindow* parent, int controlNumber, const wxString& title, const wxBitmap& icon);

    // Rebuilds the tree from the library (CMainFrame::UpdateUI).
    void SetupTree();
    // Empties the tree, as the kinematic tree's ClearTree does its own (CMainFrame::ResetUI).
    void ClearTree();
};
