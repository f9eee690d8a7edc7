// The stock through the interface of the real module: a pocket milled by a program as the
// application builds one, stepping back and forth in time, and workpiece settings that rebuild the
// stock or are refused.

#include "twVornalTestSupport.h"

#include "cadcam/twMesh.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <limits>
#include <unistd.h>

namespace {

using namespace vntest;
using ::testing::HasSubstr;
using Vornal::vnSimulationEvent;
using Vornal::vnWorkpieceSettings;
namespace fs = std::filesystem;

struct MeshFacts {
    double volume = 0;
    // The lowest vertex above the block's bottom: the pocket's floor.
    float floor = 0;
    std::vector<float> coordinates;
};

MeshFacts FactsOf(const cadcam::twTMesh<float>& mesh) {
    MeshFacts facts;
    const auto& points = mesh.GetPoints();
    facts.floor = std::numeric_limits<float>::max();
    for (const auto& t : mesh.GetTriangles()) {
        const auto& a = points[t.indices[0]];
        const auto& b = points[t.indices[1]];
        const auto& c = points[t.indices[2]];
        facts.volume += (double(a.x) * (double(b.y) * c.z - double(b.z) * c.y) -
                         double(a.y) * (double(b.x) * c.z - double(b.z) * c.x) +
                         double(a.z) * (double(b.x) * c.y - double(b.y) * c.x)) /
                        6.0;
        for (const auto* p : {&a, &b, &c}) {
            facts.coordinates.insert(facts.coordinates.end(), {p->x, p->y, p->z});
            if (p->z > 1.0f)
                facts.floor = std::min(facts.floor, p->z);
        }
    }
    return facts;
}

// A 40 x 40 x 20 block; a 6 mm flat end mill goes round the square of side 20 about its middle,
// 5 mm deep, after a rapid move from above and a plunge.
class StockProgram : public ModuleTest {
protected:
    static constexpr float kDepth = 5;
    static constexpr float kPrecision = 0.5f;

    void SetUp() override {
        ModuleTest::SetUp();
        if (HasFatalFailure())
            return;
        directory = fs::temp_directory_path() / ("api_stock_" + std::to_string(::getpid()));
        fs::create_directories(directory);
        process = vornal->AddProcess();
        workpiece = vornal->AddWorkpiece(process, Custom(kPrecision), Box({0, 0, 0}, {40, 40, 20}));
        vornal->InitializeWorkpiece(process, workpiece);
        const auto channel = vornal->AddChannel();
        operation = vornal->AddOperation(vornal->AddTool({EndMill(6)}, channel).front(), 0);
        const float z = 20 - kDepth;
        Add(Mill(Linear({10, 10, 40}, {10, 10, 25}), Flag::Rapid));
        Add(Mill(Linear({10, 10, 25}, {10, 10, z})));
        for (const auto& [from, to] : std::vector<std::pair<Point, Point>>{{{10, 10, z}, {30, 10, z}},
                                                                           {{30, 10, z}, {30, 30, z}},
                                                                           {{30, 30, z}, {10, 30, z}},
                                                                           {{10, 30, z}, {10, 10, z}}})
            Add(Mill(Linear(from, to)));
        Add(Mill(Linear({10, 10, z}, {10, 10, 40}), Flag::Rapid));
        end = vornal->GetOperationDuration(operation);
    }
    void TearDown() override {
        ModuleTest::TearDown();
        fs::remove_all(directory);
    }

    void Add(const misc::twAutoPointer<Vornal::vnMoveDef>& move) {
        ASSERT_NE(vornal->AddMove(operation, move).GetID(), -1);
    }

    MeshFacts Export(const char* name) {
        return FactsOf(ExportedStock(*vornal, process, (directory / name).string()));
    }

    fs::path directory;
    Vornal::vnProcessID process;
    Vornal::vnWorkpieceID workpiece;
    Vornal::vnOperationID operation;
    float end = 0;
};

TEST_F(StockProgram, MillsThePocketOfTheProgram) {
    vornal->SetSimulationTime(end);
    const MeshFacts cut = Export("cut.stl");
    // The disc of radius 3 swept round the square: the square of side 26 with rounded corners, less
    // the island of side 14 inside.
    const double pi = 3.14159265358979323846;
    const double area = 26.0 * 26.0 - (4.0 - pi) * 9.0 - 14.0 * 14.0;
    // Walls are exact to a column: the ring's border of about 160 mm, a column wide.
    EXPECT_NEAR(cut.volume, 40.0 * 40.0 * 20.0 - area * kDepth, 160.0 * kDepth * kPrecision);
    EXPECT_FLOAT_EQ(cut.floor, 20 - kDepth);
    EXPECT_GT(vornal->GetMemoryUsage(), 40 * 40 * 4 * 4);
}

TEST_F(StockProgram, SteppingBackRestoresTheStock) {
    vornal->SetSimulationTime(0.6f * end);
    const MeshFacts partway = Export("partway.stl");
    vornal->SetSimulationTime(end);
    const MeshFacts cut = Export("cut.stl");
    ASSERT_LT(cut.volume, partway.volume - 1.0);

    struct Step {
        float time;
        const MeshFacts* expected;
    };
    MeshFacts initial;
    initial.volume = 40.0 * 40.0 * 20.0;
    for (const Step& s : {Step{0.6f * end, &partway}, Step{0.0f, nullptr}, Step{end, &cut},
                          Step{0.6f * end, &partway}, Step{end, &cut}}) {
        vornal->SetSimulationTime(s.time);
        const MeshFacts now = Export("now.stl");
        if (s.expected == nullptr) {
            EXPECT_NEAR(now.volume, initial.volume, 1e-6 * initial.volume) << "at time " << s.time;
            EXPECT_FLOAT_EQ(now.floor, 20.0f);
        } else {
            EXPECT_EQ(now.coordinates, s.expected->coordinates) << "at time " << s.time;
        }
    }
}

// The boxes are those of the move running at the time reached: the second side of the square.
TEST_F(StockProgram, BoundingBoxesAreThoseOfTheMoveReached) {
    float start = 0;
    float stop = 0;
    vornal->GetMoveTime(operation, Vornal::vnMoveID(3), start, stop);
    vornal->SetSimulationTime(0.5f * (start + stop));
    const auto stock = *vornal->GetStockBoundingBox();
    ASSERT_TRUE(stock.IsInitialized());
    EXPECT_NEAR(stock.GetMin().x, 27.0f, 0.5f);
    EXPECT_NEAR(stock.GetMax().x, 33.0f, 0.5f);
    EXPECT_NEAR(stock.GetMin().z, 20 - kDepth, 0.5f);
    EXPECT_LE(stock.GetMax().y, 20.0f + 3.5f);
    const auto tool = *vornal->GetToolBoundingBox();
    EXPECT_LE(tool.GetMin().x, stock.GetMin().x);
    EXPECT_GE(tool.GetMax().z, 20.0f);
}

// The split event comes with the first cut of the run after the rebuild, before its progress.
TEST_F(StockProgram, NewSettingsRebuildTheStockAndRaiseASplitEvent) {
    vornal->SetSimulationTime(end);
    vornal->SetWorkpieceSettings(process, Custom(2 * kPrecision));
    vornal->SetSimulationTime(0);
    EXPECT_EQ(vornal->GetWorkpieceSettings(process, workpiece).precision, 2 * kPrecision);
    handler->events.clear();
    vornal->SetSimulationTime(end);
    const auto split =
        std::find_if(handler->events.begin(), handler->events.end(),
                     [](const vnSimulationEvent& e) { return e.kind == vnSimulationEvent::Split; });
    ASSERT_NE(split, handler->events.end());
    EXPECT_EQ(split->process.GetID(), process.GetID());
    EXPECT_EQ(std::count_if(handler->events.begin(), handler->events.end(),
                            [](const vnSimulationEvent& e) { return e.kind == vnSimulationEvent::Split; }),
              1);
    EXPECT_FLOAT_EQ(Export("coarse.stl").floor, 20 - kDepth);
}

TEST_F(StockProgram, RefusedSettingsChangeNothing) {
    vornal->SetSimulationTime(end);
    const MeshFacts before = Export("before.stl");
    struct Case {
        const char* name;
        float precision;
        const char* message;
    };
    for (const Case& c : {Case{"zero", 0.0f, "precision"}, Case{"negative", -1.0f, "precision"},
                          Case{"not a number", std::nanf(""), "precision"}, Case{"too fine", 1e-5f, "MB"}}) {
        EXPECT_THAT(MessageOf([&] { vornal->SetWorkpieceSettings(process, Custom(c.precision)); }),
                    HasSubstr(c.message))
            << c.name;
        EXPECT_EQ(vornal->GetWorkpieceSettings(process, workpiece).precision, kPrecision) << c.name;
    }
    vornal->SetSimulationTime(end);
    EXPECT_EQ(Export("after.stl").coordinates, before.coordinates);
}

// A move the run would refuse, a point beyond a kilometre from the origin, an arc sweep, a helix
// change or a spiral beyond the limits, a path longer than 100 km, an arc that ends or a helix that
// starts on its axis, or a value that is not finite, is refused when it is added;
// one just within them is taken and played to its end. A tool origin that would carry a move taken
// beyond the limits in the stock's frame is refused (the run's own refusal of such a move, where
// node fields written directly carry it, is in api_reach_test.cpp).
TEST_F(ModuleTest, MovesBeyondTheLimitsAreRefusedWhenAddedAndTheOthersPlay) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Point from{20, 20, 30};
    const Point up{0, 0, 1};
    const Point centre{0, 20, 30};
    const struct {
        const char* name;
        misc::twAutoPointer<Vornal::vnFrameDef> frame;
        bool taken;
    } cases[] = {
        {"a line to the limit", Linear(from, {1e6f, 20, 30}), true},
        {"a line to the negative limit", Linear(from, {20, -1e6f, 30}), true},
        {"a line just beyond the limit", Linear(from, {1000001, 20, 30}), false},
        {"a line to 3e38", Linear(from, {3e38f, 20, 30}), false},
        {"a line from beyond the limit", Linear({20, 20, -2e6f}, from), false},
        {"a line to infinity", Linear(from, {inf, 20, 30}), false},
        {"a line from no number", Linear({nan, 20, 30}, from), false},
        {"an arc about a centre beyond the limit", Circular(from, {20, -20, 30}, {2e6f, 0, 30}, up), false},
        {"an arc climbing beyond the limit", Circular({20, 20, -9e5f}, {-20, 20, 9e5f}, {0, 0, 0}, up),
         false},
        {"a helix climbing within the limit", Helix(from, 90, centre, up, 999000, 0), true},
        {"a helix climbing beyond the limit", Helix(from, 90, centre, up, 1000001, 0), false},
        {"a helix ending beyond the limit", Helix(from, 90, centre, up, 0, 999999), false},
        {"a helix of ten thousand turns and one", Helix(from, 3600360, centre, up, 0, 0), false},
        {"a helix of infinite sweep", Helix(from, inf, centre, up, 0, 0), false},
        {"a spiral shrinking below radius 0", Helix(from, 90, centre, up, 0, -21), false},
        {"an arc ending on its axis", Circular(from, {0, 20, 50}, centre, up), false},
        {"a helix starting on its axis", Helix({0, 20, 10}, 90, centre, up, 0, 0), false},
        {"ten thousand turns of radius 100 m, 6283 km long", Helix(from, 3600000, {-99980, 20, 30}, up, 0, 0),
         false},
    };
    const auto process = vornal->AddProcess();
    // At the far end of the first move, which passes through it.
    vornal->InitializeWorkpiece(
        process, vornal->AddWorkpiece(process, Custom(1), Box({999960, 0, 0}, {1e6f, 40, 40})));
    const auto channel = vornal->AddChannel();
    float end = 0;
    std::vector<Vornal::vnToolID> tools;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tools.push_back(vornal->AddTool({EndMill(6)}, channel).front());
        const auto operation = vornal->AddOperation(tools.back(), 0);
        vornal->SetOperationStartTime(operation, end);
        EXPECT_EQ(vornal->AddMove(operation, Mill(c.frame)).GetID(), c.taken ? 0 : -1);
        end += vornal->GetOperationDuration(operation);
    }
    EXPECT_NO_THROW(vornal->SetSimulationTime(end));
    EXPECT_EQ(vornal->GetSimulationTime(), end);

    // The first tool placed so that its move, which starts in the stock, would end beyond the limits.
    EXPECT_EQ(
        MessageOf([&] {
            vornal->SetToolOrigin(tools.front(), Vornal::vnOrigin({999950, 0, 0}, 0, up));
        }),
        "SetToolOrigin: with this tool origin, move 0 of operation 0 is refused in the stock of process 0: "
        "its end point lies farther than 1000 m from the origin.");
    EXPECT_EQ(vornal->GetToolOrigin(tools.front()).position, Point(0, 0, 0));
    EXPECT_NO_THROW(vornal->SetSimulationTime(0));
    EXPECT_NO_THROW(vornal->SetSimulationTime(end));
}

} // namespace
