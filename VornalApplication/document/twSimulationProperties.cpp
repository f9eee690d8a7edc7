/*
 * Builds the simulation bar's property grid from the settings table and from what the library
 * reports, and turns the user's edits into dispatched changes. SetupProperties clears the grid and
 * appends groups in display order: simulation settings, the chosen process with its origin,
 * colours, stock edges and fixtures, the synchronous position at the chosen time and its
 * operations, then view, deviation, system information and picked points. SettingItems turns table
 * rows into items whose values come from a bag, tagging each with its key and the process,
 * operation or position IDs an edit needs. An edit goes through OnPropertyChanged, which runs
 * Prepare, the dispatcher and AfterDispatch in turn under a handler scope, because the dispatch
 * may rebuild the grid underneath the changed item.
 */
#include "document/twSimulationProperties.h"

#include "document/AppTrace.h"
#include "document/PropertyEdits.h"
#include "document/SettingsKeys.h"
#include "document/SettingsTable.h"
#include "document/VornalApplicationDoc.h"

#include "twVornalInterface/vnMoveDef.h"

#include "cadcam/twTool.h"
#include "cadcam/twToolVisitor.h"
#include "misc/twException.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>

using namespace Vornal;

namespace {

namespace Key = SettingsKeys;

// A colour setting as the grid shows it; a negative integer (a hand-edited file) keeps its bits.
std::uint32_t ColourOf(const twVariant& value) {
    // An Int keeps its bit pattern in the cast, so -1 becomes 0xFFFFFFFF rather than being
    // rejected.
    if (value.GetType() == twVariant::Type::Int)
        return static_cast<std::uint32_t>(value.ToInt());
    return value.ToUInt();
}

using Ids = std::function<void(twGridItem&)>;

// The items of the settings table's rows of a group, their values read from a bag (the settings, or
// what the bar read from the library), each carrying its key and the identifiers that `ids` adds.
class SettingItems {
public:
    // The bag is held by reference, so it must outlive this object; the temporaries built in this
    // file are used within the same full expression.
    explicit SettingItems(const Properties& values, Ids ids = {}) : values_(values), ids_(std::move(ids)) {}

    // The group under its title in the table.
    std::unique_ptr<twGridItem> Group(SettingGroup group) const {
        // Uses the table's own title; the other overload lets a caller put a process or operation
        // name in its place.
        return Group(group, misc::twstring(SettingsTable::Group(group).title));
    }
    // Walks every row in table order. Rows of this group are added directly, and a row of a nested
    // group pulls in that whole sub-group at that point. With rows A(G), B(S), C(G), D(S), where S
    // is inside G, G shows A, then S with B and D, then C.
    std::unique_ptr<twGridItem> Group(SettingGroup group, misc::twstring title) const {
        const twSettingGroupDef& def = SettingsTable::Group(group);
        auto item = twGridItem::Group(std::move(title));
        // Only a group with a key in the table gets a bag; the others stand for nothing the user
        // can change.
        if (!def.key.empty())
            SetPropertyKey(*item, def.key);
        // A sub-group stands where its first row stands.
        std::vector<SettingGroup> placed;
        for (const twSettingDef& row : SettingsTable::Rows()) {
            if (row.group == group) {
                Add(*item, row);
                continue;
            }
            const SettingGroup sub = SubGroup(group, row.group);
            // `placed` keeps a sub-group whose rows are not adjacent in the table from being added
            // a second time.
            if (sub != SettingGroup::None && std::ranges::find(placed, sub) == placed.end()) {
                placed.push_back(sub);
                // Recursing with the same values and ids means the nested rows carry the same
                // identifiers as the outer ones.
                item->AddSubItem(Group(sub));
            }
        }
        // When the table leaves this unset, the item keeps the widget's default state.
        if (def.expanded)
            item->Expand(*def.expanded);
        return item;
    }

    twGridItem* Add(twGridItem& group, const twSettingDef& row) const {
        const misc::twstring label(row.label);
        const misc::twstring help(row.help);
        // A command row always starts unpressed (false) and reads nothing from the bag; every
        // other row reads its value under its own key.
        const twVariant value = row.type == SettingType::Command ? twVariant(false) : values_.Get(row.key);
        std::unique_ptr<twGridItem> item;
        // Rows with options become lists and colour rows become colour items; everything else is a
        // plain value item.
        if (row.options)
            item = twGridItem::List(label, value, help, OptionTexts(row.options->Options()));
        else if (row.type == SettingType::Colour)
            item = twGridItem::Colour(label, ColourOf(value), help);
        else
            item = twGridItem::Value(label, value, help);
        item->Enable(row.item.enabled);
        item->AllowEdit(row.item.editable);
        twGridItem* added = group.AddSubItem(std::move(item));
        // Rows not marked for a bag get no key, so ChangedKey yields nothing for them and their
        // edits are never dispatched.
        if (row.item.bag) {
            SetPropertyKey(*added, row.key);
            if (ids_)
                ids_(*added);
        }
        return added;
    }

private:
    // The group directly inside `outer` that holds `inner`; None when `inner` is not inside it.
    static SettingGroup SubGroup(SettingGroup outer, SettingGroup inner) {
        // Climbs from `inner` towards the root and returns the ancestor whose parent is `outer`.
        // If B's parent is `outer` and C's parent is B, then SubGroup(outer, C) returns B.
        // Reaching None means `inner` lies outside `outer`.
        for (SettingGroup group = inner; group != SettingGroup::None;) {
            const SettingGroup parent = SettingsTable::Group(group).parent;
            if (parent == outer)
                return group;
            group = parent;
        }
        return SettingGroup::None;
    }

    const Properties& values_;
    Ids ids_;
};

// Captures the ID by value, so the callback stays usable after the caller's index is gone.
Ids ProcessIds(int process) {
    return [process](twGridItem& item) { SetPropertyProcessID(item, process); };
}

// Display-only items: disabled, not editable and without a bag, so an edit to one is never
// dispatched.
twGridItem* AddFixed(twGridItem& group, const wchar_t* label, twVariant value, const wchar_t* description) {
    twGridItem* item = group.AddSubItem(twGridItem::Value(label, std::move(value), description));
    item->Enable(false);
    item->AllowEdit(false);
    return item;
}

// "Precision" counts only for a custom accuracy: it can be edited exactly while the accuracy in
// force is "Custom", whether the grid was just built or an edit changed the accuracy.
void FollowAccuracy(twGridItem& precision, const Properties& settings) {
    // Any accuracy text other than "Custom" locks and greys out Precision.
    const bool custom = settings.Get(Key::Accuracy).ToText() == L"Custom";
    precision.AllowEdit(custom);
    precision.Enable(custom);
}

// Formats each coordinate with two decimals, e.g. (1.50/0.00/-2.25).
misc::twstring PointText(const cadcam::twTPoint3d<float>& p) {
    return FormatText(L"(%0.2f/%0.2f/%0.2f)", static_cast<double>(p.x), static_cast<double>(p.y),
                      static_cast<double>(p.z));
}

// Turns the library's move type name into a padded label for operation titles; any other name
// gives "Unknown Op ".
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

// Requires a document, a non-negative ID and a process the document still holds.
bool twSimulationProperties::ShowsProcess(const vnProcessID& process) const {
    return document_ && process.GetID() >= 0 && document_->IsProcessValid(process);
}

// The order of the Add calls below is the display order, since every group is appended to the end.
void twSimulationProperties::SetupProperties(SimulationIndex index) {
    if (!document_)
        return;
    ClearProperties();
    AppTrace(FormatText(L"Setup UI properties for prID = %d", index.process.GetID()));
    AddSimulationProperties();
    // An ID of -1 means no process is chosen, so no process group is built.
    if (index.process.GetID() != -1)
        AddProcessProperties(index);
    // A negative time means no position is chosen. Positions match by exact float equality, and
    // only the first match is shown.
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
    // These groups appear whether or not a process or position was found.
    AddViewProperties();
    AddDeviationProperties();
    AddSystemInformationProperties();
    AddSelectedPointProperties();
}

void twSimulationProperties::AddSimulationProperties() {
    AddSettingGroups({SettingGroup::Simulation});
}

void twSimulationProperties::AddViewProperties() {
    AddSettingGroups({SettingGroup::View, SettingGroup::Measurement});
}

void twSimulationProperties::AddDeviationProperties() {
    AddSettingGroups({SettingGroup::Deviation});
}

void twSimulationProperties::AddSettingGroups(std::initializer_list<SettingGroup> groups) {
    if (!document_)
        return;
    // A local copy that the temporary SettingItems reads through its reference for each group.
    const Properties settings = document_->m_settings;
    for (const SettingGroup group : groups)
        grid_.AddProperty(SettingItems(settings).Group(group));
}

void twSimulationProperties::AddSystemInformationProperties() {
    if (!document_)
        return;
    // A copy, so the memory figure can be added for display without writing into the document's
    // settings.
    Properties shown = document_->m_settings;
    const twVornalInterface* library = document_->GetManager();
    const unsigned bytes = library ? static_cast<unsigned>(library->GetMemoryUsage()) : 0u;
    // Integer division gives whole megabytes: 2,500,000 bytes shows as 2. Without a library it
    // shows 0.
    shown.Set(Key::MemoryUsage, bytes / 1000000u);
    grid_.AddProperty(SettingItems(shown).Group(SettingGroup::SystemInformation));
}

void twSimulationProperties::AddProcessProperties(const SimulationIndex& index) {
    const vnProcessID& process = index.process;
    // The library is needed as well, because it supplies the process name used as the group title.
    if (!ShowsProcess(process) || !document_->GetManager())
        return;
    const Properties settings = document_->m_processSettings.Get(process);
    auto group = SettingItems(settings, ProcessIds(process.GetID()))
                     .Group(SettingGroup::Process, document_->GetManager()->GetProcessName(process));
    // The dereference assumes the table places a Precision row inside the Process group. Its lock
    // is set from the accuracy as the grid is built.
    FollowAccuracy(*grid_.FindSubProperty(group.get(), Key::Precision, nullptr), settings);
    // Sub-groups follow the process's own setting rows in this order.
    AddWorkpieceOriginProperties(index, *group);
    AddWorkpieceColorProperties(*group, process);
    AddStockEdgeProperties(index, *group);
    AddFixtureProperties(index, *group);
    // The group is appended to the grid only once it is complete.
    grid_.AddProperty(std::move(group));
}

void twSimulationProperties::AddWorkpieceOriginProperties(const SimulationIndex& index, twGridItem& parent) {
    const float t = index.time;
    // `!(t >= 0.0f)` rejects NaN as well as negative times.
    if (!ShowsProcess(index.process) || !(t >= 0.0f) || !document_->GetManager())
        return;
    // Copied at once: the library hands out a reference into its own list.
    const vnOrigin origin = document_->GetManager()->GetWorkpieceOrigin(index.process, t);
    auto group = twGridItem::Group(L"Workpiece Origin");
    const int process = index.process.GetID();
    // Every origin item carries the process ID, so an edit can be matched back to this process's
    // origin.
    AddOriginItems(*group, origin, t, L"The actual selected synchronous position is %8.2f.", L"stock",
                   [process](twGridItem& item) { SetPropertyProcessID(item, process); });
    // Starts collapsed.
    group->Expand(false);
    parent.AddSubItem(std::move(group));
}

void twSimulationProperties::AddWorkpieceColorProperties(twGridItem& parent, const vnProcessID& process) {
    if (!ShowsProcess(process))
        return;
    const Properties settings = document_->m_processSettings.Get(process);
    parent.AddSubItem(
        SettingItems(settings, ProcessIds(process.GetID())).Group(SettingGroup::WorkpieceColors));
}

void twSimulationProperties::AddStockEdgeProperties(const SimulationIndex& index, twGridItem& parent) {
    if (!ShowsProcess(index.process))
        return;
    const Properties settings = document_->m_processSettings.Get(index.process);
    parent.AddSubItem(
        SettingItems(settings, ProcessIds(index.process.GetID())).Group(SettingGroup::StockEdgeLines));
}

void twSimulationProperties::AddFixtureProperties(const SimulationIndex& index, twGridItem& parent) {
    if (!ShowsProcess(index.process) || !document_->GetManager())
        return;
    auto group = twGridItem::Group(L"Fixture Points");
    // Without a fixture list, only the selected-point part of the group is shown.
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
        // Offers every picked point as an option, with the first one chosen.
        twGridItem* selected = group->AddSubItem(twGridItem::List(
            L"Selected Point", texts.front(), L"Add a fixture point from the selected points list.", texts));
        // Only one of the options can be chosen, no text typed in.
        selected->AllowEdit(false);
        SetPropertyKey(*selected, Key::SelectFixture);
        const int process = index.process.GetID();
        // Adds the table's Add Fixture row with an empty bag. Its items carry the process ID and
        // synchronous position 0. The dereference assumes the table holds this row.
        SettingItems(Properties(), [process](twGridItem& item) {
            SetPropertyProcessID(item, process);
            SetPropertySynPos(item, 0.0f);
        }).Add(*group, *SettingsTable::Find(Key::AddFixture));
    } else {
        // With nothing picked, a read-only hint takes the list's place.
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
    // For operations 3 and 7, the suffix is "  Operation(s)\t[3] [7] ".
    if (!position.GetOperationIDs().empty()) {
        suffix = L"  Operation(s)\t";
        for (const vnOperationID& operation : position.GetOperationIDs())
            suffix += FormatText(L"[%d] ", operation.GetID());
    }
    Properties shown;
    shown.Set(Key::SynchronousPositionTime, time);
    shown.Set(Key::SynchronousPositionUserDefined, position.GetFlag3());
    shown.Set(Key::SynchronousPositionSave, position.GetFlag1());
    shown.Set(Key::SynchronousPositionChunkDetection, position.flag2);
    // Every item carries the position's time, so an edit names the position it belongs to.
    const SettingItems items(shown, [time](twGridItem& item) { SetPropertySynPos(item, time); });
    // For time 12.5, the title begins "Position    12.50", followed by the suffix.
    grid_.AddProperty(
        items.Group(SettingGroup::SynchronousPosition,
                    FormatText(L"Position %8.2f%ls", static_cast<double>(time), suffix.c_str())));
}

void twSimulationProperties::AddOperationProperties(const vnOperationID& operation) {
    twVornalInterface* library = document_ ? document_->GetManager() : nullptr;
    // Unknown or negative operations produce no group at all.
    if (!library || operation.GetID() < 0 || !library->OperationExists(operation))
        return;
    const int n = operation.GetID();
    const vnToolID tool = library->GetOperationTool(operation);
    const bool hasTool = library->ToolExists(tool);
    // An operation with no tool shows channel -1.
    const int channel = hasTool ? library->GetToolChannel(tool).GetID() : -1;

    misc::twstring title;
    // An operation without moves keeps an empty title.
    if (library->GetMoveCount(operation) > 0) {
        // Only the first move decides the kind shown in the title.
        const misc::twAutoPointer<vnMoveDef> move = library->GetMove(operation, vnMoveID(0));
        if (!move)
            throw misc::twException(0, L"Null pointer exception.");
        const wchar_t* kind = MoveKind(move->GetTypeName());
        if (hasTool) {
            const misc::twAutoPointer<cadcam::twTool> object = library->GetTool(tool);
            if (!object)
                throw misc::twException(0, L"Null pointer exception.");
            // A revolved tool shows its diameter, e.g. "Operation 4 Milling  Mill dia: 10.00 [mm]
            // ". Turning and wire tools are named next, and any other tool is reported as unknown.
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
    // The end time is derived as start plus duration; AfterDispatch repeats this sum after a start
    // time edit.
    const float start = library->GetOperationStartTime(operation);
    Properties shown;
    shown.Set(Key::OperationChannel, channel);
    shown.Set(Key::OperationColor, document_->GetOperationColorRef(n));
    shown.Set(Key::OperationStartTime, start);
    shown.Set(Key::OperationEndTime, start + library->GetOperationDuration(operation));
    // Items carry the operation ID, which AfterDispatch reads back from the bag.
    const SettingItems items(shown, [n](twGridItem& item) { SetPropertyOperationID(item, n); });
    grid_.AddProperty(items.Group(SettingGroup::Operation, title));
}

void twSimulationProperties::AddSelectedPointProperties() {
    if (!document_)
        return;
    // The group is added even when nothing has been picked, and is then left empty.
    auto group = twGridItem::Group(L"Selected Points. (Ctrl-DblClick)");
    const std::vector<PickedPointInfo>& picked = document_->m_pickedPoints;
    // Each picked point gets four read-only items under its own group.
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

// Decides whether an edit is dispatched, and may add values to the bag copy that goes with it. A
// false return stops the edit.
bool twSimulationProperties::Prepare(const misc::twstring& key, twGridItem& item, Properties& bag) {
    if (IsKey(key, Key::SetOrigin)) {
        // Setting the button back to false is not an edit; the item is simply shown as false
        // again.
        if (!item.GetValue().ToBool()) {
            SetFalse(item);
            return false;
        }
        try {
            // The filter makes FindProperty match only origin items whose IDs match this bag. A
            // missing X item means there is no origin group to send.
            if (!grid_.FindProperty(Key::OriginX, &bag)) {
                AppTrace(L"twVNSimulationPropertiesBar::OnPropertyChanged() can't find origin properties.");
                SetFalse(item);
                return false;
            }
            // Copies all seven origin values into the bag, so "Set Origin" sends them in one
            // dispatch.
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
    // The grid shows at once the setting that the edit turns off.
    if (const twSettingDef* setting = SettingsTable::Find(key); setting && !setting->excludes.empty())
        if (twGridItem* found = grid_.FindProperty(setting->excludes))
            SetFalse(*found);
    // Resets the button and sends the chosen point's index, which is -1 when the value matches no
    // option.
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
    // Looks first in the process's settings, then at the library's start time for that key, then
    // in the global settings. A key found nowhere yields no value, and the item keeps what the
    // user typed.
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
    // IDs come from the bag copy; -1 stands for none.
    const vnProcessID process(bag.Has(Key::ItemProcess) ? bag.Get(Key::ItemProcess).ToInt() : -1);
    const vnOperationID operation(bag.Has(Key::ItemOperation) ? bag.Get(Key::ItemOperation).ToInt() : -1);
    // A rebuild during the dispatch took the changed item away; the new grid shows the new state.
    if (grid_.GetGeneration() == generation && grid_.Contains(item)) {
        // An edit the library refused, or took in its own way, leaves the item showing what is in
        // force.
        if (const std::optional<twVariant> inForce = ValueInForce(key, process, operation))
            item->SetValue(*inForce);
        // Command rows marked in the table go back to false once they have been handled.
        if (const twSettingDef* setting = SettingsTable::Find(key); setting && setting->item.resetsAfterEdit)
            SetFalse(*item);
    }
    // Refreshes the process items after any edit that names a valid process, even if the grid was
    // rebuilt.
    if (document_->IsProcessValid(process))
        SetProcessProperty(process);
    // A start time edit moves the end time with it. The library is asked again, because it may
    // have adjusted the start.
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

// Sets the value as if the user had typed it, then runs the full edit path.
int twSimulationProperties::ChangePropertyValue(twGridItem* item, twVariant value) {
    if (item)
        item->SetValue(std::move(value));
    return OnPropertyChanged(item);
}

// Returns 1 only when there is no document; every other path returns 0.
int twSimulationProperties::OnPropertyChanged(twGridItem* item) {
    CVornalApplicationDoc* document = document_;
    if (!document)
        return 1;
    // Must come first: items retired by a rebuild during this handler stay alive until the
    // outermost scope ends.
    const twPropertyGrid::HandlerScope scope(grid_);
    const misc::twstring key = ChangedKey(*document, item, L"twVNSimulationPropertiesBar");
    if (key.empty())
        return 0;
    // A non-empty key means the item has a bag. It is copied, because a rebuild frees the grid's
    // bags while the dispatch still needs this one.
    Properties bag = *item->GetBag();
    bool dispatch = false;
    // A false from RunEdit, or Prepare declining, ends the handling before anything is dispatched.
    if (!document->RunEdit(key, [&] { dispatch = Prepare(key, *item, bag); }) || !dispatch)
        return 0;
    // Taken before the dispatch, so AfterDispatch can tell whether the grid was rebuilt meanwhile.
    const std::uint64_t generation = grid_.GetGeneration();
    // Copied, since the dispatch may retire or change the item.
    const twVariant value = item->GetValue();
    if (dispatch_ && !document->RunEdit(key, [&] { dispatch_(key, value, &bag); }))
        return 0;
    // Runs even when no dispatcher is set.
    document->RunEdit(key, [&] { AfterDispatch(key, item, generation, bag); });
    return 0;
}

// Rewrites the process-level items from the process settings. FindProperty has no filter here, so
// it takes the first item with each key. A missing data model or precision item is traced and
// reported to the user.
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
        // The lock follows the accuracy in force before the precision value is written.
        FollowAccuracy(*found, settings);
        found->SetValue(settings.Get(Key::Precision));
    } else {
        AppTrace(L"Precision is invalid while setting process properties.");
        document_->ShowMessage(L"Precision is invalid.", platform::MessageIcon::None);
    }
    // The deviation group is expanded exactly when the draw mode is "Deviation".
    if (twGridItem* found = grid_.FindProperty(Key::DeviationSettings))
        found->Expand(settings.Get(Key::DrawMode).ToText() == L"Deviation");
    if (twGridItem* found = grid_.FindProperty(Key::DrawMode))
        found->SetValue(settings.Get(Key::DrawMode));
    if (twGridItem* found = grid_.FindProperty(Key::ResetWorkpiece))
        SetFalse(*found);
}
