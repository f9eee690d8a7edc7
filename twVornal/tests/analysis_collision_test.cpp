#include "stock_test_support.h"

#include "analysis/twCollisions.h"
#include "surface/twSurfaceCache.h"
#include "surface/twToolMesh.h"

namespace {

using namespace stocktest;

// A plain cylindrical tool: cutting part radius 3 from 0 to 10, shaft radius 3 from 10 to 20.
struct Rod {
    Rod() {
        std::array<twRevolvedShape, twCutter::kPartCount> parts;
        parts[0] = twCutter::FlatShape(3, 0, 10);
        parts[1] = twCutter::FlatShape(3, 10, 20);
        meshes = TessellateTool(twCutter::FromShapes(parts), 96);
        whole = twCollisionBody::FromDrawMeshes({&meshes.parts[0], &meshes.parts[1]});
        shaft = twCollisionBody::FromDrawMeshes({&meshes.parts[1]});
    }
    twToolMeshes meshes;
    std::shared_ptr<twCollisionBody> whole;
    std::shared_ptr<twCollisionBody> shaft;
};

twCollisionObject Tool(const Rod& rod, int id, const twVec3& at, double safety) {
    twCollisionObject o;
    o.party = {vnCollisionObject::KindTool, id, -1};
    o.checked = true;
    o.inScene = true;
    o.safety = safety;
    o.placement.translation = at;
    o.body = rod.whole.get();
    o.bodyWithoutCutting = rod.shaft.get();
    return o;
}

// One tool passes another, which stands still, twice (there and back): the gap between their
// surfaces is below the safety distance for |x| < sqrt(9^2 - 8^2), so each pass is one span and one
// event, though both tools are checked and in the scene.
TEST(ObjectCollisions, OneEventPerViolationSpan) {
    const Rod rod;
    twCollisionSpans spans;
    std::vector<twCollisionSpan> events;
    auto sample = [&](float time, double x) {
        const std::vector<twCollisionObject> objects{Tool(rod, 0, {0, 0, 0}, 1.0),
                                                     Tool(rod, 1, {x, 8, 0}, 3.0)};
        const auto ended = spans.Sample(time, FindViolations(objects));
        events.insert(events.end(), ended.begin(), ended.end());
    };
    for (int t = 0; t <= 100; ++t)
        sample(float(t), -50.0 + t);
    for (int t = 101; t <= 200; ++t)
        sample(float(t), 50.0 - (t - 100));
    ASSERT_EQ(events.size(), 2u);
    const double reach = std::sqrt(81.0 - 64.0);
    for (const twCollisionSpan& e : events) {
        EXPECT_EQ(e.violation.active.id, 0);
        EXPECT_EQ(e.violation.passive.id, 1);
        EXPECT_EQ(e.violation.safety, 3.0);
        EXPECT_EQ(e.end - e.start, 2 * std::floor(reach));
    }
    EXPECT_EQ(events[0].start, 50 - std::floor(reach));
    EXPECT_EQ(events[1].start, 150 - std::floor(reach));
    EXPECT_TRUE(spans.Finish().empty());

    // A span still open when the run ends ends there.
    sample(300, 0);
    sample(301, 0.5);
    const auto open = spans.Finish();
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0].start, 300.0f);
    EXPECT_EQ(open[0].end, 301.0f);

    const vnSimulationEvent event = CollisionEvent(events[0]);
    EXPECT_EQ(event.kind, vnSimulationEvent::Collision);
    EXPECT_EQ(event.toolParts, 0);
    EXPECT_EQ(event.activeParty.GetToolID().GetID(), 0);
    EXPECT_EQ(event.passiveParty.GetToolID().GetID(), 1);
    EXPECT_EQ(event.spanStart, events[0].start);
    EXPECT_EQ(event.spanEnd, events[0].end);
    EXPECT_EQ(event.safetyDistance, 3.0f);
}

// Only checked objects are tested, only against the scene, never against themselves.
TEST(ObjectCollisions, CheckedAgainstSceneOnly) {
    const Rod rod;
    struct Case {
        const char* name;
        bool checkedA, sceneA, checkedB, sceneB;
        std::size_t found;
    };
    for (const Case& c : {Case{"both", true, true, true, true, 1},
                          Case{"first checked, second in scene", true, false, false, true, 1},
                          Case{"neither in scene", true, false, true, false, 0},
                          Case{"nothing checked", false, true, false, true, 0}}) {
        twCollisionObject a = Tool(rod, 0, {0, 0, 0}, 1);
        twCollisionObject b = Tool(rod, 1, {5, 0, 0}, 1);
        a.checked = c.checkedA;
        a.inScene = c.sceneA;
        b.checked = c.checkedB;
        b.inScene = c.sceneB;
        EXPECT_EQ(FindViolations({a, b}).size(), c.found) << c.name;
    }
}

// Against a stock only the tool's parts that must not touch count: the cutting part may sit in
// the material; a shaft within the safety distance is a violation touching the stock's top.
TEST(ObjectCollisions, ToolAgainstStockIgnoresTheCuttingPart) {
    const Rod rod;
    auto stock = Block({0, 0, 0}, {40, 40, 10}, 1);
    twSurfaceCache surface;
    surface.Update(*stock);
    twStockBodies bodies;
    bodies.Update(surface);
    twCollisionObject block;
    block.party = {vnCollisionObject::KindStock, 0, -1};
    block.inScene = true;
    block.stock = &bodies;
    EXPECT_TRUE(FindViolations({Tool(rod, 0, {20, 20, 5}, 1), block}).empty());
    // The shaft 1 above the top: within a safety distance of 1.5, not of 0.5.
    EXPECT_EQ(FindViolations({Tool(rod, 0, {20, 20, 1}, 1.5), block}).size(), 1u);
    EXPECT_TRUE(FindViolations({Tool(rod, 0, {20, 20, 1}, 0.5), block}).empty());
    const auto deep = FindViolations({Tool(rod, 0, {20, 20, -2}, 0), block});
    ASSERT_EQ(deep.size(), 1u);
    EXPECT_EQ(deep[0].passive.kind, vnCollisionObject::KindStock);
    EXPECT_NEAR(deep[0].contact.z, 10, 1e-6);
    EXPECT_LE(std::hypot(deep[0].contact.x - 20, deep[0].contact.y - 20), 3.0 + 1e-6);

    // The bodies follow the stock tile by tile.
    stock->Cut(Line(EndMill(10, 30), {20, 20, 20}, {20, 20, 1}));
    surface.Update(*stock);
    bodies.Update(surface);
    EXPECT_TRUE(FindViolations({Tool(rod, 0, {20, 20, -2}, 0), block}).empty());
}

// A move longer than the samples allow is checked at the bound and says so.
TEST(ObjectCollisions, SamplesAreBounded) {
    struct Case {
        double length, turn, reach, step;
        int count;
        bool capped;
    };
    for (const Case& c :
         {Case{10, 0, 0, 0.5, 21, false}, Case{0, 3.14159265358979, 20, 1, 64, false},
          Case{0, 0, 0, 0.5, 2, false}, Case{5000, 0, 0, 0.5, kMaxCollisionSamples, true},
          Case{std::nan(""), 0, 0, 0.5, 2, false}, Case{1e300, 0, 0, 1e-300, kMaxCollisionSamples, true}}) {
        const twSamplePlan plan = PlanCollisionSamples(c.length, c.turn, c.reach, c.step);
        EXPECT_EQ(plan.count, c.count) << c.length;
        EXPECT_EQ(plan.capped, c.capped) << c.length;
        EXPECT_LE(plan.count, kMaxCollisionSamples);
    }
    const std::string message = CappedSamplesMessage(PlanCollisionSamples(5000, 0, 0, 0.5));
    EXPECT_NE(message.find("10001"), std::string::npos);
    EXPECT_NE(message.find("1000"), std::string::npos);
}

} // namespace
