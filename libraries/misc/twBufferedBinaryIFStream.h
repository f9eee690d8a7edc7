#pragma once

#include "misc/twString.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace misc {

// Sequential reader of a whole file. A worker thread reads the file page by page into a ring of
// pages ahead of the reader; the parsers pull single bytes from an 8-byte look-ahead word, so the
// ring is touched once per 8 bytes.
//
// Every failure reaches the reading thread as misc::twException naming the path: 3601 when the
// worker cannot open the file, 10012 when a page read fails or comes back short (the file shrank
// while it was read). Bytes of a page that was not read completely are never handed out.
class twBufferedBinaryIFStream {
public:
    static constexpr std::size_t DefaultBufferSize = 0x100000;
    static constexpr std::size_t DefaultPageSize = 0x20000;

    // Throws misc::twException (code 0) for a bad buffer or page size or a missing file, and the
    // worker's failure when the first bytes cannot be read.
    twBufferedBinaryIFStream(const twstring& path, std::size_t bufferSize = DefaultBufferSize,
                             std::size_t pageSize = DefaultPageSize);
    // Stops and joins the worker, also when the file has not been read to its end.
    ~twBufferedBinaryIFStream();

    twBufferedBinaryIFStream(const twBufferedBinaryIFStream&) = delete;
    twBufferedBinaryIFStream& operator=(const twBufferedBinaryIFStream&) = delete;

    // Up to length bytes straight from the ring, bypassing the look-ahead word (bytes still in the
    // word are not among them; use ReadBlock when mixing with GetByte). 0 at the end of the file.
    std::size_t Read(void* buffer, std::size_t length);

    // Reads up to 8 bytes into the look-ahead word and returns how many.
    std::size_t FillLookAhead();

    // The next byte of the file; false at the end of the file.
    bool GetByte(unsigned char& byte) {
        if (taken_ == valid_) [[unlikely]] {
            if (!Resume())
                return false;
        }
        byte = static_cast<unsigned char>(lookAhead_);
        if (++taken_ == valid_)
            RefillAfterByte();
        else
            lookAhead_ >>= 8;
        return true;
    }
    bool GetByte(char& byte) {
        unsigned char value = 0;
        if (!GetByte(value))
            return false;
        byte = static_cast<char>(value);
        return true;
    }

    // The next n bytes in file order: first what the look-ahead word still holds, then the ring.
    // Returns the number of bytes stored, less than n only at the end of the file.
    std::size_t ReadBlock(void* buffer, std::size_t n);

    // True when every byte has been handed out (false while a read failure waits to be thrown).
    bool AtEnd() const { return taken_ == valid_ && !failurePending_; }

    const twstring& GetPath() const;
    std::uint64_t GetFileSize() const;
    std::uint64_t GetRingSize() const;
    std::uint64_t GetRingPages() const;
    std::size_t GetPageSize() const;
    // Progress of the two sides, for diagnostics and tests.
    std::uint64_t GetPagesFilled() const;
    std::uint64_t GetPagesConsumed() const;

    struct Data;

private:
    // At the end of the word: asks the ring again, so that a failure which ended the previous
    // refill is thrown again instead of looking like the end of the file.
    bool Resume();
    // Refills once a byte or block has been handed out. A failure must not take that data with it:
    // it is kept in the ring's state and thrown by the next pull.
    void RefillAfterByte() noexcept;
    void Refill() {
        valid_ = static_cast<std::uint32_t>(FillLookAhead());
        taken_ = 0;
    }

    std::uint64_t lookAhead_ = 0;
    std::uint32_t valid_ = 0;
    std::uint32_t taken_ = 0;
    bool failurePending_ = false;
    std::unique_ptr<Data> data_;
};

} // namespace misc
