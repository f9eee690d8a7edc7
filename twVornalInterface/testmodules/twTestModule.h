#pragma once

// What the loader's test modules share: version words that differ from ours in one place.
#include "twVornalInterface/twVornalInterface.h"

namespace twTestModule {

inline constexpr std::uint32_t kDebugBuild = Vornal::kVornalVersion | 0x4000;
inline constexpr std::uint32_t kRevision30 = (Vornal::kVornalVersion & ~0xFFFu) | 30;

} // namespace twTestModule
