#pragma once

#include "twVNDockingBar.h"

class twVNKinematicTreeCtrl;

// The docking bar "Kinematic tree": the library's kinematic nodes as a tree under the entry
// "Add a node". Choosing an entry makes its node the document's current one.
class twVNKinematicTreeBar : public twVNDockingBar {
public:
    twVNKinematicTreeBar(wxWindow* parent, int controlNumber, const wxString& title, const wxBitmap& icon);

    // Rebuilds the tree from the library (CMainFrame::UpdateUI). A library failure leaves the
    // entries made so far and reaches the caller.
    void SetupTree();
    // Empties the tree (CMainFrame::ResetUI).
    void ClearTree();

    twVNKinematicTreeCtrl& GetTree() { return *m_wndTree; }
    void ApplyLook(const twVNLook& look) override;

private:
    twVNKinematicTreeCtrl* m_wndTree;
};
