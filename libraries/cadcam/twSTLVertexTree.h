#pragma once

// The vertex merge of the STL reader: a red-black tree of corner points ordered by a per-axis
// tolerance. Two coordinates closer than the tolerance count as equal, so the order is not a strict
// weak ordering (a ~ b and b ~ c do not give a ~ c); a standard ordered container would be undefined
// with it. This tree fixes what the merge does instead: a new point walks down from the root and
// is compared only with the nodes on its path, exactly as the ordinary unique insertion does, so
// which earlier point it merges into is determined by the insertion order and the tree's shape.

#include "cadcam/twPoint.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace cadcam {

// a < b with coordinates that differ by less than the axis's tolerance counting as equal; false
// when every axis counts as equal (the points are equivalent).
template <class T, class Point>
inline bool LessWithTolerance(const Point& a, const Point& b, const T tolerance[3]) {
    if (!(std::abs(a.x - b.x) < tolerance[0]))
        return a.x < b.x;
    if (!(std::abs(a.y - b.y) < tolerance[1]))
        return a.y < b.y;
    if (!(std::abs(a.z - b.z) < tolerance[2]))
        return a.z < b.z;
    return false;
}

// A merge node. The nodes of one merge live in one block, so the links are 32-bit positions in the
// block (kNoNode for none) and the colour sits in the lowest bit of the parent link: a float node
// fills half a cache line, and the fields a search reads (point, left, right) share one line.
template <class Point>
struct alignas(sizeof(Point) <= 12 ? 32 : 8) twSTLVertexNode {
    static constexpr std::uint32_t kNoNode = 0xFFFFFFFFu;

    Point point{};
    std::uint32_t left = kNoNode;
    std::uint32_t right = kNoNode;
    std::uint32_t parentAndColor = 0; // (parent position + 1) << 1 | red; 0 for a black root
    std::uint32_t index = 0;          // the merged point this node stands for

    // kNoNode + 1 wraps to 0, so "no parent" needs no case of its own.
    std::uint32_t Parent() const { return (parentAndColor >> 1) - 1u; }
    void SetParent(std::uint32_t parent) { parentAndColor = ((parent + 1u) << 1) | (parentAndColor & 1u); }
    bool IsRed() const { return (parentAndColor & 1u) != 0; }
    void SetRed(bool red) { parentAndColor = (parentAndColor & ~1u) | (red ? 1u : 0u); }
};

// The set of unique points over a block of nodes that the caller owns; a node is linked in by its
// position in the block. Positions must stay below 2^31 - 1 (the parent link keeps one bit for the
// colour).
template <class T, class Point>
class twSTLVertexSet {
public:
    using Node = twSTLVertexNode<Point>;
    static constexpr std::uint32_t kNoNode = Node::kNoNode;
    static constexpr std::uint32_t kMaxNodes = 0x7FFFFFFEu;

    twSTLVertexSet(const T tolerance[3], Node* block)
        : tolerance_{tolerance[0], tolerance[1], tolerance[2]}, nodes_(block) {}

    std::size_t Size() const { return size_; }
    std::uint32_t Root() const { return root_; }
    const Node& At(std::uint32_t position) const { return nodes_[position]; }
    const T* Tolerance() const { return tolerance_; }
    Node* Block() const { return nodes_; }

    // Unique insertion of the node at the position: walks down from the root, left when the new point
    // is less than the node and right otherwise, remembering the last node where it went right. If
    // that node is not less than the new point, the two are equivalent and that node is returned
    // (inserted false); otherwise the new node is linked in at the bottom and the tree rebalanced.
    std::pair<std::uint32_t, bool> Insert(std::uint32_t position) {
        const Point& point = nodes_[position].point;
        std::uint32_t parent = kNoNode;
        std::uint32_t lastRight = kNoNode;
        bool goLeft = true;
        for (std::uint32_t x = root_; x != kNoNode;) {
            const Node& node = nodes_[x];
            parent = x;
            goLeft = LessWithTolerance<T>(point, node.point, tolerance_);
            if (goLeft) {
                x = node.left;
            } else {
                lastRight = x;
                x = node.right;
            }
        }
        if (lastRight != kNoNode && !LessWithTolerance<T>(nodes_[lastRight].point, point, tolerance_))
            return {lastRight, false};
        Link(position, parent, goLeft);
        ++size_;
        return {position, true};
    }

    void Clear() {
        root_ = kNoNode;
        size_ = 0;
    }

private:
    Node& N(std::uint32_t position) { return nodes_[position]; }
    bool IsRed(std::uint32_t position) const { return position != kNoNode && nodes_[position].IsRed(); }

    void Link(std::uint32_t x, std::uint32_t parent, bool asLeft) {
        Node& node = N(x);
        node.left = kNoNode;
        node.right = kNoNode;
        node.parentAndColor = 0;
        node.SetParent(parent);
        node.SetRed(true);
        if (parent == kNoNode)
            root_ = x;
        else if (asLeft)
            N(parent).left = x;
        else
            N(parent).right = x;
        Rebalance(x);
    }

    void ReplaceChild(std::uint32_t parent, std::uint32_t oldChild, std::uint32_t newChild) {
        if (parent == kNoNode)
            root_ = newChild;
        else if (N(parent).left == oldChild)
            N(parent).left = newChild;
        else
            N(parent).right = newChild;
    }

    void RotateLeft(std::uint32_t x) {
        const std::uint32_t y = N(x).right;
        N(x).right = N(y).left;
        if (N(y).left != kNoNode)
            N(N(y).left).SetParent(x);
        const std::uint32_t parent = N(x).Parent();
        N(y).SetParent(parent);
        ReplaceChild(parent, x, y);
        N(y).left = x;
        N(x).SetParent(y);
    }

    void RotateRight(std::uint32_t x) {
        const std::uint32_t y = N(x).left;
        N(x).left = N(y).right;
        if (N(y).right != kNoNode)
            N(N(y).right).SetParent(x);
        const std::uint32_t parent = N(x).Parent();
        N(y).SetParent(parent);
        ReplaceChild(parent, x, y);
        N(y).right = x;
        N(x).SetParent(y);
    }

    // The usual insertion fix-up: recolour while the uncle is red, otherwise rotate once or twice.
    void Rebalance(std::uint32_t x) {
        while (x != root_ && IsRed(N(x).Parent())) {
            std::uint32_t parent = N(x).Parent();
            const std::uint32_t grandparent = N(parent).Parent();
            if (parent == N(grandparent).left) {
                const std::uint32_t uncle = N(grandparent).right;
                if (IsRed(uncle)) {
                    N(parent).SetRed(false);
                    N(uncle).SetRed(false);
                    N(grandparent).SetRed(true);
                    x = grandparent;
                } else {
                    if (x == N(parent).right) {
                        x = parent;
                        RotateLeft(x);
                        parent = N(x).Parent();
                    }
                    N(parent).SetRed(false);
                    N(grandparent).SetRed(true);
                    RotateRight(grandparent);
                }
            } else {
                const std::uint32_t uncle = N(grandparent).left;
                if (IsRed(uncle)) {
                    N(parent).SetRed(false);
                    N(uncle).SetRed(false);
                    N(grandparent).SetRed(true);
                    x = grandparent;
                } else {
                    if (x == N(parent).left) {
                        x = parent;
                        RotateRight(x);
                        parent = N(x).Parent();
                    }
                    N(parent).SetRed(false);
                    N(grandparent).SetRed(true);
                    RotateLeft(grandparent);
                }
            }
        }
        N(root_).SetRed(false);
    }

    T tolerance_[3];
    Node* nodes_;
    std::uint32_t root_ = kNoNode;
    std::size_t size_ = 0;
};

// The merge's insertion step: the node (part of the set's block) or its equivalent already in the
// set, and whether it went in.
template <class T, class Point>
inline std::pair<twSTLVertexNode<Point>*, bool> InsertUniquePoint(twSTLVertexSet<T, Point>& set,
                                                                  twSTLVertexNode<Point>* node) {
    const auto [position, inserted] = set.Insert(static_cast<std::uint32_t>(node - set.Block()));
    return {set.Block() + position, inserted};
}

} // namespace cadcam
