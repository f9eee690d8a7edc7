#pragma once

#include <wx/gdicmn.h>
#include <wx/image.h>

// What the screen shows in a rectangle of screen coordinates, read from the X server: what the
// user sees, not what the toolkit believes it painted. An invalid image when it cannot be read.
wxImage CaptureScreen(const wxRect& rect);

// The process that owns the window the window manager calls active (_NET_ACTIVE_WINDOW and the
// window's _NET_WM_PID); 0 when there is no window manager or no active window. A window can have
// the keyboard without any window manager, so only this tells that one has taken it over.
long ActiveWindowProcess();
