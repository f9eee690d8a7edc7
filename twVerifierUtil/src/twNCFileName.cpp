/*
 * Turns file names written in NC statements into usable paths: UTF-32 text becomes wide characters
 * with forward slashes, and names without a directory of their own are placed under a caller's
 * directory.
 */
#include "twNCFileName.h"

#include "cadcam/twMesh.h"
#include "cadcam/twSTLReader.h"
#include "misc/twFileName.h"

namespace VerifierUtil {

misc::twstring ConvertFileName(const std::u32string& name) {
    std::u16string units;
    misc::Utf32ToUtf16(name, units);
    misc::twstring converted;
    converted.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char32_t unit = units[i];
        // A high surrogate followed by another unit is folded back into one code point, e.g. D83D
        // DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600; a trailing lone unit is copied as
        // it is.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units.size()) {
            const char32_t low = units[i + 1];
            converted.push_back(static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00)));
            ++i;
        } else {
            converted.push_back(static_cast<wchar_t>(unit));
        }
    }
    for (wchar_t& c : converted)
        if (c == L'\\')
            c = L'/';
    return converted;
}

misc::twstring ResolveFileName(const std::u32string& name, const misc::twstring& directory) {
    const misc::twstring converted = ConvertFileName(name);
    const misc::twFileName split(converted, false);
    const misc::twstring& nameDirectory = split.GetDirectory();
    // Bare names and current-directory names are joined to directory; any other name is returned
    // unchanged.
    if (nameDirectory.empty() || misc::StartsWithCurrentDirectory(nameDirectory))
        return misc::twstring(directory + converted);
    return converted;
}

void LoadSTLMesh(const misc::twstring& path, misc::twAutoPointer<cadcam::twTMesh<float>>& target) {
    cadcam::twTMesh<float>::CreateShared(target, path, false);
}

} // namespace VerifierUtil
