// Saved simulations past their container: the input is the ten sections' contents as a loaded
// file's would be after its checksums and compression (each but the last a 4-byte length and its
// bytes, the last the rest), so that the decoders behind the container are reached. Any contents
// are either a document that re-encodes to contents reading back the same, or refused with
// misc::twException. A document is then built into a model and checked as a load does; a model
// that passes the checks saves, loads back, and saves again to the same contents.
#include "twFuzzSupport.h"

#include "twVornal/io/twModelDocument.h"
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

// The first place where two encodings differ, as the check's message.
std::string Difference(const std::vector<Vornal::io::twSection>& first,
                       const std::vector<Vornal::io::twSection>& second) {
    using namespace Vornal::io;
    if (first.size() != second.size())
        return "the sections are not the same in number";
    for (std::size_t k = 0; k < first.size(); ++k) {
        const auto& a = first[k].contents;
        const auto& b = second[k].contents;
        if (a == b)
            continue;
        const auto at = std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin();
        return std::string("the ") + SectionName(first[k].id) + " section differs from byte " +
               std::to_string(at) + " of " + std::to_string(a.size()) + " (now " + std::to_string(b.size()) +
               ")";
    }
    return {};
}

void CheckSame(const std::vector<Vornal::io::twSection>& first,
               const std::vector<Vornal::io::twSection>& second, const char* what) {
    const std::string difference = Difference(first, second);
    if (!difference.empty())
        fuzz::Fail((std::string(what) + ": " + difference).c_str());
}

// What a load builds from the document, saved and loaded as the library does with files; the
// document is refused (misc::twException) or its model must save and read back unchanged.
void CheckModel(const Vornal::io::twSimulationDocument& document) {
    using namespace Vornal::io;
    const Vornal::twModel model(FromDocument(document, L"fuzz.vnap"));
    std::vector<twSection> saved;
    try {
        CheckSavable(model, "SaveSimulation");
        saved = EncodeDocument(ToDocument(model.State()));
    } catch (const misc::twException& e) {
        fuzz::Fail(("a loaded simulation cannot be saved: " + misc::ToUtf8(e.GetFullMessage())).c_str());
    }
    std::vector<twSection> again;
    try {
        const twSimulationDocument read = DecodeDocument(Unpacked(saved), L"saved.vnap");
        again = EncodeDocument(ToDocument(FromDocument(read, L"saved.vnap")));
    } catch (const misc::twException& e) {
        fuzz::Fail(("a saved simulation does not load: " + misc::ToUtf8(e.GetFullMessage())).c_str());
    }
    CheckSame(saved, again, "a loaded simulation does not save as it was saved");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace Vornal::io;
    try {
        const twSimulationDocument document = DecodeDocument(Split(data, size), L"fuzz.vnap");
        const std::vector<twSection> encoded = EncodeDocument(document);
        const twSimulationDocument again = DecodeDocument(Unpacked(encoded), L"again.vnap");
        CheckSame(encoded, EncodeDocument(again), "a document does not read back as written");
        CheckModel(document);
    } catch (const misc::twException&) {
    }
    return 0;
}
