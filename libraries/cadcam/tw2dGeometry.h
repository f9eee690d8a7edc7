#pragma once

#include "cadcam/twPoint.h"

#include <utility>

namespace cadcam {

// The sentinel of an empty box and the largest radius an arc accepts.
template <class T>
struct tw2dLimits;
template <>
struct tw2dLimits<double> {
    static constexpr double Extent = 1e308;
};
template <>
struct tw2dLimits<float> {
    static constexpr float Extent = 3.0e38f;
};

// Axis-aligned 2d box. Empty, the minima hold +E and the maxima -E, so that the first point or box
// united with it replaces the sentinels.
template <class T>
struct tw2dBoundingBox {
    static constexpr T Empty = tw2dLimits<T>::Extent;

    T minX = Empty;
    T minY = Empty;
    T maxX = -Empty;
    T maxY = -Empty;

    void SetFromPoints(const twTPoint2d<T>& a, const twTPoint2d<T>& b);
    void Extend(const twTPoint2d<T>& p);
    void Unite(const tw2dBoundingBox& other);
    void Reset() { *this = tw2dBoundingBox(); }

    // False only while every bound still holds its sentinel.
    bool IsInitialized() const;
    void EnsureInitialized() const;
    T GetDiagonal() const;

    friend bool operator==(const tw2dBoundingBox&, const tw2dBoundingBox&) = default;
};

template <class T>
class tw2dGeometryConstVisitor;

// Base of the plane curves. Accessors fill caches lazily, so they are const over mutable caches.
template <class T>
class tw2dGeometry {
public:
    tw2dGeometry() = default;
    tw2dGeometry(const tw2dGeometry&) = default;
    tw2dGeometry& operator=(const tw2dGeometry&) = default;
    virtual ~tw2dGeometry() = default;

    virtual void Accept(tw2dGeometryConstVisitor<T>& visitor) const = 0;
    virtual const tw2dBoundingBox<T>& GetBoundingBox() const = 0;
    virtual twTPoint2d<T> GetStartPoint() const = 0;
    virtual twTPoint2d<T> GetEndPoint() const = 0;
    virtual bool IsContinuous(T tolerance) const = 0;
    virtual T GetLength() const = 0;
    virtual void Reverse();
    virtual void DebugDraw() const;
};

template <class T>
class tw2dPoint;
template <class T>
class tw2dLine;
template <class T>
class tw2dArc;
template <class T>
class tw2dContour;
template <class T>
class tw2dClosedContour;
template <class T>
class tw2dPolyLine;

// Operations that depend on the concrete element kind. No visitor changes what it visits.
template <class T>
class tw2dGeometryConstVisitor {
public:
    virtual ~tw2dGeometryConstVisitor() = default;

    virtual void Visit(const tw2dPolyLine<T>& polyline) = 0;
    virtual void Visit(const tw2dClosedContour<T>& contour) = 0;
    virtual void Visit(const tw2dContour<T>& contour) = 0;
    virtual void Visit(const tw2dArc<T>& arc) = 0;
    virtual void Visit(const tw2dLine<T>& line) = 0;
    virtual void Visit(const tw2dPoint<T>& point) = 0;
};

template <class T>
class tw2dPoint : public tw2dGeometry<T> {
public:
    tw2dPoint() = default;
    explicit tw2dPoint(const twTPoint2d<T>& position) : position_(position) {}
    // The box is rebuilt on every request, so a copy starts with an empty one.
    tw2dPoint(const tw2dPoint& other) : tw2dGeometry<T>(other), position_(other.position_) {}
    tw2dPoint& operator=(const tw2dPoint& other) {
        position_ = other.position_;
        return *this;
    }

    const twTPoint2d<T>& GetPosition() const { return position_; }
    void SetPosition(const twTPoint2d<T>& position) { position_ = position; }

    void Accept(tw2dGeometryConstVisitor<T>& visitor) const override { visitor.Visit(*this); }
    const tw2dBoundingBox<T>& GetBoundingBox() const override;
    twTPoint2d<T> GetStartPoint() const override { return position_; }
    twTPoint2d<T> GetEndPoint() const override { return position_; }
    bool IsContinuous(T) const override { return true; }
    T GetLength() const override { return T(0); }
    void DebugDraw() const override;

private:
    twTPoint2d<T> position_;
    mutable tw2dBoundingBox<T> box_;
};

template <class T>
class tw2dLine : public tw2dGeometry<T> {
public:
    tw2dLine() = default;
    tw2dLine(const twTPoint2d<T>& start, const twTPoint2d<T>& end) : start_(start), end_(end) {}

    void SetStartPoint(const twTPoint2d<T>& p) {
        start_ = p;
        boxStale_ = true;
    }
    void SetEndPoint(const twTPoint2d<T>& p) {
        end_ = p;
        boxStale_ = true;
    }

    void Accept(tw2dGeometryConstVisitor<T>& visitor) const override { visitor.Visit(*this); }
    const tw2dBoundingBox<T>& GetBoundingBox() const override;
    twTPoint2d<T> GetStartPoint() const override { return start_; }
    twTPoint2d<T> GetEndPoint() const override { return end_; }
    bool IsContinuous(T) const override { return true; }
    T GetLength() const override { return Distance(start_, end_); }
    // The point set is unchanged, so the box stays valid.
    void Reverse() override { std::swap(start_, end_); }

private:
    twTPoint2d<T> start_;
    twTPoint2d<T> end_;
    mutable tw2dBoundingBox<T> box_;
    mutable bool boxStale_ = true;
};

// A value held within fixed bounds; out-of-range values are refused with a range exception.
template <class T>
struct twBoundedValue {
    T minimum;
    T maximum;
    T value;

    // Throws misc::twRangeException<T> unless minimum <= v <= maximum (a NaN is refused as well).
    void Check(T v) const;
    void Set(T v) {
        Check(v);
        value = v;
    }
};

// Circular arc, angles in degrees counter-clockwise from +x. The stored start and sweep describe the
// arc as built; the reversed flag says it is traversed the other way.
template <class T>
class tw2dArc : public tw2dGeometry<T> {
public:
    tw2dArc(const twTPoint2d<T>& center, T radius, T startAngle, T sweepAngle);
    // Built from its data and both end points, which must agree with the data; the given end
    // points are then kept exactly.
    tw2dArc(const twTPoint2d<T>& center, T radius, T startAngle, T sweepAngle,
            const twTPoint2d<T>& startPoint, const twTPoint2d<T>& endPoint);
    tw2dArc(const tw2dArc& other);
    tw2dArc& operator=(const tw2dArc& other) = default;

    void SetRadius(T v);
    void SetStartAngle(T v);
    void SetSweepAngle(T v);
    void SetCenter(const twTPoint2d<T>& center);

    const twTPoint2d<T>& GetCenter() const { return center_; }
    T GetRadius() const { return radius_.value; }
    T GetStoredStartAngle() const { return startAngle_.value; }
    T GetStoredSweepAngle() const { return sweepAngle_.value; }
    bool IsReversed() const { return reversed_; }

    // Start and sweep in traversal order.
    T GetStartAngle() const;
    T GetSweepAngle() const;
    twTPoint2d<T> GetPointAtAngle(T degrees) const;

    void Accept(tw2dGeometryConstVisitor<T>& visitor) const override { visitor.Visit(*this); }
    const tw2dBoundingBox<T>& GetBoundingBox() const override;
    twTPoint2d<T> GetStartPoint() const override;
    twTPoint2d<T> GetEndPoint() const override;
    bool IsContinuous(T) const override { return true; }
    T GetLength() const override;
    void Reverse() override;

private:
    void MarkStale();

    twTPoint2d<T> center_;
    twBoundedValue<T> radius_;
    twBoundedValue<T> startAngle_;
    twBoundedValue<T> sweepAngle_;
    mutable twTPoint2d<T> startPoint_;
    mutable bool startStale_ = true;
    mutable twTPoint2d<T> endPoint_;
    mutable bool endStale_ = true;
    mutable tw2dBoundingBox<T> box_;
    mutable bool boxStale_ = true;
    bool reversed_ = false;
};

extern template struct tw2dBoundingBox<float>;
extern template struct tw2dBoundingBox<double>;
extern template class tw2dGeometry<float>;
extern template class tw2dGeometry<double>;
extern template class tw2dPoint<float>;
extern template class tw2dPoint<double>;
extern template class tw2dLine<float>;
extern template class tw2dLine<double>;
extern template class tw2dArc<float>;
extern template class tw2dArc<double>;

} // namespace cadcam
