/*
 * Holds one GL display list name, with flags for whether it is being recorded and whether it holds
 * a finished list that Call may replay.
 */
#include "view/OglListSlot.h"

#include <GL/gl.h>

bool OglListSlot::BeginRecording() {
    // Dropping first frees the old name and closes any list left open.
    Drop();
    list_ = glGenLists(1);
    if (list_ == 0) {
        return false;
    }
    glNewList(list_, GL_COMPILE_AND_EXECUTE);
    recording_ = true;
    return true;
}

void OglListSlot::EndRecording() {
    if (!recording_) {
        return;
    }
    glEndList();
    recording_ = false;
    valid_ = true;
}

void OglListSlot::Call() const {
    if (valid_) {
        glCallList(list_);
    }
}

void OglListSlot::Drop() {
    if (recording_) {
        glEndList();
        recording_ = false;
    }
    if (list_ != 0) {
        glDeleteLists(list_, 1);
    }
    Forget();
}

void OglListSlot::Forget() {
    list_ = 0;
    valid_ = false;
    recording_ = false;
}
