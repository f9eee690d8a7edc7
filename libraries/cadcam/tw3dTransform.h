#pragma once

#include "cadcam/tw3dGeometry.h"
#include "cadcam/twMatrix.h"

namespace cadcam {

// Maps single curves by a 4x4 matrix.
class tw3dTransformationFactory {
public:
    // The image of the arc, built in the arc's traversal direction (never reversed). Only affine
    // matrices are accepted, and only those that keep the circle a circle (rotations, translations,
    // uniform scalings and mirrors); anything else throws misc::twException (code 0).
    static tw3dArc<double> Transform(const tw3dArc<double>& arc, const tw3dMatrix<double>& matrix);
    // The image of both end points; no affine check.
    static tw3dLine<double> Transform(const tw3dLine<double>& line, const tw3dMatrix<double>& matrix);
};

// Appends the image of each visited line or arc to a target contour; other curve kinds throw
// "Not implemented".
template <class T>
class tw3dContourTransformationVisitor : public tw3dGeometryConstVisitor<T> {
public:
    tw3dContourTransformationVisitor(tw3dContour<T>& target, const tw3dMatrix<T>& matrix)
        : target_(&target), matrix_(matrix) {}

    void Visit(const tw3dPolyLine<T>& polyline) override;
    void Visit(const tw3dContour<T>& contour) override;
    void Visit(const tw3dArc<T>& arc) override;
    void Visit(const tw3dLine<T>& line) override;
    void Visit(const tw3dPoint<T>& point) override;

private:
    tw3dContour<T>* target_;
    tw3dMatrix<T> matrix_;
};

// A new contour of new elements, the images of the source's lines and arcs; the source is unchanged.
tw3dContour<double> TransformContour(const tw3dContour<double>& source, const tw3dMatrix<double>& matrix);

extern template class tw3dContourTransformationVisitor<double>;

} // namespace cadcam
