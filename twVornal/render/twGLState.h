#pragma once

// Every draw call of the library runs inside the view's frame, between the view's own pushes and
// pops, so whatever it changes must be put back exactly: the view draws its overlays with the state
// it set, and a colour material or polygon mode left behind would show in every later object.

#include "stock/twStockTypes.h"
#include "surface/twDrawMesh.h"

#include <functional>
#include <mutex>
#include <set>
#include <string>

namespace Vornal {

// Saves all server and client attributes and the modelview matrix; puts them back when it goes.
// Construct it only when a context is current; Active() is false when a stack had no room left, and
// then nothing was pushed and nothing may be drawn.
class twGLStateGuard {
public:
    twGLStateGuard();
    ~twGLStateGuard();
    twGLStateGuard(const twGLStateGuard&) = delete;
    twGLStateGuard& operator=(const twGLStateGuard&) = delete;

    bool Active() const { return active_; }

private:
    bool active_ = false;
};

// Whether the calling thread has a GL context current.
bool HasCurrentGLContext();

// Multiplies the current matrix by a rigid placement.
void MultiplyGLMatrix(const twRigidTransform& placement);

// glDrawElements over interleaved arrays; colours (RGBA bytes per vertex) when given. The caller
// has enabled the vertex and normal arrays (and the colour array with colours).
void DrawArrays(const float* vertices, const std::uint32_t* indices, std::size_t indexCount,
                const std::uint8_t* colors = nullptr);
// glDrawElements of lines (pairs of indices) over the same interleaved arrays.
void DrawLines(const float* vertices, const std::uint32_t* lines, std::size_t indexCount);
void DrawMesh(const twDrawMesh& mesh);

// Reports a drawing problem once per key: the view repaints many times a second, and a problem that
// lasts (a tool the library cannot shape, a stock whose surface could not be built) would otherwise
// flood the trace. A key reported before is reported again only after Forget.
class twReportOnce {
public:
    using Sink = std::function<void(const std::string& message)>;

    // Without a sink the reports go to the library's trace.
    explicit twReportOnce(Sink sink = {});

    // True when the message went out (the key was new).
    bool Report(const std::string& key, const std::string& message);
    void Forget(const std::string& key);
    void ForgetAll();

private:
    Sink sink_;
    std::set<std::string> reported_;
};

} // namespace Vornal
