#pragma once

#include "cadcam/tw3dBoundingBox.h"
#include "cadcam/twPoint.h"
#include "misc/twAutoPointer.h"

#include <cstddef>
#include <list>
#include <vector>

namespace cadcam {

template <class T>
class tw3dGeometry;
template <class T>
class twTMesh;
template <class T>
class tw3dPolyLine;
template <class T>
class tw3dContour;
template <class T>
class tw3dArc;
template <class T>
class tw3dLine;
template <class T>
class tw3dPoint;

// Visitor over every 3d object, curves and meshes alike. The library only calls it.
template <class T>
class tw3dObjectVisitor {
public:
    virtual ~tw3dObjectVisitor() = default;
    virtual void Visit(twTMesh<T>& mesh) = 0;
    virtual void Visit(const twTMesh<T>& mesh) = 0;
    virtual void Visit(tw3dGeometry<T>& curve) = 0;
    virtual void Visit(const tw3dGeometry<T>& curve) = 0;
};

// Common base of curves and meshes.
template <class T>
class tw3dObject {
public:
    virtual void Accept(tw3dObjectVisitor<T>& visitor) = 0;
    virtual void Accept(tw3dObjectVisitor<T>& visitor) const = 0;
    virtual const tw3dBoundingBox<T>& GetBoundingBox() const = 0;
    virtual ~tw3dObject() = default;

protected:
    tw3dObject() = default;
    tw3dObject(const tw3dObject&) = default;
    tw3dObject& operator=(const tw3dObject&) = default;
};

// Operations that depend on the concrete curve class.
template <class T>
class tw3dGeometryConstVisitor {
public:
    virtual void Visit(const tw3dPolyLine<T>& polyline) = 0;
    virtual void Visit(const tw3dContour<T>& contour) = 0;
    virtual void Visit(const tw3dArc<T>& arc) = 0;
    virtual void Visit(const tw3dLine<T>& line) = 0;
    virtual void Visit(const tw3dPoint<T>& point) = 0;
    virtual ~tw3dGeometryConstVisitor() = default;
};

// Base of the space curves. Cached values (boxes, lengths, arc end points) are rebuilt lazily by their
// accessors, so even reading a curve is not thread-safe.
template <class T>
class tw3dGeometry : public tw3dObject<T> {
public:
    using Point = twTPoint3d<T>;

    void Accept(tw3dObjectVisitor<T>& visitor) override { visitor.Visit(*this); }
    void Accept(tw3dObjectVisitor<T>& visitor) const override { visitor.Visit(*this); }
    virtual void Accept(tw3dGeometryConstVisitor<T>& visitor) = 0;
    virtual void Accept(tw3dGeometryConstVisitor<T>& visitor) const = 0;

    virtual const Point& GetStartPoint() const = 0;
    virtual const Point& GetEndPoint() const = 0;
    virtual bool IsContinuous(double tolerance) const = 0;
    virtual T GetLength() const = 0;
    // Reverses the traversal direction in place.
    virtual void Reverse();
    // Sends the curve to the external debug viewer.
    virtual void DebugDraw() const;

protected:
    tw3dGeometry() = default;
    tw3dGeometry(const tw3dGeometry&) = default;
    tw3dGeometry& operator=(const tw3dGeometry&) = default;
};

template <class T>
class tw3dPoint : public tw3dGeometry<T> {
public:
    using tw3dGeometry<T>::Accept;
    void Accept(tw3dGeometryConstVisitor<T>& visitor) override { visitor.Visit(*this); }
    void Accept(tw3dGeometryConstVisitor<T>& visitor) const override { visitor.Visit(*this); }

    using Point = twTPoint3d<T>;

    tw3dPoint() = default;
    explicit tw3dPoint(const Point& position) : position_(position) {}

    const Point& GetPosition() const { return position_; }
    void SetPosition(const Point& position) { position_ = position; }

    const tw3dBoundingBox<T>& GetBoundingBox() const override;
    const Point& GetStartPoint() const override { return position_; }
    const Point& GetEndPoint() const override { return position_; }
    bool IsContinuous(double) const override { return true; }
    T GetLength() const override { return T(0); }
    void DebugDraw() const override;

private:
    Point position_;
    mutable tw3dBoundingBox<T> box_;
};

template <class T>
class tw3dLine : public tw3dGeometry<T> {
public:
    using tw3dGeometry<T>::Accept;
    void Accept(tw3dGeometryConstVisitor<T>& visitor) override { visitor.Visit(*this); }
    void Accept(tw3dGeometryConstVisitor<T>& visitor) const override { visitor.Visit(*this); }

    using Point = twTPoint3d<T>;

    tw3dLine() = default;
    tw3dLine(const Point& start, const Point& end) : start_(start), end_(end) {}

    void SetStartPoint(const Point& start);
    void SetEndPoint(const Point& end);

    const tw3dBoundingBox<T>& GetBoundingBox() const override;
    const Point& GetStartPoint() const override { return start_; }
    const Point& GetEndPoint() const override { return end_; }
    bool IsContinuous(double) const override { return true; }
    T GetLength() const override { return Distance(start_, end_); }
    // The point set is unchanged, so the box stays valid.
    void Reverse() override;
    void DebugDraw() const override;

private:
    Point start_;
    Point end_;
    mutable tw3dBoundingBox<T> box_;
    mutable bool boxStale_ = true;
};

// Circular arc in any plane, counter-clockwise about its normal from the start radius vector to the
// end radius vector. Reversing only flips the traversal: the stored vectors and normal stay as built.
template <class T>
class tw3dArc : public tw3dGeometry<T> {
public:
    using tw3dGeometry<T>::Accept;
    void Accept(tw3dGeometryConstVisitor<T>& visitor) override { visitor.Visit(*this); }
    void Accept(tw3dGeometryConstVisitor<T>& visitor) const override { visitor.Visit(*this); }

    using Point = twTPoint3d<T>;

    tw3dArc() = default;
    // Unchecked: the end points follow from the center and the radius vectors.
    tw3dArc(const Point& center, const Point& startVector, const Point& endVector, const Point& normal);
    // Checks that the radii agree and that the given end points lie where the vectors put them,
    // within a tolerance that grows with the arc's size and distance from the origin; the given end
    // points are then kept exactly. Throws twcadcamException 2021 otherwise.
    tw3dArc(const Point& center, const Point& startVector, const Point& endVector, const Point& normal,
            const Point& startPoint, const Point& endPoint, double tolerance);

    const Point& GetCenter() const { return center_; }
    const Point& GetStartVector() const { return startVector_; }
    const Point& GetEndVector() const { return endVector_; }
    const Point& GetNormal() const { return normal_; }
    bool IsReversed() const { return reversed_; }

    // In traversal order: the start vector is the stored end vector when reversed, and the normal
    // is negated.
    const Point& GetTraversalStartVector() const { return reversed_ ? endVector_ : startVector_; }
    const Point& GetTraversalEndVector() const { return reversed_ ? startVector_ : endVector_; }
    Point GetTraversalNormal() const { return reversed_ ? -normal_ : normal_; }

    // The sweep in degrees, in [0, 360); coinciding vectors give 0.
    double GetSweepAngle() const;

    const tw3dBoundingBox<T>& GetBoundingBox() const override;
    const Point& GetStartPoint() const override;
    const Point& GetEndPoint() const override;
    bool IsContinuous(double) const override { return true; }
    T GetLength() const override;
    void Reverse() override;

private:
    Point center_;
    Point startVector_;
    Point endVector_;
    Point normal_;
    mutable tw3dBoundingBox<T> box_;
    mutable bool boxStale_ = true;
    mutable Point startPoint_;
    mutable bool startStale_ = true;
    mutable Point endPoint_;
    mutable bool endStale_ = true;
    bool reversed_ = false;
};

template <class T>
class tw3dPolyLine : public tw3dGeometry<T> {
public:
    using tw3dGeometry<T>::Accept;
    void Accept(tw3dGeometryConstVisitor<T>& visitor) override { visitor.Visit(*this); }
    void Accept(tw3dGeometryConstVisitor<T>& visitor) const override { visitor.Visit(*this); }

    using Point = twTPoint3d<T>;
    using Points = std::vector<Point>;
    using const_iterator = typename Points::const_iterator;

    // Walks the segments between consecutive points; the segment is rebuilt on first dereference.
    class LineIterator {
    public:
        LineIterator() = default;
        const tw3dLine<T>& operator*() const;
        const tw3dLine<T>* operator->() const { return &**this; }
        LineIterator& operator++();
        friend bool operator==(const LineIterator& a, const LineIterator& b) {
            return a.position_ == b.position_;
        }

    private:
        friend class tw3dPolyLine;
        LineIterator(const Point* position, const Point* last) : position_(position), last_(last) {}

        const Point* position_ = nullptr;
        mutable bool stale_ = true;
        mutable tw3dLine<T> line_;
        const Point* last_ = nullptr;
    };

    tw3dPolyLine() = default;

    const Points& GetPoints() const { return points_; }
    std::size_t GetPointCount() const { return points_.size(); }
    bool IsEmpty() const { return points_.empty(); }

    // Appends p unless it repeats the last point (squared distance within 1e-12 for float, 1e-24
    // for double); a current box is kept current.
    void AddPoint(const Point& p);
    // Removes the point at the position and returns the position of the point that followed it.
    const_iterator RemovePoint(const_iterator position);
    void Clear();

    // Whether the first and the last point are exactly equal; throws 2190 when empty.
    bool IsClosed() const;
    // Drops closing near-duplicates of the first point and appends an exact copy of it; throws 2216
    // when fewer than two points would remain.
    void Close();

    LineIterator LinesBegin() const;
    LineIterator LinesEnd() const;

    const tw3dBoundingBox<T>& GetBoundingBox() const override;
    const Point& GetStartPoint() const override;
    const Point& GetEndPoint() const override;
    bool IsContinuous(double) const override { return true; }
    T GetLength() const override;
    void Reverse() override;
    void DebugDraw() const override;

private:
    Points points_;
    mutable tw3dBoundingBox<T> box_;
    mutable bool boxStale_ = true;
};

// An ordered chain of shared elements. Copies share the elements.
template <class T>
class tw3dContour : public tw3dGeometry<T> {
public:
    using tw3dGeometry<T>::Accept;
    void Accept(tw3dGeometryConstVisitor<T>& visitor) override { visitor.Visit(*this); }
    void Accept(tw3dGeometryConstVisitor<T>& visitor) const override { visitor.Visit(*this); }

    using Point = twTPoint3d<T>;
    using Element = misc::twAutoPointer<tw3dGeometry<T>>;
    using Elements = std::list<Element>;

    tw3dContour() = default;

    void AddGeometry(const Element& element);
    const Elements& GetElements() const { return elements_; }
    std::size_t GetElementCount() const { return elements_.size(); }
    bool IsEmpty() const { return elements_.empty(); }

    // Continuous at tolerance 0 and the first start point equals the last end point exactly; throws
    // 2190 when empty.
    bool IsClosed() const;

    const tw3dBoundingBox<T>& GetBoundingBox() const override;
    // An empty contour has no start or end point: twcadcamException 2229.
    const Point& GetStartPoint() const override;
    const Point& GetEndPoint() const override;
    bool IsContinuous(double tolerance) const override;
    T GetLength() const override;
    // Either every element is reversed and the order turned round, or, when an element cannot be
    // reversed, the contour is left as it was.
    void Reverse() override;

private:
    Elements elements_;
    mutable double length_ = 0.0;
    mutable bool lengthStale_ = true;
    mutable tw3dBoundingBox<T> box_;
    mutable bool boxStale_ = true;
};

extern template class tw3dGeometry<float>;
extern template class tw3dGeometry<double>;
extern template class tw3dPoint<double>;
extern template class tw3dLine<float>;
extern template class tw3dLine<double>;
extern template class tw3dArc<double>;
extern template class tw3dPolyLine<float>;
extern template class tw3dPolyLine<double>;
extern template class tw3dContour<double>;

} // namespace cadcam
