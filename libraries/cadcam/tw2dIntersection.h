#pragma once

#include "cadcam/tw2dGeometry.h"
#include "misc/twAutoPointer.h"

#include <cstdint>
#include <vector>

namespace cadcam {

struct tw2dIntersectionResult {
    std::int32_t kind = 0; // 0 no intersection, 1 intersection found
    std::vector<twTPoint2d<double>> points;
};

// The pieces a split produces, in order; the caller owns the lists.
using tw2dPieceList = std::vector<misc::twAutoPointer<tw2dGeometry<double>>>;

// The vector divided by its length, or the zero vector when its length is at most 1e-12.
twTPoint2d<double> Normalize(const twTPoint2d<double>& v);

// Angles in radians. Unsigned angle between two vectors, in [0, pi].
double GetAngleBetween(const twTPoint2d<double>& u, const twTPoint2d<double>& v);
// The angle in [0, 2 pi) through which `from` turns counter-clockwise to reach `to`.
double GetCounterClockwiseAngle(const twTPoint2d<double>& from, const twTPoint2d<double>& to);
// The angle swept from direction p to direction r on the way that passes direction q, in (0, 2 pi].
double GetArcAngleThrough(const twTPoint2d<double>& p, const twTPoint2d<double>& q,
                          const twTPoint2d<double>& r);

enum class twQuadraticStatus : std::int32_t { NoRealRoot, OneRoot, TwoRoots, AnyValue, NoValue };

// Roots of a t^2 + b t + c = 0; e is the relative tolerance under which the discriminant counts as 0.
twQuadraticStatus SolveQuadratic(double a, double b, double c, double e, double& t1, double& t2);

// Intersection of two segments. One crossing: the point is appended, true. Segments on one common line
// (overlapping or not): a's start and end points are appended, false. Otherwise false.
bool IntersectLineLine(const tw2dLine<double>& a, const tw2dLine<double>& b,
                       std::vector<twTPoint2d<double>>& points);
// Crossings of a segment with an arc, in the order of the segment parameter roots.
tw2dIntersectionResult IntersectLineArc(const tw2dArc<double>& arc, const tw2dLine<double>& line);

// Side of p with respect to the directed split line: > 0 right (second list), <= 0 left or on it.
double GetSide(const twTPoint2d<double>& p, const tw2dLine<double>& splitLine);

void AssignLineBySide(const tw2dLine<double>& line, const tw2dLine<double>& splitLine,
                      const twTPoint2d<double>& p, tw2dPieceList& first, tw2dPieceList& second);
void AssignArcBySide(const tw2dArc<double>& arc, const tw2dLine<double>& splitLine,
                     const twTPoint2d<double>& p, tw2dPieceList& first, tw2dPieceList& second);

// Splits by the split line and sorts the pieces; false when the line lies on the split line's carrier.
bool SplitLineByLine(const tw2dLine<double>& line, const tw2dLine<double>& splitLine, tw2dPieceList& first,
                     tw2dPieceList& second);
bool SplitArcByLine(const tw2dArc<double>& arc, const tw2dLine<double>& splitLine, tw2dPieceList& first,
                    tw2dPieceList& second);
// Two new unreversed arcs that retrace the arc from its start through p (a point of the arc) to its end.
void SplitArcAtPoint(const tw2dArc<double>& arc, const twTPoint2d<double>& p,
                     misc::twAutoPointer<tw2dArc<double>>& first,
                     misc::twAutoPointer<tw2dArc<double>>& second);

} // namespace cadcam
