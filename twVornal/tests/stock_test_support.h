/*
 * Shared helpers for the stock tests: they build settings, block stocks, ball, end and bull mills
 * on one holder and arbor, and straight moves. Custom selects twAccuracy::Custom with a given
 * precision and data model, and Block and Line wrap it and a straight path into the forms the
 * tests hand to twStock. Dump, Top, Ulp and MinimizeConvex read results back: whole-grid snapshots
 * compared bit for bit, a column's top, float rounding tolerances and a reference minimum.
 */
#pragma once

#include "cadcam/twTool.h"
#include "stock/twStock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace stocktest {

using namespace Vornal;

// The data model defaults to three-axis; the wire taper test passes FiveAxis.
inline twStockSettings Custom(double precision, twDataModel model = twDataModel::ThreeAxis) {
    twStockSettings settings;
    settings.accuracy = twAccuracy::Custom;
    settings.precision = precision;
    settings.dataModel = model;
    return settings;
}

inline std::unique_ptr<twStock> Block(const twVec3& lo, const twVec3& hi, double precision,
                                      twDataModel model = twDataModel::ThreeAxis) {
    return twStock::Create(twStockBox{lo, hi}, Custom(precision, model));
}

inline cadcam::twHolderDefinition<double> Holder(double diameter = 20, double height = 40) {
    return cadcam::MakeCylindricalHolder(diameter, height, 1);
}
inline cadcam::twArborDefinition<double> Arbor(double diameter = 10, double height = 10) {
    return cadcam::MakeCylindricalArbor(diameter, height, 1);
}

// A negative shoulder, the default, makes the shoulder as long as the flute.
inline twCutter BallMill(double diameter, double flute, double shoulder = -1) {
    const double s = shoulder < 0 ? flute : shoulder;
    return twCutter::FromTool(cadcam::twSpherMill(diameter, Holder(), s, flute, Arbor(), 1));
}
inline twCutter EndMill(double diameter, double flute, double shoulder = -1) {
    const double s = shoulder < 0 ? flute : shoulder;
    return twCutter::FromTool(cadcam::twEndMill(diameter, Holder(), s, flute, Arbor(), 1));
}
inline twCutter BullMill(double diameter, double corner, double flute) {
    // The flute length is passed for both the shoulder and the flute.
    return twCutter::FromTool(cadcam::twBullMill(diameter, Holder(), flute, flute, Arbor(), corner, 1));
}

inline twPose At(double x, double y, double z) {
    // Empty braces give the orientation its default value.
    return {{x, y, z}, {}};
}

inline twCutRequest Line(const twCutter& cutter, const twVec3& a, const twVec3& b, double from = 0,
                         double to = 1) {
    twCutRequest request;
    request.cutter = &cutter;
    request.path = twToolPath::Line({a, {}}, {b, {}});
    request.from = from;
    request.to = to;
    return request;
}

// Every column's material, in grid order, for comparing stocks bit for bit.
struct Columns {
    std::vector<std::vector<twInterval>> columns;
    // The defaulted operator compares every column's intervals in order, so two dumps match only
    // if each bound is equal.
    friend bool operator==(const Columns&, const Columns&) = default;
};

inline Columns Dump(const twStock& stock) {
    Columns dump;
    const twGridInfo& g = stock.Grid();
    std::vector<twInterval> column;
    // Rows outer, columns inner, so column (i, j) sits at j * nx + i; the scratch vector is
    // refilled per column and copied in.
    for (std::int32_t j = 0; j < g.ny; ++j)
        for (std::int32_t i = 0; i < g.nx; ++i) {
            stock.ColumnIntervals(i, j, column);
            dump.columns.push_back(column);
        }
    return dump;
}

// Top of a single-interval column, or NaN for an empty one.
inline double Top(const twStock& stock, std::int32_t i, std::int32_t j) {
    std::vector<twInterval> column;
    stock.ColumnIntervals(i, j, column);
    return column.empty() ? std::nan("") : double(column.back().hi);
}

// One unit in the last place of a float near v.
inline double Ulp(double v) {
    // Taken at |v| as a float: near 1.0 the result is 2^-23, about 1.19e-7.
    const float f = float(std::fabs(v));
    return double(std::nextafter(f, INFINITY) - f);
}

// The minimum of a convex function on [a, b], to double precision, by golden-section search.
inline double MinimizeConvex(const std::function<double(double)>& f, double a, double b) {
    // g is about 0.618; c and d split [a, b] so that one of them is reused after each step and
    // only one new value is computed.
    const double g = (std::sqrt(5.0) - 1) / 2;
    double c = b - g * (b - a);
    double d = a + g * (b - a);
    double fc = f(c);
    double fd = f(d);
    // 200 steps shrink the bracket by 0.618^200, about 1e-42, far past double resolution.
    for (int k = 0; k < 200; ++k) {
        // A smaller value at c puts the minimum left of d, so [a, d] is kept and the old c becomes
        // the new d.
        if (fc < fd) {
            b = d;
            d = c;
            fd = fc;
            c = b - g * (b - a);
            fc = f(c);
        } else {
            a = c;
            c = d;
            fc = fd;
            d = a + g * (b - a);
            fd = f(d);
        }
    }
    // Returns the smallest of the evaluated values, not the value at a midpoint of the bracket.
    return std::min({f(a), f(b), fc, fd});
}

} // namespace stocktest
