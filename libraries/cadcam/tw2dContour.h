#pragma once

#include "cadcam/tw2dGeometry.h"
#include "misc/twAutoPointer.h"

#include <cstddef>
#include <list>
#include <optional>
#include <vector>

namespace cadcam {

// Ordered points read as consecutive segments; what polygonizing produces.
template <class T>
class tw2dPolyLine : public tw2dGeometry<T> {
public:
    using Points = std::vector<twTPoint2d<T>>;
    using const_iterator = typename Points::const_iterator;

    // Walks the segments of the polyline: from each point but the last to the next one.
    class LineIterator {
    public:
        LineIterator(const Points* points, std::size_t index) : points_(points), index_(index) {}

        const tw2dLine<T>& operator*() const;
        const tw2dLine<T>* operator->() const { return &**this; }
        LineIterator& operator++() {
            ++index_;
            line_.reset();
            return *this;
        }
        friend bool operator==(const LineIterator& a, const LineIterator& b) { return a.index_ == b.index_; }

    private:
        const Points* points_;
        std::size_t index_;
        mutable std::optional<tw2dLine<T>> line_;
    };

    tw2dPolyLine() = default;

    // Appends p unless it coincides (within 1e-12) with the last point; a fresh box stays fresh.
    void AddPoint(const twTPoint2d<T>& p);
    // Appends the other polyline's points, skipping those that lead it and coincide with our last.
    void AppendPoints(const tw2dPolyLine& other);
    // Erases the point at position; the end position is refused. Returns the following position.
    const_iterator RemovePoint(const_iterator position);
    void Clear();

    const Points& GetPoints() const { return points_; }
    std::size_t GetPointCount() const { return points_.size(); }
    bool IsEmpty() const { return points_.empty(); }

    bool IsClosed() const;
    // Makes the last point exactly the first, dropping trailing points that nearly coincide with it.
    void Close();
    // Positive for counter-clockwise; the polyline must be closed (a single point has area 0).
    T GetSignedArea() const;
    // Replaces the contour's elements by one line per segment (or one point for a single point).
    void ToContour(tw2dContour<T>& contour) const;

    LineIterator LinesBegin() const { return LineIterator(&points_, 0); }
    LineIterator LinesEnd() const { return LineIterator(&points_, points_.empty() ? 0 : points_.size() - 1); }

    void Accept(tw2dGeometryConstVisitor<T>& visitor) const override { visitor.Visit(*this); }
    const tw2dBoundingBox<T>& GetBoundingBox() const override;
    twTPoint2d<T> GetStartPoint() const override;
    twTPoint2d<T> GetEndPoint() const override;
    bool IsContinuous(T) const override { return true; }
    T GetLength() const override;
    void Reverse() override;
    void DebugDraw() const override;

private:
    Points points_;
    mutable tw2dBoundingBox<T> box_;
    mutable bool boxStale_ = true;
};

// The union of the boxes of a sequence of polylines; the empty box for none.
template <class Sequence>
tw2dBoundingBox<double> GetPolyLinesBoundingBox(const Sequence& polylines) {
    tw2dBoundingBox<double> box;
    for (const auto& polyline : polylines)
        box.Unite(polyline.GetBoundingBox());
    return box;
}

// Ordered chain of shared elements. Copies share the elements; DeepCopyContour makes new ones.
template <class T>
class tw2dContour : public tw2dGeometry<T> {
public:
    using Element = misc::twAutoPointer<tw2dGeometry<T>>;
    using Elements = std::list<Element>;

    tw2dContour() = default;
    tw2dContour(const tw2dContour&) = default;
    tw2dContour& operator=(const tw2dContour&) = default;

    void AddGeometry(const Element& element);
    // Appends a line from the end point back to the start point unless they already coincide.
    void Close();

    // The list is open to users that edit it in place; they call MarkStale afterwards.
    Elements& GetElements() { return elements_; }
    const Elements& GetElements() const { return elements_; }
    bool IsEmpty() const { return elements_.empty(); }
    std::size_t GetElementCount() const { return elements_.size(); }
    void MarkStale();

    virtual bool IsClosed() const;

    void Accept(tw2dGeometryConstVisitor<T>& visitor) const override { visitor.Visit(*this); }
    const tw2dBoundingBox<T>& GetBoundingBox() const override;
    twTPoint2d<T> GetStartPoint() const override;
    twTPoint2d<T> GetEndPoint() const override;
    bool IsContinuous(T tolerance) const override;
    T GetLength() const override;
    // Reverses the order and every element; when an element refuses, nothing is changed.
    void Reverse() override;

private:
    Elements elements_;
    mutable T length_ = T(0);
    mutable bool lengthStale_ = true;
    mutable tw2dBoundingBox<T> box_;
    mutable bool boxStale_ = true;
};

// A contour meant to be closed (no test is made). Made from another contour, it owns new copies of
// all elements.
template <class T>
class tw2dClosedContour : public tw2dContour<T> {
public:
    tw2dClosedContour() = default;
    explicit tw2dClosedContour(const tw2dContour<T>& other);
    tw2dClosedContour(const tw2dClosedContour& other);
    tw2dClosedContour& operator=(const tw2dContour<T>& other);
    tw2dClosedContour& operator=(const tw2dClosedContour& other);

    void Accept(tw2dGeometryConstVisitor<T>& visitor) const override { visitor.Visit(*this); }
};

extern template class tw2dPolyLine<double>;
extern template class tw2dContour<float>;
extern template class tw2dContour<double>;
extern template class tw2dClosedContour<double>;

} // namespace cadcam
