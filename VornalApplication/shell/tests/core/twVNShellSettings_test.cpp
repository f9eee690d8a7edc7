/*
 * Tests the persisted settings: twVNShellSettings reads and writes the look number, the
 * recent-file list and the frame layout through a twVNConfigFile, whose Config() gives the
 * wxWidgets configuration. The fixture opens a file in a temporary folder, writes through one
 * configuration object and opens a second to see what the next start would read. Some tests
 * instead write raw text as a damaged or hand-edited file would have it. Other tests check that
 * the file lives under XDG_CONFIG_HOME, that write failures become warning traces rather than
 * toolkit log messages, how a settings path that is a link, folder, pipe or protected file is
 * handled, and which saved pane perspectives are accepted.
 */
#include "ScopedEnvironment.h"

#include "twVNShellSettings.h"

#include "misc/twTrace.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <wx/config.h>
#include <wx/log.h>
#include <wx/stdpaths.h>

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using ::testing::HasSubstr;

// A configuration file in a temporary folder, opened the way the program opens its own, and opened
// again to see what a second start reads.
class ShellSettingsTest : public ::testing::Test {
protected:
    // Each call makes a new configuration object that reads whatever the file holds at that
    // moment, as a new start would.
    std::unique_ptr<twVNConfigFile> Open() {
        return std::make_unique<twVNConfigFile>(wxString(path.string()));
    }
    // Writes the file's text as a damaged or foreign file would have it.
    void WriteFile(const std::string& text) { std::ofstream(path) << text; }

    TemporaryFolder folder;
    std::filesystem::path path = folder.Path() / "settings.conf";
};

struct LookCase {
    const char* name;
    const char* stored; // null: nothing stored
    int expected;
};

class StoredLook : public ShellSettingsTest, public ::testing::WithParamInterface<LookCase> {};

TEST_P(StoredLook, IsReadAsTheLookNumber) {
    // Without a stored value no file is written at all, so ReadLook sees a missing file.
    if (GetParam().stored != nullptr)
        WriteFile(std::string("[Settings]\nApplicationLook=") + GetParam().stored + "\n");
    auto config = Open();
    EXPECT_EQ(twVNShellSettings(*config).ReadLook(), GetParam().expected);
}

// Text that is not a whole int gives the default 32831: "32826x" has trailing text, and
// "4294967296" does not fit. Any whole number, even a negative one, is returned as stored.
INSTANTIATE_TEST_SUITE_P(
    Looks, StoredLook,
    ::testing::Values(LookCase{"NothingStored", nullptr, 32831}, LookCase{"Office2000", "32826", 32826},
                      // A number that is no look is kept: the frame installs nothing for it.
                      LookCase{"NoLookButANumber", "99999", 99999}, LookCase{"Negative", "-5", -5},
                      LookCase{"NotANumber", "blue", 32831}, LookCase{"TrailingText", "32826x", 32831},
                      LookCase{"BeyondInt", "4294967296", 32831}, LookCase{"Empty", "", 32831}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShellSettingsTest, ChosenLookIsThereAtTheNextStart) {
    {
        auto config = Open();
        twVNShellSettings(*config).WriteLook(32834);
    }
    // No explicit flush and no orderly end of the first configuration object: the write is on disk.
    auto again = Open();
    EXPECT_EQ(twVNShellSettings(*again).ReadLook(), 32834);
}

TEST_F(ShellSettingsTest, RecentFilesKeepTheirOrderAndAtMostSix) {
    // Seven names, one more than the list keeps; the second holds '&' and a blank, which must be
    // stored as plain text.
    const std::vector<std::string> files{
        "/a/one.nc", "/b/two & more.vnap", "/c/three.ipwm", "/d/4.nc", "/e/5.nc", "/f/6.nc", "/g/7.nc"};
    {
        auto config = Open();
        twVNShellSettings(*config).WriteRecentFiles(files);
    }
    auto again = Open();
    const std::vector<std::string> read = twVNShellSettings(*again).ReadRecentFiles();
    EXPECT_EQ(read, std::vector<std::string>(files.begin(), files.begin() + 6));
    // Entries are numbered from one under the "Recent File List" group.
    EXPECT_EQ(again->Config().Read("/Recent File List/File2", ""), "/b/two & more.vnap");
}

TEST_F(ShellSettingsTest, RecentFilesWithGapsAndEmptyEntriesReadWhatIsThere) {
    // File2 is empty and skipped, File3 is missing yet File4 is still read, and File9 lies past
    // the six entries the list holds.
    WriteFile("[Recent File List]\nFile1=/x/first.nc\nFile2=\nFile4=/x/fourth.nc\nFile9=/x/ninth.nc\n");
    auto config = Open();
    EXPECT_EQ(twVNShellSettings(*config).ReadRecentFiles(),
              (std::vector<std::string>{"/x/first.nc", "/x/fourth.nc"}));
}

TEST_F(ShellSettingsTest, AShorterListRemovesTheEntriesItNoLongerHas) {
    auto config = Open();
    twVNShellSettings settings(*config);
    settings.WriteRecentFiles({"/1.nc", "/2.nc", "/3.nc"});
    // The second write must remove File2 and File3 left by the first, or a read would bring them
    // back.
    settings.WriteRecentFiles({"/2.nc"});
    EXPECT_EQ(settings.ReadRecentFiles(), std::vector<std::string>{"/2.nc"});
    EXPECT_FALSE(config->Config().HasEntry("/Recent File List/File2"));
}

// The settings file is text; a name that is not UTF-8 goes in as a file URI and comes back whole,
// and an entry that only looks like one keeps its text.
TEST_F(ShellSettingsTest, RecentFilesWhoseNamesAreNotUtf8ComeBackByteForByte) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/d/bad\xFF.nc", "file:///d/bad%FF.nc"},
        {"/d/\xE4rger 50%.nc", "file:///d/%E4rger%2050%25.nc"},
        {"/d/sur\xED\xA0\x80.nc", "file:///d/sur%ED%A0%80.nc"},
        {"/d/big\xF4\x90\x80\x80.vnap", "file:///d/big%F4%90%80%80.vnap"},
        {"/d/D\xC3\xBCsseldorf.nc", "/d/D\xC3\xBCsseldorf.nc"},
        {"/d/file:///x.nc", "/d/file:///x.nc"},
    };
    std::vector<std::string> files;
    for (const auto& [file, stored] : cases)
        files.push_back(file);
    {
        auto config = Open();
        twVNShellSettings(*config).WriteRecentFiles(files);
    }
    auto again = Open();
    EXPECT_EQ(twVNShellSettings(*again).ReadRecentFiles(), files);
    // The stored text is compared as UTF-8, with File1 onward matching the cases in order.
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(
            again->Config().Read(wxString::Format("/Recent File List/File%zu", i + 1), "").utf8_string(),
            cases[i].second);
}

TEST_F(ShellSettingsTest, RecentFileUrisThisProgramDoesNotWriteAreLeftOut) {
    // A cut escape and a non-hex escape make an entry unreadable; it is dropped while the plain
    // path after it is still read.
    WriteFile("[Recent File List]\nFile1=file:///x/cut%F\nFile2=file:///x/bad%GG.nc\nFile3=/x/kept.nc\n");
    auto config = Open();
    EXPECT_EQ(twVNShellSettings(*config).ReadRecentFiles(), std::vector<std::string>{"/x/kept.nc"});
}

// A hand-edited list: only an entry that names a local file the system can open is read, as the
// bytes of its absolute path; anything else would open another file than the one meant, or none.
TEST_F(ShellSettingsTest, RecentEntriesThatNameNoLocalFileAreLeftOut) {
    // One slash and PATH_MAX - 2 letters make PATH_MAX - 1 bytes, which with the closing NUL just
    // fit PATH_MAX; one more letter is too long.
    const std::string longest = "/" + std::string(PATH_MAX - 2, 'l');
    // Each entry comes with the file it must read as. Escapes are decoded, and the host may be
    // empty or localhost in any case. An escaped NUL or slash, a cut escape, another host or
    // scheme, a missing "//" and any relative path are refused.
    const struct {
        const char* name;
        std::string entry;
        std::optional<std::string> file; // none: left out
    } cases[] = {
        {"plain absolute path", "/x/a.nc", "/x/a.nc"},
        {"URI without a host", "file:///x/a%20b.nc", "/x/a b.nc"},
        {"URI of localhost", "file://localhost/x/a.nc", "/x/a.nc"},
        {"scheme and host in capitals", "FILE://LocalHost/x/a.nc", "/x/a.nc"},
        {"path whose text looks like an escape", "/x/50%00.nc", "/x/50%00.nc"},
        {"longest path the system opens", longest, longest},
        {"URI of the longest path", "file://" + longest, longest},
        {"URI of another host", "file://host/x.nc", std::nullopt},
        {"URI with a host only", "file://host", std::nullopt},
        {"URI without the slashes", "file:/x/a.nc", std::nullopt},
        {"escaped NUL", "file:///x/a%00b.nc", std::nullopt},
        {"escaped slash", "file:///x/a%2Fb.nc", std::nullopt},
        {"escape cut short", "file:///x/a%2", std::nullopt},
        {"relative path", "x/a.nc", std::nullopt},
        {"relative URI path", "file://localhostx.nc", std::nullopt},
        {"another scheme", "http://host/x.nc", std::nullopt},
        {"longer than the system takes", longest + "l", std::nullopt},
        {"100 KB", "/" + std::string(100 * 1024, 'k'), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The case sits between two plain entries, so a refused entry must be skipped without
        // ending the list.
        WriteFile("[Recent File List]\nFile1=/x/first.nc\nFile2=" + c.entry + "\nFile3=/x/last.nc\n");
        auto config = Open();
        std::vector<std::string> expected{"/x/first.nc"};
        if (c.file)
            expected.push_back(*c.file);
        expected.push_back("/x/last.nc");
        EXPECT_EQ(twVNShellSettings(*config).ReadRecentFiles(), expected);
    }
}

// What the list would not read is not written either: the entries that stay are numbered on.
TEST_F(ShellSettingsTest, RecentNamesOfNoLocalFileAreNotWritten) {
    {
        auto config = Open();
        // The literal holds a NUL, so its length 9 is passed, or the string would end at the NUL.
        // The relative name, the URI, the name with a NUL and the one longer than PATH_MAX are
        // refused; the rest are written.
        twVNShellSettings(*config).WriteRecentFiles({"/x/a.nc", "relative.nc", "file:///x/b.nc",
                                                     std::string("/x/c\0d.nc", 9),
                                                     "/" + std::string(PATH_MAX, 'l'), "/x/kept.nc"});
    }
    auto again = Open();
    EXPECT_EQ(twVNShellSettings(*again).ReadRecentFiles(),
              (std::vector<std::string>{"/x/a.nc", "/x/kept.nc"}));
    // The kept entries are renumbered without gaps: the last one moves to File2, and File3 is
    // gone.
    EXPECT_EQ(again->Config().Read("/Recent File List/File2", ""), "/x/kept.nc");
    EXPECT_FALSE(again->Config().HasEntry("/Recent File List/File3"));
}

TEST_F(ShellSettingsTest, LayoutRoundTrip) {
    twVNShellSettings::Layout layout;
    // An escaped '|' in a caption and a negative position must survive the round trip unchanged.
    layout.perspective = "layout2|name=View;caption=a\\|b;state=1|dock_size(5,0,0)=22|";
    layout.hiddenTabs = {32792, 32807};
    layout.statusBar = false;
    layout.position = wxPoint(-20, 35);
    layout.width = 1000;
    layout.height = 700;
    layout.maximized = true;
    {
        auto config = Open();
        twVNShellSettings settings(*config);
        // A file with no layout stored gives no layout at all.
        EXPECT_FALSE(settings.ReadLayout());
        settings.WriteLayout(layout);
    }
    auto again = Open();
    const auto read = twVNShellSettings(*again).ReadLayout();
    ASSERT_TRUE(read);
    EXPECT_EQ(read->perspective, layout.perspective);
    EXPECT_EQ(read->hiddenTabs, layout.hiddenTabs);
    EXPECT_FALSE(read->statusBar);
    EXPECT_EQ(read->position, wxPoint(-20, 35));
    EXPECT_EQ(read->width, 1000);
    EXPECT_EQ(read->height, 700);
    EXPECT_TRUE(read->maximized);
}

TEST_F(ShellSettingsTest, DamagedLayoutValuesFallBackOneByOne) {
    // Each damaged value falls back on its own. Hidden tabs drop "abc", "-1", the empty field and
    // "32807x". StatusBar=7 reads as true. A WindowY that is no number drops the whole position.
    // The overflowing width and the height 12 both read as 0, and "yes" is not read as maximized.
    WriteFile("[Settings]\nLayout=layout2|name=View\nHiddenTabs=32792,abc,-1,,32807x,32806\nStatusBar=7\n"
              "WindowX=10\nWindowY=twelve\nWindowWidth=99999999999\nWindowHeight=12\nWindowMaximized=yes\n");
    auto config = Open();
    const auto layout = twVNShellSettings(*config).ReadLayout();
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->hiddenTabs, (std::vector<int>{32792, 32806}));
    EXPECT_TRUE(layout->statusBar);
    EXPECT_FALSE(layout->position);
    EXPECT_EQ(layout->width, 0);
    EXPECT_EQ(layout->height, 0);
    EXPECT_FALSE(layout->maximized);
}

TEST_F(ShellSettingsTest, ConfigurationLivesInTheXdgConfigFolder) {
    // Points the XDG config folder at the temporary folder, so OpenShellConfig must create its own
    // folder and file below it.
    ScopedEnvironment config("XDG_CONFIG_HOME", folder.Path().string());
    {
        auto file = OpenShellConfig();
        twVNShellSettings(*file).WriteLook(32827);
    }
    const std::filesystem::path expected = folder.Path() / "VornalApplication" / "VornalApplication.conf";
    ASSERT_TRUE(std::filesystem::exists(expected));
    std::ifstream in(expected);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("[Settings]"), std::string::npos);
    EXPECT_NE(text.find("ApplicationLook=32827"), std::string::npos);
}

// What the toolkit reports through its log, which the program shows in error boxes.
class RecordingLog : public wxLog {
public:
    // Installs itself as the active wxWidgets log target and puts the previous one back on
    // destruction, so it catches each message logged while it lives.
    RecordingLog() : m_previous(wxLog::SetActiveTarget(this)) {}
    ~RecordingLog() override { wxLog::SetActiveTarget(m_previous); }

    std::vector<std::string> texts;

protected:
    // Records every level, so a test can tell whether anything reached the log at all.
    void DoLogTextAtLevel(wxLogLevel, const wxString& text) override { texts.push_back(text.utf8_string()); }

private:
    wxLog* m_previous;
};

TEST_F(ShellSettingsTest, AConfigurationThatCannotBeWrittenIsTracedAndTheProgramGoesOn) {
    // A file where the configuration folder should be.
    std::ofstream(folder.Path() / "config") << "in the way";
    // The configuration folder would lie below a plain file, so neither the folder nor the file
    // can be created.
    ScopedEnvironment config("XDG_CONFIG_HOME", (folder.Path() / "config").string());
    const std::string path = (folder.Path() / "config/VornalApplication/VornalApplication.conf").string();
    misc::twTraceCapture trace;
    RecordingLog log;
    {
        auto file = OpenShellConfig();
        twVNShellSettings settings(*file);
        settings.WriteLook(32827);
        settings.WriteRecentFiles({"/a.nc"});
        EXPECT_EQ(trace.Lines().size(), 3u);
    }
    // The folder, each write, and what is still unwritten when the configuration goes.
    ASSERT_EQ(trace.Lines().size(), 4u);
    for (const std::string& line : trace.Lines())
        EXPECT_NE(line.find("WARNING: "), std::string::npos) << line;
    // Each line after the first, which is about the folder, names the file that could not be
    // written.
    for (std::size_t i = 1; i < trace.Lines().size(); ++i)
        EXPECT_NE(trace.Lines()[i].find("could not be written to " + path), std::string::npos)
            << trace.Lines()[i];
    // Nothing went to the toolkit log, which the program shows in error boxes.
    EXPECT_TRUE(log.texts.empty()) << log.texts.front();
}

// The settings path as a dotfile manager, a mistake or a prank leaves it: a link is followed to
// the file it names and stays a link; anything that is no regular file, and a file whose mode
// forbids writing, is left as it is and traced naming the path. Nothing is left beside it.
TEST_F(ShellSettingsTest, TheSettingsFileIsWrittenAsTheProgramsOtherFiles) {
    namespace fs = std::filesystem;
    const auto slurp = [](const fs::path& file) {
        std::ifstream in(file);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    // What the file, or the file a link names, must hold after WriteLook(32827) on an otherwise
    // empty configuration.
    const std::string written = "[Settings]\nApplicationLook=32827\n";
    // make builds the path's state, refusal is the reason the trace must contain, and holds checks
    // what is left afterwards.
    const struct {
        const char* name;
        std::function<void()> make;
        const char* refusal; // why it is not written, null when it is
        std::function<bool()> holds;
    } cases[] = {
        {"link to a file",
         [&] {
             WriteFile("[Settings]\nApplicationLook=1\n");
             fs::rename(path, folder.Path() / "kept.conf");
             // The link target is relative, so it resolves in the link's own folder.
             fs::create_symlink("kept.conf", path);
         },
         nullptr, [&] { return fs::is_symlink(path) && slurp(folder.Path() / "kept.conf") == written; }},
        {"link to a file still to be made", [&] { fs::create_symlink("made.conf", path); }, nullptr,
         [&] { return fs::is_symlink(path) && slurp(folder.Path() / "made.conf") == written; }},
        {"folder", [&] { fs::create_directory(path); }, "it is a directory, not a regular file",
         [&] { return fs::is_directory(path) && fs::is_empty(path); }},
        {"FIFO", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
         "it is a named pipe (FIFO), not a regular file", [&] { return fs::is_fifo(path); }},
        {"link to a device", [&] { fs::create_symlink("/dev/null", path); },
         "it is a character device, not a regular file",
         [&] { return fs::is_symlink(path) && fs::is_character_file("/dev/null"); }},
        {"write-protected file",
         [&] {
             WriteFile("[Settings]\nApplicationLook=1\n");
             // Mode 0444 lets nobody write; both the content and the mode must stay.
             fs::permissions(path, fs::perms(0444));
         },
         "it is write-protected",
         [&] {
             return slurp(path) == "[Settings]\nApplicationLook=1\n" &&
                    fs::status(path).permissions() == fs::perms(0444);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty folder, so one case's leftovers cannot mask another's.
        fs::remove_all(folder.Path());
        fs::create_directory(folder.Path());
        c.make();
        // Lists the folder before writing, so the test can show afterwards that no temporary or
        // backup file stayed beside the settings.
        std::vector<std::string> before;
        for (const auto& entry : fs::directory_iterator(folder.Path()))
            before.push_back(entry.path().filename().string());
        std::sort(before.begin(), before.end());
        // Captured per case, so each case's trace count starts at zero.
        misc::twTraceCapture trace;
        {
            auto config = Open();
            twVNShellSettings(*config).WriteLook(32827);
        }
        if (c.refusal == nullptr)
            EXPECT_TRUE(trace.Lines().empty()) << trace.Lines().front();
        else {
            // The write, and once more when the configuration goes.
            ASSERT_EQ(trace.Lines().size(), 2u);
            EXPECT_THAT(trace.Lines().front(),
                        HasSubstr("WARNING: the settings could not be written to " + path.string() + ". "));
            EXPECT_THAT(trace.Lines().front(), HasSubstr(c.refusal));
        }
        EXPECT_TRUE(c.holds());
        std::vector<std::string> after;
        // made.conf is skipped because the dangling-link case creates it on purpose.
        for (const auto& entry : fs::directory_iterator(folder.Path()))
            if (entry.path().filename() != "made.conf")
                after.push_back(entry.path().filename().string());
        std::sort(after.begin(), after.end());
        EXPECT_EQ(after, before) << "nothing beside it";
    }
}

// The panes of a small frame.
constexpr std::string_view Panes[] = {"Tools", "Tree", "View"};

// A perspective string and whether it may be loaded.
struct PerspectiveCase {
    const char* name;
    const char* perspective;
    bool accepted;
};

class SavedPerspective : public ::testing::TestWithParam<PerspectiveCase> {};

TEST_P(SavedPerspective, IsLoadedOnlyWhenItNamesExactlyThePanes) {
    EXPECT_EQ(PerspectiveNamesExactly(GetParam().perspective, Panes), GetParam().accepted);
}

// A perspective is accepted only after "layout2|", with each pane section starting with its name
// and each of the three panes named once, in any order. An escaped '|' or ';' inside a caption
// splits nothing, so "name=Fake" is no pane. A field without '=', a malformed dock_size, or a
// missing, extra or repeated pane refuses the whole perspective.
INSTANTIATE_TEST_SUITE_P(
    Perspectives, SavedPerspective,
    ::testing::Values(
        PerspectiveCase{"Exact",
                        "layout2|name=Tools;caption=Standard;state=1|name=Tree;dir=4|name=View;dir=5|"
                        "dock_size(1,10,0)=25|dock_size(4,1,0)=202|",
                        true},
        PerspectiveCase{"AnyOrder", "layout2|name=View|name=Tools|name=Tree|", true},
        PerspectiveCase{"EscapedSeparatorsInCaption",
                        "layout2|name=Tools;caption=a\\|name=Fake\\;x|name=Tree|name=View|", true},
        PerspectiveCase{"MissingPane", "layout2|name=Tools|name=View|", false},
        PerspectiveCase{"ForeignPane", "layout2|name=Tools|name=Tree|name=View|name=Other|", false},
        PerspectiveCase{"PaneTwice", "layout2|name=Tools|name=Tree|name=View|name=Tree|", false},
        PerspectiveCase{"OtherVersion", "layout3|name=Tools|name=Tree|name=View|", false},
        PerspectiveCase{"NoVersion", "name=Tools|name=Tree|name=View|", false},
        PerspectiveCase{"PaneWithoutName", "layout2|caption=x;name=Tools|name=Tree|name=View|", false},
        PerspectiveCase{"FieldWithoutValue", "layout2|name=Tools;garbage|name=Tree|name=View|", false},
        PerspectiveCase{"BrokenDockSize", "layout2|name=Tools|name=Tree|name=View|dock_size(1,x)=2|", false},
        PerspectiveCase{"Empty", "", false}, PerspectiveCase{"Binary", "\x01\xff\xfe|\x80", false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
