#pragma once

#include "twVNPropertiesBar.h"

#include "document/twNodeProperties.h"

#include "twVornalInterface/vnTypes.h"

// The docking bar "Node properties ": the kinematic node selected in the kinematic tree, or the
// form that adds one, in a property grid.
class twVNNodePropertiesBar : public twVNPropertiesBar<twNodeProperties> {
public:
    // The groups the user opens and closes stay so when the grid is rebuilt.
    twVNNodePropertiesBar(wxWindow* parent, int controlNumber, const wxString& title, const wxBitmap& icon)
        : twVNPropertiesBar(parent, controlNumber, title, icon) {
        for (const bool expanded : {true, false})
            GetGrid().Bind(expanded ? wxEVT_PG_ITEM_EXPANDED : wxEVT_PG_ITEM_COLLAPSED,
                           [this, expanded](wxPropertyGridEvent& event) {
                               event.Skip();
                               if (twGridItem* group = GetGrid().ItemOf(event.GetProperty()))
                                   GetModel().GroupExpanded(*group, expanded);
                           });
    }

    // CMainFrame::UpdateUI, UpdateNodeProperties.
    void SetupProperties(const Vornal::vnNodeID& node) { Setup(node); }
};
