#pragma once

// File names written in NC statements (stock, target, collision and tool part meshes) become paths
// against the NC program's directory here, and named STL files become meshes.

#include "misc/twAutoPointer.h"
#include "misc/twString.h"

#include <string>

namespace cadcam {
template <class T>
class twTMesh;
}

namespace VerifierUtil {

// The name as written, invalid code points replaced by U+FFFD, '\\' turned into '/'.
misc::twstring ConvertFileName(const std::u32string& name);

// A bare name or one starting with "./" (or ".\\") is looked up in the given directory (which ends with
// '/'); a name under a subfolder, one with a parent-folder step and an absolute path stay as written.
misc::twstring ResolveFileName(const std::u32string& name, const misc::twstring& directory);

// A new millimetre mesh in target, filled from the STL file at path (normals recomputed, vertices not
// merged). The reader's failures pass through; target then already holds the new mesh. Double meshes
// come from cadcam::twTMesh<double>::CreateShared.
void LoadSTLMesh(const misc::twstring& path, misc::twAutoPointer<cadcam::twTMesh<float>>& target);

} // namespace VerifierUtil
