/*
 * Builds test fixtures for tool parts and checks their results. Cylinder gives a point list, and
 * PolyLine turns points into a polyline. Revolved revolves that polyline with a units value, and
 * Holder, Arbor, CuttingPart and NonCuttingPart wrap the revolved solid. LineContour builds a
 * contour of lines through the points. Catch records the codes and message of whatever a callable
 * throws, and ExpectPointsNear compares point lists one coordinate at a time.
 */
#pragma once

#include "cadcam/twToolPartDefinition.h"
#include "misc/twException.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tooltest {

using P = cadcam::twTPoint2d<double>;
using Points = std::vector<P>;

// The codes of a thrown exception: its own, then those of its causes, innermost last; {-1} when
// nothing was thrown, {-2} for anything that is not a misc::twException.
struct Thrown {
    std::vector<int> codes;
    std::string message;
};

template <class F>
Thrown Catch(F&& f) {
    try {
        f();
    } catch (const misc::twException& e) {
        // The thrown exception's own code comes first, followed by each previous error's code in
        // the order GetPreviousErrors returns them.
        Thrown thrown{{e.GetErrorCode()}, misc::DescribeException(e)};
        for (const auto& previous : e.GetPreviousErrors())
            thrown.codes.push_back(previous.first);
        return thrown;
    } catch (...) {
        return {{-2}, "<foreign exception>"};
    }
    // Reached only when f returns normally, so the codes read {-1}.
    return {{-1}, "<nothing thrown>"};
}

inline cadcam::tw2dPolyLine<double> PolyLine(const Points& points) {
    cadcam::tw2dPolyLine<double> polyline;
    for (const P& p : points)
        polyline.AddPoint(p);
    return polyline;
}

// A contour of lines through the points.
inline cadcam::tw2dContour<double> LineContour(const Points& points) {
    cadcam::tw2dContour<double> contour;
    // Starting at 1 joins each point to the one before it, so three points give two lines and
    // fewer than two give an empty contour. The contour is not closed unless the last point
    // repeats the first.
    for (std::size_t i = 1; i < points.size(); ++i)
        contour.AddGeometry(misc::twAutoPointer<cadcam::tw2dGeometry<double>>(
            new cadcam::tw2dLine<double>(points[i - 1], points[i])));
    return contour;
}

inline cadcam::twRevolvedSolidDefinition<double> Revolved(const Points& points, int units = 1) {
    return cadcam::twRevolvedSolidDefinition<double>(PolyLine(points), units);
}

inline cadcam::twHolderDefinition<double> Holder(const Points& points, int units = 1) {
    return cadcam::twHolderDefinition<double>(Revolved(points, units));
}

inline cadcam::twArborDefinition<double> Arbor(const Points& points, int units = 1) {
    return cadcam::twArborDefinition<double>(Revolved(points, units));
}

using PartPointer = misc::twAutoPointer<cadcam::twToolPartDefinition<double>>;

inline PartPointer CuttingPart(const Points& points, int units = 1) {
    return PartPointer(new cadcam::twCuttingPartDefinition<double>(Revolved(points, units)));
}

inline PartPointer NonCuttingPart(const Points& points, int units = 1) {
    return PartPointer(new cadcam::twNonCuttingPartDefinition<double>(Revolved(points, units)));
}

// A straight cylinder side of the given radius from y0 to y1, closed along the axis.
inline Points Cylinder(double radius, double y0, double y1) {
    // Example: Cylinder(4, 0, 10) gives (0,0), (4,0), (4,10), (0,10), a rectangle whose edge on x
    // = 0 lies on the axis.
    return {{0, y0}, {radius, y0}, {radius, y1}, {0, y1}};
}

inline Points PolygonizedProfile(const cadcam::twRevolvedSolidDefinition<double>& solid) {
    return solid.GetPolygonizedProfile().GetPoints();
}

inline void ExpectPointsNear(const Points& actual, const Points& expected, double tolerance = 1e-9) {
    // ASSERT_EQ returns from this helper on a size mismatch, so the loop never reads past the
    // shorter vector, while the calling test keeps running.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        // Each failing coordinate reports its point index.
        EXPECT_NEAR(actual[i].x, expected[i].x, tolerance) << "point " << i;
        EXPECT_NEAR(actual[i].y, expected[i].y, tolerance) << "point " << i;
    }
}

} // namespace tooltest
