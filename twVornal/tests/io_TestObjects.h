/*
 * Builds fixed sample values for the codec tests, each allocated anew on every call, so tests
 * share an instance only when a caller shares it on purpose. AllToolClasses pairs each tool with a
 * name and a factory, giving a parameterised test a fresh tool per run and a readable case name.
 * The move helpers wrap one or two frames in a move. ScratchFolder gives each instance its own
 * directory and deletes it afterwards. Slurp reads back a file's bytes, and ThrownMessage reads
 * back an exception's text.
 */
#pragma once

// Sample objects of every class the file formats store: tools of each cadcam class, meshes, shapes,
// moves along each frame, kinematic nodes of each type; and scratch folders for the files.

#include "twVornal/io/twValueCodec.h"

#include "cadcam/tw2dContour.h"
#include "cadcam/twTool.h"
#include "cadcam/twToolPartDefinition.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>

namespace twtest {

using namespace Vornal;
using ToolPointer = misc::twAutoPointer<cadcam::twTool>;
using Point2 = cadcam::twTPoint2d<double>;

// Points are added in the order given, so a closed shape must repeat its first point at the end,
// as the extruded profiles below do.
inline cadcam::tw2dPolyLine<double> PolyLine(std::initializer_list<Point2> points) {
    cadcam::tw2dPolyLine<double> polyline;
    for (const auto& p : points)
        polyline.AddPoint(p);
    return polyline;
}

// A profile with an arc, so that arcs and their direction come back as written.
inline cadcam::tw2dContour<double> RoundedProfile(double radius, double y0, double y1) {
    cadcam::tw2dContour<double> contour;
    // Each element is wrapped in a twAutoPointer as soon as it is allocated, before it is added to
    // the contour.
    auto add = [&](cadcam::tw2dGeometry<double>* element) {
        contour.AddGeometry(misc::twAutoPointer<cadcam::tw2dGeometry<double>>(element));
    };
    // With radius 5 and y0 0, the bottom runs from the axis at (0,0) to (4,0).
    add(new cadcam::tw2dLine<double>({0, y0}, {radius - 1, y0}));
    add(new cadcam::tw2dArc<double>({radius - 1, y0 + 1}, 1.0, 270.0, 90.0));
    // With radius 5 and y1 12, the side runs from (5,1) to (5,12), and the top returns to the axis
    // at (0,12).
    add(new cadcam::tw2dLine<double>({radius, y0 + 1}, {radius, y1}));
    add(new cadcam::tw2dLine<double>({radius, y1}, {0, y1}));
    return contour;
}

inline cadcam::twPlanarProfileSet<double> Profiles(cadcam::tw2dPolyLine<double> polyline, double offset) {
    cadcam::twPlanarProfileSet<double> set;
    set.profiles.push_back(std::move(polyline));
    set.offset = offset;
    // The axis is the unit Y vector for every set made here.
    set.axis = cadcam::tw3dPoint<double>(cadcam::twTPoint3d<double>{0.0, 1.0, 0.0});
    return set;
}

// The name becomes the gtest parameter name, so it may hold only letters, digits and underscores.
// make returns a new tool on each call.
struct ToolCase {
    const char* name;
    std::function<ToolPointer()> make;
};

// One tool of every class a program can define.
inline std::vector<ToolCase> AllToolClasses() {
    using namespace cadcam;
    // These are invoked inside each factory, so every tool gets its own holder and arbor rather
    // than a shared one.
    auto holder = [] { return MakeCylindricalHolder(40.0, 50.0, 1); };
    auto arbor = [] { return MakeCylindricalArbor(12.0, 10.0, 1); };
    return {
        {"EndMill", [=] { return ToolPointer(new twEndMill(10.0, holder(), 30.0, 20.0, arbor(), 1)); }},
        {"SpherMill", [=] { return ToolPointer(new twSpherMill(6.0, holder(), 25.0, 15.0, arbor(), 1)); }},
        {"BullMill", [=] { return ToolPointer(new twBullMill(8.0, holder(), 25.0, 15.0, arbor(), 1.5, 1)); }},
        {"TaperMill",
         [=] { return ToolPointer(new twTaperMill(8.0, holder(), 25.0, 15.0, arbor(), 1.0, 5.0, 1, 1)); }},
        {"Wire", [] { return ToolPointer(new twWireTool(0.25f, 120.0f, 1, true)); }},
        {"InchWire", [] { return ToolPointer(new twWireTool(0.01f, 4.0f, 2, false)); }},
        {"GenericRevolved",
         [=] {
             // The cutting part comes first and the non-cutting part second, each revolved from
             // its own RoundedProfile.
             twToolShaft::PartList parts{
                 misc::twAutoPointer<twToolPartDefinition<double>>(new twCuttingPartDefinition<double>(
                     twRevolvedSolidDefinition<double>(RoundedProfile(5.0, 0.0, 12.0), 1))),
                 misc::twAutoPointer<twToolPartDefinition<double>>(new twNonCuttingPartDefinition<double>(
                     twRevolvedSolidDefinition<double>(RoundedProfile(4.0, 0.0, 20.0), 1)))};
             return ToolPointer(new twGenericRevolvedTool(holder(), arbor(), parts, 1));
         }},
        {"GenericExtruded",
         [] {
             // Both extruded polylines close by repeating their first point.
             const twCuttingPartDefinition<double> cutting(
                 twExtrudedSolidDefinition<double>(Profiles(PolyLine({{0, 0}, {4, 1}, {1, 4}, {0, 0}}), 0.0),
                                                   tw3dPoint<double>(twTPoint3d<double>{0, 0, 0.4}), 1));
             const twHolderDefinition<double> holderPart(twExtrudedSolidDefinition<double>(
                 Profiles(PolyLine({{4, 1}, {4, 9}, {1, 9}, {1, 4}, {4, 1}}), 0.06),
                 tw3dPoint<double>(twTPoint3d<double>{0, 0, 0.8}), 1));
             return ToolPointer(new twGenericExtrudedTool(cutting, holderPart, 1));
         }},
    };
}

// A tetrahedron on its corner and the corners along X, Y and Z from it, each face turned outwards.
inline misc::twAutoPointer<cadcam::twTMesh<float>>
Tetrahedron(const cadcam::twTMesh<float>::PointArray& corners4) {
    misc::twAutoPointer<cadcam::twTMesh<float>> mesh(new cadcam::twTMesh<float>(1));
    using Mesh = cadcam::twTMesh<float>;
    Mesh::SharedPoints points(new Mesh::PointArray(corners4));
    Mesh::SharedTriangles triangles(new Mesh::TriangleArray(4));
    // Each triple indexes the four corners. With 0 at the origin and 1, 2, 3 on X, Y, Z, face
    // {0,2,1} has normal Y×X = −Z, pointing out of the z=0 face. Face {1,2,3} gives (s²,s²,s²),
    // pointing away from the origin.
    const std::uint32_t corners[4][3] = {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}};
    for (int k = 0; k < 4; ++k)
        (*triangles)[k].indices = {corners[k][0], corners[k][1], corners[k][2]};
    mesh->SetData(points, triangles);
    // Normals are derived after SetData, from the triangles' winding.
    mesh->ComputeNormals();
    return mesh;
}

// For size 2, the corners are the origin and the points at 2 along each axis.
inline misc::twAutoPointer<cadcam::twTMesh<float>> Tetrahedron(float size) {
    return Tetrahedron({{0, 0, 0}, {size, 0, 0}, {0, size, 0}, {0, 0, size}});
}

inline misc::twAutoPointer<vnMoveDef> LinearMove(cadcam::twTPoint3d<float> from, cadcam::twTPoint3d<float> to,
                                                 bool rapid = false) {
    auto frame = misc::twAutoPointer<vnFrameDef>(new vnFrameDefLinear);
    frame->startPosition = from;
    frame->endPosition = to;
    // The move keeps the frame built above, and only the rapid flag is changed afterwards.
    auto* move = new vnMoveDefMill(frame);
    move->rapid = rapid;
    return misc::twAutoPointer<vnMoveDef>(move);
}

inline misc::twAutoPointer<vnMoveDef> ArcMove() {
    auto frame = misc::twAutoPointer<vnFrameDef>(new vnFrameDefCircular({0, 0, 0}, {0, 0, -1}));
    // Start and end both lie 10 from the origin, a quarter turn apart.
    frame->startPosition = {10, 0, 0};
    frame->endPosition = {0, 10, 0};
    return misc::twAutoPointer<vnMoveDef>(new vnMoveDefMill(frame));
}

inline misc::twAutoPointer<vnMoveDef> HelixMove() {
    auto frame =
        misc::twAutoPointer<vnFrameDef>(new vnFrameDefHelix(720.0f, {0, 0, 0}, {0, 0, 1}, -4.0f, 0.5f));
    frame->startPosition = {5, 0, 0};
    // The four components have squares summing to 1.
    frame->startOrientation = {0.5f, 0.5f, 0.5f, 0.5f};
    auto* move = new vnMoveDefTurn(frame);
    // The turning axis and the kind are both set explicitly on the turning move.
    move->SetTurningAxis({0, 0, 1});
    move->kind = vnMoveDef::KindTurning;
    return misc::twAutoPointer<vnMoveDef>(move);
}

inline misc::twAutoPointer<vnMoveDef> WireMove() {
    // Only the first frame gets an end position, (0,20,0). The second frame keeps its defaults.
    auto first = misc::twAutoPointer<vnFrameDef>(new vnFrameDefLinear);
    first->endPosition = {0, 20, 0};
    return misc::twAutoPointer<vnMoveDef>(
        new vnMoveDefWire(first, misc::twAutoPointer<vnFrameDef>(new vnFrameDefLinear)));
}

// A scratch folder removed with the object.
class ScratchFolder {
public:
    ScratchFolder() {
        // The counter gives distinct names to folders made in one process, while the process ID
        // separates concurrent runs.
        static std::atomic<int> serial{0};
        path_ = std::filesystem::temp_directory_path() /
                ("vornal-io-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
        // This clears anything left by an earlier run that had the same process ID and counter.
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        // Owner permissions are restored first so remove_all can enter folders a test made
        // read-only. Errors go to a code, so the destructor does not throw.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::filesystem::path Path(const std::string& name) const { return path_ / name; }
    misc::twstring Wide(const std::string& name) const { return misc::FromUtf8(Path(name).string()); }
    // Parent folders are created first, so a name like "a/b.bin" works. The bytes are written
    // unchanged in binary mode, and the wide path is returned.
    misc::twstring Write(const std::string& name, const std::string& bytes) const {
        std::filesystem::create_directories(Path(name).parent_path());
        std::ofstream(Path(name), std::ios::binary) << bytes;
        return Wide(name);
    }
    const std::filesystem::path& Root() const { return path_; }

private:
    std::filesystem::path path_;
};

inline std::string Slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A missing or unreadable file yields an empty string.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The message of the misc::twException the call throws; fails the test when nothing is thrown.
template <class F>
std::string ThrownMessage(F&& f) {
    try {
        f();
    } catch (const misc::twException& e) {
        return misc::ToUtf8(e.GetErrorMessage());
    } catch (const std::exception& e) {
        ADD_FAILURE() << "a foreign exception: " << e.what();
        return {};
    }
    ADD_FAILURE() << "nothing was thrown";
    return {};
}

} // namespace twtest
