#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Tells the desktop about the program at every start: a desktop entry that opens a file with it,
// the file types of saved simulations and NC programs, and the program's icon, all in the user's
// own data folder. Nothing here decides which program opens a type by default (mimeapps.list is
// never written): ".nc" in particular belongs to another format on most desktops.
class twVNShellRegistration {
public:
    // Runs a refresh tool with its arguments (the program first) and waits for it.
    using ToolRunner = std::function<void(const std::vector<std::string>& arguments)>;

    // dataDirectory: where "applications", "mime" and "icons" live; executable: the program's path.
    twVNShellRegistration(std::filesystem::path dataDirectory, std::string executable);

    // Writes what differs from the files there, then refreshes the desktop's caches if anything
    // changed. Returns whether anything was written. Never throws: a failure is traced and the
    // program goes on without the registration.
    bool Register() noexcept;

    void SetToolRunner(ToolRunner runner) { m_runTool = std::move(runner); }

    std::filesystem::path DesktopEntryPath() const;
    std::filesystem::path MimePackagePath() const;
    std::filesystem::path IconPath() const;

    // The desktop entry for the executable; nothing when its path cannot be written into one.
    std::optional<std::string> DesktopEntry() const;
    static std::string MimePackage();

private:
    bool WriteIfChanged(const std::filesystem::path& path, std::string_view contents);

    std::filesystem::path m_dataDirectory;
    std::string m_executable;
    ToolRunner m_runTool;
};

// The user's data folder of the XDG base directories: $XDG_DATA_HOME when it is an absolute path,
// else $HOME/.local/share; nothing without either.
std::optional<std::filesystem::path> UserDataDirectory();

// The program's path as an argument of a desktop entry's Exec key: always quoted, with the
// characters the quoting and the key's string escapes reserve escaped. Nothing for a path that
// holds control characters or is not UTF-8, which no desktop entry can carry.
std::optional<std::string> DesktopExecArgument(std::string_view path);

// Runs the tool without a shell, its output dropped; waits at most a few seconds, then ends it.
void RunRefreshTool(const std::vector<std::string>& arguments);
