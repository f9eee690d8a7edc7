/*
 * Turns a space curve into a polyline within a tolerance, using a visitor that appends to the
 * target polyline. Lines add their end points, arcs add points rotated about the traversal normal,
 * and contours visit their elements in order and close the target when the contour is closed.
 * Polygonize clears the target and starts the visit, and the target's AddPoint drops the repeated
 * points where pieces meet.
 */
#include "cadcam/tw3dPolygonizer.h"

#include "cadcam/twArcStep.h"
#include "cadcam/twMatrix.h"
#include "cadcam/twcadcamException.h"

namespace cadcam {

// The check `!(tolerance > 0)` also rejects NaN.
template <class T>
tw3dGeometryPolygonizer<T>::tw3dGeometryPolygonizer(tw3dPolyLine<T>& target, double tolerance)
    : target_(&target), tolerance_(tolerance) {
    // Written to refuse a NaN as well.
    if (!(tolerance > 0))
        throw misc::twException(0, L"The polygonizing tolerance must be greater than 0", nullptr);
}

template <class T>
void tw3dGeometryPolygonizer<T>::Visit(const tw3dPolyLine<T>& polyline) {
    *target_ = polyline;
}

template <class T>
void tw3dGeometryPolygonizer<T>::Visit(const tw3dContour<T>& contour) {
    if (contour.IsEmpty())
        return;
    for (const auto& element : contour.GetElements())
        element->Accept(*this);
    // The appended points are closed exactly when the contour itself is closed.
    if (contour.IsClosed())
        target_->Close();
}

template <class T>
void tw3dGeometryPolygonizer<T>::Visit(const tw3dArc<T>& arc) {
    const twTPoint3d<T>& center = arc.GetCenter();
    const double radius = Length(arc.GetTraversalStartVector());
    const double sweep = arc.GetSweepAngle();
    const twTPoint3d<T> axis = arc.GetTraversalNormal();
    // The number of steps comes from GetArcStepCount, given the tolerance, the radius and the
    // sweep in degrees.
    const std::int32_t steps = GetArcStepCount(tolerance_, radius, sweep);
    if (axis.x == 0 && axis.y == 0 && axis.z == 0)
        throw twcadcamException(2189, nullptr);
    const T axisLength = Length(axis);
    const twTPoint3d<double> unit(axis.x / axisLength, axis.y / axisLength, axis.z / axisLength);
    // The radius is taken from the cached start point, which a checked arc keeps exactly as given.
    const twTPoint3d<T> radial = arc.GetStartPoint() - center;
    const double v[4] = {radial.x, radial.y, radial.z, 1.0};
    for (std::int32_t i = 0; i <= steps; ++i) {
        // Each step i rotates the start radius by i/steps of the sweep, so i = 0 repeats the start
        // point and i = steps reaches the end of the sweep.
        const double t = static_cast<double>(i) / steps;
        const auto rotated = RotationMatrix3d(unit, t * sweep).Multiply(v);
        target_->AddPoint(twTPoint3d<T>(static_cast<T>(rotated[0] + center.x),
                                        static_cast<T>(rotated[1] + center.y),
                                        static_cast<T>(rotated[2] + center.z)));
    }
    // The exact end point is appended last; it is dropped if it repeats the last rotated point.
    target_->AddPoint(arc.GetEndPoint());
}

template <class T>
void tw3dGeometryPolygonizer<T>::Visit(const tw3dLine<T>& line) {
    target_->AddPoint(line.GetStartPoint());
    target_->AddPoint(line.GetEndPoint());
}

template <class T>
void tw3dGeometryPolygonizer<T>::Visit(const tw3dPoint<T>&) {
    throw misc::twException(0, L"Not implemented", nullptr);
}

template class tw3dGeometryPolygonizer<double>;

void Polygonize(const tw3dGeometry<double>& curve, tw3dPolyLine<double>& target, double tolerance) {
    tw3dGeometryPolygonizer<double> polygonizer(target, tolerance);
    // A polyline is its own polygon; clearing it first would lose it.
    if (&curve == &target)
        return;
    target.Clear();
    curve.Accept(polygonizer);
}

} // namespace cadcam
