/*
 * Records and restores the GL attribute and matrix stack depths so that a frame which failed
 * part-way can be unwound. CurrentStackDepths takes the snapshot before drawing, PopTo pops back
 * to it, and DrainErrors then clears the error flags left behind.
 */
#include "view/OglState.h"

#include <GL/gl.h>

namespace OglState {

namespace {

int Depth(GLenum query) {
    GLint depth = 0;
    glGetIntegerv(query, &depth);
    return depth;
}

void PopMatrices(GLenum mode, GLenum depthQuery, int depth) {
    glMatrixMode(mode);
    // The loop stops at depth 1 because the bottom matrix of a GL stack cannot be popped, so a
    // recorded depth of 0 still leaves one matrix.
    for (int current = Depth(depthQuery); current > depth && current > 1; --current) {
        glPopMatrix();
    }
}

} // namespace

StackDepths CurrentStackDepths() {
    return {Depth(GL_ATTRIB_STACK_DEPTH), Depth(GL_MODELVIEW_STACK_DEPTH), Depth(GL_PROJECTION_STACK_DEPTH)};
}

bool IsInsidePrimitive() {
    constexpr GLint Unanswered = -1;
    GLint mode = Unanswered;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    return mode == Unanswered;
}

void PopTo(const StackDepths& depths) {
    for (int current = Depth(GL_ATTRIB_STACK_DEPTH); current > depths.attributes; --current) {
        glPopAttrib();
    }
    // The modelview stack goes last, which is what leaves it selected.
    PopMatrices(GL_PROJECTION, GL_PROJECTION_STACK_DEPTH, depths.projection);
    PopMatrices(GL_MODELVIEW, GL_MODELVIEW_STACK_DEPTH, depths.modelview);
    DrainErrors();
}

void DrainErrors() {
    for (int i = 0; i < 64 && glGetError() != GL_NO_ERROR; ++i) {
    }
}

} // namespace OglState
