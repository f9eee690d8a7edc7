// CreateVornal throws an exception class of the module's own, whose code is unmapped once the
// module is unloaded.
#include "twTestModule.h"

#include "misc/twException.h"

namespace {

class ModuleException : public misc::twException {
public:
    explicit ModuleException(const misc::twException& cause)
        : misc::twException(77, L"The module could not start.", &cause) {}
};

} // namespace

extern "C" {

std::uint32_t GetVornalVersion() {
    return Vornal::kVornalVersion;
}

Vornal::twVornalInterface* CreateVornal() {
    const misc::twException cause(5, L"No licence.");
    throw ModuleException(cause);
}

void FreeVornal(Vornal::twVornalInterface*) {}
}
