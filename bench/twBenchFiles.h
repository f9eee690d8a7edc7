#pragma once

// Saved simulations crafted for the benchmarks with the library's core: what no program of the
// application writes, yet a file may hold.

#include "twVornalInterface/twVornalInterface.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace vnbench {

// The bytes of a saved simulation of one channel, tool and operation (no process, so nothing is
// cut) whose first move is written out, a straight cut of 10 mm along x, and each further one
// refers to it: five bytes a move before packing, which the packing squeezes to almost nothing.
// The library is reset and saves a file into the folder on the way.
std::vector<std::uint8_t> ReferencedMovesFile(Vornal::twVornalInterface& library, std::size_t moves,
                                              const std::filesystem::path& folder);

// A saved simulation of one channel with a 10 mm end mill and no process (so nothing is cut), whose
// operations follow one another, each of that many straight cuts from one pseudo-random point within
// 40 mm of the origin to the next, written to the path a move at a time (never held whole). The same
// counts give the same file. The library is reset and saves a file into the path's folder on the way.
void WriteScatteredMovesFile(Vornal::twVornalInterface& library, std::size_t operations,
                             std::size_t movesEach, const std::filesystem::path& path);

} // namespace vnbench
