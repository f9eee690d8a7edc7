#include "document/VornalApplicationDoc.h"

#include "document/AppTrace.h"
#include "document/PropertyEdits.h"
#include "document/SettingsKeys.h"
#include "document/SettingsOptions.h"
#include "document/SettingsTable.h"
#include "document/twConversions.h"
#include "document/twNodeLinks.h"

#include "cadcam/twMesh.h"
#include "cadcam/twSTLReader.h"
#include "misc/twFileName.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string_view>
#include <tuple>

namespace {

namespace Key = SettingsKeys;

using Vornal::vnKinematicAxisNode;
using Vornal::vnKinematicFreeNode;
using Vornal::vnKinematicMeshChainNode;
using Vornal::vnKinematicNode;
using Vornal::vnKinematicProcessNode;
using Vornal::vnKinematicToolNode;

constexpr std::wstring_view WrongType = L"twVNNodePropertiesBar::AddOriginProperties() ";

misc::twException NodeTypeError(std::wstring_view what) {
    return misc::twException(0, misc::twstring(WrongType) + misc::twstring(what));
}

misc::twAutoPointer<vnKinematicNode> NewNode(int type) {
    switch (type) {
    case Vornal::NT_FREE:
        return misc::twAutoPointer<vnKinematicNode>(new vnKinematicFreeNode);
    case Vornal::NT_TOOL:
        return misc::twAutoPointer<vnKinematicNode>(new vnKinematicToolNode);
    case Vornal::NT_PROCESS:
        return misc::twAutoPointer<vnKinematicNode>(new vnKinematicProcessNode);
    case Vornal::NT_MESHCHAIN:
        return misc::twAutoPointer<vnKinematicNode>(new vnKinematicMeshChainNode);
    default:
        return misc::twAutoPointer<vnKinematicNode>(new vnKinematicAxisNode);
    }
}

// The safety distances of what a tool, process or mesh-chain node stands for, read and written
// whole.
struct SafetyDistances {
    std::function<std::vector<float>()> read;
    std::function<void(const std::vector<float>&)> write;
};

SafetyDistances DistancesOf(Vornal::twVornalInterface& library, vnKinematicNode& node) {
    switch (node.GetType()) {
    case Vornal::NT_TOOL: {
        const Vornal::vnToolID tool = NodeAs<vnKinematicToolNode>(node).tool;
        return {[&library, tool] {
                    std::vector<float> d;
                    library.GetToolSafetyDistances(tool, d);
                    return d;
                },
                [&library, tool](const std::vector<float>& d) { library.SetToolSafetyDistances(tool, d); }};
    }
    case Vornal::NT_PROCESS: {
        const Vornal::vnProcessID process = NodeAs<vnKinematicProcessNode>(node).process;
        return {[&library, process] {
                    std::vector<float> d;
                    library.GetWorkpieceSafetyDistances(process, d);
                    return d;
                },
                [&library, process](const std::vector<float>& d) {
                    library.SetWorkpieceSafetyDistances(process, d);
                }};
    }
    default: {
        const Vornal::vnMeshChainID chain = NodeAs<vnKinematicMeshChainNode>(node).meshChain;
        return {[&library, chain] {
                    std::vector<float> d;
                    library.GetMeshChainSafetyDistances(chain, d);
                    return d;
                },
                [&library, chain](const std::vector<float>& d) {
                    library.SetMeshChainSafetyDistances(chain, d);
                }};
    }
    }
}

// The length of an axis direction up to which it is none: the library saves no such axis.
constexpr double ShortestAxis = 1e-12;

// Whether every point of the mesh stays finite scaled by the factor, as the mesh scales in floats.
bool ScalesFinitely(const cadcam::twTMesh<float>& mesh, float factor) {
    return std::ranges::all_of(mesh.GetPoints(), [factor](const auto& point) {
        return std::isfinite(point.x * factor) && std::isfinite(point.y * factor) &&
               std::isfinite(point.z * factor);
    });
}

// A parent a node can have: a node the library holds, or none (-1, a root).
bool IsNodeOrNone(Vornal::twVornalInterface& library, const Vornal::vnNodeID& node) {
    return node.IsEqual(-1) || library.KinematicNodeExists(node);
}

// "Add Node": the only edit that needs no node. A parent that is no node adds nothing: the new node
// would stand nowhere in the tree.
void AddNode(CVornalApplicationDoc& document, Vornal::twVornalInterface& library,
             const Properties& siblings) {
    const int type = SettingsOptions::NodeType.NumberOf(siblings.Get(Key::NodeType).ToText()).value_or(0);
    if (type == Vornal::NT_NONE) {
        document.ShowMessage(L"Please select a Node Type.", platform::MessageIcon::None);
        return;
    }
    const twVariant& parentGiven = siblings.Get(Key::NodeParentID);
    if (const std::optional<misc::twstring> refusal =
            SettingsTable::Refusal(Key::NodeParentID, SettingType::Integer, parentGiven)) {
        document.RefuseEdit(*refusal);
        return;
    }
    const Vornal::vnNodeID parent(parentGiven.ToInt());
    if (!IsNodeOrNone(library, parent)) {
        document.RefuseEdit(
            SettingsTable::Refused(Key::NodeParentID, L"-1 or the ID of a node", parentGiven));
        return;
    }
    const Vornal::vnNodeID added = library.AddKinematicNode(NewNode(type));
    const misc::twAutoPointer<vnKinematicNode> node = library.GetKinematicNode(added);
    node->SetParent(parent);
    node->SetName(siblings.Get(Key::NodeName).ToText());
    SimulationIndex index = document.GetCurrentIndex();
    index.node = added;
    document.SetCurrentIndex(index);
    document.Host().UpdateUI(index);
}

// Which part of the user interface shows what a row changed.
enum class Refresh { None, Tree, NodeGrid };

// One edit of a node the library holds, and the table of its rows: the action of each key. A row
// whose node is of another type than it acts on does nothing, but refreshes as the row does.
class NodeEdit {
public:
    NodeEdit(CVornalApplicationDoc& document, Vornal::twVornalInterface& library, vnKinematicNode& node,
             const Vornal::vnNodeID& id, const misc::twstring& key, const twVariant& value,
             const Properties& siblings)
        : m_document(document), m_library(library), m_node(node), m_id(id), m_key(key), m_value(value),
          m_siblings(siblings), m_type(node.GetType()) {}

    // What to refresh; nothing when the edit ended before the node could become the selection.
    // A key without a row changes nothing. A value the node's setting does not take is refused, and
    // the node's grid shows again what the node holds.
    std::optional<Refresh> Apply() const {
        const Row* row = RowOf(m_key);
        if (row == nullptr)
            return Refresh::None;
        const twSettingDef* setting = SettingsTable::Find(m_key, SettingScope::Node);
        if (setting != nullptr && Refuse(setting->key, setting->type, m_value))
            return Refresh::NodeGrid;
        return (this->*row->action)();
    }

    static std::vector<std::wstring_view> Keys() {
        std::vector<std::wstring_view> keys;
        for (const Row& row : Rows())
            keys.push_back(row.key);
        return keys;
    }

private:
    struct Row {
        std::wstring_view key;
        std::optional<Refresh> (NodeEdit::*action)() const;
    };

    static const Row* RowOf(const misc::twstring& key) {
        for (const Row& row : Rows())
            if (IsKey(key, row.key))
                return &row;
        return nullptr;
    }

    static std::span<const Row> Rows() {
        static constexpr Row rows[] = {
            {Key::NodeName, &NodeEdit::Rename},
            {Key::NodeParentID, &NodeEdit::SetParent},
            {Key::NodeOperationID, &NodeEdit::ConnectOperation},
            {Key::NodeProcessID, &NodeEdit::SetProcess},
            {Key::NodeToolID, &NodeEdit::SetTool},
            {Key::NodeMeshChainID, &NodeEdit::SetMeshChain},
            {Key::NodeVisible, &NodeEdit::SetVisible},
            {Key::NodeAddMesh, &NodeEdit::AddMesh},
            {Key::NodeRemoveMesh, &NodeEdit::RemoveMesh},
            {Key::NodeMeshColor, &NodeEdit::SetMeshColor},
            {Key::NodeMeshAlpha, &NodeEdit::SetMeshAlpha},
            {Key::NodeMeshWire, &NodeEdit::SetMeshWire},
            {Key::NodeScaleMesh, &NodeEdit::ScaleMesh},
            {Key::SetAxis, &NodeEdit::SetAxis},
            {Key::RemoveNode, &NodeEdit::RemoveNode},
            {Key::CollisionCheck, &NodeEdit::SetCollisionCheck},
            {Key::SetSafetyDistance, &NodeEdit::SetSafetyDistance},
            {Key::RemoveSafetyDistance, &NodeEdit::RemoveSafetyDistance},
            {Key::CollisionAddToScene, &NodeEdit::SetInCollisionScene},
        };
        return rows;
    }

    // Whether the setting does not take the value, which the user is then told.
    bool Refuse(std::wstring_view setting, SettingType type, const twVariant& value) const {
        const std::optional<misc::twstring> refusal = SettingsTable::Refusal(setting, type, value);
        if (refusal)
            m_document.RefuseEdit(*refusal);
        return refusal.has_value();
    }

    // The edit's value refused, naming the setting and what it takes; the node's grid shows again
    // what the node holds.
    std::optional<Refresh> RefuseValue(std::wstring_view takes) const {
        m_document.RefuseEdit(SettingsTable::Refused(m_key, takes, m_value));
        return Refresh::NodeGrid;
    }

    // Whether the library holds what the tool, process or mesh-chain node stands for.
    bool IsLinked() const { return twNodeLinks::IsLinked(m_library, m_node); }
    // An edit of what the node stands for while the library holds none of it.
    std::optional<Refresh> RefuseUnlinked() const { return RefuseValue(twNodeLinks::WhileUnlinked(m_type)); }

    bool IsChain() const { return m_type == Vornal::NT_MESHCHAIN; }
    Vornal::vnMeshChainID Chain() const { return NodeAs<vnKinematicMeshChainNode>(m_node).meshChain; }
    Vornal::vnChainElementID Element() const {
        return Vornal::vnChainElementID(m_siblings.Get(Key::ChainElementID).ToInt());
    }

    std::optional<Refresh> Rename() const {
        m_node.SetName(m_value.ToText());
        return Refresh::Tree;
    }

    // A node is never its own parent, nor below a node below it: the tree would show it nowhere,
    // or put it back as a root without a word. A parent that is no node would not be taken.
    std::optional<Refresh> SetParent() const {
        const Vornal::vnNodeID parent(m_value.ToInt());
        if (!IsNodeOrNone(m_library, parent) || IsThisOrBelow(parent))
            return RefuseValue(L"-1 or the ID of a node that is neither this one nor below it");
        // What the node places moves with it.
        if (!m_document.WriteNodePastTheDoors(m_key, m_id, m_node, [&] { m_node.SetParent(parent); }))
            return Refresh::NodeGrid;
        return Refresh::Tree;
    }

    // Whether the line of parents from that node runs into this one. Any cycle the library already
    // holds ends the walk: a node is visited once.
    bool IsThisOrBelow(Vornal::vnNodeID node) const {
        std::set<int> visited;
        while (!node.IsEqual(-1) && visited.insert(node.GetID()).second) {
            if (node.IsEqual(m_id.GetID()))
                return true;
            if (!m_library.KinematicNodeExists(node))
                return false;
            const misc::twAutoPointer<vnKinematicNode> held = m_library.GetKinematicNode(node);
            if (!held)
                return false;
            node = held->GetParent();
        }
        return false;
    }

    // A link to an operation the library holds, or none (-1); the library links only a tool, process
    // or mesh chain it holds.
    std::optional<Refresh> ConnectOperation() const {
        if (twNodeLinks::StandsForAnObject(m_type) && !IsLinked())
            return RefuseUnlinked();
        const Vornal::vnOperationID operation(m_value.ToInt());
        const bool links = m_type == Vornal::NT_FREE || twNodeLinks::StandsForAnObject(m_type);
        if (links && !operation.IsEqual(-1) && !m_library.OperationExists(operation))
            return RefuseValue(L"-1 or the ID of an operation");
        switch (m_type) {
        case Vornal::NT_FREE:
            NodeAs<vnKinematicFreeNode>(m_node).operation = operation;
            break;
        case Vornal::NT_TOOL:
            m_library.ConnectToolToOperation(NodeAs<vnKinematicToolNode>(m_node).tool, operation);
            break;
        case Vornal::NT_PROCESS:
            m_library.ConnectProcessToOperation(NodeAs<vnKinematicProcessNode>(m_node).process, operation);
            break;
        case Vornal::NT_MESHCHAIN:
            m_library.ConnectMeshChainToOperation(Chain(), operation);
            break;
        default:
            throw NodeTypeError(L"unknown node type descriptor");
        }
        return Refresh::None;
    }

    std::optional<Refresh> SetProcess() const {
        return SetLink(Vornal::NT_PROCESS, L"wrong node type descriptor for process node.");
    }
    std::optional<Refresh> SetTool() const {
        return SetLink(Vornal::NT_TOOL, L"wrong node type descriptor for tool node.");
    }
    std::optional<Refresh> SetMeshChain() const {
        return SetLink(Vornal::NT_MESHCHAIN, L"wrong node type descriptor for mesh chain node.");
    }

    // The node stands for an object the library holds, or for none (-1).
    std::optional<Refresh> SetLink(int type, std::wstring_view wrongType) const {
        if (m_type != type)
            throw NodeTypeError(wrongType);
        const int id = m_value.ToInt();
        if (id != -1 && !twNodeLinks::Holds(m_library, type, id))
            return RefuseValue(twNodeLinks::IDsTaken(type));
        // The object the node stands for is placed by the node from now on.
        m_document.WriteNodePastTheDoors(m_key, m_id, m_node,
                                         [&] { twNodeLinks::ObjectOf(m_node).SetID(id); });
        return Refresh::NodeGrid;
    }

    std::optional<Refresh> SetVisible() const {
        if (!IsChain())
            return Refresh::None;
        if (!IsLinked())
            return RefuseUnlinked();
        m_library.SetMeshChainVisible(Chain(), m_siblings.Get(Key::Visible).ToBool());
        return Refresh::None;
    }

    // Only a mesh read and added shows in the tree.
    std::optional<Refresh> AddMesh() const {
        if (!IsChain())
            return Refresh::None;
        auto& node = NodeAs<vnKinematicMeshChainNode>(m_node);
        if (node.meshChain.IsEqual(-1))
            node.meshChain = m_library.AddMeshChain();
        const Vornal::vnMeshChainID chain = node.meshChain;
        misc::twAutoPointer<cadcam::twTMesh<float>> mesh;
        misc::twstring path;
        if (!m_document.LoadNodeMesh(mesh, path))
            return Refresh::None;
        m_library.AddChainElement(chain, mesh);
        m_library.SetMeshChainVisible(chain, true);
        node.SetName(misc::twFileName(path, false).GetName());
        m_document.Host().SetStatusText(L"Mesh " + path + L" successfully loaded.");
        return Refresh::Tree;
    }

    std::optional<Refresh> RemoveMesh() const {
        if (IsChain())
            m_library.RemoveChainElement(Chain(), Element());
        return Refresh::Tree;
    }

    // The element's colour with the change made to it.
    std::optional<Refresh> ChangeMeshColor(const std::function<void(Vornal::vnColor&)>& change) const {
        if (IsChain()) {
            const Vornal::vnChainElementID e = Element();
            Vornal::vnColor color = m_library.GetChainElementColor(Chain(), e);
            change(color);
            m_library.SetChainElementColor(Chain(), e, color);
        }
        return Refresh::NodeGrid;
    }

    std::optional<Refresh> SetMeshColor() const {
        return ChangeMeshColor(
            [this](Vornal::vnColor& color) { color = PackedToColor(m_value.ToUInt(), color.alpha); });
    }

    std::optional<Refresh> SetMeshAlpha() const {
        return ChangeMeshColor([this](Vornal::vnColor& color) { color.alpha = m_value.ToFloat(); });
    }

    std::optional<Refresh> SetMeshWire() const {
        if (IsChain())
            m_library.SetChainElementWire(Chain(), Element(), m_value.ToBool());
        return Refresh::None;
    }

    // A new element in place of the old one, so that whatever the library derived from the old
    // mesh is rebuilt.
    std::optional<Refresh> ScaleMesh() const {
        if (!IsChain())
            return Refresh::NodeGrid;
        const Vornal::vnMeshChainID chain = Chain();
        const Vornal::vnChainElementID element = Element();
        const float factor = m_value.ToFloat();
        AppTrace(L"Node Scale Mesh: chainID = " + misc::ToString(chain.GetID()) + L": elementID = " +
                 misc::ToString(element.GetID()) + L": scale = " + misc::ToString(factor));
        if (!m_library.ChainElementExists(chain, element))
            return Refresh::NodeGrid;
        const misc::twAutoPointer<cadcam::twTMesh<float>> mesh =
            m_library.GetChainElementMesh(chain, element);
        if (!mesh)
            return Refresh::NodeGrid;
        // The library takes no point that is not finite, and the mesh is its own, scaled in place:
        // a factor that would carry a point beyond a float is refused before the mesh is touched.
        if (!ScalesFinitely(*mesh, factor))
            return RefuseValue(L"a factor that keeps every point of the mesh a finite number");
        const Vornal::vnColor color = m_library.GetChainElementColor(chain, element);
        const double scale = factor;
        mesh->Scale(mesh->GetUnits(), scale);
        const Vornal::vnChainElementID replacement = m_library.AddChainElement(chain, mesh);
        m_library.SetChainElementColor(chain, replacement, color);
        m_library.SetChainElementFlag(chain, replacement, 1);
        m_library.RemoveChainElement(chain, element);
        return Refresh::NodeGrid;
    }

    // Written into the node; the library holds the node itself, and saves none whose values are not
    // finite or whose direction has no length.
    std::optional<Refresh> SetAxis() const {
        if (m_type != Vornal::NT_AXIS)
            throw NodeTypeError(L"wrong node type descriptor for axis node.");
        // A missing value fails its read below, as the bag's error.
        for (const std::wstring_view key : Key::AxisValues)
            if (m_siblings.Has(key) && Refuse(key, SettingType::Float, m_siblings.Get(key)))
                return Refresh::NodeGrid;
        const auto read = [&](std::wstring_view name) { return m_siblings.Get(name).ToFloat(); };
        const cadcam::twTPoint3d<float> direction(read(Key::AxisDirectionX), read(Key::AxisDirectionY),
                                                  read(Key::AxisDirectionZ));
        const double length = std::hypot(static_cast<double>(direction.x), static_cast<double>(direction.y),
                                         static_cast<double>(direction.z));
        if (!(length > ShortestAxis))
            return RefuseValue(L"an axis whose direction (X, Y and Z Direction) is longer than " +
                               twVariant(static_cast<float>(ShortestAxis)).ToText());
        const cadcam::twTPoint3d<float> position(read(Key::AxisPositionX), read(Key::AxisPositionY),
                                                 read(Key::AxisPositionZ));
        const float axisValue = read(Key::AxisValue);
        auto& axis = NodeAs<vnKinematicAxisNode>(m_node);
        const bool taken = m_document.WriteNodePastTheDoors(m_key, m_id, m_node, [&] {
            std::tie(axis.direction, axis.position, axis.value) = std::tuple(direction, position, axisValue);
        });
        return taken ? Refresh::None : Refresh::NodeGrid;
    }

    std::optional<Refresh> RemoveNode() const {
        m_library.RemoveKinematicNode(m_id);
        return Refresh::Tree;
    }

    std::optional<Refresh> SetCollisionCheck() const {
        if (!twNodeLinks::StandsForAnObject(m_type))
            return Refresh::NodeGrid;
        if (!IsLinked())
            return RefuseUnlinked();
        const bool on = m_siblings.Get(Key::CollisionCheck).ToBool();
        const std::vector<float> distances{0.0f};
        switch (m_type) {
        case Vornal::NT_TOOL: {
            const Vornal::vnToolID tool = NodeAs<vnKinematicToolNode>(m_node).tool;
            on ? m_library.EnableToolCollisionCheck(tool, distances)
               : m_library.DisableToolCollisionCheck(tool);
            break;
        }
        case Vornal::NT_PROCESS: {
            const Vornal::vnProcessID process = NodeAs<vnKinematicProcessNode>(m_node).process;
            on ? m_library.EnableWorkpieceCollisionCheck(process, distances)
               : m_library.DisableWorkpieceCollisionCheck(process);
            break;
        }
        default: {
            const Vornal::vnMeshChainID chain = Chain();
            std::vector<Vornal::vnChainElementID> elements;
            m_library.GetChainElementIDs(chain, elements);
            for (const Vornal::vnChainElementID& element : elements)
                on ? m_library.EnableChainElementCollisionCheck(chain, element, distances)
                   : m_library.DisableChainElementCollisionCheck(chain, element);
        }
        }
        return Refresh::NodeGrid;
    }

    std::optional<Refresh> SetSafetyDistance() const { return EditSafetyDistances(true); }
    std::optional<Refresh> RemoveSafetyDistance() const { return EditSafetyDistances(false); }

    // A refused distance or an index outside the list ends the edit.
    std::optional<Refresh> EditSafetyDistances(bool set) const {
        if (!twNodeLinks::StandsForAnObject(m_type))
            return Refresh::NodeGrid;
        if (!IsLinked())
            return RefuseUnlinked();
        const int index = m_siblings.Get(Key::SafetyDistanceIndex).ToInt();
        float distance = 0.0f;
        if (set) {
            const twVariant given = m_siblings.Get(Key::SetSafetyDistance);
            // The library takes no distance that is not finite.
            if (Refuse(Key::SetSafetyDistance, SettingType::Float, given))
                return Refresh::NodeGrid;
            distance = given.ToFloat();
            if (distance < 0.0f) {
                m_document.ShowMessage(L"Negative safety distances are not allowed!\n",
                                       platform::MessageIcon::None);
                return std::nullopt;
            }
        }
        const SafetyDistances distances = DistancesOf(m_library, m_node);
        std::vector<float> list = distances.read();
        const bool existing = index >= 0 && static_cast<std::size_t>(index) < list.size();
        if (set && index == -1) {
            list.push_back(distance);
        } else if (!existing) {
            AppTrace(L"WARNING: " + m_key + L": no safety distance " + misc::ToString(index) + L" of " +
                     misc::ToString(static_cast<unsigned>(list.size())) + L", nothing changed.");
            return std::nullopt;
        } else if (set) {
            list[static_cast<std::size_t>(index)] = distance;
        } else {
            list.erase(list.begin() + index);
        }
        distances.write(list);
        return Refresh::NodeGrid;
    }

    std::optional<Refresh> SetInCollisionScene() const {
        if (!twNodeLinks::StandsForAnObject(m_type))
            return Refresh::None;
        if (!IsLinked())
            return RefuseUnlinked();
        const bool on = m_siblings.Get(Key::CollisionAddToScene).ToBool();
        if (m_type == Vornal::NT_TOOL) {
            const Vornal::vnToolID tool = NodeAs<vnKinematicToolNode>(m_node).tool;
            on ? m_library.AddToolToCollisionScene(tool) : m_library.RemoveToolFromCollisionScene(tool);
        } else if (m_type == Vornal::NT_PROCESS) {
            const Vornal::vnProcessID process = NodeAs<vnKinematicProcessNode>(m_node).process;
            on ? m_library.AddWorkpieceToCollisionScene(process)
               : m_library.RemoveWorkpieceFromCollisionScene(process);
        } else {
            on ? m_library.AddMeshChainToCollisionScene(Chain())
               : m_library.RemoveMeshChainFromCollisionScene(Chain());
        }
        return Refresh::None;
    }

    CVornalApplicationDoc& m_document;
    Vornal::twVornalInterface& m_library;
    vnKinematicNode& m_node;
    const Vornal::vnNodeID m_id;
    const misc::twstring& m_key;
    const twVariant& m_value;
    const Properties& m_siblings;
    const int m_type;
};

} // namespace

std::vector<std::wstring_view> CVornalApplicationDoc::NodeEditKeys() {
    return NodeEdit::Keys();
}

void CVornalApplicationDoc::OnNodePropertyChanged(const misc::twstring& key, twVariant value,
                                                  Properties* siblings) {
    // Without a library the edit is dropped before a refusal could be traced.
    if (GetManager() == nullptr || siblings == nullptr)
        return;
    const SimulationChange change(*this, L"node edit " + key);
    if (!change)
        return;
    Vornal::twVornalInterface& library = *change.Library();

    if (IsKey(key, Key::AddNode)) {
        AddNode(*this, library, *siblings);
        return;
    }

    const Vornal::vnNodeID id(siblings->Get(Key::ItemNode).ToInt());
    if (!library.KinematicNodeExists(id))
        return;
    const misc::twAutoPointer<vnKinematicNode> held = library.GetKinematicNode(id);
    const std::optional<Refresh> refresh = NodeEdit(*this, library, *held, id, key, value, *siblings).Apply();
    if (!refresh)
        return;

    SimulationIndex index = GetCurrentIndex();
    index.node = id;
    SetCurrentIndex(index);
    if (*refresh == Refresh::Tree)
        Host().UpdateUI(index);
    else if (*refresh == Refresh::NodeGrid)
        Host().UpdateNodeProperties(id);
}

bool CVornalApplicationDoc::LoadNodeMesh(misc::twAutoPointer<cadcam::twTMesh<float>>& mesh,
                                         misc::twstring& path) {
    if (GetManager() == nullptr)
        return false;
    // "*.*" becomes "*": on Linux it would miss every name without a dot.
    const std::optional<misc::twstring> chosen = ChooseFile(
        platform::FileRequest{platform::FileDialogKind::Open,
                              "Stereolithography (*.stl)|*.stl|All Files (*.*)|*", "stl", "*.stl", true});
    if (!chosen)
        return false;
    path = *chosen;

    misc::twAutoPointer<cadcam::twTMesh<float>> read(new cadcam::twTMesh<float>(1));
    try {
        cadcam::ReadSTLFile<float>(path, *read, false, false);
    } catch (const misc::twException& e) {
        ShowMessage(L"Read mesh failed:\n [" + e.GetFullMessage() + L"]\n", platform::MessageIcon::None);
        return false;
    } catch (...) {
        ReportUnknownException();
        return false;
    }
    mesh = read;
    return true;
}
