#pragma once

// Seeds made by the real simulation library module, as the application drives it: saved
// simulations of the example programs (alone, several processes together, the example machine
// with its kinematic nodes, synchronous positions and collision settings, played before saving)
// and the recording of one such session. The decoders behind a saved simulation's checksums are
// only reached from inputs that are nearly valid, and these are the valid ones the program makes.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace fuzz {

struct ModuleSeed {
    std::string name;
    std::vector<std::uint8_t> savedSimulation;
};

// The saved simulations, and the recording of the session that made the last of them written to
// recordingPath. Every failure of the module or the document throws std::runtime_error naming the
// step.
std::vector<ModuleSeed> MakeModuleSeeds(const std::filesystem::path& sourceDir,
                                        const std::filesystem::path& scratchDir,
                                        const std::filesystem::path& recordingPath);

} // namespace fuzz
