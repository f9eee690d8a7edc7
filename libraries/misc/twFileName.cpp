/*
 * Splits paths into directory, name and extension with optional lowercasing, and wraps stat, open
 * and fopen to ask what a path names and to open it. Paths may use '/' or '\\'; ToNativePath turns
 * them into '/' before every system call. The size, existence and kind queries each run their own
 * stat, which follows symbolic links, and map any failure to -1, false or Missing rather than
 * throwing. OpenFile refuses to open anything but a regular file for reading, and
 * IrregularFileCause lets other readers make the same check under their own error.
 */
#include "misc/twFileName.h"

#include "misc/twException.h"

#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace misc {

namespace {

bool IsSeparator(wchar_t c) {
    return c == L'/' || c == L'\\';
}

void LowerIf(twstring& text, bool lowerCase) {
    if (lowerCase)
        ToLower(text);
}

} // namespace

// lowerCase_ is set in the initializer list because SetPath reads it.
twFileName::twFileName(const twstring& path, bool lowerCase) : lowerCase_(lowerCase) {
    SetPath(path);
}

void twFileName::SetPath(const twstring& path) {
    if (path.empty()) {
        directory_.clear();
    } else if (IsSeparator(path.back())) {
        // A path ending in a separator is all directory: "a\\b\\" gives directory "a/b/".
        directory_ = path;
    } else {
        // Example: for "dir\\sub/file.tar.gz" the last separator is the '/' and the last dot
        // precedes "gz", giving directory "dir/sub/", name "file.tar" and extension "gz".
        const auto slash = path.find_last_of(L"/\\");
        const auto dot = path.rfind(L'.');
        if (slash == twstring::npos) {
            if (dot == twstring::npos) {
                name_ = path;
            } else {
                // ".bashrc" has its dot at position 0, so it gives an empty name and extension
                // "bashrc".
                name_ = path.Substring(0, dot);
                extension_ = path.Substring(dot + 1);
            }
        } else {
            directory_ = path.Substring(0, slash);
            // A dot inside a folder name, as in "a.b/c", is not an extension: the name is "c".
            if (dot == twstring::npos || dot < slash) {
                name_ = path.Substring(slash + 1);
            } else {
                name_ = path.Substring(slash + 1, dot - slash - 1);
                extension_ = path.Substring(dot + 1);
            }
        }
    }
    // The directory is normalized so that it ends in '/' whenever it is not empty, which
    // GetFullPath relies on when it appends the file name.
    NormalizeDirectory(directory_, lowerCase_);
    LowerIf(name_, lowerCase_);
    LowerIf(extension_, lowerCase_);
}

void twFileName::SetName(const twstring& name) {
    name_ = name;
    LowerIf(name_, lowerCase_);
}

void twFileName::SetExtension(const twstring& extension) {
    extension_ = extension;
    LowerIf(extension_, lowerCase_);
    // With lowercasing on, ".TXT" becomes "txt"; only one leading dot is removed.
    if (!extension_.empty() && extension_.front() == L'.')
        extension_.erase(0, 1);
}

twstring twFileName::GetFileName() const {
    // An empty extension adds no dot: name "a" with no extension gives "a".
    return extension_.empty() ? name_ : twstring(name_ + L"." + extension_);
}

twstring twFileName::GetFullPath() const {
    return twstring(directory_ + GetFileName());
}

std::string ToNativePath(const twstring& path) {
    // The conversion runs on the UTF-8 bytes; no byte of a multi-byte UTF-8 sequence equals '\\',
    // so only real backslashes are changed.
    std::string native = PathToBytes(path);
    for (char& c : native)
        if (c == '\\')
            c = '/';
    return native;
}

std::int64_t GetFileSize64(const twstring& path) {
    struct stat status {};
    // An empty path, a failed stat or a directory all give -1; for a symbolic link the target's
    // size is reported.
    if (path.empty() || ::stat(ToNativePath(path).c_str(), &status) != 0 || S_ISDIR(status.st_mode))
        return -1;
    return static_cast<std::int64_t>(status.st_size);
}

std::int32_t GetFileSize(const twstring& path) {
    const std::int64_t size = GetFileSize64(path);
    // Example: a file of 3,221,225,472 bytes exceeds 2,147,483,647 and throws; -1 passes through
    // unchanged.
    if (size > std::numeric_limits<std::int32_t>::max()) {
        const twmiscException cause(2157, nullptr);
        // The twmiscException 2157 becomes the cause, so GetFullMessage shows the line naming the
        // path followed by "Conversion from 64-bit data to 32-bit data failed".
        throw twException(2157, L"File too large for a 32-bit size: " + path, &cause);
    }
    return static_cast<std::int32_t>(size);
}

bool FileExists(const twstring& path) {
    // True for any existing non-directory, FIFOs and devices included.
    return GetFileSize64(path) != -1;
}

bool IsDirectory(const twstring& path) {
    struct stat status {};
    return !path.empty() && ::stat(ToNativePath(path).c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

twFileKind GetFileKind(const twstring& path) {
    struct stat status {};
    if (path.empty() || ::stat(ToNativePath(path).c_str(), &status) != 0)
        return twFileKind::Missing;
    // S_IFMT keeps only the file-type bits, so permission bits never affect the result.
    switch (status.st_mode & S_IFMT) {
    case S_IFREG:
        return twFileKind::Regular;
    case S_IFDIR:
        return twFileKind::Directory;
    case S_IFIFO:
        return twFileKind::Fifo;
    case S_IFCHR:
        return twFileKind::CharacterDevice;
    case S_IFBLK:
        return twFileKind::BlockDevice;
    case S_IFSOCK:
        return twFileKind::Socket;
    default:
        return twFileKind::Other;
    }
}

const wchar_t* DescribeFileKind(twFileKind kind) {
    switch (kind) {
    case twFileKind::Missing:
        return L"missing";
    case twFileKind::Regular:
        return L"a regular file";
    case twFileKind::Directory:
        return L"a directory";
    case twFileKind::Fifo:
        return L"a named pipe (FIFO)";
    case twFileKind::CharacterDevice:
        return L"a character device";
    case twFileKind::BlockDevice:
        return L"a block device";
    case twFileKind::Socket:
        return L"a socket";
    default:
        return L"a special file";
    }
}

std::optional<twException> IrregularFileCause(const twstring& path) {
    const twFileKind kind = GetFileKind(path);
    // Missing is left to the caller so that each reader words a missing file itself; a path whose
    // stat fails counts as Missing too.
    if (kind == twFileKind::Regular || kind == twFileKind::Missing)
        return std::nullopt;
    return twException(0, L"Cannot read '" + path + L"': it is " + DescribeFileKind(kind) +
                              L", not a regular file");
}

void CheckRegularFile(const twstring& path) {
    if (const std::optional<twException> cause = IrregularFileCause(path))
        throw twmiscException(3601, &*cause);
}

namespace {

bool IsReadOnlyMode(const char* mode) {
    // "r" and "rb" count as read-only, "r+" and "rb+" do not, nor does any "w" or "a" mode; mode
    // must not be null, which OpenFile checks first.
    return mode[0] == 'r' && std::strchr(mode, '+') == nullptr;
}

// Opened without blocking, so that a FIFO put in place after the check cannot stall the open; the
// opened file is checked once more, then it reads like any file fopen opens.
std::FILE* OpenRegularForReading(const std::string& native, const char* mode) {
    // O_NONBLOCK makes opening a FIFO that has no writer return at once instead of waiting.
    const int fd = ::open(native.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat status {};
    const int flags = ::fcntl(fd, F_GETFL);
    // fstat checks the object actually opened, which may differ from what stat saw if the path
    // changed in between; blocking mode is then restored so reads wait for data as usual.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || flags < 0 ||
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return nullptr;
    }
    std::FILE* file = ::fdopen(fd, mode);
    // When fdopen fails it has not taken the descriptor, so it is closed here; on success, closing
    // the FILE closes it.
    if (file == nullptr)
        ::close(fd);
    return file;
}

} // namespace

std::FILE* OpenFile(const twstring& path, const char* mode) {
    if (path.empty() || mode == nullptr)
        return nullptr;
    const std::string native = ToNativePath(path);
    if (IsReadOnlyMode(mode)) {
        // Devices are not even opened: opening one can have effects of its own.
        struct stat status {};
        // The path is checked before any open, so a device or FIFO named by it is never opened;
        // the opened descriptor is then checked again.
        if (::stat(native.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
            return nullptr;
        return OpenRegularForReading(native, mode);
    }
    // Writing modes call fopen directly and may create the file; a directory that fopen opened is
    // closed and refused.
    std::FILE* file = std::fopen(native.c_str(), mode);
    if (file == nullptr)
        return nullptr;
    struct stat status {};
    if (::fstat(fileno(file), &status) != 0 || S_ISDIR(status.st_mode)) {
        std::fclose(file);
        return nullptr;
    }
    return file;
}

bool IsFileReadable(const twstring& path) {
    // Goes through the read path of OpenFile, so only an existing regular file that can be opened
    // counts as readable.
    std::FILE* file = OpenFile(path, "r");
    if (file == nullptr)
        return false;
    std::fclose(file);
    return true;
}

bool StartsWithCurrentDirectory(const twstring& path) {
    if (path == L".")
        return true;
    // "./a" and ".\\a" match; ".." and ".a" do not, since their second character is not a
    // separator.
    return path.size() >= 2 && path[0] == L'.' && IsSeparator(path[1]);
}

void NormalizeDirectory(twstring& directory, bool lowerCase) {
    // Lowercasing runs before separators are replaced: "A\\B" with lowercasing gives "a/b/", and
    // an empty directory stays empty so that a bare name gets no leading '/'.
    LowerIf(directory, lowerCase);
    for (wchar_t& c : directory)
        if (c == L'\\')
            c = L'/';
    if (!directory.empty() && directory.back() != L'/')
        directory += L'/';
}

} // namespace misc
