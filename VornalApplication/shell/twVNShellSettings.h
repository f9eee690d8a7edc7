#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <wx/gdicmn.h>
#include <wx/string.h>

class wxConfigBase;
class wxFileConfig;

// The configuration's names: the file (and folder) of the application and the company behind it.
inline constexpr char ApplicationConfigName[] = "VornalApplication";
inline constexpr char ApplicationVendorName[] = "Vornal";

// A configuration file of the program: the toolkit's file configuration and the path it writes.
// What changed reaches the file only through Flush, never through the toolkit's own flush (on
// destruction), which would report a file it cannot write in an error box that someone has to
// answer, the end of the program and a desktop's logout waiting for it. The file is written as the
// program's other files are (misc::io::twAtomicFile): through a link to the file it names, never
// over a folder, FIFO or device. A write that fails is traced naming the file and why, and the
// program goes on without keeping the setting.
class twVNConfigFile {
public:
    explicit twVNConfigFile(const wxString& path);
    // Writes what is left, as Flush does.
    ~twVNConfigFile();
    twVNConfigFile(const twVNConfigFile&) = delete;
    twVNConfigFile& operator=(const twVNConfigFile&) = delete;

    wxConfigBase& Config() const;
    const wxString& Path() const { return m_path; }
    // False when the file could not be written.
    bool Flush();

private:
    // The file's text as the configuration would write it now.
    std::string Text() const;

    wxString m_path;
    std::unique_ptr<wxFileConfig> m_config;
    // The text last read or written: a flush with nothing changed writes nothing.
    std::string m_written;
};

// Where the frame keeps its state between runs: the section "Settings" (application look, docking
// layout, window size) and the recent-file list, in the application's configuration file. Every
// write is flushed at once, so that a crash later in the run loses nothing the user chose.
class twVNShellSettings {
public:
    // The file must outlive the settings.
    explicit twVNShellSettings(twVNConfigFile& file);

    // The stored look, any number that fits a signed 32-bit integer; 32831 when none is stored or
    // the stored text is not such a number.
    int ReadLook() const;
    void WriteLook(int look);

    struct Layout {
        // The docking manager's own description of the panes.
        wxString perspective;
        // Bars that are tabs of a tab group and hidden: tabs are not part of the perspective.
        std::vector<int> hiddenTabs;
        bool statusBar = true;
        // The window's last normal (not maximised) place: its top-left corner, none when not stored,
        // and its size, 0 when not stored. Kept apart from the maximised flag, so that a window that
        // opens maximised still has a size to return to.
        std::optional<wxPoint> position;
        int width = 0;
        int height = 0;
        bool maximized = false;
    };
    // Nothing when no layout was saved.
    std::optional<Layout> ReadLayout() const;
    void WriteLayout(const Layout& layout);

    // The recent files, most recent first: each name's bytes, which need not be UTF-8. The settings
    // are text: a name that is not UTF-8 is kept as a file URI, its bytes percent-encoded. Only
    // names of local files are kept, read or written: an absolute path the system can open, as text
    // or as a URI of this machine ("file:///path", "file://localhost/path"). An entry that names
    // anything else (another host or scheme, a relative path, a broken escape or an escaped slash,
    // a NUL, a path longer than the system takes) is left out.
    std::vector<std::string> ReadRecentFiles() const;
    void WriteRecentFiles(const std::vector<std::string>& files);

private:
    twVNConfigFile& m_file;
    wxConfigBase& m_config;
};

// The application's configuration file in the XDG layout ($XDG_CONFIG_HOME/VornalApplication/).
// Needs a wx application object (console is enough).
std::unique_ptr<twVNConfigFile> OpenShellConfig();

// Whether a saved docking layout describes exactly the named panes, each once, in the format the
// docking manager writes. Anything else (another version of the program, a damaged file) must not
// be loaded: the manager would keep panes it does not know and lose the ones it does.
bool PerspectiveNamesExactly(std::string_view perspective, std::span<const std::string_view> names);
