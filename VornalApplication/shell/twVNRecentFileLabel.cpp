#include "twVNRecentFileLabel.h"

#include "twVNToolkitStrings.h"

#include "document/twVariant.h"

#include <algorithm>
#include <string>

namespace {

constexpr std::wstring_view CutMark = L"...";

// The beginning of a text that is cut to `width` characters (at least the mark's).
std::wstring KeepBeginning(std::wstring_view text, std::size_t width) {
    if (text.size() <= width)
        return std::wstring(text);
    return std::wstring(text.substr(0, width - CutMark.size())).append(CutMark);
}

// A file name in `width` characters: its beginning and its end, where names of one folder tend to
// differ ("_rough", "_finish"), and the extension whole unless it would take more than half the
// width. A dot that starts the name starts no extension.
std::wstring KeepEnds(std::wstring_view name, std::size_t width) {
    if (name.size() <= width)
        return std::wstring(name);
    const std::size_t dot = name.rfind(L'.');
    const std::size_t extension =
        dot != std::wstring_view::npos && dot > 0 && name.size() - dot <= width / 2 ? name.size() - dot : 0;
    const std::size_t stem = width - CutMark.size() - extension;
    const std::size_t end = stem / 2 + extension;
    return std::wstring(name.substr(0, stem - stem / 2))
        .append(CutMark)
        .append(name.substr(name.size() - end));
}

} // namespace

misc::twstring ShortenedPath(std::wstring_view path) {
    constexpr std::size_t width = QuotedLength;
    if (path.size() <= width)
        return misc::twstring(path);
    const std::size_t nameStart = path.rfind(L'/') + 1;
    if (nameStart == 0)
        return KeepEnds(path, width);
    const std::wstring_view name = path.substr(nameStart);
    // The root and the first folder, up to the slash before the folders that may go.
    const std::size_t startEnd = std::min(path.find(L'/', path.find_first_not_of(L'/')), nameStart - 1);
    const std::wstring_view start = path.substr(0, startEnd);
    // The folders after the first, each between slashes.
    const std::wstring_view allFolders = path.substr(startEnd, nameStart - startEnd);

    std::wstring_view folders = allFolders;
    std::wstring between(folders);
    while (start.size() + between.size() + name.size() > width && folders.size() > 1) {
        folders.remove_prefix(folders.find(L'/', 1));
        between = std::wstring(L"/").append(CutMark).append(folders);
    }
    if (start.size() + between.size() + name.size() <= width)
        return std::wstring(start).append(between).append(name);

    // No folder is left to drop: between stand the folders' mark, or the folders themselves where
    // they are as short ("/a/"). The name gets what the start leaves, at least half.
    if (allFolders.size() <= between.size())
        between = allFolders;
    const std::size_t room = width - between.size();
    const std::size_t nameWidth =
        std::min(name.size(), std::max(room - std::min(start.size(), room), room / 2));
    return KeepBeginning(start, room - nameWidth).append(between).append(KeepEnds(name, nameWidth));
}

wxString RecentFileLabel(std::size_t index, const misc::twstring& path) {
    wxString shown = ToolkitText(ShortenedPath(path));
    shown.Replace("&", "&&");
    return wxString::Format("&%zu %s", index + 1, shown);
}
