/*
 * Wraps the fixed-function OpenGL calls that the renderers share. A guard pushes all attribute
 * state and the modelview matrix, then pops them when it goes. A helper multiplies a rigid
 * placement onto the current matrix. Two functions draw indexed triangles and lines over
 * interleaved position-and-normal arrays, and a reporter sends each problem key out once. The draw
 * helpers only set array pointers and issue glDrawElements, so the caller must have an active
 * guard and must have enabled the client arrays.
 */
#include "render/twGLState.h"

#include "misc/twString.h"
#include "misc/twTrace.h"
#include "platform/twGLCurrentContext.h"

#include <GL/gl.h>

#include <algorithm>
#include <climits>

namespace Vornal {

twGLStateGuard::twGLStateGuard() {
    // A full stack would make the pushes fail silently and the pops undo the caller's state instead.
    GLint attribDepth = 0;
    GLint attribMax = 0;
    GLint clientDepth = 0;
    GLint clientMax = 0;
    GLint matrixDepth = 0;
    GLint matrixMax = 0;
    glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &attribDepth);
    glGetIntegerv(GL_MAX_ATTRIB_STACK_DEPTH, &attribMax);
    glGetIntegerv(GL_CLIENT_ATTRIB_STACK_DEPTH, &clientDepth);
    glGetIntegerv(GL_MAX_CLIENT_ATTRIB_STACK_DEPTH, &clientMax);
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &matrixDepth);
    glGetIntegerv(GL_MAX_MODELVIEW_STACK_DEPTH, &matrixMax);
    if (attribDepth >= attribMax || clientDepth >= clientMax || matrixDepth >= matrixMax)
        return;
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    // The mode is selected explicitly because the caller may have left the projection or texture
    // matrix current, and the depth checked above is the modelview stack's.
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    active_ = true;
}

twGLStateGuard::~twGLStateGuard() {
    if (!active_)
        return;
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopClientAttrib();
    // Brings the caller's matrix mode back too.
    glPopAttrib();
}

bool HasCurrentGLContext() {
    return platform::IsGLContextCurrent();
}

// The images of the three unit axes become the first three columns and the translation the fourth,
// as column-major order needs, so glMultMatrixd applies the rotation and then the translation. The
// identity returns early and skips the multiply.
void MultiplyGLMatrix(const twRigidTransform& placement) {
    if (placement.IsIdentity())
        return;
    const twVec3 x = placement.ApplyToVector({1, 0, 0});
    const twVec3 y = placement.ApplyToVector({0, 1, 0});
    const twVec3 z = placement.ApplyToVector({0, 0, 1});
    const twVec3& t = placement.translation;
    const GLdouble m[16] = {x.x, x.y, x.z, 0, y.x, y.y, y.z, 0, z.x, z.y, z.z, 0, t.x, t.y, t.z, 1};
    glMultMatrixd(m);
}

void DrawArrays(const float* vertices, const std::uint32_t* indices, std::size_t indexCount,
                const std::uint8_t* colors) {
    if (!vertices || !indices || indexCount < 3)
        return;
    // The stride is six floats: each vertex holds three position floats and then three normal
    // floats, so the normal pointer starts three floats in.
    glVertexPointer(3, GL_FLOAT, 6 * sizeof(float), vertices);
    glNormalPointer(GL_FLOAT, 6 * sizeof(float), vertices + 3);
    // When colours are given they are packed tightly, four bytes per vertex.
    if (colors)
        glColorPointer(4, GL_UNSIGNED_BYTE, 0, colors);
    // GLsizei is an int: very large lists go in slices of whole triangles.
    constexpr std::size_t kSlice = std::size_t(INT_MAX / 3) * 3;
    for (std::size_t first = 0; first + 2 < indexCount; first += kSlice) {
        // Each slice is rounded down to whole triangles, so one or two trailing indices are never
        // drawn. For example, 10 indices give count min(kSlice, 10) / 3 * 3 = 9, and the loop then
        // ends.
        const std::size_t count = std::min(kSlice, indexCount - first) / 3 * 3;
        glDrawElements(GL_TRIANGLES, GLsizei(count), GL_UNSIGNED_INT, indices + first);
    }
}

void DrawLines(const float* vertices, const std::uint32_t* lines, std::size_t indexCount) {
    if (!vertices || !lines || indexCount < 2)
        return;
    glVertexPointer(3, GL_FLOAT, 6 * sizeof(float), vertices);
    glNormalPointer(GL_FLOAT, 6 * sizeof(float), vertices + 3);
    // This slices the same way as DrawArrays but in whole pairs, so an odd last index is dropped.
    constexpr std::size_t kSlice = std::size_t(INT_MAX / 2) * 2;
    for (std::size_t first = 0; first + 1 < indexCount; first += kSlice) {
        const std::size_t count = std::min(kSlice, indexCount - first) / 2 * 2;
        glDrawElements(GL_LINES, GLsizei(count), GL_UNSIGNED_INT, lines + first);
    }
}

void DrawMesh(const twDrawMesh& mesh) {
    DrawArrays(mesh.vertices.data(), mesh.indices.data(), mesh.indices.size());
}

twReportOnce::twReportOnce(Sink sink) : sink_(std::move(sink)) {}

// set::insert returns false in second for a key already present, so a repeat returns false and
// prints nothing. The key is recorded before the message goes out.
bool twReportOnce::Report(const std::string& key, const std::string& message) {
    if (!reported_.insert(key).second)
        return false;
    if (sink_)
        sink_(message);
    else
        misc::Trace("Vornal: ", "twGLState.cpp", __LINE__, misc::FromUtf8(message));
    return true;
}

void twReportOnce::Forget(const std::string& key) {
    reported_.erase(key);
}

void twReportOnce::ForgetAll() {
    reported_.clear();
}

} // namespace Vornal
