/*
 * Turns parsed tool-definition instructions into cadcam tool objects, throwing a twException when
 * the given dimensions cannot form a tool. A basic instruction becomes a taper, bull, sphere or
 * end mill. The cylinder, diamond, drill and trapezoid lathe instructions each build a closed
 * insert contour and pass it through LatheInsertFromContour into BuildLatheInsertTool, which
 * extrudes a cutting solid and a holder solid into one extruded tool. Generic lathe and generic
 * tools take each part either from a mesh file resolved against a directory or from inline profile
 * elements; generic tool parts are revolved.
 */
#include "twNCToolBuilder.h"

#include "twNCFileName.h"

#include "cadcam/tw2dGeometry.h"
#include "cadcam/tw2dPolygonizer.h"
#include "cadcam/tw3dGeometry.h"
#include "cadcam/twInsertContours.h"
#include "cadcam/twMesh.h"
#include "cadcam/twSolidDefinition.h"
#include "cadcam/twTool.h"
#include "cadcam/twToolPartDefinition.h"
#include "misc/twException.h"

#include <algorithm>
#include <cmath>

namespace VerifierUtil {

namespace {

// Used only to turn the trapezoid's side angles from degrees into radians for sin and cos.
constexpr double Pi = 3.14159265358979323846;
// Unit argument passed to every tool, holder, arbor and solid constructed in this file.
constexpr std::int32_t Millimetres = 1;

using Point2 = cadcam::twTPoint2d<double>;
using Element2 = misc::twAutoPointer<cadcam::tw2dGeometry<double>>;
using PartList = std::vector<misc::twAutoPointer<cadcam::twToolPartDefinition<double>>>;

// Wraps a new segment in an owning pointer so it can be handed to a contour's AddGeometry.
Element2 Line(const Point2& a, const Point2& b) {
    return Element2(new cadcam::tw2dLine<double>(a, b));
}

// Start and sweep are in degrees as the trapezoid code passes them, such as a start of 270 with a
// sweep of 180 minus a side angle.
Element2 Arc(const Point2& centre, double radius, double start, double sweep) {
    return Element2(new cadcam::tw2dArc<double>(centre, radius, start, sweep));
}

// The closed polyline of a contour, polygonized at one ten-thousandth of its box diagonal.
cadcam::tw2dPolyLine<double> PolygonizeClosed(const cadcam::tw2dContour<double>& contour) {
    const cadcam::tw2dBoundingBox<double>& box = contour.GetBoundingBox();
    const double dx = box.maxX - box.minX;
    const double dy = box.maxY - box.minY;
    // The factor is the float nearest 1e-4 widened to double; for a 3 by 4 box the diagonal is 5
    // and the tolerance is about 0.0005.
    const double tolerance = std::sqrt(dx * dx + dy * dy) * static_cast<double>(1e-4f);
    cadcam::tw2dPolyLine<double> polyline;
    cadcam::Polygonize(contour, polyline, tolerance);
    polyline.Close();
    return polyline;
}

// Checked before PolygonizeClosed, which reads the bounding box to size its tolerance; an empty
// contour has no box to read.
bool HasUsableBox(const cadcam::tw2dContour<double>& contour) {
    return !contour.IsEmpty() && contour.GetBoundingBox().IsInitialized();
}

// Five points, the first repeated at the end, so the rectangle is closed without a Close call.
cadcam::tw2dPolyLine<double> Rectangle(const Point2& a, const Point2& b, const Point2& c, const Point2& d) {
    cadcam::tw2dPolyLine<double> polyline;
    polyline.AddPoint(a);
    polyline.AddPoint(b);
    polyline.AddPoint(c);
    polyline.AddPoint(d);
    polyline.AddPoint(a);
    return polyline;
}

// Every profile set here starts with offset 0 and axis (0, 1, 0); the holder code may then raise
// the offset.
cadcam::twPlanarProfileSet<double> NewProfileSet() {
    cadcam::twPlanarProfileSet<double> set;
    set.offset = 0.0;
    set.axis = cadcam::tw3dPoint<double>(cadcam::twTPoint3d<double>{0.0, 1.0, 0.0});
    return set;
}

// The extrusion vector is carried as the start point of a tw3dPoint; this reads it back out.
cadcam::twTPoint3d<double> Extrusion(const cadcam::tw3dPoint<double>& point) {
    return point.GetStartPoint();
}

// Line elements read values 1 to 4 as start x, start y, end x, end y; arc elements read 1 and 2 as
// the centre, 3 as radius, 4 as start and 5 as sweep. Any other kind throws. Geometry is appended
// in element order and the target is not cleared first.
void ElementsToContour(const std::vector<twNCProfileElement>& elements, cadcam::tw2dContour<double>& target) {
    for (const twNCProfileElement& element : elements) {
        if (element.kind == twNCProfileElement::Line)
            target.AddGeometry(
                Line({element.Value(1), element.Value(2)}, {element.Value(3), element.Value(4)}));
        else if (element.kind == twNCProfileElement::Arc)
            target.AddGeometry(Arc({element.Value(1), element.Value(2)}, element.Value(3), element.Value(4),
                                   element.Value(5)));
        else
            throw misc::twException(0, L"Unknown error.");
    }
}

// The part's file name is resolved against the directory before the mesh is created.
twNCMeshPtr LoadPartMesh(const twNCToolPart& part, const misc::twstring& directory) {
    twNCMeshPtr mesh;
    cadcam::twTMesh<double>::CreateShared(mesh, ResolveFileName(part.fileName, directory), false);
    return mesh;
}

// Goes through BuildProfileContour, so the new contour holds exactly the part's elements.
twNCClosedContourPtr InlineContour(const twNCToolPart& part) {
    twNCClosedContourPtr contour(new cadcam::tw2dClosedContour<double>());
    BuildProfileContour(part.elements, *contour);
    return contour;
}

// The instruction's float extrusion components become a local vector, so the z that
// BuildLatheInsertTool writes back into it never reaches the instruction. Both meshes are null, so
// the given contour is always the cutting shape.
misc::twAutoPointer<cadcam::twTool> LatheInsertFromContour(const twNCClosedContourPtr& contour,
                                                           const twLatheToolDefInstruction& instruction) {
    cadcam::tw3dPoint<double> extrusion(
        cadcam::twTPoint3d<double>{static_cast<double>(instruction.GetExtrusionVectorX()),
                                   static_cast<double>(instruction.GetExtrusionVectorY()),
                                   static_cast<double>(instruction.GetExtrusionVectorZ())});
    // An empty holder contour has length 0, which makes BuildLatheInsertTool derive a holder
    // rectangle from the cutting contour's box.
    const twNCClosedContourPtr emptyHolder(new cadcam::tw2dClosedContour<double>());
    return BuildLatheInsertTool(contour, twNCMeshPtr(), emptyHolder, twNCMeshPtr(), extrusion);
}

} // namespace

// The shoulder height defaults to the height and the top diameter to 0 when they are not given.
misc::twAutoPointer<cadcam::twTool> BuildBasicTool(const twBasicToolDefInstruction& instruction) {
    const float diameter = instruction.GetDiameter();
    const float height = instruction.GetHeight();
    const float cornerRadius = instruction.GetCornerRadius();
    const float shoulder = instruction.IsShoulderHeightGiven() ? instruction.GetShoulderHeight() : height;
    const float top = instruction.IsDiameterTopGiven() ? instruction.GetDiameterTop() : 0.0f;
    // The negated test also rejects NaN as well as zero and negative diameters.
    if (!(diameter > 0.0f))
        throw misc::twException(0, L"Radius of cutter is <= 0. Can't create tool!");

    // Holder and arbor are sized from diameter plus top; for diameter 10 and no top the holder
    // gets 20 and 40 and the arbor 10 and 10.
    const double extent = static_cast<double>(diameter + top);
    const cadcam::twHolderDefinition<double> holder =
        cadcam::MakeCylindricalHolder(2.0 * extent, 4.0 * extent, Millimetres);
    const cadcam::twArborDefinition<double> arbor = cadcam::MakeCylindricalArbor(extent, extent, Millimetres);
    const double d = diameter, h = height, r = cornerRadius, s = shoulder;

    if (top > 0.0f) {
        // Kind 1 when the diameter exceeds twice the corner radius by more than 2e-6, else 0 for a
        // zero corner radius, else 2.
        const int kind = diameter > 2.0f * (cornerRadius + 1e-6f) ? 1 : (cornerRadius == 0.0f ? 0 : 2);
        const float t = top / 2.0f;
        // Half the top over the height gives the flank angle in degrees; top 2 and height 1 give t
        // = 1, asin(1/√2), so 45.
        const float angle = std::asin(t / std::sqrt(t * t + height * height)) / 3.1415927f * 180.0f;
        return misc::twAutoPointer<cadcam::twTool>(new cadcam::twTaperMill(
            d, holder, s, h, arbor, r, static_cast<double>(angle), kind, Millimetres));
    }
    // Because the diameter is known to be positive, a zero corner radius also lands here, as a
    // bull mill with radius 0.
    if (d > 2.0 * r)
        return misc::twAutoPointer<cadcam::twTool>(
            new cadcam::twBullMill(d, holder, s, h, arbor, r, Millimetres));
    // Reached when the corner radius is at least half the diameter; the sphere mill takes no
    // radius argument.
    if (r > 0.0)
        return misc::twAutoPointer<cadcam::twTool>(
            new cadcam::twSpherMill(d, holder, s, h, arbor, Millimetres));
    return misc::twAutoPointer<cadcam::twTool>(new cadcam::twEndMill(d, holder, s, h, arbor, Millimetres));
}

misc::twAutoPointer<cadcam::twTool>
BuildCylinderLatheTool(const twCylinderLatheToolDefInstruction& instruction) {
    const double diameter = instruction.GetDiameter();
    const twNCClosedContourPtr contour(
        new cadcam::tw2dClosedContour<double>(cadcam::MakeCircularToolContour(diameter)));
    return LatheInsertFromContour(contour, instruction);
}

misc::twAutoPointer<cadcam::twTool>
BuildDiamondLatheTool(const twDiamondLatheToolDefInstruction& instruction) {
    const double noseRadius = instruction.GetNoseRadius();
    const double diameter = instruction.GetInternalCircumscribedDiameter();
    const twNCClosedContourPtr contour(new cadcam::tw2dClosedContour<double>(cadcam::MakeDiamondToolContour(
        noseRadius, diameter, measures::twAngleDegree<double>(instruction.GetNoseAngle()),
        measures::twAngleDegree<double>(instruction.GetMountAngle()), 0.0, 0.0)));
    return LatheInsertFromContour(contour, instruction);
}

misc::twAutoPointer<cadcam::twTool> BuildDrillLatheTool(const twDrillLatheToolDefInstruction& instruction) {
    const double radius = instruction.GetRadius();
    const double length = instruction.GetLength();
    const twNCClosedContourPtr contour(new cadcam::tw2dClosedContour<double>(cadcam::MakeDrillToolContour(
        radius, length, measures::twAngleDegree<double>(instruction.GetAngle()))));
    return LatheInsertFromContour(contour, instruction);
}

// All validation of the trapezoid's dimensions happens inside CreateTrapezoidContour, which throws
// before any tool is built.
misc::twAutoPointer<cadcam::twTool> BuildTrapezLatheTool(const twTrapezLatheToolDefInstruction& instruction) {
    const twNCClosedContourPtr contour = CreateTrapezoidContour(
        instruction.GetHorizontalLength(), instruction.GetVerticalHeight(),
        measures::twAngleDegree<double>(instruction.GetSideAngle1()),
        measures::twAngleDegree<double>(instruction.GetSideAngle2()), instruction.GetCornerRadius(),
        measures::twAngleDegree<double>(instruction.GetMountAngle()), instruction.GetOffsetX(),
        instruction.GetOffsetY());
    return LatheInsertFromContour(contour, instruction);
}

twNCClosedContourPtr CreateTrapezoidContour(double horizontalLength, double verticalHeight,
                                            const measures::twAngleDegree<double>& sideAngle1,
                                            const measures::twAngleDegree<double>& sideAngle2,
                                            double cornerRadius,
                                            const measures::twAngleDegree<double>& mountAngle, double offsetX,
                                            double offsetY) {
    const double a1 = sideAngle1.GetValue();
    const double a2 = sideAngle2.GetValue();
    const double s1 = std::sin(a1 * Pi / 180.0), c1 = std::cos(a1 * Pi / 180.0);
    const double s2 = std::sin(a2 * Pi / 180.0), c2 = std::cos(a2 * Pi / 180.0);
    const double r = cornerRadius;
    // The sine tests require each side angle strictly between 0 and 180 degrees, up to whole
    // turns, so the cotangents below never divide by zero.
    if (!(s1 > 1e-12))
        throw misc::twException(0, L"Cannot create trapezoid! Please assure 0 < sideAngle1 < 180!");
    if (!(s2 > 1e-12))
        throw misc::twException(0, L"Cannot create trapezoid! Please assure 0 < sideAngle2 < 180!");
    if (!(verticalHeight > 1e-12))
        throw misc::twException(0, L"Cannot create trapezoid! Please assure verticalHeight > 0!");
    if (!(horizontalLength > 1e-12))
        throw misc::twException(0, L"Cannot create trapezoid! Please assure horizontalLength > 0!");
    // Each outer dimension must leave room for two corner arcs, because the arcs are centred on an
    // inner trapezoid shrunk by the radius on every side.
    if (horizontalLength < 2.0 * r - 1e-12)
        throw misc::twException(
            0, L"Cannot create trapezoid! Please assure horizontalLength >= 2 * cornerRadius!");
    if (verticalHeight < 2.0 * r - 1e-12)
        throw misc::twException(
            0, L"Cannot create trapezoid! Please assure verticalHeight >= 2 * cornerRadius!");

    // Dimensions of the inner trapezoid whose corners carry the arc centres.
    const double length = horizontalLength - 2.0 * r;
    const double height = verticalHeight - 2.0 * r;
    const Point2 p1{0.0, 0.0};
    const Point2 p2{length, 0.0};
    // Each top corner is set back from its base corner by height times the cotangent of its side
    // angle; length 8, height 2 and both angles 45 give p3 = (6, 2) and p4 = (2, 2).
    const Point2 p3{length - height * c2 / s2, height};
    const Point2 p4{height * c1 / s1, height};
    // The sides must not cross; with length 8, height 2 and both angles 20 degrees p4.x is about
    // 5.49 and p3.x about 2.51, so this throws.
    if (p4.x - 1e-12 > p3.x)
        throw misc::twException(0,
                                L"Cannot create trapezoid! Please assure, that point 4 is left of point 3!");

    twNCClosedContourPtr contour(new cadcam::tw2dClosedContour<double>());
    // Each arc turns through the outer angle at its corner and the lines join the end of one arc
    // to the start of the next; for 45 degree sides arc1 runs 135 to 270, arc2 270 to 405, arc3 45
    // to 90 and arc4 90 to 135, closing the loop.
    if (r > 1e-12) {
        const auto arc1 = Arc(p1, r, a1 + 90.0, 180.0 - a1);
        const auto arc2 = Arc(p2, r, 270.0, 180.0 - a2);
        // For a side angle above 90, 90 minus the angle is negative, so 360 is added; 120 gives a
        // start of 330.
        const auto arc3 = Arc(p3, r, 90.0 - a2 + (a2 > 90.0 ? 360.0 : 0.0), a2);
        const auto arc4 = Arc(p4, r, 90.0, a1);
        contour->AddGeometry(arc1);
        contour->AddGeometry(Line(arc1->GetEndPoint(), arc2->GetStartPoint()));
        contour->AddGeometry(arc2);
        contour->AddGeometry(Line(arc2->GetEndPoint(), arc3->GetStartPoint()));
        contour->AddGeometry(arc3);
        contour->AddGeometry(Line(arc3->GetEndPoint(), arc4->GetStartPoint()));
        contour->AddGeometry(arc4);
        contour->AddGeometry(Line(arc4->GetEndPoint(), arc1->GetStartPoint()));
    } else {
        contour->AddGeometry(Line(p1, p2));
        contour->AddGeometry(Line(p2, p3));
        contour->AddGeometry(Line(p3, p4));
        contour->AddGeometry(Line(p4, p1));
    }
    contour->Close();
    // The transform comes after Close, so the whole outline, arcs included, is placed by the mount
    // angle and offsets.
    cadcam::TransformClosedContour(*contour, mountAngle.GetValue(), offsetX, offsetY);
    return contour;
}

// The extrusion is read and written: when the cutting contour has a usable box its z becomes a
// tenth of the box's smaller side, so a 4 by 2 box gives 0.2, while x and y stay. One of
// cuttingMesh and cuttingContour must be set, since the contour is dereferenced whenever the mesh
// is null.
misc::twAutoPointer<cadcam::twTool> BuildLatheInsertTool(const twNCClosedContourPtr& cuttingContour,
                                                         const twNCMeshPtr& cuttingMesh,
                                                         const twNCClosedContourPtr& holderContour,
                                                         const twNCMeshPtr& holderMesh,
                                                         cadcam::tw3dPoint<double>& extrusion) {
    // Cutting solid: the mesh when one is given, else the contour extruded.
    cadcam::twPlanarProfileSet<double> cuttingProfiles = NewProfileSet();
    misc::twAutoPointer<cadcam::twSolidDefinition<double>> cuttingSolid;
    if (!cuttingMesh.IsNull()) {
        cuttingSolid = misc::twAutoPointer<cadcam::twSolidDefinition<double>>(
            new cadcam::twMeshSolidDefinition<double>(*cuttingMesh));
    } else {
        const cadcam::tw2dClosedContour<double>& contour = *cuttingContour;
        // Without a usable box the profile set stays empty and the extrusion is used unchanged.
        if (HasUsableBox(contour)) {
            cuttingProfiles.profiles.push_back(PolygonizeClosed(contour));
            const cadcam::tw2dBoundingBox<double>& box = cuttingProfiles.profiles.front().GetBoundingBox();
            const double width = box.maxX - box.minX;
            const double height = box.maxY - box.minY;
            cadcam::twTPoint3d<double> vector = Extrusion(extrusion);
            vector.z = 0.1 * std::min(width, height);
            extrusion = cadcam::tw3dPoint<double>(vector);
        }
        cuttingSolid = misc::twAutoPointer<cadcam::twSolidDefinition<double>>(
            new cadcam::twExtrudedSolidDefinition<double>(cuttingProfiles, extrusion, Millimetres));
    }
    const cadcam::twCuttingPartDefinition<double> cuttingPart(*cuttingSolid);

    // Holder solid: the mesh, a rectangle behind the insert, or the given contour.
    const cadcam::twTPoint3d<double> vector = Extrusion(extrusion);
    misc::twAutoPointer<cadcam::twSolidDefinition<double>> holderSolid;
    if (!holderMesh.IsNull()) {
        holderSolid = misc::twAutoPointer<cadcam::twSolidDefinition<double>>(
            new cadcam::twMeshSolidDefinition<double>(*holderMesh));
    } else {
        cadcam::twPlanarProfileSet<double> holderProfiles = NewProfileSet();
        // Empty cutting profiles mean the cutting part came from a mesh or an empty contour; a
        // fixed rectangle from x 0.25 to 1 and y 0.15 to 1.5 is used, and any holder contour given
        // is then not read.
        if (cuttingProfiles.profiles.empty()) {
            holderProfiles.profiles.push_back(Rectangle({1.0, 0.15}, {1.0, 1.5}, {0.25, 1.5}, {0.25, 0.15}));
            holderProfiles.offset = 0.15 * vector.z;
        } else if (holderContour->GetLength() == 0.0) {
            const cadcam::tw2dBoundingBox<double>& box = cuttingProfiles.profiles.front().GetBoundingBox();
            const double w = box.maxX - box.minX;
            const double h = box.maxY - box.minY;
            holderProfiles.profiles.push_back(Rectangle(
                {box.maxX, box.maxY - 0.85 * h}, {box.maxX, box.maxY + 0.5 * h},
                {box.minX + 0.5 * w, box.maxY + 0.5 * h}, {box.minX + 0.5 * w, box.maxY - 0.85 * h}));
            holderProfiles.offset = 0.15 * vector.z;
        } else {
            holderProfiles.profiles.push_back(PolygonizeClosed(*holderContour));
        }
        // The holder is extruded twice as deep as the cutting part along the same x and y.
        const cadcam::tw3dPoint<double> holderExtrusion(
            cadcam::twTPoint3d<double>{vector.x, vector.y, 2.0 * vector.z});
        holderSolid = misc::twAutoPointer<cadcam::twSolidDefinition<double>>(
            new cadcam::twExtrudedSolidDefinition<double>(holderProfiles, holderExtrusion, Millimetres));
    }
    const cadcam::twHolderDefinition<double> holderPart(*holderSolid);
    return misc::twAutoPointer<cadcam::twTool>(
        new cadcam::twGenericExtrudedTool(cuttingPart, holderPart, Millimetres));
}

// Each part fills either its mesh or its contour pointer and leaves the other null, which is what
// BuildLatheInsertTool tests to pick the solid.
misc::twAutoPointer<cadcam::twTool> BuildGenericLatheTool(const twGenericLatheToolDefInstruction& instruction,
                                                          const misc::twstring& directory) {
    twNCClosedContourPtr cuttingContour, holderContour;
    twNCMeshPtr cuttingMesh, holderMesh;
    const twNCToolPart& cutting = instruction.GetCuttingPart();
    if (cutting.source == twNCToolPart::File)
        cuttingMesh = LoadPartMesh(cutting, directory);
    else
        cuttingContour = InlineContour(cutting);
    const twNCToolPart& holder = instruction.GetHolderPart();
    if (holder.source == twNCToolPart::File)
        holderMesh = LoadPartMesh(holder, directory);
    else
        holderContour = InlineContour(holder);
    cadcam::tw3dPoint<double> extrusion(
        cadcam::twTPoint3d<double>{static_cast<double>(instruction.GetExtrusionVectorX()),
                                   static_cast<double>(instruction.GetExtrusionVectorY()),
                                   static_cast<double>(instruction.GetExtrusionVectorZ())});
    return BuildLatheInsertTool(cuttingContour, cuttingMesh, holderContour, holderMesh, extrusion);
}

// The elements are cleared through the element list directly and the contour is then marked stale
// before new geometry goes in; a reused target keeps none of its old geometry.
void BuildProfileContour(const std::vector<twNCProfileElement>& elements,
                         cadcam::tw2dContour<double>& target) {
    target.GetElements().clear();
    target.MarkStale();
    ElementsToContour(elements, target);
}

// Empty elements add no part; otherwise the contour is revolved and appended as a cutting or
// non-cutting part.
void BuildToolPart(const std::vector<twNCProfileElement>& elements, PartList& parts, bool cutting) {
    cadcam::tw2dContour<double> contour;
    ElementsToContour(elements, contour);
    if (contour.IsEmpty())
        return;
    const cadcam::twRevolvedSolidDefinition<double> solid(contour, Millimetres);
    if (cutting)
        parts.emplace_back(new cadcam::twCuttingPartDefinition<double>(solid));
    else
        parts.emplace_back(new cadcam::twNonCuttingPartDefinition<double>(solid));
}

misc::twAutoPointer<cadcam::twTool> BuildGenericTool(const twGenericToolDefInstruction& instruction,
                                                     const misc::twstring& directory) {
    cadcam::tw2dClosedContour<double> arborContour, holderContour;
    twNCMeshPtr arborMesh, holderMesh;
    PartList parts;
    // Dereferences the mesh, so it is only called on a mesh just loaded or checked for null.
    const auto meshPart = [](const twNCMeshPtr& mesh) {
        return cadcam::twMeshSolidDefinition<double>(*mesh);
    };

    // At most twNCToolPartCount parts are read, whatever count the instruction reports.
    const std::uint32_t count = std::min<std::uint32_t>(instruction.GetPartCount(), twNCToolPartCount);
    for (std::uint32_t i = 0; i < count; ++i) {
        const twNCToolPartId id = instruction.GetPartIdAt(i);
        const twNCToolPart& part = instruction.GetPart(id);
        const bool fromFile = part.source == twNCToolPart::File;
        // A repeated arbor or holder id replaces the earlier one, but a mesh loaded before stays
        // and wins below; repeated cutting, non-cutting or shaft ids each append another part.
        switch (id) {
        case twNCToolPartId::Arbor:
            if (fromFile)
                arborMesh = LoadPartMesh(part, directory);
            else
                BuildProfileContour(part.elements, arborContour);
            break;
        case twNCToolPartId::Cutting:
            if (fromFile)
                parts.emplace_back(
                    new cadcam::twCuttingPartDefinition<double>(meshPart(LoadPartMesh(part, directory))));
            else
                BuildToolPart(part.elements, parts, true);
            break;
        case twNCToolPartId::NonCutting:
            if (fromFile)
                parts.emplace_back(
                    new cadcam::twNonCuttingPartDefinition<double>(meshPart(LoadPartMesh(part, directory))));
            else
                BuildToolPart(part.elements, parts, false);
            break;
        case twNCToolPartId::Holder:
            if (fromFile)
                holderMesh = LoadPartMesh(part, directory);
            else
                BuildProfileContour(part.elements, holderContour);
            break;
        case twNCToolPartId::Shaft:
            // An inline shaft cuts; a shaft read from a file does not.
            if (fromFile)
                parts.emplace_back(
                    new cadcam::twNonCuttingPartDefinition<double>(meshPart(LoadPartMesh(part, directory))));
            else
                BuildToolPart(part.elements, parts, true);
            break;
        }
    }

    // With no arbor part the empty default contour is revolved; the holder below is chosen the
    // same way.
    const cadcam::twArborDefinition<double> arbor =
        arborMesh.IsNull() ? cadcam::twArborDefinition<double>(
                                 cadcam::twRevolvedSolidDefinition<double>(arborContour, Millimetres))
                           : cadcam::twArborDefinition<double>(meshPart(arborMesh));
    const cadcam::twHolderDefinition<double> holder =
        holderMesh.IsNull() ? cadcam::twHolderDefinition<double>(
                                  cadcam::twRevolvedSolidDefinition<double>(holderContour, Millimetres))
                            : cadcam::twHolderDefinition<double>(meshPart(holderMesh));
    return misc::twAutoPointer<cadcam::twTool>(
        new cadcam::twGenericRevolvedTool(holder, arbor, parts, Millimetres));
}

} // namespace VerifierUtil
