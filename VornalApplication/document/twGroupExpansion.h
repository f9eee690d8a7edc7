#pragma once

#include "document/twPropertyGrid.h"

#include "misc/twString.h"

#include <cstddef>
#include <map>
#include <utility>
#include <vector>

// The groups of a property grid that the user opened or closed, kept across the grid's rebuilds
// (every time change rebuilds it). A group is known by its place: the labels of the groups on its way
// from the top, each with its rank among the siblings of that label. A grid built anew shows such a
// group as the user left it; a group the user has not touched shows as its build says.
class twGroupExpansion {
public:
    // The user opened (or closed) the group of the grid.
    void Remember(const twPropertyGrid& grid, const twGridItem& group, bool expanded);
    // Opens and closes the remembered groups of a grid just built.
    void Apply(const twPropertyGrid& grid) const;

private:
    std::map<std::vector<std::pair<misc::twstring, std::size_t>>, bool> expanded_;
};
