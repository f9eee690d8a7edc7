/*
 * Converts between the libraries' wide strings and the toolkit's strings: display text goes
 * through UTF-8, and file names go through their bytes and the toolkit's file-name conversion.
 */
#include "twVNToolkitStrings.h"

#include <wx/strconv.h>

wxString ToolkitText(const misc::twstring& text) {
    const std::string utf8 = misc::ToUtf8(text);
    return wxString::FromUTF8(utf8.data(), utf8.size());
}

std::string ToolkitPathBytes(const wxString& path) {
    const wxScopedCharBuffer bytes = path.fn_str();
    return std::string(bytes.data(), bytes.length());
}

wxString ToolkitPathFromBytes(std::string_view bytes) {
    return wxString(bytes.data(), *wxConvFileName, bytes.size());
}

// Goes through the bytes, never through text, so a byte that is not UTF-8 still names the same
// file.
misc::twstring PathFromToolkit(const wxString& path) {
    return misc::PathFromBytes(ToolkitPathBytes(path));
}

wxString ToolkitPathOf(const misc::twstring& path) {
    return ToolkitPathFromBytes(misc::PathToBytes(path));
}
