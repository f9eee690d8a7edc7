#pragma once

// Builders and probes shared by the library's tests: moves and frames as the application makes
// them, tools, a handler that records events and can answer or act from inside the run, and the
// real module loaded through the application's loader.

#include "twVornal/model/twVornalException.h"

#include "twVornalInterface/twVornalInterface.h"
#include "twVornalInterface/twVornalLibraryLoader.h"

#include "cadcam/twMesh.h"
#include "cadcam/twSTLReader.h"
#include "cadcam/twTool.h"
#include "cadcam/twToolPartDefinition.h"
#include "misc/twException.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vntest {

using Point = cadcam::twTPoint3d<float>;
constexpr double kPi = 3.14159265358979323846;

inline Quaternion Identity() {
    return {};
}

// The orientation turning +z onto the direction, as the application builds poses.
inline Quaternion Along(const Point& direction) {
    return QuaternionFromDirection(direction, 0.0f);
}

inline misc::twAutoPointer<Vornal::vnFrameDef> Linear(const Point& from, const Point& to,
                                                      Quaternion startOrientation = Identity(),
                                                      Quaternion endOrientation = Identity()) {
    auto* frame = new Vornal::vnFrameDefLinear;
    frame->startPosition = from;
    frame->endPosition = to;
    frame->startOrientation = startOrientation;
    frame->endOrientation = endOrientation;
    return misc::twAutoPointer<Vornal::vnFrameDef>(frame);
}

inline misc::twAutoPointer<Vornal::vnFrameDef> Circular(const Point& from, const Point& to,
                                                        const Point& centre, const Point& normal) {
    auto* frame = new Vornal::vnFrameDefCircular(centre, normal);
    frame->startPosition = from;
    frame->endPosition = to;
    return misc::twAutoPointer<Vornal::vnFrameDef>(frame);
}

inline misc::twAutoPointer<Vornal::vnFrameDef> Helix(const Point& from, float sweepDegrees,
                                                     const Point& centre, const Point& normal, float height,
                                                     float radiusChange) {
    auto* frame = new Vornal::vnFrameDefHelix(sweepDegrees, centre, normal, height, radiusChange);
    frame->startPosition = from;
    return misc::twAutoPointer<Vornal::vnFrameDef>(frame);
}

enum class Flag { Cut, Rapid, Jump };

inline misc::twAutoPointer<Vornal::vnMoveDef> Mill(misc::twAutoPointer<Vornal::vnFrameDef> frame,
                                                   Flag flag = Flag::Cut) {
    auto* move = new Vornal::vnMoveDefMill(std::move(frame));
    move->rapid = flag == Flag::Rapid;
    move->jump = flag == Flag::Jump;
    return misc::twAutoPointer<Vornal::vnMoveDef>(move);
}

inline misc::twAutoPointer<Vornal::vnMoveDef> Turn(misc::twAutoPointer<Vornal::vnFrameDef> frame,
                                                   Flag flag = Flag::Cut) {
    auto* move = new Vornal::vnMoveDefTurn(std::move(frame));
    move->SetTurningAxis({0.0f, 0.0f, 1.0f});
    move->SetKind(Vornal::vnMoveDef::KindTurning);
    move->rapid = flag == Flag::Rapid;
    move->jump = flag == Flag::Jump;
    return misc::twAutoPointer<Vornal::vnMoveDef>(move);
}

inline misc::twAutoPointer<cadcam::twTool> EndMill(double diameter) {
    return misc::twAutoPointer<cadcam::twTool>(
        new cadcam::twEndMill(diameter, cadcam::MakeCylindricalHolder(40, 50, measures::Metric), 30, 20,
                              cadcam::MakeCylindricalArbor(20, 30, measures::Metric), measures::Metric));
}

// An insert in a holder: a turning tool for the library, which reads only its class and size.
inline misc::twAutoPointer<cadcam::twTool> LatheTool() {
    const auto insert = cadcam::MakeCylindricalHolder(8, 4, measures::Metric);
    return misc::twAutoPointer<cadcam::twTool>(new cadcam::twGenericExtrudedTool(
        cadcam::twCuttingPartDefinition<double>(*insert.GetSolid()),
        cadcam::MakeCylindricalHolder(20, 40, measures::Metric), measures::Metric));
}

inline Vornal::vnWorkpieceSettings Custom(float precision,
                                          std::int32_t dataModel = Vornal::vnWorkpieceSettings::ThreeAxis) {
    Vornal::vnWorkpieceSettings settings;
    settings.accuracy = Vornal::vnWorkpieceSettings::Custom;
    settings.precision = precision;
    settings.dataModel = dataModel;
    return settings;
}

inline misc::twAutoPointer<Vornal::vnGeometrieDef> Box(const Point& lo, const Point& hi) {
    auto* cube = new Vornal::vnGeometrieDefCube;
    cube->box.Extend(lo);
    cube->box.Extend(hi);
    return misc::twAutoPointer<Vornal::vnGeometrieDef>(cube);
}

// Records every event; `react` answers (true when unset) and may call back into the library.
class RecordingHandler final : public Vornal::twVNEventHandler {
public:
    bool OnEvent(Vornal::vnSimulationEvent event) override {
        events.push_back(event);
        const bool answer = react ? react(event) : true;
        answers.push_back(answer);
        return answer;
    }

    std::vector<Vornal::vnSimulationEvent> events;
    std::vector<bool> answers;
    std::function<bool(const Vornal::vnSimulationEvent&)> react;
};

// Exports the process's stock to the path through the interface, which hands back no mesh, and
// reads the file back.
inline cadcam::twTMesh<float> ExportedStock(Vornal::twVornalInterface& vornal,
                                            const Vornal::vnProcessID& process, const std::string& path,
                                            float error = 0.0f) {
    const auto returned = vornal.ExportWorkpieceMesh(process, error, misc::FromUtf8(path), 2);
    EXPECT_TRUE(returned.IsNull());
    cadcam::twTMesh<float> mesh(1);
    cadcam::ReadSTLFile<float>(misc::FromUtf8(path), mesh, false, true);
    return mesh;
}

inline std::vector<float> Times(const std::vector<Vornal::vnSimulationEvent>& events) {
    std::vector<float> times;
    for (const auto& e : events)
        times.push_back(e.time);
    return times;
}

// The message of the exception that call throws, or "no exception".
inline std::string MessageOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const misc::twException& e) {
        return misc::ToUtf8(e.GetErrorMessage());
    } catch (...) {
        return "not a misc::twException";
    }
    return "no exception";
}

// The real module beside the test executable, loaded as the application loads it.
class ModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        loader_ = std::make_unique<twVornalLibraryLoader>();
        ASSERT_TRUE(loader_->Load(L"twVornal.dll"));
        vornal = loader_->GetManager();
        handler = misc::twAutoPointer<RecordingHandler>(new RecordingHandler);
        vornal->SetEventHandler(handler);
    }
    void TearDown() override { loader_.reset(); }

    Vornal::twVornalInterface* vornal = nullptr;
    misc::twAutoPointer<RecordingHandler> handler;

private:
    std::unique_ptr<twVornalLibraryLoader> loader_;
};

} // namespace vntest
