/*
 * Tests the STL file reader: deciding whether a file is binary or ASCII, reading either kind into
 * float or double meshes with and without merged points, taking the normals from the file or
 * computing them, reading colour and material from the 80-byte binary header, and the errors for
 * missing, special, empty, truncated, lying, infinite and cut-off files. Test files are written
 * into a TempDir by the stltest Binary and Ascii builders. Read wraps ReadSTLFile and turns an
 * exception into a test failure. Corners flattens a mesh so that meshes can be compared. Many
 * tests first read a good file into the mesh, so they can check that a refused file leaves it with
 * what it had.
 */
#include "cadcam/twSTLReader.h"
#include "cadcam/twMesh.h"
#include "misc/twException.h"
#include "misc/twFileName.h"

#include "twSTLTestFiles.h"
#include "misc/testing/twSpecialFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

using stltest::Ascii;
using stltest::Binary;
using stltest::Cube;
using stltest::Facet;
using stltest::TempDir;

namespace {

// Reads into a new mesh; a failure is reported with its message and gives an empty mesh.
template <class T>
cadcam::twTMesh<T> Read(const misc::twstring& path, bool merge = false, bool useFileNormals = false) {
    cadcam::twTMesh<T> mesh(1);
    try {
        // ReadSTLFile takes useFileNormals before merge, the reverse of Read's own parameter
        // order.
        cadcam::ReadSTLFile<T>(path, mesh, useFileNormals, merge);
    } catch (const misc::twException& e) {
        ADD_FAILURE() << misc::DescribeException(e);
    }
    return mesh;
}

// The corners of every triangle, in order: equal for two meshes read from the same facets.
template <class T>
std::vector<cadcam::twTPoint3d<T>> Corners(const cadcam::twTMesh<T>& mesh) {
    // Three entries per triangle, taken by index through GetTrianglePoint. Merged and unmerged
    // meshes of the same facets therefore give equal lists even though their point arrays differ.
    std::vector<cadcam::twTPoint3d<T>> corners;
    for (std::size_t t = 0; t < mesh.GetTriangleCount(); ++t)
        for (int c = 0; c < 3; ++c)
            corners.push_back(mesh.GetTrianglePoint(t, c));
    return corners;
}

std::wstring MessageOf(const misc::twException& e) {
    return e.GetErrorMessage();
}

// Facet holds the normal first and then the corners a, b and c.
const std::vector<Facet> kOneFacet = {{{0, 0, 1}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}}};

} // namespace

// ---------------------------------------------------------------------------------------------
// Binary or ASCII

TEST(STLReader, KindDecision) {
    // A binary file is 80 header bytes, a 4-byte count and 50 bytes per record: 84 + 50 = 134
    // bytes for one triangle and 184 for two. Both headers start with "solid" so that they look
    // like text.
    const std::string binary134 = Binary(kOneFacet, "solid header of a one-triangle binary file");
    const std::string binary184 =
        Binary({kOneFacet[0], kOneFacet[0]}, "solid header of a two-triangle binary file");
    // 160 bytes with "facet" at 100, but a zero byte at 90, before it; the case expects binary.
    std::string zeroHides(160, 'x');
    zeroHides.replace(100, 5, "facet");
    zeroHides[90] = '\0';
    std::string wordAfter80(160, 'x');
    wordAfter80.replace(150, 5, "facet");
    std::string wordBefore80(160, 'x');
    wordBefore80.replace(0, 5, "solid");
    std::string keywordAt155(160, ' ');
    keywordAt155.replace(155, 5, "outer");
    std::string upperKeyword(160, 'x');
    upperKeyword.replace(120, 6, "VERTEX");
    std::string mixedKeyword(160, 'x');
    mixedKeyword.replace(120, 6, "Vertex");
    std::string small159(159, 'x');
    small159.replace(100, 6, "\nsolid");
    std::string small159Upper(159, 'x');
    small159Upper.replace(100, 6, "\nSOLID");
    // As the cases expect: below 160 bytes, a lower-case or all-capital "solid" at the start of
    // the file or after a blank or line feed makes the file ASCII. From 160 bytes on, a lower-case
    // or all-capital keyword beyond the first 80 bytes, with no zero byte before it, makes it
    // ASCII. Mixed case counts as binary, and so does an empty file. The 134-byte binary file with
    // a "solid" header is therefore judged ASCII, while the 184-byte one is judged binary.
    struct Case {
        const char* what;
        std::string bytes;
        bool binary;
    } cases[] = {
        {"empty file", "", true},
        {"small file with a solid line", "solid x\nfacet", false},
        {"small file with solid inside a line", "abc solidx\n", false},
        {"small file, solid split by a line feed", "sol\nid\n", true},
        {"159 bytes, solid on its second line", small159, false},
        {"159 bytes, SOLID in capitals", small159Upper, false},
        {"small file, mixed case Solid", "Solid x\n", true},
        {"160 bytes, keyword at 150", wordAfter80, false},
        {"160 bytes, keyword at 155", keywordAt155, false},
        {"160 bytes, keyword in capitals", upperKeyword, false},
        {"160 bytes, keyword in mixed case", mixedKeyword, true},
        {"160 bytes, solid only in the first 80", wordBefore80, true},
        {"160 bytes, zero byte before the keyword", zeroHides, true},
        {"binary, solid header, one triangle (134 bytes)", binary134, false},
        {"binary, solid header, two triangles (184 bytes)", binary184, true},
        {"ASCII cube", Ascii(Cube()), false},
        {"binary cube", Binary(Cube()), true},
    };
    TempDir dir;
    int n = 0;
    for (const Case& c : cases) {
        // Each case gets its own file name, so no file is overwritten while the loop runs.
        const misc::twstring path = dir.Write("kind" + std::to_string(n++) + ".stl", c.bytes);
        EXPECT_EQ(cadcam::IsBinarySTLFile(misc::twFileName(path, false)), c.binary) << c.what;
    }
}

// ---------------------------------------------------------------------------------------------
// The same cube, binary and ASCII

TEST(STLReader, CubeBinaryAndAsciiGiveEqualMeshes) {
    TempDir dir;
    const misc::twstring binary = dir.Write("cube_binary.stl", Binary(Cube()));
    const misc::twstring ascii = dir.Write("cube_ascii.stl", Ascii(Cube()));
    // The same cube again, this time written with CR LF line ends and the builder's third argument
    // set.
    const misc::twstring asciiUpperCrLf = dir.Write("cube_upper.stl", Ascii(Cube(), "\r\n", true));
    for (const misc::twstring* path : {&binary, &ascii, &asciiUpperCrLf}) {
        for (bool merge : {false, true}) {
            const auto mesh = Read<float>(*path, merge);
            EXPECT_EQ(mesh.GetTriangleCount(), 12u);
            // Unmerged meshes hold three points per triangle, 12 × 3 = 36. Merged meshes hold the
            // cube's 8 corners.
            EXPECT_EQ(mesh.GetPoints().size(), merge ? 8u : 36u);
            // Every variant must give the same corners as the binary file read with the same merge
            // flag.
            EXPECT_EQ(Corners(mesh), Corners(Read<float>(binary, merge)));
            const auto meshDouble = Read<double>(*path, merge);
            EXPECT_EQ(meshDouble.GetPoints().size(), merge ? 8u : 36u);
            EXPECT_EQ(meshDouble.GetTriangleCount(), 12u);
        }
    }
    // Unmerged, the points are the corners in file order; the normals are computed from them.
    const auto mesh = Read<float>(binary);
    const auto cube = Cube();
    for (std::size_t t = 0; t < cube.size(); ++t) {
        EXPECT_EQ(mesh.GetPoints()[3 * t], cube[t].a);
        // With file normals off, each triangle's normal must equal Cross(c - b, a - b) exactly.
        const auto expected = cadcam::Cross(cube[t].c - cube[t].b, cube[t].a - cube[t].b);
        EXPECT_EQ(mesh.GetTriangles()[t].normal, expected);
    }
}

// Binary files store floats, so a double mesh holds each float value exactly as widened. An ASCII
// file holds printed digits, which are read as a double.
TEST(STLReader, DoubleMeshWidensTheFileFloats) {
    TempDir dir;
    const std::vector<Facet> facets = {{{0, 0, 1}, {0.1f, 0, 0}, {1, 0.3f, 0}, {0, 1, 0.7f}}};
    const auto binary = Read<double>(dir.Write("widen.stl", Binary(facets)));
    ASSERT_EQ(binary.GetPoints().size(), 3u);
    // 0.1f widened to double is about 0.10000000149, not the 0.100000001 that the ASCII file
    // yields.
    EXPECT_EQ(binary.GetPoints()[0].x, static_cast<double>(0.1f));
    EXPECT_EQ(binary.GetPoints()[1].y, static_cast<double>(0.3f));
    // Text is read at double precision: the printed digits of 0.1f are not 0.1f itself.
    const auto ascii = Read<double>(dir.Write("widen_ascii.stl", Ascii(facets)));
    ASSERT_EQ(ascii.GetPoints().size(), 3u);
    EXPECT_EQ(ascii.GetPoints()[0].x, 0.100000001);
    EXPECT_EQ(ascii.GetPoints()[1].y, 0.300000012);
}

TEST(STLReader, FileNormalsWhenAsked) {
    TempDir dir;
    // The normal (0, 0, 7) differs from the computed one. With b = (1, 0, 0), c - b = (-1, 1, 0)
    // and a - b = (-1, 0, 0), whose cross product is (0, 0, 1).
    const std::vector<Facet> facets = {{{0, 0, 7}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}}};
    for (const std::string& bytes : {Binary(facets), Ascii(facets)}) {
        // The same path is rewritten, first with the binary bytes and then with the ASCII bytes.
        const misc::twstring path = dir.Write("normals.stl", bytes);
        EXPECT_EQ(Read<float>(path, false, true).GetTriangles()[0].normal,
                  (cadcam::twTPoint3d<float>{0, 0, 7}));
        EXPECT_EQ(Read<float>(path, false, false).GetTriangles()[0].normal,
                  (cadcam::twTPoint3d<float>{0, 0, 1}));
    }
}

// ---------------------------------------------------------------------------------------------
// Header colour

TEST(STLReader, HeaderColorAndMaterial) {
    // Builds an 80-byte header of '.' with text placed at offset at.
    auto header = [](std::size_t at, const std::string& text) {
        std::string h(80, '.');
        h.replace(at, text.size(), text);
        return h;
    };
    // ",MATERIAL=" and 12 material bytes, 22 bytes in all.
    const std::string material = ",MATERIAL=ABCDEFGHIJKL";
    struct Case {
        const char* what;
        std::string header;
        bool hasColor;
        std::string color;
        bool hasMaterial;
    } cases[] = {
        {"no colour", header(0, "plain header"), false, "", false},
        {"colour at 0", header(0, "COLOR=rgba"), true, "rgba", false},
        {"colour and material at 0", header(0, "COLOR=rgba" + material), true, "rgba", true},
        {"colour and material at 48", header(48, "COLOR=wxyz" + material), true, "wxyz", true},
        {"colour at 49, material cut off", header(49, "COLOR=wxyz" + material.substr(0, 21)), true, "wxyz",
         false},
        {"colour at 70", header(70, "COLOR=1234"), true, "1234", false},
        {"colour at 71 is outside", header(71, "COLOR=123"), false, "", false},
        {"material not directly behind", header(0, "COLOR=rgba " + material), true, "rgba", false},
        {"first of two", header(0, "COLOR=1111COLOR=2222"), true, "1111", false},
    };
    // "COLOR=" and its 4 bytes take 10 bytes. At 70 they end exactly at byte 80, while at 71 the
    // last colour byte would lie outside the header. The material must follow directly and fit
    // whole: 48 + 10 + 22 = 80 fits, but from 49 only 21 of its 22 bytes fit. Only the first
    // "COLOR=" counts.
    for (const Case& c : cases) {
        ASSERT_EQ(c.header.size(), 80u) << c.what;
        cadcam::twSTLColorInfo info;
        info.hasMaterial = true; // reset by a binary read
        cadcam::ReadSTLHeaderColor(reinterpret_cast<const unsigned char*>(c.header.data()), info);
        EXPECT_EQ(info.hasColor, c.hasColor) << c.what;
        EXPECT_EQ(info.hasMaterial, c.hasMaterial) << c.what;
        if (c.hasColor) {
            // The colour is the 4 bytes that follow "COLOR=".
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(info.color), 4), c.color) << c.what;
        }
        if (c.hasMaterial) {
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(info.material), 12), "ABCDEFGHIJKL")
                << c.what;
        }
    }
}

TEST(STLReader, ColorInfoThroughTheFileReader) {
    TempDir dir;
    const misc::twstring binary =
        dir.Write("color.stl", Binary(Cube(), "COLOR=\x10\x20\x30\xFF,MATERIAL=0123456789AB"));
    cadcam::twTMesh<float> mesh(1);
    cadcam::twSTLColorInfo info;
    // The same mesh and info are reused by the ASCII read below, to show what that read changes.
    cadcam::ReadSTLFile<float>(misc::twFileName(binary, false), mesh, info, false, true);
    EXPECT_TRUE(info.hasColor);
    EXPECT_EQ(info.color[3], 0xFF);
    EXPECT_TRUE(info.hasMaterial);
    EXPECT_EQ(info.material[11], 'B');

    // ASCII text has no header: hasColor is cleared, hasMaterial and the bytes are left alone.
    const misc::twstring ascii = dir.Write("color_ascii.stl", Ascii(Cube()));
    cadcam::ReadSTLFile<float>(misc::twFileName(ascii, false), mesh, info, false, true);
    EXPECT_FALSE(info.hasColor);
    EXPECT_TRUE(info.hasMaterial);
    EXPECT_EQ(info.material[11], 'B');
}

// ---------------------------------------------------------------------------------------------
// Files that are not there, empty, truncated or lying

TEST(STLReader, MissingFile) {
    TempDir dir;
    const misc::twstring path = dir.Path("missing.stl");
    cadcam::twTMesh<float> mesh(1);
    try {
        cadcam::ReadSTLFile<float>(path, mesh, false, false);
        ADD_FAILURE() << "no error for a missing file";
    } catch (const cadcam::twSTLParserException& e) {
        EXPECT_EQ(e.GetErrorCode(), 2255);
        // rfind with position 0 checks that the message starts with the text.
        EXPECT_EQ(MessageOf(e).rfind(L"File not found !", 0), 0u);
        EXPECT_NE(MessageOf(e).find(path), std::wstring::npos) << misc::DescribeException(e);
    }
}

// The shared double mesh the tool builders load: always a new millimetre mesh in the pointer, read
// with the merge flag as given; on failure the pointer already holds the new, empty mesh.
TEST(STLReader, CreateSharedDoubleMesh) {
    TempDir dir;
    const misc::twstring cube = dir.Write("cube.stl", Binary(Cube()));
    const struct {
        const char* name;
        misc::twstring path;
        bool merge;
        std::size_t points;
        int error;
    } cases[] = {{"unmerged", cube, false, 36, 0},
                 {"merged", cube, true, 8, 0},
                 {"missing file", dir.Path("missing.stl"), true, 0, 2255}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Built with 2 so that GetUnits() == 1 afterwards, together with the changed pointer,
        // shows the mesh was replaced.
        misc::twAutoPointer<cadcam::twTMesh<double>> mesh(new cadcam::twTMesh<double>(2));
        const cadcam::twTMesh<double>* previous = mesh.Get();
        try {
            cadcam::twTMesh<double>::CreateShared(mesh, c.path, c.merge);
            // Reached only without an exception, so a case that expects an error fails here.
            EXPECT_EQ(c.error, 0);
        } catch (const misc::twException& e) {
            EXPECT_EQ(e.GetErrorCode(), c.error) << misc::DescribeException(e);
        }
        ASSERT_FALSE(mesh.IsNull());
        EXPECT_NE(mesh.Get(), previous);
        EXPECT_EQ(mesh->GetUnits(), 1);
        EXPECT_EQ(mesh->GetPoints().size(), c.points);
        // After a failure the new mesh stays empty: no points and no triangles.
        EXPECT_EQ(mesh->GetTriangleCount(), c.error == 0 ? 12u : 0u);
    }
}

// A FIFO would block the read for ever and a device would read as endless or no data: both, and
// directories and sockets, are refused by name before anything opens them, with the reader's own
// error for a file it cannot find naming the path and what it is, and the mesh keeps what it had.
TEST(STLReader, PathsThatNameNoRegularFile) {
    // Every entry is tried through both ReadSTLFile overloads: by plain path, and by twFileName
    // together with colour info.
    twtest::twSpecialFiles special;
    for (const auto& entry : special.Entries())
        for (const bool asFileName : {false, true}) {
            SCOPED_TRACE(entry.label);
            cadcam::twTMesh<double> mesh(1);
            cadcam::twSTLColorInfo info;
            try {
                if (asFileName)
                    cadcam::ReadSTLFile<double>(misc::twFileName(entry.path, false), mesh, info, false, true);
                else
                    cadcam::ReadSTLFile<double>(entry.path, mesh, false, false);
                ADD_FAILURE() << "accepted";
            } catch (const cadcam::twSTLParserException& e) {
                EXPECT_EQ(e.GetErrorCode(), 2255);
                EXPECT_EQ(misc::ToUtf8(e.GetErrorMessage()),
                          "File not found ! [" + misc::ToUtf8(entry.path) + ": it is " + entry.kind + "]");
                // The full message also carries the reader's own "Cannot read" detail, which
                // GetErrorMessage leaves out.
                EXPECT_NE(e.GetFullMessage().find(L"Cannot read '" + entry.path + L"': it is "),
                          std::wstring::npos)
                    << misc::DescribeException(e);
            }
            EXPECT_EQ(mesh.GetTriangleCount(), 0u);
        }
}

// An empty file is neither an error nor a read: the mesh keeps the cube's 12 triangles and info
// keeps hasColor.
TEST(STLReader, EmptyFileLeavesTheMeshAlone) {
    TempDir dir;
    auto mesh = Read<float>(dir.Write("cube.stl", Binary(Cube())));
    cadcam::twSTLColorInfo info;
    info.hasColor = true;
    cadcam::ReadSTLFile<float>(misc::twFileName(dir.Write("empty.stl", ""), false), mesh, info, false, false);
    EXPECT_EQ(mesh.GetTriangleCount(), 12u);
    EXPECT_TRUE(info.hasColor);
}

// Every malformed binary file is refused with the reader's error naming the file, before anything is
// sized from its count, and the mesh keeps what it had.
TEST(STLReader, TruncatedAndLyingBinaryFiles) {
    const std::string cube = Binary(Cube());
    // Long enough that, as asserted below, it is judged binary. Its count field then holds text
    // bytes, which announce more triangles than the file contains.
    std::string textAsBinary = "solid " + std::string(200, 'n') + "\nfacet normal 0 0 1\n";
    struct Case {
        const char* what;
        std::string bytes;
        int code;
        std::wstring detail;
    } cases[] = {
        {"count 0", Binary({}, "header"), 3511, L"0 triangles"},
        {"count 0 with records behind", Binary(Cube(), "header", 0), 3511, L"0 triangles"},
        {"header only", std::string(80, 'h'), 2148, L"the file ends inside the triangle count"},
        {"cut inside the header", std::string(50, 'h'), 2148, L"the file ends inside the 80-byte header"},
        {"cut inside the count", std::string(82, 'h'), 2148, L"the file ends inside the triangle count"},
        {"last record cut short", cube.substr(0, cube.size() - 1), 3511,
         L"12 triangles announced, they need 684 bytes, the file has 683"},
        {"one record missing", cube.substr(0, cube.size() - 50), 3511,
         L"12 triangles announced, they need 684 bytes, the file has 634"},
        {"count far too large", Binary(Cube(), "header", 0xFFFFFFFFu), 3511,
         L"4294967295 triangles announced, they need 214748364834 bytes, the file has 684"},
        {"text taken for binary", textAsBinary, 3511, L"triangles announced"},
    };
    TempDir dir;
    int n = 0;
    for (const Case& c : cases) {
        const misc::twstring path = dir.Write("bad" + std::to_string(n++) + ".stl", c.bytes);
        // Each case must take the binary path, so that the errors tested come from the binary
        // reader.
        ASSERT_TRUE(cadcam::IsBinarySTLFile(misc::twFileName(path, false))) << c.what;
        auto mesh = Read<float>(dir.Write("good.stl", cube));
        try {
            cadcam::ReadSTLFile<float>(path, mesh, false, true);
            ADD_FAILURE() << c.what << ": no error";
        } catch (const cadcam::twSTLParserException& e) {
            EXPECT_EQ(e.GetErrorCode(), c.code) << c.what;
            const std::wstring message = MessageOf(e);
            // The message must start with the code's standard text, then " [", the path and ": ".
            EXPECT_EQ(
                message.rfind(cadcam::twSTLParserException::MessageFor(c.code) + L" [" + path + L": ", 0), 0u)
                << c.what << ": " << misc::DescribeException(e);
            // The detail gives the sizes: the 12-triangle cube needs 84 + 12 × 50 = 684 bytes. A
            // count of 4294967295 needs 4294967295 × 50 + 84 = 214748364834 bytes.
            EXPECT_NE(message.find(c.detail), std::wstring::npos)
                << c.what << ": " << misc::DescribeException(e);
        }
        EXPECT_EQ(mesh.GetTriangleCount(), 12u) << c.what;
    }
}

// A file with more bytes than its count announces: the rest is not read.
TEST(STLReader, BytesAfterTheRecordsAreIgnored) {
    TempDir dir;
    // The count announces 2 while 12 records and extra text follow, so only the first two records
    // are read.
    const auto mesh = Read<float>(dir.Write("tail.stl", Binary(Cube(), "header", 2) + "trailing garbage"));
    EXPECT_EQ(mesh.GetTriangleCount(), 2u);
}

TEST(STLReader, InfinityNamesFileAndTriangle) {
    TempDir dir;
    std::vector<Facet> facets = Cube();
    facets[4].b.z = -std::numeric_limits<float>::infinity();
    std::vector<Facet> marked = Cube();
    // 12345 marks the coordinate uniquely in the text, so the replacement below puts -1e39 into
    // the same triangle as the binary case.
    marked[4].b.z = 12345;
    std::string ascii = Ascii(marked);
    ascii.replace(ascii.find("12345"), 5, "-1e39"); // beyond float, read as negative infinity
    for (const std::string& bytes : {Binary(facets), ascii}) {
        const misc::twstring path = dir.Write("infinite.stl", bytes);
        auto mesh = Read<float>(dir.Write("good.stl", Binary(Cube())));
        try {
            cadcam::ReadSTLFile<float>(path, mesh, false, false);
            ADD_FAILURE() << "no error";
        } catch (const misc::twException& e) {
            EXPECT_EQ(e.GetErrorCode(), 3514);
            // facets[4] is reported as triangle 5: the message counts triangles from 1.
            EXPECT_EQ(MessageOf(e),
                      L"Operation failed because meshes have infinity points [" + path + L": triangle 5]");
        }
        EXPECT_EQ(mesh.GetTriangleCount(), 12u);
    }
}

TEST(STLReader, ExceptionClass) {
    const cadcam::twSTLParserException e(3507, nullptr);
    EXPECT_EQ(e.GetErrorCode(), 3507);
    EXPECT_EQ(
        e.GetErrorMessage(),
        L"Found word 'end' but not detected any of \n keywords' : 'end solid', 'end loop' ,'end facet' ");
    // A code without a message of its own gives this generic text.
    EXPECT_EQ(cadcam::twSTLParserException(42, nullptr).GetErrorMessage(), L"Unknown exception.");
    const auto clone = e.Clone();
    EXPECT_EQ(clone->GetErrorCode(), 3507);
    EXPECT_THROW(clone->Rethrow(), cadcam::twSTLParserException);
    // EXPECT_THROW also accepts a type derived from twParserException.
    EXPECT_THROW(e.Rethrow(), misc::twParserException);
}

// ---------------------------------------------------------------------------------------------
// ASCII files

// A syntax error names the file, line and column, and leaves the mesh with what it had.
TEST(STLReader, AsciiSyntaxErrorNamesTheFile) {
    TempDir dir;
    auto mesh = Read<float>(dir.Write("good.stl", Binary(Cube())));
    const misc::twstring path =
        dir.Write("bad.stl", "solid x\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nendloop\n");
    try {
        cadcam::ReadSTLFile<float>(path, mesh, false, true);
        ADD_FAILURE() << "no error";
    } catch (const misc::twException& e) {
        EXPECT_EQ(e.GetErrorCode(), 0);
        // The parser's message, now followed by the full path of the file.
        EXPECT_EQ(MessageOf(e),
                  L"\tUnexpected symbol at: 4:1\n Previous line: 'vertex 0 0 0'\n Current line: \"e\"\n"
                  L" File: '" +
                      path + L"'\n");
    }
    EXPECT_EQ(mesh.GetTriangleCount(), 12u);
}

// "solid" alone is an ASCII file without facets: an empty mesh, not the binary count error.
TEST(STLReader, AsciiWithoutFacetsGivesAnEmptyMesh) {
    TempDir dir;
    auto mesh = Read<float>(dir.Write("good.stl", Binary(Cube())));
    // "solid" alone is judged ASCII. Unlike an empty file, it replaces the mesh's contents with
    // nothing.
    cadcam::ReadSTLFile<float>(dir.Write("solid.stl", "solid"), mesh, false, true);
    EXPECT_EQ(mesh.GetTriangleCount(), 0u);
    EXPECT_TRUE(mesh.GetPoints().empty());
}

// Degenerate facets are dropped as in binary files.
TEST(STLReader, AsciiDegenerateFacetsAreDropped) {
    TempDir dir;
    std::vector<Facet> facets = Cube();
    // With two coincident corners facet 4 is degenerate, leaving 11 of 12.
    facets[3].b = facets[3].a; // coincident corners
    EXPECT_EQ(Read<float>(dir.Write("whole.stl", Ascii(facets))).GetTriangleCount(), 11u);
}

// Text may end anywhere between facets (the end of a file is not a syntax event), but a file that
// ends inside a facet, before its "endloop" is complete, is refused naming the file, the facet and
// the position, and the mesh keeps what it had: reading it without that facet would be silently
// wrong data.
TEST(STLReader, AsciiFileEndingInsideAFacetIsRefused) {
    const std::string cube = Ascii(Cube());
    // Cuts the cube's text at the start of the marker's occurrence (counted from 0) plus extra
    // bytes. Each facet has one "endloop", so upTo("endloop", 6, 7) ends right after the "p" of
    // the seventh facet's endloop.
    const auto upTo = [&](const std::string& marker, std::size_t occurrence, std::size_t extra) {
        std::size_t at = 0;
        for (std::size_t k = 0; k <= occurrence; ++k)
            at = cube.find(marker, k == 0 ? 0 : at + 1);
        return cube.substr(0, at + extra);
    };
    const struct {
        const char* name;
        std::string text;
        std::size_t facet;     // the facet cut off, 0 when the text is accepted
        std::size_t triangles; // when accepted
    } cases[] = {
        {"inside the first facet keyword", upTo("facet", 0, 3), 1, 0},
        {"inside the first normal", upTo("normal", 0, 10), 1, 0},
        {"after the third vertex", upTo("endloop", 4, 0), 5, 0},
        {"inside endloop", upTo("endloop", 6, 5), 7, 0},
        {"lower case facet after a colour run", "solid x\ncolor 1 2 0.5f", 1, 0},
        {"upper case facet after a colour run", "solid x\ncolor 1 2 0.5FAC", 1, 0},
        {"right after the p of endloop", upTo("endloop", 6, 7), 0, 7},
        {"after endfacet, without endsolid", upTo("endloop", 6, 7) + "\n  endfacet\n", 0, 7},
        {"a solid without facets", "solid x\ncolor 1 2 3\n", 0, 0},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A one-facet mesh, so a refused file must leave exactly 1 triangle.
        auto mesh = Read<float>(dir.Write("before.stl", Binary(kOneFacet)));
        const misc::twstring path = dir.Write("cut.stl", c.text);
        try {
            cadcam::ReadSTLFile<float>(path, mesh, false, false);
            EXPECT_EQ(c.facet, 0u) << "accepted a cut facet";
            EXPECT_EQ(mesh.GetTriangleCount(), c.triangles);
        } catch (const cadcam::twSTLParserException& e) {
            ASSERT_NE(c.facet, 0u) << misc::DescribeException(e);
            const std::size_t lastLineFeed = c.text.rfind('\n');
            // The expected position follows the parser's rule: the line is the number of LFs
            // before the end, counted from 0, and the column is the number of bytes after the last
            // LF. For "solid x\ncolor 1 2 0.5f" that gives 1:14.
            const std::size_t line = static_cast<std::size_t>(std::count(c.text.begin(), c.text.end(), '\n'));
            const std::size_t column =
                c.text.size() - (lastLineFeed == std::string::npos ? 0 : lastLineFeed + 1);
            EXPECT_EQ(e.GetErrorCode(), cadcam::kSTLUnexpectedEnd);
            EXPECT_EQ(MessageOf(e), L"Unexpected end of input stream occured when reading .stl file [" +
                                        path + L": the file ends inside facet " + std::to_wstring(c.facet) +
                                        L", at " + std::to_wstring(line) + L":" + std::to_wstring(column) +
                                        L"]");
            EXPECT_EQ(mesh.GetTriangleCount(), 1u);
        }
    }
}

// Records are taken in batches and the stream reads in pages: a file of many records, whose records
// straddle both kinds of boundary, gives every triangle in file order.
TEST(STLReader, ManyRecordsAcrossBatchesAndPages) {
    // The third corner's z varies as i % 7, so the corners that are not on the x axis differ from
    // one another.
    std::vector<Facet> facets;
    for (int i = 0; i < 9000; ++i) {
        const float x = static_cast<float>(i);
        facets.push_back({{0, 0, 1}, {x, 0, 0}, {x + 1, 0, 0}, {x, 1, static_cast<float>(i % 7)}});
    }
    TempDir dir;
    // 84 + 9000 × 50 = 450084 bytes, with records crossing batch and page boundaries.
    const auto mesh = Read<float>(dir.Write("many.stl", Binary(facets)));
    ASSERT_EQ(mesh.GetTriangleCount(), facets.size());
    for (std::size_t t = 0; t < facets.size(); ++t) {
        ASSERT_EQ(mesh.GetTrianglePoint(t, 0), facets[t].a) << t;
        ASSERT_EQ(mesh.GetTrianglePoint(t, 2), facets[t].c) << t;
    }
    // Merged, neighbouring triangles share their corners on the x axis.
    const auto merged = Read<float>(dir.Write("many.stl", Binary(facets)), true);
    // Corners a and b lie on the x axis at x = 0 to 9000, which gives 9001 shared points. Each of
    // the 9000 third corners has its own x, so none of them merge.
    EXPECT_EQ(merged.GetPoints().size(), 9001u + 9000u);
}
