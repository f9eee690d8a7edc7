#include "twVNFileFilters.h"

#include "platform/twFileChooser.h"

#include <filesystem>

namespace {

std::string CaseBlindPattern(std::string_view pattern) {
    if (pattern == "*.*")
        return "*";
    std::string result;
    for (const char c : pattern) {
        // ASCII letters only: the process locale must not decide what a byte of a name is.
        const bool lower = c >= 'a' && c <= 'z';
        const bool upper = c >= 'A' && c <= 'Z';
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

} // namespace

std::string ToolkitFileFilter(std::string_view filter) {
    std::string result;
    for (const platform::FileFilter& entry : platform::ParseFileFilter(filter)) {
        std::string patterns;
        std::string_view rest = entry.pattern;
        while (!rest.empty()) {
            const std::size_t semicolon = rest.find(';');
            const std::string_view one = rest.substr(0, semicolon);
            if (!one.empty())
                patterns += (patterns.empty() ? "" : ";") + CaseBlindPattern(one);
            rest = semicolon == std::string_view::npos ? std::string_view() : rest.substr(semicolon + 1);
        }
        if (patterns.empty())
            patterns = "*";
        result += (result.empty() ? "" : "|") + entry.description + "|" + patterns;
    }
    return result.empty() ? "All Files|*" : result;
}

std::string WithDefaultExtension(const std::string& path, const std::string& defaultExtension) {
    std::string extension = defaultExtension;
    if (!extension.empty() && extension.front() == '.')
        extension.erase(0, 1);
    if (extension.empty() || extension.find_first_of("*?") != std::string::npos)
        return path;
    const std::filesystem::path name(path);
    if (name.has_extension() || name.filename().empty())
        return path;
    return path + "." + extension;
}
