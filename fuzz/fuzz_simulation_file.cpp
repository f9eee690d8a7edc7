// Saved simulations: any bytes are either a document whose re-encoding reads back to the same
// bytes, or refused with misc::twException.
#include "twFuzzSupport.h"

#include "twVornal/io/twSimulationFile.h"

#include "misc/twException.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace Vornal::io;
    try {
        const twSimulationDocument document = ReadSimulationBytes({data, size}, L"fuzz.vnap");
        const auto bytes = PackSections(EncodeDocument(document));
        const twSimulationDocument again = ReadSimulationBytes(bytes, L"again.vnap");
        fuzz::Check(PackSections(EncodeDocument(again)) == bytes, "a document does not read back as written");
    } catch (const misc::twException&) {
    }
    return 0;
}
