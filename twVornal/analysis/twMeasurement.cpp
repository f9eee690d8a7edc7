/*
 * Measures the material of a probe in a plane. twPlaneFrame::From builds an orthonormal frame from
 * the plane. ConstrainLoops checks the user's contours and turns them into 2D loops in that frame.
 * SectionLoops samples the probe on a lattice aligned with the first stock's columns, cuts the
 * samples to the loops through LoopRegion, and traces the zero line by marching squares.
 * MeasurementContours fits lines and arcs to those section loops and maps them back into 3D.
 * MeasurementHeight casts rays along the normal from lattice points inside the loops and returns
 * the farthest material they meet. Bad input raises twAnalysisError.
 */
#include "analysis/twMeasurement.h"

#include "analysis/twAnalysisError.h"

#include "cadcam/tw3dGeometry.h"
#include "cadcam/tw3dPolygonizer.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>

namespace Vornal {
namespace {

bool Finite(const cadcam::twTPoint3d<double>& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// The points an element is made of, for the check that all are numbers.
bool ElementFinite(const cadcam::tw3dGeometry<double>& element) {
    // Arcs, polylines, lines and points have their coordinates checked; any other element type
    // passes.
    if (const auto* arc = dynamic_cast<const cadcam::tw3dArc<double>*>(&element))
        return Finite(arc->GetCenter()) && Finite(arc->GetStartVector()) && Finite(arc->GetEndVector()) &&
               Finite(arc->GetNormal());
    if (const auto* polyline = dynamic_cast<const cadcam::tw3dPolyLine<double>*>(&element)) {
        for (const auto& p : polyline->GetPoints())
            if (!Finite(p))
                return false;
        return true;
    }
    if (const auto* line = dynamic_cast<const cadcam::tw3dLine<double>*>(&element))
        return Finite(line->GetStartPoint()) && Finite(line->GetEndPoint());
    if (const auto* point = dynamic_cast<const cadcam::tw3dPoint<double>*>(&element))
        return Finite(point->GetPosition());
    return true;
}

// Contours are numbered from one in the message.
[[noreturn]] void RefuseContour(std::size_t contour, const std::string& why) {
    throw twAnalysisError(twAnalysisError::BadContour,
                          "Measurement contour " + std::to_string(contour + 1) + " " + why + ".");
}

// Even-odd membership of sample points, row by row, and the distance to the nearest loop edge
// within a limit, through buckets of edges.
class LoopRegion {
public:
    LoopRegion(const std::vector<twLoop2>& loops, double u0, double v0, double h, std::int64_t nu,
               std::int64_t nv, double limit)
        : loops_(loops), u0_(u0), v0_(v0), h_(h), nu_(nu), nv_(nv), limit_(limit) {
        // Buckets are at least four samples wide and at least the distance limit, which keeps the
        // number of buckets a sample must search small.
        bucket_ = std::max(4.0 * h, limit);
        bu_ = std::int64_t((nu - 1) * h / bucket_) + 1;
        bv_ = std::int64_t((nv - 1) * h / bucket_) + 1;
        std::vector<std::uint32_t> count(std::size_t(bu_ * bv_) + 1, 0);
        // Registers each loop edge, including the one closing the loop, in every bucket its box
        // overlaps once widened by the limit. An edge within the limit of any sample is then
        // listed in that sample's bucket. Indices are clamped to the grid.
        auto each = [&](auto&& take) {
            std::uint32_t id = 0;
            for (const twLoop2& loop : loops_)
                for (std::size_t k = 0; k < loop.size(); ++k, ++id) {
                    const twPoint2& a = loop[k];
                    const twPoint2& b = loop[(k + 1) % loop.size()];
                    const std::int64_t i0 = Bucket(std::min(a.u, b.u) - limit_ - u0_, bu_);
                    const std::int64_t i1 = Bucket(std::max(a.u, b.u) + limit_ - u0_, bu_);
                    const std::int64_t j0 = Bucket(std::min(a.v, b.v) - limit_ - v0_, bv_);
                    const std::int64_t j1 = Bucket(std::max(a.v, b.v) + limit_ - v0_, bv_);
                    for (std::int64_t j = j0; j <= j1; ++j)
                        for (std::int64_t i = i0; i <= i1; ++i)
                            take(std::size_t(j * bu_ + i), id);
                }
        };
        // Two passes fill the lists: the first counts edges per bucket and prefix sums turn the
        // counts into offsets; the second writes edge ids through count as a cursor.
        each([&](std::size_t bucket, std::uint32_t) { ++count[bucket + 1]; });
        for (std::size_t k = 1; k < count.size(); ++k)
            count[k] += count[k - 1];
        start_ = count;
        edges_.resize(count.back());
        each([&](std::size_t bucket, std::uint32_t id) { edges_[count[bucket]++] = id; });
        // flat_ is filled in the same loop order as the ids handed out in each, so edges_ entries
        // index it directly.
        for (const twLoop2& loop : loops_)
            for (std::size_t k = 0; k < loop.size(); ++k)
                flat_.push_back({loop[k], loop[(k + 1) % loop.size()]});
    }

    // The crossings of row v with the loops, sorted.
    void Row(double v, std::vector<double>& crossings) const {
        crossings.clear();
        // The half-open test counts a vertex lying exactly on the row once, and never counts a
        // horizontal edge; when it passes, a.v differs from b.v, so the division is defined.
        for (const auto& [a, b] : flat_)
            if ((a.v <= v) != (b.v <= v))
                crossings.push_back(a.u + (v - a.v) * (b.u - a.u) / (b.v - a.v));
        std::sort(crossings.begin(), crossings.end());
    }

    // Positive inside, negative outside, clipped to the limit.
    double Signed(std::int64_t k, std::int64_t j, double u, double v, const std::vector<double>& row) const {
        // lower_bound counts the crossings left of u; an odd count means inside by the even-odd
        // rule.
        const bool inside = (std::lower_bound(row.begin(), row.end(), u) - row.begin()) % 2 == 1;
        double d = limit_;
        // The bucket is found from the sample indices, measured from the lattice origin in the
        // same way as Bucket measures edges.
        const std::int64_t i = std::min<std::int64_t>(std::int64_t(k * h_ / bucket_), bu_ - 1);
        const std::int64_t b = std::min<std::int64_t>(std::int64_t(j * h_ / bucket_), bv_ - 1);
        const std::size_t bucket = std::size_t(b * bu_ + i);
        for (std::uint32_t e = start_[bucket]; e < start_[bucket + 1]; ++e) {
            const auto& [p, q] = flat_[edges_[e]];
            const double du = q.u - p.u;
            const double dv = q.v - p.v;
            const double l2 = du * du + dv * dv;
            const double t = l2 > 0 ? std::clamp(((u - p.u) * du + (v - p.v) * dv) / l2, 0.0, 1.0) : 0.0;
            d = std::min(d, std::hypot(u - p.u - t * du, v - p.v - t * dv));
        }
        return inside ? d : -d;
    }

private:
    std::int64_t Bucket(double offset, std::int64_t count) const {
        // Offsets before the first bucket or past the last are clamped into the grid.
        return std::clamp<std::int64_t>(std::int64_t(std::floor(offset / bucket_)), 0, count - 1);
    }

    const std::vector<twLoop2>& loops_;
    double u0_, v0_, h_;
    std::int64_t nu_, nv_;
    double limit_;
    double bucket_ = 1;
    std::int64_t bu_ = 1, bv_ = 1;
    std::vector<std::uint32_t> start_;
    std::vector<std::uint32_t> edges_;
    std::vector<std::pair<twPoint2, twPoint2>> flat_;
};

// A square grid of samples in plane coordinates: the origin (u0, v0), the step h and the sample
// counts along u and v.
struct Lattice {
    double u0 = 0;
    double v0 = 0;
    double h = 1;
    std::int64_t nu = 0;
    std::int64_t nv = 0;
};

// Samples over the box, one sample beyond it on every side, aligned with the first stock's column
// centres so that walls between columns fall halfway between samples.
Lattice MakeLattice(const twMaterialProbe& probe, const twPlaneFrame& plane, double uMin, double uMax,
                    double vMin, double vMax, double h, std::size_t maxSamples) {
    Lattice l;
    // Each side is taken as at least one step, so a flat or degenerate box still has a size.
    const double area = std::max(uMax - uMin, h) * std::max(vMax - vMin, h);
    // When too many samples would be needed, the step grows to fit. For example, a 100 by 100 box
    // with step 0.01 needs 10^8 samples; with 2^22 allowed, h becomes 100/2048 x 1.01, about
    // 0.0493.
    if (area / (h * h) > double(maxSamples))
        h = std::sqrt(area / double(maxSamples)) * 1.01;
    double cu = 0;
    double cv = 0;
    if (const twPlacedStock* first = probe.First()) {
        const twGridInfo& g = first->stock->Grid();
        // Column (0,0)'s centre at height zero, placed in the world and projected into the plane,
        // is the point the lattice is aligned to.
        const twPoint2 c = plane.Project(first->placement.Apply({g.CentreX(0), g.CentreY(0), 0}));
        cu = c.u;
        cv = c.v;
    }
    l.h = h;
    // The origin is the lattice point at or below the minimum, one step further back. For example,
    // cu = 0.5, h = 1, uMin = 2.2 and uMax = 5 give u0 = 0.5 and nu = 7, sampling 0.5 to 6.5.
    l.u0 = cu + (std::floor((uMin - cu) / h) - 1) * h;
    l.v0 = cv + (std::floor((vMin - cv) / h) - 1) * h;
    l.nu = std::int64_t(std::ceil((uMax - l.u0) / h)) + 2;
    l.nv = std::int64_t(std::ceil((vMax - l.v0) / h)) + 2;
    return l;
}

bool Box2(const twMaterialProbe& probe, const twPlaneFrame& plane, double& uMin, double& uMax, double& vMin,
          double& vMax) {
    const twBox3& box = probe.Bounds();
    if (box.IsEmpty())
        return false;
    // The u and v ranges come from projecting all eight corners of the world box.
    uMin = vMin = std::numeric_limits<double>::infinity();
    uMax = vMax = -std::numeric_limits<double>::infinity();
    for (int k = 0; k < 8; ++k) {
        const twPoint2 p = plane.Project(
            {k & 1 ? box.max.x : box.min.x, k & 2 ? box.max.y : box.min.y, k & 4 ? box.max.z : box.min.z});
        uMin = std::min(uMin, p.u);
        uMax = std::max(uMax, p.u);
        vMin = std::min(vMin, p.v);
        vMax = std::max(vMax, p.v);
    }
    return true;
}

} // namespace

twPlaneFrame twPlaneFrame::From(const vnPlaneDef& plane) {
    const auto& p = plane.GetPoint();
    const auto& n = plane.GetNormal();
    const twVec3 origin{p.x, p.y, p.z};
    const twVec3 normal{n.x, n.y, n.z};
    if (!IsFinite(origin) || !IsFinite(normal))
        throw twAnalysisError(twAnalysisError::BadPlane,
                              "The measurement plane has a point or normal that is not a number.");
    if (!(Length(normal) > 0))
        throw twAnalysisError(twAnalysisError::BadPlane,
                              "The measurement plane has no direction: its normal is (0, 0, 0).");
    twPlaneFrame f;
    f.origin = origin;
    f.normal = Normalized(normal);
    // The world axis least along the normal gives u.
    const double ax = std::fabs(f.normal.x);
    const double ay = std::fabs(f.normal.y);
    const double az = std::fabs(f.normal.z);
    const twVec3 helper = ax <= ay && ax <= az ? twVec3{1, 0, 0}
                          : ay <= az           ? twVec3{0, 1, 0}
                                               : twVec3{0, 0, 1};
    // Removing the normal component and normalising gives a unit u in the plane; v = n x u
    // completes a right-handed frame.
    f.axisU = Normalized(helper - f.normal * Dot(helper, f.normal));
    f.axisV = Cross(f.normal, f.axisU);
    return f;
}

std::vector<twLoop2> ConstrainLoops(const vnContourList& contours, const twPlaneFrame& plane,
                                    double tolerance) {
    std::vector<twLoop2> loops;
    for (std::size_t c = 0; c < contours.size(); ++c) {
        const auto& entry = contours[c];
        // Every contour and element is checked before polygonizing, so the error names the
        // contour, and the element, that failed.
        if (!entry)
            RefuseContour(c, "is empty");
        if (const auto* contour = dynamic_cast<const cadcam::tw3dContour<double>*>(entry.Get())) {
            std::size_t e = 0;
            for (const auto& element : contour->GetElements()) {
                if (!element)
                    RefuseContour(c, "has an empty element " + std::to_string(e + 1));
                if (!ElementFinite(*element))
                    RefuseContour(c, "has a point that is not a number in element " + std::to_string(e + 1));
                ++e;
            }
        } else if (!ElementFinite(*entry)) {
            RefuseContour(c, "has a point that is not a number");
        }
        cadcam::tw3dPolyLine<double> polyline;
        try {
            // Failures inside Polygonize are reported as a bad contour together with its message.
            cadcam::Polygonize(*entry, polyline, tolerance);
        } catch (const misc::twException& e) {
            RefuseContour(c, "cannot be followed: " + misc::ToUtf8(e.GetErrorMessage()));
        }
        twLoop2 loop;
        for (const auto& p : polyline.GetPoints()) {
            const twPoint2 q = plane.Project({p.x, p.y, p.z});
            if (!std::isfinite(q.u) || !std::isfinite(q.v))
                RefuseContour(c, "has a point that is not a number");
            // Repeated consecutive points are dropped, as is a closing point equal to the first;
            // loops left with fewer than three points are dropped without an error.
            if (loop.empty() || !(loop.back() == q))
                loop.push_back(q);
        }
        while (loop.size() > 1 && loop.back() == loop.front())
            loop.pop_back();
        if (loop.size() >= 3)
            loops.push_back(std::move(loop));
    }
    return loops;
}

std::vector<twLoop2> SectionLoops(const twMaterialProbe& probe, const twPlaneFrame& plane,
                                  const twSectionOptions& options) {
    std::vector<twLoop2> loops;
    double uMin, uMax, vMin, vMax;
    // No stock, or an empty world box, gives no section.
    if (probe.Empty() || !Box2(probe, plane, uMin, uMax, vMin, vMax))
        return loops;
    if (!options.constrain.empty()) {
        // The sampled box is narrowed to the overlap with the constraint loops' bounding box; no
        // overlap gives no section.
        double cu0 = std::numeric_limits<double>::infinity(), cu1 = -cu0, cv0 = cu0, cv1 = -cu0;
        for (const twLoop2& loop : options.constrain)
            for (const twPoint2& p : loop) {
                cu0 = std::min(cu0, p.u);
                cu1 = std::max(cu1, p.u);
                cv0 = std::min(cv0, p.v);
                cv1 = std::max(cv1, p.v);
            }
        uMin = std::max(uMin, cu0);
        uMax = std::min(uMax, cu1);
        vMin = std::max(vMin, cv0);
        vMax = std::min(vMax, cv1);
        if (!(uMin <= uMax && vMin <= vMax))
            return loops;
    }
    const double spacing = options.spacing > 0 ? options.spacing : probe.Spacing();
    const Lattice l = MakeLattice(probe, plane, uMin, uMax, vMin, vMax, spacing, options.maxSamples);
    const double h = l.h;
    const std::int64_t nu = l.nu;
    const std::int64_t nv = l.nv;
    // One float per lattice sample, row after row: the sample (k, j) is at j * nu + k.
    std::vector<float> field(std::size_t(nu * nv));
    const bool constrained = !options.constrain.empty();
    std::unique_ptr<LoopRegion> region;
    if (constrained)
        region = std::make_unique<LoopRegion>(options.constrain, l.u0, l.v0, h, nu, nv, h);
    std::vector<double> row;
    for (std::int64_t j = 0; j < nv; ++j) {
        const double v = l.v0 + j * h;
        if (constrained)
            region->Row(v, row);
        for (std::int64_t k = 0; k < nu; ++k) {
            float& f = field[std::size_t(j * nu + k)];
            // A frame of samples outside everything closes every loop.
            if (j == 0 || k == 0 || j == nv - 1 || k == nu - 1) {
                f = float(-h);
                continue;
            }
            const double u = l.u0 + k * h;
            double value = probe.Value(plane.At({u, v}));
            // Taking the minimum with the signed distance to the loops intersects the material
            // with the region. Samples already at or below -0.5h skip the edge search.
            if (constrained && value > -0.5 * h)
                value = std::min(value, region->Signed(k, j, u, v, row));
            f = float(value);
            // Exact zeros would put a crossing on a sample and make the cases ambiguous.
            if (f == 0)
                f = -1e-30f;
        }
    }
    // Marching squares: a crossing per edge with a sign change; in each cell the boundary runs from
    // the crossing where the walk round the cell leaves material to where it enters it again.
    const std::int64_t verticalBase = nu * nv;
    // Horizontal edges from (k, j) have the id j * nu + k, and vertical edges from (k, j) have the
    // id verticalBase + j * nu + k, so a cell edge has the same id in both cells that share it.
    auto node = [&](std::int64_t k, std::int64_t j) { return field[std::size_t(j * nu + k)]; };
    std::unordered_map<std::int64_t, twPoint2> crossing;
    std::unordered_map<std::int64_t, std::int64_t> next;
    auto edgePoint = [&](std::int64_t id, std::int64_t k0, std::int64_t j0, std::int64_t k1,
                         std::int64_t j1) {
        auto found = crossing.find(id);
        if (found != crossing.end())
            return;
        const double f0 = node(k0, j0);
        const double f1 = node(k1, j1);
        // The two samples differ in sign and neither is zero, so t lies strictly between 0 and 1.
        // For example, f0 = 0.3 and f1 = -0.1 give t = 0.75.
        const double t = f0 / (f0 - f1);
        crossing.emplace(id, twPoint2{l.u0 + (k0 + t * (k1 - k0)) * h, l.v0 + (j0 + t * (j1 - j0)) * h});
    };
    for (std::int64_t j = 0; j + 1 < nv; ++j)
        for (std::int64_t k = 0; k + 1 < nu; ++k) {
            // The corners go round the cell counterclockwise from (k, j), and edge e runs from
            // corner e to corner e + 1.
            const std::int64_t ck[4] = {k, k + 1, k + 1, k};
            const std::int64_t cj[4] = {j, j, j + 1, j + 1};
            bool in[4];
            int count = 0;
            for (int c = 0; c < 4; ++c) {
                in[c] = node(ck[c], cj[c]) > 0;
                count += in[c];
            }
            if (count == 0 || count == 4)
                continue;
            const std::int64_t ids[4] = {j * nu + k, verticalBase + j * nu + k + 1, (j + 1) * nu + k,
                                         verticalBase + j * nu + k};
            struct Cut {
                std::int64_t id;
                bool exit;
            };
            Cut cuts[4];
            int n = 0;
            for (int e = 0; e < 4; ++e) {
                const int a = e;
                const int b = (e + 1) % 4;
                if (in[a] == in[b])
                    continue;
                // The lower-numbered sample first, so that both cells get the same point.
                if (e == 0 || e == 1)
                    edgePoint(ids[e], ck[a], cj[a], ck[b], cj[b]);
                else
                    edgePoint(ids[e], ck[b], cj[b], ck[a], cj[a]);
                // exit is set when the walk round the cell goes from material to empty across this
                // edge. A shared edge is walked the other way in the neighbouring cell, so each
                // crossing is an exit in one cell and an entry in the other.
                cuts[n++] = {ids[e], in[a]};
            }
            if (n == 2) {
                const Cut& exit = cuts[0].exit ? cuts[0] : cuts[1];
                const Cut& entry = cuts[0].exit ? cuts[1] : cuts[0];
                next[exit.id] = entry.id;
            } else if (n == 4) {
                // In a saddle, two opposite corners are in material, and the average of the four
                // samples decides whether they join through the centre.
                const double centre = 0.25 * (double(node(ck[0], cj[0])) + node(ck[1], cj[1]) +
                                              node(ck[2], cj[2]) + node(ck[3], cj[3]));
                for (int c = 0; c < 4; ++c) {
                    if (!cuts[c].exit)
                        continue;
                    // When the centre is in material, each exit links to the entry on the next
                    // edge, cutting off the empty corners. Otherwise it links to the entry on the
                    // previous edge, which isolates the material corners.
                    const int partner = centre > 0 ? (c + 1) % 4 : (c + 3) % 4;
                    next[cuts[c].id] = cuts[partner].id;
                }
            }
        }
    // Join the pieces into loops.
    while (!next.empty()) {
        // The border samples are all negative, so every crossing has both a successor and a
        // predecessor; each walk closes on its first crossing, and erasing as it goes ends the
        // outer loop.
        const std::int64_t first = next.begin()->first;
        twLoop2 loop;
        std::int64_t at = first;
        for (;;) {
            const auto found = next.find(at);
            if (found == next.end())
                break;
            const twPoint2& p = crossing.at(at);
            if (loop.empty() || !(loop.back() == p))
                loop.push_back(p);
            const std::int64_t to = found->second;
            next.erase(found);
            at = to;
            if (at == first)
                break;
        }
        while (loop.size() > 1 && loop.back() == loop.front())
            loop.pop_back();
        if (loop.size() >= 3)
            loops.push_back(std::move(loop));
    }
    return loops;
}

namespace {

double PolygonTolerance(const twMaterialProbe& probe, double threshold) {
    // With no stock, a spacing of 0.1 stands in for the cell size.
    const double h = probe.Empty() ? 0.1 : probe.Spacing();
    // The tolerance is at least 1e-4 and at most a quarter cell. For example, a threshold of 0.01
    // with spacing 0.02 gives 0.005.
    return std::min(std::max(threshold, 1e-4), 0.25 * h);
}

void CheckNumbers(float maxRadius, float threshold) {
    // Only NaN is rejected here; infinite values pass.
    if (std::isnan(maxRadius) || std::isnan(threshold))
        throw twAnalysisError(twAnalysisError::BadArgument,
                              "The measurement's largest radius and threshold must be numbers.");
}

cadcam::twTPoint3d<double> Point3(const twVec3& p) {
    return {p.x, p.y, p.z};
}

} // namespace

vnContourListPointer MeasurementContours(const twMaterialProbe& probe, const vnPlaneDef& plane,
                                         const vnContourList& contours, float maxRadius, float threshold) {
    CheckNumbers(maxRadius, threshold);
    const twPlaneFrame frame = twPlaneFrame::From(plane);
    twSectionOptions options;
    options.constrain = ConstrainLoops(contours, frame, PolygonTolerance(probe, threshold));
    vnContourListPointer result(new vnContourList);
    // Walls stand between columns, so the section knows them to half a cell; asking the fit to stay
    // within the threshold of the sampled steps would follow the steps of a round wall instead of
    // the wall. The fit stays within the threshold of what the section knows. Without a threshold
    // every segment stays.
    const double fitTolerance = threshold > 0 ? double(threshold) + 0.5 * probe.Spacing() : 0.0;
    // Constrain contours that enclose nothing leave nothing to measure.
    if (!contours.empty() && options.constrain.empty())
        return result;
    for (const twLoop2& loop : SectionLoops(probe, frame, options)) {
        auto* contour = new cadcam::tw3dContour<double>;
        misc::twAutoPointer<cadcam::tw3dGeometry<double>> held(contour);
        for (const twFitElement& e : FitLinesAndArcs(loop, fitTolerance, maxRadius)) {
            const twVec3 a = frame.At(e.start);
            const twVec3 b = frame.At(e.end);
            misc::twAutoPointer<cadcam::tw3dGeometry<double>> element;
            if (e.arc) {
                const twVec3 c = frame.At(e.centre);
                // The direction of the arc sets the side of its normal: the plane normal for
                // counterclockwise, its negation otherwise.
                const twVec3 n = e.counterClockwise ? frame.normal : -frame.normal;
                try {
                    element = misc::twAutoPointer<cadcam::tw3dGeometry<double>>(new cadcam::tw3dArc<double>(
                        Point3(c), Point3(a - c), Point3(b - c), Point3(n), Point3(a), Point3(b), 1e-6));
                } catch (const misc::twException&) {
                    // If the arc constructor throws, the element becomes a straight line between
                    // the same ends.
                    element = nullptr; // a line instead
                }
            }
            if (!element)
                element = misc::twAutoPointer<cadcam::tw3dGeometry<double>>(
                    new cadcam::tw3dLine<double>(Point3(a), Point3(b)));
            contour->AddGeometry(element);
        }
        if (!contour->IsEmpty())
            result->push_back(held);
    }
    return result;
}

float MeasurementHeight(const twMaterialProbe& probe, const vnPlaneDef& plane,
                        const vnContourList& contours) {
    const twPlaneFrame frame = twPlaneFrame::From(plane);
    // The loops are polygonized with a threshold of 0.01 and a quarter cell at most.
    const std::vector<twLoop2> loops = ConstrainLoops(contours, frame, PolygonTolerance(probe, 0.01));
    if (loops.empty() || probe.Empty())
        return 0.0f;
    double uMin = std::numeric_limits<double>::infinity(), uMax = -uMin, vMin = uMin, vMax = -uMin;
    for (const twLoop2& loop : loops)
        for (const twPoint2& p : loop) {
            uMin = std::min(uMin, p.u);
            uMax = std::max(uMax, p.u);
            vMin = std::min(vMin, p.v);
            vMax = std::max(vMax, p.v);
        }
    const Lattice l =
        MakeLattice(probe, frame, uMin, uMax, vMin, vMax, probe.Spacing(), std::size_t(1) << 22);
    LoopRegion region(loops, l.u0, l.v0, l.h, l.nu, l.nv, l.h);
    double height = 0;
    bool sampled = false;
    // The ray starts at the point in the plane and runs along the normal. Only material at t >= 0
    // counts, and the height never drops below zero.
    auto probeAt = [&](const twPoint2& p) {
        sampled = true;
        if (const auto t = probe.FarthestMaterial(frame.At(p), frame.normal))
            height = std::max(height, *t);
    };
    std::vector<double> row;
    for (std::int64_t j = 0; j < l.nv; ++j) {
        const double v = l.v0 + j * l.h;
        region.Row(v, row);
        // A row that crosses no loop has no sample inside, and it is skipped.
        if (row.empty())
            continue;
        for (std::int64_t k = 0; k < l.nu; ++k) {
            const double u = l.u0 + k * l.h;
            if ((std::lower_bound(row.begin(), row.end(), u) - row.begin()) % 2 == 1)
                probeAt({u, v});
        }
    }
    // A region narrower than a sample step: points just inside its edges.
    for (const twLoop2& loop : sampled ? std::vector<twLoop2>{} : loops)
        for (std::size_t k = 0; k < loop.size(); ++k) {
            const twPoint2& a = loop[k];
            const twPoint2& b = loop[(k + 1) % loop.size()];
            const double length = std::hypot(b.u - a.u, b.v - a.v);
            if (!(length > 0))
                continue;
            for (double side : {1.0, -1.0}) {
                // Dividing by the edge length makes the offset 1e-3 of a step, on each side of the
                // edge's midpoint. For example, h = 0.1 moves the point by 1e-4.
                const double nudge = 1e-3 * l.h * side / length;
                const twPoint2 p{0.5 * (a.u + b.u) - (b.v - a.v) * nudge,
                                 0.5 * (a.v + b.v) + (b.u - a.u) * nudge};
                region.Row(p.v, row);
                // Only the nudged point that falls inside the loops by the even-odd rule is
                // probed.
                if ((std::lower_bound(row.begin(), row.end(), p.u) - row.begin()) % 2 == 1)
                    probeAt(p);
            }
        }
    return float(height);
}

} // namespace Vornal
