#pragma once

// The remaining-stock measurement: the section of the stocks by a plane, inside constrain contours,
// as closed contours of lines and arcs, and the height of the stock above that section.

#include "analysis/twContourFit.h"
#include "analysis/twMaterialProbe.h"

#include "twVornalInterface/vnGeometrieDef.h"

#include <vector>

namespace Vornal {

// A plane with two unit axes in it: u along axisU, v along axisV, normal = axisU x axisV.
struct twPlaneFrame {
    twVec3 origin;
    twVec3 axisU;
    twVec3 axisV;
    twVec3 normal;

    // Throws twAnalysisError for a normal of length 0 or coordinates that are not finite. A plane
    // whose normal is +Z or -Z keeps the world's X as its u axis.
    static twPlaneFrame From(const vnPlaneDef& plane);
    twVec3 At(const twPoint2& p) const { return origin + axisU * p.u + axisV * p.v; }
    twPoint2 Project(const twVec3& p) const { return {Dot(p - origin, axisU), Dot(p - origin, axisV)}; }
};

// Closed loops in the plane, material on their left: outer loops counter-clockwise about the
// normal, holes clockwise.
using twLoop2 = std::vector<twPoint2>;

struct twSectionOptions {
    // Only the section inside these (even-odd, projected onto the plane); none: all of it.
    std::vector<twLoop2> constrain;
    // The sampling step; 0 takes the finest column spacing of the stocks.
    double spacing = 0;
    // More samples than this make the step coarser.
    std::size_t maxSamples = std::size_t(1) << 24;
};

// The section of the material by the plane, by marching squares over samples of the material.
std::vector<twLoop2> SectionLoops(const twMaterialProbe& probe, const twPlaneFrame& plane,
                                  const twSectionOptions& options);

// The constrain contours as loops in the plane. Throws twAnalysisError naming the contour and
// element for an entry that is empty, not a curve or holds coordinates that are not numbers.
std::vector<twLoop2> ConstrainLoops(const vnContourList& contours, const twPlaneFrame& plane,
                                    double tolerance);

// The whole calculation as the interface offers it: the section fitted with lines and arcs.
vnContourListPointer MeasurementContours(const twMaterialProbe& probe, const vnPlaneDef& plane,
                                         const vnContourList& contours, float maxRadius, float threshold);

// The largest extent of material along the plane's unit normal from the region the contours
// enclose (0 when they enclose nothing).
float MeasurementHeight(const twMaterialProbe& probe, const vnPlaneDef& plane, const vnContourList& contours);

} // namespace Vornal
