#include "twVNShellSettings.h"

#include "twVNCommands.h"
#include "twVNToolkitStrings.h"

#include "document/AppTrace.h"

#include "misc/twException.h"
#include "misc/twIoFiles.h"
#include "misc/twString.h"

#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/stdpaths.h>
#include <wx/tokenzr.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace {

const wxString SettingsGroup = "/Settings/";
const wxString RecentGroup = "/Recent File List";
constexpr std::string_view FileUriPrefix = "file://";
constexpr std::string_view LocalHost = "localhost";

// A name the recent list keeps: one the system can open from anywhere, an absolute path of at most
// PATH_MAX - 1 bytes without a NUL. Any other came from a hand-edited list and would name another
// file than the one meant (a relative path, a name cut at its NUL) or none at all.
bool IsLocalFileName(std::string_view bytes) {
    return !bytes.empty() && bytes.front() == '/' && bytes.size() < PATH_MAX &&
           bytes.find('\0') == std::string_view::npos;
}

// URI schemes and host names are the same in either case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           });
}

bool EqualsNoCase(std::string_view text, std::string_view other) {
    return text.size() == other.size() && StartsWithNoCase(text, other);
}

// A recent file's entry: its name as text when the name is UTF-8, otherwise (text cannot hold
// the name) a file URI whose every byte but a letter, digit, '/', '-', '.', '_' and '~' is
// percent-encoded.
wxString RecentEntry(const std::string& bytes) {
    if (misc::IsUtf8(bytes))
        return wxString::FromUTF8(bytes.data(), bytes.size());
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string uri(FileUriPrefix);
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) != 0 && byte < 0x80)
            uri += c;
        else if (std::string_view("/-._~").find(c) != std::string_view::npos)
            uri += c;
        else
            uri.append({'%', digits[byte >> 4], digits[byte & 0x0F]});
    }
    return wxString::FromUTF8(uri);
}

// The bytes of the local file an entry names: an absolute path as text, or a file URI of this
// machine ("file:///path" or "file://localhost/path") with whole escapes. Nothing for another host
// or scheme, a relative path, a broken escape or an escaped slash, nor for a name the list does
// not keep.
std::optional<std::string> RecentFileBytes(const wxString& entry) {
    const std::string text = entry.utf8_string();
    if (!StartsWithNoCase(text, FileUriPrefix))
        return IsLocalFileName(text) ? std::optional(text) : std::nullopt;
    const std::size_t path = text.find('/', FileUriPrefix.size());
    if (path == std::string::npos)
        return std::nullopt;
    const std::string_view host =
        std::string_view(text).substr(FileUriPrefix.size(), path - FileUriPrefix.size());
    if (!host.empty() && !EqualsNoCase(host, LocalHost))
        return std::nullopt;
    std::string bytes;
    for (std::size_t i = path; i < text.size(); ++i) {
        if (text[i] != '%') {
            bytes += text[i];
            continue;
        }
        unsigned value = 0;
        const char* first = text.data() + i + 1;
        const char* last = first + std::min<std::size_t>(2, text.size() - i - 1);
        const auto [end, error] = std::from_chars(first, last, value, 16);
        // An escaped '/' would be part of a name, which no file name can hold.
        if (error != std::errc() || end != first + 2 || value == '/')
            return std::nullopt;
        bytes += static_cast<char>(value);
        i += 2;
    }
    return IsLocalFileName(bytes) ? std::optional(bytes) : std::nullopt;
}

// Integers the configuration stores as text; anything that is not one whole number in range is
// refused rather than read as its longest valid prefix.
std::optional<long> ParseInteger(const wxString& text, long lowest, long highest) {
    const std::string narrow = text.ToStdString();
    long value = 0;
    const char* end = narrow.data() + narrow.size();
    const auto [ptr, ec] = std::from_chars(narrow.data(), end, value);
    if (ec != std::errc() || ptr != end || value < lowest || value > highest)
        return std::nullopt;
    return value;
}

std::optional<long> ReadInteger(const wxConfigBase& config, const wxString& key, long lowest, long highest) {
    wxString text;
    if (!config.Read(key, &text))
        return std::nullopt;
    return ParseInteger(text.Strip(wxString::both), lowest, highest);
}

// Splits at the separator, except where a backslash escapes it (the docking manager escapes '|'
// and ';' inside captions that way).
std::vector<std::string_view> SplitEscaped(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\') {
            ++i;
            continue;
        }
        if (text[i] == separator) {
            parts.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    parts.push_back(text.substr(start));
    return parts;
}

bool IsInteger(std::string_view text) {
    int value = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && ptr == text.data() + text.size();
}

// "dock_size(5,0,1)=22": three integers in the brackets and one after the sign.
bool IsDockSize(std::string_view part) {
    constexpr std::string_view Prefix = "dock_size(";
    if (part.substr(0, Prefix.size()) != Prefix)
        return false;
    const std::size_t close = part.find(")=");
    if (close == std::string_view::npos)
        return false;
    const std::vector<std::string_view> numbers =
        SplitEscaped(part.substr(Prefix.size(), close - Prefix.size()), ',');
    return numbers.size() == 3 && std::all_of(numbers.begin(), numbers.end(), IsInteger) &&
           IsInteger(part.substr(close + 2));
}

} // namespace

twVNConfigFile::twVNConfigFile(const wxString& path) : m_path(path) {
    // A damaged file is read as far as it goes; the toolkit's complaints about it would be boxes.
    wxLogNull quiet;
    m_config = std::make_unique<wxFileConfig>(ApplicationConfigName, ApplicationVendorName, path, wxString(),
                                              wxCONFIG_USE_LOCAL_FILE);
    // Paths and captions are stored as they are, backslashes included.
    m_config->SetExpandEnvVars(false);
    // Only Flush writes the file.
    m_config->DisableAutoSave();
    m_written = Text();
}

twVNConfigFile::~twVNConfigFile() {
    Flush();
    // Whatever could not be written is dropped quietly with the configuration.
    wxLogNull quiet;
    m_config.reset();
}

wxConfigBase& twVNConfigFile::Config() const {
    return *m_config;
}

std::string twVNConfigFile::Text() const {
    wxMemoryOutputStream text;
    m_config->Save(text, wxConvUTF8);
    std::string bytes(text.GetLength(), '\0');
    text.CopyTo(bytes.data(), bytes.size());
    return bytes;
}

bool twVNConfigFile::Flush() {
    const std::string text = Text();
    if (text == m_written)
        return true;
    // Written as the program's other files are, not by the toolkit's own flush, which replaces a
    // link by a file, and a FIFO or a device by a file too, and leaves its temporary files beside
    // a path that is a folder.
    try {
        misc::io::WriteFileAtomically(
            PathFromToolkit(m_path),
            std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
            L"write the settings to");
    } catch (const misc::twException& e) {
        AppTrace(L"WARNING: the settings could not be written to " + PathFromToolkit(m_path) + L". " +
                 e.GetErrorMessage());
        return false;
    }
    m_written = text;
    return true;
}

twVNShellSettings::twVNShellSettings(twVNConfigFile& file) : m_file(file), m_config(file.Config()) {}

int twVNShellSettings::ReadLook() const {
    return static_cast<int>(ReadInteger(m_config, SettingsGroup + "ApplicationLook",
                                        std::numeric_limits<int>::min(), std::numeric_limits<int>::max())
                                .value_or(Command::LookDefault));
}

void twVNShellSettings::WriteLook(int look) {
    m_config.Write(SettingsGroup + "ApplicationLook", static_cast<long>(look));
    m_file.Flush();
}

std::optional<twVNShellSettings::Layout> twVNShellSettings::ReadLayout() const {
    Layout layout;
    if (!m_config.Read(SettingsGroup + "Layout", &layout.perspective) || layout.perspective.empty())
        return std::nullopt;
    wxString hidden;
    m_config.Read(SettingsGroup + "HiddenTabs", &hidden);
    for (const wxString& id : wxSplit(hidden, ',', 0))
        if (const auto number = ParseInteger(id, 0, std::numeric_limits<int>::max()))
            layout.hiddenTabs.push_back(static_cast<int>(*number));
    layout.statusBar = ReadInteger(m_config, SettingsGroup + "StatusBar", 0, 1).value_or(1) != 0;
    // A window smaller than this or larger than any screen is a damaged entry: the toolkit's size.
    layout.width =
        static_cast<int>(ReadInteger(m_config, SettingsGroup + "WindowWidth", 200, 16384).value_or(0));
    layout.height =
        static_cast<int>(ReadInteger(m_config, SettingsGroup + "WindowHeight", 150, 16384).value_or(0));
    const auto x = ReadInteger(m_config, SettingsGroup + "WindowX", -32768, 32767);
    const auto y = ReadInteger(m_config, SettingsGroup + "WindowY", -32768, 32767);
    if (x && y)
        layout.position = wxPoint(static_cast<int>(*x), static_cast<int>(*y));
    layout.maximized = ReadInteger(m_config, SettingsGroup + "WindowMaximized", 0, 1).value_or(0) != 0;
    return layout;
}

void twVNShellSettings::WriteLayout(const Layout& layout) {
    m_config.Write(SettingsGroup + "Layout", layout.perspective);
    wxString hidden;
    for (int id : layout.hiddenTabs)
        hidden += (hidden.empty() ? "" : ",") + wxString::Format("%d", id);
    m_config.Write(SettingsGroup + "HiddenTabs", hidden);
    m_config.Write(SettingsGroup + "StatusBar", layout.statusBar ? 1L : 0L);
    if (layout.position) {
        m_config.Write(SettingsGroup + "WindowX", static_cast<long>(layout.position->x));
        m_config.Write(SettingsGroup + "WindowY", static_cast<long>(layout.position->y));
    } else {
        m_config.DeleteEntry(SettingsGroup + "WindowX");
        m_config.DeleteEntry(SettingsGroup + "WindowY");
    }
    m_config.Write(SettingsGroup + "WindowWidth", static_cast<long>(layout.width));
    m_config.Write(SettingsGroup + "WindowHeight", static_cast<long>(layout.height));
    m_config.Write(SettingsGroup + "WindowMaximized", layout.maximized ? 1L : 0L);
    m_file.Flush();
}

std::vector<std::string> twVNShellSettings::ReadRecentFiles() const {
    std::vector<std::string> files;
    for (int i = 1; i <= Command::RecentFileCount; ++i) {
        wxString entry;
        if (!m_config.Read(wxString::Format("%s/File%d", RecentGroup, i), &entry) || entry.empty())
            continue;
        if (const std::optional<std::string> file = RecentFileBytes(entry))
            files.push_back(*file);
    }
    return files;
}

void twVNShellSettings::WriteRecentFiles(const std::vector<std::string>& files) {
    m_config.DeleteGroup(RecentGroup);
    int number = 0;
    for (const std::string& file : files) {
        if (!IsLocalFileName(file))
            continue;
        if (++number > Command::RecentFileCount)
            break;
        m_config.Write(wxString::Format("%s/File%d", RecentGroup, number), RecentEntry(file));
    }
    m_file.Flush();
}

std::unique_ptr<twVNConfigFile> OpenShellConfig() {
    // $XDG_CONFIG_HOME (or ~/.config)/VornalApplication/VornalApplication.conf, named here: the
    // toolkit's own choice of folder for a configuration in a subfolder ignores the XDG layout.
    wxStandardPaths::Get().SetFileLayout(wxStandardPaths::FileLayout_XDG);
    wxFileName file(wxStandardPaths::Get().GetUserConfigDir(), ApplicationConfigName);
    file.AppendDir(ApplicationConfigName);
    file.SetExt("conf");
    wxLogNull quiet;
    // The configuration's own folder is not made by the configuration.
    if (!file.DirExists() && !wxFileName::Mkdir(file.GetPath(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL))
        AppTrace(L"WARNING: the configuration folder " + misc::twstring(file.GetPath().ToStdWstring()) +
                 L" cannot be made; settings are not kept.");
    return std::make_unique<twVNConfigFile>(file.GetFullPath());
}

bool PerspectiveNamesExactly(std::string_view perspective, std::span<const std::string_view> names) {
    const std::vector<std::string_view> parts = SplitEscaped(perspective, '|');
    if (parts.empty() || parts.front() != "layout2")
        return false;
    std::multiset<std::string_view> found;
    for (std::size_t i = 1; i < parts.size(); ++i) {
        const std::string_view part = parts[i];
        if (part.empty() || IsDockSize(part))
            continue;
        const std::vector<std::string_view> fields = SplitEscaped(part, ';');
        if (fields.front().substr(0, 5) != "name=")
            return false;
        for (std::string_view field : fields)
            if (!field.empty() && field.find('=') == std::string_view::npos)
                return false;
        found.insert(fields.front().substr(5));
    }
    const std::multiset<std::string_view> wanted(names.begin(), names.end());
    return found == wanted;
}
