/*
 * Exercises the NC file interpreter end to end. Each test writes a program into a per-test scratch
 * directory and runs it through an interpreter that uses the grammar table built into the library.
 * It then checks the move records, stock, tools, targets and settings that are filled in, or the
 * exception and message thrown. Interpreted::Run writes program.nc, calls Reset and then Interpret
 * with thresholds of -0.1 and 0.1, and Encode renders the same text in UTF-8, UTF-16 or UTF-32 of
 * either byte order. Several tests read data/cube.stl or the examples folder relative to the
 * working directory, and some skip when files beside the executable are absent.
 */
#include "twNCFileInterpreter.h"
#include "twNCGrammarResource.h"
#include "twNCTranslator.h"

#include "cadcam/twSolidDefinition.h"
#include "cadcam/twTool.h"
#include "cadcam/twToolPartDefinition.h"
#include "misc/twException.h"
#include "misc/twSyntaxChecker.h"
#include "misc/twTrace.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

using VerifierUtil::twNCFileInterpreter;
using VerifierUtil::twNCMoveRecord;
using VerifierUtil::twNCPoint;

namespace {

namespace fs = std::filesystem;

// A scratch directory per test, removed afterwards.
class ScratchDirectory {
public:
    // The name joins the suite, the test and the process id, so each test and each concurrent test
    // process gets its own directory. Whatever an earlier run left under the same name is removed
    // before the directory is created.
    ScratchDirectory() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        path_ = fs::temp_directory_path() / (std::string("ncinterp-") + info->test_suite_name() + "-" +
                                             info->name() + "-" + std::to_string(::getpid()));
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~ScratchDirectory() {
        // The error_code overload keeps the destructor from throwing when the removal fails.
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    // Copying is deleted because every copy would remove the same directory when destroyed.
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    // Parent directories are created, so names such as "parts/other.stl" work. The bytes are
    // written in binary mode and reach the file unchanged, which the encoding tests rely on.
    fs::path Write(const std::string& name, const std::string& bytes) const {
        const fs::path file = path_ / name;
        fs::create_directories(file.parent_path());
        std::ofstream out(file, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return file;
    }
    // A relative source such as "data/cube.stl" is read from the working directory. A destination
    // that already exists is replaced.
    void Copy(const fs::path& from, const std::string& name) const {
        fs::create_directories((path_ / name).parent_path());
        fs::copy_file(from, path_ / name, fs::copy_options::overwrite_existing);
    }
    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

// The interpreter takes wide names, and the path's narrow string is converted from UTF-8.
misc::twstring Wide(const fs::path& path) {
    return misc::FromUtf8(path.string());
}

// An interpreter on the grammar table built into the library, as the application sets it up when
// the table file is missing.
class TestInterpreter : public twNCFileInterpreter {
public:
    TestInterpreter() : twNCFileInterpreter(L"", L"") {
        inMemoryGrammarTable = VerifierUtil::GetNCGrammarData();
        inMemoryGrammarTableLength = static_cast<std::int32_t>(VerifierUtil::GetNCGrammarSize());
    }
    // Every count the interpreter reports is kept, in order, for ProgressCountsAcrossPrograms.
    void OnProgress(std::uint32_t count) override { progress.push_back(count); }
    std::vector<std::uint32_t> progress;
};

struct Interpreted {
    ScratchDirectory directory;
    TestInterpreter nc;

    // Reset comes before each Interpret, so the same Interpreted object can run several programs.
    // The program always lands in program.nc in the scratch directory, so relative names in it
    // resolve there. The two thresholds become the defaults of a target's gouge and excess
    // thresholds, as TargetNamesResolveAgainstTheProgram checks.
    void Run(const std::string& program, bool autoCorrect = false) {
        const fs::path file = directory.Write("program.nc", program);
        nc.Reset();
        nc.Interpret(Wide(file), -0.1f, 0.1f, autoCorrect);
    }
};

// Only the exception's own message is returned, not the chain that misc::DescribeException
// renders.
std::string Message(const misc::twException& e) {
    return misc::ToUtf8(e.GetErrorMessage());
}

void ExpectPoint(const twNCPoint& p, float x, float y, float z, float tolerance = 1e-5f) {
    EXPECT_NEAR(p.x, x, tolerance);
    EXPECT_NEAR(p.y, y, tolerance);
    EXPECT_NEAR(p.z, z, tolerance);
}

// ------------------------------------------------------------------------------------------------
// Encodings

std::u32string Decode(const std::string& ascii) {
    // Each byte is widened to one code point, which gives the right text only for ASCII input.
    return std::u32string(ascii.begin(), ascii.end());
}

// Encoding 0 is UTF-8, 1 and 2 are UTF-16 little and big endian, and 3 and 4 are UTF-32 little and
// big endian. A mark puts U+FEFF in front, in the chosen form.
std::string Encode(const std::u32string& text, int encoding, bool mark) {
    std::string out;
    auto put16 = [&](char16_t u, bool little) {
        if (little) {
            out.push_back(static_cast<char>(u & 0xFF));
            out.push_back(static_cast<char>(u >> 8));
        } else {
            out.push_back(static_cast<char>(u >> 8));
            out.push_back(static_cast<char>(u & 0xFF));
        }
    };
    auto put32 = [&](char32_t c, bool little) {
        for (int k = 0; k < 4; ++k) {
            const int shift = little ? 8 * k : 8 * (3 - k);
            out.push_back(static_cast<char>((c >> shift) & 0xFF));
        }
    };
    // Only encodings 1 and 3 are little endian. Encoding 0 never consults the flag.
    const bool little = encoding == 1 || encoding == 3;
    if (mark) {
        if (encoding == 0)
            out += "\xEF\xBB\xBF";
        else if (encoding <= 2)
            put16(0xFEFF, little);
        else
            put32(0xFEFF, little);
    }
    for (char32_t c : text) {
        if (encoding == 0) {
            // UTF-8 is produced one code point at a time through misc::ToUtf8 on a one-character
            // wide string.
            const std::string utf8 = misc::ToUtf8(std::wstring(1, static_cast<wchar_t>(c)));
            out += utf8;
        } else if (encoding <= 2) {
            // A code point from 0x10000 up becomes a surrogate pair, and 0xD7C0 + (c >> 10) equals
            // 0xD800 + ((c - 0x10000) >> 10). For c = 0x10000 this gives 0xD7C0 + 0x40 = 0xD800,
            // with low unit 0xDC00 + 0 = 0xDC00.
            if (c >= 0x10000) {
                put16(static_cast<char16_t>(0xD7C0 + (c >> 10)), little);
                put16(static_cast<char16_t>(0xDC00 + (c & 0x3FF)), little);
            } else {
                put16(static_cast<char16_t>(c), little);
            }
        } else {
            put32(c, little);
        }
    }
    return out;
}

const char* const SampleProgram = "# sample \xC3\xA9\xF0\x9F\x98\x80 comment\n"
                                  "STOCKCUBE 0 0 0 100 50 20 ;\n"
                                  "TOOL 10 0 20 ;\n"
                                  "RAPID X 1 Y 2 Z 30 ;\n"
                                  "CUT Z 5 ;\n"
                                  "ARCCC X 11 Y 12 CX 6 CY 7 ;\n"
                                  "ARCCUT CX 0 CY 0 SWEEP 90 HCHANGE -1 ;\n"
                                  "MOVE X 0 Y 0 Z 40 ;\n";

TEST(NCFileInterpreterEncodings, AllFiveGiveTheSameResult) {
    std::u32string text;
    {
        const std::string utf8 = SampleProgram;
        const misc::twstring wide = misc::FromUtf8(utf8);
        // The text goes through FromUtf8, so each non-ASCII character becomes one code point,
        // unlike Decode, which works byte by byte.
        text.assign(wide.begin(), wide.end());
    }
    Interpreted reference;
    reference.Run(Encode(text, 0, false));
    // The five records come from RAPID, CUT, ARCCC, ARCCUT and MOVE. STOCKCUBE and TOOL add none.
    ASSERT_EQ(reference.nc.moveRecords.size(), 5u);

    // Encoding 0 without a mark repeats the reference run, and every other combination must match
    // it record for record.
    for (int encoding = 0; encoding < 5; ++encoding) {
        for (bool mark : {false, true}) {
            Interpreted run;
            run.Run(Encode(text, encoding, mark));
            SCOPED_TRACE(std::to_string(encoding) + (mark ? " with mark" : " without mark"));
            ASSERT_EQ(run.nc.moveRecords.size(), reference.nc.moveRecords.size());
            for (std::size_t i = 0; i < run.nc.moveRecords.size(); ++i) {
                const twNCMoveRecord& a = run.nc.moveRecords[i];
                const twNCMoveRecord& b = reference.nc.moveRecords[i];
                EXPECT_EQ(a.type, b.type);
                EXPECT_EQ(a.toolTipPosition, b.toolTipPosition);
                EXPECT_EQ(a.arcCenter, b.arcCenter);
                EXPECT_EQ(a.cutting, b.cutting);
                // The statement's line, counted from 0: the moves stand on lines 3 to 7.
                EXPECT_EQ(run.nc.moveRecordLines.LineOf(i), i + 3);
            }
            EXPECT_EQ(run.nc.stockBox.maximum, reference.nc.stockBox.maximum);
            EXPECT_EQ(run.nc.tools.size(), 1u);
        }
    }
}

TEST(NCFileInterpreterEncodings, ShortFilesAndBrokenUnits) {
    {
        Interpreted run;
        try {
            // Three bytes are fewer than the four that encoding detection needs. This refusal is a
            // semantic error, not a syntax error.
            run.Run("CUT");
            ADD_FAILURE();
        } catch (const twNCFileInterpreter::SemanticErrorException& e) {
            EXPECT_EQ(
                Message(e),
                "NC file contains less than 4 symbols, not sufficient to detect the type of UTF encoding");
        }
    }
    {
        // Exactly four bytes: all of them reach the parser, which accepts whitespace.
        Interpreted run;
        // Four bytes are just enough for detection, and none of them is taken for a mark.
        EXPECT_NO_THROW(run.Run("\n \n "));
    }
    {
        // An odd byte at the end of a UTF-16 file is dropped.
        Interpreted run;
        // The UTF-16 text, mark included, has an even length. The appended "X" makes it odd, and
        // the program's one move is still read.
        run.Run(Encode(Decode("CUT X 1 ;\n"), 1, true) + "X");
        EXPECT_EQ(run.nc.moveRecords.size(), 1u);
    }
    {
        // A UTF-32 value above U+10FFFF followed by more text cannot be converted.
        Interpreted run;
        std::u32string text = Decode("CUT X 1 ;\n");
        // 0x110000 is one past the largest Unicode code point, so no UTF conversion can express
        // it.
        text.push_back(static_cast<char32_t>(0x110000));
        text += Decode("CUT ;\n");
        try {
            run.Run(Encode(text, 3, true));
            ADD_FAILURE();
        } catch (const twNCFileInterpreter::SyntaxErrorException& e) {
            EXPECT_EQ(Message(e), "UTF conversion failed");
            EXPECT_EQ(e.GetLine(), 1u);
        }
        EXPECT_EQ(run.nc.moveRecords.size(), 1u);
    }
}

// ------------------------------------------------------------------------------------------------
// Auto-correction

TEST(NCFileInterpreterAutoCorrection, Cases) {
    // With correction on, a missing semicolon is inserted where a line ends after a blank or where
    // a keyword follows a file name. A missing blank is inserted before a semicolon. A CR LF line
    // end does not close the stock statement, which then ends at the ';' on the next line. The
    // refused cases show that a line end with no blank before it, and thresholds after a target
    // name, are not corrected. The moves, stockKind and trace fields are checked only for accepted
    // cases.
    struct Case {
        const char* name;
        const char* program;
        bool accepted;
        std::size_t moves;
        std::uint32_t stockKind;
        const char* trace; // a trace line that must appear, or nullptr
    } cases[] = {
        {"newline ends a stock line", "STOCKCUBE 0 0 0 1 1 1 \nCUT X 1 ;\n", true, 1, 3,
         "missing semicolon detected at line 0"},
        {"no blank before the inserted semicolon", "STOCKCUBE 0 0 0 1 1 1\nCUT X 1 ;\n", false, 0, 0,
         nullptr},
        {"keyword after a file name", "STOCKFILE data_cube.stl CUT X 1 ;\n", true, 1, 2,
         "missing semicolon detected at line 0"},
        {"space before semicolon", "CUT X 1;\nCUT X 2 ;\n", true, 2, 0,
         "missing space before semicolon detected at line 0"},
        {"CR LF line ends do not end a stock", "STOCKCUBE 0 0 0 1 1 1 \r\n;\r\n", true, 0, 3, nullptr},
        {"thresholds after a target name", "TARGETFILE data_cube.stl 0.1 ;\n", false, 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Interpreted run;
        // The programs name the file data_cube.stl, so the test cube is copied into the scratch
        // directory under that name.
        run.directory.Copy("data/cube.stl", "data_cube.stl");
        // This collects the trace lines written during the run; the corrections performed are
        // reported there.
        misc::twTraceCapture trace;
        bool ok = true;
        try {
            run.Run(c.program, true);
        } catch (const twNCFileInterpreter::SyntaxErrorException&) {
            ok = false;
        }
        EXPECT_EQ(ok, c.accepted);
        if (!c.accepted)
            continue;
        EXPECT_EQ(run.nc.moveRecords.size(), c.moves);
        EXPECT_EQ(run.nc.stockKind, c.stockKind);
        if (c.trace != nullptr) {
            bool found = false;
            for (const std::string& line : trace.Lines())
                found = found || line.find(c.trace) != std::string::npos;
            EXPECT_TRUE(found) << c.trace;
        }
    }
}

TEST(NCFileInterpreterAutoCorrection, WithoutCorrectionTheSameTextIsASyntaxError) {
    Interpreted run;
    try {
        // Without correction, the same text that the "space before semicolon" case accepts is
        // refused.
        run.Run("CUT X 1;\n");
        ADD_FAILURE();
    } catch (const twNCFileInterpreter::SyntaxErrorException& e) {
        EXPECT_EQ(e.GetLine(), 0u);
        // Lines count from 0 and columns from 1. The ';' is the eighth byte of "CUT X 1;", so its
        // column is 8.
        EXPECT_EQ(e.GetColumn(), 8u);
        EXPECT_NE(Message(e).find("Unexpected symbol at: 0:8"), std::string::npos);
        EXPECT_NE(Message(e).find("Current line: \"CUT X 1;\""), std::string::npos);
    }
}

// A syntax error at the end of a very long line reports its position in full and the line by its
// last bytes behind the cut marker; the report stays small whatever the line's length.
TEST(NCFileInterpreterSyntaxErrors, ReportOfAVeryLongLine) {
    // tail is 7 + 300000 + 1 = 300008 bytes long. The unexpected "Q" is its last byte, at column
    // 300008, which equals tail.size().
    const std::string tail = "CUT X 2" + std::string(300000, ' ') + "Q";
    Interpreted run;
    try {
        run.Run("CUT X 1 ;\n" + tail + " ;\n");
        ADD_FAILURE();
    } catch (const twNCFileInterpreter::SyntaxErrorException& e) {
        EXPECT_EQ(e.GetLine(), 1u);
        EXPECT_EQ(e.GetColumn(), tail.size());
        // The current line is shown as the cut marker followed by only the last LineWindow bytes.
        // This keeps the message under 2 * LineWindow whatever the line's length, while the
        // previous line is shown whole.
        const std::string shown = std::string(misc::twSyntaxChecker::CutMarker) +
                                  tail.substr(tail.size() - misc::twSyntaxChecker::LineWindow);
        EXPECT_NE(Message(e).find(" Previous line: 'CUT X 1 ;'\n Current line: \"" + shown + "\"\n"),
                  std::string::npos);
        EXPECT_LT(Message(e).size(), 2 * misc::twSyntaxChecker::LineWindow);
    }
    // The first line's move was recorded before the error.
    EXPECT_EQ(run.nc.moveRecords.size(), 1u);
}

// ------------------------------------------------------------------------------------------------
// Modal records and arc end points

TEST(NCFileInterpreterMoves, RecordsAreModal) {
    Interpreted run;
    // There are six statements and five records, because TOOL adds none. The second record is
    // therefore the CUT Z 7 that follows it.
    run.Run("CUT X 1 Y 2 Z 3 ;\n"
            "TOOL 10 0 20 ;\n"
            "CUT Z 7 THREADPITCH 2 A 45 ;\n"
            "WMOVE RAPID ;\n"
            "THREAD TX 0 TY 1 TZ 0 ;\n"
            "MOVE ;\n");
    const auto& r = run.nc.moveRecords;
    ASSERT_EQ(r.size(), 5u);
    // Before any TOOL a record's tool index is -1. r[0] gives no A word and holds the angle
    // -3.0e38 that the test expects.
    EXPECT_EQ(r[0].toolIndex, -1);
    EXPECT_TRUE(r[0].positionGiven);
    EXPECT_FLOAT_EQ(r[0].spindleAngle, -3.0e38f);
    // Axes that are not given carry over: X 1 and Y 2 come from the first CUT, and Z 7 from this
    // one.
    ExpectPoint(r[1].toolTipPosition, 1, 2, 7);
    EXPECT_EQ(r[1].toolIndex, 0);
    EXPECT_FLOAT_EQ(r[1].threadPitch, 2.0f);
    EXPECT_FLOAT_EQ(r[1].spindleAngle, 45.0f);
    // WMOVE RAPID gives a record of type 5. It is a non-cutting tool move with no position given,
    // and it keeps the thread pitch 2 from the CUT before it.
    EXPECT_EQ(r[2].type, 5u);
    EXPECT_FALSE(r[2].cutting);
    EXPECT_TRUE(r[2].toolMove);
    EXPECT_FALSE(r[2].positionGiven);
    EXPECT_FLOAT_EQ(r[2].threadPitch, 2.0f);
    EXPECT_EQ(r[3].type, 6u);
    // THREAD's TX, TY and TZ set the tool orientation. The MOVE after it, with no words of its
    // own, keeps that orientation.
    ExpectPoint(r[3].toolOrientation, 0, 1, 0);
    EXPECT_EQ(r[4].type, 0u);
    EXPECT_FALSE(r[4].cutting);
    EXPECT_TRUE(r[4].toolMove);
    ExpectPoint(r[4].toolOrientation, 0, 1, 0);
}

TEST(NCFileInterpreterMoves, ArcSweepEndPoints) {
    struct Case {
        const char* program;
        float x, y, z;
        std::uint32_t type;
    } cases[] = {
        {"CUT X 10 Y 0 Z 0 ;\nARCCUT CW NX 0 NY 0 NZ 1 CX 0 CY 0 CZ 0 SWEEP 90 ;\n", 0, -10, 0, 3},
        {"CUT X 10 Y 0 Z 0 ;\nARCCUT NX 0 NY 0 NZ 1 SWEEP 90 ;\n", 0, 10, 0, 4},
        {"CUT X 10 Y 0 Z 0 ;\nARCCUT SWEEP 90 HCHANGE 5 RCHANGE 2 ;\n", 0, 12, 5,
         4}, // zero normal becomes +z
        {"CUT X 0 Y 0 Z 10 ;\nARCCUT CY 10 NX 1 SWEEP 180 ;\n", 0, 20, -10, 4},
        // Before any record the modal tool tip (the origin here, on a fresh interpreter) is the start.
        {"ARCCUT CX -5 SWEEP 180 ;\n", -10, 0, 0, 4},
    };
    // CW gives type 3 and the default direction gives type 4. With no centre or normal, the centre
    // is the origin and the normal +z. In the fourth case the start (0,0,10) lies at (0,-10,10)
    // from the centre (0,10,0). Half a turn about +x takes it to (0,10,-10), which is (0,20,-10)
    // absolute.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        Interpreted run;
        run.Run(c.program);
        ASSERT_FALSE(run.nc.moveRecords.empty());
        const twNCMoveRecord& arc = run.nc.moveRecords.back();
        ExpectPoint(arc.toolTipPosition, c.x, c.y, c.z, 1e-4f);
        EXPECT_EQ(arc.type, c.type);
        // The end point is computed from the sweep, not written, so positionGiven stays false.
        EXPECT_FALSE(arc.positionGiven);
    }
}

TEST(NCFileInterpreterMoves, ArcSweepFromTheAxisFails) {
    Interpreted run;
    misc::twTraceCapture trace;
    try {
        // The start (0,0,5) lies on the arc's axis, since the centre defaults to the origin and
        // the normal to +z. The radius is therefore zero, the ARCCUT is refused, and the CUT after
        // it is never reached.
        run.Run("CUT X 0 Y 0 Z 5 ;\nARCCUT SWEEP 90 ;\nCUT ;\n");
        ADD_FAILURE();
    } catch (const twNCFileInterpreter::SemanticErrorException& e) {
        EXPECT_EQ(Message(e), "Arc sweep cut center and start point must be different.");
    }
    // What was handled before the failure stays.
    EXPECT_EQ(run.nc.moveRecords.size(), 1u);
    bool traced = false;
    // The refusal is also written to the trace.
    for (const std::string& line : trace.Lines())
        traced = traced || line.find("must be different") != std::string::npos;
    EXPECT_TRUE(traced);
}

TEST(NCFileInterpreterMoves, SettingsAndStocks) {
    Interpreted run;
    run.Run("STOCKCYLINDER 10 3 1 2 5 0 0 -1 ;\n"
            "SETTURNINGSPINDLEMODE 1 ;\n"
            "SETTURNINGSPINDLEMODE 0 ;\n"
            "CUT ;\n"
            "SETTURNINGSPINDLEMODE 2 ;\n"
            "SETTURNINGROTARYAXIS Y ;\n"
            "MAXMOVELENGTH 2.5 ;\n"
            "ADDITIVEBOX 5 5 5 1 1 1 ;\n");
    // STOCKCYLINDER gives stock kind 4 and the box the test expects for these values.
    EXPECT_EQ(run.nc.stockKind, 4u);
    ExpectPoint(run.nc.stockBox.minimum, -2, -1, -5);
    ExpectPoint(run.nc.stockBox.maximum, 4, 5, 5);
    // Of the three mode statements, only modes 1 and 2 are recorded, and the 0 set before the CUT
    // is not listed.
    ASSERT_EQ(run.nc.turningSpindleModes.size(), 2u);
    EXPECT_EQ(run.nc.turningSpindleModes.at(0), 1);
    EXPECT_EQ(run.nc.turningSpindleModes.at(1), 2);
    // SETTURNINGROTARYAXIS Y reads as axis 1.
    EXPECT_EQ(run.nc.turningRotaryAxis, 1);
    EXPECT_TRUE(run.nc.maxMoveLengthGiven);
    ExpectPoint(run.nc.additiveBox.minimum, 5, 5, 5);

    Interpreted flat;
    // Changing only the last value from -1 to 0.5 leaves the stock box at zeros.
    flat.Run("STOCKCYLINDER 10 3 1 2 5 0 0 0.5 ;\n");
    ExpectPoint(flat.nc.stockBox.minimum, 0, 0, 0);
    ExpectPoint(flat.nc.stockBox.maximum, 0, 0, 0);

    Interpreted profile;
    // The profile has two elements. One is a line from (0,0) to (10,0). The other is an arc about
    // (10,5) with radius 5, starting at 270 degrees and sweeping 180.
    profile.Run("STOCKPROFILE Z LINE ps 0 0 pe 10 0 ARC pc 10 5 ra 5 astart 270 asweep 180 ;\n");
    EXPECT_EQ(profile.nc.stockKind, 5u);
    EXPECT_EQ(profile.nc.profileContour.GetElementCount(), 2u);
    ExpectPoint(profile.nc.stockBox.minimum, 0, 0, 0, 1e-4f);
    ExpectPoint(profile.nc.stockBox.maximum, 10, 10, 15, 1e-4f);
}

TEST(NCFileInterpreterMoves, ProgressCountsAcrossPrograms) {
    std::string program;
    for (int i = 0; i < 6000; ++i)
        program += "CUT X 1 ;\n";
    Interpreted run;
    run.Run(program);
    // One program of 6000 statements reports no progress.
    EXPECT_TRUE(run.nc.progress.empty());
    const fs::path second = run.directory.Write("second.nc", program);
    run.nc.Interpret(Wide(second), -0.1f, 0.1f, false);
    // Progress is reported once, at 10000. The instruction count runs on across Interpret calls
    // without a Reset, so the second program crosses 10000 and the total reaches 12000.
    // moveRecords holds only the second program's 6000 records.
    EXPECT_EQ(run.nc.progress, std::vector<std::uint32_t>{10000});
    EXPECT_EQ(run.nc.moveRecords.size(), 6000u);
    EXPECT_EQ(run.nc.GetInstructionCount(), 12000u);
}

TEST(NCFileInterpreterMoves, AFailingHandlerInALargeFileReturnsPromptly) {
    // The first statement fails while the read-ahead worker still has megabytes to read; the call must
    // come back with the error (and the worker be joined) rather than wait for the rest.
    std::string program = "SETTURNINGROTARYAXIS X ;\nCUT X 0 Y 0 Z 0 ;\nARCCUT SWEEP 10 ;\n";
    program.reserve(8u << 20);
    // The program is padded with CUT statements until it reaches 8 MiB (8u << 20 bytes).
    while (program.size() < (8u << 20))
        program += "CUT X 1 Y 2 Z 3 ;\n";
    Interpreted run;
    EXPECT_THROW(run.Run(program), twNCFileInterpreter::SemanticErrorException);
}

// ------------------------------------------------------------------------------------------------
// Files named in programs

TEST(NCFileInterpreterFiles, TargetNamesResolveAgainstTheProgram) {
    // The path is made absolute against the working directory, so it stays valid when a program
    // names it as written.
    const fs::path cube = fs::absolute("data/cube.stl");
    struct Case {
        const char* name; // as written in the program
        bool found;
    } cases[] = {
        {"cube.stl", true},      {"./cube.stl", true},     {".\\cube.stl", true},
        {"data/cube.stl", true}, {"data\\cube.stl", true}, {"../tests/data/cube.stl", true},
        {"sub/cube.stl", false}, {"missing.stl", false},
    };
    // Names resolve against the program's directory, where cube.stl is copied, with backslashes
    // taken as separators. "data/cube.stl" and "../tests/data/cube.stl" are absent from the
    // scratch directory, yet they are found. "sub/cube.stl" and "missing.stl" are not found.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Interpreted run;
        run.directory.Copy(cube, "cube.stl");
        try {
            run.Run(std::string("TARGETFILE '") + c.name + "' ;\n");
            EXPECT_TRUE(c.found);
            ASSERT_EQ(run.nc.targets.size(), 1u);
            // The cube has 12 triangles.
            EXPECT_EQ(run.nc.targets[0].mesh->GetTriangleCount(), 12u);
            // With no thresholds written, the gouge threshold is Interpret's -0.1 and the colour's
            // red component is 1.
            EXPECT_FLOAT_EQ(run.nc.targets[0].gougeThreshold, -0.1f);
            EXPECT_FLOAT_EQ(run.nc.targets[0].red, 1.0f);
        } catch (const misc::twException& e) {
            EXPECT_FALSE(c.found) << Message(e);
            // A target that cannot be found fails with a message that starts with this text.
            EXPECT_EQ(Message(e).rfind("Error! Target file \"", 0), 0u) << Message(e);
        }
    }
    // An absolute name is used as written.
    Interpreted run;
    run.Run("TARGETFILE '" + cube.string() + "' 0.5 ;\n");
    ASSERT_EQ(run.nc.targets.size(), 1u);
    EXPECT_FLOAT_EQ(run.nc.targets[0].gougeThreshold, 0.5f);
    // The written 0.5 sets only the gouge threshold. The excess threshold keeps Interpret's 0.1.
    EXPECT_FLOAT_EQ(run.nc.targets[0].excessThreshold, 0.1f);
    // Index -1 yields the first target's mesh. With one target, index 1 is out of range and
    // throws.
    EXPECT_EQ(run.nc.GetTargetMesh(-1).Get(), run.nc.targets[0].mesh.Get());
    EXPECT_THROW(run.nc.GetTargetMesh(1), misc::twException);
}

TEST(NCFileInterpreterFiles, StockAndCombineFiles) {
    Interpreted run;
    run.directory.Copy("data/cube.stl", "cube.stl");
    // COMBINEFILE and SUBTRACTFILE only record their names, as move records of types 7 and 8.
    // nowhere.stl does not exist, yet nothing fails, and the backslash in sub\x.stl becomes a
    // slash.
    run.Run("STOCKFILE cube.stl ;\nCOMBINEFILE nowhere.stl ;\nSUBTRACTFILE sub\\x.stl ;\n");
    EXPECT_EQ(run.nc.stockKind, 2u);
    ExpectPoint(run.nc.stockBox.maximum, 40, 40, 40);
    // The stock file's path is resolved against the program's directory.
    EXPECT_EQ(run.nc.GetStockFilePath(), Wide(run.directory.Path() / "cube.stl"));
    ASSERT_EQ(run.nc.moveRecords.size(), 2u);
    EXPECT_EQ(run.nc.moveRecords[0].type, 7u);
    EXPECT_EQ(run.nc.moveRecords[0].fileName, misc::twstring(L"nowhere.stl"));
    EXPECT_EQ(run.nc.moveRecords[1].type, 8u);
    EXPECT_EQ(run.nc.moveRecords[1].fileName, misc::twstring(L"sub/x.stl"));

    Interpreted missing;
    try {
        missing.Run("STOCKFILE gone.stl ;\n");
        ADD_FAILURE();
    } catch (const twNCFileInterpreter::SemanticErrorException& e) {
        // A missing stock file is reported with the resolved path, not the name as written.
        EXPECT_EQ(Message(e), "Stock file '" + (missing.directory.Path() / "gone.stl").string() +
                                  "' does not exist or is inaccessible");
    }
}

TEST(NCFileInterpreterFiles, MissingProgramAndTable) {
    TestInterpreter nc;
    try {
        nc.Interpret(L"/no/such/program.nc", -0.1f, 0.1f, false);
        ADD_FAILURE();
    } catch (const misc::twException& e) {
        EXPECT_EQ(Message(e), "NC file '/no/such/program.nc' does not exist or is inaccessible");
    }
    // Both the table and the program are missing, and only the table is reported.
    twNCFileInterpreter withoutTable(L"/no/such/parserSpec.bin", L"");
    try {
        withoutTable.Interpret(L"/no/such/program.nc", -0.1f, 0.1f, false);
        ADD_FAILURE();
    } catch (const misc::twException& e) {
        EXPECT_EQ(Message(e), "NC parser specification file has not been found: /no/such/parserSpec.bin");
    }
    // The name and directory of the program passed to Interpret are kept even though its
    // interpretation failed.
    EXPECT_EQ(nc.GetNCFileName(false), misc::twstring(L"program"));
    EXPECT_EQ(nc.GetNCFileDirectory(false), misc::twstring(L"/no/such/"));
}

// A grammar read once serves many interpreters and takes precedence over both table sources.
TEST(NCFileInterpreterFiles, SharedGrammar) {
    // The built-in table is copied into a stream to build one twNCGrammar, which is shared as a
    // pointer to const.
    std::istringstream table(std::string(reinterpret_cast<const char*>(VerifierUtil::GetNCGrammarData()),
                                         VerifierUtil::GetNCGrammarSize()));
    const auto grammar = std::make_shared<const VerifierUtil::twNCGrammar>(table, L"");
    ScratchDirectory directory;
    const fs::path program = directory.Write("p.nc", "CUT X 1 ;\nCUT X 2 ;\n");
    for (int i = 0; i < 2; ++i) {
        // The table path names no file, yet interpretation succeeds with the grammar passed to
        // SetGrammar.
        twNCFileInterpreter nc(L"/no/such/parserSpec.bin", L"");
        nc.SetGrammar(grammar);
        nc.Interpret(Wide(program), -0.1f, 0.1f, false);
        ASSERT_EQ(nc.moveRecords.size(), 2u);
        EXPECT_EQ(nc.moveRecords[1].toolTipPosition.x, 2.0f);
    }
}

TEST(NCFileInterpreterFiles, ModuleDirectoryIsThatOfTheRunningExecutable) {
    const misc::twstring& directory = VerifierUtil::GetModuleDirectory();
    ASSERT_FALSE(directory.empty());
    EXPECT_EQ(directory.back(), L'/');
    // The running executable is read through the Linux /proc link.
    const fs::path executable = fs::read_symlink("/proc/self/exe");
    EXPECT_EQ(directory, Wide(executable.parent_path()) + L"/");
    // The default table path is parserSpec.bin in that directory.
    EXPECT_EQ(VerifierUtil::GetDefaultParserSpecPath(), directory + L"parserSpec.bin");
}

TEST(NCFileInterpreterFiles, TableFilesBesideTheExecutable) {
    if (!misc::FileExists(VerifierUtil::GetDefaultParserSpecPath()))
        GTEST_SKIP() << "no parserSpec.bin beside the test executable";
    ScratchDirectory directory;
    const fs::path program = directory.Write("p.nc", "CUT X 1 ;\nCUT X 2;\n");
    twNCFileInterpreter nc(L"", L"");
    try {
        nc.Interpret(Wide(program), -0.1f, 0.1f, false);
        ADD_FAILURE();
    } catch (const twNCFileInterpreter::SyntaxErrorException& e) {
        EXPECT_EQ(e.GetLine(), 1u);
        EXPECT_EQ(e.GetColumn(), 8u);
        EXPECT_NE(Message(e).find(" Previous line: 'CUT X 1 ;'"), std::string::npos) << Message(e);
        // Debug information in the message is expected only when the debug symbols file sits
        // beside the executable.
        if (misc::FileExists(VerifierUtil::GetModuleDirectory() + L"parserDebugSymbols.bin")) {
            EXPECT_NE(Message(e).find("Debug information: "), std::string::npos) << Message(e);
        }
    }
    EXPECT_EQ(nc.moveRecords.size(), 1u);
}

TEST(NCFileInterpreterFiles, EngagementOutputNeedsAPrecision) {
    Interpreted run;
    try {
        // ENGAGEMENTOUTPUT without ENGAGEMENTPRECISION anywhere in the program is refused.
        run.Run("ENGAGEMENTOUTPUT out.txt ;\n");
        ADD_FAILURE();
    } catch (const twNCFileInterpreter::SemanticErrorException& e) {
        EXPECT_NE(Message(e).find("ENGAGEMENTPRECISION was not specified"), std::string::npos);
    }
    Interpreted ok;
    // The precision may come after the output statement and still be accepted.
    ok.Run("ENGAGEMENTOUTPUT out.txt ;\nENGAGEMENTPRECISION 0.01 ;\n");
    EXPECT_TRUE(ok.nc.engagementOutputGiven);
    // out.txt resolves to the program's directory.
    EXPECT_EQ(ok.nc.engagementOutputFile.GetDirectory(), Wide(ok.directory.Path()) + L"/");
}

TEST(NCProcessDefinition, ResetAndTargets) {
    VerifierUtil::twNCProcessDefinition definition;
    ExpectPoint(definition.stockBox.minimum, 0, 0, 0);
    // With no targets, both -1 and 7 give a null mesh rather than throwing. Once targets exist, an
    // index past the end throws.
    EXPECT_TRUE(definition.GetTargetMesh(-1).IsNull());
    EXPECT_TRUE(definition.GetTargetMesh(7).IsNull());
    definition.targets.resize(2);
    try {
        definition.GetTargetMesh(2);
        ADD_FAILURE();
    } catch (const misc::twException& e) {
        EXPECT_EQ(Message(e), "GetTargetMesh - Could not get target mesh with idx: 2");
    }
    definition.eccentricSpindleOn = true;
    definition.eccentricAxisPosition = {1, 2, 3};
    // Reset clears the targets and the eccentric spindle flag, but leaves the axis position as it
    // was.
    definition.Reset();
    EXPECT_TRUE(definition.targets.empty());
    EXPECT_FALSE(definition.eccentricSpindleOn);
    ExpectPoint(definition.eccentricAxisPosition, 1, 2, 3);
}

} // namespace

namespace {

// A record without a mesh file holds no string; one with a name reads as that name, and every copy
// keeps its own text when the original is renamed, cleared or moved from.
TEST(NCMoveRecord, FileNameReadsAsTextAndCopiesOwnIt) {
    twNCMoveRecord record;
    EXPECT_TRUE(record.fileName.empty());
    EXPECT_EQ(record.fileName.Get(), misc::twstring());
    record.fileName = misc::twstring(L"parts/a.stl");
    const twNCMoveRecord copy = record;
    twNCMoveRecord assigned;
    assigned = record;
    record.fileName = misc::twstring(L"b.stl");
    // The file name is read as a misc::twstring through a const reference.
    const misc::twstring& text = copy.fileName;
    EXPECT_EQ(text, misc::twstring(L"parts/a.stl"));
    EXPECT_EQ(assigned.fileName, copy.fileName);
    twNCMoveRecord moved = std::move(record);
    EXPECT_EQ(moved.fileName, misc::twstring(L"b.stl"));
    moved.fileName = misc::twstring();
    EXPECT_TRUE(moved.fileName.empty());
    // "parts/a.stl" has 11 characters. The copy still holds it after the original was renamed,
    // moved from and cleared.
    EXPECT_EQ(copy.fileName.size(), 11u);
}

void FillAcrossChunks(VerifierUtil::twNCChunkedSequence<twNCMoveRecord>& records) {
    using Sequence = VerifierUtil::twNCChunkedSequence<twNCMoveRecord>;
    // The count spans four chunks, the last holding 5 records.
    const std::size_t count = 3 * Sequence::ChunkSize + 5;
    EXPECT_TRUE(records.empty());
    twNCMoveRecord record;
    // The name is long enough to be stored outside the string object, so every copied record must
    // own separate text.
    record.fileName = L"a name long enough to live outside the string object itself";
    records.push_back(record);
    const twNCMoveRecord* first = &records.front();
    for (std::size_t i = 1; i < count; ++i) {
        record.toolIndex = static_cast<std::int32_t>(i);
        records.push_back(record);
    }
    ASSERT_EQ(records.size(), count);
    // The front record keeps its address after three more chunks are added, so growth never
    // relocates existing records.
    EXPECT_EQ(&records.front(), first);
    EXPECT_EQ(records[Sequence::ChunkSize].toolIndex, static_cast<std::int32_t>(Sequence::ChunkSize));
    EXPECT_EQ(records.back().toolIndex, static_cast<std::int32_t>(count - 1));
    // at checks the index and throws past the end.
    EXPECT_THROW(records.at(count), std::out_of_range);

    std::size_t seen = 0;
    for (const twNCMoveRecord& r : records)
        EXPECT_EQ(r.toolIndex, static_cast<std::int32_t>(seen++ == 0 ? -1 : seen - 1));
    EXPECT_EQ(seen, count);
    EXPECT_EQ(static_cast<std::size_t>(records.end() - records.begin()), count);

    // The copy keeps every record and the long name after the original is cleared. Assigning it
    // back restores the count.
    const Sequence copy(records);
    records.clear();
    EXPECT_TRUE(records.empty());
    ASSERT_EQ(copy.size(), count);
    EXPECT_EQ(copy.back().fileName, record.fileName);
    records = copy;
    EXPECT_EQ(records.size(), count);
}

// Records stay in place and in order across chunks, whether the sequence allocates its chunks or
// takes them from a prefetcher.
TEST(NCChunkedSequence, AppendsAcrossChunksAndKeepsRecordsInPlace) {
    using Sequence = VerifierUtil::twNCChunkedSequence<twNCMoveRecord>;
    for (const bool prefetched : {false, true}) {
        SCOPED_TRACE(prefetched ? "chunks from a prefetcher" : "chunks allocated by the sequence");
        platform::twLargeBlockPrefetcher prefetcher(Sequence::ChunkBytes, 2);
        Sequence records;
        // In the prefetched pass, the sequence takes its chunks from the prefetcher, which is
        // built with a block size of exactly one chunk.
        if (prefetched)
            records.SetChunkSource(&prefetcher);
        FillAcrossChunks(records);
        records.SetChunkSource(nullptr);
    }
}

} // namespace

namespace {

TEST(NCFileInterpreterFiles, CollisionMeshesAndMachineSettings) {
    Interpreted run;
    run.directory.Copy("data/cube.stl", "cube.stl");
    run.directory.Copy("data/cube.stl", "parts/other.stl");
    // "ECCENTRICTOOLSPINDLE OFF;" is accepted without a blank before ';', even with correction
    // off.
    run.Run("COLLISIONFILE cube.stl ;\n"
            "COLLISIONFILE ./cube.stl ;\n"
            "ADDCOLLISIONMESH cube.stl ;\n"
            "COLLISIONMESHSAFETY 1.5 ;\n"
            "WIREPLANES 0 0 1 -5 25 ;\n"
            "ECCENTRICTOOLSPINDLE ON X 1 Y 2 Z 3 NX 0 NY 1 NZ 0 ;\n"
            "ECCENTRICTOOLSPINDLE OFF;\n");
    // The three collision statements yield two entries, and collisionMesh holds a mesh of the
    // cube's 12 triangles.
    EXPECT_EQ(run.nc.collisionMeshes.size(), 2u);
    ASSERT_FALSE(run.nc.collisionMesh.IsNull());
    EXPECT_EQ(run.nc.collisionMesh->GetTriangleCount(), 12u);
    EXPECT_FLOAT_EQ(run.nc.collisionMeshSafety, 1.5f);
    // WIREPLANES sets the normal from its first three values and the two plane positions from the
    // last two.
    ExpectPoint(run.nc.wirePlanesNormal, 0, 0, 1);
    EXPECT_FLOAT_EQ(run.nc.wirePlanePosition1, -5.0f);
    EXPECT_FLOAT_EQ(run.nc.wirePlanePosition2, 25.0f);
    // OFF clears the flag and copies the axis as the instruction holds it (its defaults).
    EXPECT_FALSE(run.nc.eccentricSpindleOn);
    ExpectPoint(run.nc.eccentricAxisPosition, 0, 0, 0);

    // A collision file that does not exist fails with the reader's own error.
    Interpreted missing;
    try {
        missing.Run("COLLISIONFILE nowhere.stl ;\n");
        ADD_FAILURE();
    } catch (const misc::twException& e) {
        // The expected error code is 2255.
        EXPECT_EQ(e.GetErrorCode(), 2255);
    }
}

TEST(NCFileInterpreterFiles, LatheToolWithACuttingPartFile) {
    Interpreted run;
    run.directory.Copy("data/cube.stl", "insert.stl");
    run.Run("LATHETOOL GENERIC CUTTINGFILE insert.stl ;\n");
    ASSERT_EQ(run.nc.tools.size(), 1u);
    // LATHETOOL GENERIC CUTTINGFILE makes one tool of type twGenericExtrudedTool.
    const auto* tool = dynamic_cast<const cadcam::twGenericExtrudedTool*>(run.nc.tools[0].Get());
    ASSERT_NE(tool, nullptr);
    // Whatever the file's size, the holder is the fixed rectangle behind the insert.
    const auto box = tool->GetHolder().GetSolid()->GetPlanarBoundingBox();
    EXPECT_NEAR(box.minX, 0.25, 1e-12);
    EXPECT_NEAR(box.maxX, 1.0, 1e-12);
    EXPECT_NEAR(box.minY, 0.15, 1e-12);
    EXPECT_NEAR(box.maxY, 1.5, 1e-12);

    Interpreted missing;
    try {
        missing.Run("LATHETOOL GENERIC CUTTINGFILE gone.stl ;\n");
        ADD_FAILURE();
    } catch (const misc::twException& e) {
        EXPECT_EQ(e.GetErrorCode(), 2255);
    }
    // A tool whose file is missing is not added.
    EXPECT_TRUE(missing.nc.tools.empty());
}

} // namespace

namespace {

// The example programs a new user opens first must keep working.
TEST(NCFileInterpreterExamples, EveryExampleProgramInterprets) {
    // The folder is looked up relative to the working directory, and the test is skipped without
    // it.
    const fs::path examples = fs::path("..") / ".." / ".." / "examples";
    if (!fs::is_directory(examples))
        GTEST_SKIP() << "no examples folder";
    std::size_t programs = 0;
    for (const auto& entry : fs::directory_iterator(examples)) {
        if (entry.path().extension() != ".nc")
            continue;
        ++programs;
        TestInterpreter nc;
        SCOPED_TRACE(entry.path().string());
        EXPECT_NO_THROW(nc.Interpret(Wide(entry.path()), -0.1f, 0.1f, false));
        // Each example must set a stock, define a tool and produce moves.
        EXPECT_NE(nc.stockKind, 0u);
        EXPECT_FALSE(nc.tools.empty());
        EXPECT_FALSE(nc.moveRecords.empty());
    }
    // At least five example programs must be present.
    EXPECT_GE(programs, 5u);
}

} // namespace

namespace {

TEST(NCFileInterpreterEncodings, TraceNamesTheStepsOfAnInterpretation) {
    Interpreted run;
    misc::twTraceCapture trace;
    // The program is UTF-16 little endian with a mark, so the detection trace names that encoding.
    run.Run(Encode(Decode("CUT X 1 ;\nCUT X 2 ;\n"), 1, true));
    const std::vector<std::string> lines = trace.Lines();
    const auto has = [&](const std::string& text) {
        // Only lines that begin with "TWVUtil: " count.
        for (const std::string& line : lines)
            if (line.rfind("TWVUtil: ", 0) == 0 && line.find(text) != std::string::npos)
                return true;
        return false;
    };
    EXPECT_TRUE(has(":\t Parsing " + (run.directory.Path() / "program.nc").string()));
    EXPECT_TRUE(has(":\t UTF16LE with Byte Order Mark  encoding detected"));
    EXPECT_TRUE(has(":\t Parsing of the NC file in: "));
    EXPECT_TRUE(has(":\t File has 2 moves"));
}

} // namespace
