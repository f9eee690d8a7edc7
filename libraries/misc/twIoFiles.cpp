#include "misc/twIoFiles.h"

#include "misc/twException.h"
#include "misc/twFileName.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace misc::io {

namespace {

std::string Native(const misc::twstring& path) {
    return misc::PathToBytes(path);
}

[[noreturn]] void Refuse(const misc::twstring& path, const wchar_t* action, const misc::twstring& why) {
    throw misc::twException(0, L"Cannot " + misc::twstring(action) + L" '" + path + L"': " + why + L".");
}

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
    RefuseSpecialFile(path, action);
    const int fd = ::open(Native(path).c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0)
        Refuse(path, action, SystemError(errno));
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        Refuse(path, action,
               misc::twstring(L"it is ") + DescribeKind(status.st_mode) + L", not a regular file");
    }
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
    if (static_cast<std::uint64_t>(status.st_size) > maximumSize) {
        ::close(fd);
        Refuse(path, action,
               L"it holds " + misc::ToString(static_cast<std::uint64_t>(status.st_size)) +
                   L" bytes, more than the " + misc::ToString(maximumSize) + L" such a file may have");
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(status.st_size));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (got < 0 && errno == EINTR)
            continue;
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

bool WriteAll(int fd, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0) {
            if (wrote == 0)
                errno = ENOSPC;
            return false;
        }
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

namespace {

// Where a chain of symbolic links ends; that file need not exist yet (a dangling link names the
// file to create).
std::filesystem::path FollowLinks(std::filesystem::path path, const twAtomicFile& file) {
    constexpr int kMaximumLinks = 40; // as the kernel allows before ELOOP
    for (int links = 0;; ++links) {
        std::error_code error;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(path, error)))
            return path;
        if (links == kMaximumLinks)
            file.Refuse(SystemError(ELOOP));
        std::filesystem::path next = std::filesystem::read_symlink(path, error);
        if (error)
            file.Refuse(SystemError(error.value()));
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
}

// The longest name the folder takes: a name longer than that cannot be made, and the temporary
// name must fit in it as well.
std::size_t NameLimit(const std::filesystem::path& folder) {
    const long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    return limit > 0 ? static_cast<std::size_t>(limit) : NAME_MAX;
}

// The first bytes of a name that fit in at most length bytes, not cut inside a UTF-8 sequence.
std::string NamePrefix(const std::string& name, std::size_t length) {
    if (name.size() <= length)
        return name;
    while (length > 0 && (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80)
        --length;
    return name.substr(0, length);
}

// A fresh hidden name beside the target, within the folder's name limit: as much of the target's
// name as fits, then what makes it unique, so that any name the folder takes can be written. The
// file is created with mode 0666 so that the kernel applies the umask (and a default ACL of the
// folder) as for any new file.
int CreateBeside(const std::filesystem::path& target, const std::filesystem::path& folder,
                 std::size_t nameLimit, std::filesystem::path& temporary) {
    static std::atomic<unsigned> serial{0};
    std::random_device entropy;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[48];
        std::snprintf(suffix, sizeof suffix, ".tmp-%d-%u-%08x", static_cast<int>(::getpid()), serial++,
                      static_cast<unsigned>(entropy()));
        const std::size_t room =
            nameLimit > std::strlen(suffix) + 1 ? nameLimit - std::strlen(suffix) - 1 : 0;
        temporary = folder / ("." + NamePrefix(target.filename().string(), room) + suffix);
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

// Whether the file may be written over: the permissions it has must allow it. Root may write any
// file, so a file without any write permission is taken as protected whoever writes it; otherwise
// the kernel answers for the effective user, access control lists included.
bool IsWriteProtected(const std::filesystem::path& file, mode_t mode) {
    if ((mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return true;
    return ::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) != 0 && (errno == EACCES || errno == EPERM);
}

} // namespace

twAtomicFile::twAtomicFile(const misc::twstring& path, const wchar_t* action) : path_(path), action_(action) {
    if (path.empty())
        Refuse(L"the path is empty");
    target_ = FollowLinks(std::filesystem::path(Native(path)), *this);
    std::filesystem::path folder = target_.parent_path();
    if (folder.empty())
        folder = ".";
    const std::size_t nameLimit = NameLimit(folder);
    const std::size_t nameLength = target_.filename().native().size();
    if (nameLength > nameLimit)
        Refuse(L"the name is too long: " + misc::ToString(static_cast<std::uint64_t>(nameLength)) +
               L" bytes, where its folder takes at most " +
               misc::ToString(static_cast<std::uint64_t>(nameLimit)));
    struct stat old {};
    const bool exists = ::stat(target_.c_str(), &old) == 0;
    if (!exists && errno == ENAMETOOLONG)
        Refuse(L"the path or the name of one of its folders is too long");
    if (exists && !S_ISREG(old.st_mode))
        Refuse(misc::twstring(L"it is ") + DescribeKind(old.st_mode) + L", not a regular file");
    if (exists && IsWriteProtected(target_, old.st_mode))
        Refuse(L"it is write-protected");
    fd_ = CreateBeside(target_, folder, nameLimit, temporary_);
    if (fd_ < 0)
        Refuse(L"no file can be made in its folder (" + SystemError(errno) + L")");
    if (exists) {
        // Another user's file keeps its owner only where we may give it (as root); the mode is
        // set after, since a change of owner clears the set-id bits.
        if (old.st_uid != ::geteuid() || old.st_gid != ::getegid())
            (void)::fchown(fd_, old.st_uid, old.st_gid);
        if (::fchmod(fd_, old.st_mode & 07777) != 0) {
            const int error = errno;
            ::close(fd_);
            ::unlink(temporary_.c_str());
            Refuse(SystemError(error));
        }
    }
}

twAtomicFile::~twAtomicFile() {
    if (fd_ >= 0)
        ::close(fd_);
    if (!committed_ && !temporary_.empty())
        ::unlink(temporary_.c_str());
}

void twAtomicFile::Refuse(const misc::twstring& why) const {
    io::Refuse(path_, action_, why);
}

void twAtomicFile::Write(std::span<const std::uint8_t> bytes) {
    if (!WriteAll(fd_, bytes))
        Refuse(SystemError(errno));
}

void twAtomicFile::WriteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote =
            ::pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            Refuse(SystemError(wrote == 0 ? ENOSPC : errno));
        done += static_cast<std::size_t>(wrote);
    }
}

void twAtomicFile::Commit() {
    if (committed_)
        return;
    // The bytes reach the disk before the rename makes them the file.
    if (::fsync(fd_) != 0)
        Refuse(SystemError(errno));
    if (::rename(temporary_.c_str(), target_.c_str()) != 0)
        Refuse(SystemError(errno));
    committed_ = true;
    std::filesystem::path folder = target_.parent_path();
    const int directory = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory >= 0) {
        (void)::fsync(directory);
        ::close(directory);
    }
}

void CheckWritable(const misc::twstring& path, const wchar_t* action) {
    const twAtomicFile probe(path, action);
}

void WriteFileAtomically(const misc::twstring& path, std::span<const std::uint8_t> bytes,
                         const wchar_t* action) {
    twAtomicFile file(path, action);
    file.Write(bytes);
    file.Commit();
}

} // namespace misc::io
