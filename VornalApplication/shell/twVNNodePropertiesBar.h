#pragma once

#include "twVNDockingBar.h"

#include "twVornalInterface/vnTypes.h"

// The docking bar "Node properties ": the kinematic node selected in the kinematic tree, or the
// form that adds one, in a property grid. Its contents come with the grid bars; the frame calls
// the entry points below.
class twVNNodePropertiesBar : public twVNDockingBar {
public:
    twVNNodePropertiesBar(wxWindow* parent, int controlNumber, const wxString& title, const wxBitmap& icon);

    // Clears the grid and builds it for the node (CMainFrame::UpdateUI, UpdateNodeProperties).
    void SetupProperties(const Vornal::vnNodeID& node);
    // Empties the grid (CMainFrame::ResetUI).
    void ClearProperties();
};
