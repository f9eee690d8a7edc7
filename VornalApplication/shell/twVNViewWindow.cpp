#include "twVNViewWindow.h"

#include "document/AppTrace.h"
#include "document/VornalApplicationDoc.h"

#include "view/OglViewWindow.h"

#include <wx/app.h>
#include <wx/dcclient.h>

#include <cmath>
#include <exception>
#include <optional>
#include <string>
#include <utility>

namespace {

// RGBA, double buffered, depth 24 and stencil 8: the toolkit takes sizes as minimums, so asking for
// the original 32 bits of depth and stencil would match no visual at all.
wxGLAttributes CanvasAttributes() {
    wxGLAttributes attributes;
    attributes.PlatformDefaults().RGBA().DoubleBuffer().Depth(24).Stencil(8).EndList();
    return attributes;
}

// The key-state word of a mouse message; Alt has no bit.
unsigned KeyState(const wxMouseState& state) {
    unsigned keys = 0;
    keys |= state.LeftIsDown() ? OglInput::LeftButton : 0u;
    keys |= state.RightIsDown() ? OglInput::RightButton : 0u;
    keys |= state.ShiftDown() ? OglInput::Shift : 0u;
    keys |= state.ControlDown() ? OglInput::Control : 0u;
    keys |= state.MiddleIsDown() ? OglInput::MiddleButton : 0u;
    return keys;
}

// The numeric pad's arrows are the same keys as the others, as they are on the keyboards the view's
// keys were laid out for.
std::optional<OglInput::Arrow> ArrowOf(int keyCode) {
    switch (keyCode) {
    case WXK_LEFT:
    case WXK_NUMPAD_LEFT:
        return OglInput::Arrow::Left;
    case WXK_UP:
    case WXK_NUMPAD_UP:
        return OglInput::Arrow::Up;
    case WXK_RIGHT:
    case WXK_NUMPAD_RIGHT:
        return OglInput::Arrow::Right;
    case WXK_DOWN:
    case WXK_NUMPAD_DOWN:
        return OglInput::Arrow::Down;
    default:
        return std::nullopt;
    }
}

} // namespace

// The canvas as the view's drawable and window.
class twVNViewWindow::Surface final : public OglViewWindow {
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
    // The toolkit drops work queued for a window that is destroyed first.
    void CallAfter(std::function<void()> work) override { m_window.CallAfter(std::move(work)); }
    void Invalidate() override { m_window.Invalidate(); }
    void InvalidateWhenIdle() override { m_window.InvalidateWhenIdle(); }
    // A cursor set on a window stays until it is set again.
    void SetCursor(OglCursor cursor) override {
        m_window.SetCursor(cursor == OglCursor::SizeAll ? wxCursor(wxCURSOR_SIZING) : *wxSTANDARD_CURSOR);
    }

private:
    twVNViewWindow& m_window;
    std::unique_ptr<wxGLContext> m_context;
};

twVNViewWindow::twVNViewWindow(wxWindow* parent, CVornalApplicationDoc& document)
    : wxGLCanvas(parent, CanvasAttributes(), wxID_ANY, wxDefaultPosition, wxDefaultSize,
                 wxFULL_REPAINT_ON_RESIZE | wxWANTS_CHARS, "View"),
      m_document(document), m_surface(std::make_unique<Surface>(*this)),
      m_view(std::make_unique<CVornalApplicationView>(*m_surface)) {
    m_view->SetDocument(&m_document);
    // The whole window is painted by OpenGL; letting the toolkit erase it first only flickers.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &twVNViewWindow::OnPaint, this);
    Bind(wxEVT_SIZE, &twVNViewWindow::OnSize, this);
    Bind(wxEVT_IDLE, &twVNViewWindow::OnIdle, this);
    Bind(wxEVT_MOTION, &twVNViewWindow::OnMouseMove, this);
    Bind(wxEVT_MOUSEWHEEL, &twVNViewWindow::OnMouseWheel, this);
    Bind(wxEVT_LEFT_DCLICK, &twVNViewWindow::OnLeftDoubleClick, this);
    Bind(wxEVT_LEFT_DOWN, &twVNViewWindow::OnButtonDown, this);
    Bind(wxEVT_RIGHT_DOWN, &twVNViewWindow::OnButtonDown, this);
    Bind(wxEVT_MIDDLE_DOWN, &twVNViewWindow::OnButtonDown, this);
    Bind(wxEVT_CHAR, &twVNViewWindow::OnChar, this);
    Bind(wxEVT_KEY_DOWN, &twVNViewWindow::OnKeyDown, this);
}

twVNViewWindow::~twVNViewWindow() {
    ReleaseContext();
}

bool twVNViewWindow::IsRealised() const {
    return GetXWindow() != 0 && IsShownOnScreen();
}

void twVNViewWindow::OnInitialUpdate() {
    if (!IsRealised()) {
        m_creationPending = true;
        return;
    }
    CreateContext();
}

void twVNViewWindow::CreateContext() {
    m_creationPending = false;
    m_view->OnInitialUpdate();
    const OglSize size = m_surface->GetFramebufferSize();
    m_view->OnSize(0, size.width, size.height);
    Refresh(false);
}

void twVNViewWindow::ReleaseContext() {
    m_creationPending = false;
    if (HasContext() || m_view->GetHelper().HasDevice())
        m_view->OnDestroy();
}

void twVNViewWindow::Invalidate() {
    if (m_document.IsTimeChangeRunning())
        DrawNow();
    else
        Refresh(false);
}

void twVNViewWindow::InvalidateWhenIdle() {
    m_idlePaint = true;
    wxWakeUpIdle();
}

void twVNViewWindow::OnIdle(wxIdleEvent& event) {
    event.Skip();
    // A running call decides itself when frames are drawn (none while it jumps); the paint waits for
    // the first idle time after it.
    if (!m_document.HasRunningCall() && std::exchange(m_idlePaint, false))
        Refresh(false);
}

void twVNViewWindow::DrawNow() {
    if (HasContext())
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
    m_view->OnSize(0, size.width, size.height);
}

void twVNViewWindow::Draw() {
    if (!HasContext())
        return;
    // A frame would hold up a run that ends at its next event (Stop, 'b', the close button; a box
    // that covered the view and closes asks for one too): the view is drawn once the running calls
    // have returned, and a window that closes is not drawn again.
    if (m_document.IsRunEnding()) {
        InvalidateWhenIdle();
        return;
    }
    // This frame shows what a paint asked for when idle would; what the drawing asks for again stays.
    m_idlePaint = false;
    // The view reports its own failures once the paint has returned.
    m_view->OnDraw();
    ++m_frames;
}

void twVNViewWindow::DeleteDisplayLists() {
    m_view->DeleteDisplayLists();
}

void twVNViewWindow::DeleteEdgeLinesList() {
    m_view->DeleteEdgeLinesList();
}

void twVNViewWindow::DeleteMeasureBoxList() {
    m_view->DeleteMeasureBoxList();
}

void twVNViewWindow::ResetViewer() {
    m_view->ResetViewer();
}

// ---- Input ----

// An exception leaving a handler would end the program, or unwind through the library's running
// time call when the handler runs inside its message loop.
template <class Handler>
void twVNViewWindow::Guarded(const char* what, Handler&& handler) {
    try {
        handler();
    } catch (const misc::twException& e) {
        AppTrace(misc::twstring(what) + L": " + e.GetFullMessage());
    } catch (const std::exception& e) {
        AppTrace(misc::twstring(what) + L": " + misc::twstring(e.what()));
    } catch (...) {
        AppTrace(misc::twstring(what) + L": unknown exception");
    }
}

OglInput::WindowPoint twVNViewWindow::FramebufferPoint(const wxMouseEvent& event) const {
    const double scale = GetContentScaleFactor();
    return {static_cast<int>(std::lround(event.GetX() * scale)),
            static_cast<int>(std::lround(event.GetY() * scale))};
}

void twVNViewWindow::OnMouseMove(wxMouseEvent& event) {
    event.Skip();
    Guarded("twVNViewWindow::OnMouseMove",
            [&] { m_view->OnMouseMove(KeyState(event), FramebufferPoint(event)); });
}

void twVNViewWindow::OnMouseWheel(wxMouseEvent& event) {
    event.Skip();
    if (event.GetWheelAxis() != wxMOUSE_WHEEL_VERTICAL)
        return;
    Guarded("twVNViewWindow::OnMouseWheel", [&] {
        m_view->OnMouseWheel(KeyState(event), event.GetWheelRotation(), FramebufferPoint(event));
    });
}

void twVNViewWindow::OnLeftDoubleClick(wxMouseEvent& event) {
    event.Skip();
    Guarded("twVNViewWindow::OnLButtonDblClk",
            [&] { m_view->OnLButtonDblClk(KeyState(event), FramebufferPoint(event)); });
}

void twVNViewWindow::OnButtonDown(wxMouseEvent& event) {
    event.Skip();
    // The keys go where the mouse was last used.
    SetFocus();
}

void twVNViewWindow::OnChar(wxKeyEvent& event) {
    const wxChar character = event.GetUnicodeKey();
    bool handled = false;
    if (character != WXK_NONE)
        Guarded("twVNViewWindow::OnChar", [&] { handled = m_view->OnChar(static_cast<wchar_t>(character)); });
    event.Skip(!handled);
}

// Every key but the arrows goes on, or no character event follows it.
void twVNViewWindow::OnKeyDown(wxKeyEvent& event) {
    const std::optional<OglInput::Arrow> arrow = ArrowOf(event.GetKeyCode());
    if (!arrow) {
        event.Skip();
        return;
    }
    Guarded("twVNViewWindow::OnKeyDown", [&] { m_view->OnKeyDown(*arrow); });
}
