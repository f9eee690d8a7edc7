/*
 * Holds the compile-time table of every setting and grid group, and answers questions about it.
 * Each twSettingDef row gives a key its scope, type, default, optional range and options, group,
 * label, help, effects and action. A static_assert runs TableIsSound so a bad row stops the build.
 * Lookups read the table in place and hand out pointers and spans into it. Refusal judges an
 * edited value: RangeOf finds its numbers, Holds tests the converted value, and Refused,
 * RefusedBecause and NameOf write the message, naming the setting by its grid label.
 */
#include "document/SettingsTable.h"

#include "document/SettingsKeys.h"
#include "document/twTimeline.h"

#include "misc/twException.h"
#include "twVornalInterface/vnMoveDef.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>

namespace {

namespace Key = SettingsKeys;
namespace Options = SettingsOptions;

using enum SettingType;
using enum SettingGroup;

// Red fills the low byte, green the next and blue bits 16 to 23. For example PackedColor(67, 117,
// 135) = 67 + 117·256 + 135·65536 = 8877379 (0x877543). Nothing masks the components, so each must
// lie in 0–255 for the result to stay within LargestColour, which Holds requires of every Colour
// value.
constexpr std::uint32_t PackedColor(std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
    return red | green << 8 | blue << 16;
}

// Deviations, in mm, up to this size keep every colour key of the deviation gradient finite for any
// number of gradients the gradient is built with: the keys, computed in single precision, reach
// (gradients + 2) / (gradients + 1) of the span between two deviations beyond the centre, and the
// library takes no key that is not finite. No measured deviation comes near it.
constexpr float LargestDeviation = 1e30f;
// Closed at both ends. Holds refuses any of the three deviation settings above 1e30 or below
// -1e30, and refuses non-finite values as it does for every float.
constexpr twNumberRange DeviationRange{-LargestDeviation, LargestDeviation};

// A length in millimetres, an error or a rate that is no less than nothing.
constexpr twNumberRange NotNegative{0.0f, std::numeric_limits<float>::max()};
// An opacity, from clear to opaque, as the help of every alpha says.
constexpr twNumberRange AlphaRange{0.0f, 1.0f};
// A place in millimetres within the 1000 m that the library's moves reach: a workpiece, tool or
// node placed beyond it carries the moves placed with it out of the library's reach.
constexpr float Reach = static_cast<float>(Vornal::vnMoveLimits::largestLength);
// Shared by the TransformX/Y/Z rows, the axis position rows and the gathered origin X, Y and Z, so
// all of them stop at the same ± bound taken from vnMoveLimits::largestLength.
constexpr twNumberRange ReachRange{-Reach, Reach};
// An origin's angle in degrees within the turns a move may sweep; far larger, the rotation computed
// from it in single precision is no number.
constexpr float LargestTurnDegrees =
    static_cast<float>(Vornal::vnMoveLimits::largestSweep / std::numbers::pi * 180.0);
// largestSweep is converted from radians to degrees here (divided by π, multiplied by 180). The
// result bounds the axis Angle row and the gathered Origin Angle.
constexpr twNumberRange TurnRange{-LargestTurnDegrees, LargestTurnDegrees};
// A factor of a million either way spans from a millimetre to the 1000 m the library's moves reach;
// beyond it a mesh is no part of a machine, and at 0 or below it has no size or is turned inside out.
constexpr twNumberRange ScaleRange{1e-6f, 1e6f};

// The items that are no bag's and show what the build or the library reports.
constexpr twSettingItem ShownItem{.enabled = false, .editable = false, .bag = false};

// One row per key. Fields a row leaves out take twSettingDef's defaults, which TableIsSound pins
// down. A row with a bool default and no .type must be Boolean. A row with no .initial holds
// twGiven, as every command does. A row with no .group has SettingGroup::None, which lets IsValid
// go without a label.
constexpr twSettingDef Settings[] = {
    // ---- Document: "Simulation Properties" ----
    {.key = Key::Animate,
     .initial = false,
     .group = Simulation,
     .label = L"Animate",
     .help = L"Animate Workpiece removal during simulation, update 3d workpiece display during simulation."},
    {.key = Key::UpdateRate,
     .type = Float,
     .initial = 100.0f,
     // 0 or less is as often as the library redraws at all: the bag keeps a 0 that Play raises.
     .range = NotNegative,
     .group = Simulation,
     .label = L"Update Rate",
     .help = L"Update rate in [mm] move length."},
    {.key = Key::RapidMoves,
     .type = Text,
     .initial = L"cut",
     .options = Options::CollisionMode,
     .group = SimulationMode,
     .label = L"Rapid moves",
     .help = L"Determine if the tool edge should be checked against collision during rapid moves, or the "
             L"material should just be removed or the rapid moves should be ignored."},
    {.key = Key::NonCuttingEdge,
     .type = Text,
     .initial = L"disabled",
     .options = Options::CollisionMode,
     .group = SimulationMode,
     .label = L"Non cutting edge",
     .help = L"Determine if the non cutting edge of the tool should be checked against collision, or the "
             L"material should just be removed or the rapid moves should be ignored."},
    {.key = Key::Arbor,
     .type = Text,
     .initial = L"disabled",
     .options = Options::CollisionMode,
     .group = SimulationMode,
     .label = L"Arbor",
     .help = L"Determine if the arbor should be checked against collision, or the material should just be "
             L"removed or the rapid moves should be ignored."},
    {.key = Key::Holder,
     .type = Text,
     .initial = L"disabled",
     .options = Options::CollisionMode,
     .group = SimulationMode,
     .label = L"Holder",
     .help = L"Determine if the tool edge should be checked against collision, or the material should just "
             L"be removed or the rapid moves should be ignored."},
    {.key = Key::ToolEdgeColor,
     .type = Colour,
     .initial = PackedColor(255, 255, 128),
     .group = ToolColors,
     .label = L"Tool Edge Color",
     .help = L"Base color to use for the tool edge."},
    {.key = Key::ToolNCEdgeColor,
     .type = Colour,
     .initial = PackedColor(255, 255, 200),
     .group = ToolColors,
     .label = L"Tool NCEdge Color",
     .help = L"Base color to use for the tool non cutting edge."},
    {.key = Key::ToolArborColor,
     .type = Colour,
     .initial = PackedColor(111, 111, 111),
     .group = ToolColors,
     .label = L"Tool Arbor Color",
     .help = L"Base color to use for the tool arbor."},
    {.key = Key::ToolHolderColor,
     .type = Colour,
     .initial = PackedColor(240, 240, 240),
     .group = ToolColors,
     .label = L"Tool Holder Color",
     .help = L"Base color to use for the tool holder."},
    {.key = Key::ToolAlpha,
     .type = Float,
     .initial = 0.2f,
     .range = AlphaRange,
     .group = ToolColors,
     .label = L"Tool Alpha",
     .help = L"Alpha or transparency value 0-1 for the complete tool."},
    {.key = Key::Persistence,
     .initial = true,
     .group = Simulation,
     .label = L"Persistence",
     .help = L"Switch the synchronous position serialising on (true) or off (false).",
     .action = SettingAction::Persistence},
    {.key = Key::AddChunkProcess,
     .type = Command,
     .group = Simulation,
     .label = L"Add Chunk Process",
     .help = L"Add a empty process to recieve a chunk.",
     .action = SettingAction::AddChunkProcess},
    {.key = Key::RemoveUnfixedChunks,
     .initial = false,
     .group = Simulation,
     .label = L"Remove unfixed",
     .help = L"Removes all material, which is NOT FIXED to a clamp. Switch on (true) or off (false).",
     .action = SettingAction::RemoveUnfixedChunks},
    {.key = Key::RemoveFixedChunks,
     .initial = false,
     .group = Simulation,
     .label = L"Remove fixed",
     .help = L"Removes all material, which is FIXED to a clamp. Switch on (true) or off (false).",
     .action = SettingAction::RemoveFixedChunks},

    // ---- Document: "3D View" ----
    {.key = Key::ShowTool,
     .initial = true,
     .group = View,
     .label = L"Show Tool",
     .help = L"Show (true) or hide (false) the tool"},
    {.key = Key::ShowToolpath,
     .initial = true,
     .group = View,
     .label = L"Show Toolpath",
     .help = L"Show (true) or hide (false) the tool path lines",
     .effects = SettingEffect::ToolPaths},
    {.key = Key::ShowActiveToolpath,
     .initial = true,
     .group = View,
     .label = L"Show Active Toolpath",
     .help = L"Show (true) only the active toolpath or (false) all tool path lines",
     .effects = SettingEffect::ToolPaths,
     .excludes = Key::ShowSelectedToolpath},
    {.key = Key::ShowSelectedToolpath,
     .initial = false,
     .group = View,
     .label = L"Show Selected Toolpath",
     .help = L"Show (true) only the selected toolpath or (false) all tool path lines",
     .effects = SettingEffect::ToolPaths,
     .excludes = Key::ShowActiveToolpath},
    {.key = Key::ShowCoordinates,
     .initial = true,
     .group = View,
     .label = L"Show Coordinates",
     .help = L"Show (true) or hide (false) the coordinates cross"},
    {.key = Key::UseOrthoProjection,
     .initial = false,
     .group = View,
     .label = L"Use Ortho projection",
     .help = L"Use Orthogonal projection (true) or perspective projection (false)."},
    {.key = Key::ShowToolBB,
     .initial = false,
     .group = View,
     .label = L"Show Tool BBox",
     .help = L"Show (true) or hide (false) the last tool operation bounding box."},
    {.key = Key::ShowStockBB,
     .initial = false,
     .group = View,
     .label = L"Show Stock BBox",
     .help = L"Show (true) or hide (false) the last stock operation bounding box."},
    {.key = Key::BackgroundColor,
     .type = Colour,
     .initial = PackedColor(67, 117, 135),
     .group = View,
     .label = L"Background color",
     .help = L"Color of the view background."},

    // ---- Document: "Measurement" ----
    {.key = Key::ShowMeasurementbox,
     .initial = true,
     .group = Measurement,
     .label = L"Show Measurementbox",
     .help = L"Show (true) or hide (false) the measurement box"},
    {.key = Key::ShowConstrainContour,
     .initial = true,
     .group = Measurement,
     .label = L"Show constrain contour",
     .help = L"Show (true) or hide (false) the constrain contour",
     .effects = SettingEffect::MeasureBox},
    {.key = Key::ShowIntersectionContour,
     .initial = true,
     .group = Measurement,
     .label = L"Show intersection contour",
     .help = L"Show (true) or hide (false) the intersection contour",
     .effects = SettingEffect::MeasureBox},
    {.key = Key::PositionInList,
     .type = Integer,
     .initial = -1,
     .group = Measurement,
     .label = L"Position in list",
     .help = L"Position (contour) in contour list to display. -1 for all closed contours.",
     .effects = SettingEffect::MeasureBox},
    {.key = Key::PositionInContour,
     .type = Integer,
     .initial = -1,
     .group = Measurement,
     .label = L"Position in contour",
     .help = L"Position (index of element) in contour to display. -1 for all elements in the contour.",
     .effects = SettingEffect::MeasureBox},
    {.key = Key::MaxRadius,
     .type = Float,
     .initial = 30.0f,
     .group = Measurement,
     .label = L"Max Radius",
     .help = L"Max Radius",
     .effects = SettingEffect::MeasureBox},
    {.key = Key::Threshold,
     .type = Float,
     .initial = 0.1f,
     .group = Measurement,
     .label = L"Threshold",
     .help = L"Threshold is a maximum allowed chordal deviation (accuracy) between input and the result.",
     .effects = SettingEffect::MeasureBox},
    {.key = Key::StockAreaDumpContour,
     .type = Command,
     .group = Measurement,
     .label = L"Dump Contour",
     .help = L"Dump the actual measurement contour(s) to the output window.",
     .item = {.resetsAfterEdit = true},
     .action = SettingAction::DumpContour},

    // ---- Document: "Deviation Settings" ----
    {.key = Key::NumberOfGradients,
     .type = Integer,
     .initial = 7,
     // Odd and more than 3, as its help says; beyond 9999 steps the gradient only grows, it looks no
     // different.
     .range = twNumberRange{5.0f, 9999.0f, false, true},
     .group = Deviation,
     .label = L"Number of gradients",
     .help = L"Number of gradients should be odd and more than 3."},
    {.key = Key::MaxDeviation,
     .type = Float,
     .initial = 0.2f,
     .range = DeviationRange,
     .group = Deviation,
     .label = L"Max Deviation",
     .help = L"Maximum value for the deviation gradient."},
    {.key = Key::MaxColorEnd,
     .type = Colour,
     .initial = PackedColor(10, 10, 240),
     .group = Deviation,
     .label = L"Max Color end",
     .help = L"Color to use for the maximum value of the deviation gradient."},
    {.key = Key::MaxColorBegin,
     .type = Colour,
     .initial = PackedColor(20, 240, 240),
     .group = Deviation,
     .label = L"Max Color begin",
     .help = L"Color to use for the maximum value of the deviation gradient."},
    {.key = Key::CenterDeviation,
     .type = Float,
     .initial = 0.0f,
     .range = DeviationRange,
     .group = Deviation,
     .label = L"Center Deviation",
     .help = L"Center value for the deviation gradient."},
    {.key = Key::CenterColor,
     .type = Colour,
     .initial = PackedColor(10, 240, 10),
     .group = Deviation,
     .label = L"Center Color",
     .help = L"Color to use for the center value of the deviation gradient."},
    {.key = Key::MinColorEnd,
     .type = Colour,
     .initial = PackedColor(240, 240, 10),
     .group = Deviation,
     .label = L"Min Color end",
     .help = L"Color to use for  the minimum value of the deviation gradient."},
    {.key = Key::MinColorBegin,
     .type = Colour,
     .initial = PackedColor(240, 10, 10),
     .group = Deviation,
     .label = L"Min Color begin",
     .help = L"Color to use for the maximum value of the deviation gradient."},
    {.key = Key::MinDeviation,
     .type = Float,
     .initial = -0.2f,
     .range = DeviationRange,
     .group = Deviation,
     .label = L"Min Deviation",
     .help = L"Minimum value for the deviation gradient."},

    // ---- Document: "System Information", from the build and the library ----
    {.key = Key::BuildDate,
     .type = Text,
     .group = SystemInformation,
     .label = L"Builddate",
     .help = L"Date of application build.",
     .item = ShownItem},
    {.key = Key::Revision,
     .type = Text,
     .group = SystemInformation,
     .label = L"Version",
     .help = L"Revision of the actaul build.",
     .item = ShownItem},
    {.key = Key::Buildpath,
     .type = Text,
     .group = SystemInformation,
     .label = L"Buildpath",
     .help = L"Path used for this build.",
     .item = ShownItem},
    {.key = Key::WPO,
     .type = Text,
     .group = SystemInformation,
     .label = L"WPO",
     .help = L"Whole program optimization used?",
     .item = ShownItem},
    {.key = Key::WCharType,
     .type = Text,
     .group = SystemInformation,
     .label = L"WChar type",
     .help = L"Which WChar type is used.",
     .item = ShownItem},
    {.key = Key::Configuration,
     .type = Text,
     .group = SystemInformation,
     .label = L"Configuration",
     .help = L"Which is the build configuration",
     .item = ShownItem},
    {.key = Key::Plattform,
     .type = Text,
     .group = SystemInformation,
     .label = L"Plattform",
     .help = L"Which plattform is targeted.",
     .item = ShownItem},
    {.key = Key::MemoryUsage,
     .type = Integer,
     .group = SystemInformation,
     .label = L"Memory usage",
     .help = L"Actual used simulation memory in MB.",
     .item = {.editable = false, .bag = false}},

    // ---- Process: the process's group ----
    {.key = Key::DataModel,
     .scope = SettingScope::Process,
     .type = Text,
     .initial = L"5-axis",
     .options = Options::DataModel,
     .group = Process,
     .label = L"Data model",
     .help = L"Defines what data model should be used during removal simulation",
     .effects = SettingEffect::ResetWorkpiece},
    {.key = Key::Accuracy,
     .scope = SettingScope::Process,
     .type = Text,
     .initial = L"Low",
     .options = Options::Accuracy,
     .group = Process,
     .label = L"Accuracy",
     .help = L"Relative accuracy to use for the workpiece precision.",
     .effects = SettingEffect::ResetWorkpiece},
    {.key = Key::Precision,
     .scope = SettingScope::Process,
     .type = Float,
     .initial = 1.0f,
     // The library takes no precision of 0 or less for a custom accuracy.
     .range = twNumberRange{0.0f, std::numeric_limits<float>::max(), true},
     .group = Process,
     .label = L"Precision",
     .help = L"Precision in [mm]",
     .effects = SettingEffect::ResetWorkpiece},
    {.key = Key::ExportMeshError,
     .scope = SettingScope::Process,
     .type = Float,
     .initial = 0.01f,
     // 0 exports the surface as it is; less is no error.
     .range = NotNegative,
     .group = Process,
     .label = L"Export mesh error",
     .help = L"Reduction error of the exported mesh [mm]"},
    {.key = Key::TransformX,
     .scope = SettingScope::Process,
     .type = Float,
     .initial = 0.0f,
     .range = ReachRange,
     .group = Process,
     .label = L"Transform X",
     .help = L"Offset of the workpiece in X direction in [mm]",
     .effects = SettingEffect::ResetWorkpiece,
     .action = SettingAction::ChannelTransform},
    {.key = Key::TransformY,
     .scope = SettingScope::Process,
     .type = Float,
     .initial = 0.0f,
     .range = ReachRange,
     .group = Process,
     .label = L"Transform Y",
     .help = L"Offset of the workpiece in Y direction in [mm]",
     .effects = SettingEffect::ResetWorkpiece,
     .action = SettingAction::ChannelTransform},
    {.key = Key::TransformZ,
     .scope = SettingScope::Process,
     .type = Float,
     .initial = 0.0f,
     .range = ReachRange,
     .group = Process,
     .label = L"Transform Z",
     .help = L"Offset of the workpiece in Z direction in [mm]",
     .effects = SettingEffect::ResetWorkpiece,
     .action = SettingAction::ChannelTransform},
    {.key = Key::RemoveProcess,
     .scope = SettingScope::Process,
     .initial = false,
     .group = Process,
     .label = L"Delete Process",
     .help = L"Remove this process from simulation!",
     .action = SettingAction::RemoveProcess},
    {.key = Key::ShowWorkpiece,
     .scope = SettingScope::Process,
     .initial = true,
     .group = Process,
     .label = L"Show Stock",
     .help = L"Show (true) or hide (false) the workpiece"},
    {.key = Key::ShowTargetshape,
     .scope = SettingScope::Process,
     .initial = false,
     .group = Process,
     .label = L"Show Targetshape",
     .help = L"Show (true) or hide (false) the targetshape"},
    {.key = Key::ResetWorkpiece,
     .scope = SettingScope::Process,
     .initial = false,
     .group = Process,
     .label = L"Reset Workpiece",
     .help = L"Reset the workpiece data to initial state. Removes all temporarily calculated data.",
     .effects = SettingEffect::ResetWorkpiece},
    {.key = Key::DrawMode,
     .scope = SettingScope::Process,
     .type = Text,
     .initial = L"Operation",
     .options = Options::DrawMode,
     .group = Process,
     .label = L"Draw mode",
     .help = L"Defines how the surface on the workpiece should be colorized. Use the renderer to display the "
             L"wire mode."},
    {.key = Key::UseRenderer,
     .scope = SettingScope::Process,
     .initial = true,
     .group = Process,
     .label = L"Use Renderer",
     .help = L"Draw() use (true) the Vornal inner indexed abstract renderer for the stock instead of the "
             L"verifier out.",
     .effects = SettingEffect::EdgeLines,
     .action = SettingAction::UseRenderer},

    // ---- Process: "Workpiece Colors" ----
    {.key = Key::StockColor,
     .scope = SettingScope::Process,
     .type = Colour,
     .initial = PackedColor(178, 178, 178),
     .group = WorkpieceColors,
     .label = L"Stock Color",
     .help = L"Base color to use for the workpiece parts which are not modified."},
    {.key = Key::StockAlpha,
     .scope = SettingScope::Process,
     .type = Float,
     .initial = 0.8f,
     .range = AlphaRange,
     .group = WorkpieceColors,
     .label = L"Stock Alpha",
     .help = L"Alpha or transparency value 0-1"},
    {.key = Key::TargetColor,
     .scope = SettingScope::Process,
     .type = Colour,
     .initial = PackedColor(255, 127, 127),
     .group = WorkpieceColors,
     .label = L"Target Color",
     .help = L"Base color to use for the target mesh."},
    {.key = Key::TargetAlpha,
     .scope = SettingScope::Process,
     .type = Float,
     .initial = 1.0f,
     .range = AlphaRange,
     .group = WorkpieceColors,
     .label = L"Target Alpha",
     .help = L"Alpha or transparency value 0-1"},

    // ---- Process: "Stock Edge Lines" ----
    {.key = Key::StockEdgesShow,
     .scope = SettingScope::Process,
     .initial = false,
     .group = StockEdgeLines,
     .label = L"Show Stock Edge",
     .help =
         L"Show (true) or hide (false) the stock grid box. Only visible if 'Use Renderer' is set to true!",
     .effects = SettingEffect::EdgeLines},
    {.key = Key::StockEdgesPositionInList,
     .scope = SettingScope::Process,
     .type = Integer,
     .initial = -1,
     .group = StockEdgeLines,
     .label = L"Position in list",
     .help = L"Position (contour) in contour list to display. -1 for all contours.",
     .effects = SettingEffect::EdgeLines},
    {.key = Key::StockEdgesPositionInContour,
     .scope = SettingScope::Process,
     .type = Integer,
     .initial = -1,
     .group = StockEdgeLines,
     .label = L"Position in contour",
     .help = L"Position (index of element) in contour to display. -1 for all elements in the contour.",
     .effects = SettingEffect::EdgeLines},
    {.key = Key::StockEdgesMaxRadius,
     .scope = SettingScope::Process,
     .type = Float,
     .initial = 30.0f,
     .group = StockEdgeLines,
     .label = L"Max Radius",
     .help = L"Max Radius",
     .effects = SettingEffect::EdgeLines},
    {.key = Key::StockEdgesThreshold,
     .scope = SettingScope::Process,
     .type = Float,
     .initial = 0.01f,
     .group = StockEdgeLines,
     .label = L"Threshold",
     .help = L"Threshold is a maximum allowed chordal deviation (accuracy) between input and the result. A "
             L"negative value will retrive the contour in raw mode.",
     .effects = SettingEffect::EdgeLines},
    {.key = Key::StockEdgesDumpContour,
     .scope = SettingScope::Process,
     .type = Command,
     .group = StockEdgeLines,
     .label = L"Dump Contour",
     .help = L"Dump the actual edge contour to the output window.",
     .item = {.resetsAfterEdit = true},
     .action = SettingAction::DumpContour},

    // ---- Process: kept in the bag, or commands of the groups the bar builds from the library ----
    {.key = Key::IsValid, .scope = SettingScope::Process, .initial = false},
    {.key = Key::SetOrigin,
     .scope = SettingScope::Process,
     .type = Command,
     .item = {.resetsAfterEdit = true},
     .action = SettingAction::SetOrigin},
    {.key = Key::AddFixture,
     .scope = SettingScope::Process,
     .type = Command,
     .label = L"Add Fixture",
     .help = L"Set the selected point to the fixture list.",
     .action = SettingAction::AddFixture},

    // ---- The synchronous position at the selected time, as the library reports it ----
    {.key = Key::SynchronousPositionTime,
     .scope = SettingScope::SynchronousPosition,
     .type = Float,
     .group = SynchronousPosition,
     .label = L"Time",
     .help = L"The time or key of this synchronous position.",
     .item = ReadOnlyItem},
    {.key = Key::SynchronousPositionUserDefined,
     .scope = SettingScope::SynchronousPosition,
     .group = SynchronousPosition,
     .label = L"User Position",
     .help = L"Synchronous positions are automatic generated or user defined and fixed.",
     .item = {.enabled = false}},
    {.key = Key::SynchronousPositionSave,
     .scope = SettingScope::SynchronousPosition,
     .group = SynchronousPosition,
     .label = L"Save Position",
     .help = L"Save (true) or don't save (false) the synchronous position to disk for the rollback facility.",
     .action = SettingAction::SaveSynchronousPosition},
    {.key = Key::SynchronousPositionChunkDetection,
     .scope = SettingScope::SynchronousPosition,
     .group = SynchronousPosition,
     .label = L"Chunk Detection",
     .help =
         L"Enable (true) or disable (false) the chunk detection from this synchronous position to the next "
         L"position.",
     .action = SettingAction::ChunkDetection},

    // ---- Its operations, as the library and the document's colours report them ----
    {.key = Key::OperationChannel,
     .scope = SettingScope::Operation,
     .type = Integer,
     .group = Operation,
     .label = L"Channel",
     .help = L"Current channel of the operation",
     .item = ReadOnlyItem},
    {.key = Key::OperationColor,
     .scope = SettingScope::Operation,
     .type = Colour,
     .group = Operation,
     .label = L"Operation Color",
     .help = L"Color assoziated to the operation.",
     .action = SettingAction::OperationColor},
    {.key = Key::OperationStartTime,
     .scope = SettingScope::Operation,
     .type = Float,
     // On the time axis, which the slider and the timeline show up to their largest time; the library
     // starts an operation given a time below 0 at 0.
     .range = twNumberRange{-std::numeric_limits<float>::max(), static_cast<float>(TimeUnitLimit)},
     .group = Operation,
     .label = L"Start Time",
     .help = L"Start time of the selected operation.",
     .action = SettingAction::OperationStartTime},
    {.key = Key::OperationEndTime,
     .scope = SettingScope::Operation,
     .type = Float,
     .group = Operation,
     .label = L"End Time",
     .help = L"End time of the selected operation.",
     .item = ReadOnlyItem},
    {.key = Key::DumpOperation,
     .scope = SettingScope::Operation,
     .type = Command,
     .group = Operation,
     .label = L"Dump Operation",
     .help = L"Dump the operation data to the output window.",
     .item = {.resetsAfterEdit = true},
     .action = SettingAction::DumpOperation},
    {.key = Key::RemoveOperation,
     .scope = SettingScope::Operation,
     .type = Command,
     .group = Operation,
     .label = L"Remove Operation",
     .help = L"Remove the selected operation. Removes all temporarily calculated data belonging to that "
             L"operation.",
     .action = SettingAction::RemoveOperation},

    // ---- Nodes of the kinematic tree: the node grid's items whose own value an edit reads ----
    {.key = Key::NodeName, .scope = SettingScope::Node, .type = Text, .label = L"Node Name"},
    {.key = Key::NodeParentID, .scope = SettingScope::Node, .type = Integer, .label = L"Parent ID"},
    {.key = Key::NodeOperationID, .scope = SettingScope::Node, .type = Integer, .label = L"Operation ID"},
    {.key = Key::NodeProcessID, .scope = SettingScope::Node, .type = Integer, .label = L"Process ID"},
    {.key = Key::NodeToolID, .scope = SettingScope::Node, .type = Integer, .label = L"Tool ID"},
    {.key = Key::NodeMeshChainID, .scope = SettingScope::Node, .type = Integer, .label = L"Chain ID"},
    {.key = Key::NodeMeshColor, .scope = SettingScope::Node, .type = Colour, .label = L"Mesh Color"},
    {.key = Key::NodeMeshAlpha,
     .scope = SettingScope::Node,
     .type = Float,
     .range = AlphaRange,
     .label = L"Mesh Alpha"},
    {.key = Key::NodeMeshWire, .scope = SettingScope::Node, .label = L"Mesh Wire"},
    {.key = Key::NodeScaleMesh,
     .scope = SettingScope::Node,
     .type = Float,
     .range = ScaleRange,
     .label = L"Scale Mesh"},
    {.key = Key::NodeVisible, .scope = SettingScope::Node, .label = L"Visible"},
    {.key = Key::CollisionCheck, .scope = SettingScope::Node, .label = L"Check"},
    {.key = Key::CollisionAddToScene, .scope = SettingScope::Node, .label = L"Add To Scene"},
    {.key = Key::AxisDirectionX, .scope = SettingScope::Node, .type = Float, .label = L"X Direction"},
    {.key = Key::AxisDirectionY, .scope = SettingScope::Node, .type = Float, .label = L"Y Direction"},
    {.key = Key::AxisDirectionZ, .scope = SettingScope::Node, .type = Float, .label = L"Z Direction"},
    // An axis is a place as an origin is: within reach, turned by no more than ten thousand turns.
    {.key = Key::AxisPositionX,
     .scope = SettingScope::Node,
     .type = Float,
     .range = ReachRange,
     .label = L"X Position"},
    {.key = Key::AxisPositionY,
     .scope = SettingScope::Node,
     .type = Float,
     .range = ReachRange,
     .label = L"Y Position"},
    {.key = Key::AxisPositionZ,
     .scope = SettingScope::Node,
     .type = Float,
     .range = ReachRange,
     .label = L"Z Position"},
    {.key = Key::AxisValue,
     .scope = SettingScope::Node,
     .type = Float,
     .range = TurnRange,
     .label = L"Angle"},
};

// Every group a row names must appear here; HasGroup checks this at compile time. Group() throws
// for any group that is absent, SettingGroup::None included. SimulationMode and ToolColors nest
// under Simulation. Deviation carries Key::DeviationSettings, which has no row of its own.
constexpr twSettingGroupDef Groups[] = {
    {.group = Simulation, .title = L"Simulation Properties"},
    {.group = SimulationMode, .title = L"Simulation mode", .parent = Simulation},
    {.group = ToolColors, .title = L"Tool Colors", .parent = Simulation, .expanded = false},
    {.group = View, .title = L"3D View"},
    {.group = Measurement, .title = L"Measurement", .expanded = false},
    {.group = Deviation, .title = L"Deviation Settings", .expanded = false, .key = Key::DeviationSettings},
    {.group = SystemInformation, .title = L"System Information", .expanded = false},
    {.group = Process},
    {.group = WorkpieceColors, .title = L"Workpiece Colors", .expanded = false},
    {.group = StockEdgeLines, .title = L"Stock Edge Lines", .expanded = false},
    {.group = SynchronousPosition, .expanded = true},
    {.group = Operation, .expanded = true},
};

// The default, when there is one, holds the setting's type; a command or a given value has none.
constexpr bool DefaultFitsType(const twSettingDef& row) {
    // Each type accepts its own alternative or twGiven. Colour takes std::uint32_t, which
    // PackedColor returns, so a plain int literal as a colour default would fail the
    // static_assert.
    switch (row.type) {
    case Boolean:
        return std::holds_alternative<bool>(row.initial) || std::holds_alternative<twGiven>(row.initial);
    case Integer:
        return std::holds_alternative<int>(row.initial) || std::holds_alternative<twGiven>(row.initial);
    case Float:
        return std::holds_alternative<float>(row.initial) || std::holds_alternative<twGiven>(row.initial);
    case Colour:
        return std::holds_alternative<std::uint32_t>(row.initial) ||
               std::holds_alternative<twGiven>(row.initial);
    case Text:
        return std::holds_alternative<std::wstring_view>(row.initial) ||
               std::holds_alternative<twGiven>(row.initial);
    // A command has no value to start from, so only twGiven fits it.
    case Command:
        return std::holds_alternative<twGiven>(row.initial);
    }
    // Reached only by a type value outside the enumerators, which then fails the check.
    return false;
}

// A range narrows a number: a whole number's range has whole ends and is closed, and only whole
// numbers are odd.
constexpr bool RangeFitsType(const twSettingDef& row) {
    // Called only for rows whose range has a value, since TableIsSound checks has_value first.
    const twNumberRange& range = *row.range;
    // The negated comparison rejects an empty or reversed range and NaN ends alike.
    if (!(range.low < range.high))
        return false;
    // A float range may be open at its low end, as Precision's is, but may not demand odd numbers.
    if (row.type == Float)
        return !range.odd;
    // An end is whole when a round trip through int returns it unchanged: 5.0f passes, while 0.5f
    // becomes 0 and fails.
    const auto whole = [](float end) { return end == static_cast<float>(static_cast<int>(end)); };
    // Only Integer can pass here, so a range on a Colour, Text, Boolean or Command row is refused.
    // An integer range must be closed, as NumberOfGradients' {5, 9999} is, and may ask for odd
    // numbers.
    return row.type == Integer && !range.aboveLow && whole(range.low) && whole(range.high);
}

constexpr bool HasGroup(SettingGroup group) {
    return std::ranges::any_of(Groups, [group](const twSettingGroupDef& def) { return def.group == group; });
}

// Checks each row at compile time for a non-empty key and a default of its type. Options must
// appear exactly on text settings with a default. Grouped rows need a known group and a label. A
// range must fit its type, and no later row may repeat the key. Any failure turns the
// static_assert into a build error.
constexpr bool TableIsSound() {
    for (std::size_t i = 0; i < std::size(Settings); ++i) {
        const twSettingDef& row = Settings[i];
        // A default of another type would put a value of the wrong type into new bags through
        // Initial.
        if (row.key.empty() || !DefaultFitsType(row))
            return false;
        // Options belong to text settings only, and a text setting the grid shows as a list has some.
        if (row.options.has_value() != (row.type == Text && !std::holds_alternative<twGiven>(row.initial)))
            return false;
        // Grouped rows need a label because the grid shows it. Ungrouped rows such as IsValid may
        // have none.
        if (row.group != SettingGroup::None && (!HasGroup(row.group) || row.label.empty()))
            return false;
        if (row.range.has_value() && !RangeFitsType(row))
            return false;
        // Comparing each row only with later ones finds every duplicate pair once. Find relies on
        // this, since it returns the first match.
        for (std::size_t j = i + 1; j < std::size(Settings); ++j)
            if (Settings[j].key == row.key)
                return false;
    }
    return true;
}
static_assert(TableIsSound(), "every setting has one row with a default of its type and a known group");

} // namespace

namespace SettingsTable {

// The span views the static array, so it stays valid for the whole run and copies no rows.
std::span<const twSettingDef> Rows() {
    return Settings;
}

// Inside namespace SettingsTable the name Groups is this function, so ::Groups is needed to reach
// the array.
std::span<const twSettingGroupDef> Groups() {
    return ::Groups;
}

// A linear search that compares keys exactly, so case and blanks count. Keys are unique by the
// static_assert, so the first match is the only one. A key without a row, such as an item-bag
// identifier or a gathered origin value, yields nullptr.
const twSettingDef* Find(std::wstring_view key) {
    const auto found = std::ranges::find(Settings, key, &twSettingDef::key);
    // &*found turns the array iterator into a pointer to the row inside the static table.
    return found == std::end(Settings) ? nullptr : &*found;
}

// A key whose row has another scope also yields nullptr, so here it looks the same as an unknown
// key.
const twSettingDef* Find(std::wstring_view key, SettingScope scope) {
    const twSettingDef* row = Find(key);
    return row != nullptr && row->scope == scope ? row : nullptr;
}

// For groups named by rows the static_assert rules the throw out. SettingGroup::None has no entry
// and always throws.
const twSettingGroupDef& Group(SettingGroup group) {
    const auto found = std::ranges::find(::Groups, group, &twSettingGroupDef::group);
    if (found == std::end(::Groups))
        throw std::logic_error("a settings group without a definition");
    return *found;
}

// A new bag of the scope gets only rows that have a default of their own. Rows holding twGiven are
// left out: commands, shown system information, node rows and synchronous-position items. For
// example IsValid, scope Process with default false, goes into every new process bag, while
// SetOrigin does not.
bool InNewBag(const twSettingDef& row, SettingScope scope) {
    return row.scope == scope && !std::holds_alternative<twGiven>(row.initial);
}

// The twVariant holds the default in its own alternative type: bool, int, float, std::uint32_t or
// wstring_view. twGiven gives an empty twVariant, which Properties::Get treats as missing, so such
// rows must stay out of bags, as InNewBag keeps them.
twVariant Initial(const twSettingDef& row) {
    return std::visit(
        [](auto value) -> twVariant {
            // The branch is chosen per alternative at compile time, so twVariant is never
            // constructed from twGiven.
            if constexpr (std::is_same_v<decltype(value), twGiven>)
                return twVariant();
            else
                return twVariant(value);
        },
        row.initial);
}

namespace {

using Type = twVariant::Type;

// Used for a Float setting that has no range of its own: every finite float. Together with the
// isfinite test in Holds, it refuses only infinities and NaN.
constexpr twNumberRange FloatRange{-std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
// The largest packed colour, equal to PackedColor(255, 255, 255).
constexpr unsigned LargestColour = 0x00FFFFFFu;

// The values a command gathers from the items of its group, which no bag keeps: the place and the
// rotation of an origin.
struct twGatheredValue {
    std::wstring_view key;
    twNumberRange range;
};
// Only the origin's place and angle are listed. The axis components OriginAxisX/Y/Z are absent, so
// RangeOf gives them no range and any finite float passes.
constexpr twGatheredValue GatheredValues[] = {
    {Key::OriginX, ReachRange},
    {Key::OriginY, ReachRange},
    {Key::OriginZ, ReachRange},
    {Key::OriginAngle, TurnRange},
};

// The numbers of a setting of that name and type: its row's range, when a row of that key and type
// has one, or the range of a float a command gathers.
std::optional<twNumberRange> RangeOf(std::wstring_view setting, SettingType type) {
    // A row decides on its own. A row of the key with another type gives no range, and so does a
    // matching row without one. For example, RangeOf(NumberOfGradients, Integer) gives {5, 9999,
    // odd}, while RangeOf(NumberOfGradients, Float) gives nothing.
    if (const twSettingDef* row = Find(setting))
        return row->type == type ? row->range : std::nullopt;
    // Only keys without a row reach the gathered list, and only when asked for as Float.
    if (type == SettingType::Float)
        for (const twGatheredValue& value : GatheredValues)
            if (value.key == setting)
                return value.range;
    return std::nullopt;
}

// For AlphaRange this reads "a number from " 0 " to " 1. For Precision's open range it reads "a
// number above " 0 " up to " the largest float. Each end is written by twVariant::ToText.
misc::twstring NumberWords(const twNumberRange& range) {
    return (range.aboveLow ? L"a number above " : L"a number from ") + twVariant(range.low).ToText() +
           (range.aboveLow ? L" up to " : L" to ") + twVariant(range.high).ToText();
}

// With no range the full int span is spelled out. NumberOfGradients gives "an odd whole number
// from 5 to 9999". The ends are cast to int, which is exact because RangeFitsType requires whole
// ends.
misc::twstring WholeNumberWords(const std::optional<twNumberRange>& range) {
    if (!range)
        return L"a whole number (-2147483648 to 2147483647)";
    return misc::twstring(range->odd ? L"an odd whole number from " : L"a whole number from ") +
           misc::ToString(static_cast<int>(range->low)) + L" to " +
           misc::ToString(static_cast<int>(range->high));
}

// Whether the value given, read as the type takes it, is one the setting holds.
bool Holds(const twVariant& given, const twVariant& read, SettingType type,
           const std::optional<twNumberRange>& range) {
    // given is the value as edited, and read is that value converted to the setting's type by
    // ChangeType. Each case tests what the conversion alone cannot show.
    switch (type) {
    case Float: {
        // The value must be finite and within the range, with the low end excluded when aboveLow
        // is set. Precision refuses 0 but takes 0.001, and Tool Alpha refuses 1.5.
        const float number = read.ToFloat();
        const twNumberRange& takes = range.value_or(FloatRange);
        return std::isfinite(number) && number <= takes.high &&
               (takes.aboveLow ? number > takes.low : number >= takes.low);
    }
    case Integer: {
        // The whole-number test runs on the value as given, because the converted int can no
        // longer show a fraction.
        if (!given.IsWholeNumber())
            return false;
        const int number = read.ToInt();
        // Then the range applies, with oddness where it is asked for. For NumberOfGradients 7
        // passes, 8 fails as even and 3 fails as below 5. number % 2 is -1 for a negative odd
        // number, which is still not 0.
        return !range || (static_cast<float>(number) >= range->low &&
                          static_cast<float>(number) <= range->high && (!range->odd || number % 2 != 0));
    }
    case Colour:
        // The value must be whole and at most 0xFFFFFF: 16777215 passes and 16777216 fails.
        return given.IsWholeNumber() && read.ToUInt() <= LargestColour;
    default:
        // Boolean, Text and Command settings accept whatever the conversion produced.
        return true;
    }
}

} // namespace

// Returns nothing when the value can be stored in the setting, or else the message to show. The
// value's kind must match what the setting takes, though numbers and texts may stand in wherever
// numbers are taken. Then the converted value must pass Holds. Text settings take only texts.
// Boolean and Command settings take Booleans, numbers and texts.
std::optional<misc::twstring> Refusal(std::wstring_view setting, SettingType type, const twVariant& value) {
    enum class Kind { Boolean, Number, Text, None };
    // Int, UInt and Float count as one kind, so an Int given to a Float setting matches directly.
    const auto kindOf = [](Type of) {
        switch (of) {
        case Type::Bool:
            return Kind::Boolean;
        case Type::Float:
        case Type::Int:
        case Type::UInt:
            return Kind::Number;
        case Type::Text:
            return Kind::Text;
        default:
            return Kind::None;
        }
    };
    // What the setting is read as, and which kinds of value it takes: a number reads as a Boolean
    // (not zero) and a text that holds one as that number, as the variant rules convert them; a
    // Boolean is no number, colour or option.
    struct Takes {
        // The twVariant type the value is converted to before Holds.
        Type type;
        // What the message says the setting takes.
        misc::twstring words;
        // Whether a number or a text may be given in place of the type's own kind.
        bool numbers;
    };
    // Looked up once and used both for the message and for Holds, so the two always describe the
    // same range.
    const std::optional<twNumberRange> range = RangeOf(setting, type);
    // Boolean and Command break out of the switch and reach the Bool entry below, so a command's
    // edit is judged as a Boolean.
    const Takes takes = [&]() -> Takes {
        switch (type) {
        case SettingType::Integer:
            return {Type::Int, WholeNumberWords(range), true};
        case SettingType::Float:
            return {Type::Float, NumberWords(range.value_or(FloatRange)), true};
        case SettingType::Colour:
            // Colour settings convert to UInt and describe the span of the packed number, whose
            // top is LargestColour.
            return {Type::UInt,
                    L"a colour (red, green and blue from 0 to 255, or their number from 0 to 16777215)",
                    true};
        case SettingType::Text:
            // numbers is false only here, so a text setting takes no number or Boolean, even one a
            // conversion could spell.
            return {Type::Text, L"a text", false};
        case SettingType::Boolean:
        case SettingType::Command:
            break;
        }
        // A command is switched by a Boolean, so it takes true or false like a Boolean setting.
        return {Type::Bool, L"a Boolean (true or false)", true};
    }();
    // Empty and Error values map to Kind::None, which no setting's type maps to, so every setting
    // refuses them.
    const Kind given = kindOf(value.GetType());
    // A Float setting given the text of a number passes this test and is then converted. The same
    // setting given true is refused without converting, since Boolean is not Number.
    if (given == kindOf(takes.type) || ((given == Kind::Number || given == Kind::Text) && takes.numbers)) {
        try {
            // A value that ChangeType cannot convert is refused like one that Holds rejects.
            if (Holds(value, value.ChangeType(takes.type), type, range))
                return std::nullopt;
        } catch (const twVariantError&) {
            // Out of the type's range: refused below.
        }
    }
    // Every refused path ends here, with the words describing what the setting takes.
    return Refused(setting, takes.words, value);
}

// Describes the value as given, not as converted, so the user sees what was entered: the Boolean
// true, the number 8, or the text in quotes from QuotedText.
misc::twstring Refused(std::wstring_view setting, std::wstring_view takes, const twVariant& value) {
    misc::twstring described;
    switch (value.GetType()) {
    case Type::Bool:
        // Only the Boolean's own value is named.
        described = value.ToBool() ? L"the Boolean true" : L"the Boolean false";
        break;
    case Type::Float:
    case Type::Int:
    case Type::UInt:
        // Float, Int and UInt all read "the number" followed by ToText.
        described = L"the number " + value.ToText();
        break;
    case Type::Text:
        described = L"the text " + QuotedText(value.ToText());
        break;
    // Empty and Error share a branch, and IsEmpty tells them apart.
    case Type::Empty:
    case Type::Error:
        described = value.IsEmpty() ? L"an empty value" : L"an error value";
        break;
    }
    // The result reads: The setting "<name>" takes <words>; <value> is not one.
    return RefusedBecause(setting, takes, described + L" is not one");
}

// why follows a semicolon and is closed with a full stop, so it should carry neither itself.
misc::twstring RefusedBecause(std::wstring_view setting, std::wstring_view takes, std::wstring_view why) {
    return L"The setting \"" + misc::twstring(NameOf(setting)) + L"\" takes " + misc::twstring(takes) +
           L"; " + misc::twstring(why) + L".";
}

// Names the setting the same way as a refusal does. reason is appended unchanged, with no full
// stop added.
misc::twstring NotApplied(std::wstring_view setting, std::wstring_view reason) {
    return L"The edit of \"" + misc::twstring(NameOf(setting)) + L"\" was not applied: " +
           misc::twstring(reason);
}

// Rows without a label, such as IsValid and SetOrigin, and keys without a row are named as spelt.
// Labels need not be unique: PositionInList and StockEdgesPositionInList both show as "Position in
// list".
std::wstring_view NameOf(std::wstring_view setting) {
    // The user reads the setting's name where the grid shows it: its label, where it has one.
    const twSettingDef* const row = Find(setting);
    return row != nullptr && !row->label.empty() ? row->label : setting;
}

// Throws a twException carrying the Refusal message when the value does not fit the row's own key
// and type; otherwise it returns without effect.
void RequireReadable(const twSettingDef& row, const twVariant& value) {
    if (std::optional<misc::twstring> refusal = Refusal(row.key, row.type, value))
        throw misc::twException(0, *refusal);
}

} // namespace SettingsTable
