/*
 * Moves, turns and scales the measurement plane together with its contours.
 * TransformMeasurementContours rebuilds the contour list through one matrix, and
 * TransformMeasurementContour shifts the plane's point and its contours by one offset. The turning
 * and scaling handlers shift the plane's point to the origin, apply their matrix and shift back,
 * so each change happens about that point. SetInitialContourToZ uses the same steps to turn the
 * plane's normal onto +Z.
 */
#include "document/VornalApplicationDoc.h"

#include "document/AppTrace.h"
#include "document/SettingsKeys.h"
#include "document/twConversions.h"

#include "cadcam/tw3dTransform.h"
#include "cadcam/twMatrix.h"
#include "cadcam/twcadcamException.h"

#include <cmath>
#include <numbers>

namespace {

using Point = cadcam::twTPoint3d<float>;

// The plane's normal made unit in floats; a zero normal has no direction to turn.
Point UnitNormal(const Vornal::vnPlaneDef& plane) {
    const Point n = plane.GetNormal();
    if (n.x == 0.0f && n.y == 0.0f && n.z == 0.0f)
        throw twcadcamException(2189, nullptr);
    // For n = (3, 0, 4) the length is 5, giving (0.6, 0, 0.8).
    const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    return Point(n.x / length, n.y / length, n.z / length);
}

// The matrix helpers work in doubles, so float points are widened before each transform.
cadcam::twTPoint3d<double> Widen(const Point& p) {
    return cadcam::twTPoint3d<double>(p.x, p.y, p.z);
}

} // namespace

int CVornalApplicationDoc::GetPositionInList() const {
    return m_settings.Get(SettingsKeys::PositionInList).ToInt();
}

int CVornalApplicationDoc::GetPositionInContour() const {
    return m_settings.Get(SettingsKeys::PositionInContour).ToInt();
}

void CVornalApplicationDoc::TransformMeasurementContours(const cadcam::tw3dMatrix<double>& matrix) {
    const Vornal::vnContourListPointer old = m_measurementDefinition->GetContours();
    const Vornal::vnContourListPointer transformed(new Vornal::vnContourList);
    // The new list is built apart from the old one, so a list entry that is not a contour throws
    // before either list changes.
    for (std::size_t i = 0; i < old->size(); ++i) {
        const auto* contour = dynamic_cast<const cadcam::tw3dContour<double>*>((*old)[i].Get());
        if (contour == nullptr)
            throw misc::twException(0, L"Measurement contour " + misc::ToString(static_cast<unsigned>(i)) +
                                           L" is not a contour.");
        transformed->push_back(misc::twAutoPointer<cadcam::tw3dGeometry<double>>(
            new cadcam::tw3dContour<double>(cadcam::TransformContour(*contour, matrix))));
    }
    // The old list is emptied only once every contour has been transformed into the new one.
    old->clear();
    m_measurementDefinition->SetContours(transformed);
}

void CVornalApplicationDoc::TransformMeasurementContour(const float offset[3]) {
    RunGuarded([&] {
        const misc::twAutoPointer<Vornal::vnPlaneDef> plane = m_measurementDefinition->GetPlane();
        const Point p = plane->GetPoint();
        plane->SetPoint(Point(p.x + offset[0], p.y + offset[1], p.z + offset[2]));
        // The plane's point and the contours move by the same offset, so they stay where they were
        // relative to each other.
        TransformMeasurementContours(
            cadcam::TranslationMatrix3d(Widen(Point(offset[0], offset[1], offset[2]))));
    });
}

void CVornalApplicationDoc::OnMeasurementArrowKey(const float axis[3]) {
    RunGuarded([&] {
        const misc::twAutoPointer<Vornal::vnPlaneDef> plane = m_measurementDefinition->GetPlane();
        const Point p = plane->GetPoint();
        const float toOrigin[3] = {-p.x, -p.y, -p.z};
        TransformMeasurementContour(toOrigin);

        const cadcam::tw3dMatrix<double> turn =
            cadcam::RotationMatrix3d(Widen(Point(axis[0], axis[1], axis[2])), 2.0);
        // The normal is made unit before it is turned, so the plane keeps a unit normal after each
        // key press.
        const cadcam::twTPoint3d<double> n = cadcam::TransformPoint(Widen(UnitNormal(*plane)), turn);
        plane->SetNormal(static_cast<float>(n.x), static_cast<float>(n.y), static_cast<float>(n.z));
        TransformMeasurementContours(turn);

        const float back[3] = {p.x, p.y, p.z};
        TransformMeasurementContour(back);
    });
}

void CVornalApplicationDoc::OnMeasurementKey(const float factors[3]) {
    RunGuarded([&] {
        const Point p = m_measurementDefinition->GetPlane()->GetPoint();
        const float toOrigin[3] = {-p.x, -p.y, -p.z};
        TransformMeasurementContour(toOrigin);

        cadcam::tw3dMatrix<double> scale;
        // Only the diagonal is set. The plane's normal is left as it is, and only the contours are
        // scaled about the plane's point.
        for (std::size_t axis = 0; axis < 3; ++axis)
            scale(axis, axis) = factors[axis];
        TransformMeasurementContours(scale);

        const float back[3] = {p.x, p.y, p.z};
        TransformMeasurementContour(back);
    });
}

void CVornalApplicationDoc::SetInitialContourToZ() {
    RunGuarded([&] {
        const misc::twAutoPointer<Vornal::vnPlaneDef> plane = m_measurementDefinition->GetPlane();
        const Point p = plane->GetPoint();
        const cadcam::twTPoint3d<double> n = Widen(UnitNormal(*plane));
        const cadcam::twTPoint3d<double> z(0.0, 0.0, 1.0);

        // AngleBetween's result is turned into degrees here. For n = (1, 0, 0) the angle is 90.
        double angle = cadcam::AngleBetween(n, z) * 180.0 / std::numbers::pi;
        if (std::fabs(angle) <= 1e-12) {
            AppTrace(L"SetInitialContourToZ() : rotation angle is zero");
            return;
        }
        // This is n crossed with z. For n = (1, 0, 0) it is (0, -1, 0) with length 1. It is zero
        // when n is parallel to Z.
        cadcam::twTPoint3d<double> axis(n.y, -n.x, 0.0);
        AppTrace(L"SetInitialContourToZ() : rotation axis (" + StreamText(axis.x) + L" / " +
                 StreamText(axis.y) + L" / " + StreamText(axis.z) + L") angle = " + StreamText(angle));
        const double length = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
        // A normal pointing down -Z has no cross-product axis. Any axis in the XY plane turns it
        // onto +Z, so X is used with a full 180.
        if (length <= 1e-12 && std::fabs(std::fabs(angle) - 180.0) <= static_cast<double>(1e-5f)) {
            axis = cadcam::twTPoint3d<double>(1.0, 0.0, 0.0);
            angle = 180.0;
            AppTrace(L"SetInitialContourToZ() : rotation axis is zero");
        } else {
            axis = cadcam::twTPoint3d<double>(axis.x / length, axis.y / length, axis.z / length);
        }

        const cadcam::tw3dMatrix<double> turn = cadcam::RotationMatrix3d(axis, angle);
        const cadcam::twTPoint3d<double> turned = cadcam::TransformPoint(n, turn);
        plane->SetNormal(static_cast<float>(turned.x), static_cast<float>(turned.y),
                         static_cast<float>(turned.z));

        // The contours turn about the plane's point: the point is moved to the origin, the
        // contours are turned, and the point is moved back.
        const float toOrigin[3] = {-p.x, -p.y, -p.z};
        TransformMeasurementContour(toOrigin);
        TransformMeasurementContours(turn);
        const float back[3] = {p.x, p.y, p.z};
        TransformMeasurementContour(back);
    });
}
