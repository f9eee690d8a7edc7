// The groups the user opened and closed, found again in a grid built anew: by the labels on their
// way from the top and their rank among siblings of the same label.

#include "document/twGroupExpansion.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// Two top-level groups of the same label, each with a sub-group "Origin" holding a value; the first
// built open, the sub-groups closed.
void Build(twPropertyGrid& grid) {
    grid.ClearProperties();
    for (int i = 0; i < 2; ++i) {
        auto group = twGridItem::Group(L"Node Properties");
        group->AddSubItem(twGridItem::Value(L"Node ID", i, L"Unique node ID."));
        auto origin = twGridItem::Group(L"Origin");
        origin->AddSubItem(twGridItem::Value(L"Angle", 0.0f, L"Rotation."));
        origin->Expand(false);
        group->AddSubItem(std::move(origin));
        if (i == 0)
            group->Expand(true);
        grid.AddProperty(std::move(group));
    }
}

twGridItem& Top(const twPropertyGrid& grid, std::size_t i) {
    return *grid.GetProperty(i);
}
twGridItem& OriginOf(const twPropertyGrid& grid, std::size_t i) {
    return *grid.GetProperty(i)->GetSubItem(1);
}

// The expansion of the four groups, in order: first top, its origin, second top, its origin.
std::vector<std::optional<bool>> Expansion(const twPropertyGrid& grid) {
    return {Top(grid, 0).GetExpanded(), OriginOf(grid, 0).GetExpanded(), Top(grid, 1).GetExpanded(),
            OriginOf(grid, 1).GetExpanded()};
}

} // namespace

TEST(GroupExpansion, ARebuiltGridShowsTheGroupsTheUserTouchedAsLeftAndTheOthersAsBuilt) {
    struct Touch {
        bool top;
        std::size_t index;
        bool expanded;
    };
    struct Case {
        const char* what;
        std::vector<Touch> touches;
        std::vector<std::optional<bool>> expected;
    };
    const std::optional<bool> unset;
    const Case cases[] = {
        {"nothing touched", {}, {true, false, unset, false}},
        {"the second group's origin opened", {{false, 1, true}}, {true, false, unset, true}},
        {"the first group closed", {{true, 0, false}}, {false, false, unset, false}},
        {"the second group closed, then opened again",
         {{true, 1, false}, {true, 1, true}},
         {true, false, true, false}},
        {"both origins opened, the first closed again",
         {{false, 0, true}, {false, 1, true}, {false, 0, false}},
         {true, false, unset, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        twPropertyGrid grid;
        twGroupExpansion expansion;
        Build(grid);
        for (const Touch& t : c.touches)
            expansion.Remember(grid, t.top ? Top(grid, t.index) : OriginOf(grid, t.index), t.expanded);
        Build(grid);
        expansion.Apply(grid);
        EXPECT_EQ(Expansion(grid), c.expected);
    }
}

TEST(GroupExpansion, AnItemThatIsNoGroupOrAGroupNotInTheGridIsNotRemembered) {
    twPropertyGrid grid;
    twGroupExpansion expansion;
    Build(grid);
    expansion.Remember(grid, *Top(grid, 0).GetSubItem(0), false);
    const std::unique_ptr<twGridItem> elsewhere = twGridItem::Group(L"Node Properties");
    expansion.Remember(grid, *elsewhere, false);
    Build(grid);
    expansion.Apply(grid);
    EXPECT_EQ(Expansion(grid), (std::vector<std::optional<bool>>{true, false, std::nullopt, false}));
}
