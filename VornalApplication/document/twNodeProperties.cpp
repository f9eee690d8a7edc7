/*
 * Builds the node panel's property grid from the library and turns the user's edits there into
 * dispatched commands. SetupProperties clears the grid and shows either the rows of an existing
 * node (identity, type-specific IDs, collision and safety distances, origin or axis, and
 * mesh-chain elements) or a form for creating one, then re-applies the remembered group expansion.
 * Items carry their settings key and, for most, the node ID, so OnPropertyChanged can tell what
 * changed. A table of special edits gathers extra values into a copy of the item's bag or stops
 * the dispatch; other edits pass their value straight to the dispatcher.
 */
#include "document/twNodeProperties.h"

#include "document/AppTrace.h"
#include "document/PropertyEdits.h"
#include "document/SettingsKeys.h"
#include "document/SettingsOptions.h"
#include "document/SettingsTable.h"
#include "document/VornalApplicationDoc.h"
#include "document/twConversions.h"

#include "twVornalInterface/vnKinematicNode.h"

#include "misc/twException.h"

#include <algorithm>
#include <span>
#include <string_view>

using namespace Vornal;

namespace {

namespace Key = SettingsKeys;

// The label a node's setting shows under, which its refusals name.
misc::twstring Label(std::wstring_view key) {
    return misc::twstring(SettingsTable::NameOf(key));
}

// Traces the text and throws it as a misc::twException with code 0; the builders use it for node
// types they cannot show, and the group under construction is dropped with the throw.
[[noreturn]] void TraceAndThrow(const wchar_t* text) {
    AppTrace(text);
    throw misc::twException(0, text);
}

// Attaches the item to the group and tags it with its settings key and, when a node ID is given,
// with that ID; a null node leaves the item untagged, as with the Node ID and Node Type rows.
twGridItem* AddItem(twGridItem& group, std::unique_ptr<twGridItem> item, std::wstring_view key,
                    const int* node) {
    twGridItem* added = group.AddSubItem(std::move(item));
    SetPropertyKey(*added, key);
    if (node)
        SetPropertyNodeID(*added, *node);
    return added;
}

// Greyed out and read-only; Editable below turns both back on.
void Fixed(twGridItem& item) {
    item.Enable(false);
    item.AllowEdit(false);
}

void Editable(twGridItem& item) {
    item.Enable(true);
    item.AllowEdit(true);
}

// Throws on a null result, so every builder can dereference the node it gets back without a check
// of its own.
misc::twAutoPointer<vnKinematicNode> NodeOf(twVornalInterface& library, const vnNodeID& node) {
    misc::twAutoPointer<vnKinematicNode> found = library.GetKinematicNode(node);
    if (!found)
        throw misc::twException(0, L"Null pointer exception.");
    return found;
}

// Copies the values of the named items into the bag under their keys; false when the first is
// missing.
bool CollectValues(const twPropertyGrid& grid, std::span<const std::wstring_view> keys, Properties& bag) {
    // Only the first key is required: later keys that are missing are skipped. So for the origin
    // keys, a grid with OriginX but without OriginAngle still dispatches the values it found.
    bool first = true;
    for (const std::wstring_view key : keys) {
        const twGridItem* found = grid.FindProperty(misc::twstring(key), &bag);
        if (!found && first)
            return false;
        if (found)
            bag.Set(key, found->GetValue());
        first = false;
    }
    return true;
}

// What a new node needs besides the Add Node switch: its type, parent and name, gathered from the
// creation form.
constexpr std::wstring_view NewNodeKeys[] = {Key::NodeType, Key::NodeParentID, Key::NodeName};
// The seven origin values (position, angle and axis) that go along with a Set Origin command.
constexpr std::wstring_view OriginKeys[] = {Key::OriginX,     Key::OriginY,     Key::OriginZ,
                                            Key::OriginAngle, Key::OriginAxisX, Key::OriginAxisY,
                                            Key::OriginAxisZ};

// What an edit of one item needs besides its own value.
struct EditContext {
    const misc::twstring& key;
    twGridItem& item;
    Properties& bag;
    const twPropertyGrid& grid;
    CVornalApplicationDoc& document;
    bool IsTrue() const { return item.GetValue().ToBool(); }
};

// Each gathers what the edit's dispatch needs into the bag; false when the handling ends without a
// dispatch.
bool AddNode(const EditContext& edit) {
    // The switch goes back to false at once, whatever happens next, so the Add Node row never
    // stays checked. Unchecking it dispatches nothing, and neither does a form whose Node Type row
    // cannot be found.
    const bool add = edit.IsTrue();
    SetFalse(edit.item);
    return add && CollectValues(edit.grid, NewNodeKeys, edit.bag);
}

// Dispatches only when the switch is on and the OriginX row is found. Otherwise the switch is
// reset, with a trace when it was on, because the values cannot be sent.
bool SetOrigin(const EditContext& edit) {
    if (edit.IsTrue() && CollectValues(edit.grid, OriginKeys, edit.bag))
        return true;
    if (edit.IsTrue())
        AppTrace(L"twVNNodePropertiesBar::OnPropertyChanged() can't find origin properties.");
    SetFalse(edit.item);
    return false;
}

// Turning the switch off only resets it. When it is on, the axis values are gathered, and the
// first axis key must be present for a dispatch.
bool SetAxis(const EditContext& edit) {
    if (!edit.IsTrue()) {
        SetFalse(edit.item);
        return false;
    }
    if (!CollectValues(edit.grid, Key::AxisValues, edit.bag)) {
        AppTrace(L"twVNNodePropertiesBar::OnPropertyChanged() can't find Axis Node properties.");
        return false;
    }
    return true;
}

// A node's switch goes to the library under the key the library reads.
bool NodeSwitch(const EditContext& edit, std::wstring_view libraryKey) {
    // Looks the changed key up in the grid again and copies that row's value under the library's
    // key. The two keys differ for the visible switch (NodeVisible is sent as Visible) and are the
    // same for the collision switches.
    const twGridItem* found = edit.grid.FindProperty(edit.key, &edit.bag);
    if (!found) {
        AppTrace(L"twVNNodePropertiesBar::OnPropertyChanged() can't find '" + edit.key + L"' properties.");
        return false;
    }
    edit.bag.Set(libraryKey, found->GetValue());
    return true;
}

// The operation shown beside a process follows the process chosen.
bool ChooseProcess(const EditContext& edit) {
    // The displayed operation ID is updated only when the operation row is shown and the library
    // holds the new process. It always returns true, so the new process ID is dispatched even when
    // the library does not hold it.
    const vnProcessID process(edit.item.GetValue().ToInt());
    twGridItem* operation = edit.grid.FindProperty(misc::twstring(Key::NodeOperationID), &edit.bag);
    twVornalInterface* library = edit.document.GetManager();
    if (operation && library && library->ProcessExists(process))
        operation->SetValue(library->GetProcessOperation(process).GetID());
    return true;
}

bool PassValue(const EditContext& edit) {
    edit.bag.Set(edit.key, edit.item.GetValue());
    return true;
}

// Unchecking a remove switch only resets it. Checking it dispatches the item's true value, along
// with the index the builder stored on the item.
bool RemoveSafetyDistance(const EditContext& edit) {
    if (!edit.IsTrue()) {
        SetFalse(edit.item);
        return false;
    }
    return PassValue(edit);
}

// Every node edit that does more than pass on its value. An edit with its own handler traces what it
// was doing and shows its own box when gathering throws; the others run under the document's guard.
struct NodeEdit {
    std::wstring_view key;
    bool (*gather)(const EditContext&);
    const wchar_t* doing = nullptr;
    const wchar_t* box = nullptr;
    // A command that shows False again once dispatched, unless the dispatch rebuilt the grid.
    bool standsBack = false;
};
// Looked up by key in OnPropertyChanged. Only Set Origin and Set Axis reset their switch after
// dispatch. The process ID edit alone has no texts, so its gathering runs under the document's
// RunEdit guard.
constexpr NodeEdit NodeEdits[] = {
    {Key::AddNode, AddNode, L"while adding a node.", L"ERROR while adding a node."},
    {Key::SetOrigin, SetOrigin, L"while setting the origin", L"ERROR while setting the origin.", true},
    {Key::NodeVisible, [](const EditContext& edit) { return NodeSwitch(edit, Key::Visible); },
     L"while setting node visible.", L"ERROR while setting node visible."},
    {Key::SetAxis, SetAxis, L"while setting axis values.", L"ERROR while setting axis values.", true},
    {Key::CollisionCheck, [](const EditContext& edit) { return NodeSwitch(edit, Key::CollisionCheck); },
     L"while setting check collision.", L"ERROR while setting check collision."},
    {Key::SetSafetyDistance, PassValue, L"while setting safety distance.",
     L"ERROR while setting safety distance."},
    {Key::RemoveSafetyDistance, RemoveSafetyDistance, L"while removing safety distance.",
     L"ERROR while removing safety distance."},
    {Key::CollisionAddToScene,
     [](const EditContext& edit) { return NodeSwitch(edit, Key::CollisionAddToScene); },
     L"while adding collision to scene.", L"ERROR while adding collision to scene."},
    {Key::NodeProcessID, ChooseProcess},
};

} // namespace

// Type numbers that the options table does not know show as "undefined".
misc::twstring twNodeProperties::NodeTypeText(int type) {
    const auto text = SettingsOptions::NodeType.TextOf(type);
    return text ? misc::twstring(*text) : misc::twstring(L"undefined");
}

// Clears the grid first. Then it builds the existing node's rows when the library holds the node,
// and otherwise the creation form, including when there is no library. Expansion is applied last
// because Apply acts only on groups already in the grid.
void twNodeProperties::SetupProperties(const vnNodeID& node) {
    if (!document_)
        return;
    ClearProperties();
    AppTrace(FormatText(L"Setup Node properties for nodeID = %d", node.GetID()));
    twVornalInterface* library = document_->GetManager();
    if (library && library->KinematicNodeExists(node))
        AddNodeProperties(node);
    else
        AddNodeCreationProperties();
    expansion_.Apply(grid_);
}

// Expands the group itself and records it by its place, so the next rebuild, such as one after a
// time change, shows it the same way.
void twNodeProperties::GroupExpanded(twGridItem& group, bool expanded) {
    group.Expand(expanded);
    expansion_.Remember(grid_, group, expanded);
}

// none (-1) tags the Name, Parent and Add Node rows as belonging to no node; Node ID and Node Type
// carry no node ID at all. The Node Type list starts at NT_NONE, and checking Add Node collects
// type, parent and name.
void twNodeProperties::AddNodeCreationProperties() {
    if (!document_)
        return;
    const int none = -1;
    auto group = twGridItem::Group(L"Node Creation");
    Fixed(*AddItem(*group, twGridItem::Value(L"Node ID", -1, L"Unique node ID."), Key::NodeID, nullptr));
    Editable(*AddItem(*group, twGridItem::Value(Label(Key::NodeName), L"", L"Free node name."), Key::NodeName,
                      &none));
    AddItem(*group,
            twGridItem::List(L"Node Type", L"NT_NONE", L"Defines what type of node should be created.",
                             OptionTexts(SettingsOptions::NodeTypeOptions)),
            Key::NodeType, nullptr);
    AddItem(*group,
            twGridItem::Value(Label(Key::NodeParentID), -1,
                              L"The parent of this node or -1 if this node is a root node."),
            Key::NodeParentID, &none);
    AddItem(*group, twGridItem::Value(L"Add Node", false, L"Add a new node to the kinematic tree."),
            Key::AddNode, &none);
    grid_.AddProperty(std::move(group));
}

// Checks the library again itself, so it adds nothing for a node that is gone even when it is
// called without SetupProperties.
void twNodeProperties::AddNodeProperties(const vnNodeID& node) {
    twVornalInterface* library = document_ ? document_->GetManager() : nullptr;
    if (!library || !library->KinematicNodeExists(node))
        return;
    const misc::twAutoPointer<vnKinematicNode> kinematic = NodeOf(*library, node);
    const int type = kinematic->GetType();
    // n tags every row a user edit is dispatched from, so the dispatcher knows which node the edit
    // targets.
    const int n = node.GetID();

    auto group = twGridItem::Group(L"Node Properties");
    Fixed(*AddItem(*group, twGridItem::Value(L"Node ID", n, L"Unique node ID."), Key::NodeID, nullptr));
    Editable(*AddItem(*group,
                      twGridItem::Value(Label(Key::NodeName), kinematic->GetName(), L"Non unique node name."),
                      Key::NodeName, &n));
    Fixed(*AddItem(*group, twGridItem::Value(L"Node Type", NodeTypeText(type), L"Type of the node."),
                   Key::NodeType, nullptr));
    AddItem(*group,
            twGridItem::Value(Label(Key::NodeParentID), kinematic->GetParent().GetID(),
                              L"The parent of this node or -1 if this node is a root node."),
            Key::NodeParentID, &n);
    AddItem(*group,
            twGridItem::Value(
                L"Remove Node", false,
                L"Remove the selected node. If the node is a parent, the child's parent will set to "
                L"the upper parent or -1, when no parent is found."),
            Key::RemoveNode, &n);

    // Adds the rows that depend on the type: the linked object's ID and its operation ID, shown as
    // -1 when the library does not hold the object. Axis nodes add nothing here, and any other
    // type throws before the group reaches the grid.
    switch (type) {
    case NT_FREE: {
        const auto& free = static_cast<const vnKinematicFreeNode&>(*kinematic);
        AddItem(*group,
                twGridItem::Value(Label(Key::NodeOperationID), free.operation.GetID(),
                                  L"Operation ID connected to this free node."),
                Key::NodeOperationID, &n);
        break;
    }
    case NT_TOOL: {
        const vnToolID tool = static_cast<const vnKinematicToolNode&>(*kinematic).tool;
        const int operation = library->ToolExists(tool) ? library->GetToolOperation(tool).GetID() : -1;
        AddItem(*group, twGridItem::Value(Label(Key::NodeToolID), tool.GetID(), L"ID of this tool node."),
                Key::NodeToolID, &n);
        AddItem(
            *group,
            twGridItem::Value(Label(Key::NodeOperationID), operation, L"Operation ID connected to the tool."),
            Key::NodeOperationID, &n);
        break;
    }
    case NT_PROCESS: {
        const vnProcessID process = static_cast<const vnKinematicProcessNode&>(*kinematic).process;
        const int operation =
            library->ProcessExists(process) ? library->GetProcessOperation(process).GetID() : -1;
        AddItem(*group,
                twGridItem::Value(Label(Key::NodeProcessID), process.GetID(), L"ID of this process node."),
                Key::NodeProcessID, &n);
        AddItem(*group,
                twGridItem::Value(Label(Key::NodeOperationID), operation,
                                  L"Operation ID connected to this process node."),
                Key::NodeOperationID, &n);
        break;
    }
    case NT_MESHCHAIN: {
        const vnMeshChainID chain = static_cast<const vnKinematicMeshChainNode&>(*kinematic).meshChain;
        // exists guards both the operation lookup and the visibility query: a chain the library
        // lacks shows operation -1 and not visible.
        const bool exists = library->MeshChainExists(chain);
        AddItem(*group,
                twGridItem::Value(Label(Key::NodeMeshChainID), chain.GetID(), L"MeshChain ID of this node."),
                Key::NodeMeshChainID, &n);
        AddItem(*group,
                twGridItem::Value(Label(Key::NodeOperationID),
                                  exists ? library->GetMeshChainOperation(chain).GetID() : -1,
                                  L"Operation ID connected to this chain node."),
                Key::NodeOperationID, &n);
        AddItem(*group,
                twGridItem::Value(Label(Key::NodeVisible), exists && library->IsMeshChainVisible(chain),
                                  L"Set the mesh chain visble(true) or not (false)."),
                Key::NodeVisible, &n);
        AddItem(*group, twGridItem::Value(L"Add Mesh", false, L"Add a mesh to this node."), Key::NodeAddMesh,
                &n);
        break;
    }
    case NT_AXIS:
        break;
    default:
        TraceAndThrow(L"twVNNodePropertiesBar::AddNodeProperties() unknown node type descriptor");
    }

    // Collision rows come first, though AddCollisionProperties adds nothing for free and axis
    // nodes. Axis nodes then get their axis rows instead of an origin, and mesh chains get their
    // element rows last.
    AddCollisionProperties(node, *group);
    if (type == NT_AXIS) {
        AddAxisProperties(node, *group);
    } else {
        // Negative current times are clamped to 0, so a time of -1.5 reads the origin at position
        // 0.
        const float time = std::max(document_->GetCurrentIndex().time, 0.0f);
        AddOriginProperties(node, vnSynchronousPosition(time), *group);
    }
    if (type == NT_MESHCHAIN)
        AddChainElementProperties(node, *group);
    grid_.AddProperty(std::move(group));
}

// For every chain element, adds five rows, each tagged with the node and with the element's ID
// under ChainElementID, so an edit knows which element it targets. The group starts collapsed.
void twNodeProperties::AddChainElementProperties(const vnNodeID& node, twGridItem& parent) {
    twVornalInterface* library = document_ ? document_->GetManager() : nullptr;
    if (!library)
        return;
    const misc::twAutoPointer<vnKinematicNode> kinematic = NodeOf(*library, node);
    const vnMeshChainID chain = static_cast<const vnKinematicMeshChainNode&>(*kinematic).meshChain;
    std::vector<vnChainElementID> elements;
    library->GetChainElementIDs(chain, elements);
    const int n = node.GetID();

    auto group = twGridItem::Group(L"Chain elements.");
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const vnChainElementID& element = elements[i];
        // The colour is split: red, green and blue go into the colour row packed by ColorToPacked,
        // and alpha into its own row.
        const vnColor colour = library->GetChainElementColor(chain, element);
        const twVariant elementID(element.GetID());
        const auto add = [&](std::unique_ptr<twGridItem> item, std::wstring_view key) {
            SetPropertyValue(*AddItem(*group, std::move(item), key, &n), Key::ChainElementID, elementID);
        };
        add(twGridItem::Colour(Label(Key::NodeMeshColor), ColorToPacked(colour),
                               L"Base color to use for the mesh."),
            Key::NodeMeshColor);
        add(twGridItem::Value(Label(Key::NodeMeshAlpha), colour.alpha,
                              L"Transpanrency value alpha from 0.0 to 1.0 (opaque)."),
            Key::NodeMeshAlpha);
        add(twGridItem::Value(Label(Key::NodeMeshWire), library->IsChainElementWire(chain, element),
                              L"Show mesh as wire frame."),
            Key::NodeMeshWire);
        // The scale is not read from the library; the row always starts at 1.0.
        add(twGridItem::Value(
                Label(Key::NodeScaleMesh), 1.0f,
                L"Replace current mesh by the new scaled mesh. A small precision lost is possible."),
            Key::NodeScaleMesh);
        // Remove rows are numbered by position in the element list (Remove Mesh 0, 1, …), not by
        // element ID.
        add(twGridItem::Value(FormatText(L"Remove Mesh %u", static_cast<unsigned>(i)), false,
                              L"Remove this mesh from the simulation."),
            Key::NodeRemoveMesh);
    }
    group->Expand(false);
    parent.AddSubItem(std::move(group));
}

// Throws when the node is not an axis node. Shows the direction, position and value held in the
// axis node's own data. Set Axis is the only row here tagged with the node, and the group starts
// expanded.
void twNodeProperties::AddAxisProperties(const vnNodeID& node, twGridItem& parent) {
    twVornalInterface* library = document_ ? document_->GetManager() : nullptr;
    if (!library)
        return;
    const misc::twAutoPointer<vnKinematicNode> kinematic = NodeOf(*library, node);
    if (kinematic->GetType() != NT_AXIS)
        TraceAndThrow(L"twVNNodePropertiesBar::AddAxisProperties() wrong node type descriptor");
    const auto& axis = static_cast<const vnKinematicAxisNode&>(*kinematic);
    const int n = node.GetID();

    auto group = twGridItem::Group(L"Axis/Shaft");
    const auto add = [&](std::wstring_view key, float value, const wchar_t* description) {
        AddItem(*group, twGridItem::Value(Label(key), value, description), key, nullptr);
    };
    add(Key::AxisDirectionX, axis.direction.x, L"Axis X direction (-1.0f or 1.0f). ");
    add(Key::AxisDirectionY, axis.direction.y, L"Axis shift to Y direction (-1.0f or 1.0f).");
    add(Key::AxisDirectionZ, axis.direction.z, L"Axis shift to Z direction (-1.0f or 1.0f).");
    add(Key::AxisPositionX, axis.position.x, L"Axis shift to X position.");
    add(Key::AxisPositionY, axis.position.y, L"Axis shift to Y position.");
    add(Key::AxisPositionZ, axis.position.z, L"Axis shift to Z position.");
    add(Key::AxisValue, axis.value, L"Axis value, means rotation angle in degrees.");
    AddItem(*group, twGridItem::Value(L"Set Axis", false, L"Set this axis values to the node."), Key::SetAxis,
            &n);
    group->Expand(true);
    parent.AddSubItem(std::move(group));
}

// Reads the collision state of the linked tool, workpiece or mesh chain. When the library lacks
// the object, the rows show unchecked, no distances and not in the scene. Distances are read only
// while checking is on, so with checking off only the Add new row shows. Free and axis nodes get
// no collision group.
void twNodeProperties::AddCollisionProperties(const vnNodeID& node, twGridItem& parent) {
    twVornalInterface* library = document_ ? document_->GetManager() : nullptr;
    if (!library)
        return;
    const misc::twAutoPointer<vnKinematicNode> kinematic = NodeOf(*library, node);
    bool checking = false;
    bool scene = false;
    std::vector<float> distances;
    const wchar_t* title = nullptr;
    switch (kinematic->GetType()) {
    case NT_TOOL: {
        title = L"Tool Collision";
        const vnToolID tool = static_cast<const vnKinematicToolNode&>(*kinematic).tool;
        if (library->ToolExists(tool)) {
            checking = library->IsToolCollisionChecked(tool);
            if (checking)
                library->GetToolSafetyDistances(tool, distances);
            scene = library->IsToolInCollisionScene(tool);
        }
        break;
    }
    case NT_PROCESS: {
        title = L"Workpiece Collision";
        const vnProcessID process = static_cast<const vnKinematicProcessNode&>(*kinematic).process;
        if (library->ProcessExists(process)) {
            checking = library->IsWorkpieceCollisionChecked(process);
            if (checking)
                library->GetWorkpieceSafetyDistances(process, distances);
            scene = library->IsWorkpieceInCollisionScene(process);
        }
        break;
    }
    case NT_MESHCHAIN: {
        title = L"Mesh Chain Collision";
        const vnMeshChainID chain = static_cast<const vnKinematicMeshChainNode&>(*kinematic).meshChain;
        if (library->MeshChainExists(chain)) {
            std::vector<vnChainElementID> elements;
            library->GetChainElementIDs(chain, elements);
            // An empty chain keeps checking off and has no distances, but its scene flag is still
            // read.
            if (!elements.empty()) {
                // The first element's setting stands for the whole chain.
                checking = library->IsChainElementCollisionChecked(chain, elements.front());
                if (checking)
                    library->GetMeshChainSafetyDistances(chain, distances);
            }
            scene = library->IsMeshChainInCollisionScene(chain);
        }
        break;
    }
    default:
        return;
    }
    const int n = node.GetID();
    auto group = twGridItem::Group(title);
    AddItem(*group,
            twGridItem::Value(Label(Key::CollisionCheck), checking,
                              L"Check this node item for collision against the collision scene."),
            Key::CollisionCheck, &n);
    AddSafetyDistanceProperties(*group, node, distances);
    AddItem(*group,
            twGridItem::Value(Label(Key::CollisionAddToScene), scene,
                              L"This node item is part of the collision scene."),
            Key::CollisionAddToScene, &n);
    group->Expand(true);
    parent.AddSubItem(std::move(group));
}

// Each distance gets an editable value row and a remove switch, both tagged with its index. With
// two distances the rows are dist 0, remove 0, dist 1, remove 1, then Add new, whose index -1 is
// distinct from every existing index.
void twNodeProperties::AddSafetyDistanceProperties(twGridItem& parent, const vnNodeID& node,
                                                   const std::vector<float>& distances) {
    if (!document_)
        return;
    const int n = node.GetID();
    auto group = twGridItem::Group(L"Safety distances.");
    for (std::size_t i = 0; i < distances.size(); ++i) {
        const twVariant index(static_cast<unsigned>(i));
        twGridItem* distance =
            AddItem(*group,
                    twGridItem::Value(FormatText(L"dist %u", static_cast<unsigned>(i)), distances[i],
                                      L"Safety distance for this node item."),
                    Key::SetSafetyDistance, &n);
        SetPropertyValue(*distance, Key::SafetyDistanceIndex, index);
        Editable(*distance);
        twGridItem* remove =
            AddItem(*group,
                    twGridItem::Value(FormatText(L"remove %u", static_cast<unsigned>(i)), false,
                                      L"Remove this distance from the distance list."),
                    Key::RemoveSafetyDistance, &n);
        SetPropertyValue(*remove, Key::SafetyDistanceIndex, index);
    }
    twGridItem* added = AddItem(
        *group, twGridItem::Value(L"Add new", -1.0f, L"Add safety distance >= 0.0f for this node item."),
        Key::SetSafetyDistance, &n);
    SetPropertyValue(*added, Key::SafetyDistanceIndex, twVariant(-1));
    Editable(*added);
    group->Expand(false);
    parent.AddSubItem(std::move(group));
}

// Reads the origin at position t. Free nodes read it from their own origin list, processes and
// mesh chains from the library at t, and tools from the library without a time. An object the
// library lacks leaves a default vnOrigin, and axis or unknown types throw.
void twNodeProperties::AddOriginProperties(const vnNodeID& node, const vnSynchronousPosition& position,
                                           twGridItem& parent) {
    twVornalInterface* library = document_ ? document_->GetManager() : nullptr;
    if (!library)
        return;
    const float t = position.GetPosition();
    vnOrigin origin;
    const misc::twAutoPointer<vnKinematicNode> kinematic = NodeOf(*library, node);
    const wchar_t* title = nullptr;
    switch (kinematic->GetType()) {
    case NT_FREE:
        title = L"Origin";
        origin = static_cast<const vnKinematicFreeNode&>(*kinematic).origins.GetOrigin(t);
        break;
    case NT_TOOL: {
        title = L"Tool Origin";
        const vnToolID tool = static_cast<const vnKinematicToolNode&>(*kinematic).tool;
        if (library->ToolExists(tool))
            origin = library->GetToolOrigin(tool);
        break;
    }
    case NT_PROCESS: {
        title = L"Workpiece Origin";
        const vnProcessID process = static_cast<const vnKinematicProcessNode&>(*kinematic).process;
        if (library->ProcessExists(process))
            origin = library->GetWorkpieceOrigin(process, t);
        break;
    }
    case NT_MESHCHAIN: {
        title = L"Mesh Origin";
        const vnMeshChainID chain = static_cast<const vnKinematicMeshChainNode&>(*kinematic).meshChain;
        if (library->MeshChainExists(chain))
            origin = library->GetMeshChainOrigin(chain, t);
        break;
    }
    default:
        TraceAndThrow(L"twVNNodePropertiesBar::AddOriginProperties() unknown node type descriptor");
    }

    auto group = twGridItem::Group(title);
    twGridItem* set = AddOriginItems(
        *group, origin, t, L"The actual selected synchronous position at synchronous position %8.2f.",
        L"node", [](twGridItem&) {});
    // Tags the Set row from AddOriginItems with the node, so the Set Origin edit is dispatched for
    // it.
    SetPropertyNodeID(*set, node.GetID());
    group->Expand(true);
    parent.AddSubItem(std::move(group));
}

// Sets the value from code, then handles it exactly as a user change; a null item is passed
// through to OnPropertyChanged.
int twNodeProperties::ChangePropertyValue(twGridItem* item, twVariant value) {
    if (item)
        item->SetValue(std::move(value));
    return OnPropertyChanged(item);
}

// Returns 1 only when there is no document, and 0 otherwise, whether or not anything was
// dispatched.
int twNodeProperties::OnPropertyChanged(twGridItem* item) {
    CVornalApplicationDoc* document = document_;
    if (!document)
        return 1;
    const twPropertyGrid::HandlerScope scope(grid_);
    // An empty key means there is nothing for this panel to handle.
    const misc::twstring key = ChangedKey(*document, item, L"twVNNodePropertiesBar");
    if (key.empty())
        return 0;
    // Copied so that gathering can add values for the dispatch without changing the item's own
    // bag.
    Properties bag = *item->GetBag();

    const auto edit = std::find_if(std::begin(NodeEdits), std::end(NodeEdits),
                                   [&](const NodeEdit& e) { return IsKey(key, e.key); });
    bool dispatch = true;
    if (edit != std::end(NodeEdits)) {
        const EditContext context{key, *item, bag, grid_, *document};
        // Edits with their own texts catch everything thrown while gathering, trace it and show
        // their box. The process edit runs under the document's RunEdit, and a false result from
        // it ends the handling.
        if (edit->doing) {
            try {
                dispatch = edit->gather(context);
            } catch (...) {
                AppTrace(misc::twstring(L"EXCEPTION twVNNodePropertiesBar::OnPropertyChanged() ") +
                         edit->doing);
                document->ShowMessage(edit->box, platform::MessageIcon::None);
                return 0;
            }
        } else if (!document->RunEdit(key, [&] { dispatch = edit->gather(context); })) {
            return 0;
        }
    }
    if (!dispatch)
        return 0;

    // Read before dispatch so that a rebuild by the dispatcher shows up afterwards as a changed
    // generation.
    const std::uint64_t generation = grid_.GetGeneration();
    const twVariant value = item->GetValue();
    // Without a dispatcher, gathering has still run, and the reset of a standing-back switch below
    // still applies.
    if (dispatch_)
        document->RunEdit(key, [&] { dispatch_(key, value, &bag); });
    // The dispatcher may have rebuilt the grid: the changed item is then no longer shown.
    if (edit != std::end(NodeEdits) && edit->standsBack && grid_.GetGeneration() == generation &&
        grid_.Contains(item))
        SetFalse(*item);
    return 0;
}
