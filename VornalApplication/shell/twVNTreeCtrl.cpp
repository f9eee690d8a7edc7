/*
 * Fills a tree control from flat entry lists, reports the user's selections and double clicks to
 * the bars' handlers, and paints a pale emblem behind the entries. ProcessEvent wraps each mouse
 * or key event of the user in a Depth on m_userInput, and each handler call in a Depth on
 * m_handlers. RunOutsideHandlers holds back a rebuild while either counter is non-zero, and the
 * last Depth to unwind runs it. OnSelChanged marks selections the toolkit makes on its own, so a
 * later click on that same entry still reports. The file also draws the six entry images and the
 * background picture.
 */
#include "twVNTreeCtrl.h"

#include "MainFrm.h"
#include "twVNDockingBar.h"
#include "twVNImages.h"
#include "twVNLooks.h"
#include "twVNToolkitStrings.h"

#include "document/VornalApplicationDoc.h"

#include <wx/dcmemory.h>
#include <wx/graphics.h>
#include <wx/settings.h>

#include <cmath>

namespace {

// Left button down, up and double click, right button down, key down and char count as user input;
// motion, the wheel and the middle button do not.
bool IsUserInput(const wxEvent& event) {
    const wxEventType type = event.GetEventType();
    return type == wxEVT_LEFT_DOWN || type == wxEVT_LEFT_UP || type == wxEVT_LEFT_DCLICK ||
           type == wxEVT_RIGHT_DOWN || type == wxEVT_KEY_DOWN || type == wxEVT_CHAR;
}

} // namespace

// Increments the counter it is given for as long as the object lives, so an exception thrown by a
// handler still brings the count back down.
twVNKinematicTreeCtrl::Depth::Depth(twVNKinematicTreeCtrl& tree, int& counter)
    : m_tree(tree), m_counter(counter) {
    ++m_counter;
}

twVNKinematicTreeCtrl::Depth::~Depth() {
    --m_counter;
    // The counter is already decremented here, so only the outermost Depth runs the rebuild. For
    // example, a click sets m_userInput to 1, and its handler (m_handlers 1) asks for a rebuild,
    // which is held. When the handler's Depth ends, m_userInput is still 1, so the rebuild waits.
    // When the input's Depth ends, both counters are 0 and the rebuild runs.
    if (m_tree.m_handlers == 0 && m_tree.m_userInput == 0 && m_tree.m_pendingRebuild) {
        // The rebuild is moved out and the member cleared before it runs, so a rebuild it queues
        // in turn is kept rather than overwritten afterwards.
        std::function<void()> rebuild = std::move(m_tree.m_pendingRebuild);
        m_tree.m_pendingRebuild = nullptr;
        // Nothing may leave a destructor: a failed rebuild is reported here, as the frame's update
        // operation would have reported it.
        try {
            rebuild();
        } catch (...) {
            // The caught exception goes to the active document's RunGuarded through a lambda that
            // rethrows it; with no active document it is dropped.
            if (CVornalApplicationDoc* document = GetMainActiveDocument())
                document->RunGuarded([] { throw; });
        }
    }
}

twVNKinematicTreeCtrl::twVNKinematicTreeCtrl(wxWindow* parent, wxImageList* images)
    : wxTreeCtrl(parent, 1, wxDefaultPosition, wxDefaultSize,
                 wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_HIDE_ROOT | wxTR_SINGLE | wxBORDER_NONE) {
    // The tree takes the image list over and deletes it with itself.
    AssignImageList(images);
    // The hidden root, under which every top-level entry is appended.
    AddRoot(wxString());
    // The erase style lets erase events reach OnEraseBackground, which paints the picture.
    SetBackgroundStyle(wxBG_STYLE_ERASE);
    SetBkImage(MakeTreeBackground());
    Bind(wxEVT_CHAR, &twVNKinematicTreeCtrl::OnChar, this);
    Bind(wxEVT_TREE_SEL_CHANGED, &twVNKinematicTreeCtrl::OnSelChanged, this);
    Bind(wxEVT_TREE_ITEM_ACTIVATED, &twVNKinematicTreeCtrl::OnActivated, this);
    Bind(wxEVT_ERASE_BACKGROUND, &twVNKinematicTreeCtrl::OnEraseBackground, this);
    // The picture stays in the corner of the window, not of the scrolled contents: everything moves
    // under it on a scroll, an expansion or a resize.
    Bind(wxEVT_SIZE, &twVNKinematicTreeCtrl::RefreshAll, this);
    for (const wxEventTypeTag<wxScrollWinEvent>& type :
         {wxEVT_SCROLLWIN_THUMBTRACK, wxEVT_SCROLLWIN_THUMBRELEASE, wxEVT_SCROLLWIN_LINEUP,
          wxEVT_SCROLLWIN_LINEDOWN, wxEVT_SCROLLWIN_PAGEUP, wxEVT_SCROLLWIN_PAGEDOWN})
        Bind(type, &twVNKinematicTreeCtrl::RefreshAll, this);
    Bind(wxEVT_MOUSEWHEEL, &twVNKinematicTreeCtrl::RefreshAll, this);
    for (const wxEventTypeTag<wxTreeEvent>& type : {wxEVT_TREE_ITEM_EXPANDED, wxEVT_TREE_ITEM_COLLAPSED})
        Bind(type, &twVNKinematicTreeCtrl::RefreshAll, this);
}

bool twVNKinematicTreeCtrl::ProcessEvent(wxEvent& event) {
    if (!IsUserInput(event))
        return wxTreeCtrl::ProcessEvent(event);
    // Counts this event as user input, so that a rebuild asked for by anything it triggers is held
    // until it returns.
    Depth input(*this, m_userInput);
    const wxTreeItemId before = GetSelection();
    const bool handled = wxTreeCtrl::ProcessEvent(event);
    // The entry the user's click or key left selected counts when it is new, or when the tree
    // itself had selected it before (then the toolkit reports no change, but the user chose it).
    const wxTreeItemId after = GetSelection();
    // Nothing is reported while one of the tree's own handlers is running.
    if (after.IsOk() && (after != before || !m_selectionIsUsers) && m_handlers == 0) {
        m_selectionIsUsers = true;
        // Entries without item data, or a tree with no handler set, report nothing, though the
        // selection is still marked as the user's.
        if (const SimulationIndex* index = IndexOf(after); index != nullptr && m_onSelected) {
            Depth handler(*this, m_handlers);
            // A copy: the handler may lead to a rebuild that deletes the entry.
            m_onSelected(SimulationIndex(*index));
        }
    }
    return handled;
}

void twVNKinematicTreeCtrl::RunOutsideHandlers(std::function<void()> rebuild) {
    // Only the latest request is kept: a second rebuild held during the same handler replaces the
    // first.
    if (m_handlers > 0 || m_userInput > 0) {
        m_pendingRebuild = std::move(rebuild);
        return;
    }
    // Running now drops any rebuild still held, since this one supersedes it.
    m_pendingRebuild = nullptr;
    rebuild();
}

void twVNKinematicTreeCtrl::Rebuild(const std::function<void(twTreeEntries&)>& build) {
    // The builder is captured by copy, because the rebuild may run after the caller's function
    // object is gone.
    RunOutsideHandlers([this, build] {
        twTreeEntries entries;
        try {
            build(entries);
        } catch (...) {
            // The entries built before the failure are still shown, and then the exception goes on
            // to whoever runs the rebuild.
            ShowEntries(entries);
            throw;
        }
        ShowEntries(entries);
    });
}

void twVNKinematicTreeCtrl::Empty() {
    RunOutsideHandlers([this] { ClearEntries(); });
}

void twVNKinematicTreeCtrl::ApplyLook(const twVNLook& look) {
    // In the native look, the null colour hands the colours back to the toolkit's defaults.
    SetBackgroundColour(look.native ? wxNullColour : LookColour(look.controlBackground));
    SetForegroundColour(look.native ? wxNullColour : LookColour(look.controlText));
    Refresh();
}

// Entries come in order, and a parent index must name an earlier entry, because items only holds
// entries already appended; a negative parent means the root. For example, [A parent -1, B parent
// 0] puts B under A.
void twVNKinematicTreeCtrl::ShowEntries(const twTreeEntries& entries) {
    ClearEntries();
    const wxTreeItemId root = GetRootItem();
    std::vector<wxTreeItemId> items;
    items.reserve(entries.size());
    for (const twTreeEntry& entry : entries) {
        const wxTreeItemId parent = entry.parent < 0 ? root : items[static_cast<std::size_t>(entry.parent)];
        // The item data is owned by its tree item and deleted with it.
        wxTreeItemData* data = entry.index ? new twVNTreeItemData(*entry.index) : nullptr;
        items.push_back(AppendItem(parent, ToolkitText(entry.label), entry.image, entry.image, data));
    }
    // Expansion runs after every entry exists, so an entry is expanded with all of its children in
    // place.
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].expanded)
            Expand(items[i]);
    Refresh();
}

void twVNKinematicTreeCtrl::ClearEntries() {
    if (GetRootItem().IsOk())
        DeleteChildren(GetRootItem());
    // After a clear, no selection counts as the user's.
    m_selectionIsUsers = false;
    Refresh();
}

const SimulationIndex* twVNKinematicTreeCtrl::IndexOf(const wxTreeItemId& item) const {
    if (!item.IsOk())
        return nullptr;
    const auto* data = dynamic_cast<const twVNTreeItemData*>(GetItemData(item));
    // Points into the item's data; it stays valid only until that entry is deleted.
    return data == nullptr ? nullptr : &data->GetIndex();
}

void twVNKinematicTreeCtrl::OnChar(wxKeyEvent& event) {
    // With no entry chosen the toolkit's current entry is its hidden root, which it refuses to
    // expand or collapse with an assertion: these keys then have nothing to act on.
    const wxTreeItemId current = GetFocusedItem();
    // A real entry has focus, so every key goes on to the toolkit.
    if (current.IsOk() && current != GetRootItem()) {
        event.Skip();
        return;
    }
    // With only the hidden root current, the expand, collapse and menu keys are swallowed; every
    // other key goes on.
    switch (event.GetKeyCode()) {
    case '*':
    case '+':
    case '-':
    case WXK_MULTIPLY:
    case WXK_ADD:
    case WXK_SUBTRACT:
    case WXK_NUMPAD_MULTIPLY:
    case WXK_NUMPAD_ADD:
    case WXK_NUMPAD_SUBTRACT:
    case WXK_MENU:
        return;
    default:
        event.Skip();
    }
}

void twVNKinematicTreeCtrl::OnSelChanged(wxTreeEvent& event) {
    event.Skip();
    // A selection change made outside the user's input is the toolkit's own, so it is not marked
    // as the user's.
    if (m_userInput == 0)
        m_selectionIsUsers = false;
}

void twVNKinematicTreeCtrl::OnActivated(wxTreeEvent& event) {
    // Skipped, so that the tree still expands or collapses the entry.
    event.Skip();
    // No activation is reported while a handler is already running.
    if (m_handlers > 0 || !m_onActivated)
        return;
    const SimulationIndex* index = IndexOf(event.GetItem());
    if (index == nullptr)
        return;
    Depth handler(*this, m_handlers);
    // A copy of the index is passed, so the handler may rebuild the tree and delete the entry.
    m_onActivated(SimulationIndex(*index));
}

bool twVNKinematicTreeCtrl::SetBkImage(const wxBitmap& picture) {
    // Only keeps the bitmap, which OnEraseBackground paints itself; the return says whether it is
    // usable.
    m_picture = picture;
    Refresh();
    return m_picture.IsOk();
}

wxPoint twVNKinematicTreeCtrl::PicturePlace(const wxSize& client, const wxSize& picture) {
    // Clamping at 0 puts the picture at the top left when the client is smaller. A 200 x 150
    // client with a 128 x 96 picture gives (72, 54), and a 100 x 80 client gives (0, 0).
    return {std::max(0, client.x - picture.x), std::max(0, client.y - picture.y)};
}

void twVNKinematicTreeCtrl::OnEraseBackground(wxEraseEvent& event) {
    wxDC* dc = event.GetDC();
    // With no DC or no picture, the toolkit erases as usual.
    if (dc == nullptr || !m_picture.IsOk()) {
        event.Skip();
        return;
    }
    const wxSize client = GetClientSize();
    dc->SetBrush(wxBrush(GetBackgroundColour()));
    dc->SetPen(*wxTRANSPARENT_PEN);
    // The whole client is filled first, then the picture is drawn over it with its transparency.
    dc->DrawRectangle(0, 0, client.x, client.y);
    const wxPoint at = PicturePlace(client, m_picture.GetSize());
    dc->DrawBitmap(m_picture, at, true);
}

void twVNKinematicTreeCtrl::RefreshAll(wxEvent& event) {
    // The event is skipped, so the toolkit still scrolls, resizes or expands; the repaint only
    // matters when a picture is set.
    event.Skip();
    if (m_picture.IsOk())
        Refresh();
}

namespace {

// Each image is drawn once with antialiased paths on a transparent 16 x 16 bitmap.
template <class Draw>
wxBitmap DrawImage(Draw draw) {
    wxImage image(16, 16);
    image.InitAlpha();
    // All alpha values are set to zero, so whatever the drawing leaves untouched is transparent.
    std::fill_n(image.GetAlpha(), 16 * 16, 0);
    wxBitmap bitmap(image);
    {
        // The scope ends the graphics context and the memory DC before the bitmap is returned, so
        // the drawing is in the bitmap. Without a context the image stays blank.
        wxMemoryDC dc(bitmap);
        std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
        if (gc)
            draw(*gc);
    }
    return bitmap;
}

const wxColour Steel(96, 110, 128);
const wxColour Blue(52, 101, 164);
const wxColour Orange(206, 92, 0);
const wxColour Green(78, 154, 6);

} // namespace

// The caller gets a new list, which the tree's constructor takes over. At most six images are
// made, so a count above six still gives six.
wxImageList* MakeTreeImages(int count) {
    auto* images = new wxImageList(16, 16, true);
    const std::function<void(wxGraphicsContext&)> pictures[] = {
        // A sphere on a base.
        [](wxGraphicsContext& gc) {
            gc.SetPen(wxPen(Steel));
            gc.SetBrush(gc.CreateRadialGradientBrush(6, 5, 8, 7, 6, wxColour(220, 230, 245), Blue));
            gc.DrawEllipse(3, 1, 10, 10);
            gc.SetBrush(wxBrush(Steel));
            gc.DrawRectangle(2, 12, 12, 3);
        },
        // A tool with a curved arrow.
        [](wxGraphicsContext& gc) {
            gc.SetPen(wxPen(Steel));
            gc.SetBrush(wxBrush(wxColour(180, 188, 200)));
            gc.DrawRectangle(6, 1, 4, 10);
            gc.SetBrush(wxBrush(Steel));
            gc.DrawRectangle(7, 11, 2, 4);
            gc.SetPen(wxPen(Orange, 2));
            wxGraphicsPath arc = gc.CreatePath();
            arc.AddArc(8, 9, 6, M_PI * 0.15, M_PI * 0.85, true);
            gc.StrokePath(arc);
        },
        // A block.
        [](wxGraphicsContext& gc) {
            gc.SetPen(wxPen(wxColour(120, 90, 40)));
            gc.SetBrush(wxBrush(wxColour(222, 184, 110)));
            gc.DrawRectangle(1, 5, 11, 9);
            wxGraphicsPath top = gc.CreatePath();
            top.MoveToPoint(1, 5);
            top.AddLineToPoint(4, 2);
            top.AddLineToPoint(15, 2);
            top.AddLineToPoint(12, 5);
            top.CloseSubpath();
            gc.SetBrush(wxBrush(wxColour(240, 214, 160)));
            gc.DrawPath(top);
            wxGraphicsPath side = gc.CreatePath();
            side.MoveToPoint(12, 5);
            side.AddLineToPoint(15, 2);
            side.AddLineToPoint(15, 11);
            side.AddLineToPoint(12, 14);
            side.CloseSubpath();
            gc.SetBrush(wxBrush(wxColour(190, 150, 80)));
            gc.DrawPath(side);
        },
        // A tool in its holder.
        [](wxGraphicsContext& gc) {
            gc.SetPen(wxPen(Steel));
            gc.SetBrush(wxBrush(Steel));
            gc.DrawRectangle(3, 1, 10, 6);
            gc.SetBrush(wxBrush(wxColour(200, 206, 214)));
            gc.DrawRectangle(6, 7, 4, 8);
        },
        // A turning arrow.
        [](wxGraphicsContext& gc) {
            gc.SetPen(wxPen(Green, 2));
            wxGraphicsPath arc = gc.CreatePath();
            arc.AddArc(8, 8, 5, M_PI * 1.2, M_PI * 0.8 + 2 * M_PI, true);
            gc.StrokePath(arc);
            wxGraphicsPath head = gc.CreatePath();
            head.MoveToPoint(1, 6);
            head.AddLineToPoint(5, 11);
            head.AddLineToPoint(7, 5);
            head.CloseSubpath();
            gc.SetPen(wxPen(Green));
            gc.SetBrush(wxBrush(Green));
            gc.DrawPath(head);
        },
        // A faceted solid.
        [](wxGraphicsContext& gc) {
            gc.SetPen(wxPen(wxColour(40, 70, 110)));
            // The six corners of a hexagon; face f fans out from the centre (8, 8) through corners
            // 2f, 2f+1 and 2f+2. For example, face 2 uses corners 4, 5 and 0, wrapping through %
            // 6, so the three faces cover the hexagon.
            const double x[] = {8, 14, 14, 8, 2, 2};
            const double y[] = {1, 4, 12, 15, 12, 4};
            const wxColour shades[] = {wxColour(150, 180, 220), wxColour(100, 140, 200),
                                       wxColour(70, 110, 170)};
            for (int face = 0; face < 3; ++face) {
                wxGraphicsPath path = gc.CreatePath();
                path.MoveToPoint(8, 8);
                for (int k = 0; k < 3; ++k)
                    path.AddLineToPoint(x[(2 * face + k) % 6], y[(2 * face + k) % 6]);
                path.CloseSubpath();
                gc.SetBrush(wxBrush(shades[face]));
                gc.DrawPath(path);
            }
        },
    };
    for (int i = 0; i < count && i < 6; ++i)
        images->Add(DrawImage(pictures[i]));
    return images;
}

wxBitmap MakeTreeBackground() {
    // The program's emblem, doubled and so pale that the entries above it stay readable: a picture
    // that reads as the program's mark, not as a box left over from some drawing.
    constexpr int Width = 128;
    constexpr int Height = 96;
    constexpr double Strength = 0.16;
    wxImage picture(Width, Height);
    picture.InitAlpha();
    std::fill_n(picture.GetAlpha(), Width * Height, 0);
    const wxBitmap emblem = ShellBitmap("application.png");
    // Without the emblem, the picture is fully transparent.
    if (!emblem.IsOk())
        return wxBitmap(picture);
    wxImage large = emblem.ConvertToImage();
    // Nearest-neighbour scaling keeps the emblem's pixels sharp at twice the size.
    large.Rescale(large.GetWidth() * 2, large.GetHeight() * 2, wxIMAGE_QUALITY_NEAREST);
    if (!large.HasAlpha())
        large.InitAlpha();
    // Anchors the doubled emblem at the bottom right; an emblem larger than 128 x 96 gives
    // negative offsets, and those pixels are skipped below.
    const wxPoint at(Width - large.GetWidth(), Height - large.GetHeight());
    for (int y = 0; y < large.GetHeight(); ++y)
        for (int x = 0; x < large.GetWidth(); ++x) {
            if (at.x + x < 0 || at.y + y < 0)
                continue;
            picture.SetRGB(at.x + x, at.y + y, large.GetRed(x, y), large.GetGreen(x, y), large.GetBlue(x, y));
            // The emblem's own alpha is scaled by Strength; for example, 255 becomes lround(40.8)
            // = 41.
            picture.SetAlpha(at.x + x, at.y + y,
                             static_cast<unsigned char>(std::lround(large.GetAlpha(x, y) * Strength)));
        }
    return wxBitmap(picture);
}
