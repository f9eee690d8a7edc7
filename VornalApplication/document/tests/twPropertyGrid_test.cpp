// The property grids' item model: lookup by key and IDs, clearing, and items taken out while a
// change handler of the grid runs.

#include "document/twPropertyGrid.h"

#include "misc/twException.h"

#include <gtest/gtest.h>

namespace {

// Adds a value item under group and sets its lookup key to key. The tests compare FindProperty
// results with the pointer returned here, so a match means the same item object and not merely an
// equal label.
twGridItem* Keyed(twGridItem& group, const wchar_t* label, const wchar_t* key) {
    twGridItem* item = group.AddSubItem(twGridItem::Value(label, false, L""));
    SetPropertyKey(*item, key);
    return item;
}

// Two groups of one process each, with a nested group in the second.
struct TwoProcesses {
    // Builds two items that share the key "Origin X". Item a has process 1 and synPos 10 and sits
    // directly in "first"; b has process 2 and synPos 20 and sits one level deeper, under
    // "second/nested". Only the ID filters tell them apart, and a is added first, which is why
    // unconstrained lookups below expect a.
    explicit TwoProcesses(twPropertyGrid::Filter filter = twPropertyGrid::Filter::Plain) : grid(filter) {
        auto first = twGridItem::Group(L"first");
        a = Keyed(*first, L"Origin X", L"Origin X");
        SetPropertyProcessID(*a, 1);
        SetPropertySynPos(*a, 10.0f);
        // The group is moved into the grid only after its item's IDs are set; a and b keep
        // pointing at the items afterwards and are read through the grid later.
        grid.AddProperty(std::move(first));

        auto second = twGridItem::Group(L"second");
        twGridItem* nested = second->AddSubItem(twGridItem::Group(L"nested"));
        b = Keyed(*nested, L"Origin X", L"Origin X");
        SetPropertyProcessID(*b, 2);
        SetPropertySynPos(*b, 20.0f);
        grid.AddProperty(std::move(second));
    }
    twPropertyGrid grid;
    twGridItem* a = nullptr;
    twGridItem* b = nullptr;
};

// Turns name/value pairs into a Properties bag by calling Set once per entry. An empty list gives
// an empty bag, which the "no IDs" case shows constrains nothing.
Properties Filter(std::initializer_list<std::pair<const wchar_t*, twVariant>> entries) {
    Properties bag;
    for (const auto& [name, value] : entries)
        bag.Set(name, value);
    return bag;
}

} // namespace

TEST(PropertyGridLookup, FiltersByIdsWithMinusOneMatchingAll) {
    TwoProcesses grid;
    struct Case {
        const char* name;
        Properties filter;
        // A member pointer lets the table name a or b before the fixture is queried; it is
        // resolved against the fixture object created above, and nullptr means no item may match.
        twGridItem* TwoProcesses::*expected;
    };
    // Worked case: "process 2 at 10" matches neither item, because a has synPos 10 but prID 1, and
    // b has prID 2 but synPos 20. A value of -1 matches every candidate, so the first item in grid
    // order, a, wins.
    const Case cases[] = {
        {"no IDs", Filter({}), &TwoProcesses::a},
        {"process 2", Filter({{L"prID", 2}}), &TwoProcesses::b},
        {"any process", Filter({{L"prID", -1}}), &TwoProcesses::a},
        {"time 20", Filter({{L"synPos", 20.0f}}), &TwoProcesses::b},
        {"any time", Filter({{L"synPos", -1.0f}}), &TwoProcesses::a},
        {"process 2 at 10", Filter({{L"prID", 2}, {L"synPos", 10.0f}}), nullptr},
        // Not written by the bars, but compared when a filter carries it: every candidate lacks it.
        {"any move", Filter({{L"mvID", -1}}), &TwoProcesses::a},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Resolves the member pointer on this fixture instance, or keeps nullptr when no match is
        // expected.
        const twGridItem* expected = c.expected ? grid.*(c.expected) : nullptr;
        EXPECT_EQ(grid.grid.FindProperty(L"Origin X", &c.filter), expected);
    }
    // An empty key finds nothing, and so does "origin x", so key matching distinguishes case.
    EXPECT_EQ(grid.grid.FindProperty(L""), nullptr);
    EXPECT_EQ(grid.grid.FindProperty(L"origin x"), nullptr);
}

// Group and child both carry key "K", yet the child is returned, so nested items are matched ahead
// of the group that holds them.
TEST(PropertyGridLookup, DescendantsComeBeforeTheirParent) {
    twPropertyGrid grid;
    auto group = twGridItem::Group(L"Deviation Settings");
    SetPropertyKey(*group, L"K");
    twGridItem* child = Keyed(*group, L"child", L"K");
    grid.AddProperty(std::move(group));
    EXPECT_EQ(grid.FindProperty(L"K"), child);
}

// Unlike the "any move" case, the filter carries a concrete prID (3) while the only candidate
// never had one set. The lookup throws instead of skipping that candidate, and the message is
// compared word for word.
TEST(PropertyGridLookup, ACandidateWithoutTheComparedEntryIsAnError) {
    twPropertyGrid grid;
    auto group = twGridItem::Group(L"g");
    Keyed(*group, L"Origin X", L"Origin X");
    grid.AddProperty(std::move(group));
    const Properties filter = Filter({{L"prID", 3}});
    try {
        grid.FindProperty(L"Origin X", &filter);
        FAIL() << "no exception";
    } catch (const misc::twException& e) {
        EXPECT_EQ(e.GetErrorMessage(), misc::twstring(L"unknwon property : prID"));
    }
}

// Runs the same setup under both filter kinds. The two items differ only in Safety Distance Index
// (0u against -1). With -1 in the filter, SafetyDistance compares it and returns "Add new", while
// Plain treats -1 as matching all and returns the first item. Index 0u returns the first item
// under both kinds.
TEST(PropertyGridLookup, SafetyDistanceIndexIsComparedOnlyByTheNodeBar) {
    for (const auto filterKind : {twPropertyGrid::Filter::SafetyDistance, twPropertyGrid::Filter::Plain}) {
        twPropertyGrid grid(filterKind);
        auto group = twGridItem::Group(L"Safety distances.");
        twGridItem* first = Keyed(*group, L"dist 0", L"Set Safety Distance");
        SetPropertyValue(*first, L"Safety Distance Index", twVariant(0u));
        twGridItem* added = Keyed(*group, L"Add new", L"Set Safety Distance");
        SetPropertyValue(*added, L"Safety Distance Index", twVariant(-1));
        grid.AddProperty(std::move(group));

        const Properties filter = Filter({{L"nodeID", 4}, {L"Safety Distance Index", -1}});
        const bool nodeBar = filterKind == twPropertyGrid::Filter::SafetyDistance;
        EXPECT_EQ(grid.FindProperty(L"Set Safety Distance", &filter), nodeBar ? added : first);
        const Properties indexZero = Filter({{L"nodeID", 4}, {L"Safety Distance Index", 0u}});
        EXPECT_EQ(grid.FindProperty(L"Set Safety Distance", &indexZero), first);
    }
}

// The repeated "Low" is dropped, leaving Custom, Low, Medium. "Medium" is therefore at position 2,
// and a value outside the options, such as "Exact", reports -1.
TEST(PropertyGridItems, OptionsAreAddedOnceAndTheSelectionIsTheirPosition) {
    auto list = twGridItem::List(L"Accuracy", L"Medium", L"", {L"Custom", L"Low", L"Medium", L"Low"});
    EXPECT_EQ(list->GetOptions().size(), 3u);
    EXPECT_EQ(list->GetSelectedOption(), 2);
    list->SetValue(L"Exact");
    EXPECT_EQ(list->GetSelectedOption(), -1);
}

// Adds a group that has no ID bags next to the two keyed ones, so clearing is checked on both
// kinds of items.
TEST(PropertyGridClearing, RemovesEverythingAndCountsTheRebuild) {
    TwoProcesses grid;
    auto plain = twGridItem::Group(L"no bags");
    plain->AddSubItem(twGridItem::Value(L"v", 1, L""));
    grid.grid.AddProperty(std::move(plain));
    // Only inequality is checked afterwards, not by how much ClearProperties moves the generation.
    const auto generation = grid.grid.GetGeneration();
    grid.grid.ClearProperties();
    EXPECT_EQ(grid.grid.GetPropertyCount(), 0u);
    EXPECT_NE(grid.grid.GetGeneration(), generation);
    EXPECT_EQ(grid.grid.FindProperty(L"Origin X"), nullptr);
}

// A handler keeps its changed item while the grid is rebuilt under it; the item is no longer part
// of the grid, and it is freed (the widget told) when the outermost handler has returned.
TEST(PropertyGridClearing, ItemsTakenOutInsideAHandlerLiveUntilTheOutermostReturns) {
    TwoProcesses grid;
    int freed = 0;
    // Counts calls to the hook that ClearProperties triggers once retired items are finally freed.
    grid.grid.onRetiredFreed = [&] { ++freed; };
    {
        const twPropertyGrid::HandlerScope outer(grid.grid);
        {
            const twPropertyGrid::HandlerScope inner(grid.grid);
            // Clearing while two handler scopes are open takes the items out of the grid but keeps
            // them alive.
            grid.grid.ClearProperties();
        }
        // Leaving the inner scope frees nothing while the outer scope is still open.
        EXPECT_EQ(freed, 0);
        EXPECT_FALSE(grid.grid.Contains(grid.b));
        EXPECT_EQ(grid.b->GetLabel(), misc::twstring(L"Origin X")); // still alive under ASan
        // The retired item still answers GetLabel, but its bag is gone and GetBag returns nullptr.
        EXPECT_EQ(grid.b->GetBag(), nullptr);
    }
    // Several items (a, b and their groups) were retired, yet the hook ran exactly once, after the
    // outermost scope closed.
    EXPECT_EQ(freed, 1);
}
