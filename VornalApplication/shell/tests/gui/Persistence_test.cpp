/*
 * Tests what a restart finds in the configuration file under the fixture's folder: the chosen
 * look, hidden bars and tabs, the layout, the window's place and the recent files. The helpers
 * open the file with their own wxFileConfig, apart from the running program, so a test can seed it
 * before Start or between Stop and Start, and can read what the program wrote. Checked runs the
 * update-UI handlers before reading a check mark. Two parameterised suites feed in damaged layouts
 * and unusable window places and expect the defaults.
 */
#include "ShellFixture.h"
#include "ToolkitWarnings.h"

#include "twVNCommands.h"

#include "misc/twTrace.h"

#include <wx/display.h>
#include <wx/fileconf.h>
#include <wx/menu.h>
#include <wx/uiaction.h>

#include <fstream>
#include <string>

namespace {

// What a second start of the program finds: the configuration file of the first, read as it is.
class PersistenceTest : public ShellFixture {
protected:
    std::filesystem::path ConfigFile() const {
        return folder.Path() / "config" / "VornalApplication" / "VornalApplication.conf";
    }
    wxString Stored(const wxString& key) const {
        wxFileConfig file("", "", ConfigFile().string(), "", wxCONFIG_USE_LOCAL_FILE);
        return file.Read(key, "<none>");
    }
    // Replaces the whole file and creates its folders, which do not exist before the first start.
    void WriteConfig(const std::string& text) {
        std::filesystem::create_directories(ConfigFile().parent_path());
        std::ofstream(ConfigFile()) << text;
    }
    // Flushed at once, so the next Start reads the value.
    void Store(const wxString& key, long value) {
        wxFileConfig file("", "", ConfigFile().string(), "", wxCONFIG_USE_LOCAL_FILE);
        file.Write(key, value);
        file.Flush();
    }
    // Without the update-UI pass the check marks could still show an earlier look; a missing item
    // counts as unchecked.
    static bool Checked(int command) {
        Frame().UpdateWindowUI(wxUPDATE_UI_RECURSE);
        wxMenuItem* item = Frame().GetMenuBar()->FindItem(Command::WindowId(command));
        return item != nullptr && item->IsChecked();
    }
};

TEST_F(PersistenceTest, AChosenLookIsStoredAtOnceAndComesBack) {
    ASSERT_TRUE(Start());
    EXPECT_EQ(Frame().GetCurrentLook(), Command::LookDefault);
    EXPECT_TRUE(Checked(Command::LookDefault));
    // The value is expected in the file straight after the command, before any restart.
    Frame().SendCommand(32833);
    EXPECT_EQ(Stored("/Settings/ApplicationLook"), "32833");
    EXPECT_TRUE(Checked(32833));
    EXPECT_FALSE(Checked(Command::LookDefault));

    ASSERT_TRUE(Restart());
    EXPECT_EQ(Frame().GetCurrentLook(), 32833);
    EXPECT_TRUE(Checked(32833));
}

TEST_F(PersistenceTest, EveryLookCanBeChosen) {
    ASSERT_TRUE(Start());
    // LookLast is included; the file is read after every look, so each choice is written at once.
    for (int look = Command::LookFirst; look <= Command::LookLast; ++look) {
        Frame().SendCommand(look);
        EXPECT_EQ(Frame().GetCurrentLook(), look);
        EXPECT_EQ(Stored("/Settings/ApplicationLook"), wxString::Format("%d", look));
    }
}

TEST_F(PersistenceTest, AStoredNumberThatIsNoLookIsKeptAndChecksNothing) {
    // Seeded before the first start: the program keeps this value, checks no look in the menu and
    // leaves it in the file.
    WriteConfig("[Settings]\nApplicationLook=12345\n");
    ASSERT_TRUE(Start());
    EXPECT_EQ(Frame().GetCurrentLook(), 12345);
    for (int look = Command::LookFirst; look <= Command::LookLast; ++look)
        EXPECT_FALSE(Checked(look)) << look;
    EXPECT_EQ(Stored("/Settings/ApplicationLook"), "12345");
}

TEST_F(PersistenceTest, HiddenBarsAndTabsStayHidden) {
    ASSERT_TRUE(Start());
    // One send of each bar's command hides it.
    Frame().SendCommand(Command::OutputBar);
    Frame().SendCommand(Command::SimulationPropertiesBar);
    Frame().SendCommand(Command::MainToolBar);
    Frame().SendCommand(Command::ViewStatusBar);
    EXPECT_FALSE(Frame().IsBarShown(Command::OutputBar));
    EXPECT_FALSE(Frame().IsBarShown(Command::SimulationPropertiesBar));

    ASSERT_TRUE(Restart());
    // The bars that were never touched must still be shown after the restart.
    for (const auto& [bar, shown] :
         {std::pair{Command::OutputBar, false}, std::pair{Command::SimulationPropertiesBar, false},
          std::pair{Command::MainToolBar, false}, std::pair{Command::SimulationTreeBar, true},
          std::pair{Command::ControlBar, true}, std::pair{Command::NodePropertiesBar, true}})
        EXPECT_EQ(Frame().IsBarShown(bar), shown) << bar;
    EXPECT_FALSE(Frame().GetStatusBar()->IsShown());
    EXPECT_FALSE(Checked(Command::ViewStatusBar));

    // Shown again, the properties tab is back behind its tree.
    Frame().SendCommand(Command::SimulationPropertiesBar);
    EXPECT_TRUE(Frame().IsBarShown(Command::SimulationPropertiesBar));
}

// Both tabs share the KinematicTree pane: hiding both hides the pane, and showing one shows it
// again with that tab's caption.
TEST_F(PersistenceTest, BothTabsHiddenHideTheirPaneAndOneShownBringsItBack) {
    ASSERT_TRUE(Start());
    Frame().SendCommand(Command::KinematicTreeBar);
    Frame().SendCommand(Command::NodePropertiesBar);
    EXPECT_FALSE(Frame().GetDockManager().GetPane("KinematicTree").IsShown());
    ASSERT_TRUE(Restart());
    EXPECT_FALSE(Frame().GetDockManager().GetPane("KinematicTree").IsShown());
    Frame().SendCommand(Command::NodePropertiesBar);
    EXPECT_TRUE(Frame().GetDockManager().GetPane("KinematicTree").IsShown());
    EXPECT_EQ(Frame().GetDockManager().GetPane("KinematicTree").caption, "Node properties ");
}

struct DamagedLayoutCase {
    const char* name;
    const char* layout;
};

class DamagedLayout : public PersistenceTest, public ::testing::WithParamInterface<DamagedLayoutCase> {};

TEST_P(DamagedLayout, FallsBackToTheDefaultLayout) {
    // The HiddenTabs entry is seeded beside the damaged layout to check that it is ignored when
    // the layout is not loaded.
    WriteConfig(std::string("[Settings]\nLayout=") + GetParam().layout + "\nHiddenTabs=32792\n");
    misc::twTraceCapture trace;
    ASSERT_TRUE(Start());
    EXPECT_TRUE(Frame().IsBarShown(Command::OutputBar));
    EXPECT_TRUE(Frame().IsBarShown(Command::ControlBar));
    EXPECT_TRUE(Frame().GetDockManager().GetPane("View").IsShown());
    // The tabs of a layout that is not loaded are not taken either.
    EXPECT_TRUE(Frame().IsBarShown(Command::SimulationPropertiesBar));
}

// Each case's name becomes the name of its test.
INSTANTIATE_TEST_SUITE_P(Layouts, DamagedLayout,
                         ::testing::Values(DamagedLayoutCase{"Garbage", "\x01\x02 nothing like a layout"},
                                           DamagedLayoutCase{"ForeignPanes", "layout2|name=Other;state=0|"},
                                           DamagedLayoutCase{"OtherVersion", "layout9|name=View|"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PersistenceTest, TheWindowOpensWhereItWasClosed) {
    ASSERT_TRUE(Start());
    // The size is set for the client area, and CurrentPlace is expected to give back exactly that
    // rectangle.
    Frame().Move(150, 120);
    Frame().SetClientSize(900, 650);
    Pump();
    const wxRect place = Frame().CurrentPlace();
    EXPECT_EQ(place, wxRect(150, 120, 900, 650));
    ASSERT_TRUE(Restart());
    EXPECT_EQ(Frame().CurrentPlace(), place);
    EXPECT_EQ(Stored("/Settings/WindowX"), "150");
    EXPECT_EQ(Stored("/Settings/WindowMaximized"), "0");
}

struct StoredPlaceCase {
    const char* name;
    long x, y, width, height;
};

class UnusableStoredPlace : public PersistenceTest, public ::testing::WithParamInterface<StoredPlaceCase> {};

// A window the user could not use or reach opens at a usable size in the middle of the screen.
TEST_P(UnusableStoredPlace, OpensAtTheDefaultSizeCentred) {
    // The first start creates the file; Stop comes before the values are stored so that nothing
    // the program writes as it ends can replace them.
    ASSERT_TRUE(Start());
    Stop();
    Store("/Settings/WindowX", GetParam().x);
    Store("/Settings/WindowY", GetParam().y);
    Store("/Settings/WindowWidth", GetParam().width);
    Store("/Settings/WindowHeight", GetParam().height);
    ASSERT_TRUE(Start());
    // Centred is taken to mean within 2 pixels, which allows for rounding when sizes are halved.
    const wxRect screen = wxDisplay(0u).GetClientArea();
    const wxRect window = Frame().GetRect();
    EXPECT_GE(window.width, 640);
    EXPECT_GE(window.height, 480);
    EXPECT_TRUE(screen.Contains(window))
        << window.x << "," << window.y << " " << window.width << "x" << window.height;
    EXPECT_NEAR(window.x + window.width / 2, screen.x + screen.width / 2, 2);
    EXPECT_NEAR(window.y + window.height / 2, screen.y + screen.height / 2, 2);
}

// The cases are a window of a menu bar's size, one below the 640 by 480 minimum, one far to the
// left and one far below the screen.
INSTANTIATE_TEST_SUITE_P(Places, UnusableStoredPlace,
                         ::testing::Values(StoredPlaceCase{"MenuBarOnly", 641, 540, 286, 25},
                                           StoredPlaceCase{"SmallerThanTheMinimum", 100, 100, 600, 400},
                                           StoredPlaceCase{"OffTheScreen", -5000, 100, 900, 700},
                                           StoredPlaceCase{"BelowTheScreen", 100, 4000, 900, 700}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PersistenceTest, RecentFilesOfTheLastRunAreInTheFileMenu) {
    WriteConfig("[Recent File List]\nFile1=/work/a & b.nc\nFile2=/work/c.vnap\n");
    ASSERT_TRUE(Start());
    wxMenuBar* menus = Frame().GetMenuBar();
    ASSERT_NE(menus->FindItem(Command::WindowId(Command::FileRecent1)), nullptr);
    // A single & in a label marks a mnemonic, so the path's & is doubled; "&1 " numbers the entry.
    EXPECT_EQ(menus->FindItem(Command::WindowId(Command::FileRecent1))->GetItemLabel(), "&1 /work/a && b.nc");
    EXPECT_EQ(menus->FindItem(Command::WindowId(Command::FileRecent1 + 1))->GetItemLabel(),
              "&2 /work/c.vnap");
    EXPECT_EQ(menus->FindItem(Command::WindowId(Command::FileRecent1 + 2)), nullptr);
    // Whether an entry is enabled is checked only after the update-UI handlers have run.
    Frame().UpdateWindowUI(wxUPDATE_UI_RECURSE);
    EXPECT_TRUE(menus->FindItem(Command::WindowId(Command::FileRecent1))->IsEnabled());
}

// A hand-edited list: the menu shows only the entries that name a local file, a long path without
// its middle folders and with its name cut short of its extension, and the toolkit draws the menu
// opened without a complaint.
TEST_F(PersistenceTest, OnlyRecentEntriesOfLocalFilesAreInTheFileMenuAndLongPathsAreShortened) {
    const std::string longPath =
        "/home/jürgen/R&D/cnc-projects/2026/Prüfteil & Spannmittel_" + std::string(3000, 'n') + ".nc";
    // Of the six entries only the localhost URL, decoded, and the long path are expected in the
    // menu, numbered in the order they are kept.
    WriteConfig("[Recent File List]\nFile1=file://host/work/x.nc\nFile2=file:///work/cut%00here.nc\nFile3=/" +
                std::string(100 * 1024, 'k') + "\nFile4=file://localhost/work/kept%20here.nc\nFile5=" +
                longPath + "\nFile6=work/relative.nc\n");
    // Standard error goes to the file from before the start, so warnings from laying out and
    // drawing the menu are caught.
    StandardErrorCapture capture(folder.Path() / "stderr.txt");
    ASSERT_TRUE(Start());
    wxMenuBar* menus = Frame().GetMenuBar();
    const auto label = [&](int index) {
        wxMenuItem* item = menus->FindItem(Command::WindowId(Command::FileRecent1 + index));
        return item != nullptr ? item->GetItemLabel().utf8_string() : std::string("<none>");
    };
    EXPECT_EQ(label(0), "&1 /work/kept here.nc");
    EXPECT_EQ(label(1), "&2 /home/.../Prüfteil && Spannmittel..." + std::string(22, 'n') + ".nc");
    EXPECT_EQ(label(2), "<none>");

    // Opened as the user opens it, so that the toolkit lays out and draws its items.
    Frame().Raise();
    Frame().SetFocus();
    Pump();
    wxUIActionSimulator keyboard;
    // F10 opens the menu bar; the half second lets the toolkit draw it before Escape closes it.
    // Stop comes before the capture is read.
    keyboard.Char(WXK_F10);
    RunLoop(std::chrono::milliseconds(500));
    keyboard.Char(WXK_ESCAPE);
    RunLoop();
    Stop();
    ExpectNoToolkitWarning(capture.Stop());
}

} // namespace
