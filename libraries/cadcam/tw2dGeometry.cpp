/*
 * Holds the out-of-line members of the 2d boxes, points, lines and arcs, and instantiates them for
 * float and double. Boxes start from sentinels that the first point or box replaces. Points
 * rebuild their box on every request, while lines and arcs cache theirs behind stale flags. An arc
 * keeps its radius and angles in bounded values that throw on out-of-range input. It caches its
 * end points and box, and its reversed flag changes only how the stored angles are read.
 */
#include "cadcam/tw2dGeometry.h"

#include "cadcam/twNumericConstants.h"
#include "measures/twMeasurable.h"
#include "misc/twDebugWindow.h"
#include "misc/twException.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <type_traits>

namespace cadcam {

template <class T>
void tw2dBoundingBox<T>::SetFromPoints(const twTPoint2d<T>& a, const twTPoint2d<T>& b) {
    // Replaces every bound, so a box that is empty or holds stale data needs no reset first.
    minX = std::min(a.x, b.x);
    minY = std::min(a.y, b.y);
    maxX = std::max(a.x, b.x);
    maxY = std::max(a.y, b.y);
}

template <class T>
void tw2dBoundingBox<T>::Extend(const twTPoint2d<T>& p) {
    // On an empty box the sentinels give way at once: extending by (2,3) sets minX = min(1e308, 2)
    // = 2 and maxX = max(-1e308, 2) = 2.
    minX = std::min(minX, p.x);
    minY = std::min(minY, p.y);
    maxX = std::max(maxX, p.x);
    maxY = std::max(maxY, p.y);
}

template <class T>
void tw2dBoundingBox<T>::Unite(const tw2dBoundingBox& other) {
    minX = std::min(minX, other.minX);
    minY = std::min(minY, other.minY);
    maxX = std::max(maxX, other.maxX);
    maxY = std::max(maxY, other.maxY);
}

template <class T>
bool tw2dBoundingBox<T>::IsInitialized() const {
    // Only the exact all-sentinel pattern counts as empty; a box with one real bound is
    // initialized.
    return !(maxX == -Empty && maxY == -Empty && minX == Empty && minY == Empty);
}

template <class T>
void tw2dBoundingBox<T>::EnsureInitialized() const {
    if (!IsInitialized())
        throw misc::twException(0, L"Uninitialized bounding box used");
}

template <class T>
T tw2dBoundingBox<T>::GetDiagonal() const {
    // An empty box throws here rather than returning the diagonal of its sentinels. A box from
    // (0,0) to (3,4) gives 5.
    EnsureInitialized();
    const T dx = maxX - minX;
    const T dy = maxY - minY;
    return std::sqrt(dx * dx + dy * dy);
}

template <class T>
void tw2dGeometry<T>::Reverse() {
    // Kinds that do not override this, such as points, throw when reversed.
    throw misc::twException(0, L"Not implemented");
}

template <class T>
void tw2dGeometry<T>::DebugDraw() const {
    throw misc::twException(0, L"Not implemented");
}

template <class T>
const tw2dBoundingBox<T>& tw2dPoint<T>::GetBoundingBox() const {
    // Recomputed on each call; the returned reference points into the mutable member.
    box_.SetFromPoints(position_, position_);
    return box_;
}

template <class T>
void tw2dPoint<T>::DebugDraw() const {
    misc::SendPointToDebugWindow({static_cast<float>(position_.x), static_cast<float>(position_.y), 0.0f});
}

template <class T>
const tw2dBoundingBox<T>& tw2dLine<T>::GetBoundingBox() const {
    // The setters raise the flag, and Reverse leaves it alone because the point set is unchanged.
    if (boxStale_) {
        box_.SetFromPoints(start_, end_);
        boxStale_ = false;
    }
    return box_;
}

template <class T>
void twBoundedValue<T>::Check(T v) const {
    // Written as a negated range test so that a NaN, which compares false to everything, is refused.
    if (!(v >= minimum && v <= maximum))
        throw misc::twRangeException<T>(minimum, maximum, v, 0);
}

namespace {

template <class T>
twBoundedValue<T> RadiusBounds() {
    // The fields are minimum, maximum, then value. Zero is inside the inclusive bounds, so a zero
    // radius is accepted.
    return {T(0), tw2dLimits<T>::Extent, T(0)};
}
template <class T>
twBoundedValue<T> StartBounds() {
    return {T(0), T(360), T(0)};
}
template <class T>
twBoundedValue<T> SweepBounds() {
    return {T(-360), T(360), T(0)};
}

} // namespace

template <class T>
tw2dArc<T>::tw2dArc(const twTPoint2d<T>& center, T radius, T startAngle, T sweepAngle)
    : center_(center), radius_(RadiusBounds<T>()), startAngle_(StartBounds<T>()),
      sweepAngle_(SweepBounds<T>()) {
    // The bounds are in place before these calls, so an out-of-range argument throws a range
    // exception from the constructor.
    SetRadius(radius);
    SetStartAngle(startAngle);
    SetSweepAngle(sweepAngle);
}

template <class T>
tw2dArc<T>::tw2dArc(const twTPoint2d<T>& center, T radius, T startAngle, T sweepAngle,
                    const twTPoint2d<T>& startPoint, const twTPoint2d<T>& endPoint)
    : tw2dArc(center, radius, startAngle, sweepAngle) {
    const twTPoint2d<T> computedStart = GetStartPoint();
    const twTPoint2d<T> computedEnd = GetEndPoint();
    const twTPoint2d<T> origin{};
    // The tolerance grows with the magnitudes involved, so that arcs far from the origin are not
    // refused for the rounding of their own coordinates.
    const T tolerance = (Distance(center, origin) + Distance(startPoint, origin) + T(2) * radius +
                         Distance(endPoint, origin) + T(1)) *
                        T(1e-12);
    if (!(Distance(computedStart, startPoint) <= tolerance && Distance(computedEnd, endPoint) <= tolerance)) {
        const misc::twstring name = std::is_same_v<T, double> ? L"cadcam::tw2dArc<double>::tw2dArc"
                                                              : L"cadcam::tw2dArc<float>::tw2dArc";
        throw misc::twException(0, name + L": " + L"Arc end points are in conflict with other data.");
    }
    // Storing the given points and clearing the stale flags makes the getters return them exactly
    // until a setter marks them stale.
    startPoint_ = startPoint;
    endPoint_ = endPoint;
    startStale_ = false;
    endStale_ = false;
}

template <class T>
tw2dArc<T>::tw2dArc(const tw2dArc& other)
    : tw2dGeometry<T>(other), center_(other.center_), radius_(RadiusBounds<T>()),
      startAngle_(StartBounds<T>()), sweepAngle_(SweepBounds<T>()), startPoint_(other.startPoint_),
      startStale_(other.startStale_), endPoint_(other.endPoint_), endStale_(other.endStale_),
      box_(other.box_), boxStale_(other.boxStale_), reversed_(other.reversed_) {
    // The bounds come from the helper functions and are not copied, so the copied values are
    // checked again against them.
    radius_.Set(other.radius_.value);
    startAngle_.Set(other.startAngle_.value);
    sweepAngle_.Set(other.sweepAngle_.value);
}

template <class T>
void tw2dArc<T>::MarkStale() {
    // The reversed flag is kept, so the end points are recomputed in the current traversal order.
    startStale_ = true;
    endStale_ = true;
    boxStale_ = true;
}

template <class T>
void tw2dArc<T>::SetRadius(T v) {
    radius_.Set(v);
    MarkStale();
}

template <class T>
void tw2dArc<T>::SetStartAngle(T v) {
    startAngle_.Set(v);
    MarkStale();
}

template <class T>
void tw2dArc<T>::SetSweepAngle(T v) {
    sweepAngle_.Set(v);
    MarkStale();
}

template <class T>
void tw2dArc<T>::SetCenter(const twTPoint2d<T>& center) {
    center_ = center;
    MarkStale();
}

template <class T>
T tw2dArc<T>::GetStartAngle() const {
    if (!reversed_)
        return startAngle_.value;
    // The sum can leave 0 to 360 (350 + 30 = 380), so it is normalized and then checked against
    // the start bounds.
    T angle = startAngle_.value + sweepAngle_.value;
    measures::NormalizeDegrees(angle);
    startAngle_.Check(angle);
    return angle;
}

template <class T>
T tw2dArc<T>::GetSweepAngle() const {
    const T sweep = reversed_ ? -sweepAngle_.value : sweepAngle_.value;
    sweepAngle_.Check(sweep);
    return sweep;
}

template <class T>
twTPoint2d<T> tw2dArc<T>::GetPointAtAngle(T degrees) const {
    // The quarter angles get exact zeros so that axis-aligned arcs end exactly on their axes.
    const T radians = degrees * T(kDegreeToRadian);
    T c = std::cos(radians);
    T s = std::sin(radians);
    // The tests use exact equality, so angles such as 90.0000001 still take the cosine and sine as
    // computed.
    if (degrees == T(-270) || degrees == T(-90) || degrees == T(90) || degrees == T(270))
        c = T(0);
    if (degrees == T(-360) || degrees == T(-180) || degrees == T(180) || degrees == T(360))
        s = T(0);
    const T r = radius_.value;
    return {center_.x + r * c, center_.y + r * s};
}

namespace {

// A full turn starts and ends at the same point.
template <class T>
T EffectiveSweep(T sweep) {
    // For a full turn, GetEndPoint evaluates the same angle as GetStartPoint, so the two points
    // are exactly equal.
    return std::abs(sweep) == T(360) ? T(0) : sweep;
}

} // namespace

template <class T>
twTPoint2d<T> tw2dArc<T>::GetStartPoint() const {
    if (startStale_) {
        const T s = EffectiveSweep(sweepAngle_.value);
        // When reversed, traversal starts where the stored arc ends, at the stored start plus the
        // sweep.
        startPoint_ = GetPointAtAngle(reversed_ ? startAngle_.value + s : startAngle_.value);
        startStale_ = false;
    }
    return startPoint_;
}

template <class T>
twTPoint2d<T> tw2dArc<T>::GetEndPoint() const {
    if (endStale_) {
        const T s = EffectiveSweep(sweepAngle_.value);
        endPoint_ = GetPointAtAngle(reversed_ ? startAngle_.value : startAngle_.value + s);
        endStale_ = false;
    }
    return endPoint_;
}

template <class T>
const tw2dBoundingBox<T>& tw2dArc<T>::GetBoundingBox() const {
    if (boxStale_) {
        // The box starts from the two end points. The loop runs from -360 to 720, which covers
        // every start plus sweep. For start 0 and sweep 180, only q = 90 lies strictly inside,
        // which adds (cx, cy+r) to the box.
        box_.SetFromPoints(GetStartPoint(), GetEndPoint());
        const T a0 = GetStartAngle();
        const T w = GetSweepAngle();
        const T lo = std::min(a0, a0 + w);
        const T hi = std::max(a0, a0 + w);
        // Every quarter point strictly inside the swept interval bounds the arc.
        for (T q = sweepAngle_.minimum + startAngle_.minimum; q <= sweepAngle_.maximum + startAngle_.maximum;
             q += T(90)) {
            if (lo < q && q < hi)
                box_.Extend(GetPointAtAngle(q));
        }
        boxStale_ = false;
    }
    return box_;
}

template <class T>
T tw2dArc<T>::GetLength() const {
    // Uses the absolute stored sweep, so reversal does not change it, and a full turn gives 2πr
    // although its end points coincide. For r = 2 and sweep -90, the length is π.
    return std::abs(sweepAngle_.value) * (radius_.value * T(kPi) / T(180));
}

template <class T>
void tw2dArc<T>::Reverse() {
    reversed_ = !reversed_;
    // The cached points move together with their stale flags, so each cache stays with the end it
    // describes. The box is not marked stale.
    std::swap(startPoint_, endPoint_);
    std::swap(startStale_, endStale_);
}

// These explicit instantiations match the extern declarations in the header.
template struct tw2dBoundingBox<float>;
template struct tw2dBoundingBox<double>;
template class tw2dGeometry<float>;
template class tw2dGeometry<double>;
template class tw2dPoint<float>;
template class tw2dPoint<double>;
template class tw2dLine<float>;
template class tw2dLine<double>;
template struct twBoundedValue<float>;
template struct twBoundedValue<double>;
template class tw2dArc<float>;
template class tw2dArc<double>;

} // namespace cadcam
