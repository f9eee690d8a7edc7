#include "cadcam/twSTLVertexTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <tuple>
#include <vector>

using cadcam::InsertUniquePoint;
using cadcam::LessWithTolerance;
using cadcam::twSTLVertexNode;
using cadcam::twSTLVertexSet;
using Point = cadcam::twTPoint3d<float>;
using Node = twSTLVertexNode<Point>;
using Set = twSTLVertexSet<float, Point>;

namespace {

constexpr std::uint32_t kNone = Node::kNoNode;

// Checks the red-black rules, the parent links and the search order below a node; returns the
// black height.
int CheckSubtree(const Set& set, std::uint32_t node, std::uint32_t parent, int& count) {
    if (node == kNone)
        return 1;
    ++count;
    const Node& n = set.At(node);
    EXPECT_EQ(n.Parent(), parent);
    if (n.IsRed()) {
        EXPECT_TRUE(n.left == kNone || !set.At(n.left).IsRed());
        EXPECT_TRUE(n.right == kNone || !set.At(n.right).IsRed());
    }
    if (n.left != kNone) {
        EXPECT_TRUE(LessWithTolerance<float>(set.At(n.left).point, n.point, set.Tolerance()));
    }
    if (n.right != kNone) {
        EXPECT_FALSE(LessWithTolerance<float>(set.At(n.right).point, n.point, set.Tolerance()));
    }
    const int left = CheckSubtree(set, n.left, node, count);
    const int right = CheckSubtree(set, n.right, node, count);
    EXPECT_EQ(left, right);
    return left + (n.IsRed() ? 0 : 1);
}

int Depth(const Set& set, std::uint32_t node) {
    return node == kNone ? 0 : 1 + std::max(Depth(set, set.At(node).left), Depth(set, set.At(node).right));
}

void CheckTree(const Set& set) {
    int count = 0;
    if (set.Root() != kNone) {
        EXPECT_FALSE(set.At(set.Root()).IsRed());
    }
    CheckSubtree(set, set.Root(), kNone, count);
    EXPECT_EQ(static_cast<std::size_t>(count), set.Size());
}

// A set over a block of its own, filled corner by corner as the merge does: a corner that finds its
// equivalent leaves its node for the next one.
struct Merge {
    std::vector<Node> nodes;
    Set set;
    std::vector<std::uint32_t> indices; // per point: the merged point it became

    Merge(const float tolerance[3], const std::vector<Point>& points)
        : nodes(points.size()), set(tolerance, nodes.data()) {
        std::uint32_t unique = 0;
        for (const Point& p : points) {
            Node* node = &nodes[unique];
            *node = Node{};
            node->point = p;
            node->index = unique;
            const auto [found, inserted] = InsertUniquePoint(set, node);
            if (inserted)
                ++unique;
            indices.push_back(found->index);
        }
    }
};

} // namespace

TEST(STLVertexTree, LessWithToleranceComparesAxisByAxis) {
    const float tol[3] = {0.1f, 0.1f, 0.1f};
    struct Case {
        Point a, b;
        bool less;
    } cases[] = {
        {{0, 0, 0}, {1, 0, 0}, true},
        {{1, 0, 0}, {0, 0, 0}, false},
        {{0.05f, 5, 5}, {0, 0, 0}, false}, // x equal within the tolerance, y decides
        {{0.05f, -5, 5}, {0, 0, 0}, true}, // the same with y below
        {{0, 0, 0.09f}, {0, 0, 0}, false}, // equivalent both ways
        {{0, 0, 0}, {0, 0, 0.09f}, false},
        {{0, 0, 0}, {0, 0, 0.1f}, true},   // a difference of exactly the tolerance counts
        {{0, 0, 0}, {0.2f, -9, -9}, true}, // a decided x ignores y and z
    };
    for (const Case& c : cases)
        EXPECT_EQ(LessWithTolerance<float>(c.a, c.b, tol), c.less)
            << c.a.x << "," << c.a.y << "," << c.a.z << " < " << c.b.x << "," << c.b.y << "," << c.b.z;
}

// The chain 0, 0.6 and 1.2 tolerances: the second merges into the first, the third is compared with
// the first only and stays apart although it is within the tolerance of the second.
TEST(STLVertexTree, NonTransitiveChainDependsOnInsertionOrder) {
    const float tol[3] = {1e-6f, 1e-6f, 1e-6f};
    const Merge merge(tol, {{0, 0, 0}, {0.6e-6f, 0, 0}, {1.2e-6f, 0, 0}});
    EXPECT_EQ(merge.indices, (std::vector<std::uint32_t>{0, 0, 1}));
    EXPECT_EQ(merge.set.Size(), 2u);
    CheckTree(merge.set);
}

// With a tolerance that no two distinct points come near, the tree is an ordinary unique set: it
// must agree with std::set on which points are new, and keep the red-black rules throughout.
TEST(STLVertexTree, AgreesWithStdSetOnDistinctGridPoints) {
    const float tol[3] = {0.25f, 0.25f, 0.25f};
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> coordinate(-20, 20);
    std::vector<Point> points;
    for (int i = 0; i < 20000; ++i)
        points.push_back({float(coordinate(random)), float(coordinate(random)), float(coordinate(random))});
    const Merge merge(tol, points);
    const auto& indices = merge.indices;

    std::set<std::tuple<float, float, float>> reference;
    std::vector<std::tuple<float, float, float>> firstOf; // unique points in order of first use
    for (std::size_t i = 0; i < points.size(); ++i) {
        const auto key = std::make_tuple(points[i].x, points[i].y, points[i].z);
        if (reference.insert(key).second)
            firstOf.push_back(key);
        ASSERT_LT(indices[i], firstOf.size());
        const auto& merged = firstOf[indices[i]];
        EXPECT_EQ(merged, key) << "point " << i;
    }
    EXPECT_EQ(merge.set.Size(), reference.size());
    CheckTree(merge.set);
}

// Sorted input is the worst case for an unbalanced tree; the fix-up keeps the depth logarithmic.
TEST(STLVertexTree, StaysBalancedOnSortedInput) {
    const float tol[3] = {1e-6f, 1e-6f, 1e-6f};
    std::vector<Point> points;
    for (int i = 0; i < 4096; ++i)
        points.push_back({float(i), 0, 0});
    const Merge merge(tol, points);
    CheckTree(merge.set);
    EXPECT_LE(Depth(merge.set, merge.set.Root()), 2 * 12);
}
