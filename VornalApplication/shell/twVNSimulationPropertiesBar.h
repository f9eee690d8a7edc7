#pragma once

#include "twVNPropertiesBar.h"

#include "document/twSimulationProperties.h"

#include "twVornalInterface/vnTypes.h"

// The docking bar "Simulation properties ": the settings, processes, operations and picked points
// of the current selection in a property grid.
class twVNSimulationPropertiesBar : public twVNPropertiesBar<twSimulationProperties> {
public:
    using twVNPropertiesBar::twVNPropertiesBar;

    // CMainFrame::UpdateUI, UpdateUIProperties.
    void SetupProperties(SimulationIndex index) { Setup(index); }
};
