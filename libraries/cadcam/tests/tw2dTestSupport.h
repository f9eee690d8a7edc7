/*
 * Shared helpers for the 2d geometry tests. They give short names for points and for owned
 * geometry elements, and they build lines and arcs on the heap wrapped in twAutoPointer elements.
 * Other helpers build line contours and polylines from point lists, and two more check thrown
 * messages and approximate points.
 */
#pragma once

#include "cadcam/tw2dContour.h"
#include "cadcam/tw2dGeometryCopy.h"
#include "cadcam/twNumericConstants.h"
#include "misc/twException.h"
#include "twThrownProbe.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tw2dtest {

using P = cadcam::twTPoint2d<double>;
using Element = misc::twAutoPointer<cadcam::tw2dGeometry<double>>;

// The UTF-8 full message of what f throws, or a marker when it throws nothing.
template <class F>
std::string ThrownMessage(F&& f) {
    // Only twException is caught; any other exception propagates out of the helper to the test.
    try {
        f();
    } catch (const misc::twException& e) {
        return misc::DescribeException(e);
    }
    return "<nothing thrown>";
}

// The default tolerance of 1e-12 is applied to each coordinate separately, not to the distance.
inline void ExpectPointNear(const P& actual, const P& expected, double tolerance = 1e-12) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

inline Element Line(P a, P b) {
    return Element(new cadcam::tw2dLine<double>(a, b));
}
inline Element Arc(P center, double radius, double start, double sweep) {
    return Element(new cadcam::tw2dArc<double>(center, radius, start, sweep));
}

// A contour of lines through the given points in order.
inline cadcam::tw2dContour<double> LinesThrough(const std::vector<P>& points) {
    cadcam::tw2dContour<double> contour;
    // Starting at 1 pairs each point with its predecessor: n points give n − 1 lines, and fewer
    // than two points give an empty contour.
    for (std::size_t i = 1; i < points.size(); ++i)
        contour.AddGeometry(Line(points[i - 1], points[i]));
    return contour;
}

inline cadcam::tw2dPolyLine<double> PolyLine(const std::vector<P>& points) {
    cadcam::tw2dPolyLine<double> polyline;
    for (const P& p : points)
        polyline.AddPoint(p);
    return polyline;
}

} // namespace tw2dtest
