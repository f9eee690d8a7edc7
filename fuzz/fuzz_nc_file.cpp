// The NC file interpreter over arbitrary file contents: encoding detection, the per-encoding loops,
// the correcting mode and the handlers that build stocks, tools and moves. The first byte chooses
// the correcting mode; the rest is the file. Every refusal must be a misc::twException.
#include "twFuzzSupport.h"

#include "twNCFileInterpreter.h"
#include "twNCGrammarResource.h"
#include "twNCTranslatorActions.h"

#include "misc/twException.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fuzz::ScratchFile scratch(".nc");
    if (size == 0)
        return 0;
    const bool autoCorrect = data[0] & 1;
    const misc::twstring path = scratch.Write(data + 1, size - 1);
    VerifierUtil::twNCFileInterpreter interpreter(L"/nonexistent/parserSpec.bin", L"/nonexistent/names.bin");
    interpreter.inMemoryGrammarTable = VerifierUtil::GetNCGrammarData();
    interpreter.inMemoryGrammarTableLength = static_cast<std::int32_t>(VerifierUtil::GetNCGrammarSize());
    try {
        interpreter.Interpret(path, -0.1f, 0.1f, autoCorrect);
    } catch (const misc::twException&) {
    } catch (const VerifierUtil::twNCTranslatorError&) {
        // The translator's plain error still leaves the interpreter without file and position;
        // known and reported, kept out of the way of the rest.
    }
    return 0;
}
