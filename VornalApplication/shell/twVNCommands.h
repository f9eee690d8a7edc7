#pragma once

#include <span>
#include <string_view>

// The command numbers of the menus, toolbars and accelerators. A bar or a test sends any command by
// its number (CMainFrame::SendCommand).
namespace Command {

// The toolkit takes menu and tool ids below 0x8000 only, and every command number lies above: the
// id of a command's menu item, button or accelerator is its number less 0x8000.
inline constexpr int WindowIdOffset = 0x8000;
inline constexpr int WindowId(int command) {
    return command - WindowIdOffset;
}
inline constexpr int FromWindowId(int id) {
    return id + WindowIdOffset;
}

inline constexpr int FileNew = 57600;
inline constexpr int FileOpen = 57601;
inline constexpr int FileSave = 57603;
inline constexpr int FileSaveAs = 57604;
// The first of the six recent-file entries.
inline constexpr int FileRecent1 = 57616;
inline constexpr int RecentFileCount = 6;
inline constexpr int AppExit = 57665;
inline constexpr int AppAbout = 57664;

inline constexpr int EditCopy = 57634;
inline constexpr int EditCut = 57635;
inline constexpr int EditPaste = 57637;
inline constexpr int EditUndo = 57643;
inline constexpr int NextPane = 57680;
inline constexpr int PreviousPane = 57681;

inline constexpr int SimulationSetToBegin = 32858;
inline constexpr int SimulationPlay = 32859;
inline constexpr int SimulationStop = 32861;
inline constexpr int SimulationNextOperation = 32862;
inline constexpr int SimulationReset = 32863;
inline constexpr int SimulationSetToEnd = 32864;

inline constexpr int UtilitiesRecord = 32849;
inline constexpr int UtilitiesExportStock = 32850;
inline constexpr int UtilitiesReadMachineDefinition = 32851;

inline constexpr int ViewCustomize = 32770;
inline constexpr int ViewToolbars = 32771;
inline constexpr int ViewStatusBar = 59393;

// The application looks, one command each.
inline constexpr int LookFirst = 32826;
inline constexpr int LookLast = 32835;
inline constexpr int LookDefault = 32831;

// The bars' control numbers double as the commands that show and hide them.
inline constexpr int MainToolBar = 59392;
// Both toolbars carry 59392 as control number; the simulation toolbar's show/hide command needs a
// number of its own.
inline constexpr int SimulationToolBar = 59394;
inline constexpr int SimulationTreeBar = 32803;
inline constexpr int SimulationPropertiesBar = 32792;
inline constexpr int KinematicTreeBar = 32806;
inline constexpr int NodePropertiesBar = 32807;
inline constexpr int OutputBar = 32804;
inline constexpr int ControlBar = 32805;

inline constexpr bool IsLook(int command) {
    return command >= LookFirst && command <= LookLast;
}

inline constexpr bool IsRecentFile(int command) {
    return command >= FileRecent1 && command < FileRecent1 + RecentFileCount;
}

// Commands that replace, reset, save, re-import or move the simulation. While a running call (a
// time change, a positioning or an NC import) is on the stack they are disabled and refused: they
// would run inside that call's message loop and change what the library is working on.
bool ChangesSimulation(int command);

} // namespace Command

// A prompt of the string table: the status-bar help before "\n", the tooltip after it.
struct twVNPrompt {
    std::string_view help;
    std::string_view tooltip;
};
twVNPrompt SplitPrompt(std::string_view prompt);

// One entry of a menu: an item, a separator (id 0, empty text) or a submenu (id 0, its text, and
// the entries that follow up to the matching end, marked by id -1).
struct twVNMenuEntry {
    int id = 0;
    std::string_view text;
    std::string_view prompt;
    enum class Kind { Item, Check, Radio, Separator, SubMenu, EndSubMenu } kind = Kind::Item;
};

struct twVNMenu {
    std::string_view title;
    std::span<const twVNMenuEntry> entries;
};

// The menu bar, in order. The placeholders (the recent files, View > Toolbars) are items that the
// frame replaces with what it lists there.
std::span<const twVNMenu> MenuBarEntries();
