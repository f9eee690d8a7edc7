#pragma once

#include "document/SettingsOptions.h"
#include "document/twVariant.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <variant>

// The document's and its processes' settings, and the other items of the simulation grid, one row
// each: what a new bag holds, where the grid shows it with which label and help text, and what an
// edit of it does besides storing it. The defaults, the grid's rows and the dispatch of edits are
// read from here, so that a setting is added with one row (and its action, when it needs a new one).

// Whose value it is: the document's settings bag, a process's bag, or an object of the library that
// the grid item names by its identifier (a node of the kinematic tree is edited in the node grid).
enum class SettingScope { Document, Process, Operation, SynchronousPosition, Node };

// The value a setting holds. A command is an action item: it starts false and is no bag's entry.
enum class SettingType { Boolean, Integer, Float, Colour, Text, Command };

// The value of a setting that no new bag gets from here: the build's information, what the library
// reports when the grid is built, and commands.
struct twGiven {
    friend constexpr bool operator==(twGiven, twGiven) { return true; }
};
// What a new bag holds; a colour is packed 0x00BBGGRR.
using twSettingDefault = std::variant<twGiven, bool, int, float, std::uint32_t, std::wstring_view>;

// Where the grid shows an item. None: the table does not build it (a bag entry the grid does not
// show, or a command of a group the bar builds from the library's objects).
enum class SettingGroup {
    None,
    Simulation,
    SimulationMode,
    ToolColors,
    View,
    Measurement,
    Deviation,
    SystemInformation,
    Process,
    WorkpieceColors,
    StockEdgeLines,
    SynchronousPosition,
    Operation,
};

// What the drawing keeps that an edit makes stale, and whether a process's workpiece starts anew.
enum class SettingEffect : unsigned {
    None = 0,
    ToolPaths = 1u << 0,
    MeasureBox = 1u << 1,
    EdgeLines = 1u << 2,
    ResetWorkpiece = 1u << 3,
};
constexpr SettingEffect operator|(SettingEffect a, SettingEffect b) {
    return static_cast<SettingEffect>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr bool HasEffect(SettingEffect set, SettingEffect effect) {
    return (static_cast<unsigned>(set) & static_cast<unsigned>(effect)) != 0;
}

// The few edits that do more than their effects; the dispatcher has one function for each.
enum class SettingAction {
    None,
    // Document settings
    Persistence,
    RemoveUnfixedChunks,
    RemoveFixedChunks,
    // Process settings
    UseRenderer,
    ChannelTransform,
    RemoveProcess,
    // Commands of the simulation grid
    SetOrigin,
    AddChunkProcess,
    DumpContour,
    SaveSynchronousPosition,
    ChunkDetection,
    AddFixture,
    // Operations
    RemoveOperation,
    OperationColor,
    OperationStartTime,
    DumpOperation,
};

// The numbers a Float or Integer setting takes. A Float takes only finite numbers that a float holds,
// an Integer only whole numbers of 32 bits; a range narrows that to what the setting means or the
// library takes from it.
struct twNumberRange {
    float low;
    float high;
    // Whether low itself is refused.
    bool aboveLow = false;
    // Integer settings only: whether only the odd numbers of the range are taken.
    bool odd = false;
};

// How the grid item takes edits; an item without a bag stands for nothing the dispatcher hears of.
struct twSettingItem {
    bool enabled = true;
    bool editable = true;
    bool bag = true;
    // An action item that shows False again once its edit has been handled.
    bool resetsAfterEdit = false;
};
inline constexpr twSettingItem ReadOnlyItem{.enabled = false, .editable = false};

struct twSettingDef {
    std::wstring_view key = {};
    SettingScope scope = SettingScope::Document;
    SettingType type = SettingType::Boolean;
    twSettingDefault initial = twGiven{};
    // The texts a Text setting is chosen from, in the order the grid offers them.
    std::optional<twOptionList> options = std::nullopt;
    // Float and Integer settings only; none: every finite float, every whole number of 32 bits.
    std::optional<twNumberRange> range = std::nullopt;
    SettingGroup group = SettingGroup::None;
    std::wstring_view label = {};
    std::wstring_view help = {};
    twSettingItem item = {};
    SettingEffect effects = SettingEffect::None;
    // A Boolean setting that an edit of this one turns off.
    std::wstring_view excludes = {};
    SettingAction action = SettingAction::None;
};

// A group of the simulation grid whose items come from the table.
struct twSettingGroupDef {
    SettingGroup group = SettingGroup::None;
    // Empty: the bar titles it (a process's name, a synchronous position, an operation).
    std::wstring_view title = {};
    // None: the bar places it; otherwise it stands in its parent where its first row stands.
    SettingGroup parent = SettingGroup::None;
    // Unset: the grid's default (expanded).
    std::optional<bool> expanded = {};
    // The group item's own key, by which the bar finds it.
    std::wstring_view key = {};
};

namespace SettingsTable {

// Every row, in the order the grid shows them.
std::span<const twSettingDef> Rows();
std::span<const twSettingGroupDef> Groups();
// The row of the key; null for a key of no row.
const twSettingDef* Find(std::wstring_view key);
// The row of the key when it is of that scope.
const twSettingDef* Find(std::wstring_view key, SettingScope scope);
const twSettingGroupDef& Group(SettingGroup group);
// What a new bag of the scope holds under the row's key.
twVariant Initial(const twSettingDef& row);
// The refusal of a value of a kind the type does not take, or out of its range, naming the setting
// and what it takes; nothing when the setting takes the value. Numbers of any type, and texts that
// hold one, pass for a number, a colour or a Boolean, as the readers convert them. A float is finite;
// a whole number and a colour have no fraction, which reading them would round away; a number is
// within the range of the setting's row, when a row of that key and type has one; a colour is a
// packed 0x00BBGGRR.
std::optional<misc::twstring> Refusal(std::wstring_view setting, SettingType type, const twVariant& value);
// The sentence of every refusal: the setting, what it takes, and the value, which is not one of them.
misc::twstring Refused(std::wstring_view setting, std::wstring_view takes, const twVariant& value);
// The same sentence where the values around the setting, not its own, are what it does not take:
// the setting, what it takes, and why they are not that.
misc::twstring RefusedBecause(std::wstring_view setting, std::wstring_view takes, std::wstring_view why);
// The sentence of an edit that failed as it was applied: the setting, and the reason the library or
// the application gave.
misc::twstring NotApplied(std::wstring_view setting, std::wstring_view reason);
// The name the user reads for the setting: the label of its row, or else its key.
std::wstring_view NameOf(std::wstring_view setting);
// Throws the refusal of the value for the row's setting (misc::twException).
void RequireReadable(const twSettingDef& row, const twVariant& value);
// Whether a new bag of the scope gets the row's default.
bool InNewBag(const twSettingDef& row, SettingScope scope);

} // namespace SettingsTable
