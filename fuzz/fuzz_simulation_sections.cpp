// Saved simulations past their container: the input is the ten sections' contents as a loaded
// file's would be after its checksums and compression (each but the last a 4-byte length and its
// bytes, the last the rest), so that the decoders behind the container are reached. Any contents
// are either a document that re-encodes to contents reading back the same, or refused with
// misc::twException.
#include "twFuzzSupport.h"

#include "twVornal/io/twSimulationFile.h"

#include "misc/twException.h"

#include <algorithm>
#include <string>

namespace {

std::vector<Vornal::io::twUnpackedSection> Split(const std::uint8_t* data, std::size_t size) {
    using namespace Vornal::io;
    std::vector<twUnpackedSection> sections;
    std::size_t at = 0;
    for (std::uint32_t k = 1; k <= kSectionCount; ++k) {
        std::size_t length = size - at;
        if (k < kSectionCount) {
            std::uint32_t claimed = 0;
            for (int b = 0; b < 4 && at < size; ++b)
                claimed |= static_cast<std::uint32_t>(data[at++]) << (8 * b);
            length = std::min<std::size_t>(claimed, size - at);
        }
        sections.push_back({{static_cast<twSectionId>(k), {data + at, data + at + length}}, at});
        at += length;
    }
    return sections;
}

std::vector<Vornal::io::twUnpackedSection> Unpacked(const std::vector<Vornal::io::twSection>& sections) {
    std::vector<Vornal::io::twUnpackedSection> unpacked;
    for (const auto& section : sections)
        unpacked.push_back({section, 0});
    return unpacked;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace Vornal::io;
    try {
        const twSimulationDocument document = DecodeDocument(Split(data, size), L"fuzz.vnap");
        const std::vector<twSection> encoded = EncodeDocument(document);
        const twSimulationDocument again = DecodeDocument(Unpacked(encoded), L"again.vnap");
        const std::vector<twSection> reencoded = EncodeDocument(again);
        fuzz::Check(encoded.size() == reencoded.size(), "a document does not read back as written");
        for (std::size_t k = 0; k < encoded.size(); ++k) {
            const auto& a = encoded[k].contents;
            const auto& b = reencoded[k].contents;
            if (a == b)
                continue;
            const auto at = std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin();
            const std::string what = std::string("a document does not read back as written: the ") +
                                     SectionName(encoded[k].id) + " section differs from byte " +
                                     std::to_string(at) + " of " + std::to_string(a.size()) + " (now " +
                                     std::to_string(b.size()) + ")";
            fuzz::Fail(what.c_str());
        }
    } catch (const misc::twException&) {
    }
    return 0;
}
