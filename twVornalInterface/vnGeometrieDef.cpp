#include "twVornalInterface/vnGeometrieDef.h"

#include <algorithm>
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

vnPlaneDef::vnPlaneDef(const cadcam::twTPoint3d<float>& point, const cadcam::twTPoint3d<float>& normal)
    : point_(WithoutSmallComponents(point)), normal_(WithoutSmallComponents(normal)) {}

vnPlaneDef::~vnPlaneDef() = default;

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

void vnPlaneDef::SetNormal(float x, float y, float z) {
    normal_ = WithoutSmallComponents({x, y, z});
}

vnRemainingStockAreaDef::~vnRemainingStockAreaDef() = default;

} // namespace Vornal
