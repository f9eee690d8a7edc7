// Programs played to their end on the simulation library module must leave the same stock and raise
// the same events, bit for bit, whatever the library does to play them faster: the examples, and long
// helices that cross the stock again and again with a part of every turn far from it. Each program's
// stock surface (as the library writes it to STL) and the events it raised are folded into one
// fingerprint, compared with the one these programs gave before.

#include "document/VornalApplicationDoc.h"
#include "document/testing/RecordingHost.h"

#include "misc/twString.h"
#include "platform/testing/twScriptedUserMessages.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// FNV-1a over everything folded in.
class Fingerprint {
public:
    void Add(const void* data, std::size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (std::size_t k = 0; k < size; ++k) {
            value_ = (value_ ^ bytes[k]) * 0x100000001b3ull;
        }
    }
    template <class T>
    void Add(const T& value) {
        Add(&value, sizeof value);
    }
    std::uint64_t Value() const { return value_; }

private:
    std::uint64_t value_ = 0xcbf29ce484222325ull;
};

// Folds in the events the run raised, but not the progress events it raises by the wall clock.
class FoldingHandler final : public Vornal::twVNEventHandler {
public:
    explicit FoldingHandler(Fingerprint& fingerprint) : fingerprint_(fingerprint) {}
    bool OnEvent(Vornal::vnSimulationEvent e) override {
        if (e.kind == Vornal::vnSimulationEvent::Progress && !e.update) {
            return true;
        }
        ++events;
        fingerprint_.Add(e.kind);
        fingerprint_.Add(e.process.GetID());
        fingerprint_.Add(e.operation.GetID());
        fingerprint_.Add(e.move.GetID());
        fingerprint_.Add(std::bit_cast<std::uint32_t>(e.positionInMove));
        fingerprint_.Add(std::bit_cast<std::uint32_t>(e.time));
        fingerprint_.Add(e.toolParts);
        fingerprint_.Add(std::bit_cast<std::uint32_t>(e.partsBefore));
        fingerprint_.Add(std::bit_cast<std::uint32_t>(e.partsAfter));
        for (const float c : {e.contactPoint.x, e.contactPoint.y, e.contactPoint.z}) {
            fingerprint_.Add(std::bit_cast<std::uint32_t>(c));
        }
        const std::string text = misc::ToUtf8(e.message);
        fingerprint_.Add(text.data(), text.size());
        return true;
    }
    std::size_t events = 0;

private:
    Fingerprint& fingerprint_;
};

struct PlayedCase {
    const char* name;
    // A program of examples/, or the text of one.
    const char* example;
    const char* text;
    std::uint64_t fingerprint;
    // The same from a build without optimisation, where it differs: the surface of the wire's tapered
    // walls rounds its vertices otherwise there.
    std::uint64_t unoptimised = 0;
    friend void PrintTo(const PlayedCase& c, std::ostream* os) { *os << c.name; }
};

class PlayedPrograms : public ::testing::TestWithParam<PlayedCase> {
protected:
    PlayedPrograms() {
        folder_ = std::filesystem::temp_directory_path() / ("vornal-played-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder_);
    }
    ~PlayedPrograms() override { std::filesystem::remove_all(folder_); }

    std::filesystem::path folder_;
    RecordingHost host;
    std::shared_ptr<platform::ScriptedUserMessages> messages =
        std::make_shared<platform::ScriptedUserMessages>(std::vector<platform::Answer>{});
    platform::ScopedUserMessages installedMessages{messages};
    CVornalApplicationDoc doc{&host};
};

TEST_P(PlayedPrograms, LeaveTheStockAndRaiseTheEventsTheyDidBefore) {
    const PlayedCase& c = GetParam();
    std::filesystem::path program;
    if (c.example != nullptr) {
        program = (std::filesystem::absolute("../../../examples") / c.example).lexically_normal();
    } else {
        program = folder_ / "program.nc";
        std::ofstream(program) << c.text;
    }
    ASSERT_TRUE(doc.OnNewDocument());
    ASSERT_TRUE(doc.OnOpenDocument(misc::FromUtf8(program.string())));
    Vornal::twVornalInterface& library = *doc.GetManager();

    Fingerprint fingerprint;
    auto* handler = new FoldingHandler(fingerprint);
    library.SetEventHandler(misc::twAutoPointer<Vornal::twVNEventHandler>(handler));
    const float end = doc.GetSimulationEndTime();
    ASSERT_GT(end, 0.0f);
    library.SetSimulationTime(end);
    EXPECT_GT(handler->events, 0u);

    std::vector<Vornal::vnProcessID> processes;
    library.GetProcessIDs(processes);
    for (const Vornal::vnProcessID& process : processes) {
        if (library.GetWorkpieceCount(process) == 0) {
            continue;
        }
        const std::filesystem::path stl = folder_ / "stock.stl";
        library.ExportWorkpieceMesh(process, 0.0f, misc::FromUtf8(stl.string()), 2);
        std::ifstream in(stl, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        EXPECT_FALSE(bytes.empty());
        fingerprint.Add(bytes.data(), bytes.size());
    }
    if (c.unoptimised == 0 || fingerprint.Value() != c.unoptimised) {
        EXPECT_EQ(fingerprint.Value(), c.fingerprint) << "0x" << std::hex << fingerprint.Value();
    }
    EXPECT_TRUE(messages->Messages().empty());
}

// A 10 mm end mill on a helix of radius 500 about a point beside a 40 mm block: each of its turns
// crosses the block's edge once, a little deeper, and spends the rest of the turn far from it.
constexpr const char* kCrossingHelix =
    "STOCKCUBE 0 0 0 40 40 20 ;\n"
    "TOOL 10 0 30 ;\n"
    "RAPID X 10 Y 0 Z 30 ;\n"
    "CUT X 20 Z 20 ;\n"
    "ARCCUT CX -480 CY 0 CZ 20 NX 0 NY 0 NZ 1 SWEEP 108000 HCHANGE -15 ;\n";
// The same with the tool tilted, which the library samples pose by pose, and a ball mill on a
// spiral that starts inside the block and ends far outside it.
constexpr const char* kTiltedHelix = "STOCKCUBE 0 0 0 40 40 20 ;\n"
                                     "TOOL 10 0 30 ;\n"
                                     "RAPID X 10 Y 0 Z 30 TX 0.2 TY 0 TZ 1 ;\n"
                                     "CUT X 20 Z 20 ;\n"
                                     "ARCCUT CX -480 CY 0 CZ 20 NX 0 NY 0 NZ 1 SWEEP 36000 HCHANGE -15 ;\n";
constexpr const char* kSpiral =
    "STOCKCUBE 0 0 0 40 40 20 ;\n"
    "TOOL 6 3 20 ;\n"
    "RAPID X 25 Y 20 Z 30 ;\n"
    "CUT Z 15 ;\n"
    "ARCCUT CX 20 CY 20 CZ 15 NX 0 NY 0 NZ 1 SWEEP 36000 HCHANGE -10 RCHANGE 2000 ;\n";

INSTANTIATE_TEST_SUITE_P(
    Programs, PlayedPrograms,
    ::testing::Values(PlayedCase{"MillingCube", "milling_cube.nc", nullptr, 0x8eb5fc4b10dc2789ull},
                      PlayedCase{"GenericTool", "generic_tool.nc", nullptr, 0x59c347741268d241ull},
                      PlayedCase{"StlStock", "stl_stock.nc", nullptr, 0x92ca06ffdd8d39b7ull},
                      PlayedCase{"TurningCylinder", "turning_cylinder.nc", nullptr, 0xa1f916b95a219a47ull},
                      PlayedCase{"WireCutting", "wire_cutting.nc", nullptr, 0x093e9254728e7900ull,
                                 0xf48dad442c1cb671ull},
                      PlayedCase{"HelixCrossingTheBlock", nullptr, kCrossingHelix, 0x055ce74eceec097bull},
                      PlayedCase{"TiltedHelixCrossingTheBlock", nullptr, kTiltedHelix, 0xa58e8e60400932e7ull},
                      PlayedCase{"SpiralOutOfTheBlock", nullptr, kSpiral, 0x1fbfc7c02f1bbf20ull}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
