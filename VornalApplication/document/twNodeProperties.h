#pragma once

#include "document/twGroupExpansion.h"
#include "document/twPropertyGrid.h"

#include "twVornalInterface/vnTypes.h"

#include <string_view>
#include <vector>

class CVornalApplicationDoc;

// What the node properties bar shows for the node selected in the kinematic tree and how it hands
// the user's edits on, without a window: the bar mirrors the grid into its widget and calls
// OnPropertyChanged after the user changed an item's value.
class twNodeProperties {
public:
    twNodeProperties() : grid_(twPropertyGrid::Filter::SafetyDistance) {}

    // The active document, or null when there is none.
    void SetDocument(CVornalApplicationDoc* document) { document_ = document; }
    void SetDispatch(twPropertyDispatch dispatch) { dispatch_ = std::move(dispatch); }
    twPropertyGrid& Grid() { return grid_; }
    const twPropertyGrid& Grid() const { return grid_; }

    // The node's groups, or the form that creates a node when the library holds none of that ID.
    // Throws what the library throws and misc::twException for a node type without a group; the
    // group is added only when complete.
    void SetupProperties(const Vornal::vnNodeID& node);
    void ClearProperties() { grid_.ClearProperties(); }
    // The user opened or closed a group: it shows so in every later build, whatever the node or
    // the time it is built for.
    void GroupExpanded(twGridItem& group, bool expanded);

    // The user has changed the item's value. 1 without a document, else 0. Never throws.
    int OnPropertyChanged(twGridItem* item);
    // The user's edit: the new value, then the change handling.
    int ChangePropertyValue(twGridItem* item, twVariant value);

    // The node type's text; "undefined" for a type without one.
    static misc::twstring NodeTypeText(int type);

private:
    void AddNodeCreationProperties();
    void AddNodeProperties(const Vornal::vnNodeID& node);
    void AddChainElementProperties(const Vornal::vnNodeID& node, twGridItem& parent);
    void AddAxisProperties(const Vornal::vnNodeID& node, twGridItem& parent);
    void AddCollisionProperties(const Vornal::vnNodeID& node, twGridItem& parent);
    void AddSafetyDistanceProperties(twGridItem& parent, const Vornal::vnNodeID& node,
                                     const std::vector<float>& distances);
    void AddOriginProperties(const Vornal::vnNodeID& node, const Vornal::vnSynchronousPosition& position,
                             twGridItem& parent);

    CVornalApplicationDoc* document_ = nullptr;
    twPropertyDispatch dispatch_;
    twPropertyGrid grid_;
    twGroupExpansion expansion_;
};
