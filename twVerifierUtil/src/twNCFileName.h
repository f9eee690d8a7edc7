#pragma once

// File names written in NC statements (stock, target, collision and tool part meshes) become paths
// against the NC program's directory here, and named STL files become meshes.

#include "misc/twString.h"

#include <string>

namespace VerifierUtil {

// The name as written, invalid code points replaced by U+FFFD, '\\' turned into '/'.
misc::twstring ConvertFileName(const std::u32string& name);

// A bare name or one starting with "./" (or ".\\") is looked up in the given directory (which ends with
// '/'); a name under a subfolder, one with a parent-folder step and an absolute path stay as written.
misc::twstring ResolveFileName(const std::u32string& name, const misc::twstring& directory);

} // namespace VerifierUtil
