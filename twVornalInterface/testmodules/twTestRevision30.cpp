// An interface revision older than ours.
#include "twTestModule.h"

extern "C" {

std::uint32_t GetVornalVersion() {
    return twTestModule::kRevision30;
}

Vornal::twVornalInterface* CreateVornal() {
    return nullptr;
}

void FreeVornal(Vornal::twVornalInterface*) {}
}
