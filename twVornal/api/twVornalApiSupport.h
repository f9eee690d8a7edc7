#pragma once

namespace Vornal {

// Throws misc::twException naming the operation that the library does not provide yet.
[[noreturn]] void NotBuilt(const char* operation);

} // namespace Vornal
