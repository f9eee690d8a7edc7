/*
 * Builds saved simulations by letting the library save a one-channel, one-tool, one-operation
 * skeleton, loading it back as a document, and rewriting that document. ReferencedMovesFile
 * patches the encoded moves section directly, repeating the five-byte reference the encoder wrote
 * for a repeated move. WriteScatteredMovesFile copies the operation many times and gives each copy
 * a generator of moves. Its points are pure functions of operation and move index, so the same
 * counts give the same file.
 */
#include "twBenchFiles.h"

#include "twBenchPrograms.h"

#include "twVornal/io/twSimulationFile.h"

#include "twVornalInterface/vnMoveDef.h"

#include "cadcam/twTool.h"
#include "cadcam/twToolPartDefinition.h"
#include "measures/twMeasurable.h"

#include <array>
#include <cmath>

namespace vnbench {

std::vector<std::uint8_t> ReferencedMovesFile(Vornal::twVornalInterface& library, std::size_t moves,
                                              const std::filesystem::path& folder) {
    using namespace Vornal;
    // Reset first, so the saved skeleton holds only what is added below.
    library.Reset();
    // The one-move program serves only to give the tool.
    const twBenchProgram program = ShortMovesProgram(1);
    const vnChannelID channel = library.AddChannel();
    library.AddOperation(library.AddTool({MakeTool(program)}, channel).front(), 0);
    const std::filesystem::path path = folder / "one-move.vnap";
    library.SaveSimulation(misc::FromUtf8(path.string()));
    io::twSimulationDocument document = io::LoadSimulationDocument(misc::FromUtf8(path.string()));
    auto* frame = new vnFrameDefLinear;
    const misc::twAutoPointer<vnFrameDef> shared(frame);
    frame->endPosition = {10.0f, 0.0f, 0.0f};
    const misc::twAutoPointer<vnMoveDef> move(new vnMoveDefMill(shared));
    // The same move object twice: the encoder writes the first out, and the second becomes the
    // reference that is copied below.
    document.operations.at(0).moves = {move, move};
    std::vector<io::twSection> sections = io::EncodeDocument(document);
    // Sections are stored in order, so a section's identifier minus one is its index.
    std::vector<std::uint8_t>& contents =
        sections.at(static_cast<std::size_t>(io::twSectionId::Moves) - 1).contents;
    // The operations' count and the operation's identifier, then the count of its moves.
    const std::vector<std::uint8_t> reference(contents.end() - 5, contents.end());
    // Overwrites the count at offset 8 with moves, low byte first: 300 moves write 2C 01 00 00.
    for (int k = 0; k < 4; ++k)
        contents[8 + k] = static_cast<std::uint8_t>(moves >> (8 * k));
    contents.reserve(contents.size() + 5 * moves);
    // Starts at 2 because the document already encodes two moves; each added reference brings the
    // total one closer to moves. Below 2, nothing is appended, but the count is still set.
    for (std::size_t k = 2; k < moves; ++k)
        contents.insert(contents.end(), reference.begin(), reference.end());
    return io::PackSections(sections);
}

namespace {

// splitmix64: the same bits for the same seed, whatever the order the points are asked in.
std::uint64_t Mix(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// The point of that index of the operation: uniform in the ball of 40 mm around the origin.
Point ScatteredPoint(std::size_t operation, std::size_t index) {
    constexpr float kRadius = 40.0f;
    // The operation goes into the high 32 bits and the index into the low ones, so each pair has
    // its own seed. ScatteredPoint(k, move + 1) is the next move's start, so consecutive cuts
    // join.
    std::uint64_t state = Mix((std::uint64_t(operation) << 32) ^ index);
    for (;;) {
        std::array<float, 3> c{};
        for (float& v : c) {
            state = Mix(state);
            // The top 24 bits give a value in [-1, 1), scaled to the radius. Points outside the
            // ball are drawn again, which keeps the spread uniform in the ball.
            v = kRadius * (2.0f * float(state >> 40) / float(1 << 24) - 1.0f);
        }
        if (c[0] * c[0] + c[1] * c[1] + c[2] * c[2] <= kRadius * kRadius)
            return {c[0], c[1], c[2]};
    }
}

} // namespace

void WriteScatteredMovesFile(Vornal::twVornalInterface& library, std::size_t operations,
                             std::size_t movesEach, const std::filesystem::path& path) {
    using namespace Vornal;
    library.Reset();
    constexpr double kDiameter = 10.0;
    const vnChannelID channel = library.AddChannel();
    const misc::twAutoPointer<cadcam::twTool> mill(new cadcam::twEndMill(
        kDiameter, cadcam::MakeCylindricalHolder(2.0 * kDiameter, 4.0 * kDiameter, measures::Metric),
        3.0 * kDiameter, 3.0 * kDiameter,
        cadcam::MakeCylindricalArbor(kDiameter, kDiameter, measures::Metric), measures::Metric));
    library.AddOperation(library.AddTool({mill}, channel).front(), 0);
    const std::filesystem::path skeleton = path.parent_path() / "one-operation.vnap";
    library.SaveSimulation(misc::FromUtf8(skeleton.string()));
    library.Reset();
    io::twSimulationDocument document = io::LoadSimulationDocument(misc::FromUtf8(skeleton.string()));
    // The skeleton is needed only until it is loaded back.
    std::filesystem::remove(skeleton);
    const io::twSavedOperation first = document.operations.at(0);
    document.operations.clear();
    document.operations.reserve(operations);
    // A cut lasts its length: each operation starts where the one before ends.
    double start = 0.0;
    for (std::size_t k = 0; k < operations; ++k) {
        io::twSavedOperation& operation = document.operations.emplace_back(first);
        // Identifiers follow on from the skeleton's: a first ID of 1 gives 1, 2, 3 and so on.
        operation.id = vnOperationID(first.id.GetID() + static_cast<int>(k));
        operation.startTime = static_cast<float>(start);
        operation.moveCount = movesEach;
        // The generator keeps k by value. The moves are made as the document is saved, one at a
        // time.
        operation.makeMove = [k](std::size_t move) {
            auto* frame = new vnFrameDefLinear;
            const misc::twAutoPointer<vnFrameDef> shared(frame);
            frame->startPosition = ScatteredPoint(k, move);
            frame->endPosition = ScatteredPoint(k, move + 1);
            return misc::twAutoPointer<vnMoveDef>(new vnMoveDefMill(shared));
        };
        // Adds up this operation's cut lengths, so the next operation's startTime is exactly where
        // this one ends.
        for (std::size_t move = 0; move < movesEach; ++move)
            start += cadcam::Length(ScatteredPoint(k, move + 1) - ScatteredPoint(k, move));
    }
    // Sets the counter at index 3 one past the last operation's identifier: a first ID of 1 with 5
    // operations gives 6.
    document.nextIdentifiers[3] = first.id.GetID() + static_cast<int>(operations);
    io::SaveSimulationDocument(document, misc::FromUtf8(path.string()));
}

} // namespace vnbench
