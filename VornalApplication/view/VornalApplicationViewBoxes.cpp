/*
 * Draws the tool and stock bounding boxes the library reports as translucent boxes: walls rising
 * from the bottom face, then edges and corner points over the scene. DrawBoundingBoxes checks the
 * document's settings, copies each box at once and passes only initialized ones to DrawBox.
 * DrawBox brackets its GL changes in an attribute push and pop and opens every primitive through
 * BeginPrimitive and EndPrimitive.
 */
#include "view/VornalApplicationView.h"

#include "document/SettingsKeys.h"
#include "document/VornalApplicationDoc.h"

#include <GL/gl.h>

namespace Key = SettingsKeys;

namespace {

using Point = CVornalApplicationView::Point;

// The four edges of a face of the box, counter-clockwise seen from above.
std::array<std::array<Point, 2>, 4> FaceEdges(const cadcam::tw3dBoundingBox<float>& box, float z) {
    const Point a{box.minX, box.minY, z};
    const Point b{box.maxX, box.minY, z};
    const Point c{box.maxX, box.maxY, z};
    const Point d{box.minX, box.maxY, z};
    return {{{a, b}, {b, c}, {c, d}, {d, a}}};
}

void Vertex(const Point& p) {
    glVertex3f(p.x, p.y, p.z);
}

// The library's boxes are copied at once: the pointers live only until its next call. No box at all
// is drawn as the empty box is: not at all.
cadcam::tw3dBoundingBox<float> Copy(const cadcam::tw3dBoundingBox<float>* box) {
    return box != nullptr ? *box : cadcam::tw3dBoundingBox<float>();
}

} // namespace

void CVornalApplicationView::DrawBox(const cadcam::tw3dBoundingBox<float>& box, const Point& direction,
                                     const std::array<float, 3>& colour) {
    const auto bottom = FaceEdges(box, box.minZ);
    const auto top = FaceEdges(box, box.maxZ);
    box.EnsureInitialized();
    // The walls rise by the box's height along the direction: for minZ 2, maxZ 7 and direction (0,
    // 0, 1) the rise is (0, 0, 5), so each wall reaches the top face.
    const Point rise = direction * (box.maxZ - box.minZ);
    const auto boxColour = [&] { glColor4f(colour[0], colour[1], colour[2], 0.5f); };

    // The pop at the end brings blend, depth function, line width and point size back to what the
    // caller had.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_BLEND);
    // The walls hide behind nearer geometry; the edges and corners drawn after them do not.
    for (const auto& [s, e] : bottom) {
        BeginPrimitive(GL_QUADS);
        boxColour();
        Vertex(s);
        Vertex(e);
        Vertex(e + rise);
        Vertex(s + rise);
        EndPrimitive();
    }
    glDepthFunc(GL_ALWAYS);
    glLineWidth(2.0f);
    glPointSize(7.0f);
    // Each edge puts a point at both of its ends, so every corner is drawn twice; the lines are
    // green on the bottom face and in the box colour on the top one.
    const auto edges = [&](const std::array<std::array<Point, 2>, 4>& face, bool boxColouredLines) {
        for (const auto& [s, e] : face) {
            BeginPrimitive(GL_POINTS);
            boxColour();
            Vertex(s);
            Vertex(e);
            EndPrimitive();
            BeginPrimitive(GL_LINES);
            boxColouredLines ? boxColour() : glColor4f(0.2f, 0.7f, 0.2f, 0.5f);
            Vertex(s);
            Vertex(e);
            EndPrimitive();
        }
    };
    edges(bottom, false);
    edges(top, true);
    glPointSize(1.0f);
    glLineWidth(1.0f);
    glDisable(GL_BLEND);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glPopAttrib();
}

void CVornalApplicationView::DrawBoundingBoxes() {
    if (document_ == nullptr || document_->GetManager() == nullptr) {
        return;
    }
    const Vornal::twVornalInterface& manager = *document_->GetManager();
    const Point up{0.0f, 0.0f, 1.0f};
    if (document_->m_settings.Get(Key::ShowToolBB).ToBool()) {
        const cadcam::tw3dBoundingBox<float> box = Copy(manager.GetToolBoundingBox());
        // Only initialized boxes reach DrawBox, which throws for a box that was never extended.
        if (box.IsInitialized()) {
            DrawBox(box, up, {0.7f, 0.0f, 0.0f});
        }
    }
    if (document_->m_settings.Get(Key::ShowStockBB).ToBool()) {
        const cadcam::tw3dBoundingBox<float> box = Copy(manager.GetStockBoundingBox());
        if (box.IsInitialized()) {
            DrawBox(box, up, {0.0f, 0.0f, 0.7f});
        }
    }
}
