#pragma once

#include "twVNDockingBar.h"

class twVNSimulationTreeCtrl;

// The docking bar "Simulation tree": the simulation, its processes and synchronous positions.
// Selecting narrows the document's selection; double-clicking a position simulates to its time.
class twVNSimulationTreeBar : public twVNDockingBar {
public:
    twVNSimulationTreeBar(wxWindow* parent, int controlNumber, const wxString& title, const wxBitmap& icon);

    // Rebuilds the tree from the library (CMainFrame::UpdateUI). A library failure leaves the
    // entries made so far and reaches the caller.
    void SetupTree();
    // Empties the tree, as the kinematic tree's ClearTree does its own (CMainFrame::ResetUI).
    void ClearTree();

    twVNSimulationTreeCtrl& GetTree() { return *m_wndTree; }
    void ApplyLook(const twVNLook& look) override;

private:
    twVNSimulationTreeCtrl* m_wndTree;
};
