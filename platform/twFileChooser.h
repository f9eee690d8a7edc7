#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class FileDialogKind { Open, Save };

// What a file dialog is asked to show. Texts are UTF-8; a path (the initial name, the chosen file) is
// the name's bytes, which need not be UTF-8 (misc::PathFromBytes). The filter keeps the form the
// commands write it in: description and pattern pairs separated by '|', "Text (*.txt)|*.txt|All
// Files (*.*)|*.*||"; ParseFileFilter splits it for a toolkit that wants the pairs.
struct FileRequest {
    FileDialogKind kind = FileDialogKind::Open;
    std::string filter;
    std::string defaultExtension;
    std::string initialName;
    // Only a file that exists may be chosen (open dialogs).
    bool mustExist = false;

    friend bool operator==(const FileRequest&, const FileRequest&) = default;
};

struct FileFilter {
    std::string description;
    std::string pattern; // one or more patterns separated by ';'

    friend bool operator==(const FileFilter&, const FileFilter&) = default;
};

// The pairs of a filter; the empty entries that end it are dropped, and a description without a
// pattern is matched with "*" so that no entry is lost.
std::vector<FileFilter> ParseFileFilter(std::string_view filter);

// The extension (without its dot) that a save dialog gives a name typed without one, as the save
// dialogs of the original platform do: that of the file type the user chose (its first pattern,
// "*.ipb"); when that type names none ("All Files"), the request's default extension; failing that,
// the first file type's that names one. Empty when nothing names a fixed extension. `chosenFilter`
// counts the pairs of the request's filter from 0.
std::string SaveExtension(const FileRequest& request, std::size_t chosenFilter);

// Asks the user for one file; nothing when the user cancels.
class FileChooser {
public:
    virtual ~FileChooser() = default;
    virtual std::optional<std::string> Choose(const FileRequest& request) = 0;
};

// Until a user interface installs its own: nobody can answer, so every request is cancelled (and
// said so on standard error).
class CancellingFileChooser : public FileChooser {
public:
    std::optional<std::string> Choose(const FileRequest& request) override;
};

// The process's file chooser; CancellingFileChooser until another is installed.
std::shared_ptr<FileChooser> GetFileChooser();
// Installs a chooser (null restores the default) and returns the previous one.
std::shared_ptr<FileChooser> SetFileChooser(std::shared_ptr<FileChooser> chooser);

// Installs a chooser for the lifetime of a scope, then puts the previous one back.
class ScopedFileChooser {
public:
    explicit ScopedFileChooser(std::shared_ptr<FileChooser> chooser)
        : previous_(SetFileChooser(std::move(chooser))) {}
    ~ScopedFileChooser() { SetFileChooser(std::move(previous_)); }
    ScopedFileChooser(const ScopedFileChooser&) = delete;
    ScopedFileChooser& operator=(const ScopedFileChooser&) = delete;

private:
    std::shared_ptr<FileChooser> previous_;
};

} // namespace platform
