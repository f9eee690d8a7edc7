#pragma once

#include "view/VornalApplicationView.h"

#include <wx/glcanvas.h>

#include <memory>

class CVornalApplicationDoc;

// The window of the document's view: an OpenGL canvas with one legacy (compatibility) context, in
// which the view draws its frames. The context can only be made current once the toolkit has
// realised the window, so an initial update that comes earlier finishes at the first paint or
// size event; frames asked for while a running call blocks the loop are drawn at once.
class twVNViewWindow : public wxGLCanvas {
public:
    twVNViewWindow(wxWindow* parent, CVornalApplicationDoc& document);
    ~twVNViewWindow() override;

    // The framework's initial update at start-up and after every open: a new context unless the
    // document holds more than one process.
    void OnInitialUpdate();
    // Drops the view's lists and releases the context while the window still exists (shut-down).
    void ReleaseContext();
    // Every view of the document redraws: at once while the library's time call runs (it keeps the
    // toolkit from painting, and an animated run draws each update it asks for), else at the next
    // paint, which after a command is once it has returned. No frame is drawn while a run is ending.
    void Invalidate();
    // Repaints once the toolkit has handled the messages waiting now, outside running calls; a paint
    // that comes first does instead.
    void InvalidateWhenIdle();
    // Makes the context current, draws a frame and swaps, outside any paint event.
    void DrawNow();

    // The view's cached display lists, dropped when what they show changes.
    void DeleteDisplayLists();
    void DeleteEdgeLinesList();
    void DeleteMeasureBoxList();
    // Fits the camera to the workpieces.
    void ResetViewer();

    CVornalApplicationView& GetView() { return *m_view; }
    bool HasContext() const { return m_view->GetHelper().HasRenderingContext(); }
    // Frames drawn so far, by paints and directly.
    int GetFrameCount() const { return m_frames; }

private:
    class Surface;

    bool IsRealised() const;
    void CreateContext();
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnIdle(wxIdleEvent& event);
    // Input goes to the view as the key-state word and framebuffer pixels; nothing escapes.
    void OnMouseMove(wxMouseEvent& event);
    void OnMouseWheel(wxMouseEvent& event);
    void OnLeftDoubleClick(wxMouseEvent& event);
    void OnButtonDown(wxMouseEvent& event);
    void OnChar(wxKeyEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    OglInput::WindowPoint FramebufferPoint(const wxMouseEvent& event) const;
    template <class Handler>
    void Guarded(const char* what, Handler&& handler);
    void Draw();

    CVornalApplicationDoc& m_document;
    std::unique_ptr<Surface> m_surface;
    std::unique_ptr<CVornalApplicationView> m_view;
    bool m_creationPending = false;
    bool m_idlePaint = false;
    int m_frames = 0;
};
