#pragma once

#include "misc/twString.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace misc {

// Sequential reader of a whole file. A worker thread reads a file larger than the ring page by page
// into a ring of pages ahead of the reader; a file that fits the ring is read on the reader's thread
// as the reader reaches each page, with no thread started. The parsers pull single bytes from an
// 8-byte look-ahead word, so the ring is touched once per 8 bytes.
//
// Every failure reaches the reading thread as misc::twException naming the path: 3601 when the
// file cannot be opened, 10012 when a page read fails or comes back short (the file shrank while
// it was read). Bytes of a page that was not read completely are never handed out.
class twBufferedBinaryIFStream {
public:
    static constexpr std::size_t DefaultBufferSize = 0x100000;
    static constexpr std::size_t DefaultPageSize = 0x20000;

    // Whether a worker reads ahead of the reader. Never reads every page on the reader's thread,
    // whatever the file's size: the same bytes, without a second thread (single-threaded callers,
    // the fuzz target).
    enum class ReadAhead { WhenLargerThanRing, Never };

    // Throws misc::twException (code 0) for a bad buffer or page size, and "Error! File does not
    // exist or is inaccessible" (code 0) for a missing file or a path that names no regular file (the
    // path and what it names in its cause, IrregularFileCause); the worker's failure when the first
    // bytes cannot be read.
    twBufferedBinaryIFStream(const twstring& path, std::size_t bufferSize = DefaultBufferSize,
                             std::size_t pageSize = DefaultPageSize,
                             ReadAhead readAhead = ReadAhead::WhenLargerThanRing);
    // Stops and joins the worker, also when the file has not been read to its end.
    ~twBufferedBinaryIFStream();

    twBufferedBinaryIFStream(const twBufferedBinaryIFStream&) = delete;
    twBufferedBinaryIFStream& operator=(const twBufferedBinaryIFStream&) = delete;

    // The next bytes in file order, up to length: what the look-ahead word still holds, then the
    // ring. Fewer only at the end of the file; 0 there.
    std::size_t Read(void* buffer, std::size_t length);

    // Reads up to 8 bytes into the look-ahead word, dropping what it still held, and returns how many.
    std::size_t FillLookAhead();

    // The next byte of the file; false at the end of the file.
    bool GetByte(unsigned char& byte) {
        std::uint32_t taken = taken_;
        if (taken == valid_) [[unlikely]] {
            // The word is used up: refill it from the window without a call when it can be.
            if (windowEnd_ - window_ >= 8) [[likely]] {
                lookAhead_ = LoadWord(window_);
                window_ += 8;
                valid_ = 8;
                taken = 0;
            } else {
                if (!Resume())
                    return false;
                taken = taken_;
            }
        }
        // The word is indexed rather than shifted: only the count changes per byte, so the hot
        // loop has no dependency through the word in memory.
        byte = static_cast<unsigned char>(lookAhead_ >> (8 * taken));
        taken_ = taken + 1;
        return true;
    }
    bool GetByte(char& byte) {
        unsigned char value = 0;
        if (!GetByte(value))
            return false;
        byte = static_cast<char>(value);
        return true;
    }

    // Read, then the word refilled at once when the block used it up. Returns the number of bytes
    // stored, less than n only at the end of the file.
    std::size_t ReadBlock(void* buffer, std::size_t n);

    // True when every byte has been handed out (false while a read failure waits to be thrown).
    bool AtEnd() const;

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
    // Refills the used-up word from the ring when the window cannot; false at the end of the file.
    // A failure of the worker is thrown here, on every pull, never taken for the end of the file.
    bool Resume();
    // Refills after a block has been handed out. A failure must not take that block with it: it
    // stays in the ring's state and is thrown by the next pull.
    void RefillAfterBlock() noexcept;
    void Refill() {
        valid_ = static_cast<std::uint32_t>(FillLookAhead());
        taken_ = 0;
    }

    static std::uint64_t LoadWord(const unsigned char* bytes) {
        std::uint64_t word = 0;
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(&word, bytes, sizeof word);
        } else {
            for (int i = 7; i >= 0; --i)
                word = (word << 8) | bytes[i];
        }
        return word;
    }

    // Bytes from the window first, then from the ring; fewer than n only at the end of the file or
    // before a failure that the next call throws.
    std::size_t Take(unsigned char* destination, std::size_t n);
    // Hands the rest of the reader's current page, short of its last byte, over to the window.
    void OpenWindow();

    // Up to 8 bytes of the file in file order, the first in the lowest 8 bits; byte i of the word
    // is handed out when taken is i.
    std::uint64_t lookAhead_ = 0;
    std::uint32_t valid_ = 0;
    std::uint32_t taken_ = 0;
    // The bytes that follow the word: part of a page the worker has filled and the reader has not
    // finished, already counted as delivered by the ring. The window stops short of the page's last
    // byte, so only the ring finishes pages, and refilling the word from it needs no call and no lock.
    const unsigned char* window_ = nullptr;
    const unsigned char* windowEnd_ = nullptr;
    std::unique_ptr<Data> data_;
};

} // namespace misc
