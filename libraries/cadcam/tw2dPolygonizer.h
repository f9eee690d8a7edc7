#pragma once

#include "cadcam/tw2dContour.h"

namespace cadcam {

template <class T>
class tw2dGeometryPolygonizer;

// Appends to a polyline the points of the elements it visits, arcs as chords that stay within the
// tolerance of the curve.
template <>
class tw2dGeometryPolygonizer<double> : public tw2dGeometryConstVisitor<double> {
public:
    tw2dGeometryPolygonizer(tw2dPolyLine<double>& target, double tolerance)
        : target_(&target), tolerance_(tolerance) {}

    void Visit(const tw2dPolyLine<double>& polyline) override;
    void Visit(const tw2dClosedContour<double>& contour) override;
    void Visit(const tw2dContour<double>& contour) override;
    void Visit(const tw2dArc<double>& arc) override;
    void Visit(const tw2dLine<double>& line) override;
    void Visit(const tw2dPoint<double>& point) override;

private:
    void VisitContour(const tw2dContour<double>& contour);

    tw2dPolyLine<double>* target_;
    double tolerance_;
    // How many contours enclose the element being visited: only the outermost one may replace or
    // close what the target holds.
    int contourDepth_ = 0;
};

// Replaces the polyline's points by those of the geometry.
void Polygonize(const tw2dGeometry<double>& geometry, tw2dPolyLine<double>& polyline, double tolerance);

} // namespace cadcam
