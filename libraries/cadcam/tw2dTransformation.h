#pragma once

#include "cadcam/tw2dContour.h"
#include "cadcam/twMatrix.h"

namespace cadcam {

template <class T>
class tw2dContourTransformationVisitor;

// Appends to the target the image of every element it visits under a 3x3 homogeneous matrix. Arcs
// stay arcs only under mappings that keep circles circles; any other mapping of an arc throws.
template <>
class tw2dContourTransformationVisitor<double> : public tw2dGeometryConstVisitor<double> {
public:
    tw2dContourTransformationVisitor(tw2dContour<double>& target, const tw2dMatrix<double>& matrix)
        : target_(&target), matrix_(matrix) {}

    void Visit(const tw2dPolyLine<double>& polyline) override;
    void Visit(const tw2dClosedContour<double>& contour) override;
    void Visit(const tw2dContour<double>& contour) override;
    void Visit(const tw2dArc<double>& arc) override;
    void Visit(const tw2dLine<double>& line) override;
    void Visit(const tw2dPoint<double>& point) override;

private:
    twTPoint2d<double> Map(const twTPoint2d<double>& p) const;
    bool ReversesOrientation() const;

    tw2dContour<double>* target_;
    tw2dMatrix<double> matrix_;
};

// A new contour of new elements: the images of the contour's elements, in order.
tw2dContour<double> TransformContour(const tw2dContour<double>& contour, const tw2dMatrix<double>& matrix);

} // namespace cadcam
