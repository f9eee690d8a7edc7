#include "document/VornalApplicationDoc.h"

#include "document/AppTrace.h"
#include "document/PropertyEdits.h"
#include "document/SettingsOptions.h"
#include "document/twConversions.h"

#include "cadcam/twMesh.h"
#include "cadcam/twSTLReader.h"
#include "misc/twFileName.h"

#include <cstdio>
#include <functional>
#include <string_view>

namespace {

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

// Which part of the user interface shows what a row changed.
enum class Refresh { None, Tree, NodeGrid };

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

bool IsCollisionType(int type) {
    return type == Vornal::NT_TOOL || type == Vornal::NT_PROCESS || type == Vornal::NT_MESHCHAIN;
}

} // namespace

void CVornalApplicationDoc::OnNodePropertyChanged(const misc::twstring& key, twVariant value,
                                                  Properties* siblings) {
    Vornal::twVornalInterface* manager = GetManager();
    if (manager == nullptr || siblings == nullptr)
        return;
    if (RefusedWhileRunning(L"node edit " + key))
        return;
    Vornal::twVornalInterface& library = *manager;

    if (IsKey(key, L"Add Node")) {
        const int type = SettingsOptions::NodeType.NumberOf(siblings->Get(L"Node Type").ToText()).value_or(0);
        if (type == Vornal::NT_NONE) {
            ShowMessage(L"Please select a Node Type.", platform::MessageIcon::None);
            return;
        }
        const Vornal::vnNodeID added = library.AddKinematicNode(NewNode(type));
        const misc::twAutoPointer<vnKinematicNode> node = library.GetKinematicNode(added);
        node->SetParent(Vornal::vnNodeID(siblings->Get(L"Node Parent ID").ToInt()));
        node->SetName(siblings->Get(L"Node Name").ToText());
        SimulationIndex index = GetCurrentIndex();
        index.node = added;
        SetCurrentIndex(index);
        Host().UpdateUI(index);
        return;
    }

    const Vornal::vnNodeID id(siblings->Get(L"nodeID").ToInt());
    if (!library.KinematicNodeExists(id))
        return;
    const misc::twAutoPointer<vnKinematicNode> held = library.GetKinematicNode(id);
    vnKinematicNode& node = *held;
    const int type = node.GetType();
    const auto element = [&] { return Vornal::vnChainElementID(siblings->Get(L"ChainElementID").ToInt()); };
    const auto chain = [&] { return NodeAs<vnKinematicMeshChainNode>(node).meshChain; };
    const bool isChain = type == Vornal::NT_MESHCHAIN;

    Refresh refresh = Refresh::None;
    if (IsKey(key, L"Node Name")) {
        node.SetName(value.ToText());
        refresh = Refresh::Tree;
    } else if (IsKey(key, L"Node Parent ID")) {
        node.SetParent(Vornal::vnNodeID(value.ToInt()));
        refresh = Refresh::Tree;
    } else if (IsKey(key, L"Node Operation ID")) {
        const Vornal::vnOperationID operation(value.ToInt());
        switch (type) {
        case Vornal::NT_FREE:
            NodeAs<vnKinematicFreeNode>(node).operation = operation;
            break;
        case Vornal::NT_TOOL:
            library.ConnectToolToOperation(NodeAs<vnKinematicToolNode>(node).tool, operation);
            break;
        case Vornal::NT_PROCESS:
            library.ConnectProcessToOperation(NodeAs<vnKinematicProcessNode>(node).process, operation);
            break;
        case Vornal::NT_MESHCHAIN:
            library.ConnectMeshChainToOperation(chain(), operation);
            break;
        default:
            throw NodeTypeError(L"unknown node type descriptor");
        }
    } else if (IsKey(key, L"Node Process ID")) {
        if (type != Vornal::NT_PROCESS)
            throw NodeTypeError(L"wrong node type descriptor for process node.");
        NodeAs<vnKinematicProcessNode>(node).process = Vornal::vnProcessID(value.ToInt());
        refresh = Refresh::NodeGrid;
    } else if (IsKey(key, L"Node Tool ID")) {
        if (type != Vornal::NT_TOOL)
            throw NodeTypeError(L"wrong node type descriptor for tool node.");
        NodeAs<vnKinematicToolNode>(node).tool = Vornal::vnToolID(value.ToInt());
        refresh = Refresh::NodeGrid;
    } else if (IsKey(key, L"Node MeshChain ID")) {
        if (!isChain)
            throw NodeTypeError(L"wrong node type descriptor for mesh chain node.");
        NodeAs<vnKinematicMeshChainNode>(node).meshChain = Vornal::vnMeshChainID(value.ToInt());
        refresh = Refresh::NodeGrid;
    } else if (IsKey(key, L"Node Visible")) {
        if (isChain)
            library.SetMeshChainVisible(chain(), siblings->Get(L"Visible").ToBool());
    } else if (IsKey(key, L"Node Add Mesh")) {
        if (isChain && AddNodeMesh(library, NodeAs<vnKinematicMeshChainNode>(node)))
            refresh = Refresh::Tree;
    } else if (IsKey(key, L"Node Remove Mesh")) {
        if (isChain)
            library.RemoveChainElement(chain(), element());
        refresh = Refresh::Tree;
    } else if (IsKey(key, L"Node Mesh Color") || IsKey(key, L"Node Mesh Alpha")) {
        if (isChain) {
            const Vornal::vnChainElementID e = element();
            Vornal::vnColor color = library.GetChainElementColor(chain(), e);
            if (IsKey(key, L"Node Mesh Alpha"))
                color.alpha = value.ToFloat();
            else
                color = PackedToColor(value.ToUInt(), color.alpha);
            library.SetChainElementColor(chain(), e, color);
        }
        refresh = Refresh::NodeGrid;
    } else if (IsKey(key, L"Node Mesh Wire")) {
        if (isChain)
            library.SetChainElementWire(chain(), element(), value.ToBool());
    } else if (IsKey(key, L"Node Scale Mesh")) {
        if (isChain)
            ScaleNodeMesh(library, chain(), element(), value.ToFloat());
        refresh = Refresh::NodeGrid;
    } else if (IsKey(key, L"Set Axis")) {
        if (type != Vornal::NT_AXIS)
            throw NodeTypeError(L"wrong node type descriptor for axis node.");
        const auto read = [&](std::wstring_view name) { return siblings->Get(name).ToFloat(); };
        const cadcam::twTPoint3d<float> direction(read(L"Axis Direction X"), read(L"Axis Direction Y"),
                                                  read(L"Axis Direction Z"));
        const cadcam::twTPoint3d<float> position(read(L"Axis Position X"), read(L"Axis Position Y"),
                                                 read(L"Axis Position Z"));
        const float axisValue = read(L"Axis Value");
        auto& axis = NodeAs<vnKinematicAxisNode>(node);
        axis.direction = direction;
        axis.position = position;
        axis.value = axisValue;
    } else if (IsKey(key, L"Remove Node")) {
        library.RemoveKinematicNode(id);
        refresh = Refresh::Tree;
    } else if (IsKey(key, L"Collision Check")) {
        if (IsCollisionType(type))
            SetNodeCollisionCheck(library, node, siblings->Get(L"Collision Check").ToBool());
        refresh = Refresh::NodeGrid;
    } else if (IsKey(key, L"Set Safety Distance") || IsKey(key, L"Remove Safety Distance")) {
        if (IsCollisionType(type) && !EditSafetyDistances(library, node, key, *siblings))
            return;
        refresh = Refresh::NodeGrid;
    } else if (IsKey(key, L"Collision Add To Scene")) {
        if (IsCollisionType(type)) {
            const bool on = siblings->Get(L"Collision Add To Scene").ToBool();
            if (type == Vornal::NT_TOOL) {
                const Vornal::vnToolID tool = NodeAs<vnKinematicToolNode>(node).tool;
                on ? library.AddToolToCollisionScene(tool) : library.RemoveToolFromCollisionScene(tool);
            } else if (type == Vornal::NT_PROCESS) {
                const Vornal::vnProcessID process = NodeAs<vnKinematicProcessNode>(node).process;
                on ? library.AddWorkpieceToCollisionScene(process)
                   : library.RemoveWorkpieceFromCollisionScene(process);
            } else {
                on ? library.AddMeshChainToCollisionScene(chain())
                   : library.RemoveMeshChainFromCollisionScene(chain());
            }
        }
    }

    SimulationIndex index = GetCurrentIndex();
    index.node = id;
    SetCurrentIndex(index);
    if (refresh == Refresh::Tree)
        Host().UpdateUI(index);
    else if (refresh == Refresh::NodeGrid)
        Host().UpdateNodeProperties(id);
}

bool CVornalApplicationDoc::AddNodeMesh(Vornal::twVornalInterface& library,
                                        Vornal::vnKinematicMeshChainNode& node) {
    if (node.meshChain.IsEqual(-1))
        node.meshChain = library.AddMeshChain();
    const Vornal::vnMeshChainID chain = node.meshChain;
    misc::twAutoPointer<cadcam::twTMesh<float>> mesh;
    misc::twstring path;
    if (!LoadNodeMesh(mesh, path))
        return false;
    library.AddChainElement(chain, mesh);
    library.SetMeshChainVisible(chain, true);
    node.SetName(misc::twFileName(path, false).GetName());
    Host().SetStatusText(L"Mesh " + path + L" successfully loaded.");
    return true;
}

void CVornalApplicationDoc::ScaleNodeMesh(Vornal::twVornalInterface& library,
                                          const Vornal::vnMeshChainID& chain,
                                          const Vornal::vnChainElementID& element, float factor) {
    AppTrace(L"Node Scale Mesh: chainID = " + misc::ToString(chain.GetID()) + L": elementID = " +
             misc::ToString(element.GetID()) + L": scale = " + misc::ToString(factor));
    if (!library.ChainElementExists(chain, element))
        return;
    const misc::twAutoPointer<cadcam::twTMesh<float>> mesh = library.GetChainElementMesh(chain, element);
    if (!mesh)
        return;
    const Vornal::vnColor color = library.GetChainElementColor(chain, element);
    const double scale = factor;
    mesh->Scale(mesh->GetUnits(), scale);
    // A new element, so that whatever the library derived from the old mesh is rebuilt.
    const Vornal::vnChainElementID replacement = library.AddChainElement(chain, mesh);
    library.SetChainElementColor(chain, replacement, color);
    library.SetChainElementFlag(chain, replacement, 1);
    library.RemoveChainElement(chain, element);
}

void CVornalApplicationDoc::SetNodeCollisionCheck(Vornal::twVornalInterface& library,
                                                  Vornal::vnKinematicNode& node, bool on) {
    const std::vector<float> distances{0.0f};
    switch (node.GetType()) {
    case Vornal::NT_TOOL: {
        const Vornal::vnToolID tool = NodeAs<vnKinematicToolNode>(node).tool;
        on ? library.EnableToolCollisionCheck(tool, distances) : library.DisableToolCollisionCheck(tool);
        break;
    }
    case Vornal::NT_PROCESS: {
        const Vornal::vnProcessID process = NodeAs<vnKinematicProcessNode>(node).process;
        on ? library.EnableWorkpieceCollisionCheck(process, distances)
           : library.DisableWorkpieceCollisionCheck(process);
        break;
    }
    default: {
        const Vornal::vnMeshChainID chain = NodeAs<vnKinematicMeshChainNode>(node).meshChain;
        std::vector<Vornal::vnChainElementID> elements;
        library.GetChainElementIDs(chain, elements);
        for (const Vornal::vnChainElementID& element : elements)
            on ? library.EnableChainElementCollisionCheck(chain, element, distances)
               : library.DisableChainElementCollisionCheck(chain, element);
    }
    }
}

bool CVornalApplicationDoc::EditSafetyDistances(Vornal::twVornalInterface& library,
                                                Vornal::vnKinematicNode& node, const misc::twstring& key,
                                                const Properties& siblings) {
    const int index = siblings.Get(L"Safety Distance Index").ToInt();
    const bool set = IsKey(key, L"Set Safety Distance");
    float distance = 0.0f;
    if (set) {
        distance = siblings.Get(L"Set Safety Distance").ToFloat();
        if (distance < 0.0f) {
            ShowMessage(L"Negative safety distances are not allowed!\n", platform::MessageIcon::None);
            return false;
        }
    }
    const SafetyDistances distances = DistancesOf(library, node);
    std::vector<float> list = distances.read();
    const bool existing = index >= 0 && static_cast<std::size_t>(index) < list.size();
    if (set && index == -1) {
        list.push_back(distance);
    } else if (!existing) {
        AppTrace(L"WARNING: " + key + L": no safety distance " + misc::ToString(index) + L" of " +
                 misc::ToString(static_cast<unsigned>(list.size())) + L", nothing changed.");
        return false;
    } else if (set) {
        list[static_cast<std::size_t>(index)] = distance;
    } else {
        list.erase(list.begin() + index);
    }
    distances.write(list);
    return true;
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
