#pragma once

#include "misc/twException.h"
#include "misc/twString.h"

#include <cstdint>
#include <cstdio>
#include <optional>

namespace misc {

// A path split into directory (empty or ending with '/'), name and extension (without the dot).
// '\\' is accepted wherever a path is read and stored as '/'.
class twFileName {
public:
    twFileName() = default;
    twFileName(const twstring& path, bool lowerCase);

    twFileName& operator=(const twstring& path) {
        SetPath(path);
        return *this;
    }

    void SetPath(const twstring& path);
    void SetName(const twstring& name);
    void SetExtension(const twstring& extension);

    const twstring& GetDirectory() const { return directory_; }
    const twstring& GetName() const { return name_; }
    const twstring& GetExtension() const { return extension_; }
    bool IsLowerCase() const { return lowerCase_; }

    twstring GetFileName() const;
    twstring GetFullPath() const;
    twstring ToString() const { return GetFullPath(); }

private:
    twstring directory_;
    twstring name_;
    twstring extension_;
    bool lowerCase_ = false;
};

// -1 when the path does not exist, names a directory or cannot be examined; a file whose size does
// not fit 32 bits throws misc::twException 2157 naming the path rather than reporting a wrapped size.
std::int32_t GetFileSize(const twstring& path);
// The same test with the full 64-bit size.
std::int64_t GetFileSize64(const twstring& path);
bool FileExists(const twstring& path);
bool IsDirectory(const twstring& path);

// What a path names, following symbolic links. Missing also stands for a path whose status cannot be
// read (no permission on a directory on the way, a name too long).
enum class twFileKind { Missing, Regular, Directory, Fifo, CharacterDevice, BlockDevice, Socket, Other };
twFileKind GetFileKind(const twstring& path);
// "a directory", "a named pipe (FIFO)", ... as the error below words it.
const wchar_t* DescribeFileKind(twFileKind kind);

// The one check every reader of a named file makes before it opens the file: a FIFO without a writer
// would block the open forever, a device reads as endless or empty data, a directory or socket has no
// bytes to read. The cause of the refusal, naming the path and what it is ("Cannot read '<path>': it
// is a directory, not a regular file"); nothing for a regular file or a missing path, as each reader
// words a missing file its own way. Each reader raises its own error for such a path, this in its
// chain, so that its callers see the code and text they know.
std::optional<twException> IrregularFileCause(const twstring& path);
// The check for readers whose own error is twmiscException 3601 (the standard stream, the grammar
// tables): throws it with the cause above.
void CheckRegularFile(const twstring& path);

// Opens with fopen on the UTF-8 form of the path. A reading mode opens regular files only: the path
// is checked before the open and the opened file again, and the open itself never waits for a FIFO's
// writer. Null on failure.
std::FILE* OpenFile(const twstring& path, const char* mode);
bool IsFileReadable(const twstring& path);
// "." or a path starting with "./" or ".\\".
bool StartsWithCurrentDirectory(const twstring& path);
void NormalizeDirectory(twstring& directory, bool lowerCase);
// The path as the operating system takes it: UTF-8, '\\' turned into '/'.
std::string ToNativePath(const twstring& path);

// Closes a FILE* when it goes out of scope.
struct FileCloser {
    void operator()(std::FILE* file) const {
        if (file != nullptr)
            std::fclose(file);
    }
};

} // namespace misc
