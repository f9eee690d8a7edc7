#include "document/twSimulationProperties.h"

#include "document/AppTrace.h"
#include "document/PropertyEdits.h"
#include "document/SettingsKeys.h"
#include "document/SettingsOptions.h"
#include "document/VornalApplicationDoc.h"

#include "twVornalInterface/vnMoveDef.h"

#include "cadcam/twTool.h"
#include "cadcam/twToolVisitor.h"
#include "misc/twException.h"

#include <cstdint>
#include <optional>

using namespace Vornal;

namespace {

namespace Key = SettingsKeys;

// A colour setting as the grid shows it; a negative integer (a hand-edited file) keeps its bits.
std::uint32_t ColourOf(const twVariant& value) {
    if (value.GetType() == twVariant::Type::Int)
        return static_cast<std::uint32_t>(value.ToInt());
    return value.ToUInt();
}

enum class Shown { Value, Colour };

// Items read from one settings bag, each carrying its key and, when given, the process.
class SettingItems {
public:
    SettingItems(twGridItem& group, const Properties& settings, int process = -1)
        : group_(group), settings_(settings), process_(process) {}

    twGridItem* Add(const wchar_t* label, std::wstring_view key, const wchar_t* description,
                    Shown shown = Shown::Value) {
        const twVariant value = settings_.Get(key);
        return Keep(shown == Shown::Colour ? twGridItem::Colour(label, ColourOf(value), description)
                                           : twGridItem::Value(label, value, description),
                    key);
    }
    template <class Options>
    twGridItem* List(const wchar_t* label, std::wstring_view key, const wchar_t* description,
                     const Options& options) {
        return Keep(twGridItem::List(label, settings_.Get(key), description, OptionTexts(options)), key);
    }
    twGridItem* Action(const wchar_t* label, std::wstring_view key, const wchar_t* description) {
        return Keep(twGridItem::Value(label, false, description), key);
    }

private:
    twGridItem* Keep(std::unique_ptr<twGridItem> item, std::wstring_view key) {
        twGridItem* added = group_.AddSubItem(std::move(item));
        SetPropertyKey(*added, key);
        if (process_ != -1)
            SetPropertyProcessID(*added, process_);
        return added;
    }

    twGridItem& group_;
    const Properties& settings_;
    int process_;
};

twGridItem* AddFixed(twGridItem& group, const wchar_t* label, twVariant value, const wchar_t* description) {
    twGridItem* item = group.AddSubItem(twGridItem::Value(label, std::move(value), description));
    item->Enable(false);
    item->AllowEdit(false);
    return item;
}

// "Precision" counts only for a custom accuracy: it can be edited exactly while the accuracy in
// force is "Custom", whether the grid was just built or an edit changed the accuracy.
void FollowAccuracy(twGridItem& precision, const Properties& settings) {
    const bool custom = settings.Get(Key::Accuracy).ToText() == L"Custom";
    precision.AllowEdit(custom);
    precision.Enable(custom);
}

misc::twstring PointText(const cadcam::twTPoint3d<float>& p) {
    return FormatText(L"(%0.2f/%0.2f/%0.2f)", static_cast<double>(p.x), static_cast<double>(p.y),
                      static_cast<double>(p.z));
}

const wchar_t* MoveKind(const misc::twstring& typeName) {
    if (typeName == L"vnMoveDefMill")
        return L"Milling ";
    if (typeName == L"vnMoveDefTurn")
        return L"Turning ";
    if (typeName == L"vnMoveDefWire")
        return L"EDM    ";
    if (typeName == L"vnMoveDefStock")
        return L"Stock  ";
    return L"Unknown Op ";
}

} // namespace

bool twSimulationProperties::ShowsProcess(const vnProcessID& process) const {
    return document_ && process.GetID() >= 0 && document_->IsProcessValid(process);
}

void twSimulationProperties::SetupProperties(SimulationIndex index) {
    if (!document_)
        return;
    ClearProperties();
    AppTrace(FormatText(L"Setup UI properties for prID = %d", index.process.GetID()));
    AddSimulationProperties();
    if (index.process.GetID() != -1)
        AddProcessProperties(index);
    if (index.time >= 0.0f) {
        const twVornalInterface* library = document_->GetManager();
        const std::vector<vnSynchronousPosition>* positions =
            library ? library->GetSynchronousPositions() : nullptr;
        if (positions)
            for (const vnSynchronousPosition& position : *positions)
                if (position.GetPosition() == index.time) {
                    AddSynchronousPositionProperties(position);
                    // A copy: building an operation's group asks the library, which may renew its list.
                    const std::vector<vnOperationID> operations = position.GetOperationIDs();
                    for (const vnOperationID& operation : operations)
                        AddOperationProperties(operation);
                    break;
                }
    }
    AddViewProperties();
    AddDeviationProperties();
    AddSystemInformationProperties();
    AddSelectedPointProperties();
}

void twSimulationProperties::AddSimulationProperties() {
    if (!document_)
        return;
    const Properties settings = document_->m_settings;
    auto group = twGridItem::Group(L"Simulation Properties");
    SettingItems items(*group, settings);
    items.Add(L"Animate", Key::Animate,
              L"Animate Workpiece removal during simulation, update 3d workpiece display during simulation.");
    items.Add(L"Update Rate", Key::UpdateRate, L"Update rate in [mm] move length.");

    twGridItem* mode = group->AddSubItem(twGridItem::Group(L"Simulation mode"));
    SettingItems modes(*mode, settings);
    const auto& collision = SettingsOptions::CollisionModeOptions;
    modes.List(
        L"Rapid moves", Key::RapidMoves,
        L"Determine if the tool edge should be checked against collision during rapid moves, or the material "
        L"should just be removed or the rapid moves should be ignored.",
        collision);
    modes.List(
        L"Non cutting edge", Key::NonCuttingEdge,
        L"Determine if the non cutting edge of the tool should be checked against collision, or the material "
        L"should just be removed or the rapid moves should be ignored.",
        collision);
    modes.List(
        L"Arbor", Key::Arbor,
        L"Determine if the arbor should be checked against collision, or the material should just be removed "
        L"or the rapid moves should be ignored.",
        collision);
    modes.List(
        L"Holder", Key::Holder,
        L"Determine if the tool edge should be checked against collision, or the material should just be "
        L"removed or the rapid moves should be ignored.",
        collision);

    twGridItem* colours = group->AddSubItem(twGridItem::Group(L"Tool Colors"));
    SettingItems tool(*colours, settings);
    tool.Add(L"Tool Edge Color", Key::ToolEdgeColor, L"Base color to use for the tool edge.", Shown::Colour);
    tool.Add(L"Tool NCEdge Color", Key::ToolNCEdgeColor, L"Base color to use for the tool non cutting edge.",
             Shown::Colour);
    tool.Add(L"Tool Arbor Color", Key::ToolArborColor, L"Base color to use for the tool arbor.",
             Shown::Colour);
    tool.Add(L"Tool Holder Color", Key::ToolHolderColor, L"Base color to use for the tool holder.",
             Shown::Colour);
    tool.Add(L"Tool Alpha", Key::ToolAlpha, L"Alpha or transparency value 0-1 for the complete tool.");
    colours->Expand(false);

    items.Add(L"Persistence", Key::Persistence,
              L"Switch the synchronous position serialising on (true) or off (false).");
    items.Action(L"Add Chunk Process", Key::AddChunkProcess, L"Add a empty process to recieve a chunk.");
    items.Add(L"Remove unfixed", Key::RemoveUnfixedChunks,
              L"Removes all material, which is NOT FIXED to a clamp. Switch on (true) or off (false).");
    items.Add(L"Remove fixed", Key::RemoveFixedChunks,
              L"Removes all material, which is FIXED to a clamp. Switch on (true) or off (false).");
    grid_.AddProperty(std::move(group));
}

void twSimulationProperties::AddViewProperties() {
    if (!document_)
        return;
    const Properties settings = document_->m_settings;
    auto view = twGridItem::Group(L"3D View");
    SettingItems items(*view, settings);
    items.Add(L"Show Tool", Key::ShowTool, L"Show (true) or hide (false) the tool");
    items.Add(L"Show Toolpath", Key::ShowToolpath, L"Show (true) or hide (false) the tool path lines");
    items.Add(L"Show Active Toolpath", Key::ShowActiveToolpath,
              L"Show (true) only the active toolpath or (false) all tool path lines");
    items.Add(L"Show Selected Toolpath", Key::ShowSelectedToolpath,
              L"Show (true) only the selected toolpath or (false) all tool path lines");
    items.Add(L"Show Coordinates", Key::ShowCoordinates,
              L"Show (true) or hide (false) the coordinates cross");
    items.Add(L"Use Ortho projection", Key::UseOrthoProjection,
              L"Use Orthogonal projection (true) or perspective projection (false).");
    items.Add(L"Show Tool BBox", Key::ShowToolBB,
              L"Show (true) or hide (false) the last tool operation bounding box.");
    items.Add(L"Show Stock BBox", Key::ShowStockBB,
              L"Show (true) or hide (false) the last stock operation bounding box.");
    items.Add(L"Background color", Key::BackgroundColor, L"Color of the view background.", Shown::Colour);
    grid_.AddProperty(std::move(view));

    auto measurement = twGridItem::Group(L"Measurement");
    SettingItems measures(*measurement, settings);
    measures.Add(L"Show Measurementbox", Key::ShowMeasurementbox,
                 L"Show (true) or hide (false) the measurement box");
    measures.Add(L"Show constrain contour", Key::ShowConstrainContour,
                 L"Show (true) or hide (false) the constrain contour");
    measures.Add(L"Show intersection contour", Key::ShowIntersectionContour,
                 L"Show (true) or hide (false) the intersection contour");
    measures.Add(L"Position in list", Key::PositionInList,
                 L"Position (contour) in contour list to display. -1 for all closed contours.");
    measures.Add(L"Position in contour", Key::PositionInContour,
                 L"Position (index of element) in contour to display. -1 for all elements in the contour.");
    measures.Add(L"Max Radius", Key::MaxRadius, L"Max Radius");
    measures.Add(
        L"Threshold", Key::Threshold,
        L"Threshold is a maximum allowed chordal deviation (accuracy) between input and the result.");
    measures.Action(L"Dump Contour", Key::StockAreaDumpContour,
                    L"Dump the actual measurement contour(s) to the output window.");
    measurement->Expand(false);
    grid_.AddProperty(std::move(measurement));
}

void twSimulationProperties::AddDeviationProperties() {
    if (!document_)
        return;
    const Properties settings = document_->m_settings;
    auto group = twGridItem::Group(L"Deviation Settings");
    SetPropertyKey(*group, Key::DeviationSettings);
    SettingItems items(*group, settings);
    items.Add(L"Number of gradients", Key::NumberOfGradients,
              L"Number of gradients should be odd and more than 3.");
    items.Add(L"Max Deviation", Key::MaxDeviation, L"Maximum value for the deviation gradient.");
    items.Add(L"Max Color end", Key::MaxColorEnd,
              L"Color to use for the maximum value of the deviation gradient.", Shown::Colour);
    items.Add(L"Max Color begin", Key::MaxColorBegin,
              L"Color to use for the maximum value of the deviation gradient.", Shown::Colour);
    items.Add(L"Center Deviation", Key::CenterDeviation, L"Center value for the deviation gradient.");
    items.Add(L"Center Color", Key::CenterColor,
              L"Color to use for the center value of the deviation gradient.", Shown::Colour);
    items.Add(L"Min Color end", Key::MinColorEnd,
              L"Color to use for  the minimum value of the deviation gradient.", Shown::Colour);
    items.Add(L"Min Color begin", Key::MinColorBegin,
              L"Color to use for the maximum value of the deviation gradient.", Shown::Colour);
    items.Add(L"Min Deviation", Key::MinDeviation, L"Minimum value for the deviation gradient.");
    group->Expand(false);
    grid_.AddProperty(std::move(group));
}

void twSimulationProperties::AddSystemInformationProperties() {
    if (!document_)
        return;
    const Properties settings = document_->m_settings;
    auto group = twGridItem::Group(L"System Information");
    const auto text = [&](const wchar_t* label, std::wstring_view key, const wchar_t* description) {
        AddFixed(*group, label, settings.Get(key), description);
    };
    text(L"Builddate", Key::BuildDate, L"Date of application build.");
    text(L"Version", Key::Revision, L"Revision of the actaul build.");
    text(L"Buildpath", Key::Buildpath, L"Path used for this build.");
    text(L"WPO", Key::WPO, L"Whole program optimization used?");
    text(L"WChar type", Key::WCharType, L"Which WChar type is used.");
    text(L"Configuration", Key::Configuration, L"Which is the build configuration");
    text(L"Plattform", Key::Plattform, L"Which plattform is targeted.");
    const twVornalInterface* library = document_->GetManager();
    const unsigned bytes = library ? static_cast<unsigned>(library->GetMemoryUsage()) : 0u;
    AddFixed(*group, L"Memory usage", bytes / 1000000u, L"Actual used simulation memory in MB.")
        ->Enable(true);
    group->Expand(false);
    grid_.AddProperty(std::move(group));
}

void twSimulationProperties::AddProcessProperties(const SimulationIndex& index) {
    const vnProcessID& process = index.process;
    if (!ShowsProcess(process) || !document_->GetManager())
        return;
    const Properties settings = document_->m_processSettings.Get(process);
    auto group = twGridItem::Group(document_->GetManager()->GetProcessName(process));
    SettingItems items(*group, settings, process.GetID());
    items.List(L"Data model", Key::DataModel,
               L"Defines what data model should be used during removal simulation",
               SettingsOptions::DataModelOptions);
    items.List(L"Accuracy", Key::Accuracy, L"Relative accuracy to use for the workpiece precision.",
               SettingsOptions::AccuracyOptions);
    FollowAccuracy(*items.Add(L"Precision", Key::Precision, L"Precision in [mm]"), settings);
    items.Add(L"Export mesh error", Key::ExportMeshError, L"Reduction error of the exported mesh [mm]");
    items.Add(L"Transform X", Key::TransformX, L"Offset of the workpiece in X direction in [mm]");
    items.Add(L"Transform Y", Key::TransformY, L"Offset of the workpiece in Y direction in [mm]");
    items.Add(L"Transform Z", Key::TransformZ, L"Offset of the workpiece in Z direction in [mm]");
    items.Add(L"Delete Process", Key::RemoveProcess, L"Remove this process from simulation!");
    items.Add(L"Show Stock", Key::ShowWorkpiece, L"Show (true) or hide (false) the workpiece");
    items.Add(L"Show Targetshape", Key::ShowTargetshape, L"Show (true) or hide (false) the targetshape");
    items.Add(L"Reset Workpiece", Key::ResetWorkpiece,
              L"Reset the workpiece data to initial state. Removes all temporarily calculated data.");
    items.List(
        L"Draw mode", Key::DrawMode,
        L"Defines how the surface on the workpiece should be colorized. Use the renderer to display the wire "
        L"mode.",
        SettingsOptions::DrawModeOptions);
    items.Add(
        L"Use Renderer", Key::UseRenderer,
        L"Draw() use (true) the Vornal inner indexed abstract renderer for the stock instead of the verifier "
        L"out.");
    AddWorkpieceOriginProperties(index, *group);
    AddWorkpieceColorProperties(*group, process);
    AddStockEdgeProperties(index, *group);
    AddFixtureProperties(index, *group);
    grid_.AddProperty(std::move(group));
}

void twSimulationProperties::AddWorkpieceOriginProperties(const SimulationIndex& index, twGridItem& parent) {
    const float t = index.time;
    if (!ShowsProcess(index.process) || !(t >= 0.0f) || !document_->GetManager())
        return;
    // Copied at once: the library hands out a reference into its own list.
    const vnOrigin origin = document_->GetManager()->GetWorkpieceOrigin(index.process, t);
    auto group = twGridItem::Group(L"Workpiece Origin");
    const int process = index.process.GetID();
    AddOriginItems(*group, origin, t, L"The actual selected synchronous position is %8.2f.", L"stock",
                   [process](twGridItem& item) { SetPropertyProcessID(item, process); });
    group->Expand(false);
    parent.AddSubItem(std::move(group));
}

void twSimulationProperties::AddWorkpieceColorProperties(twGridItem& parent, const vnProcessID& process) {
    if (!ShowsProcess(process))
        return;
    const Properties settings = document_->m_processSettings.Get(process);
    auto group = twGridItem::Group(L"Workpiece Colors");
    SettingItems items(*group, settings, process.GetID());
    items.Add(L"Stock Color", Key::StockColor,
              L"Base color to use for the workpiece parts which are not modified.", Shown::Colour);
    items.Add(L"Stock Alpha", Key::StockAlpha, L"Alpha or transparency value 0-1");
    items.Add(L"Target Color", Key::TargetColor, L"Base color to use for the target mesh.", Shown::Colour);
    items.Add(L"Target Alpha", Key::TargetAlpha, L"Alpha or transparency value 0-1");
    group->Expand(false);
    parent.AddSubItem(std::move(group));
}

void twSimulationProperties::AddStockEdgeProperties(const SimulationIndex& index, twGridItem& parent) {
    if (!ShowsProcess(index.process))
        return;
    const Properties settings = document_->m_processSettings.Get(index.process);
    auto group = twGridItem::Group(L"Stock Edge Lines");
    SettingItems items(*group, settings, index.process.GetID());
    items.Add(
        L"Show Stock Edge", Key::StockEdgesShow,
        L"Show (true) or hide (false) the stock grid box. Only visible if 'Use Renderer' is set to true!");
    items.Add(L"Position in list", Key::StockEdgesPositionInList,
              L"Position (contour) in contour list to display. -1 for all contours.");
    items.Add(L"Position in contour", Key::StockEdgesPositionInContour,
              L"Position (index of element) in contour to display. -1 for all elements in the contour.");
    items.Add(L"Max Radius", Key::StockEdgesMaxRadius, L"Max Radius");
    items.Add(L"Threshold", Key::StockEdgesThreshold,
              L"Threshold is a maximum allowed chordal deviation (accuracy) between input and the result. A "
              L"negative "
              L"value will retrive the contour in raw mode.");
    items.Action(L"Dump Contour", Key::StockEdgesDumpContour,
                 L"Dump the actual edge contour to the output window.");
    group->Expand(false);
    parent.AddSubItem(std::move(group));
}

void twSimulationProperties::AddFixtureProperties(const SimulationIndex& index, twGridItem& parent) {
    if (!ShowsProcess(index.process) || !document_->GetManager())
        return;
    auto group = twGridItem::Group(L"Fixture Points");
    if (const vnFixtureList* fixtures = document_->GetManager()->GetFixtures(index.process)) {
        for (std::size_t i = 0; i < fixtures->size(); ++i) {
            twGridItem* point =
                group->AddSubItem(twGridItem::Group(FormatText(L"Point %u;", static_cast<unsigned>(i))));
            AddFixed(*point, L"Position", PointText((*fixtures)[i]),
                     L"Position of this point in global coordinated.");
        }
    }
    const std::vector<PickedPointInfo>& picked = document_->m_pickedPoints;
    if (!picked.empty()) {
        std::vector<misc::twstring> texts;
        for (std::size_t i = 0; i < picked.size(); ++i)
            texts.push_back(FormatText(L"%u ", static_cast<unsigned>(i)) + PointText(picked[i].position));
        twGridItem* selected = group->AddSubItem(twGridItem::List(
            L"Selected Point", texts.front(), L"Add a fixture point from the selected points list.", texts));
        // Only one of the options can be chosen, no text typed in.
        selected->AllowEdit(false);
        SetPropertyKey(*selected, Key::SelectFixture);
        twGridItem* add = group->AddSubItem(
            twGridItem::Value(L"Add Fixture", false, L"Set the selected point to the fixture list."));
        SetPropertyKey(*add, Key::AddFixture);
        SetPropertyProcessID(*add, index.process.GetID());
        SetPropertySynPos(*add, 0.0f);
    } else {
        AddFixed(*group, L"Selected Point", L"Add with Ctrl-DblClick.",
                 L"Select a fixture point from the selected points list.");
    }
    group->Expand(false);
    parent.AddSubItem(std::move(group));
}

void twSimulationProperties::AddSynchronousPositionProperties(const vnSynchronousPosition& position) {
    if (!document_)
        return;
    const float time = position.GetPosition();
    misc::twstring suffix;
    if (!position.GetOperationIDs().empty()) {
        suffix = L"  Operation(s)\t";
        for (const vnOperationID& operation : position.GetOperationIDs())
            suffix += FormatText(L"[%d] ", operation.GetID());
    }
    auto group =
        twGridItem::Group(FormatText(L"Position %8.2f%ls", static_cast<double>(time), suffix.c_str()));
    const auto add = [&](const wchar_t* label, std::wstring_view key, bool flag, const wchar_t* description) {
        twGridItem* item = group->AddSubItem(twGridItem::Value(label, flag, description));
        SetPropertyKey(*item, key);
        SetPropertySynPos(*item, time);
        return item;
    };
    twGridItem* timeItem =
        group->AddSubItem(twGridItem::Value(L"Time", time, L"The time or key of this synchronous position."));
    SetPropertyKey(*timeItem, Key::SynchronousPositionTime);
    SetPropertySynPos(*timeItem, time);
    timeItem->Enable(false);
    timeItem->AllowEdit(false);
    add(L"User Position", Key::SynchronousPositionUserDefined, position.GetFlag3(),
        L"Synchronous positions are automatic generated or user defined and fixed.")
        ->Enable(false);
    add(L"Save Position", Key::SynchronousPositionSave, position.GetFlag1(),
        L"Save (true) or don't save (false) the synchronous position to disk for the rollback facility.");
    add(L"Chunk Detection", Key::SynchronousPositionChunkDetection, position.flag2,
        L"Enable (true) or disable (false) the chunk detection from this synchronous position to the next "
        L"position.");
    group->Expand(true);
    grid_.AddProperty(std::move(group));
}

void twSimulationProperties::AddOperationProperties(const vnOperationID& operation) {
    twVornalInterface* library = document_ ? document_->GetManager() : nullptr;
    if (!library || operation.GetID() < 0 || !library->OperationExists(operation))
        return;
    const int n = operation.GetID();
    const vnToolID tool = library->GetOperationTool(operation);
    const bool hasTool = library->ToolExists(tool);
    const int channel = hasTool ? library->GetToolChannel(tool).GetID() : -1;

    misc::twstring title;
    if (library->GetMoveCount(operation) > 0) {
        const misc::twAutoPointer<vnMoveDef> move = library->GetMove(operation, vnMoveID(0));
        if (!move)
            throw misc::twException(0, L"Null pointer exception.");
        const wchar_t* kind = MoveKind(move->GetTypeName());
        if (hasTool) {
            const misc::twAutoPointer<cadcam::twTool> object = library->GetTool(tool);
            if (!object)
                throw misc::twException(0, L"Null pointer exception.");
            if (const auto* revolved = dynamic_cast<const cadcam::twRevolvedTool*>(object.Get()))
                title =
                    FormatText(L"Operation %d %ls Mill dia: %0.2f [mm] ", n, kind, revolved->GetDiameter());
            else if (cadcam::IsTurningTool(*object))
                title = FormatText(L"Operation %d %ls Lathe", n, kind);
            else if (cadcam::IsWireTool(*object))
                title = FormatText(L"Operation %d %ls Wire ", n, kind);
            else
                title = FormatText(L"Operation %d %ls Tooltype unknown ", n, kind);
        } else {
            title = FormatText(L"Operation %d ", n);
        }
    }
    const float start = library->GetOperationStartTime(operation);
    const float end = start + library->GetOperationDuration(operation);

    auto group = twGridItem::Group(title);
    const auto keep = [&](std::unique_ptr<twGridItem> item, std::wstring_view key) {
        twGridItem* added = group->AddSubItem(std::move(item));
        SetPropertyKey(*added, key);
        SetPropertyOperationID(*added, n);
        return added;
    };
    twGridItem* channelItem = keep(
        twGridItem::Value(L"Channel", channel, L"Current channel of the operation"), Key::OperationChannel);
    channelItem->Enable(false);
    channelItem->AllowEdit(false);
    keep(twGridItem::Colour(L"Operation Color", document_->GetOperationColorRef(n),
                            L"Color assoziated to the operation."),
         Key::OperationColor);
    keep(twGridItem::Value(L"Start Time", start, L"Start time of the selected operation."),
         Key::OperationStartTime);
    twGridItem* endItem = keep(twGridItem::Value(L"End Time", end, L"End time of the selected operation."),
                               Key::OperationEndTime);
    endItem->Enable(false);
    endItem->AllowEdit(false);
    keep(twGridItem::Value(L"Dump Operation", false, L"Dump the operation data to the output window."),
         Key::DumpOperation);
    keep(twGridItem::Value(
             L"Remove Operation", false,
             L"Remove the selected operation. Removes all temporarily calculated data belonging to "
             L"that operation."),
         Key::RemoveOperation);
    group->Expand(true);
    grid_.AddProperty(std::move(group));
}

void twSimulationProperties::AddSelectedPointProperties() {
    if (!document_)
        return;
    auto group = twGridItem::Group(L"Selected Points. (Ctrl-DblClick)");
    const std::vector<PickedPointInfo>& picked = document_->m_pickedPoints;
    for (std::size_t i = 0; i < picked.size(); ++i) {
        twGridItem* point =
            group->AddSubItem(twGridItem::Group(FormatText(L"Point %u", static_cast<unsigned>(i))));
        AddFixed(*point, L"Position", PointText(picked[i].position),
                 L"Position of this point in global coordinated.");
        AddFixed(*point, L"Normal", PointText(picked[i].normal),
                 L"Normal of this point in global coordinated.");
        AddFixed(*point, L"Move ID", picked[i].move.GetID(),
                 L"Id of the toolmove that created this surface point.");
        AddFixed(*point, L"Deviation", picked[i].deviation,
                 L"Deviation of this point relative to the target.");
    }
    grid_.AddProperty(std::move(group));
}

bool twSimulationProperties::Prepare(const misc::twstring& key, twGridItem& item, Properties& bag) {
    if (IsKey(key, Key::SetOrigin)) {
        if (!item.GetValue().ToBool()) {
            SetFalse(item);
            return false;
        }
        try {
            if (!grid_.FindProperty(Key::OriginX, &bag)) {
                AppTrace(L"twVNSimulationPropertiesBar::OnPropertyChanged() can't find origin properties.");
                SetFalse(item);
                return false;
            }
            for (const std::wstring_view name : {Key::OriginX, Key::OriginY, Key::OriginZ, Key::OriginAngle,
                                                 Key::OriginAxisX, Key::OriginAxisY, Key::OriginAxisZ})
                if (const twGridItem* found = grid_.FindProperty(name, &bag))
                    bag.Set(name, found->GetValue());
        } catch (...) {
            AppTrace(
                L"EXCEPTION twVNSimulationPropertiesBar::OnPropertyChanged() while setting process origin");
            document_->ShowMessage(L"ERROR while setting the origin.", platform::MessageIcon::None);
            return false;
        }
        return true;
    }
    if (IsKey(key, Key::ShowActiveToolpath) || IsKey(key, Key::ShowSelectedToolpath)) {
        const std::wstring_view other =
            IsKey(key, Key::ShowActiveToolpath) ? Key::ShowSelectedToolpath : Key::ShowActiveToolpath;
        if (twGridItem* found = grid_.FindProperty(other))
            SetFalse(*found);
    }
    if (IsKey(key, Key::AddFixture)) {
        if (twGridItem* found = grid_.FindProperty(Key::AddFixture, &bag))
            SetFalse(*found);
        if (const twGridItem* selection = grid_.FindProperty(Key::SelectFixture))
            bag.Set(Key::AddFixtureSelection, twVariant(selection->GetSelectedOption()));
    }
    return true;
}

std::optional<twVariant> twSimulationProperties::ValueInForce(const misc::twstring& key,
                                                              const vnProcessID& process,
                                                              const vnOperationID& operation) const {
    if (document_->IsProcessValid(process)) {
        const Properties& settings = document_->m_processSettings.Get(process);
        if (settings.Has(key))
            return settings.Get(key);
    }
    if (IsKey(key, Key::OperationStartTime) && document_->OperationExists(operation))
        return twVariant(document_->GetManager()->GetOperationStartTime(operation));
    if (document_->m_settings.Has(key))
        return document_->m_settings.Get(key);
    return std::nullopt;
}

void twSimulationProperties::AfterDispatch(const misc::twstring& key, twGridItem* item,
                                           std::uint64_t generation, const Properties& bag) {
    const vnProcessID process(bag.Has(Key::ItemProcess) ? bag.Get(Key::ItemProcess).ToInt() : -1);
    const vnOperationID operation(bag.Has(Key::ItemOperation) ? bag.Get(Key::ItemOperation).ToInt() : -1);
    // A rebuild during the dispatch took the changed item away; the new grid shows the new state.
    if (grid_.GetGeneration() == generation && grid_.Contains(item)) {
        // An edit the library refused, or took in its own way, leaves the item showing what is in
        // force.
        if (const std::optional<twVariant> inForce = ValueInForce(key, process, operation))
            item->SetValue(*inForce);
        if (IsKey(key, Key::SetOrigin) || IsKey(key, Key::DumpOperation) ||
            IsKey(key, Key::StockAreaDumpContour) || IsKey(key, Key::StockEdgesDumpContour))
            SetFalse(*item);
    }
    if (document_->IsProcessValid(process))
        SetProcessProperty(process);
    if (IsKey(key, Key::OperationStartTime) && document_->OperationExists(operation)) {
        const twVornalInterface* library = document_->GetManager();
        const float end =
            library->GetOperationDuration(operation) + library->GetOperationStartTime(operation);
        twGridItem* endItem = grid_.FindProperty(Key::OperationEndTime, &bag);
        if (!endItem) {
            document_->ShowMessage(L"Operation end time is invalid.", platform::MessageIcon::None);
            return;
        }
        endItem->SetValue(end);
    }
}

int twSimulationProperties::ChangePropertyValue(twGridItem* item, twVariant value) {
    if (item)
        item->SetValue(std::move(value));
    return OnPropertyChanged(item);
}

int twSimulationProperties::OnPropertyChanged(twGridItem* item) {
    CVornalApplicationDoc* document = document_;
    if (!document)
        return 1;
    const twPropertyGrid::HandlerScope scope(grid_);
    const misc::twstring key = ChangedKey(*document, item, L"twVNSimulationPropertiesBar");
    if (key.empty())
        return 0;
    Properties bag = *item->GetBag();
    bool dispatch = false;
    if (!document->RunGuarded([&] { dispatch = Prepare(key, *item, bag); }) || !dispatch)
        return 0;
    const std::uint64_t generation = grid_.GetGeneration();
    const twVariant value = item->GetValue();
    if (dispatch_ && !document->RunGuarded([&] { dispatch_(key, value, &bag); }))
        return 0;
    document->RunGuarded([&] { AfterDispatch(key, item, generation, bag); });
    return 0;
}

void twSimulationProperties::SetProcessProperty(const vnProcessID& process) {
    if (!document_)
        return;
    const Properties settings = document_->m_processSettings.Get(process);
    if (twGridItem* found = grid_.FindProperty(Key::DataModel)) {
        found->SetValue(settings.Get(Key::DataModel));
    } else {
        AppTrace(L"Data model is invalid while setting process properties.");
        document_->ShowMessage(L"Data model is invalid.", platform::MessageIcon::None);
    }
    if (twGridItem* found = grid_.FindProperty(Key::Accuracy))
        found->SetValue(settings.Get(Key::Accuracy));
    if (twGridItem* found = grid_.FindProperty(Key::ExportMeshError))
        found->SetValue(settings.Get(Key::ExportMeshError));
    if (twGridItem* found = grid_.FindProperty(Key::Precision)) {
        FollowAccuracy(*found, settings);
        found->SetValue(settings.Get(Key::Precision));
    } else {
        AppTrace(L"Precision is invalid while setting process properties.");
        document_->ShowMessage(L"Precision is invalid.", platform::MessageIcon::None);
    }
    if (twGridItem* found = grid_.FindProperty(Key::DeviationSettings))
        found->Expand(settings.Get(Key::DrawMode).ToText() == L"Deviation");
    if (twGridItem* found = grid_.FindProperty(Key::DrawMode))
        found->SetValue(settings.Get(Key::DrawMode));
    if (twGridItem* found = grid_.FindProperty(Key::ResetWorkpiece))
        SetFalse(*found);
}
