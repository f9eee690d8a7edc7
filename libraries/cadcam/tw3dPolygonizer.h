#pragma once

#include "cadcam/tw3dGeometry.h"
#include "cadcam/twArcStep.h"

namespace cadcam {

// Adds the chords of each visited curve to a target polyline, every chord within the tolerance of the
// curve. Points repeating the previous one are skipped, so consecutive elements share their junction.
template <class T>
class tw3dGeometryPolygonizer : public tw3dGeometryConstVisitor<T> {
public:
    // The tolerance must be greater than 0 (misc::twException otherwise).
    tw3dGeometryPolygonizer(tw3dPolyLine<T>& target, double tolerance);

    // The target becomes a copy of the polyline.
    void Visit(const tw3dPolyLine<T>& polyline) override;
    // Each element in order; a closed contour gives a closed polyline.
    void Visit(const tw3dContour<T>& contour) override;
    void Visit(const tw3dArc<T>& arc) override;
    void Visit(const tw3dLine<T>& line) override;
    // "Not implemented".
    void Visit(const tw3dPoint<T>& point) override;

private:
    tw3dPolyLine<T>* target_;
    double tolerance_;
};

// Replaces the target's content by the chords of the curve. A tolerance of 0 or below (or one so
// small against an arc's radius that the chord count would not fit in memory) throws
// misc::twException and leaves the target as it was.
void Polygonize(const tw3dGeometry<double>& curve, tw3dPolyLine<double>& target, double tolerance);

extern template class tw3dGeometryPolygonizer<double>;

} // namespace cadcam
