/*
 * Turns mouse, wheel and key input on the view into camera moves, drags and removals of
 * picked-point and picked-line boxes, measurement edits, and new picks on the workpiece or stock
 * edges. Window y is flipped to GL's bottom-up y through ViewportHeight before any box is
 * hit-tested. Calls into the library go through RunInput, or through the document's RunGuarded
 * with a weak_ptr taken from alive_, so nothing touches the view after such a call if alive_ has
 * expired meanwhile. Most handlers end by invalidating the window so the next paint shows the
 * change.
 */
#include "view/VornalApplicationView.h"

#include "document/AppTrace.h"
#include "document/SettingsKeys.h"
#include "document/VornalApplicationDoc.h"

#include "cadcam/tw3dGeometry.h"

#include <GL/gl.h>

#include <algorithm>
#include <array>

namespace Key = SettingsKeys;
using OglInput::WindowPoint;

namespace {

// Inside a box's rectangle, its edges excluded.
template <class Record>
bool Contains(const Record& record, float x, float y) {
    return record.boxMinimum.x < x && x < record.boxMaximum.x && record.boxMinimum.y < y &&
           y < record.boxMaximum.y;
}

// The first box in list order under the window point, or none.
template <class Record>
auto FindBoxAt(std::vector<Record>& records, float x, float y) {
    // Returns an iterator so callers can edit or erase the hit box in place; end() means nothing
    // was hit.
    return std::find_if(records.begin(), records.end(), [&](const Record& r) { return Contains(r, x, y); });
}

} // namespace

// Runs body under the document's guard. The weak_ptr is taken before the call, so if alive_ is
// released while body runs the result is false and callers must not touch the view's members; a
// body that does not complete also gives false.
template <class Body>
bool CVornalApplicationView::RunInput(Body&& body) {
    const std::weak_ptr<const bool> alive = alive_;
    const bool completed = document_->RunGuarded(std::forward<Body>(body));
    return completed && !alive.expired();
}

// Height used to flip window y into GL y. It falls back to the framebuffer height when the GL
// context cannot be made current.
int CVornalApplicationView::ViewportHeight() {
    if (!helper_.MakeCurrent()) {
        return window_.GetFramebufferSize().height;
    }
    std::array<GLint, 4> viewport{};
    glGetIntegerv(GL_VIEWPORT, viewport.data());
    return viewport[3];
}

void CVornalApplicationView::OnMouseMove(unsigned keys, const WindowPoint& point) {
    if (document_ == nullptr) {
        return;
    }
    const auto x = static_cast<float>(point.x);
    // Example: with a viewport height of 600, window y 100 becomes GL y 500.
    const auto y = static_cast<float>(ViewportHeight() - point.y);
    // The first move has no last point, so its delta is zero. Example: last (100,200), now
    // (110,195) gives delta (10,-5,0). The last point is stored on every move, held buttons or
    // not, so a drag's first delta is measured from the previous hover position.
    const std::array<float, 2> previous = boxDragLast_.value_or(std::array<float, 2>{x, y});
    boxDragLast_ = std::array<float, 2>{x, y};
    const Point delta{x - previous[0], y - previous[1], 0.0f};

    const auto dragBox = [&](auto& records) {
        // The box is looked up at the cursor's new position, not the previous one.
        const auto box = FindBoxAt(records, x, y);
        if (box == records.end()) {
            return false;
        }
        box->boxOffset = box->boxOffset + delta;
        window_.Invalidate();
        return true;
    };
    // Off any box the gesture falls through to the camera, which holds still for it and starts the
    // next drag afresh.
    if (keys == (OglInput::LeftButton | OglInput::Control) && dragBox(document_->m_pickedPoints)) {
        return;
    }
    if (keys == (OglInput::LeftButton | OglInput::Shift) && dragBox(document_->m_pickedLines)) {
        return;
    }
    // The camera helper reports whether it acted on the move. The move cursor shows while it does;
    // the arrow shows only when no button or key is held.
    if (helper_.OnMouseMove(keys, point, helper_.GetViewer())) {
        window_.SetCursor(OglCursor::SizeAll);
    } else if (keys == 0) {
        window_.SetCursor(OglCursor::Arrow);
    }
    // Hovering with no keys held causes no repaint.
    if (keys != 0) {
        window_.Invalidate();
    }
}

void CVornalApplicationView::OnMouseWheel(unsigned /*keys*/, int delta, const WindowPoint& /*point*/) {
    if (document_ == nullptr) {
        return;
    }
    // A failing zoom step is traced and lost, and the view still repaints.
    window_.SetCursor(OglCursor::SizeAll);
    try {
        helper_.GetViewer().Zoom(OglInput::WheelStep(delta));
    } catch (const misc::twException& e) {
        AppTrace(L"CVornalApplicationView::OnMouseWheel zoom step dropped: " + e.GetFullMessage());
    }
    window_.Invalidate();
}

bool CVornalApplicationView::OnChar(wchar_t character) {
    using Command = OglInput::CharCommand;
    const Command command = OglInput::CommandFor(character);
    // Characters with no command are left unhandled (false) so other handlers can take them.
    if (document_ == nullptr || command.kind == Command::None) {
        return false;
    }
    CVornalApplicationDoc& document = *document_;
    Vornal::twVornalInterface* library = document.GetManager();
    bool carryOn = true;
    switch (command.kind) {
    // The measurement's operations report their own failures.
    case Command::MoveMeasurement:
        document.TransformMeasurementContour(command.vector.data());
        break;
    case Command::ScaleMeasurement:
        document.OnMeasurementKey(command.vector.data());
        break;
    case Command::MeasurementToZ:
        document.SetInitialContourToZ();
        break;
    case Command::Stop:
        document.RequestStop();
        // Drawn now, the frame would hold up the run the key is to end: the view repaints once the
        // running calls have returned.
        window_.InvalidateWhenIdle();
        return true;
    case Command::ResetViewer:
        // carryOn turns false when the guarded call fails or the view is gone; OnChar then reports
        // the key handled without touching window_.
        carryOn = RunInput([&] { ResetViewer(); });
        break;
    case Command::FitToLastWorkpiece:
        carryOn = RunInput([&] { FitToLastWorkpiece(); });
        break;
    case Command::KeyS:
        // Without a library the key does nothing, but it still counts as handled and repaints.
        carryOn = library == nullptr || RunInput([&] { library->HandleKeyS(); });
        break;
    case Command::KeyW:
        carryOn = library == nullptr || RunInput([&] { library->HandleKeyW(); });
        break;
    case Command::None:
        break;
    }
    if (!carryOn) {
        return true;
    }
    // Only commands that change the measurement call DeleteMeasureBoxList; view commands leave it
    // alone.
    if (command.ChangesMeasurement()) {
        DeleteMeasureBoxList();
    }
    window_.Invalidate();
    return true;
}

void CVornalApplicationView::OnKeyDown(OglInput::Arrow arrow) {
    if (document_ == nullptr) {
        return;
    }
    // Each arrow maps to an axis vector for the document's measurement arrow handling, and
    // DeleteMeasureBoxList always follows.
    const std::array<float, 3> axis = OglInput::AxisFor(arrow);
    document_->OnMeasurementArrowKey(axis.data());
    DeleteMeasureBoxList();
    window_.Invalidate();
}

bool CVornalApplicationView::OnLButtonDblClk(unsigned keys, const WindowPoint& point) {
    if (document_ == nullptr) {
        return false;
    }
    // Ctrl wins over Shift.
    const bool points = (keys & OglInput::Control) != 0;
    const bool lines = !points && (keys & OglInput::Shift) != 0;
    // With neither modifier held, the double-click is not consumed.
    if (!points && !lines) {
        return false;
    }
    const auto x = static_cast<float>(point.x);
    const auto y = static_cast<float>(ViewportHeight() - point.y);
    CVornalApplicationDoc& document = *document_;
    const auto removeBoxAt = [&](auto& records) {
        const auto box = FindBoxAt(records, x, y);
        if (box == records.end()) {
            return false;
        }
        records.erase(box);
        return true;
    };
    // A double-click on an existing box removes it (only the first hit) and refreshes the
    // properties; otherwise it picks anew, so the same gesture both adds and deletes.
    if (points ? removeBoxAt(document.m_pickedPoints) : removeBoxAt(document.m_pickedLines)) {
        document.Host().UpdateUIProperties(document.GetCurrentIndex());
        window_.Invalidate();
        return true;
    }
    Pick(lines, point);
    return true;
}

// The library casts its ray from the matrices and the viewport of a frame prepared as for drawing;
// the frame's modelview push is popped again, whatever happens.
void CVornalApplicationView::Pick(bool lines, const WindowPoint& point) {
    CVornalApplicationDoc& document = *document_;
    Vornal::twVornalInterface* library = document.GetManager();
    // Without a library or a current GL context nothing is picked; the view only repaints.
    if (library == nullptr || !helper_.MakeCurrent()) {
        window_.Invalidate();
        return;
    }
    // Stack depths are taken before PrepareFrame pushes, so PopTo unwinds exactly what the pick
    // added.
    const OglState::StackDepths depths = OglState::CurrentStackDepths();
    const Vornal::vnWindowPoint at{point.x, point.y};
    const auto pickAll = [&] {
        PrepareFrame();
        // Every valid process is tried, so one double-click can add one pick per process.
        for (const Vornal::vnProcessID& process : document.GetPropertyProcessIDs()) {
            if (!document.IsProcessValid(process)) {
                continue;
            }
            if (!lines) {
                PickedPointInfo picked;
                picked.process = process;
                // Operation and move start at -1 and keep that value wherever PickWorkpiecePoint
                // does not write them.
                picked.operation = Vornal::vnOperationID(-1);
                picked.move = Vornal::vnMoveID(-1);
                if (library->PickWorkpiecePoint(process, at, picked.position, picked.normal, picked.operation,
                                                picked.move, picked.deviation)) {
                    picked.time = library->GetSimulationTime();
                    document.m_pickedPoints.push_back(picked);
                    document.Host().UpdateUIProperties(document.GetCurrentIndex());
                }
                continue;
            }
            const Properties& bag = document.m_processSettings.Get(process);
            // Stock edges can be picked only on processes that show them, each at that process's
            // own threshold.
            if (!bag.Get(Key::StockEdgesShow).ToBool()) {
                continue;
            }
            const float threshold = bag.Get(Key::StockEdgesThreshold).ToFloat();
            cadcam::tw3dLine<double> edge;
            if (library->PickStockEdge(process, at, threshold, edge)) {
                PickedLineInfo picked;
                const auto start = edge.GetStartPoint();
                const auto end = edge.GetEndPoint();
                picked.start = {static_cast<float>(start.x), static_cast<float>(start.y),
                                static_cast<float>(start.z)};
                picked.end = {static_cast<float>(end.x), static_cast<float>(end.y),
                              static_cast<float>(end.z)};
                picked.process = process;
                picked.time = library->GetSimulationTime();
                document.m_pickedLines.push_back(picked);
                document.Host().UpdateUIProperties(document.GetCurrentIndex());
            }
        }
        OglState::PopTo(depths);
    };
    const std::weak_ptr<const bool> alive = alive_;
    // The result of RunGuarded is not used here; only whether the view still exists decides the
    // repaint.
    document.RunGuarded([&] {
        try {
            pickAll();
        } catch (...) {
            // GL is back before the user sees the report.
            OglState::PopTo(depths);
            throw;
        }
    });
    if (!alive.expired()) {
        window_.Invalidate();
    }
}
