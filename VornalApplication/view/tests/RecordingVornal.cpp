/*
 * Records each draw call the view makes on the library, together with the GL state it finds, and
 * then forwards the call to the wrapped library. Record appends the call before it checks for a
 * breakage, so a call that fails still appears in draws. When the Breakage names this operation
 * and its occurrence is reached, the call throws and is never forwarded.
 */
#include "RecordingVornal.h"

#include "misc/twException.h"

#include <GL/gl.h>

#include <algorithm>
#include <stdexcept>

// Reads the live GL context, so it needs a current context. It captures the flags, blend factors
// and matrices exactly as they stand when the draw call arrives.
DrawState DrawState::Current() {
    DrawState state;
    state.blend = glIsEnabled(GL_BLEND) == GL_TRUE;
    state.cullFace = glIsEnabled(GL_CULL_FACE) == GL_TRUE;
    GLboolean mask = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
    state.depthMask = mask == GL_TRUE;
    state.depthTest = glIsEnabled(GL_DEPTH_TEST) == GL_TRUE;
    state.lighting = glIsEnabled(GL_LIGHTING) == GL_TRUE;
    state.light0 = glIsEnabled(GL_LIGHT0) == GL_TRUE;
    state.normalize = glIsEnabled(GL_NORMALIZE) == GL_TRUE;
    glGetIntegerv(GL_BLEND_SRC, &state.blendSource);
    glGetIntegerv(GL_BLEND_DST, &state.blendDestination);
    glGetIntegerv(GL_CULL_FACE_MODE, &state.culledFace);
    glGetDoublev(GL_MODELVIEW_MATRIX, state.modelview.data());
    glGetDoublev(GL_PROJECTION_MATRIX, state.projection.data());
    return state;
}

std::vector<std::string> RecordingVornal::DrawNames() const {
    std::vector<std::string> names;
    for (const DrawCall& call : draws) {
        std::string name = call.operation + " " + std::to_string(call.id);
        // Element -1 marks a call without a chain element, and such a call gets no suffix.
        if (call.element >= 0) {
            name += "." + std::to_string(call.element);
        }
        names.push_back(name);
    }
    return names;
}

void RecordingVornal::Record(std::string operation, int id, int element,
                             const Vornal::vnDrawSettings& settings) {
    draws.push_back({operation, id, element, settings, DrawState::Current()});
    if (!breakage || breakage->operation != operation) {
        return;
    }
    // Counts the calls of this operation recorded so far, including this one. So occurrence 2 lets
    // the first DrawTool through and throws on the second.
    const auto calls = std::count_if(draws.begin(), draws.end(),
                                     [&](const DrawCall& call) { return call.operation == operation; });
    if (calls != breakage->occurrence) {
        return;
    }
    switch (breakage->failure) {
    case Failure::LibraryException:
        throw misc::twException(0, L"drawing failed");
    case Failure::OtherException:
        throw std::runtime_error("drawing failed");
    // Leaves a glBegin open with one vertex before throwing, so the caller meets an exception
    // thrown inside a primitive.
    case Failure::InsidePrimitive:
        glBegin(GL_TRIANGLES);
        glVertex3f(0.0f, 0.0f, 0.0f);
        throw misc::twException(0, L"drawing failed");
    }
}

void RecordingVornal::DrawWorkpiece(const Vornal::vnProcessID& process,
                                    const Vornal::vnDrawSettings& settings) {
    Record("DrawWorkpiece", process.GetID(), -1, settings);
    twForwardingVornal::DrawWorkpiece(process, settings);
}

void RecordingVornal::DrawTool(const Vornal::vnToolID& tool, const Vornal::vnDrawSettings& settings) {
    Record("DrawTool", tool.GetID(), -1, settings);
    twForwardingVornal::DrawTool(tool, settings);
}

void RecordingVornal::DrawChainElement(const Vornal::vnMeshChainID& chain,
                                       const Vornal::vnChainElementID& element) {
    Record("DrawChainElement", chain.GetID(), element.GetID(), Vornal::vnDrawSettings());
    twForwardingVornal::DrawChainElement(chain, element);
}
