// CreateVornal gives no object.
#include "twTestModule.h"

extern "C" {

std::uint32_t GetVornalVersion() {
    return Vornal::kVornalVersion;
}

// Returning null lets a load pass the version check and reach the empty-object check.
Vornal::twVornalInterface* CreateVornal() {
    return nullptr;
}

void FreeVornal(Vornal::twVornalInterface*) {}
}
