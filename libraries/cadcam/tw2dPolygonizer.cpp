/*
 * Turns geometry into a polyline: Polygonize clears the polyline and sends one visitor through the
 * geometry, which appends points to the same target in visiting order. Lines give both ends,
 * points give their position and polylines give their own points. Arcs of nonzero radius give
 * their ends with evenly spaced points in between. Contours visit their elements in turn, nested
 * ones through the same visitor, and contourDepth_ counts that nesting so only the outermost
 * contour may clear or close the target.
 */
#include "cadcam/tw2dPolygonizer.h"

#include "cadcam/twArcStep.h"

#include <cmath>

namespace cadcam {

using Polygonizer = tw2dGeometryPolygonizer<double>;

void Polygonizer::Visit(const tw2dPolyLine<double>& polyline) {
    target_->AppendPoints(polyline);
}

void Polygonizer::Visit(const tw2dClosedContour<double>& contour) {
    VisitContour(contour);
}

void Polygonizer::Visit(const tw2dContour<double>& contour) {
    VisitContour(contour);
}

void Polygonizer::Visit(const tw2dArc<double>& arc) {
    const double r = arc.GetRadius();
    if (std::abs(r) < 1e-12) {
        target_->AddPoint(arc.GetCenter());
        return;
    }
    const double a0 = arc.GetStartAngle();
    const double w = arc.GetSweepAngle();
    // GetArcStepCount picks the chord count from the tolerance, radius and absolute sweep, and
    // step carries the sweep's sign. Example: sweep -90 with 3 chords gives interior points at a0
    // - 30 and a0 - 60.
    const int n = GetArcStepCount(tolerance_, r, std::abs(w));
    const double step = (w < 0 ? -std::abs(w) : std::abs(w)) / n;
    target_->AddPoint(arc.GetStartPoint());
    for (int i = 1; i < n; ++i)
        target_->AddPoint(arc.GetPointAtAngle(a0 + i * step));
    target_->AddPoint(arc.GetEndPoint());
}

void Polygonizer::Visit(const tw2dLine<double>& line) {
    target_->AddPoint(line.GetStartPoint());
    target_->AddPoint(line.GetEndPoint());
}

void Polygonizer::Visit(const tw2dPoint<double>& point) {
    target_->AddPoint(point.GetPosition());
}

void Polygonizer::VisitContour(const tw2dContour<double>& contour) {
    const double length = contour.GetLength();
    const bool outermost = contourDepth_ == 0;
    if (std::abs(length) <= 1e-12 && !contour.IsEmpty()) {
        // A contour without length is its start point. Nested in another contour it adds that point
        // to what came before instead of discarding it.
        if (outermost)
            target_->Clear();
        target_->AddPoint(contour.GetStartPoint());
        return;
    }
    ++contourDepth_;
    try {
        for (const auto& element : contour.GetElements())
            element->Accept(*this);
    } catch (...) {
        // The depth is restored before rethrowing, so a failing element leaves the counter
        // balanced.
        --contourDepth_;
        throw;
    }
    --contourDepth_;
    // Closing joins the target's last point to its first, which belongs to the outermost contour.
    if (outermost && length > 0 && contour.GetStartPoint() == contour.GetEndPoint() &&
        target_->GetLength() > 0 && !(target_->GetPoints().front() == target_->GetPoints().back()))
        target_->Close();
}

void Polygonize(const tw2dGeometry<double>& geometry, tw2dPolyLine<double>& polyline, double tolerance) {
    polyline.Clear();
    Polygonizer polygonizer(polyline, tolerance);
    geometry.Accept(polygonizer);
}

} // namespace cadcam
