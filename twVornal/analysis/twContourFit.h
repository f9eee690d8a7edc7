#pragma once

#include <vector>

namespace Vornal {

struct twPoint2 {
    double u = 0;
    double v = 0;

    friend bool operator==(const twPoint2&, const twPoint2&) = default;
};

// One piece of a fitted contour: a straight line, or an arc about a centre turning
// counter-clockwise (or clockwise) from start to end.
struct twFitElement {
    bool arc = false;
    twPoint2 start;
    twPoint2 end;
    twPoint2 centre;
    bool counterClockwise = true;
    double radius = 0;
};

// Replaces a closed polyline (its last point not repeating the first) by lines and arcs that stay
// within the tolerance of every point, arcs only up to the largest radius. The pieces follow the
// polyline's order and end where the next begins; the last ends at the first's start. A tolerance
// of 0 or below gives one line per segment.
std::vector<twFitElement> FitLinesAndArcs(const std::vector<twPoint2>& loop, double tolerance,
                                          double maxRadius);

} // namespace Vornal
