#include "misc/twIoFiles.h"

#include "misc/twException.h"
#include "misc/twFileName.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <random>
#include <utility>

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

twDescriptor::~twDescriptor() {
    if (Valid())
        ::close(fd_);
}

twDescriptor& twDescriptor::operator=(twDescriptor&& other) noexcept {
    if (this != &other) {
        if (Valid())
            ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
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

// A folder's descriptor for reaching the names inside it: a path only as long as a name, however
// deep the folder, so that the temporary name beside a target does not push a path the system takes
// past its limit. O_PATH asks for no permission on the folder itself, as a path through it does not.
twDescriptor OpenFolder(int at, const std::string& folder, const twAtomicFile& file) {
    const int fd = ::openat(at, folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0)
        return twDescriptor(fd);
    if (errno == ENAMETOOLONG)
        file.Refuse(L"the name of one of its folders is too long");
    file.Refuse(L"no file can be made in its folder (" + SystemError(errno) + L")");
}

// Replaces the folder by the one the path names, seen from that folder (from the working folder when
// there is none yet), and gives the path's last name: "." where the path ends in its folder ("dir/"),
// whose kind then refuses it.
std::string Enter(twDescriptor& folder, const std::string& path, const twAtomicFile& file) {
    const std::size_t slash = path.rfind('/');
    const std::string inner = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    folder = OpenFolder(folder.Valid() ? folder.Get() : AT_FDCWD, inner, file);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return name.empty() ? "." : name;
}

// Where a chain of symbolic links ends, as a folder and a name in it; that file need not exist yet
// (a dangling link names the file to create). Each link is read where it is, so a chain through deep
// folders is followed as far as the system follows it.
std::string FollowLinks(twDescriptor& folder, std::string name, const twAtomicFile& file) {
    constexpr int kMaximumLinks = 40; // as the kernel allows before ELOOP
    for (int links = 0;; ++links) {
        std::string next(PATH_MAX, '\0');
        const ssize_t length = ::readlinkat(folder.Get(), name.c_str(), next.data(), next.size());
        if (length < 0)
            return name;
        if (links == kMaximumLinks)
            file.Refuse(SystemError(ELOOP));
        next.resize(static_cast<std::size_t>(length));
        name = Enter(folder, next, file);
    }
}

// The longest name the folder takes: a name longer than that cannot be made, and the temporary
// name must fit in it as well.
std::size_t NameLimit(int folder) {
    const long limit = ::fpathconf(folder, _PC_NAME_MAX);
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
int CreateBeside(const std::string& target, int folder, std::size_t nameLimit, std::string& temporary) {
    static std::atomic<unsigned> serial{0};
    std::random_device entropy;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[48];
        std::snprintf(suffix, sizeof suffix, ".tmp-%d-%u-%08x", static_cast<int>(::getpid()), serial++,
                      static_cast<unsigned>(entropy()));
        const std::size_t room =
            nameLimit > std::strlen(suffix) + 1 ? nameLimit - std::strlen(suffix) - 1 : 0;
        temporary = "." + NamePrefix(target, room) + suffix;
        const int fd = ::openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

// Whether the file may be written over: the permissions it has must allow it. Root may write any
// file, so a file without any write permission is taken as protected whoever writes it; otherwise
// the kernel answers for the effective user, access control lists included.
bool IsWriteProtected(int folder, const std::string& name, mode_t mode) {
    if ((mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return true;
    return ::faccessat(folder, name.c_str(), W_OK, AT_EACCESS) != 0 && (errno == EACCES || errno == EPERM);
}

} // namespace

twAtomicFile::twAtomicFile(const misc::twstring& path, const wchar_t* action) : path_(path), action_(action) {
    if (path.empty())
        Refuse(L"the path is empty");
    const std::string native = Native(path);
    // No call of the system takes a longer path; written through the folder, the file could be made,
    // but never opened again by the name it was given.
    if (native.size() >= PATH_MAX)
        Refuse(L"the path is too long: " + misc::ToString(static_cast<std::uint64_t>(native.size())) +
               L" bytes, where the system takes at most " +
               misc::ToString(static_cast<std::uint64_t>(PATH_MAX - 1)));
    name_ = FollowLinks(folder_, Enter(folder_, native, *this), *this);
    const std::size_t nameLimit = NameLimit(folder_.Get());
    if (name_.size() > nameLimit)
        Refuse(L"the name is too long: " + misc::ToString(static_cast<std::uint64_t>(name_.size())) +
               L" bytes, where its folder takes at most " +
               misc::ToString(static_cast<std::uint64_t>(nameLimit)));
    struct stat old {};
    const bool exists = ::fstatat(folder_.Get(), name_.c_str(), &old, 0) == 0;
    if (exists && !S_ISREG(old.st_mode))
        Refuse(misc::twstring(L"it is ") + DescribeKind(old.st_mode) + L", not a regular file");
    if (exists && IsWriteProtected(folder_.Get(), name_, old.st_mode))
        Refuse(L"it is write-protected");
    fd_ = CreateBeside(name_, folder_.Get(), nameLimit, temporary_);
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
            ::unlinkat(folder_.Get(), temporary_.c_str(), 0);
            Refuse(SystemError(error));
        }
    }
}

twAtomicFile::~twAtomicFile() {
    if (fd_ >= 0)
        ::close(fd_);
    if (!committed_ && !temporary_.empty())
        ::unlinkat(folder_.Get(), temporary_.c_str(), 0);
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
    if (::renameat(folder_.Get(), temporary_.c_str(), folder_.Get(), name_.c_str()) != 0)
        Refuse(SystemError(errno));
    committed_ = true;
    // A descriptor that only reaches names cannot be flushed: the folder is opened for that.
    const int directory = ::openat(folder_.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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
