/*
 * Cuts lines and arcs by a directed split segment into the pieces that lie on each side of it,
 * along with the angle, quadratic-root and line–arc crossing helpers that the cutting relies on.
 * SplitLineByLine and SplitArcByLine first reject a split line without length. They then find
 * crossings: IntersectLineLine goes through IntersectSegments, and IntersectLineArc goes through
 * SolveQuadratic. Finally they either cut the element at interior crossings (arcs through
 * SplitArcAtPoint) or hand it whole to AssignLineBySide or AssignArcBySide. A line on the split
 * line's carrier goes to neither list. GetSide decides every list, and pieces are appended in
 * order along the element; the helpers work in radians while arc objects store degrees.
 */
#include "cadcam/tw2dIntersection.h"

#include "cadcam/tw2dSegmentIntersector.h"
#include "cadcam/twNumericConstants.h"
#include "misc/twException.h"

#include <algorithm>
#include <cmath>

namespace cadcam {

namespace {

using P = twTPoint2d<double>;
using ArcPointer = misc::twAutoPointer<tw2dArc<double>>;
using Piece = misc::twAutoPointer<tw2dGeometry<double>>;

// One full turn in radians, the unit of every angle helper below, whereas arc objects store their
// angles in degrees.
constexpr double kTwoPi = 2 * kPi;
// A crossing this close to an end of an element does not split it.
constexpr double kNearEnd = 1e-6;
// Slack of the arc's angle window, in degrees, so that a crossing computed exactly at an end of the
// window is not lost to the rounding of atan2.
constexpr double kAngleSlack = 1e-9;

// Zero stays zero, so SplitArcAtPoint gives both pieces of an arc with no sweep a zero sweep.
double Sign(double v) {
    return v > 0 ? 1.0 : (v < 0 ? -1.0 : 0.0);
}

// Angle of the unit circle for a cosine, snapped at both ends of the domain.
double AngleFromCosine(double c) {
    // Values within 1e-12 of +-1 snap first. Values beyond the domain, or within 1e-10 of an end,
    // snap too, so rounding just past +-1 never reaches std::acos. Example: a dot product of
    // 1.0000000001 gives 0.
    if (std::abs(c - 1) <= 1e-12)
        return 0;
    if (std::abs(c + 1) <= 1e-12)
        return kPi;
    if (c > 1 + 1e-12 || std::abs(c - 1) <= 1e-10)
        return 0;
    if (c < -1 - 1e-12 || std::abs(c + 1) <= 1e-10)
        return kPi;
    return std::acos(c);
}

// A sweep in degrees from radians; rounding must not push a full turn past the arc's bounds.
double SweepDegrees(double radians, double sign) {
    // The magnitude is clamped before the sign is applied, so a clockwise arc gets a sweep in
    // [-360, 0].
    return std::clamp(radians * kRadianToDegree, 0.0, 360.0) * sign;
}

P Midpoint(const tw2dLine<double>& line) {
    const P s = line.GetStartPoint();
    const P e = line.GetEndPoint();
    return {(s.x + e.x) * 0.5, (s.y + e.y) * 0.5};
}

// Uses the stored angles, so the point lies halfway along the arc in its own direction of travel,
// whatever the sign of the sweep.
P ArcMidpoint(const tw2dArc<double>& arc) {
    return arc.GetPointAtAngle(arc.GetStoredStartAngle() + arc.GetStoredSweepAngle() / 2);
}

// A tolerance of 1e-6 in distance, far looser than the 1e-12 used for coincidence elsewhere, so a
// crossing computed slightly off an end point still counts as that end.
bool NearEnds(const tw2dGeometry<double>& element, const P& x) {
    return Distance(x, element.GetStartPoint()) <= kNearEnd || Distance(x, element.GetEndPoint()) <= kNearEnd;
}

// A whole turn: start and end coincide although the arc sweeps more than a half circle. Such an arc
// has no "way through its end point", so positions on it are measured from the start directly.
bool IsFullCircle(const tw2dArc<double>& arc) {
    // Both tests are needed, because a short arc whose ends nearly coincide has a sweep near zero
    // and fails the first.
    return std::abs(arc.GetStoredSweepAngle()) > 180 &&
           Distance(arc.GetStartPoint(), arc.GetEndPoint()) <= 1e-12;
}

// Angle travelled along the arc from its start to the direction v (from the center), in radians.
double TraversalAngleTo(const tw2dArc<double>& arc, const P& v) {
    const P& m = arc.GetCenter();
    const P s = arc.GetStartPoint() - m;
    // For a full circle the travel is the counter-clockwise angle from the start for a positive
    // sweep, and the clockwise one for a negative sweep.
    if (IsFullCircle(arc)) {
        // A direction equal to the start of a full circle would be both 0 and a whole turn away,
        // so it is refused.
        if (Distance(s, v) <= 1e-12)
            throw misc::twException(0, L"Inner point is equal with start point or end point.");
        return arc.GetSweepAngle() >= 0 ? GetCounterClockwiseAngle(s, v) : GetCounterClockwiseAngle(v, s);
    }
    // GetArcAngleThrough(s, e, v) is the way from s to v that passes the end point, and its
    // complement is the way along the arc. Example: for an arc from 0 to 90 degrees and v at 30
    // degrees, the way through the end is 330 degrees, so 30 degrees is returned.
    return kTwoPi - GetArcAngleThrough(s, arc.GetEndPoint() - m, v);
}

void Append(tw2dPieceList& list, const ArcPointer& arc) {
    list.push_back(arc.StaticCast<tw2dGeometry<double>>());
}

// The single place where the sign of GetSide becomes a list: strictly positive goes to second,
// while zero (on the carrier) and negative go to first.
tw2dPieceList& ListOfSide(double side, tw2dPieceList& first, tw2dPieceList& second) {
    return side > 0 ? second : first;
}

// Written as a negated comparison, so a NaN length is refused as well.
void CheckSplitLine(const tw2dLine<double>& splitLine) {
    // A split line without length has no direction: every element would lie "on" it.
    if (!(splitLine.GetLength() > 1e-12))
        throw misc::twException(0, L"Split line has zero length");
}

// The line meets the arc once at x, an interior point of the arc.
void SplitArcAtOneCrossing(const tw2dArc<double>& arc, const tw2dLine<double>& splitLine, const P& x,
                           tw2dPieceList& first, tw2dPieceList& second) {
    // A crossing within kNearEnd of an end point leaves nothing worth cutting off, so the whole
    // arc goes by the side of its midpoint.
    if (NearEnds(arc, x)) {
        AssignArcBySide(arc, splitLine, ArcMidpoint(arc), first, second);
        return;
    }
    // The end points decide whether the line really passes through. When they lie on opposite
    // sides, the piece from the start goes to the start's list and the piece to the end goes to
    // the other; an end exactly on the carrier counts with first.
    const double startSide = GetSide(arc.GetStartPoint(), splitLine);
    const double endSide = GetSide(arc.GetEndPoint(), splitLine);
    if ((startSide > 0) != (endSide > 0)) {
        ArcPointer a;
        ArcPointer b;
        SplitArcAtPoint(arc, x, a, b);
        if (startSide > 0) {
            Append(second, a);
            Append(first, b);
        } else {
            Append(first, a);
            Append(second, b);
        }
        return;
    }
    // The line only touches the arc.
    AssignArcBySide(arc, splitLine, arc.GetCenter(), first, second);
}

// A full circle whose start lies on the split line and which the line crosses again at x: each half
// goes by its own side.
void SplitFullCircleAtOneCrossing(const tw2dArc<double>& arc, const tw2dLine<double>& splitLine, const P& x,
                                  tw2dPieceList& first, tw2dPieceList& second) {
    // The first half starts at the circle's start, which lies on the split line, so only each
    // half's midpoint can show which side it lies on.
    ArcPointer a;
    ArcPointer b;
    SplitArcAtPoint(arc, x, a, b);
    Append(ListOfSide(GetSide(ArcMidpoint(*a), splitLine), first, second), a);
    Append(ListOfSide(GetSide(ArcMidpoint(*b), splitLine), first, second), b);
}

void SplitArcAtTwoCrossings(const tw2dArc<double>& arc, const tw2dLine<double>& splitLine, const P& x1,
                            const P& x2, tw2dPieceList& first, tw2dPieceList& second) {
    const P& m = arc.GetCenter();
    // Crossings come from IntersectLineArc in root order, not along the arc, so they are ranked by
    // how far the arc travels to reach each. The arc is cut at the nearer one f and its remainder
    // at the farther one g, which gives the start piece a, the middle piece b and the end piece z.
    const bool firstIsNearer = TraversalAngleTo(arc, x1 - m) <= TraversalAngleTo(arc, x2 - m);
    const P& f = firstIsNearer ? x1 : x2;
    const P& g = firstIsNearer ? x2 : x1;
    ArcPointer a;
    ArcPointer rest;
    SplitArcAtPoint(arc, f, a, rest);
    const tw2dArc<double> restCopy(*rest);
    ArcPointer b;
    ArcPointer z;
    SplitArcAtPoint(restCopy, g, b, z);
    // Crossing the line twice brings the arc back to its start side, so the start and end pieces
    // share a list and the middle piece takes the other.
    if (GetSide(arc.GetStartPoint(), splitLine) > 0) {
        Append(second, a);
        Append(second, z);
        Append(first, b);
    } else {
        Append(first, a);
        Append(first, z);
        Append(second, b);
    }
}

} // namespace

P Normalize(const P& v) {
    const double length = Length(v);
    if (length <= 1e-12)
        return {0, 0};
    return {v.x / length, v.y / length};
}

// A zero vector normalizes to (0, 0), which gives a cosine of 0 and so an angle of pi/2.
double GetAngleBetween(const P& u, const P& v) {
    return AngleFromCosine(Dot(Normalize(u), Normalize(v)));
}

double GetCounterClockwiseAngle(const P& from, const P& to) {
    const P f = Normalize(from);
    const P t = Normalize(to);
    // Near-parallel directions give exactly 0, never a value a hair below 2 pi.
    if (std::abs(Dot(f, t) - 1) <= 1e-12)
        return 0;
    const double b = AngleFromCosine(Dot(f, t));
    // When Cross(t, f) is positive the turn from `from` to `to` goes the other way, so the
    // counter-clockwise angle is the complement of the unsigned angle to 2 pi.
    return Cross(t, f) > 0 ? kTwoPi - b : b;
}

double GetArcAngleThrough(const P& p, const P& q, const P& r) {
    // Opposite directions give pi whichever way is taken. Otherwise q must differ from both p and
    // r, and p equal to r means a whole turn. q lies inside the smaller angle exactly when the
    // angles p-q and q-r add up to the angle p-r. Example: p at 0, r at 90 and q at 180 degrees
    // give 90 < 180 + 90, so the result is 270 degrees; with q at 45 degrees the result is 90.
    const double a = GetAngleBetween(p, r);
    if (std::abs(a - kPi) <= 1e-12)
        return kPi;
    if (Length(p - q) <= 1e-12 || Length(r - q) <= 1e-12)
        throw misc::twException(0, L"Inner point is equal with start point or end point.");
    if (Length(p - r) <= 1e-12)
        return kTwoPi;
    const double b = GetAngleBetween(p, q);
    const double c = GetAngleBetween(r, q);
    // The tolerance grows with the largest vector length and is never below 1e-12.
    const double t = (std::max({Length(p), Length(q), Length(r)}) + 1) * 1e-12;
    // q outside the smaller angle between p and r: the way through q is the larger one.
    if (a - (b + c) < -t)
        return kTwoPi - a;
    return a;
}

twQuadraticStatus SolveQuadratic(double a, double b, double c, double e, double& t1, double& t2) {
    // The special cases come first, so no division by a zero a or b occurs and exact roots stay
    // exact. a = 0 is linear (AnyValue when all three coefficients are zero, NoValue when only c
    // is nonzero). b = 0 gives +-sqrt(-c/a), and c = 0 gives -b/a and 0.
    if (a == 0) {
        if (b != 0) {
            t1 = t2 = -c / b;
            return twQuadraticStatus::OneRoot;
        }
        return c == 0 ? twQuadraticStatus::AnyValue : twQuadraticStatus::NoValue;
    }
    if (b == 0) {
        if (c == 0) {
            t1 = t2 = 0;
            return twQuadraticStatus::OneRoot;
        }
        const double q = -c / a;
        if (q < 0)
            return twQuadraticStatus::NoRealRoot;
        t1 = std::sqrt(q);
        t2 = -t1;
        return twQuadraticStatus::TwoRoots;
    }
    if (c == 0) {
        t1 = -b / a;
        t2 = 0;
        return twQuadraticStatus::TwoRoots;
    }
    const double d = b * b - 4 * a * c;
    // The discriminant counts as zero when it is within its own terms times e*e + 2e; with e =
    // 1e-12 that is about 2e-12 times b*b + |4ac|, and the double root -b/2a is returned.
    if (std::abs(d) <= (b * b + std::abs(4 * a * c)) * (e * e + 2 * e)) {
        t1 = t2 = -b / (2 * a);
        return twQuadraticStatus::OneRoot;
    }
    if (d < 0)
        return twQuadraticStatus::NoRealRoot;
    // The root of larger magnitude from the formula, the other from the product of the roots, so
    // that neither suffers cancellation.
    const double q = b >= 0 ? -(b + std::sqrt(d)) / 2 : -(b - std::sqrt(d)) / 2;
    // Example: a = 1, b = -3, c = 2 give d = 1 and q = (3 + 1) / 2 = 2, so t1 = 2 and t2 = 2 / 2 =
    // 1.
    t1 = q / a;
    t2 = c / q;
    // Both roots can still round to the same value, which is then reported as one root.
    return t1 == t2 ? twQuadraticStatus::OneRoot : twQuadraticStatus::TwoRoots;
}

bool IntersectLineLine(const tw2dLine<double>& a, const tw2dLine<double>& b, std::vector<P>& points) {
    const tw2dSegmentIntersection found =
        IntersectSegments(a.GetStartPoint(), a.GetEndPoint(), b.GetStartPoint(), b.GetEndPoint());
    switch (found.kind) {
    case tw2dSegmentIntersection::Point:
        // A crossing within IntersectSegments' tolerance of an end is reported as that end point
        // itself.
        points.push_back(found.point);
        return true;
    case tw2dSegmentIntersection::Collinear:
        points.push_back(a.GetStartPoint());
        points.push_back(a.GetEndPoint());
        // SplitLineByLine recognises this case by the false result together with two points.
        return false;
    case tw2dSegmentIntersection::None:
        break;
    }
    return false;
}

tw2dIntersectionResult IntersectLineArc(const tw2dArc<double>& arc, const tw2dLine<double>& line) {
    tw2dIntersectionResult result;
    const P p0 = line.GetStartPoint();
    const P d = line.GetEndPoint() - p0;
    const P& m = arc.GetCenter();
    const double r = arc.GetRadius();
    const double a0 = arc.GetStartAngle();
    const double w = arc.GetSweepAngle();

    // The angle window in degrees, with lo <= hi, covers the arc whatever its direction, so a
    // clockwise arc's window starts at its end angle. Example: start 30 and sweep -60 give lo =
    // fmod(330, 360) = 330 and hi = 390.
    double lo;
    double hi;
    if (w > 0) {
        lo = a0;
        hi = a0 + w;
    } else {
        lo = std::fmod(a0 + 360 + w, 360.0);
        hi = lo - w;
    }
    auto onArc = [&](const P& x) {
        // atan2 is shifted into [0, 360) degrees. Example: with the window 330..390, a point at 10
        // degrees is lifted to 370 and accepted.
        double theta = std::fmod(std::atan2(x.y - m.y, x.x - m.x) * kRadianToDegree + 360, 360.0);
        // A window that reaches 360 continues past it: angle 0 is also angle 360.
        if (hi + kAngleSlack >= 360 && theta < lo - kAngleSlack)
            theta += 360;
        return lo - kAngleSlack <= theta && theta <= hi + kAngleSlack;
    };

    const double dd = Dot(d, d);
    // dd is the squared length, so a line up to 1e-6 long is treated as its start point. That
    // point counts only when it lies on the circle and inside the window.
    if (dd <= 1e-12) {
        if (std::abs(Distance(p0, m) - r) <= 1e-12 && onArc(p0)) {
            result.kind = 1;
            result.points.push_back(p0);
        }
        return result;
    }
    const P v = p0 - m;
    // tNearest is the foot of the perpendicular from the center on the line's carrier. If that
    // foot is farther than the radius, the carrier misses the circle and no quadratic is solved;
    // the slack applies to the squared distance.
    const double tNearest = -Dot(v, d) / dd;
    if (SquaredLength(v + d * tNearest) > r * r + 1e-12)
        return result;

    // Points p0 + t d on the circle satisfy dd t^2 + 2 (v.d) t + (v.v - r^2) = 0, and a root t in
    // [0, 1] lies on the segment.
    const double qa = dd;
    const double qb = 2 * Dot(v, d);
    const double qc = Dot(v, v) - r * r;
    double t1 = 0;
    double t2 = 0;
    const twQuadraticStatus status = SolveQuadratic(qa, qb, qc, 1e-12, t1, t2);
    if (status != twQuadraticStatus::OneRoot && status != twQuadraticStatus::TwoRoots)
        return result;
    if (status == twQuadraticStatus::TwoRoots) {
        auto f = [&](double t) { return (qa * t + qb) * t + qc; };
        // Up to ten Newton steps are taken per root. A step is kept only when it lowers the
        // residual, and the loop stops at a residual below 1e-24 or at a flat slope.
        auto refine = [&](double t) {
            for (int step = 0; step < 10; ++step) {
                const double ft = f(t);
                if (std::abs(ft) < 1e-24)
                    break;
                const double slope = 2 * qa * t + qb;
                if (slope == 0)
                    break;
                const double next = t - ft / slope;
                if (!(std::abs(f(next)) < std::abs(ft)))
                    break;
                t = next;
            }
            return t;
        };
        t1 = refine(t1);
        t2 = refine(t2);
    } else {
        // A double root is a single tangent point.
        t2 = t1;
    }
    auto consider = [&](double t) {
        // Parameters slightly outside [0, 1] still count, so crossings exactly at the segment's
        // ends survive rounding.
        if (t < -1e-12 || t > 1 + 1e-12)
            return;
        const P x = p0 + d * t;
        if (onArc(x)) {
            result.points.push_back(x);
            result.kind = 1;
        }
    };
    consider(t1);
    // Roots closer than 1e-12 are reported once. The points follow t1 then t2, which need not be
    // ascending in t.
    if (std::abs(t1 - t2) > 1e-12)
        consider(t2);
    return result;
}

// The size is the distance from the carrier times the split line's length. Example: s = (0, 0), e
// = (4, 0) and p = (1, -1) give 1*0 - (-1)*4 = 4 > 0, so p goes to second.
double GetSide(const P& p, const tw2dLine<double>& splitLine) {
    const P s = splitLine.GetStartPoint();
    const P e = splitLine.GetEndPoint();
    return (p.x - s.x) * (e.y - s.y) - (p.y - s.y) * (e.x - s.x);
}

void AssignLineBySide(const tw2dLine<double>& line, const tw2dLine<double>& splitLine, const P& p,
                      tw2dPieceList& first, tw2dPieceList& second) {
    // The whole element is copied into the list of p's side; p stands for the element, and
    // SplitLineByLine and SplitArcByLine pass its midpoint or center.
    ListOfSide(GetSide(p, splitLine), first, second).emplace_back(new tw2dLine<double>(line));
}

void AssignArcBySide(const tw2dArc<double>& arc, const tw2dLine<double>& splitLine, const P& p,
                     tw2dPieceList& first, tw2dPieceList& second) {
    ListOfSide(GetSide(p, splitLine), first, second).emplace_back(new tw2dArc<double>(arc));
}

bool SplitLineByLine(const tw2dLine<double>& line, const tw2dLine<double>& splitLine, tw2dPieceList& first,
                     tw2dPieceList& second) {
    CheckSplitLine(splitLine);
    std::vector<P> points;
    const bool crosses = IntersectLineLine(line, splitLine, points);
    // On a common line nothing is appended to either list.
    if (!crosses && points.size() == 2)
        return false;
    // The split line acts as a segment, so a line crossing only its carrier beyond its ends is not
    // cut. Example: split line (0, 0)-(4, 0) and line (1, 1)-(1, -1) cross at (1, 0). The start
    // has side -4, so (1, 1)-(1, 0) goes to first and (1, 0)-(1, -1) to second.
    if (crosses && !NearEnds(line, points.front())) {
        const P x = points.front();
        Piece before(new tw2dLine<double>(line.GetStartPoint(), x));
        Piece after(new tw2dLine<double>(x, line.GetEndPoint()));
        if (GetSide(line.GetStartPoint(), splitLine) > 0) {
            second.push_back(before);
            first.push_back(after);
        } else {
            first.push_back(before);
            second.push_back(after);
        }
        return true;
    }
    // With no crossing, or one at an end, the line lies on one side, judged by its midpoint.
    AssignLineBySide(line, splitLine, Midpoint(line), first, second);
    return true;
}

bool SplitArcByLine(const tw2dArc<double>& arc, const tw2dLine<double>& splitLine, tw2dPieceList& first,
                    tw2dPieceList& second) {
    CheckSplitLine(splitLine);
    // The split line acts as a segment here too, since IntersectLineArc limits crossings to
    // parameters in [0, 1].
    const tw2dIntersectionResult crossings = IntersectLineArc(arc, splitLine);
    if (crossings.kind == 0) {
        AssignArcBySide(arc, splitLine, ArcMidpoint(arc), first, second);
        return true;
    }
    switch (crossings.points.size()) {
    case 1:
        SplitArcAtOneCrossing(arc, splitLine, crossings.points[0], first, second);
        return true;
    case 2: {
        const P& x1 = crossings.points[0];
        const P& x2 = crossings.points[1];
        const bool near1 = NearEnds(arc, x1);
        const bool near2 = NearEnds(arc, x2);
        // The line passes through both end points, so the arc is not cut.
        if (near1 && near2) {
            AssignArcBySide(arc, splitLine, ArcMidpoint(arc), first, second);
        } else if (near1 || near2) {
            const P& other = near1 ? x2 : x1;
            // With one crossing at an end, only the other one cuts. A full circle's start and end
            // are one point on the split line, so its end points cannot tell the halves apart.
            if (IsFullCircle(arc))
                SplitFullCircleAtOneCrossing(arc, splitLine, other, first, second);
            else
                SplitArcAtOneCrossing(arc, splitLine, other, first, second);
        } else {
            SplitArcAtTwoCrossings(arc, splitLine, x1, x2, first, second);
        }
        return true;
    }
    default:
        throw misc::twException(0, L"Invalid Intersection results size");
    }
}

void SplitArcAtPoint(const tw2dArc<double>& arc, const P& p, ArcPointer& first, ArcPointer& second) {
    const P& m = arc.GetCenter();
    const double r = arc.GetRadius();
    const double sigma = Sign(arc.GetSweepAngle());
    const P s = arc.GetStartPoint() - m;
    const P e = arc.GetEndPoint() - m;
    const P v = p - m;
    // The second piece starts at p's own angle, measured counter-clockwise from the x axis in
    // degrees and kept within [0, 360].
    const double secondStart = std::clamp(GetCounterClockwiseAngle(P{1, 0}, v) * kRadianToDegree, 0.0, 360.0);
    if (IsFullCircle(arc)) {
        // For a full circle the two sweeps add up to a whole turn.
        const double travelled = TraversalAngleTo(arc, v);
        first = ArcPointer(new tw2dArc<double>(m, r, arc.GetStartAngle(), SweepDegrees(travelled, sigma)));
        second = ArcPointer(new tw2dArc<double>(m, r, secondStart, SweepDegrees(kTwoPi - travelled, sigma)));
        return;
    }
    // The first sweep is the travel from the start to p and the second the travel from p to the
    // end, each the complement of the way round through the remaining point. Example: start 0,
    // sweep 90 and p at 30 degrees give a first piece from 0 with sweep 30; the way from 30 to 90
    // through 0 is 300, so the second sweep is 60. A negative sweep gives both pieces negative
    // sweeps.
    first = ArcPointer(new tw2dArc<double>(m, r, arc.GetStartAngle(),
                                           SweepDegrees(kTwoPi - GetArcAngleThrough(s, e, v), sigma)));
    second = ArcPointer(
        new tw2dArc<double>(m, r, secondStart, SweepDegrees(kTwoPi - GetArcAngleThrough(v, s, e), sigma)));
}

} // namespace cadcam
