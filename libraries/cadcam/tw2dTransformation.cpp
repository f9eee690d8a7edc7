/*
 * Applies an affine matrix to geometry: TransformContour collects the output in a new contour and
 * sends the visitor through each element, and the Visit methods add freshly built mapped elements
 * to target_. Lines map both ends, and arcs are rebuilt from the mapped center, start and end.
 * Polylines pass through a contour of lines and are polygonized back, while nested contours are
 * transformed recursively and added as deep copies.
 */
#include "cadcam/tw2dTransformation.h"

#include "cadcam/tw2dGeometryCopy.h"
#include "cadcam/tw2dPolygonizer.h"
#include "cadcam/twNumericConstants.h"
#include "misc/twException.h"

#include <cmath>

namespace cadcam {

using Visitor = tw2dContourTransformationVisitor<double>;
using Element = misc::twAutoPointer<tw2dGeometry<double>>;

// Only the upper two rows are used: x' = m(0,0) x + m(0,1) y + m(0,2), and likewise for y'.
twTPoint2d<double> Visitor::Map(const twTPoint2d<double>& p) const {
    const tw2dMatrix<double>& m = matrix_;
    return {m(0, 0) * p.x + m(0, 1) * p.y + m(0, 2), m(1, 0) * p.x + m(1, 1) * p.y + m(1, 2)};
}

// True when the linear part has a negative determinant, i.e. a mirror. Example: m(0,0) = -1 with
// m(1,1) = 1 gives 0 > -1, so arc sweeps flip sign.
bool Visitor::ReversesOrientation() const {
    return matrix_(1, 0) * matrix_(0, 1) > matrix_(0, 0) * matrix_(1, 1);
}

void Visitor::Visit(const tw2dPolyLine<double>& polyline) {
    tw2dContour<double> lines;
    polyline.ToContour(lines);
    const tw2dContour<double> mapped = TransformContour(lines, matrix_);
    misc::twAutoPointer<tw2dPolyLine<double>> result(new tw2dPolyLine<double>);
    Polygonize(mapped, *result, static_cast<double>(0.01f));
    target_->AddGeometry(result);
}

void Visitor::Visit(const tw2dClosedContour<double>&) {
    throw misc::twException(0, L"Not implemented");
}

void Visitor::Visit(const tw2dContour<double>& contour) {
    const tw2dContour<double> mapped = TransformContour(contour, matrix_);
    target_->AddGeometry(Element(new tw2dContour<double>(DeepCopyContour(mapped))));
}

void Visitor::Visit(const tw2dArc<double>& arc) {
    const twTPoint2d<double> center = Map(arc.GetCenter());
    const twTPoint2d<double> start = Map(arc.GetStartPoint());
    const twTPoint2d<double> end = Map(arc.GetEndPoint());
    // The radius is taken from the mapped start point, and the start angle is brought into [0,
    // 360) degrees.
    const double radius = Distance(start, center);
    double startAngle = std::atan2(start.y - center.y, start.x - center.x) * kRadianToDegree;
    if (startAngle < 0)
        startAngle += 360;
    const double sweep = ReversesOrientation() ? -arc.GetSweepAngle() : arc.GetSweepAngle();
    target_->AddGeometry(Element(new tw2dArc<double>(center, radius, startAngle, sweep, start, end)));
}

void Visitor::Visit(const tw2dLine<double>& line) {
    target_->AddGeometry(Element(new tw2dLine<double>(Map(line.GetStartPoint()), Map(line.GetEndPoint()))));
}

void Visitor::Visit(const tw2dPoint<double>&) {
    throw misc::twException(0, L"Not implemented");
}

tw2dContour<double> TransformContour(const tw2dContour<double>& contour, const tw2dMatrix<double>& matrix) {
    tw2dContour<double> result;
    Visitor visitor(result, matrix);
    for (const auto& element : contour.GetElements())
        element->Accept(visitor);
    return result;
}

} // namespace cadcam
