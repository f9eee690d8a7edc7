/*
 * Holds three things: the set of commands that touch the simulation, the splitting of string-table
 * prompts, and the menu bar as constant tables. Each menu is an array of entries in which a
 * submenu opens with a SubMenu entry and ends with an EndSubMenu entry, so whoever walks
 * MenuBarEntries must count the nesting. The tables are static, so the spans handed out stay valid
 * for the whole program.
 */
#include "twVNCommands.h"

#include <algorithm>
#include <array>

namespace Command {

// Recent-file entries (57616 to 57621) count through IsRecentFile, so they need no place in the
// list; SimulationStop, AppExit and AppAbout are not listed, so this rule never refuses them.
bool ChangesSimulation(int command) {
    static constexpr std::array Commands{FileNew,
                                         FileOpen,
                                         FileSave,
                                         FileSaveAs,
                                         SimulationSetToBegin,
                                         SimulationPlay,
                                         SimulationNextOperation,
                                         SimulationSetToEnd,
                                         SimulationReset,
                                         UtilitiesRecord,
                                         UtilitiesExportStock,
                                         UtilitiesReadMachineDefinition};
    return IsRecentFile(command) || std::find(Commands.begin(), Commands.end(), command) != Commands.end();
}

} // namespace Command

// Splits at the first newline only: "Create a new document\nNew" gives help "Create a new
// document" and tooltip "New"; a prompt without a newline is all help with an empty tooltip. Both
// views point into the given string, which must outlive them.
twVNPrompt SplitPrompt(std::string_view prompt) {
    const std::size_t newline = prompt.find('\n');
    if (newline == std::string_view::npos)
        return {prompt, {}};
    return {prompt.substr(0, newline), prompt.substr(newline + 1)};
}

namespace {

using Kind = twVNMenuEntry::Kind;

// A tab followed by a key name in an item's text shows an accelerator, such as Ctrl+N for New; the
// single "Recent File" item is the placeholder the frame replaces.
constexpr twVNMenuEntry FileMenu[] = {
    {Command::FileNew, "&New\tCtrl+N", "Create a new document\nNew"},
    {Command::FileOpen, "&Load /Add  ... ", "Open an existing document\nOpen"},
    {Command::FileSave, "&Save\tCtrl+S", "Save the active document\nSave"},
    {Command::FileSaveAs, "Sa&ve As...", "Save the active document with a new name\nSave As"},
    {0, "", "", Kind::Separator},
    {Command::FileRecent1, "Recent File", "Open this document"},
    {0, "", "", Kind::Separator},
    {Command::AppExit, "E&xit", "Quit the application; prompts to save documents\nExit"},
};

// The empty prompts split into an empty help and an empty tooltip.
constexpr twVNMenuEntry SimulationMenu[] = {
    {Command::SimulationSetToBegin, "Set to begin", ""},      {Command::SimulationPlay, "Play", ""},
    {Command::SimulationNextOperation, "Next Operation", ""}, {Command::SimulationStop, "Stop", ""},
    {Command::SimulationSetToEnd, "Set to end", ""},          {Command::SimulationReset, "Reset", ""},
};

// Toolbars holds one placeholder; Application Look holds six radio looks and a nested submenu of
// four more, and the two EndSubMenu entries at the end close the inner and then the outer submenu.
// The radio ids are the look commands LookFirst to LookLast; LookDefault is the first of the
// nested four.
constexpr twVNMenuEntry ViewMenu[] = {
    {0, "&Toolbars", "", Kind::SubMenu},
    {Command::ViewToolbars, "<bars>", ""},
    {-1, "", "", Kind::EndSubMenu},
    {Command::ViewStatusBar, "&Status Bar", "Show or hide the status bar\nToggle StatusBar", Kind::Check},
    {0, "&Application Look", "", Kind::SubMenu},
    {32826, "Office &2000", "Activate Office 2000 application look\nOffice 2000 Look", Kind::Radio},
    {32827, "Office &XP", "Activate Office XP application look\nOffice XP Look", Kind::Radio},
    {32828, "Office 200&3", "Activate Office 2003 application look\nOffice 2003 Look", Kind::Radio},
    {32830, "Visual Studio 200&5", "Activate Visual Studio 2005 application look\nVS 2005 Look", Kind::Radio},
    {32835, "Visual Studio 200&8", "Activate Visual Studio 2008 application look\nVS 2008 Look", Kind::Radio},
    {32829, "&Windows Native", "Activate Windows XP application look\nWindows XP Look", Kind::Radio},
    {0, "Office 200&7", "", Kind::SubMenu},
    {32831, "&Blue Style", "Activate Office 2007 application look\nOffice 2007 Look (Blue)", Kind::Radio},
    {32832, "B&lack Style", "Activate Office 2007 application look\nOffice 2007 Look (Black)", Kind::Radio},
    {32833, "&Silver Style", "Activate Office 2007 application look\nOffice 2007 Look (Silver)", Kind::Radio},
    {32834, "&Aqua Style", "Activate Office 2007 application look\nOffice 2007 Look (Aqua)", Kind::Radio},
    {-1, "", "", Kind::EndSubMenu},
    {-1, "", "", Kind::EndSubMenu},
};

constexpr twVNMenuEntry UtilitiesMenu[] = {
    {Command::UtilitiesReadMachineDefinition, "Read &Machine definition (experimental)", ""},
    {Command::UtilitiesExportStock, "Save &Current Stock as *.stl", ""},
    {Command::UtilitiesRecord, "Start &Record API calls *.ipb", ""},
};

constexpr twVNMenuEntry HelpMenu[] = {
    {Command::AppAbout, "&About VornalApplication...",
     "Display program information, version number and copyright\nAbout"},
};

// Each menu's span takes its size from its array, so an entry added to a menu needs no count
// changed elsewhere; the order here is the bar's order.
constexpr twVNMenu MenuBar[] = {
    {"&File", FileMenu}, {"Simulation", SimulationMenu}, {"&View", ViewMenu}, {"&Utilities", UtilitiesMenu},
    {"&Help", HelpMenu},
};

} // namespace

// A span over the static table, never empty and valid for the whole program.
std::span<const twVNMenu> MenuBarEntries() {
    return MenuBar;
}
