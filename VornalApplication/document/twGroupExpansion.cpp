/*
 * Keeps the open or closed state of each property-grid group by a place that is rebuilt on every
 * walk of the grid: the labels from the top down, each with a count of the earlier siblings that
 * share that label. Remember walks the grid to find the place of the group it is given. Apply
 * walks a freshly built grid and expands or collapses every group whose place it has stored.
 */
#include "document/twGroupExpansion.h"

#include <functional>

namespace {

using Place = std::vector<std::pair<misc::twstring, std::size_t>>;
using Visit = std::function<void(twGridItem& group, const Place& place)>;

std::vector<twGridItem*> SubItems(const twGridItem& item) {
    std::vector<twGridItem*> items;
    for (std::size_t i = 0; i < item.GetSubItemsCount(); ++i)
        items.push_back(item.GetSubItem(i));
    return items;
}

// The groups of one level: each is visited with its place, then its sub-groups.
void VisitLevel(const std::vector<twGridItem*>& items, Place& place, const Visit& visit) {
    // Counts per label at this level only. Two sibling groups both called "Origin" get ranks 0 and
    // 1, while a group of the same name elsewhere starts again at 0.
    std::map<misc::twstring, std::size_t> ranks;
    for (twGridItem* item : items) {
        if (item->GetKind() != twGridItem::Kind::Group)
            continue;
        place.emplace_back(item->GetLabel(), ranks[item->GetLabel()]++);
        visit(*item, place);
        VisitLevel(SubItems(*item), place, visit);
        place.pop_back();
    }
}

void VisitGroups(const twPropertyGrid& grid, const Visit& visit) {
    std::vector<twGridItem*> items;
    for (std::size_t i = 0; i < grid.GetPropertyCount(); ++i)
        items.push_back(grid.GetProperty(i));
    Place place;
    VisitLevel(items, place, visit);
}

} // namespace

void twGroupExpansion::Remember(const twPropertyGrid& grid, const twGridItem& group, bool expanded) {
    VisitGroups(grid, [&](twGridItem& item, const Place& place) {
        if (&item == &group)
            expanded_[place] = expanded;
    });
}

void twGroupExpansion::Apply(const twPropertyGrid& grid) const {
    if (expanded_.empty())
        return;
    VisitGroups(grid, [&](twGridItem& item, const Place& place) {
        if (const auto found = expanded_.find(place); found != expanded_.end())
            item.Expand(found->second);
    });
}
