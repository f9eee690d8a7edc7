/*
 * Collapses edges of a triangle mesh greedily, cheapest first, while the merged plane quadric of
 * the surviving point stays within the squared error bound. Run builds each point's triangle list
 * and, when the caller gave none, the quadrics. Consider queues each point once, at the cost of
 * its cheapest collapse. The queue loop pops points in rising cost, and CollapseCheapest tries
 * that point's targets through Allowed. Collapse then rewires the triangles and queues the touched
 * points again, and Compact renumbers what is left.
 */
#include "surface/twMeshSimplifier.h"

#include <algorithm>
#include <cmath>
#include <queue>

namespace Vornal {

// Only the ten entries on and above the diagonal are stored, row by row: m[0..3] is row a, m[4..6]
// the rest of row b, m[7..8] the rest of row c, and m[9] the entry dd.
void twQuadric::AddPlane(double a, double b, double c, double d) {
    m[0] += a * a;
    m[1] += a * b;
    m[2] += a * c;
    m[3] += a * d;
    m[4] += b * b;
    m[5] += b * c;
    m[6] += b * d;
    m[7] += c * c;
    m[8] += c * d;
    m[9] += d * d;
}

twQuadric& twQuadric::operator+=(const twQuadric& other) {
    for (std::size_t k = 0; k < m.size(); ++k)
        m[k] += other.m[k];
    return *this;
}

double twQuadric::Error(double x, double y, double z) const {
    // (x, y, z, 1) Q (x, y, z, 1)^T, with each off-diagonal entry counted twice; for the plane z =
    // 0, (0, 0, 1, 0), only m[7] = 1 is set, and the point (5, 2, 0.3) gives 0.09, its squared
    // distance.
    return m[0] * x * x + 2 * m[1] * x * y + 2 * m[2] * x * z + 2 * m[3] * x + m[4] * y * y +
           2 * m[5] * y * z + 2 * m[6] * y + m[7] * z * z + 2 * m[8] * z + m[9];
}

namespace {

using Point = std::array<double, 3>;

Point Minus(const Point& a, const Point& b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
Point CrossOf(const Point& a, const Point& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double DotOf(const Point& a, const Point& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

class Simplifier {
public:
    // Squared, because costs are sums of squared distances: a bound of 0.1 gives a limit of 0.01.
    Simplifier(twSimplifyMesh& mesh, double maxError) : mesh_(mesh), limit_(maxError * maxError) {}

    void Run();

private:
    struct Candidate {
        double cost;
        std::uint32_t from;
        std::uint32_t to;
        // The point's version_ when it was queued; Run drops an entry whose point has been
        // considered again since.
        std::uint32_t version;
        // Reversed, so that std::priority_queue, which pops its largest element, pops the lowest
        // cost first.
        bool operator<(const Candidate& other) const { return cost > other.cost; }
    };

    Point P(std::uint32_t v) const { return {mesh_.points[v][0], mesh_.points[v][1], mesh_.points[v][2]}; }
    Point Normal(const std::array<std::uint32_t, 3>& t) const {
        return CrossOf(Minus(P(t[1]), P(t[0])), Minus(P(t[2]), P(t[0])));
    }
    void Neighbours(std::uint32_t v, std::vector<std::uint32_t>& out) const;
    bool Allowed(std::uint32_t from, std::uint32_t to);
    void Consider(std::uint32_t v);
    double Cost(std::uint32_t from, std::uint32_t to) const;
    bool CollapseCheapest(std::uint32_t v);
    void Collapse(std::uint32_t from, std::uint32_t to);
    void Compact();

    twSimplifyMesh& mesh_;
    double limit_;
    std::vector<std::vector<std::uint32_t>> around_; // live triangles of each point
    std::vector<char> deadTriangle_;
    std::vector<char> deadPoint_;
    std::vector<std::uint32_t> version_;
    std::priority_queue<Candidate> queue_;
    std::vector<std::uint32_t> scratchA_, scratchB_, scratchC_;
    // Per point, the call of Neighbours that found it last.
    mutable std::vector<std::uint32_t> mark_;
    mutable std::uint32_t stamp_ = 0;
    std::vector<std::pair<double, std::uint32_t>> order_;
};

void Simplifier::Neighbours(std::uint32_t v, std::vector<std::uint32_t>& out) const {
    // In the order met, each once: a point in the middle of a flat polygon has hundreds, and a
    // search of those already found would grow with their square.
    out.clear();
    // When the stamp wraps to zero, marks left from long ago could equal a new stamp, so all marks
    // are cleared and counting restarts at 1.
    if (++stamp_ == 0) {
        std::fill(mark_.begin(), mark_.end(), 0u);
        stamp_ = 1;
    }
    for (std::uint32_t t : around_[v])
        for (std::uint32_t w : mesh_.triangles[t])
            if (w != v && mark_[w] != stamp_) {
                mark_[w] = stamp_;
                out.push_back(w);
            }
}

bool Simplifier::Allowed(std::uint32_t from, std::uint32_t to) {
    // The edge must be shared by exactly two triangles, and the ends' common neighbours must be
    // just those triangles' third points: otherwise the collapse pinches the surface.
    std::uint32_t opposite[2];
    int shared = 0;
    for (std::uint32_t t : around_[from]) {
        const auto& tri = mesh_.triangles[t];
        if (tri[0] != to && tri[1] != to && tri[2] != to)
            continue;
        if (shared == 2)
            return false;
        for (std::uint32_t w : tri)
            if (w != from && w != to)
                opposite[shared] = w;
        ++shared;
    }
    if (shared != 2 || opposite[0] == opposite[1])
        return false;
    Neighbours(from, scratchA_);
    // The last neighbours found are those marked.
    Neighbours(to, scratchB_);
    std::size_t common = 0;
    // Each list holds the other end, but neither end is marked by the other's search, so common
    // counts only the third points. For a tetrahedron each end has three neighbours, so all is 6
    // and common is 2; the 4 left over is at most 5, and the collapse is refused.
    const std::size_t all = scratchA_.size() + scratchB_.size();
    for (std::uint32_t w : scratchA_) {
        if (mark_[w] != stamp_)
            continue;
        if (w != opposite[0] && w != opposite[1])
            return false;
        ++common;
    }
    // A closed piece this small would fold into a double-sided sheet.
    if (all - common <= 5)
        return false;
    // No remaining triangle may turn over or shrink to a sliver.
    const Point target = P(to);
    for (std::uint32_t t : around_[from]) {
        const auto& tri = mesh_.triangles[t];
        if (tri[0] == to || tri[1] == to || tri[2] == to)
            continue;
        const Point before = Normal(tri);
        Point q[3];
        for (int k = 0; k < 3; ++k)
            q[k] = tri[std::size_t(k)] == from ? target : P(tri[std::size_t(k)]);
        const Point after = CrossOf(Minus(q[1], q[0]), Minus(q[2], q[0]));
        const double lb = std::sqrt(DotOf(before, before));
        const double la = std::sqrt(DotOf(after, after));
        // Normals more than about 78 degrees apart (cosine under 0.2) count as turned over; a zero
        // or NaN length fails as well.
        if (!(la > 0) || !(lb > 0) || DotOf(before, after) < 0.2 * la * lb)
            return false;
        // Slivers: an area tiny against the longest edge squared.
        double longest = 0;
        for (int k = 0; k < 3; ++k) {
            const Point e = Minus(q[(k + 1) % 3], q[k]);
            longest = std::max(longest, DotOf(e, e));
        }
        // la is twice the area, so this refuses a triangle whose area is under half a thousandth
        // of its longest edge squared.
        if (la < 1e-3 * longest)
            return false;
    }
    return true;
}

void Simplifier::Consider(std::uint32_t v) {
    ++version_[v];
    // The version is bumped before the early return, so even a dead or locked point's older
    // entries go stale. A locked point is never the end removed, but it can still take collapses,
    // because the target stays where it is.
    if (deadPoint_[v] || (!mesh_.locked.empty() && mesh_.locked[v]))
        return;
    // One entry per point, at the cost of its cheapest collapse; the targets are tried in order of
    // cost when it comes up, so that one refused by the topology checks leaves the next.
    Neighbours(v, scratchA_);
    double best = limit_;
    bool any = false;
    for (std::uint32_t w : scratchA_) {
        const double cost = Cost(v, w);
        // A cost equal to the limit qualifies, since best starts at limit_ and the test is <=.
        if (cost <= best) {
            best = cost;
            any = true;
        }
    }
    if (any)
        queue_.push({best, v, 0, version_[v]});
}

double Simplifier::Cost(std::uint32_t from, std::uint32_t to) const {
    twQuadric q = mesh_.quadrics[from];
    q += mesh_.quadrics[to];
    const auto& p = mesh_.points[to];
    // The merged quadric evaluated at to's position, where the survivor stays; it is clamped at
    // zero against rounding that falls below it.
    return std::max(0.0, q.Error(p[0], p[1], p[2]));
}

bool Simplifier::CollapseCheapest(std::uint32_t v) {
    // Its own scratch list, and order_, because Allowed refills scratchA_ and scratchB_ for each
    // target it tries.
    Neighbours(v, scratchC_);
    std::vector<std::pair<double, std::uint32_t>>& order = order_;
    order.clear();
    for (std::uint32_t w : scratchC_) {
        const double cost = Cost(v, w);
        if (cost <= limit_)
            order.push_back({cost, w});
    }
    std::sort(order.begin(), order.end());
    for (const auto& [cost, w] : order)
        if (Allowed(v, w)) {
            Collapse(v, w);
            return true;
        }
    return false;
}

void Simplifier::Collapse(std::uint32_t from, std::uint32_t to) {
    std::vector<std::uint32_t>& dest = around_[to];
    // The two triangles across the edge are about to die; dropping them from to's list first keeps
    // that list from holding them.
    dest.erase(std::remove_if(dest.begin(), dest.end(),
                              [&](std::uint32_t t) {
                                  const auto& tri = mesh_.triangles[t];
                                  return tri[0] == from || tri[1] == from || tri[2] == from;
                              }),
               dest.end());
    for (std::uint32_t t : around_[from]) {
        auto& tri = mesh_.triangles[t];
        if (tri[0] == to || tri[1] == to || tri[2] == to) {
            deadTriangle_[t] = 1;
            for (std::uint32_t w : tri)
                if (w != from && w != to) {
                    auto& list = around_[w];
                    list.erase(std::remove(list.begin(), list.end(), t), list.end());
                }
            continue;
        }
        // Every other triangle of from now uses to instead; its winding is kept, because only one
        // index changes.
        for (std::uint32_t& w : tri)
            if (w == from)
                w = to;
        dest.push_back(t);
    }
    around_[from].clear();
    around_[from].shrink_to_fit();
    deadPoint_[from] = 1;
    // The planes merge, so the survivor's later costs still measure distance to every original
    // plane folded into it.
    mesh_.quadrics[to] += mesh_.quadrics[from];
    Neighbours(to, scratchB_);
    const std::vector<std::uint32_t> affected = scratchB_;
    Consider(to);
    // Every neighbour's cost may have changed, so each is queued afresh and its older entries go
    // stale.
    for (std::uint32_t w : affected)
        Consider(w);
}

void Simplifier::Run() {
    const std::size_t n = mesh_.points.size();
    around_.assign(n, {});
    deadTriangle_.assign(mesh_.triangles.size(), 0);
    deadPoint_.assign(n, 0);
    version_.assign(n, 0);
    mark_.assign(n, 0);
    // Quadrics given by the caller (one per point) are kept. Otherwise each point gets the unit
    // planes of its triangles, with d = -n . p0 so that p0 lies on the plane; zero-area triangles
    // add nothing.
    if (mesh_.quadrics.size() != n) {
        mesh_.quadrics.assign(n, twQuadric{});
        for (const auto& t : mesh_.triangles) {
            Point normal = Normal(t);
            const double length = std::sqrt(DotOf(normal, normal));
            if (!(length > 0))
                continue;
            normal = {normal[0] / length, normal[1] / length, normal[2] / length};
            const double d = -DotOf(normal, P(t[0]));
            for (std::uint32_t v : t)
                mesh_.quadrics[v].AddPlane(normal[0], normal[1], normal[2], d);
        }
    }
    for (std::uint32_t t = 0; t < mesh_.triangles.size(); ++t)
        for (std::uint32_t v : mesh_.triangles[t])
            around_[v].push_back(t);
    // With a zero limit nothing can collapse, and only Compact runs.
    if (limit_ > 0) {
        for (std::uint32_t v = 0; v < n; ++v)
            Consider(v);
        while (!queue_.empty()) {
            const Candidate c = queue_.top();
            queue_.pop();
            if (deadPoint_[c.from] || c.version != version_[c.from])
                continue;
            // A point none of whose collapses is allowed comes back when its neighbourhood changes.
            CollapseCheapest(c.from);
        }
    }
    Compact();
}

void Simplifier::Compact() {
    // Points are renumbered in order of first use by a live triangle; a removed point, or one that
    // no live triangle uses, never gets a number and is dropped.
    std::vector<std::uint32_t> map(mesh_.points.size(), ~0u);
    std::vector<std::array<float, 3>> points;
    std::vector<twQuadric> quadrics;
    std::vector<char> locked;
    std::vector<std::array<std::uint32_t, 3>> triangles;
    for (std::size_t t = 0; t < mesh_.triangles.size(); ++t) {
        if (deadTriangle_[t])
            continue;
        std::array<std::uint32_t, 3> tri = mesh_.triangles[t];
        for (std::uint32_t& v : tri) {
            if (map[v] == ~0u) {
                map[v] = std::uint32_t(points.size());
                points.push_back(mesh_.points[v]);
                quadrics.push_back(mesh_.quadrics[v]);
                if (!mesh_.locked.empty())
                    locked.push_back(mesh_.locked[v]);
            }
            v = map[v];
        }
        triangles.push_back(tri);
    }
    mesh_.points = std::move(points);
    mesh_.quadrics = std::move(quadrics);
    mesh_.locked = std::move(locked);
    mesh_.triangles = std::move(triangles);
}

} // namespace

void SimplifyMesh(twSimplifyMesh& mesh, double maxError) {
    // A zero, negative or NaN bound becomes 0, which only compacts the mesh.
    Simplifier simplifier(mesh, maxError > 0 ? maxError : 0);
    simplifier.Run();
}

} // namespace Vornal
