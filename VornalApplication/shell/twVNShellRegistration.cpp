/*
 * Registers the program's file types with the Linux desktop for the current user. Register builds
 * a desktop entry from an embedded template, inserting the executable's path as quoted by
 * DesktopExecArgument. It writes that entry, the embedded MIME package and the icon under the data
 * directory, each only when its bytes differ from what is already there, through a temporary file
 * renamed over the old one. When the MIME package changed it runs update-mime-database, and when
 * anything changed update-desktop-database, both through the stored tool runner, which by default
 * spawns the tool and waits at most five seconds. Every failure ends as a trace warning, and
 * Register itself never throws.
 */
#include "twVNShellRegistration.h"

#include "twVNResources.h"

#include "document/AppTrace.h"

#include "misc/twString.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// The process environment, passed unchanged to each spawned tool.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// Warnings go to the application trace, which takes the program's own string type, while the
// messages built here are UTF-8.
void Trace(const std::string& message) {
    AppTrace(misc::FromUtf8(message));
}

// A view over the embedded bytes of the named file, not a copy; it is empty when no file has that
// name, so DesktopEntry then fails on the missing marker and MimePackage gives empty text.
std::string_view ResourceText(std::string_view name) {
    const twEmbeddedFile* file = FindShellResource(name);
    if (file == nullptr)
        return {};
    return {reinterpret_cast<const char*>(file->data), file->size};
}

// Checks strict UTF-8: each lead byte gives the sequence length (1 to 4) and the top bits of the
// code point, and each continuation byte must match 10xxxxxx and adds six more bits.
bool IsValidUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        char32_t code = 0;
        if (lead < 0x80) {
            length = 1;
            code = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            code = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            code = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            code = lead & 0x07;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text fails here, before any byte past the end is
        // read.
        if (i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = code << 6 | (next & 0x3F);
        }
        // Overlong forms, surrogates and values beyond Unicode are not UTF-8.
        static constexpr char32_t Lowest[] = {0, 0, 0x80, 0x800, 0x10000};
        // Lowest is indexed by length: C0 80 decodes to 0 with length 2, below 0x80, so it fails;
        // ED A0 80 gives 0xD800, a surrogate; F4 90 80 80 gives 0x110000, past Unicode.
        if (code < Lowest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

} // namespace

// An absolute $XDG_DATA_HOME wins, else $HOME/.local/share when HOME is absolute, else nothing.
std::optional<fs::path> UserDataDirectory() {
    // The base directory specification ignores a relative $XDG_DATA_HOME.
    if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && data[0] == '/')
        return fs::path(data);
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
        return fs::path(home) / ".local" / "share";
    return std::nullopt;
}

// Quotes a path for a desktop entry's Exec key, or gives nothing for an empty path, one that is
// not UTF-8, or one holding a control character. Example: /opt/a$b becomes "/opt/a\\$b" in the
// file, which the string escapes read as "/opt/a\$b" and the Exec quoting as /opt/a$b; a single
// backslash is written as four.
std::optional<std::string> DesktopExecArgument(std::string_view path) {
    if (path.empty() || !IsValidUtf8(path))
        return std::nullopt;
    std::string quoted = "\"";
    for (const char c : path) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return std::nullopt;
        switch (c) {
        // Inside the quotes these take a backslash; the key's own string escapes then double every
        // backslash once more.
        case '"':
        case '`':
        case '$':
            quoted += "\\\\";
            quoted += c;
            break;
        case '\\':
            quoted += "\\\\\\\\";
            break;
        // Field codes start with '%': a literal one is written twice.
        case '%':
            quoted += "%%";
            break;
        default:
            quoted += c;
        }
    }
    quoted += '"';
    return quoted;
}

// Runs a tool found on PATH with stdin, stdout and stderr on /dev/null, so it neither reads from
// nor writes to the program's terminal, then waits for it. An empty argument list does nothing.
// The argv pointers point into arguments, which outlive the spawn.
void RunRefreshTool(const std::vector<std::string>& arguments) {
    if (arguments.empty())
        return;
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // posix_spawnp returns its error number rather than setting errno, so strerror takes that
    // value.
    const int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        Trace("WARNING: " + arguments[0] + " could not be started: " + std::strerror(error));
        return;
    }
    // A refresh of a few files takes well under a second; one that hangs must not hold up the start.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int status = 0;
    for (;;) {
        // A result of 0 means the tool is still running; an EINTR interruption just polls again.
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            break;
        if (done < 0 && errno != EINTR) {
            Trace("WARNING: waiting for " + arguments[0] + " failed.");
            return;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            // After the kill, a blocking wait reaps the child so no zombie is left.
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            Trace("WARNING: " + arguments[0] + " did not finish and was ended.");
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // A tool ended by a signal or exiting non-zero only leaves a warning; Register still reports
    // the files as written.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        Trace("WARNING: " + arguments[0] + " failed.");
}

// The tool runner defaults to RunRefreshTool and is kept as a member, and Register reaches the
// tool only through m_runTool.
twVNShellRegistration::twVNShellRegistration(fs::path dataDirectory, std::string executable)
    : m_dataDirectory(std::move(dataDirectory)), m_executable(std::move(executable)),
      m_runTool(RunRefreshTool) {}

fs::path twVNShellRegistration::DesktopEntryPath() const {
    return m_dataDirectory / "applications" / "VornalApplication.desktop";
}

fs::path twVNShellRegistration::MimePackagePath() const {
    return m_dataDirectory / "mime" / "packages" / "VornalApplication.xml";
}

// The icon goes into the 48x48 size of the hicolor theme under the data directory.
fs::path twVNShellRegistration::IconPath() const {
    return m_dataDirectory / "icons" / "hicolor" / "48x48" / "apps" / "vornalapplication.png";
}

// Gives nothing when the path cannot be quoted or the template lacks the marker, as an unembedded
// template does. Only the first @EXEC@ is replaced, and 6 is the marker's length.
std::optional<std::string> twVNShellRegistration::DesktopEntry() const {
    const std::optional<std::string> exec = DesktopExecArgument(m_executable);
    if (!exec)
        return std::nullopt;
    std::string entry(ResourceText("VornalApplication.desktop.in"));
    const std::size_t at = entry.find("@EXEC@");
    if (at == std::string::npos)
        return std::nullopt;
    return entry.replace(at, 6, *exec);
}

std::string twVNShellRegistration::MimePackage() {
    return std::string(ResourceText("VornalApplication-mime.xml"));
}

// Returns false without writing when the file already holds exactly these bytes; a missing or
// unreadable file is written. A failure to create the folder, write or rename throws
// filesystem_error, and the temporary is removed first.
bool twVNShellRegistration::WriteIfChanged(const fs::path& path, std::string_view contents) {
    {
        std::ifstream in(path, std::ios::binary);
        if (in) {
            const std::string present((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (present == contents)
                return false;
        }
    }
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    if (error)
        throw fs::filesystem_error("cannot create the folder", path.parent_path(), error);
    // Written beside and renamed over, so that the desktop never reads half a file.
    const fs::path temporary = path.string() + ".tmp" + std::to_string(getpid());
    {
        // The process id in the temporary's name keeps two running instances apart, and renaming
        // within one folder replaces the target in one step.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
        out.close();
        // Checked after close, so a failure that only appears when the buffer is flushed is caught
        // as well.
        if (!out) {
            fs::remove(temporary, error);
            throw fs::filesystem_error("cannot write", temporary, std::make_error_code(std::errc::io_error));
        }
    }
    fs::rename(temporary, path, error);
    if (error) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        throw fs::filesystem_error("cannot replace", path, error);
    }
    return true;
}

// Writes the desktop entry, then the MIME package, then the icon if it is embedded; an icon change
// counts toward the desktop database refresh. Returns whether any file was written, and false on
// any failure, which is traced.
bool twVNShellRegistration::Register() noexcept {
    try {
        const std::optional<std::string> entry = DesktopEntry();
        if (!entry) {
            Trace("WARNING: the program's path cannot be written into a desktop entry; file types not "
                  "registered.");
            return false;
        }
        bool changed = WriteIfChanged(DesktopEntryPath(), *entry);
        const bool mimeChanged = WriteIfChanged(MimePackagePath(), MimePackage());
        if (const twEmbeddedFile* icon = FindShellResource("application.png"))
            changed |= WriteIfChanged(IconPath(), {reinterpret_cast<const char*>(icon->data), icon->size});
        // The MIME database is rebuilt only when the package changed; the desktop database is
        // rebuilt after any change.
        if (mimeChanged)
            m_runTool({"update-mime-database", (m_dataDirectory / "mime").string()});
        if (changed || mimeChanged)
            m_runTool({"update-desktop-database", (m_dataDirectory / "applications").string()});
        return changed || mimeChanged;
    } catch (const std::exception& e) {
        Trace(std::string("WARNING: registering the file types failed: ") + e.what());
    } catch (...) {
        Trace("WARNING: registering the file types failed.");
    }
    return false;
}
