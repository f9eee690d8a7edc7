/*
 * Converts filters of the commands' form into the toolkit's wildcard string and adds a default
 * extension to names being saved. Both paths parse the filter with platform::ParseFileFilter and
 * split each entry's patterns at semicolons. The toolkit string gets letters in bracket pairs of
 * both cases, while the extension check matches with fnmatch and FNM_CASEFOLD.
 */
#include "twVNFileFilters.h"

#include "platform/twFileChooser.h"

#include <filesystem>
#include <vector>

#include <fnmatch.h>

namespace {

// The patterns of one file type ("*.vnap;*.ipwm"), empty ones left out.
std::vector<std::string_view> Patterns(std::string_view patterns) {
    std::vector<std::string_view> result;
    // Example: "*.vnap;;*.ipwm;" yields "*.vnap" and "*.ipwm"; the loop ends after the last piece,
    // the one with no semicolon after it.
    while (!patterns.empty()) {
        const std::size_t semicolon = patterns.find(';');
        if (const std::string_view one = patterns.substr(0, semicolon); !one.empty())
            result.push_back(one);
        patterns = semicolon == std::string_view::npos ? std::string_view() : patterns.substr(semicolon + 1);
    }
    return result;
}

std::string CaseBlindPattern(std::string_view pattern) {
    if (pattern == "*.*")
        return "*";
    std::string result;
    for (const char c : pattern) {
        // ASCII letters only: the process locale must not decide what a byte of a name is.
        const bool lower = c >= 'a' && c <= 'z';
        const bool upper = c >= 'A' && c <= 'Z';
        // Each ASCII letter becomes a bracket of both cases, so "*.nc" becomes "*.[nN][cC]".
        if (lower || upper) {
            result += '[';
            result += lower ? c : static_cast<char>(c - 'A' + 'a');
            result += upper ? c : static_cast<char>(c - 'a' + 'A');
            result += ']';
        } else {
            result += c;
        }
    }
    return result;
}

// Whether one of the filter's patterns matches the name, letters in either case as the toolkit's
// dialog lists them; "*.*" matches every name.
bool AcceptedByFilter(const std::string& name, std::string_view filter) {
    const std::vector<platform::FileFilter> entries = platform::ParseFileFilter(filter);
    // A filter with no entries accepts any name.
    if (entries.empty())
        return true;
    for (const platform::FileFilter& entry : entries)
        for (const std::string_view one : Patterns(entry.pattern))
            if (one == "*.*" || fnmatch(std::string(one).c_str(), name.c_str(), FNM_CASEFOLD) == 0)
                return true;
    return false;
}

} // namespace

std::string ToolkitFileFilter(std::string_view filter) {
    std::string result;
    for (const platform::FileFilter& entry : platform::ParseFileFilter(filter)) {
        std::string patterns;
        for (const std::string_view one : Patterns(entry.pattern))
            patterns += (patterns.empty() ? "" : ";") + CaseBlindPattern(one);
        // An entry without patterns lists every file.
        if (patterns.empty())
            patterns = "*";
        result += (result.empty() ? "" : "|") + entry.description + "|" + patterns;
    }
    // Entries join as description|patterns pairs separated by "|"; with no entries at all the
    // result is a single All Files entry.
    return result.empty() ? "All Files|*" : result;
}

std::string WithDefaultExtension(const std::string& path, const std::string& defaultExtension,
                                 std::string_view filter) {
    std::string extension = defaultExtension;
    // ".vnap" and "vnap" give the same result; an extension with a wildcard, such as "*", adds
    // nothing.
    if (!extension.empty() && extension.front() == '.')
        extension.erase(0, 1);
    if (extension.empty() || extension.find_first_of("*?") != std::string::npos)
        return path;
    const std::filesystem::path name(path);
    // A path ending in a separator names no file and comes back unchanged.
    if (name.filename().empty())
        return path;
    // Only a name that has an extension and that the filter accepts is kept; "part" and "part.nc"
    // under a "*.vnap" filter both get ".vnap" appended.
    if (name.has_extension() && AcceptedByFilter(name.filename().string(), filter))
        return path;
    return path + "." + extension;
}
