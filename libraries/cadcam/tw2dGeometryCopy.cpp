/*
 * Makes new heap copies of geometry through visiting: each Visit builds an object of the visited
 * kind and stores it as the result. DeepCopyContour runs one visitor per element, so a contour
 * copy owns new elements rather than sharing them.
 */
#include "cadcam/tw2dGeometryCopy.h"

namespace cadcam {

namespace twGeometryCopy {

using Visitor = tw2dGeometryCopyVisitor<double, misc::twAutoPointer>;
using Result = misc::twAutoPointer<tw2dGeometry<double>>;

void Visitor::Visit(const tw2dPolyLine<double>& polyline) {
    // The polyline's points are copied together with it.
    result_ = Result(new tw2dPolyLine<double>(polyline));
}

void Visitor::Visit(const tw2dClosedContour<double>& contour) {
    // The closed-contour constructor makes new copies of all elements, so no deep-copy call is
    // needed here.
    result_ = Result(new tw2dClosedContour<double>(contour));
}

void Visitor::Visit(const tw2dContour<double>& contour) {
    // A plain contour copy would share its elements, so it goes through DeepCopyContour, which
    // also handles nested contours.
    result_ = Result(new tw2dContour<double>(DeepCopyContour(contour)));
}

void Visitor::Visit(const tw2dArc<double>& arc) {
    result_ = Result(new tw2dArc<double>(arc));
}

void Visitor::Visit(const tw2dLine<double>& line) {
    result_ = Result(new tw2dLine<double>(line));
}

void Visitor::Visit(const tw2dPoint<double>& point) {
    result_ = Result(new tw2dPoint<double>(point));
}

} // namespace twGeometryCopy

tw2dContour<double> DeepCopyContour(const tw2dContour<double>& source) {
    tw2dContour<double> copy;
    for (const auto& element : source.GetElements()) {
        // A fresh visitor per element means each result is taken before the next element is
        // visited.
        twGeometryCopy::tw2dGeometryCopyVisitor<double, misc::twAutoPointer> visitor;
        element->Accept(visitor);
        copy.AddGeometry(visitor.GetResult());
    }
    return copy;
}

} // namespace cadcam
