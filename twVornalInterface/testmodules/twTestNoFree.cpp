// Exports everything but FreeVornal.
#include "twTestModule.h"

extern "C" {

std::uint32_t GetVornalVersion() {
    return Vornal::kVornalVersion;
}

Vornal::twVornalInterface* CreateVornal() {
    return nullptr;
}
}
