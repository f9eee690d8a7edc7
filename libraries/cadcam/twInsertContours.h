#pragma once

#include "cadcam/tw2dContour.h"
#include "measures/twMeasurable.h"

namespace cadcam {

// Closed outlines of turning inserts in their plane (X, Y), made of shared 2d lines and arcs.

// A circle of the given diameter touching both axes.
tw2dClosedContour<double> MakeCircularToolContour(const double& diameter);

// A rhombus with the inscribed circle diameter, its nose corners rounded by the nose radius (sharp when
// the radius is not above 1e-12), the nose at the origin, the first nose edge turned by the mount angle
// from the +X axis, and then moved by (x, y).
tw2dClosedContour<double> MakeDiamondToolContour(const double& noseRadius, const double& diameter,
                                                 const measures::twAngleDegree<double>& noseAngle,
                                                 const measures::twAngleDegree<double>& mountAngle, double x,
                                                 double y);

// A drill point at (radius, 0) with the point angle, the body 2 radius wide and reaching the length.
tw2dClosedContour<double> MakeDrillToolContour(const double& radius, const double& length,
                                               const measures::twAngleDegree<double>& angle);

// Rotates the contour counter-clockwise about the origin by the angle in degrees, then moves it by (x, y).
void TransformClosedContour(tw2dClosedContour<double>& contour, double angle, double x, double y);

} // namespace cadcam
