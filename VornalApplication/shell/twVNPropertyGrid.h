#pragma once

#include "document/twPropertyGrid.h"

#include <wx/propgrid/manager.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

struct twVNLook;
class wxPGProperty;

// The property grid of the two property bars: a toolkit grid (description area below the items, no
// header, no toolbar) that shows an item model and hands the user's edits to it.
//
// The model says what is shown; this control only mirrors it. Every toolkit property gets a name of
// its own (labels repeat) and stands for one model item. An edit becomes the item's new value,
// converted back to the type the model holds, and goes to the change handler synchronously.
//
// The change handler can rebuild this very grid (the dispatcher does for some keys) and can pump
// messages (message boxes, a time change), so the user can edit again from inside it. The model is
// rebuilt at once; the toolkit's properties are replaced only when no change handler of this grid is
// on the stack and the toolkit is not inside one of its own editor events (a colour dialog): until
// then the old properties stand for nothing and their edits are ignored. A queued call or an idle
// cycle can run inside a nested loop, so each of them checks again before it replaces anything.
class twVNPropertyGrid : public wxPropertyGridManager {
public:
    // The user's edit of an item; the value is already converted to the item's type.
    using ChangeHandler = std::function<void(twGridItem* item, twVariant value)>;
    // Whether edits may reach the handler now; while not, the grid is greyed and refuses them.
    using EditGate = std::function<bool()>;

    twVNPropertyGrid(wxWindow* parent, twPropertyGrid& model, ChangeHandler onChange, EditGate canEdit);

    // Brings the toolkit's properties in line with the model: replaced when the model was cleared
    // since they were made (now, or once that is safe), otherwise values, flags and expansion.
    void Mirror();
    // Whether the shown properties are those of the model's current items.
    bool IsCurrent() const { return !m_stale && m_shownGeneration == m_model.GetGeneration(); }

    // The toolkit property that shows the item; null when the item is not shown (yet).
    wxPGProperty* PropertyOf(const twGridItem* item) const;
    // The item a toolkit property stands for; null for a stale property.
    twGridItem* ItemOf(const wxPGProperty* property) const;
    int GetHandlerDepth() const { return m_handlerDepth; }

    void ApplyLook(const twVNLook& look);
    // Puts the column line where every name shows in full, leaving the values at least
    // MinimumValueWidth in sight; done after every rebuild and resize.
    void FitNameColumn();
    static constexpr int MinimumValueWidth = 80;
    // The width of the grid that is not under its vertical scroll bar.
    int VisibleWidth() const;

private:
    struct Shown {
        twGridItem* item;
        wxPGProperty* property;
        twVariant value;
        bool enabled;
        bool editable;
        std::optional<bool> expanded;
    };

    wxPropertyGrid* CreatePropertyGrid() const override;
    bool Busy() const;
    void Rebuild();
    void Append(twGridItem& item, wxPGProperty* parent);
    void Sync();
    void ApplyFlags(Shown& shown, bool force);
    void RequestRebuild();
    Shown* Find(const wxPGProperty* property);

    // Refuses a typed value that no reader takes: the editor shows the stored value again and the
    // user reads why.
    void Refuse(wxPGProperty* property, std::optional<misc::twstring> message);
    void OnChanging(wxPropertyGridEvent& event);
    void OnChanged(wxPropertyGridEvent& event);
    void OnIdle(wxIdleEvent& event);

    twPropertyGrid& m_model;
    ChangeHandler m_onChange;
    EditGate m_canEdit;
    std::vector<Shown> m_shown;
    std::uint64_t m_shownGeneration;
    std::uint64_t m_nextName = 0;
    bool m_stale = false;
    bool m_rebuilding = false;
    bool m_callQueued = false;
    int m_handlerDepth = 0;
};

// The toolkit value that shows a model value of that kind, and back. Floats go through their shortest
// decimal text, so that 0.1f shows as 0.1; numbers too large for the model's type are clamped.
wxVariant ToToolkitValue(const twGridItem& item, const twVariant& value);
// The same for an item of that kind other than a list.
wxVariant ToolkitValueOf(twGridItem::Kind kind, const twVariant& value);
twVariant FromToolkitValue(const twGridItem& item, const wxPGProperty& property);

// The dispatcher of the main window's document; nothing without one.
void DispatchToDocument(const misc::twstring& key, twVariant value, Properties* bag);
// Whether the main window's document lets an edit change the simulation now (no running call).
bool DocumentAcceptsEdits();
