#pragma once

#include "document/Properties.h"
#include "document/twVariant.h"

#include "twVornalInterface/vnTypes.h"

#include "misc/twString.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// One row of a property grid as the bars build it, kept apart from the widget so that what a grid
// shows, what its items stand for and how an edit is handled can be checked without a window. The
// widget mirrors this model; an item's bag says which setting or command it is (its "KEY") and
// which objects of the simulation it concerns.
class twGridItem {
public:
    enum class Kind { Group, Value, List, Colour };

    // A group: a label only.
    static std::unique_ptr<twGridItem> Group(misc::twstring label);
    // A value item; a Boolean value makes it a check box, an action item when it stands for a command.
    static std::unique_ptr<twGridItem> Value(misc::twstring label, twVariant value,
                                             misc::twstring description);
    // A text value picked from options.
    static std::unique_ptr<twGridItem> List(misc::twstring label, twVariant value, misc::twstring description,
                                            const std::vector<misc::twstring>& options);
    // A packed colour, 0x00BBGGRR, with a button for further colours labelled "Custom Color".
    static std::unique_ptr<twGridItem> Colour(misc::twstring label, std::uint32_t colour,
                                              misc::twstring description);

    Kind GetKind() const { return kind_; }
    const misc::twstring& GetLabel() const { return label_; }
    const misc::twstring& GetDescription() const { return description_; }
    const twVariant& GetValue() const { return value_; }
    void SetValue(twVariant value) { value_ = std::move(value); }

    bool IsEnabled() const { return enabled_; }
    void Enable(bool enabled) { enabled_ = enabled; }
    bool IsEditable() const { return editable_; }
    void AllowEdit(bool editable) { editable_ = editable; }

    // Unset: the widget's default (expanded).
    std::optional<bool> GetExpanded() const { return expanded_; }
    void Expand(bool expanded) { expanded_ = expanded; }

    // An option is added once; a repeat is dropped.
    void AddOption(const misc::twstring& option);
    const std::vector<misc::twstring>& GetOptions() const { return options_; }
    // The position of the value among the options; -1 when it is none of them.
    int GetSelectedOption() const;

    // Appended last: the order of building is the order of display. Returns the item added.
    twGridItem* AddSubItem(std::unique_ptr<twGridItem> item);
    std::size_t GetSubItemsCount() const { return children_.size(); }
    twGridItem* GetSubItem(std::size_t i) const { return children_.at(i).get(); }
    twGridItem* GetParent() const { return parent_; }

    // Null for groups and for the items that stand for nothing the user can change.
    Properties* GetBag() const { return bag_.get(); }
    // Created empty on the first write.
    Properties& Bag();
    // Frees the bags of all descendants, deepest first, then this item's own.
    void DropBags();

private:
    twGridItem(Kind kind, misc::twstring label, twVariant value, misc::twstring description);

    Kind kind_;
    misc::twstring label_;
    twVariant value_;
    misc::twstring description_;
    bool enabled_ = true;
    bool editable_ = true;
    std::optional<bool> expanded_;
    std::vector<misc::twstring> options_;
    std::unique_ptr<Properties> bag_;
    std::vector<std::unique_ptr<twGridItem>> children_;
    twGridItem* parent_ = nullptr;
};

// The items of one grid and the lookup by property key and IDs.
//
// A grid can be cleared and rebuilt while one of its own change handlers runs (the dispatcher
// rebuilds the grids; message boxes and time changes pump messages, so a handler can also be
// entered again). A handler therefore holds a HandlerScope, and items taken out of the grid during
// one are kept alive, no longer reachable, until the outermost scope ends: a handler may still hold
// its changed item, and the widget its properties, but nothing reads them as part of the grid.
class twPropertyGrid {
public:
    enum class Filter { Plain, SafetyDistance };

    // The node bar's sub-item search also compares "Safety Distance Index".
    explicit twPropertyGrid(Filter filter = Filter::Plain) : filter_(filter) {}

    twGridItem* AddProperty(std::unique_ptr<twGridItem> item);
    std::size_t GetPropertyCount() const { return items_.size(); }
    twGridItem* GetProperty(std::size_t i) const { return items_.at(i).get(); }

    // The first item, descendants before their parent, whose "KEY" is the key and whose IDs pass the
    // filter; null for an empty key. A candidate lacking an entry the filter compares throws the
    // bag's error ("unknwon property : ").
    twGridItem* FindProperty(const misc::twstring& key, const Properties* filter = nullptr) const;
    twGridItem* FindSubProperty(const twGridItem* parent, const misc::twstring& key,
                                const Properties* filter) const;

    // Frees every bag and removes every item.
    void ClearProperties();
    // Whether the item is (still) part of the grid.
    bool Contains(const twGridItem* item) const;
    // Counts up at every clear: a handler compares it to learn whether its grid was rebuilt.
    std::uint64_t GetGeneration() const { return generation_; }

    class HandlerScope {
    public:
        explicit HandlerScope(twPropertyGrid& grid);
        ~HandlerScope();
        HandlerScope(const HandlerScope&) = delete;
        HandlerScope& operator=(const HandlerScope&) = delete;

    private:
        twPropertyGrid& grid_;
    };
    int GetHandlerDepth() const { return handlerDepth_; }
    // Called when the outermost handler scope has ended and items taken out are freed; the widget
    // drops its old properties there.
    std::function<void()> onRetiredFreed;

private:
    twGridItem* Search(const std::vector<std::unique_ptr<twGridItem>>& items, const misc::twstring& key,
                       const Properties* filter, bool subItems) const;
    bool Passes(const twGridItem& candidate, const Properties& filter, bool subItem) const;

    Filter filter_;
    std::vector<std::unique_ptr<twGridItem>> items_;
    std::vector<std::unique_ptr<twGridItem>> retired_;
    std::uint64_t generation_ = 0;
    int handlerDepth_ = 0;
};

// The item's "KEY" as text; empty for an item without a bag or without a key.
misc::twstring KeyOf(const twGridItem& item);

class CVornalApplicationDoc;
// The key of a changed item that is to be handled: empty for an item that stands for nothing, and
// for any edit while a running call is on the stack. A time change or an import pumps messages, so
// an edit from there could take a process, operation or node away under the running library call;
// it is refused with a trace line naming the bar.
misc::twstring ChangedKey(const CVornalApplicationDoc& document, const twGridItem* item, const wchar_t* bar);

// Item bag entries written by the bars; each creates the bag on first use.
void SetPropertyKey(twGridItem& item, std::wstring_view key);
void SetPropertyNodeID(twGridItem& item, int node);
void SetPropertyProcessID(twGridItem& item, int process);
void SetPropertyOperationID(twGridItem& item, int operation);
void SetPropertySynPos(twGridItem& item, float time);
void SetPropertyValue(twGridItem& item, std::wstring_view name, const twVariant& value);

// The bar's own value change: the widget shows it and no change is reported.
void SetFalse(twGridItem& item);
// The option texts of a list as the grid keeps them.
template <class Options>
std::vector<misc::twstring> OptionTexts(const Options& options) {
    std::vector<misc::twstring> texts;
    for (const auto& option : options)
        texts.emplace_back(option.text);
    return texts;
}
// printf into a wide text; text arguments are wide (%ls).
misc::twstring FormatText(const wchar_t* format, ...);

// The edit a handler passes on: the property key, the new value and the item bag with what was
// gathered from sibling items.
using twPropertyDispatch = std::function<void(const misc::twstring& key, twVariant value, Properties* bag)>;

// The items of an origin group at time t: its position, the rotation as an angle in degrees and a
// unit axis, and "Set Origin", which sends the seven values at once. positionFormat describes the
// "Position" item, noun names what is placed ("node", "stock"); ids adds the IDs every item carries.
// Returns "Set Origin".
twGridItem* AddOriginItems(twGridItem& group, const Vornal::vnOrigin& origin, float t,
                           const wchar_t* positionFormat, const wchar_t* noun,
                           const std::function<void(twGridItem&)>& ids);
