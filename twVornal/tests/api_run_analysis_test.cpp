// Collisions and chunks found while a run plays, through the interface of the real module: a tool
// passing another closer than its safety distance, a slot that cuts a block in two.

#include "twVornalTestSupport.h"

#include "cadcam/twMesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <unistd.h>

namespace {

using namespace vntest;
using Vornal::vnCollisionObject;
using Vornal::vnSimulationEvent;
namespace fs = std::filesystem;

std::vector<vnSimulationEvent> OfKind(const std::vector<vnSimulationEvent>& events, std::int32_t kind) {
    std::vector<vnSimulationEvent> out;
    std::copy_if(events.begin(), events.end(), std::back_inserter(out),
                 [kind](const vnSimulationEvent& e) { return e.kind == kind; });
    return out;
}

double VolumeOf(const cadcam::twTMesh<float>& mesh) {
    const auto& points = mesh.GetPoints();
    double volume = 0;
    for (const auto& t : mesh.GetTriangles()) {
        const auto& a = points[t.indices[0]];
        const auto& b = points[t.indices[1]];
        const auto& c = points[t.indices[2]];
        volume += (double(a.x) * (double(b.y) * c.z - double(b.z) * c.y) -
                   double(a.y) * (double(b.x) * c.z - double(b.z) * c.x) +
                   double(a.z) * (double(b.x) * c.y - double(b.y) * c.x)) /
                  6.0;
    }
    return volume;
}

// Tool A, checked with a safety distance of 2, passes from x = -60 to x = 100 along y = 100, z = 60;
// tool B, in the collision scene, stands at x = 20 on the same line. Their widest parts are the
// holders of radius 20 at the same height, so the gap falls below 2 while |x - 20| < 42: from
// x = -22 to x = 62, times 38 to 122.
class PassingTools : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        if (HasFatalFailure())
            return;
        passing = vornal->AddTool({EndMill(6)}, vornal->AddChannel()).front();
        standing = vornal->AddTool({EndMill(6)}, vornal->AddChannel()).front();
        const auto stand = vornal->AddOperation(standing, 0);
        ASSERT_NE(vornal->AddMove(stand, Mill(Linear({20, 100, 80}, {20, 100, 60}), Flag::Jump)).GetID(), -1);
        operation = vornal->AddOperation(passing, 0);
        ASSERT_NE(vornal->AddMove(operation, Mill(Linear({-60, 100, 60}, {100, 100, 60}))).GetID(), -1);
        end = vornal->GetOperationDuration(operation);
        vornal->EnableToolCollisionCheck(passing, {2.0f});
        vornal->AddToolToCollisionScene(standing);
    }

    Vornal::vnToolID passing;
    Vornal::vnToolID standing;
    Vornal::vnOperationID operation;
    float end = 0;
};

TEST_F(PassingTools, OneEventForTheSpanOfTheViolation) {
    ASSERT_NEAR(end, 160.0f, 1e-3f);
    vornal->SetSimulationTime(end);
    const auto collisions = OfKind(handler->events, vnSimulationEvent::Collision);
    ASSERT_EQ(collisions.size(), 1u);
    const vnSimulationEvent& e = collisions.front();
    EXPECT_EQ(e.toolParts, 0);
    EXPECT_EQ(e.activeParty.kind, vnCollisionObject::KindTool);
    EXPECT_EQ(e.activeParty.id, passing.GetID());
    EXPECT_EQ(e.passiveParty.kind, vnCollisionObject::KindTool);
    EXPECT_EQ(e.passiveParty.id, standing.GetID());
    EXPECT_FLOAT_EQ(e.safetyDistance, 2.0f);
    // Poses are sampled at most a millimetre apart; the holders are polygons of 48 sides.
    EXPECT_NEAR(e.spanStart, 38.0f, 1.1f);
    EXPECT_NEAR(e.spanEnd, 122.0f, 1.1f);
}

// The user answers No: the run stops at the event, raised with the slice in which the violation
// ended; without checking there is no event at all.
TEST_F(PassingTools, ANoStopsTheRunAndCheckingOffRaisesNothing) {
    vornal->SetUpdateRate(1.0f);
    handler->react = [](const vnSimulationEvent& e) { return e.kind != vnSimulationEvent::Collision; };
    vornal->SetSimulationTime(end);
    EXPECT_NEAR(vornal->GetSimulationTime(), 123.0f, 1.1f);

    vornal->DisableToolCollisionCheck(passing);
    handler->react = nullptr;
    vornal->SetSimulationTime(0);
    handler->events.clear();
    vornal->SetSimulationTime(end);
    EXPECT_TRUE(OfKind(handler->events, vnSimulationEvent::Collision).empty());
    EXPECT_EQ(vornal->GetSimulationTime(), end);
}

// Checking turned on or off from inside the run, at an event before the span, counts from there on.
// Each case runs in a library of its own: a run over a stretch cut before raises what was found
// there then.
TEST_F(PassingTools, CheckingChangedByTheHandlerCountsFromTheNextSlice) {
    struct Case {
        const char* name;
        bool checkedAtStart;
        std::size_t collisions;
    };
    for (const Case& c : {Case{"turned on", false, 1u}, Case{"turned off", true, 0u}}) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        if (c.checkedAtStart)
            vornal->EnableToolCollisionCheck(passing, {2.0f});
        else
            vornal->DisableToolCollisionCheck(passing);
        vornal->SetUpdateRate(10.0f);
        handler->events.clear();
        handler->react = [&](const vnSimulationEvent& e) {
            if (e.update && e.time >= 20.0f && e.time < 30.0f) {
                if (c.checkedAtStart)
                    vornal->DisableToolCollisionCheck(passing);
                else
                    vornal->EnableToolCollisionCheck(passing, {2.0f});
            }
            return true;
        };
        vornal->SetSimulationTime(end);
        handler->react = nullptr;
        EXPECT_EQ(OfKind(handler->events, vnSimulationEvent::Collision).size(), c.collisions);
    }
}

// A 40 x 40 x 10 block; a 6 mm end mill cuts a slot through its whole height at x = 30 from one
// side to the other, leaving pieces of 27 and 7 mm width. Chunk detection is on from time 0.
class SlotThrough : public ModuleTest {
protected:
    static constexpr double kBlock = 40.0 * 40.0 * 10.0;
    static constexpr double kLarge = 27.0 * 40.0 * 10.0;
    static constexpr double kSmall = 7.0 * 40.0 * 10.0;
    // Material a column wide along the slot's walls.
    static constexpr double kWall = 2 * 40.0 * 10.0 * 0.5;

    void SetUp() override {
        ModuleTest::SetUp();
        if (HasFatalFailure())
            return;
        directory = fs::temp_directory_path() / ("api_chunks_" + std::to_string(::getpid()));
        fs::create_directories(directory);
        process = vornal->AddProcess();
        Vornal::vnWorkpieceSettings settings;
        settings.accuracy = Vornal::vnWorkpieceSettings::Custom;
        settings.precision = 0.5f;
        settings.dataModel = Vornal::vnWorkpieceSettings::ThreeAxis;
        auto* cube = new Vornal::vnGeometrieDefCube;
        cube->box.Extend({0, 0, 0});
        cube->box.Extend({40, 40, 10});
        vornal->InitializeWorkpiece(
            process,
            vornal->AddWorkpiece(process, settings, misc::twAutoPointer<Vornal::vnGeometrieDef>(cube)));
        operation = vornal->AddOperation(vornal->AddTool({EndMill(6)}, vornal->AddChannel()).front(), 0);
        for (const auto& [from, to, flag] :
             std::vector<std::tuple<Point, Point, Flag>>{{{30, -10, 40}, {30, -10, -1}, Flag::Rapid},
                                                         {{30, -10, -1}, {30, 50, -1}, Flag::Cut},
                                                         {{30, 50, -1}, {30, 50, 40}, Flag::Rapid}})
            ASSERT_NE(vornal->AddMove(operation, Mill(Linear(from, to), flag)).GetID(), -1);
        end = vornal->GetOperationDuration(operation);
        const auto* positions = vornal->GetSynchronousPositions();
        ASSERT_TRUE(positions != nullptr && !positions->empty());
        ASSERT_EQ(positions->front().GetPosition(), 0.0f);
        vornal->SetChunkDetection(positions->front(), true);
    }
    void TearDown() override {
        ModuleTest::TearDown();
        fs::remove_all(directory);
    }

    double Volume(const Vornal::vnProcessID& p) {
        return VolumeOf(ExportedStock(*vornal, p, (directory / "stock.stl").string()));
    }

    fs::path directory;
    Vornal::vnProcessID process;
    Vornal::vnOperationID operation;
    float end = 0;
};

TEST_F(SlotThrough, OneChunkEventWithTheCountsAndThePiecesKept) {
    vornal->SetSimulationTime(end);
    const auto chunks = OfKind(handler->events, vnSimulationEvent::Chunks);
    ASSERT_EQ(chunks.size(), 1u);
    EXPECT_EQ(chunks.front().partsBefore, 1.0f);
    EXPECT_EQ(chunks.front().partsAfter, 2.0f);
    EXPECT_EQ(chunks.front().process.GetID(), process.GetID());
    EXPECT_NEAR(Volume(process), kLarge + kSmall, kWall);

    // Going back before the slot and forth again finds the same event once more.
    vornal->SetSimulationTime(0);
    handler->events.clear();
    vornal->SetSimulationTime(end);
    EXPECT_EQ(OfKind(handler->events, vnSimulationEvent::Chunks).size(), 1u);
}

// Without a clamp point the larger piece is the part: the loose one goes.
TEST_F(SlotThrough, RemovingUnfixedChunksTakesTheLoosePiece) {
    vornal->RemoveUnfixedChunks(true, 0.0f);
    vornal->SetSimulationTime(end);
    EXPECT_EQ(OfKind(handler->events, vnSimulationEvent::Chunks).size(), 1u);
    EXPECT_NEAR(Volume(process), kLarge, kWall);
}

// A waiting chunk process receives the loose piece, named by a split event; going back before the
// slot gives the piece back.
TEST_F(SlotThrough, AChunkProcessReceivesTheLoosePiece) {
    const Vornal::vnProcessID receiver = vornal->AddChunkProcess();
    vornal->SetSimulationTime(end);
    const auto splits = OfKind(handler->events, vnSimulationEvent::Split);
    ASSERT_TRUE(std::any_of(splits.begin(), splits.end(), [&](const vnSimulationEvent& e) {
        return e.process.GetID() == receiver.GetID();
    }));
    EXPECT_NEAR(Volume(process), kLarge, kWall);
    EXPECT_NEAR(Volume(receiver), kSmall, kWall);

    vornal->SetSimulationTime(0);
    EXPECT_NEAR(Volume(process), kBlock, 1e-6 * kBlock);
    EXPECT_THROW(Volume(receiver), misc::twException);
}

} // namespace
