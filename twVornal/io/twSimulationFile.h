#pragma once

// Saved simulations (.vnap and .ipwm, one format): a versioned container of length-prefixed
// sections, each compressed with zstd and guarded by a CRC-32.
//
//   header:  "VNSIM" 0x0D 0x0A 0x1A, format version (u32), section count (u32), CRC-32 of the
//            16 bytes before it (u32)
//   section: identifier (u32), contents length (u64), stored length (u64), CRC-32 (u32) of the
//            20 bytes before it and of the stored bytes, then the stored bytes: one zstd frame
// The sections follow in a fixed order, each once, and the last ends where the file ends; all
// numbers little-endian.
//
// Loading checks every length against the bytes that hold it and every count against the bytes
// left before anything is allocated for it, charges every item read at what it takes once built
// (an item that refers to an object read before included) against a quarter of the machine's
// memory, bounds every text as the model does, and builds a complete document before the caller
// changes anything, so a refused file leaves the library as it was. Errors name the file, the
// section and the byte offset.

#include "twVornal/io/twSimulationDocument.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace Vornal::io {

inline constexpr char kSimulationMagic[8] = {'V', 'N', 'S', 'I', 'M', 0x0D, 0x0A, 0x1A};
// 2: a channel names the process whose import made it (none in format 1).
inline constexpr std::uint32_t kSimulationFormatVersion = 2;
inline constexpr std::size_t kSimulationHeaderSize = 20;
inline constexpr std::size_t kSectionHeaderSize = 24;

enum class twSectionId : std::uint32_t {
    Processes = 1,
    Workpieces = 2,
    Channels = 3,
    Tools = 4,
    Operations = 5,
    Moves = 6,
    SynchronousPositions = 7,
    Kinematics = 8,
    CollisionSettings = 9,
    DrawSettings = 10,
};
inline constexpr std::uint32_t kSectionCount = 10;

// "processes", "workpieces", ... as errors name them.
const char* SectionName(twSectionId id);

struct twSection {
    twSectionId id;
    std::vector<std::uint8_t> contents;
};

// The container alone: sections to file bytes and back.
std::vector<std::uint8_t> PackSections(const std::vector<twSection>& sections);
// Each section's place in the file is returned too, for errors in its contents.
struct twUnpackedSection {
    twSection section;
    std::uint64_t fileOffset = 0;
};
std::vector<twUnpackedSection> UnpackSections(std::span<const std::uint8_t> bytes,
                                              const misc::twstring& name);

// The document to and from sections; the encoding fails (misc::twException) for an object the
// format cannot read back, such as a tool of a class defined elsewhere.
std::vector<twSection> EncodeDocument(const twSimulationDocument& document);
// The version is the file's format version, which decides what the sections hold.
twSimulationDocument DecodeDocument(const std::vector<twUnpackedSection>& sections,
                                    const misc::twstring& name,
                                    std::uint32_t version = kSimulationFormatVersion);

// Whole files. Saving writes a temporary file beside the target and renames it, so a failed save
// leaves the previous file untouched; it encodes, packs and writes each section piece by piece, so
// that neither the file nor a section is held whole. Loading changes nothing but its result.
void SaveSimulationDocument(const twSimulationDocument& document, const misc::twstring& path);
twSimulationDocument LoadSimulationDocument(const misc::twstring& path);
// What the objects read may take in memory: memoryLimit bytes, 0 for a quarter of the machine's.
twSimulationDocument ReadSimulationBytes(std::span<const std::uint8_t> bytes, const misc::twstring& name,
                                         std::uint64_t memoryLimit = 0);

} // namespace Vornal::io
