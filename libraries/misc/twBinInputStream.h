#pragma once

#include "misc/twAutoPointer.h"
#include "misc/twString.h"

#include <cstddef>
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
    // Throws misc::twException 3601 naming the path when the file cannot be opened.
    explicit twStdInputStream(const twstring& path);

    using twBinInputStream::Read;
    // Throws misc::twException 10012 naming the path when the file ends before length bytes or the
    // read fails; the length is left as it was.
    void Read(char* buffer, std::size_t& length) override;

    const twstring& GetPath() const { return path_; }

private:
    twAutoPointer<std::istream> stream_;
    twstring path_;
};

} // namespace misc
