#include "stock/twStock.h"
#include "stock/twStockField.h"

#include <algorithm>
#include <cmath>

namespace Vornal {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The earliest t in [t0, t1] where o + t d lies within [lo, hi] along z.
bool EnterInterval(double oz, double dz, double lo, double hi, double t0, double t1, double& t) {
    double a = t0;
    double b = t1;
    if (dz != 0) {
        double ta = (lo - oz) / dz;
        double tb = (hi - oz) / dz;
        if (ta > tb)
            std::swap(ta, tb);
        a = std::max(a, ta);
        b = std::min(b, tb);
    } else if (oz < lo || oz > hi) {
        return false;
    }
    if (a > b)
        return false;
    t = a;
    return true;
}

// The slope of the height field across a column from its two one-sided differences: the central
// difference, but never more than twice the gentler side, and none where the sides disagree. A step
// to a neighbour (a cut wall, the stock's border) thus leaves a flat top or floor flat, while a
// surface that curves smoothly (a ball mill's groove) keeps its slope.
double LimitedSlope(double back, double forward) {
    if (!(back * forward > 0))
        return 0;
    const double central = 0.5 * (back + forward);
    return std::copysign(std::min(std::fabs(central), 2 * std::min(std::fabs(back), std::fabs(forward))),
                         central);
}

// The normal of the top of a single-interval column, sloped where it and its neighbours lie on one
// smooth surface; a neighbour of several intervals or beyond the grid counts as level with it.
twVec3 TopNormal(const twStockField& field, std::int32_t i, std::int32_t j) {
    const twGridInfo& g = field.Grid();
    std::vector<twInterval> v;
    auto top = [&](std::int32_t a, std::int32_t b, double fallback) {
        if (a < 0 || b < 0 || a >= g.nx || b >= g.ny)
            return fallback;
        field.Read(a, b, v);
        return v.size() == 1 ? double(v[0].hi) : fallback;
    };
    field.Read(i, j, v);
    const double here = v.empty() ? 0 : double(v.back().hi);
    const double gx = LimitedSlope(here - top(i - 1, j, here), top(i + 1, j, here) - here) / g.spacing;
    const double gy = LimitedSlope(here - top(i, j - 1, here), top(i, j + 1, here) - here) / g.spacing;
    return Normalized(twVec3{-gx, -gy, 1});
}

std::optional<twStockHit> PickDexel(const twStockField& field, const twVec3& o, const twVec3& d) {
    const twGridInfo& g = field.Grid();
    const double h = g.spacing;
    const double xMax = g.originX + g.nx * h;
    const double yMax = g.originY + g.ny * h;
    double t0 = 0;
    double t1 = kInfinity;
    // The side of the grid the ray comes in through (0: an x side, 1: a y side), none when it
    // starts above the grid.
    int enteredAxis = -1;
    const double os[2] = {o.x, o.y};
    const double ds[2] = {d.x, d.y};
    const double lo[2] = {g.originX, g.originY};
    const double hi[2] = {xMax, yMax};
    for (int k = 0; k < 2; ++k) {
        if (ds[k] == 0) {
            if (os[k] < lo[k] || os[k] >= hi[k])
                return std::nullopt;
            continue;
        }
        double a = (lo[k] - os[k]) / ds[k];
        double b = (hi[k] - os[k]) / ds[k];
        if (a > b)
            std::swap(a, b);
        if (a > t0) {
            t0 = a;
            enteredAxis = k;
        }
        t1 = std::min(t1, b);
    }
    if (!(t0 <= t1))
        return std::nullopt;
    const twVec3 entry = o + d * t0;
    std::int32_t i = std::clamp(std::int32_t(std::floor((entry.x - g.originX) / h)), 0, g.nx - 1);
    std::int32_t j = std::clamp(std::int32_t(std::floor((entry.y - g.originY) / h)), 0, g.ny - 1);
    const std::int32_t stepI = d.x > 0 ? 1 : -1;
    const std::int32_t stepJ = d.y > 0 ? 1 : -1;
    auto boundary = [&](std::int32_t cell, std::int32_t step, double origin, double p, double dp) {
        if (dp == 0)
            return kInfinity;
        const double edge = origin + (step > 0 ? cell + 1 : cell) * h;
        return (edge - p) / dp;
    };
    double nextX = boundary(i, stepI, g.originX, o.x, d.x);
    double nextY = boundary(j, stepJ, g.originY, o.y, d.y);
    const double deltaX = d.x != 0 ? h / std::fabs(d.x) : kInfinity;
    const double deltaY = d.y != 0 ? h / std::fabs(d.y) : kInfinity;
    double tIn = t0;
    std::vector<twInterval> column;
    while (i >= 0 && j >= 0 && i < g.nx && j < g.ny && tIn <= t1) {
        const double tOut = std::min({nextX, nextY, t1});
        field.Read(i, j, column);
        double best = kInfinity;
        for (const twInterval& v : column) {
            double t;
            if (EnterInterval(o.z, d.z, v.lo, v.hi, tIn, tOut, t))
                best = std::min(best, t);
        }
        if (best < kInfinity) {
            twStockHit hit;
            hit.position = o + d * best;
            // Met where the ray comes into the column: the column's side, a wall of the stock.
            if (best == tIn && enteredAxis >= 0)
                hit.normal = enteredAxis == 0 ? twVec3{double(-stepI), 0, 0} : twVec3{0, double(-stepJ), 0};
            else if (d.z < 0)
                hit.normal = column.size() == 1 ? TopNormal(field, i, j) : twVec3{0, 0, 1};
            else
                hit.normal = {0, 0, -1};
            hit.stamp =
                field.StampOf(field.Tile(field.TileIndex(i, j)).stamp[std::size_t(field.LocalIndex(i, j))]);
            return hit;
        }
        tIn = tOut;
        if (nextX < nextY) {
            i += stepI;
            nextX += deltaX;
            enteredAxis = 0;
        } else {
            j += stepJ;
            nextY += deltaY;
            enteredAxis = 1;
        }
        if (tOut >= t1)
            break;
    }
    return std::nullopt;
}

std::optional<twStockHit> PickRevolved(const twStockField& field, const twVec3& o, const twVec3& d) {
    const twGridInfo& g = field.Grid();
    const twTurningAxis& axis = field.state.axis;
    const twVec3 a = axis.direction;
    const twVec3 w = o - axis.origin;
    // Along the ray: axial position p0 + t pa, radius^2 = A t^2 + B t + C.
    const double p0 = Dot(w, a);
    const double pa = Dot(d, a);
    const twVec3 wr = w - a * p0;
    const twVec3 dr = d - a * pa;
    const double A = Dot(dr, dr);
    const double B = 2 * Dot(wr, dr);
    const double C = Dot(wr, wr);
    // The t where radius^2 <= value: one range.
    auto inside = [&](double value, double& t0, double& t1) {
        if (A < 1e-18) {
            if (C > value)
                return false;
            t0 = -kInfinity;
            t1 = kInfinity;
            return true;
        }
        const double disc = B * B - 4 * A * (C - value);
        if (disc < 0)
            return false;
        const double root = std::sqrt(disc);
        t0 = (-B - root) / (2 * A);
        t1 = (-B + root) / (2 * A);
        return true;
    };
    double best = kInfinity;
    twVec3 normal;
    std::int32_t bestSlice = -1;
    std::vector<twInterval> slice;
    for (std::int32_t i = 0; i < g.nx; ++i) {
        field.Read(i, 0, slice);
        if (slice.empty())
            continue;
        double s0 = 0;
        double s1 = kInfinity;
        if (pa != 0) {
            s0 = (g.originX + i * g.spacing - p0) / pa;
            s1 = (g.originX + (i + 1) * g.spacing - p0) / pa;
            if (s0 > s1)
                std::swap(s0, s1);
            s0 = std::max(s0, 0.0);
        } else if (p0 < g.originX + i * g.spacing || p0 > g.originX + (i + 1) * g.spacing) {
            continue;
        }
        for (const twInterval& v : slice) {
            double o0;
            double o1;
            if (!inside(double(v.hi) * v.hi, o0, o1))
                continue;
            double lo = std::max(o0, s0);
            const double hi = std::min(o1, s1);
            double i0;
            double i1;
            if (v.lo > 0 && inside(double(v.lo) * v.lo, i0, i1) && lo > i0 && lo < i1)
                lo = i1;
            if (lo <= hi && lo < best) {
                best = lo;
                bestSlice = i;
                const twVec3 p = w + d * lo;
                const twVec3 radial = p - a * Dot(p, a);
                if (lo == s0 && pa != 0)
                    normal = a * (pa > 0 ? -1.0 : 1.0);
                else if (lo == o0)
                    normal = Normalized(radial);
                else
                    normal = -Normalized(radial);
            }
        }
    }
    if (bestSlice < 0)
        return std::nullopt;
    twStockHit hit;
    hit.position = o + d * best;
    hit.normal = normal;
    hit.stamp = field.StampOf(
        field.Tile(field.TileIndex(bestSlice, 0)).stamp[std::size_t(field.LocalIndex(bestSlice, 0))]);
    return hit;
}

} // namespace

std::optional<twStockHit> twStock::Pick(const twVec3& origin, const twVec3& direction) const {
    if (!IsFinite(origin) || !IsFinite(direction) || !(Length(direction) > 0))
        return std::nullopt;
    const twVec3 d = Normalized(direction);
    if (field_->Kind() == twStockKind::Revolved)
        return PickRevolved(*field_, origin, d);
    return PickDexel(*field_, origin, d);
}

} // namespace Vornal
