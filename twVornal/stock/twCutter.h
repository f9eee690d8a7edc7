#pragma once

#include "stock/twStockTypes.h"

#include <array>
#include <vector>

namespace cadcam {
class twTool;
}

namespace Vornal {

// A slab of a solid of revolution about the tool axis: the heights s0..s1 above the tool's
// reference point, filled from the axis out to the radius R(s). R is linear between r0 and r1, or
// the convex arc cr + sqrt(rho^2 - (s - sc)^2), which is monotone within the slab (the slab lies
// wholly below or wholly above sc). An arc with cr = 0 is a zone of a sphere.
struct twSlab {
    enum class Kind { Linear, Arc };

    Kind kind = Kind::Linear;
    double s0 = 0;
    double s1 = 0;
    double r0 = 0;
    double r1 = 0;
    double cr = 0;
    double sc = 0;
    double rho = 0;

    double MaxRadius() const { return r0 > r1 ? r0 : r1; }
    double RadiusAt(double s) const;
};

// A part of a revolving tool as the kernels read it.
struct twRevolvedShape {
    // The shapes the line kernels know in closed form without looking at the slabs.
    enum class Form { Empty, Flat, Ball, General };

    Form form = Form::Empty;
    // Exact slabs: linear ones and convex arcs.
    std::vector<twSlab> slabs;
    // The same solid for ray casting: arcs off the axis (tori) replaced by chords within a few
    // micrometres, spheres kept.
    std::vector<twSlab> raySlabs;
    double maxRadius = 0;
    double bottom = 0;
    double top = 0;

    bool IsEmpty() const { return slabs.empty(); }
};

// A part of a turning tool: closed outlines in the tool frame (points with their thickness
// coordinate y), which the turning kernel projects into the plane of axis and radius.
struct twInsertShape {
    std::vector<std::vector<twVec3>> outlines;

    bool IsEmpty() const { return outlines.empty(); }
};

// What a tool removes and what of it may touch the material without cutting, read once from the
// tool classes and kept in millimetres in the tool frame (reference point at the origin, axis +Z).
class twCutter {
public:
    enum class Kind { Mill, Turn, Wire };
    enum class Part { Cutting = 0, NonCutting = 1, Arbor = 2, Holder = 3 };
    static constexpr std::size_t kPartCount = 4;

    // Throws twStockError::BadTool for tools that cannot cut: a zero or negative size, an empty
    // cutting profile, a class the kernel does not know.
    static twCutter FromTool(const cadcam::twTool& tool);
    // A revolving tool from its slabs, for tools made outside the tool classes.
    static twCutter FromShapes(const std::array<twRevolvedShape, kPartCount>& parts);
    static twCutter Wire(double diameter, double length);

    Kind GetKind() const { return kind_; }
    const twRevolvedShape& Shape(Part part) const { return shapes_[static_cast<std::size_t>(part)]; }
    const twInsertShape& Insert(Part part) const { return inserts_[static_cast<std::size_t>(part)]; }
    double WireDiameter() const { return wireDiameter_; }
    double WireLength() const { return wireLength_; }
    // The farthest any point of the cutting part lies from the reference point: how far a turn of
    // the tool moves its cutting points.
    double Reach() const { return reach_; }

    // Builds the standard mills directly; the slab makers are public for the tests and tools
    // built elsewhere.
    static twRevolvedShape FlatShape(double radius, double bottom, double top);
    static twRevolvedShape BallShape(double radius, double top);
    static twRevolvedShape BullShape(double radius, double cornerRadius, double top);
    static twRevolvedShape TaperShape(double radius, double cornerRadius, double taperDegrees, double top);
    // One shape holding the slabs of several: parts that cut together must be swept together, or a
    // height field would see the first part's cut hang below the second's.
    static twRevolvedShape Combine(const std::vector<const twRevolvedShape*>& shapes);
    // The solid under the profile points (radius, height), filled to the axis, shifted up by
    // offset; arcs of the profile must already be chords.
    static twRevolvedShape ProfileShape(const std::vector<std::array<double, 2>>& points, double offset);

private:
    void Finish();

    Kind kind_ = Kind::Mill;
    std::array<twRevolvedShape, kPartCount> shapes_;
    std::array<twInsertShape, kPartCount> inserts_;
    double wireDiameter_ = 0;
    double wireLength_ = 0;
    double reach_ = 0;
};

} // namespace Vornal
