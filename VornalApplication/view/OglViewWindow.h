#pragma once

#include "view/OglSurface.h"

#include <functional>

enum class OglCursor { Arrow, SizeAll };

// The window the view lives in: the GL drawable, and what the window toolkit does for a view.
class OglViewWindow : public OglSurface {
public:
    // Runs the work once the event being handled is done, never inside a paint. Work queued for a
    // window that is destroyed first is dropped.
    virtual void CallAfter(std::function<void()> work) = 0;
    // Asks for a paint.
    virtual void Invalidate() = 0;
    // Asks for a paint once the messages waiting now are handled: the view goes on with work it does
    // a slice a paint.
    virtual void InvalidateWhenIdle() = 0;
    // The cursor over the window until the next change; a window that shows no cursor ignores it.
    virtual void SetCursor(OglCursor) {}
};
