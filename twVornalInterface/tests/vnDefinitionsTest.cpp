/*
 * Tests the value types the interface hands to the simulation library: geometry, frame and move
 * definitions, shape bounds with their distance limit, planes, remaining-stock areas, kinematic
 * nodes, collision parties and events. Most checks pin default values and the class names each
 * type reports. Others check that definitions held through misc::twAutoPointer are shared, so a
 * change made through one holder is seen through every other. The vnShapeBounds tests trace how
 * each kind of shape yields its box in millimetres, and how a box beyond a kilometre is refused
 * with an exact message.
 */
#include "twVornalInterface/vnEvent.h"
#include "twVornalInterface/vnGeometrieDef.h"
#include "twVornalInterface/vnKinematicNode.h"
#include "twVornalInterface/vnMoveDef.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

namespace {

using Point = cadcam::twTPoint3d<float>;

TEST(Definitions, TypeNamesAreTheFullNames) {
    // One frame passed to all three moves below, so that each move can be checked for holding this
    // very object.
    const misc::twAutoPointer<Vornal::vnFrameDef> frame(new Vornal::vnFrameDefLinear);
    const std::pair<std::unique_ptr<Vornal::vnGeometrieDef>, const wchar_t*> geometries[] = {
        {std::make_unique<Vornal::vnGeometrieDefMesh>(), L"vnGeometrieDefMesh"},
        {std::make_unique<Vornal::vnGeometrieDefCube>(), L"vnGeometrieDefCube"},
        {std::make_unique<Vornal::vnGeometrieDefCylinder>(), L"vnGeometrieDefCylinder"}};
    // Each concrete geometry must report its own class name, not a base name.
    for (const auto& [geometry, name] : geometries)
        EXPECT_EQ(geometry->GetTypeName(), name);
    const std::pair<std::unique_ptr<Vornal::vnFrameDef>, const wchar_t*> frames[] = {
        {std::make_unique<Vornal::vnFrameDefLinear>(), L"vnFrameDefLinear"},
        {std::make_unique<Vornal::vnFrameDefCircular>(Point(), Point(0, 0, 1)), L"vnFrameDefCircular"},
        {std::make_unique<Vornal::vnFrameDefHelix>(90.0f, Point(), Point(0, 0, 1), 1.0f, 0.0f),
         L"vnFrameDefHelix"}};
    for (const auto& [f, name] : frames)
        EXPECT_EQ(f->GetTypeName(), name);
    // Each move must report its class name and start with kind 2 and speed factor 1; the wire move
    // gets an empty second frame.
    const std::pair<std::unique_ptr<Vornal::vnMoveDef>, const wchar_t*> moves[] = {
        {std::make_unique<Vornal::vnMoveDefMill>(frame), L"vnMoveDefMill"},
        {std::make_unique<Vornal::vnMoveDefTurn>(frame), L"vnMoveDefTurn"},
        {std::make_unique<Vornal::vnMoveDefWire>(frame, misc::twAutoPointer<Vornal::vnFrameDef>()),
         L"vnMoveDefWire"}};
    for (const auto& [move, name] : moves) {
        EXPECT_EQ(move->GetTypeName(), name);
        // The frame is shared, not copied: a shape the application changes is the library's too.
        EXPECT_EQ(move->GetFrame().Get(), frame.Get());
        EXPECT_EQ(move->GetKind(), 2);
        EXPECT_EQ(move->speedFactor, 1.0f);
    }
}

TEST(Definitions, NewCubeAndCylinderHoldTheEmptyBox) {
    const Vornal::vnGeometrieDefCube cube;
    // A new box holds fixed bit patterns in minX and maxZ that differ only in the sign bit, and
    // IsInitialized reports it as unset.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(cube.box.minX), 0x7F61B1E6u);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(cube.box.maxZ), 0xFF61B1E6u);
    EXPECT_FALSE(cube.box.IsInitialized());
    const Vornal::vnGeometrieDefCylinder cylinder;
    EXPECT_EQ(cylinder.height, 0.0f);
    EXPECT_FALSE(cylinder.box.IsInitialized());
}

TEST(Definitions, CylinderBoxIsAlongZWhateverTheAxisAndOrdered) {
    Vornal::vnGeometrieDefCylinder cylinder;
    // Height -10 along X from centre (1,2,3) with radius 2: the kept box ignores the axis and
    // stands along z, so x and y span the centre ±2 and z runs from 3-10=-7 up to 3. Minimum and
    // maximum stay ordered although the height is negative.
    cylinder.SetCylinder(-10.0f, 2.0f, Point(1, 2, 3), Point(1, 0, 0));
    EXPECT_EQ(cylinder.box.GetMin(), Point(-1, 0, -7));
    EXPECT_EQ(cylinder.box.GetMax(), Point(3, 4, 3));
    EXPECT_EQ(cylinder.axis, Point(1, 0, 0));
    EXPECT_EQ(cylinder.height, -10.0f);
}

// The box a shape fills, as the library reads the shape: a cylinder about its own axis (the box
// the definition keeps stands on +z whatever the axis), a mesh by the points its triangles use, an
// inch mesh in millimetres; a shape without extent has none.
TEST(ShapeBounds, AreTheBoxTheShapeFillsInMillimetres) {
    using Bounds = Vornal::vnShapeBounds;
    using Exact = Bounds::Point;
    // Builds a mesh with the given unit code and triangle count: every triangle uses points 0, 1
    // and 2, and the second, if any, uses 0, 1 and 3. Units 2 gives the inch case below.
    const auto mesh = [](std::int32_t units, std::size_t triangles) {
        using Mesh = cadcam::twTMesh<float>;
        auto* made = new Mesh(units);
        // The last point is one no triangle uses.
        Mesh::SharedPoints points(
            new Mesh::PointArray{{1, 2, 3}, {4, 2, 3}, {1, 6, 3}, {1, 2, -5}, {1e9f, 0, 0}});
        // With zero triangles no point is used, which gives the mesh without extent.
        Mesh::SharedTriangles corners(new Mesh::TriangleArray(triangles));
        for (auto& triangle : *corners)
            triangle.indices = {0, 1, 2};
        if (triangles > 1)
            (*corners)[1].indices = {0, 1, 3};
        made->SetData(points, corners);
        return Vornal::vnGeometrieDefMesh(misc::twAutoPointer<Mesh>(made));
    };
    Vornal::vnGeometrieDefCube cube;
    cube.box.SetFromPoints(Point(-1, 2, 3), Point(4, 5, 6));
    Vornal::vnGeometrieDefCylinder alongX;
    // The axis (4,0,0) only sets the direction: with height -10 the cylinder runs from x=1 back to
    // x=-9, while y and z span the centre ±2.
    alongX.SetCylinder(-10.0f, 2.0f, Point(1, 2, 3), Point(4, 0, 0));
    Vornal::vnGeometrieDefCylinder tilted;
    // The axis (0,3,4) has length 5, so the far end's centre is (0,6,8); along Z each disc reaches
    // 3/5 of the radius, giving -0.6 and 8.6.
    tilted.SetCylinder(10.0f, 1.0f, Point(0, 0, 0), Point(0, 3, 4));
    Vornal::vnGeometrieDefCylinder withoutAxis;
    // A zero axis gives no direction, so this cylinder is expected to have no bounds.
    withoutAxis.SetCylinder(10.0f, 1.0f, Point(0, 0, 0), Point(0, 0, 0));
    const struct {
        const char* name;
        const Vornal::vnGeometrieDef& shape;
        std::optional<Bounds> bounds;
    } cases[] = {
        {"box", cube, Bounds{Exact(-1, 2, 3), Exact(4, 5, 6)}},
        {"cylinder down the X axis", alongX, Bounds{Exact(-9, 0, 1), Exact(1, 4, 5)}},
        // The ends' discs lean: along Y each reaches the radius times 4/5 beyond its centre.
        {"tilted cylinder", tilted, Bounds{Exact(-1, -0.8, -0.6), Exact(1, 6.8, 8.6)}},
        {"mesh", mesh(1, 2), Bounds{Exact(1, 2, -5), Exact(4, 6, 3)}},
        {"inch mesh", mesh(2, 1), Bounds{Exact(25.4, 50.8, 76.2), Exact(101.6, 152.4, 76.2)}},
        {"mesh without triangles", mesh(1, 0), std::nullopt},
        {"cylinder without axis", withoutAxis, std::nullopt},
        {"empty box", Vornal::vnGeometrieDefCube(), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Of returns no value for a shape without extent. ASSERT stops at a presence mismatch,
        // since there are then no values to compare.
        const std::optional<Bounds> bounds = Bounds::Of(c.shape);
        ASSERT_EQ(bounds.has_value(), c.bounds.has_value());
        if (!bounds)
            continue;
        for (const auto& [actual, expected] :
             {std::pair{bounds->minimum, c.bounds->minimum}, std::pair{bounds->maximum, c.bounds->maximum}}) {
            // The 1e-5 tolerance absorbs float rounding in the scaled and tilted cases.
            EXPECT_NEAR(actual.x, expected.x, 1e-5);
            EXPECT_NEAR(actual.y, expected.y, 1e-5);
            EXPECT_NEAR(actual.z, expected.z, 1e-5);
        }
    }
}

// Within reach every corner lies within a kilometre of the origin along each axis; the refusal
// names the first axis beyond, the farther side of the box on it, and the figure exactly as given.
TEST(ShapeBounds, BeyondAKilometreAlongAnAxisTheyAreRefusedWithTheFigure) {
    using Bounds = Vornal::vnShapeBounds;
    using Exact = Bounds::Point;
    const std::string farther = " mm along ";
    const std::string tail = ", farther from the origin than the 1000 m within which the library simulates";
    // Each case gives a box and the exact refusal text. An empty refusal means the box is within
    // reach, so ±1e6 mm, the 1000 m of the message, is accepted on every side.
    const struct {
        const char* name;
        Bounds bounds;
        std::string refusal;
    } cases[] = {
        {"at the limit on every side", {Exact(-1e6, -1e6, -1e6), Exact(1e6, 1e6, 1e6)}, ""},
        // A float in its shortest form, which reads back as that float.
        {"one float step beyond",
         {Exact(0, 0, 0), Exact(1000000.0625, 1, 1)},
         "reaches 1000000.06" + farther + "X" + tail},
        {"below along Y",
         {Exact(0, -1000000.5, 0), Exact(1, 5, 1)},
         "reaches -1000000.5" + farther + "Y" + tail},
        {"both sides beyond: the farther",
         {Exact(0, 0, -2e6), Exact(1, 1, 3e6)},
         "reaches 3000000" + farther + "Z" + tail},
        {"the first axis beyond",
         {Exact(0, 2e6, 0), Exact(1, 2e6, 5e6)},
         "reaches 2000000" + farther + "Y" + tail},
        // A sum of floats that no float holds, in the digits of its double.
        {"a sum of floats",
         {Exact(0, 0, 0), Exact(990100.0 + 990000.0625, 1, 1)},
         "reaches 1980100.0625" + farther + "X" + tail},
        {"a float as given",
         {Exact(0, 0, 0), Exact(1000000.1f, 1, 1)},
         "reaches 1000000.1" + farther + "X" + tail},
        {"far beyond", {Exact(0, 0, 0), Exact(1e30, 1, 1)}, "reaches 1e+30" + farther + "X" + tail},
    };
    // Axes are checked in X, Y, Z order: in "the first axis beyond", Y's 2e6 is named although Z
    // reaches 5e6. Within one axis, the side farther from the origin is named.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.bounds.Refusal(), c.refusal);
    }
    // Placed, the box is the one about its eight corners carried.
    const Bounds turned = Bounds{Exact(0, 0, 0), Exact(2, 1, 1)}.Placed(
        [](const Exact& p) { return Exact(-p.y, p.x + 999999, p.z); });
    // Corners map (x,y,z) to (-y, x+999999, z): y in 0..1 gives x from -1 to 0, and x in 0..2
    // gives y up to 1000001, one millimetre past the limit, so Y is refused.
    EXPECT_EQ(turned.minimum.x, -1.0);
    EXPECT_EQ(turned.maximum.x, 0.0);
    EXPECT_EQ(turned.maximum.y, 1000001.0);
    EXPECT_EQ(turned.Refusal(), "reaches 1000001" + farther + "Y" + tail);
}

TEST(Definitions, NewFramesRunFromTheOriginWithoutRotation) {
    // A default linear frame has default-constructed orientations at both ends and ends at the
    // origin point.
    const Vornal::vnFrameDefLinear frame;
    EXPECT_EQ(frame.startOrientation, Quaternion{});
    EXPECT_EQ(frame.endOrientation, Quaternion{});
    EXPECT_EQ(frame.endPosition, Point());
}

// A direction given to SetTurningAxis and the unit axis it must choose from it.
struct TurningAxis {
    Point given;
    Point axis;
    friend void PrintTo(const TurningAxis& c, std::ostream* os) {
        *os << "(" << c.given.x << ", " << c.given.y << ", " << c.given.z << ")";
    }
};

class TurningAxisTest : public ::testing::TestWithParam<TurningAxis> {};

// The first axis with a positive component wins, in X, Y, Z order, and with none positive the axis
// falls back to X. For example, (-1,0,0.5) has X negative and Y zero, so Z wins, and (0,1,1) picks
// Y before Z.
TEST_P(TurningAxisTest, FirstPositiveComponentWins) {
    Vornal::vnMoveDefTurn move;
    // Preset to (9,9,9) so that a call which left the direction unchanged would fail.
    move.direction = Point(9, 9, 9);
    move.SetTurningAxis(GetParam().given);
    EXPECT_EQ(move.direction, GetParam().axis);
}

INSTANTIATE_TEST_SUITE_P(Directions, TurningAxisTest,
                         ::testing::Values(TurningAxis{{0, 0, 1}, {0, 0, 1}},
                                           TurningAxis{{0, 1, 1}, {0, 1, 0}},
                                           TurningAxis{{-1, 0, 0.5f}, {0, 0, 1}},
                                           TurningAxis{{-1, -1, -1}, {1, 0, 0}},
                                           TurningAxis{{0, 0, 0}, {1, 0, 0}}));

TEST(PlaneDef, SmallComponentsBecomeZero) {
    // Components as small as 0.000009 become zero while 0.00001 is kept, both for the point and
    // for the normal given to the constructor.
    const Vornal::vnPlaneDef plane(Point(0.5f, -0.000009f, 3), Point(0.000001f, 0, 1));
    EXPECT_EQ(plane.GetNormal(), Point(0, 0, 1));
    EXPECT_EQ(plane.GetPoint(), Point(0.5f, 0, 3));
    Vornal::vnPlaneDef moved;
    Point point(-0.000001f, 0.00001f, 2);
    moved.SetPoint(point);
    EXPECT_EQ(point, Point(0, 0.00001f, 2)); // the caller's point is zeroed the same way
    moved.SetNormal(0.2f, 0.000002f, -0.000002f);
    EXPECT_EQ(moved.GetNormal(), Point(0.2f, 0, 0)); // not normalised
}

TEST(RemainingStockArea, SharesContoursAndPlane) {
    const Vornal::vnContourListPointer contours(new Vornal::vnContourList);
    const misc::twAutoPointer<Vornal::vnPlaneDef> plane(new Vornal::vnPlaneDef);
    // The definition holds its contours and plane by shared pointer, not by copy.
    const Vornal::vnRemainingStockAreaDef definition(contours, plane);
    Vornal::vnRemainingStockAreaDef result(Vornal::vnContourListPointer(new Vornal::vnContourList), plane);
    // result was built with the same plane, so setting its normal changes the one definition reads
    // too.
    result.GetPlane()->SetNormal(0, 1, 0);
    EXPECT_EQ(definition.GetPlane()->GetNormal(), Point(0, 1, 0));
    EXPECT_EQ(definition.GetContours().Get(), contours.Get());
}

// Each node class reports its own type. Unset IDs read -1, and an axis node starts along +z at
// value 0.
TEST(KinematicNodes, EachClassHasItsTypeAndDefaults) {
    const Vornal::vnKinematicFreeNode free;
    const Vornal::vnKinematicToolNode tool;
    const Vornal::vnKinematicProcessNode process;
    const Vornal::vnKinematicMeshChainNode chain;
    const Vornal::vnKinematicAxisNode axis;
    EXPECT_EQ(free.GetType(), Vornal::NT_FREE);
    EXPECT_EQ(tool.GetType(), Vornal::NT_TOOL);
    EXPECT_EQ(process.GetType(), Vornal::NT_PROCESS);
    EXPECT_EQ(chain.GetType(), Vornal::NT_MESHCHAIN);
    EXPECT_EQ(axis.GetType(), Vornal::NT_AXIS);
    EXPECT_EQ(free.GetParent().GetID(), -1);
    EXPECT_TRUE(free.GetName().empty());
    EXPECT_EQ(free.operation.GetID(), -1);
    EXPECT_EQ(tool.tool.GetID(), -1);
    EXPECT_EQ(axis.direction, Point(0, 0, 1));
    EXPECT_EQ(axis.value, 0.0f);
}

TEST(KinematicNodes, ChangesThroughASharedCopyAreSeenByAll) {
    const misc::twAutoPointer<Vornal::vnKinematicNode> node(new Vornal::vnKinematicToolNode);
    // Copying the pointer shares the node rather than cloning it, so the changes below are seen
    // through library.
    const misc::twAutoPointer<Vornal::vnKinematicNode> library = node;
    node->SetParent(Vornal::vnNodeID(4));
    node->SetName(L"Spindle");
    EXPECT_EQ(library->GetParent().GetID(), 4);
    EXPECT_EQ(library->GetName(), L"Spindle");
    EXPECT_TRUE(library->GetName().Narrow().empty());
}

// The kind set on a collision party and the ID each typed reader must return, -1 where the kind
// does not match that reader.
struct Party {
    std::int32_t kind;
    int process, tool, chain, element;
    friend void PrintTo(const Party& c, std::ostream* os) { *os << "kind " << c.kind; }
};

class CollisionPartyTest : public ::testing::TestWithParam<Party> {};

TEST_P(CollisionPartyTest, TypedReadersFollowTheKind) {
    Vornal::vnCollisionObject party;
    party.kind = GetParam().kind;
    party.id = 5;
    party.elementId = 9;
    EXPECT_EQ(party.GetProcessID().GetID(), GetParam().process);
    EXPECT_EQ(party.GetToolID().GetID(), GetParam().tool);
    EXPECT_EQ(party.GetMeshChainID().GetID(), GetParam().chain);
    EXPECT_EQ(party.GetChainElementID().GetID(), GetParam().element);
}

// With id 5 and elementId 9: kind 1 reads as tool 5, kind 2 as process 5, kind 6 as mesh chain 5,
// kind 7 as element 9 of chain 5, and kind 3 as none of these.
INSTANTIATE_TEST_SUITE_P(Kinds, CollisionPartyTest,
                         ::testing::Values(Party{1, -1, 5, -1, -1}, Party{2, 5, -1, -1, -1},
                                           Party{6, -1, -1, 5, -1}, Party{7, -1, -1, 5, 9},
                                           Party{3, -1, -1, -1, -1}));

// A default event names no process, operation or move, is not an update, and its active party
// names no process.
TEST(Events, NewEventConcernsNothing) {
    const Vornal::vnSimulationEvent event;
    EXPECT_EQ(event.process.GetID(), -1);
    EXPECT_EQ(event.operation.GetID(), -1);
    EXPECT_EQ(event.move.GetID(), -1);
    EXPECT_FALSE(event.update);
    EXPECT_EQ(event.activeParty.GetProcessID().GetID(), -1);
}

// Final, as a handler must be: neither base has a virtual destructor.
class Handler final : public Vornal::twVNEventHandler, public twVNSimulationCallbackAdapter {
public:
    // Rejects only Error events; every other kind returns true.
    bool OnEvent(Vornal::vnSimulationEvent event) override {
        return event.kind != Vornal::vnSimulationEvent::Error;
    }
};

// Clearing flags 2 and 6 leaves the other five set, so each flag starts true and is stored apart
// from the rest.
TEST(Events, AdapterFlagsAreSeparateAndStartSet) {
    Handler handler;
    handler.SetFlag2(false);
    handler.SetFlag6(false);
    EXPECT_TRUE(handler.GetFlag0() && handler.GetFlag1() && handler.GetFlag3() && handler.GetFlag4() &&
                handler.GetFlag5());
    EXPECT_FALSE(handler.GetFlag2());
    EXPECT_FALSE(handler.GetFlag6());
    // Called through the base pointer, the override is reached and returns false for an Error
    // event.
    const misc::twAutoPointer<Vornal::twVNEventHandler> shared(new Handler);
    Vornal::vnSimulationEvent event;
    event.kind = Vornal::vnSimulationEvent::Error;
    EXPECT_FALSE(shared->OnEvent(event));
}

} // namespace
