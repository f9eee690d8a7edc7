#pragma once

// Machine definitions: an XML file of our own (see MachineDefinition.md beside this file) that adds
// a machine's kinematic nodes, mesh chains with their STL meshes, and processes with stock to a
// library, through the library's own operations, so any implementation of the interface can load
// one.
//
// The whole file is read and checked first, every mesh included; only then is the library changed.
// Errors are misc::twException naming the file, the line and the element, also where the library
// refuses a change the definition makes (a place that would carry its moves beyond reach). The
// library's own LoadMachineDefinition then leaves everything as it was before the definition.

#include "twVornalInterface/twVornalInterface.h"

#include <cstdint>
#include <span>

namespace Vornal::io {

inline constexpr int kMachineDefinitionVersion = 1;

void LoadMachineDefinition(twVornalInterface& library, const misc::twstring& path);

// The same from text already in memory; relative mesh paths are taken from folder.
void LoadMachineDefinitionText(twVornalInterface& library, std::span<const std::uint8_t> text,
                               const misc::twstring& name, const misc::twstring& folder);

// Reads and checks the text, meshes included, without changing any library.
void CheckMachineDefinitionText(std::span<const std::uint8_t> text, const misc::twstring& name,
                                const misc::twstring& folder);

} // namespace Vornal::io
