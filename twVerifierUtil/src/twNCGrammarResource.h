#pragma once

#include <cstddef>

namespace VerifierUtil {

// The built-in NC grammar table in the compact layout (generated at build time), which the
// interpreter reads from memory when no parserSpec.bin lies beside the executable.
const unsigned char* GetNCGrammarData();
std::size_t GetNCGrammarSize();

} // namespace VerifierUtil
