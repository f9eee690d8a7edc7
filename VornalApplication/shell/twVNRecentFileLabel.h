#pragma once

#include "misc/twString.h"

#include <wx/string.h>

#include <cstddef>
#include <string_view>

// A path shown in at most QuotedLength characters (the width messages give what they quote), as a
// menu lists a recent file: the start of the path (the root and its first folder) and the whole
// file name stay, the folders between go from the start's side first, replaced by "...", so that
// the ones nearest the file stay as far as they fit. Only when no folder is left to drop is the
// file name cut, in its middle, its extension kept whole; a first folder too long to leave the name
// half the width is cut too. Characters are counted, not bytes: a cut never falls inside one, and a
// byte a name holds that is not UTF-8 (misc::PathFromBytes) counts as one, as it is shown.
misc::twstring ShortenedPath(std::wstring_view path);

// A recent file's menu text: its number (from 1) as mnemonic and the shortened path, whose own '&'
// shows as itself rather than becoming a mnemonic.
wxString RecentFileLabel(std::size_t index, const misc::twstring& path);
