/*
 * Turns a cutter's parts into triangle meshes for drawing and packs the cutter into a comparison
 * key. Revolved parts are sorted by height; each slab's profile is swept into bands around the
 * axis, with flat rings closing open ends and steps between touching slabs. Turning inserts take
 * their outlines in pairs: an outline followed by a translated copy becomes a closed prism, and
 * any other outline is drawn as a polygon facing both ways. Polygons are triangulated by clipping
 * ears in a 2D projection, with a fan when no ear is found.
 */
#include "surface/twToolMesh.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Vornal {
namespace {

struct ProfilePoint {
    // (ns, nr) is a unit vector in both cases SlabProfile makes.
    double s;  // height along the axis
    double r;  // radius
    double ns; // outward normal in the plane of axis and radius
    double nr;
};

// The profile of one slab from bottom to top, with its normals; arcs in steps of at most 7.5 degrees.
std::vector<ProfilePoint> SlabProfile(const twSlab& slab) {
    std::vector<ProfilePoint> points;
    // A straight slab needs only its two ends; the normal is the direction (ds, dr) turned a
    // quarter, so a cylinder with r0 = r1 and s1 > s0 gives ns = 0, nr = 1.
    if (slab.kind == twSlab::Kind::Linear) {
        const double ds = slab.s1 - slab.s0;
        const double dr = slab.r1 - slab.r0;
        const double length = std::hypot(ds, dr);
        const double nr = ds / length;
        const double ns = -dr / length;
        points.push_back({slab.s0, slab.r0, ns, nr});
        points.push_back({slab.s1, slab.r1, ns, nr});
        return points;
    }
    // Heights are turned into angles with s = sc + rho sin a; the clamp keeps rounding just past
    // ±1 from making asin return NaN.
    const double a0 = std::asin(std::clamp((slab.s0 - slab.sc) / slab.rho, -1.0, 1.0));
    const double a1 = std::asin(std::clamp((slab.s1 - slab.sc) / slab.rho, -1.0, 1.0));
    // Steps of pi/24 (7.5 degrees), at least two: an arc from -45 to 45 degrees takes 12 steps, 13
    // points.
    const int steps = std::max(2, int(std::ceil(std::fabs(a1 - a0) / (std::numbers::pi / 24))));
    for (int k = 0; k <= steps; ++k) {
        const double a = a0 + (a1 - a0) * k / steps;
        // The ends take s0 and s1 as given rather than through sin, so touching slabs meet at the
        // same heights.
        const double s = k == 0 ? slab.s0 : k == steps ? slab.s1 : slab.sc + slab.rho * std::sin(a);
        points.push_back({s, slab.RadiusAt(s), std::sin(a), std::cos(a)});
    }
    return points;
}

class Lathe {
public:
    // Fewer than three segments would not enclose the axis, so three is the floor.
    Lathe(twDrawMesh& out, int segments) : out_(out), segments_(std::max(segments, 3)) {}

    // A band of triangles between two profile points.
    void Band(const ProfilePoint& a, const ProfilePoint& b) {
        // Zero, negative or NaN radii at both ends leave nothing to sweep.
        if (!(a.r > 0) && !(b.r > 0))
            return;
        for (int m = 0; m < segments_; ++m) {
            const std::uint32_t p = Vertex(a, m);
            const std::uint32_t q = Vertex(a, m + 1);
            const std::uint32_t s = Vertex(b, m + 1);
            const std::uint32_t t = Vertex(b, m);
            // At a radius of zero p and q (or s and t) coincide on the axis, so only the triangle
            // that is not degenerate is kept, turning the band into a cone tip.
            if (a.r > 0)
                out_.AddTriangle(p, q, s);
            if (b.r > 0)
                out_.AddTriangle(p, s, t);
        }
    }

    // A flat ring at height s between two radii, facing up or down.
    void Ring(double s, double r0, double r1, bool up) {
        // The order of the two radii does not matter; equal radii (or NaN) give no ring.
        const double inner = std::min(r0, r1);
        const double outer = std::max(r0, r1);
        if (!(outer > inner))
            return;
        const twVec3 n{0, 0, up ? 1.0 : -1.0};
        for (int m = 0; m < segments_; ++m) {
            const std::uint32_t a = out_.AddVertex(At(s, inner, m), n);
            const std::uint32_t b = out_.AddVertex(At(s, outer, m), n);
            const std::uint32_t c = out_.AddVertex(At(s, outer, m + 1), n);
            const std::uint32_t d = out_.AddVertex(At(s, inner, m + 1), n);
            if (up) {
                out_.AddTriangle(a, b, c);
                // With an inner radius of zero a and d coincide at the axis, so the ring becomes a
                // fan of single triangles, a disc.
                if (inner > 0)
                    out_.AddTriangle(a, c, d);
            } else {
                // Facing down, each triangle's winding is reversed.
                out_.AddTriangle(a, c, b);
                if (inner > 0)
                    out_.AddTriangle(a, d, c);
            }
        }
    }

private:
    twVec3 At(double s, double r, int m) const {
        // The modulo puts m = segments_ on exactly the angle of m = 0, so the last segment closes
        // on the first one's positions.
        const double a = 2 * std::numbers::pi * (m % segments_) / segments_;
        return {r * std::cos(a), r * std::sin(a), s};
    }
    std::uint32_t Vertex(const ProfilePoint& p, int m) {
        const double a = 2 * std::numbers::pi * (m % segments_) / segments_;
        // The profile normal is swung around the axis: its radial part nr splits into x and y, its
        // axial part ns stays z.
        return out_.AddVertex(At(p.s, p.r, m), {p.nr * std::cos(a), p.nr * std::sin(a), p.ns});
    }

    twDrawMesh& out_;
    int segments_;
};

twDrawMesh RevolvedMesh(const twRevolvedShape& shape, int segments) {
    twDrawMesh out;
    if (shape.IsEmpty())
        return out;
    // Sorted by their lower height, slabs that touch end to end become neighbours in the list.
    std::vector<twSlab> slabs = shape.slabs;
    std::sort(slabs.begin(), slabs.end(), [](const twSlab& a, const twSlab& b) { return a.s0 < b.s0; });
    Lathe lathe(out, segments);
    // Slab ends within 1e-9 in height count as touching and get no caps between them.
    constexpr double kJoin = 1e-9;
    for (std::size_t k = 0; k < slabs.size(); ++k) {
        const std::vector<ProfilePoint> profile = SlabProfile(slabs[k]);
        for (std::size_t p = 0; p + 1 < profile.size(); ++p)
            lathe.Band(profile[p], profile[p + 1]);
        const bool joinedBelow = k > 0 && std::fabs(slabs[k - 1].s1 - slabs[k].s0) <= kJoin;
        // Nothing touching below: a disc facing down from the axis to r0 closes the slab's bottom.
        if (!joinedBelow)
            lathe.Ring(slabs[k].s0, 0, slabs[k].r0, false);
        const bool joinedAbove = k + 1 < slabs.size() && std::fabs(slabs[k].s1 - slabs[k + 1].s0) <= kJoin;
        // Only the annulus between the two radii shows, for example 5 to 8 when r1 = 5 and the
        // next r0 = 8; equal radii add nothing.
        if (joinedAbove) {
            const double below = slabs[k].r1;
            const double above = slabs[k + 1].r0;
            // A wider slab above shows its underside, a narrower one leaves a shoulder facing up.
            lathe.Ring(slabs[k].s1, below, above, above < below);
        } else {
            // Nothing touching above: a disc facing up closes the top.
            lathe.Ring(slabs[k].s1, 0, slabs[k].r1, true);
        }
    }
    return out;
}

// Newell's method: the sum is twice the area vector, pointing along the right-hand rule of the
// winding; a unit square counter-clockwise in the xy plane gives (0, 0, 2).
twVec3 PolygonNormal(const std::vector<twVec3>& p) {
    twVec3 n;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const twVec3& a = p[i];
        const twVec3& b = p[(i + 1) % p.size()];
        n.x += (a.y - b.y) * (a.z + b.z);
        n.y += (a.z - b.z) * (a.x + b.x);
        n.z += (a.x - b.x) * (a.y + b.y);
    }
    return n;
}

// The polygon gets vertices of its own with one flat normal; flip reverses both the normal and
// every triangle's winding.
void AddPolygon(twDrawMesh& out, const std::vector<twVec3>& outline, bool flip) {
    const twVec3 n = Normalized(PolygonNormal(outline));
    const twVec3 facing = flip ? -n : n;
    std::vector<std::uint32_t> index;
    for (const twVec3& p : outline)
        index.push_back(out.AddVertex(p, facing));
    for (const auto& t : TriangulatePolygon(outline)) {
        if (flip)
            out.AddTriangle(index[t[0]], index[t[2]], index[t[1]]);
        else
            out.AddTriangle(index[t[0]], index[t[1]], index[t[2]]);
    }
}

// True when b is a moved by one non-zero shift d, each point within 1e-9 scaled by 1 + its
// distance from the origin; a zero shift is refused, so coincident outlines are not taken as a
// prism.
bool IsTranslate(const std::vector<twVec3>& a, const std::vector<twVec3>& b) {
    if (a.size() != b.size() || a.empty())
        return false;
    const twVec3 d = b[0] - a[0];
    if (!(Length(d) > 1e-12))
        return false;
    for (std::size_t i = 1; i < a.size(); ++i)
        if (Length(b[i] - a[i] - d) > 1e-9 * (1 + Length(a[i])))
            return false;
    return true;
}

twDrawMesh InsertMesh(const twInsertShape& shape) {
    twDrawMesh out;
    const auto& outlines = shape.outlines;
    for (std::size_t k = 0; k < outlines.size(); ++k) {
        const std::vector<twVec3>& front = outlines[k];
        // An outline and the next one form a prism only when the next is a translated copy; the
        // pair is then consumed together.
        if (k + 1 < outlines.size() && IsTranslate(front, outlines[k + 1])) {
            const std::vector<twVec3>& back = outlines[k + 1];
            const twVec3 d = back[0] - front[0];
            // Faces turned away from each other; the sides face outwards.
            const bool frontFacesBack = Dot(PolygonNormal(front), d) > 0;
            AddPolygon(out, front, frontFacesBack);
            AddPolygon(out, back, !frontFacesBack);
            for (std::size_t i = 0; i < front.size(); ++i) {
                const std::size_t j = (i + 1) % front.size();
                // Each side's normal is its edge crossed with the shift, turned to match the caps;
                // repeated points give a zero edge and no side.
                twVec3 n = Cross(front[j] - front[i], d);
                if (!frontFacesBack)
                    n = -n;
                if (!(Length(n) > 0))
                    continue;
                n = Normalized(n);
                const std::uint32_t a = out.AddVertex(front[i], n);
                const std::uint32_t b = out.AddVertex(front[j], n);
                const std::uint32_t c = out.AddVertex(back[j], n);
                const std::uint32_t e = out.AddVertex(back[i], n);
                if (frontFacesBack) {
                    out.AddTriangle(a, b, c);
                    out.AddTriangle(a, c, e);
                } else {
                    out.AddTriangle(a, c, b);
                    out.AddTriangle(a, e, c);
                }
            }
            ++k;
        } else {
            // A lone outline has no thickness, so it is drawn as two polygons back to back,
            // visible from either side.
            AddPolygon(out, front, false);
            AddPolygon(out, front, true);
        }
    }
    return out;
}

// Twice the signed area of o, a, b: positive when they turn counter-clockwise.
double Cross2(const std::array<double, 2>& o, const std::array<double, 2>& a,
              const std::array<double, 2>& b) {
    return (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0]);
}

} // namespace

twBox3 twToolMeshes::Bounds() const {
    twBox3 box;
    for (const twDrawMesh& part : parts)
        box.Unite(part.Bounds());
    return box;
}

// Turning cutters take their insert outlines and ignore segments; every other kind sweeps its
// revolved shapes.
twToolMeshes TessellateTool(const twCutter& cutter, int segments) {
    twToolMeshes meshes;
    for (std::size_t p = 0; p < twCutter::kPartCount; ++p) {
        const auto part = static_cast<twCutter::Part>(p);
        if (cutter.GetKind() == twCutter::Kind::Turn)
            meshes.parts[p] = InsertMesh(cutter.Insert(part));
        else
            meshes.parts[p] = RevolvedMesh(cutter.Shape(part), segments);
    }
    return meshes;
}

// The key holds the raw bytes of every value, for both shapes of every part whatever the kind, so
// two cutters give the same key only if all these values match bit for bit; the bytes depend on
// the platform's type sizes and byte order.
std::string TessellationKey(const twCutter& cutter, int segments) {
    std::string key;
    auto put = [&key](auto value) { key.append(reinterpret_cast<const char*>(&value), sizeof value); };
    put(static_cast<int>(cutter.GetKind()));
    put(segments);
    for (std::size_t p = 0; p < twCutter::kPartCount; ++p) {
        const auto part = static_cast<twCutter::Part>(p);
        const twRevolvedShape& shape = cutter.Shape(part);
        put(shape.slabs.size());
        for (const twSlab& slab : shape.slabs) {
            put(static_cast<int>(slab.kind));
            for (double value : {slab.s0, slab.s1, slab.r0, slab.r1, slab.cr, slab.sc, slab.rho})
                put(value);
        }
        const twInsertShape& insert = cutter.Insert(part);
        put(insert.outlines.size());
        for (const auto& outline : insert.outlines) {
            put(outline.size());
            for (const twVec3& point : outline)
                for (double value : {point.x, point.y, point.z})
                    put(value);
        }
    }
    return key;
}

std::vector<std::array<std::uint32_t, 3>> TriangulatePolygon(const std::vector<twVec3>& points) {
    std::vector<std::array<std::uint32_t, 3>> triangles;
    const std::size_t n = points.size();
    // Fewer than three points give no triangles.
    if (n < 3)
        return triangles;
    // Project onto the plane the normal points out of most.
    const twVec3 normal = PolygonNormal(points);
    const double ax = std::fabs(normal.x);
    const double ay = std::fabs(normal.y);
    const double az = std::fabs(normal.z);
    std::vector<std::array<double, 2>> q(n);
    for (std::size_t i = 0; i < n; ++i) {
        const twVec3& p = points[i];
        // Dropping the axis where the normal is largest, and negating the second coordinate when
        // that component is negative, leaves the outline counter-clockwise in q, so ears have a
        // positive Cross2.
        if (az >= ax && az >= ay)
            q[i] = {p.x, normal.z >= 0 ? p.y : -p.y};
        else if (ax >= ay)
            q[i] = {p.y, normal.x >= 0 ? p.z : -p.z};
        else
            q[i] = {p.z, normal.y >= 0 ? p.x : -p.x};
    }
    std::vector<std::uint32_t> ring(n);
    for (std::size_t i = 0; i < n; ++i)
        ring[i] = std::uint32_t(i);
    std::size_t guard = 0;
    while (ring.size() > 3 && guard < n * n) {
        ++guard;
        bool clipped = false;
        for (std::size_t i = 0; i < ring.size(); ++i) {
            const std::uint32_t a = ring[(i + ring.size() - 1) % ring.size()];
            const std::uint32_t b = ring[i];
            const std::uint32_t c = ring[(i + 1) % ring.size()];
            // A corner turning clockwise or straight is not an ear.
            if (Cross2(q[a], q[b], q[c]) <= 0)
                continue;
            bool empty = true;
            for (std::uint32_t v : ring) {
                if (v == a || v == b || v == c)
                    continue;
                // Any other remaining point inside the triangle or on its edges blocks the ear.
                if (Cross2(q[a], q[b], q[v]) >= 0 && Cross2(q[b], q[c], q[v]) >= 0 &&
                    Cross2(q[c], q[a], q[v]) >= 0) {
                    empty = false;
                    break;
                }
            }
            if (!empty)
                continue;
            triangles.push_back({a, b, c});
            // Clipping removes the ear's tip b; a square gives one ear here, then its last three
            // points.
            ring.erase(ring.begin() + std::ptrdiff_t(i));
            clipped = true;
            break;
        }
        if (!clipped) {
            // Not simple (or collinear points left): a fan keeps the rest visible.
            for (std::size_t i = 1; i + 1 < ring.size(); ++i)
                triangles.push_back({ring[0], ring[i], ring[i + 1]});
            return triangles;
        }
    }
    if (ring.size() == 3)
        triangles.push_back({ring[0], ring[1], ring[2]});
    return triangles;
}

} // namespace Vornal
