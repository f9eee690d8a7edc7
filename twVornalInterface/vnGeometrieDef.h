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
