/*
 * Implements filter parsing, the choice of save extension and the process-wide chooser slot.
 * ParseFileFilter splits the '|' form into pairs. SaveExtension runs FixedExtension over the
 * chosen pair, then over the request's default, then over each pair in order. The current chooser
 * lives in a function-local shared_ptr guarded by its own mutex. GetFileChooser hands out a shared
 * copy that stays usable after SetFileChooser replaces it.
 */
#include "platform/twFileChooser.h"

#include <cstdio>
#include <mutex>
#include <utility>

namespace platform {

namespace {

std::mutex& CurrentMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<FileChooser>& Current() {
    // Created on first use, so a chooser exists before anything is installed.
    static std::shared_ptr<FileChooser> current = std::make_shared<CancellingFileChooser>();
    return current;
}

// The extension a pattern or a default names: "*.stl", ".stl" and "stl" name "stl"; "*.*", "*" and
// patterns with wildcards in the extension name none. Of several patterns the first counts.
std::string FixedExtension(std::string_view pattern) {
    // Example: "*.vnap;*.ipwm" gives "*.vnap" and then "vnap". "*.*" gives "*", which the next
    // check rejects.
    pattern = pattern.substr(0, pattern.find(';'));
    if (pattern.starts_with("*."))
        pattern.remove_prefix(2);
    else if (pattern.starts_with('.'))
        pattern.remove_prefix(1);
    // A '/' is rejected too, so a path-like pattern names no extension.
    if (pattern.empty() || pattern.find_first_of("*?[]/") != std::string_view::npos)
        return {};
    return std::string(pattern);
}

} // namespace

std::string SaveExtension(const FileRequest& request, std::size_t chosenFilter) {
    const std::vector<FileFilter> filters = ParseFileFilter(request.filter);
    // A choice past the end of the list skips straight to the default.
    if (chosenFilter < filters.size())
        if (std::string chosen = FixedExtension(filters[chosenFilter].pattern); !chosen.empty())
            return chosen;
    if (std::string fallback = FixedExtension(request.defaultExtension); !fallback.empty())
        return fallback;
    // Last resort: the first pair that names a fixed extension.
    for (const FileFilter& filter : filters)
        if (std::string first = FixedExtension(filter.pattern); !first.empty())
            return first;
    return {};
}

std::vector<FileFilter> ParseFileFilter(std::string_view filter) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t bar = filter.find('|', start);
        parts.push_back(
            filter.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
        if (bar == std::string_view::npos)
            break;
        start = bar + 1;
    }
    // "A|B||" splits into "A", "B", "" and "", and only the trailing empties go. An empty pattern
    // in the middle is kept here and becomes "*" below.
    while (!parts.empty() && parts.back().empty())
        parts.pop_back();

    std::vector<FileFilter> filters;
    for (std::size_t i = 0; i < parts.size(); i += 2) {
        // An odd count leaves the last description without a pattern, so it gets "*".
        const std::string_view pattern = i + 1 < parts.size() ? parts[i + 1] : std::string_view();
        filters.push_back(FileFilter{std::string(parts[i]), pattern.empty() ? "*" : std::string(pattern)});
    }
    return filters;
}

std::optional<std::string> CancellingFileChooser::Choose(const FileRequest& request) {
    const std::string line = std::string(request.kind == FileDialogKind::Open ? "Open" : "Save") + " file [" +
                             request.initialName + "]: no one to choose, cancelled\n";
    // The line is written in one call and flushed at once, so it shows up immediately and in one
    // piece.
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    return std::nullopt;
}

std::shared_ptr<FileChooser> GetFileChooser() {
    std::lock_guard<std::mutex> lock(CurrentMutex());
    return Current();
}

std::shared_ptr<FileChooser> SetFileChooser(std::shared_ptr<FileChooser> chooser) {
    // A null argument is replaced before the lock is taken, so the allocation happens outside it.
    if (!chooser)
        chooser = std::make_shared<CancellingFileChooser>();
    std::lock_guard<std::mutex> lock(CurrentMutex());
    // The swap and the read of the old chooser happen under one lock, so no concurrent Set can
    // slip in between them.
    return std::exchange(Current(), std::move(chooser));
}

} // namespace platform
