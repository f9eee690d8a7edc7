/*
 * Wraps POSIX file access so that a path naming anything but a regular file is refused twice: once
 * by stat on the path and again by fstat on the opened descriptor. Every failure becomes a
 * misc::twException worded "Cannot <action> '<path>': <reason>.". Reading loads a whole file, up
 * to a size limit, into a byte vector. Writing either opens a log file to be fed through WriteAll,
 * or replaces a file by writing a temporary sibling, syncing it and renaming it over the target.
 */
#include "twVornal/io/twIoFiles.h"

#include "misc/twException.h"
#include "misc/twFileName.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Vornal::io {

namespace {

// Paths are held as wide strings, and the system calls take them converted to UTF-8 bytes.
std::string Native(const misc::twstring& path) {
    return misc::ToUtf8(path);
}

// Every refusal carries error code 0, and the message gets its closing full stop here, so a reason
// passed in ends without one.
[[noreturn]] void Refuse(const misc::twstring& path, const wchar_t* action, const misc::twstring& why) {
    throw misc::twException(0, L"Cannot " + misc::twstring(action) + L" '" + path + L"': " + why + L".");
}

// Only the file-type bits of the mode are compared, and any kind without a case gets the generic
// wording.
const wchar_t* DescribeKind(mode_t mode) {
    switch (mode & S_IFMT) {
    case S_IFDIR:
        return L"a directory";
    case S_IFIFO:
        return L"a named pipe (FIFO)";
    case S_IFCHR:
        return L"a character device";
    case S_IFBLK:
        return L"a block device";
    case S_IFSOCK:
        return L"a socket";
    default:
        return L"a special file";
    }
}

// The descriptor is opened without blocking (a FIFO put in place after the check then fails
// instead of waiting for a partner) and checked once more through the open file.
int OpenRegular(const misc::twstring& path, int flags, const wchar_t* action) {
    // The path check comes first, so a FIFO or device already there is refused by kind before open
    // is tried. A missing path passes here and is left to open, which creates it when O_CREAT is
    // among the flags and otherwise fails with the system's reason.
    RefuseSpecialFile(path, action);
    const int fd = ::open(Native(path).c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0)
        Refuse(path, action, SystemError(errno));
    // Zero-initialised, so a failed fstat leaves mode 0, which DescribeKind words as a special
    // file.
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        Refuse(path, action,
               misc::twstring(L"it is ") + DescribeKind(status.st_mode) + L", not a regular file");
    }
    // Non-blocking mode is cleared again so later reads and writes on the file behave as usual. If
    // F_GETFL fails, the flag stays set and the descriptor is still returned.
    const int current = ::fcntl(fd, F_GETFL);
    if (current >= 0)
        ::fcntl(fd, F_SETFL, current & ~O_NONBLOCK);
    return fd;
}

} // namespace

misc::twstring SystemError(int error) {
    return misc::FromUtf8(std::strerror(error));
}

void RefuseSpecialFile(const misc::twstring& path, const wchar_t* action) {
    if (path.empty())
        Refuse(path, action, L"the path is empty");
    struct stat status {};
    // A path stat cannot reach, missing or otherwise, passes here; the open that follows reports
    // the actual reason.
    if (::stat(Native(path).c_str(), &status) != 0)
        return;
    if (!S_ISREG(status.st_mode))
        Refuse(path, action,
               misc::twstring(L"it is ") + DescribeKind(status.st_mode) + L", not a regular file");
}

std::vector<std::uint8_t> ReadWholeFile(const misc::twstring& path, const wchar_t* action,
                                        std::uint64_t maximumSize) {
    const int fd = OpenRegular(path, O_RDONLY, action);
    struct stat status {};
    ::fstat(fd, &status);
    // The size comes from the descriptor already proven regular. With maximumSize 67108864, a file
    // of 67108865 bytes is refused and one of exactly 67108864 is read.
    if (static_cast<std::uint64_t>(status.st_size) > maximumSize) {
        ::close(fd);
        Refuse(path, action,
               L"it holds " + misc::ToString(static_cast<std::uint64_t>(status.st_size)) +
                   L" bytes, more than the " + misc::ToString(maximumSize) + L" such a file may have");
    }
    // The buffer is sized once from st_size, so bytes appended after the fstat are not read.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(status.st_size));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (got < 0 && errno == EINTR)
            continue;
        // A read returning 0 before the buffer is full means the file ended early. errno is saved
        // before close can change it.
        if (got <= 0) {
            const int error = got < 0 ? errno : 0;
            ::close(fd);
            Refuse(path, action,
                   got < 0 ? SystemError(error) : misc::twstring(L"the file shrank while it was read"));
        }
        done += static_cast<std::size_t>(got);
    }
    ::close(fd);
    return bytes;
}

int OpenLogFile(const misc::twstring& path, const wchar_t* action) {
    // O_TRUNC empties an existing regular file. The caller owns the returned descriptor and must
    // close it.
    return OpenRegular(path, O_WRONLY | O_CREAT | O_TRUNC, action);
}

// Partial writes continue from where they stopped: 10 bytes accepted of 25 leaves 15 for the next
// call. On failure, the count already written is not reported.
bool WriteAll(int fd, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0) {
            // A write that accepts nothing is treated as a full disk, so the caller still finds
            // errno set.
            if (wrote == 0)
                errno = ENOSPC;
            return false;
        }
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

void WriteFileAtomically(const misc::twstring& path, std::span<const std::uint8_t> bytes,
                         const wchar_t* action) {
    RefuseSpecialFile(path, action);
    const std::filesystem::path target(Native(path));
    std::filesystem::path folder = target.parent_path();
    // A bare file name has no parent path, so the temporary file goes in the current directory,
    // which is where the target lies.
    if (folder.empty())
        folder = ".";
    // A hidden name in the target's own folder keeps the rename within one filesystem. mkstemp
    // replaces the six X's in place and creates the file exclusively.
    std::string temporary = (folder / ("." + target.filename().string() + ".tmp-XXXXXX")).string();
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        Refuse(path, action, L"no file can be made in its folder (" + SystemError(errno) + L")");
    // Once the temporary file exists, every failure must close and remove it before throwing.
    auto fail = [&](int error) {
        ::close(fd);
        ::unlink(temporary.c_str());
        Refuse(path, action, SystemError(error));
    };
    if (!WriteAll(fd, bytes))
        fail(errno);
    // The replacement keeps the old file's permissions; the new file's bytes reach the disk before
    // the rename makes them the file.
    struct stat old {};
    // Only the permission, setuid, setgid and sticky bits are kept; a target that does not exist
    // yet gets 0644.
    const mode_t mode = ::stat(target.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
    if (::fchmod(fd, mode) != 0 || ::fsync(fd) != 0)
        fail(errno);
    // close can report a delayed write error, so its result is checked before the rename.
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        Refuse(path, action, SystemError(error));
    }
    // rename replaces the target in one step, so a reader sees either the whole old file or the
    // whole new one.
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        Refuse(path, action, SystemError(error));
    }
}

} // namespace Vornal::io
