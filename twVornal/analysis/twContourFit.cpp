#include "analysis/twContourFit.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

namespace Vornal {
namespace {

// Long pieces cost the square of their length to test; this bounds the work per piece.
constexpr std::size_t kLongestPiece = 400;

double Cross(const twPoint2& o, const twPoint2& a, const twPoint2& b) {
    return (a.u - o.u) * (b.v - o.v) - (a.v - o.v) * (b.u - o.u);
}

double Distance(const twPoint2& a, const twPoint2& b) {
    return std::hypot(a.u - b.u, a.v - b.v);
}

double DistanceToSegment(const twPoint2& p, const twPoint2& a, const twPoint2& b) {
    const double du = b.u - a.u;
    const double dv = b.v - a.v;
    const double l2 = du * du + dv * dv;
    const double t = l2 > 0 ? std::clamp(((p.u - a.u) * du + (p.v - a.v) * dv) / l2, 0.0, 1.0) : 0.0;
    return std::hypot(p.u - (a.u + t * du), p.v - (a.v + t * dv));
}

bool LineFits(const std::vector<twPoint2>& p, std::size_t i, std::size_t j, double tolerance) {
    for (std::size_t k = i + 1; k < j; ++k)
        if (DistanceToSegment(p[k], p[i], p[j]) > tolerance)
            return false;
    return true;
}

struct Circle {
    twPoint2 centre;
    double radius;
    bool ccw;
};

// The circle through both ends of the piece that best fits the points between: its centre lies on
// the chord's bisector, at the median of the places where each point's own circle through the two
// ends would put it. Three points alone would follow the steps of a sampled wall.
std::optional<Circle> CircleThroughEnds(const std::vector<twPoint2>& p, std::size_t i, std::size_t j) {
    const twPoint2& a = p[i];
    const twPoint2& b = p[j];
    const twPoint2 m{0.5 * (a.u + b.u), 0.5 * (a.v + b.v)};
    const double half = 0.5 * Distance(a, b);
    if (!(half > 0))
        return std::nullopt;
    const twPoint2 n{-(b.v - a.v) / (2 * half), (b.u - a.u) / (2 * half)};
    std::vector<double> offsets;
    for (std::size_t k = i + 1; k < j; ++k) {
        const double du = p[k].u - m.u;
        const double dv = p[k].v - m.v;
        const double across = du * n.u + dv * n.v;
        if (std::fabs(across) < 1e-12)
            continue;
        offsets.push_back((du * du + dv * dv - half * half) / (2 * across));
    }
    if (offsets.empty())
        return std::nullopt;
    std::nth_element(offsets.begin(), offsets.begin() + std::ptrdiff_t(offsets.size() / 2), offsets.end());
    const double s = offsets[offsets.size() / 2];
    const twPoint2 centre{m.u + s * n.u, m.v + s * n.v};
    const double radius = std::hypot(half, s);
    // Turning from a to b about the centre the short way or the long way: the points say which.
    const twPoint2& middle = p[(i + j) / 2];
    const bool ccw = Cross(a, middle, b) > 0;
    if (!std::isfinite(radius))
        return std::nullopt;
    return Circle{centre, radius, ccw};
}

std::optional<Circle> ArcFits(const std::vector<twPoint2>& p, std::size_t i, std::size_t j, double tolerance,
                              double maxRadius) {
    if (j < i + 3)
        return std::nullopt;
    const auto circle = CircleThroughEnds(p, i, j);
    if (!circle || !(circle->radius <= maxRadius))
        return std::nullopt;
    // Every point near the circle, and the points turning one way round it by less than a full turn.
    const double sense = circle->ccw ? 1.0 : -1.0;
    double swept = 0;
    double previous = std::atan2(p[i].v - circle->centre.v, p[i].u - circle->centre.u);
    for (std::size_t k = i + 1; k <= j; ++k) {
        if (std::fabs(Distance(p[k], circle->centre) - circle->radius) > tolerance)
            return std::nullopt;
        const double angle = std::atan2(p[k].v - circle->centre.v, p[k].u - circle->centre.u);
        double step = (angle - previous) * sense;
        while (step < 0)
            step += 2 * std::numbers::pi;
        while (step >= 2 * std::numbers::pi)
            step -= 2 * std::numbers::pi;
        if (step > std::numbers::pi)
            return std::nullopt;
        // The chord between neighbours must stay near the circle too.
        const double chord = Distance(p[k], p[k - 1]);
        if (circle->radius - std::sqrt(std::max(0.0, circle->radius * circle->radius - chord * chord / 4)) >
            tolerance)
            return std::nullopt;
        swept += step;
        previous = angle;
    }
    // Half a turn at most: a full circle becomes two halves rather than one arc and a stub.
    if (!(swept <= std::numbers::pi + 1e-9))
        return std::nullopt;
    return circle;
}

} // namespace

std::vector<twFitElement> FitLinesAndArcs(const std::vector<twPoint2>& input, double tolerance,
                                          double maxRadius) {
    std::vector<twFitElement> out;
    std::vector<twPoint2> loop;
    for (const twPoint2& p : input)
        if (loop.empty() || !(loop.back() == p))
            loop.push_back(p);
    while (loop.size() > 1 && loop.back() == loop.front())
        loop.pop_back();
    const std::size_t n = loop.size();
    if (n < 2)
        return out;
    if (!(tolerance > 0)) {
        for (std::size_t k = 0; k < n; ++k)
            out.push_back({false, loop[k], loop[(k + 1) % n], {}, true, 0});
        return out;
    }
    // Start at the sharpest corner, so that no straight stretch is cut in two.
    std::size_t first = 0;
    double sharpest = -2;
    for (std::size_t k = 0; k < n; ++k) {
        const twPoint2& a = loop[(k + n - 1) % n];
        const twPoint2& b = loop[k];
        const twPoint2& c = loop[(k + 1) % n];
        const double la = Distance(a, b);
        const double lc = Distance(b, c);
        if (!(la > 0 && lc > 0))
            continue;
        const double turn = 1 - ((b.u - a.u) * (c.u - b.u) + (b.v - a.v) * (c.v - b.v)) / (la * lc);
        if (turn > sharpest) {
            sharpest = turn;
            first = k;
        }
    }
    std::vector<twPoint2> p;
    p.reserve(n + 1);
    for (std::size_t k = 0; k <= n; ++k)
        p.push_back(loop[(first + k) % n]);
    const bool arcs = maxRadius > 0;
    std::size_t i = 0;
    while (i < n) {
        std::size_t lineEnd = i + 1;
        std::size_t arcEnd = i;
        std::optional<Circle> arc;
        for (std::size_t j = i + 2; j <= n && j - i <= kLongestPiece; ++j) {
            const bool line = LineFits(p, i, j, tolerance);
            std::optional<Circle> circle = arcs ? ArcFits(p, i, j, tolerance, maxRadius) : std::nullopt;
            if (line)
                lineEnd = j;
            if (circle) {
                arcEnd = j;
                arc = circle;
            }
            if (!line && !circle)
                break;
        }
        if (arc && arcEnd > lineEnd + 1) {
            out.push_back({true, p[i], p[arcEnd], arc->centre, arc->ccw, arc->radius});
            i = arcEnd;
        } else {
            out.push_back({false, p[i], p[lineEnd], {}, true, 0});
            i = lineEnd;
        }
    }
    return out;
}

} // namespace Vornal
