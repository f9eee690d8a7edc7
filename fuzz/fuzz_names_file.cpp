// The names file reader over arbitrary bytes: a file it takes holds 256 byte names and no more state
// names than it counts; a file it refuses changes nothing.
#include "twFuzzSupport.h"

#include "misc/twException.h"
#include "misc/twParserTables.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fuzz::ScratchFile scratch(".names");
    const misc::twstring path = scratch.Write(data, size);
    misc::twByteFSMSpecification names;
    try {
        names.LoadNames(path);
    } catch (const misc::twException&) {
        fuzz::Check(names.GetInputNameCount() == 0 && names.GetStateNameCount() == 0,
                    "a refused names file changed the names");
        return 0;
    }
    fuzz::Check(names.GetInputNameCount() == 256, "a names file was taken without its 256 byte names");
    fuzz::Check(names.GetStateNameCount() <= 65536, "more state names than states can exist");
    std::size_t total = 0;
    for (std::size_t i = 0; i < names.GetInputNameCount(); ++i)
        total += names.GetInputName(i).size() + 1;
    for (std::size_t i = 0; i < names.GetStateNameCount(); ++i)
        total += names.GetStateName(i).size() + 1;
    fuzz::Check(total + 4 <= size, "the names need more bytes than the file has");
    return 0;
}
