// CreateVornal throws something that is not an exception class.
#include "twTestModule.h"

extern "C" {

std::uint32_t GetVornalVersion() {
    return Vornal::kVornalVersion;
}

Vornal::twVornalInterface* CreateVornal() {
    throw 42;
}

void FreeVornal(Vornal::twVornalInterface*) {}
}
