/*
 * These tests check the shell's command tables against fixed expectations. SplitPrompt must split
 * a prompt into help and tooltip text. Each menu-bar command must appear once, under the menu or
 * submenu that holds it. Two shortcut labels must read as given. Command::ChangesSimulation must
 * refuse exactly the listed commands while a simulation runs. MenuCommands rebuilds the nesting
 * from each menu's flat entry list, keeping a stack of titles driven by the SubMenu and EndSubMenu
 * markers.
 */
#include "twVNCommands.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

struct PromptCase {
    const char* name;
    std::string_view prompt;
    std::string_view help;
    std::string_view tooltip;
};

class Prompt : public ::testing::TestWithParam<PromptCase> {};

TEST_P(Prompt, HelpBeforeTheLineBreakTooltipAfter) {
    // Only the first line break splits the prompt: "a\nb\nc" gives help "a" and tooltip "b\nc".
    // With no break the whole text is help; a leading break leaves the help empty.
    const twVNPrompt prompt = SplitPrompt(GetParam().prompt);
    EXPECT_EQ(prompt.help, GetParam().help);
    EXPECT_EQ(prompt.tooltip, GetParam().tooltip);
}

// The lambda names each instance after its case, so a failure reports a name like
// Prompts/Prompt.HelpBeforeTheLineBreakTooltipAfter/SecondBreakStaysInTooltip.
INSTANTIATE_TEST_SUITE_P(
    Prompts, Prompt,
    ::testing::Values(PromptCase{"Both", "Create a new document\nNew", "Create a new document", "New"},
                      PromptCase{"HelpOnly", "Open this document", "Open this document", ""},
                      PromptCase{"TooltipOnly", "\nNew", "", "New"},
                      PromptCase{"SecondBreakStaysInTooltip", "a\nb\nc", "a", "b\nc"},
                      PromptCase{"Empty", "", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Every command of the menus, with the submenu it sits in.
std::map<int, std::string> MenuCommands() {
    std::map<int, std::string> commands;
    for (const twVNMenu& menu : MenuBarEntries()) {
        // The path starts with the menu's own title, so a command outside any submenu maps to that
        // title; FileNew, for example, maps to "&File".
        std::vector<std::string> path{std::string(menu.title)};
        for (const twVNMenuEntry& entry : menu.entries) {
            using Kind = twVNMenuEntry::Kind;
            // SubMenu pushes its text and EndSubMenu pops it. Separators are skipped, and every
            // other entry counts as a command.
            if (entry.kind == Kind::SubMenu)
                path.push_back(std::string(entry.text));
            else if (entry.kind == Kind::EndSubMenu)
                path.pop_back();
            else if (entry.kind != Kind::Separator) {
                // emplace returns false for an id it already holds, which flags a command listed
                // twice. The map keeps the submenu where that id was first seen.
                EXPECT_TRUE(commands.emplace(entry.id, path.back()).second)
                    << "command " << entry.id << " twice";
            }
        }
        // A submenu left without its EndSubMenu leaves more than the title on the stack, and this
        // check fails.
        EXPECT_EQ(path.size(), 1u) << menu.title << " leaves a submenu open";
    }
    return commands;
}

TEST(MenuTable, EveryCommandOnceInItsMenu) {
    const std::map<int, std::string> commands = MenuCommands();
    const std::map<int, std::string> expected{{Command::FileNew, "&File"},
                                              {Command::FileOpen, "&File"},
                                              {Command::FileSave, "&File"},
                                              {Command::FileSaveAs, "&File"},
                                              {Command::FileRecent1, "&File"},
                                              {Command::AppExit, "&File"},
                                              {32858, "Simulation"},
                                              {32859, "Simulation"},
                                              {32862, "Simulation"},
                                              {32861, "Simulation"},
                                              {32864, "Simulation"},
                                              {32863, "Simulation"},
                                              {Command::ViewToolbars, "&Toolbars"},
                                              {Command::ViewStatusBar, "&View"},
                                              {32826, "&Application Look"},
                                              {32827, "&Application Look"},
                                              {32828, "&Application Look"},
                                              {32830, "&Application Look"},
                                              {32835, "&Application Look"},
                                              {32829, "&Application Look"},
                                              {32831, "Office 200&7"},
                                              {32832, "Office 200&7"},
                                              {32833, "Office 200&7"},
                                              {32834, "Office 200&7"},
                                              {32851, "&Utilities"},
                                              {32850, "&Utilities"},
                                              {32849, "&Utilities"},
                                              {Command::AppAbout, "&Help"}};
    // Comparing whole maps fails on a missing or extra command as well as on one filed under the
    // wrong menu.
    EXPECT_EQ(commands, expected);
}

TEST(MenuTable, CtrlNAndCtrlSAreInTheLabelsOnly) {
    // Every entry's text is stored under its id, so a later entry with the same id replaces an
    // earlier one.
    std::map<int, std::string_view> labels;
    for (const twVNMenu& menu : MenuBarEntries())
        for (const twVNMenuEntry& entry : menu.entries)
            labels[entry.id] = entry.text;
    // Only the label text is checked here, with the shortcut after a tab; nothing in this test
    // checks a key binding.
    EXPECT_EQ(labels[Command::FileNew], "&New\tCtrl+N");
    EXPECT_EQ(labels[Command::FileSave], "&Save\tCtrl+S");
    EXPECT_EQ(labels[Command::FileOpen], "&Load /Add  ... ");
}

struct RunningCase {
    int command;
    bool refused;
};

class WhileRunning : public ::testing::TestWithParam<RunningCase> {};

TEST_P(WhileRunning, OnlyWhatChangesTheSimulationIsRefused) {
    // The streamed id names the failing case, since the cases are numbered rather than named.
    EXPECT_EQ(Command::ChangesSimulation(GetParam().command), GetParam().refused) << GetParam().command;
}

// FileRecent1 + 5 is refused and FileRecent1 + 6 is not, which pins the upper edge of the refused
// recent-file range. Stop, Exit, About, copy and the view and look commands stay allowed during a
// run.
INSTANTIATE_TEST_SUITE_P(
    Commands, WhileRunning,
    ::testing::Values(
        RunningCase{Command::FileNew, true}, RunningCase{Command::FileOpen, true},
        RunningCase{Command::FileSave, true}, RunningCase{Command::FileSaveAs, true},
        RunningCase{Command::FileRecent1, true}, RunningCase{Command::FileRecent1 + 5, true},
        RunningCase{Command::FileRecent1 + 6, false}, RunningCase{Command::SimulationPlay, true},
        RunningCase{Command::SimulationSetToBegin, true}, RunningCase{Command::SimulationReset, true},
        RunningCase{Command::SimulationNextOperation, true}, RunningCase{Command::SimulationSetToEnd, true},
        RunningCase{Command::UtilitiesRecord, true}, RunningCase{Command::UtilitiesExportStock, true},
        RunningCase{Command::UtilitiesReadMachineDefinition, true},
        RunningCase{Command::SimulationStop, false}, RunningCase{Command::AppExit, false},
        RunningCase{Command::AppAbout, false}, RunningCase{Command::EditCopy, false},
        RunningCase{Command::LookDefault, false}, RunningCase{Command::ViewStatusBar, false},
        RunningCase{Command::OutputBar, false}));

} // namespace
