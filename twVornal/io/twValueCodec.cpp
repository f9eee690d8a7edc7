/*
 * Converts the simulation model's values to bytes and back through twValueWriter and
 * twValueReader. Plain records use Put/Get pairs that write and read fixed fields in one order.
 * Polymorphic objects (shapes, frames, moves, kinematic nodes, tools, their parts and solids, 2d
 * and 3d curves) use PutContent/GetContent: the writer picks a one-byte tag by dynamic_cast or a
 * visitor, and the reader switches on that tag to build the matching class behind an owning
 * pointer. While reading, Items charges each count against the reader's memory budget, Nest bounds
 * recursion through contours, and Decode reports a model object's own refusal at the offset where
 * that object began. In strict mode a writer throws for a class it cannot read back; otherwise it
 * writes an Unreadable tag, which the reader refuses.
 */
#include "twVornal/io/twValueCodec.h"

#include "cadcam/tw2dContour.h"
#include "cadcam/twToolVisitor.h"

#include <algorithm>
#include <cmath>

namespace Vornal::io {

namespace {

// The depth a Nest allows. In this file only contours make curves recurse, so a contour nested 65
// deep is refused instead of growing the call stack with the file.
constexpr int kMaximumNesting = 64;

// Runs the decoding of one object; a refusal by the object's own checks (a negative diameter, an
// arc whose radii disagree) is reported at the offset where the object began.
template <class Read>
void Decode(twValueReader& r, const wchar_t* what, Read read) {
    // The offset is taken before anything is read, so a refusal names the object's first byte
    // rather than the byte where its constructor happened to run.
    const std::uint64_t at = r.Offset();
    try {
        // The lambda does all the reading and building; the offset above is the only state Decode
        // adds around it.
        read();
    } catch (const twFormatException&) {
        // A format error already carries the exact offset where the reader found the damage, so it
        // passes through unchanged instead of being moved back to the object's start.
        throw;
    } catch (const misc::twException& refused) {
        // Any other twException comes from the model's own checks, such as a constructor or
        // setter. Its message is kept, prefixed with what was being read, e.g. "a tool is refused:
        // ...".
        r.FailAt(at, misc::twstring(what) + L" is refused: " + refused.GetErrorMessage());
    }
}

// Puts a newly built derived object into an owning pointer to its base. The Decode lambdas use it
// to set the caller's target, which they capture by reference.
template <class Base, class U>
void Own(misc::twAutoPointer<Base>& target, U* object) {
    // The pointer is assigned only once the object is fully constructed from values already read,
    // so a failed read leaves the target as it was.
    target = misc::twAutoPointer<Base>(object);
}

// Writers call this only when the writer is strict. Otherwise they write their Unreadable tag and,
// where they have one, the class name, which the reader then refuses.
[[noreturn]] void Unreadable(twValueWriter& w, const misc::twstring& what) {
    (void)w;
    throw misc::twException(0, what + L" cannot be written: its class is not one the library can read back.");
}

} // namespace

// Each curve read opens one Nest, so depth_ counts the curves being read inside one another.
twValueReader::Nest::Nest(twValueReader& reader) : reader_(reader) {
    if (++reader_.depth_ > kMaximumNesting) {
        // A constructor that throws runs no destructor, so the increment is undone here before
        // failing.
        --reader_.depth_;
        reader_.Fail(L"objects are nested more than " + misc::ToString(kMaximumNesting) + L" deep");
    }
}

// Reads a count and charges its memory before any item is built. bytesPerItem is the fewest file
// bytes one item takes, handed to Count so the count can be weighed against the bytes left.
// bytesInMemory is what one built item is charged.
std::size_t twValueReader::Items(std::size_t bytesPerItem, std::size_t bytesInMemory) {
    // Taken before the count is read, so an over-budget error names the count's own offset.
    const std::uint64_t at = Offset();
    const std::size_t count = Count(bytesPerItem);
    // Example: a colour list that claims 1000 entries is charged 1000 × 64 = 64000 bytes here,
    // before its first entry is read.
    Charge(at, static_cast<std::uint64_t>(count) * bytesInMemory);
    return count;
}

void twValueReader::Charge(std::uint64_t at, std::uint64_t bytes) {
    // A reader built without a budget charges nothing and refuses nothing on size.
    if (budget_ == nullptr)
        return;
    // Works out the room left as limit minus used, with used first clamped to limit so the
    // subtraction cannot wrap. Comparing bytes with that room avoids forming used + bytes for the
    // test. Example: with a 1024 MB limit, 900 MB used and 200 MB asked, the room is 124 MB, so
    // the read is refused and the message reports 1100 MB.
    if (bytes > budget_->limit - std::min(budget_->used, budget_->limit)) {
        constexpr double kMegabyte = 1024.0 * 1024.0;
        // The needed size is rounded up to whole megabytes, and the limit is rounded down.
        FailAt(at, L"the objects read would need " +
                       misc::ToString(static_cast<std::uint64_t>(
                           std::ceil(static_cast<double>(budget_->used + bytes) / kMegabyte))) +
                       L" MB, more than the " + misc::ToString(budget_->limit / (1024 * 1024)) + L" MB (" +
                       budget_->limitText + L") a loaded simulation may take");
    }
    // Reached only when bytes fit in the room, so used stays at or below limit once it starts
    // there.
    budget_->used += bytes;
}

// ---- Records ----

void Put(twValueWriter& w, const cadcam::twTPoint3d<float>& value) {
    // 12 bytes: x, y, z as F32. Every Get below reads exactly what its Put writes, in the same
    // order and widths; changing one side alone shifts every later field in the section.
    w.F32(value.x);
    w.F32(value.y);
    w.F32(value.z);
}
void Get(twValueReader& r, cadcam::twTPoint3d<float>& value) {
    value.x = r.F32();
    value.y = r.F32();
    value.z = r.F32();
}
void Put(twValueWriter& w, const cadcam::twTPoint3d<double>& value) {
    // 24 bytes: three F64.
    w.F64(value.x);
    w.F64(value.y);
    w.F64(value.z);
}
void Get(twValueReader& r, cadcam::twTPoint3d<double>& value) {
    value.x = r.F64();
    value.y = r.F64();
    value.z = r.F64();
}
void Put(twValueWriter& w, const cadcam::twTPoint2d<double>& value) {
    // 16 bytes, the size the polyline readers below count per point.
    w.F64(value.x);
    w.F64(value.y);
}
void Get(twValueReader& r, cadcam::twTPoint2d<double>& value) {
    value.x = r.F64();
    value.y = r.F64();
}
void Put(twValueWriter& w, const Quaternion& value) {
    // 16 bytes with w first. Get reads w first too, so the two orders must change together.
    w.F32(value.w);
    w.F32(value.x);
    w.F32(value.y);
    w.F32(value.z);
}
void Get(twValueReader& r, Quaternion& value) {
    value.w = r.F32();
    value.x = r.F32();
    value.y = r.F32();
    value.z = r.F32();
}
void Put(twValueWriter& w, const cadcam::tw3dBoundingBox<float>& value) {
    // 24 bytes: the three minimums, then the three maximums.
    for (float v : {value.minX, value.minY, value.minZ, value.maxX, value.maxY, value.maxZ})
        w.F32(v);
}
void Get(twValueReader& r, cadcam::tw3dBoundingBox<float>& value) {
    for (float* v : {&value.minX, &value.minY, &value.minZ, &value.maxX, &value.maxY, &value.maxZ})
        *v = r.F32();
}
void Put(twValueWriter& w, const cadcam::tw3dLine<double>& value) {
    // Two double points, 48 bytes.
    Put(w, value.GetStartPoint());
    Put(w, value.GetEndPoint());
}
void Get(twValueReader& r, cadcam::tw3dLine<double>& value) {
    cadcam::twTPoint3d<double> start, end;
    Get(r, start);
    Get(r, end);
    // Rebuilt through the constructor from both ends rather than by setting fields.
    value = cadcam::tw3dLine<double>(start, end);
}
void Put(twValueWriter& w, const vnColor& value) {
    // 16 bytes in red, green, blue, alpha order.
    for (float v : {value.red, value.green, value.blue, value.alpha})
        w.F32(v);
}
void Get(twValueReader& r, vnColor& value) {
    for (float* v : {&value.red, &value.green, &value.blue, &value.alpha})
        *v = r.F32();
}
void Put(twValueWriter& w, const vnColorList& value) {
    // An entry count, then each key as F32 followed by its colour.
    w.Count(value.GetEntries().size());
    for (const auto& entry : value.GetEntries()) {
        w.F32(entry.key);
        Put(w, entry.color);
    }
}
void Get(twValueReader& r, vnColorList& value) {
    // Reset first so the entries read are the list's only entries.
    value = vnColorList();
    // 20 = 4 bytes of key + 16 of colour per entry in the file; each entry is charged 64 bytes in
    // memory.
    const std::size_t count = r.Items(20, 64);
    for (std::size_t k = 0; k < count; ++k) {
        const float key = r.F32();
        vnColor color;
        Get(r, color);
        value.AddColor(key, color);
    }
}
void Put(twValueWriter& w, const vnOrigin& value) {
    Put(w, value.position);
    Put(w, value.rotation);
}
void Get(twValueReader& r, vnOrigin& value) {
    Get(r, value.position);
    Get(r, value.rotation);
}
void Put(twValueWriter& w, const vnSynchronousPosition& value) {
    // The time as F32, three flags, then the operation identifiers.
    w.F32(value.GetPosition());
    w.Bool(value.flag1);
    w.Bool(value.flag2);
    w.Bool(value.flag3);
    Put(w, value.GetOperationIDs());
}
void Get(twValueReader& r, vnSynchronousPosition& value) {
    // The offset of the time, so a negative time is reported where it lies in the file.
    const std::uint64_t at = r.Offset();
    const float time = r.F32();
    if (time < 0.0f)
        r.FailAt(at, L"a synchronous position lies before time 0");
    // The position is built from its time first; the flags are set on it afterwards.
    value = vnSynchronousPosition(time);
    value.flag1 = r.Bool();
    value.flag2 = r.Bool();
    value.flag3 = r.Bool();
    // Read into a local vector, then moved into the position.
    std::vector<vnOperationID> operations;
    Get(r, operations);
    value.SetOperationIDs(std::move(operations));
}
void Put(twValueWriter& w, const vnOriginListWrapper& value) {
    // A count, then for each entry its synchronous position followed by its origin.
    w.Count(value.GetEntries().size());
    for (const auto& [position, origin] : value.GetEntries()) {
        Put(w, position);
        Put(w, origin);
    }
}
void Get(twValueReader& r, vnOriginListWrapper& value) {
    // Cleared so the wrapper holds only the file's entries.
    value.Clear();
    // 4 + 3 + 4 + 28 = 39 bytes is the smallest entry: a time, three flags, the 4-byte count of an
    // empty operation list, then 28 bytes of origin. Memory is charged per entry at the two object
    // sizes plus 32.
    const std::size_t count = r.Items(4 + 3 + 4 + 28, sizeof(vnSynchronousPosition) + sizeof(vnOrigin) + 32);
    for (std::size_t k = 0; k < count; ++k) {
        // The entry's first byte, so a duplicate is reported where its entry starts.
        const std::uint64_t at = r.Offset();
        vnSynchronousPosition position;
        vnOrigin origin;
        Get(r, position);
        Get(r, origin);
        // Two entries at the same synchronous position are refused rather than one replacing the
        // other.
        if (value.HasOrigin(position))
            r.FailAt(at, L"two origins of one object are set at one time");
        value.AddOrigin(position, origin);
    }
}
void Put(twValueWriter& w, const vnWorkpieceSettings& value) {
    // accuracy, precision, dataModel, then the transform and the rotation.
    w.I32(value.accuracy);
    w.F32(value.precision);
    w.I32(value.dataModel);
    Put(w, value.transform);
    Put(w, value.rotation);
}
void Get(twValueReader& r, vnWorkpieceSettings& value) {
    value.accuracy = r.I32();
    value.precision = r.F32();
    value.dataModel = r.I32();
    Get(r, value.transform);
    Get(r, value.rotation);
}
void Put(twValueWriter& w, const vnDrawSettings& value) {
    // Mode and three visibility flags, then six colours in one fixed order that Get repeats.
    w.I32(value.drawMode);
    w.Bool(value.showTool);
    w.Bool(value.showTargetShape);
    w.Bool(value.showWorkpiece);
    for (const vnColor* color : {&value.stockColor, &value.targetColor, &value.toolEdgeColor,
                                 &value.toolNonCuttingEdgeColor, &value.arborColor, &value.holderColor})
        Put(w, *color);
}
void Get(twValueReader& r, vnDrawSettings& value) {
    value.drawMode = r.I32();
    value.showTool = r.Bool();
    value.showTargetShape = r.Bool();
    value.showWorkpiece = r.Bool();
    for (vnColor* color : {&value.stockColor, &value.targetColor, &value.toolEdgeColor,
                           &value.toolNonCuttingEdgeColor, &value.arborColor, &value.holderColor})
        Get(r, *color);
}
void Put(twValueWriter& w, const vnWindowPoint& value) {
    // Two I32 coordinates.
    w.I32(value.x);
    w.I32(value.y);
}
void Get(twValueReader& r, vnWindowPoint& value) {
    value.x = r.I32();
    value.y = r.I32();
}
void Put(twValueWriter& w, const vnPlaneDef& value) {
    // Point, then normal.
    Put(w, value.GetPoint());
    Put(w, value.GetNormal());
}
void Get(twValueReader& r, vnPlaneDef& value) {
    cadcam::twTPoint3d<float> point, normal;
    Get(r, point);
    Get(r, normal);
    // Rebuilt through the constructor from the point and the normal.
    value = vnPlaneDef(point, normal);
}
void Put(twValueWriter& w, const vnCollisionObject& value) {
    // The signed handle is stored as the bit pattern of a U64 and cast back on reading, so
    // negative handles survive the round trip.
    w.U64(static_cast<std::uint64_t>(value.handle));
    w.I32(value.kind);
    w.I32(value.id);
    w.I32(value.elementId);
}
void Get(twValueReader& r, vnCollisionObject& value) {
    value.handle = static_cast<std::int64_t>(r.U64());
    value.kind = r.I32();
    value.id = r.I32();
    value.elementId = r.I32();
}
void Put(twValueWriter& w, const vnSimulationEvent& value) {
    // Event fields in a fixed order: kind, process, operation and move identifiers, then timing,
    // parts, the two parties, the span, the contact point and the message.
    w.I32(value.kind);
    Put(w, value.process);
    Put(w, value.operation);
    Put(w, value.move);
    w.F32(value.positionInMove);
    w.F32(value.time);
    w.Bool(value.update);
    w.F32(value.partsBefore);
    w.F32(value.partsAfter);
    w.I32(value.toolParts);
    Put(w, value.activeParty);
    Put(w, value.passiveParty);
    w.F32(value.safetyDistance);
    w.F32(value.spanStart);
    w.F32(value.spanEnd);
    Put(w, value.contactPoint);
    w.String(value.message);
}
void Get(twValueReader& r, vnSimulationEvent& value) {
    value.kind = r.I32();
    Get(r, value.process);
    Get(r, value.operation);
    Get(r, value.move);
    value.positionInMove = r.F32();
    value.time = r.F32();
    value.update = r.Bool();
    value.partsBefore = r.F32();
    value.partsAfter = r.F32();
    value.toolParts = r.I32();
    Get(r, value.activeParty);
    Get(r, value.passiveParty);
    value.safetyDistance = r.F32();
    value.spanStart = r.F32();
    value.spanEnd = r.F32();
    Get(r, value.contactPoint);
    // The message is read with a length bound, kMaximumMessageLength.
    value.message = r.String(kMaximumMessageLength);
}

// ---- Meshes ----

namespace {

// Mesh layout: units, precision, point count and points, then triangle count and triangles. Each
// triangle is three U32 corner indices and a normal.
template <class T>
void PutMesh(twValueWriter& w, const cadcam::twTMesh<T>& mesh) {
    w.I32(mesh.GetUnits());
    // The precision takes the width of T: 4 bytes for a float mesh, 8 for a double mesh. A mesh
    // must be read back with the same T it was written with.
    if constexpr (std::is_same_v<T, float>)
        w.F32(mesh.GetPrecision());
    else
        w.F64(mesh.GetPrecision());
    w.Count(mesh.GetPointCount());
    for (const auto& point : mesh.GetPoints())
        Put(w, point);
    w.Count(mesh.GetTriangleCount());
    for (const auto& triangle : mesh.GetTriangles()) {
        for (std::uint32_t index : triangle.indices)
            w.U32(index);
        Put(w, triangle.normal);
    }
}

template <class T>
void GetMesh(twValueReader& r, misc::twAutoPointer<cadcam::twTMesh<T>>& target) {
    // Inside Decode, so a refusal by the mesh constructor or SetPrecision is reported at the
    // mesh's first byte.
    Decode(r, L"a mesh", [&] {
        // The units come first in the file, and the constructor takes them.
        auto mesh = misc::twAutoPointer<cadcam::twTMesh<T>>(new cadcam::twTMesh<T>(r.I32()));
        if constexpr (std::is_same_v<T, float>)
            mesh->SetPrecision(r.F32());
        else
            mesh->SetPrecision(r.F64());
        using Mesh = cadcam::twTMesh<T>;
        // Room grows with the items read: the counts alone may be claims the data does not back.
        auto points = typename Mesh::SharedPoints(new typename Mesh::PointArray);
        // 3 × sizeof(T) file bytes per point: 12 for a float mesh, 24 for a double mesh.
        const std::size_t pointCount = r.Items(3 * sizeof(T), sizeof(typename Mesh::PointArray::value_type));
        for (std::size_t k = 0; k < pointCount; ++k)
            Get(r, points->emplace_back());
        auto triangles = typename Mesh::SharedTriangles(new typename Mesh::TriangleArray);
        const std::size_t triangleCount =
            r.Items(12 + 3 * sizeof(T), sizeof(typename Mesh::TriangleArray::value_type));
        for (std::size_t k = 0; k < triangleCount; ++k) {
            auto& triangle = triangles->emplace_back();
            for (std::uint32_t& index : triangle.indices) {
                // Every point has been read before any triangle, so points->size() is final here.
                const std::uint64_t at = r.Offset();
                index = r.U32();
                // Example: in a mesh of 4 points, index 4 is refused at that index's own offset;
                // indices 0 to 3 pass.
                if (index >= points->size())
                    r.FailAt(at, L"a triangle names corner " + misc::ToString(index) + L" of a mesh of " +
                                     misc::ToString(static_cast<std::uint64_t>(points->size())) + L" points");
            }
            Get(r, triangle.normal);
        }
        // The arrays are handed over only once every index has been checked.
        mesh->SetData(points, triangles);
        // The target is set last, so a failed read leaves it as it was.
        target = mesh;
    });
}

} // namespace

void PutContent(twValueWriter& w, const cadcam::twTMesh<float>& mesh) {
    // Float meshes use the shared template; double meshes go through it inside tool solids.
    PutMesh(w, mesh);
}
void GetContent(twValueReader& r, misc::twAutoPointer<cadcam::twTMesh<float>>& mesh) {
    GetMesh(r, mesh);
}

// ---- Stock and target shapes ----

namespace {
// The byte values are written to files and must keep their numbers.
enum class ShapeTag : std::uint8_t { Unreadable = 0, Mesh = 1, Cube = 2, Cylinder = 3 };
}

void PutContent(twValueWriter& w, const vnGeometrieDef& shape) {
    // Checked in this order; each known class writes its tag and then its own fields.
    if (const auto* mesh = dynamic_cast<const vnGeometrieDefMesh*>(&shape)) {
        w.U8(static_cast<std::uint8_t>(ShapeTag::Mesh));
        Put(w, mesh->mesh);
    } else if (const auto* cube = dynamic_cast<const vnGeometrieDefCube*>(&shape)) {
        w.U8(static_cast<std::uint8_t>(ShapeTag::Cube));
        Put(w, cube->box);
    } else if (const auto* cylinder = dynamic_cast<const vnGeometrieDefCylinder*>(&shape)) {
        w.U8(static_cast<std::uint8_t>(ShapeTag::Cylinder));
        w.F32(cylinder->height);
        w.F32(cylinder->radius);
        Put(w, cylinder->base);
        Put(w, cylinder->axis);
        Put(w, cylinder->box);
    } else {
        // In strict mode an unknown shape class throws instead of being written.
        if (w.Strict())
            Unreadable(w, L"The shape '" + shape.GetTypeName() + L"'");
        // Otherwise the tag and the class name are written, so a reader can name the class in its
        // error.
        w.U8(static_cast<std::uint8_t>(ShapeTag::Unreadable));
        w.String(shape.GetTypeName());
    }
}

void GetContent(twValueReader& r, misc::twAutoPointer<vnGeometrieDef>& shape) {
    const std::uint64_t at = r.Offset();
    switch (static_cast<ShapeTag>(r.U8())) {
    case ShapeTag::Mesh: {
        // The new shape is put into the caller's pointer before its fields are read.
        auto mesh = new vnGeometrieDefMesh;
        shape = misc::twAutoPointer<vnGeometrieDef>(mesh);
        Get(r, mesh->mesh);
        return;
    }
    case ShapeTag::Cube: {
        auto cube = new vnGeometrieDefCube;
        // A cube holds only its box.
        shape = misc::twAutoPointer<vnGeometrieDef>(cube);
        Get(r, cube->box);
        return;
    }
    case ShapeTag::Cylinder: {
        auto cylinder = new vnGeometrieDefCylinder;
        shape = misc::twAutoPointer<vnGeometrieDef>(cylinder);
        // Height and radius come before base, axis and box, in the order the writer uses.
        cylinder->height = r.F32();
        cylinder->radius = r.F32();
        Get(r, cylinder->base);
        Get(r, cylinder->axis);
        Get(r, cylinder->box);
        return;
    }
    case ShapeTag::Unreadable:
        // Reads the class name that was written after the tag and reports it at the tag's offset.
        r.FailAt(at, L"the shape '" + r.String() + L"' was written by a class that cannot be read back");
    default:
        // Any tag byte outside the enum ends up here.
        r.FailAt(at, L"a shape of an unknown kind");
    }
}

// ---- Frames and moves ----

namespace {
// Stored byte values, with the same numbers as in every saved file.
enum class FrameTag : std::uint8_t { Unreadable = 0, Linear = 1, Circular = 2, Helix = 3 };
enum class MoveTag : std::uint8_t { Unreadable = 0, Mill = 1, Turn = 2, Wire = 3 };

// The start and end positions and orientations are written after the class's own fields, for every
// readable frame.
void PutFrameEnds(twValueWriter& w, const vnFrameDef& frame) {
    Put(w, frame.startPosition);
    Put(w, frame.startOrientation);
    Put(w, frame.endPosition);
    Put(w, frame.endOrientation);
}
void GetFrameEnds(twValueReader& r, vnFrameDef& frame) {
    Get(r, frame.startPosition);
    Get(r, frame.startOrientation);
    Get(r, frame.endPosition);
    Get(r, frame.endOrientation);
}
} // namespace

void PutContent(twValueWriter& w, const vnFrameDef& frame) {
    if (dynamic_cast<const vnFrameDefLinear*>(&frame) != nullptr) {
        // A linear frame has no fields of its own; only its ends follow the tag.
        w.U8(static_cast<std::uint8_t>(FrameTag::Linear));
    } else if (const auto* arc = dynamic_cast<const vnFrameDefCircular*>(&frame)) {
        w.U8(static_cast<std::uint8_t>(FrameTag::Circular));
        Put(w, arc->centre);
        Put(w, arc->normal);
    } else if (const auto* helix = dynamic_cast<const vnFrameDefHelix*>(&frame)) {
        w.U8(static_cast<std::uint8_t>(FrameTag::Helix));
        // Helix fields are written in this order: sweep, centre, normal, height change, radius
        // change.
        w.F32(helix->sweepAngle);
        Put(w, helix->centre);
        Put(w, helix->normal);
        w.F32(helix->heightChange);
        w.F32(helix->radiusChange);
    } else {
        if (w.Strict())
            Unreadable(w, L"The frame '" + frame.GetTypeName() + L"'");
        w.U8(static_cast<std::uint8_t>(FrameTag::Unreadable));
        w.String(frame.GetTypeName());
        // The return skips the ends; the reader fails on this tag before it would read them.
        return;
    }
    PutFrameEnds(w, frame);
}

void GetContent(twValueReader& r, misc::twAutoPointer<vnFrameDef>& frame) {
    const std::uint64_t at = r.Offset();
    switch (static_cast<FrameTag>(r.U8())) {
    case FrameTag::Linear:
        frame = misc::twAutoPointer<vnFrameDef>(new vnFrameDefLinear);
        break;
    case FrameTag::Circular: {
        // Centre and normal are read first because the constructor takes them.
        cadcam::twTPoint3d<float> centre, normal;
        Get(r, centre);
        Get(r, normal);
        frame = misc::twAutoPointer<vnFrameDef>(new vnFrameDefCircular(centre, normal));
        break;
    }
    case FrameTag::Helix: {
        // Read in the writer's order, then passed to the constructor in one call.
        const float sweep = r.F32();
        cadcam::twTPoint3d<float> centre, normal;
        Get(r, centre);
        Get(r, normal);
        const float height = r.F32();
        const float radius = r.F32();
        frame = misc::twAutoPointer<vnFrameDef>(new vnFrameDefHelix(sweep, centre, normal, height, radius));
        break;
    }
    case FrameTag::Unreadable:
        r.FailAt(at, L"the frame '" + r.String() + L"' was written by a class that cannot be read back");
    default:
        r.FailAt(at, L"a frame of an unknown kind");
    }
    // Reached only for the three known tags, after the frame exists; the ends are read into it
    // whatever its class.
    GetFrameEnds(r, *frame);
}

void PutContent(twValueWriter& w, const vnMoveDef& move) {
    // Each move writes its tag and class fields first; the fields every move shares follow.
    if (const auto* mill = dynamic_cast<const vnMoveDefMill*>(&move)) {
        w.U8(static_cast<std::uint8_t>(MoveTag::Mill));
        w.I32(mill->mode);
        Put(w, mill->frame);
    } else if (const auto* turn = dynamic_cast<const vnMoveDefTurn*>(&move)) {
        w.U8(static_cast<std::uint8_t>(MoveTag::Turn));
        Put(w, turn->direction);
        Put(w, turn->frame);
    } else if (const auto* wire = dynamic_cast<const vnMoveDefWire*>(&move)) {
        w.U8(static_cast<std::uint8_t>(MoveTag::Wire));
        Put(w, wire->frame);
        Put(w, wire->secondFrame);
    } else {
        if (w.Strict())
            Unreadable(w, L"The move '" + move.GetTypeName() + L"'");
        w.U8(static_cast<std::uint8_t>(MoveTag::Unreadable));
        w.String(move.GetTypeName());
        // The return skips the shared fields, which the reader never reaches for this tag.
        return;
    }
    // The shared fields: speed factor, rapid and jump flags, duration, end time and kind.
    w.F32(move.speedFactor);
    w.Bool(move.rapid);
    w.Bool(move.jump);
    w.F32(move.duration);
    w.F32(move.endTime);
    w.I32(move.kind);
}

void GetContent(twValueReader& r, misc::twAutoPointer<vnMoveDef>& move) {
    const std::uint64_t at = r.Offset();
    switch (static_cast<MoveTag>(r.U8())) {
    case MoveTag::Mill: {
        auto* mill = new vnMoveDefMill;
        // The move is in the caller's pointer before its frame is read.
        move = misc::twAutoPointer<vnMoveDef>(mill);
        mill->mode = r.I32();
        Get(r, mill->frame);
        break;
    }
    case MoveTag::Turn: {
        auto* turn = new vnMoveDefTurn;
        move = misc::twAutoPointer<vnMoveDef>(turn);
        Get(r, turn->direction);
        Get(r, turn->frame);
        break;
    }
    case MoveTag::Wire: {
        auto* wire = new vnMoveDefWire;
        move = misc::twAutoPointer<vnMoveDef>(wire);
        Get(r, wire->frame);
        Get(r, wire->secondFrame);
        break;
    }
    case MoveTag::Unreadable:
        r.FailAt(at, L"the move '" + r.String() + L"' was written by a class that cannot be read back");
    default:
        r.FailAt(at, L"a move of an unknown kind");
    }
    // Read after the class fields for every known tag, through the base pointer.
    move->speedFactor = r.F32();
    move->rapid = r.Bool();
    move->jump = r.Bool();
    move->duration = r.F32();
    move->endTime = r.F32();
    move->kind = r.I32();
}

// ---- Kinematic nodes ----

void PutContent(twValueWriter& w, const vnKinematicNode& node) {
    const int type = node.GetType();
    // The types from NT_FREE to NT_AXIS are the ones the reader has cases for.
    const bool known = type >= NT_FREE && type <= NT_AXIS;
    if (!known && w.Strict())
        Unreadable(w, L"A kinematic node of type " + misc::ToString(type));
    // Outside strict mode an unknown type is written as NT_NONE; the reader refuses that value in
    // its default case.
    w.I32(known ? type : NT_NONE);
    // Parent and name are written for every node, before the class fields.
    Put(w, node.GetParent());
    w.String(node.GetName());
    if (const auto* free = dynamic_cast<const vnKinematicFreeNode*>(&node)) {
        Put(w, free->origins);
        Put(w, free->operation);
    } else if (const auto* tool = dynamic_cast<const vnKinematicToolNode*>(&node)) {
        Put(w, tool->tool);
    } else if (const auto* process = dynamic_cast<const vnKinematicProcessNode*>(&node)) {
        Put(w, process->process);
    } else if (const auto* chain = dynamic_cast<const vnKinematicMeshChainNode*>(&node)) {
        Put(w, chain->meshChain);
    } else if (const auto* axis = dynamic_cast<const vnKinematicAxisNode*>(&node)) {
        Put(w, axis->direction);
        Put(w, axis->position);
        w.F32(axis->value);
    }
}

void GetContent(twValueReader& r, misc::twAutoPointer<vnKinematicNode>& node) {
    const std::uint64_t at = r.Offset();
    // The type, parent and name lead every node, so they are read before the class is known.
    const int type = r.I32();
    vnNodeID parent;
    Get(r, parent);
    const misc::twstring name = r.String();
    switch (type) {
    case NT_FREE: {
        auto* free = new vnKinematicFreeNode;
        node = misc::twAutoPointer<vnKinematicNode>(free);
        // A free node holds its origin list and an operation.
        Get(r, free->origins);
        Get(r, free->operation);
        break;
    }
    case NT_TOOL: {
        auto* tool = new vnKinematicToolNode;
        node = misc::twAutoPointer<vnKinematicNode>(tool);
        Get(r, tool->tool);
        break;
    }
    case NT_PROCESS: {
        auto* process = new vnKinematicProcessNode;
        node = misc::twAutoPointer<vnKinematicNode>(process);
        Get(r, process->process);
        break;
    }
    case NT_MESHCHAIN: {
        auto* chain = new vnKinematicMeshChainNode;
        node = misc::twAutoPointer<vnKinematicNode>(chain);
        Get(r, chain->meshChain);
        break;
    }
    case NT_AXIS: {
        auto* axis = new vnKinematicAxisNode;
        node = misc::twAutoPointer<vnKinematicNode>(axis);
        Get(r, axis->direction);
        Get(r, axis->position);
        axis->value = r.F32();
        break;
    }
    default:
        // Refused at the offset of the type, the node's first byte.
        r.FailAt(at, L"a kinematic node of unknown type " + misc::ToString(type));
    }
    // Parent and name are set only once a node of the right class has been built.
    node->SetParent(parent);
    node->SetName(name);
}

// ---- Tools: solids, parts, classes ----

namespace {

// Tag bytes for tools, solids and parts; every value is stored in files.
enum class ToolTag : std::uint8_t {
    Unreadable = 0,
    Wire = 1,
    GenericExtruded = 2,
    GenericRevolved = 3,
    EndMill = 4,
    SpherMill = 5,
    BullMill = 6,
    TaperMill = 7
};
enum class SolidTag : std::uint8_t {
    Unreadable = 0,
    Revolved = 1,
    Extruded = 2,
    Mesh = 3,
    Wire = 4,
    Turning = 5
};
enum class PartTag : std::uint8_t { Unreadable = 0, Holder = 1, Arbor = 2, NonCutting = 3, Cutting = 4 };
// Shared by 2d and 3d curves, so both use the same tag numbers.
enum class CurveTag : std::uint8_t { Point = 1, Line = 2, Arc = 3, PolyLine = 4, Contour = 5 };

void Put2dPolyLine(twValueWriter& w, const cadcam::tw2dPolyLine<double>& polyline) {
    // A count, then 16-byte points.
    w.Count(polyline.GetPointCount());
    for (const auto& point : polyline.GetPoints())
        Put(w, point);
}

cadcam::tw2dPolyLine<double> Get2dPolyLine(twValueReader& r) {
    cadcam::tw2dPolyLine<double> polyline;
    // 16 bytes per point, two F64 values.
    const std::size_t count = r.Items(16, sizeof(cadcam::twTPoint2d<double>));
    for (std::size_t k = 0; k < count; ++k) {
        const std::uint64_t at = r.Offset();
        cadcam::twTPoint2d<double> point;
        Get(r, point);
        // AddPoint leaves the count unchanged when a point repeats the previous one, so the repeat
        // is caught by comparing counts. Refusing it keeps the curve read back with as many points
        // as the file listed.
        const std::size_t before = polyline.GetPointCount();
        polyline.AddPoint(point);
        if (polyline.GetPointCount() == before)
            r.FailAt(at, L"a polyline repeats its previous point");
    }
    return polyline;
}

// Writes any 2d curve as a tag followed by its fields, recursing through contours.
class Curve2dWriter : public cadcam::tw2dGeometryConstVisitor<double> {
public:
    explicit Curve2dWriter(twValueWriter& w) : w_(w) {}
    void Visit(const cadcam::tw2dPolyLine<double>& polyline) override {
        w_.U8(static_cast<std::uint8_t>(CurveTag::PolyLine));
        Put2dPolyLine(w_, polyline);
    }
    void Visit(const cadcam::tw2dClosedContour<double>& contour) override {
        // A closed contour is written under the contour tag and reads back as a tw2dContour.
        Visit(static_cast<const cadcam::tw2dContour<double>&>(contour));
    }
    void Visit(const cadcam::tw2dContour<double>& contour) override {
        w_.U8(static_cast<std::uint8_t>(CurveTag::Contour));
        // The element count, then each element written by this same visitor, so nested contours
        // nest in the file too.
        w_.Count(contour.GetElementCount());
        for (const auto& element : contour.GetElements())
            element->Accept(*this);
    }
    void Visit(const cadcam::tw2dArc<double>& arc) override {
        w_.U8(static_cast<std::uint8_t>(CurveTag::Arc));
        // Centre, radius, the stored start and sweep angles, then whether the arc is reversed.
        Put(w_, arc.GetCenter());
        w_.F64(arc.GetRadius());
        w_.F64(arc.GetStoredStartAngle());
        w_.F64(arc.GetStoredSweepAngle());
        w_.Bool(arc.IsReversed());
    }
    void Visit(const cadcam::tw2dLine<double>& line) override {
        w_.U8(static_cast<std::uint8_t>(CurveTag::Line));
        Put(w_, line.GetStartPoint());
        Put(w_, line.GetEndPoint());
    }
    void Visit(const cadcam::tw2dPoint<double>& point) override {
        w_.U8(static_cast<std::uint8_t>(CurveTag::Point));
        Put(w_, point.GetPosition());
    }

private:
    twValueWriter& w_;
};

// Declared ahead because contour elements and curves are read by mutual recursion.
misc::twAutoPointer<cadcam::tw2dGeometry<double>> Get2dCurve(twValueReader& r);

void Get2dContourElements(twValueReader& r, cadcam::tw2dContour<double>& contour) {
    // The smallest element is an empty contour: its tag and count.
    const std::size_t count = r.Items(1 + 4, 128);
    // Each element is read as a whole curve, so a contour may contain contours, bounded by Nest.
    for (std::size_t k = 0; k < count; ++k)
        contour.AddGeometry(Get2dCurve(r));
}

misc::twAutoPointer<cadcam::tw2dGeometry<double>> Get2dCurve(twValueReader& r) {
    // Opened for every curve, including the outermost one.
    twValueReader::Nest nest(r);
    const std::uint64_t at = r.Offset();
    switch (static_cast<CurveTag>(r.U8())) {
    case CurveTag::Point: {
        cadcam::twTPoint2d<double> position;
        Get(r, position);
        return misc::twAutoPointer<cadcam::tw2dGeometry<double>>(new cadcam::tw2dPoint<double>(position));
    }
    case CurveTag::Line: {
        cadcam::twTPoint2d<double> start, end;
        Get(r, start);
        Get(r, end);
        return misc::twAutoPointer<cadcam::tw2dGeometry<double>>(new cadcam::tw2dLine<double>(start, end));
    }
    case CurveTag::Arc: {
        misc::twAutoPointer<cadcam::tw2dGeometry<double>> curve;
        // The arc constructor may refuse its values; Decode reports that at the arc's first byte.
        Decode(r, L"an arc", [&] {
            cadcam::twTPoint2d<double> center;
            Get(r, center);
            const double radius = r.F64();
            const double start = r.F64();
            const double sweep = r.F64();
            auto* arc = new cadcam::tw2dArc<double>(center, radius, start, sweep);
            curve = misc::twAutoPointer<cadcam::tw2dGeometry<double>>(arc);
            // The arc is built from its stored angles first and reversed afterwards, reproducing
            // the state that was written.
            if (r.Bool())
                arc->Reverse();
        });
        return curve;
    }
    case CurveTag::PolyLine:
        return misc::twAutoPointer<cadcam::tw2dGeometry<double>>(
            new cadcam::tw2dPolyLine<double>(Get2dPolyLine(r)));
    case CurveTag::Contour: {
        // The contour is given to its owning pointer before its elements are read.
        auto* contour = new cadcam::tw2dContour<double>;
        misc::twAutoPointer<cadcam::tw2dGeometry<double>> curve(contour);
        Get2dContourElements(r, *contour);
        return curve;
    }
    default:
        // An unknown curve tag is reported at its own offset.
        r.FailAt(at, L"a curve of an unknown kind");
    }
}

// Writes a tool part's solid as a tag, its units, then the fields of its class.
class SolidWriter : public cadcam::twSolidDefinitionVisitorGetter<double> {
public:
    explicit SolidWriter(twValueWriter& w) : w_(w) {}
    void Visit(const cadcam::twWireSolidDefinition<double>& solid) override {
        // Diameter, length and whether the wire is infinite.
        Begin(SolidTag::Wire, solid);
        w_.F64(solid.GetDiameter());
        w_.F64(solid.GetLength());
        w_.Bool(solid.IsInfinite());
    }
    void Visit(const cadcam::twTurningSolidDefinition<double>& solid) override {
        Begin(SolidTag::Turning, solid);
        w_.I32(solid.GetParameters().insertType);
        w_.I32(solid.GetParameters().type);
        // Every entry of the parameter values array is written, and the reader fills the same
        // array.
        for (double value : solid.GetParameters().values)
            w_.F64(value);
    }
    void Visit(const cadcam::twMeshSolidDefinition<double>& solid) override {
        Begin(SolidTag::Mesh, solid);
        // A double mesh, in the same layout as float meshes.
        PutMesh(w_, *solid.GetMesh());
    }
    void Visit(const cadcam::twExtrudedSolidDefinition<double>& solid) override {
        Begin(SolidTag::Extruded, solid);
        const auto& profiles = solid.GetProfiles();
        // Profile count and polylines, then offset, axis position and extrusion.
        w_.Count(profiles.profiles.size());
        for (const auto& polyline : profiles.profiles)
            Put2dPolyLine(w_, polyline);
        w_.F64(profiles.offset);
        Put(w_, profiles.axis.GetPosition());
        Put(w_, solid.GetExtrusion());
    }
    void Visit(const cadcam::twRevolvedSolidDefinition<double>& solid) override {
        Begin(SolidTag::Revolved, solid);
        // The profile given, not the one made of it: the solid read back is made of the same profile
        // and so comes out the same, and saves to the same bytes.
        Curve2dWriter curves(w_);
        // Writes the profile straight through the contour overload, so it is tagged as a contour.
        curves.Visit(solid.GetGivenProfile());
    }
    // Reached for a solid class without a visitor overload of its own.
    void Visit(const cadcam::twSolidDefinition<double>&) override {
        if (w_.Strict())
            Unreadable(w_, L"A solid of a tool part");
        w_.U8(static_cast<std::uint8_t>(SolidTag::Unreadable));
    }

private:
    // The tag and the units lead every readable solid.
    void Begin(SolidTag tag, const cadcam::twSolidDefinition<double>& solid) {
        w_.U8(static_cast<std::uint8_t>(tag));
        w_.I32(solid.GetUnits());
    }
    twValueWriter& w_;
};

misc::twAutoPointer<cadcam::twSolidDefinition<double>> GetSolid(twValueReader& r) {
    const std::uint64_t at = r.Offset();
    // The tag is read outside Decode so the Unreadable message is not reworded as a refusal.
    const auto tag = static_cast<SolidTag>(r.U8());
    if (tag == SolidTag::Unreadable)
        r.FailAt(at, L"the solid of a tool part was written by a class that cannot be read back");
    misc::twAutoPointer<cadcam::twSolidDefinition<double>> solid;
    Decode(r, L"the solid of a tool part", [&] {
        // Units are read first for every kind, since each constructor needs them.
        const std::int32_t units = r.I32();
        switch (tag) {
        case SolidTag::Wire: {
            const double diameter = r.F64();
            const double length = r.F64();
            const bool infinite = r.Bool();
            Own(solid, new cadcam::twWireSolidDefinition<double>(diameter, length, infinite, units));
            return;
        }
        case SolidTag::Turning: {
            cadcam::twTurningParameters parameters;
            parameters.insertType = r.I32();
            parameters.type = r.I32();
            for (double& value : parameters.values)
                value = r.F64();
            Own(solid, new cadcam::twTurningSolidDefinition<double>(parameters, units));
            return;
        }
        case SolidTag::Mesh: {
            misc::twAutoPointer<cadcam::twTMesh<double>> mesh;
            // Read through GetMesh, which charges the mesh's points and triangles.
            GetMesh(r, mesh);
            Own(solid, new cadcam::twMeshSolidDefinition<double>(*mesh));
            return;
        }
        case SolidTag::Extruded: {
            cadcam::twPlanarProfileSet<double> profiles;
            // 4 bytes, the count of an empty polyline, is the fewest one profile takes.
            const std::size_t count = r.Items(4, sizeof(cadcam::tw2dPolyLine<double>));
            for (std::size_t k = 0; k < count; ++k)
                profiles.profiles.push_back(Get2dPolyLine(r));
            profiles.offset = r.F64();
            cadcam::twTPoint3d<double> axis, extrusion;
            Get(r, axis);
            Get(r, extrusion);
            profiles.axis = cadcam::tw3dPoint<double>(axis);
            Own(solid, new cadcam::twExtrudedSolidDefinition<double>(
                           profiles, cadcam::tw3dPoint<double>(extrusion), units));
            return;
        }
        case SolidTag::Revolved: {
            const std::uint64_t contourAt = r.Offset();
            // Any curve tag can appear here; the cast below checks that it built a contour.
            auto curve = Get2dCurve(r);
            auto* contour = dynamic_cast<cadcam::tw2dContour<double>*>(curve.Get());
            // For example, a point or a line in this place is refused at the profile's offset.
            if (contour == nullptr)
                r.FailAt(contourAt, L"the profile of a revolved solid is not a contour");
            Own(solid, new cadcam::twRevolvedSolidDefinition<double>(*contour, units));
            return;
        }
        default:
            r.FailAt(at, L"a solid of an unknown kind");
        }
    });
    // Each kind either sets the solid or fails, so a returned solid is always set.
    return solid;
}

// Writes a part as its tag followed by its solid.
class PartWriter : public cadcam::twToolPartDefinitionVisitor<double> {
public:
    explicit PartWriter(twValueWriter& w) : w_(w) {}
    void Visit(const cadcam::twHolderDefinition<double>& part) override { Write(PartTag::Holder, part); }
    void Visit(const cadcam::twArborDefinition<double>& part) override { Write(PartTag::Arbor, part); }
    void Visit(const cadcam::twNonCuttingPartDefinition<double>& part) override {
        Write(PartTag::NonCutting, part);
    }
    void Visit(const cadcam::twCuttingPartDefinition<double>& part) override {
        Write(PartTag::Cutting, part);
    }
    void Visit(const cadcam::twToolPartDefinition<double>&) override {
        if (w_.Strict())
            Unreadable(w_, L"A tool part");
        w_.U8(static_cast<std::uint8_t>(PartTag::Unreadable));
    }

private:
    // The tag is written before the solid so the reader can check the kind first.
    void Write(PartTag tag, const cadcam::twToolPartDefinition<double>& part) {
        w_.U8(static_cast<std::uint8_t>(tag));
        SolidWriter solid(w_);
        part.GetSolid()->Accept(solid);
    }
    twValueWriter& w_;
};

void PutPart(twValueWriter& w, const cadcam::twToolPartDefinition<double>& part) {
    PartWriter writer(w);
    part.Accept(writer);
}

// A part of the class the caller needs; a part of another class is damage.
template <class Part>
Part GetPart(twValueReader& r, PartTag expected) {
    const std::uint64_t at = r.Offset();
    const auto tag = static_cast<PartTag>(r.U8());
    if (tag != expected)
        r.FailAt(at, L"a tool part of the wrong kind");
    // The solid is read after the tag, and the part is built from it.
    return Part(*GetSolid(r));
}

// A shaft part may be cutting or non-cutting; every other tag, including holder and arbor, is
// refused.
misc::twAutoPointer<cadcam::twToolPartDefinition<double>> GetShaftPart(twValueReader& r) {
    const std::uint64_t at = r.Offset();
    const auto tag = static_cast<PartTag>(r.U8());
    using Shared = misc::twAutoPointer<cadcam::twToolPartDefinition<double>>;
    switch (tag) {
    case PartTag::NonCutting:
        return Shared(new cadcam::twNonCuttingPartDefinition<double>(*GetSolid(r)));
    case PartTag::Cutting:
        return Shared(new cadcam::twCuttingPartDefinition<double>(*GetSolid(r)));
    default:
        r.FailAt(at, L"a part of a tool shaft is neither a cutting nor a non-cutting part");
    }
}

// Writes a tool as its tag and units, then its own fields and parts.
class ToolWriter : public cadcam::twToolVisitor {
public:
    explicit ToolWriter(twValueWriter& w) : w_(w) {}
    using cadcam::twToolVisitor::Visit;

    void Visit(const cadcam::twWireTool& tool) override {
        Begin(ToolTag::Wire, tool);
        w_.F32(tool.GetWireDiameter());
        w_.F32(tool.GetLength());
        // Diameter and length are F32 here, while milling tools use F64.
        w_.Bool(tool.IsWire());
    }
    void Visit(const cadcam::twGenericExtrudedTool& tool) override {
        Begin(ToolTag::GenericExtruded, tool);
        // Cutting part, then holder; the reader expects that order.
        PutPart(w_, tool.GetCuttingPart());
        PutPart(w_, tool.GetHolder());
    }
    void Visit(const cadcam::twGenericRevolvedTool& tool) override {
        Begin(ToolTag::GenericRevolved, tool);
        PutPart(w_, tool.GetHolder());
        PutPart(w_, tool.GetArbor());
        // Holder and arbor come first, then the shaft parts' count and each part.
        const auto& parts = tool.GetShaft()->GetParts();
        w_.Count(parts.size());
        for (const auto& part : parts)
            PutPart(w_, *part);
    }
    // End and spherical mills write only the fields shared by typed tools.
    void Visit(const cadcam::twEndMill& tool) override { Typed(ToolTag::EndMill, tool); }
    void Visit(const cadcam::twSpherMill& tool) override { Typed(ToolTag::SpherMill, tool); }
    void Visit(const cadcam::twBullMill& tool) override {
        Typed(ToolTag::BullMill, tool);
        // A bull mill adds its corner radius after the shared fields.
        w_.F64(tool.GetCornerRadius());
    }
    void Visit(const cadcam::twTaperMill& tool) override {
        Typed(ToolTag::TaperMill, tool);
        w_.F64(tool.GetCornerRadius());
        w_.F64(tool.GetTaperAngle());
        // A taper mill adds corner radius, taper angle and corner radius kind.
        w_.I32(tool.GetCornerRadiusKind());
    }
    // Reached for a tool class the visitor has no overload for.
    void Default(const cadcam::twTool&) override {
        if (w_.Strict())
            Unreadable(w_, L"A tool");
        w_.U8(static_cast<std::uint8_t>(ToolTag::Unreadable));
    }

private:
    void Begin(ToolTag tag, const cadcam::twTool& tool) {
        w_.U8(static_cast<std::uint8_t>(tag));
        w_.I32(tool.GetUnits());
    }
    // Diameter, shoulder length and flute length, then holder and arbor.
    void Typed(ToolTag tag, const cadcam::twTypedRevolvedTool& tool) {
        Begin(tag, tool);
        w_.F64(tool.GetDiameter());
        w_.F64(tool.GetShoulderLength());
        w_.F64(tool.GetFluteLength());
        PutPart(w_, tool.GetHolder());
        PutPart(w_, tool.GetArbor());
    }
    twValueWriter& w_;
};

} // namespace

void PutContent(twValueWriter& w, const cadcam::twTool& tool) {
    ToolWriter writer(w);
    tool.Accept(writer);
}

void GetContent(twValueReader& r, misc::twAutoPointer<cadcam::twTool>& tool) {
    const std::uint64_t at = r.Offset();
    // Read outside Decode so the Unreadable tag keeps its own message.
    const auto tag = static_cast<ToolTag>(r.U8());
    if (tag == ToolTag::Unreadable)
        r.FailAt(at, L"a tool was written by a class that cannot be read back");
    // Constructor refusals are reported at the offset after the tag, where Decode starts.
    Decode(r, L"a tool", [&] {
        // The units come right after the tag for every class.
        const std::int32_t units = r.I32();
        using cadcam::twArborDefinition;
        using cadcam::twHolderDefinition;
        switch (tag) {
        case ToolTag::Wire: {
            const float diameter = r.F32();
            const float length = r.F32();
            const bool wire = r.Bool();
            Own(tool, new cadcam::twWireTool(diameter, length, units, wire));
            return;
        }
        case ToolTag::GenericExtruded: {
            // GetPart refuses a part whose tag is not the one this position requires.
            const auto cutting = GetPart<cadcam::twCuttingPartDefinition<double>>(r, PartTag::Cutting);
            const auto holder = GetPart<twHolderDefinition<double>>(r, PartTag::Holder);
            Own(tool, new cadcam::twGenericExtrudedTool(cutting, holder, units));
            return;
        }
        case ToolTag::GenericRevolved: {
            const auto holder = GetPart<twHolderDefinition<double>>(r, PartTag::Holder);
            const auto arbor = GetPart<twArborDefinition<double>>(r, PartTag::Arbor);
            cadcam::twToolShaft::PartList parts;
            // 6 bytes is the smallest shaft part: a part tag, a solid tag and the solid's 4-byte
            // units.
            const std::size_t count = r.Items(1 + 1 + 4, 128);
            for (std::size_t k = 0; k < count; ++k)
                parts.push_back(GetShaftPart(r));
            Own(tool, new cadcam::twGenericRevolvedTool(holder, arbor, parts, units));
            return;
        }
        case ToolTag::EndMill:
        case ToolTag::SpherMill:
        case ToolTag::BullMill:
        case ToolTag::TaperMill: {
            const double diameter = r.F64();
            const double shoulder = r.F64();
            const double flute = r.F64();
            const auto holder = GetPart<twHolderDefinition<double>>(r, PartTag::Holder);
            const auto arbor = GetPart<twArborDefinition<double>>(r, PartTag::Arbor);
            // Bull and taper mills read their extra fields after the arbor, where the writer put
            // them.
            if (tag == ToolTag::EndMill)
                Own(tool, new cadcam::twEndMill(diameter, holder, shoulder, flute, arbor, units));
            else if (tag == ToolTag::SpherMill)
                Own(tool, new cadcam::twSpherMill(diameter, holder, shoulder, flute, arbor, units));
            else if (tag == ToolTag::BullMill) {
                const double corner = r.F64();
                Own(tool, new cadcam::twBullMill(diameter, holder, shoulder, flute, arbor, corner, units));
            } else {
                const double corner = r.F64();
                const double taper = r.F64();
                const std::int32_t kind = r.I32();
                Own(tool, new cadcam::twTaperMill(diameter, holder, shoulder, flute, arbor, corner, taper,
                                                  kind, units));
            }
            return;
        }
        default:
            r.FailAt(at, L"a tool of an unknown class");
        }
    });
}

// ---- 3d curves, contour lists, measurement ----

namespace {

// Writes 3d curves with the same tags as 2d curves and 3d fields.
class Curve3dWriter : public cadcam::tw3dGeometryConstVisitor<double> {
public:
    explicit Curve3dWriter(twValueWriter& w) : w_(w) {}
    void Visit(const cadcam::tw3dPolyLine<double>& polyline) override {
        w_.U8(static_cast<std::uint8_t>(CurveTag::PolyLine));
        // A count, then 24-byte points.
        w_.Count(polyline.GetPointCount());
        for (const auto& point : polyline.GetPoints())
            Put(w_, point);
    }
    void Visit(const cadcam::tw3dContour<double>& contour) override {
        w_.U8(static_cast<std::uint8_t>(CurveTag::Contour));
        w_.Count(contour.GetElementCount());
        for (const auto& element : contour.GetElements())
            element->Accept(*this);
    }
    void Visit(const cadcam::tw3dArc<double>& arc) override {
        w_.U8(static_cast<std::uint8_t>(CurveTag::Arc));
        Put(w_, arc.GetCenter());
        // Centre, start vector, end vector, normal, then the reversed flag.
        Put(w_, arc.GetStartVector());
        Put(w_, arc.GetEndVector());
        Put(w_, arc.GetNormal());
        w_.Bool(arc.IsReversed());
    }
    void Visit(const cadcam::tw3dLine<double>& line) override {
        w_.U8(static_cast<std::uint8_t>(CurveTag::Line));
        // A line is written as two double points.
        Put(w_, line);
    }
    void Visit(const cadcam::tw3dPoint<double>& point) override {
        w_.U8(static_cast<std::uint8_t>(CurveTag::Point));
        Put(w_, point.GetPosition());
    }

private:
    twValueWriter& w_;
};

misc::twAutoPointer<cadcam::tw3dGeometry<double>> Get3dCurve(twValueReader& r) {
    // Bounds recursion through nested 3d contours, as for 2d curves.
    twValueReader::Nest nest(r);
    const std::uint64_t at = r.Offset();
    using Shared = misc::twAutoPointer<cadcam::tw3dGeometry<double>>;
    switch (static_cast<CurveTag>(r.U8())) {
    case CurveTag::Point: {
        cadcam::twTPoint3d<double> position;
        Get(r, position);
        return Shared(new cadcam::tw3dPoint<double>(position));
    }
    case CurveTag::Line: {
        auto* line = new cadcam::tw3dLine<double>;
        // The line is read into an object already in its owning pointer.
        Shared curve(line);
        Get(r, *line);
        return curve;
    }
    case CurveTag::Arc: {
        cadcam::twTPoint3d<double> centre, start, end, normal;
        Get(r, centre);
        Get(r, start);
        Get(r, end);
        Get(r, normal);
        auto* arc = new cadcam::tw3dArc<double>(centre, start, end, normal);
        Shared curve(arc);
        // The arc is built from its vectors, then reversed if the flag is set.
        if (r.Bool())
            arc->Reverse();
        return curve;
    }
    case CurveTag::PolyLine: {
        auto* polyline = new cadcam::tw3dPolyLine<double>;
        Shared curve(polyline);
        // 24 bytes per point, three F64 values.
        const std::size_t count = r.Items(24, sizeof(cadcam::twTPoint3d<double>));
        for (std::size_t k = 0; k < count; ++k) {
            cadcam::twTPoint3d<double> point;
            Get(r, point);
            polyline->AddPoint(point);
        }
        return curve;
    }
    case CurveTag::Contour: {
        auto* contour = new cadcam::tw3dContour<double>;
        Shared curve(contour);
        // 5 bytes is the smallest element: an empty contour's tag and count.
        const std::size_t count = r.Items(1 + 4, 128);
        for (std::size_t k = 0; k < count; ++k) {
            auto element = Get3dCurve(r);
            // AddGeometry may refuse an element. Decode takes its offset at this point, after the
            // element was read, so the error names the byte that follows the element.
            Decode(r, L"a contour element", [&] { contour->AddGeometry(element); });
        }
        return curve;
    }
    default:
        // An unknown tag is reported at its own offset.
        r.FailAt(at, L"a curve of an unknown kind");
    }
}

} // namespace

void PutContent(twValueWriter& w, const cadcam::tw3dGeometry<double>& curve) {
    Curve3dWriter writer(w);
    curve.Accept(writer);
}
void GetContent(twValueReader& r, misc::twAutoPointer<cadcam::tw3dGeometry<double>>& curve) {
    // The reader's result replaces the caller's pointer.
    curve = Get3dCurve(r);
}
void PutContent(twValueWriter& w, const vnContourList& contours) {
    Put(w, contours);
}
void GetContent(twValueReader& r, misc::twAutoPointer<vnContourList>& contours) {
    // A fresh list is made, then filled by its Get.
    contours = misc::twAutoPointer<vnContourList>(new vnContourList);
    Get(r, *contours);
}
void PutContent(twValueWriter& w, const vnPlaneDef& plane) {
    Put(w, plane);
}
void GetContent(twValueReader& r, misc::twAutoPointer<vnPlaneDef>& plane) {
    plane = misc::twAutoPointer<vnPlaneDef>(new vnPlaneDef);
    Get(r, *plane);
}
void PutContent(twValueWriter& w, const vnRemainingStockAreaDef& area) {
    // The contour list, then the plane.
    Put(w, area.contours);
    Put(w, area.plane);
}
void GetContent(twValueReader& r, misc::twAutoPointer<vnRemainingStockAreaDef>& area) {
    vnContourListPointer contours;
    misc::twAutoPointer<vnPlaneDef> plane;
    Get(r, contours);
    Get(r, plane);
    // Built only after both parts are read.
    area = misc::twAutoPointer<vnRemainingStockAreaDef>(new vnRemainingStockAreaDef(contours, plane));
}
// A handler writes nothing to the file.
void PutContent(twValueWriter&, const twVNEventHandler&) {}
void GetContent(twValueReader& r, misc::twAutoPointer<twVNEventHandler>& handler) {
    // On reading, the handler is the one supplied to the reader, not one taken from the file.
    handler = r.SuppliedHandler();
}

} // namespace Vornal::io
