/*
 * Out-of-line members of the node properties bar: the constructor passes its arguments on to the
 * docking bar, and setting up or clearing properties does nothing with the node it is given.
 */
#include "twVNNodePropertiesBar.h"

twVNNodePropertiesBar::twVNNodePropertiesBar(wxWindow* parent, int controlNumber, const wxString& title,
                                             const wxBitmap& icon)
    : twVNDockingBar(parent, controlNumber, title, icon) {}

void twVNNodePropertiesBar::SetupProperties(const Vornal::vnNodeID&) {}

void twVNNodePropertiesBar::ClearProperties() {}
