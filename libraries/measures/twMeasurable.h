#pragma once

#include "misc/twException.h"

#include <cstdint>

// The units library's exception: 2141 "Unknown Units", 2146 "Undefined ScaleFactor". Cloning it
// through the base gives a plain misc::twException; Duplicate keeps the type.
class twmeasuresException : public misc::twException {
public:
    twmeasuresException(int code, const misc::twException* previous);
    [[noreturn]] void Rethrow() const override;
    virtual void Duplicate(misc::twAutoPointer<misc::twException>& target) const;

    static misc::twstring MessageFor(int code);
};

namespace measures {

enum Units : std::int32_t { Metric = 1, Inch = 2 };

// Base of every object that carries lengths in millimetres or inches and rescales itself when the
// units change.
class twMeasurable {
public:
    explicit twMeasurable(std::int32_t units);
    twMeasurable(const twMeasurable&) = default;
    twMeasurable& operator=(const twMeasurable&) = default;
    virtual ~twMeasurable() = default;

    virtual void Scale(std::int32_t newUnits, const double& factor) = 0;

    // Rescales through Scale (factor 1 when the values are kept) and then records the new units.
    void ChangeUnits(std::int32_t newUnits, bool keepValues);
    std::int32_t GetUnits() const { return units_; }

protected:
    // For derived classes that relabel without scaling.
    void SetUnitsField(std::int32_t units) { units_ = units; }

private:
    std::int32_t units_;
};

void CheckUnits(std::int32_t units);
double GetScaleFactor(std::int32_t from, std::int32_t to);

float WrapToPeriod(float x, float period);
double WrapToPeriod(double x, double period);
float NormalizeDegrees(float& angle);
double NormalizeDegrees(double& angle);

template <class T>
class twAngleDegree {
public:
    explicit twAngleDegree(T value = 0) : value_(value) {}
    virtual ~twAngleDegree() = default;
    T GetValue() const { return value_; }
    void SetValue(T value) { value_ = value; }

private:
    T value_;
};

template <class T>
class twAngleRadian {
public:
    explicit twAngleRadian(T value = 0) : value_(value) {}
    virtual ~twAngleRadian() = default;
    T GetValue() const { return value_; }
    void SetValue(T value) { value_ = value; }

private:
    T value_;
};

inline constexpr double kDegreeToRadian = 0.017453292519943295;

twAngleRadian<double> DegreeToRadian(const twAngleDegree<double>& angle);

} // namespace measures
