/*
 * Turns a tool description into a twCutter in millimetres. Revolving tools become up to four
 * stacks of twSlab: cutting part, non-cutting body, arbor and holder. Extruded inserts become
 * outlines in the tool frame, and wire tools become a thin flat cylinder. Each shape maker fills a
 * twRevolvedShape's slabs and then calls FinishShape, which drops degenerate slabs and derives the
 * bounds and the ray-casting chords; code that edits slabs afterwards must call it again. Finish
 * then checks the cutting part and computes the reach, and every refusal goes through RefuseTool
 * as a twStockError of kind BadTool.
 */
#include "stock/twCutter.h"

#include "cadcam/twMesh.h"
#include "cadcam/twTool.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Vornal {
namespace {

// Profiles of free-form parts become chords this close to their arcs; far below any resolution a
// stock is cut at, and coarse enough to keep the slab count of a part in the tens.
constexpr double kProfileTolerance = 0.001;
// Arcs off the axis become chords this close for ray casting.
constexpr double kRayTolerance = 0.002;
// Threshold below which a corner radius, diameter or flute length counts as zero, and the least
// height given to a zero-length wire.
constexpr double kTiny = 1e-9;

// Marked noreturn so the factories can call it in place of a return on a bad tool.
[[noreturn]] void RefuseTool(const std::string& why) {
    throw twStockError(twStockError::BadTool, "The tool cannot cut: " + why + ".");
}

// Radii are clamped at zero, so a flank extrapolated past the axis gives a slab touching the axis.
// The height range is not checked here; FinishShape drops slabs with s1 <= s0.
twSlab Linear(double s0, double s1, double r0, double r1) {
    twSlab slab;
    slab.kind = twSlab::Kind::Linear;
    slab.s0 = s0;
    slab.s1 = s1;
    slab.r0 = std::max(r0, 0.0);
    slab.r1 = std::max(r1, 0.0);
    return slab;
}

// The arc's centre lies cr out from the axis at height sc, with radius rho, and r0 and r1 are read
// off the arc so they agree with RadiusAt. For ArcSlab(0, 5, 0, 5, 5), r0 = sqrt(25 - 25) = 0 and
// r1 = sqrt(25 - 0) = 5.
twSlab ArcSlab(double s0, double s1, double cr, double sc, double rho) {
    twSlab slab;
    slab.kind = twSlab::Kind::Arc;
    slab.s0 = s0;
    slab.s1 = s1;
    slab.cr = cr;
    slab.sc = sc;
    slab.rho = rho;
    slab.r0 = slab.RadiusAt(s0);
    slab.r1 = slab.RadiusAt(s1);
    return slab;
}

// The chords of an arc slab for ray casting: spheres stay whole, tori become cones.
void AddRaySlabs(const twSlab& slab, std::vector<twSlab>& out) {
    // RaySlab treats an arc as a sphere centred on the axis and ignores cr, so only linear slabs
    // and spheres (cr == 0) pass through unchanged.
    if (slab.kind == twSlab::Kind::Linear || slab.cr == 0) {
        out.push_back(slab);
        return;
    }
    // A chord spanning an angle step on a circle of radius rho sags rho (1 - cos(step / 2)) below
    // it, and setting that to kRayTolerance gives this step. For rho = 1, acos(0.998) is about
    // 0.0632, so step is about 0.126 rad. The max keeps the argument in range when rho <
    // kRayTolerance / 2.
    const double step = 2.0 * std::acos(std::max(-1.0, 1.0 - kRayTolerance / slab.rho));
    // Angles are measured from the horizontal through the centre, s = sc + rho sin(angle); the
    // clamp absorbs rounding at the arc's ends.
    const double a0 = std::asin(std::clamp((slab.s0 - slab.sc) / slab.rho, -1.0, 1.0));
    const double a1 = std::asin(std::clamp((slab.s1 - slab.sc) / slab.rho, -1.0, 1.0));
    // At least one chord. A 1 mm quarter-round corner spans about 1.571 rad and so gets ceil(1.571
    // / 0.126) = 13 chords.
    const int n = std::max(1, int(std::ceil(std::fabs(a1 - a0) / step)));
    double sPrevious = slab.s0;
    for (int k = 1; k <= n; ++k) {
        // The last chord ends exactly at s1, so rounding in sin cannot leave the chords short of
        // the slab's top.
        const double s = k == n ? slab.s1 : slab.sc + slab.rho * std::sin(a0 + (a1 - a0) * k / n);
        // Chords lie inside a convex arc; pushing them out by the sagitta keeps the cone outside.
        out.push_back(
            Linear(sPrevious, s, slab.RadiusAt(sPrevious) + kRayTolerance, slab.RadiusAt(s) + kRayTolerance));
        sPrevious = s;
    }
}

// Recomputes every derived field from scratch, so it may be called any number of times; the form
// of a non-empty shape is left as the caller set it.
void FinishShape(twRevolvedShape& shape) {
    shape.raySlabs.clear();
    shape.maxRadius = 0;
    shape.bottom = std::numeric_limits<double>::infinity();
    shape.top = -std::numeric_limits<double>::infinity();
    std::vector<twSlab> kept;
    for (const twSlab& slab : shape.slabs) {
        // Written with negations so that NaN heights or radii are dropped along with empty or
        // zero-radius slabs.
        if (!(slab.s1 > slab.s0) || !(slab.MaxRadius() > 0))
            continue;
        kept.push_back(slab);
    }
    shape.slabs = std::move(kept);
    for (const twSlab& slab : shape.slabs) {
        shape.maxRadius = std::max(shape.maxRadius, slab.MaxRadius());
        shape.bottom = std::min(shape.bottom, slab.s0);
        shape.top = std::max(shape.top, slab.s1);
        AddRaySlabs(slab, shape.raySlabs);
    }
    // An empty shape gets Form::Empty and zero bounds instead of the infinities left by the loop.
    if (shape.slabs.empty()) {
        shape.form = twRevolvedShape::Form::Empty;
        shape.bottom = shape.top = 0;
    }
}

// Moves only the slabs, and sc moves with them so arcs keep their centre. raySlabs and the bounds
// stay stale until FinishShape runs.
void Shift(twRevolvedShape& shape, double offset) {
    for (twSlab& slab : shape.slabs) {
        slab.s0 += offset;
        slab.s1 += offset;
        slab.sc += offset;
    }
}

// Leaves the derived fields untouched; FromTool finishes the gathered parts once all are appended.
void Append(twRevolvedShape& to, const twRevolvedShape& part) {
    if (part.IsEmpty())
        return;
    to.slabs.insert(to.slabs.end(), part.slabs.begin(), part.slabs.end());
    to.form = twRevolvedShape::Form::General;
}

// The solid of revolution of a mesh about its Z axis: the largest radius in each band of height,
// as a stack of cylinders.
twRevolvedShape MeshShape(const cadcam::twTMesh<double>& mesh, double scale) {
    // Heights are scaled per point, so the band sizes below are in millimetres.
    double zMin = std::numeric_limits<double>::infinity();
    double zMax = -zMin;
    for (const auto& p : mesh.GetPoints()) {
        zMin = std::min(zMin, p.z * scale);
        zMax = std::max(zMax, p.z * scale);
    }
    twRevolvedShape shape;
    // A mesh with no points (infinite bounds) or no height gives an empty shape.
    if (!(zMax > zMin))
        return shape;
    // Bands of about 0.05 mm, between 1 and 2000 of them. A 10 mm tall mesh gets 200 bands of
    // 0.05; a 1000 mm one gets 2000 bands of 0.5.
    const int bands = std::clamp(int((zMax - zMin) / 0.05), 1, 2000);
    const double band = (zMax - zMin) / bands;
    std::vector<double> radius(std::size_t(bands), 0.0);
    auto note = [&](double x, double y, double z) {
        // The clamp puts points at exactly zMax into the top band instead of one past the end.
        const int b = std::clamp(int((z - zMin) / band), 0, bands - 1);
        radius[std::size_t(b)] = std::max(radius[std::size_t(b)], std::hypot(x, y));
    };
    const auto& points = mesh.GetPoints();
    for (const auto& triangle : mesh.GetTriangles())
        for (int e = 0; e < 3; ++e) {
            const auto& p = points[triangle.indices[std::size_t(e)]];
            const auto& q = points[triangle.indices[std::size_t((e + 1) % 3)]];
            // Samples along an edge lie less than one band apart in height, so every band the edge
            // crosses sees a sample. Distance to the axis is convex along a straight edge, so a
            // horizontal edge needs only its two ends.
            const int steps = std::clamp(int(std::fabs(q.z - p.z) * scale / band) + 1, 1, 4000);
            for (int k = 0; k <= steps; ++k) {
                const double t = double(k) / steps;
                note((p.x + (q.x - p.x) * t) * scale, (p.y + (q.y - p.y) * t) * scale,
                     (p.z + (q.z - p.z) * t) * scale);
            }
        }
    shape.form = twRevolvedShape::Form::General;
    // Bands no edge reached keep radius zero and are dropped by the FinishShape call in PartShape.
    for (int b = 0; b < bands; ++b)
        shape.slabs.push_back(
            Linear(zMin + b * band, zMin + (b + 1) * band, radius[std::size_t(b)], radius[std::size_t(b)]));
    return shape;
}

// The shape of a part's solid placed at offset; revolved profiles and meshes are understood, other
// solids (extruded, wire, turning) give an empty shape.
twRevolvedShape PartShape(const cadcam::twSolidDefinition<double>* solid, double offset, double scale) {
    // Null solids and unknown kinds yield a default shape, which IsEmpty and so is skipped by
    // Append.
    if (!solid)
        return {};
    if (const auto* revolved = dynamic_cast<const cadcam::twRevolvedSolidDefinition<double>*>(solid)) {
        // The tolerance is divided by scale so that after scaling to millimetres the chords stay
        // within kProfileTolerance.
        const cadcam::tw2dPolyLine<double> polyline =
            revolved->GetPolygonizedProfile(kProfileTolerance / scale);
        std::vector<std::array<double, 2>> points;
        for (const auto& p : polyline.GetPoints())
            points.push_back({p.x * scale, p.y * scale});
        // Profile x is read as radius and y as height; ProfileShape adds the offset and finishes
        // the shape itself.
        return twCutter::ProfileShape(points, offset);
    }
    if (const auto* meshSolid = dynamic_cast<const cadcam::twMeshSolidDefinition<double>*>(solid)) {
        if (!meshSolid->GetMesh())
            return {};
        twRevolvedShape shape = MeshShape(*meshSolid->GetMesh(), scale);
        // MeshShape keeps the mesh's own heights; the offset is added before FinishShape derives
        // the bounds.
        Shift(shape, offset);
        FinishShape(shape);
        return shape;
    }
    return {};
}

// The lowest height of a solid's profile, where a stacked part starts.
double SolidMinY(const cadcam::twSolidDefinition<double>& solid) {
    // A solid with no planar extent counts as starting at height 0.
    const cadcam::tw2dBoundingBox<double> box = solid.GetPlanarBoundingBox();
    return box.IsInitialized() ? box.minY : 0.0;
}

// Outlines of an extruded solid in the tool frame: the profile at both faces of the extrusion.
twInsertShape ExtrudedInsert(const cadcam::twExtrudedSolidDefinition<double>& solid, double scale) {
    // Profile points (u, v) lie in the plane of the profile set, and w runs along the extrusion.
    // The second face is also shifted by the extrusion's x and y, so oblique extrusions keep their
    // slant.
    const auto& set = solid.GetProfiles();
    const cadcam::twTPoint3d<double> e = solid.GetExtrusion();
    const auto& axisPoint = set.axis.GetStartPoint();
    twInsertShape shape;
    const double faces[2] = {set.offset, set.offset + e.z};
    for (const auto& profile : set.profiles) {
        // An extrusion with no z component would give two identical faces, so only the first is
        // emitted.
        for (int f = 0; f < (e.z != 0 ? 2 : 1); ++f) {
            const double w = faces[f];
            const double du = f ? e.x : 0.0;
            const double dv = f ? e.y : 0.0;
            std::vector<twVec3> outline;
            for (const auto& p : profile.GetPoints()) {
                const double u = p.x + du;
                const double v = p.y + dv;
                twVec3 q;
                // The axis start point picks the mapping. A z of 1 keeps the profile in the tool's
                // XY plane, an x of 1 puts w along X, and anything else puts w along Y.
                if (axisPoint.z == 1)
                    q = {u, v, w};
                else if (axisPoint.x == 1)
                    q = {w, u, v};
                else
                    q = {u, w, v};
                outline.push_back(q * scale);
            }
            // A closing point that repeats the first is dropped so each outline lists its corners
            // once.
            if (outline.size() > 1 && outline.front() == outline.back())
                outline.pop_back();
            // Fewer than three corners enclose no area and are skipped.
            if (outline.size() >= 3)
                shape.outlines.push_back(std::move(outline));
        }
    }
    return shape;
}

// A mesh insert: the convex hull of its points seen along the tool's Y axis.
twInsertShape MeshInsert(const cadcam::twTMesh<double>& mesh, double scale) {
    // Y is dropped, projecting the mesh onto the tool's X–Z plane before the monotone-chain hull.
    std::vector<std::array<double, 2>> p;
    for (const auto& v : mesh.GetPoints())
        p.push_back({v.x * scale, v.z * scale});
    // The two chain passes below need the points sorted by x then z, with no duplicates.
    std::sort(p.begin(), p.end());
    p.erase(std::unique(p.begin(), p.end()), p.end());
    twInsertShape shape;
    if (p.size() < 3)
        return shape;
    auto cross = [](const std::array<double, 2>& o, const std::array<double, 2>& a,
                    const std::array<double, 2>& b) {
        return (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0]);
    };
    std::vector<std::array<double, 2>> hull(2 * p.size());
    std::size_t k = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        // A turn that is not strictly counter-clockwise pops the middle point, so collinear points
        // are left out and the hull comes out counter-clockwise.
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], p[i]) <= 0)
            --k;
        hull[k++] = p[i];
    }
    // The upper chain starts with t = k + 1 so its pops never reach into the finished lower chain.
    for (std::size_t i = p.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && cross(hull[k - 2], hull[k - 1], p[i - 1]) <= 0)
            --k;
        hull[k++] = p[i - 1];
    }
    // The last point pushed is the first point again and is dropped.
    hull.resize(k - 1);
    std::vector<twVec3> outline;
    for (const auto& h : hull)
        outline.push_back({h[0], 0, h[1]});
    shape.outlines.push_back(std::move(outline));
    return shape;
}

// Only extruded and mesh solids give an insert. Anything else, or a missing mesh, gives an empty
// one, which Finish refuses when it is the cutting part.
twInsertShape InsertOf(const cadcam::twSolidDefinition<double>* solid, double scale) {
    if (!solid)
        return {};
    if (const auto* extruded = dynamic_cast<const cadcam::twExtrudedSolidDefinition<double>*>(solid))
        return ExtrudedInsert(*extruded, scale);
    if (const auto* meshSolid = dynamic_cast<const cadcam::twMeshSolidDefinition<double>*>(solid))
        return meshSolid->GetMesh() ? MeshInsert(*meshSolid->GetMesh(), scale) : twInsertShape{};
    return {};
}

// Shoelace formula in the X–Z plane, signed so that counter-clockwise is positive. The square
// (0,0), (1,0), (1,1), (0,1) in (x, z) sums to 2 and gives +1; Finish uses the absolute value.
double OutlineArea(const std::vector<twVec3>& outline) {
    double area = 0;
    for (std::size_t i = 0; i < outline.size(); ++i) {
        const twVec3& a = outline[i];
        const twVec3& b = outline[(i + 1) % outline.size()];
        area += a.x * b.z - b.x * a.z;
    }
    return 0.5 * area;
}

} // namespace

// Outside s0..s1 the linear form extrapolates, and a slab of no height reports its larger radius.
// The arc form gives cr beyond the circle's reach.
double twSlab::RadiusAt(double s) const {
    if (kind == Kind::Linear)
        return s1 > s0 ? r0 + (r1 - r0) * (s - s0) / (s1 - s0) : std::max(r0, r1);
    const double d = s - sc;
    return cr + std::sqrt(std::max(rho * rho - d * d, 0.0));
}

// Form::Flat lets the line kernel use its closed form; a zero radius or top <= bottom leaves an
// empty shape.
twRevolvedShape twCutter::FlatShape(double radius, double bottom, double top) {
    twRevolvedShape shape;
    shape.form = twRevolvedShape::Form::Flat;
    shape.slabs.push_back(Linear(bottom, top, radius, radius));
    FinishShape(shape);
    return shape;
}

// The tip sits at height 0 and the sphere's centre at height radius. Only a full lower hemisphere
// keeps Form::Ball: for radius 3 and top 2, the arc stops at r = sqrt(9 - 1) = 2.83 and the shape
// is General.
twRevolvedShape twCutter::BallShape(double radius, double top) {
    twRevolvedShape shape;
    shape.form = top >= radius ? twRevolvedShape::Form::Ball : twRevolvedShape::Form::General;
    shape.slabs.push_back(ArcSlab(0, std::min(radius, top), 0, radius, radius));
    if (top > radius)
        shape.slabs.push_back(Linear(radius, top, radius, radius));
    FinishShape(shape);
    return shape;
}

// Near-zero corners fall back to a flat end, and corners as large as the radius to a ball. For
// radius 5, corner 1 and top 10, the arc runs from height 0 at r = 4 to height 1 at r = 5, then a
// cylinder of radius 5 rises to 10.
twRevolvedShape twCutter::BullShape(double radius, double cornerRadius, double top) {
    if (!(cornerRadius > kTiny))
        return FlatShape(radius, 0, top);
    if (cornerRadius >= radius - kTiny)
        return BallShape(radius, top);
    twRevolvedShape shape;
    shape.form = twRevolvedShape::Form::General;
    shape.slabs.push_back(
        ArcSlab(0, std::min(cornerRadius, top), radius - cornerRadius, cornerRadius, cornerRadius));
    if (top > cornerRadius)
        shape.slabs.push_back(Linear(cornerRadius, top, radius, radius));
    FinishShape(shape);
    return shape;
}

// The corner arc stops where its tangent leans by the taper angle, c out and h up, and the flank
// grows by tan(a) per unit height from there. For radius 5, corner 1, 10 degrees and top 20: c =
// 4.985, h = 0.826, and the flank ends at 4.985 + 19.174 * 0.176 = 8.37. A zero angle gives a bull
// mill; a zero corner gives a frustum from radius at the tip.
twRevolvedShape twCutter::TaperShape(double radius, double cornerRadius, double taperDegrees, double top) {
    const double a = taperDegrees * std::numbers::pi / 180.0;
    twRevolvedShape shape;
    shape.form = twRevolvedShape::Form::General;
    double c = radius;
    double h = 0;
    if (cornerRadius > kTiny) {
        c = radius - cornerRadius + cornerRadius * std::cos(a);
        h = cornerRadius - cornerRadius * std::sin(a);
        shape.slabs.push_back(
            ArcSlab(0, std::min(h, top), radius - cornerRadius, cornerRadius, cornerRadius));
    }
    if (top > h)
        shape.slabs.push_back(Linear(h, top, c, c + (top - h) * std::tan(a)));
    FinishShape(shape);
    return shape;
}

// Null and empty entries are skipped. A single contributing shape keeps its own form, so a lone
// Ball still gets the closed-form kernel, while two or more become General.
twRevolvedShape twCutter::Combine(const std::vector<const twRevolvedShape*>& shapes) {
    twRevolvedShape combined;
    std::size_t used = 0;
    for (const twRevolvedShape* shape : shapes) {
        if (!shape || shape->IsEmpty())
            continue;
        ++used;
        combined.form = shape->form;
        combined.slabs.insert(combined.slabs.end(), shape->slabs.begin(), shape->slabs.end());
    }
    if (used > 1)
        combined.form = twRevolvedShape::Form::General;
    FinishShape(combined);
    return combined;
}

// The points form an open polyline, each consecutive pair an edge. Every vertex height starts a
// band, and each band takes the outermost edge at its mid-height. A rectangle (0,0), (5,0),
// (5,10), (0,10) gives one band 0..10 at radius 5, with both horizontal edges skipped.
twRevolvedShape twCutter::ProfileShape(const std::vector<std::array<double, 2>>& points, double offset) {
    twRevolvedShape shape;
    shape.form = twRevolvedShape::Form::General;
    // Fewer than two points give no edge, so the shape finishes empty.
    if (points.size() < 2) {
        FinishShape(shape);
        return shape;
    }
    std::vector<double> heights;
    for (const auto& p : points)
        heights.push_back(p[1]);
    std::sort(heights.begin(), heights.end());
    heights.erase(std::unique(heights.begin(), heights.end()), heights.end());
    for (std::size_t k = 0; k + 1 < heights.size(); ++k) {
        const double sa = heights[k];
        const double sb = heights[k + 1];
        const double mid = 0.5 * (sa + sb);
        double best = -1;
        double ra = 0;
        double rb = 0;
        for (std::size_t e = 0; e + 1 < points.size(); ++e) {
            const auto& p = points[e];
            const auto& q = points[e + 1];
            const double lo = std::min(p[1], q[1]);
            const double hi = std::max(p[1], q[1]);
            // Band limits are vertex heights, so an edge either spans the whole band or misses it.
            // Skipping horizontal edges also keeps the division in at() away from zero.
            if (!(lo <= sa && hi >= sb) || hi == lo)
                continue;
            auto at = [&](double s) {
                return std::max(0.0, p[0] + (q[0] - p[0]) * (s - p[1]) / (q[1] - p[1]));
            };
            if (at(mid) > best) {
                best = at(mid);
                ra = at(sa);
                rb = at(sb);
            }
        }
        // No spanning edge (best stays -1), or only one lying on the axis, leaves a gap in the
        // stack.
        if (best <= 0)
            continue;
        twSlab slab = Linear(sa + offset, sb + offset, ra, rb);
        // Consecutive slabs on one straight flank become one.
        if (!shape.slabs.empty()) {
            twSlab& last = shape.slabs.back();
            // Heights are unique, so both slabs have positive height and the slopes are defined.
            const double slopeLast = (last.r1 - last.r0) / (last.s1 - last.s0);
            const double slope = (slab.r1 - slab.r0) / (slab.s1 - slab.s0);
            if (last.s1 == slab.s0 && std::fabs(last.r1 - slab.r0) < 1e-12 &&
                std::fabs(slopeLast - slope) < 1e-9) {
                last.s1 = slab.s1;
                last.r1 = slab.r1;
                continue;
            }
        }
        shape.slabs.push_back(slab);
    }
    FinishShape(shape);
    return shape;
}

twCutter twCutter::FromShapes(const std::array<twRevolvedShape, kPartCount>& parts) {
    twCutter cutter;
    cutter.kind_ = Kind::Mill;
    cutter.shapes_ = parts;
    for (twRevolvedShape& shape : cutter.shapes_)
        FinishShape(shape);
    // FinishShape forgets the closed forms only for empty shapes; the given forms stay.
    for (std::size_t p = 0; p < kPartCount; ++p)
        if (!cutter.shapes_[p].IsEmpty())
            cutter.shapes_[p].form = parts[p].form == twRevolvedShape::Form::Empty
                                         ? twRevolvedShape::Form::General
                                         : parts[p].form;
    // Refuses the tool if the given cutting part has no size, and computes the reach.
    cutter.Finish();
    return cutter;
}

twCutter twCutter::Wire(double diameter, double length) {
    // Negated comparisons refuse NaN as well.
    if (!(diameter > 0) || !std::isfinite(diameter))
        RefuseTool("a wire needs a positive diameter");
    if (!(length >= 0) || !std::isfinite(length))
        RefuseTool("a wire needs a finite length");
    twCutter cutter;
    cutter.kind_ = Kind::Wire;
    cutter.wireDiameter_ = diameter;
    cutter.wireLength_ = length;
    // The cylinder keeps a least height of kTiny, since FinishShape would drop a slab of zero
    // height. Finish is not called, so neither of its checks applies to wires.
    cutter.shapes_[0] = FlatShape(0.5 * diameter, 0, std::max(length, kTiny));
    // The far corner of the wire's cylinder: a diameter of 0.3 and a length of 40 give about
    // 40.0003.
    cutter.reach_ = std::hypot(0.5 * diameter, length);
    return cutter;
}

void twCutter::Finish() {
    // Only the cutting part, index 0, is checked and measured.
    const twRevolvedShape& cutting = shapes_[0];
    if (kind_ == Kind::Mill) {
        if (cutting.IsEmpty() || !(cutting.maxRadius > kTiny) || !(cutting.top > cutting.bottom))
            RefuseTool("its cutting part has no size (an empty profile or a zero diameter)");
        // The reach is the distance from the tip to the farthest slab corner: a flat mill of
        // radius 5 and flute 20 reaches hypot(5, 20) = 20.6. Pairing a slab's larger radius with
        // both of its ends can only overstate it.
        reach_ = 0;
        for (const twSlab& slab : cutting.slabs)
            reach_ = std::max(
                {reach_, std::hypot(slab.MaxRadius(), slab.s0), std::hypot(slab.MaxRadius(), slab.s1)});
    } else if (kind_ == Kind::Turn) {
        // For turning tools, the largest absolute outline area decides whether the insert can cut,
        // and the reach is the farthest outline point from the origin.
        double area = 0;
        reach_ = 0;
        for (const auto& outline : inserts_[0].outlines) {
            area = std::max(area, std::fabs(OutlineArea(outline)));
            for (const twVec3& p : outline)
                reach_ = std::max(reach_, Length(p));
        }
        if (!(area > 1e-12))
            RefuseTool("its insert has no outline");
    }
}

twCutter twCutter::FromTool(const cadcam::twTool& tool) {
    // Every length below is multiplied by this scale so the cutter is held in millimetres.
    const double scale = tool.GetUnits() == measures::Inch ? 25.4 : 1.0;
    auto finite = [](double v) { return std::isfinite(v); };

    // The first matching class decides: wire, then extruded insert, then the revolved kinds.
    if (const auto* wire = dynamic_cast<const cadcam::twWireTool*>(&tool))
        return Wire(wire->GetWireDiameter() * scale, wire->GetLength() * scale);

    twCutter cutter;
    if (const auto* insertTool = dynamic_cast<const cadcam::twGenericExtrudedTool*>(&tool)) {
        cutter.kind_ = Kind::Turn;
        // The cutting insert goes to Part::Cutting and the holder to Part::Holder; slots 1 and 2
        // stay empty.
        cutter.inserts_[0] = InsertOf(insertTool->GetCuttingPart().GetSolid().Get(), scale);
        cutter.inserts_[3] = InsertOf(insertTool->GetHolder().GetSolid().Get(), scale);
        cutter.Finish();
        return cutter;
    }

    const auto* revolved = dynamic_cast<const cadcam::twRevolvedTool*>(&tool);
    if (!revolved)
        RefuseTool("its class is neither a mill, a revolved, an extruded nor a wire tool");
    cutter.kind_ = Kind::Mill;
    double shoulder = 0;
    double overall = 0;
    // A typed mill is built from its dimensions, a generic one below from its shaft's stacked
    // solids.
    if (const auto* typed = dynamic_cast<const cadcam::twTypedRevolvedTool*>(&tool)) {
        const double d = typed->GetDiameter() * scale;
        const double flute = typed->GetFluteLength() * scale;
        shoulder = typed->GetShoulderLength() * scale;
        if (!finite(d) || !finite(flute) || !finite(shoulder) || !(d > kTiny) || !(flute > kTiny))
            RefuseTool("its diameter and flute length must be positive");
        const double r = 0.5 * d;
        twRevolvedShape& cutting = cutter.shapes_[0];
        // Corner radii are scaled like the other lengths, while the taper angle stays in degrees.
        if (const auto* bull = dynamic_cast<const cadcam::twBullMill*>(&tool))
            cutting = BullShape(r, bull->GetCornerRadius() * scale, flute);
        else if (const auto* taper = dynamic_cast<const cadcam::twTaperMill*>(&tool))
            cutting = TaperShape(r, taper->GetCornerRadius() * scale, taper->GetTaperAngle(), flute);
        else if (dynamic_cast<const cadcam::twSpherMill*>(&tool))
            cutting = BallShape(r, flute);
        else
            cutting = FlatShape(r, 0, flute);
        // The body from the flutes up to the shoulder: it narrows (or widens) to the shoulder
        // diameter at the shoulder's base and keeps that diameter up to the shoulder length.
        const double topRadius = cutting.slabs.empty() ? r : cutting.slabs.back().r1;
        // The shoulder base is kept between the flute top and the shoulder length. With flute 20
        // and shoulder 40, a base of 30 stays, 10 becomes 20 and 50 becomes 40.
        const double base = std::clamp(typed->GetShoulder().GetShoulderBaseLength() * scale, flute,
                                       std::max(flute, shoulder));
        const double shoulderRadius = 0.5 * typed->GetShoulder().GetShoulderDiameter() * scale;
        twRevolvedShape& body = cutter.shapes_[1];
        body.form = twRevolvedShape::Form::General;
        if (base > flute)
            body.slabs.push_back(Linear(flute, base, topRadius, shoulderRadius));
        // A zero shoulder diameter makes this cylinder radius-free, and FinishShape drops it.
        if (shoulder > base)
            body.slabs.push_back(Linear(base, shoulder, shoulderRadius, shoulderRadius));
        FinishShape(body);
        // The overall length places the holder below.
        overall = typed->GetOverallLength() * scale;
    } else if (const auto* generic = dynamic_cast<const cadcam::twGenericRevolvedTool*>(&tool)) {
        if (!generic->GetShaft())
            RefuseTool("its shaft is missing");
        double top = 0;
        // top accumulates in profile units and is scaled only when passed as an offset.
        for (const auto& part : generic->GetShaft()->GetParts()) {
            if (!part || !part->GetSolid())
                continue;
            const cadcam::twSolidDefinition<double>& solid = *part->GetSolid();
            const cadcam::tw2dBoundingBox<double> box = solid.GetPlanarBoundingBox();
            if (!box.IsInitialized())
                continue;
            // Each part stands on the top of the one below, as the shaft's analyser stacks them.
            const twRevolvedShape shape = PartShape(&solid, top * scale, scale);
            // Parts of the cutting-part class go to the cutting shape, and all others to the
            // non-cutting body.
            const bool cutting = dynamic_cast<const cadcam::twCuttingPartDefinition<double>*>(part.Get());
            Append(cutter.shapes_[cutting ? 0 : 1], shape);
            top = top + solid.GetHeight() + box.minY;
        }
        // Append leaves the derived fields unset, so both gathered shapes are finished here; an
        // empty one becomes Form::Empty.
        for (std::size_t p = 0; p < 2; ++p)
            FinishShape(cutter.shapes_[p]);
        if (!cutter.shapes_[0].IsEmpty())
            cutter.shapes_[0].form = twRevolvedShape::Form::General;
        shoulder = generic->GetShoulderLength() * scale;
        overall = generic->GetOverallLength() * scale;
    } else {
        RefuseTool("its revolved class has no known profile");
    }
    const cadcam::twSolidDefinition<double>* arbor = revolved->GetArbor().GetSolid().Get();
    const cadcam::twSolidDefinition<double>* holder = revolved->GetHolder().GetSolid().Get();
    // The arbor's lowest profile point is placed at the shoulder length, and the holder's at the
    // overall length. With a shoulder of 40 and an arbor profile starting at y = -2, the offset is
    // 42 and the arbor starts at 40.
    if (arbor)
        cutter.shapes_[2] = PartShape(arbor, shoulder - SolidMinY(*arbor) * scale, scale);
    if (holder)
        cutter.shapes_[3] = PartShape(holder, overall - SolidMinY(*holder) * scale, scale);
    // Refuses a mill whose cutting part ended up empty, such as a generic shaft without a cutting
    // part, and computes the reach.
    cutter.Finish();
    return cutter;
}

} // namespace Vornal
