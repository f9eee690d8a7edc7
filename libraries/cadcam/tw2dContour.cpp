/*
 * Implements 2d polylines and contours. A polyline keeps a point list and skips any point within
 * 1e-12 of the last one. It caches a bounding box, which AddPoint extends in place and
 * GetBoundingBox rebuilds once any other edit marks it stale. A contour keeps a list of geometry
 * elements and caches its length and bounding box, both recomputed on first read after MarkStale.
 * Closed contours build from a deep copy of their source, both on construction and on assignment.
 */
#include "cadcam/tw2dContour.h"

#include "cadcam/tw2dGeometryCopy.h"
#include "cadcam/twcadcamException.h"
#include "misc/twDebugWindow.h"
#include "misc/twException.h"

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

namespace cadcam {

namespace {

// Points closer than 1e-12 count as one.
constexpr double kCoincidentSquared = 1e-24;

} // namespace

template <class T>
const tw2dLine<T>& tw2dPolyLine<T>::LineIterator::operator*() const {
    // Builds the line from point index_ to index_ + 1 on first dereference and keeps it in line_,
    // so repeated dereferences return the same object.
    if (!line_)
        line_.emplace((*points_)[index_], (*points_)[index_ + 1]);
    return *line_;
}

template <class T>
void tw2dPolyLine<T>::AddPoint(const twTPoint2d<T>& p) {
    // Comparing the squared distance to 1e-24 avoids a square root. For example, a point 1e-13
    // away has a squared distance of 1e-26 and is dropped, so consecutive duplicates never enter
    // the list.
    if (!points_.empty() && SquaredDistance(p, points_.back()) <= T(kCoincidentSquared))
        return;
    points_.push_back(p);
    // Only a box that is still valid is updated here, since a stale box is rebuilt in full by
    // GetBoundingBox. The first point sets a box of zero size at itself, and later points extend
    // it.
    if (!boxStale_) {
        if (points_.size() >= 2)
            box_.Extend(p);
        else
            box_.SetFromPoints(p, p);
    }
}

template <class T>
void tw2dPolyLine<T>::AppendPoints(const tw2dPolyLine& other) {
    auto first = other.points_.begin();
    if (!points_.empty()) {
        // Copy the reference point: other may be this polyline.
        const twTPoint2d<T> last = points_.back();
        // Skips only the leading points of other that coincide with this polyline's last point,
        // while later duplicates inside other are kept.
        while (first != other.points_.end() && SquaredDistance(*first, last) <= T(kCoincidentSquared))
            ++first;
    }
    // Copying the range first means inserting into points_ cannot invalidate iterators into other
    // when other is this polyline.
    const Points appended(first, other.points_.end());
    points_.insert(points_.end(), appended.begin(), appended.end());
    boxStale_ = true;
}

template <class T>
typename tw2dPolyLine<T>::const_iterator tw2dPolyLine<T>::RemovePoint(const_iterator position) {
    // Only end() is rejected, so any other position must point into points_.
    if (position == points_.end())
        throw misc::twException(0, misc::twstring(L"cadcam::tw2dPolyLine<double>::RemovePoint") + L": " +
                                       L"End point can't be removed");
    auto next = points_.erase(position);
    boxStale_ = true;
    return next;
}

template <class T>
void tw2dPolyLine<T>::Clear() {
    points_.clear();
    boxStale_ = true;
}

template <class T>
bool tw2dPolyLine<T>::IsClosed() const {
    if (points_.empty())
        throw twcadcamException(2190, nullptr);
    // The comparison is exact, and Close makes it true by appending a copy of the start point.
    return points_.front() == points_.back();
}

template <class T>
void tw2dPolyLine<T>::Close() {
    if (points_.size() < 2)
        throw twcadcamException(2216, nullptr);
    if (IsClosed())
        return;
    // The ends differ here but may lie within 1e-12 of each other, so the near-duplicate end point
    // is dropped and the exact start is appended in its place. Example: (0,0), (1,0), (1,1),
    // (0,1e-13) loses its last point and gains (0,0). If fewer than two points remain, it throws
    // 2216.
    while (SquaredDistance(points_.front(), points_.back()) <= T(kCoincidentSquared)) {
        RemovePoint(std::prev(points_.cend()));
        if (points_.size() < 2)
            throw twcadcamException(2216, nullptr);
    }
    // Copied before AddPoint grows the vector it came from.
    const twTPoint2d<T> first = points_.front();
    // The loop left the ends more than 1e-12 apart, so AddPoint never skips this point.
    AddPoint(first);
}

template <class T>
T tw2dPolyLine<T>::GetSignedArea() const {
    // A single point has zero area, while an empty list reaches IsClosed, which throws 2190.
    if (points_.size() == 1)
        return T(0);
    if (!IsClosed())
        throw twcadcamException(2192, nullptr);
    T sum = T(0);
    for (std::size_t i = 1; i < points_.size(); ++i)
        sum += points_[i - 1].x * points_[i].y - points_[i].x * points_[i - 1].y;
    return T(0.5) * sum;
}

template <class T>
void tw2dPolyLine<T>::ToContour(tw2dContour<T>& contour) const {
    // Replaces any existing elements. One point becomes a single point element, n points become n
    // - 1 lines, and an empty polyline leaves the contour empty.
    contour.GetElements().clear();
    if (points_.size() == 1) {
        contour.GetElements().emplace_back(new tw2dPoint<T>(points_.front()));
    } else {
        for (std::size_t i = 1; i < points_.size(); ++i)
            contour.GetElements().emplace_back(new tw2dLine<T>(points_[i - 1], points_[i]));
    }
    // The elements were edited directly, so the contour's cached length and box must be marked
    // stale.
    contour.MarkStale();
}

template <class T>
const tw2dBoundingBox<T>& tw2dPolyLine<T>::GetBoundingBox() const {
    if (boxStale_) {
        box_.Reset();
        for (const auto& p : points_)
            box_.Extend(p);
        boxStale_ = false;
    }
    return box_;
}

template <class T>
twTPoint2d<T> tw2dPolyLine<T>::GetStartPoint() const {
    if (points_.empty())
        throw twcadcamException(2230, nullptr);
    return points_.front();
}

template <class T>
twTPoint2d<T> tw2dPolyLine<T>::GetEndPoint() const {
    if (points_.empty())
        throw twcadcamException(2230, nullptr);
    return points_.back();
}

template <class T>
T tw2dPolyLine<T>::GetLength() const {
    T length = T(0);
    for (std::size_t i = 1; i < points_.size(); ++i)
        length += Distance(points_[i - 1], points_[i]);
    return length;
}

template <class T>
void tw2dPolyLine<T>::Reverse() {
    std::reverse(points_.begin(), points_.end());
}

template <class T>
void tw2dPolyLine<T>::DebugDraw() const {
    std::vector<misc::twDebugPoint> points;
    points.reserve(points_.size());
    for (const auto& p : points_)
        points.push_back({static_cast<float>(p.x), static_cast<float>(p.y), 0.0f});
    misc::SendToDebugWindow(std::move(points), 5);
}

template <class T>
void tw2dContour<T>::AddGeometry(const Element& element) {
    elements_.push_back(element);
    MarkStale();
}

template <class T>
void tw2dContour<T>::Close() {
    // Both calls throw 2229 on an empty contour. Only the two endpoints are compared, not
    // continuity, and a closing line from end to start is appended when they differ.
    const twTPoint2d<T> start = GetStartPoint();
    const twTPoint2d<T> end = GetEndPoint();
    if (start == end)
        return;
    AddGeometry(Element(new tw2dLine<T>(end, start)));
}

template <class T>
void tw2dContour<T>::MarkStale() {
    lengthStale_ = true;
    boxStale_ = true;
}

template <class T>
bool tw2dContour<T>::IsClosed() const {
    if (elements_.empty())
        throw twcadcamException(2190, nullptr);
    // Requires exact continuity, with tolerance 0, and exactly equal endpoints.
    return IsContinuous(T(0)) && GetStartPoint() == GetEndPoint();
}

template <class T>
const tw2dBoundingBox<T>& tw2dContour<T>::GetBoundingBox() const {
    if (boxStale_) {
        box_.Reset();
        for (const auto& element : elements_)
            box_.Unite(element->GetBoundingBox());
        boxStale_ = false;
    }
    return box_;
}

template <class T>
twTPoint2d<T> tw2dContour<T>::GetStartPoint() const {
    if (elements_.empty())
        throw twcadcamException(2229, nullptr);
    return elements_.front()->GetStartPoint();
}

template <class T>
twTPoint2d<T> tw2dContour<T>::GetEndPoint() const {
    if (elements_.empty())
        throw twcadcamException(2229, nullptr);
    return elements_.back()->GetEndPoint();
}

template <class T>
bool tw2dContour<T>::IsContinuous(T tolerance) const {
    // An empty contour counts as not continuous, although IsClosed throws for it before getting
    // here.
    if (elements_.empty())
        return false;
    const tw2dGeometry<T>* previous = nullptr;
    for (const auto& element : elements_) {
        if (!element->IsContinuous(tolerance))
            return false;
        if (previous != nullptr) {
            const twTPoint2d<T> gap = element->GetStartPoint() - previous->GetEndPoint();
            // With a nonzero tolerance, a gap passes when its squared length is within the squared
            // tolerance. For example, tolerance 0.1 admits a gap of (0.03, 0.04), which has length
            // 0.05. With tolerance 0, only an exact match passes.
            if (tolerance != T(0)) {
                // Writing the test as a negated <= also rejects a NaN gap.
                if (!(gap.x * gap.x + gap.y * gap.y <= tolerance * tolerance))
                    return false;
            } else if (gap.x != T(0) || gap.y != T(0)) {
                return false;
            }
        }
        previous = element.Get();
    }
    return true;
}

template <class T>
T tw2dContour<T>::GetLength() const {
    // Sums the element lengths only after an edit and otherwise returns the cached value.
    if (lengthStale_) {
        T length = T(0);
        for (const auto& element : elements_)
            length += element->GetLength();
        length_ = length;
        lengthStale_ = false;
    }
    return length_;
}

template <class T>
void tw2dContour<T>::Reverse() {
    if (elements_.empty())
        return;
    // Reverse the elements first, last to first (the new order), and undo on the first refusal:
    // every element kind that can be reversed is restored by reversing it again.
    auto reversedEnd = elements_.rbegin();
    try {
        // reversedEnd marks how far the reversal got. When an element throws, it points at that
        // element, which was not reversed and is not touched again.
        for (; reversedEnd != elements_.rend(); ++reversedEnd)
            (*reversedEnd)->Reverse();
    } catch (...) {
        // Walks back over only the elements already reversed, restoring them in reverse order.
        while (reversedEnd != elements_.rbegin()) {
            --reversedEnd;
            (*reversedEnd)->Reverse();
        }
        throw;
    }
    auto front = elements_.begin();
    auto back = elements_.end();
    // Swaps pairs from both ends toward the middle. The pre-decrement of back stops at the middle
    // element for an odd count and after the last pair for an even count. Example: four elements
    // swap 0 with 3, then 1 with 2.
    while (front != back && front != --back) {
        front->Swap(*back);
        ++front;
    }
    MarkStale();
}

// Builds from DeepCopyContour(other) rather than from other itself, and the copy constructor and
// both assignments below do the same.
template <class T>
tw2dClosedContour<T>::tw2dClosedContour(const tw2dContour<T>& other)
    : tw2dContour<T>(DeepCopyContour(other)) {}

template <class T>
tw2dClosedContour<T>::tw2dClosedContour(const tw2dClosedContour& other)
    : tw2dContour<T>(DeepCopyContour(other)) {}

template <class T>
tw2dClosedContour<T>& tw2dClosedContour<T>::operator=(const tw2dContour<T>& other) {
    tw2dContour<T>::operator=(DeepCopyContour(other));
    return *this;
}

template <class T>
tw2dClosedContour<T>& tw2dClosedContour<T>::operator=(const tw2dClosedContour& other) {
    // Self-assignment is skipped here, while the tw2dContour overload above has no such check.
    if (this != &other)
        tw2dContour<T>::operator=(DeepCopyContour(other));
    return *this;
}

// Explicit instantiations: polylines and closed contours for double only, contours for both float
// and double.
template class tw2dPolyLine<double>;
template class tw2dContour<float>;
template class tw2dContour<double>;
template class tw2dClosedContour<double>;

} // namespace cadcam
