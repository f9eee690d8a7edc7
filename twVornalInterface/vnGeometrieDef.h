#pragma once

// Definitions of stock and target shapes, and of the remaining-stock-area measurement. The
// application creates them with new, wraps them at once in a misc::twAutoPointer and hands them to
// the library; the last holder deletes them through the virtual destructor.

#include "cadcam/tw3dBoundingBox.h"
#include "cadcam/tw3dGeometry.h"
#include "cadcam/twMesh.h"
#include "cadcam/twPoint.h"
#include "misc/twAutoPointer.h"
#include "misc/twString.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace Vornal {

// Readers tell the kinds apart by GetTypeName: "vnGeometrieDefMesh", "vnGeometrieDefCube",
// "vnGeometrieDefCylinder"; the view also knows "vnGeometrieDefEmpty" (a process without stock).
class vnGeometrieDef {
public:
    virtual ~vnGeometrieDef();
    virtual misc::twstring GetTypeName() const = 0;

protected:
    vnGeometrieDef() = default;
    vnGeometrieDef(const vnGeometrieDef&) = default;
    vnGeometrieDef& operator=(const vnGeometrieDef&) = default;
};

// A stock or target given as a triangle mesh, shared (not copied) with whoever read it.
class vnGeometrieDefMesh : public vnGeometrieDef {
public:
    vnGeometrieDefMesh() = default;
    explicit vnGeometrieDefMesh(misc::twAutoPointer<cadcam::twTMesh<float>> shape) : mesh(std::move(shape)) {}
    misc::twstring GetTypeName() const override;

    const misc::twAutoPointer<cadcam::twTMesh<float>>& GetMesh() const { return mesh; }

    misc::twAutoPointer<cadcam::twTMesh<float>> mesh;
};

// A box stock; a new one holds the empty box (minimum 3.0e38, maximum -3.0e38).
class vnGeometrieDefCube : public vnGeometrieDef {
public:
    misc::twstring GetTypeName() const override;

    cadcam::tw3dBoundingBox<float> box;
};

// A cylinder stock: height, radius, base point and axis, with a box for fitting the view.
class vnGeometrieDefCylinder : public vnGeometrieDef {
public:
    misc::twstring GetTypeName() const override;

    // Stores the four and boxes the cylinder as if its axis were +z, whatever the axis says:
    // base x and y +- radius, z from the base to the base + height, each pair ordered.
    void SetCylinder(float cylinderHeight, float cylinderRadius, const cadcam::twTPoint3d<float>& basePoint,
                     const cadcam::twTPoint3d<float>& axisDirection);

    float height = 0.0f;
    float radius = 0.0f;
    cadcam::twTPoint3d<float> base;
    cadcam::twTPoint3d<float> axis;
    cadcam::tw3dBoundingBox<float> box;
};

// The box a stock or target shape fills, in millimetres, and whether the library takes a shape
// there. The library simulates within vnMoveLimits::largestLength of the origin along each axis:
// a shape is within reach when every corner of its box, carried by each placement in force, lies
// there, as the points of the moves must. Beyond, the stock's floats lose the part (a 100 mm block
// 100 km out is 96 mm wide).
struct vnShapeBounds {
    using Point = cadcam::twTPoint3d<double>;

    Point minimum;
    Point maximum;

    // In the shape's own coordinates: a box's corners; a cylinder's box about its axis, whatever
    // direction the axis has; the box of the points a mesh's triangles use, an inch mesh in
    // millimetres. None for a shape without extent (an empty box, a cylinder without axis, a mesh
    // without triangles) or of another kind.
    static std::optional<vnShapeBounds> Of(const vnGeometrieDef& shape);

    // The box about the eight corners, each carried by place (a Point to a Point).
    template <class Place>
    vnShapeBounds Placed(Place place) const;

    // Why the library does not take a shape that fills the box, worded to follow its subject:
    // "reaches 100000100 mm along X, farther from the origin than the 1000 m within which the
    // library simulates", for the first axis on which a side lies beyond (the farther side of the
    // two); empty when every corner lies within reach.
    std::string Refusal() const;
};

template <class Place>
vnShapeBounds vnShapeBounds::Placed(Place place) const {
    vnShapeBounds placed;
    for (int corner = 0; corner < 8; ++corner) {
        const Point p =
            place(Point((corner & 1) != 0 ? maximum.x : minimum.x, (corner & 2) != 0 ? maximum.y : minimum.y,
                        (corner & 4) != 0 ? maximum.z : minimum.z));
        if (corner == 0) {
            placed.minimum = placed.maximum = p;
            continue;
        }
        placed.minimum = Point(std::min(placed.minimum.x, p.x), std::min(placed.minimum.y, p.y),
                               std::min(placed.minimum.z, p.z));
        placed.maximum = Point(std::max(placed.maximum.x, p.x), std::max(placed.maximum.y, p.y),
                               std::max(placed.maximum.z, p.z));
    }
    return placed;
}

// A plane of the measurement: a point and a normal, neither normalised. Every component of
// magnitude below 1e-5 is stored as exactly 0.
class vnPlaneDef {
public:
    vnPlaneDef() = default;
    vnPlaneDef(const cadcam::twTPoint3d<float>& point, const cadcam::twTPoint3d<float>& normal);
    vnPlaneDef(const vnPlaneDef&) = default;
    vnPlaneDef& operator=(const vnPlaneDef&) = default;
    virtual ~vnPlaneDef();

    // The forms taking a non-const point zero the caller's small components too.
    void SetPoint(cadcam::twTPoint3d<float>& point);
    void SetPoint(const cadcam::twTPoint3d<float>& point);
    void SetNormal(cadcam::twTPoint3d<float>& normal);
    void SetNormal(const cadcam::twTPoint3d<float>& normal);
    void SetNormal(float x, float y, float z);

    const cadcam::twTPoint3d<float>& GetPoint() const { return point_; }
    const cadcam::twTPoint3d<float>& GetNormal() const { return normal_; }

private:
    cadcam::twTPoint3d<float> point_;
    cadcam::twTPoint3d<float> normal_;
};

// A list of contours: every entry is a cadcam::tw3dContour<double> of 3d lines and arcs.
using vnContourList = std::vector<misc::twAutoPointer<cadcam::tw3dGeometry<double>>>;
using vnContourListPointer = misc::twAutoPointer<vnContourList>;

// The measurement's definition (constrain contours and plane) or its result (intersection
// contours and the same plane). Both objects are shared, never copied.
class vnRemainingStockAreaDef {
public:
    vnRemainingStockAreaDef(vnContourListPointer contourList, misc::twAutoPointer<vnPlaneDef> planeDef)
        : contours(std::move(contourList)), plane(std::move(planeDef)) {}
    vnRemainingStockAreaDef(const vnRemainingStockAreaDef&) = default;
    vnRemainingStockAreaDef& operator=(const vnRemainingStockAreaDef&) = default;
    virtual ~vnRemainingStockAreaDef();

    vnContourListPointer GetContours() const { return contours; }
    misc::twAutoPointer<vnPlaneDef> GetPlane() const { return plane; }
    void SetContours(vnContourListPointer contourList) { contours = std::move(contourList); }
    void SetPlane(misc::twAutoPointer<vnPlaneDef> planeDef) { plane = std::move(planeDef); }

    vnContourListPointer contours;
    misc::twAutoPointer<vnPlaneDef> plane;
};

} // namespace Vornal
