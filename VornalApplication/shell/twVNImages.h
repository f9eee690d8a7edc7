#pragma once

#include <wx/bitmap.h>

#include <string_view>

// An image compiled into the program (a PNG of the resources), or an invalid bitmap when there is
// no image of that name or it cannot be decoded.
wxBitmap ShellBitmap(std::string_view name);
