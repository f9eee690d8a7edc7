/*
 * Holds the property grid as a tree of twGridItem nodes, each owning its sub-items and an
 * optional, lazily created bag with its key and IDs. Lookups go depth-first, checking an item's
 * sub-items before the item itself, and return the first item whose key matches and whose bag
 * passes the filter. ClearProperties drops every bag. While a HandlerScope is open, it keeps the
 * removed top-level items in retired_, so they stay allocated until the outermost scope ends. The
 * free functions at the end write bag entries and build the origin items of a group.
 */
#include "document/twPropertyGrid.h"

#include "document/AppTrace.h"
#include "document/SettingsKeys.h"
#include "document/VornalApplicationDoc.h"

#include "misc/twException.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cwchar>

namespace Key = SettingsKeys;

twGridItem::twGridItem(Kind kind, misc::twstring label, twVariant value, misc::twstring description)
    : kind_(kind), label_(std::move(label)), value_(std::move(value)), description_(std::move(description)) {}

// A group has an empty value and description; it carries only its label and sub-items.
std::unique_ptr<twGridItem> twGridItem::Group(misc::twstring label) {
    return std::unique_ptr<twGridItem>(new twGridItem(Kind::Group, std::move(label), {}, {}));
}

std::unique_ptr<twGridItem> twGridItem::Value(misc::twstring label, twVariant value,
                                              misc::twstring description) {
    return std::unique_ptr<twGridItem>(
        new twGridItem(Kind::Value, std::move(label), std::move(value), std::move(description)));
}

// The options pass through AddOption, so duplicates are dropped. For example, {A, B, A} gives two
// options.
std::unique_ptr<twGridItem> twGridItem::List(misc::twstring label, twVariant value,
                                             misc::twstring description,
                                             const std::vector<misc::twstring>& options) {
    std::unique_ptr<twGridItem> item(
        new twGridItem(Kind::List, std::move(label), std::move(value), std::move(description)));
    for (const misc::twstring& option : options)
        item->AddOption(option);
    return item;
}

std::unique_ptr<twGridItem> twGridItem::Colour(misc::twstring label, std::uint32_t colour,
                                               misc::twstring description) {
    return std::unique_ptr<twGridItem>(new twGridItem(
        Kind::Colour, std::move(label), twVariant(static_cast<unsigned>(colour)), std::move(description)));
}

void twGridItem::AddOption(const misc::twstring& option) {
    if (std::find(options_.begin(), options_.end(), option) == options_.end())
        options_.push_back(option);
}

// Returns the index of the text value among the options, or -1 when the value is not text or not
// listed. For example, options {X, Y} with value Y give 1.
int twGridItem::GetSelectedOption() const {
    if (value_.GetType() != twVariant::Type::Text)
        return -1;
    const misc::twstring text = value_.ToText();
    const auto found = std::find(options_.begin(), options_.end(), text);
    return found == options_.end() ? -1 : static_cast<int>(found - options_.begin());
}

// The item's parent link is what Contains climbs. The returned pointer stays valid as long as this
// item keeps its children.
twGridItem* twGridItem::AddSubItem(std::unique_ptr<twGridItem> item) {
    item->parent_ = this;
    children_.push_back(std::move(item));
    return children_.back().get();
}

// Created on first use, so an item that never had a key or ID set has no bag, and lookups skip it.
Properties& twGridItem::Bag() {
    if (!bag_)
        bag_ = std::make_unique<Properties>();
    return *bag_;
}

// Children go first, recursively. Afterwards KeyOf gives an empty key for the whole subtree, so no
// lookup can match it.
void twGridItem::DropBags() {
    for (const auto& child : children_)
        child->DropBags();
    bag_.reset();
}

misc::twstring KeyOf(const twGridItem& item) {
    const Properties* bag = item.GetBag();
    if (!bag || !bag->Has(Key::ItemKey))
        return {};
    return bag->Get(Key::ItemKey).ToText();
}

// Returns the item's key only when the document allows the simulation to change. A null item or an
// item without a key gives an empty key without a trace. A refusal is traced and also gives an
// empty key.
misc::twstring ChangedKey(const CVornalApplicationDoc& document, const twGridItem* item, const wchar_t* bar) {
    const misc::twstring key = item ? KeyOf(*item) : misc::twstring();
    if (key.empty() || document.CanChangeSimulation())
        return key;
    AppTrace(misc::twstring(bar) + L"::OnPropertyChanged() refused while the simulation runs: " + key);
    return {};
}

twGridItem* twPropertyGrid::AddProperty(std::unique_ptr<twGridItem> item) {
    items_.push_back(std::move(item));
    return items_.back().get();
}

namespace {

// An entry the filter makes the lookup compare; a candidate without it is an error of the grid's
// building, reported as the bag reports a missing key.
const twVariant CompareEntry(const Properties& bag, std::wstring_view name) {
    if (!bag.Has(name))
        throw misc::twException(0, misc::twstring(L"unknwon property : ") + misc::twstring(name));
    return bag.Get(name);
}

// A filter without the entry, or with -1, matches any candidate. Otherwise the candidate must hold
// the entry, or CompareEntry throws, and the values must be equal.
bool SameID(const Properties& filter, const Properties& candidate, std::wstring_view name) {
    if (!filter.Has(name))
        return true;
    const int wanted = filter.Get(name).ToInt();
    return wanted == -1 || CompareEntry(candidate, name).ToInt() == wanted;
}

} // namespace

// The candidate must have a bag; both callers check GetBag before calling. Process, operation and
// move IDs are compared. The node ID is never compared; it only opens the safety distance check.
bool twPropertyGrid::Passes(const twGridItem& candidate, const Properties& filter, bool subItem) const {
    const Properties& bag = *candidate.GetBag();
    if (!SameID(filter, bag, Key::ItemProcess) || !SameID(filter, bag, Key::ItemOperation) ||
        !SameID(filter, bag, Key::ItemMove))
        return false;
    if (filter.Has(Key::ItemSynchronousPosition)) {
        const float wanted = filter.Get(Key::ItemSynchronousPosition).ToFloat();
        // A NaN is not "0 or greater": it matches everything, as a negative time does.
        if (wanted >= 0.0f && !(CompareEntry(bag, Key::ItemSynchronousPosition).ToFloat() == wanted))
            return false;
    }
    // The index is compared only for sub-items, only in a grid built with the SafetyDistance
    // filter, and only when the filter holds both a node and an index.
    if (subItem && filter_ == Filter::SafetyDistance && filter.Has(Key::ItemNode) &&
        filter.Has(Key::SafetyDistanceIndex)) {
        if (CompareEntry(bag, Key::SafetyDistanceIndex).ToInt() !=
            filter.Get(Key::SafetyDistanceIndex).ToInt())
            return false;
    }
    return true;
}

// The subItems flag applies only to the items in this list. Everything found below them goes
// through FindSubProperty, which always passes true.
twGridItem* twPropertyGrid::Search(const std::vector<std::unique_ptr<twGridItem>>& items,
                                   const misc::twstring& key, const Properties* filter, bool subItems) const {
    for (const auto& item : items) {
        if (item->GetSubItemsCount() > 0)
            if (twGridItem* found = FindSubProperty(item.get(), key, filter))
                return found;
        if (!item->GetBag() || KeyOf(*item) != key)
            continue;
        if (!filter || Passes(*item, *filter, subItems))
            return item.get();
    }
    return nullptr;
}

twGridItem* twPropertyGrid::FindProperty(const misc::twstring& key, const Properties* filter) const {
    if (key.empty())
        return nullptr;
    return Search(items_, key, filter, false);
}

// Uses the same order as Search: a matching descendant wins over a matching item found later or at
// this level.
twGridItem* twPropertyGrid::FindSubProperty(const twGridItem* parent, const misc::twstring& key,
                                            const Properties* filter) const {
    if (key.empty() || !parent)
        return nullptr;
    for (std::size_t i = 0; i < parent->GetSubItemsCount(); ++i) {
        twGridItem* item = parent->GetSubItem(i);
        if (item->GetSubItemsCount() > 0)
            if (twGridItem* found = FindSubProperty(item, key, filter))
                return found;
        if (!item->GetBag() || KeyOf(*item) != key)
            continue;
        if (!filter || Passes(*item, *filter, true))
            return item;
    }
    return nullptr;
}

void twPropertyGrid::ClearProperties() {
    // Bumped on every call, even when the grid is already empty.
    ++generation_;
    for (auto& item : items_) {
        item->DropBags();
        // Outside any handler, the items are freed by items_.clear(). Inside one, they move to
        // retired_ with their bags already dropped, so lookups cannot match them.
        if (handlerDepth_ > 0)
            retired_.push_back(std::move(item));
    }
    items_.clear();
}

// Climbs parent links to the top-level item and checks that the grid still holds it. Retired items
// and items of another grid give false.
bool twPropertyGrid::Contains(const twGridItem* item) const {
    if (!item)
        return false;
    const twGridItem* top = item;
    while (top->GetParent())
        top = top->GetParent();
    return std::any_of(items_.begin(), items_.end(), [top](const auto& own) { return own.get() == top; });
}

twPropertyGrid::HandlerScope::HandlerScope(twPropertyGrid& grid) : grid_(grid) {
    ++grid_.handlerDepth_;
}

// Scopes nest. Only the outermost one frees the retired items, and the callback runs only when
// there were any.
twPropertyGrid::HandlerScope::~HandlerScope() {
    if (--grid_.handlerDepth_ > 0)
        return;
    const bool hadRetired = !grid_.retired_.empty();
    grid_.retired_.clear();
    if (hadRetired && grid_.onRetiredFreed)
        grid_.onRetiredFreed();
}

// Each setter creates the bag if needed and overwrites an earlier value under the same name.
void SetPropertyKey(twGridItem& item, std::wstring_view key) {
    item.Bag().Set(Key::ItemKey, twVariant(key));
}
void SetPropertyNodeID(twGridItem& item, int node) {
    item.Bag().Set(Key::ItemNode, twVariant(node));
}
void SetPropertyProcessID(twGridItem& item, int process) {
    item.Bag().Set(Key::ItemProcess, twVariant(process));
}
void SetPropertyOperationID(twGridItem& item, int operation) {
    item.Bag().Set(Key::ItemOperation, twVariant(operation));
}
void SetPropertySynPos(twGridItem& item, float time) {
    item.Bag().Set(Key::ItemSynchronousPosition, twVariant(time));
}
void SetPropertyValue(twGridItem& item, std::wstring_view name, const twVariant& value) {
    item.Bag().Set(name, value);
}

void SetFalse(twGridItem& item) {
    item.SetValue(twVariant(false));
}

// The buffer starts at 256 wide characters and quadruples on each failure: 256, 1024, 4096, 16384,
// 65536, then 262144. When that last size also fails, or a format error persists, it returns an
// empty text.
misc::twstring FormatText(const wchar_t* format, ...) {
    std::vector<wchar_t> buffer(256);
    for (;;) {
        va_list args;
        va_start(args, format);
        const int written = std::vswprintf(buffer.data(), buffer.size(), format, args);
        va_end(args);
        if (written >= 0 && static_cast<std::size_t>(written) < buffer.size())
            return misc::twstring(buffer.data(), static_cast<std::size_t>(written));
        // vswprintf reports a short buffer only as a failure; a huge float needs a few hundred digits.
        if (buffer.size() > (1u << 16))
            return {};
        buffer.resize(buffer.size() * 4);
    }
}

// Adds nine sub-items to the group: the read-only position text, X, Y and Z, the angle, the three
// axis components, and a Set Origin flag starting at false. Each item gets its key, then the
// caller's IDs, then the synchronous position t. Returns the Set Origin item. positionFormat
// receives t as a double, so it must take exactly one floating conversion.
twGridItem* AddOriginItems(twGridItem& group, const Vornal::vnOrigin& origin, float t,
                           const wchar_t* positionFormat, const wchar_t* noun,
                           const std::function<void(twGridItem&)>& ids) {
    const float angle = origin.GetRotationAngle();
    const cadcam::twTPoint3d<float> axis = origin.GetRotationAxis();
    const auto add = [&](const wchar_t* label, std::wstring_view key, twVariant value,
                         misc::twstring description) {
        twGridItem* item =
            group.AddSubItem(twGridItem::Value(label, std::move(value), std::move(description)));
        SetPropertyKey(*item, key);
        ids(*item);
        SetPropertySynPos(*item, t);
        return item;
    };
    const auto coordinate = [&](const wchar_t* name) {
        return FormatText(L"%ls coordinate of the %ls at synchronous position %8.2f", name, noun,
                          static_cast<double>(t));
    };
    // The position is shown as text, for example 12.50 for t 12.5, and edits to it are turned off.
    add(L"Position", Key::OriginPosition, FormatText(L"%.2f", static_cast<double>(t)),
        FormatText(positionFormat, static_cast<double>(t)))
        ->AllowEdit(false);
    add(L"Origin X", Key::OriginX, origin.position.x, coordinate(L"X"));
    add(L"Origin Y", Key::OriginY, origin.position.y, coordinate(L"Y"));
    add(L"Origin Z", Key::OriginZ, origin.position.z, coordinate(L"Z"));
    add(L"Origin Angle", Key::OriginAngle, angle, L"Rotation angle");
    add(L"Origin Axis X", Key::OriginAxisX, axis.x, L"Rotation Axis X");
    add(L"Origin Axis Y", Key::OriginAxisY, axis.y, L"Rotation Axis Y");
    add(L"Origin Axis Z", Key::OriginAxisZ, axis.z, L"Rotation Axis Z");
    return add(L"Set Origin", Key::SetOrigin, false,
               L"Set this Origin. First the rotation, then the translation is calculated.");
}
