#pragma once

#include "cadcam/twPoint.h"

namespace cadcam {

// What two plane segments have in common. Segments on one common line are reported as such whether
// or not they overlap: the caller treats that case apart and needs no overlap interval.
struct tw2dSegmentIntersection {
    enum Kind { None, Point, Collinear };

    Kind kind = None;
    twTPoint2d<double> point; // the crossing, for Point only
};

// Intersects segment a0-a1 with segment b0-b1. Distances below a tolerance proportional to the
// largest coordinate count as zero, so the outcome does not depend on where the segments lie; a
// degenerate segment is a point that lies on the other's line (Collinear) or not (None).
tw2dSegmentIntersection IntersectSegments(const twTPoint2d<double>& a0, const twTPoint2d<double>& a1,
                                          const twTPoint2d<double>& b0, const twTPoint2d<double>& b1);

} // namespace cadcam
