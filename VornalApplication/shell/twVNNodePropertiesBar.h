#pragma once

#include "twVNPropertiesBar.h"

#include "document/twNodeProperties.h"

#include "twVornalInterface/vnTypes.h"

// The docking bar "Node properties ": the kinematic node selected in the kinematic tree, or the
// form that adds one, in a property grid.
class twVNNodePropertiesBar : public twVNPropertiesBar<twNodeProperties> {
public:
    using twVNPropertiesBar::twVNPropertiesBar;

    // CMainFrame::UpdateUI, UpdateNodeProperties.
    void SetupProperties(const Vornal::vnNodeID& node) { Setup(node); }
};
