/*
 * Implements the space curves: point, line, circular arc, polyline and a contour chaining shared
 * curves. Each curve caches its bounding box and, for an arc, its end points in mutable fields
 * with a stale flag, and rebuilds them in the const accessor that needs them. Mutators only mark
 * caches stale, and Reverse keeps the box, because the set of points is unchanged. A contour asks
 * its elements for boxes, lengths and end points, and its Reverse relies on every element's
 * Reverse being its own inverse.
 */
#include "cadcam/tw3dGeometry.h"

#include "cadcam/twNumericConstants.h"
#include "cadcam/twcadcamException.h"
#include "misc/twDebugWindow.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace cadcam {

namespace {

// The base Reverse and DebugDraw end here, so a curve that does not override them throws:
// reversing a tw3dPoint, or drawing an arc or a contour.
[[noreturn]] void ThrowNotImplemented() {
    throw misc::twException(0, L"Not implemented", nullptr);
}

// Squared distance within which a point repeats its predecessor.
template <class T>
constexpr T RepeatedPointDistance2() {
    // These are squared values, so points closer than 1e-6 for float and 1e-12 for double repeat
    // their predecessor.
    return std::is_same_v<T, float> ? T(1e-12) : T(1e-24);
}

template <class T>
misc::twDebugPoint ToDebugPoint(const twTPoint3d<T>& p) {
    return {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)};
}

// Kinds of point lists the debug viewer knows.
constexpr unsigned kDebugLine = 1;
// Passed to the viewer as the kind of point list, with the values as it expects them.
constexpr unsigned kDebugPolyLine = 5;

} // namespace

// ---- tw3dGeometry

template <class T>
void tw3dGeometry<T>::Reverse() {
    ThrowNotImplemented();
}

template <class T>
void tw3dGeometry<T>::DebugDraw() const {
    ThrowNotImplemented();
}

// ---- tw3dPoint

template <class T>
const tw3dBoundingBox<T>& tw3dPoint<T>::GetBoundingBox() const {
    // Rebuilt on every call as a degenerate box at the position, since SetPosition marks nothing
    // stale.
    box_.SetFromPoints(position_, position_);
    return box_;
}

template <class T>
void tw3dPoint<T>::DebugDraw() const {
    misc::SendPointToDebugWindow(ToDebugPoint(position_));
}

// ---- tw3dLine

template <class T>
void tw3dLine<T>::SetStartPoint(const Point& start) {
    start_ = start;
    // Only the box depends on the end points, so marking it stale is enough.
    boxStale_ = true;
}

template <class T>
void tw3dLine<T>::SetEndPoint(const Point& end) {
    end_ = end;
    boxStale_ = true;
}

template <class T>
const tw3dBoundingBox<T>& tw3dLine<T>::GetBoundingBox() const {
    if (boxStale_) {
        box_.SetFromPoints(start_, end_);
        boxStale_ = false;
    }
    return box_;
}

template <class T>
void tw3dLine<T>::Reverse() {
    // The box holds the same two points, so it stays current.
    std::swap(start_, end_);
}

template <class T>
void tw3dLine<T>::DebugDraw() const {
    misc::SendToDebugWindow({ToDebugPoint(start_), ToDebugPoint(end_)}, kDebugLine);
}

// ---- tw3dArc

template <class T>
tw3dArc<T>::tw3dArc(const Point& center, const Point& startVector, const Point& endVector,
                    const Point& normal)
    : center_(center), startVector_(startVector), endVector_(endVector), normal_(normal) {}

template <class T>
tw3dArc<T>::tw3dArc(const Point& center, const Point& startVector, const Point& endVector,
                    const Point& normal, const Point& startPoint, const Point& endPoint, double tolerance)
    : center_(center), startVector_(startVector), endVector_(endVector), normal_(normal) {
    // The tolerance grows with the size of the arc and its distance from the origin. For a center
    // at the origin with vectors (10,0,0) and (0,10,0), scale is 20+10+10+0+1 = 41, so working is
    // the larger of tolerance and 4.1e-11.
    const double startRadius = Length(startVector);
    const double scale =
        2.0 * startRadius + Length(center + startVector) + Length(center + endVector) + Length(center) + 1.0;
    const double working = std::max(tolerance, scale * 1e-12);
    if (std::fabs(startRadius - static_cast<double>(Length(endVector))) > working)
        throw twcadcamException(2021, nullptr);
    const double working2 = working * working;
    // Squared distances are compared with the squared tolerance, avoiding square roots.
    if (static_cast<double>(SquaredDistance(center + startVector, startPoint)) > working2 ||
        static_cast<double>(SquaredDistance(center + endVector, endPoint)) > working2)
        throw twcadcamException(2021, nullptr);
    // The given end points are kept exactly, and clearing the stale flags stops GetStartPoint and
    // GetEndPoint from replacing them with center plus vector.
    startPoint_ = startPoint;
    startStale_ = false;
    endPoint_ = endPoint;
    endStale_ = false;
}

// The angle comes from atan2(|s x e|, s.e), which lies in [0, 180]; a cross product pointing
// against the traversal normal means the long way round. With s=(1,0,0), e=(0,-1,0) and normal
// (0,0,1), the dot is 0, giving 90, and the cross product (0,0,-1) points against the normal,
// giving 270. Equal vectors give a zero cross product and a sweep of 0; opposite vectors give 180.
template <class T>
double tw3dArc<T>::GetSweepAngle() const {
    const Point& s = GetTraversalStartVector();
    const Point& e = GetTraversalEndVector();
    const Point cross = Cross(s, e);
    const double d = Dot(s, e);
    // An exact right angle stays exact instead of going through atan2.
    const double angle =
        d == 0.0 ? 90.0 : std::atan2(static_cast<double>(Length(cross)), d) * kRadianToDegree;
    if (static_cast<double>(Dot(GetTraversalNormal(), cross)) < 0.0)
        return 360.0 - angle;
    return angle;
}

template <class T>
const twTPoint3d<T>& tw3dArc<T>::GetStartPoint() const {
    if (startStale_) {
        startPoint_ = center_ + GetTraversalStartVector();
        startStale_ = false;
    }
    return startPoint_;
}

template <class T>
const twTPoint3d<T>& tw3dArc<T>::GetEndPoint() const {
    if (endStale_) {
        endPoint_ = center_ + GetTraversalEndVector();
        endStale_ = false;
    }
    return endPoint_;
}

template <class T>
T tw3dArc<T>::GetLength() const {
    // The sweep in degrees times the radius, turned to radians; 90 degrees at radius 10 gives
    // about 15.71.
    return static_cast<T>(GetSweepAngle() * static_cast<double>(Length(GetTraversalStartVector())) *
                          kDegreeToRadian);
}

template <class T>
void tw3dArc<T>::Reverse() {
    // The cached points swap with their stale flags, since the traversal start is the old end; the
    // box is kept, as the point set is unchanged.
    reversed_ = !reversed_;
    std::swap(startPoint_, endPoint_);
    std::swap(startStale_, endStale_);
}

template <class T>
const tw3dBoundingBox<T>& tw3dArc<T>::GetBoundingBox() const {
    if (!boxStale_)
        return box_;
    // The box starts from both end points relative to the center, so only interior extremes need
    // adding.
    double lo[3] = {std::min<double>(startVector_.x, endVector_.x),
                    std::min<double>(startVector_.y, endVector_.y),
                    std::min<double>(startVector_.z, endVector_.z)};
    double hi[3] = {std::max<double>(startVector_.x, endVector_.x),
                    std::max<double>(startVector_.y, endVector_.y),
                    std::max<double>(startVector_.z, endVector_.z)};
    const Point n = GetTraversalNormal();
    // A zero normal throws 2189 before the division that normalizes it.
    if (n.x == 0 && n.y == 0 && n.z == 0)
        throw twcadcamException(2189, nullptr);
    const double nLength = Length(twTPoint3d<double>(n.x, n.y, n.z));
    const twTPoint3d<double> u(n.x / nLength, n.y / nLength, n.z / nLength);
    const Point& sv = GetTraversalStartVector();
    const twTPoint3d<double> s(sv.x, sv.y, sv.z);
    // w is s turned 90 degrees about the unit normal, so w has the radius's length and the circle
    // is s cos(phi) + w sin(phi).
    const twTPoint3d<double> w = Cross(u, s);
    const double sweep = GetSweepAngle() * kDegreeToRadian;
    const double sc[3] = {s.x, s.y, s.z};
    const double wc[3] = {w.x, w.y, w.z};
    // A point at the angle phi from the start is c + s cos(phi) + w sin(phi); per axis the extremes
    // lie at beta and beta + pi.
    for (int k = 0; k < 3; ++k) {
        const double a = sc[k];
        const double b = wc[k];
        // Each coordinate a cos(phi) + b sin(phi) peaks at atan2(b, a); beta is moved into [0,
        // pi], so v is either that peak or its negative, and the other extreme, -v, lies pi
        // further on.
        double beta = std::atan2(b, a);
        if (beta < 0)
            beta += kPi;
        const double v = a * std::cos(beta) + b * std::sin(beta);
        // An extreme counts only if the sweep reaches it. For s=(10,0,0) and normal (0,0,1),
        // w=(0,10,0): x reaches 10 at 0 and -10 once the sweep reaches pi, and y reaches 10 from a
        // sweep of pi/2 and -10 from 3pi/2.
        if (sweep >= beta) {
            lo[k] = std::min(lo[k], v);
            hi[k] = std::max(hi[k], v);
        }
        // When beta is exactly pi, the other extreme lies at angle 0, where the arc always starts.
        const double opposite = beta == kPi ? 0.0 : beta + kPi;
        if (sweep >= opposite) {
            lo[k] = std::min(lo[k], -v);
            hi[k] = std::max(hi[k], -v);
        }
    }
    box_.minX = static_cast<T>(center_.x + lo[0]);
    box_.minY = static_cast<T>(center_.y + lo[1]);
    box_.minZ = static_cast<T>(center_.z + lo[2]);
    box_.maxX = static_cast<T>(center_.x + hi[0]);
    box_.maxY = static_cast<T>(center_.y + hi[1]);
    box_.maxZ = static_cast<T>(center_.z + hi[2]);
    boxStale_ = false;
    return box_;
}

// ---- tw3dPolyLine

template <class T>
const tw3dLine<T>& tw3dPolyLine<T>::LineIterator::operator*() const {
    // The end iterator stands on the last point, which starts no segment, so dereferencing it, or
    // a default-built iterator, throws.
    if (position_ == nullptr || position_ == last_)
        throw misc::twException(0, L"PolyLine::LineIterator dereferenced past the last segment", nullptr);
    if (stale_) {
        // The segment runs from the current point to the next one, so n points give n-1 segments.
        line_ = tw3dLine<T>(position_[0], position_[1]);
        stale_ = false;
    }
    return line_;
}

template <class T>
typename tw3dPolyLine<T>::LineIterator& tw3dPolyLine<T>::LineIterator::operator++() {
    ++position_;
    // The next dereference rebuilds the segment for the new position.
    stale_ = true;
    return *this;
}

template <class T>
typename tw3dPolyLine<T>::LineIterator tw3dPolyLine<T>::LinesBegin() const {
    const Point* end = points_.data() + points_.size();
    // Begin and end both sit at the end of the storage, so an empty polyline yields no segments.
    if (points_.empty())
        return LineIterator(end, end);
    // One point makes begin equal end, since last is the same point.
    return LineIterator(points_.data(), end - 1);
}

template <class T>
typename tw3dPolyLine<T>::LineIterator tw3dPolyLine<T>::LinesEnd() const {
    const Point* end = points_.data() + points_.size();
    if (points_.empty())
        return LineIterator(end, end);
    return LineIterator(end - 1, end - 1);
}

template <class T>
void tw3dPolyLine<T>::AddPoint(const Point& p) {
    // A repeated point is dropped, so callers may add a shared end point twice without making a
    // zero-length segment.
    if (!points_.empty() && SquaredDistance(p, points_.back()) <= RepeatedPointDistance2<T>())
        return;
    points_.push_back(p);
    // A stale box is left for GetBoundingBox to rebuild; a current one is grown here, with the
    // first point setting it outright.
    if (!boxStale_) {
        if (points_.size() > 1)
            box_.Extend(p);
        else
            box_.SetFromPoints(p, p);
    }
}

template <class T>
typename tw3dPolyLine<T>::const_iterator tw3dPolyLine<T>::RemovePoint(const_iterator position) {
    const auto index = position - points_.cbegin();
    // A position outside the points throws before anything changes.
    if (index < 0 || static_cast<std::size_t>(index) >= points_.size())
        throw misc::twException(0, L"PolyLine::RemovePoint(). Bad Argument.", nullptr);
    // The removed point may have held a bound, so the box must be rebuilt.
    boxStale_ = true;
    return points_.erase(position);
}

template <class T>
void tw3dPolyLine<T>::Clear() {
    points_.clear();
    boxStale_ = true;
}

template <class T>
bool tw3dPolyLine<T>::IsClosed() const {
    if (points_.empty())
        throw twcadcamException(2190, nullptr);
    // Exact equality; a single point counts as closed.
    return points_.front() == points_.back();
}

template <class T>
void tw3dPolyLine<T>::Close() {
    if (points_.size() < 2)
        throw twcadcamException(2216, nullptr);
    if (IsClosed())
        return;
    // The same distance as AddPoint's, so that the closing copy below is never skipped.
    while (SquaredDistance(points_.front(), points_.back()) <= RepeatedPointDistance2<T>()) {
        RemovePoint(points_.cend() - 1);
        if (points_.size() < 2)
            throw twcadcamException(2216, nullptr);
    }
    const Point first = points_.front();
    AddPoint(first);
}

template <class T>
const tw3dBoundingBox<T>& tw3dPolyLine<T>::GetBoundingBox() const {
    if (boxStale_) {
        box_.Reset();
        // A single point makes a degenerate box; an empty polyline leaves the reset box, which
        // IsInitialized reports as empty.
        if (points_.size() == 1)
            box_.SetFromPoints(points_.front(), points_.front());
        else
            for (const Point& p : points_)
                box_.Extend(p);
        boxStale_ = false;
    }
    return box_;
}

template <class T>
const twTPoint3d<T>& tw3dPolyLine<T>::GetStartPoint() const {
    // An empty polyline throws 2230.
    if (points_.empty())
        throw twcadcamException(2230, nullptr);
    return points_.front();
}

template <class T>
const twTPoint3d<T>& tw3dPolyLine<T>::GetEndPoint() const {
    if (points_.empty())
        throw twcadcamException(2230, nullptr);
    return points_.back();
}

template <class T>
T tw3dPolyLine<T>::GetLength() const {
    // Sums the segment lengths; no points or a single point give 0.
    T length = 0;
    for (std::size_t i = 1; i < points_.size(); ++i)
        length += Distance(points_[i - 1], points_[i]);
    return length;
}

template <class T>
void tw3dPolyLine<T>::Reverse() {
    // The box holds the same points, so it stays current.
    std::reverse(points_.begin(), points_.end());
}

template <class T>
void tw3dPolyLine<T>::DebugDraw() const {
    std::vector<misc::twDebugPoint> points;
    points.reserve(points_.size());
    // Coordinates are narrowed to float for the viewer.
    for (const Point& p : points_)
        points.push_back(ToDebugPoint(p));
    misc::SendToDebugWindow(std::move(points), kDebugPolyLine);
}

// ---- tw3dContour

template <class T>
void tw3dContour<T>::AddGeometry(const Element& element) {
    // The element is shared, not copied, and the cached length and box now miss it.
    elements_.push_back(element);
    lengthStale_ = true;
    boxStale_ = true;
}

template <class T>
bool tw3dContour<T>::IsClosed() const {
    if (elements_.empty())
        throw twcadcamException(2190, nullptr);
    // Tolerance 0 asks IsContinuous for exact joins.
    return IsContinuous(0.0) && elements_.front()->GetStartPoint() == elements_.back()->GetEndPoint();
}

template <class T>
const tw3dBoundingBox<T>& tw3dContour<T>::GetBoundingBox() const {
    if (boxStale_) {
        box_.Reset();
        bool first = true;
        for (const Element& element : elements_) {
            // The first element's box is copied and the others are united into it; an empty
            // contour keeps the reset box.
            if (first)
                box_ = element->GetBoundingBox();
            else
                box_.Unite(element->GetBoundingBox());
            first = false;
        }
        boxStale_ = false;
    }
    return box_;
}

template <class T>
const twTPoint3d<T>& tw3dContour<T>::GetStartPoint() const {
    if (elements_.empty())
        throw twcadcamException(2229, nullptr);
    return elements_.front()->GetStartPoint();
}

template <class T>
const twTPoint3d<T>& tw3dContour<T>::GetEndPoint() const {
    if (elements_.empty())
        throw twcadcamException(2229, nullptr);
    return elements_.back()->GetEndPoint();
}

template <class T>
bool tw3dContour<T>::IsContinuous(double tolerance) const {
    if (elements_.empty())
        return false;
    // Each element must be continuous, and each start must lie within tolerance of the previous
    // element's end. At tolerance 0.01, a gap of 0.005 passes, since 2.5e-5 <= 1e-4.
    const tw3dGeometry<T>* previous = nullptr;
    for (const Element& element : elements_) {
        if (!element->IsContinuous(tolerance))
            return false;
        if (previous != nullptr) {
            const Point& start = element->GetStartPoint();
            const Point& end = previous->GetEndPoint();
            if (tolerance != 0.0) {
                if (static_cast<double>(SquaredDistance(start, end)) > tolerance * tolerance)
                    return false;
            } else if (!(start == end)) {
                return false;
            }
        }
        previous = element.Get();
    }
    return true;
}

template <class T>
T tw3dContour<T>::GetLength() const {
    if (lengthStale_) {
        // The total is summed in double and cached until AddGeometry or Reverse marks it stale.
        double length = 0.0;
        for (const Element& element : elements_)
            length += element->GetLength();
        length_ = length;
        lengthStale_ = false;
    }
    return static_cast<T>(length_);
}

template <class T>
void tw3dContour<T>::Reverse() {
    // Null elements are found before any element is reversed, so this throw leaves the contour
    // untouched.
    for (const Element& element : elements_)
        if (element.IsNull())
            misc::ThrowNullPointerException();
    // Reversal is its own inverse for every curve, so a failure part way is undone on the elements
    // already turned before the contour itself is touched.
    auto it = elements_.begin();
    try {
        for (; it != elements_.end(); ++it)
            (*it)->Reverse();
    } catch (...) {
        // Elements before the failing one are reversed again, restoring them; the failing element
        // itself is not touched.
        while (it != elements_.begin()) {
            --it;
            (*it)->Reverse();
        }
        throw;
    }
    // The order is turned round only after every element has been reversed.
    elements_.reverse();
    lengthStale_ = true;
    boxStale_ = true;
}

// Only these types are instantiated, matching the extern declarations in the header.
template class tw3dGeometry<float>;
template class tw3dGeometry<double>;
template class tw3dPoint<double>;
template class tw3dLine<float>;
template class tw3dLine<double>;
template class tw3dArc<double>;
template class tw3dPolyLine<float>;
template class tw3dPolyLine<double>;
template class tw3dContour<double>;

} // namespace cadcam
