// GetVornalVersion throws a standard exception.
#include "twTestModule.h"

#include <stdexcept>

extern "C" {

// Throwing here makes the load fail before any revision or configuration line is traced.
std::uint32_t GetVornalVersion() {
    throw std::runtime_error("version unreadable");
}

Vornal::twVornalInterface* CreateVornal() {
    return nullptr;
}

void FreeVornal(Vornal::twVornalInterface*) {}
}
