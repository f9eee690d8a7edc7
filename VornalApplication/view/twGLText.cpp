/*
 * Draws short byte strings at a 3D point with a bitmap font kept as one block of 96 GL display
 * lists shared by all twGLText instances. The constructor builds the lists if no earlier instance
 * has, and the destructor of the last instance deletes them. DrawText retries the build when it
 * was skipped, maps each byte to a list offset with GlyphOf, and replays the lists in pieces of at
 * most 256. Build and draw refuse to work without a current context or while a display list is
 * being compiled, and report failures only through AppTrace.
 */
#include "view/twGLText.h"

#include "document/AppTrace.h"
#include "platform/twGLCurrentContext.h"
#include "view/OglState.h"
#include "view/twGLTextGlyphs.h"

#include <GL/gl.h>
#include <boost/thread/mutex.hpp>

#include <algorithm>
#include <array>
#include <mutex>

namespace {

// The font shared by every instance. All of it is guarded by fontLock.
boost::mutex fontLock;
// Zero whenever fontBuilt is false; otherwise glyph g is list listBase + g.
GLuint listBase = 0;
// Counts live instances, including those constructed while the build failed.
std::int32_t instanceCount = 0;
bool fontBuilt = false;

constexpr GLsizei ListCount = twGlyphFont::GlyphCount;

// GL_LIST_INDEX is nonzero between glNewList and glEndList.
bool IsListBeingCompiled() {
    GLint index = 0;
    glGetIntegerv(GL_LIST_INDEX, &index);
    return index != 0;
}

// Each list holds one glBitmap with y origin descent, so the glyph sits on the raster position's
// baseline, and x move Advance, which moves the raster position one cell right for the next glyph.
void CompileGlyphLists(GLuint base) {
    // Restores the caller's unpack state after the overrides below.
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    // The table's rows are packed byte by byte; whatever unpack state the caller left must not apply.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
    glPixelStorei(GL_UNPACK_SWAP_BYTES, GL_FALSE);
    const twGlyphFont& font = twGLTextGlyphFont;
    for (GLsizei g = 0; g < ListCount; ++g) {
        glNewList(base + g, GL_COMPILE);
        glBitmap(twGlyphBitmap::Width, twGlyphBitmap::Height, 0.0f, static_cast<GLfloat>(font.descent),
                 static_cast<GLfloat>(twGlyphFont::Advance), 0.0f, font.glyphs[g].bits.data());
        glEndList();
    }
    glPopClientAttrib();
}

} // namespace

twGLText::twGLText() {
    std::lock_guard<boost::mutex> lock(fontLock);
    if (!fontBuilt) {
        BuildFont();
    }
    ++instanceCount;
}

// Deletion needs the last instance gone and a font built; if no context is current then,
// DeleteFont traces and leaves the lists and fontBuilt as they are.
twGLText::~twGLText() {
    std::lock_guard<boost::mutex> lock(fontLock);
    if (instanceCount > 0) {
        --instanceCount;
    }
    if (instanceCount == 0 && fontBuilt) {
        DeleteFont();
    }
}

void twGLText::BuildFont() {
    if (fontBuilt) {
        return;
    }
    if (!platform::IsGLContextCurrent()) {
        AppTrace(L"OpenGL context does not exist  - return silent ");
        return;
    }
    // Built inside another list, the glyphs would be recorded into that list instead of their own.
    if (IsListBeingCompiled()) {
        AppTrace(L"a display list is being compiled  - return silent ");
        return;
    }
    // A pending error from earlier calls would otherwise be read by the checks below and abort the
    // build.
    OglState::DrainErrors();
    // glGenLists returns 0 when it cannot reserve a contiguous block.
    listBase = glGenLists(ListCount);
    if (listBase == 0) {
        AppTrace(L"glGenLists(96) give not the desired range   - return silent ");
        return;
    }
    if (glGetError() != GL_NO_ERROR) {
        AppTrace(L"glGenLists(96) gives an error  - return silent ");
        // Failed builds release the block and reset listBase, so the state stays unbuilt and the
        // next constructor or DrawText tries again.
        glDeleteLists(listBase, ListCount);
        listBase = 0;
        return;
    }
    CompileGlyphLists(listBase);
    if (glGetError() != GL_NO_ERROR) {
        AppTrace(L"glBitmap lists give an error  - return silent ");
        glDeleteLists(listBase, ListCount);
        listBase = 0;
        return;
    }
    fontBuilt = true;
}

void twGLText::DeleteFont() {
    if (!platform::IsGLContextCurrent()) {
        AppTrace(L"OpenGL context does not exist  - return silent ");
        return;
    }
    glDeleteLists(listBase, ListCount);
    fontBuilt = false;
    listBase = 0;
}

// Offsets into the list block, e.g. 'A' (65) gives 33, 133 gives 95 (the glyph of 127), and 31 or
// 200 give 0, the space.
unsigned twGLText::GlyphOf(unsigned char byte) {
    if (byte >= 32 && byte <= 127) {
        return byte - 32u;
    }
    if (byte >= 128 && byte <= 159) {
        return 95;
    }
    return 0;
}

void twGLText::DrawText(const cadcam::twTPoint3d<float>& position, float red, float green, float blue,
                        float alpha, std::string_view text) const {
    // Checked before the lock, so a draw without a context returns without touching the shared
    // state.
    if (!platform::IsGLContextCurrent()) {
        AppTrace(L"OpenGL context does not exist  - return silent ");
        return;
    }
    std::lock_guard<boost::mutex> lock(fontLock);
    if (!fontBuilt) {
        BuildFont();
    }
    if (!fontBuilt) {
        AppTrace(L"Cannot build font - return silent ");
        return;
    }
    // The raster colour is latched from the current colour by glRasterPos, so the colour must be
    // set first.
    glColor4f(red, green, blue, alpha);
    glRasterPos3f(position.x, position.y, position.z);
    // Saves the caller's list base, which glListBase replaces below.
    glPushAttrib(GL_LIST_BIT);
    glListBase(listBase);
    // The raster position advances across calls, so a long text goes out in pieces.
    std::array<GLubyte, 256> glyphs;
    for (std::size_t start = 0; start < text.size(); start += glyphs.size()) {
        // For a 261-byte text this gives a piece of 256 and then one of 5.
        const std::size_t count = std::min(glyphs.size(), text.size() - start);
        for (std::size_t i = 0; i < count; ++i) {
            glyphs[i] = static_cast<GLubyte>(GlyphOf(static_cast<unsigned char>(text[start + i])));
        }
        // Each byte in glyphs is an offset that GL adds to the list base set above.
        glCallLists(static_cast<GLsizei>(count), GL_UNSIGNED_BYTE, glyphs.data());
    }
    glPopAttrib();
    // Leaves the raster position at the world origin rather than after the last glyph.
    glRasterPos3f(0.0f, 0.0f, 0.0f);
}

std::uint32_t twGLText::GetListBase() {
    std::lock_guard<boost::mutex> lock(fontLock);
    return listBase;
}

std::int32_t twGLText::GetInstanceCount() {
    std::lock_guard<boost::mutex> lock(fontLock);
    return instanceCount;
}

bool twGLText::IsFontBuilt() {
    std::lock_guard<boost::mutex> lock(fontLock);
    return fontBuilt;
}
