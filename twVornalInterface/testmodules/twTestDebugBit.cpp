// Built like ours except for the debug bit.
#include "twTestModule.h"

extern "C" {

std::uint32_t GetVornalVersion() {
    return twTestModule::kDebugBuild;
}

Vornal::twVornalInterface* CreateVornal() {
    return nullptr;
}

void FreeVornal(Vornal::twVornalInterface*) {}
}
