/*
 * Checks the 2D profiles of tool parts before they are revolved into solids.
 * twProfileValidation::Validate polygonizes a contour and drops repeated points. It then requires
 * the contour to meet the base line and stay on the non-negative x side, runs CheckShape when at
 * least three points remain, and lastly tests whether the outermost stretch of the outline runs
 * downward. Every failure goes through a virtual hook, and the arbor, holder, cutting and
 * non-cutting classes override these hooks so that each check raises a code per part; arbor and
 * holder contour errors are also wrapped in 2243. WalkSegments feeds non-flat segments to vertical
 * and sloped handlers, which twToolPartProfileValidation uses to refuse falling steps.
 */
#include "cadcam/twToolProfileValidation.h"

#include "cadcam/tw2dPolygonizer.h"
#include "cadcam/twcadcamException.h"

#include <algorithm>
#include <cmath>

namespace cadcam {

namespace {

// Rounded through float so it equals the threshold WalkSegments uses, just under 1e-6 in double.
constexpr double kHeightStep = static_cast<double>(1e-6f);
constexpr double kEpsilon = 1e-12;

bool Equal(double a, double b) {
    return std::abs(a - b) <= kEpsilon;
}

bool SamePoint(const twTPoint2d<double>& a, const twTPoint2d<double>& b) {
    return Equal(a.x, b.x) && Equal(a.y, b.y);
}

bool InRange(double v, double a, double b) {
    return v >= std::min(a, b) - kEpsilon && v <= std::max(a, b) + kEpsilon;
}

// Whether the segments a1a2 and b1b2 cross: their directions are not parallel and the crossing point
// of their carriers lies within both segments, widened by the tolerance.
bool SegmentsIntersect(const twTPoint2d<double>& a1, const twTPoint2d<double>& a2,
                       const twTPoint2d<double>& b1, const twTPoint2d<double>& b2) {
    const double det = (a1.x - a2.x) * (b1.y - b2.y) - (a1.y - a2.y) * (b1.x - b2.x);
    if (std::abs(det) <= kEpsilon)
        return false;
    const double a = a1.x * a2.y - a1.y * a2.x;
    const double b = b1.x * b2.y - b1.y * b2.x;
    // Crossing point of the two carrier lines: for (0,0)-(2,2) and (0,2)-(2,0), det = -8, a = 0
    // and b = -4, giving x = y = 1, which lies inside both boxes.
    const double x = (a * (b1.x - b2.x) - (a1.x - a2.x) * b) / det;
    const double y = (a * (b1.y - b2.y) - (a1.y - a2.y) * b) / det;
    return InRange(x, a1.x, a2.x) && InRange(y, a1.y, a2.y) && InRange(x, b1.x, b2.x) &&
           InRange(y, b1.y, b2.y);
}

[[noreturn]] void ThrowChained(int code, const misc::twException& cause) {
    throw twcadcamException(code, &cause);
}

// A contour error of an arbor or a holder names the part and is then reported as a part contour error.
[[noreturn]] void ThrowPartContourError(int code, const misc::twException& cause) {
    const twcadcamException specific(code, &cause);
    throw twcadcamException(2243, &specific);
}

} // namespace

template <class T>
void twProfileToShapeIf<T>::WalkSegments(const tw2dPolyLine<T>& points) {
    const auto& p = points.GetPoints();
    for (std::size_t i = 1; i < p.size(); ++i) {
        const T dy = p[i].y - p[i - 1].y;
        if (std::abs(dy) <= static_cast<T>(1e-6f))
            continue;
        if (std::abs(p[i].x - p[i - 1].x) <= static_cast<T>(1e-6f))
            VerticalSegment(p[i - 1].x, dy);
        else
            SlopedSegment(p[i - 1].x, p[i], dy);
    }
}

void twToolPartProfileValidation::VerticalSegment(double, double dy) {
    // Reached from WalkSegments only with |dy| above 1e-6, and kHeightStep is just below that, so
    // in practice a falling step such as dy = -0.5 throws while a rise of 2 passes.
    if (dy < kHeightStep)
        ReportInvalidHeight();
}

void twToolPartProfileValidation::SlopedSegment(double, const twTPoint2d<double>&, double dy) {
    if (dy < kHeightStep)
        ReportInvalidHeight();
}

void twToolPartProfileValidation::ReportInvalidHeight() {
    throw twcadcamException(2144, nullptr);
}

void twToolPartProfileValidation::ReportInvalidShape(const misc::twException& cause) {
    ThrowChained(2243, cause);
}

void twProfileValidation::Validate(const tw2dContour<double>& profile) {
    if (profile.GetElements().empty())
        return;
    tw2dPolyLine<double> polygonized;
    Polygonize(profile, polygonized, 0.01f);
    const auto& points = polygonized.GetPoints();
    if (points.size() < 2)
        return;

    tw2dPolyLine<double> cleaned;
    cleaned.AddPoint(points.front());
    // Drops points equal to their predecessor within kEpsilon, so (0,0),(0,0),(3,0) becomes
    // (0,0),(3,0) and no zero-length segment reaches the checks.
    for (std::size_t i = 1; i < points.size(); ++i) {
        if (std::abs(points[i].x - points[i - 1].x) > kEpsilon ||
            std::abs(points[i].y - points[i - 1].y) > kEpsilon)
            cleaned.AddPoint(points[i]);
    }
    const auto& p = cleaned.GetPoints();
    if (p.size() < 2)
        return;

    const tw2dBoundingBox<double> box = cleaned.GetBoundingBox();
    // The outline must reach the base line: y from 0 to 20 passes, while y from 2 to 20 fails
    // because minY > 1e-6.
    if (box.minY > 1e-6 || box.maxY < 1e-6)
        OffBaseLine();
    if (box.minX < -1e-6)
        ReportNegativeX();

    if (p.size() >= 3) {
        try {
            CheckShape(cleaned);
        } catch (const twcadcamException& e) {
            ReportInvalidShape(e);
        }
    }

    // The outline segment that crosses the middle height farthest from the axis tells the direction.
    const double middle = (box.maxY + box.minY) / 2;
    // x is the segment's end nearer the axis, and a later segment must beat the best by more than
    // kEpsilon, so the first of equal candidates wins; some segment always crosses the middle
    // because the points span minY to maxY.
    double best = -1;
    std::size_t chosen = 1;
    for (std::size_t i = 1; i < p.size(); ++i) {
        const double y0 = p[i - 1].y;
        const double y1 = p[i].y;
        const bool crosses = (y0 <= middle && y1 >= middle) || (y0 >= middle && y1 <= middle);
        const double x = std::min(p[i - 1].x, p[i].x);
        if (crosses && x > best + kEpsilon) {
            best = x;
            chosen = i;
        }
    }
    // For (0,0),(5,0),(5,20),(0,20) the middle is 10 and the chosen segment is (5,0)-(5,20), which
    // rises, so DescendingOutline is not called.
    if (p[chosen - 1].y - kEpsilon > p[chosen].y)
        DescendingOutline();
}

void twProfileValidation::CheckShape(const tw2dPolyLine<double>& points) {
    const auto& p = points.GetPoints();
    const std::size_t n = p.size();
    if (n < 3)
        return;
    const auto& first = p[0];
    const auto& last = p[n - 1];
    if (std::abs(first.x) <= kEpsilon && std::abs(last.x) <= kEpsilon)
        return;
    if (SamePoint(first, last))
        return;
    // 2319 when the first segment is flat and starts farther from the axis than its second point,
    // as with (5,0) then (3,0); 2320 is the same test at the last end.
    if (Equal(first.y, p[1].y) && ((first.x > kEpsilon && first.x > p[1].x + kEpsilon) ||
                                   (first.x < -kEpsilon && first.x < p[1].x - kEpsilon)))
        throw twcadcamException(2319, nullptr);
    if (Equal(last.y, p[n - 2].y) && ((last.x > kEpsilon && last.x > p[n - 2].x + kEpsilon) ||
                                      (last.x < -kEpsilon && last.x < p[n - 2].x - kEpsilon)))
        throw twcadcamException(2320, nullptr);
    if (Equal(first.y, last.y))
        return;
    const twTPoint2d<double> firstOnAxis{0, first.y};
    // Starting at i = 2 skips the segment that touches the first point, which would always meet
    // the horizontal line drawn from that point to the axis.
    for (std::size_t i = 2; i < n; ++i) {
        if (SamePoint(p[i - 1], p[i]))
            continue;
        if (SegmentsIntersect(first, firstOnAxis, p[i - 1], p[i]))
            throw twcadcamException(2321, nullptr);
    }
    const twTPoint2d<double> lastOnAxis{0, last.y};
    for (std::size_t i = n - 2; i >= 1; --i) {
        if (!SamePoint(p[i - 1], p[i]) && SegmentsIntersect(last, lastOnAxis, p[i - 1], p[i]))
            throw twcadcamException(2322, nullptr);
    }
}

void twArborValidation::ReportInvalidRadius() {
    throw twcadcamException(2136, nullptr);
}
void twArborValidation::ReportNegativeX() {
    throw twcadcamException(2208, nullptr);
}
void twArborValidation::ReportInvalidContour(const misc::twException& cause) {
    ThrowPartContourError(2317, cause);
}

void twHolderValidation::ReportInvalidRadius() {
    throw twcadcamException(2134, nullptr);
}
void twHolderValidation::ReportNegativeX() {
    throw twcadcamException(2209, nullptr);
}
void twHolderValidation::ReportInvalidContour(const misc::twException& cause) {
    ThrowPartContourError(2318, cause);
}

void twCuttingPartValidation::ReportInvalidRadius() {
    throw twcadcamException(2198, nullptr);
}
void twCuttingPartValidation::ReportNegativeX() {
    throw twcadcamException(2206, nullptr);
}
void twCuttingPartValidation::ReportInvalidContour(const misc::twException& cause) {
    ThrowChained(2244, cause);
}

void twNonCuttingPartValidation::ReportInvalidRadius() {
    throw twcadcamException(2199, nullptr);
}
// Non-cutting parts override no ReportNegativeX, so they keep the inherited hook.
void twNonCuttingPartValidation::ReportInvalidContour(const misc::twException& cause) {
    ThrowChained(2245, cause);
}

template class twProfileToShapeIf<double>;

} // namespace cadcam
