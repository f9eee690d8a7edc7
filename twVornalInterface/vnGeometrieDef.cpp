/*
 * Works out the millimetre box that a stock or target shape fills, and words why the library
 * refuses a box that lies too far from the origin. vnShapeBounds::Of checks the shape's dynamic
 * type in turn: a cube's box is used as it stands, a cylinder goes through CylinderBounds and a
 * mesh through MeshBounds. Refusal then checks each axis against vnMoveLimits::largestLength and
 * prints the figures with Figure. The file also gives each shape its type name, stores a
 * cylinder's values, and makes every vnPlaneDef constructor and setter zero tiny components
 * through ZeroSmallComponents.
 */
#include "twVornalInterface/vnGeometrieDef.h"

#include "twVornalInterface/vnMoveDef.h"

#include "measures/twMeasurable.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace Vornal {

vnGeometrieDef::~vnGeometrieDef() = default;

misc::twstring vnGeometrieDefMesh::GetTypeName() const {
    return L"vnGeometrieDefMesh";
}

misc::twstring vnGeometrieDefCube::GetTypeName() const {
    return L"vnGeometrieDefCube";
}

misc::twstring vnGeometrieDefCylinder::GetTypeName() const {
    return L"vnGeometrieDefCylinder";
}

void vnGeometrieDefCylinder::SetCylinder(float cylinderHeight, float cylinderRadius,
                                         const cadcam::twTPoint3d<float>& basePoint,
                                         const cadcam::twTPoint3d<float>& axisDirection) {
    height = cylinderHeight;
    radius = cylinderRadius;
    base = basePoint;
    axis = axisDirection;
    box.SetFromPoints({base.x - radius, base.y - radius, base.z},
                      {base.x + radius, base.y + radius, base.z + height});
}

namespace {

using Point = vnShapeBounds::Point;

// Divides by the length in double. A zero vector gives 0/0, which is NaN in each component, so
// CylinderBounds turns it down through its isfinite check rather than here.
Point Unit(const cadcam::twTPoint3d<float>& v) {
    const double length = std::sqrt(double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z);
    return Point(v.x / length, v.y / length, v.z / length);
}

// Example: base (0,0,0), height 10, radius 5, axis (0,0,2) gives unit axis (0,0,1), b1 = (0,0,10)
// and e = (5,5,0), so the box is (-5,-5,0) to (5,5,10). The same cylinder with axis (1,0,0) gives
// e = (0,5,5) and the box (0,-5,-5) to (10,5,5).
std::optional<vnShapeBounds> CylinderBounds(const vnGeometrieDefCylinder& cylinder) {
    const Point a = Unit(cylinder.axis);
    if (!(std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z)))
        return std::nullopt;
    // The two ends' discs, each widened along an axis by the radius times the sine of that axis's
    // angle to the cylinder's; a negative height runs down the axis.
    const Point b0(cylinder.base.x, cylinder.base.y, cylinder.base.z);
    const Point b1(b0.x + a.x * cylinder.height, b0.y + a.y * cylinder.height, b0.z + a.z * cylinder.height);
    const double r = cylinder.radius;
    // The max with 0 keeps rounding from taking the root of a slightly negative number when one
    // axis component is about 1.
    const Point e(r * std::sqrt(std::max(0.0, 1 - a.x * a.x)), r * std::sqrt(std::max(0.0, 1 - a.y * a.y)),
                  r * std::sqrt(std::max(0.0, 1 - a.z * a.z)));
    vnShapeBounds bounds;
    bounds.minimum =
        Point(std::min(b0.x, b1.x) - e.x, std::min(b0.y, b1.y) - e.y, std::min(b0.z, b1.z) - e.z);
    bounds.maximum =
        Point(std::max(b0.x, b1.x) + e.x, std::max(b0.y, b1.y) + e.y, std::max(b0.z, b1.z) + e.z);
    return bounds;
}

std::optional<vnShapeBounds> MeshBounds(const cadcam::twTMesh<float>& mesh) {
    // The points the triangles use, read here: a box the mesh was told to keep need not hold them.
    const auto& points = mesh.GetPoints();
    const auto& triangles = mesh.GetTriangles();
    // A mesh with points but no triangles has no extent here, since only the points the triangles
    // use are read.
    if (triangles.empty())
        return std::nullopt;
    vnShapeBounds bounds;
    bool first = true;
    for (const auto& triangle : triangles)
        for (std::uint32_t index : triangle.indices) {
            // An index past the end of the point list makes the whole mesh unmeasurable, not
            // merely that triangle.
            if (index >= points.size())
                return std::nullopt;
            const Point p(points[index].x, points[index].y, points[index].z);
            // The first point used seeds both corners, so the box never starts from a sentinel
            // value.
            if (first) {
                bounds.minimum = bounds.maximum = p;
                first = false;
                continue;
            }
            bounds.minimum = Point(std::min(bounds.minimum.x, p.x), std::min(bounds.minimum.y, p.y),
                                   std::min(bounds.minimum.z, p.z));
            bounds.maximum = Point(std::max(bounds.maximum.x, p.x), std::max(bounds.maximum.y, p.y),
                                   std::max(bounds.maximum.z, p.z));
        }
    // Only inch meshes are scaled. Because the factor is positive, Placed keeps the minimum and
    // maximum corners in place and just multiplies them by 25.4.
    if (mesh.GetUnits() != measures::Inch)
        return bounds;
    constexpr double kInch = 25.4;
    return bounds.Placed([](const Point& p) { return Point(p.x * kInch, p.y * kInch, p.z * kInch); });
}

// A figure as it was given: a float in its shortest exact form, a figure computed from floats in
// the shortest form that reads back as its double; plain digits from 1 up to 1e16, an exponent
// beyond.
std::string Figure(double value) {
    char buffer[64];
    // Example: the double of 0.1f is read as a float and prints as "0.1", whereas 0.1 as a double
    // is not exact as a float and prints through the double form, also as "0.1".
    const auto asFloat = static_cast<float>(value);
    const std::to_chars_result shortest = static_cast<double>(asFloat) == value
                                              ? std::to_chars(buffer, buffer + sizeof buffer, asFloat)
                                              : std::to_chars(buffer, buffer + sizeof buffer, value);
    // Shortest form may choose an exponent: 1000000.0 prints as "1e+06". Inside the range it is
    // read back and written in fixed form as "1000000". Outside the range, such as 0.5 or 1e20,
    // the shortest text is kept.
    if (!(std::fabs(value) >= 1.0 && std::fabs(value) < 1e16))
        return std::string(buffer, shortest.ptr);
    double digits = 0;
    std::from_chars(buffer, shortest.ptr, digits);
    const auto plain = std::to_chars(buffer, buffer + sizeof buffer, digits, std::chars_format::fixed);
    return std::string(buffer, plain.ptr);
}

} // namespace

// The cube, cylinder and mesh kinds are tried in that order, and any other kind gives none. The
// cylinder's radius and height are not checked here.
std::optional<vnShapeBounds> vnShapeBounds::Of(const vnGeometrieDef& shape) {
    if (const auto* cube = dynamic_cast<const vnGeometrieDefCube*>(&shape)) {
        const auto& b = cube->box;
        // A new cube's box has a minimum above its maximum, so it fails here. A NaN bound also
        // fails, since every comparison with it is false.
        if (!(b.minX <= b.maxX && b.minY <= b.maxY && b.minZ <= b.maxZ))
            return std::nullopt;
        return vnShapeBounds{Point(b.minX, b.minY, b.minZ), Point(b.maxX, b.maxY, b.maxZ)};
    }
    if (const auto* cylinder = dynamic_cast<const vnGeometrieDefCylinder*>(&shape))
        return CylinderBounds(*cylinder);
    if (const auto* mesh = dynamic_cast<const vnGeometrieDefMesh*>(&shape))
        return mesh->mesh.IsNull() ? std::nullopt : MeshBounds(*mesh->mesh);
    return std::nullopt;
}

// Axes are checked X, Y, Z in that order, and the first one with a side past the limit decides the
// whole message.
std::string vnShapeBounds::Refusal() const {
    constexpr const char* kAxes[] = {"X", "Y", "Z"};
    const double lows[] = {minimum.x, minimum.y, minimum.z};
    const double highs[] = {maximum.x, maximum.y, maximum.z};
    constexpr double limit = vnMoveLimits::largestLength;
    for (std::size_t axis = 0; axis < 3; ++axis) {
        const double low = lows[axis];
        const double high = highs[axis];
        if (std::fabs(low) <= limit && std::fabs(high) <= limit)
            continue;
        // Chooses the side that is out of range, and the larger one in magnitude when both are.
        // Example: with low -2e6 and high 5 beyond a limit of 1e6, the low side is reported; with
        // low -2e6 and high 3e6, the high side is reported.
        const double farther = std::fabs(high) <= limit || std::fabs(low) > std::fabs(high) ? low : high;
        // The limit is in millimetres, so it is divided by 1000 to be printed as metres.
        return "reaches " + Figure(farther) + " mm along " + kAxes[axis] +
               ", farther from the origin than the " + Figure(limit / 1000.0) +
               " m within which the library simulates";
    }
    return {};
}

namespace {

// Example: (1e-6, 2, -3e-6) becomes (0, 2, 0). Exactly 1e-5 is kept.
void ZeroSmallComponents(cadcam::twTPoint3d<float>& p) {
    for (float* component : {&p.x, &p.y, &p.z}) {
        if (std::fabs(*component) < 1e-5f)
            *component = 0.0f;
    }
}

cadcam::twTPoint3d<float> WithoutSmallComponents(cadcam::twTPoint3d<float> p) {
    ZeroSmallComponents(p);
    return p;
}

} // namespace

// Both point and normal are cleaned on the way in, so the stored plane keeps the rule that small
// components are 0 from its very first value.
vnPlaneDef::vnPlaneDef(const cadcam::twTPoint3d<float>& point, const cadcam::twTPoint3d<float>& normal)
    : point_(WithoutSmallComponents(point)), normal_(WithoutSmallComponents(normal)) {}

vnPlaneDef::~vnPlaneDef() = default;

// A non-const argument resolves to this overload, so the caller's own point is cleaned as well as
// the stored copy.
void vnPlaneDef::SetPoint(cadcam::twTPoint3d<float>& point) {
    ZeroSmallComponents(point);
    point_ = point;
}

void vnPlaneDef::SetPoint(const cadcam::twTPoint3d<float>& point) {
    point_ = WithoutSmallComponents(point);
}

void vnPlaneDef::SetNormal(cadcam::twTPoint3d<float>& normal) {
    ZeroSmallComponents(normal);
    normal_ = normal;
}

void vnPlaneDef::SetNormal(const cadcam::twTPoint3d<float>& normal) {
    normal_ = WithoutSmallComponents(normal);
}

// The three floats are gathered into one point, so they get the same zeroing as the point forms.
void vnPlaneDef::SetNormal(float x, float y, float z) {
    normal_ = WithoutSmallComponents({x, y, z});
}

vnRemainingStockAreaDef::~vnRemainingStockAreaDef() = default;

} // namespace Vornal
