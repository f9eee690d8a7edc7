#include "ScreenCapture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <memory>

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
