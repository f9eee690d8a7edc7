// The model's rules that are not a single value's: every node's line of parents ends at a root, found
// in one pass however long the lines are.

#include "twVornal/model/twModelChecks.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>

namespace {

using Vornal::FindBrokenParentLine;
using Vornal::twBrokenParentLine;
using Parents = std::map<std::int32_t, std::int32_t>;

// node, cycle, parent; or nothing when every line ends at a root.
using Expected = std::optional<twBrokenParentLine>;

// Builds a single line of parents: node 0's parent is top and every later node's parent is the
// node before it. Line(3, -1) gives {0:-1, 1:0, 2:1}, which ends at a root. With top set to length
// - 1, node 0 points at the last node and the whole line closes into one cycle: Line(3, 2) gives
// 0→2→1→0.
Parents Line(std::int32_t length, std::int32_t top) {
    Parents parents;
    for (std::int32_t node = 0; node < length; ++node)
        parents[node] = node == 0 ? top : node - 1;
    return parents;
}

// A line is broken at the lowest node whose line fails. In "a line into a cycle", node 1 is not on
// the cycle of 2 and 3, but its line enters that cycle, so node 1 is named. Only -1 counts as
// none, so -5 is a missing parent. The 100000-node lines are far deeper than the small cases.
TEST(ParentLines, EndAtARootOrTheFirstBrokenOneIsNamed) {
    struct Case {
        const char* name;
        Parents parents;
        Expected expected;
    };
    const Case cases[] = {
        {"no nodes", {}, std::nullopt},
        {"roots", {{0, -1}, {3, -1}}, std::nullopt},
        {"a tree", {{0, -1}, {1, 0}, {2, 0}, {3, 2}, {4, -1}}, std::nullopt},
        {"children before their parents", {{0, 3}, {1, 0}, {3, -1}}, std::nullopt},
        {"its own parent", {{0, -1}, {1, 1}}, twBrokenParentLine{1, true, -1}},
        {"two nodes each other's parent", {{0, 1}, {1, 0}, {2, -1}}, twBrokenParentLine{0, true, -1}},
        {"a line into a cycle", {{0, -1}, {1, 3}, {2, 3}, {3, 2}}, twBrokenParentLine{1, true, -1}},
        {"a parent that is no node", {{0, -1}, {1, 0}, {2, 5}}, twBrokenParentLine{2, false, 5}},
        {"a line up to a parent that is no node", {{0, 9}, {1, 0}, {2, 1}}, twBrokenParentLine{0, false, 9}},
        {"a negative parent other than none", {{0, -5}}, twBrokenParentLine{0, false, -5}},
        {"a line of 100000 nodes", Line(100000, -1), std::nullopt},
        {"a line of 100000 nodes closed into a cycle", Line(100000, 99999), twBrokenParentLine{0, true, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto found = FindBrokenParentLine(c.parents);
        // ASSERT returns from the whole test, so a mismatch in presence skips the remaining cases,
        // and the dereferences below never touch an empty optional.
        ASSERT_EQ(found.has_value(), c.expected.has_value());
        if (!found)
            continue;
        EXPECT_EQ(found->node, c.expected->node);
        EXPECT_EQ(found->cycle, c.expected->cycle);
        EXPECT_EQ(found->parent, c.expected->parent);
    }
}

} // namespace
