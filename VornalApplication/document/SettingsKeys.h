/*
 * Holds every setting key and grid item name as a wstring_view constant. SettingsTable rows,
 * SettingsTable::Find and the bags all match these spellings exactly. Some keys have a row in the
 * settings table and some do not: the item-bag identifiers, the gathered origin values and several
 * node commands. Find yields nullptr for a key without a row, and NameOf then shows the key
 * itself.
 */
#pragma once

#include <string_view>

// The names of the settings and of the property grids' items, one spelling for every reader and
// writer: a key that differs by a blank or a letter's case is a different setting.
namespace SettingsKeys {

// Document: view
inline constexpr std::wstring_view ShowTool = L"Show Tool";
// Toggling this or either of the next two redraws the tool paths (SettingEffect::ToolPaths).
inline constexpr std::wstring_view ShowToolpath = L"Show Toolpath";
// Its row excludes ShowSelectedToolpath, and that row excludes this one.
inline constexpr std::wstring_view ShowActiveToolpath = L"Show Active Toolpath";
inline constexpr std::wstring_view ShowSelectedToolpath = L"Show Selected Toolpath";
inline constexpr std::wstring_view ShowCoordinates = L"Show Coordinates";
// The lower-case "p" is part of the key, so "Use Ortho Projection" would be a different setting.
inline constexpr std::wstring_view UseOrthoProjection = L"Use Ortho projection";
// The grid and refusal messages name it by its label "Show Tool BBox", while bags keep this key.
inline constexpr std::wstring_view ShowToolBB = L"Show Tool BB";
inline constexpr std::wstring_view ShowStockBB = L"Show Stock BB";
// Its default is PackedColor(67, 117, 135).
inline constexpr std::wstring_view BackgroundColor = L"Background color";

// Document: measurement
inline constexpr std::wstring_view ShowMeasurementbox = L"Show Measurementbox";
// Lower case after the first word, like the next key, while most keys capitalise every word.
inline constexpr std::wstring_view ShowConstrainContour = L"Show constrain contour";
inline constexpr std::wstring_view ShowIntersectionContour = L"Show intersection contour";
// -1 shows every closed contour. StockEdgesPositionInList shares the label "Position in list", so
// messages cannot tell the two apart.
inline constexpr std::wstring_view PositionInList = L"Position in list";
inline constexpr std::wstring_view PositionInContour = L"Position in contour";
// Shares its label with StockEdgesMaxRadius, and Threshold shares its label with
// StockEdgesThreshold.
inline constexpr std::wstring_view MaxRadius = L"Max Radius";
inline constexpr std::wstring_view Threshold = L"Threshold";

// Document: simulation
inline constexpr std::wstring_view Animate = L"Animate";
// This and the next three are Text settings whose values come from SettingsOptions::CollisionMode:
// "disabled", "cut" or "check collision".
inline constexpr std::wstring_view RapidMoves = L"Rapid moves";
inline constexpr std::wstring_view NonCuttingEdge = L"Non cutting edge";
inline constexpr std::wstring_view Arbor = L"Arbor";
inline constexpr std::wstring_view Holder = L"Holder";
// A Float setting that cannot be negative, with a default of 100.
inline constexpr std::wstring_view UpdateRate = L"Update Rate";
inline constexpr std::wstring_view Persistence = L"Persistence";
// Written without blanks, unlike its neighbours; its grid label is "Remove unfixed".
inline constexpr std::wstring_view RemoveUnfixedChunks = L"RemoveUnfixedChunks";
inline constexpr std::wstring_view RemoveFixedChunks = L"RemoveFixedChunks";

// Document: deviation gradient
inline constexpr std::wstring_view NumberOfGradients = L"Number of gradients";
// This one, CenterDeviation and MinDeviation are limited to ±1e30 (DeviationRange).
inline constexpr std::wstring_view MaxDeviation = L"Max Deviation";
inline constexpr std::wstring_view MaxColorBegin = L"Max Color begin";
inline constexpr std::wstring_view MaxColorEnd = L"Max Color end";
inline constexpr std::wstring_view CenterDeviation = L"Center Deviation";
inline constexpr std::wstring_view CenterColor = L"Center Color";
inline constexpr std::wstring_view MinColorBegin = L"Min Color begin";
inline constexpr std::wstring_view MinColorEnd = L"Min Color end";
inline constexpr std::wstring_view MinDeviation = L"Min Deviation";

// Document: tool colours (a process bag gets them too when its draw settings are read back)
inline constexpr std::wstring_view ToolEdgeColor = L"Tool Edge Color";
// "NCEdge" is written without a blank, and the label repeats it.
inline constexpr std::wstring_view ToolNCEdgeColor = L"Tool NCEdge Color";
inline constexpr std::wstring_view ToolArborColor = L"Tool Arbor Color";
inline constexpr std::wstring_view ToolHolderColor = L"Tool Holder Color";
inline constexpr std::wstring_view ToolAlpha = L"Tool Alpha";

// Document: system information, shown and never edited
inline constexpr std::wstring_view BuildDate = L"BuildDate";
// Shown in the grid as "Version".
inline constexpr std::wstring_view Revision = L"Revision";
inline constexpr std::wstring_view Buildpath = L"Buildpath";
// This and the remaining system entries are shown-only items: disabled, not editable and kept in
// no bag.
inline constexpr std::wstring_view WPO = L"WPO";
inline constexpr std::wstring_view WCharType = L"WChar type";
inline constexpr std::wstring_view Configuration = L"Configuration";
// The spelling "Plattform" is the key and the label alike.
inline constexpr std::wstring_view Plattform = L"Plattform";
// The library's memory in use, shown beside the system information and kept in no bag
inline constexpr std::wstring_view MemoryUsage = L"Memory usage";

// Document: the opened simulation's path or the imported process's name; never read back
inline constexpr std::wstring_view SimulationName = L"SimulationName";

// Process
inline constexpr std::wstring_view DataModel = L"Data model";
// Takes one of "Custom", "Low", "Medium" or "High", which map to library numbers 0 to 3.
inline constexpr std::wstring_view Accuracy = L"Accuracy";
// Must be above 0. The low end of its range is open.
inline constexpr std::wstring_view Precision = L"Precision";
// No blanks in the key; the label is "Export mesh error".
inline constexpr std::wstring_view ExportMeshError = L"ExportMeshError";
// Each transform axis is a process Float within ±largestLength that resets the workpiece and
// triggers ChannelTransform.
inline constexpr std::wstring_view TransformX = L"TransformX";
inline constexpr std::wstring_view TransformY = L"TransformY";
inline constexpr std::wstring_view TransformZ = L"TransformZ";
// Shown in the grid as "Show Stock".
inline constexpr std::wstring_view ShowWorkpiece = L"Show Workpiece";
inline constexpr std::wstring_view ShowTargetshape = L"Show Targetshape";
inline constexpr std::wstring_view UseRenderer = L"Use Renderer";
// The "StockEdges" prefix keeps these process keys apart from the measurement keys that share
// their labels.
inline constexpr std::wstring_view StockEdgesShow = L"StockEdges Show";
inline constexpr std::wstring_view StockEdgesPositionInList = L"StockEdges Position in list";
inline constexpr std::wstring_view StockEdgesPositionInContour = L"StockEdges Position in contour";
inline constexpr std::wstring_view StockEdgesMaxRadius = L"StockEdges Max Radius";
inline constexpr std::wstring_view StockEdgesThreshold = L"StockEdges Threshold";
// A Boolean that triggers the ResetWorkpiece effect.
inline constexpr std::wstring_view ResetWorkpiece = L"Reset Workpiece";
// Shown in the grid as "Delete Process".
inline constexpr std::wstring_view RemoveProcess = L"Remove Process";
// Takes "default", "Operation", "Deviation" or "Wire". Library mode 1 also reads back as
// "Operation" through DrawModeText.
inline constexpr std::wstring_view DrawMode = L"Draw mode";
inline constexpr std::wstring_view StockColor = L"Stock Color";
inline constexpr std::wstring_view StockAlpha = L"Stock Alpha";
inline constexpr std::wstring_view TargetColor = L"Target Color";
inline constexpr std::wstring_view TargetAlpha = L"Target Alpha";
// Its row has no group and no label, so it lives only in process bags with a default of false.
inline constexpr std::wstring_view IsValid = L"IsValid";

// Item bags: the item's key and the identifiers of what it concerns
inline constexpr std::wstring_view ItemKey = L"KEY";
inline constexpr std::wstring_view ItemNode = L"nodeID";
inline constexpr std::wstring_view ItemProcess = L"prID";
inline constexpr std::wstring_view ItemOperation = L"opID";
inline constexpr std::wstring_view ItemMove = L"mvID";
// The abbreviation stands as the key; no row names it otherwise.
inline constexpr std::wstring_view ItemSynchronousPosition = L"synPos";

// Simulation grid: the commands and entries of its groups that are no settings
inline constexpr std::wstring_view AddChunkProcess = L"Add Chunk Process";
// Both dump commands show as "Dump Contour" and reset after each edit.
inline constexpr std::wstring_view StockAreaDumpContour = L"StockArea Dump Contour";
inline constexpr std::wstring_view StockEdgesDumpContour = L"StockEdges Dump Contour";
// Not a setting row: it is the key attached to the Deviation group in Groups.
inline constexpr std::wstring_view DeviationSettings = L"Deviation Settings";
// Has no row; only AddFixture among the fixture keys does.
inline constexpr std::wstring_view SelectFixture = L"Select Fixture";
inline constexpr std::wstring_view AddFixture = L"Add Fixture";
inline constexpr std::wstring_view AddFixtureSelection = L"Add Fixture selection";
// Read-only Float item of the synchronous-position scope.
inline constexpr std::wstring_view SynchronousPositionTime = L"SynchronousPosition Time";
inline constexpr std::wstring_view SynchronousPositionUserDefined = L"SynchronousPosition UserDefined";
inline constexpr std::wstring_view SynchronousPositionSave = L"SynchronousPosition Save";
inline constexpr std::wstring_view SynchronousPositionChunkDetection = L"SynchronousPosition ChunkDetection";
// The Operation-scope keys from here to RemoveOperation. Only Start Time has a range, with its top
// at TimeUnitLimit.
inline constexpr std::wstring_view OperationChannel = L"Operation Channel";
inline constexpr std::wstring_view OperationColor = L"Operation Color";
inline constexpr std::wstring_view OperationStartTime = L"Operation Start Time";
inline constexpr std::wstring_view OperationEndTime = L"Operation End Time";
inline constexpr std::wstring_view DumpOperation = L"Dump Operation";
inline constexpr std::wstring_view RemoveOperation = L"Remove Operation";

// Origins of nodes and workpieces: the coordinates gathered when "Set Origin" is set
inline constexpr std::wstring_view OriginPosition = L"Origin Position";
// X, Y and Z are limited to ±largestLength and Angle to TurnRange through GatheredValues, not
// through rows.
inline constexpr std::wstring_view OriginX = L"Origin X";
inline constexpr std::wstring_view OriginY = L"Origin Y";
inline constexpr std::wstring_view OriginZ = L"Origin Z";
inline constexpr std::wstring_view OriginAngle = L"Origin Angle";
// The axis components have no gathered range, so any finite float passes.
inline constexpr std::wstring_view OriginAxisX = L"Origin Axis X";
inline constexpr std::wstring_view OriginAxisY = L"Origin Axis Y";
inline constexpr std::wstring_view OriginAxisZ = L"Origin Axis Z";
// A process command that resets after each edit.
inline constexpr std::wstring_view SetOrigin = L"Set Origin";

// Kinematic nodes: the node grid's items, and the entries its edits gather into the item's bag
inline constexpr std::wstring_view AddNode = L"Add Node";
// NodeID, NodeType and AddNode have no rows. The type texts "NT_NONE" to "NT_AXIS" live in
// SettingsOptions::NodeType.
inline constexpr std::wstring_view NodeID = L"Node ID";
inline constexpr std::wstring_view NodeName = L"Node Name";
inline constexpr std::wstring_view NodeType = L"Node Type";
inline constexpr std::wstring_view NodeParentID = L"Node Parent ID";
inline constexpr std::wstring_view RemoveNode = L"Remove Node";
inline constexpr std::wstring_view NodeOperationID = L"Node Operation ID";
inline constexpr std::wstring_view NodeToolID = L"Node Tool ID";
inline constexpr std::wstring_view NodeProcessID = L"Node Process ID";
inline constexpr std::wstring_view NodeMeshChainID = L"Node MeshChain ID";
// Different from the next key, "Visible": only this one has a node row.
inline constexpr std::wstring_view NodeVisible = L"Node Visible";
inline constexpr std::wstring_view Visible = L"Visible";
inline constexpr std::wstring_view NodeAddMesh = L"Node Add Mesh";
// No row; the key is written without blanks.
inline constexpr std::wstring_view ChainElementID = L"ChainElementID";
inline constexpr std::wstring_view NodeMeshColor = L"Node Mesh Color";
inline constexpr std::wstring_view NodeMeshAlpha = L"Node Mesh Alpha";
inline constexpr std::wstring_view NodeMeshWire = L"Node Mesh Wire";
// A factor from 1e-6 to 1e6.
inline constexpr std::wstring_view NodeScaleMesh = L"Node Scale Mesh";
inline constexpr std::wstring_view NodeRemoveMesh = L"Node Remove Mesh";
inline constexpr std::wstring_view AxisDirectionX = L"Axis Direction X";
inline constexpr std::wstring_view AxisDirectionY = L"Axis Direction Y";
inline constexpr std::wstring_view AxisDirectionZ = L"Axis Direction Z";
inline constexpr std::wstring_view AxisPositionX = L"Axis Position X";
inline constexpr std::wstring_view AxisPositionY = L"Axis Position Y";
inline constexpr std::wstring_view AxisPositionZ = L"Axis Position Z";
// Limited to TurnRange in degrees. The three direction keys have no range.
inline constexpr std::wstring_view AxisValue = L"Axis Value";
inline constexpr std::wstring_view SetAxis = L"Set Axis";
// The values "Set Axis" gathers and writes into the axis node, in the order the grid shows them
inline constexpr std::wstring_view AxisValues[] = {
    AxisDirectionX, AxisDirectionY, AxisDirectionZ, AxisPositionX, AxisPositionY, AxisPositionZ, AxisValue};
// A Boolean node row labelled "Check".
inline constexpr std::wstring_view CollisionCheck = L"Collision Check";
inline constexpr std::wstring_view CollisionAddToScene = L"Collision Add To Scene";
// The three safety-distance keys have no rows.
inline constexpr std::wstring_view SetSafetyDistance = L"Set Safety Distance";
inline constexpr std::wstring_view RemoveSafetyDistance = L"Remove Safety Distance";
inline constexpr std::wstring_view SafetyDistanceIndex = L"Safety Distance Index";

} // namespace SettingsKeys
