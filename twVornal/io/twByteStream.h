#pragma once

// Little-endian byte streams for the library's binary files. The reader checks every read against
// the bytes it holds and every count against the bytes that could hold it, so a damaged file is
// refused with the offset of the first byte that does not fit, before anything is allocated for it.

#include "twVornal/model/twModelChecks.h"

#include "misc/twException.h"
#include "misc/twString.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <span>
#include <string>
#include <vector>

namespace Vornal::io {

// A message (of an exception, of an event) names a few of the texts the model stores.
inline constexpr std::size_t kMaximumMessageLength = 16 * kMaximumTextLength;

// What a reader found wrong, and where: the offset counts from the start of the file (or of the
// record or section the reader was made for, see twByteReader's base offset).
class twFormatException : public misc::twException {
public:
    twFormatException(std::uint64_t offset, const misc::twstring& reason);
    std::uint64_t GetOffset() const { return offset_; }
    const misc::twstring& GetReason() const { return reason_; }

private:
    std::uint64_t offset_;
    misc::twstring reason_;
};

class twByteWriter {
public:
    // Where a streaming writer hands its bytes.
    using Sink = std::function<void(std::span<const std::uint8_t>)>;

    twByteWriter() = default;
    // Hands the bytes to the sink a piece at a time as they are written, instead of collecting
    // them, so that it holds about one piece; Flush hands over the rest.
    explicit twByteWriter(Sink sink)
        : sink_(std::move(sink)), piece_(sink_ ? kPieceBytes : std::numeric_limits<std::size_t>::max()) {}

    void U8(std::uint8_t value) {
        bytes_.push_back(value);
        if (bytes_.size() >= piece_)
            Flush();
    }
    void U16(std::uint16_t value);
    void U32(std::uint32_t value);
    void U64(std::uint64_t value);
    void I32(std::int32_t value) { U32(static_cast<std::uint32_t>(value)); }
    void F32(float value);
    void F64(double value);
    void Bool(bool value) { U8(value ? 1 : 0); }
    // A count of items as 32 bits; larger counts are refused (no file of ours needs them).
    void Count(std::size_t count);
    // Code points as a count and 32 bits each: exact for every wide string, whatever it holds.
    void String(const misc::twstring& text);
    void Bytes(std::span<const std::uint8_t> bytes) {
        bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
        if (bytes_.size() >= piece_)
            Flush();
    }
    // A streaming writer hands what it holds to its sink.
    void Flush();

    // Overwrites four bytes written earlier (a length known only after what follows it).
    void PatchU32(std::size_t position, std::uint32_t value);

    // The bytes written, those handed to the sink included.
    std::size_t Size() const { return handed_ + bytes_.size(); }
    // The bytes held: all of them without a sink.
    const std::vector<std::uint8_t>& Data() const { return bytes_; }
    std::vector<std::uint8_t> Take() { return std::move(bytes_); }
    void Clear() { bytes_.clear(); }

private:
    static constexpr std::size_t kPieceBytes = std::size_t(1) << 20;

    std::vector<std::uint8_t> bytes_;
    Sink sink_;
    std::size_t piece_ = std::numeric_limits<std::size_t>::max();
    std::size_t handed_ = 0;
};

// Bytes made on demand (unpacked from a compressed frame): a reader over a source holds only a
// window of them, so a claimed length costs memory only as far as the reader gets.
class twByteSource {
public:
    virtual ~twByteSource() = default;
    // Up to room bytes into `into`; 0 only when the source has no more.
    virtual std::size_t Read(std::uint8_t* into, std::size_t room) = 0;
};

class twByteReader {
public:
    // baseOffset: where these bytes begin in the file, so that errors name file offsets.
    explicit twByteReader(std::span<const std::uint8_t> bytes, std::uint64_t baseOffset = 0)
        : bytes_(bytes), total_(bytes.size()), base_(baseOffset) {}
    // length bytes from the source; a source that yields fewer is damage.
    twByteReader(twByteSource& source, std::uint64_t length, std::uint64_t baseOffset = 0)
        : total_(length), base_(baseOffset), source_(&source) {}

    std::uint8_t U8();
    std::uint16_t U16();
    std::uint32_t U32();
    std::uint64_t U64();
    std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
    // With RequireFinite set, a NaN or an infinity is refused where it was read.
    float F32();
    double F64();
    // Only 0 and 1: any other byte is damage, not a truth value.
    bool Bool();
    // A count whose items take at least bytesPerItem bytes each: a count the remaining bytes cannot
    // hold is refused here, before the caller reserves room for it.
    std::size_t Count(std::size_t bytesPerItem);
    // A text of at most maximumLength characters: a longer one is refused before room is made for
    // it, whatever the bytes left could hold.
    misc::twstring String(std::size_t maximumLength = kMaximumTextLength);
    std::span<const std::uint8_t> Bytes(std::size_t count);

    std::uint64_t Offset() const { return base_ + before_ + position_; }
    std::uint64_t Remaining() const { return total_ - before_ - position_; }
    bool AtEnd() const { return Remaining() == 0; }
    // Refuses bytes left over after a complete item.
    void ExpectEnd(const char* what) const;

    void RequireFinite(bool require) { requireFinite_ = require; }

    [[noreturn]] void Fail(const misc::twstring& reason) const;
    [[noreturn]] void FailAt(std::uint64_t offset, const misc::twstring& reason) const;

private:
    const std::uint8_t* Need(std::size_t count) {
        if (count > bytes_.size() - position_)
            Refill(count);
        const std::uint8_t* at = bytes_.data() + position_;
        position_ += count;
        return at;
    }
    void Refill(std::size_t count);

    // The window of bytes at hand, and how many came before it.
    std::span<const std::uint8_t> bytes_;
    std::size_t position_ = 0;
    std::uint64_t before_ = 0;
    std::uint64_t total_ = 0;
    std::uint64_t base_ = 0;
    bool requireFinite_ = false;
    twByteSource* source_ = nullptr;
    std::vector<std::uint8_t> window_;
};

} // namespace Vornal::io
