#include "view/VornalApplicationView.h"

#include "document/AppTrace.h"
#include "document/VornalApplicationDoc.h"
#include "view/twGLText.h"

#include "twvCutInterpolator.h"

#include "cadcam/twQuaternion.h"
#include "cadcam/twcadcamException.h"
#include "misc/twAutoPointer.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdio>
#include <exception>
#include <string_view>

namespace {

using Point = CVornalApplicationView::Point;

const Vornal::vnColor Blue(0.0f, 0.0f, 1.0f);
const Vornal::vnColor Yellow(1.0f, 1.0f, 0.0f);
const Vornal::vnColor Red(1.0f, 0.0f, 0.0f);
const Vornal::vnColor Green(0.0f, 1.0f, 0.0f);
const Vornal::vnColor Grey(0.3f, 0.3f, 0.3f);

// The largest angle between two points of a drawn arc and of a drawn helix, in degrees; the largest
// length between two points of a helix.
constexpr float ArcAngleStep = 3.0f;
constexpr float HelixAngleStep = 2.0f;
constexpr float HelixLengthStep = 1.0f;

// A cut is blue when straight and yellow when curved; rapid moves are red, and a jump is grey
// whatever else it is.
void SetMoveColour(const Vornal::vnMoveDef& move, const Vornal::vnColor& cutColour) {
    const Vornal::vnColor& colour = move.jump ? Grey : move.rapid ? Red : cutColour;
    glColor3f(colour.red, colour.green, colour.blue);
}

void Vertex(const Point& p) {
    glVertex3f(p.x, p.y, p.z);
}

// The point placed in the origin: turned by its rotation, then moved by its position.
Point Apply(const Vornal::vnOrigin& origin, const Point& p) {
    return RotateByQuaternion(origin.rotation, p) + origin.position;
}

bool IsZero(const Point& p) {
    return p.x == 0.0f && p.y == 0.0f && p.z == 0.0f;
}

// The unit vector turned by the origin's rotation; throws for a zero vector.
Point TurnedUnit(const Vornal::vnOrigin& origin, const Point& v) {
    if (IsZero(v)) {
        throw twcadcamException(2189, nullptr);
    }
    return RotateByQuaternion(origin.rotation, v * (1.0f / cadcam::Length(v)));
}

// The sampling of a curved move fails alone: the trace says why and the rest of the path is drawn.
template <class Body>
void TracingSampleFailures(const wchar_t* where, Body&& body) {
    try {
        body();
    } catch (const std::exception& e) {
        AppTrace(L"EXCEPTION: " + misc::twstring(where) + L" " + misc::FromUtf8(e.what()));
    } catch (const misc::twException& e) {
        AppTrace(L"EXCEPTION: " + misc::twstring(where) + L" " + e.GetFullMessage());
    } catch (...) {
        AppTrace(L"Some serious exception has occurred inside " + misc::twstring(where) +
                 L" catch all. Please check code.");
    }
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
    const bool recording = operationPaths_.BeginRecording();
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    for (const Vornal::vnOperationID& operation : ChoosePathOperations(time)) {
        Point start{};
        Point end{};
        BeginPrimitive(GL_LINE_STRIP);
        DrawPath(operation, start, end);
        EndPrimitive();

        glPointSize(3.0f);
        BeginPrimitive(GL_POINTS);
        DrawPath(operation, start, end);
        EndPrimitive();
        glPointSize(1.0f);

        glPointSize(10.0f);
        glColor3f(Red.red, Red.green, Red.blue);
        BeginPrimitive(GL_POINTS);
        Vertex(start);
        EndPrimitive();
        glPointSize(1.0f);

        DrawLabelInt("-Operation : ", operation.GetID(), start, Red);

        glPointSize(10.0f);
        glColor3f(Green.red, Green.green, Green.blue);
        BeginPrimitive(GL_POINTS);
        Vertex(end);
        EndPrimitive();
        glPointSize(1.0f);
    }
    glPopAttrib();
    // Without a list the paths were only drawn; the next frame tries to cache them again.
    if (recording) {
        operationPaths_.EndRecording();
        document_->m_toolpathDirty = false;
    }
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
    const Vornal::twVornalInterface& manager = *document_->GetManager();
    const Vornal::vnToolID tool = manager.GetOperationTool(operation);
    Vornal::vnOrigin origin;
    const int count = manager.GetMoveCount(operation);
    for (int i = 0; i < count; ++i) {
        const Vornal::vnMoveID moveID(i);
        const misc::twAutoPointer<Vornal::vnMoveDef> holder = manager.GetMove(operation, moveID);
        const Vornal::vnMoveDef& move = *holder;
        SetMoveColour(move, Blue);
        if (tool.IsGreaterOrEqual(0)) {
            origin = manager.GetToolContourAtMove(tool, moveID, 0.0f);
        }
        const misc::twAutoPointer<Vornal::vnFrameDef> frame = move.GetFrame();
        if (!frame) {
            AppTrace(L"CVornalApplicationView::DrawPath() vnMoveDefMill has no frame.");
            continue;
        }
        const misc::twstring type = frame->GetTypeName();
        if (type == L"vnFrameDefLinear") {
            const Point s = Apply(origin, frame->startPosition);
            const Point e = Apply(origin, frame->endPosition);
            if (i == 0) {
                start = s;
            }
            if (i == count - 1) {
                end = e;
            }
            Vertex(s);
            Vertex(e);
        } else if (type == L"vnFrameDefCircular") {
            if (const auto* arc = dynamic_cast<const Vornal::vnFrameDefCircular*>(&*frame)) {
                SetMoveColour(move, Yellow);
                DrawToolPath(*arc, origin);
            }
        } else if (type == L"vnFrameDefHelix") {
            if (const auto* helix = dynamic_cast<const Vornal::vnFrameDefHelix*>(&*frame)) {
                SetMoveColour(move, Yellow);
                DrawPathHelix(*helix, origin);
            }
        }
    }
}

void CVornalApplicationView::DrawToolPath(const Vornal::vnFrameDefCircular& frame,
                                          const Vornal::vnOrigin& origin) {
    const Point start = Apply(origin, frame.startPosition);
    const Point end = Apply(origin, frame.endPosition);
    Point normal = TurnedUnit(origin, frame.normal);
    const Point centre = Apply(origin, frame.centre);
    TracingSampleFailures(L"CVornalApplicationView::DrawToolPath()", [&] {
        cadcam::tw3dPolyLine<float> polyline;
        try {
            VerifierUtil::twvArcCutPolygonalization::Polygonize(start, end, centre, normal, ArcAngleStep,
                                                                polyline);
        } catch (const misc::twException& e) {
            AppTrace(e.GetErrorMessage());
        }
        for (auto segment = polyline.LinesBegin(); segment != polyline.LinesEnd(); ++segment) {
            Vertex(segment->GetStartPoint());
            Vertex(segment->GetEndPoint());
        }
    });
}

void CVornalApplicationView::DrawPathHelix(const Vornal::vnFrameDefHelix& frame,
                                           const Vornal::vnOrigin& origin) {
    VerifierUtil::twvPose start;
    const Point startPosition = Apply(origin, frame.startPosition);
    start.x = startPosition.x;
    start.y = startPosition.y;
    start.z = startPosition.z;
    start.orientation = QuaternionProduct(origin.rotation, frame.startOrientation);
    const Point centre = Apply(origin, frame.centre);
    const Point axis = TurnedUnit(origin, frame.normal);
    if (IsZero(axis)) {
        throw twcadcamException(2189, nullptr);
    }
    TracingSampleFailures(L"CVornalApplicationView::DrawPathHelix()", [&] {
        VerifierUtil::twvArcSweepCutStepInterpolator steps(HelixLengthStep, start, frame.sweepAngle, centre,
                                                           axis, frame.heightChange, frame.radiusChange, 0.1f,
                                                           HelixAngleStep, true);
        const float step = steps.GetStep();
        const double count = step != 0.0f ? std::fabs(std::trunc(1.0 / step)) : 0.0;
        Point previous = startPosition;
        VerifierUtil::twvPose pose;
        float sweepStep = 0.0f;
        float heightStep = 0.0f;
        float radiusStep = 0.0f;
        for (double k = 0.0; k < count + 2.0 && steps.Next(pose, sweepStep, heightStep, radiusStep);
             k += 1.0) {
            const Point position{pose.x, pose.y, pose.z};
            Vertex(previous);
            Vertex(position);
            previous = position;
        }
    });
}

void CVornalApplicationView::DrawLabelInt(const char* prefix, int number, const Point& position,
                                          const Vornal::vnColor& colour) {
    char text[100];
    std::snprintf(text, sizeof text, "%s %d", prefix, number);
    glDisable(GL_DEPTH_TEST);
    twGLText().DrawText(position, colour.red, colour.green, colour.blue, 0.0f, text);
    glEnable(GL_DEPTH_TEST);
}
