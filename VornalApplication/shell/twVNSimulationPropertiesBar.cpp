/*
 * Builds the simulation properties bar on the docking bar's constructor; setting up and clearing
 * its properties do nothing here.
 */
#include "twVNSimulationPropertiesBar.h"

twVNSimulationPropertiesBar::twVNSimulationPropertiesBar(wxWindow* parent, int controlNumber,
                                                         const wxString& title, const wxBitmap& icon)
    : twVNDockingBar(parent, controlNumber, title, icon) {}

void twVNSimulationPropertiesBar::SetupProperties(SimulationIndex) {}

void twVNSimulationPropertiesBar::ClearProperties() {}
