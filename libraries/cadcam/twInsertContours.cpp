/*
 * Builds closed 2d insert outlines from lines and arcs, refusing each bad dimension with its own
 * twcadcamException code under a 1e-12 tolerance. The diamond is built with its nose at the
 * origin, then turned and moved by TransformClosedContour, which rebuilds the contour through a
 * rotation followed by a translation.
 */
#include "cadcam/twInsertContours.h"

#include "cadcam/tw2dTransformation.h"
#include "cadcam/twMatrix.h"
#include "cadcam/twcadcamException.h"

#include <cmath>

namespace cadcam {

namespace {

using Point = twTPoint2d<double>;
using Element = misc::twAutoPointer<tw2dGeometry<double>>;

Element Line(const Point& start, const Point& end) {
    return Element(new tw2dLine<double>(start, end));
}

Element Arc(const Point& center, double radius, double start, double sweep) {
    return Element(new tw2dArc<double>(center, radius, start, sweep));
}

} // namespace

tw2dClosedContour<double> MakeCircularToolContour(const double& diameter) {
    if (diameter <= 1e-12)
        throw twcadcamException(2217, nullptr);
    tw2dClosedContour<double> contour;
    // Centered at (d/2, d/2) with radius d/2, so it touches both axes; e.g. diameter 10 gives
    // center (5, 5) and radius 5.
    contour.AddGeometry(Arc(Point{diameter / 2, diameter / 2}, diameter / 2, 0, 360));
    contour.Close();
    return contour;
}

tw2dClosedContour<double> MakeDiamondToolContour(const double& noseRadius, const double& diameter,
                                                 const measures::twAngleDegree<double>& noseAngle,
                                                 const measures::twAngleDegree<double>& mountAngle, double x,
                                                 double y) {
    const double r = noseRadius;
    const double a = noseAngle.GetValue();
    if (r < -1e-12)
        throw twcadcamException(2219, nullptr);
    if (diameter <= 1e-12)
        throw twcadcamException(2220, nullptr);
    if (a <= 1e-12 || a >= 179.999999999999)
        throw twcadcamException(2221, nullptr);

    const double half = a / 2 * measures::kDegreeToRadian;
    // Half-diagonals chosen so the angle at the origin is the nose angle and the circle about (0,
    // h) touching all four sides has the given diameter; e.g. diameter 10 at 90 degrees gives w =
    // h ≈ 7.071.
    const double w = (diameter / 2) / std::cos(half);
    const double h = (diameter / 2) / std::sin(half);
    const Point corners[4] = {Point{0, 0}, Point{w, h}, Point{0, 2 * h}, Point{-w, h}};

    tw2dClosedContour<double> contour;
    if (r > 1e-12) {
        // The rhombus grown outward by the nose radius: an arc around each corner, joined by lines.
        const double side = 180 - a;
        // Each arc spans the outward normals of the two sides meeting at its corner; at 90 degrees
        // the start and sweep give 225 to 315, 315 to 405, 45 to 135 and 135 to 225.
        const Element arcs[4] = {Arc(corners[0], r, 270 - side / 2, side), Arc(corners[1], r, 360 - a / 2, a),
                                 Arc(corners[2], r, 90 - side / 2, side), Arc(corners[3], r, 180 - a / 2, a)};
        for (int i = 0; i < 4; ++i) {
            contour.AddGeometry(arcs[i]);
            contour.AddGeometry(Line(arcs[i]->GetEndPoint(), arcs[(i + 1) % 4]->GetStartPoint()));
        }
    } else {
        for (int i = 0; i < 4; ++i)
            contour.AddGeometry(Line(corners[i], corners[(i + 1) % 4]));
    }
    contour.Close();
    // Turns by mount - (90 - a/2): the first side leaves the origin at 90 - a/2 degrees, so it
    // ends at the mount angle; e.g. a = 80 and mount 0 rotate by -50, laying that side on +X.
    TransformClosedContour(contour, -(90 - a / 2 - mountAngle.GetValue()), x, y);
    return contour;
}

tw2dClosedContour<double> MakeDrillToolContour(const double& radius, const double& length,
                                               const measures::twAngleDegree<double>& angle) {
    const double r = radius;
    const double t = angle.GetValue();
    if (r <= 1e-12)
        throw twcadcamException(2222, nullptr);
    if (length <= 1e-12)
        throw twcadcamException(2223, nullptr);
    if (t <= 1e-12 || t >= 179.999999999999)
        throw twcadcamException(2224, nullptr);
    const measures::twAngleRadian<double> halfAngle =
        measures::DegreeToRadian(measures::twAngleDegree<double>(t / 2));
    // Height where the flanks reach the body width; e.g. radius 5 at 90 degrees gives e = 5, so
    // the length must exceed 5.
    const double e = r / std::tan(halfAngle.GetValue());
    if (length <= e + 1e-12)
        throw twcadcamException(2225, nullptr);

    tw2dClosedContour<double> contour;
    contour.AddGeometry(Line(Point{r, 0}, Point{2 * r, e}));
    contour.AddGeometry(Line(Point{2 * r, e}, Point{2 * r, length}));
    contour.AddGeometry(Line(Point{2 * r, length}, Point{0, length}));
    contour.AddGeometry(Line(Point{0, length}, Point{0, e}));
    contour.Close();
    return contour;
}

void TransformClosedContour(tw2dClosedContour<double>& contour, double angle, double x, double y) {
    const tw2dMatrix<double> matrix = TranslationMatrix2d(Point{x, y}) * RotationMatrix2d(angle);
    // Assigned only after TransformContour returns, so a throw leaves the contour as it was.
    contour = tw2dClosedContour<double>(TransformContour(contour, matrix));
}

} // namespace cadcam
