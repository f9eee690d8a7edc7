#include "stock/twKernels.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Vornal::kernels {

// ------------------------------------------------------------------------------------------------
// Column targets

twColumnTarget::twColumnTarget(twStockField& field, Mode mode, std::uint32_t stamp)
    : field_(field), mode_(mode), stamp_(stamp),
      // A part that only grazes the material (the shaft in the slot its own flutes cut) is no
      // collision.
      tolerance_(std::max(field.minThickness, 1e-4f)) {}

void twColumnTarget::NoteChange(std::int32_t i, std::int32_t j, float a, float b) {
    changed = true;
    i0 = std::min(i0, i);
    i1 = std::max(i1, i);
    j0 = std::min(j0, j);
    j1 = std::max(j1, j);
    zLo = std::min(zLo, a);
    zHi = std::max(zHi, b);
}

namespace {

bool Touches(const twStockTile& tile, int local, float a, float b) {
    const twInterval& c = tile.first[local];
    if (IsEmpty(c))
        return false;
    if (b > c.lo && a < c.hi)
        return true;
    const int extra = tile.ExtraCount(local);
    const twInterval* rest = extra ? tile.Extra(local) : nullptr;
    for (int k = 0; k < extra; ++k)
        if (b > rest[k].lo && a < rest[k].hi)
            return true;
    return false;
}

} // namespace

template <twColumnTarget::Mode M>
void twColumnTarget::Apply(std::int32_t i, std::int32_t j, double lo, double hi) {
    ++work;
    const std::size_t t = field_.TileIndex(i, j);
    const int local = field_.LocalIndex(i, j);
    const twStockTile& tile = field_.Tile(t);
    const float a = float(lo);
    const float b = float(hi);
    if constexpr (M == Mode::CutHeight) {
        twInterval c = tile.first[local];
        const twInterval before = c;
        const twColumnChange change = CutHeightColumn(c, a, b, field_.minThickness);
        if (change == twColumnChange::None)
            return;
        if (change == twColumnChange::Hanging) {
            ++hanging;
            return;
        }
        twStockTile& w = field_.WritableTile(t);
        w.first[local] = c;
        w.stamp[local] = stamp_;
        NoteChange(i, j, std::max(a, before.lo), std::min(b, before.hi));
    } else if constexpr (M == Mode::CutMulti) {
        const twStockTile* read = &tile;
        twStockTile* writable = nullptr;
        CutMultiDexel(t, read, writable, i, j, local, a, b);
    } else {
        float where = 0;
        if (!hit && OverlapsColumn(tile, local, a, b, tolerance_, &where)) {
            hit = true;
            const twGridInfo& g = field_.Grid();
            contact = {g.CentreX(i), g.CentreY(j), double(where)};
        }
    }
}

void twColumnTarget::Apply(std::int32_t i, std::int32_t j, double lo, double hi) {
    switch (mode_) {
    case Mode::CutHeight:
        Apply<Mode::CutHeight>(i, j, lo, hi);
        break;
    case Mode::CutMulti:
        Apply<Mode::CutMulti>(i, j, lo, hi);
        break;
    case Mode::Check:
        Apply<Mode::Check>(i, j, lo, hi);
        break;
    }
}

// A column of one interval, the common case in either data model, is cut as a height field's: only
// a cut that would leave material hanging above it splits the column, and only a column already
// split takes the general path.
void twColumnTarget::CutMultiDexel(std::size_t t, const twStockTile*& tile, twStockTile*& writable,
                                   std::int32_t i, std::int32_t j, int local, float a, float b) {
    if (tile->ExtraCount(local) == 0) {
        twInterval c = tile->first[std::size_t(local)];
        const twInterval before = c;
        const twColumnChange change = CutHeightColumn(c, a, b, field_.minThickness);
        if (change == twColumnChange::None)
            return;
        if (!writable) {
            writable = &field_.WritableTile(t);
            tile = writable;
        }
        if (change == twColumnChange::Hanging)
            CutMultiColumn(field_, *writable, local, a, b);
        else
            writable->first[std::size_t(local)] = c;
        writable->stamp[std::size_t(local)] = stamp_;
        NoteChange(i, j, std::max(a, before.lo), std::min(b, before.hi));
        return;
    }
    if (!Touches(*tile, local, a, b))
        return;
    if (!writable) {
        writable = &field_.WritableTile(t);
        tile = writable;
    }
    if (CutMultiColumn(field_, *writable, local, a, b)) {
        writable->stamp[std::size_t(local)] = stamp_;
        NoteChange(i, j, a, b);
    }
}

template <bool Multi>
void twColumnTarget::ApplySpan(std::int32_t i, std::int32_t j, int n, const double* lo, const double* hi) {
    work += std::uint64_t(n);
    const std::size_t t = field_.TileIndex(i, j);
    const int local = field_.LocalIndex(i, j);
    const twStockTile* tile = &field_.Tile(t);
    twStockTile* writable = nullptr;
    const float thin = field_.minThickness;
    int first = n;
    int last = -1;
    float low = std::numeric_limits<float>::infinity();
    float high = -low;
    for (int k = 0; k < n; ++k) {
        const float a = float(lo[k]);
        const float b = float(hi[k]);
        if constexpr (Multi) {
            if (tile->ExtraCount(local + k) != 0) {
                if (a <= b)
                    CutMultiDexel(t, tile, writable, i + k, j, local + k, a, b);
                continue;
            }
        }
        twInterval c = tile->first[std::size_t(local + k)];
        const twInterval before = c;
        const twColumnChange change = CutHeightColumn(c, a, b, thin);
        if (change == twColumnChange::None)
            continue;
        if (change == twColumnChange::Hanging) {
            if constexpr (Multi)
                CutMultiDexel(t, tile, writable, i + k, j, local + k, a, b);
            else
                ++hanging;
            continue;
        }
        if (!writable) {
            writable = &field_.WritableTile(t);
            tile = writable;
        }
        writable->first[std::size_t(local + k)] = c;
        writable->stamp[std::size_t(local + k)] = stamp_;
        first = std::min(first, k);
        last = k;
        low = std::min(low, std::max(a, before.lo));
        high = std::max(high, std::min(b, before.hi));
    }
    if (last >= 0) {
        NoteChange(i + first, j, low, high);
        NoteChange(i + last, j, low, high);
    }
}

template void twColumnTarget::ApplySpan<false>(std::int32_t, std::int32_t, int, const double*, const double*);
template void twColumnTarget::ApplySpan<true>(std::int32_t, std::int32_t, int, const double*, const double*);

namespace {

// ------------------------------------------------------------------------------------------------
// Footprints

// Calls fn(j, iBegin, iEnd) for every row of the grid whose column centres within [iBegin, iEnd]
// include all that lie within radius of the segment p..q (in the XY plane). Borders are widened a
// hair: a column evaluated in vain costs little, a column missed is a wrong stock.
template <class Fn>
void ForStadiumRows(const twGridInfo& g, double px, double py, double qx, double qy, double radius, Fn&& fn) {
    if (!(radius >= 0) || g.nx <= 0 || g.ny <= 0)
        return;
    const double h = g.spacing;
    const double slack = 1e-9 * (1.0 + radius);
    const double yLo = std::min(py, qy) - radius - slack;
    const double yHi = std::max(py, qy) + radius + slack;
    const double jLo = std::ceil((yLo - g.originY) / h - 0.5);
    const double jHi = std::floor((yHi - g.originY) / h - 0.5);
    if (jHi < 0 || jLo > g.ny - 1)
        return;
    // A stadium beside the grid crosses its rows without reaching a column: a long move's pieces far
    // from the stock cost nothing then. The margin of a cell keeps rounding on the safe side.
    if (std::max(px, qx) + radius + slack + h < g.originX ||
        std::min(px, qx) - radius - slack - h > g.originX + g.nx * h)
        return;
    const std::int32_t jBegin = std::int32_t(std::max(jLo, 0.0));
    const std::int32_t jEnd = std::int32_t(std::min(jHi, double(g.ny - 1)));
    const double dx = qx - px;
    const double dy = qy - py;
    const double length = std::hypot(dx, dy);
    const double ux = length > 0 ? dx / length : 0;
    const double uy = length > 0 ? dy / length : 0;
    const bool alongX = std::fabs(ux) > 1e-15;
    const bool alongY = std::fabs(uy) > 1e-15;
    const double inverseX = alongX ? 1.0 / ux : 0;
    const double inverseY = alongY ? 1.0 / uy : 0;
    const double r = radius + slack;
    const double r2 = r * r;
    for (std::int32_t j = jBegin; j <= jEnd; ++j) {
        const double yc = g.CentreY(j);
        double xLo = std::numeric_limits<double>::infinity();
        double xHi = -xLo;
        const double ya = yc - py;
        const double yb = yc - qy;
        // The band between the end circles; a row that crosses it needs the circles only where it
        // leaves the band, which the min and max below take care of.
        if (length > 0) {
            double bLo = -std::numeric_limits<double>::infinity();
            double bHi = -bLo;
            bool empty = false;
            if (alongX) {
                double x0 = px + (0 - ya * uy) * inverseX;
                double x1 = px + (length - ya * uy) * inverseX;
                if (x0 > x1)
                    std::swap(x0, x1);
                bLo = x0;
                bHi = x1;
            } else {
                const double along = ya * uy;
                empty = along < 0 || along > length;
            }
            if (alongY) {
                double x0 = px + (-r + ya * ux) * inverseY;
                double x1 = px + (r + ya * ux) * inverseY;
                if (x0 > x1)
                    std::swap(x0, x1);
                bLo = std::max(bLo, x0);
                bHi = std::min(bHi, x1);
            } else {
                empty = empty || std::fabs(ya * ux) > r;
            }
            if (!empty && bLo <= bHi) {
                xLo = bLo;
                xHi = bHi;
            }
        }
        if (ya * ya <= r2) {
            const double w = std::sqrt(r2 - ya * ya);
            xLo = std::min(xLo, px - w);
            xHi = std::max(xHi, px + w);
        }
        if (yb * yb <= r2) {
            const double w = std::sqrt(r2 - yb * yb);
            xLo = std::min(xLo, qx - w);
            xHi = std::max(xHi, qx + w);
        }
        if (!(xLo <= xHi))
            continue;
        const double iLo = std::ceil((xLo - g.originX) / h - 0.5);
        const double iHi = std::floor((xHi - g.originX) / h - 0.5);
        if (iHi < 0 || iLo > g.nx - 1)
            continue;
        fn(j, std::int32_t(std::max(iLo, 0.0)), std::int32_t(std::min(iHi, double(g.nx - 1))));
    }
}

// ------------------------------------------------------------------------------------------------
// Line sweeps of a tool along +Z. Parameters along the move are measured as tau, the horizontal
// distance travelled from the move's start, so that the height is az + m tau. Every value is
// computed from the whole move's start and direction: cutting a move in pieces evaluates the same
// expressions as cutting it at once.

struct LineGeometry {
    double ax = 0, ay = 0, az = 0;
    double dx = 0, dy = 0, dz = 0;
    double length = 0; // horizontal length
    double ux = 0, uy = 0;
    double m = 0; // height gained per horizontal length
    double tau0 = 0, tau1 = 0;
    double zMin = 0, zMax = 0; // vertical moves: the height range reached
    bool vertical = false;
};

LineGeometry MakeLine(const twVec3& a, const twVec3& b, double f0, double f1) {
    LineGeometry g;
    g.ax = a.x;
    g.ay = a.y;
    g.az = a.z;
    g.dx = b.x - a.x;
    g.dy = b.y - a.y;
    g.dz = b.z - a.z;
    g.length = std::hypot(g.dx, g.dy);
    g.vertical = !(g.length > 1e-9);
    if (!g.vertical) {
        g.ux = g.dx / g.length;
        g.uy = g.dy / g.length;
        g.m = g.dz / g.length;
        g.tau0 = f0 * g.length;
        g.tau1 = f1 * g.length;
    }
    g.zMin = a.z + std::min(f0 * g.dz, f1 * g.dz);
    g.zMax = a.z + std::max(f0 * g.dz, f1 * g.dz);
    return g;
}

// Heights at a radius d of the slab's material: the lowest and the highest (d within the slab).
double SLow(const twSlab& s, double d) {
    if (s.kind == twSlab::Kind::Linear) {
        if (s.r1 <= s.r0 || d <= s.r0)
            return s.s0;
        return s.s0 + (d - s.r0) * (s.s1 - s.s0) / (s.r1 - s.r0);
    }
    if (s.r1 <= s.r0 || d <= s.r0)
        return s.s0;
    const double x = d - s.cr;
    return std::min(s.s1, s.sc - std::sqrt(std::max(s.rho * s.rho - x * x, 0.0)));
}

double SUp(const twSlab& s, double d) {
    if (s.kind == twSlab::Kind::Linear) {
        if (s.r1 >= s.r0 || d <= s.r1)
            return s.s1;
        return s.s1 - (d - s.r1) * (s.s1 - s.s0) / (s.r0 - s.r1);
    }
    if (s.r1 >= s.r0 || d <= s.r1)
        return s.s1;
    const double x = d - s.cr;
    return std::max(s.s0, s.sc + std::sqrt(std::max(s.rho * s.rho - x * x, 0.0)));
}

// The derivative of SLow (or -SUp for the upper branch) with respect to d, beyond the flat part.
double SlopeOf(const twSlab& s, double d) {
    if (s.kind == twSlab::Kind::Linear)
        return std::fabs(s.s1 - s.s0) / std::max(std::fabs(s.r1 - s.r0), 1e-300);
    const double x = d - s.cr;
    const double root = std::sqrt(std::max(s.rho * s.rho - x * x, 1e-300));
    return std::fabs(x) / root;
}

struct SlabColumn {
    double a = 0;  // along-track position of the column
    double e2 = 0; // squared cross-track distance
};

inline double DistanceAt(const SlabColumn& c, double tau) {
    const double x = c.a - tau;
    return std::sqrt(x * x + c.e2);
}

// The tau of the lowest (lower = true) or highest point reached on a sloped part that is convex
// (or concave) in tau, on [ta, tb]: a closed form for lines and spheres, a safeguarded bisection on
// the derivative's sign for tori.
double Stationary(const twSlab& s, const LineGeometry& g, const SlabColumn& c, bool lower, double ta,
                  double tb) {
    const double sign = lower ? 1.0 : -1.0;
    // phi'(tau) = m - sign * SlopeOf(d) * (a - tau) / d for the lower envelope; the upper has the
    // opposite sign in front of the slope.
    if (s.kind == twSlab::Kind::Linear) {
        const double k = SlopeOf(s, 0);
        const double q = sign * g.m / k;
        if (!(std::fabs(q) < 1) || c.e2 <= 0)
            return std::numeric_limits<double>::quiet_NaN();
        return c.a - q * std::sqrt(c.e2) / std::sqrt(1 - q * q);
    }
    if (s.cr == 0) {
        const double rest = s.rho * s.rho - c.e2;
        if (!(rest > 0))
            return std::numeric_limits<double>::quiet_NaN();
        return c.a - sign * g.m * std::sqrt(rest / (1 + g.m * g.m));
    }
    if (g.m == 0)
        return std::clamp(c.a, ta, tb);
    auto derivative = [&](double tau) {
        const double d = DistanceAt(c, tau);
        const bool flat = lower ? d <= s.r0 : d <= s.r1;
        const double slope = flat || d <= 0 ? 0.0 : SlopeOf(s, d);
        return g.m - sign * slope * (c.a - tau) / std::max(d, 1e-300);
    };
    // Convex lower (concave upper) envelope: the derivative rises (falls) through zero once.
    const double fa = derivative(ta) * sign;
    const double fb = derivative(tb) * sign;
    if (fa >= 0)
        return ta;
    if (fb <= 0)
        return tb;
    double lo = ta;
    double hi = tb;
    for (int k = 0; k < 200 && hi - lo > 1e-12 * (1 + std::fabs(lo)); ++k) {
        const double mid = 0.5 * (lo + hi);
        if (derivative(mid) * sign < 0)
            lo = mid;
        else
            hi = mid;
    }
    return 0.5 * (lo + hi);
}

// The heights [lo, hi] one slab sweeps on one column; false when it misses the column.
bool SweepSlab(const twSlab& s, const LineGeometry& g, double cdx, double cdy, double& lo, double& hi) {
    const double rMax = s.MaxRadius();
    if (g.vertical) {
        const double d = std::hypot(cdx, cdy);
        if (d > rMax)
            return false;
        lo = g.zMin + SLow(s, d);
        hi = g.zMax + SUp(s, d);
        return true;
    }
    SlabColumn c;
    c.a = cdx * g.ux + cdy * g.uy;
    const double e = cdx * g.uy - cdy * g.ux;
    c.e2 = e * e;
    if (c.e2 > rMax * rMax)
        return false;
    const double reach = std::sqrt(rMax * rMax - c.e2);
    const double ta = std::max(g.tau0, c.a - reach);
    const double tb = std::min(g.tau1, c.a + reach);
    if (ta > tb)
        return false;
    auto lowAt = [&](double tau) { return g.az + g.m * tau + SLow(s, std::min(DistanceAt(c, tau), rMax)); };
    auto highAt = [&](double tau) { return g.az + g.m * tau + SUp(s, std::min(DistanceAt(c, tau), rMax)); };
    lo = std::min(lowAt(ta), lowAt(tb));
    hi = std::max(highAt(ta), highAt(tb));
    auto within = [&](double tau) { return tau > ta && tau < tb; };
    // Each envelope is flat out to one radius and sloped beyond it (the lower when the slab widens
    // upwards, the upper when it narrows): its extreme lies at the ends, where the flat part
    // ends, or where the slope's derivative vanishes.
    auto refine = [&](bool lower, double flat, double& value, auto&& at, auto&& better) {
        if (c.e2 < flat * flat) {
            const double w = std::sqrt(flat * flat - c.e2);
            for (double tau : {c.a - w, c.a + w})
                if (within(tau))
                    value = better(value, at(tau));
        }
        const double tau = Stationary(s, g, c, lower, ta, tb);
        if (within(tau) && DistanceAt(c, tau) >= flat)
            value = better(value, at(tau));
    };
    if (s.r1 > s.r0)
        refine(true, s.r0, lo, lowAt, [](double x, double y) { return std::min(x, y); });
    if (s.r1 < s.r0)
        refine(false, s.r1, hi, highAt, [](double x, double y) { return std::max(x, y); });
    return true;
}

// The columns of a row within one tile at a time: what the tool covers is computed for the whole
// segment first, in a loop free of branches that the compiler turns into vector code, then applied.
constexpr int kSegment = 32;

//
// A tile whose material lies wholly below the lowest point the tool reaches (lowest) keeps it all: its
// columns are counted as evaluated, so that the work, and with it the rhythm of checkpoints, stays
// what evaluating them gives, but nothing is computed there. A tool passing above the stock, or
// over parts already cut away, costs its footprint's tiles.
template <twColumnTarget::Mode M, class Compute>
void SweepSegments(twColumnTarget& target, double px, double py, double qx, double qy, double radius,
                   double lowest, Compute&& compute) {
    const twStockField& field = target.Field();
    const twGridInfo& grid = field.Grid();
    alignas(16) double lo[kSegment];
    alignas(16) double hi[kSegment];
    const int width = field.TileWidth();
    // The ends computed for a column may lie below `lowest` by rounding.
    const double above = lowest - 1e-9 * (1.0 + std::fabs(lowest) + radius);
    ForStadiumRows(grid, px, py, qx, qy, radius, [&](std::int32_t j, std::int32_t i0, std::int32_t i1) {
        for (std::int32_t i = i0; i <= i1;) {
            const std::int32_t end = std::min(i1, (i | (width - 1)));
            const int n = end - i + 1;
            if (above > double(field.TileTop(field.TileIndex(i, j)))) {
                target.work += std::uint64_t(n);
                i = end + 1;
                continue;
            }
            compute(i, j, n, lo, hi);
            if constexpr (M == twColumnTarget::Mode::CutHeight) {
                target.ApplySpan<false>(i, j, n, lo, hi);
            } else if constexpr (M == twColumnTarget::Mode::CutMulti) {
                target.ApplySpan<true>(i, j, n, lo, hi);
            } else {
                for (int k = 0; k < n; ++k)
                    if (lo[k] <= hi[k])
                        target.Apply<M>(i + k, j, lo[k], hi[k]);
                target.work += std::uint64_t(n);
            }
            i = end + 1;
        }
    });
}

template <twColumnTarget::Mode M>
void LineBall(twColumnTarget& target, const LineGeometry& g, double radius, double top, double px, double py,
              double qx, double qy) {
    const twGridInfo& grid = target.Field().Grid();
    const double r2 = radius * radius;
    const double full = std::sqrt(g.length * g.length + g.dz * g.dz);
    const double vz = g.vertical ? 0 : g.dz / full; // the move's 3d direction, vertical part
    const double hz = g.vertical ? 0 : g.length / full;
    const double inf = std::numeric_limits<double>::infinity();
    SweepSegments<M>(
        target, px, py, qx, qy, radius, g.zMin,
        [&](std::int32_t i, std::int32_t j, int n, double* lo, double* hi) {
            const double cdy = grid.CentreY(j) - g.ay;
            const double x0 = grid.originX - g.ax;
            if (g.vertical) {
                for (int k = 0; k < n; ++k) {
                    const double cdx = x0 + (i + k + 0.5) * grid.spacing;
                    const double q2 = cdx * cdx + cdy * cdy;
                    const bool covered = q2 <= r2;
                    const double rise = std::sqrt(covered ? r2 - q2 : 0.0);
                    lo[k] = covered ? g.zMin + radius - rise : inf;
                    hi[k] = covered ? g.zMax + top : -inf;
                }
                return;
            }
            const double ay = cdy * g.uy;
            const double ey = cdy * g.ux;
            int k = 0;
#if defined(__SSE2__)
            // Two columns at a time, the same operations in the same order as the loop below.
            {
                const __m128d vUx = _mm_set1_pd(g.ux), vUy = _mm_set1_pd(g.uy), vAy = _mm_set1_pd(ay),
                              vEy = _mm_set1_pd(ey), vR2 = _mm_set1_pd(r2), vZero = _mm_setzero_pd(),
                              vTau0 = _mm_set1_pd(g.tau0), vTau1 = _mm_set1_pd(g.tau1), vVz = _mm_set1_pd(vz),
                              vHz = _mm_set1_pd(hz), vM = _mm_set1_pd(g.m), vAz = _mm_set1_pd(g.az),
                              vRadius = _mm_set1_pd(radius), vTop = _mm_set1_pd(top), vInf = _mm_set1_pd(inf),
                              vMinusInf = _mm_set1_pd(-inf), vH = _mm_set1_pd(grid.spacing),
                              vX0 = _mm_set1_pd(x0);
                const bool rising = g.m > 0;
                // Two passes over the segment, each of short independent steps, so that the square
                // roots of several columns are under way at once.
                alignas(16) double along[kSegment];
                alignas(16) double cross2[kSegment];
                alignas(16) double reaches[kSegment];
                const int pairs = n & ~1;
                for (int q = 0; q < pairs; q += 2) {
                    const __m128d index = _mm_set_pd(i + q + 1 + 0.5, i + q + 0.5);
                    const __m128d cdx = _mm_add_pd(vX0, _mm_mul_pd(index, vH));
                    const __m128d a = _mm_add_pd(_mm_mul_pd(cdx, vUx), vAy);
                    const __m128d e = _mm_sub_pd(_mm_mul_pd(cdx, vUy), vEy);
                    const __m128d e2 = _mm_mul_pd(e, e);
                    _mm_store_pd(along + q, a);
                    _mm_store_pd(cross2 + q, e2);
                    _mm_store_pd(reaches + q, _mm_sqrt_pd(_mm_max_pd(_mm_sub_pd(vR2, e2), vZero)));
                }
                for (; k < pairs; k += 2) {
                    const __m128d a = _mm_load_pd(along + k);
                    const __m128d e2 = _mm_load_pd(cross2 + k);
                    const __m128d reach = _mm_load_pd(reaches + k);
                    const __m128d ta = _mm_max_pd(vTau0, _mm_sub_pd(a, reach));
                    const __m128d tb = _mm_min_pd(vTau1, _mm_add_pd(a, reach));
                    const __m128d covered = _mm_and_pd(_mm_cmple_pd(e2, vR2), _mm_cmple_pd(ta, tb));
                    const __m128d tangent = _mm_sub_pd(a, _mm_mul_pd(vVz, reach));
                    const __m128d below = _mm_cmplt_pd(tangent, vTau0);
                    const __m128d onCylinder =
                        _mm_and_pd(_mm_cmpge_pd(tangent, vTau0), _mm_cmple_pd(tangent, vTau1));
                    const __m128d te = _mm_or_pd(_mm_and_pd(below, vTau0), _mm_andnot_pd(below, vTau1));
                    const __m128d x = _mm_sub_pd(a, te);
                    const __m128d sphere = _mm_sub_pd(
                        _mm_add_pd(_mm_add_pd(vAz, _mm_mul_pd(vM, te)), vRadius),
                        _mm_sqrt_pd(_mm_max_pd(_mm_sub_pd(_mm_sub_pd(vR2, _mm_mul_pd(x, x)), e2), vZero)));
                    const __m128d cylinder =
                        _mm_sub_pd(_mm_add_pd(_mm_add_pd(vAz, vRadius), _mm_mul_pd(vM, tangent)),
                                   _mm_mul_pd(vHz, reach));
                    const __m128d high = _mm_add_pd(_mm_add_pd(vAz, vTop), _mm_mul_pd(vM, rising ? tb : ta));
                    const __m128d low =
                        _mm_or_pd(_mm_and_pd(onCylinder, cylinder), _mm_andnot_pd(onCylinder, sphere));
                    _mm_store_pd(lo + k, _mm_or_pd(_mm_and_pd(covered, low), _mm_andnot_pd(covered, vInf)));
                    _mm_store_pd(hi + k,
                                 _mm_or_pd(_mm_and_pd(covered, high), _mm_andnot_pd(covered, vMinusInf)));
                }
            }
#endif
            for (; k < n; ++k) {
                const double cdx = x0 + (i + k + 0.5) * grid.spacing;
                const double a = cdx * g.ux + ay;
                const double e = cdx * g.uy - ey;
                const double e2 = e * e;
                const double reach = std::sqrt(std::max(r2 - e2, 0.0));
                const double ta = std::max(g.tau0, a - reach);
                const double tb = std::min(g.tau1, a + reach);
                const bool covered = e2 <= r2 && ta <= tb;
                // Lowest point: where the swept sphere's cylinder touches the column, or the sphere at
                // the nearer end of the piece of the move.
                const double tangent = a - vz * reach;
                const bool onCylinder = tangent >= g.tau0 && tangent <= g.tau1;
                const double te = tangent < g.tau0 ? g.tau0 : g.tau1;
                const double x = a - te;
                const double sphere = g.az + g.m * te + radius - std::sqrt(std::max(r2 - x * x - e2, 0.0));
                const double cylinder = g.az + radius + g.m * tangent - hz * reach;
                const double high = g.az + top + g.m * (g.m > 0 ? tb : ta);
                lo[k] = covered ? (onCylinder ? cylinder : sphere) : inf;
                hi[k] = covered ? high : -inf;
            }
        });
}

template <twColumnTarget::Mode M>
void LineFlat(twColumnTarget& target, const LineGeometry& g, double radius, double bottom, double top,
              double px, double py, double qx, double qy) {
    const twGridInfo& grid = target.Field().Grid();
    const double r2 = radius * radius;
    const double inf = std::numeric_limits<double>::infinity();
    SweepSegments<M>(target, px, py, qx, qy, radius, g.zMin + bottom,
                     [&](std::int32_t i, std::int32_t j, int n, double* lo, double* hi) {
                         const double cdy = grid.CentreY(j) - g.ay;
                         const double x0 = grid.originX - g.ax;
                         if (g.vertical) {
                             for (int k = 0; k < n; ++k) {
                                 const double cdx = x0 + (i + k + 0.5) * grid.spacing;
                                 const bool covered = cdx * cdx + cdy * cdy <= r2;
                                 lo[k] = covered ? g.zMin + bottom : inf;
                                 hi[k] = covered ? g.zMax + top : -inf;
                             }
                             return;
                         }
                         const double ay = cdy * g.uy;
                         const double ey = cdy * g.ux;
                         for (int k = 0; k < n; ++k) {
                             const double cdx = x0 + (i + k + 0.5) * grid.spacing;
                             const double a = cdx * g.ux + ay;
                             const double e = cdx * g.uy - ey;
                             const double e2 = e * e;
                             const double reach = std::sqrt(std::max(r2 - e2, 0.0));
                             const double ta = std::max(g.tau0, a - reach);
                             const double tb = std::min(g.tau1, a + reach);
                             const bool covered = e2 <= r2 && ta <= tb;
                             lo[k] = covered ? g.az + bottom + g.m * (g.m > 0 ? ta : tb) : inf;
                             hi[k] = covered ? g.az + top + g.m * (g.m > 0 ? tb : ta) : -inf;
                         }
                     });
}

// Merges intervals in place (sorted by their start); returns the count kept. Slabs of one tool
// meet exactly, but their ends are computed apart: a gap of rounding must not split the cut.
std::size_t MergeIntervals(std::array<double, 2>* v, std::size_t n) {
    std::sort(v, v + n, [](const auto& x, const auto& y) { return x[0] < y[0]; });
    std::size_t k = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (k && v[i][0] <= v[k - 1][1] + 1e-9 * (1 + std::fabs(v[k - 1][1])))
            v[k - 1][1] = std::max(v[k - 1][1], v[i][1]);
        else
            v[k++] = v[i];
    }
    return k;
}

template <twColumnTarget::Mode M>
void LineGeneral(twColumnTarget& target, const LineGeometry& g, const twRevolvedShape& shape, double px,
                 double py, double qx, double qy) {
    const twGridInfo& grid = target.Field().Grid();
    std::vector<std::array<double, 2>> spans(shape.slabs.size());
    ForStadiumRows(grid, px, py, qx, qy, shape.maxRadius,
                   [&](std::int32_t j, std::int32_t i0, std::int32_t i1) {
                       const double cdy = grid.CentreY(j) - g.ay;
                       for (std::int32_t i = i0; i <= i1; ++i) {
                           const double cdx = grid.CentreX(i) - g.ax;
                           std::size_t n = 0;
                           for (const twSlab& slab : shape.slabs) {
                               double lo;
                               double hi;
                               if (SweepSlab(slab, g, cdx, cdy, lo, hi))
                                   spans[n++] = {lo, hi};
                           }
                           n = MergeIntervals(spans.data(), n);
                           for (std::size_t k = 0; k < n; ++k)
                               target.Apply<M>(i, j, spans[k][0], spans[k][1]);
                       }
                   });
}

template <twColumnTarget::Mode M>
void SweepLineAs(twColumnTarget& target, const twRevolvedShape& shape, const LineGeometry& g, double px,
                 double py, double qx, double qy) {
    switch (shape.form) {
    case twRevolvedShape::Form::Ball:
        LineBall<M>(target, g, shape.maxRadius, shape.top, px, py, qx, qy);
        break;
    case twRevolvedShape::Form::Flat:
        LineFlat<M>(target, g, shape.maxRadius, shape.bottom, shape.top, px, py, qx, qy);
        break;
    case twRevolvedShape::Form::General:
        LineGeneral<M>(target, g, shape, px, py, qx, qy);
        break;
    case twRevolvedShape::Form::Empty:
        break;
    }
}

// ------------------------------------------------------------------------------------------------
// Rays against a tool standing at one pose

// The heights zeta (relative to the tip) where a vertical line at horizontal offset (dx, dy) from
// the tip lies inside the slab; false when it misses.
bool RaySlab(const twSlab& s, const twVec3& u, double dx, double dy, double& lo, double& hi) {
    const double q = dx * dx + dy * dy;
    const double sb = dx * u.x + dy * u.y; // axial coordinate at zeta = 0
    // The slab's range of heights along the axis, as a range of zeta.
    double zs0 = -std::numeric_limits<double>::infinity();
    double zs1 = -zs0;
    if (std::fabs(u.z) > 1e-12) {
        zs0 = (s.s0 - sb) / u.z;
        zs1 = (s.s1 - sb) / u.z;
        if (zs0 > zs1)
            std::swap(zs0, zs1);
    } else if (sb < s.s0 || sb > s.s1) {
        return false;
    }
    double a0;
    double a1;
    if (s.kind == twSlab::Kind::Arc) {
        // A zone of a sphere about the point sc up the axis.
        const double hx = dx - s.sc * u.x;
        const double hy = dy - s.sc * u.y;
        const double rest = s.rho * s.rho - hx * hx - hy * hy;
        if (rest < 0)
            return false;
        const double w = std::sqrt(rest);
        a0 = s.sc * u.z - w;
        a1 = s.sc * u.z + w;
    } else {
        const double kappa = (s.r1 - s.r0) / (s.s1 - s.s0);
        const double c = s.r0 - kappa * s.s0 + kappa * sb;
        const double A = 1 - u.z * u.z * (1 + kappa * kappa);
        const double B = -2 * u.z * (sb + c * kappa);
        const double C = q - sb * sb - c * c;
        const double disc = B * B - 4 * A * C;
        if (std::fabs(A) < 1e-12) {
            if (std::fabs(B) < 1e-15) {
                if (C > 0)
                    return false;
                a0 = zs0;
                a1 = zs1;
            } else if (B > 0) {
                a0 = zs0;
                a1 = -C / B;
            } else {
                a0 = -C / B;
                a1 = zs1;
            }
        } else if (disc < 0) {
            if (A > 0)
                return false;
            a0 = zs0;
            a1 = zs1;
        } else {
            const double root = std::sqrt(disc);
            const double t = -0.5 * (B + (B >= 0 ? root : -root));
            double r0 = t != 0 ? t / A : 0;
            double r1 = t != 0 ? C / t : 0;
            if (r0 > r1)
                std::swap(r0, r1);
            if (A > 0) {
                a0 = r0;
                a1 = r1;
            } else {
                // Outside the roots: of the two rays keep what lies in the slab; the slab's
                // frustum is convex, so the hull of what is left is the answer.
                double lo0 = zs0, hi0 = std::min(zs1, r0);
                double lo1 = std::max(zs0, r1), hi1 = zs1;
                const bool first = lo0 <= hi0;
                const bool second = lo1 <= hi1;
                if (!first && !second)
                    return false;
                a0 = first ? lo0 : lo1;
                a1 = second ? hi1 : hi0;
            }
        }
    }
    lo = std::max(a0, zs0);
    hi = std::min(a1, zs1);
    return lo <= hi;
}

template <twColumnTarget::Mode M>
void StampPoseAs(twColumnTarget& target, const std::vector<twSlab>& slabs, double maxRadius,
                 const twVec3& foot, const twVec3& head, const twVec3& tip, const twVec3& u) {
    const twGridInfo& grid = target.Field().Grid();
    std::vector<std::array<double, 2>> spans(slabs.size());
    ForStadiumRows(grid, foot.x, foot.y, head.x, head.y, maxRadius,
                   [&](std::int32_t j, std::int32_t i0, std::int32_t i1) {
                       const double dy = grid.CentreY(j) - tip.y;
                       for (std::int32_t i = i0; i <= i1; ++i) {
                           const double dx = grid.CentreX(i) - tip.x;
                           std::size_t n = 0;
                           for (const twSlab& slab : slabs) {
                               double lo;
                               double hi;
                               if (RaySlab(slab, u, dx, dy, lo, hi))
                                   spans[n++] = {tip.z + lo, tip.z + hi};
                           }
                           n = MergeIntervals(spans.data(), n);
                           for (std::size_t k = 0; k < n; ++k)
                               target.Apply<M>(i, j, spans[k][0], spans[k][1]);
                       }
                   });
}

void ExtendToolBox(twBox3* box, const twVec3& foot, const twVec3& head, double radius) {
    if (!box)
        return;
    for (const twVec3& p : {foot, head}) {
        box->Extend(p - twVec3{radius, radius, radius});
        box->Extend(p + twVec3{radius, radius, radius});
    }
}

} // namespace

void SweepLine(twColumnTarget& target, const twRevolvedShape& shape, const twVec3& a, const twVec3& b,
               double f0, double f1, twBox3* toolBox) {
    if (shape.IsEmpty() || !(f1 >= f0))
        return;
    const LineGeometry g = MakeLine(a, b, f0, f1);
    const twVec3 p = a + (b - a) * f0;
    const twVec3 q = a + (b - a) * f1;
    if (toolBox) {
        for (const twVec3& end : {p, q}) {
            toolBox->Extend(end + twVec3{-shape.maxRadius, -shape.maxRadius, shape.bottom});
            toolBox->Extend(end + twVec3{shape.maxRadius, shape.maxRadius, shape.top});
        }
    }
    switch (target.GetMode()) {
    case twColumnTarget::Mode::CutHeight:
        SweepLineAs<twColumnTarget::Mode::CutHeight>(target, shape, g, p.x, p.y, q.x, q.y);
        break;
    case twColumnTarget::Mode::CutMulti:
        SweepLineAs<twColumnTarget::Mode::CutMulti>(target, shape, g, p.x, p.y, q.x, q.y);
        break;
    case twColumnTarget::Mode::Check:
        SweepLineAs<twColumnTarget::Mode::Check>(target, shape, g, p.x, p.y, q.x, q.y);
        break;
    }
}

namespace {

void StampSlabs(twColumnTarget& target, const std::vector<twSlab>& slabs, double bottom, double top,
                double maxRadius, const twVec3& tip, const twVec3& axis, twBox3* toolBox) {
    const twVec3 u = Normalized(axis);
    const twVec3 foot = tip + u * bottom;
    const twVec3 head = tip + u * top;
    ExtendToolBox(toolBox, foot, head, maxRadius);
    switch (target.GetMode()) {
    case twColumnTarget::Mode::CutHeight:
        StampPoseAs<twColumnTarget::Mode::CutHeight>(target, slabs, maxRadius, foot, head, tip, u);
        break;
    case twColumnTarget::Mode::CutMulti:
        StampPoseAs<twColumnTarget::Mode::CutMulti>(target, slabs, maxRadius, foot, head, tip, u);
        break;
    case twColumnTarget::Mode::Check:
        StampPoseAs<twColumnTarget::Mode::Check>(target, slabs, maxRadius, foot, head, tip, u);
        break;
    }
}

} // namespace

void StampPose(twColumnTarget& target, const twRevolvedShape& shape, const twVec3& tip, const twVec3& axis,
               twBox3* toolBox) {
    if (shape.IsEmpty())
        return;
    StampSlabs(target, shape.raySlabs, shape.bottom, shape.top, shape.maxRadius, tip, axis, toolBox);
}

void StampCylinder(twColumnTarget& target, double radius, const twVec3& lower, const twVec3& upper,
                   twBox3* toolBox) {
    const double length = Length(upper - lower);
    if (!(length > 0) || !(radius > 0))
        return;
    twSlab slab;
    slab.kind = twSlab::Kind::Linear;
    slab.s0 = 0;
    slab.s1 = length;
    slab.r0 = slab.r1 = radius;
    StampSlabs(target, {slab}, 0, length, radius, lower, upper - lower, toolBox);
}

// ------------------------------------------------------------------------------------------------
// Turning

namespace {

using Outline = std::vector<std::array<double, 2>>;

// The signed radii a closed polygon covers on the line of axial position x, as even-odd pairs.
void CrossPolygon(const std::array<double, 2>* p, std::size_t n, double x,
                  std::vector<std::array<double, 2>>& out) {
    double cuts[64];
    std::vector<double> many;
    std::size_t count = 0;
    for (std::size_t k = 0; k < n; ++k) {
        const auto& a = p[k];
        const auto& b = p[(k + 1) % n];
        // Half-open in x, so a vertex on the line counts for exactly one of its edges.
        if ((a[0] <= x) == (b[0] <= x))
            continue;
        const double r = a[1] + (b[1] - a[1]) * (x - a[0]) / (b[0] - a[0]);
        if (count < 64)
            cuts[count] = r;
        else {
            if (many.empty())
                many.assign(cuts, cuts + 64);
            many.push_back(r);
        }
        ++count;
    }
    double* c = many.empty() ? cuts : many.data();
    std::sort(c, c + count);
    for (std::size_t k = 0; k + 1 < count; k += 2)
        out.push_back({c[k], c[k + 1]});
}

} // namespace

void SweepOutlines(twColumnTarget& target, const std::vector<Outline>& from, const std::vector<Outline>& to) {
    twStockField& field = target.Field();
    const twGridInfo& g = field.Grid();
    // The pieces whose union is the swept region: both placements and each edge's band between.
    std::vector<Outline> pieces;
    for (std::size_t o = 0; o < from.size() && o < to.size(); ++o) {
        const Outline& a = from[o];
        const Outline& b = to[o];
        pieces.push_back(a);
        pieces.push_back(b);
        if (a.size() != b.size())
            continue;
        for (std::size_t k = 0; k < a.size(); ++k) {
            const std::size_t n = (k + 1) % a.size();
            if (a[k] == b[k] && a[n] == b[n])
                continue;
            pieces.push_back({a[k], a[n], b[n], b[k]});
        }
    }
    double xLo = std::numeric_limits<double>::infinity();
    double xHi = -xLo;
    std::vector<std::array<double, 2>> pieceRange;
    for (const Outline& piece : pieces) {
        double lo = std::numeric_limits<double>::infinity();
        double hi = -lo;
        for (const auto& p : piece) {
            lo = std::min(lo, p[0]);
            hi = std::max(hi, p[0]);
        }
        pieceRange.push_back({lo, hi});
        xLo = std::min(xLo, lo);
        xHi = std::max(xHi, hi);
    }
    if (!(xLo <= xHi))
        return;
    const double first = std::max(0.0, std::ceil((xLo - g.originX) / g.spacing - 0.5));
    const double last = std::min(double(g.nx - 1), std::floor((xHi - g.originX) / g.spacing - 0.5));
    std::vector<std::array<double, 2>> spans;
    for (double k = first; k <= last; ++k) {
        const std::int32_t i = std::int32_t(k);
        const double x = g.CentreX(i);
        spans.clear();
        for (std::size_t p = 0; p < pieces.size(); ++p)
            if (x >= pieceRange[p][0] && x <= pieceRange[p][1])
                CrossPolygon(pieces[p].data(), pieces[p].size(), x, spans);
        // Signed radii fold at the axis: what reaches across it removes everything out to the
        // farther side.
        for (auto& span : spans) {
            if (span[0] >= 0)
                continue;
            span = span[1] <= 0 ? std::array<double, 2>{-span[1], -span[0]}
                                : std::array<double, 2>{0.0, std::max(-span[0], span[1])};
        }
        const std::size_t n = MergeIntervals(spans.data(), spans.size());
        for (std::size_t s = 0; s < n; ++s)
            target.Apply(i, 0, spans[s][0], spans[s][1]);
    }
}

} // namespace Vornal::kernels
