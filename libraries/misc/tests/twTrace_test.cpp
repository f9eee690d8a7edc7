/*
 * Tests that a trace line keeps only the source file name after the last slash or backslash and
 * writes the wide message as UTF-8, and that a capture collects lines while it lives and then
 * gives back the sink that was set before it.
 */
#include "misc/twTrace.h"

#include <gtest/gtest.h>

TEST(Trace, LineFormatCutsTheSourcePathAtEitherSeparator) {
    EXPECT_EQ(misc::FormatTraceLine("TWVUtil: ", "/src/dir/twNCFileInterpreter.cpp", 42, L"Parsing"),
              "TWVUtil: twNCFileInterpreter.cpp (42):\t Parsing\n");
    // The wide character comes out as its two UTF-8 bytes.
    EXPECT_EQ(misc::FormatTraceLine("VNApp: ", "C:\\src\\Doc.cpp", 7, L"\u00E4"),
              "VNApp: Doc.cpp (7):\t \xC3\xA4\n");
    EXPECT_EQ(misc::FormatTraceLine("", "plain.cpp", 1, L""), "plain.cpp (1):\t \n");
}

TEST(Trace, CaptureCollectsLinesAndRestoresThePreviousSink) {
    std::vector<std::string> outer;
    misc::SetTraceSink([&outer](const std::string& line) { outer.push_back(line); });
    {
        misc::twTraceCapture capture;
        misc::Trace("P: ", "f.cpp", 3, L"one");
        misc::Trace("P: ", "f.cpp", 4, L"two");
        ASSERT_EQ(capture.Lines().size(), 2u);
        EXPECT_EQ(capture.Lines()[1], "P: f.cpp (4):\t two\n");
    }
    // Sent after the capture is gone, so only the outer sink receives it.
    misc::Trace("P: ", "f.cpp", 5, L"three");
    // Clears the sink, whose lambda refers to the local vector, before that vector goes out of
    // scope.
    misc::SetTraceSink({});
    ASSERT_EQ(outer.size(), 1u);
    EXPECT_EQ(outer[0], "P: f.cpp (5):\t three\n");
}
