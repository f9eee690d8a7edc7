/*
 * Checks every value the model state holds and throws twVornalException::BadArgument with the
 * operation's name at the first one that breaks a rule. Small checks (finite numbers, places
 * within reach, origins, meshes, geometries, names, colours, nodes) build on one another.
 * CheckModelState runs them over the whole state in a fixed order, wrapping each object's checks
 * in Of so that the message names the object. FindBrokenParentLine walks the node parent table
 * once to find cycles and missing parents. The reach searches (FindShapeBeyondReach,
 * PlacementRefusal) return descriptions instead of throwing, and Figure formats the numbers these
 * messages print.
 */
#include "twVornal/model/twModelChecks.h"

#include "twVornal/model/twVornalException.h"

#include "cadcam/twNumericConstants.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <numbers>
#include <unordered_map>
#include <vector>

namespace Vornal {

namespace {

// Finite when the position vector and the rotation quaternion both have only finite components.
bool IsFinite(const vnOrigin& origin) {
    return math::IsFinite(math::ToVec(origin.position)) && math::IsFinite(math::ToQuat(origin.rotation));
}

bool IsFinite(const vnColor& c) {
    return std::isfinite(c.red) && std::isfinite(c.green) && std::isfinite(c.blue) && std::isfinite(c.alpha);
}

// Gives the kind and the identifier joined by a space, e.g. Named(L"process", 3) gives "process
// 3".
misc::twstring Named(const wchar_t* kind, std::int32_t id) {
    return misc::twstring(kind) + L" " + misc::ToString(id);
}

// A link to an object of the map.
template <class Map>
void RequireLink(const Map& objects, std::int32_t id, const char* operation, const wchar_t* kind) {
    // Any map keyed by identifier works, since only find is used; a missing key throws with the
    // kind and the identifier.
    if (objects.find(id) == objects.end())
        ThrowBadArgument(operation, misc::twstring(L"it names ") + kind + L" " + misc::ToString(id) +
                                        L", which does not exist.");
}

// A link to an object of the map, or none (-1).
template <class Map>
void CheckLink(const Map& objects, std::int32_t id, const char* operation, const wchar_t* kind) {
    // Only -1 means no link; every other value, including other negative ones, must be a key of
    // the map.
    if (id != -1)
        RequireLink(objects, id, operation, kind);
}

// Runs the checks of one object, naming it before what they find.
template <class Check>
void Of(const misc::twstring& what, const char* operation, Check check) {
    // Only twVornalException is caught, so other exceptions pass through unchanged. The inner
    // check threw "Op: the name is …"; the "Op: " prefix is cut so the rethrow reads "Op: process
    // 3: the name is …". A message without that prefix is kept whole.
    try {
        check();
    } catch (const twVornalException& e) {
        misc::twstring detail = e.GetErrorMessage();
        const misc::twstring prefix = OperationName(operation) + L": ";
        if (detail.starts_with(prefix))
            detail.erase(0, prefix.size());
        ThrowBadArgument(operation, what + L": " + detail);
    }
}

// Where the library simulates: a kilometre about the origin, as far as a move may reach, and ten
// thousand turns of an axis, as far as a move's arc may sweep.
misc::twstring Reach() {
    // largestLength is in millimetres, so dividing by 1000 prints the reach in metres.
    return L"the " + Figure(static_cast<float>(vnMoveLimits::largestLength / 1000.0)) +
           L" m within which the library simulates.";
}
// largestSweep is in radians, so dividing by 2π prints it as whole turns.
misc::twstring Turns() {
    return L"the " + Figure(static_cast<float>(vnMoveLimits::largestSweep / (2.0 * std::numbers::pi))) +
           L" turns within which the library simulates.";
}

template <class Node>
bool IsOfClass(const vnKinematicNode& node) {
    // Also true for classes derived from Node, since a pointer dynamic_cast accepts subclasses.
    return dynamic_cast<const Node*>(&node) != nullptr;
}

} // namespace

// std::to_chars without a format gives the shortest digits that read back as the same float, e.g.
// 1e8f as "1e+08".
misc::twstring Figure(float value) {
    char buffer[64];
    const auto shortest = std::to_chars(buffer, buffer + sizeof buffer, value);
    // NaN also takes this branch, because both comparisons are false for it; inf and values below
    // 1 keep the shortest form, which may have an exponent.
    if (!(std::fabs(value) >= 1.0f && std::fabs(value) < 1e16f))
        return misc::FromUtf8(std::string(buffer, shortest.ptr));
    // Those digits, read as a double, print without exponent and without a digit more.
    double digits = 0;
    // Short decimal digits read as a double print back the same in fixed form. 1e+08 becomes 1e8,
    // printed "100000000", and "1000000.1" stays "1000000.1".
    std::from_chars(buffer, shortest.ptr, digits);
    const auto plain = std::to_chars(buffer, buffer + sizeof buffer, digits, std::chars_format::fixed);
    return misc::FromUtf8(std::string(buffer, plain.ptr));
}

// NaN and both infinities are refused; every finite value, negative ones included, passes.
void CheckFinite(float value, const char* operation, const wchar_t* what) {
    if (!std::isfinite(value))
        ThrowBadArgument(operation, misc::twstring(what) + L" is not a finite number.");
}

// Adds the two in float, as callers do. An infinite or NaN start, or a sum that overflows to
// infinity, is refused.
std::optional<misc::twstring> EndTimeRefusal(float start, double duration) {
    if (!std::isfinite(start + static_cast<float>(duration)))
        return L"the operation would last longer than the time axis reaches";
    return std::nullopt;
}

// The end-time refusal comes first, so the step below is measured only at a finite end.
std::optional<misc::twstring> StartTimeRefusal(float start, double duration) {
    if (std::optional<misc::twstring> refusal = EndTimeRefusal(start, duration))
        return refusal;
    const float length = static_cast<float>(duration);
    const float end = start + length;
    // Without this, a zero length would always be refused, because any step is larger than 0/16.
    if (start == 0.0f || length == 0.0f)
        return std::nullopt;
    // The gap from end to the next float above it. Example: start 1e9 and length 75 give an end
    // that rounds to 1000000064. The step there is 64, which is more than 75/16 ≈ 4.69, so the
    // start is refused. At start 1 and length 1 the step at 2 is about 2.4e-7, well below 0.0625,
    // so it is accepted.
    const float step = std::nextafter(end, std::numeric_limits<float>::infinity()) - end;
    if (step <= length / kStepsPerOperation)
        return std::nullopt;
    return L"the operation's " + Figure(length) + L" time units would end at " + Figure(end) +
           L", where the time axis steps by " + Figure(step) + L", more than 1/" +
           Figure(kStepsPerOperation) + L" of them: its moves would not keep their lengths";
}

// The message reads "operation 5 cannot start at 1000000000: " followed by the refusal's reason
// and a full stop.
void CheckStartTime(std::int32_t operation, float start, double duration, const char* caller) {
    if (const std::optional<misc::twstring> why = StartTimeRefusal(start, duration))
        ThrowBadArgument(caller, L"operation " + misc::ToString(operation) + L" cannot start at " +
                                     Figure(start) + L": " + *why + L".");
}

// The test !(|c| <= limit) also refuses NaN. Axes are checked X, Y, Z, so the first axis out of
// reach is the one named.
void CheckPlace(const cadcam::twTPoint3d<float>& position, const char* operation,
                const misc::twstring& what) {
    constexpr const wchar_t* kAxes[] = {L"X", L"Y", L"Z"};
    const float coordinates[] = {position.x, position.y, position.z};
    for (std::size_t axis = 0; axis < 3; ++axis)
        if (!(std::fabs(coordinates[axis]) <= vnMoveLimits::largestLength))
            ThrowBadArgument(operation, what + L" is at " + Figure(coordinates[axis]) + L" mm along " +
                                            kAxes[axis] + L", farther from the origin than " + Reach());
}

// Finiteness is tested first, so the norm and the place checks below only see finite numbers.
void CheckOrigin(const vnOrigin& origin, const char* operation, const misc::twstring& what) {
    if (!IsFinite(origin))
        ThrowBadArgument(operation, what + L" has a value that is not a finite number.");
    // The rotation need not be a unit quaternion. Only a length of 1e-6 or less, which cannot be
    // turned into a rotation, is refused.
    if (!(math::Norm(math::ToQuat(origin.rotation)) > 1e-6))
        ThrowBadArgument(operation, what + L" has a rotation of length 0.");
    CheckPlace(origin.position, operation, what);
}

// Each entry's time must be finite and 0 or more. Its origin is then checked under a name carrying
// the time, e.g. "an origin of the node at time 2.5".
void CheckOrigins(const vnOriginListWrapper& origins, const char* operation, const wchar_t* what) {
    for (const auto& [position, origin] : origins.GetEntries()) {
        if (!std::isfinite(position.GetPosition()) || position.GetPosition() < 0.0f)
            ThrowBadArgument(operation, misc::twstring(what) +
                                            L" is set at a time that is not a finite number "
                                            L"of 0 or more.");
        CheckOrigin(origin, operation, what + misc::twstring(L" at time ") + Figure(position.GetPosition()));
    }
}

// The accuracy and data model must lie within their enumeration ranges. The precision must always
// be finite, and above 0 only for the Custom accuracy.
void CheckWorkpieceSettings(const vnWorkpieceSettings& settings, const char* operation) {
    if (settings.accuracy < vnWorkpieceSettings::Custom || settings.accuracy > vnWorkpieceSettings::High)
        ThrowBadArgument(operation, L"the accuracy " + misc::ToString(settings.accuracy) +
                                        L" is none of 0 (custom), 1 (low), 2 (medium) and 3 (high).");
    if (settings.dataModel < vnWorkpieceSettings::Auto || settings.dataModel > vnWorkpieceSettings::FiveAxis)
        ThrowBadArgument(operation, L"the data model " + misc::ToString(settings.dataModel) +
                                        L" is none of 0 (auto), 1 (3-axis) and 2 (5-axis).");
    CheckFinite(settings.precision, operation, L"the precision");
    if (settings.accuracy == vnWorkpieceSettings::Custom && !(settings.precision > 0.0f))
        ThrowBadArgument(operation, L"the precision " + misc::ToString(settings.precision) +
                                        L" mm of a custom accuracy is not above 0.");
    // The transform is put into a vnOrigin so that it gets the same finiteness, rotation and reach
    // rules as every other origin.
    vnOrigin transform;
    transform.position = settings.transform;
    transform.rotation = settings.rotation;
    CheckOrigin(transform, operation, L"the workpiece transform");
}

// The precision is checked only for finiteness, not for sign.
void CheckMesh(const cadcam::twTMesh<float>& mesh, const char* operation, const misc::twstring& what) {
    if (mesh.GetUnits() != measures::Metric && mesh.GetUnits() != measures::Inch)
        ThrowBadArgument(operation, what + L" has units " + misc::ToString(mesh.GetUnits()) +
                                        L", neither 1 (millimetres) nor 2 (inches).");
    if (!std::isfinite(mesh.GetPrecision()))
        ThrowBadArgument(operation, what + L" has a precision that is not a finite number.");
    const auto& points = mesh.GetPoints();
    for (const auto& point : points)
        if (!math::IsFinite(math::ToVec(point)))
            ThrowBadArgument(operation, what + L" has a point that is not a finite point.");
    // Every corner index must be below the point count. With 3 points, corner 3 is refused as "has
    // a triangle with corner 3, but only 3 points."
    for (const auto& triangle : mesh.GetTriangles()) {
        for (std::uint32_t index : triangle.indices)
            if (index >= points.size())
                ThrowBadArgument(operation, what + L" has a triangle with corner " + misc::ToString(index) +
                                                L", but only " +
                                                misc::ToString(static_cast<std::uint64_t>(points.size())) +
                                                L" points.");
        if (!math::IsFinite(math::ToVec(triangle.normal)))
            ThrowBadArgument(operation, what + L" has a triangle whose normal is not finite.");
    }
}

// Picks the check by the geometry's runtime class: mesh, box or cylinder. Any other class is
// refused by its type name, and a null pointer is refused first.
void CheckStockGeometry(const misc::twAutoPointer<vnGeometrieDef>& geometry, const char* operation) {
    if (geometry.IsNull())
        ThrowBadArgument(operation, L"the geometry is empty.");
    if (const auto* mesh = dynamic_cast<const vnGeometrieDefMesh*>(geometry.Get())) {
        if (mesh->mesh.IsNull())
            ThrowBadArgument(operation, L"the mesh geometry holds no mesh.");
        CheckMesh(*mesh->mesh, operation, L"the mesh geometry");
        return;
    }
    // A flat box with min equal to max on an axis passes; only a box that is uninitialised,
    // non-finite or has min above max is refused.
    if (const auto* cube = dynamic_cast<const vnGeometrieDefCube*>(geometry.Get())) {
        const auto& b = cube->box;
        const bool finite = std::isfinite(b.minX) && std::isfinite(b.minY) && std::isfinite(b.minZ) &&
                            std::isfinite(b.maxX) && std::isfinite(b.maxY) && std::isfinite(b.maxZ);
        if (!finite || !b.IsInitialized() || !(b.minX <= b.maxX && b.minY <= b.maxY && b.minZ <= b.maxZ))
            ThrowBadArgument(operation, L"the box geometry is empty or not finite.");
        return;
    }
    // Height and radius must be finite and above 0, the base and axis finite, and the axis longer
    // than 1e-12. The box is only tested for finiteness, not for order.
    if (const auto* cylinder = dynamic_cast<const vnGeometrieDefCylinder*>(geometry.Get())) {
        const math::twVec3 axis = math::ToVec(cylinder->axis);
        const auto& b = cylinder->box;
        if (!std::isfinite(cylinder->height) || !std::isfinite(cylinder->radius) ||
            !(cylinder->height > 0.0f) || !(cylinder->radius > 0.0f) ||
            !math::IsFinite(math::ToVec(cylinder->base)) || !math::IsFinite(axis) ||
            !(math::Length(axis) > 1e-12) ||
            !(std::isfinite(b.minX) && std::isfinite(b.minY) && std::isfinite(b.minZ) &&
              std::isfinite(b.maxX) && std::isfinite(b.maxY) && std::isfinite(b.maxZ)))
            ThrowBadArgument(operation, L"the cylinder geometry needs a positive height and radius, a finite "
                                        L"base point and an axis.");
        return;
    }
    ThrowBadArgument(operation, L"the geometry \"" + geometry->GetTypeName() + L"\" is not a stock shape.");
}

// Runs the stock checks without an operation and rethrows without one, so the message starts with
// the role ("The workpiece geometry is refused: …") rather than an operation name.
void CheckProcessGeometry(const misc::twAutoPointer<vnGeometrieDef>& geometry, const wchar_t* role) {
    try {
        CheckStockGeometry(geometry, nullptr);
    } catch (const twVornalException& e) {
        ThrowBadArgument(nullptr,
                         L"The " + misc::twstring(role) + L" geometry is refused: " + e.GetErrorMessage());
    }
}

// An empty list passes. The message prints the value with ToString, not Figure.
void CheckDistances(const std::vector<float>& distances, const char* operation) {
    for (float d : distances)
        if (!std::isfinite(d) || d < 0.0f)
            ThrowBadArgument(operation, L"the safety distance " + misc::ToString(d) +
                                            L" is not a finite number of 0 or more.");
}

void CheckColor(const vnColor& color, const char* operation) {
    if (!IsFinite(color))
        ThrowBadArgument(operation, L"a colour has a channel that is not a finite number.");
}

void CheckColorList(const vnColorList& colors, const char* operation) {
    constexpr float kLargest = std::numeric_limits<float>::max();
    // Only the keys are checked here; each colour goes to CheckColor. An empty list passes.
    for (const vnColorList::Entry& entry : colors.GetEntries()) {
        // Names the key: callers compute their keys, so the one refused need not be a value a user typed.
        if (!std::isfinite(entry.key))
            ThrowBadArgument(operation, L"a colour key is " + Figure(entry.key) +
                                            L"; a key is a finite number, from " + Figure(-kLargest) +
                                            L" to " + Figure(kLargest) + L".");
        CheckColor(entry.color, operation);
    }
}

// The length is counted in wchar_t units. Where wchar_t is 16 bits, no unit can exceed 0x10FFFF,
// so only the length test can refuse.
void CheckName(const misc::twstring& name, const char* operation, const misc::twstring& what) {
    if (name.size() > kMaximumTextLength)
        ThrowBadArgument(operation, what + L" is " + misc::ToString(static_cast<std::uint64_t>(name.size())) +
                                        L" characters long, more than the " +
                                        misc::ToString(static_cast<std::uint64_t>(kMaximumTextLength)) +
                                        L" a text may have.");
    for (wchar_t c : name) {
        const auto code = static_cast<std::uint32_t>(c);
        if (code > 0x10FFFF)
            ThrowBadArgument(operation, what + L" holds the character " + misc::ToString(code) +
                                            L", which is beyond the last Unicode code point.");
    }
}

// The type range is checked before the class, so an unknown type is named as such rather than as a
// class mismatch.
void CheckNode(const vnKinematicNode& node, const twModelState& state, const char* operation) {
    const int type = node.GetType();
    if (type < NT_FREE || type > NT_AXIS)
        ThrowBadArgument(operation, L"the node type " + misc::ToString(type) + L" is none of 1 to 5.");
    // Each type must come with its own node class, tested with dynamic_cast, so subclasses of that
    // class also match.
    const bool ofItsClass = (type == NT_FREE && IsOfClass<vnKinematicFreeNode>(node)) ||
                            (type == NT_TOOL && IsOfClass<vnKinematicToolNode>(node)) ||
                            (type == NT_PROCESS && IsOfClass<vnKinematicProcessNode>(node)) ||
                            (type == NT_MESHCHAIN && IsOfClass<vnKinematicMeshChainNode>(node)) ||
                            (type == NT_AXIS && IsOfClass<vnKinematicAxisNode>(node));
    if (!ofItsClass)
        ThrowBadArgument(operation,
                         L"the node of type " + misc::ToString(type) + L" is not of the class of that type.");
    CheckName(node.GetName(), operation, L"the node's name");
    // Only the first class that matches is checked for its link. Axis nodes have no link and go
    // straight to the placement check.
    if (const auto* free = dynamic_cast<const vnKinematicFreeNode*>(&node))
        CheckLink(state.operations, free->operation.GetID(), operation, L"operation");
    else if (const auto* tool = dynamic_cast<const vnKinematicToolNode*>(&node))
        CheckLink(state.tools, tool->tool.GetID(), operation, L"tool");
    else if (const auto* process = dynamic_cast<const vnKinematicProcessNode*>(&node))
        CheckLink(state.processes, process->process.GetID(), operation, L"process");
    else if (const auto* chain = dynamic_cast<const vnKinematicMeshChainNode*>(&node))
        CheckLink(state.chains, chain->meshChain.GetID(), operation, L"mesh chain");
    CheckNodePlacement(node, operation);
}

// Only free and axis nodes have placement rules; every other node passes.
void CheckNodePlacement(const vnKinematicNode& node, const char* operation) {
    if (const auto* free = dynamic_cast<const vnKinematicFreeNode*>(&node)) {
        CheckOrigins(free->origins, operation, L"an origin of the node");
    } else if (const auto* axis = dynamic_cast<const vnKinematicAxisNode*>(&node)) {
        const math::twVec3 direction = math::ToVec(axis->direction);
        if (!math::IsFinite(direction) || !(math::Length(direction) > 1e-12))
            ThrowBadArgument(operation, L"the axis direction is not a finite direction of a length above 0.");
        if (!math::IsFinite(math::ToVec(axis->position)) || !std::isfinite(axis->value))
            ThrowBadArgument(operation, L"the axis position or value is not finite.");
        CheckPlace(axis->position, operation, L"the axis position");
        // In radians as the placement turns by it.
        if (!(std::fabs(axis->value * cadcam::kDegreeToRadian) <= vnMoveLimits::largestSweep))
            ThrowBadArgument(operation, L"the axis value of " + Figure(axis->value) +
                                            L" degrees turns farther than " + Turns());
    }
}

// The OnWalk mark is set for the nodes of the current walk, and Good for those known to reach a
// root. Each walk either returns at once or turns all its marks Good, so hitting OnWalk can only
// mean a node revisited on this walk, which is a cycle. Since each node is marked once, the pass
// is linear in the nodes apart from map lookups.
std::optional<twBrokenParentLine> FindBrokenParentLine(const std::map<std::int32_t, std::int32_t>& parents) {
    enum class Mark : std::uint8_t { OnWalk, Good };
    std::unordered_map<std::int32_t, Mark> marks;
    marks.reserve(parents.size());
    std::vector<std::int32_t> walk;
    for (const auto& [first, firstParent] : parents) {
        walk.clear();
        std::int32_t node = first;
        // Up from the node until a root, a node known to reach one, or the end of the line.
        while (true) {
            const auto mark = marks.find(node);
            if (mark != marks.end()) {
                // The cycle is reported for the node the walk started from. For {1→2, 2→1}, the
                // walk 1, 2, 1 reports node 1.
                if (mark->second == Mark::OnWalk)
                    return twBrokenParentLine{first, true, -1};
                break;
            }
            // Never end(): node is either first, a key, or a parent that the check below already
            // found among the keys.
            const auto entry = parents.find(node);
            marks.emplace(node, Mark::OnWalk);
            walk.push_back(node);
            // Only -1 ends a line as a root; any other negative parent must be a key like any
            // identifier.
            if (entry->second == -1)
                break;
            if (parents.find(entry->second) == parents.end())
                return twBrokenParentLine{node, false, entry->second};
            node = entry->second;
        }
        // This walk ended at a root or at a Good node, so every node on it reaches a root and
        // later walks stop there.
        for (std::int32_t passed : walk)
            marks[passed] = Mark::Good;
    }
    return std::nullopt;
}

// Dereferences every node, so a null node must be refused before this is called; CheckModelState
// does that in its node loop.
void CheckParents(const std::map<std::int32_t, misc::twAutoPointer<vnKinematicNode>>& nodes,
                  const char* operation) {
    std::map<std::int32_t, std::int32_t> parents;
    for (const auto& [id, node] : nodes)
        parents.emplace_hint(parents.end(), id, node->GetParent().GetID());
    if (const auto broken = FindBrokenParentLine(parents)) {
        if (broken->cycle)
            ThrowBadArgument(operation, Named(L"kinematic node", broken->node) +
                                            L": its line of parents runs into a cycle.");
        ThrowBadArgument(operation, Named(L"kinematic node", broken->node) + L": its parent " +
                                        misc::ToString(broken->parent) + L" is not a kinematic node.");
    }
}

// A negative workpiece means the target shape, 0 leaves the workpiece number out, and above 0 it
// is named. AsGiven adds no placement clause, and the reason is converted from UTF-8.
misc::twstring twShapeBeyondReach::Describe() const {
    misc::twstring text = workpiece < 0    ? L"the target shape of "
                          : workpiece == 0 ? L"the stock of "
                                           : L"the stock of workpiece " + misc::ToString(workpiece) + L" of ";
    text += L"process " + misc::ToString(process);
    if (placed == Placed::ByTransform)
        text += L", moved by its workpiece transform,";
    else if (placed == Placed::InTheWorld)
        text += L", where its placement puts it from time " + Figure(time) + L",";
    return text + L" " + misc::FromUtf8(reason);
}

misc::twstring twShapeBeyondReach::Sentence() const {
    misc::twstring text = Describe() + L".";
    // Every text from Describe begins with "the", so replacing the first character gives "The".
    text[0] = L'T';
    return text;
}

// The checks run in order: the shape's own bounds, then those moved by the settings' transform
// (when settings are given), then those transformed bounds under the world placement at each time.
// The first placement that refuses is returned. A shape for which vnShapeBounds::Of gives no
// bounds is never reported.
std::optional<twShapeBeyondReach> FindShapeBeyondReach(const twModel& model, std::int32_t process,
                                                       std::int32_t workpiece, const vnGeometrieDef& shape,
                                                       const vnWorkpieceSettings* settings) {
    const std::optional<vnShapeBounds> own = vnShapeBounds::Of(shape);
    if (!own)
        return std::nullopt;
    using Placed = twShapeBeyondReach::Placed;
    // An empty Refusal means the bounds lie within reach.
    auto beyond = [&](const vnShapeBounds& bounds, Placed placed,
                      float time) -> std::optional<twShapeBeyondReach> {
        std::string reason = bounds.Refusal();
        if (reason.empty())
            return std::nullopt;
        return twShapeBeyondReach{process, workpiece, placed, time, std::move(reason)};
    };
    // Turns a rigid placement into the point mapper that Placed expects; the placement is copied
    // into the inner lambda, so it outlives this call.
    auto carried = [](const math::twRigid& placement) {
        return [placement](const vnShapeBounds::Point& p) {
            const math::twVec3 q = placement.Apply({p.x, p.y, p.z});
            return vnShapeBounds::Point(q.x, q.y, q.z);
        };
    };
    if (auto found = beyond(*own, Placed::AsGiven, 0.0f))
        return found;
    vnShapeBounds inFrame = *own;
    if (settings != nullptr) {
        vnOrigin transform;
        transform.position = settings->transform;
        transform.rotation = settings->rotation;
        inFrame = own->Placed(carried(math::FromOrigin(transform)));
        if (auto found = beyond(inFrame, Placed::ByTransform, 0.0f))
            return found;
    }
    // Time 0 is put first when missing, so the placement before any change is tested too; e.g.
    // changes {2.5, 4} are tested at 0, 2.5 and 4.
    std::vector<float> times = model.PlacementChanges();
    if (times.empty() || times.front() != 0.0f)
        times.insert(times.begin(), 0.0f);
    for (float time : times)
        if (auto found = beyond(inFrame.Placed(carried(model.WorkpiecePlacement(process, time))),
                                Placed::InTheWorld, time))
            return found;
    return std::nullopt;
}

std::vector<twShapeBeyondReach> FindShapesBeyondReach(const twModel& model,
                                                      const std::vector<std::int32_t>* processes) {
    std::vector<twShapeBeyondReach> found;
    // The process filter is a linear search of the given list for each process.
    for (const auto& [id, p] : model.State().processes) {
        if (processes != nullptr && std::find(processes->begin(), processes->end(), id) == processes->end())
            continue;
        for (std::size_t w = 0; w < p.workpieces.size(); ++w) {
            const twWorkpiece& workpiece = p.workpieces[w];
            // Workpieces without geometry are skipped, but w keeps counting, so the reported
            // number stays the workpiece's index.
            if (workpiece.geometry.IsNull())
                continue;
            if (auto beyond = FindShapeBeyondReach(model, id, static_cast<std::int32_t>(w),
                                                   *workpiece.geometry, &workpiece.settings))
                found.push_back(std::move(*beyond));
        }
        if (!p.target.IsNull())
            if (auto beyond = FindShapeBeyondReach(model, id, -1, *p.target, nullptr))
                found.push_back(std::move(*beyond));
    }
    return found;
}

// Shapes are matched by process and workpiece only, so the same shape carried beyond in another
// way or at another time does not count as new. The returned pointer points into after and lives
// as long as that vector.
const twShapeBeyondReach* FirstNewlyBeyond(const std::vector<twShapeBeyondReach>& before,
                                           const std::vector<twShapeBeyondReach>& after) {
    for (const twShapeBeyondReach& shape : after) {
        const bool already = std::any_of(before.begin(), before.end(), [&](const twShapeBeyondReach& b) {
            return b.process == shape.process && b.workpiece == shape.workpiece;
        });
        if (!already)
            return &shape;
    }
    return nullptr;
}

misc::twstring NodePlacementRefusal(std::int32_t id, const vnKinematicNode& node) {
    try {
        Of(Named(L"kinematic node", id), nullptr, [&] { CheckNodePlacement(node, nullptr); });
    } catch (const twVornalException& e) {
        misc::twstring sentence = e.GetErrorMessage();
        // Capitalises the message's first character so it reads as a sentence, as Sentence does
        // for shapes.
        sentence[0] = L'K';
        return sentence;
    }
    return {};
}

// Refusals are searched in order: node placements by node identifier, then moves, then shapes, and
// only the first one found is returned.
misc::twstring PlacementRefusal(const twModel& model) {
    for (const auto& [id, node] : model.State().nodes)
        if (misc::twstring refusal = NodePlacementRefusal(id, *node); !refusal.empty())
            return refusal;
    if (const std::optional<twMoveBeyondReach> beyond = model.FindMoveBeyondReach())
        return beyond->Sentence();
    const std::vector<twShapeBeyondReach> shapes = FindShapesBeyondReach(model);
    return shapes.empty() ? misc::twstring() : shapes.front().Sentence();
}

// Checks in order processes, channels, tools, operations, position times, nodes, parent lines,
// mesh chains and settings, stopping at the first failure.
void CheckModelState(const twModelState& state, const char* operation) {
    for (const auto& [id, p] : state.processes)
        Of(Named(L"process", id), operation, [&, &p = p] {
            CheckName(p.name, operation, L"the name");
            CheckName(p.sourceFile, operation, L"the source file name");
            for (const twWorkpiece& workpiece : p.workpieces) {
                CheckWorkpieceSettings(workpiece.settings, operation);
                CheckStockGeometry(workpiece.geometry, operation);
            }
            if (!p.target.IsNull())
                CheckStockGeometry(p.target, operation);
            CheckOrigins(p.origins, operation, L"a workpiece origin");
            for (const auto& point : p.fixtures)
                if (!math::IsFinite(math::ToVec(point)))
                    ThrowBadArgument(operation, L"a fixture point is not a finite point.");
            // Each of the six drawing colours of the process gets the same finiteness check.
            for (const vnColor* color :
                 {&p.drawSettings.stockColor, &p.drawSettings.targetColor, &p.drawSettings.toolEdgeColor,
                  &p.drawSettings.toolNonCuttingEdgeColor, &p.drawSettings.arborColor,
                  &p.drawSettings.holderColor})
                CheckColor(*color, operation);
            CheckLink(state.operations, p.operation, operation, L"operation");
            CheckDistances(p.collision.safetyDistances, operation);
        });
    for (const auto& [id, c] : state.channels)
        Of(Named(L"channel", id), operation, [&, &c = c] {
            CheckName(c.name, operation, L"the name");
            CheckOrigin(c.transform, operation, L"the transform");
            // A channel may have no process (-1), but a tool's channel must exist.
            CheckLink(state.processes, c.process, operation, L"process");
        });
    for (const auto& [id, t] : state.tools)
        Of(Named(L"tool", id), operation, [&, &t = t] {
            if (t.tool.IsNull())
                ThrowBadArgument(operation, L"there is no tool object.");
            RequireLink(state.channels, t.channel, operation, L"channel");
            CheckOrigin(t.origin, operation, L"the origin");
            for (std::int32_t process : t.processes)
                CheckLink(state.processes, process, operation, L"process");
            CheckLink(state.operations, t.operation, operation, L"operation");
            CheckDistances(t.collision.safetyDistances, operation);
        });
    // Only the end-time rule applies here, so an operation whose start squeezes its moves is still
    // accepted, as a loaded file may hold one.
    for (const auto& [id, op] : state.operations) {
        Of(Named(L"operation", id), operation, [&, &op = op] {
            RequireLink(state.tools, op.tool, operation, L"tool");
            if (!std::isfinite(op.startTime) || op.startTime < 0.0f)
                ThrowBadArgument(operation, L"the start time is not a finite number of 0 or more.");
            if (const std::optional<misc::twstring> why = EndTimeRefusal(op.startTime, op.Duration()))
                ThrowBadArgument(operation, *why + L".");
        });
    }
    for (const auto& [time, setting] : state.positionSettings)
        if (!std::isfinite(time) || time < 0.0f)
            ThrowBadArgument(operation,
                             L"a synchronous position lies at a time that is not a finite number of 0 "
                             L"or more.");
    for (const auto& [id, node] : state.nodes)
        Of(Named(L"kinematic node", id), operation, [&, &node = node] {
            if (node.IsNull())
                ThrowBadArgument(operation, L"there is no node object.");
            // The null check before CheckNode keeps CheckParents below from dereferencing an empty
            // node.
            CheckNode(*node, state, operation);
        });
    CheckParents(state.nodes, operation);
    for (const auto& [id, chain] : state.chains)
        Of(Named(L"mesh chain", id), operation, [&, &chain = chain] {
            for (const auto& [elementId, element] : chain.elements) {
                const misc::twstring what = L"element " + misc::ToString(elementId);
                if (element.mesh.IsNull())
                    ThrowBadArgument(operation, what + L" holds no mesh.");
                CheckMesh(*element.mesh, operation, what);
                CheckColor(element.color, operation);
            }
            CheckOrigins(chain.origins, operation, L"an origin");
            CheckLink(state.operations, chain.operation, operation, L"operation");
            CheckDistances(chain.collision.safetyDistances, operation);
        });
    const twModelSettings& s = state.settings;
    // Each collision mode must be 0, 1 or 2.
    for (std::int32_t mode : s.collisionModes)
        if (mode < 0 || mode > 2)
            ThrowBadArgument(operation, L"the collision mode " + misc::ToString(mode) +
                                            L" is none of 0 (disabled), 1 (cut) and 2 (check).");
    for (const vnColorList* list : {&s.operationColors, &s.deviationColors})
        CheckColorList(*list, operation);
    // The update rate is only required to be finite; its sign is not checked.
    CheckFinite(s.updateRate, operation, L"the update rate");
    for (float volume : {s.unfixedMinimumVolume, s.fixedMinimumVolume})
        if (!std::isfinite(volume) || volume < 0.0f)
            ThrowBadArgument(operation, L"the smallest chunk volume " + misc::ToString(volume) +
                                            L" is not a finite number of 0 or more.");
}

} // namespace Vornal
