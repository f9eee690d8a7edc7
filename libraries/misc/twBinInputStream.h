#pragma once

#include "misc/twAutoPointer.h"
#include "misc/twString.h"

#include <cstddef>
#include <cstdint>
#include <istream>

namespace misc {

// A source of exact binary blocks. A read either delivers the whole length or throws.
class twBinInputStream {
public:
    virtual void Read(char* buffer, std::size_t& length) = 0;
    // Same as the char form; the length is passed on as a copy and written back.
    virtual void Read(unsigned char* buffer, std::size_t& length);
    virtual ~twBinInputStream() = default;
};

// Exact block reads from a file opened for binary input.
class twStdInputStream : public twBinInputStream {
public:
    // Throws twmiscException 3601 when the file cannot be opened or names no regular file
    // (CheckRegularFile); its cause names the path.
    explicit twStdInputStream(const twstring& path);

    using twBinInputStream::Read;
    // Throws twmiscException 10012 when the file ends before length bytes or the read fails; its
    // cause names the path and the byte offset. The length is left as it was.
    void Read(char* buffer, std::size_t& length) override;

    const twstring& GetPath() const { return path_; }

private:
    twAutoPointer<std::istream> stream_;
    twstring path_;
    // Bytes read so far, for the offset in error reports.
    std::uint64_t position_ = 0;
};

} // namespace misc
