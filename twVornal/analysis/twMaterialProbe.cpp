/*
 * Answers where material is, across several placed stocks, at world points. The constructor keeps
 * each non-null stock with the inverse of its placement and records the finest spacing and the
 * world box of all the stocks. Value maps a world point into each stock's frame, asks ValueIn
 * there and takes the largest answer, which is the union of the materials. FarthestMaterial
 * follows a ray through each stock, reading a column directly when the ray runs along it and
 * otherwise by sampling and then bisection. Every lookup reuses one mutable interval buffer, which
 * each call overwrites.
 */
#include "analysis/twMaterialProbe.h"

#include "stock/twStockField.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Vornal {

twMaterialProbe::twMaterialProbe(std::vector<twPlacedStock> stocks) {
    // Starts at infinity so that the smallest spacing wins; it becomes 1 when there is no stock.
    spacing_ = std::numeric_limits<double>::infinity();
    for (const twPlacedStock& placed : stocks) {
        if (!placed.stock)
            continue;
        Entry e;
        e.placed = placed;
        // The inverse placement maps world points into the stock's own frame, where its columns
        // are read.
        e.toStock = placed.placement.Inverse();
        e.spacing = placed.stock->Grid().spacing;
        spacing_ = std::min(spacing_, e.spacing);
        const twBox3 box = placed.stock->BoundingBox();
        // The world bounds take all eight rotated corners of each stock box, so they enclose it
        // under any rigid placement.
        if (!box.IsEmpty())
            for (int k = 0; k < 8; ++k)
                bounds_.Extend(
                    placed.placement.Apply({k & 1 ? box.max.x : box.min.x, k & 2 ? box.max.y : box.min.y,
                                            k & 4 ? box.max.z : box.min.z}));
        stocks_.push_back(e);
    }
    if (!std::isfinite(spacing_))
        spacing_ = 1;
}

double twMaterialProbe::ValueIn(const Entry& e, const twVec3& p) const {
    const twStock& stock = *e.placed.stock;
    const twGridInfo& g = stock.Grid();
    // Values are clipped to half of this stock's own spacing.
    const double half = 0.5 * e.spacing;
    double along = 0;
    std::int32_t i = 0;
    std::int32_t j = 0;
    // A turned stock is indexed by the position along its axis only (j stays 0), and the distance
    // from the axis plays the part of the height.
    if (stock.Kind() == twStockKind::Revolved) {
        const twTurningAxis& axis = stock.RevolvedAxis();
        const twVec3 w = p - axis.origin;
        const double a = Dot(w, axis.direction);
        along = Length(w - axis.direction * a);
        const double fi = std::floor((a - g.originX) / g.spacing);
        // Points outside the grid are as far outside as the clip allows; the negated test also
        // sends NaN coordinates there.
        if (!(fi >= 0 && fi < g.nx))
            return -half;
        i = std::int32_t(fi);
    } else {
        const double fi = std::floor((p.x - g.originX) / g.spacing);
        const double fj = std::floor((p.y - g.originY) / g.spacing);
        if (!(fi >= 0 && fi < g.nx && fj >= 0 && fj < g.ny))
            return -half;
        i = std::int32_t(fi);
        j = std::int32_t(fj);
        along = p.z;
    }
    stock.ColumnIntervals(i, j, column_);
    double best = -half;
    for (const twInterval& v : column_)
        best = std::max(best, std::min(along - v.lo, v.hi - along));
    return std::clamp(best, -half, half);
}

double twMaterialProbe::Value(const twVec3& world) const {
    // The floor is half the finest spacing, so with no stocks every point is outside by that much.
    double best = -0.5 * spacing_;
    for (const Entry& e : stocks_)
        best = std::max(best, ValueIn(e, e.toStock.Apply(world)));
    return best;
}

std::optional<double> twMaterialProbe::FarthestMaterial(const twVec3& origin, const twVec3& direction) const {
    std::optional<double> farthest;
    for (const Entry& e : stocks_) {
        const twStock& stock = *e.placed.stock;
        const twVec3 o = e.toStock.Apply(origin);
        // The direction is mapped without translation. When it has no x or y part in the stock's
        // frame, the ray stays in one column.
        const twVec3 d = e.toStock.ApplyToVector(direction);
        // Along a column the material is known exactly.
        if (stock.Kind() != twStockKind::Revolved && std::fabs(d.x) < 1e-12 && std::fabs(d.y) < 1e-12) {
            const twGridInfo& g = stock.Grid();
            const double fi = std::floor((o.x - g.originX) / g.spacing);
            const double fj = std::floor((o.y - g.originY) / g.spacing);
            if (!(fi >= 0 && fi < g.nx && fj >= 0 && fj < g.ny))
                continue;
            stock.ColumnIntervals(std::int32_t(fi), std::int32_t(fj), column_);
            for (const twInterval& v : column_) {
                // These are the ray parameters at both ends of an interval; the larger one is
                // where the ray leaves it. An interval lying wholly behind the origin gives a
                // negative value and is skipped.
                const double t0 = (v.lo - o.z) / d.z;
                const double t1 = (v.hi - o.z) / d.z;
                const double t = std::max(t0, t1);
                if (t >= 0)
                    farthest = std::max(farthest.value_or(0.0), t);
            }
            continue;
        }
        // Elsewhere: steps of a quarter cell to where the ray leaves the stock's box, then the
        // last material found is narrowed down by halving.
        const twBox3 box = stock.BoundingBox();
        if (box.IsEmpty())
            continue;
        double tExit = 0;
        for (int k = 0; k < 8; ++k) {
            const twVec3 corner{k & 1 ? box.max.x : box.min.x, k & 2 ? box.max.y : box.min.y,
                                k & 4 ? box.max.z : box.min.z};
            // The largest projection of the box corners onto the ray bounds the parameter at which
            // the ray has left the box.
            tExit = std::max(tExit, Dot(corner - o, d) / Dot(d, d));
        }
        const double step = 0.25 * e.spacing;
        // Two extra steps go past that bound, and the count is capped at 2^22 samples.
        const std::int64_t steps = std::min<std::int64_t>(std::int64_t(tExit / step) + 2, 1 << 22);
        std::optional<double> last;
        for (std::int64_t k = 0; k <= steps; ++k) {
            const double t = k * step;
            if (ValueIn(e, o + d * t) > 0)
                last = t;
        }
        if (!last)
            continue;
        double lo = *last;
        double hi = *last + step;
        // Forty halvings narrow the last quarter-cell step to below a trillionth of its length,
        // and lo always stays on a sample found inside material.
        for (int k = 0; k < 40; ++k) {
            const double mid = 0.5 * (lo + hi);
            (ValueIn(e, o + d * mid) > 0 ? lo : hi) = mid;
        }
        farthest = std::max(farthest.value_or(0.0), lo);
    }
    return farthest;
}

} // namespace Vornal
