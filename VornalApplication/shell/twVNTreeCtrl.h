#pragma once

#include "document/twTreeContents.h"

#include <wx/bitmap.h>
#include <wx/imaglist.h>
#include <wx/treectrl.h>

#include <functional>

struct twVNLook;

// The selection an entry of a bar's tree stands for; owned by its entry, so it goes with it.
class twVNTreeItemData : public wxTreeItemData {
public:
    explicit twVNTreeItemData(const SimulationIndex& index) : m_index(index) {}
    const SimulationIndex& GetIndex() const { return m_index; }

private:
    SimulationIndex m_index;
};

// The tree control of the two tree bars: a hidden root holding the top-level entries, a pale
// picture in the bottom-right corner behind the entries, and the two things the bars react to, a
// selection and a double click, reported only when the user made them.
//
// The toolkit also selects entries on its own (deleting the selected entry, selecting one at idle
// when none is), and a handler can lead to a rebuild of this very tree: a selection counts only
// when a mouse or key event of the user left it, and a rebuild or clear asked for while one of the
// tree's handlers runs waits until it has returned.
class twVNKinematicTreeCtrl : public wxTreeCtrl {
public:
    using EntryHandler = std::function<void(const SimulationIndex&)>;

    twVNKinematicTreeCtrl(wxWindow* parent, wxImageList* images);

    // Fills the tree from the builder, now or once the tree's handlers have returned. A failure of
    // the builder shows the entries it made and reaches the caller.
    void Rebuild(const std::function<void(twTreeEntries&)>& build);
    // Empties the tree, now or once the tree's handlers have returned.
    void Empty();
    void ApplyLook(const twVNLook& look);

    // The entries replace the tree's; expanded ones are expanded.
    void ShowEntries(const twTreeEntries& entries);
    // Deletes every entry (their indices go with them).
    void ClearEntries();
    // Runs the rebuild now, or once the handler on the stack has returned.
    void RunOutsideHandlers(std::function<void()> rebuild);

    void OnEntrySelected(EntryHandler handler) { m_onSelected = std::move(handler); }
    void OnEntryActivated(EntryHandler handler) { m_onActivated = std::move(handler); }

    // The picture drawn behind the entries; a null bitmap paints without one.
    bool SetBkImage(const wxBitmap& picture);
    const wxBitmap& GetBkImage() const { return m_picture; }
    // Where the picture goes in a client area of that size: its bottom-right corner at the client's
    // unless the client is smaller, then its top-left corner at the client's.
    static wxPoint PicturePlace(const wxSize& client, const wxSize& picture);

    bool ProcessEvent(wxEvent& event) override;

private:
    void OnChar(wxKeyEvent& event);
    void OnSelChanged(wxTreeEvent& event);
    void OnActivated(wxTreeEvent& event);
    void OnEraseBackground(wxEraseEvent& event);
    void RefreshAll(wxEvent& event);
    const SimulationIndex* IndexOf(const wxTreeItemId& item) const;

    // Counts the user's mouse and key events being handled and the tree's handlers running.
    class Depth {
    public:
        explicit Depth(twVNKinematicTreeCtrl& tree, int& counter);
        ~Depth();

    private:
        twVNKinematicTreeCtrl& m_tree;
        int& m_counter;
    };

    wxBitmap m_picture;
    EntryHandler m_onSelected;
    EntryHandler m_onActivated;
    int m_userInput = 0;
    // Whether the selected entry is the one the user chose last (not one the tree picked itself).
    bool m_selectionIsUsers = false;
    int m_handlers = 0;
    std::function<void()> m_pendingRebuild;
};

// The simulation tree's control looks and paints as the kinematic tree's.
class twVNSimulationTreeCtrl : public twVNKinematicTreeCtrl {
public:
    using twVNKinematicTreeCtrl::twVNKinematicTreeCtrl;
};

// The 16 x 16 images of the tree bars, in image-list order: a sphere on a base, a tool with a curved
// arrow, a block, a tool in its holder, a turning arrow, a faceted solid. `count` takes the first.
wxImageList* MakeTreeImages(int count);
// The pale 128 x 96 picture behind the entries.
wxBitmap MakeTreeBackground();
