#include "ScreenCapture.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <memory>
#include <optional>

wxImage CaptureScreen(const wxRect& rect) {
    const std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(nullptr), XCloseDisplay);
    if (!display || rect.IsEmpty())
        return {};
    XImage* raw =
        XGetImage(display.get(), DefaultRootWindow(display.get()), rect.x, rect.y,
                  static_cast<unsigned>(rect.width), static_cast<unsigned>(rect.height), AllPlanes, ZPixmap);
    if (raw == nullptr)
        return {};
    // The image's own destructor (XDestroyImage is a macro over it).
    const auto destroy = [](XImage* image) { image->f.destroy_image(image); };
    const std::unique_ptr<XImage, decltype(destroy)> image(raw, destroy);
    wxImage result(rect.width, rect.height);
    for (int y = 0; y < rect.height; ++y)
        for (int x = 0; x < rect.width; ++x) {
            const unsigned long pixel = XGetPixel(image.get(), x, y);
            result.SetRGB(x, y, static_cast<unsigned char>((pixel & image->red_mask) >> 16),
                          static_cast<unsigned char>((pixel & image->green_mask) >> 8),
                          static_cast<unsigned char>(pixel & image->blue_mask));
        }
    return result;
}

namespace {

// The first 32-bit item of a window's property of the type; none when the window lacks it.
std::optional<unsigned long> FirstItem(Display* display, Window window, const char* name, Atom type) {
    Atom actualType = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1, False,
                                          type, &actualType, &format, &items, &after, &data);
    const std::unique_ptr<unsigned char, int (*)(void*)> owned(data, XFree);
    if (status != Success || actualType != type || format != 32 || items == 0)
        return std::nullopt;
    // Items of format 32 come as longs, whatever the size of a long.
    return *reinterpret_cast<const unsigned long*>(data);
}

} // namespace

long ActiveWindowProcess() {
    const std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(nullptr), XCloseDisplay);
    if (!display)
        return 0;
    const auto active =
        FirstItem(display.get(), DefaultRootWindow(display.get()), "_NET_ACTIVE_WINDOW", XA_WINDOW);
    if (!active || *active == None)
        return 0;
    // The active window may go between the two reads; its error must not end the tests.
    const auto ignore = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    const auto pid = FirstItem(display.get(), *active, "_NET_WM_PID", XA_CARDINAL);
    XSync(display.get(), False);
    XSetErrorHandler(ignore);
    return pid ? static_cast<long>(*pid) : 0;
}
