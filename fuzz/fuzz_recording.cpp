// API recordings: any bytes are read or refused with misc::twException; a readable recording is
// replayed (every call's arguments decoded) against a library that refuses every call.
#include "twFuzzSupport.h"

#include "twVornal/io/twRecordingReader.h"

#include "twVornalInterface/testing/twStubVornal.h"

#include "misc/twException.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace Vornal::io;
    try {
        const twRecording recording = twRecording::Parse({data, data + size}, L"fuzz.ipb");
        class Refusing : public twStubVornal {
        public:
            void SetEventHandler(const misc::twAutoPointer<Vornal::twVNEventHandler>&) override {}
        } library;
        Replay(recording, library);
    } catch (const misc::twException&) {
    }
    return 0;
}
