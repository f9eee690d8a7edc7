#pragma once

#include "cadcam/tw2dContour.h"
#include "misc/twException.h"

namespace cadcam {

// Walks the segments of a profile's point sequence. The order of the virtual operations of this class
// family is part of its interface and must not change. The classes are used by value; nothing deletes
// them through a base pointer.
template <class T>
class twProfileToShapeIf {
public:
    virtual void WalkSegments(const tw2dPolyLine<T>& points);
    virtual void VerticalSegment(T x, T dy) = 0;
    virtual void SlopedSegment(T x, const twTPoint2d<T>& next, T dy) = 0;

protected:
    twProfileToShapeIf() = default;
    twProfileToShapeIf(const twProfileToShapeIf&) = default;
    twProfileToShapeIf& operator=(const twProfileToShapeIf&) = default;
    ~twProfileToShapeIf() = default;
};

// Checks that a revolved profile lies on the positive side of the axis and does not fold back over
// the horizontal lines through its end points.
class twProfileValidation : public twProfileToShapeIf<double> {
public:
    virtual void Validate(const tw2dContour<double>& profile);
    virtual void ReportInvalidRadius() = 0;
    virtual void ReportInvalidHeight() = 0;
    virtual void CheckShape(const tw2dPolyLine<double>& points);
    virtual void DescendingOutline() = 0;
    virtual void OffBaseLine() = 0;
    virtual void ReportNegativeX() = 0;
    virtual void ReportInvalidShape(const misc::twException& cause) = 0;
    virtual void ReportInvalidContour(const misc::twException& cause) = 0;

protected:
    ~twProfileValidation() = default;
};

class twToolPartProfileValidation : public twProfileValidation {
public:
    void VerticalSegment(double x, double dy) override;
    void SlopedSegment(double x, const twTPoint2d<double>& next, double dy) override;
    void ReportInvalidHeight() override;
    void DescendingOutline() override {}
    void OffBaseLine() override {}
    void ReportInvalidShape(const misc::twException& cause) override;

protected:
    ~twToolPartProfileValidation() = default;
};

class twArborValidation final : public twToolPartProfileValidation {
public:
    void ReportInvalidRadius() override;
    void ReportNegativeX() override;
    void ReportInvalidContour(const misc::twException& cause) override;
};

class twHolderValidation final : public twToolPartProfileValidation {
public:
    void ReportInvalidRadius() override;
    void ReportNegativeX() override;
    void ReportInvalidContour(const misc::twException& cause) override;
};

class twCuttingPartValidation final : public twToolPartProfileValidation {
public:
    void ReportInvalidRadius() override;
    void ReportNegativeX() override;
    void ReportInvalidContour(const misc::twException& cause) override;
};

class twNonCuttingPartValidation final : public twToolPartProfileValidation {
public:
    void ReportInvalidRadius() override;
    // Non-cutting parts may reach across the axis.
    void ReportNegativeX() override {}
    void ReportInvalidContour(const misc::twException& cause) override;
};

extern template class twProfileToShapeIf<double>;

} // namespace cadcam
