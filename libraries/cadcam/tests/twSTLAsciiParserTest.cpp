/*
 * Tests the ASCII STL parser, which is fed one byte at a time and reports each finished facet
 * through the overridable OnTriangle. Every text is built from one fixed facet, with Replace
 * making each variant. Collector records the normal and the three corners of each facet. Parse
 * runs the parser under a source name and turns a thrown exception into a failed flag and a
 * message. Expected builds the exact message a syntax error must carry. The cases cover malformed
 * text refused at a known line and column, accepted variants of case, blanks, line ends and colour
 * lines, atof-style numbers, narrowing to float, the order in which points are reported, and the
 * message when there is no source name.
 */
#include "cadcam/twSTLAsciiParser.h"
#include "misc/twException.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <string>
#include <vector>

namespace {

// One facet with normal (0, 0, 1) and corners (0, 0, 0), (1, 0, 0) and (0, 1, 0), each line ended
// by LF; the cases edit its keywords, numbers and line ends with Replace.
const std::string kFacet = "facet normal 0 0 1\n"
                           "outer loop\n"
                           "vertex 0 0 0\n"
                           "vertex 1 0 0\n"
                           "vertex 0 1 0\n"
                           "endloop\n"
                           "endfacet\n";
const std::string kOneFacet = "solid x\n" + kFacet + "endsolid x\n";

// Replaces every occurrence of from by to.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
    // The search resumes past the inserted text, so a replacement that contains from cannot loop
    // for ever. For example, Replace("a\nb", "\n", "\r\n") finds the LF at 1, gives "a\r\nb", then
    // searches from 3 and stops.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Keeps what the parser reports.
template <class T>
struct Collector : cadcam::twASTLParser<T> {
    using Point = cadcam::twTPoint3d<T>;
    // Each entry holds {normal, a, b, c} in the order OnTriangle receives them: index 0 is the
    // normal and 1 to 3 are the corners.
    std::vector<std::array<Point, 4>> triangles;
    void OnTriangle(const Point& n, const Point& a, const Point& b, const Point& c) override {
        triangles.push_back({n, a, b, c});
    }
};

// The outcome of one Parse: the triangles reported before any error, and whether and with what
// message the parser threw.
struct Parsed {
    std::vector<std::array<cadcam::twTPoint3d<double>, 4>> triangles;
    bool failed = false;
    std::wstring message;
};

// Feeds the text byte by byte, as the stream reader does, naming it "in.stl" in messages.
Parsed Parse(const std::string& text) {
    Collector<double> parser;
    // This name is what Expected puts after "File:" in the message.
    parser.SetSourceName(L"in.stl");
    Parsed parsed;
    try {
        // The cast passes bytes above 0x7F, such as those of a byte-order mark, as 0 to 255 rather
        // than as negative chars.
        for (char c : text)
            parser.ProcessCharacter(static_cast<unsigned char>(c));
    } catch (const misc::twException& e) {
        parsed.failed = true;
        parsed.message = e.GetErrorMessage();
        // A syntax error carries error code 0; only its message tells the cases apart.
        EXPECT_EQ(e.GetErrorCode(), 0);
    }
    // Copied after the try, so facets reported before an error are kept as well.
    parsed.triangles = parser.triangles;
    return parsed;
}

// The previous line is quoted with single quotes and the current line, up to and including the
// offending byte, with double quotes; the File part is built from path.
std::wstring Expected(int line, int column, const std::wstring& previous, const std::wstring& current,
                      const std::wstring& path = L"in.stl") {
    return L"\tUnexpected symbol at: " + std::to_wstring(line) + L":" + std::to_wstring(column) +
           L"\n Previous line: '" + previous + L"'\n Current line: \"" + current + L"\"\n File: '" + path +
           L"'\n";
}

} // namespace

// Each malformed text fails at the first byte that cannot continue it, with the line (counted from
// 0), the column (the bytes since the last line feed, the offending one included) and the source.
TEST(STLAsciiParser, SyntaxErrors) {
    // An offending line feed is counted before it is reported, so it shows on the new line at
    // column 0 with an empty current line, as in the "#" case. A capital is accepted only when the
    // rest of the word is also in capitals, so "Solid" fails at its "o", column 2. A CR is kept as
    // part of the previous line.
    struct Case {
        const char* what;
        std::string text;
        int line, column;
        std::wstring previous, current;
    } cases[] = {
        {"capital S, lower-case rest", "Solid x\n" + kFacet, 0, 2, L"", L"So"},
        {"blank before solid", " solid x\n" + kFacet, 0, 1, L"", L" "},
        {"empty line before solid", "\nsolid x\n" + kFacet, 1, 0, L"", L""},
        {"byte-order mark", "\xEF\xBB\xBFsolid x\n" + kFacet, 0, 1, L"", L"\u00EF"},
        {"# directly followed by LF", "#\nsolid x\n" + kFacet, 1, 0, L"#", L""},
        {"solid without a facet", "solid x\nendsolid x\n", 1, 1, L"solid x", L"e"},
        {"TAB in the solid name", "solid a\tb\n" + kFacet, 0, 8, L"", L"solid a\t"},
        {"two blanks between outer and loop", "solid x\n" + Replace(kFacet, "outer loop", "outer  loop"), 2,
         7, L"facet normal 0 0 1", L"outer  "},
        {"TAB between outer and loop", "solid x\n" + Replace(kFacet, "outer loop", "outer\tloop"), 2, 6,
         L"facet normal 0 0 1", L"outer\t"},
        {"comma between coordinates", "solid x\n" + Replace(kFacet, "vertex 1 0 0", "vertex 1,0 0"), 4, 9,
         L"vertex 0 0 0", L"vertex 1,"},
        {"number run into a letter", "solid x\n" + Replace(kFacet, "vertex 0 1 0", "vertex 0 1 0x"), 5, 13,
         L"vertex 1 0 0", L"vertex 0 1 0x"},
        {"mixed-case keyword", "solid x\n" + Replace(kFacet, "facet normal", "Facet normal"), 1, 2,
         L"solid x", L"Fa"},
        {"lower case then capitals", "solid x\n" + Replace(kFacet, "outer", "oUTER"), 2, 2,
         L"facet normal 0 0 1", L"oU"},
        {"TAB between end and loop", "solid x\n" + Replace(kFacet, "endloop", "end\tloop"), 6, 4,
         L"vertex 0 1 0", L"end\t"},
        {"endloop followed by text", "solid x\n" + Replace(kFacet, "endloop", "endloop x"), 6, 9,
         L"vertex 0 1 0", L"endloop x"},
        {"colour line after a facet", "solid x\n" + kFacet + "color 1 1 1\n" + kFacet, 8, 1, L"endfacet",
         L"c"},
        {"comment inside a solid", "solid x\n# note\n" + kFacet, 1, 1, L"solid x", L"#"},
        {"TAB behind endfacet", "solid x\n" + Replace(kFacet, "endfacet", "endfacet\t"), 7, 9, L"endloop",
         L"endfacet\t"},
        {"missing normal keyword", "solid x\nfacet 0 0 1\n", 1, 7, L"solid x", L"facet 0"},
        {"vertex with two numbers", "solid x\n" + Replace(kFacet, "vertex 1 0 0", "vertex 1 0\nvertex"), 5, 1,
         L"vertex 1 0", L"v"},
        {"CR stays in the lines",
         "solid x\r\n" + Replace(Replace(kFacet, "\n", "\r\n"), "outer loop", "outer  loop"), 2, 7,
         L"facet normal 0 0 1\r", L"outer  "},
    };
    for (const Case& c : cases) {
        const Parsed parsed = Parse(c.text);
        // ASSERT stops at the first text that parsed without error, because its message would be
        // empty.
        ASSERT_TRUE(parsed.failed) << c.what;
        EXPECT_EQ(parsed.message, Expected(c.line, c.column, c.previous, c.current)) << c.what;
    }
}

// The end of input is never signalled to the parser, so text that stops inside the second facet or
// right after the "p" of endloop is not an error here. That last case still counts its facet,
// because the triangle is reported at that byte.
TEST(STLAsciiParser, AcceptedTexts) {
    struct Case {
        const char* what;
        std::string text;
        // The number of OnTriangle calls expected once every byte has been fed.
        std::size_t triangles;
    } cases[] = {
        {"one facet, LF", kOneFacet, 1},
        {"one facet, CR LF", Replace(kOneFacet, "\n", "\r\n"), 1},
        {"one facet, CR only", Replace(kOneFacet, "\n", "\r"), 1},
        {"END LOOP and three blanks before facet",
         Replace(Replace(kOneFacet, "endloop", "END LOOP"), "endfacet", "end   facet"), 1},
        {"all in capitals",
         "SOLID X\nFACET NORMAL 0 0 1\nOUTER LOOP\nVERTEX 0 0 0\nVERTEX 1 0 0\nVERTEX 0 1 0\n"
         "ENDLOOP\nENDFACET\nENDSOLID X\n",
         1},
        {"each word its own case",
         Replace(Replace(kOneFacet, "outer loop", "OUTER loop"), "endsolid", "END solid"), 1},
        {"tabs and blank lines between items",
         Replace(Replace(kOneFacet, "\nvertex", "\n\t\n  vertex"), " 0 ", "\t 0\t"), 1},
        {"colour line run into facet", "solid x\ncolor 0.1 0.2 0.5" + kFacet + "endsolid\n", 1},
        {"two colour lines", "solid x\ncolor 1 1 1\nCOLOR 0 0 0.5" + kFacet + "endsolid\n", 1},
        {"colour lines run into each other", "solid x\ncolor 1 1 1color 0 0 0.5\n" + kFacet + "endsolid\n",
         1},
        {"ends right after the p of endloop", kOneFacet.substr(0, kOneFacet.find("endloop") + 7), 1},
        {"ends inside the second facet", "solid x\n" + kFacet + kFacet.substr(0, 40), 1},
        {"only the word solid", "solid", 0},
        {"two solids and a comment", kOneFacet + "# between\n" + kOneFacet, 2},
        {"comment first", "# made by hand\n\n" + kOneFacet, 1},
        {"endsolid without name or line end", "solid\n" + kFacet + "endsolid", 1},
        {"text behind endfacet",
         "solid x\n" + Replace(kFacet, "endfacet", "endfacet ~ anything") + "endsolid\n", 1},
    };
    for (const Case& c : cases) {
        const Parsed parsed = Parse(c.text);
        // The message is printed only to explain an unexpected failure; it is empty otherwise.
        EXPECT_FALSE(parsed.failed) << c.what << ": " << misc::ToUtf8(parsed.message);
        EXPECT_EQ(parsed.triangles.size(), c.triangles) << c.what;
    }
}

// Numbers are read as atof reads them: the longest leading decimal number, 0 when there is none.
TEST(STLAsciiParser, NumberConversion) {
    // Each text replaces the z of the third corner. Since that number ends its line, the LF is the
    // byte that ends the number.
    struct Case {
        const char* text;
        double value;
    } cases[] = {
        {"1.0.0", 1.0},       {"+1", 1.0},     {"-2e1", -20.0}, {".5", 0.5},     {"5.", 5.0},
        {"1E+1", 10.0},       {"e", 0.0},      {"+-", 0.0},     {"1e", 1.0},     {"3-4", 3.0},
        {"-0.25e-1", -0.025}, {"00012", 12.0}, {"0.1", 0.1},    {"1e-400", 0.0},
    };
    for (const Case& c : cases) {
        // "3-4" passes the syntax check but converts only up to the '-'. "1e-400" is below the
        // double range and gives 0.
        const Parsed parsed =
            Parse("solid\n" + Replace(kFacet, "vertex 0 1 0", std::string("vertex 0 1 ") + c.text));
        ASSERT_FALSE(parsed.failed) << c.text << ": " << misc::ToUtf8(parsed.message);
        ASSERT_EQ(parsed.triangles.size(), 1u) << c.text;
        // [0][3] is the third corner of the only facet.
        EXPECT_EQ(parsed.triangles[0][3].z, c.value) << c.text;
    }
}

// The float parser reads at double precision and rounds once; beyond float's range it gives
// infinity, which the translator refuses.
TEST(STLAsciiParser, FloatParserNarrows) {
    // A Collector used directly, without Parse, so any syntax error would escape and fail the test
    // as an uncaught exception.
    Collector<float> parser;
    // 1e39 and -1e39 lie beyond float's largest value, about 3.4e38, and become plus and minus
    // infinity. 1e-50 lies below float's smallest value and becomes 0. 0.1 is rounded once from
    // double, so it equals 0.1f.
    const std::string text = "solid\n" + Replace(Replace(kFacet, "vertex 0 1 0", "vertex 0.1 1e39 -1e39"),
                                                 "vertex 1 0 0", "vertex 1e-50 0 0");
    for (char c : text)
        parser.ProcessCharacter(static_cast<unsigned char>(c));
    ASSERT_EQ(parser.triangles.size(), 1u);
    EXPECT_EQ(parser.triangles[0][3].x, 0.1f);
    EXPECT_EQ(parser.triangles[0][3].y, std::numeric_limits<float>::infinity());
    EXPECT_EQ(parser.triangles[0][3].z, -std::numeric_limits<float>::infinity());
    // [0][2] is the second corner, whose x was 1e-50.
    EXPECT_EQ(parser.triangles[0][2].x, 0.0f);
}

// The actions fire at the bytes that end numbers and points: the corners keep file order, the normal
// is the file's when asked for.
TEST(STLAsciiParser, ParserReportsTrianglesInOrder) {
    Collector<double> parser;
    const std::string text =
        "solid\n" + Replace(kFacet, "vertex 1 0 0", "vertex 1.5 -2 3e2") +
        Replace(Replace(kFacet, "normal 0 0 1", "normal 0 -1 0"), "vertex 0 0 0", "vertex 7 8 9");
    for (char c : text)
        parser.ProcessCharacter(static_cast<unsigned char>(c));
    ASSERT_EQ(parser.triangles.size(), 2u);
    using Point = cadcam::twTPoint3d<double>;
    // Entry 0 is the normal exactly as written in the file, not one computed from the corners.
    EXPECT_EQ(parser.triangles[0][0], (Point{0, 0, 1}));
    EXPECT_EQ(parser.triangles[0][2], (Point{1.5, -2, 300}));
    EXPECT_EQ(parser.triangles[1][0], (Point{0, -1, 0}));
    EXPECT_EQ(parser.triangles[1][1], (Point{7, 8, 9}));
    // The third corner of the second facet keeps kFacet's (0, 1, 0).
    EXPECT_EQ(parser.triangles[1][3], (Point{0, 1, 0}));
}

// The parser reports its syntax error through the same message without a file when it has none.
TEST(STLAsciiParser, MessageWithoutFile) {
    // No SetSourceName call, so the expected message has no "File:" part.
    cadcam::twASTLParser<float> parser;
    try {
        for (char c : std::string("solid x\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nendloop\n"))
            parser.ProcessCharacter(static_cast<unsigned char>(c));
        // Reached only if no byte made the parser throw.
        ADD_FAILURE() << "no error";
    } catch (const misc::twException& e) {
        EXPECT_EQ(e.GetErrorCode(), 0);
        EXPECT_EQ(e.GetErrorMessage(), L"\tUnexpected symbol at: 4:1\n Previous line: 'vertex 0 0 0'\n"
                                       L" Current line: \"e\"\n");
    }
}
