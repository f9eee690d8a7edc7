// The module's three exports, the only symbols the application looks up.
#include "twVornal/api/twVornalApi.h"
#include "twVornal/io/twRecordingVornal.h"

#include <memory>

extern "C" {

std::uint32_t GetVornalVersion() {
    return Vornal::kVornalVersion;
}

// The application gets the recording decorator around our object, so any session can be recorded.
Vornal::twVornalInterface* CreateVornal() {
    auto inner = std::make_unique<Vornal::twVornalApi>();
    auto* outer = new Vornal::io::twRecordingVornal(inner.get(), [](Vornal::twVornalInterface* object) {
        delete static_cast<Vornal::twVornalApi*>(object);
    });
    inner.release();
    return outer;
}

void FreeVornal(Vornal::twVornalInterface* vornal) {
    delete static_cast<Vornal::io::twRecordingVornal*>(vornal);
}
}
