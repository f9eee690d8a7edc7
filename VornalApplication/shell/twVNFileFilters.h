#pragma once

#include <string>
#include <string_view>

// A filter of the commands' form ("Text (*.txt)|*.txt|All Files (*.*)|*.*||") in the toolkit's:
// "*.*" becomes "*" (a name without a dot has no extension to match), and the letters of every
// pattern match either case, as names on a case-blind file system do (PART.NC is an NC program).
std::string ToolkitFileFilter(std::string_view filter);

// The name the user typed with the extension added when it has none, as the save dialogs of the
// original platform do (platform::SaveExtension says which); "*.*" or "" adds nothing. A name that
// none of the dialog's file types (`filter`, in the commands' form) accepts gets it too: what is
// saved is never named as a file of another kind ("part.nc" becomes "part.nc.vnap"). An empty
// filter accepts every name.
std::string WithDefaultExtension(const std::string& path, const std::string& defaultExtension,
                                 std::string_view filter = {});
