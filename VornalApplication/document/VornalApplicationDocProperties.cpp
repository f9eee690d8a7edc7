#include "document/VornalApplicationDoc.h"

#include "document/AppTrace.h"
#include "document/PropertyEdits.h"
#include "document/RelativeOrigin.h"
#include "document/SettingsKeys.h"
#include "document/SettingsTable.h"
#include "document/twConversions.h"
#include "document/twNodeLinks.h"

#include "cadcam/twQuaternion.h"

#include <array>
#include <cmath>
#include <cwctype>
#include <optional>
#include <span>
#include <string_view>

namespace {

namespace Key = SettingsKeys;

constexpr std::wstring_view UnknownNodeType =
    L"twVNNodePropertiesBar::AddOriginProperties() unknown node type descriptor";

// A synchronous position made from a grid's time: only the time is the user's.
Vornal::vnSynchronousPosition PositionAt(float time) {
    return Vornal::vnSynchronousPosition(time < 0.0f ? 0.0f : time);
}

SimulationIndex IndexOfProcess(const Vornal::vnProcessID& process) {
    SimulationIndex index;
    index.process = process;
    return index;
}

// The entry of a colour list that a lookup of the key finds, by its place in the list.
std::size_t ColorEntryIndex(const Vornal::vnColorList& list, float key) {
    const Vornal::vnColor& found = list.GetColor(key);
    const auto& entries = list.GetEntries();
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (&entries[i].color == &found)
            return i;
    throw misc::twException(0, L"Operation colour not found in the colour list.");
}

// Where in the dispatch of an edit a setting's action runs: "Set Origin" first and alone, then the
// simulation's commands, a process's own fixture command, the edits of a document setting, of a
// process setting once its value changed, the process's command that takes the edit over, and the
// edits of an operation.
enum class Stage { Origin, Simulation, Fixture, Document, ProcessChange, ProcessCommand, Operation };

// Whether the dispatch goes on after an action.
enum class Next { GoOn, End };

// One edit of the simulation grid and the table of the named actions of the settings table.
class SettingEdit {
public:
    SettingEdit(CVornalApplicationDoc& document, const misc::twstring& key, const twVariant& value,
                const Properties* siblings = nullptr)
        : m_document(document), m_key(key), m_value(value), m_siblings(siblings), m_row(RowOf(key)) {}

    bool RunsAt(Stage stage) const { return m_row != nullptr && m_row->stage == stage; }
    // A dump only reads the simulation: it passes while the simulation runs.
    bool IsOutput() const { return m_row != nullptr && m_row->output; }
    // The key's action when it runs at the stage.
    Next Run(Stage stage) const { return RunsAt(stage) ? (this->*m_row->run)() : Next::GoOn; }

    // The object the edit concerns, once the dispatch knows it.
    Vornal::vnProcessID process{-1};
    Vornal::vnOperationID operation{-1};

private:
    struct Row {
        SettingAction action;
        Stage stage;
        bool output;
        Next (SettingEdit::*run)() const;
    };

    static const Row* RowOf(std::wstring_view key) {
        static constexpr Row rows[] = {
            {SettingAction::Persistence, Stage::Document, false, &SettingEdit::Persistence},
            {SettingAction::RemoveUnfixedChunks, Stage::Document, false, &SettingEdit::RemoveUnfixedChunks},
            {SettingAction::RemoveFixedChunks, Stage::Document, false, &SettingEdit::RemoveFixedChunks},
            {SettingAction::UseRenderer, Stage::ProcessChange, false, &SettingEdit::UseRenderer},
            {SettingAction::ChannelTransform, Stage::ProcessChange, false, &SettingEdit::ChannelTransform},
            {SettingAction::RemoveProcess, Stage::ProcessCommand, false, &SettingEdit::RemoveProcess},
            {SettingAction::SetOrigin, Stage::Origin, false, &SettingEdit::SetOrigin},
            {SettingAction::AddChunkProcess, Stage::Simulation, false, &SettingEdit::AddChunkProcess},
            {SettingAction::DumpContour, Stage::Simulation, true, &SettingEdit::DumpContour},
            {SettingAction::SaveSynchronousPosition, Stage::Simulation, false,
             &SettingEdit::SaveSynchronousPosition},
            {SettingAction::ChunkDetection, Stage::Simulation, false, &SettingEdit::ChunkDetection},
            {SettingAction::AddFixture, Stage::Fixture, false, &SettingEdit::AddFixture},
            {SettingAction::RemoveOperation, Stage::Operation, false, &SettingEdit::RemoveOperation},
            {SettingAction::OperationColor, Stage::Operation, false, &SettingEdit::OperationColor},
            {SettingAction::OperationStartTime, Stage::Operation, false, &SettingEdit::OperationStartTime},
            {SettingAction::DumpOperation, Stage::Operation, true, &SettingEdit::DumpOperation},
        };
        const twSettingDef* setting = SettingsTable::Find(key);
        if (setting == nullptr)
            return nullptr;
        for (const Row& row : rows)
            if (row.action == setting->action)
                return &row;
        return nullptr;
    }

    twDocumentHost& Host() const { return m_document.Host(); }
    Vornal::twVornalInterface* Library() const { return m_document.GetManager(); }
    Vornal::vnSynchronousPosition Position() const {
        return PositionAt(m_siblings->Get(Key::ItemSynchronousPosition).ToFloat());
    }

    // ---- Document settings: each needs the library ----

    Next Persistence() const {
        if (Vornal::twVornalInterface* library = Library()) {
            // The library's list is valid only until its next change, and each call below is one.
            const std::vector<Vornal::vnSynchronousPosition>* listed = library->GetSynchronousPositions();
            const std::vector<Vornal::vnSynchronousPosition> positions =
                listed != nullptr ? *listed : std::vector<Vornal::vnSynchronousPosition>{};
            for (const Vornal::vnSynchronousPosition& position : positions)
                library->SetSynchronousPosition(position, m_value.ToBool());
        }
        return Next::GoOn;
    }

    Next RemoveUnfixedChunks() const {
        if (Vornal::twVornalInterface* library = Library())
            library->RemoveUnfixedChunks(m_value.ToBool(), 0.0f);
        return Next::GoOn;
    }

    Next RemoveFixedChunks() const {
        if (Vornal::twVornalInterface* library = Library())
            library->RemoveFixedChunks(m_value.ToBool(), 0.0f);
        return Next::GoOn;
    }

    // ---- Process settings ----

    Next UseRenderer() const {
        if (Vornal::twVornalInterface* library = Library())
            library->SetUseRenderer(process, m_value.ToBool());
        return Next::GoOn;
    }

    // The process's channels move with its workpiece: found by their name, which is the process's
    // whatever the letter case, or else by the channel its import made.
    Next ChannelTransform() const {
        Vornal::twVornalInterface* library = Library();
        if (library == nullptr)
            return Next::GoOn;
        const Properties& bag = m_document.m_processSettings.Get(process);
        constexpr std::array<std::wstring_view, 3> axes{Key::TransformX, Key::TransformY, Key::TransformZ};
        float offset[3];
        for (std::size_t i = 0; i < axes.size(); ++i) {
            offset[i] = bag.Get(axes[i]).ToFloat();
            if (axes[i] == m_key)
                offset[i] = m_value.ToFloat();
        }
        Vornal::vnOrigin transform;
        transform.position = cadcam::twTPoint3d<float>(offset[0], offset[1], offset[2]);
        transform.rotation = Quaternion{1.0f, 0.0f, 0.0f, 0.0f};

        misc::twstring name = library->GetProcessName(process);
        misc::ToLower(name);
        std::vector<Vornal::vnChannelID> channels;
        library->GetChannelIDs(channels);
        bool matched = false;
        for (const Vornal::vnChannelID& channel : channels) {
            misc::twstring channelName = library->GetChannelName(channel);
            misc::ToLower(channelName);
            if (channelName == name) {
                library->SetChannelTransform(channel, transform);
                matched = true;
            }
        }
        if (matched)
            return Next::GoOn;
        // Numbers of processes and channels part ways after a chunk process or a removal, and with
        // them the names: the stock would move without its tools.
        const auto recorded = m_document.m_processChannels.find(process.GetID());
        if (recorded == m_document.m_processChannels.end())
            return Next::GoOn;
        for (const Vornal::vnChannelID& channel : channels)
            if (channel.IsEqual(recorded->second))
                library->SetChannelTransform(channel, transform);
        return Next::GoOn;
    }

    // The bag keeps its value: the process is gone.
    Next RemoveProcess() const {
        m_document.RemoveProcess(process);
        Vornal::twVornalInterface* library = Library();
        std::vector<Vornal::vnProcessID> left;
        if (library != nullptr)
            library->GetProcessIDs(left);
        if (left.empty())
            return Next::End;
        // The process's operations left the time axis with it: the stock is simulated again from
        // the start, and the timeline loses the process's rows. The time change pumps messages: the
        // processes are listed again after it. The grids show the process that the removal made the
        // current one.
        m_document.InvalidateToolpaths();
        m_document.SetSimulationTime(0.0f);
        library->GetProcessIDs(left);
        if (!left.empty())
            Host().UpdateUI(m_document.GetCurrentIndex());
        Host().ResetTimeline();
        return Next::End;
    }

    // ---- Commands ----

    // Whatever the value, "Set Origin" ends the edit; set true, it moves the origin of the process
    // or the node that the siblings name.
    Next SetOrigin() const {
        if (m_value.ToBool())
            SetOriginFromSiblings();
        return Next::End;
    }

    void SetOriginFromSiblings() const {
        const Properties& siblings = *m_siblings;
        // The library takes no origin that is not finite; the coordinate is named before it refuses.
        for (const std::wstring_view key : {Key::OriginX, Key::OriginY, Key::OriginZ, Key::OriginAngle,
                                            Key::OriginAxisX, Key::OriginAxisY, Key::OriginAxisZ})
            if (const std::optional<misc::twstring> refusal =
                    SettingsTable::Refusal(key, SettingType::Float, siblings.Get(key))) {
                m_document.RefuseEdit(*refusal);
                return;
            }
        const cadcam::twTPoint3d<float> position(siblings.Get(Key::OriginX).ToFloat(),
                                                 siblings.Get(Key::OriginY).ToFloat(),
                                                 siblings.Get(Key::OriginZ).ToFloat());
        const float angle = siblings.Get(Key::OriginAngle).ToFloat();
        cadcam::twTPoint3d<float> axis(siblings.Get(Key::OriginAxisX).ToFloat(),
                                       siblings.Get(Key::OriginAxisY).ToFloat(),
                                       siblings.Get(Key::OriginAxisZ).ToFloat());
        // Squared in doubles: a float square underflows for a short axis and overflows for a long
        // one, which would turn a valid direction into no rotation or into values that are not finite.
        const double length =
            std::hypot(static_cast<double>(axis.x), static_cast<double>(axis.y), static_cast<double>(axis.z));
        // An axis of no length turns about nothing: the origin stays as it was.
        if (!(length > 0.0)) {
            m_document.RefuseEdit(SettingsTable::RefusedBecause(
                m_key, L"an origin whose axis (Origin Axis X, Y and Z) has a length",
                L"the origin's axis has length 0"));
            return;
        }
        if (!CVornalApplicationDoc::SimulationChange(m_document, Key::SetOrigin,
                                                     CVornalApplicationDoc::SimulationChange::Needs::Nothing))
            return;
        Vornal::twVornalInterface* library = Library();
        if (library == nullptr)
            return;

        axis = cadcam::twTPoint3d<float>(static_cast<float>(axis.x / length),
                                         static_cast<float>(axis.y / length),
                                         static_cast<float>(axis.z / length));
        const Vornal::vnOrigin origin(position, angle, axis);
        const Vornal::vnSynchronousPosition synchronous = Position();

        if (siblings.Has(Key::ItemProcess)) {
            library->SetWorkpieceOrigin(Vornal::vnProcessID(siblings.Get(Key::ItemProcess).ToInt()),
                                        synchronous, origin);
            Host().UpdateNodeProperties(m_document.GetCurrentIndex().node);
            Host().UpdateAllViews();
            return;
        }
        if (!siblings.Has(Key::ItemNode))
            return;

        const Vornal::vnNodeID id(siblings.Get(Key::ItemNode).ToInt());
        const misc::twAutoPointer<Vornal::vnKinematicNode> node = library->GetKinematicNode(id);
        // The library places no object it does not hold; the node's grid shows its origin again.
        if (twNodeLinks::StandsForAnObject(node->GetType()) && !twNodeLinks::IsLinked(*library, *node)) {
            m_document.RefuseEdit(
                SettingsTable::Refused(m_key, twNodeLinks::WhileUnlinked(node->GetType()), m_value));
            Host().UpdateNodeProperties(id);
            return;
        }
        switch (node->GetType()) {
        case Vornal::NT_FREE: {
            // Written into the node, which the library holds, past its doors: asked afterwards.
            Vornal::vnOriginListWrapper& origins = NodeAs<Vornal::vnKinematicFreeNode>(*node).origins;
            if (!m_document.WriteNodePastTheDoors(m_key, id, *node,
                                                  [&] { origins.AddOrigin(synchronous, origin); })) {
                Host().UpdateNodeProperties(id);
                return;
            }
            break;
        }
        case Vornal::NT_TOOL:
            library->SetToolOrigin(NodeAs<Vornal::vnKinematicToolNode>(*node).tool, origin);
            break;
        case Vornal::NT_PROCESS:
            library->SetWorkpieceOrigin(NodeAs<Vornal::vnKinematicProcessNode>(*node).process, synchronous,
                                        origin);
            break;
        case Vornal::NT_MESHCHAIN:
            library->SetMeshChainOrigin(NodeAs<Vornal::vnKinematicMeshChainNode>(*node).meshChain,
                                        synchronous, origin);
            break;
        default:
            throw misc::twException(0, misc::twstring(UnknownNodeType));
        }
        Host().UpdateUIProperties(m_document.GetCurrentIndex());
        Host().UpdateAllViews();
    }

    // The stage has let the commands below through only with a library.
    Next AddChunkProcess() const {
        const Vornal::vnProcessID added = Library()->AddChunkProcess();
        Properties bag = CVornalApplicationDoc::SetDefaultProcessProperties();
        bag.Set(Key::IsValid, true);
        // A bag left behind under a reused number must not survive as the new process's.
        if (m_document.m_processSettings.Has(added))
            m_document.m_processSettings.Remove(added);
        m_document.m_processSettings.Set(added, std::move(bag));
        Host().UpdateUI(IndexOfProcess(added));
        return Next::GoOn;
    }

    Next SaveSynchronousPosition() const {
        Library()->SetSynchronousPosition(Position(), m_value.ToBool());
        return Next::GoOn;
    }

    Next ChunkDetection() const {
        Library()->SetChunkDetection(Position(), m_value.ToBool());
        return Next::GoOn;
    }

    Next DumpContour() const {
        Host().UpdateOutputWindow(m_key, m_document.GetCurrentIndex());
        return Next::GoOn;
    }

    // Without the index of the picked point the edit ends without a redraw.
    Next AddFixture() const {
        if (!m_siblings->Has(Key::AddFixtureSelection))
            return Next::End;
        const int selection = m_siblings->Get(Key::AddFixtureSelection).ToInt();
        const std::vector<PickedPointInfo>& picked = m_document.m_pickedPoints;
        if (selection < 0 || static_cast<std::size_t>(selection) >= picked.size())
            return Next::GoOn;
        const CVornalApplicationDoc::SimulationChange change(m_document, Key::AddFixture);
        if (!change)
            return Next::GoOn;
        Vornal::twVornalInterface* const library = change.Library();

        const PickedPointInfo point = picked[static_cast<std::size_t>(selection)];
        const Vornal::vnOrigin reference = library->AddFixture(point.process, point.time);
        Vornal::vnOrigin placed;
        placed.position = point.position;
        placed.rotation = QuaternionFromDirection(cadcam::twTPoint3d<float>(0.0f, 0.0f, 1.0f), 0.0f);
        const Vornal::vnOrigin relative = RelativeOrigin(reference, placed);

        const Vornal::vnFixtureList* current = library->GetFixtures(process);
        if (current == nullptr)
            misc::ThrowNullPointerException();
        Vornal::vnFixtureList fixtures = *current;
        fixtures.push_back(relative.position);
        library->SetFixtures(process, fixtures);
        Host().UpdateUI(IndexOfProcess(process));
        return Next::GoOn;
    }

    // ---- Operations ----

    Next RemoveOperation() const {
        Library()->RemoveOperation(operation);
        SimulationIndex index = m_document.GetCurrentIndex();
        index.operation = Vornal::vnOperationID(-1);
        index.time = -1.0f;
        m_document.SetCurrentIndex(index);
        Host().UpdateUI(index);
        Host().ResetTimeline();
        return Next::GoOn;
    }

    Next OperationColor() const {
        Vornal::vnColorList& colors = m_document.m_operationColors;
        const std::size_t changed = ColorEntryIndex(colors, static_cast<float>(operation.GetID()));
        // The list has no writer for one entry: rebuilt in its order with that entry changed.
        Vornal::vnColorList rebuilt;
        const auto& entries = colors.GetEntries();
        for (std::size_t i = 0; i < entries.size(); ++i)
            rebuilt.AddColor(entries[i].key, i == changed
                                                 ? PackedToColor(m_value.ToUInt(), entries[i].color.alpha)
                                                 : entries[i].color);
        colors = rebuilt;
        m_document.ApplyDeviationColors();
        Host().ResetTimeline();
        return Next::GoOn;
    }

    Next OperationStartTime() const {
        Vornal::twVornalInterface* library = Library();
        m_document.ApplyOperationStartTime(operation, m_value);
        SimulationIndex index = m_document.GetCurrentIndex();
        index.operation = operation;
        index.time = library->GetOperationStartTime(operation) + library->GetOperationDuration(operation);
        m_document.SetCurrentIndex(index);
        Host().UpdateUI(index);
        Host().ResetTimeline();
        return Next::GoOn;
    }

    Next DumpOperation() const {
        SimulationIndex index = m_document.GetCurrentIndex();
        index.operation = operation;
        m_document.SetCurrentIndex(index);
        Host().UpdateOutputWindow(m_key, index);
        return Next::GoOn;
    }

    CVornalApplicationDoc& m_document;
    const misc::twstring& m_key;
    const twVariant& m_value;
    const Properties* m_siblings;
    const Row* m_row;
};

} // namespace

Vornal::vnOrigin RelativeOrigin(const Vornal::vnOrigin& reference, const Vornal::vnOrigin& point) {
    const Quaternion& a = reference.rotation;
    const Quaternion conjugate{a.w, -a.x, -a.y, -a.z};
    const cadcam::twTPoint3d<float> p = RotateByQuaternion(conjugate, point.position);
    const cadcam::twTPoint3d<float> r = RotateByQuaternion(conjugate, reference.position);
    Vornal::vnOrigin relative;
    relative.position = cadcam::twTPoint3d<float>(p.x - r.x, p.y - r.y, p.z - r.z);
    relative.rotation = QuaternionProduct(conjugate, point.rotation);
    return relative;
}

void CVornalApplicationDoc::SetProcessChannel(const Vornal::vnProcessID& process,
                                              const Vornal::vnChannelID& channel) {
    m_processChannels[process.GetID()] = channel.GetID();
}

// ---- The dispatcher ----

void CVornalApplicationDoc::OnPropertyChanged(const misc::twstring& key, twVariant value,
                                              Properties* siblings) {
    // The grid's change event ends the program when an exception leaves it, and a failed edit must
    // never end the user's work: every failure is the grid's warning.
    RunEdit(key, [&] { DispatchPropertyChange(key, value, siblings); });
}

void CVornalApplicationDoc::DispatchPropertyChange(const misc::twstring& key, const twVariant& value,
                                                   Properties* siblings) {
    // Before anything is stored or sent: a reader further on, or the library, would fail without
    // naming the setting. A node's setting is refused by its node edit, which shows the node's grid
    // again.
    if (const twSettingDef* row = SettingsTable::Find(key);
        row != nullptr && row->scope != SettingScope::Node) {
        if (const std::optional<misc::twstring> refusal =
                SettingsTable::Refusal(row->key, row->type, value)) {
            RefuseEdit(*refusal);
            return;
        }
    }
    if (siblings != nullptr && !DispatchToObjects(key, value, *siblings))
        return;
    if (!m_settings.Has(key)) {
        Host().UpdateAllViews();
        return;
    }
    const twVariant before = m_settings.Get(key);
    if (RunGuarded([&] { ApplyDocumentSetting(key, value); }))
        Host().UpdateAllViews();
    else
        // The library refused the setting: the one in force stays.
        m_settings.Set(key, before);
}

bool CVornalApplicationDoc::WriteNodePastTheDoors(std::wstring_view setting, const Vornal::vnNodeID& id,
                                                  Vornal::vnKinematicNode& node,
                                                  const std::function<void()>& write) {
    Vornal::twVornalInterface* library = GetManager();
    const misc::twAutoPointer<Vornal::vnKinematicNode> before = CopyOfNode(node);
    write();
    misc::twstring why =
        library == nullptr ? misc::twstring() : library->GetPlacementRefusalSince(id, before);
    if (why.empty())
        return true;
    PutBackNode(node, *before);
    // The library's sentence goes on the refusal's own, after its semicolon.
    while (why.size() > 1 && why.back() == L'.')
        why.pop_back();
    why.front() = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(why.front())));
    RefuseEdit(SettingsTable::RefusedBecause(
        setting,
        L"a place that keeps the moves, stocks and target shapes within the 1000 m the simulation reaches",
        why));
    return false;
}

void CVornalApplicationDoc::RefuseEdit(const misc::twstring& refusal) {
    AppTrace(L"WARNING: " + refusal);
    ShowMessage(refusal, platform::MessageIcon::Warning);
}

bool CVornalApplicationDoc::DispatchToObjects(const misc::twstring& key, const twVariant& value,
                                              Properties& siblings) {
    SettingEdit edit(*this, key, value, &siblings);
    if (edit.Run(Stage::Origin) == Next::End)
        return false;

    // Without a library a command is dropped before a refusal could be traced.
    if (edit.RunsAt(Stage::Simulation) &&
        (edit.IsOutput() || (GetManager() != nullptr && SimulationChange(*this, key))))
        edit.Run(Stage::Simulation);

    if (siblings.Has(Key::ItemProcess)) {
        edit.process = Vornal::vnProcessID(siblings.Get(Key::ItemProcess).ToInt());
        if (IsProcessValid(edit.process)) {
            if (m_processSettings.Get(edit.process).Has(key))
                OnProcessPropertyChanged(key, value, edit.process);
            else if (edit.Run(Stage::Fixture) == Next::End)
                return false;
            Host().UpdateAllViews();
        }
    }

    if (siblings.Has(Key::ItemOperation)) {
        const Vornal::vnOperationID operation(siblings.Get(Key::ItemOperation).ToInt());
        if (OperationExists(operation))
            OnOperationPropertyChanged(key, value, operation);
        if (!operation.IsEqual(-1)) {
            Host().UpdateAllViews();
            return false;
        }
    }

    if (siblings.Has(Key::ItemNode)) {
        OnNodePropertyChanged(key, value, &siblings);
        Host().UpdateAllViews();
        return false;
    }
    return true;
}

void CVornalApplicationDoc::ApplyDocumentSetting(const misc::twstring& key, const twVariant& value) {
    m_settings.Set(key, value);
    if (const twSettingDef* setting = SettingsTable::Find(key, SettingScope::Document)) {
        SettingEdit(*this, key, value).Run(Stage::Document);
        DropStaleDrawings(setting->effects);
        // Only one of the two may be on.
        if (!setting->excludes.empty())
            m_settings.Set(setting->excludes, false);
    }
    ApplyCollisionModes();
    ApplyDeviationColors();
    if (Vornal::twVornalInterface* manager = GetManager())
        manager->SetUpdateRate(m_settings.Get(Key::UpdateRate).ToFloat());
}

void CVornalApplicationDoc::DropStaleDrawings(SettingEffect effects) {
    if (HasEffect(effects, SettingEffect::ToolPaths))
        InvalidateToolpaths();
    if (HasEffect(effects, SettingEffect::MeasureBox))
        Host().InvalidateMeasureBox();
    if (HasEffect(effects, SettingEffect::EdgeLines))
        Host().InvalidateEdgeLines();
}

// ---- Process edits ----

void CVornalApplicationDoc::OnProcessPropertyChanged(const misc::twstring& key, twVariant value,
                                                     const Vornal::vnProcessID& process) {
    if (!IsProcessValid(process) || !m_processSettings.Get(process).Has(key))
        return;
    if (!SimulationChange(*this, L"process edit " + key, SimulationChange::Needs::Nothing))
        return;
    // The tool keys that the draw settings' read-back adds to the bag are the document's settings:
    // stored, they change nothing.
    const twSettingDef* setting = SettingsTable::Find(key, SettingScope::Process);
    SettingEdit edit(*this, key, value);
    edit.process = process;
    std::optional<twVariant> before;
    const bool done = RunGuarded([&] {
        if (edit.Run(Stage::ProcessCommand) == Next::End)
            return;
        before = m_processSettings.Get(process).Get(key);
        const bool changed = !(*before == value);
        if (changed && setting != nullptr) {
            edit.Run(Stage::ProcessChange);
            DropStaleDrawings(setting->effects);
        }
        m_processSettings.Get(process).Set(key, value);

        if (changed && setting != nullptr && HasEffect(setting->effects, SettingEffect::ResetWorkpiece)) {
            ApplyWorkpieceSettings(process);
            SetSimulationTime(0.0f);
            // The time change pumps messages; the process may be gone when it returns.
            if (!m_processSettings.Has(process))
                return;
            m_processSettings.Get(process).Set(Key::ResetWorkpiece, false);
        }
        ReadWorkpieceSettings(process);
    });
    if (done || !before || !m_processSettings.Has(process))
        return;
    // The library refused the edit, which has been reported: the bag holds again what is in
    // force, the library's own workpiece settings included, and a transform handed over before a
    // later step failed takes the tools back to where the bag places them.
    m_processSettings.Get(process).Set(key, *before);
    try {
        if (setting != nullptr && setting->action == SettingAction::ChannelTransform) {
            SettingEdit restore(*this, key, *before);
            restore.process = process;
            restore.Run(Stage::ProcessChange);
        }
        ReadWorkpieceSettings(process);
    } catch (...) {
        AppTrace(L"WARNING: the workpiece settings of process " + misc::ToString(process.GetID()) +
                 L" could not be read back after a refused edit of " + key + L".");
    }
}

// ---- Operation edits ----

void CVornalApplicationDoc::OnOperationPropertyChanged(const misc::twstring& key, twVariant value,
                                                       const Vornal::vnOperationID& operation) {
    if (!OperationExists(operation))
        return;
    SettingEdit edit(*this, key, value);
    edit.operation = operation;
    if (!edit.IsOutput() &&
        !SimulationChange(*this, L"operation edit " + key, SimulationChange::Needs::Nothing))
        return;
    RunGuarded([&] { edit.Run(Stage::Operation); });
}
