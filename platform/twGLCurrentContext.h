#pragma once

namespace platform {

// Whether the calling thread has an OpenGL context current. A context may have been made current
// through EGL (off-screen contexts, a GUI toolkit on Wayland) or through GLX (a toolkit on X11), so
// both are asked. Without a current context every GL call is silently dropped, which is why code that
// builds GL objects asks first.
bool IsGLContextCurrent();

} // namespace platform
