#include "twVNSimulationTreeBar.h"

twVNSimulationTreeBar::twVNSimulationTreeBar(wxWindow* parent, int controlNumber, const wxString& title,
                                             const wxBitmap& icon)
    : twVNDockingBar(parent, controlNumber, title, icon) {}

void twVNSimulationTreeBar::SetupTree() {}

void twVNSimulationTreeBar::ClearTree() {}
