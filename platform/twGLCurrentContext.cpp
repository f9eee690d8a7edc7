/*
 * Asks both EGL and GLX, and reports true if either has a context current on this thread.
 */
#include "platform/twGLCurrentContext.h"

#include <EGL/egl.h>
#include <GL/glx.h>

namespace platform {

bool IsGLContextCurrent() {
    return eglGetCurrentContext() != EGL_NO_CONTEXT || glXGetCurrentContext() != nullptr;
}

} // namespace platform
