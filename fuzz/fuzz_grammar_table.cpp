// Grammar table readers over arbitrary bytes. The first byte picks the layout (compact or indexed)
// and the source (memory, stream, file by path); the rest is the table. A table that is read must be
// self-consistent and survive optimisation unchanged; a refused one must leave the specification
// as it was.
#include "twFuzzSupport.h"

#include "misc/twException.h"
#include "misc/twParserTables.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <sstream>
#include <string>

namespace {

using Loaded = misc::twByteOutputFSMSpecification;
using Optimized = misc::twByteOptimizedFSMSpecification;

// Two states, no transitions, no outputs, no names: the table every input is read over.
constexpr unsigned char kPrevious[] = {2, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0,
                                       0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// The largest state count tried. Every state costs 256 cells to read, optimise and check, so the
// built-in tables (172 and 869 states) take tens of milliseconds each; the reader's logic shows as
// well in small tables, and their rate is what lets the fuzzer explore it.
constexpr std::uint32_t kMaxStates = 32;

// Full cell checks cost 256 steps per state; large tables are checked on a sample of states.
constexpr std::uint32_t kFullCheckStates = 64;

void CheckLoaded(const Loaded& table) {
    const std::uint32_t states = table.GetStateCount();
    fuzz::Check(states >= 1 && states <= 65536, "state count out of range");
    fuzz::Check(table.GetStartState() < states && table.GetErrorState() < states &&
                    table.GetReservedState() < states,
                "header state outside the table");
    const auto& pool = table.GetOutputSequencePool();
    fuzz::Check(!pool.empty() && pool[0].empty(), "sequence 0 is not the empty one");
    const std::uint32_t names = table.GetOutputNameCount();
    Optimized optimized;
    optimized.Optimize(table);
    const std::uint32_t step = states <= kFullCheckStates ? 1 : states / kFullCheckStates;
    for (std::uint32_t s = 0; s < states; s += step)
        for (unsigned b = 0; b < 256; ++b) {
            const auto state = static_cast<unsigned short>(s);
            const auto input = static_cast<unsigned char>(b);
            const unsigned short next = table.GetNextState(state, input);
            fuzz::Check(next < states, "next state outside the table");
            const auto output = table.GetOutput(state, input);
            for (unsigned char symbol : output)
                fuzz::Check(symbol < names, "output symbol without a name");
            const auto cell = optimized.Lookup(state, input);
            fuzz::Check(cell.nextState == next, "optimised next state differs");
            fuzz::Check(cell.outputId < optimized.GetOutputSequences().size(), "output id outside the pool");
            const auto& sequence = optimized.GetOutputSequences()[cell.outputId];
            fuzz::Check(sequence.size() == output.size() &&
                            std::equal(sequence.begin(), sequence.end(), output.begin()),
                        "optimised output differs");
        }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fuzz::ScratchFile scratch(".table");
    if (size == 0)
        return 0;
    const unsigned selector = data[0] % 6;
    const bool compact = selector % 2 == 0;
    const std::span<const unsigned char> bytes(data + 1, size - 1);
    // Both layouts begin with the state count, and the readers size their tables from it: a few bytes
    // can ask for 65,536 states and 100 MB. The readers' handling of large counts has its unit tests.
    if (bytes.size() >= 4 &&
        (bytes[0] | bytes[1] << 8 | bytes[2] << 16 | std::uint32_t{bytes[3]} << 24) > kMaxStates)
        return 0;

    Loaded table;
    table.ReadCompact(std::span<const unsigned char>(kPrevious));
    try {
        switch (selector / 2) {
        case 0:
            compact ? table.ReadCompact(bytes) : table.ReadIndexed(bytes);
            break;
        case 1: {
            std::istringstream stream(std::string(bytes.begin(), bytes.end()));
            compact ? table.ReadCompact(stream) : table.ReadIndexed(stream);
            break;
        }
        default: {
            const misc::twstring path = scratch.Write(bytes.data(), bytes.size());
            compact ? table.LoadCompact(path) : table.LoadIndexed(path);
            break;
        }
        }
    } catch (const misc::twException&) {
        fuzz::Check(table.GetStateCount() == 2 && table.GetErrorState() == 1 &&
                        table.GetOutputNameCount() == 0,
                    "a refused table changed the specification");
        return 0;
    }
    CheckLoaded(table);
    return 0;
}
