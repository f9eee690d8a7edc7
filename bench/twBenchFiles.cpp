#include "twBenchFiles.h"

#include "twBenchPrograms.h"

#include "twVornal/io/twSimulationFile.h"

#include "twVornalInterface/vnMoveDef.h"

namespace vnbench {

std::vector<std::uint8_t> ReferencedMovesFile(Vornal::twVornalInterface& library, std::size_t moves,
                                              const std::filesystem::path& folder) {
    using namespace Vornal;
    library.Reset();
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
    document.operations.at(0).moves = {move, move};
    std::vector<io::twSection> sections = io::EncodeDocument(document);
    std::vector<std::uint8_t>& contents =
        sections.at(static_cast<std::size_t>(io::twSectionId::Moves) - 1).contents;
    // The operations' count and the operation's identifier, then the count of its moves.
    const std::vector<std::uint8_t> reference(contents.end() - 5, contents.end());
    for (int k = 0; k < 4; ++k)
        contents[8 + k] = static_cast<std::uint8_t>(moves >> (8 * k));
    contents.reserve(contents.size() + 5 * moves);
    for (std::size_t k = 2; k < moves; ++k)
        contents.insert(contents.end(), reference.begin(), reference.end());
    return io::PackSections(sections);
}

} // namespace vnbench
