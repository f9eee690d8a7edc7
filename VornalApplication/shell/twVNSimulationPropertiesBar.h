#pragma once

#include "twVNDockingBar.h"

#include "twVornalInterface/vnTypes.h"

// The docking bar "Simulation properties ": the settings, processes, operations and picked points
// of the current selection in a property grid. Its contents come with the grid bars; the frame
// calls the entry points below.
class twVNSimulationPropertiesBar : public twVNDockingBar {
public:
    twVNSimulationPropertiesBar(wxWindow* parent, int controlNumber, const wxString& title,
                                const wxBitmap& icon);

    // Clears the grid and builds it for the index (CMainFrame::UpdateUI, UpdateUIProperties).
    void SetupProperties(SimulationIndex index);
    // Empties the grid (CMainFrame::ResetUI).
    void ClearProperties();
};
