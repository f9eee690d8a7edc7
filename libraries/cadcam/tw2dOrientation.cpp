/*
 * Orients a closed contour by the sign of the area of its polygonized outline, reversing the
 * contour in place when that sign disagrees with the requested direction.
 */
#include "cadcam/tw2dOrientation.h"

#include "cadcam/tw2dPolygonizer.h"
#include "misc/twException.h"

namespace cadcam {

bool IsCounterClockwise(const tw2dContour<double>& contour) {
    tw2dPolyLine<double> polyline;
    Polygonize(contour, polyline, static_cast<double>(0.01f));
    return polyline.GetSignedArea() >= 0;
}

void OrientContour(tw2dContour<double>& contour, bool clockwise) {
    if (!contour.IsClosed())
        throw misc::twException(0, L"Can't orient open contour.");
    if (clockwise == IsCounterClockwise(contour))
        contour.Reverse();
}

} // namespace cadcam
