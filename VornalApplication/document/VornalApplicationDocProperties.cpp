#include "document/VornalApplicationDoc.h"

#include "document/AppTrace.h"
#include "document/PropertyEdits.h"
#include "document/RelativeOrigin.h"
#include "document/SettingsKeys.h"
#include "document/twConversions.h"

#include "cadcam/twQuaternion.h"
#include "cadcam/twcadcamException.h"

#include <cmath>
#include <optional>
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
    // The grid's change event ends the program when an exception leaves it.
    RunGuarded([&] { DispatchPropertyChange(key, value, siblings); });
}

void CVornalApplicationDoc::DispatchPropertyChange(const misc::twstring& key, const twVariant& value,
                                                   Properties* siblings) {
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

bool CVornalApplicationDoc::DispatchToObjects(const misc::twstring& key, const twVariant& value,
                                              Properties& siblings) {
    if (IsKey(key, Key::SetOrigin)) {
        if (value.ToBool())
            SetOriginFromSiblings(siblings);
        return false;
    }

    if (IsKey(key, Key::SynchronousPositionChunkDetection) || IsKey(key, Key::SynchronousPositionSave) ||
        IsKey(key, Key::AddChunkProcess)) {
        Vornal::twVornalInterface* manager = GetManager();
        // Without a library the command is dropped before a refusal could be traced.
        if (manager != nullptr && SimulationChange(*this, key)) {
            if (IsKey(key, Key::AddChunkProcess)) {
                const Vornal::vnProcessID process = manager->AddChunkProcess();
                Properties bag = SetDefaultProcessProperties();
                bag.Set(Key::IsValid, true);
                // A bag left behind under a reused number must not survive as the new process's.
                if (m_processSettings.Has(process))
                    m_processSettings.Remove(process);
                m_processSettings.Set(process, std::move(bag));
                Host().UpdateUI(IndexOfProcess(process));
            } else {
                const Vornal::vnSynchronousPosition position =
                    PositionAt(siblings.Get(Key::ItemSynchronousPosition).ToFloat());
                if (IsKey(key, Key::SynchronousPositionSave))
                    manager->SetSynchronousPosition(position, value.ToBool());
                else
                    manager->SetChunkDetection(position, value.ToBool());
            }
        }
    } else if (IsKey(key, Key::StockAreaDumpContour) || IsKey(key, Key::StockEdgesDumpContour)) {
        Host().UpdateOutputWindow(key, GetCurrentIndex());
    }

    if (siblings.Has(Key::ItemProcess)) {
        const Vornal::vnProcessID process(siblings.Get(Key::ItemProcess).ToInt());
        if (IsProcessValid(process)) {
            if (m_processSettings.Get(process).Has(key)) {
                OnProcessPropertyChanged(key, value, process);
            } else if (IsKey(key, Key::AddFixture)) {
                if (!siblings.Has(Key::AddFixtureSelection))
                    return false;
                AddFixtureFromSiblings(process, siblings);
            }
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

    if (IsKey(key, Key::ShowToolpath) || IsKey(key, Key::ShowActiveToolpath) ||
        IsKey(key, Key::ShowSelectedToolpath)) {
        InvalidateToolpaths();
        // Only one of the two may be on.
        if (IsKey(key, Key::ShowActiveToolpath))
            m_settings.Set(Key::ShowSelectedToolpath, false);
        else if (IsKey(key, Key::ShowSelectedToolpath))
            m_settings.Set(Key::ShowActiveToolpath, false);
    } else if (IsKey(key, Key::PositionInList) || IsKey(key, Key::PositionInContour) ||
               IsKey(key, Key::MaxRadius) || IsKey(key, Key::Threshold) ||
               IsKey(key, Key::ShowConstrainContour) || IsKey(key, Key::ShowIntersectionContour)) {
        Host().InvalidateMeasureBox();
    } else if (Vornal::twVornalInterface* manager = GetManager()) {
        if (IsKey(key, Key::Persistence)) {
            // The library's list is valid only until its next change, and each call below is one.
            const std::vector<Vornal::vnSynchronousPosition>* listed = manager->GetSynchronousPositions();
            const std::vector<Vornal::vnSynchronousPosition> positions =
                listed != nullptr ? *listed : std::vector<Vornal::vnSynchronousPosition>{};
            for (const Vornal::vnSynchronousPosition& position : positions)
                manager->SetSynchronousPosition(position, value.ToBool());
        } else if (IsKey(key, Key::RemoveUnfixedChunks)) {
            manager->RemoveUnfixedChunks(value.ToBool(), 0.0f);
        } else if (IsKey(key, Key::RemoveFixedChunks)) {
            manager->RemoveFixedChunks(value.ToBool(), 0.0f);
        }
    }

    ApplyCollisionModes();
    ApplyDeviationColors();
    if (Vornal::twVornalInterface* manager = GetManager())
        manager->SetUpdateRate(m_settings.Get(Key::UpdateRate).ToFloat());
}

// ---- Origins and fixtures ----

void CVornalApplicationDoc::SetOriginFromSiblings(const Properties& siblings) {
    const cadcam::twTPoint3d<float> position(siblings.Get(Key::OriginX).ToFloat(),
                                             siblings.Get(Key::OriginY).ToFloat(),
                                             siblings.Get(Key::OriginZ).ToFloat());
    const float angle = siblings.Get(Key::OriginAngle).ToFloat();
    cadcam::twTPoint3d<float> axis(siblings.Get(Key::OriginAxisX).ToFloat(),
                                   siblings.Get(Key::OriginAxisY).ToFloat(),
                                   siblings.Get(Key::OriginAxisZ).ToFloat());
    if (!SimulationChange(*this, Key::SetOrigin, SimulationChange::Needs::Nothing))
        return;
    if (axis.x == 0.0f && axis.y == 0.0f && axis.z == 0.0f)
        throw twcadcamException(2189, nullptr);
    Vornal::twVornalInterface* manager = GetManager();
    if (manager == nullptr)
        return;

    const double length = std::sqrt(static_cast<double>(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z));
    axis = cadcam::twTPoint3d<float>(static_cast<float>(axis.x / length), static_cast<float>(axis.y / length),
                                     static_cast<float>(axis.z / length));
    const Vornal::vnOrigin origin(position, angle, axis);
    const Vornal::vnSynchronousPosition synchronous =
        PositionAt(siblings.Get(Key::ItemSynchronousPosition).ToFloat());

    if (siblings.Has(Key::ItemProcess)) {
        manager->SetWorkpieceOrigin(Vornal::vnProcessID(siblings.Get(Key::ItemProcess).ToInt()), synchronous,
                                    origin);
        Host().UpdateNodeProperties(GetCurrentIndex().node);
        Host().UpdateAllViews();
        return;
    }
    if (!siblings.Has(Key::ItemNode))
        return;

    const misc::twAutoPointer<Vornal::vnKinematicNode> node =
        manager->GetKinematicNode(Vornal::vnNodeID(siblings.Get(Key::ItemNode).ToInt()));
    switch (node->GetType()) {
    case Vornal::NT_FREE:
        NodeAs<Vornal::vnKinematicFreeNode>(*node).origins.AddOrigin(synchronous, origin);
        break;
    case Vornal::NT_TOOL:
        manager->SetToolOrigin(NodeAs<Vornal::vnKinematicToolNode>(*node).tool, origin);
        break;
    case Vornal::NT_PROCESS:
        manager->SetWorkpieceOrigin(NodeAs<Vornal::vnKinematicProcessNode>(*node).process, synchronous,
                                    origin);
        break;
    case Vornal::NT_MESHCHAIN:
        manager->SetMeshChainOrigin(NodeAs<Vornal::vnKinematicMeshChainNode>(*node).meshChain, synchronous,
                                    origin);
        break;
    default:
        throw misc::twException(0, misc::twstring(UnknownNodeType));
    }
    Host().UpdateUIProperties(GetCurrentIndex());
    Host().UpdateAllViews();
}

void CVornalApplicationDoc::AddFixtureFromSiblings(const Vornal::vnProcessID& process,
                                                   const Properties& siblings) {
    const int selection = siblings.Get(Key::AddFixtureSelection).ToInt();
    if (selection < 0 || static_cast<std::size_t>(selection) >= m_pickedPoints.size())
        return;
    const SimulationChange change(*this, Key::AddFixture);
    if (!change)
        return;
    Vornal::twVornalInterface* const manager = change.Library();

    const PickedPointInfo picked = m_pickedPoints[static_cast<std::size_t>(selection)];
    const Vornal::vnOrigin reference = manager->AddFixture(picked.process, picked.time);
    Vornal::vnOrigin point;
    point.position = picked.position;
    point.rotation = QuaternionFromDirection(cadcam::twTPoint3d<float>(0.0f, 0.0f, 1.0f), 0.0f);
    const Vornal::vnOrigin relative = RelativeOrigin(reference, point);

    const Vornal::vnFixtureList* current = manager->GetFixtures(process);
    if (current == nullptr)
        misc::ThrowNullPointerException();
    Vornal::vnFixtureList fixtures = *current;
    fixtures.push_back(relative.position);
    manager->SetFixtures(process, fixtures);
    Host().UpdateUI(IndexOfProcess(process));
}

// ---- Process edits ----

void CVornalApplicationDoc::OnProcessPropertyChanged(const misc::twstring& key, twVariant value,
                                                     const Vornal::vnProcessID& process) {
    if (!IsProcessValid(process) || !m_processSettings.Get(process).Has(key))
        return;
    if (!SimulationChange(*this, L"process edit " + key, SimulationChange::Needs::Nothing))
        return;
    std::optional<twVariant> before;
    const bool done = RunGuarded([&] {
        Vornal::twVornalInterface* manager = GetManager();
        if (IsKey(key, Key::RemoveProcess)) {
            RemoveProcess(process);
            std::vector<Vornal::vnProcessID> left;
            if (manager != nullptr)
                manager->GetProcessIDs(left);
            if (left.empty())
                return;
            // The process's operations left the time axis with it: the stock is simulated again
            // from the start, and the timeline loses the process's rows. The time change pumps
            // messages: the processes are listed again after it. The grids show the process that
            // the removal made the current one.
            InvalidateToolpaths();
            SetSimulationTime(0.0f);
            manager->GetProcessIDs(left);
            if (!left.empty())
                Host().UpdateUI(GetCurrentIndex());
            Host().ResetTimeline();
            return;
        }

        before = m_processSettings.Get(process).Get(key);
        bool resetWorkpiece = false;
        if (!(before == value)) {
            if (IsKey(key, Key::DataModel) || IsKey(key, Key::Accuracy) || IsKey(key, Key::Precision) ||
                IsKey(key, Key::ResetWorkpiece)) {
                resetWorkpiece = true;
            } else if (IsKey(key, Key::UseRenderer)) {
                if (manager != nullptr)
                    manager->SetUseRenderer(process, value.ToBool());
                Host().InvalidateEdgeLines();
            } else if (IsKey(key, Key::StockEdgesShow) || IsKey(key, Key::StockEdgesPositionInList) ||
                       IsKey(key, Key::StockEdgesPositionInContour) || IsKey(key, Key::StockEdgesMaxRadius) ||
                       IsKey(key, Key::StockEdgesThreshold)) {
                Host().InvalidateEdgeLines();
            } else if (IsKey(key, Key::TransformX) || IsKey(key, Key::TransformY) ||
                       IsKey(key, Key::TransformZ)) {
                ApplyChannelTransform(process, key, value);
                resetWorkpiece = true;
            }
        }
        m_processSettings.Get(process).Set(key, value);

        if (resetWorkpiece) {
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
    // force, the library's own workpiece settings included.
    m_processSettings.Get(process).Set(key, *before);
    try {
        ReadWorkpieceSettings(process);
    } catch (...) {
        AppTrace(L"WARNING: the workpiece settings of process " + misc::ToString(process.GetID()) +
                 L" could not be read back after a refused edit of " + key + L".");
    }
}

void CVornalApplicationDoc::ApplyChannelTransform(const Vornal::vnProcessID& process,
                                                  const misc::twstring& key, const twVariant& value) {
    Vornal::twVornalInterface* manager = GetManager();
    if (manager == nullptr)
        return;
    const Properties& bag = m_processSettings.Get(process);
    float offset[3] = {bag.Get(Key::TransformX).ToFloat(), bag.Get(Key::TransformY).ToFloat(),
                       bag.Get(Key::TransformZ).ToFloat()};
    offset[IsKey(key, Key::TransformX) ? 0 : IsKey(key, Key::TransformY) ? 1 : 2] = value.ToFloat();
    Vornal::vnOrigin transform;
    transform.position = cadcam::twTPoint3d<float>(offset[0], offset[1], offset[2]);
    transform.rotation = Quaternion{1.0f, 0.0f, 0.0f, 0.0f};

    misc::twstring name = manager->GetProcessName(process);
    misc::ToLower(name);
    std::vector<Vornal::vnChannelID> channels;
    manager->GetChannelIDs(channels);
    bool matched = false;
    for (const Vornal::vnChannelID& channel : channels) {
        misc::twstring channelName = manager->GetChannelName(channel);
        misc::ToLower(channelName);
        if (channelName == name) {
            manager->SetChannelTransform(channel, transform);
            matched = true;
        }
    }
    if (matched)
        return;
    // Numbers of processes and channels part ways after a chunk process or a removal, and with them
    // the names: the stock would move without its tools.
    const auto recorded = m_processChannels.find(process.GetID());
    if (recorded == m_processChannels.end())
        return;
    for (const Vornal::vnChannelID& channel : channels)
        if (channel.IsEqual(recorded->second))
            manager->SetChannelTransform(channel, transform);
}

// ---- Operation edits ----

void CVornalApplicationDoc::OnOperationPropertyChanged(const misc::twstring& key, twVariant value,
                                                       const Vornal::vnOperationID& operation) {
    if (!OperationExists(operation))
        return;
    const bool dump = IsKey(key, Key::DumpOperation);
    if (!dump && !SimulationChange(*this, L"operation edit " + key, SimulationChange::Needs::Nothing))
        return;
    RunGuarded([&] {
        Vornal::twVornalInterface* manager = GetManager();
        SimulationIndex index = GetCurrentIndex();
        if (IsKey(key, Key::RemoveOperation)) {
            manager->RemoveOperation(operation);
            index.operation = Vornal::vnOperationID(-1);
            index.time = -1.0f;
            SetCurrentIndex(index);
            Host().UpdateUI(index);
            Host().ResetTimeline();
        } else if (IsKey(key, Key::OperationColor)) {
            const float colorKey = static_cast<float>(operation.GetID());
            const std::size_t changed = ColorEntryIndex(m_operationColors, colorKey);
            // The list has no writer for one entry: rebuilt in its order with that entry changed.
            Vornal::vnColorList colors;
            const auto& entries = m_operationColors.GetEntries();
            for (std::size_t i = 0; i < entries.size(); ++i)
                colors.AddColor(entries[i].key, i == changed
                                                    ? PackedToColor(value.ToUInt(), entries[i].color.alpha)
                                                    : entries[i].color);
            m_operationColors = colors;
            ApplyDeviationColors();
            Host().ResetTimeline();
        } else if (IsKey(key, Key::OperationStartTime)) {
            ApplyOperationStartTime(operation, value);
            index.operation = operation;
            index.time = manager->GetOperationStartTime(operation) + manager->GetOperationDuration(operation);
            SetCurrentIndex(index);
            Host().UpdateUI(index);
            Host().ResetTimeline();
        } else if (dump) {
            index.operation = operation;
            SetCurrentIndex(index);
            Host().UpdateOutputWindow(key, index);
        }
    });
}
