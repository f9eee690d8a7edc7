#include "view/VornalApplicationView.h"

#include "document/VornalApplicationDoc.h"
#include "view/twGLText.h"

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cstdio>

namespace {

using Point = CVornalApplicationView::Point;

const Vornal::vnColor Red(1.0f, 0.0f, 0.0f);
const Vornal::vnColor Green(0.0f, 1.0f, 0.0f);

void Vertex(const Point& p) {
    glVertex3f(p.x, p.y, p.z);
}

// The vertices of a path straight into GL's open primitive.
class PrimitiveSink final : public OglPathCache::Sink {
public:
    void SetColour(const OglPathCache::Colour& colour) override {
        glColor3f(colour[0], colour[1], colour[2]);
    }
    void AddVertex(const Point& point) override { Vertex(point); }
};

// Draws the path cache's arrays with the client's vertex and colour arrays, enabled for the life of
// the object, and its markers with the view.
class ArrayPainter final : public OglPathCache::Painter {
public:
    explicit ArrayPainter(CVornalApplicationView& view) : view_(view) {
        glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
    }
    ~ArrayPainter() { glPopClientAttrib(); }
    ArrayPainter(const ArrayPainter&) = delete;
    ArrayPainter& operator=(const ArrayPainter&) = delete;

    // The strip through the vertices, and a point on each.
    void DrawArrays(const OglPathCache::Arrays& arrays) override {
        glVertexPointer(3, GL_FLOAT, sizeof(Point), arrays.positions);
        glColorPointer(3, GL_FLOAT, sizeof(OglPathCache::Colour), arrays.colours);
        const auto count = static_cast<GLsizei>(arrays.count);
        glDrawArrays(GL_LINE_STRIP, 0, count);
        glPointSize(OglPathCache::VertexPointPixels);
        glDrawArrays(GL_POINTS, 0, count);
        glPointSize(1.0f);
    }
    void DrawMarkers(const OglPathCache::Operation& operation) override { view_.DrawPathMarkers(operation); }
    void WaitForDrawing() override { glFinish(); }

private:
    CVornalApplicationView& view_;
};

// Where the scene lands in the window with the frame's matrices and viewport.
OglPathCache::WindowMapping CurrentWindowMapping() {
    std::array<double, 16> modelview{};
    std::array<double, 16> projection{};
    std::array<GLint, 4> viewport{};
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview.data());
    glGetDoublev(GL_PROJECTION_MATRIX, projection.data());
    glGetIntegerv(GL_VIEWPORT, viewport.data());
    OglPathCache::WindowMapping mapping;
    for (std::size_t row = 0; row < 4; ++row) {
        for (std::size_t column = 0; column < 4; ++column) {
            double sum = 0.0;
            for (std::size_t k = 0; k < 4; ++k) {
                sum += projection[k * 4 + row] * modelview[column * 4 + k];
            }
            mapping.clip[column * 4 + row] = sum;
        }
    }
    mapping.size = {static_cast<double>(std::max(1, viewport[2])),
                    static_cast<double>(std::max(1, viewport[3]))};
    return mapping;
}

} // namespace

void CVornalApplicationView::DrawOperationPaths() {
    if (document_ == nullptr || document_->GetManager() == nullptr || !document_->GetShowToolpath()) {
        return;
    }
    const Vornal::twVornalInterface& manager = *document_->GetManager();
    // Before the simulation has started there are no paths to show.
    const float time = manager.GetSimulationTime();
    if (time == 0.0f) {
        return;
    }
    if (!document_->m_toolpathDirty && operationPaths_.IsValid()) {
        operationPaths_.Call();
        return;
    }
    if (document_->m_toolpathDirty || !pathCache_.IsStarted()) {
        operationPaths_.Drop();
        pathCache_.Start(ChoosePathOperations(time));
        document_->ToolpathsRebuilt();
    }
    // Curves are sampled, and long paths thinned, for the window as this frame shows it.
    const OglPathCache::WindowMapping window = CurrentWindowMapping();
    try {
        if (!pathCache_.IsComplete()) {
            pathCache_.Step(manager, OglPathCache::StepBudget, &window);
        }
        // Paths read in one step are few enough to be kept in the list, exactly as read.
        if (pathCache_.IsComplete() && pathCache_.GetSteps() <= 1) {
            const bool recording = operationPaths_.BeginRecording();
            DrawCachedPaths(nullptr);
            // Without a list the paths were only drawn; the next frame tries to cache them again.
            if (recording) {
                operationPaths_.EndRecording();
                pathCache_.Clear();
            }
            return;
        }
        // Longer ones are drawn from their arrays in every frame, in chunks thinned to about a pixel;
        // while they are still read, or read again for another window, the next slice comes with the
        // next paint, after the waiting messages.
        if (!DrawCachedPaths(&window)) {
            window_.InvalidateWhenIdle();
        }
    } catch (...) {
        // The cache is empty again; the next frame starts over.
        document_->InvalidateToolpaths();
        throw;
    }
}

bool CVornalApplicationView::DrawCachedPaths(const OglPathCache::WindowMapping* window) {
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    bool whole = false;
    {
        ArrayPainter painter(*this);
        whole = pathCache_.Draw(*document_->GetManager(), window, painter);
    }
    glPopAttrib();
    return whole;
}

void CVornalApplicationView::DrawPathMarkers(const OglPathCache::Operation& operation) {
    glPointSize(10.0f);
    glColor3f(Red.red, Red.green, Red.blue);
    BeginPrimitive(GL_POINTS);
    Vertex(operation.start);
    EndPrimitive();
    glPointSize(1.0f);

    DrawLabelInt("-Operation : ", operation.id.GetID(), operation.start, Red);

    glPointSize(10.0f);
    glColor3f(Green.red, Green.green, Green.blue);
    BeginPrimitive(GL_POINTS);
    Vertex(operation.end);
    EndPrimitive();
    glPointSize(1.0f);
}

void CVornalApplicationView::BeginPrimitive(unsigned mode) {
    glBegin(mode);
    primitiveOpen_ = true;
}

void CVornalApplicationView::EndPrimitive() {
    glEnd();
    primitiveOpen_ = false;
}

std::vector<Vornal::vnOperationID> CVornalApplicationView::ChoosePathOperations(float time) const {
    const Vornal::twVornalInterface& manager = *document_->GetManager();
    std::vector<Vornal::vnOperationID> operations;
    if (document_->GetShowActiveToolpath()) {
        manager.GetMovesAtTime(time, operations);
    } else if (document_->GetShowSelectedToolpath()) {
        const float selected = document_->GetCurrentIndex().time;
        const std::vector<Vornal::vnSynchronousPosition>* positions =
            selected >= 0.0f ? manager.GetSynchronousPositions() : nullptr;
        if (positions != nullptr) {
            // The last position at the selected time wins.
            for (const Vornal::vnSynchronousPosition& position : *positions) {
                if (position.GetPosition() == selected) {
                    operations = position.GetOperationIDs();
                }
            }
        }
    } else {
        manager.GetOperationIDs(operations);
    }
    return operations;
}

void CVornalApplicationView::DrawPath(const Vornal::vnOperationID& operation, Point& start, Point& end) {
    OglPathCache::MoveReader reader(*document_->GetManager(), operation);
    PrimitiveSink sink;
    while (!reader.AtEnd()) {
        reader.ReadNext(sink);
    }
    if (reader.GetStart()) {
        start = *reader.GetStart();
    }
    if (reader.GetEnd()) {
        end = *reader.GetEnd();
    }
}

void CVornalApplicationView::DrawToolPath(const Vornal::vnFrameDefCircular& frame,
                                          const Vornal::vnOrigin& origin) {
    PrimitiveSink sink;
    OglPathCache::AddArc(frame, origin, sink);
}

void CVornalApplicationView::DrawPathHelix(const Vornal::vnFrameDefHelix& frame,
                                           const Vornal::vnOrigin& origin) {
    PrimitiveSink sink;
    OglPathCache::AddHelix(frame, origin, sink);
}

void CVornalApplicationView::DrawLabelInt(const char* prefix, int number, const Point& position,
                                          const Vornal::vnColor& colour) {
    char text[100];
    std::snprintf(text, sizeof text, "%s %d", prefix, number);
    glDisable(GL_DEPTH_TEST);
    twGLText().DrawText(position, colour.red, colour.green, colour.blue, 0.0f, text);
    glEnable(GL_DEPTH_TEST);
}
