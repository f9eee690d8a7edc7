#include "twNCRecordLines.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace {

using VerifierUtil::twNCRecordLines;

// Lines as programs make them: several records on one line, gaps of comments, a line far on (more
// than one byte of difference), and a later file starting again from line 0.
TEST(twNCRecordLines, GivesBackTheLineOfEveryRecordAndNoneBeyond) {
    const std::vector<std::uint64_t> lines = {
        0, 0, 1, 2, 2, 2, 7, 8, 200, 70000, 70001, std::numeric_limits<std::uint32_t>::max() + 5ull, 0, 3, 1,
    };
    twNCRecordLines kept;
    for (const std::uint64_t line : lines)
        kept.Append(line);

    ASSERT_EQ(kept.size(), lines.size());
    for (std::size_t record = 0; record < lines.size(); ++record)
        EXPECT_EQ(kept.LineOf(record), lines[record]) << "record " << record;
    EXPECT_EQ(kept.LineOf(lines.size()), std::nullopt);
    EXPECT_EQ(kept.LastLine(), 1u);

    kept.clear();
    EXPECT_EQ(kept.size(), 0u);
    EXPECT_EQ(kept.LineOf(0), std::nullopt);
    kept.Append(4);
    EXPECT_EQ(kept.LineOf(0), 4u);
}

} // namespace
