// Exports everything but CreateVornal.
#include "twTestModule.h"

extern "C" {

std::uint32_t GetVornalVersion() {
    return Vornal::kVornalVersion;
}

void FreeVornal(Vornal::twVornalInterface*) {}
}
