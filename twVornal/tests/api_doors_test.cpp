// What the module accepts through its doors saves into a file it loads back: what a saved simulation
// may not hold is refused at the door that would let it in; objects the application shares with the
// library and changes afterwards are copied when handed over (moves), or checked where they are used
// and refused by name when saved.

#include "io_TestObjects.h"
#include "twVornalTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace {

using namespace vntest;
using namespace Vornal;
using ::testing::HasSubstr;
using twtest::ScratchFolder;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

class DoorsTest : public ModuleTest {
protected:
    // A block, a mill and its operation.
    void BuildMilling() {
        process = vornal->AddProcess();
        auto* cube = new vnGeometrieDefCube;
        cube->box.SetFromPoints({0, 0, -10}, {40, 30, 0});
        vornal->InitializeWorkpiece(process, vornal->AddWorkpiece(process, vnWorkpieceSettings(),
                                                                  misc::twAutoPointer<vnGeometrieDef>(cube)));
        channel = vornal->AddChannel();
        tool = vornal->AddTool({EndMill(6)}, channel).front();
        operation = vornal->AddOperation(tool, 0);
    }

    // Saves and loads back; the message of the failure, or "no exception".
    std::string SaveAndLoad(const ScratchFolder& folder, const char* name) {
        const std::string saved = MessageOf([&] { vornal->SaveSimulation(folder.Wide(name)); });
        if (saved != "no exception")
            return "save: " + saved;
        const std::string loaded = MessageOf([&] { vornal->LoadSimulation(folder.Wide(name)); });
        return loaded == "no exception" ? loaded : "load: " + loaded;
    }

    vnProcessID process;
    vnChannelID channel;
    vnToolID tool;
    vnOperationID operation;
};

// The library keeps copies of the moves: what the application does with its objects afterwards
// changes neither the moves handed back, nor their times, nor what is cut and saved.
TEST_F(DoorsTest, AMoveChangedAfterTheLibraryTookItChangesNothing) {
    BuildMilling();
    struct Case {
        const char* name;
        std::function<misc::twAutoPointer<vnMoveDef>()> make;
        std::function<void(vnMoveDef&)> spoil;
    };
    const Case cases[] = {
        {"frame emptied",
         [] {
             return Mill(Linear({0, 0, 5}, {10, 0, -1}));
         },
         [](vnMoveDef& m) { static_cast<vnMoveDefMill&>(m).frame.Reset(); }},
        {"end made NaN",
         [] {
             return Mill(Linear({10, 0, -1}, {20, 0, -1}));
         },
         [](vnMoveDef& m) { m.GetFrame()->endPosition.x = kNaN; }},
        {"speed 0",
         [] {
             return Mill(Linear({20, 0, -1}, {20, 10, -1}), Flag::Rapid);
         },
         [](vnMoveDef& m) { m.speedFactor = 0; }},
        {"arc normal 0",
         [] {
             return Mill(Circular({20, 10, -1}, {10, 20, -1}, {10, 10, -1}, {0, 0, 1}));
         },
         [](vnMoveDef& m) {
             static_cast<vnFrameDefCircular&>(*m.GetFrame()).normal = {0, 0, 0};
         }},
    };
    std::vector<misc::twAutoPointer<vnMoveDef>> given;
    for (const Case& c : cases) {
        given.push_back(c.make());
        ASSERT_EQ(vornal->AddMove(operation, given.back()).GetID(), static_cast<int>(given.size()) - 1);
        // The application's object carries the times the library gave it.
        EXPECT_GT(given.back()->endTime, 0.0f) << c.name;
    }
    const float duration = vornal->GetOperationDuration(operation);
    for (std::size_t k = 0; k < given.size(); ++k) {
        const auto frame = given[k]->GetFrame();
        const Point end = frame->endPosition;
        cases[k].spoil(*given[k]);
        SCOPED_TRACE(cases[k].name);
        const auto back = vornal->GetMove(operation, vnMoveID(static_cast<int>(k)));
        ASSERT_FALSE(back.IsNull());
        ASSERT_FALSE(back->GetFrame().IsNull());
        EXPECT_NE(back.Get(), given[k].Get());
        EXPECT_EQ(back->GetFrame()->endPosition, end);
        EXPECT_EQ(back->speedFactor, 1.0f);
        EXPECT_EQ(back->rapid, given[k]->rapid);
    }
    EXPECT_EQ(vornal->GetOperationDuration(operation), duration);
    vornal->SetSimulationTime(duration);
    EXPECT_EQ(vornal->GetSimulationTime(), duration);
    ScratchFolder folder;
    EXPECT_EQ(SaveAndLoad(folder, "moves.vnap"), "no exception");
    EXPECT_EQ(vornal->GetMoveCount(operation), static_cast<int>(std::size(cases)));
    EXPECT_EQ(vornal->GetOperationDuration(operation), duration);
}

} // namespace
