// Machine definitions: any text is read and checked or refused with misc::twException; mesh files
// are looked up beside the example machine, so the fuzzer can reach the mesh reader too.
#include "twFuzzSupport.h"

#include "twVornal/io/twMachineDefinition.h"

#include "misc/twException.h"

#ifndef VORNAL_EXAMPLE_MACHINE_FOLDER
#define VORNAL_EXAMPLE_MACHINE_FOLDER "."
#endif

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        Vornal::io::CheckMachineDefinitionText({data, size}, L"fuzz.xml",
                                               misc::FromUtf8(VORNAL_EXAMPLE_MACHINE_FOLDER));
    } catch (const misc::twException&) {
    }
    return 0;
}
