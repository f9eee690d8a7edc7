/*
 * Draws the measurement overlays: a measure box whose walls rise from picked contour elements
 * along a plane normal by the measured height, with edges, a height marker and a label; a
 * measurement plane marker; and each process's stock edge lines. The box and the edge lines are
 * recorded into the slots measureBox_ and edgeLines_ on first draw and replayed until dropped. GL
 * stack depths are noted before recording, so on failure RestoreOverlay closes any open primitive,
 * drops the slot and unwinds; AbandonOverlay also reports drawing failures after the paint.
 */
#include "view/VornalApplicationView.h"

#include "document/AppTrace.h"
#include "document/SettingsKeys.h"
#include "document/VornalApplicationDoc.h"
#include "document/twContourSelection.h"
#include "view/twGLText.h"

#include "cadcam/tw3dGeometry.h"
#include "cadcam/tw3dPolygonizer.h"
#include "cadcam/twcadcamException.h"

#include <GL/gl.h>

#include <algorithm>
#include <charconv>
#include <string>
#include <vector>

namespace Key = SettingsKeys;

namespace {

using Point = CVornalApplicationView::Point;
using Point3d = cadcam::twTPoint3d<double>;
using Curve = cadcam::tw3dGeometry<double>;

struct Rgba {
    float red, green, blue, alpha;
};
// All three overlay colours are half transparent, for the GL_SRC_ALPHA blending enabled where they
// are drawn.
constexpr Rgba ArcColour{1.0f, 1.0f, 0.2f, 0.5f};
constexpr Rgba LineColour{0.2f, 0.7f, 0.2f, 0.5f};
constexpr Rgba PlaneColour{0.7f, 0.2f, 0.2f, 0.5f};
constexpr std::array<float, 3> LabelColour{1.0f, 1.0f, 0.2f};

// Walls are sampled at the geometry library's double tolerance, edges at the float one the edge lines
// have always been drawn with; both keep a chord within 0.05 of the arc.
constexpr double WallChordTolerance = 0.05;
constexpr double EdgeChordTolerance = 0.05f;
// Where the plane's normal line ends, in scene units.
constexpr float PlaneNormalLength = 10.0f;

void Colour(const Rgba& c) {
    glColor4f(c.red, c.green, c.blue, c.alpha);
}

void Vertex(const Point3d& p) {
    glVertex3d(p.x, p.y, p.z);
}

void Vertex(const Point& p) {
    glVertex3f(p.x, p.y, p.z);
}

// Widens a float scene point to the double precision of the geometry library.
Point3d Widened(const Point& p) {
    return {p.x, p.y, p.z};
}

// The plane's normal made a unit vector in floats; a zero normal has no direction to draw along.
Point UnitNormal(const Vornal::vnPlaneDef& plane) {
    const Point& n = plane.GetNormal();
    if (n.x == 0.0f && n.y == 0.0f && n.z == 0.0f) {
        throw twcadcamException(2189, nullptr);
    }
    // Example: the normal (0,0,2) has length 2 and gives (0,0,1).
    return n * (1.0f / cadcam::Length(n));
}

// Polygonizes the arc within the tolerance. Consecutive points k-1 and k are the ends of one
// chord, so n points give n-1 chords.
std::vector<Point3d> Chords(const Curve& arc, double tolerance) {
    cadcam::tw3dPolyLine<double> polyline;
    cadcam::Polygonize(arc, polyline, tolerance);
    return polyline.GetPoints();
}

// Visits the picked elements of the picked contours in order. An entry that is a single curve rather
// than a contour counts as its only element, as in the text dumps; an empty pointer is met only when
// it is picked.
template <class Visit>
void ForEachPickedElement(const Vornal::vnContourList& contours, int positionInList, int positionInContour,
                          Visit&& visit) {
    // positionInList chooses which list entries are visited and positionInContour which elements
    // of each, as SelectedPositions yields them.
    for (std::size_t i : SelectedPositions(positionInList, contours.size())) {
        const Curve& entry = *contours[i];
        const auto* contour = dynamic_cast<const cadcam::tw3dContour<double>*>(&entry);
        if (contour == nullptr) {
            // A bare curve is visited when SelectedPositions yields any position for a count of
            // one.
            if (!SelectedPositions(positionInContour, 1).empty()) {
                visit(entry);
            }
            continue;
        }
        // The elements are copied into a vector so they can be reached by the positions
        // SelectedPositions returns.
        const std::vector<cadcam::tw3dContour<double>::Element> elements(contour->GetElements().begin(),
                                                                         contour->GetElements().end());
        for (std::size_t j : SelectedPositions(positionInContour, elements.size())) {
            visit(*elements[j]);
        }
    }
}

// Returns null for any curve that is not an arc; the drawing lambdas test for arcs first, then for
// lines.
const cadcam::tw3dArc<double>* AsArc(const Curve& curve) {
    return dynamic_cast<const cadcam::tw3dArc<double>*>(&curve);
}

const cadcam::tw3dLine<double>* AsLine(const Curve& curve) {
    return dynamic_cast<const cadcam::tw3dLine<double>*>(&curve);
}

} // namespace

// ---- Measure box ----

void CVornalApplicationView::DrawMeasureBox() {
    // Nothing is drawn without a library, at least one process, the box switched on, and both a
    // result and a definition.
    if (document_ == nullptr || document_->GetManager() == nullptr || document_->GetProcessCount() == 0 ||
        !document_->GetShowMeasurementbox()) {
        return;
    }
    const misc::twAutoPointer<Vornal::vnRemainingStockAreaDef> result = document_->GetMeasurementResult();
    const misc::twAutoPointer<Vornal::vnRemainingStockAreaDef> definition =
        document_->GetMeasurementDefinition();
    if (!result || !definition) {
        return;
    }
    // A recorded list is replayed as it is; the calculation below runs only while the slot is
    // empty.
    if (measureBox_.IsValid()) {
        measureBox_.Call();
        return;
    }
    Vornal::twVornalInterface& manager = *document_->GetManager();
    std::vector<Vornal::vnProcessID> processes;
    manager.GetProcessIDs(processes);
    // Only valid processes that have a workpiece take part in the calculation.
    std::erase_if(processes, [&](const Vornal::vnProcessID& process) {
        return !document_->IsProcessValid(process) || !manager.HasWorkpiece(process);
    });

    // Depths are taken before recording begins, so any failure below can unwind to them.
    const OglState::StackDepths depths = OglState::CurrentStackDepths();
    const bool recording = measureBox_.BeginRecording();
    // The library's part fails quietly: the next paint asks it again.
    float height = 0.0f;
    try {
        // The contours and plane must be set on result before the height is computed from it.
        result->SetContours(manager.CalculateMeasurementContour(
            processes, *definition->GetPlane(), *definition->GetContours(), document_->GetMaxRadius(),
            document_->GetThreshold()));
        result->SetPlane(definition->GetPlane());
        height = manager.CalculateMeasurementHeight(processes, result);
    } catch (const misc::twException& e) {
        AppTrace(L"EXCEPTION: CVornalApplicationView::DrawMeasureBox() : " + e.GetErrorMessage());
        RestoreOverlay(measureBox_, depths);
        return;
    } catch (...) {
        AppTrace(L"EXCEPTION: CVornalApplicationView::DrawMeasureBox() : unknown error.");
        RestoreOverlay(measureBox_, depths);
        return;
    }

    try {
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glEnable(GL_BLEND);
        const int positionInList = document_->GetPositionInList();
        const int positionInContour = document_->GetPositionInContour();
        const bool constrain = document_->GetShowConstrainContour();
        const bool intersection = document_->GetShowIntersectionContour();
        const Point up{0.0f, 0.0f, 1.0f};

        // The constraint contour is drawn at height zero along +Z, while the intersection contour
        // is raised by the measured height along the result plane's normal.
        if (constrain) {
            DrawContour(*definition->GetContours(), 0.0f, up, positionInList, positionInContour);
        }
        if (intersection) {
            DrawContour(*result->GetContours(), height, result->GetPlane()->GetNormal(), positionInList,
                        positionInContour);
        }
        // Edges, points and the height show through the scene.
        glDepthFunc(GL_ALWAYS);
        glLineWidth(2.0f);
        if (constrain) {
            DrawContourElements(*definition->GetContours(), 0.0f, up, positionInList, positionInContour);
        }
        if (intersection) {
            DrawContourElements(*result->GetContours(), height, result->GetPlane()->GetNormal(),
                                positionInList, positionInContour);
        }
        glLineWidth(1.0f);

        const Vornal::vnPlaneDef& plane = *definition->GetPlane();
        const Point& p = plane.GetPoint();
        // Example: plane point (0,0,5), normal (0,0,2) and height 3 give top (0,0,8), where the
        // label is placed.
        const Point top = p + UnitNormal(plane) * height;
        Colour(ArcColour);
        glPointSize(4.0f);
        BeginPrimitive(GL_POINTS);
        Vertex(p);
        EndPrimitive();
        glPointSize(1.0f);
        glLineWidth(2.0f);
        BeginPrimitive(GL_LINES);
        Vertex(p);
        Vertex(top);
        EndPrimitive();
        glLineWidth(1.0f);
        glPointSize(1.0f);
        glDisable(GL_BLEND);

        // The label is drawn after blending has been turned off.
        DrawLabelFloat("Height : ", height, top, LabelColour);

        glDepthFunc(GL_LESS);
        glDepthMask(GL_TRUE);
        glPopAttrib();
    } catch (const misc::twException& e) {
        AbandonOverlay(measureBox_, depths, &e);
        return;
    } catch (...) {
        AbandonOverlay(measureBox_, depths, nullptr);
        return;
    }
    // Without a list the box was only drawn; the next frame tries to cache it again.
    if (recording) {
        measureBox_.EndRecording();
    }
}

void CVornalApplicationView::DrawMeasurePlane() {
    if (document_ == nullptr) {
        return;
    }
    // Before the document's first reset there is no measurement to mark.
    const misc::twAutoPointer<Vornal::vnRemainingStockAreaDef> definition =
        document_->GetMeasurementDefinition();
    if (!definition) {
        return;
    }
    const Vornal::vnPlaneDef& plane = *definition->GetPlane();
    const Point& p = plane.GetPoint();
    // The normal is made a unit vector before any GL state is pushed, so a zero normal throws with
    // the attribute stack untouched. Example: point (1,2,3) and normal (0,0,-4) give end (1,2,-7).
    const Point end = p + UnitNormal(plane) * PlaneNormalLength;

    // Unlike the measure box and the edge lines, this marker is not cached; it is drawn afresh on
    // every call.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_BLEND);
    glDepthFunc(GL_ALWAYS);
    glDepthMask(GL_FALSE);
    Colour(PlaneColour);
    glPointSize(4.0f);
    BeginPrimitive(GL_POINTS);
    Vertex(p);
    EndPrimitive();
    glPointSize(1.0f);
    glLineWidth(2.0f);
    BeginPrimitive(GL_LINES);
    Vertex(p);
    Vertex(end);
    EndPrimitive();
    glLineWidth(1.0f);
    glPointSize(1.0f);
    glDepthFunc(GL_LESS);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glPopAttrib();
}

void CVornalApplicationView::DrawContour(const Vornal::vnContourList& contours, float height,
                                         const Point& normal, int positionInList, int positionInContour) {
    if (document_ == nullptr) {
        return;
    }
    // The contours are passed in, yet drawing still needs the measurement result; without one
    // nothing is drawn.
    const misc::twAutoPointer<Vornal::vnRemainingStockAreaDef> result = document_->GetMeasurementResult();
    if (!result) {
        return;
    }
    // The walls belong to a measurement: without its plane there is none.
    if (!result->GetPlane()) {
        misc::ThrowNullPointerException();
    }
    // Example: normal (0,0,1) and height 2 give rise (0,0,2), the offset of every wall's top edge.
    const Point3d rise = Widened(normal * height);
    // One quad per segment: the base from a to b, then the raised copy back from b to a.
    const auto wall = [&](const Point3d& a, const Point3d& b) {
        Vertex(a);
        Vertex(b);
        Vertex(b + rise);
        Vertex(a + rise);
    };
    ForEachPickedElement(contours, positionInList, positionInContour, [&](const Curve& element) {
        if (AsArc(element) != nullptr) {
            // Each chord of an arc becomes its own quad, so an arc polygonized into n points gives
            // n-1 quads.
            const std::vector<Point3d> points = Chords(element, WallChordTolerance);
            BeginPrimitive(GL_QUADS);
            Colour(ArcColour);
            for (std::size_t k = 1; k < points.size(); ++k) {
                wall(points[k - 1], points[k]);
            }
            EndPrimitive();
        } else if (const cadcam::tw3dLine<double>* line = AsLine(element)) {
            BeginPrimitive(GL_QUADS);
            Colour(LineColour);
            wall(line->GetStartPoint(), line->GetEndPoint());
            EndPrimitive();
        } else {
            // Elements that are neither arcs nor lines are traced and skipped.
            AppTrace(L"Contur type unknown");
        }
    });
}

void CVornalApplicationView::DrawContourElements(const Vornal::vnContourList& contours, float height,
                                                 const Point& normal, int positionInList,
                                                 int positionInContour) {
    // Large points mark each element's corners; the size is set back to one at the end.
    glPointSize(7.0f);
    const Point3d rise = Widened(normal * height);
    // Four points: the start and end of the base and their raised copies.
    const auto corners = [&](const Rgba& colour, const Point3d& s, const Point3d& e) {
        BeginPrimitive(GL_POINTS);
        Colour(colour);
        Vertex(s);
        Vertex(e);
        Vertex(e + rise);
        Vertex(s + rise);
        EndPrimitive();
    };
    ForEachPickedElement(contours, positionInList, positionInContour, [&](const Curve& element) {
        if (AsArc(element) != nullptr) {
            const std::vector<Point3d> points = Chords(element, EdgeChordTolerance);
            // An arc's corners come from its own start and end, not from the chords.
            corners(ArcColour, element.GetStartPoint(), element.GetEndPoint());
            BeginPrimitive(GL_LINES);
            Colour(ArcColour);
            // GL_LINES pairs vertices, so each chord gives its base segment and, from the two
            // raised vertices, its top segment; no vertical lines join them.
            for (std::size_t k = 1; k < points.size(); ++k) {
                Vertex(points[k - 1]);
                Vertex(points[k]);
                Vertex(points[k] + rise);
                Vertex(points[k - 1] + rise);
            }
            EndPrimitive();
        } else if (const cadcam::tw3dLine<double>* line = AsLine(element)) {
            const Point3d& s = line->GetStartPoint();
            const Point3d& e = line->GetEndPoint();
            corners(LineColour, s, e);
            // As segments, the four corners give the base edge and the top edge.
            BeginPrimitive(GL_LINES);
            Colour(LineColour);
            Vertex(s);
            Vertex(e);
            Vertex(e + rise);
            Vertex(s + rise);
            EndPrimitive();
        }
    });
    glPointSize(1.0f);
}

void CVornalApplicationView::DrawLabelFloat(const char* text, float value, const Point& position,
                                            const std::array<float, 3>& colour) {
    // The value with two decimals whatever locale the toolkit has set.
    char number[64];
    const std::to_chars_result written =
        std::to_chars(number, number + sizeof number, value, std::chars_format::fixed, 2);
    // to_chars writes no terminator; written.ptr marks the end of the digits. Example: "Height : "
    // with 3.5f gives "Height :  3.50", with two spaces because the text already ends in one.
    std::string label = std::string(text) + ' ' + std::string(number, written.ptr);
    constexpr std::size_t LabelCapacity = 99;
    // The label is cut to at most 99 characters before drawing.
    label.resize(std::min(label.size(), LabelCapacity));
    // Depth testing is off only for the text and is switched on afterwards, whatever its earlier
    // state.
    glDisable(GL_DEPTH_TEST);
    twGLText().DrawText(position, colour[0], colour[1], colour[2], 0.0f, label);
    glEnable(GL_DEPTH_TEST);
}

// ---- Stock edge lines ----

void CVornalApplicationView::DrawEdgeLines() {
    if (document_ == nullptr || document_->GetManager() == nullptr) {
        return;
    }
    // As with the measure box, a recorded list is replayed and nothing is asked of the library.
    if (edgeLines_.IsValid()) {
        edgeLines_.Call();
        return;
    }
    Vornal::twVornalInterface& manager = *document_->GetManager();
    const OglState::StackDepths depths = OglState::CurrentStackDepths();
    const bool recording = edgeLines_.BeginRecording();
    try {
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glEnable(GL_BLEND);
        // The lines show through the stock they lie on.
        glDepthFunc(GL_ALWAYS);
        glLineWidth(2.0f);
        std::vector<Vornal::vnProcessID> processes;
        manager.GetProcessIDs(processes);
        for (const Vornal::vnProcessID& process : processes) {
            if (!document_->IsProcessValid(process) || !manager.HasWorkpiece(process)) {
                continue;
            }
            // Each process's settings decide whether its edges show, the threshold for finding
            // them, and which entries and elements are drawn.
            const Properties& bag = document_->m_processSettings.Get(process);
            if (!bag.Get(Key::StockEdgesShow).ToBool()) {
                continue;
            }
            const double threshold = bag.Get(Key::StockEdgesThreshold).ToFloat();
            const Vornal::vnContourListPointer lines = manager.GetStockEdgeLines(process, threshold);
            // A missing or empty list is traced and skipped; the other processes are still drawn.
            if (!lines || lines->empty()) {
                AppTrace(L"WARNING: CVornalApplicationView::DrawEdgeLines() : edge lines contour is empty!");
                continue;
            }
            // Edges are drawn at height zero, so each element's raised points and top segment fall
            // on its base.
            DrawContourElements(*lines, 0.0f, {0.0f, 0.0f, 1.0f},
                                bag.Get(Key::StockEdgesPositionInList).ToInt(),
                                bag.Get(Key::StockEdgesPositionInContour).ToInt());
        }
        glDisable(GL_BLEND);
        glDepthFunc(GL_LESS);
        glDepthMask(GL_TRUE);
        glPopAttrib();
    } catch (const misc::twException& e) {
        AbandonOverlay(edgeLines_, depths, &e);
        return;
    } catch (...) {
        AbandonOverlay(edgeLines_, depths, nullptr);
        return;
    }
    if (recording) {
        edgeLines_.EndRecording();
    }
}

// ---- Failures of the cached overlays ----

void CVornalApplicationView::RestoreOverlay(OglListSlot& slot, const OglState::StackDepths& depths) {
    // Between glBegin and glEnd most GL calls are errors, so an open primitive is closed before
    // the stacks are popped.
    if (primitiveOpen_) {
        EndPrimitive();
    }
    // Dropping the slot makes the next paint record the overlay anew.
    slot.Drop();
    OglState::PopTo(depths);
}

void CVornalApplicationView::AbandonOverlay(OglListSlot& slot, const OglState::StackDepths& depths,
                                            const misc::twException* exception) {
    AppTrace(exception != nullptr ? L"TW EXCEPTION " + exception->GetErrorMessage()
                                  : std::wstring(L"UNKNOWN EXCEPTION !"));
    RestoreOverlay(slot, depths);
    // The exception is copied for the report after the paint; an unknown failure is reported with
    // no exception.
    ReportAfterPaint(
        Failure{exception != nullptr ? std::optional<misc::twException>(*exception) : std::nullopt});
}
