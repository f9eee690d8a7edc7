#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace VerifierUtil {

// The line of the statement that made each move record, so that a record refused after the program
// was read can be named by its line. Each line is kept as its difference from the record's before,
// in a variable number of bytes: a program of millions of moves, one or a few per line, costs about
// a byte a record. A record is looked up only for a refusal, by reading the differences from the
// first record on.
class twNCRecordLines {
public:
    void Append(std::uint64_t line);
    // The line of the record; none for a record beyond those appended.
    std::optional<std::uint64_t> LineOf(std::size_t record) const;
    std::size_t size() const { return count_; }
    // The line of the last record appended, 0 before any.
    std::uint64_t LastLine() const { return last_; }
    void clear();

private:
    std::vector<std::uint8_t> bytes_;
    std::size_t count_ = 0;
    std::uint64_t last_ = 0;
};

} // namespace VerifierUtil
