/*
 * Little-endian binary writing and bounded reading. Every writer value goes through U8 or Bytes,
 * so a streaming writer hands a piece to its sink as soon as a piece fills. Every reader value
 * goes through Need, which calls Refill when the window runs short. All reader failures go through
 * FailAt, which throws twFormatException with the file offset of the item that failed.
 */
#include "twVornal/io/twByteStream.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace Vornal::io {

twFormatException::twFormatException(std::uint64_t offset, const misc::twstring& reason)
    : misc::twException(0, L"at byte " + misc::ToString(offset) + L": " + reason), offset_(offset),
      reason_(reason) {}

void twByteWriter::U16(std::uint16_t value) {
    // Low byte first: 0x1234 is written as 0x34, then 0x12.
    U8(static_cast<std::uint8_t>(value));
    U8(static_cast<std::uint8_t>(value >> 8));
}

void twByteWriter::U32(std::uint32_t value) {
    // Byte by byte through U8, so a streaming writer may split one value between two pieces.
    for (int shift = 0; shift < 32; shift += 8)
        U8(static_cast<std::uint8_t>(value >> shift));
}

void twByteWriter::U64(std::uint64_t value) {
    for (int shift = 0; shift < 64; shift += 8)
        U8(static_cast<std::uint8_t>(value >> shift));
}

void twByteWriter::F32(float value) {
    // The bit pattern is written, so NaNs and negative zero come back exactly.
    U32(std::bit_cast<std::uint32_t>(value));
}

void twByteWriter::F64(double value) {
    U64(std::bit_cast<std::uint64_t>(value));
}

void twByteWriter::Count(std::size_t count) {
    if (count > std::numeric_limits<std::uint32_t>::max())
        throw misc::twException(0, L"Cannot write " + misc::ToString(static_cast<std::uint64_t>(count)) +
                                       L" items: a list holds at most 4294967295.");
    U32(static_cast<std::uint32_t>(count));
}

void twByteWriter::String(const misc::twstring& text) {
    Count(text.size());
    // The count is of characters, not bytes: "ab" takes 4 + 8 = 12 bytes.
    for (wchar_t c : text)
        U32(static_cast<std::uint32_t>(c));
}

void twByteWriter::Flush() {
    // A writer without a sink keeps everything, and Size counts only bytes_.
    if (!sink_ || bytes_.empty())
        return;
    sink_(bytes_);
    handed_ += bytes_.size();
    bytes_.clear();
}

void twByteWriter::PatchU32(std::size_t position, std::uint32_t value) {
    // The position indexes the bytes held, not Size(). After a Flush the earlier bytes are gone
    // and can no longer be patched; at() then throws std::out_of_range.
    for (int k = 0; k < 4; ++k)
        bytes_.at(position + k) = static_cast<std::uint8_t>(value >> (8 * k));
}

void twByteReader::Refill(std::size_t count) {
    // A request beyond the length the reader was given fails at once, without reading from the
    // source.
    const std::uint64_t remaining = Remaining();
    if (count > remaining)
        Fail(L"the data ends " + misc::ToString(count - remaining) + L" bytes too early");
    if (source_ == nullptr)
        Fail(L"the data ends too early");
    // What is left of the window moves to its front; the source fills the rest, never beyond the
    // length the reader was given.
    constexpr std::size_t kWindow = 1 << 16;
    const std::size_t kept = bytes_.size() - position_;
    // memmove, because the kept bytes already lie in window_ and may overlap their destination.
    if (kept > 0)
        std::memmove(window_.data(), bytes_.data() + position_, kept);
    // before_ collects the bytes consumed, so Offset and Remaining stay right after the window
    // moves.
    before_ += position_;
    position_ = 0;
    // At least a 64 KiB window and at least count, but never past the total. With count 4 and 10
    // bytes remaining, wanted is 10; with 1 MiB remaining, it is 65536.
    const std::size_t wanted =
        static_cast<std::size_t>(std::min<std::uint64_t>(std::max(count, kWindow), remaining));
    if (window_.size() < wanted)
        window_.resize(wanted);
    std::size_t have = kept;
    while (have < wanted) {
        // A source answers 0 only when it has no more, which ends the loop.
        const std::size_t got = source_->Read(window_.data() + have, wanted - have);
        if (got == 0)
            break;
        have += got;
    }
    bytes_ = {window_.data(), have};
    // A source that yields fewer bytes than it claimed counts as damage.
    if (have < count)
        Fail(L"the data ends " + misc::ToString(static_cast<std::uint64_t>(count - have)) +
             L" bytes too early");
}

std::uint8_t twByteReader::U8() {
    return *Need(1);
}

std::uint16_t twByteReader::U16() {
    const std::uint8_t* at = Need(2);
    return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}

std::uint32_t twByteReader::U32() {
    const std::uint8_t* at = Need(4);
    std::uint32_t value = 0;
    // From the highest byte down, so at[0] ends up lowest.
    for (int k = 3; k >= 0; --k)
        value = (value << 8) | at[k];
    return value;
}

std::uint64_t twByteReader::U64() {
    const std::uint8_t* at = Need(8);
    std::uint64_t value = 0;
    for (int k = 7; k >= 0; --k)
        value = (value << 8) | at[k];
    return value;
}

float twByteReader::F32() {
    // The offset is taken before the read, so a failure names the first byte of the number.
    const std::uint64_t at = Offset();
    const float value = std::bit_cast<float>(U32());
    if (requireFinite_ && !std::isfinite(value))
        FailAt(at, L"a number is not finite");
    return value;
}

double twByteReader::F64() {
    const std::uint64_t at = Offset();
    const double value = std::bit_cast<double>(U64());
    if (requireFinite_ && !std::isfinite(value))
        FailAt(at, L"a number is not finite");
    return value;
}

bool twByteReader::Bool() {
    const std::uint64_t at = Offset();
    const std::uint8_t value = U8();
    if (value > 1)
        FailAt(at, L"a flag holds " + misc::ToString(static_cast<int>(value)) + L" instead of 0 or 1");
    return value == 1;
}

std::size_t twByteReader::Count(std::size_t bytesPerItem) {
    const std::uint64_t at = Offset();
    const std::uint32_t count = U32();
    // Dividing instead of multiplying avoids overflow. A count of 1000 items of 4 bytes needs 4000
    // bytes, so 3999 left is refused. A bytesPerItem of 0 skips the test.
    if (bytesPerItem > 0 && count > Remaining() / bytesPerItem)
        FailAt(at, L"a count of " + misc::ToString(count) + L" items does not fit in the " +
                       misc::ToString(Remaining()) + L" bytes left");
    return count;
}

misc::twstring twByteReader::String(std::size_t maximumLength) {
    const std::uint64_t at = Offset();
    // Each character takes 4 bytes, so the count is bounded by the bytes left before the length
    // limit is tested.
    const std::size_t count = Count(4);
    if (count > maximumLength)
        FailAt(at, L"a text of " + misc::ToString(static_cast<std::uint64_t>(count)) +
                       L" characters is longer than the " +
                       misc::ToString(static_cast<std::uint64_t>(maximumLength)) + L" it may have");
    misc::twstring text;
    text.reserve(count);
    for (std::size_t k = 0; k < count; ++k) {
        const std::uint64_t at = Offset();
        const std::uint32_t c = U32();
        // Only values above the Unicode range are refused, and the offset named is that
        // character's.
        if (c > 0x10FFFF)
            FailAt(at, L"a text holds a character beyond Unicode");
        text.push_back(static_cast<wchar_t>(c));
    }
    return text;
}

std::span<const std::uint8_t> twByteReader::Bytes(std::size_t count) {
    // The span points into the reader's window. With a source, a later read that refills moves or
    // overwrites the window, so the span no longer holds these bytes.
    const std::uint8_t* at = Need(count);
    return {at, count};
}

void twByteReader::ExpectEnd(const char* what) const {
    if (!AtEnd())
        Fail(misc::ToString(Remaining()) + L" bytes follow the " + misc::FromUtf8(what));
}

void twByteReader::Fail(const misc::twstring& reason) const {
    // The offset is the current one, just past what was last read.
    FailAt(Offset(), reason);
}

void twByteReader::FailAt(std::uint64_t offset, const misc::twstring& reason) const {
    throw twFormatException(offset, reason);
}

} // namespace Vornal::io
