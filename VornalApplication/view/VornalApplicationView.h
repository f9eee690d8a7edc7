#pragma once

#include "view/InfoBox.h"
#include "view/OglInput.h"
#include "view/OglListSlot.h"
#include "view/OglPathCache.h"
#include "view/OglState.h"
#include "view/OglViewHelper.h"
#include "view/OglViewWindow.h"

#include "twVornalInterface/vnGeometrieDef.h"
#include "twVornalInterface/vnMoveDef.h"
#include "twVornalInterface/vnTypes.h"

#include "cadcam/tw3dBoundingBox.h"
#include "cadcam/twPoint.h"
#include "misc/twException.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class CVornalApplicationDoc;

// The document's view without its window: the frames drawn into the view's OpenGL context (the
// library's opaque and transparent passes, then the view's overlays), the cached overlay lists, the
// camera fits and the tool path overlay. The window toolkit's canvas owns one, hands it its events
// and lends it the window through OglViewWindow, which must outlive it.
//
// A failure inside a frame never leaves GL half-way: the open primitive is ended, a list being
// recorded is closed and deleted, attributes and matrices are popped back to where the frame began.
// The failure is reported once, after the paint has returned; until the user has answered, paints
// draw nothing.
class CVornalApplicationView {
public:
    using Point = cadcam::twTPoint3d<float>;

    explicit CVornalApplicationView(OglViewWindow& window);
    ~CVornalApplicationView();
    CVornalApplicationView(const CVornalApplicationView&) = delete;
    CVornalApplicationView& operator=(const CVornalApplicationView&) = delete;

    // The document the view shows, or none; it must outlive the view or be detached first.
    void SetDocument(CVornalApplicationDoc* document) { document_ = document; }
    CVornalApplicationDoc* GetDocument() const { return document_; }

    // ---- The window's life ----

    // After start-up and every open: a document of more than one process keeps the context, its font
    // and lists; otherwise the context is made anew and the cached overlays start over.
    void OnInitialUpdate();
    // Width and height in framebuffer pixels.
    void OnSize(unsigned type, int width, int height);
    // Deletes the cached overlays in their context, then releases it.
    void OnDestroy();

    // ---- A frame ----

    // One complete frame, or nothing without a document, a library or a context.
    void OnDraw();
    // The record for a process, or for the tools with process -1 (the process defaults stand in for
    // the process's settings then).
    Vornal::vnDrawSettings GetDrawSettings(const Vornal::vnProcessID& process) const;
    // A packed 0x00BBGGRR colour with the alpha.
    static Vornal::vnColor ColorFromRGB(std::uint32_t color, float alpha);
    // The overlays, unlit, on top of the library's passes.
    bool DrawOverlays();
    // Whether a failure of a frame waits to be reported or its report is open.
    bool IsReportingFailure() const { return failure_.has_value(); }

    // ---- Cached overlays ----
    // Outside a paint: each makes the context current first; without one the lists are void anyway.

    void DeleteDisplayLists();
    void DeleteMeasureBoxList();
    void DeleteEdgeLinesList();

    const OglListSlot& GetOperationPathsSlot() const { return operationPaths_; }
    // What the view keeps of the tool paths it draws from arrays.
    OglPathCache& GetPathCache() { return pathCache_; }
    const OglListSlot& GetMeasureBoxSlot() const { return measureBox_; }
    const OglListSlot& GetEdgeLinesSlot() const { return edgeLines_; }

    // ---- Camera fits ----
    // Neither repaints; both leave a camera that every camera operation can work from.

    // Looks from the diagonal at a box around every process's workpiece.
    void ResetViewer();
    // Looks along -x at the last process's workpiece.
    void FitToLastWorkpiece();

    // ---- Tool path overlay ----

    // The paths of the operations the settings choose, cached until the document marks them dirty.
    // Long paths are read a slice a paint: each paint shows what is ready and asks for the next.
    void DrawOperationPaths();
    // The vertices of one operation's moves into the open primitive. Start and end get the first and
    // the last move's end points when those moves are straight.
    void DrawPath(const Vornal::vnOperationID& operation, Point& start, Point& end);
    void DrawToolPath(const Vornal::vnFrameDefCircular& frame, const Vornal::vnOrigin& origin);
    void DrawPathHelix(const Vornal::vnFrameDefHelix& frame, const Vornal::vnOrigin& origin);
    // The red start point with the operation's label and the green end point.
    void DrawPathMarkers(const OglPathCache::Operation& operation);
    // "<prefix> <number>" in the colour, over everything drawn so far.
    void DrawLabelInt(const char* prefix, int number, const Point& position, const Vornal::vnColor& colour);

    // ---- Measurement and stock edge lines ----
    // The positions pick one contour of the list and one element of each picked contour from 0; -1
    // picks all, anything else past the ends nothing.

    // The measurement's contours and height, computed by the library when the list is recorded.
    void DrawMeasureBox();
    // The plane point and its normal, in every frame once the document has a measurement.
    void DrawMeasurePlane();
    // The translucent walls of the picked contours, rising by height along the normal.
    void DrawContour(const Vornal::vnContourList& contours, float height, const Point& normal,
                     int positionInList, int positionInContour);
    // Base and top edges of the picked contours with points at their ends.
    void DrawContourElements(const Vornal::vnContourList& contours, float height, const Point& normal,
                             int positionInList, int positionInContour);
    // "<text> <value with two decimals>" in the colour (red, green, blue), over everything drawn so far.
    void DrawLabelFloat(const char* text, float value, const Point& position,
                        const std::array<float, 3>& colour);
    // The edge lines of every process that shows them, over the scene.
    void DrawEdgeLines();

    // ---- Boxes ----

    // Walls rising along the direction from the bottom face, and the edges of both faces over the scene.
    // Throws for a box that has never been extended.
    void DrawBox(const cadcam::tw3dBoundingBox<float>& box, const Point& direction,
                 const std::array<float, 3>& colour);
    // The tool and stock boxes the library reports, as the settings ask.
    void DrawBoundingBoxes();
    // ---- Axis cross and information boxes ----

    // 50 units along each world axis, whatever the scene's size.
    void DrawCoordinateSystem();
    // One box for each picked point or line; each draw rewrites the record's box corners, which are
    // what the mouse finds a box by.
    void DrawPointInfos();
    void DrawLineInfos();
    // A box of the text's ";"-separated lines, its leader starting next to the anchor in the window
    // direction in which the direction runs from it. The corners drawn come back in window pixels.
    void DrawInfoBox(const Point& anchor, const Point& direction, const Point& offset,
                     const InfoBoxStyle& style, const misc::twstring& text, Point& boxMinimum,
                     Point& boxMaximum);
    // World and window (y from the bottom, depth 0..1) through the current matrices and viewport.
    Point Project(const Point& world) const;
    Point UnProject(const Point& window) const;

    // ---- Input ----
    // Points are in framebuffer pixels, y from the top; keys is the key-state word of the message.
    // Nothing escapes: a camera step that fails is dropped, other failures are reported to the user.

    // Drags the box under the cursor with Ctrl (points) or Shift (lines), or else the camera.
    void OnMouseMove(unsigned keys, const OglInput::WindowPoint& point);
    void OnMouseWheel(unsigned keys, int delta, const OglInput::WindowPoint& point);
    // Whether the character is one of the view's keys.
    bool OnChar(wchar_t character);
    void OnKeyDown(OglInput::Arrow arrow);
    // With Ctrl removes the point box under the cursor or picks stock points; with Shift the same
    // for edge lines. Whether the gesture was one of those.
    bool OnLButtonDblClk(unsigned keys, const OglInput::WindowPoint& point);

    OglViewHelper& GetHelper() { return helper_; }
    const OglViewHelper& GetHelper() const { return helper_; }
    OglViewer& GetViewer() { return helper_.GetViewer(); }

private:
    // A failure of a frame: the library's exception, or none for anything else.
    struct Failure {
        std::optional<misc::twException> libraryException;
    };

    void DrawFrame();
    // The clear, the projection, the camera and the lights of a frame, for a frame or a pick.
    void PrepareFrame();
    // The opaque pass, or the transparent one: the stock, the tools and the chain elements of that pass.
    void DrawPass(const std::vector<Vornal::vnProcessID>& processes, bool transparent);
    float GetStockAlpha(const Vornal::vnProcessID& process) const;
    float GetToolAlpha() const;
    std::vector<Vornal::vnOperationID> ChoosePathOperations(float time) const;
    // What the path cache holds, each operation's strip, points and markers in turn: exactly, or with
    // a window in the chunks it shows, thinned to about a pixel. Whether all was drawn as it should.
    bool DrawCachedPaths(const OglPathCache::WindowMapping* window);
    // The view's own primitives; a failure between the two ends the primitive before anything else.
    void BeginPrimitive(unsigned mode);
    void EndPrimitive();
    void RestoreAfterFailure();
    // A cached overlay that failed while recorded: its primitive ended, its list closed and deleted, the
    // stacks back at the depths it began with. The frame goes on; the failure, the library's exception
    // or none for anything else, is reported after the paint.
    void RestoreOverlay(OglListSlot& slot, const OglState::StackDepths& depths);
    // Traces, restores GL and queues the report for after the paint.
    void AbandonOverlay(OglListSlot& slot, const OglState::StackDepths& depths,
                        const misc::twException* exception);
    void ReportAfterPaint(Failure failure);
    void ReportFailure();
    // The box's corners from its anchor p, stored in the record's box fields, and the box drawn.
    void LayoutInfoBox(const Point& p, const std::vector<misc::twstring>& lines, const InfoBoxStyle& style,
                       Point& boxMinimum, Point& boxMaximum);
    void DrawInfoBoxLeader(const InfoBoxStyle& style, const Point& marker, const Point& p);
    void DrawInfoBoxShadow(const Point& lowerLeft, const Point& lowerRight, const Point& upperRight,
                           const InfoBoxStyle& style);
    void DrawInfoBoxBody(const InfoBoxStyle& style, const InfoBox::Corners& corners);
    void DrawInfoBoxText(const Point& lowerLeft, const std::vector<misc::twstring>& lines,
                         const InfoBoxStyle& style);
    // Viewport height for the input handlers, whose points have y from the top.
    int ViewportHeight();
    // Adds the picks at the point: stock points or, with lines, stock edge lines.
    void Pick(bool lines, const OglInput::WindowPoint& point);
    // Runs an input handler's work; a failure is reported. False when it failed or when the report
    // closed the view, which must then not be touched.
    template <class Body>
    bool RunInput(Body&& body);
    // Places the camera as the fit to all processes does for none.
    void PlaceDefaultCamera();
    // What the scene is measured for: a fit, for which a workpiece the library hands back empty is a
    // failure and a shape of no known kind is traced, or the planes of a projection, which pass over both.
    enum class SceneUse { Fit, Planes };
    struct SceneBounds {
        // The box the fit to all looks at: a start box about the origin grown by every workpiece (a
        // shape without a box by the cube standing in for it) and every visible chain element.
        cadcam::tw3dBoundingBox<float> fit;
        // What of that the workpieces and the chain elements gave.
        cadcam::tw3dBoundingBox<float> found;
    };
    SceneBounds MeasureScene(SceneUse use) const;
    // Hands the scene's box to the projection, whose planes follow the camera about it; a failure of
    // the library keeps the box it had.
    void FollowScene();
    std::array<OglListSlot*, 3> Slots();
    void ForEachSlot(void (OglListSlot::*action)());

    OglViewWindow& window_;
    CVornalApplicationDoc* document_ = nullptr;
    OglViewHelper helper_;
    OglListSlot operationPaths_;
    OglPathCache pathCache_;
    OglListSlot measureBox_;
    OglListSlot edgeLines_;
    bool primitiveOpen_ = false;
    std::optional<Failure> failure_;
    // Where the last mouse move was for the box drag (y from the bottom), none before the first.
    std::optional<std::array<float, 2>> boxDragLast_;
    // Where the stacks stood when the frame began.
    OglState::StackDepths frameDepths_;
    // Work queued for after the paint checks this before touching the view.
    std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
};
