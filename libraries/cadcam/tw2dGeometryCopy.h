#pragma once

#include "cadcam/tw2dContour.h"
#include "misc/twAutoPointer.h"

namespace cadcam {

namespace twGeometryCopy {

template <class T, template <class> class Pointer>
class tw2dGeometryCopyVisitor;

// Makes a new heap copy of whatever it visits; contours are copied deeply.
template <>
class tw2dGeometryCopyVisitor<double, misc::twAutoPointer> : public tw2dGeometryConstVisitor<double> {
public:
    void Visit(const tw2dPolyLine<double>& polyline) override;
    void Visit(const tw2dClosedContour<double>& contour) override;
    void Visit(const tw2dContour<double>& contour) override;
    void Visit(const tw2dArc<double>& arc) override;
    void Visit(const tw2dLine<double>& line) override;
    void Visit(const tw2dPoint<double>& point) override;

    misc::twAutoPointer<tw2dGeometry<double>> GetResult() const { return result_; }

private:
    misc::twAutoPointer<tw2dGeometry<double>> result_;
};

} // namespace twGeometryCopy

// A new contour holding fresh copies of every element, nested contours included.
tw2dContour<double> DeepCopyContour(const tw2dContour<double>& source);

} // namespace cadcam
