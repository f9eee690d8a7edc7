// Loads without a version check; its one working operation throws the geometry library's exception,
// which must reach the caller as that type. FreeVornal counts its calls.
#include "twVornalInterface/testing/twStubVornal.h"

#include "cadcam/twcadcamException.h"

namespace {

int freeCount = 0;

class GeometryFailure : public twStubVornal {
public:
    int GetMemoryUsage() const override { throw twcadcamException(2189, nullptr); }
};

} // namespace

extern "C" {

Vornal::twVornalInterface* CreateVornal() {
    return new GeometryFailure;
}

void FreeVornal(Vornal::twVornalInterface* vornal) {
    ++freeCount;
    delete static_cast<GeometryFailure*>(vornal);
}

int twTestFreeCount() {
    return freeCount;
}
}
