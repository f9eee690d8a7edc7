#include "twVNKinematicTreeBar.h"

twVNKinematicTreeBar::twVNKinematicTreeBar(wxWindow* parent, int controlNumber, const wxString& title,
                                           const wxBitmap& icon)
    : twVNDockingBar(parent, controlNumber, title, icon) {}

void twVNKinematicTreeBar::SetupTree() {}

void twVNKinematicTreeBar::ClearTree() {}
