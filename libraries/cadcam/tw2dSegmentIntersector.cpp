#include "cadcam/tw2dSegmentIntersector.h"

#include <algorithm>
#include <cmath>

namespace cadcam {

namespace {

using P = twTPoint2d<double>;

// Relative to the magnitude of the coordinates: a few hundred rounding steps of the products below.
constexpr double kRelativeTolerance = 1e-12;

double Scale(const P& a0, const P& a1, const P& b0, const P& b1) {
    double scale = 1.0;
    for (const P* p : {&a0, &a1, &b0, &b1})
        scale = std::max({scale, std::abs(p->x), std::abs(p->y)});
    return scale;
}

// Signed distance of p from the carrier of the segment from origin along direction (length > 0).
double SideDistance(const P& origin, const P& direction, double length, const P& p) {
    return Cross(direction, p - origin) / length;
}

// Both distances beyond the tolerance on the same side: the carrier does not meet the segment.
bool SameStrictSide(double s0, double s1, double tolerance) {
    return (s0 > tolerance && s1 > tolerance) || (s0 < -tolerance && s1 < -tolerance);
}

} // namespace

tw2dSegmentIntersection IntersectSegments(const P& a0, const P& a1, const P& b0, const P& b1) {
    const double tolerance = kRelativeTolerance * Scale(a0, a1, b0, b1);
    const P da = a1 - a0;
    const P db = b1 - b0;
    const double la = Length(da);
    const double lb = Length(db);
    tw2dSegmentIntersection result;

    if (la <= tolerance || lb <= tolerance) {
        // A point against a segment (or a point): it lies on a common line with the other when it is
        // on the other's carrier.
        bool onCommonLine;
        if (la <= tolerance && lb <= tolerance)
            onCommonLine = Distance(a0, b0) <= tolerance;
        else if (la <= tolerance)
            onCommonLine = std::abs(SideDistance(b0, db, lb, a0)) <= tolerance;
        else
            onCommonLine = std::abs(SideDistance(a0, da, la, b0)) <= tolerance;
        result.kind = onCommonLine ? tw2dSegmentIntersection::Collinear : tw2dSegmentIntersection::None;
        return result;
    }

    // Distances of b's ends from a's carrier, and of a's ends from b's carrier.
    const double sb0 = SideDistance(a0, da, la, b0);
    const double sb1 = SideDistance(a0, da, la, b1);
    const double sa0 = SideDistance(b0, db, lb, a0);
    const double sa1 = SideDistance(b0, db, lb, a1);
    const bool bOnA = std::abs(sb0) <= tolerance && std::abs(sb1) <= tolerance;
    const bool aOnB = std::abs(sa0) <= tolerance && std::abs(sa1) <= tolerance;
    if (bOnA || aOnB) {
        result.kind = tw2dSegmentIntersection::Collinear;
        return result;
    }
    if (SameStrictSide(sb0, sb1, tolerance) || SameStrictSide(sa0, sa1, tolerance))
        return result;

    // The segments cross or touch. An end that lies on the other carrier is the crossing itself, so
    // that a crossing at an end is reported exactly there.
    result.kind = tw2dSegmentIntersection::Point;
    if (std::abs(sa0) <= tolerance)
        result.point = a0;
    else if (std::abs(sa1) <= tolerance)
        result.point = a1;
    else if (std::abs(sb0) <= tolerance)
        result.point = b0;
    else if (std::abs(sb1) <= tolerance)
        result.point = b1;
    else
        result.point = a0 + da * (sa0 / (sa0 - sa1));
    return result;
}

} // namespace cadcam
