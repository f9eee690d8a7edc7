#include "twVNPropertyGrid.h"

#include "MainFrm.h"
#include "twVNDockingBar.h"
#include "twVNLooks.h"
#include "twVNToolkitStrings.h"

#include "document/AppTrace.h"
#include "document/SettingsTable.h"
#include "document/VornalApplicationDoc.h"

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/propgrid/advprops.h>
#include <wx/propgrid/props.h>
#include <wx/settings.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace {

// The toolkit's filter of the characters typed into a number. The whole text is the grid's change
// check's: the toolkit's own check of it would show a box of its own, or refuse an empty text without
// a word.
class twVNNumberFilter : public wxNumericPropertyValidator {
public:
    using wxNumericPropertyValidator::wxNumericPropertyValidator;
    wxObject* Clone() const override { return new twVNNumberFilter(*this); }
    bool Validate(wxWindow*) override { return true; }
};

// The number a toolkit value holds as the model would hold it; none when the model's type cannot
// hold it at all (a number beyond a float or a whole number of 32 bits), or for a text.
std::optional<twVariant> ModelNumber(const wxVariant& value, twVariant::Type type) {
    const wxString kind = value.GetType();
    if (kind == wxS("double")) {
        const double number = value.GetDouble();
        if (!std::isfinite(number) || std::fabs(number) > std::numeric_limits<float>::max())
            return std::nullopt;
        return twVariant(static_cast<float>(number));
    }
    long long whole = 0;
    if (kind == wxS("long"))
        whole = value.GetLong();
    else if (kind == wxS("longlong"))
        whole = value.GetLongLong().GetValue();
    else
        return std::nullopt;
    if (type == twVariant::Type::UInt)
        return whole >= 0 && whole <= UINT_MAX ? std::optional(twVariant(static_cast<unsigned>(whole)))
                                               : std::nullopt;
    return whole >= INT_MIN && whole <= INT_MAX ? std::optional(twVariant(static_cast<int>(whole)))
                                                : std::nullopt;
}

// A text that gives a colour by its channels, as the toolkit reads one: "(r,g,b)", "(r,g,b,a)",
// "rgb(r,g,b)" or "rgba(r,g,b,a)", "rgb" in either case. The toolkit would take a channel outside 0
// to 255 as the nearest one or as its low byte, read "0x" and a leading 0 as other bases, and drop
// any alpha: a setting's colour has none. So a channel is taken as a decimal number from 0 to 255,
// and an alpha only when it is opaque (255, or 1 after "rgba").
struct ChannelColour {
    // Whether the text gives a colour by its channels at all.
    bool channels = false;
    // The colour, packed 0x00BBGGRR, when the setting takes every channel.
    std::optional<unsigned> packed;
};

ChannelColour ReadChannels(const wxString& typed) {
    wxString text = wxString(typed).Trim(true).Trim(false);
    wxString inner;
    const bool named = text.Lower().StartsWith(wxS("rgb"), &inner);
    if (!named && !text.StartsWith(wxS("(")))
        return {};
    if (!named)
        inner = text;
    const bool withAlpha = named && inner.Lower().StartsWith(wxS("a"));
    if (withAlpha)
        inner = inner.Mid(1);
    if (!inner.StartsWith(wxS("(")) || !inner.EndsWith(wxS(")")))
        return {true, std::nullopt};
    wxArrayString parts = wxSplit(inner.Mid(1, inner.length() - 2), ',', '\0');
    for (wxString& part : parts)
        part.Trim(true).Trim(false);
    const std::size_t count = parts.size();
    if (count != 3 && count != 4)
        return {true, std::nullopt};
    if (named && withAlpha != (count == 4))
        return {true, std::nullopt};
    const auto channel = [](const wxString& part) -> std::optional<unsigned> {
        unsigned long value = 0;
        const bool plain = !part.empty() && part.find_first_not_of(wxS("0123456789")) == wxString::npos &&
                           (part == wxS("0") || !part.StartsWith(wxS("0")));
        if (!plain || part.length() > 3 || !part.ToULong(&value) || value > 255)
            return std::nullopt;
        return static_cast<unsigned>(value);
    };
    unsigned packed = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        const std::optional<unsigned> value = channel(parts[i]);
        if (!value)
            return {true, std::nullopt};
        packed |= *value << (8 * i);
    }
    if (count == 4) {
        double alpha = 0.0;
        const bool opaque =
            withAlpha ? parts[3].ToCDouble(&alpha) && alpha == 1.0 : channel(parts[3]) == 255u;
        if (!opaque)
            return {true, std::nullopt};
    }
    return {true, packed};
}

// A value the user types into a number or a colour item. What the toolkit cannot read is read as the
// settings read a text (blanks around a number, a colour given as its packed number). What neither
// reads, or what the setting does not take (a number that is not finite or beyond its range, a
// colour channel above 255), stays the text typed, so that the grid refuses the edit naming the
// setting rather than the toolkit dropping it (a number), reading black (a colour) or taking the
// nearest value it can hold.
template <class Base>
class twVNTypedProperty : public Base {
public:
    template <class... Args>
    twVNTypedProperty(twGridItem::Kind kind, twVariant::Type type, SettingType setting, misc::twstring name,
                      Args&&... args)
        : Base(std::forward<Args>(args)...), m_kind(kind), m_type(type), m_setting(setting),
          m_name(std::move(name)) {
        if (kind == twGridItem::Kind::Value)
            m_filter = std::make_unique<twVNNumberFilter>(type == twVariant::Type::Float
                                                              ? wxNumericPropertyValidator::Float
                                                              : wxNumericPropertyValidator::Signed);
    }

    bool StringToValue(wxVariant& variant, const wxString& text, int flags) const override {
        if ((flags & wxPG_EDITABLE_VALUE) == 0)
            return Base::StringToValue(variant, text, flags);
        if (m_kind == twGridItem::Kind::Colour) {
            // Taken only as the toolkit reads it too; otherwise the text typed, which the grid
            // refuses.
            if (const ChannelColour colour = ReadChannels(text); colour.channels) {
                wxVariant read;
                variant = colour.packed && Base::StringToValue(read, text, flags)
                              ? ToolkitValueOf(m_kind, twVariant(*colour.packed))
                              : wxVariant(text);
                return true;
            }
        }
        if (!text.empty() && Base::StringToValue(variant, text, flags)) {
            // A colour the toolkit read has its channels in range.
            if (m_kind != twGridItem::Kind::Colour && !Takes(ModelNumber(variant, m_type)))
                variant = text;
            return true;
        }
        // The toolkit also says no to the value it holds, typed again.
        if (wxVariant probe; !text.empty() && Base::StringToValue(probe, text, flags) && !probe.IsNull())
            return false;
        const twVariant typed(text.ToStdWstring());
        if (Takes(typed))
            variant = ToolkitValueOf(m_kind, typed.ChangeType(m_type));
        else
            variant = text;
        return true;
    }
    bool ValidateValue(wxVariant& value, wxPGValidationInfo& info) const override {
        // A text is refused by the grid's change check, which names the setting.
        return value.GetType() == wxS("string") || Base::ValidateValue(value, info);
    }

protected:
    wxValidator* DoGetValidator() const override {
        return m_filter ? m_filter.get() : Base::DoGetValidator();
    }

private:
    bool Takes(const std::optional<twVariant>& value) const {
        return value && !SettingsTable::Refusal(m_name, m_setting, *value);
    }

    twGridItem::Kind m_kind;
    twVariant::Type m_type;
    SettingType m_setting;
    misc::twstring m_name;
    std::unique_ptr<wxValidator> m_filter;
};

// The colour property with the further-colours entry our users know as "Custom Color". The entry
// list is the toolkit's shared one; this property keeps a copy with the one label changed.
class twVNColourProperty : public twVNTypedProperty<wxColourProperty> {
public:
    twVNColourProperty(const wxString& label, const wxString& name, twVariant::Type type,
                       misc::twstring setting)
        : twVNTypedProperty(twGridItem::Kind::Colour, type, SettingType::Colour, std::move(setting), label,
                            name, *wxBLACK) {
        wxPGChoices choices = m_choices.Copy();
        const int custom = GetCustomColourIndex();
        if (custom >= 0 && static_cast<unsigned>(custom) < choices.GetCount())
            choices.Item(static_cast<unsigned>(custom)).SetText(wxS("Custom Color"));
        m_choices = choices;
    }
};

// The width of the grid that is not under its vertical scroll bar.
int VisibleWidthOf(const wxPropertyGrid& grid) {
    // The toolkit's columns run the whole client width, and the desktop lays the vertical scroll bar
    // over their right end.
    const int scrollBar =
        grid.HasScrollbar(wxVERTICAL) ? wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, &grid) : 0;
    return grid.GetClientSize().x - scrollBar;
}

// The toolkit's grid, which keeps a closed in-place editor hidden until its next idle cycle. A
// rebuild can scroll the grid, and the toolkit moves every child as it scrolls, a hidden one too,
// which it reports as a critical fault: the rebuild drops the closed editors first.
//
// A value too long for its column shows whole in the tooltip of its cell; elsewhere the tooltip is
// the toolkit's, the help of the item.
class twVNGridCanvas : public wxPropertyGrid {
public:
    twVNGridCanvas() { Bind(wxEVT_MOTION, &twVNGridCanvas::OnMotion, this); }
    void DropClosedEditors() { DeletePendingObjects(); }

private:
    // Whether the value shows whole right of the column line, as the toolkit draws it: after its gap
    // before text and the picture some values have in front (a colour's swatch) with its margins.
    bool ShowsWhole(wxPGProperty& property) {
        const int picture = GetImageSize(&property, -1).x;
        const int before =
            wxPG_XBEFORETEXT +
            (picture > 0 ? wxCC_CUSTOM_IMAGE_MARGIN1 + picture + wxCC_CUSTOM_IMAGE_MARGIN2 : 0);
        wxClientDC dc(this);
        dc.SetFont(GetFont());
        return GetSplitterPosition() + before + dc.GetTextExtent(property.GetDisplayedString()).x <=
               VisibleWidthOf(*this);
    }

    void OnMotion(wxMouseEvent& event) {
        // The toolkit sets the item's help as the tooltip whenever the mouse comes to another cell.
        OnMouseMove(event);
        // Despite its documentation, the toolkit's hit test takes a point of the window and scrolls it.
        const wxPropertyGridHitTestResult hit = HitTest(event.GetPosition());
        wxPGProperty* property = hit.GetProperty();
        if (property == nullptr || property->IsCategory() || hit.GetColumn() != 1 || ShowsWhole(*property))
            return;
        const wxString value = property->GetDisplayedString();
        if (GetToolTipText() != value)
            SetToolTip(value);
    }
};

wxString Text(const misc::twstring& text) {
    return ToolkitText(text);
}

// The double whose shortest text is the float's: typed back in, it gives the same float. A zero
// shows as 0 whatever its sign: "-0" reads as a value below zero.
double ShownDouble(float value) {
    if (value == 0.0f)
        return 0.0;
    if (!std::isfinite(value))
        return static_cast<double>(value);
    char buffer[64];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::strtod(std::string(buffer, written.ptr).c_str(), nullptr);
}

float ToFloat(double value) {
    constexpr double largest = std::numeric_limits<float>::max();
    if (std::isnan(value))
        return std::numeric_limits<float>::quiet_NaN();
    return static_cast<float>(std::clamp(value, -largest, largest));
}

template <class Int, class Wide>
Int Clamped(Wide value) {
    return static_cast<Int>(
        std::clamp<Wide>(value, std::numeric_limits<Int>::min(), std::numeric_limits<Int>::max()));
}

wxColour ColourOf(unsigned packed) {
    wxColour colour;
    colour.SetRGB(static_cast<wxUint32>(packed & 0x00FFFFFFu));
    return colour;
}

twVariant::Type TypeOf(const twGridItem& item) {
    return item.GetValue().GetType();
}

// The type of setting an item holds whose value the user types as a number or picks as a colour;
// none for the others.
std::optional<SettingType> TypedSetting(const twGridItem& item) {
    if (item.GetKind() == twGridItem::Kind::Colour)
        return SettingType::Colour;
    if (item.GetKind() == twGridItem::Kind::Value && TypeOf(item) == twVariant::Type::Float)
        return SettingType::Float;
    if (item.GetKind() == twGridItem::Kind::Value && TypeOf(item) == twVariant::Type::Int)
        return SettingType::Integer;
    return std::nullopt;
}

// The name a refusal gives the item's setting: its key, or its label when it has none.
misc::twstring SettingName(const twGridItem& item) {
    const misc::twstring key = KeyOf(item);
    return key.empty() ? item.GetLabel() : key;
}

} // namespace

wxVariant ToToolkitValue(const twGridItem& item, const twVariant& value) {
    if (item.GetKind() != twGridItem::Kind::List)
        return ToolkitValueOf(item.GetKind(), value);
    const auto& options = item.GetOptions();
    const misc::twstring text = value.GetType() == twVariant::Type::Text ? value.ToText() : misc::twstring();
    const auto found = std::find(options.begin(), options.end(), text);
    return found == options.end() ? wxVariant() : wxVariant(static_cast<long>(found - options.begin()));
}

wxVariant ToolkitValueOf(twGridItem::Kind kind, const twVariant& value) {
    switch (kind) {
    case twGridItem::Kind::Group:
    case twGridItem::Kind::List:
        return wxVariant();
    case twGridItem::Kind::Colour: {
        wxVariant colour;
        colour << ColourOf(value.GetType() == twVariant::Type::Int ? static_cast<unsigned>(value.ToInt())
                                                                   : value.ToUInt());
        return colour;
    }
    case twGridItem::Kind::Value:
        break;
    }
    switch (value.GetType()) {
    case twVariant::Type::Bool:
        return wxVariant(value.ToBool());
    case twVariant::Type::Float:
        return wxVariant(ShownDouble(value.ToFloat()));
    case twVariant::Type::Int:
        return wxVariant(static_cast<long>(value.ToInt()));
    case twVariant::Type::UInt:
        return wxVariant(wxULongLong(value.ToUInt()));
    case twVariant::Type::Text:
        return wxVariant(Text(value.ToText()));
    case twVariant::Type::Empty:
    case twVariant::Type::Error:
        break;
    }
    return wxVariant(wxString());
}

twVariant FromToolkitValue(const twGridItem& item, const wxPGProperty& property) {
    const wxVariant value = property.GetValue();
    switch (item.GetKind()) {
    case twGridItem::Kind::Group:
        return {};
    case twGridItem::Kind::List: {
        const int index = property.GetChoiceSelection();
        const auto& options = item.GetOptions();
        if (index < 0 || static_cast<std::size_t>(index) >= options.size())
            return item.GetValue();
        return twVariant(options[static_cast<std::size_t>(index)]);
    }
    case twGridItem::Kind::Colour: {
        const auto* colour = dynamic_cast<const wxSystemColourProperty*>(&property);
        if (!colour)
            return item.GetValue();
        return twVariant(static_cast<unsigned>(colour->GetVal(&value).m_colour.GetRGB()));
    }
    case twGridItem::Kind::Value:
        break;
    }
    if (value.IsNull())
        return item.GetValue();
    switch (TypeOf(item)) {
    case twVariant::Type::Bool:
        return twVariant(value.GetBool());
    case twVariant::Type::Float:
        return twVariant(ToFloat(value.GetDouble()));
    case twVariant::Type::Int:
        return twVariant(Clamped<int>(static_cast<long long>(value.GetLong())));
    case twVariant::Type::UInt:
        if (value.GetType() == wxS("ulonglong"))
            return twVariant(Clamped<unsigned>(value.GetULongLong().GetValue()));
        return twVariant(Clamped<unsigned>(static_cast<unsigned long long>(std::max(0L, value.GetLong()))));
    case twVariant::Type::Text:
    case twVariant::Type::Empty:
    case twVariant::Type::Error:
        break;
    }
    return twVariant(value.GetString().ToStdWstring());
}

void DispatchToDocument(const misc::twstring& key, twVariant value, Properties* bag) {
    if (CVornalApplicationDoc* document = GetMainActiveDocument())
        document->OnPropertyChanged(key, std::move(value), bag);
}

bool DocumentAcceptsEdits() {
    const CVornalApplicationDoc* document = GetMainActiveDocument();
    return document == nullptr || document->CanChangeSimulation();
}

twVNPropertyGrid::twVNPropertyGrid(wxWindow* parent, twPropertyGrid& model, ChangeHandler onChange,
                                   EditGate canEdit)
    : m_model(model), m_onChange(std::move(onChange)), m_canEdit(std::move(canEdit)),
      m_shownGeneration(model.GetGeneration()) {
    // Made in two steps so that the toolkit makes its grid through CreatePropertyGrid below.
    Create(parent, wxID_ANY, wxDefaultPosition, wxSize(200, 200), wxPG_DESCRIPTION | wxTAB_TRAVERSAL);
    // The toolkit makes its description area at the grid's first resize, laid out with a width it
    // has not measured yet (negative): made here, with the size the grid has.
    const wxSize size = GetClientSize();
    m_width = size.x;
    m_height = size.y;
    RecreateControls();
    RecalculatePositions(size.x, size.y);
    // Room for a name and four lines of description, whatever the grid's first size was.
    SetDescBoxHeight(GetCharHeight() * 6, false);
    // The description area shows the help of the chosen item; on the status bar the toolkit would
    // replace the program's message with it, and blank it when the grid is rebuilt.
    SetExtraStyle(GetExtraStyle() | wxPG_EX_HELP_AS_TOOLTIPS);
    AddPage();
    SelectPage(0);
    // A value the toolkit cannot read is marked in place and named on the status bar; a modal box
    // would be one more nested loop inside the edit.
    SetValidationFailureBehavior(wxPG_VFB_MARK_CELL | wxPG_VFB_SHOW_MESSAGE_ON_STATUSBAR |
                                 wxPG_VFB_STAY_IN_PROPERTY);
    Bind(wxEVT_PG_CHANGING, &twVNPropertyGrid::OnChanging, this);
    Bind(wxEVT_PG_CHANGED, &twVNPropertyGrid::OnChanged, this);
    Bind(wxEVT_IDLE, &twVNPropertyGrid::OnIdle, this);
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        CallAfter([this] { FitNameColumn(); });
    });
}

int twVNPropertyGrid::VisibleWidth() const {
    return VisibleWidthOf(*GetGrid());
}

void twVNPropertyGrid::FitNameColumn() {
    wxPropertyGrid* grid = GetGrid();
    SetSplitterLeft(true);
    const int widest = VisibleWidth() - MinimumValueWidth;
    if (widest > 0 && grid->GetSplitterPosition() > widest)
        grid->SetSplitterPosition(widest);
}

bool twVNPropertyGrid::Busy() const {
    // The toolkit's own editor event (its colour dialog, for one) holds the selected property.
    return m_handlerDepth > 0 || m_rebuilding ||
           GetGrid()->HasInternalFlag(wxPG_FL_IN_HANDLECUSTOMEDITOREVENT);
}

twVNPropertyGrid::Shown* twVNPropertyGrid::Find(const wxPGProperty* property) {
    for (Shown& shown : m_shown)
        if (shown.property == property)
            return &shown;
    return nullptr;
}

wxPGProperty* twVNPropertyGrid::PropertyOf(const twGridItem* item) const {
    for (const Shown& shown : m_shown)
        if (shown.item == item)
            return shown.property;
    return nullptr;
}

twGridItem* twVNPropertyGrid::ItemOf(const wxPGProperty* property) const {
    for (const Shown& shown : m_shown)
        if (shown.property == property)
            return shown.item;
    return nullptr;
}

void twVNPropertyGrid::Mirror() {
    if (IsCurrent()) {
        Sync();
        return;
    }
    // The properties shown stand for items the model has dropped: nothing may reach them any more.
    m_stale = true;
    m_shown.clear();
    if (Busy()) {
        RequestRebuild();
        return;
    }
    Rebuild();
}

void twVNPropertyGrid::RequestRebuild() {
    // The end of a change handler asks again; otherwise the next queued call or idle cycle does.
    if (m_handlerDepth > 0 || m_callQueued)
        return;
    m_callQueued = true;
    CallAfter([this] {
        m_callQueued = false;
        if (!IsCurrent() && !Busy())
            Mirror();
    });
    wxWakeUpIdle();
}

wxPropertyGrid* twVNPropertyGrid::CreatePropertyGrid() const {
    return new twVNGridCanvas();
}

void twVNPropertyGrid::Rebuild() {
    m_rebuilding = true;
    auto* grid = static_cast<twVNGridCanvas*>(GetGrid());
    // An unfinished in-place edit is dropped, not taken over into a property that is going.
    grid->EditorsValueWasNotModified();
    Freeze();
    ClearPage(0);
    grid->DropClosedEditors();
    m_shown.clear();
    m_shownGeneration = m_model.GetGeneration();
    for (std::size_t i = 0; i < m_model.GetPropertyCount(); ++i)
        Append(*m_model.GetProperty(i), nullptr);
    for (Shown& shown : m_shown)
        ApplyFlags(shown, true);
    // The item whose help the description area showed is gone, and no item is chosen: the toolkit
    // would keep its text under whatever item now stands there.
    SetDescription(wxString(), wxString());
    Thaw();
    FitNameColumn();
    m_stale = false;
    m_rebuilding = false;
}

void twVNPropertyGrid::Append(twGridItem& item, wxPGProperty* parent) {
    const wxString name = wxString::Format(wxS("p%llu"), static_cast<unsigned long long>(++m_nextName));
    const wxString label = Text(item.GetLabel());
    const twVariant& value = item.GetValue();
    wxPGProperty* property = nullptr;
    switch (item.GetKind()) {
    case twGridItem::Kind::Group:
        property = new wxPropertyCategory(label, name);
        break;
    case twGridItem::Kind::List: {
        wxPGChoices choices;
        for (const misc::twstring& option : item.GetOptions())
            choices.Add(Text(option));
        property = new wxEnumProperty(label, name, choices, 0);
        break;
    }
    case twGridItem::Kind::Colour:
        property = new twVNColourProperty(label, name, value.GetType(), SettingName(item));
        break;
    case twGridItem::Kind::Value:
        switch (value.GetType()) {
        case twVariant::Type::Bool:
            property = new wxBoolProperty(label, name);
            property->SetAttribute(wxPG_BOOL_USE_CHECKBOX, true);
            break;
        case twVariant::Type::Float:
            property = new twVNTypedProperty<wxFloatProperty>(
                item.GetKind(), value.GetType(), SettingType::Float, SettingName(item), label, name);
            break;
        case twVariant::Type::Int:
            property = new twVNTypedProperty<wxIntProperty>(
                item.GetKind(), value.GetType(), SettingType::Integer, SettingName(item), label, name);
            property->SetAttribute(wxPG_ATTR_MIN, static_cast<long>(INT_MIN));
            property->SetAttribute(wxPG_ATTR_MAX, static_cast<long>(INT_MAX));
            break;
        case twVariant::Type::UInt:
            property = new wxUIntProperty(label, name);
            property->SetAttribute(wxPG_ATTR_MAX, wxULongLong(UINT_MAX));
            break;
        default:
            property = new wxStringProperty(label, name);
            break;
        }
        break;
    }
    if (parent)
        AppendIn(parent, property);
    else
        wxPropertyGridManager::Append(property);
    if (item.GetKind() != twGridItem::Kind::Group) {
        const wxVariant shown = ToToolkitValue(item, value);
        if (shown.IsNull())
            property->SetValueToUnspecified();
        else
            property->SetValue(shown);
    }
    property->SetHelpString(Text(item.GetDescription()));
    m_shown.push_back({&item, property, value, item.IsEnabled(), item.IsEditable(), item.GetExpanded()});
    for (std::size_t i = 0; i < item.GetSubItemsCount(); ++i)
        Append(*item.GetSubItem(i), property);
}

void twVNPropertyGrid::ApplyFlags(Shown& shown, bool force) {
    const twGridItem& item = *shown.item;
    if (force || shown.enabled != item.IsEnabled()) {
        shown.enabled = item.IsEnabled();
        EnableProperty(shown.property, shown.enabled);
    }
    // A list whose value may only be picked is kept editable: the toolkit's read-only flag would
    // forbid the pick too.
    const bool editable = item.IsEditable() || item.GetKind() == twGridItem::Kind::List;
    if (item.GetKind() != twGridItem::Kind::Group && (force || shown.editable != item.IsEditable())) {
        shown.editable = item.IsEditable();
        SetPropertyReadOnly(shown.property, !editable, wxPG_DONT_RECURSE);
    }
    if (force || shown.expanded != item.GetExpanded()) {
        shown.expanded = item.GetExpanded();
        if (shown.expanded.has_value() && shown.property->GetChildCount() > 0) {
            if (*shown.expanded)
                Expand(shown.property);
            else
                Collapse(shown.property);
        }
    }
}

void twVNPropertyGrid::Sync() {
    for (Shown& shown : m_shown) {
        const twGridItem& item = *shown.item;
        if (item.GetKind() != twGridItem::Kind::Group && !(item.GetValue() == shown.value)) {
            shown.value = item.GetValue();
            const wxVariant value = ToToolkitValue(item, shown.value);
            if (value.IsNull())
                shown.property->SetValueToUnspecified();
            else
                SetPropertyValue(shown.property, value);
        }
        ApplyFlags(shown, false);
    }
    GetGrid()->Refresh();
}

void twVNPropertyGrid::OnChanging(wxPropertyGridEvent& event) {
    if (m_rebuilding)
        return;
    // Inside a running call's message loop an edit could take away what the call works on; a stale
    // property stands for nothing.
    const Shown* shown = Find(event.GetProperty());
    if ((m_canEdit && !m_canEdit()) || shown == nullptr) {
        event.Veto();
        event.SetValidationFailureBehavior(0);
        return;
    }
    // A number or colour that was typed and that the setting does not take is still the text typed;
    // a number given otherwise is checked here.
    const std::optional<SettingType> type = TypedSetting(*shown->item);
    if (!type)
        return;
    const wxVariant& pending = event.GetValue();
    const bool typed = pending.GetType() == wxS("string");
    if (!typed && *type == SettingType::Colour)
        return;
    const std::optional<twVariant> number = ModelNumber(pending, TypeOf(*shown->item));
    const twVariant given = number.value_or(twVariant(pending.MakeString().ToStdWstring()));
    std::optional<misc::twstring> refusal = SettingsTable::Refusal(SettingName(*shown->item), *type, given);
    if (!typed && !refusal)
        return;
    event.Veto();
    event.SetValidationFailureBehavior(0);
    Refuse(shown->property, std::move(refusal));
}

void twVNPropertyGrid::Refuse(wxPGProperty* property, std::optional<misc::twstring> message) {
    // Once the toolkit's commit has returned: the box takes the focus from the editor, which would
    // commit again.
    CallAfter([this, property, message = std::move(message)] {
        wxPropertyGrid* grid = GetGrid();
        if (Find(property) != nullptr && grid->GetSelection() == property) {
            grid->RefreshEditor();
            grid->EditorsValueWasNotModified();
        }
        CVornalApplicationDoc* document = GetMainActiveDocument();
        if (message && document != nullptr)
            document->RefuseEdit(*message);
    });
}

void twVNPropertyGrid::OnChanged(wxPropertyGridEvent& event) {
    if (m_rebuilding)
        return;
    Shown* shown = Find(event.GetProperty());
    if (shown == nullptr || !m_onChange)
        return;
    ++m_handlerDepth;
    try {
        twVariant value = FromToolkitValue(*shown->item, *shown->property);
        shown->value = value;
        // The handler may clear the model and this list: only the item, which the model keeps alive
        // until its handler has returned, is used from here on.
        m_onChange(shown->item, std::move(value));
    } catch (...) {
        // The model reports its own failures; nothing may leave a toolkit event handler.
        AppTrace(L"EXCEPTION twVNPropertyGrid::OnChanged()");
    }
    --m_handlerDepth;
    if (m_handlerDepth > 0)
        return;
    if (!IsCurrent()) {
        RequestRebuild();
        return;
    }
    Sync();
    // The editor shows what the item holds now, not the text as it was typed.
    wxPropertyGrid* grid = GetGrid();
    if (Find(event.GetProperty()) != nullptr && grid->GetSelection() == event.GetProperty())
        grid->RefreshEditor();
}

void twVNPropertyGrid::OnIdle(wxIdleEvent& event) {
    event.Skip();
    const bool editable = !m_canEdit || m_canEdit();
    if (GetGrid()->IsEnabled() != editable)
        GetGrid()->Enable(editable);
    if (!IsCurrent() && !Busy())
        Mirror();
}

void twVNPropertyGrid::ApplyLook(const twVNLook& look) {
    wxPropertyGrid* grid = GetGrid();
    if (look.native) {
        grid->ResetColours();
    } else {
        grid->SetCellBackgroundColour(LookColour(look.controlBackground));
        grid->SetEmptySpaceColour(LookColour(look.controlBackground));
        grid->SetCellTextColour(LookColour(look.controlText));
        grid->SetLineColour(LookColour(look.gridLine));
        grid->SetMarginColour(LookColour(look.gridCategory));
        grid->SetCaptionBackgroundColour(LookColour(look.gridCategory));
        grid->SetCaptionTextColour(LookColour(look.controlText));
    }
    grid->Refresh();
}
