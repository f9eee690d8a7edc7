#pragma once

// File access of the simulation library and of the programs' own writers in one place: every path
// is checked to name a regular file (or nothing yet) before it is opened, since a FIFO would block
// the open and a device reads as endless data; files are written to a temporary file beside the
// real target and renamed over it, so a failed write leaves the previous file as it was. A write
// past the file-size limit of the process fails with EFBIG and is reported like a full disk, naming
// the file; that the kernel does not end the process with SIGXFSZ first is the host program's
// setting: a signal's disposition holds for every thread of the process, and a library that changed
// it would overrule its host.

#include "misc/twString.h"

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace misc::io {

// Throws misc::twException "Cannot <action> '<path>': it is a directory, not a regular file" (or a
// FIFO, a device, ...). A missing path passes: each caller words that its own way.
void RefuseSpecialFile(const misc::twstring& path, const wchar_t* action);

// The whole file, at most maximumSize bytes. Throws misc::twException naming the path and why.
std::vector<std::uint8_t> ReadWholeFile(const misc::twstring& path, const wchar_t* action,
                                        std::uint64_t maximumSize);

// Writes all the bytes; false with errno set when the file takes no more.
bool WriteAll(int fd, std::span<const std::uint8_t> bytes);

// An open descriptor, closed when it goes; none is negative.
class twDescriptor {
public:
    twDescriptor() = default;
    explicit twDescriptor(int fd) : fd_(fd) {}
    ~twDescriptor();
    twDescriptor(twDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    twDescriptor& operator=(twDescriptor&& other) noexcept;

    bool Valid() const { return fd_ >= 0; }
    int Get() const { return fd_; }

private:
    int fd_ = -1;
};

// A file that replaces its target only when complete. A symbolic link is followed to the file it
// names, and the temporary file is made in that file's folder, so the link stays a link and the
// real file gets the new bytes; a directory, FIFO, device or socket is refused before anything is
// written. Any path the system takes is written, however little room it leaves beside it; a longer
// path is refused as too long, and so is a name longer than its folder takes. A file whose
// permissions forbid writing it is refused too (even to root, who could: a read-only mode is the
// owner's word), rather than replacing what could not be written in place. The replacement keeps
// the mode (and, where allowed, the owner) of the file it replaces; a new file gets the permissions
// the umask leaves. Until Commit the target is untouched and the temporary file is removed when the
// object goes away.
class twAtomicFile {
public:
    // action words the errors: "Cannot <action> '<path>': <why>." (misc::twException).
    twAtomicFile(const misc::twstring& path, const wchar_t* action);
    ~twAtomicFile();
    twAtomicFile(const twAtomicFile&) = delete;
    twAtomicFile& operator=(const twAtomicFile&) = delete;

    // Throws when the file takes no more (the target still untouched before Commit).
    void Write(std::span<const std::uint8_t> bytes);
    // Overwrites bytes written before, at their offset from the file's start (a header whose
    // lengths are known only once what follows it is written).
    void WriteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes);
    // Flushes the bytes to disk and renames the file over the target. A log may go on writing
    // after it: the descriptor then writes the target itself.
    void Commit();
    bool Committed() const { return committed_; }

    int Descriptor() const { return fd_; }
    // The path as given, for messages.
    const misc::twstring& Path() const { return path_; }
    [[noreturn]] void Refuse(const misc::twstring& why) const;

private:
    misc::twstring path_;
    const wchar_t* action_;
    // The target is reached through its folder, so that the temporary name beside it is as short
    // as a name, whatever the length of the path.
    twDescriptor folder_;
    std::string name_;
    std::string temporary_;
    int fd_ = -1;
    bool committed_ = false;
};

// Throws what twAtomicFile would throw for the path, before there is anything to write: a program
// that takes long to make its bytes finds out first. Leaves nothing behind.
void CheckWritable(const misc::twstring& path, const wchar_t* action);

// The whole file at once through twAtomicFile.
void WriteFileAtomically(const misc::twstring& path, std::span<const std::uint8_t> bytes,
                         const wchar_t* action);

// The text of errno for messages.
misc::twstring SystemError(int error);

} // namespace misc::io
