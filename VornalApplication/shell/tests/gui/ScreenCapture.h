#pragma once

#include <wx/gdicmn.h>
#include <wx/image.h>

// What the screen shows in a rectangle of screen coordinates, read from the X server: what the
// user sees, not what the toolkit believes it painted. An invalid image when it cannot be read.
wxImage CaptureScreen(const wxRect& rect);
