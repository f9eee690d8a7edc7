/*
 * Declares one builder for each tool-statement instruction, each returning the twTool in a
 * twAutoPointer, along with the shared steps those builders use. The generic builders also take
 * the directory against which part files are resolved. The shared steps do four things: build a
 * lathe insert from cutting and holder contours or meshes plus an extrusion vector; make a
 * trapezoid contour from lengths, two side angles, a corner radius, a mount angle and offsets;
 * turn profile elements into a contour; and turn profile elements into tool part definitions.
 */
#pragma once

// Tool statements of an NC program become tools of the tool model: "TOOL" a typed mill, the five
// "LATHETOOL" kinds a generic extruded tool, "GENERICTOOL" a generic revolved tool. All in millimetres.

#include "twNCInstruction.h"

#include "cadcam/tw2dContour.h"
#include "cadcam/twPoint.h"
#include "measures/twMeasurable.h"
#include "misc/twAutoPointer.h"
#include "misc/twString.h"

#include <vector>

namespace cadcam {
// These types are only declared here because the declarations below use them just as pointer
// targets or references, so their headers need not be included.
class twTool;
template <class T>
class twTMesh;
template <class T>
class tw3dPoint;
template <class T>
class twToolPartDefinition;
} // namespace cadcam

namespace VerifierUtil {

misc::twAutoPointer<cadcam::twTool> BuildBasicTool(const twBasicToolDefInstruction& instruction);
misc::twAutoPointer<cadcam::twTool>
BuildCylinderLatheTool(const twCylinderLatheToolDefInstruction& instruction);
misc::twAutoPointer<cadcam::twTool>
BuildDiamondLatheTool(const twDiamondLatheToolDefInstruction& instruction);
misc::twAutoPointer<cadcam::twTool> BuildDrillLatheTool(const twDrillLatheToolDefInstruction& instruction);
misc::twAutoPointer<cadcam::twTool> BuildTrapezLatheTool(const twTrapezLatheToolDefInstruction& instruction);
// Part files are looked up against directory, the NC program's directory.
misc::twAutoPointer<cadcam::twTool> BuildGenericLatheTool(const twGenericLatheToolDefInstruction& instruction,
                                                          const misc::twstring& directory);
misc::twAutoPointer<cadcam::twTool> BuildGenericTool(const twGenericToolDefInstruction& instruction,
                                                     const misc::twstring& directory);

// The steps the builders share.
using twNCClosedContourPtr = misc::twAutoPointer<cadcam::tw2dClosedContour<double>>;
using twNCMeshPtr = misc::twAutoPointer<cadcam::twTMesh<double>>;

// The extrusion vector is a non-const reference, so callers must pass a named point and cannot
// pass a temporary.
misc::twAutoPointer<cadcam::twTool> BuildLatheInsertTool(const twNCClosedContourPtr& cuttingContour,
                                                         const twNCMeshPtr& cuttingMesh,
                                                         const twNCClosedContourPtr& holderContour,
                                                         const twNCMeshPtr& holderMesh,
                                                         cadcam::tw3dPoint<double>& extrusion);
twNCClosedContourPtr CreateTrapezoidContour(double horizontalLength, double verticalHeight,
                                            const measures::twAngleDegree<double>& sideAngle1,
                                            const measures::twAngleDegree<double>& sideAngle2,
                                            double cornerRadius,
                                            const measures::twAngleDegree<double>& mountAngle, double offsetX,
                                            double offsetY);
// The contour is written into target rather than returned.
void BuildProfileContour(const std::vector<twNCProfileElement>& elements,
                         cadcam::tw2dContour<double>& target);
void BuildToolPart(const std::vector<twNCProfileElement>& elements,
                   std::vector<misc::twAutoPointer<cadcam::twToolPartDefinition<double>>>& parts,
                   bool cutting);

} // namespace VerifierUtil
