/*
 * Splits the stock into pieces: LabelChunks gives every column interval a piece number by joining
 * overlapping intervals of neighbouring columns with union-find, and ChunkVolumes, FixedChunks,
 * ChunksToRemove and RemoveChunks work from those labels to measure, classify and delete pieces.
 * ChunkSurface and MeshOf turn one piece into a separate mesh. twChunkDetector caches the labels
 * plus a connection signature per column, so after a move it relabels only when the connections
 * near the changed box differ. twChunkMonitor drives the detector move by move, hands small free
 * pieces to waiting processes and then recounts.
 */
#include "analysis/twChunks.h"

#include "stock/twStockField.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

namespace Vornal {
namespace {

// Disjoint sets over interval indices. Every root is the smallest index of its set, because Join
// hangs the larger root under the smaller.
class UnionFind {
public:
    explicit UnionFind(std::size_t n) : parent_(n) { std::iota(parent_.begin(), parent_.end(), 0u); }

    // Path halving: each step points x at its grandparent, which shortens later searches without
    // changing any root.
    std::uint32_t Find(std::uint32_t x) {
        while (parent_[x] != x) {
            parent_[x] = parent_[parent_[x]];
            x = parent_[x];
        }
        return x;
    }
    void Join(std::uint32_t a, std::uint32_t b) {
        a = Find(a);
        b = Find(b);
        if (a != b)
            parent_[std::max(a, b)] = std::min(a, b);
    }

private:
    std::vector<std::uint32_t> parent_;
};

// Intervals that only touch at an end, such as 0..3 and 3..5, do not count as overlapping, so they
// stay in separate pieces.
bool Overlap(const twInterval& a, const twInterval& b) {
    return a.lo < b.hi && b.lo < a.hi;
}

// Calls join(k, m) for every overlapping pair of two sorted interval lists.
template <class Fn>
void Overlaps(const std::vector<twInterval>& a, const std::vector<twInterval>& b, Fn&& join) {
    // Both lists must be sorted by position. The list whose interval ends first advances, since
    // that interval cannot meet any later interval of the other list. Example: a = 0..3, 5..8 and
    // b = 2..6 report (0,0) and then (1,0).
    std::size_t k = 0;
    std::size_t m = 0;
    while (k < a.size() && m < b.size()) {
        if (Overlap(a[k], b[m]))
            join(k, m);
        if (a[k].hi < b[m].hi)
            ++k;
        else
            ++m;
    }
}

} // namespace

twChunkLabels LabelChunks(const twStock& stock) {
    const twGridInfo& g = stock.Grid();
    // A turned stock has a single row of slices along its axis, so only i-neighbours are compared.
    const std::int32_t ny = stock.Kind() == twStockKind::Revolved ? 1 : g.ny;
    twChunkLabels labels;
    labels.nx = g.nx;
    labels.ny = ny;
    const std::size_t columns = std::size_t(g.nx) * std::size_t(ny);
    // The first pass writes each column's interval count into the slot after it, and the prefix
    // sum below turns every entry into the start of its column. Example: counts 2, 0, 3 give
    // columnStart 0, 2, 2, 5.
    labels.columnStart.assign(columns + 1, 0);
    std::vector<twInterval> column;
    for (std::int32_t j = 0; j < ny; ++j)
        for (std::int32_t i = 0; i < g.nx; ++i) {
            stock.ColumnIntervals(i, j, column);
            labels.columnStart[std::size_t(j) * std::size_t(g.nx) + std::size_t(i) + 1] =
                std::uint32_t(column.size());
        }
    for (std::size_t c = 0; c < columns; ++c)
        labels.columnStart[c + 1] += labels.columnStart[c];
    UnionFind sets(labels.columnStart.back());
    std::vector<twInterval> here;
    std::vector<twInterval> there;
    auto index = [&](std::int32_t i, std::int32_t j) {
        return labels.columnStart[std::size_t(j) * std::size_t(g.nx) + std::size_t(i)];
    };
    // Each column is joined only to its right and upper neighbours; together these cover every
    // adjacent pair once.
    for (std::int32_t j = 0; j < ny; ++j)
        for (std::int32_t i = 0; i < g.nx; ++i) {
            stock.ColumnIntervals(i, j, here);
            if (here.empty())
                continue;
            const std::uint32_t base = index(i, j);
            if (i + 1 < g.nx) {
                stock.ColumnIntervals(i + 1, j, there);
                const std::uint32_t other = index(i + 1, j);
                Overlaps(here, there, [&](std::size_t k, std::size_t m) {
                    sets.Join(base + std::uint32_t(k), other + std::uint32_t(m));
                });
            }
            if (j + 1 < ny) {
                stock.ColumnIntervals(i, j + 1, there);
                const std::uint32_t other = index(i, j + 1);
                Overlaps(here, there, [&](std::size_t k, std::size_t m) {
                    sets.Join(base + std::uint32_t(k), other + std::uint32_t(m));
                });
            }
        }
    // Numbers the pieces densely from 0 in the order of their lowest interval index, since each
    // root is that index.
    labels.label.assign(labels.columnStart.back(), -1);
    std::vector<std::int32_t> ofRoot(labels.label.size(), -1);
    for (std::uint32_t n = 0; n < labels.label.size(); ++n) {
        const std::uint32_t root = sets.Find(n);
        if (ofRoot[root] < 0)
            ofRoot[root] = labels.count++;
        labels.label[n] = ofRoot[root];
    }
    return labels;
}

std::vector<double> ChunkVolumes(const twStock& stock, const twChunkLabels& labels) {
    std::vector<double> volumes(std::size_t(labels.count), 0.0);
    const double h = stock.Grid().spacing;
    const bool revolved = stock.Kind() == twStockKind::Revolved;
    std::vector<twInterval> column;
    for (std::int32_t j = 0; j < labels.ny; ++j)
        for (std::int32_t i = 0; i < labels.nx; ++i) {
            stock.ColumnIntervals(i, j, column);
            for (std::size_t k = 0; k < column.size(); ++k) {
                const twInterval& v = column[k];
                // For a turned stock lo and hi act as radii, so an interval is a ring of width h
                // with volume pi * (hi^2 - lo^2) * h; for example lo 0, hi 2, h 1 gives 4 pi.
                // Otherwise the interval is a prism with an h by h cross-section; for example hi
                // 5, lo 2, h 0.5 gives 0.75.
                const double amount = revolved
                                          ? std::numbers::pi * (double(v.hi) * v.hi - double(v.lo) * v.lo) * h
                                          : (double(v.hi) - v.lo) * h * h;
                volumes[std::size_t(labels.LabelOf(i, j, k))] += amount;
            }
        }
    return volumes;
}

std::vector<bool> FixedChunks(const twStock& stock, const twChunkLabels& labels,
                              const std::vector<twVec3>& fixtures, double tolerance) {
    std::vector<bool> fixed(std::size_t(labels.count), false);
    if (labels.count == 0)
        return fixed;
    // On a tie the lowest piece number is chosen, because max_element returns the first largest
    // value.
    if (fixtures.empty()) {
        const std::vector<double> volumes = ChunkVolumes(stock, labels);
        fixed[std::size_t(std::max_element(volumes.begin(), volumes.end()) - volumes.begin())] = true;
        return fixed;
    }
    const twGridInfo& g = stock.Grid();
    const bool revolved = stock.Kind() == twStockKind::Revolved;
    const double tol = std::max(tolerance, 0.0);
    std::vector<twInterval> column;
    // Clamp points that are not finite are skipped.
    for (const twVec3& p : fixtures) {
        if (!IsFinite(p))
            continue;
        double x = p.x;
        double y = p.y;
        double along = p.z;
        // For a turned stock the point is expressed as its distance along the axis (x) and its
        // distance from the axis (along), matching the slices and their radial intervals. Row 0 is
        // the only row searched.
        if (revolved) {
            const twTurningAxis& axis = stock.RevolvedAxis();
            const twVec3 w = p - axis.origin;
            x = Dot(w, axis.direction);
            along = Length(w - axis.direction * x);
            y = g.originY;
        }
        // Takes the columns within the tolerance of the point. A point off the grid gives i0 > i1,
        // and then nothing is checked.
        const std::int32_t i0 =
            std::max<std::int32_t>(0, std::int32_t(std::floor((x - tol - g.originX) / g.spacing)));
        const std::int32_t i1 = std::min<std::int32_t>(
            labels.nx - 1, std::int32_t(std::floor((x + tol - g.originX) / g.spacing)));
        std::int32_t j0 = 0;
        std::int32_t j1 = 0;
        if (!revolved) {
            j0 = std::max<std::int32_t>(0, std::int32_t(std::floor((y - tol - g.originY) / g.spacing)));
            j1 = std::min<std::int32_t>(labels.ny - 1,
                                        std::int32_t(std::floor((y + tol - g.originY) / g.spacing)));
        }
        for (std::int32_t j = j0; j <= j1; ++j)
            for (std::int32_t i = i0; i <= i1; ++i) {
                stock.ColumnIntervals(i, j, column);
                // An interval holds the point when along lies within it after widening both ends
                // by tol.
                for (std::size_t k = 0; k < column.size(); ++k)
                    if (along >= column[k].lo - tol && along <= column[k].hi + tol)
                        fixed[std::size_t(labels.LabelOf(i, j, k))] = true;
            }
    }
    return fixed;
}

std::vector<bool> ChunksToRemove(const std::vector<bool>& fixed, const std::vector<double>& volumes,
                                 const twChunkRemoval& removal) {
    std::vector<bool> remove(fixed.size(), false);
    const bool any = removal.removeFixed || removal.removeUnfixed;
    // Example: with removeUnfixed on and minimumVolume 10, a fixed piece of volume 5 is removed as
    // well. With both switches off nothing goes, however small.
    for (std::size_t c = 0; c < fixed.size(); ++c)
        remove[c] = (fixed[c] ? removal.removeFixed : removal.removeUnfixed) ||
                    (any && c < volumes.size() && volumes[c] < removal.minimumVolume);
    return remove;
}

std::uint64_t RemoveChunks(twStock& stock, const twChunkLabels& labels, const std::vector<bool>& remove) {
    // When nothing is marked, the pass over the stock is skipped.
    if (std::none_of(remove.begin(), remove.end(), [](bool r) { return r; }))
        return 0;
    // The predicate keeps an interval when it returns true. Intervals with a negative or
    // out-of-range label stay.
    return stock.RemoveIntervals([&](std::int32_t i, std::int32_t j, std::size_t k) {
        const std::int32_t piece = labels.LabelOf(i, j, k);
        return !(piece >= 0 && std::size_t(piece) < remove.size() && remove[std::size_t(piece)]);
    });
}

twSurfaceMesh ChunkSurface(twStock& stock, const twChunkLabels& labels, std::int32_t piece) {
    // The stock is stripped down to the one piece so its surface can be built, then restored from
    // the snapshot. The restore also happens when building throws, so callers see the stock
    // unchanged.
    const twStockSnapshot before = stock.Snapshot();
    twSurfaceMesh mesh;
    try {
        stock.RemoveIntervals(
            [&](std::int32_t i, std::int32_t j, std::size_t k) { return labels.LabelOf(i, j, k) == piece; });
        mesh = BuildClosedSurface(stock);
    } catch (...) {
        stock.Restore(before);
        throw;
    }
    stock.Restore(before);
    return mesh;
}

misc::twAutoPointer<cadcam::twTMesh<float>> MeshOf(const twSurfaceMesh& surface) {
    using Mesh = cadcam::twTMesh<float>;
    // Copies points and triangles into shared arrays of a metric mesh; normals are computed once
    // the data is set.
    misc::twAutoPointer<Mesh> mesh(new Mesh(measures::Metric));
    typename Mesh::SharedPoints points(new typename Mesh::PointArray);
    typename Mesh::SharedTriangles triangles(new typename Mesh::TriangleArray);
    points->reserve(surface.points.size());
    for (const auto& p : surface.points)
        points->push_back({p[0], p[1], p[2]});
    triangles->reserve(surface.triangles.size());
    for (const auto& t : surface.triangles) {
        typename Mesh::Triangle triangle;
        triangle.indices = t;
        triangles->push_back(triangle);
    }
    mesh->SetData(points, triangles);
    mesh->ComputeNormals();
    return mesh;
}

void twChunkDetector::Reset() {
    stock_ = nullptr;
    generation_ = 0;
    labels_ = twChunkLabels{};
    signatures_.clear();
}

std::uint64_t twChunkDetector::Signature(const twStock& stock, std::int32_t i, std::int32_t j) {
    // How the column's intervals meet those of its right and upper neighbours: equal signatures
    // everywhere around a change mean the pieces are joined as before.
    const twGridInfo& g = stock.Grid();
    stock.ColumnIntervals(i, j, a_);
    // Mixes with xor and then multiply over the interval count and, for each side, a side marker
    // followed by the index pairs of overlapping intervals. A neighbour beyond the grid edge
    // contributes only its marker.
    std::uint64_t h = 1469598103934665603ull ^ a_.size();
    auto mix = [&](std::uint64_t v) { h = (h ^ v) * 1099511628211ull; };
    mix(a_.size());
    for (int side = 0; side < 2; ++side) {
        const std::int32_t ni = side == 0 ? i + 1 : i;
        const std::int32_t nj = side == 0 ? j : j + 1;
        mix(0xFFFF0000u + std::uint64_t(side));
        if (ni >= g.nx || nj >= g.ny)
            continue;
        stock.ColumnIntervals(ni, nj, b_);
        Overlaps(a_, b_, [&](std::size_t k, std::size_t m) { mix((std::uint64_t(k) << 20) ^ m); });
    }
    return h;
}

// Labels the whole stock and records what the labels belong to: the stock address, the field
// generation and the grid, which Count checks before trusting the labels. A turned stock gets no
// signatures, so Count always relabels it.
void twChunkDetector::Relabel(const twStock& stock) {
    labels_ = LabelChunks(stock);
    stock_ = &stock;
    generation_ = stock.Field().generation;
    grid_ = stock.Grid();
    signatures_.clear();
    if (stock.Kind() == twStockKind::Revolved)
        return;
    signatures_.resize(std::size_t(grid_.nx) * std::size_t(grid_.ny));
    for (std::int32_t j = 0; j < grid_.ny; ++j)
        for (std::int32_t i = 0; i < grid_.nx; ++i)
            signatures_[std::size_t(j) * std::size_t(grid_.nx) + std::size_t(i)] = Signature(stock, i, j);
}

std::int32_t twChunkDetector::Count(const twStock& stock, const twBox3* changedBox) {
    const twGridInfo& g = stock.Grid();
    // The cached labels are reused only for the same stock, field generation and grid. Any
    // difference, a missing box or an empty signature table forces a full relabel.
    const bool sameLayout = stock_ == &stock && generation_ == stock.Field().generation && g.nx == grid_.nx &&
                            g.ny == grid_.ny && g.spacing == grid_.spacing && g.originX == grid_.originX &&
                            g.originY == grid_.originY;
    if (!sameLayout || !changedBox || signatures_.empty()) {
        Relabel(stock);
        return labels_.count;
    }
    // An empty changed box means nothing was cut, so the previous count stands.
    if (changedBox->IsEmpty())
        return labels_.count;
    // The box's columns are widened by two on every side, so columns whose signature covers a
    // changed right or upper neighbour are rechecked too.
    const std::int32_t i0 =
        std::max<std::int32_t>(0, std::int32_t(std::floor((changedBox->min.x - g.originX) / g.spacing)) - 2);
    const std::int32_t i1 = std::min<std::int32_t>(
        g.nx - 1, std::int32_t(std::floor((changedBox->max.x - g.originX) / g.spacing)) + 2);
    const std::int32_t j0 =
        std::max<std::int32_t>(0, std::int32_t(std::floor((changedBox->min.y - g.originY) / g.spacing)) - 2);
    const std::int32_t j1 = std::min<std::int32_t>(
        g.ny - 1, std::int32_t(std::floor((changedBox->max.y - g.originY) / g.spacing)) + 2);
    // The search stops at the first signature that differs; the outer loop condition ends the row
    // loop as well.
    bool same = true;
    for (std::int32_t j = j0; j <= j1 && same; ++j)
        for (std::int32_t i = i0; i <= i1; ++i)
            if (signatures_[std::size_t(j) * std::size_t(g.nx) + std::size_t(i)] != Signature(stock, i, j)) {
                same = false;
                break;
            }
    // Relabels the whole stock when a signature differs; when all are equal, the old labels and
    // count are kept.
    if (!same)
        Relabel(stock);
    return labels_.count;
}

void twChunkMonitor::Start(const twStock& stock) {
    // Resetting drops the cached labels, so Count labels the stock in full.
    detector_.Reset();
    count_ = detector_.Count(stock);
    started_ = true;
}

twChunkOutcome twChunkMonitor::AfterMove(twStock& stock, const twBox3& changedBox,
                                         const std::vector<twVec3>& fixtures, const twChunkRemoval& removal,
                                         std::size_t waiting) {
    twChunkOutcome outcome;
    if (!started_)
        Start(stock);
    outcome.before = count_;
    outcome.after = detector_.Count(stock, &changedBox);
    outcome.changed = outcome.after != outcome.before;
    count_ = outcome.after;
    // When there are fewer than two pieces, or as many as before, there is nothing to hand over or
    // remove.
    if (outcome.after < 2 || !outcome.changed)
        return outcome;
    const twChunkLabels labels = detector_.Labels();
    const std::vector<double> volumes = ChunkVolumes(stock, labels);
    // The stock's resolution serves as the tolerance for clamp points.
    const std::vector<bool> fixed = FixedChunks(stock, labels, fixtures, stock.Resolution());
    std::vector<bool> remove = ChunksToRemove(fixed, volumes, removal);
    // The smallest free pieces go to the waiting chunk processes rather than away.
    std::vector<std::int32_t> free;
    // Only unfixed pieces can be handed over. Without fixtures the largest piece counts as fixed,
    // so it never goes.
    for (std::int32_t c = 0; c < labels.count; ++c)
        if (!fixed[std::size_t(c)])
            free.push_back(c);
    std::sort(free.begin(), free.end(), [&](std::int32_t a, std::int32_t b) {
        return volumes[std::size_t(a)] < volumes[std::size_t(b)];
    });
    // Each of the smallest free pieces, up to the number waiting, is meshed before removal and
    // then marked, so it leaves the stock even when the removal settings would keep it. Example:
    // free volumes 8, 2 and 5 with waiting 2 hand over the pieces of 2 and 5.
    for (std::size_t k = 0; k < free.size() && k < waiting; ++k) {
        outcome.handedOver.push_back(ChunkSurface(stock, labels, free[k]));
        remove[std::size_t(free[k])] = true;
    }
    outcome.removed = RemoveChunks(stock, labels, remove);
    // After a removal the stock is labelled in full, so the next move compares against the pieces
    // actually left.
    if (outcome.removed)
        count_ = detector_.Count(stock);
    return outcome;
}

} // namespace Vornal
