#pragma once

#include "misc/twString.h"

#include <wx/string.h>

#include <string>
#include <string_view>

// Wide text of the libraries shown by the toolkit: always valid text, a path's byte that is not
// UTF-8 shown as U+FFFD (misc::ToUtf8). The toolkit hands its strings to the desktop as UTF-8 and
// would pass such a byte on as an ill-formed sequence.
wxString ToolkitText(const misc::twstring& text);

// File names between the toolkit and the rest of the program. A name is bytes: the toolkit's
// file-name conversion holds a byte that is not UTF-8 as a private-use character, the libraries as
// an escaped byte (misc::PathFromBytes), and a text conversion (UTF-8, wide) of either names another
// file. Only the bytes carry a name from one side to the other.

// The bytes of a name the toolkit gave (a dialog, a drop, the command line, the recent list).
std::string ToolkitPathBytes(const wxString& path);
// The name, as the toolkit takes it, of the file with these bytes.
wxString ToolkitPathFromBytes(std::string_view bytes);

misc::twstring PathFromToolkit(const wxString& path);
// Throws misc::twException for a path no file name can carry (misc::PathToBytes).
wxString ToolkitPathOf(const misc::twstring& path);
// Bytes would become a twstring as ANSI text: they go through ToolkitPathFromBytes.
wxString ToolkitPathOf(const std::string& bytes) = delete;
