#include "stock/twStock.h"

#include "stock/twKernels.h"
#include "stock/twStockBuild.h"
#include "stock/twStockField.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <sstream>
#include <unordered_map>

namespace Vornal {
namespace {

[[noreturn]] void RefuseMove(const std::string& why) {
    throw twStockError(twStockError::BadMove, "The move is refused: " + why + ".");
}

// Chords of an arc stay within a tenth of the resolution of it.
int ChordCount(const twToolPath& path, double resolution) {
    const twVec3 c = path.Centre();
    const twVec3 a = path.Axis();
    auto radiusOf = [&](const twVec3& p) {
        const twVec3 v = p - c;
        return Length(v - a * Dot(v, a));
    };
    const double radius = std::max(radiusOf(path.PositionAt(0)), radiusOf(path.PositionAt(1)));
    const double sagitta = 0.1 * resolution;
    const double step = sagitta >= radius ? 0.5 * std::numbers::pi : 2.0 * std::acos(1.0 - sagitta / radius);
    const double n = std::ceil(std::fabs(path.Sweep()) / step);
    return int(std::clamp(n, 1.0, 1e6));
}

// Poses close enough that no point of the tool moves more than half the resolution between two.
int PoseCount(const twToolPath& path, double reach, double resolution) {
    const double motion = path.Length() + reach * path.TurnAngle();
    return int(std::clamp(std::ceil(motion / (0.5 * resolution)), 1.0, 1e6));
}

// Which stretches of a path may bring the tool near the grid. Every point of the path between two
// fractions lies within half their distance times the path's greatest speed of the point at their
// middle, and a chord or pose between them within the tool's reach of that ball: a stretch whose
// ball, grown by the reach and a cell, stays beside the grid touches no column, and skipping it
// changes nothing. A long move far from the stock then costs the few balls that prove it.
class twGridReach {
public:
    // reach: how far across the columns the tool extends from a point of the path.
    twGridReach(const twToolPath& path, const twGridInfo& grid, double reach) : path_(path), reach_(reach) {
        if (path.GetKind() == twToolPath::Kind::Line) {
            speed_ = Length(path.PositionAt(1) - path.Start().position);
        } else {
            const twVec3 v = path.Start().position - path.Centre();
            const double r0 = Length(v - path.Axis() * Dot(v, path.Axis()));
            const double r = std::max(std::fabs(r0), std::fabs(r0 + path.RadiusChange()));
            speed_ =
                std::sqrt(r * path.Sweep() * r * path.Sweep() + path.RadiusChange() * path.RadiusChange() +
                          path.AxisAdvance() * path.AxisAdvance());
        }
        xLo_ = grid.originX;
        yLo_ = grid.originY;
        xHi_ = grid.originX + grid.nx * grid.spacing;
        yHi_ = grid.originY + grid.ny * grid.spacing;
        margin_ = grid.spacing;
    }

    // Whether the tool may reach a column from a point of the path between the fractions fa <= fb;
    // when not, a box holding the tool there joins toolBox.
    bool MayReach(double fa, double fb, twBox3* toolBox) const {
        const twVec3 m = path_.PositionAt(0.5 * (fa + fb));
        const double ball = 0.5 * (fb - fa) * speed_ * (1 + 1e-9);
        const double dx = std::max({xLo_ - m.x, m.x - xHi_, 0.0});
        const double dy = std::max({yLo_ - m.y, m.y - yHi_, 0.0});
        const double rounding = 1e-6 * (1 + std::fabs(m.x) + std::fabs(m.y) + ball);
        if (std::hypot(dx, dy) <= ball + reach_ + margin_ + rounding)
            return true;
        if (toolBox) {
            const double r = ball + reach_;
            toolBox->Extend(m - twVec3{r, r, r});
            toolBox->Extend(m + twVec3{r, r, r});
        }
        return false;
    }

private:
    const twToolPath& path_;
    double reach_;
    double speed_ = 0;
    double xLo_ = 0;
    double yLo_ = 0;
    double xHi_ = 0;
    double yHi_ = 0;
    double margin_ = 0;
};

// Calls fn(k) for k in [begin, end) in order, leaving out the ranges of k whose stretch of the path
// (from span(ka, kb).first to .second) cannot reach the grid.
template <class Span, class Fn>
void ForReaching(int begin, int end, const twGridReach& reach, twBox3* toolBox, const Span& span, Fn&& fn) {
    constexpr int kFew = 16;
    if (begin >= end)
        return;
    const auto [fa, fb] = span(begin, end);
    if (!reach.MayReach(fa, fb, toolBox))
        return;
    if (end - begin <= kFew) {
        for (int k = begin; k < end; ++k)
            fn(k);
        return;
    }
    const int middle = begin + (end - begin) / 2;
    ForReaching(begin, middle, reach, toolBox, span, fn);
    ForReaching(middle, end, reach, toolBox, span, fn);
}

// Calls fn(g0, g1, k) for the chords k of n whose parameter range meets [f0, f1], with the
// fractions of the chord that lie inside; with a reach, only those that may touch the grid.
template <class Fn>
void ForChords(int n, double f0, double f1, const twGridReach* reach, twBox3* toolBox, Fn&& fn) {
    const int first = std::clamp(int(std::floor(f0 * n)), 0, n - 1);
    auto chord = [&](int k) {
        const double c0 = double(k) / n;
        const double g0 = std::clamp((f0 - c0) * n, 0.0, 1.0);
        const double g1 = std::clamp((f1 - c0) * n, 0.0, 1.0);
        if (g1 < g0 || (g1 == g0 && k != first))
            return;
        fn(g0, g1, k);
    };
    // The chords from the first on that begin at or before f1.
    int end = std::clamp(int(std::floor(f1 * n)) + 2, first + 1, n);
    while (end > first + 1 && double(end - 1) / n > f1)
        --end;
    while (end < n && !(double(end) / n > f1))
        ++end;
    if (double(first) / n > f1)
        return;
    if (!reach) {
        for (int k = first; k < end; ++k)
            chord(k);
        return;
    }
    ForReaching(
        first, end, *reach, toolBox,
        [&](int ka, int kb) { return std::pair(double(ka) / n, double(kb) / n); }, chord);
}

// Calls fn(f) for the poses of a sampled move: both ends of the piece and every pose of the
// move's fixed sampling in between; with a reach, of those between only the ones whose tool may
// touch the grid.
template <class Fn>
void ForPoses(int n, double f0, double f1, const twGridReach* reach, twBox3* toolBox, Fn&& fn) {
    fn(f0);
    // The poses k / n with f0 < k / n < f1.
    const int begin = int(std::floor(f0 * n)) + 1;
    int end = begin;
    if (begin < n && double(begin) / n < f1) {
        end = std::clamp(int(std::ceil(f1 * n)) + 1, begin, n);
        while (end > begin && !(double(end - 1) / n < f1))
            --end;
        while (end < n && double(end) / n < f1)
            ++end;
    }
    auto pose = [&](int k) {
        const double f = double(k) / n;
        if (f > f0)
            fn(f);
    };
    if (!reach) {
        for (int k = begin; k < end; ++k)
            pose(k);
    } else {
        ForReaching(
            begin, end, *reach, toolBox,
            [&](int ka, int kb) { return std::pair(double(ka) / n, double(kb - 1) / n); }, pose);
    }
    if (f1 > f0)
        fn(f1);
}

// How far a revolving part standing at a pose reaches from its tip, along its axis and across it.
double PoseReach(const twRevolvedShape& shape) {
    return std::max(std::fabs(shape.bottom), std::fabs(shape.top)) + shape.maxRadius;
}

// A revolving part along a path: closed forms while the tool keeps +Z, poses otherwise.
void MillPath(kernels::twColumnTarget& target, const twRevolvedShape& shape, const twToolPath& path,
              double f0, double f1, double reach, double resolution, twBox3* toolBox) {
    if (shape.IsEmpty())
        return;
    const twGridInfo& grid = target.Field().Grid();
    if (path.KeepsAxisAlongZ()) {
        if (path.GetKind() == twToolPath::Kind::Line) {
            kernels::SweepLine(target, shape, path.Start().position, path.PositionAt(1), f0, f1, toolBox);
            return;
        }
        const int n = ChordCount(path, resolution);
        const twGridReach near(path, grid, shape.maxRadius);
        ForChords(n, f0, f1, &near, toolBox, [&](double g0, double g1, int k) {
            kernels::SweepLine(target, shape, path.PositionAt(double(k) / n),
                               path.PositionAt(double(k + 1) / n), g0, g1, toolBox);
        });
        return;
    }
    const int n = PoseCount(path, reach, resolution);
    const twGridReach near(path, grid, PoseReach(shape));
    ForPoses(n, f0, f1, &near, toolBox, [&](double f) {
        const twPose pose = path.PoseAt(f);
        kernels::StampPose(target, shape, pose.position, pose.Axis(), toolBox);
    });
}

bool SamePath(const twToolPath& a, const twToolPath& b, const twVec3& offset) {
    constexpr double tolerance = 1e-9;
    auto near = [&](const twVec3& p, const twVec3& q) {
        return Length(p - q) <= tolerance * (1 + Length(p));
    };
    if (a.GetKind() != b.GetKind() || !near(a.Start().position + offset, b.Start().position) ||
        !near(a.PositionAt(1) + offset, b.PositionAt(1)))
        return false;
    if (a.GetKind() == twToolPath::Kind::Line)
        return true;
    return near(a.Axis(), b.Axis()) && std::fabs(a.Sweep() - b.Sweep()) <= tolerance &&
           near(a.PositionAt(0.5) + offset, b.PositionAt(0.5));
}

// The direction from the axis that counts as positive radius for a whole move: towards the
// tool's reference point where it starts (or ends) off the axis.
twVec3 RadialSide(const twToolPath& path, const twTurningAxis& axis) {
    const twVec3 d = Normalized(axis.direction);
    for (const twVec3& p : {path.Start().position, path.PositionAt(1)}) {
        twVec3 side = p - axis.origin;
        side = side - d * Dot(side, d);
        if (Length(side) > 1e-9)
            return Normalized(side);
    }
    twVec3 side = Rotate(path.Start().orientation, {1, 0, 0});
    side = side - d * Dot(side, d);
    if (!(Length(side) > 1e-9))
        side = std::fabs(d.x) < 0.9 ? Cross(d, twVec3{1, 0, 0}) : Cross(d, twVec3{0, 1, 0});
    return Normalized(side);
}

// An insert's outlines in the plane of axial position and signed radius. The sign tells the side of
// the axis in the plane through the axis and the given direction, so that a tool crossing the axis
// moves straight in this plane; points off that plane lie farther out.
std::vector<std::vector<std::array<double, 2>>> ProjectInsert(const twInsertShape& insert, const twPose& pose,
                                                              const twTurningAxis& axis, const twVec3& e) {
    std::vector<std::vector<std::array<double, 2>>> out;
    const twVec3 d = Normalized(axis.direction);
    const twVec3 across = Cross(d, e);
    for (const auto& outline : insert.outlines) {
        std::vector<std::array<double, 2>> projected;
        projected.reserve(outline.size());
        for (const twVec3& p : outline) {
            const twVec3 w = pose.position + Rotate(pose.orientation, p) - axis.origin;
            const double rho = Dot(w, e);
            const double off = Dot(w, across);
            const double r = std::sqrt(rho * rho + off * off);
            projected.push_back({Dot(w, d), rho < 0 ? -r : r});
        }
        out.push_back(std::move(projected));
    }
    return out;
}

double Deviation(const std::vector<std::vector<std::array<double, 2>>>& a,
                 const std::vector<std::vector<std::array<double, 2>>>& m,
                 const std::vector<std::vector<std::array<double, 2>>>& b) {
    double worst = 0;
    for (std::size_t o = 0; o < a.size(); ++o)
        for (std::size_t k = 0; k < a[o].size(); ++k)
            for (int c = 0; c < 2; ++c)
                worst = std::max(worst, std::fabs(m[o][k][std::size_t(c)] -
                                                  0.5 * (a[o][k][std::size_t(c)] + b[o][k][std::size_t(c)])));
    return worst;
}

// An insert along a path in the plane of axis and radius, split where the vertices' images stop
// running straight.
void TurnPath(kernels::twColumnTarget& target, const twInsertShape& insert, const twToolPath& path, double f0,
              double f1, const twTurningAxis& axis, double resolution) {
    if (insert.IsEmpty())
        return;
    const twVec3 side = RadialSide(path, axis);
    auto at = [&](double f) { return ProjectInsert(insert, path.PoseAt(f), axis, side); };
    struct Piece {
        double fa, fb;
        std::vector<std::vector<std::array<double, 2>>> a, b;
        int depth;
    };
    std::vector<Piece> stack;
    // Arcs and turning tools start from chords; lines start whole.
    const int n = path.GetKind() == twToolPath::Kind::Arc ? ChordCount(path, resolution) : 1;
    std::vector<Piece> initial;
    ForChords(n, f0, f1, nullptr, nullptr, [&](double g0, double g1, int k) {
        const double fa = (k + g0) / n;
        const double fb = (k + g1) / n;
        initial.push_back({fa, fb, at(fa), at(fb), 0});
    });
    for (auto it = initial.rbegin(); it != initial.rend(); ++it)
        stack.push_back(std::move(*it));
    while (!stack.empty()) {
        Piece piece = std::move(stack.back());
        stack.pop_back();
        const double mid = 0.5 * (piece.fa + piece.fb);
        auto middle = at(mid);
        if (piece.depth >= 20 || Deviation(piece.a, middle, piece.b) <= 0.1 * resolution) {
            kernels::SweepOutlines(target, piece.a, piece.b);
            continue;
        }
        stack.push_back({mid, piece.fb, middle, std::move(piece.b), piece.depth + 1});
        stack.push_back({piece.fa, mid, std::move(piece.a), std::move(middle), piece.depth + 1});
    }
}

} // namespace

twStock::twStock() : field_(std::make_unique<twStockField>()) {}
twStock::~twStock() = default;

double twStock::ResolutionFor(const twStockSettings& settings, const twBox3& extent) {
    if (settings.accuracy == twAccuracy::Custom) {
        const double p = settings.precision;
        if (!std::isfinite(p) || !(p > 0)) {
            std::ostringstream text;
            text << "The workpiece precision must be a positive number of millimetres; " << p
                 << " is refused.";
            throw twStockError(twStockError::BadPrecision, text.str());
        }
        return p;
    }
    double divisor;
    switch (settings.accuracy) {
    case twAccuracy::Low:
        divisor = 250;
        break;
    case twAccuracy::Medium:
        divisor = 500;
        break;
    case twAccuracy::High:
        divisor = 1000;
        break;
    default:
        throw twStockError(twStockError::BadPrecision,
                           "The workpiece accuracy " + std::to_string(int(settings.accuracy)) +
                               " is none of Custom (0), Low (1), Medium (2) and High (3).");
    }
    const double side = extent.IsEmpty() ? 0.0
                                         : std::max({extent.max.x - extent.min.x, extent.max.y - extent.min.y,
                                                     extent.max.z - extent.min.z});
    if (!(side > 0) || !std::isfinite(side))
        throw twStockError(twStockError::BadGeometry,
                           "The workpiece has no extent to take a resolution from.");
    return side / divisor;
}

std::uint64_t twStock::BytesForColumns(std::uint64_t columns) {
    // The column (two floats and a stamp), its share of the surface (a vertex of position and
    // normal, its stamp and indices), rounded up for tiles at the border.
    return columns * 48;
}

void twStock::Check(const twStockGeometry& geometry, const twStockSettings& settings,
                    const twStockOptions& options) {
    if (!IsFinite(settings.transform.translation) || !IsFinite(settings.transform.rotation))
        throw twStockError(twStockError::BadGeometry, "The workpiece transform is not finite.");
    twRigidTransform transform = settings.transform;
    transform.rotation = Normalized(settings.transform.rotation);
    const twBox3 extent = build::GeometryExtent(geometry, transform);
    const double h = ResolutionFor(settings, extent);
    // A revolved field has no more slices than the dexel grid has columns in a row.
    build::GridOver(extent, h, build::MemoryLimit(options.memoryLimit));
}

std::unique_ptr<twStock> twStock::Create(const twStockGeometry& geometry, const twStockSettings& settings,
                                         const twStockOptions& options,
                                         std::vector<twStockWarning>* warnings) {
    if (!IsFinite(settings.transform.translation) || !IsFinite(settings.transform.rotation))
        throw twStockError(twStockError::BadGeometry, "The workpiece transform is not finite.");
    twStockSettings used = settings;
    used.transform.rotation = Normalized(settings.transform.rotation);
    const twBox3 extent = build::GeometryExtent(geometry, used.transform);
    const double h = ResolutionFor(used, extent);
    const std::uint64_t limit = build::MemoryLimit(options.memoryLimit);

    std::unique_ptr<twStock> stock(new twStock());
    stock->settings_ = used;
    twStockField& field = *stock->field_;
    field.minThickness = float(h * 1e-3);
    if (options.turning) {
        twTurningAxis axis = options.turning.value();
        if (!IsFinite(axis.origin) || !IsFinite(axis.direction) || !(Length(axis.direction) > 0))
            throw twStockError(twStockError::BadGeometry, "The turning axis has no direction.");
        axis.direction = Normalized(axis.direction);
        double lo;
        double hi;
        double radius;
        build::RevolvedExtent(geometry, used.transform, axis, lo, hi, radius);
        const double slices = build::CellsAcross(hi - lo, h);
        build::CheckGridSize(slices, build::CellsAcross(2 * radius, h), h, limit);
        twGridInfo grid;
        grid.nx = std::int32_t(slices);
        grid.ny = 1;
        grid.originX = lo;
        grid.originY = 0;
        grid.spacing = h;
        field.Reset(twStockKind::Revolved, grid, axis, kEmptyColumn);
        field.state.radius = radius;
        build::FillRevolved(field, geometry, used.transform, warnings);
        return stock;
    }
    const twGridInfo grid = build::GridOver(extent, h, limit);
    bool height = settings.dataModel == twDataModel::ThreeAxis;
    if (settings.dataModel == twDataModel::Auto)
        height = options.everyMoveAlongZ;
    field.Reset(height ? twStockKind::HeightField : twStockKind::MultiDexel, grid, {}, kEmptyColumn);
    build::FillDexel(field, geometry, used.transform, warnings);
    return stock;
}

twStockKind twStock::Kind() const {
    return field_->Kind();
}
double twStock::Resolution() const {
    return field_->Grid().spacing;
}
const twGridInfo& twStock::Grid() const {
    return field_->Grid();
}
const twTurningAxis& twStock::RevolvedAxis() const {
    return field_->state.axis;
}

void twStock::Validate(const twCutRequest& request) const {
    if (!request.cutter)
        RefuseMove("it has no tool");
    if (!std::isfinite(request.from) || !std::isfinite(request.to) || request.from < 0 || request.to > 1 ||
        request.from > request.to)
        RefuseMove("the fractions to cut must satisfy 0 <= from <= to <= 1");
    request.path.Validate();
    if (request.upperGuide) {
        if (request.cutter->GetKind() != twCutter::Kind::Wire)
            RefuseMove("only a wire has an upper guide");
        request.upperGuide->Validate();
    }
    if (request.cutter->GetKind() == twCutter::Kind::Turn && field_->Kind() != twStockKind::Revolved)
        RefuseMove("a turning tool needs a turning stock, and this stock was built for milling");
    if (request.cutter->GetKind() == twCutter::Kind::Wire && field_->Kind() == twStockKind::Revolved)
        RefuseMove("a wire cannot cut a turning stock");
}

twCutReport twStock::Cut(const twCutRequest& request) {
    Validate(request);
    twCutReport report;
    const twCutter& cutter = *request.cutter;
    if (cutter.GetKind() == twCutter::Kind::Mill && field_->Kind() == twStockKind::Revolved) {
        twStockField converted;
        converted.minThickness = field_->minThickness;
        build::RevolvedToDexel(*field_, converted, build::MemoryLimit(0));
        field_->state = converted.state;
        field_->versions = converted.versions;
        ++field_->generation;
        field_->TouchAll();
        report.convertedToDexel = true;
    }
    twStockField& field = *field_;
    const double h = field.Grid().spacing;
    const std::uint32_t stamp = field.StampNumber(request.stamp);
    using Mode = kernels::twColumnTarget::Mode;
    const Mode cutMode = field.Kind() == twStockKind::HeightField ? Mode::CutHeight : Mode::CutMulti;
    kernels::twColumnTarget cut(field, cutMode, stamp);
    const double f0 = request.from;
    const double f1 = request.to;

    // The cutting edge cuts in cutting moves; in rapid moves it follows the rapid mode.
    const twCollisionMode edgeMode = request.rapid ? request.modes.rapid : twCollisionMode::Cut;
    const std::array<std::pair<twCutter::Part, twCollisionMode>, 4> parts{{
        {twCutter::Part::Cutting, edgeMode},
        {twCutter::Part::NonCutting, request.modes.nonCuttingEdge},
        {twCutter::Part::Arbor, request.modes.arbor},
        {twCutter::Part::Holder, request.modes.holder},
    }};
    const std::array<std::uint32_t, 4> bits{kCollisionRapidEdge, kCollisionNonCuttingEdge, kCollisionArbor,
                                            kCollisionHolder};

    auto runPart = [&](kernels::twColumnTarget& target, std::size_t p, twBox3* box) {
        const twCutter::Part part = parts[p].first;
        switch (cutter.GetKind()) {
        case twCutter::Kind::Mill:
            MillPath(target, cutter.Shape(part), request.path, f0, f1, cutter.Reach(), h, box);
            break;
        case twCutter::Kind::Turn:
            TurnPath(target, cutter.Insert(part), request.path, f0, f1, field.state.axis, h);
            break;
        case twCutter::Kind::Wire: {
            if (part != twCutter::Part::Cutting)
                break;
            const double radius = 0.5 * cutter.WireDiameter();
            const twToolPath& lower = request.path;
            if (!request.upperGuide) {
                if (lower.KeepsAxisAlongZ()) {
                    MillPath(target, cutter.Shape(part), lower, f0, f1, cutter.Reach(), h, box);
                    break;
                }
                const int n = PoseCount(lower, cutter.Reach(), h);
                const twGridReach near(lower, field.Grid(), cutter.WireLength() + radius);
                ForPoses(n, f0, f1, &near, box, [&](double f) {
                    const twPose pose = lower.PoseAt(f);
                    kernels::StampCylinder(target, radius, pose.position,
                                           pose.position + pose.Axis() * cutter.WireLength(), box);
                });
                break;
            }
            const twToolPath& upper = *request.upperGuide;
            const twVec3 offset = upper.Start().position - lower.Start().position;
            if (std::fabs(offset.x) < 1e-12 && std::fabs(offset.y) < 1e-12 && offset.z > 0 &&
                SamePath(lower, upper, offset)) {
                const twRevolvedShape wire = twCutter::FlatShape(radius, 0, offset.z);
                MillPath(target, wire, lower.WithOrientation({}), f0, f1, 0, h, box);
                break;
            }
            const int n =
                int(std::clamp(std::ceil(std::max(lower.Length(), upper.Length()) / (0.5 * h)), 1.0, 1e6));
            ForPoses(n, f0, f1, nullptr, nullptr, [&](double f) {
                kernels::StampCylinder(target, radius, lower.PositionAt(f), upper.PositionAt(f), box);
            });
            break;
        }
        }
    };

    // Parts that cut go first, the cutting edge leading; parts under the check mode then meet the
    // material the move leaves, so that a shaft following its own flutes into the slot they cut is
    // no collision.
    if (cutter.GetKind() == twCutter::Kind::Mill) {
        std::vector<const twRevolvedShape*> cutting;
        for (const auto& [part, mode] : parts)
            if (mode == twCollisionMode::Cut)
                cutting.push_back(&cutter.Shape(part));
        if (cutting.size() == 1)
            MillPath(cut, *cutting[0], request.path, f0, f1, cutter.Reach(), h, &report.toolBox);
        else if (cutting.size() > 1)
            MillPath(cut, twCutter::Combine(cutting), request.path, f0, f1, cutter.Reach(), h,
                     &report.toolBox);
    } else {
        for (std::size_t p = 0; p < parts.size(); ++p)
            if (parts[p].second == twCollisionMode::Cut)
                runPart(cut, p, p == 0 ? &report.toolBox : nullptr);
    }
    for (std::size_t p = 0; p < parts.size(); ++p) {
        if (parts[p].second != twCollisionMode::Check)
            continue;
        kernels::twColumnTarget check(field, Mode::Check, stamp);
        runPart(check, p, p == 0 ? &report.toolBox : nullptr);
        report.work += check.work;
        if (check.hit) {
            if (!report.collisionParts)
                report.contactPoint = check.contact;
            report.collisionParts |= bits[p];
        }
    }
    report.work += cut.work;
    report.hangingColumns = cut.hanging;
    report.changed = cut.changed;
    if (cut.changed) {
        field.TouchColumns(cut.i0, cut.i1, cut.j0, cut.j1);
        const twGridInfo& g = field.Grid();
        if (field.Kind() == twStockKind::Revolved) {
            // The changed slices as a box about the axis.
            const twTurningAxis& axis = field.state.axis;
            const double r = cut.zHi;
            for (double a : {g.originX + cut.i0 * h, g.originX + (cut.i1 + 1) * h}) {
                const twVec3 c = axis.origin + axis.direction * a;
                report.changedBox.Extend(c - twVec3{r, r, r});
                report.changedBox.Extend(c + twVec3{r, r, r});
            }
        } else {
            report.changedBox.Extend({g.originX + cut.i0 * h, g.originY + cut.j0 * h, double(cut.zLo)});
            report.changedBox.Extend(
                {g.originX + (cut.i1 + 1) * h, g.originY + (cut.j1 + 1) * h, double(cut.zHi)});
        }
    }
    return report;
}

std::uint64_t
twStock::RemoveIntervals(const std::function<bool(std::int32_t, std::int32_t, std::size_t)>& keep) {
    twStockField& field = *field_;
    const twGridInfo& g = field.Grid();
    std::uint64_t removed = 0;
    std::int32_t i0 = g.nx, i1 = -1, j0 = g.ny, j1 = -1;
    std::vector<twInterval> column;
    std::vector<twInterval> kept;
    for (std::int32_t j = 0; j < g.ny; ++j)
        for (std::int32_t i = 0; i < g.nx; ++i) {
            field.Read(i, j, column);
            kept.clear();
            for (std::size_t k = 0; k < column.size(); ++k)
                if (keep(i, j, k))
                    kept.push_back(column[k]);
            if (kept.size() == column.size())
                continue;
            removed += column.size() - kept.size();
            twStockTile& tile = field.WritableTile(field.TileIndex(i, j));
            field.WriteLocal(tile, field.LocalIndex(i, j), kept.data(), kept.size());
            i0 = std::min(i0, i);
            i1 = std::max(i1, i);
            j0 = std::min(j0, j);
            j1 = std::max(j1, j);
        }
    if (removed)
        field.TouchColumns(i0, i1, j0, j1);
    return removed;
}

namespace {

// Whether a state of the other's layout can take its tiles slot by slot.
bool SameLayout(const twStockState& a, const twStockState& b) {
    return a.kind == b.kind && a.tiles.size() == b.tiles.size() && a.grid.nx == b.grid.nx &&
           a.grid.ny == b.grid.ny && a.grid.originX == b.grid.originX && a.grid.originY == b.grid.originY &&
           a.grid.spacing == b.grid.spacing;
}

bool SameState(const twStockState& a, const twStockState& b) {
    return a.pool == b.pool && SameLayout(a, b) && a.axis.origin == b.axis.origin &&
           a.axis.direction == b.axis.direction && a.radius == b.radius && a.tiles == b.tiles;
}

std::uint64_t TableBytes(const twStockState& state) {
    return sizeof(twStockState) + state.tiles.capacity() * sizeof(twTileRef);
}

// A copy of the state for snapshots, its table counted by the pool for as long as it lives.
std::shared_ptr<const twStockState> KeptState(const twStockState& state) {
    auto* copy = new twStockState(state);
    const std::int64_t bytes = std::int64_t(TableBytes(*copy));
    copy->pool->AddTableBytes(bytes);
    // The state holds its pool: it is there to take the table back.
    return std::shared_ptr<const twStockState>(copy, [bytes](const twStockState* kept) {
        kept->pool->AddTableBytes(-bytes);
        delete kept;
    });
}

} // namespace

twStockSnapshot twStock::Snapshot() const {
    // Tiles are never written while a snapshot shares them, so the same tiles are the same state: a
    // stretch that cuts nothing between two checkpoints costs the second no table of its own.
    if (std::shared_ptr<const twStockState> last = lastSnapshot_.lock();
        last && SameState(*last, field_->state))
        return twStockSnapshot(std::move(last));
    std::shared_ptr<const twStockState> state = KeptState(field_->state);
    lastSnapshot_ = state;
    return twStockSnapshot(std::move(state));
}

void twStock::Restore(const twStockSnapshot& snapshot) {
    if (!snapshot.state_)
        return;
    const twStockState& target = *snapshot.state_;
    twStockField& field = *field_;
    lastSnapshot_ = snapshot.state_;
    if (SameLayout(target, field.state) && target.pool == field.state.pool) {
        // Slot by slot, so that only the tiles that differ are touched: a jump between states that
        // share most of their tiles costs what they do not share.
        std::vector<std::pair<std::size_t, twTileRef>> replaced;
        for (std::size_t t = 0; t < target.tiles.size(); ++t)
            if (!(field.state.tiles[t] == target.tiles[t])) {
                replaced.emplace_back(t, std::move(field.state.tiles[t]));
                field.state.tiles[t] = target.tiles[t];
            }
        field.state.axis = target.axis;
        field.state.radius = target.radius;
        field.TouchChangedTiles(replaced);
        return;
    }
    field.state = target;
    field.versions.assign(field.state.tiles.size(), 0);
    ++field.generation;
    field.TouchAll();
}

std::uint64_t twStockSnapshot::UniqueBytes() const {
    if (!state_ || state_.use_count() > 1)
        return 0;
    std::unordered_map<const twStockTile*, std::int32_t> counts;
    for (const twTileRef& tile : state_->tiles)
        ++counts[tile.Get()];
    std::uint64_t bytes = 0;
    for (const auto& [tile, count] : counts) {
        if (tile->refs != count)
            continue;
        bytes += sizeof(twStockTile);
        if (tile->extras)
            bytes += sizeof(twTileExtras) + tile->extras->intervals.capacity() * sizeof(twInterval);
    }
    return bytes + TableBytes(*state_);
}

namespace {

// Calls fn(tile, local, i, j) for every column of the grid.
template <class Fn>
void ForEachColumn(const twStockField& field, Fn&& fn) {
    const twGridInfo& g = field.Grid();
    const int tw = field.TileWidth();
    const int th = field.TileHeight();
    for (std::int32_t tj = 0; tj < field.state.tilesY; ++tj)
        for (std::int32_t ti = 0; ti < field.state.tilesX; ++ti) {
            const twStockTile& tile = field.Tile(std::size_t(tj) * field.state.tilesX + ti);
            for (int lj = 0; lj < th; ++lj) {
                const std::int32_t j = tj * th + lj;
                if (j >= g.ny)
                    break;
                for (int li = 0; li < tw; ++li) {
                    const std::int32_t i = ti * tw + li;
                    if (i >= g.nx)
                        break;
                    fn(tile, lj * tw + li, i, j);
                }
            }
        }
}

} // namespace

double twStock::MaterialVolume() const {
    const twStockField& field = *field_;
    const double h = field.Grid().spacing;
    const bool revolved = field.Kind() == twStockKind::Revolved;
    double volume = 0;
    std::vector<twInterval> column;
    ForEachColumn(field, [&](const twStockTile& tile, int local, std::int32_t, std::int32_t) {
        twStockField::ReadLocal(tile, local, column);
        for (const twInterval& v : column)
            volume += revolved ? std::numbers::pi * (double(v.hi) * v.hi - double(v.lo) * v.lo)
                               : double(v.hi) - v.lo;
    });
    return volume * (revolved ? h : h * h);
}

twBox3 twStock::BoundingBox() const {
    const twStockField& field = *field_;
    const twGridInfo& g = field.Grid();
    const double h = g.spacing;
    twBox3 box;
    std::vector<twInterval> column;
    if (field.Kind() == twStockKind::Revolved) {
        const twTurningAxis& axis = field.state.axis;
        ForEachColumn(field, [&](const twStockTile& tile, int local, std::int32_t i, std::int32_t) {
            twStockField::ReadLocal(tile, local, column);
            if (column.empty())
                return;
            const double r = column.back().hi;
            // The cylinder of that slice, boxed per axis exactly.
            for (double a : {g.originX + i * h, g.originX + (i + 1) * h}) {
                const twVec3 c = axis.origin + axis.direction * a;
                const twVec3 d = axis.direction;
                const twVec3 e{r * std::sqrt(std::max(0.0, 1 - d.x * d.x)),
                               r * std::sqrt(std::max(0.0, 1 - d.y * d.y)),
                               r * std::sqrt(std::max(0.0, 1 - d.z * d.z))};
                box.Extend(c - e);
                box.Extend(c + e);
            }
        });
        return box;
    }
    ForEachColumn(field, [&](const twStockTile& tile, int local, std::int32_t i, std::int32_t j) {
        const twInterval& c = tile.first[local];
        if (IsEmpty(c))
            return;
        twStockField::ReadLocal(tile, local, column);
        box.Extend({g.originX + i * h, g.originY + j * h, double(column.front().lo)});
        box.Extend({g.originX + (i + 1) * h, g.originY + (j + 1) * h, double(column.back().hi)});
    });
    return box;
}

twStockMemory twStock::Memory() const {
    const twStockField& field = *field_;
    twStockMemory memory;
    std::unordered_map<const twStockTile*, bool> seen;
    for (const twTileRef& tile : field.state.tiles) {
        if (!seen.emplace(tile.Get(), true).second)
            continue;
        memory.stock += sizeof(twStockTile);
        if (tile->extras)
            memory.stock += sizeof(twTileExtras) + tile->extras->intervals.capacity() * sizeof(twInterval);
    }
    memory.pool = field.state.pool ? field.state.pool->Bytes() : 0;
    memory.total = MemoryBytes();
    return memory;
}

std::uint64_t twStock::MemoryBytes() const {
    const twStockField& field = *field_;
    return (field.state.pool ? field.state.pool->Bytes() : 0) + field.StampBytes() + sizeof(twStockField);
}

std::uint64_t twStock::HeldBytes() const {
    return field_->state.pool ? field_->state.pool->LiveBytes() : 0;
}

std::uint64_t twStock::WholeStateBytes() const {
    return field_->state.tiles.size() * sizeof(twStockTile);
}

void twStock::ColumnIntervals(std::int32_t i, std::int32_t j, std::vector<twInterval>& out) const {
    out.clear();
    const twGridInfo& g = field_->Grid();
    if (i < 0 || j < 0 || i >= g.nx || j >= g.ny)
        return;
    field_->Read(i, j, out);
}

twCutStamp twStock::ColumnStamp(std::int32_t i, std::int32_t j) const {
    const twGridInfo& g = field_->Grid();
    if (i < 0 || j < 0 || i >= g.nx || j >= g.ny)
        return {};
    return field_->StampOf(
        field_->Tile(field_->TileIndex(i, j)).stamp[std::size_t(field_->LocalIndex(i, j))]);
}

twCutStamp twStock::StampOf(std::uint32_t number) const {
    return field_->StampOf(number);
}

} // namespace Vornal
