/*
 * Loads an XML machine definition into the library in two stages. First, a Reader parses the whole
 * document with pugixml and checks every attribute into a Plan of processes and kinematic nodes.
 * Then Apply feeds that plan to the library through its interface, creating processes first and
 * then nodes in document order, parents before children, turning the plan's index links into
 * identifiers. Every refusal, from the reader or from the library, is thrown as a
 * misc::twException naming the definition, the line and the element. Checking without a library
 * runs only the reader, so tool identifiers are not looked up.
 */
#include "twVornal/io/twMachineDefinition.h"

#include "twVornal/model/twModelChecks.h"
#include "twVornal/model/twVornalException.h"

#include "misc/twException.h"
#include "misc/twIoFiles.h"

#include <pugixml.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <limits>
#include <locale.h>
#include <optional>
#include <set>
#include <stdlib.h>
#include <string>
#include <string_view>
#include <vector>

namespace Vornal::io {

namespace {

// 64 shifted left by 20 is 67108864 bytes, the largest definition file that will be read.
constexpr std::uint64_t kMaximumDefinitionSize = 64u << 20;
// Far deeper than any machine's chain of axes; the reader follows the nesting on the stack, so a
// deeper file is refused instead of overflowing it.
constexpr int kMaximumNodeDepth = 256;
// Figures are stored as floats; this leaves room for the sums and products made of them.
constexpr double kLargestFigure = 1e30;

// An element of the file, as a refusal names it.
struct Where {
    // The 1-based line on which the element starts, found by Line from its byte offset.
    std::size_t line = 0;
    std::string element;
};

// A time and a placement read from an <origin> element, kept with that element so a refusal from
// the library can point back to it.
struct OriginPlan {
    vnSynchronousPosition position;
    vnOrigin origin;
    Where where;
};

// One <element> of a mesh chain. The defaults equal those ReadElement applies to absent
// attributes: opaque grey, solid, unchecked, one safety distance of 0.
struct ElementPlan {
    Where where;
    misc::twAutoPointer<cadcam::twTMesh<float>> mesh;
    vnColor color{0.7f, 0.7f, 0.7f, 1.0f};
    bool wire = false;
    bool checked = false;
    std::vector<float> safety{0.0f};
};

// stock and target stay null when the process has no such child, and Apply then skips the matching
// library call. settings keep their defaults when no <settings> is given.
struct ProcessPlan {
    Where where;
    misc::twstring name;
    misc::twAutoPointer<vnGeometrieDef> stock;
    Where stockWhere;
    vnWorkpieceSettings settings;
    misc::twAutoPointer<vnGeometrieDef> target;
    Where targetWhere;
    std::vector<OriginPlan> origins;
};

// Nodes are stored in pre-order, so a node's parent always has a smaller index than the node
// itself.
struct NodePlan {
    Where where;
    misc::twAutoPointer<vnKinematicNode> node;
    int parent = -1;    // index into the plan's nodes
    int process = -1;   // index into the plan's processes
    bool chain = false; // a mesh-chain node makes its chain
    bool visible = true;
    bool inScene = false;
    std::vector<ElementPlan> elements;
    std::vector<OriginPlan> chainOrigins;
};

struct Plan {
    misc::twstring name;
    std::vector<ProcessPlan> processes;
    std::vector<NodePlan> nodes;
};

misc::twstring Refusal(const misc::twstring& name, const Where& where, const misc::twstring& reason) {
    return L"Cannot load the machine definition '" + name + L"', line " +
           misc::ToString(static_cast<std::uint64_t>(where.line)) + L", <" + misc::FromUtf8(where.element) +
           L">: " + reason + L".";
}

// A number as it was written, in its shortest exact form.
misc::twstring Figure(double value) {
    // std::to_chars without a format gives the shortest text that reads back to the same double:
    // 2147483647 prints as 2147483647, and 1e30 as 1e+30.
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return misc::FromUtf8(std::string(buffer, result.ptr));
}

// A figure from_chars found beyond double's range: infinite when too large; when too small the
// smallest double of its sign, so that a figure written above 0 stays above 0.
double BeyondDouble(std::string_view written) {
    // The C locale is built once, so strtod_l reads '.' as the decimal point whatever the process
    // locale. Thus 1e-400 yields the smallest positive double, and -1e400 yields minus infinity,
    // which Numbers then refuses as beyond the limit.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    const double value = strtod_l(std::string(written).c_str(), nullptr, c);
    return std::isinf(value) ? value : std::copysign(std::numeric_limits<double>::denorm_min(), value);
}

// Reads the document into a plan, naming file, line and element in every error. Values are checked
// with the rules the library's doors apply, and tool identifiers against the library the plan is
// for (none: only the file is checked), so that applying the plan never fails halfway.
class Reader {
public:
    // Only the span is kept, so the text must outlive the Reader. The folder is turned into bytes
    // once, for joining with relative mesh paths. With a null library, tool identifiers are not
    // looked up.
    Reader(std::span<const std::uint8_t> text, const misc::twstring& name, const misc::twstring& folder,
           const twVornalInterface* library)
        : text_(text), name_(name), folder_(misc::PathToBytes(folder)), library_(library) {}

    Plan Read() {
        pugi::xml_document document;
        const pugi::xml_parse_result parsed =
            document.load_buffer(text_.data(), text_.size(), pugi::parse_default, pugi::encoding_auto);
        if (!parsed)
            FailAtOffset(static_cast<std::size_t>(std::max<std::ptrdiff_t>(parsed.offset, 0)),
                         L"the XML is malformed: " + misc::FromUtf8(parsed.description()));
        const pugi::xml_node root = document.document_element();
        if (std::string_view(root.name()) != "machine")
            Fail(root, L"the root element must be <machine>");
        Allowed(root, {"version", "name"});
        // The library keeps no machine name, but the file is refused for one it could not keep.
        Rule(root,
             [&] { CheckName(misc::FromUtf8(Text(root, "name", std::string())), nullptr, L"the name"); });
        // Version defaults to 1 when absent. 2.5 and 0 are refused, and a version above
        // kMachineDefinitionVersion is refused by name rather than half read.
        const double version = Number(root, "version", 1.0);
        if (version != std::floor(version) || version < 1)
            Fail(root, L"the version must be a whole number from 1");
        if (version > kMachineDefinitionVersion)
            Fail(root, L"the file is of version " + Figure(version) + L", newer than the version " +
                           misc::ToString(kMachineDefinitionVersion) + L" this library reads");
        Plan plan;
        plan.name = name_;
        // Top-level nodes get parent -1 and depth 1. A <process> at the root is read into the plan
        // without being bound to any process node.
        for (pugi::xml_node child : Elements(root)) {
            const std::string_view tag = child.name();
            if (tag == "node")
                ReadNode(plan, child, -1, 1);
            else if (tag == "process")
                ReadProcess(plan, child);
            else
                Unknown(child, L"<node> or <process>");
        }
        return plan;
    }

private:
    // ---- Elements ----

    void ReadNode(Plan& plan, pugi::xml_node xml, int parent, int depth) {
        // Depth starts at 1 for a root node, so 256 levels are accepted. The 257th is refused
        // before its attributes are read.
        if (depth > kMaximumNodeDepth)
            Fail(xml, L"nodes are nested " + misc::ToString(depth) + L" deep here, more than the " +
                          misc::ToString(kMaximumNodeDepth) + L" a machine definition may nest");
        Allowed(xml,
                {"type", "name", "tool", "direction", "position", "value", "visible", "collision-scene"});
        const std::string type = Text(xml, "type", std::nullopt);
        NodePlan node;
        node.where = At(xml);
        node.parent = parent;
        // self is the index this node takes once pushed. It is taken before the push so that
        // children read by the recursion can name it as their parent.
        const int self = static_cast<int>(plan.nodes.size());
        if (type == "free") {
            node.node = misc::twAutoPointer<vnKinematicNode>(new vnKinematicFreeNode);
        } else if (type == "tool") {
            auto* tool = new vnKinematicToolNode;
            node.node = misc::twAutoPointer<vnKinematicNode>(tool);
            // Tool defaults to -1, meaning no tool. Any other identifier is looked up only when a
            // library is given, so a plain check accepts any whole number.
            tool->tool = vnToolID(WholeNumber(xml, "tool", -1));
            if (tool->tool.GetID() != -1 && library_ != nullptr && !library_->ToolExists(tool->tool))
                Fail(xml, L"the library has no tool " + misc::ToString(tool->tool.GetID()) +
                              L" (a tool node names one of its tools, or -1 for none)");
        } else if (type == "process") {
            node.node = misc::twAutoPointer<vnKinematicNode>(new vnKinematicProcessNode);
        } else if (type == "mesh-chain") {
            node.node = misc::twAutoPointer<vnKinematicNode>(new vnKinematicMeshChainNode);
            node.chain = true;
            node.visible = Flag(xml, "visible", true);
            node.inScene = Flag(xml, "collision-scene", false);
        } else if (type == "axis") {
            auto* axis = new vnKinematicAxisNode;
            node.node = misc::twAutoPointer<vnKinematicNode>(axis);
            axis->direction = Vector(xml, "direction", cadcam::twTPoint3d<float>{0, 0, 1});
            if (axis->direction.x == 0 && axis->direction.y == 0 && axis->direction.z == 0)
                Fail(xml, L"the axis direction must not be (0 0 0)");
            axis->position = Vector(xml, "position", cadcam::twTPoint3d<float>{});
            axis->value = static_cast<float>(Number(xml, "value", 0.0));
            // Where the library places what the axis carries.
            Rule(xml, [&] { CheckNodePlacement(*axis, nullptr); });
        } else {
            Fail(xml, L"unknown node type '" + misc::FromUtf8(type) +
                          L"' (the types are free, tool, process, mesh-chain and axis)");
        }
        // Allowed accepts these attributes on every node. This refuses them on a type they do not
        // apply to, such as direction on a free node or visible on an axis.
        auto onlyFor = [&](const char* attribute, bool allowed) {
            if (!allowed && xml.attribute(attribute))
                Fail(xml, L"the attribute '" + misc::FromUtf8(attribute) + L"' does not belong to a " +
                              misc::FromUtf8(type) + L" node");
        };
        onlyFor("tool", type == "tool");
        onlyFor("direction", type == "axis");
        onlyFor("position", type == "axis");
        onlyFor("value", type == "axis");
        onlyFor("visible", node.chain);
        onlyFor("collision-scene", node.chain);
        // An absent name becomes empty and is then held to the library's naming rule.
        node.node->SetName(misc::FromUtf8(Text(xml, "name", std::string())));
        Rule(xml, [&] { CheckName(node.node->GetName(), nullptr, L"the name"); });
        // The node is moved into the plan before its children are read, keeping pre-order. From
        // here on it is reached through plan.nodes[self], because the recursion may grow the
        // vector and move its elements.
        plan.nodes.push_back(std::move(node));

        for (pugi::xml_node child : Elements(xml)) {
            const std::string_view tag = child.name();
            if (tag == "node") {
                ReadNode(plan, child, self, depth + 1);
            } else if (tag == "origin" && (type == "free" || type == "mesh-chain")) {
                OriginPlan origin = ReadOrigin(child);
                if (type == "free")
                    static_cast<vnKinematicFreeNode&>(*plan.nodes[self].node)
                        .origins.AddOrigin(origin.position, origin.origin);
                else
                    plan.nodes[self].chainOrigins.push_back(origin);
            } else if (tag == "element" && type == "mesh-chain") {
                plan.nodes[self].elements.push_back(ReadElement(child));
            } else if (tag == "process" && type == "process") {
                // A process read here lands in plan.processes like a top-level one, and the node
                // keeps its index. A second <process> under the same node is refused.
                if (plan.nodes[self].process >= 0)
                    Fail(child, L"a process node holds one process");
                plan.nodes[self].process = ReadProcess(plan, child);
            } else {
                Unknown(child, type == "mesh-chain" ? L"<node>, <element> or <origin>"
                               : type == "free"     ? L"<node> or <origin>"
                               : type == "process"  ? L"<node> or <process>"
                                                    : L"<node>");
            }
        }
    }

    // Returns the process's index in plan.processes, which ReadNode stores in a process node.
    int ReadProcess(Plan& plan, pugi::xml_node xml) {
        Allowed(xml, {"name"});
        ProcessPlan process;
        process.where = At(xml);
        process.name = misc::FromUtf8(Text(xml, "name", std::nullopt));
        Rule(xml, [&] { CheckName(process.name, nullptr, L"the name"); });
        for (pugi::xml_node child : Elements(xml)) {
            const std::string_view tag = child.name();
            if (tag == "stock") {
                // A second <stock> or <target> is refused rather than replacing the first.
                if (!process.stock.IsNull())
                    Fail(child, L"a process has one stock");
                process.stock = ReadShape(child, true);
                process.stockWhere = At(child);
                Rule(child, [&] { CheckStockGeometry(process.stock, nullptr); });
            } else if (tag == "target") {
                if (!process.target.IsNull())
                    Fail(child, L"a process has one target");
                // With stock false, ReadShape reads no kind attribute, so a target is always a
                // mesh.
                process.target = ReadShape(child, false);
                process.targetWhere = At(child);
                Rule(child, [&] { CheckStockGeometry(process.target, nullptr); });
            } else if (tag == "settings") {
                // Settings are used only when Apply adds the workpiece, so <settings> may come
                // before or after <stock>. If several are given, the last one is kept.
                process.settings = ReadSettings(child);
                Rule(child, [&] { CheckWorkpieceSettings(process.settings, nullptr); });
            } else if (tag == "origin") {
                process.origins.push_back(ReadOrigin(child));
            } else {
                Unknown(child, L"<stock>, <target>, <settings> or <origin>");
            }
        }
        plan.processes.push_back(std::move(process));
        return static_cast<int>(plan.processes.size()) - 1;
    }

    misc::twAutoPointer<vnGeometrieDef> ReadShape(pugi::xml_node xml, bool stock) {
        // Only a stock names its kind; a target is read as a mesh and may not carry a kind
        // attribute.
        const std::string kind = stock ? Text(xml, "kind", std::nullopt) : std::string("mesh");
        if (kind == "box") {
            Allowed(xml, {"kind", "min", "max"});
            auto* cube = new vnGeometrieDefCube;
            misc::twAutoPointer<vnGeometrieDef> shape(cube);
            const auto low = Vector(xml, "min", std::nullopt);
            const auto high = Vector(xml, "max", std::nullopt);
            // A flat or inverted box is refused: min 0 0 0 with max 10 10 0 fails on z.
            if (!(low.x < high.x && low.y < high.y && low.z < high.z))
                Fail(xml, L"the box's min must lie below its max on every axis");
            cube->box.SetFromPoints(low, high);
            return shape;
        }
        if (kind == "cylinder") {
            Allowed(xml, {"kind", "base", "axis", "radius", "height"});
            auto* cylinder = new vnGeometrieDefCylinder;
            misc::twAutoPointer<vnGeometrieDef> shape(cylinder);
            const float radius = static_cast<float>(Number(xml, "radius", std::nullopt));
            const float height = static_cast<float>(Number(xml, "height", std::nullopt));
            // The negated comparisons refuse 0 and negative values alike.
            if (!(radius > 0) || !(height > 0))
                Fail(xml, L"the cylinder's radius and height must be above 0");
            const auto axis = Vector(xml, "axis", cadcam::twTPoint3d<float>{0, 0, 1});
            if (axis.x == 0 && axis.y == 0 && axis.z == 0)
                Fail(xml, L"the cylinder's axis must not be (0 0 0)");
            // The base defaults to the origin, and the axis to +z.
            cylinder->SetCylinder(height, radius, Vector(xml, "base", cadcam::twTPoint3d<float>{}), axis);
            return shape;
        }
        if (kind == "mesh") {
            Allowed(xml, stock ? std::initializer_list<const char*>{"kind", "file"}
                               : std::initializer_list<const char*>{"file"});
            return misc::twAutoPointer<vnGeometrieDef>(new vnGeometrieDefMesh(ReadMesh(xml)));
        }
        // Fail never returns, so an unknown kind ends the method here.
        Fail(xml,
             L"unknown stock kind '" + misc::FromUtf8(kind) + L"' (the kinds are box, cylinder and mesh)");
    }

    vnWorkpieceSettings ReadSettings(pugi::xml_node xml) {
        Allowed(xml, {"accuracy", "precision", "data-model", "offset"});
        NoChildren(xml);
        vnWorkpieceSettings settings;
        // Choice returns the word's position, from 0 for custom up to 3 for high, and that
        // position is stored as the accuracy.
        settings.accuracy =
            Choice(xml, "accuracy", {"custom", "low", "medium", "high"}, vnWorkpieceSettings::Low);
        const double precision = Number(xml, "precision", 1.0);
        settings.precision = static_cast<float>(precision);
        if (!(precision > 0))
            Fail(xml, L"the precision must be above 0 mm");
        // The float copy is checked as well: 1e-50 is above 0 as a double but becomes 0 as a
        // float.
        if (!(settings.precision > 0))
            Fail(xml, L"the precision '" + misc::FromUtf8(xml.attribute("precision").value()) +
                          L"' mm is too small to hold: it underflows to 0 mm");
        settings.dataModel =
            Choice(xml, "data-model", {"auto", "3-axis", "5-axis"}, vnWorkpieceSettings::Auto);
        settings.transform = Vector(xml, "offset", cadcam::twTPoint3d<float>{});
        return settings;
    }

    ElementPlan ReadElement(pugi::xml_node xml) {
        Allowed(xml, {"file", "color", "alpha", "wire", "collision-check", "safety-distance"});
        NoChildren(xml);
        ElementPlan element;
        element.where = At(xml);
        element.mesh = ReadMesh(xml);
        const auto color = Vector(xml, "color", cadcam::twTPoint3d<float>{0.7f, 0.7f, 0.7f});
        element.color = vnColor(color.x, color.y, color.z, static_cast<float>(Number(xml, "alpha", 1.0)));
        // Numbers only limits figures to |x| <= 1e30, so a colour channel of 1.5 is refused here
        // and nowhere earlier.
        for (float channel :
             {element.color.red, element.color.green, element.color.blue, element.color.alpha})
            if (channel < 0 || channel > 1)
                Fail(xml, L"colour and alpha lie between 0 and 1");
        element.wire = Flag(xml, "wire", false);
        element.checked = Flag(xml, "collision-check", false);
        // A single safety distance, which Apply passes only when collision checking is on.
        element.safety = {static_cast<float>(Number(xml, "safety-distance", 0.0))};
        if (element.safety[0] < 0)
            Fail(xml, L"a safety distance must not be negative");
        return element;
    }

    OriginPlan ReadOrigin(pugi::xml_node xml) {
        Allowed(xml, {"time", "position", "angle", "axis"});
        NoChildren(xml);
        const double time = Number(xml, "time", 0.0);
        if (time < 0)
            Fail(xml, L"an origin's time must not be negative");
        const auto axis = Vector(xml, "axis", cadcam::twTPoint3d<float>{0, 0, 1});
        const double angle = Number(xml, "angle", 0.0);
        // A zero axis is refused only when a non-zero angle would need it.
        if (angle != 0 && axis.x == 0 && axis.y == 0 && axis.z == 0)
            Fail(xml, L"a rotation needs an axis other than (0 0 0)");
        OriginPlan origin{
            vnSynchronousPosition(static_cast<float>(time)),
            vnOrigin(Vector(xml, "position", cadcam::twTPoint3d<float>{}), static_cast<float>(angle), axis),
            At(xml)};
        // The axis is normalised away, so only the angle can make the rotation overflow.
        const Quaternion& turn = origin.origin.rotation;
        if (!std::isfinite(turn.w) || !std::isfinite(turn.x) || !std::isfinite(turn.y) ||
            !std::isfinite(turn.z))
            Fail(xml, L"the angle '" + misc::FromUtf8(xml.attribute("angle").value()) +
                          L"' is too large: the rotation computed from it is not a finite number");
        // The time and translation are checked by the library's origin rule after the rotation has
        // proven finite.
        Rule(xml, [&] { CheckOrigin(origin.origin, nullptr, L"the origin"); });
        return origin;
    }

    // An STL file relative to the definition's folder, read in millimetres.
    misc::twAutoPointer<cadcam::twTMesh<float>> ReadMesh(pugi::xml_node xml) {
        // A relative name is joined to the definition's folder, so 'parts/head.stl' next to
        // '/m/mill.xml' reads '/m/parts/head.stl'. An absolute name is used as written.
        const std::string file = Text(xml, "file", std::nullopt);
        if (file.empty())
            Fail(xml, L"the mesh file name is empty");
        std::filesystem::path path(file);
        if (path.is_relative())
            path = std::filesystem::path(folder_) / path;
        // The normalised wide path is what is checked, read and named in messages.
        const misc::twstring wide = misc::PathFromBytes(path.lexically_normal().string());
        std::error_code error;
        // exists reports errors through error instead of throwing, and any such error counts as
        // absent.
        if (!std::filesystem::exists(path, error))
            Fail(xml, L"the mesh file '" + wide + L"' does not exist");
        misc::twAutoPointer<cadcam::twTMesh<float>> mesh;
        // Both a special file and a mesh that fails to load throw misc::twException. That
        // exception is caught and refused again at the element's line; other exception types pass
        // through unchanged.
        try {
            misc::io::RefuseSpecialFile(wide, L"read the mesh");
            cadcam::twTMesh<float>::CreateShared(mesh, wide, true);
        } catch (const misc::twException& refused) {
            Fail(xml, L"the mesh file '" + wide + L"' cannot be read: " + refused.GetErrorMessage());
        }
        // A null mesh or one without triangles is refused before the library's mesh rule runs.
        if (mesh.IsNull() || mesh->GetTriangleCount() == 0)
            Fail(xml, L"the mesh file '" + wide + L"' holds no triangle");
        Rule(xml, [&] { CheckMesh(*mesh, nullptr, L"the mesh file '" + wide + L"'"); });
        return mesh;
    }

    // ---- Attributes ----

    // The child elements; comments and blank text between them do not count.
    static std::vector<pugi::xml_node> Elements(pugi::xml_node xml) {
        // Only element nodes are collected, so comments, processing instructions and text do not
        // count as children.
        std::vector<pugi::xml_node> elements;
        for (pugi::xml_node child : xml.children())
            if (child.type() == pugi::node_element)
                elements.push_back(child);
        return elements;
    }

    // Besides unknown attributes, character data inside the element is refused unless it consists
    // only of the four IsBlank characters.
    void Allowed(pugi::xml_node xml, std::initializer_list<const char*> names) {
        for (pugi::xml_attribute attribute : xml.attributes())
            if (std::none_of(names.begin(), names.end(),
                             [&](const char* name) { return std::string_view(name) == attribute.name(); }))
                Fail(xml, L"unknown attribute '" + misc::FromUtf8(attribute.name()) + L"'");
        for (pugi::xml_node child : xml.children())
            if (child.type() == pugi::node_pcdata && !IsBlank(child.value()))
                Fail(xml, L"text is not allowed here");
    }

    void NoChildren(pugi::xml_node xml) {
        for (pugi::xml_node child : xml.children())
            if (child.type() == pugi::node_element)
                Fail(child, L"<" + misc::FromUtf8(xml.name()) + L"> holds no elements");
    }

    [[noreturn]] void Unknown(pugi::xml_node xml, const wchar_t* expected) {
        Fail(xml, L"unknown element (expected " + misc::twstring(expected) + L" here)");
    }

    // A nullopt fallback makes the attribute required. A present but empty attribute returns an
    // empty string.
    std::string Text(pugi::xml_node xml, const char* name, std::optional<std::string> fallback) {
        const pugi::xml_attribute attribute = xml.attribute(name);
        if (!attribute) {
            if (!fallback)
                Fail(xml, L"the attribute '" + misc::FromUtf8(name) + L"' is missing");
            return *fallback;
        }
        return attribute.value();
    }

    // Exactly one number: "1 2" is refused, and so is an empty value, for which Numbers returns
    // nothing.
    double Number(pugi::xml_node xml, const char* name, std::optional<double> fallback) {
        const pugi::xml_attribute attribute = xml.attribute(name);
        if (!attribute) {
            if (!fallback)
                Fail(xml, L"the attribute '" + misc::FromUtf8(name) + L"' is missing");
            return *fallback;
        }
        const std::vector<double> values = Numbers(xml, name, attribute.value());
        if (values.size() != 1)
            Fail(xml, L"the attribute '" + misc::FromUtf8(name) + L"' must be one number");
        return values[0];
    }

    // The int fallback converts to the optional, so the attribute is never required here. "3.0"
    // gives 3 and "3.5" is refused. "3e9" is whole but above 2147483647, so it is refused with
    // both bounds printed.
    int WholeNumber(pugi::xml_node xml, const char* name, int fallback) {
        const double value = Number(xml, name, fallback);
        if (value != std::floor(value))
            Fail(xml, L"the attribute '" + misc::FromUtf8(name) + L"' must be a whole number");
        constexpr double lowest = std::numeric_limits<int>::min();
        constexpr double highest = std::numeric_limits<int>::max();
        if (value < lowest || value > highest)
            Fail(xml, L"the attribute '" + misc::FromUtf8(name) + L"' holds " + Figure(value) +
                          L", out of the range of whole numbers it may hold (" + Figure(lowest) + L" to " +
                          Figure(highest) + L")");
        return static_cast<int>(value);
    }

    // Each double is cast to float; the 1e30 limit in Numbers keeps them well inside float's
    // range.
    cadcam::twTPoint3d<float> Vector(pugi::xml_node xml, const char* name,
                                     std::optional<cadcam::twTPoint3d<float>> fallback) {
        const pugi::xml_attribute attribute = xml.attribute(name);
        if (!attribute) {
            if (!fallback)
                Fail(xml, L"the attribute '" + misc::FromUtf8(name) + L"' is missing");
            return *fallback;
        }
        const std::vector<double> values = Numbers(xml, name, attribute.value());
        if (values.size() != 3)
            Fail(xml, L"the attribute '" + misc::FromUtf8(name) + L"' must be three numbers");
        return {static_cast<float>(values[0]), static_cast<float>(values[1]), static_cast<float>(values[2])};
    }

    // Numbers separated by blanks, read the same way whatever the process locale; within float range.
    std::vector<double> Numbers(pugi::xml_node xml, const char* name, std::string_view text) {
        // Each blank-separated token must be read whole by from_chars, so "1,5" and "12mm" are
        // refused as not numbers, and so is a leading '+'.
        std::vector<double> values;
        std::size_t at = 0;
        while (true) {
            while (at < text.size() && IsBlank(text[at]))
                ++at;
            if (at == text.size())
                break;
            std::size_t end = at;
            while (end < text.size() && !IsBlank(text[end]))
                ++end;
            const std::string_view written = text.substr(at, end - at);
            const misc::twstring held =
                L"the attribute '" + misc::FromUtf8(name) + L"' holds '" + misc::FromUtf8(written) + L"', ";
            double value = 0;
            const auto [stop, error] =
                std::from_chars(written.data(), written.data() + written.size(), value);
            if ((error != std::errc() && error != std::errc::result_out_of_range) ||
                stop != written.data() + written.size())
                Fail(xml, held + L"which is not a number");
            // A range error is not a refusal in itself; BeyondDouble turns it into infinity or the
            // smallest double of its sign.
            if (error == std::errc::result_out_of_range)
                value = BeyondDouble(written);
            else if (!std::isfinite(value))
                Fail(xml, held + L"which is not a finite number");
            // Written so that infinity from BeyondDouble fails the test. 1e30 itself passes.
            if (!(std::abs(value) <= kLargestFigure))
                Fail(xml, held + L"beyond the limit of a figure here, |x| <= " + Figure(kLargestFigure));
            values.push_back(value);
            at = end;
        }
        return values;
    }

    // Only the exact words "false" and "true" are accepted; "1" or "True" is refused.
    bool Flag(pugi::xml_node xml, const char* name, bool fallback) {
        return Choice(xml, name, {"false", "true"}, fallback ? 1 : 0) == 1;
    }

    // Returns the matching word's position. An absent attribute gives fallback unchecked. The
    // words are collected during the search so the refusal can list them all.
    int Choice(pugi::xml_node xml, const char* name, std::initializer_list<const char*> words, int fallback) {
        const pugi::xml_attribute attribute = xml.attribute(name);
        if (!attribute)
            return fallback;
        int index = 0;
        misc::twstring list;
        for (const char* word : words) {
            if (std::string_view(word) == attribute.value())
                return index;
            list += (index == 0 ? L"" : L", ") + misc::FromUtf8(word);
            ++index;
        }
        Fail(xml, L"the attribute '" + misc::FromUtf8(name) + L"' holds '" +
                      misc::FromUtf8(attribute.value()) + L"' (expected one of " + list + L")");
    }

    static bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
    static bool IsBlank(std::string_view text) {
        return std::all_of(text.begin(), text.end(), [](char c) { return IsBlank(c); });
    }

    // ---- Errors ----

    // A check of the library's rules, failing with its reason at the element.
    template <class Check>
    void Rule(pugi::xml_node xml, Check check) {
        // The library's checks throw twVornalException. Trailing full stops are dropped because
        // Refusal adds its own; other exception types pass through.
        try {
            check();
        } catch (const twVornalException& refused) {
            misc::twstring reason = refused.GetErrorMessage();
            while (!reason.empty() && reason.back() == L'.')
                reason.pop_back();
            Fail(xml, reason);
        }
    }

    Where At(pugi::xml_node xml) const { return {Line(xml.offset_debug()), xml.name()}; }

    [[noreturn]] void Fail(pugi::xml_node xml, const misc::twstring& reason) {
        throw misc::twException(0, Refusal(name_, At(xml), reason));
    }

    [[noreturn]] void FailAtOffset(std::size_t offset, const misc::twstring& reason) {
        throw misc::twException(0, L"Cannot load the machine definition '" + name_ + L"', line " +
                                       misc::ToString(static_cast<std::uint64_t>(Line(offset))) + L": " +
                                       reason + L".");
    }

    // Every element is named with its line, so the line feeds are found once: a definition of many
    // nodes costs no more per node than one of few.
    std::size_t Line(std::ptrdiff_t offset) const {
        if (!lineFeedsFound_) {
            for (std::size_t at = 0; at < text_.size(); ++at)
                if (text_[at] == '\n')
                    lineFeeds_.push_back(at);
            lineFeedsFound_ = true;
        }
        const std::size_t end =
            std::min(text_.size(), static_cast<std::size_t>(std::max<std::ptrdiff_t>(offset, 0)));
        return 1 + static_cast<std::size_t>(std::lower_bound(lineFeeds_.begin(), lineFeeds_.end(), end) -
                                            lineFeeds_.begin());
    }

    std::span<const std::uint8_t> text_;
    // Mutable because Line is const and fills the table on demand.
    mutable std::vector<std::size_t> lineFeeds_;
    mutable bool lineFeedsFound_ = false;
    misc::twstring name_;
    std::string folder_;
    // Null while only checking.
    const twVornalInterface* library_;
};

// One change of the library for an element of the file: a refusal names the file, the line and the
// element before the library's reason, as the reader's refusals do, without the operation's name
// the library puts first.
template <class Change>
void ForElement(const Plan& plan, const Where& where, const char* operation, Change change) {
    // For example, a library message "X: the reason." thrown inside a change named X becomes
    // "Cannot load the machine definition '<name>', line n, <tag>: the reason.". The library's
    // error code is kept.
    try {
        change();
    } catch (const misc::twException& refused) {
        misc::twstring reason = refused.GetErrorMessage();
        const misc::twstring prefix = misc::FromUtf8(operation) + L": ";
        if (reason.starts_with(prefix))
            reason.erase(0, prefix.size());
        while (!reason.empty() && reason.back() == L'.')
            reason.pop_back();
        throw misc::twException(refused.GetErrorCode(), Refusal(plan.name, where, reason));
    }
}

void ApplyOrigins(const Plan& plan, const std::vector<OriginPlan>& origins, const char* operation,
                  auto&& set) {
    // Each origin is applied on its own, so a refusal points at that <origin>.
    for (const auto& origin : origins)
        ForElement(plan, origin.where, operation, [&] { set(origin.position, origin.origin); });
}

// Changes the library only through its interface, in an order in which every identifier a node
// names exists already. The library refuses there what would carry its moves beyond reach, at the
// element that would.
void Apply(twVornalInterface& library, const Plan& plan) {
    // processes[i] holds the library identifier for plan.processes[i]. All processes are created
    // before any node, so a process node can be given its identifier.
    std::vector<vnProcessID> processes;
    for (const ProcessPlan& process : plan.processes) {
        vnProcessID id;
        ForElement(plan, process.where, "AddProcess", [&] { id = library.AddProcess(); });
        processes.push_back(id);
        ForElement(plan, process.where, "SetProcessName", [&] { library.SetProcessName(id, process.name); });
        // The settings reach the library only together with a stock; a process without a stock
        // does not apply them.
        if (!process.stock.IsNull())
            ForElement(plan, process.stockWhere, "AddWorkpiece", [&] {
                const vnWorkpieceID workpiece = library.AddWorkpiece(id, process.settings, process.stock);
                library.InitializeWorkpiece(id, workpiece);
            });
        if (!process.target.IsNull())
            ForElement(plan, process.targetWhere, "SetTargetShape",
                       [&] { library.SetTargetShape(id, process.target); });
        ApplyOrigins(plan, process.origins, "SetWorkpieceOrigin",
                     [&](const auto& position, const auto& origin) {
                         library.SetWorkpieceOrigin(id, position, origin);
                     });
    }
    std::vector<vnNodeID> nodes;
    // Nodes are added in pre-order, so nodes[parent] already holds the parent's identifier when a
    // child is set up.
    for (const NodePlan& node : plan.nodes) {
        if (node.parent >= 0)
            node.node->SetParent(nodes[static_cast<std::size_t>(node.parent)]);
        if (node.process >= 0)
            static_cast<vnKinematicProcessNode&>(*node.node).process =
                processes[static_cast<std::size_t>(node.process)];
        // The chain is created, filled and placed before its node is added, so the node names a
        // chain that already exists.
        if (node.chain) {
            vnMeshChainID chain;
            ForElement(plan, node.where, "AddMeshChain", [&] { chain = library.AddMeshChain(); });
            static_cast<vnKinematicMeshChainNode&>(*node.node).meshChain = chain;
            for (const ElementPlan& element : node.elements)
                ForElement(plan, element.where, "AddChainElement", [&] {
                    const vnChainElementID id = library.AddChainElement(chain, element.mesh);
                    library.SetChainElementColor(chain, id, element.color);
                    if (element.wire)
                        library.SetChainElementWire(chain, id, true);
                    if (element.checked)
                        library.EnableChainElementCollisionCheck(chain, id, element.safety);
                });
            ForElement(plan, node.where, "SetMeshChainVisible", [&] {
                library.SetMeshChainVisible(chain, node.visible);
                if (node.inScene)
                    library.AddMeshChainToCollisionScene(chain);
            });
            ApplyOrigins(plan, node.chainOrigins, "SetMeshChainOrigin",
                         [&](const auto& position, const auto& origin) {
                             library.SetMeshChainOrigin(chain, position, origin);
                         });
        }
        // nodes grows here in step with plan.nodes, which keeps later children's parent indexes
        // valid.
        ForElement(plan, node.where, "AddKinematicNode",
                   [&] { nodes.push_back(library.AddKinematicNode(node.node)); });
    }
}

} // namespace

void LoadMachineDefinitionText(twVornalInterface& library, std::span<const std::uint8_t> text,
                               const misc::twstring& name, const misc::twstring& folder) {
    // Nothing reaches the library until the whole text has been read and checked, with tool
    // identifiers checked against this library.
    Apply(library, Reader(text, name, folder, &library).Read());
}

void CheckMachineDefinitionText(std::span<const std::uint8_t> text, const misc::twstring& name,
                                const misc::twstring& folder) {
    // Only reads: nothing is changed, and tool identifiers are not looked up.
    Reader(text, name, folder, nullptr).Read();
}

void LoadMachineDefinition(twVornalInterface& library, const misc::twstring& path) {
    const std::vector<std::uint8_t> text =
        misc::io::ReadWholeFile(path, L"load the machine definition", kMaximumDefinitionSize);
    const std::filesystem::path native(misc::PathToBytes(path));
    // The full path names the definition in messages. Its folder resolves relative mesh paths; for
    // a bare file name, the folder is empty and those paths stay relative to the working
    // directory.
    LoadMachineDefinitionText(library, text, path, misc::PathFromBytes(native.parent_path().string()));
}

} // namespace Vornal::io
