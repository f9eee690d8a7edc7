#include "twNCRecordLines.h"

namespace VerifierUtil {

namespace {

// A difference as an unsigned number, small for small steps either way: a later file's lines start
// again from 0.
std::uint64_t ZigZag(std::uint64_t from, std::uint64_t to) {
    return to >= from ? (to - from) << 1 : ((from - to) << 1) - 1;
}

std::uint64_t Apply(std::uint64_t from, std::uint64_t zigzag) {
    return (zigzag & 1) == 0 ? from + (zigzag >> 1) : from - ((zigzag + 1) >> 1);
}

} // namespace

void twNCRecordLines::Append(std::uint64_t line) {
    // Seven bits a byte, the high bit set on every byte but the last.
    for (std::uint64_t rest = ZigZag(last_, line);; rest >>= 7) {
        if (rest < 0x80) {
            bytes_.push_back(static_cast<std::uint8_t>(rest));
            break;
        }
        bytes_.push_back(static_cast<std::uint8_t>(rest | 0x80));
    }
    last_ = line;
    ++count_;
}

std::optional<std::uint64_t> twNCRecordLines::LineOf(std::size_t record) const {
    if (record >= count_)
        return std::nullopt;
    std::uint64_t line = 0;
    std::size_t at = 0;
    for (std::size_t k = 0; k <= record; ++k) {
        std::uint64_t zigzag = 0;
        for (unsigned shift = 0; at < bytes_.size(); shift += 7) {
            const std::uint8_t byte = bytes_[at++];
            zigzag |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
            if ((byte & 0x80) == 0)
                break;
        }
        line = Apply(line, zigzag);
    }
    return line;
}

void twNCRecordLines::clear() {
    bytes_.clear();
    count_ = 0;
    last_ = 0;
}

} // namespace VerifierUtil
