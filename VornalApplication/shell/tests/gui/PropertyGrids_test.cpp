// The two property grids as the user works them: edits made through the toolkit's change event reach
// the document and the library, the grid shows what the model holds afterwards, also when the edit
// rebuilt the grid from inside its own change handler.

#include "ShellFixture.h"
#include "ShellProgram.h"

#include "twVNCommands.h"
#include "twVNNodePropertiesBar.h"
#include "twVNPropertyGrid.h"
#include "twVNSimulationPropertiesBar.h"

#include "twVornalInterface/vnKinematicNode.h"

#include "misc/twTrace.h"

#include <wx/propgrid/advprops.h>
#include <wx/propgrid/props.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>

using platform::Answer;
using ::testing::HasSubstr;

namespace {

class PropertyGridsTest : public ShellFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(Start(wxString(), misc::twstring(L"twVornal.dll")));
        ASSERT_NE(Doc().GetManager(), nullptr);
        MakeProgram();
    }

public:
    Vornal::twVornalInterface& Library() { return *Doc().GetManager(); }

protected:
    // One valid process with one operation of ten millimetre moves, a synchronous position at 5 and
    // a free node; the selection is the process at that position.
    void MakeProgram() {
        Vornal::twVornalInterface& library = Library();
        process = library.AddProcess();
        library.SetProcessName(process, L"bracket");
        Properties bag = CVornalApplicationDoc::SetDefaultProcessProperties();
        bag.Set(L"IsValid", true);
        Doc().m_processSettings.Set(process, bag);
        const Vornal::vnChannelID channel = library.AddChannel();
        operation = library.AddOperation(library.AddTool({EndMill(6)}, channel).front(), 0);
        for (int i = 0; i < 10; ++i)
            library.AddMove(operation, Line(static_cast<float>(i), static_cast<float>(i + 1)));
        library.SetSynchronousPosition(Vornal::vnSynchronousPosition(5.0f), false);
        misc::twAutoPointer<Vornal::vnKinematicNode> base(new Vornal::vnKinematicFreeNode());
        base->SetName(L"Base");
        node = library.AddKinematicNode(base);
        Select(process, 5.0f, Vornal::vnNodeID(-1));
    }
    void Select(const Vornal::vnProcessID& p, float time, const Vornal::vnNodeID& n) {
        SimulationIndex index;
        index.process = p;
        index.time = time;
        index.node = n;
        Doc().SetCurrentIndex(index);
        Frame().UpdateUI(index);
        Pump();
    }

public:
    using ShellFixture::Doc;
    static twVNSimulationPropertiesBar& Sim() { return *Frame().GetSimulationPropertiesBar(); }
    static twVNNodePropertiesBar& Nodes() { return *Frame().GetNodePropertiesBar(); }

    // The toolkit property of the model's item with that key (and IDs).
    template <class Bar>
    static wxPGProperty* Prop(Bar& bar, const wchar_t* key, const Properties* filter = nullptr) {
        const twGridItem* item = bar.GetModel().Grid().FindProperty(key, filter);
        return item ? bar.GetGrid().PropertyOf(item) : nullptr;
    }
    // The user's edit: the toolkit checks the value and sends its change event.
    template <class Bar>
    static bool Change(Bar& bar, const wchar_t* key, const wxVariant& value) {
        wxPGProperty* property = Prop(bar, key);
        EXPECT_NE(property, nullptr) << misc::ToUtf8(key);
        return property && bar.GetGrid().GetGrid()->ChangePropertyValue(property, value);
    }

protected:
    // Every model item is shown by a property of its kind, label, description, flags and value.
    template <class Bar>
    static void ExpectMirrored(Bar& bar) {
        twVNPropertyGrid& grid = bar.GetGrid();
        ASSERT_TRUE(grid.IsCurrent());
        std::function<void(const twGridItem&)> check = [&](const twGridItem& item) {
            const std::string label = misc::ToUtf8(item.GetLabel());
            const wxPGProperty* property = grid.PropertyOf(&item);
            ASSERT_NE(property, nullptr) << label;
            EXPECT_EQ(property->GetLabel().ToStdWstring(), item.GetLabel());
            EXPECT_EQ(property->GetHelpString().ToStdWstring(), item.GetDescription()) << label;
            EXPECT_EQ(property->IsEnabled(), item.IsEnabled()) << label;
            switch (item.GetKind()) {
            case twGridItem::Kind::Group:
                EXPECT_TRUE(property->IsCategory()) << label;
                if (item.GetSubItemsCount() > 0) {
                    EXPECT_EQ(property->IsExpanded(), item.GetExpanded().value_or(true)) << label;
                }
                break;
            case twGridItem::Kind::List:
                EXPECT_NE(dynamic_cast<const wxEnumProperty*>(property), nullptr) << label;
                // Picking an option stays possible even where the item may not be typed into.
                EXPECT_FALSE(property->HasFlag(wxPG_PROP_READONLY)) << label;
                EXPECT_EQ(FromToolkitValue(item, *property), item.GetValue()) << label;
                break;
            case twGridItem::Kind::Colour:
                EXPECT_NE(dynamic_cast<const wxColourProperty*>(property), nullptr) << label;
                EXPECT_EQ(FromToolkitValue(item, *property), item.GetValue()) << label;
                break;
            case twGridItem::Kind::Value:
                EXPECT_EQ(property->HasFlag(wxPG_PROP_READONLY) != 0, !item.IsEditable()) << label;
                if (item.GetValue().GetType() == twVariant::Type::Float) {
                    EXPECT_NE(dynamic_cast<const wxFloatProperty*>(property), nullptr) << label;
                }
                if (item.GetValue().GetType() == twVariant::Type::Bool) {
                    EXPECT_NE(dynamic_cast<const wxBoolProperty*>(property), nullptr) << label;
                }
                EXPECT_EQ(FromToolkitValue(item, *property), item.GetValue()) << label;
                break;
            }
            for (std::size_t i = 0; i < item.GetSubItemsCount(); ++i)
                check(*item.GetSubItem(i));
        };
        const twPropertyGrid& model = bar.GetModel().Grid();
        ASSERT_GT(model.GetPropertyCount(), 0u);
        for (std::size_t i = 0; i < model.GetPropertyCount(); ++i)
            check(*model.GetProperty(i));
    }

public:
    Vornal::vnProcessID process;
    Vornal::vnOperationID operation;
    Vornal::vnNodeID node;
};

TEST_F(PropertyGridsTest, BothGridsMirrorTheirModels) {
    PickedPointInfo picked;
    picked.position = {1.0f, 2.0f, 3.0f};
    // The library reports a point on the target as -0.
    picked.deviation = -0.0f;
    Doc().m_pickedPoints.push_back(picked);
    Doc().m_pickedPoints.push_back(picked);
    Select(process, 5.0f, node);
    ExpectMirrored(Sim());
    ExpectMirrored(Nodes());
    const wxPGProperty* deviation = Sim().GetGrid().GetPropertyByLabel("Deviation");
    ASSERT_NE(deviation, nullptr);
    EXPECT_EQ(deviation->GetValueAsString(), "0");

    twVNPropertyGrid& grid = Sim().GetGrid();
    EXPECT_TRUE(grid.HasFlag(wxPG_DESCRIPTION));
    EXPECT_EQ(grid.GetToolBar(), nullptr);
    auto* colour = dynamic_cast<wxColourProperty*>(Prop(Sim(), L"Tool Edge Color"));
    ASSERT_NE(colour, nullptr);
    EXPECT_EQ(colour->GetChoices().GetLabel(colour->GetChoices().GetCount() - 1), "Custom Color");
    // Read-only in the model so that no text is typed, yet the user picks among the points.
    wxPGProperty* selected = Prop(Sim(), L"Select Fixture");
    ASSERT_NE(selected, nullptr);
    EXPECT_FALSE(selected->HasFlag(wxPG_PROP_READONLY));
    EXPECT_EQ(selected->GetChoices().GetCount(), 2u);

    Frame().ResetUI();
    EXPECT_EQ(Sim().GetGrid().GetGrid()->GetRoot()->GetChildCount(), 0u);
    EXPECT_EQ(Nodes().GetGrid().GetGrid()->GetRoot()->GetChildCount(), 0u);
}

struct SettingEdit {
    const char* name;
    const wchar_t* key;
    wxVariant value;
    twVariant stored;
};

class SettingEdits : public PropertyGridsTest, public ::testing::WithParamInterface<SettingEdit> {};

TEST_P(SettingEdits, ReachTheDocumentAsTheTypeTheSettingHolds) {
    const SettingEdit& edit = GetParam();
    EXPECT_TRUE(Change(Sim(), edit.key, edit.value));
    EXPECT_EQ(Doc().m_settings.Get(edit.key), edit.stored);
    ExpectMirrored(Sim());
}

wxVariant Colour(const wxColour& colour) {
    wxVariant value;
    value << colour;
    return value;
}

INSTANTIATE_TEST_SUITE_P(
    Grid, SettingEdits,
    ::testing::Values(SettingEdit{"Float", L"Update Rate", wxVariant(7.25), twVariant(7.25f)},
                      SettingEdit{"TenthStaysATenth", L"Tool Alpha", wxVariant(0.1), twVariant(0.1f)},
                      SettingEdit{"Bool", L"Animate", wxVariant(false), twVariant(false)},
                      SettingEdit{"Int", L"Position in list", wxVariant(3L), twVariant(3)},
                      SettingEdit{"ListOption", L"Rapid moves", wxVariant(0L), twVariant(L"disabled")},
                      SettingEdit{"PackedColour", L"Tool Edge Color", Colour(wxColour(0x11, 0x22, 0x33)),
                                  twVariant(0x00332211u)}),
    [](const auto& info) { return std::string(info.param.name); });

// How a text reaches an item's editor: typed key by key through the editor's character filter, or
// pasted whole past it.
enum class Entry { Typed, Pasted };

// The user's text in an item's editor, ended with Return.
void Enter(twVNPropertyGrid& manager, wxPGProperty* property, const wxString& text, Entry entry) {
    ASSERT_NE(property, nullptr);
    wxPropertyGrid* grid = manager.GetGrid();
    ASSERT_TRUE(grid->SelectProperty(property, true));
    wxTextCtrl* editor = grid->GetEditorTextCtrl();
    ASSERT_NE(editor, nullptr);
    if (entry == Entry::Pasted) {
        editor->SetValue(text);
    } else {
        editor->SetValue(wxString());
        for (const wxUniChar c : text) {
            wxKeyEvent key(wxEVT_CHAR);
            key.m_keyCode = static_cast<int>(c.GetValue());
            key.m_uniChar = static_cast<wxChar>(c.GetValue());
            key.SetEventObject(editor);
            // A key the filter lets through goes on to the control, which writes it.
            if (!editor->ProcessWindowEvent(key))
                editor->WriteText(wxString(c));
        }
        ASSERT_EQ(editor->GetValue(), text) << "the editor's filter refuses a key of the text";
    }
    wxCommandEvent enter(wxEVT_TEXT_ENTER, editor->GetId());
    enter.SetEventObject(editor);
    enter.SetString(editor->GetValue());
    editor->ProcessWindowEvent(enter);
}

// What the setting of a grid item holds: the document's or the process's settings, the node in the
// library, or else only the item (an origin coordinate until "Set Origin").
twVariant Held(PropertyGridsTest& t, bool nodeGrid, const wchar_t* key) {
    CVornalApplicationDoc& doc = PropertyGridsTest::Doc();
    if (nodeGrid && std::wstring_view(key) == L"Node Parent ID")
        return twVariant(t.Library().GetKinematicNode(t.node)->GetParent().GetID());
    if (nodeGrid && std::wstring_view(key) == L"Node Operation ID") {
        const auto held = t.Library().GetKinematicNode(t.node);
        return twVariant(dynamic_cast<const Vornal::vnKinematicFreeNode&>(*held).operation.GetID());
    }
    if (!nodeGrid && doc.m_settings.Has(key))
        return doc.m_settings.Get(key);
    if (!nodeGrid && doc.m_processSettings.Get(t.process).Has(key))
        return doc.m_processSettings.Get(t.process).Get(key);
    const twGridItem* item = nodeGrid ? PropertyGridsTest::Nodes().GetModel().Grid().FindProperty(key)
                                      : PropertyGridsTest::Sim().GetModel().Grid().FindProperty(key);
    return item != nullptr ? item->GetValue() : twVariant();
}

// A number or colour typed or pasted that the setting cannot take is refused with the document's
// reason, as a warning and never as a failure that offers to quit, and the grid shows the value the
// setting kept; one that the settings' reader takes is taken. A float setting takes finite numbers a
// float holds, within what the library takes from it; a whole number fits 32 bits; a colour's
// channels are 0 to 255; a node is not its own parent.
TEST_F(PropertyGridsTest, TypedValuesAreTakenAsTheSettingsReadThemOrRefusedNamingTheSetting) {
    Select(process, 5.0f, node);
    const std::string anyFloat = "a number from -3.402823E+38 to 3.402823E+38";
    const std::string reach = "a number from -1000000 to 1000000";
    const std::string deviation = "a number from -1E+30 to 1E+30";
    const std::string notNegative = "a number from 0 to 3.402823E+38";
    const std::string alpha = "a number from 0 to 1";
    const std::string whole = "a whole number (-2147483648 to 2147483647)";
    const std::string gradients = "an odd whole number from 5 to 9999";
    const std::string colour =
        "a colour (red, green and blue from 0 to 255, or their number from 0 to 16777215)";
    const auto refused = [](const char* setting, const std::string& takes, const std::string& text) {
        return "The setting \"" + std::string(setting) + "\" takes " + takes + "; the text '" + text +
               "' is not one.";
    };
    struct Case {
        const char* name;
        bool nodeGrid;
        const wchar_t* key;
        Entry entry;
        std::string text;
        std::optional<twVariant> stored; // none: refused
        std::string reason;
    };
    const std::string ownID = std::to_string(node.GetID());
    using enum Entry;
    const Case cases[] = {
        {"UnreadableNumber", false, L"Update Rate", Typed, "1..2e-", std::nullopt,
         refused("Update Rate", notNegative, "1..2e-")},
        {"WordForAColour", false, L"Background color", Pasted, "fast", std::nullopt,
         refused("Background color", colour, "fast")},
        {"WordForAWholeNumber", false, L"Position in list", Pasted, "3x", std::nullopt,
         refused("Position in list", whole, "3x")},
        {"NoNumber", false, L"Max Radius", Typed, "", std::nullopt, refused("Max Radius", anyFloat, "")},
        {"NodeItem", true, L"Node Parent ID", Pasted, "root", std::nullopt,
         refused("Parent ID", whole, "root")},
        // Not a number, or none a float holds.
        {"NaNUpdateRate", false, L"Update Rate", Pasted, "NaN", std::nullopt,
         refused("Update Rate", notNegative, "NaN")},
        {"NaNMinDeviation", false, L"Min Deviation", Pasted, "NaN", std::nullopt,
         refused("Min Deviation", deviation, "NaN")},
        {"InfiniteMaxDeviation", false, L"Max Deviation", Pasted, "inf", std::nullopt,
         refused("Max Deviation", deviation, "inf")},
        {"NegativeInfiniteCenter", false, L"Center Deviation", Pasted, "-inf", std::nullopt,
         refused("Center Deviation", deviation, "-inf")},
        {"BeyondAFloatCenter", false, L"Center Deviation", Typed, "3.5e38", std::nullopt,
         refused("Center Deviation", deviation, "3.5e38")},
        {"BeyondAFloatUpdateRate", false, L"Update Rate", Typed, "3.5e39", std::nullopt,
         refused("Update Rate", notNegative, "3.5e39")},
        {"NaNExportError", false, L"ExportMeshError", Pasted, "NaN", std::nullopt,
         refused("Export mesh error", notNegative, "NaN")},
        {"NaNThreshold", false, L"Threshold", Pasted, "nan", std::nullopt,
         refused("Threshold", anyFloat, "nan")},
        {"InfiniteStockAlpha", false, L"Stock Alpha", Pasted, "inf", std::nullopt,
         refused("Stock Alpha", alpha, "inf")},
        {"InfiniteToolAlpha", false, L"Tool Alpha", Pasted, "Infinity", std::nullopt,
         refused("Tool Alpha", alpha, "Infinity")},
        {"NaNTransform", false, L"TransformX", Pasted, "NaN", std::nullopt,
         refused("Transform X", reach, "NaN")},
        {"NaNOrigin", false, L"Origin X", Pasted, "NaN", std::nullopt, refused("Origin X", reach, "NaN")},
        // Places beyond the library's reach of moves, and an angle whose rotation is no number.
        {"FarTransform", false, L"TransformY", Typed, "2e6", std::nullopt,
         refused("Transform Y", reach, "2e6")},
        {"FarNodeOrigin", true, L"Origin Z", Typed, "-1e7", std::nullopt, refused("Origin Z", reach, "-1e7")},
        {"LargeOriginAngle", false, L"Origin Angle", Typed, "1e38", std::nullopt,
         refused("Origin Angle", "a number from -3600000 to 3600000", "1e38")},
        {"InfiniteNodeOrigin", true, L"Origin Axis Z", Pasted, "inf", std::nullopt,
         refused("Origin Axis Z", anyFloat, "inf")},
        // Beyond what the library takes: colour keys of the deviation gradient would not be finite.
        {"LargeMaxDeviation", false, L"Max Deviation", Typed, "1e31", std::nullopt,
         refused("Max Deviation", deviation, "1e31")},
        {"LargeNegativeMinDeviation", false, L"Min Deviation", Typed, "-1e31", std::nullopt,
         refused("Min Deviation", deviation, "-1e31")},
        {"LargestDeviation", false, L"Max Deviation", Typed, "1e30", twVariant(1e30f), ""},
        // Whole numbers beyond 32 bits.
        {"GradientsPast32Bits", false, L"Number of gradients", Typed, "2147483648", std::nullopt,
         refused("Number of gradients", gradients, "2147483648")},
        {"PositionPast32Bits", false, L"Position in list", Typed, "99999999999", std::nullopt,
         refused("Position in list", whole, "99999999999")},
        {"NodeOperationPast32Bits", true, L"Node Operation ID", Typed, "2147483648", std::nullopt,
         refused("Operation ID", whole, "2147483648")},
        {"LargestWholeNumber", false, L"Position in list", Typed, "2147483647", twVariant(2147483647), ""},
        // Colours beyond 24 bits or with a channel outside 0 to 255.
        {"ColourPast24Bits", false, L"Background color", Typed, "16777217", std::nullopt,
         refused("Background color", colour, "16777217")},
        {"ChannelAbove255", false, L"Background color", Pasted, "(256,0,0)", std::nullopt,
         refused("Background color", colour, "(256,0,0)")},
        {"NegativeChannel", false, L"Stock Color", Pasted, "(-1,2,3)", std::nullopt,
         refused("Stock Color", colour, "(-1,2,3)")},
        {"LargestColour", false, L"Background color", Typed, "16777215", twVariant(0x00FFFFFFu), ""},
        {"LargestChannel", false, L"Background color", Pasted, "(255,0,0)", twVariant(0x000000FFu), ""},
        // A node is not its own parent.
        {"OwnParent", true, L"Node Parent ID", Typed, ownID, std::nullopt,
         "The setting \"Parent ID\" takes -1 or the ID of a node that is neither this one nor below it; the "
         "number " +
             ownID + " is not one."},
        // A parent that is no node.
        {"ParentThatIsNoNode", true, L"Node Parent ID", Typed, "2147483647", std::nullopt,
         "The setting \"Parent ID\" takes -1 or the ID of a node that is neither this one nor below it; the "
         "number 2147483647 is not one."},
        // Whole numbers and colours have no fraction, however small.
        {"GradientsWithAFraction", false, L"Number of gradients", Pasted, "7.5", std::nullopt,
         refused("Number of gradients", gradients, "7.5")},
        {"PositionWithATinyFraction", false, L"Position in list", Pasted, "1e-30", std::nullopt,
         refused("Position in list", whole, "1e-30")},
        {"ParentWithAFraction", true, L"Node Parent ID", Pasted, "2.5", std::nullopt,
         refused("Parent ID", whole, "2.5")},
        {"ColourWithAFraction", false, L"Background color", Pasted, "255.5", std::nullopt,
         refused("Background color", colour, "255.5")},
        // What the setting's help or meaning rules out.
        {"EvenGradients", false, L"Number of gradients", Typed, "4", std::nullopt,
         refused("Number of gradients", gradients, "4")},
        {"NegativeGradients", false, L"Number of gradients", Typed, "-5", std::nullopt,
         refused("Number of gradients", gradients, "-5")},
        {"NegativeExportError", false, L"ExportMeshError", Typed, "-1", std::nullopt,
         refused("Export mesh error", notNegative, "-1")},
        {"NegativeUpdateRate", false, L"Update Rate", Typed, "-3", std::nullopt,
         refused("Update Rate", notNegative, "-3")},
        {"OpaqueBeyondOne", false, L"Stock Alpha", Typed, "1e10", std::nullopt,
         refused("Stock Alpha", alpha, "1e10")},
        {"OddGradients", false, L"Number of gradients", Typed, "9", twVariant(9), ""},
        {"NoUpdateRate", false, L"Update Rate", Typed, "0", twVariant(0.0f), ""},
        // A colour by its channels in any spelling the toolkit reads: every channel from 0 to 255,
        // opaque.
        {"UpperCaseChannelAbove255", false, L"Background color", Pasted, "RGB(256,0,0)", std::nullopt,
         refused("Background color", colour, "RGB(256,0,0)")},
        {"HexChannel", false, L"Background color", Pasted, "(0x100,0,0)", std::nullopt,
         refused("Background color", colour, "(0x100,0,0)")},
        {"ChannelAbove255WithAlpha", false, L"Background color", Pasted, "(256,0,0,0)", std::nullopt,
         refused("Background color", colour, "(256,0,0,0)")},
        {"CssChannelAbove255", false, L"Background color", Pasted, "rgba(256,0,0,1)", std::nullopt,
         refused("Background color", colour, "rgba(256,0,0,1)")},
        {"ClearAlpha", false, L"Background color", Pasted, "(1,2,3,0)", std::nullopt,
         refused("Background color", colour, "(1,2,3,0)")},
        {"HalfAlpha", false, L"Background color", Pasted, "rgba(1,2,3,0.5)", std::nullopt,
         refused("Background color", colour, "rgba(1,2,3,0.5)")},
        {"UpperCaseChannels", false, L"Background color", Pasted, "RGB(4,5,6)", twVariant(0x00060504u), ""},
        {"OpaqueChannels", false, L"Background color", Pasted, "(7,8,9,255)", twVariant(0x00090807u), ""},
        {"CssOpaqueChannels", false, L"Background color", Pasted, "rgba(10, 11, 12, 1)",
         twVariant(0x000C0B0Au), ""},
        {"HtmlColour", false, L"Background color", Pasted, "#0D0E0F", twVariant(0x000F0E0Du), ""},
        {"NumberInBlanks", false, L"Update Rate", Pasted, " 2.5 ", twVariant(2.5f), ""},
        {"ColourAsItsNumber", false, L"Background color", Typed, "255", twVariant(0x0000FFu), ""},
        {"ColourAsTheToolkitWritesIt", false, L"Background color", Pasted, "(1,2,3)", twVariant(0x00030201u),
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Answers({});
        twVNPropertyGrid& grid = c.nodeGrid ? Nodes().GetGrid() : Sim().GetGrid();
        wxPGProperty* property = c.nodeGrid ? Prop(Nodes(), c.key) : Prop(Sim(), c.key);
        ASSERT_NE(property, nullptr);
        const twVariant before = Held(*this, c.nodeGrid, c.key);

        Enter(grid, property, wxString::FromUTF8(c.text), c.entry);
        if (!c.stored) {
            ASSERT_TRUE(PumpUntil([&] { return !Shown().empty(); }));
        }
        ASSERT_TRUE(PumpUntil([&] { return grid.IsCurrent(); }));

        if (c.stored) {
            EXPECT_THAT(Shown(), ::testing::IsEmpty());
            EXPECT_EQ(Held(*this, c.nodeGrid, c.key), *c.stored);
        } else {
            EXPECT_THAT(Shown(), ::testing::ElementsAre(c.reason));
            // A warning, not the box that offers to quit.
            for (const auto& message : messages->Messages()) {
                EXPECT_EQ(message.icon, platform::MessageIcon::Warning);
                EXPECT_THAT(message.choices, ::testing::IsEmpty());
            }
            EXPECT_EQ(Held(*this, c.nodeGrid, c.key), before);
        }
        // What the setting holds, in the item and in its editor.
        property = c.nodeGrid ? Prop(Nodes(), c.key) : Prop(Sim(), c.key);
        ASSERT_NE(property, nullptr);
        EXPECT_EQ(FromToolkitValue(*grid.ItemOf(property), *property), c.stored.value_or(before));
        if (wxTextCtrl* editor = grid.GetGrid()->GetEditorTextCtrl()) {
            EXPECT_EQ(editor->GetValue(), property->GetValueAsString());
        }
    }
}

TEST_F(PropertyGridsTest, GridOnlyChangesOfTheBarAreShown) {
    ASSERT_TRUE(Change(Sim(), L"Show Selected Toolpath", wxVariant(true)));
    ASSERT_TRUE(Change(Sim(), L"Show Active Toolpath", wxVariant(true)));
    EXPECT_FALSE(Prop(Sim(), L"Show Selected Toolpath")->GetValue().GetBool());

    // A process edit brings "Precision" and the deviation group in line with the process's settings.
    wxPGProperty* precision = Prop(Sim(), L"Precision");
    EXPECT_FALSE(precision->IsEnabled());
    ASSERT_TRUE(Change(Sim(), L"Accuracy", wxVariant(0L)));
    EXPECT_TRUE(precision->IsEnabled());
    EXPECT_FALSE(precision->HasFlag(wxPG_PROP_READONLY));
    ASSERT_TRUE(Change(Sim(), L"Draw mode", wxVariant(2L)));
    EXPECT_TRUE(Prop(Sim(), L"Deviation Settings")->IsExpanded());
    ExpectMirrored(Sim());
}

// The texts of the grid's description area.
std::vector<std::string> Description(twVNPropertyGrid& grid) {
    std::vector<std::string> texts;
    for (const wxWindow* child : grid.GetChildren())
        if (const auto* text = dynamic_cast<const wxStaticText*>(child);
            text != nullptr && !text->GetLabel().empty())
            texts.push_back(text->GetLabel().utf8_string());
    return texts;
}

// The description area shows the help of the item the user chose; a rebuild drops the item, and the
// area shows nothing rather than its text under whatever item now stands there.
TEST_F(PropertyGridsTest, ARebuildEmptiesTheDescriptionOfTheItemItDropped) {
    wxPGProperty* background = Prop(Sim(), L"Background color");
    ASSERT_NE(background, nullptr);
    wxPropertyGrid* grid = Sim().GetGrid().GetGrid();
    ASSERT_TRUE(grid->SelectProperty(background, true));
    // The event of the user's pick, which the grid sends to the bar's control.
    wxPropertyGridEvent chosen(wxEVT_PG_SELECTED, grid->GetId());
    chosen.SetPropertyGrid(grid);
    chosen.SetProperty(background);
    Sim().GetGrid().GetEventHandler()->ProcessEvent(chosen);
    ASSERT_THAT(Description(Sim().GetGrid()), ::testing::Contains("Color of the view background."));

    Frame().UpdateUIProperties(Doc().GetCurrentIndex());
    Pump();
    ASSERT_TRUE(Sim().GetGrid().IsCurrent());
    EXPECT_THAT(Description(Sim().GetGrid()), ::testing::IsEmpty());
}

TEST_F(PropertyGridsTest, ARebuildDropsAnUnfinishedEdit) {
    wxPropertyGrid* grid = Sim().GetGrid().GetGrid();
    const twVariant before = Doc().m_settings.Get(L"Update Rate");
    ASSERT_TRUE(grid->SelectProperty(Prop(Sim(), L"Update Rate"), true));
    wxTextCtrl* editor = grid->GetEditorTextCtrl();
    ASSERT_NE(editor, nullptr);
    editor->SetValue("42");
    Frame().UpdateUIProperties(Doc().GetCurrentIndex());
    Pump();
    EXPECT_EQ(Doc().m_settings.Get(L"Update Rate"), before);
    ExpectMirrored(Sim());
}

struct RebuildingEdit {
    const char* name;
    const wchar_t* key;
    wxVariant value;
    bool rebuilds;
    std::function<void(PropertyGridsTest&)> check;
};

class RebuildingEdits : public PropertyGridsTest, public ::testing::WithParamInterface<RebuildingEdit> {
protected:
    // With the operation at the selected position, so that its group is shown.
    void SetUp() override {
        PropertyGridsTest::SetUp();
        Library().SetSynchronousPosition(Vornal::vnSynchronousPosition(0.0f), true);
        const auto* positions = Library().GetSynchronousPositions();
        ASSERT_FALSE(positions->empty());
        Select(process, positions->front().GetPosition(), Vornal::vnNodeID(-1));
    }
};

TEST_P(RebuildingEdits, ReplaceTheGridOnlyAfterTheHandlerReturned) {
    const RebuildingEdit& edit = GetParam();
    ASSERT_NE(Prop(Sim(), edit.key), nullptr) << "no operation listed at the first synchronous position";
    EXPECT_TRUE(Change(Sim(), edit.key, edit.value));
    // The model is rebuilt at once; the toolkit's properties wait for the end of the change event.
    EXPECT_EQ(Sim().GetGrid().IsCurrent(), !edit.rebuilds);
    Pump();
    ExpectMirrored(Sim());
    edit.check(*this);
    EXPECT_TRUE(messages->Messages().empty()) << messages->Messages().front().text;
}

INSTANTIATE_TEST_SUITE_P(
    Grid, RebuildingEdits,
    ::testing::Values(
        RebuildingEdit{"RemoveOperation", L"Remove Operation", wxVariant(true), true,
                       [](PropertyGridsTest& t) {
                           EXPECT_FALSE(t.Library().OperationExists(t.operation));
                           EXPECT_EQ(PropertyGridsTest::Prop(PropertyGridsTest::Sim(), L"Remove Operation"),
                                     nullptr);
                       }},
        RebuildingEdit{"AddChunkProcess", L"Add Chunk Process", wxVariant(true), true,
                       [](PropertyGridsTest&) { EXPECT_EQ(PropertyGridsTest::Doc().GetProcessCount(), 2u); }},
        RebuildingEdit{"OperationStartTime", L"Operation Start Time", wxVariant(3.0), true,
                       [](PropertyGridsTest& t) {
                           EXPECT_EQ(t.Library().GetOperationStartTime(t.operation), 3.0f);
                           // Set after the dispatcher's rebuild, in the rebuilt grid.
                           const wxPGProperty* end =
                               PropertyGridsTest::Prop(PropertyGridsTest::Sim(), L"Operation End Time");
                           ASSERT_NE(end, nullptr);
                           EXPECT_DOUBLE_EQ(end->GetValue().GetDouble(),
                                            3.0 + t.Library().GetOperationDuration(t.operation));
                       }},
        RebuildingEdit{"ResetWorkpiece", L"Reset Workpiece", wxVariant(true), false,
                       [](PropertyGridsTest&) {
                           EXPECT_FALSE(PropertyGridsTest::Prop(PropertyGridsTest::Sim(), L"Reset Workpiece")
                                            ->GetValue()
                                            .GetBool());
                       }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PropertyGridsTest, AnEditDuringPlayIsRefused) {
    bool vetoed = false;
    bool greyed = false;
    Frame().CallAfter([&] {
        // The idle cycle of the run's message loop.
        wxIdleEvent idle;
        Sim().GetGrid().ProcessWindowEvent(idle);
        greyed = !Sim().GetGrid().GetGrid()->IsEnabled();
        wxPGProperty* remove = Prop(Sim(), L"Remove Process");
        vetoed =
            remove != nullptr && !Sim().GetGrid().GetGrid()->ChangePropertyValue(remove, wxVariant(true));
    });
    Doc().m_settings.Set(L"Animate", true);
    Doc().OnSimulationPlay();
    Pump();
    EXPECT_TRUE(vetoed);
    EXPECT_TRUE(greyed);
    EXPECT_TRUE(Doc().IsProcessValid(process));
    EXPECT_TRUE(Sim().GetGrid().GetGrid()->IsEnabled());
}

// In either grid an axis of no length is refused as a warning that names the row, never as the box
// that offers to quit; the origin stays and the grid takes the next edit.
TEST_F(PropertyGridsTest, SetOriginWithANullAxisIsRefusedAndTheGridGoesOn) {
    const std::string refusal = "The setting \"Set Origin\" takes an origin whose axis (Origin Axis X, Y and "
                                "Z) has a length; the origin's axis has length 0.";
    const auto refuseIn = [&](auto& bar, const char* name) {
        SCOPED_TRACE(name);
        Answers({Answer::Ok});
        for (const wchar_t* axis : {L"Origin Axis X", L"Origin Axis Y", L"Origin Axis Z"})
            ASSERT_TRUE(Change(bar, axis, wxVariant(0.0)));
        ASSERT_TRUE(Change(bar, L"Set Origin", wxVariant(true)));
        Pump();
        ASSERT_EQ(Shown().size(), 1u);
        EXPECT_EQ(Shown().front(), refusal);
        EXPECT_FALSE(Prop(bar, L"Set Origin")->GetValue().GetBool());
    };
    const Vornal::vnOrigin before = Library().GetWorkpieceOrigin(process, 5.0f);
    refuseIn(Sim(), "simulation grid");
    const Vornal::vnOrigin after = Library().GetWorkpieceOrigin(process, 5.0f);
    EXPECT_EQ(after.position, before.position);
    EXPECT_EQ(after.rotation.w, before.rotation.w);

    Select(process, 5.0f, node);
    refuseIn(Nodes(), "node grid");
    EXPECT_EQ(dynamic_cast<const Vornal::vnKinematicFreeNode&>(*Library().GetKinematicNode(node))
                  .origins.GetCount(),
              0);

    Answers({});
    EXPECT_TRUE(Change(Sim(), L"Update Rate", wxVariant(2.0)));
    EXPECT_EQ(Doc().m_settings.Get(L"Update Rate"), twVariant(2.0f));
    EXPECT_FALSE(Frame().IsBeingDeleted());
}

TEST_F(PropertyGridsTest, NodeFormAddsANodeAndNodeEditsRebuildTheGrid) {
    std::vector<Vornal::vnNodeID> before;
    Library().GetKinematicNodeIDs(before);
    ASSERT_TRUE(Change(Nodes(), L"Node Type", wxVariant(1L)));
    ASSERT_TRUE(Change(Nodes(), L"Node Name", wxVariant("Clamp")));
    ASSERT_TRUE(Change(Nodes(), L"Add Node", wxVariant(true)));
    Pump();
    std::vector<Vornal::vnNodeID> after;
    Library().GetKinematicNodeIDs(after);
    ASSERT_EQ(after.size(), before.size() + 1);
    EXPECT_EQ(Library().GetKinematicNode(after.back())->GetName(), L"Clamp");
    ExpectMirrored(Nodes());

    Select(process, 5.0f, node);
    ASSERT_TRUE(Change(Nodes(), L"Node Name", wxVariant("Table")));
    // The new name is shown in the tree and the grid rebuilt once the edit has returned.
    Pump();
    EXPECT_EQ(Library().GetKinematicNode(node)->GetName(), L"Table");
    ASSERT_TRUE(Change(Nodes(), L"Remove Node", wxVariant(true)));
    Pump();
    EXPECT_FALSE(Library().KinematicNodeExists(node));
    ExpectMirrored(Nodes());
}

// The user's own program, opened from the examples, with the grids working on the real library.
class EditFailuresTest : public PropertyGridsTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(Start(wxString(), misc::twstring(L"twVornal.dll")));
        ASSERT_NE(Doc().GetManager(), nullptr);
    }

public:
    using PropertyGridsTest::Select;
    void ReadMachine(const std::filesystem::path& file = Example("machine/three-axis-mill.xml")) {
        Choices({file.string()});
        Frame().SendCommand(Command::UtilitiesReadMachineDefinition);
        Pump();
        ASSERT_TRUE(StatusText().StartsWith("Machine definition ")) << StatusText();
    }
    // The program alone, or added to what the library holds.
    void OpenProgram(const std::filesystem::path& file = Example("milling_cube.nc")) {
        if (Doc().GetProcessCount() > 0)
            Answers({Answer::Yes});
        ASSERT_NE(App().OpenDocumentFile(wxString::FromUTF8(file.string())), nullptr);
        Pump();
        Answers({});
        std::vector<Vornal::vnProcessID> processes;
        Library().GetProcessIDs(processes);
        process = processes.back();
    }
    // The node of the machine with that name.
    Vornal::vnNodeID NodeNamed(const misc::twstring& name) {
        std::vector<Vornal::vnNodeID> nodes;
        Library().GetKinematicNodeIDs(nodes);
        for (const Vornal::vnNodeID& id : nodes)
            if (Library().GetKinematicNode(id)->GetName() == name)
                return id;
        ADD_FAILURE() << "no node " << misc::ToUtf8(name);
        return Vornal::vnNodeID(-1);
    }
    void Type(bool nodeGrid, const wchar_t* key, const char* text) {
        twVNPropertyGrid& grid = nodeGrid ? Nodes().GetGrid() : Sim().GetGrid();
        Enter(grid, nodeGrid ? Prop(Nodes(), key) : Prop(Sim(), key), text, Entry::Typed);
        ASSERT_TRUE(PumpUntil([&] { return grid.IsCurrent(); }));
    }
};

// An edit that fails as the library applies it, or that would carry the program's moves beyond
// what the library plays, is the grid's warning, answered with its one button: never the box that
// offers to quit, which ended the program with the user's unsaved work. The simulation stays as it
// was, saves, opens again and plays to its end.
TEST_F(EditFailuresTest, AFailedEditIsAWarningAndTheWorkIsKept) {
    using Step = std::function<void(EditFailuresTest&)>;
    struct Case {
        const char* name;
        bool machine;
        Step select;
        Step edit;
        std::string warning; // its start
    };
    const Step selectProcess = [](EditFailuresTest& t) { t.Select(t.process, -1.0f, Vornal::vnNodeID(-1)); };
    const auto node = [](const wchar_t* name) {
        return [name](EditFailuresTest& t) { t.Select(t.process, 0.0f, t.NodeNamed(name)); };
    };
    const Case cases[] = {
        {"PrecisionBeyondTheMemory", false,
         [&](EditFailuresTest& t) {
             selectProcess(t);
             ASSERT_TRUE(Change(Sim(), L"Accuracy", wxVariant(0L)));
         },
         [](EditFailuresTest& t) { t.Type(false, L"Precision", "0.001"); },
         "The edit of \"Precision\" was not applied: The stock grid of "},
        {"TransformBeyondReach", false, selectProcess,
         [](EditFailuresTest& t) { t.Type(false, L"TransformX", "1000000"); },
         "The edit of \"Transform X\" was not applied: "},
        {"MachineOriginBeyondReach", true, node(L"Machine"),
         [](EditFailuresTest& t) {
             t.Type(true, L"Origin X", "1000000");
             ASSERT_TRUE(Change(Nodes(), L"Set Origin", wxVariant(true)));
         },
         "The setting \"Set Origin\" takes a place that keeps the moves, stocks and target shapes within the "
         "1000 m the simulation "
         "reaches; "},
        {"AxisBeyondReach", true, node(L"Y"),
         [](EditFailuresTest& t) { t.Type(true, L"Axis Position X", "2000000"); },
         "The setting \"X Position\" takes a number from -1000000 to 1000000; the text '2000000' is not "
         "one."},
        {"AxisTurnedBeyondTenThousandTurns", true, node(L"Y"),
         [](EditFailuresTest& t) { t.Type(true, L"Axis Value", "1e18"); },
         "The setting \"Angle\" takes a number from -3600000 to 3600000; the text '1e18' is not one."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Frame().SendCommand(Command::FileNew);
        if (c.machine)
            ReadMachine();
        OpenProgram();
        const float end = Doc().GetSimulationEndTime();
        Frame().SendCommand(Command::SimulationSetToEnd);
        c.select(*this);
        const Properties bag = Doc().m_processSettings.Get(process);

        Answers({Answer::Ok});
        c.edit(*this);
        Pump();
        ASSERT_EQ(Shown().size(), 1u);
        EXPECT_THAT(Shown().front(), ::testing::StartsWith(c.warning));
        EXPECT_EQ(messages->Messages().front().icon, platform::MessageIcon::Warning);
        EXPECT_THAT(messages->Messages().front().choices, ::testing::IsEmpty());
        ASSERT_NE(App().GetMainFrame(), nullptr);
        EXPECT_FALSE(Frame().IsBeingDeleted());
        for (const wchar_t* key : {L"Accuracy", L"Precision", L"TransformX"})
            EXPECT_EQ(Doc().m_processSettings.Get(process).Get(key), bag.Get(key)) << misc::ToUtf8(key);

        // The work is kept: saved, opened again in place of what is open, and played to its end.
        Answers({});
        const std::string saved = (folder.Path() / (std::string(c.name) + ".vnap")).string();
        Choices({saved});
        Frame().SendCommand(Command::FileSaveAs);
        ASSERT_TRUE(std::filesystem::exists(saved));
        Answers({Answer::Yes});
        ASSERT_NE(App().OpenDocumentFile(wxString::FromUTF8(saved)), nullptr);
        Frame().SendCommand(Command::SimulationSetToEnd);
        EXPECT_EQ(Shown().size(), 1u) << "only the question whether to replace the simulation";
        EXPECT_EQ(Library().GetSimulationTime(), end);
    }
}
// Commands that the library or the file system refuses, each box answered with OK: a machine that
// carries the program's moves beyond reach or stands beyond it itself, read after the program and
// before it; Save As where no file can be written; a saved simulation the loader refuses; a block
// placed beyond reach; a start time at which the operation's moves no longer keep their lengths.
// None of them offers to quit, which ended the program with the user's work; each leaves the
// simulation as it was before the command: what it holds saves to the same bytes, opens again in
// place of what is open and plays to its end.
class RefusedCommandsTest : public EditFailuresTest {
public:
    using Step = std::function<void(RefusedCommandsTest&)>;
    using ShellFixture::Choices;

    static std::string ReadAll(const std::filesystem::path& path) {
        std::ifstream file(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    }
    // The example machine copied beside its meshes into a folder of its own, with one text of its
    // definition replaced.
    std::filesystem::path Machine(const std::string& name, const std::string& text,
                                  const std::string& replacement) {
        const std::filesystem::path copy = folder.Path() / ("machine-" + name);
        std::filesystem::copy(Example("machine"), copy, std::filesystem::copy_options::recursive);
        const std::filesystem::path file = copy / "three-axis-mill.xml";
        std::string definition = ReadAll(file);
        const std::size_t at = definition.find(text);
        EXPECT_NE(at, std::string::npos) << text;
        if (at != std::string::npos)
            definition.replace(at, text.size(), replacement);
        std::ofstream(file, std::ios::binary) << definition;
        return file;
    }
    std::filesystem::path Write(const std::string& name, const std::string& text) {
        const std::filesystem::path file = folder.Path() / name;
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }
    // File > Save As to the file, its success answered; what it wrote.
    std::string SaveAs(const std::filesystem::path& file) {
        Answers({});
        Choices({file.string()});
        Frame().SendCommand(Command::FileSaveAs);
        Pump();
        EXPECT_TRUE(std::filesystem::exists(file)) << file;
        return ReadAll(file);
    }
    // A simulation of the program saved, then damaged where the loader checks it.
    std::filesystem::path RefusedSave() {
        const std::filesystem::path file = folder.Path() / "refused.vnap";
        OpenProgram();
        std::string bytes = SaveAs(file);
        Frame().SendCommand(Command::FileNew);
        bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x5A);
        std::ofstream(file, std::ios::binary) << bytes;
        return file;
    }
};

TEST_F(RefusedCommandsTest, ARefusedCommandIsAMessageAndTheSimulationStaysAsItWas) {
    const Step nothing = [](RefusedCommandsTest&) {};
    const Step program = [](RefusedCommandsTest& t) { t.OpenProgram(); };
    const auto machine = [](std::filesystem::path file) {
        return [file](RefusedCommandsTest& t) { t.ReadMachine(file); };
    };
    const auto readMachine = [](std::filesystem::path file) {
        return [file](RefusedCommandsTest& t) {
            t.Choices({file.string()});
            Frame().SendCommand(Command::UtilitiesReadMachineDefinition);
        };
    };
    const auto open = [](std::filesystem::path file) {
        return [file](RefusedCommandsTest&) { App().OpenDocumentFile(wxString::FromUTF8(file.string())); };
    };
    const auto saveAs = [](std::filesystem::path file) {
        return [file](RefusedCommandsTest& t) {
            t.Choices({file.string()});
            Frame().SendCommand(Command::FileSaveAs);
        };
    };
    // From time 300 on the block stands a kilometre out: its stock too, or (just within) only the
    // moves carried into it.
    const auto carried = [&](const std::string& name, const std::string& position) {
        return Machine(name, "data-model=\"3-axis\"/>",
                       "data-model=\"3-axis\"/>\n<origin time=\"0\" position=\"0 0 0\"/>"
                       "<origin time=\"300\" position=\"" +
                           position + " 0 0\"/>");
    };
    const std::filesystem::path carrying = carried("carrying", "1000000");
    const std::filesystem::path carryingMoves = carried("carrying-moves", "-999950");
    const std::filesystem::path farAxis = Machine("far-axis", "position=\"0 0 0\">", "position=\"0 0 1e9\">");
    const std::filesystem::path turnedAxis = Machine("turned-axis", "name=\"X\" direction=\"1 0 0\"",
                                                     "name=\"X\" direction=\"1 0 0\" value=\"1e30\"");
    const std::filesystem::path protectedFile = Write("protected.vnap", "kept");
    std::filesystem::permissions(protectedFile, std::filesystem::perms::owner_read |
                                                    std::filesystem::perms::group_read |
                                                    std::filesystem::perms::others_read);
    const std::filesystem::path farBlock = Write("far_block.nc", "STOCKCUBE 100000000 0 0 100000100 80 30 ;\n"
                                                                 "TOOL 10 0 30 ;\n"
                                                                 "RAPID X 5 Y 5 Z 50 ;\n");
    const std::filesystem::path refused = RefusedSave();

    struct Case {
        const char* name;
        Step before;
        std::vector<Answer> answers;
        Step command;
        std::vector<std::string> told; // what the last message names
    };
    const Case cases[] = {
        {"MachineCarryingTheBlockOutAfterTheProgram",
         program,
         {},
         readMachine(carrying),
         {"Read machine definition failed:", "three-axis-mill.xml", "1000 m"}},
        {"MachineCarryingTheBlockOutBeforeTheProgram",
         nothing,
         {},
         readMachine(carrying),
         {"Read machine definition failed:", "three-axis-mill.xml", "1000 m"}},
        {"MachineCarryingTheMovesOutAfterTheProgram",
         program,
         {},
         readMachine(carryingMoves),
         {"Read machine definition failed:", "three-axis-mill.xml", "move", "1000 m"}},
        {"MachineCarryingTheMovesOutBeforeTheProgram",
         machine(carryingMoves),
         {Answer::Yes},
         open(Example("milling_cube.nc")),
         {"milling_cube", "move", "1000 m"}},
        {"AxisBeyondReachAfterTheProgram",
         program,
         {},
         readMachine(farAxis),
         {"Read machine definition failed:", "three-axis-mill.xml", "1000000000"}},
        {"AxisBeyondReachBeforeTheProgram",
         nothing,
         {},
         readMachine(farAxis),
         {"Read machine definition failed:", "three-axis-mill.xml", "1000000000"}},
        {"AxisTurnedBeyondReachAfterTheProgram",
         program,
         {},
         readMachine(turnedAxis),
         {"Read machine definition failed:", "three-axis-mill.xml"}},
        {"SaveAsIntoAFolderThatDoesNotExist",
         program,
         {},
         saveAs(folder.Path() / "missing" / "a.vnap"),
         {"missing/a.vnap"}},
        {"SaveAsOverAWriteProtectedFile", program, {}, saveAs(protectedFile), {"protected.vnap"}},
        {"OpenOfARefusedSavedFile", program, {Answer::Yes}, open(refused), {"refused.vnap"}},
        {"TheFarBlock", program, {Answer::Yes}, open(farBlock), {"far_block", "1000 m"}},
        {"StartTimeBeyondTheOperationsPrecision",
         program,
         {},
         [](RefusedCommandsTest& t) {
             const Vornal::vnOperationID second(1);
             t.Select(t.process, t.Library().GetOperationStartTime(second), Vornal::vnNodeID(-1));
             Properties filter;
             filter.Set(L"opID", 1);
             Enter(Sim().GetGrid(), Prop(Sim(), L"Operation Start Time", &filter), "1e9", Entry::Typed);
         },
         {"Start Time"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Answers({});
        Frame().SendCommand(Command::FileNew);
        c.before(*this);
        const unsigned processes = Doc().GetProcessCount();
        const float end = Doc().GetSimulationEndTime();
        const std::string before = SaveAs(folder.Path() / (std::string(c.name) + "-before.vnap"));
        const wxString title = Frame().GetTitle();

        Answers(c.answers);
        c.command(*this);
        Pump();
        if (Shown().size() <= c.answers.size()) {
            ADD_FAILURE() << "the refusal is not told";
            continue;
        }
        for (const auto& message : messages->Messages()) {
            EXPECT_THAT(message.text, ::testing::Not(HasSubstr("Quit application?")));
            EXPECT_THAT(message.text, ::testing::Not(HasSubstr("UNKNOWN EXCEPTION")));
        }
        const auto told = messages->Messages().back();
        EXPECT_THAT(told.choices, ::testing::IsEmpty()) << "answered with its one button";
        for (const std::string& part : c.told)
            EXPECT_THAT(told.text, HasSubstr(part));
        ASSERT_NE(App().GetMainFrame(), nullptr);
        EXPECT_FALSE(Frame().IsBeingDeleted());
        EXPECT_EQ(Doc().GetProcessCount(), processes);
        EXPECT_EQ(Frame().GetTitle(), title);

        // The work is kept: it saves as before, opens again in place of what is open and plays.
        const std::filesystem::path after = folder.Path() / (std::string(c.name) + "-after.vnap");
        EXPECT_TRUE(SaveAs(after) == before) << "the simulation changed";
        Answers(processes > 0 ? std::vector<Answer>{Answer::Yes} : std::vector<Answer>{});
        ASSERT_NE(App().OpenDocumentFile(wxString::FromUTF8(after.string())), nullptr);
        Pump();
        Frame().SendCommand(Command::SimulationSetToEnd);
        Pump();
        EXPECT_EQ(Shown().size(), processes > 0 ? 1u : 0u) << "only the question whether to replace";
        EXPECT_EQ(Library().GetSimulationTime(), end);
    }
}

} // namespace
