#include "twVNViewWindow.h"

#include "document/AppTrace.h"
#include "document/VornalApplicationDoc.h"

#include "misc/twException.h"

#include <wx/dcclient.h>

#include <array>

namespace {

// RGBA, double buffered, depth 24 and stencil 8: the toolkit takes sizes as minimums, so asking for
// the original 32 bits of depth and stencil would match no visual at all.
wxGLAttributes CanvasAttributes() {
    wxGLAttributes attributes;
    attributes.PlatformDefaults().RGBA().DoubleBuffer().Depth(24).Stencil(8).EndList();
    return attributes;
}

} // namespace

// The canvas as the view's drawing surface.
class twVNViewWindow::Surface final : public OglSurface {
public:
    explicit Surface(twVNViewWindow& window) : m_window(window) {}

    bool AcquireDevice() override { return m_window.IsRealised(); }
    bool ChoosePixelFormat() override { return wxGLCanvas::IsDisplaySupported(CanvasAttributes()); }
    // The toolkit fixed the visual when it made the canvas.
    bool SetPixelFormat() override { return m_window.GetHandle() != nullptr; }
    bool CreateContext() override {
        m_context = std::make_unique<wxGLContext>(&m_window);
        if (!m_context->IsOK()) {
            m_context.reset();
            return false;
        }
        return true;
    }
    bool MakeCurrent() override {
        return m_context && m_window.IsRealised() && m_window.SetCurrent(*m_context);
    }
    // Deleting the context leaves the thread without a current one when it was current.
    void ReleaseContext() override { m_context.reset(); }
    void SwapBuffers() override { m_window.SwapBuffers(); }
    OglSize GetFramebufferSize() const override {
        const wxSize size = m_window.GetClientSize();
        const double scale = m_window.GetContentScaleFactor();
        return {static_cast<int>(size.x * scale), static_cast<int>(size.y * scale)};
    }

private:
    twVNViewWindow& m_window;
    std::unique_ptr<wxGLContext> m_context;
};

twVNViewWindow::twVNViewWindow(wxWindow* parent, CVornalApplicationDoc& document)
    : wxGLCanvas(parent, CanvasAttributes(), wxID_ANY, wxDefaultPosition, wxDefaultSize,
                 wxFULL_REPAINT_ON_RESIZE | wxWANTS_CHARS, "View"),
      m_document(document), m_surface(std::make_unique<Surface>(*this)) {
    // The whole window is painted by OpenGL; letting the toolkit erase it first only flickers.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &twVNViewWindow::OnPaint, this);
    Bind(wxEVT_SIZE, &twVNViewWindow::OnSize, this);
}

twVNViewWindow::~twVNViewWindow() {
    ReleaseContext();
}

bool twVNViewWindow::IsRealised() const {
    return GetXWindow() != 0 && IsShownOnScreen();
}

void twVNViewWindow::OnInitialUpdate() {
    // More than one process keeps the context and its lists; without a context there is nothing to
    // keep, and a library that cannot count its processes yet still gets a view.
    if (HasContext() && m_document.GetProcessCount() > 1)
        return;
    if (!IsRealised()) {
        m_creationPending = true;
        return;
    }
    CreateContext();
}

void twVNViewWindow::CreateContext() {
    m_creationPending = false;
    m_helper.OnDestroy();
    m_helper.CreateOpenGLContext(*m_surface);
    Refresh(false);
}

void twVNViewWindow::ReleaseContext() {
    m_creationPending = false;
    if (m_helper.HasRenderingContext() || m_helper.HasDevice())
        m_helper.OnDestroy();
}

void twVNViewWindow::Invalidate() {
    if (m_document.HasRunningCall())
        DrawNow();
    else
        Refresh(false);
}

void twVNViewWindow::DrawNow() {
    if (!HasContext() || !m_helper.MakeCurrent())
        return;
    Draw();
}

void twVNViewWindow::OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    if (m_creationPending && IsRealised()) {
        // Creation can show a box, and no modal box may run inside a paint.
        m_creationPending = false;
        CallAfter([this] { CreateContext(); });
        return;
    }
    if (!HasContext() || !m_helper.MakeCurrent())
        return;
    Draw();
}

void twVNViewWindow::OnSize(wxSizeEvent& event) {
    event.Skip();
    if (m_creationPending && IsRealised()) {
        m_creationPending = false;
        CallAfter([this] { CreateContext(); });
        return;
    }
    const OglSize size = m_surface->GetFramebufferSize();
    m_helper.OnSize(0, size.width, size.height);
}

void twVNViewWindow::Draw() {
    // A frame that failed once draws nothing until the report was seen; the report itself waits
    // until the paint has returned.
    if (m_drawFailed)
        return;
    try {
        const std::array<float, 3> background = m_document.GetBackgroundColor();
        m_helper.BeginFrame(background[0], background[1], background[2]);
        m_helper.EndFrame();
        ++m_frames;
        return;
    } catch (const misc::twException& e) {
        m_drawFailed = true;
        CallAfter([this, e] {
            m_document.ReportLibraryException(e);
            m_drawFailed = false;
        });
    } catch (...) {
        m_drawFailed = true;
        CallAfter([this] {
            m_document.ReportUnknownException();
            m_drawFailed = false;
        });
    }
}

void twVNViewWindow::DeleteDisplayLists() {}

void twVNViewWindow::DeleteEdgeLinesList() {}

void twVNViewWindow::DeleteMeasureBoxList() {}

void twVNViewWindow::ResetViewer() {}
