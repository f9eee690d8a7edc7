// The module's three exports, the only symbols the application looks up.
#include "twVornal/api/twVornalApi.h"

extern "C" {

std::uint32_t GetVornalVersion() {
    return Vornal::kVornalVersion;
}

Vornal::twVornalInterface* CreateVornal() {
    return new Vornal::twVornalApi;
}

void FreeVornal(Vornal::twVornalInterface* vornal) {
    delete static_cast<Vornal::twVornalApi*>(vornal);
}
}
