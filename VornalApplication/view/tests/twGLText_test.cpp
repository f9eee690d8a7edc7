/*
 * Tests twGLText by drawing into an offscreen GL context and comparing the lit pixels with a
 * bitmap built from the embedded glyph table at the expected pen positions. The TextTest fixture
 * makes the context current, sets a projection matching the window, clears to black and releases
 * the context in its destructor. Other tests read the shared font state through the static
 * getters, check GL list and raster state directly, and look for trace lines captured while no
 * context is current or a list is open. The font state is shared, so each test relies on every
 * earlier instance having been destroyed.
 */
#include "misc/twTrace.h"
#include "platform/twGLCurrentContext.h"
#include "platform/twOffscreenGL.h"
#include "view/twGLText.h"
#include "view/twGLTextGlyphs.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

namespace {

// The ending of the trace line twGLText.cpp writes when no context is current: the message between
// the ":\t" prefix and the " \n" suffix.
constexpr char NoContext[] = ":\t OpenGL context does not exist  - return silent \n";

// True if any captured line starts with the twGLText.cpp trace prefix and ends with the given
// text; whatever stands between the two is ignored.
bool Traced(const misc::twTraceCapture& capture, const std::string& ending) {
    const std::vector<std::string> lines = capture.Lines();
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.rfind("VNApp: twGLText.cpp (", 0) == 0 && line.size() >= ending.size() &&
               line.compare(line.size() - ending.size(), ending.size(), ending) == 0;
    });
}

// Only characters 32..127 are valid here, because the table starts at FirstCharacter; Glyph(127)
// reads index 95, the last entry.
const twGlyphBitmap& Glyph(int character) {
    return twGLTextGlyphFont.glyphs[character - twGlyphFont::FirstCharacter];
}

bool IsBlank(const twGlyphBitmap& glyph) {
    return std::all_of(glyph.bits.begin(), glyph.bits.end(), [](auto b) { return b == 0; });
}

// A context whose window coordinates are world coordinates, so that a text drawn at (x, y) has its
// pen at pixel (x, y) on the baseline.
class TextTest : public ::testing::Test {
protected:
    // Wide enough for the 261-glyph case, which needs 4 + 260 * 8 + 16 pixels, with room to spare.
    static constexpr int Width = 2200;
    static constexpr int Height = 24;
    static constexpr int PenX = 4;
    static constexpr int Baseline = 6;

    // The projection maps world coordinates one to one onto window pixels, so pixel indices in
    // Expected and Drawn match raster positions.
    TextTest() : context_(Width, Height) {
        context_.MakeCurrent();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, Width, 0, Height, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }
    ~TextTest() override { context_.ReleaseCurrent(); }

    // The pixels a row of glyphs must set, each glyph from the embedded table at its pen position.
    static std::vector<bool> Expected(const std::vector<int>& characters) {
        // Row-major with index y * Width + x, the same layout Drawn fills.
        std::vector<bool> lit(static_cast<std::size_t>(Width) * Height, false);
        for (std::size_t k = 0; k < characters.size(); ++k) {
            const twGlyphBitmap& glyph = Glyph(characters[k]);
            for (int row = 0; row < twGlyphBitmap::Height; ++row) {
                for (int column = 0; column < twGlyphBitmap::Width; ++column) {
                    // Glyph k starts k advances right of the pen, e.g. the second glyph's column 0
                    // lands at x = 4 + 8 = 12.
                    const int x = PenX + static_cast<int>(k) * twGlyphFont::Advance + column;
                    // Row 0 of the bitmap lies descent rows below the baseline, matching the y
                    // origin CompileGlyphLists gives glBitmap.
                    const int y = Baseline - twGLTextGlyphFont.descent + row;
                    // Glyph bitmaps are 16 wide and may spill past the last cell; pixels beyond
                    // the window are dropped, as the framebuffer would clip them.
                    if (glyph.IsSet(column, row) && x < Width) {
                        lit[static_cast<std::size_t>(y) * Width + x] = true;
                    }
                }
            }
        }
        return lit;
    }

    std::vector<bool> Drawn() {
        const platform::OffscreenImage image = context_.ReadPixels();
        std::vector<bool> lit(static_cast<std::size_t>(Width) * Height);
        for (int y = 0; y < Height; ++y) {
            for (int x = 0; x < Width; ++x) {
                // A pixel counts as lit when its first (red) channel is above 127, which the white
                // text passes and the black clear does not.
                lit[static_cast<std::size_t>(y) * Width + x] = image.At(x, y)[0] > 127;
            }
        }
        return lit;
    }

    platform::OffscreenGLContext context_;
};

// The parameterised cases tell the space, 'A' and the 127 glyph apart by their pixels; this checks
// that those glyphs really differ and that the font has a descent.
TEST(TextGlyphTable, TheCharactersTheTestsLeanOnLookDifferent) {
    EXPECT_TRUE(IsBlank(Glyph(' ')));
    EXPECT_FALSE(IsBlank(Glyph('A')));
    EXPECT_FALSE(IsBlank(Glyph(127)));
    EXPECT_NE(Glyph('A').bits, Glyph(127).bits);
    EXPECT_GT(twGLTextGlyphFont.descent, 0);
}

struct TextCase {
    const char* name;
    std::string text;
    std::vector<int> glyphs;
    friend void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }
};

class TextGlyphs : public TextTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(TextGlyphs, EachByteDrawsItsGlyphAtTheNextPenPosition) {
    const TextCase& c = GetParam();
    {
        twGLText text;
        text.DrawText({PenX, Baseline, 0}, 1, 1, 1, 1, c.text);
    }
    EXPECT_EQ(Drawn(), Expected(c.glyphs));
}

// Byte mapping per GlyphOf: 0x85 lies in 128..159 and draws glyph 127, while 0xE4, tab, NUL, 0x1F,
// 0xA0 and 0xFF draw a space. The NUL case builds its string with an explicit length so the byte
// is kept. The 261-byte case goes out as two glCallLists calls, 256 then 5, and checks that the
// pen keeps advancing across them.
INSTANTIATE_TEST_SUITE_P(Bytes, TextGlyphs,
                         ::testing::Values(TextCase{"AnsiBytes", "A\x85\xE4", {'A', 127, ' '}},
                                           TextCase{"Tab", "\t", {' '}},
                                           TextCase{"NulInside", std::string("W\0W", 3), {'W', ' ', 'W'}},
                                           TextCase{"RangeEdges",
                                                    "\x1F\x20\x21\x7E\x7F\x80\x9F\xA0\xFF",
                                                    {' ', ' ', '!', '~', 127, 127, 127, ' ', ' '}},
                                           TextCase{"LongerThanOnePiece", std::string(259, 'M') + "AQ",
                                                    [] {
                                                        std::vector<int> glyphs(259, 'M');
                                                        glyphs.push_back('A');
                                                        glyphs.push_back('Q');
                                                        return glyphs;
                                                    }()}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TextTest, DrawingLeavesListBaseAndRasterPositionAsItFoundThemOrAtTheOrigin) {
    twGLText text;
    // DrawText pushes GL_LIST_BIT, so this value must come back after the call; the raster
    // position is instead reset to the origin, which this projection maps to window (0, 0).
    glListBase(77);
    text.DrawText({PenX, Baseline, 0}, 1, 0, 0, 1, "A");
    GLint base = 0;
    glGetIntegerv(GL_LIST_BASE, &base);
    EXPECT_EQ(base, 77);
    GLfloat raster[4] = {};
    glGetFloatv(GL_CURRENT_RASTER_POSITION, raster);
    EXPECT_FLOAT_EQ(raster[0], 0.0f);
    EXPECT_FLOAT_EQ(raster[1], 0.0f);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(TextTest, TwoInstancesShareOneBuildAndTheLastDeletesTheLists) {
    auto first = std::make_unique<twGLText>();
    const GLuint base = twGLText::GetListBase();
    ASSERT_TRUE(twGLText::IsFontBuilt());
    ASSERT_NE(base, 0u);
    // The 96 glyph lists run from base to base + 95.
    EXPECT_TRUE(glIsList(base) && glIsList(base + 95));

    auto second = std::make_unique<twGLText>();
    EXPECT_EQ(twGLText::GetListBase(), base);
    EXPECT_EQ(twGLText::GetInstanceCount(), 2);
    // A second constructor with the font built must not call glGenLists again.
    EXPECT_FALSE(glIsList(base + 96)) << "a second build reserved more lists";

    first.reset();
    EXPECT_TRUE(twGLText::IsFontBuilt());
    EXPECT_TRUE(glIsList(base));
    second.reset();
    EXPECT_FALSE(twGLText::IsFontBuilt());
    EXPECT_EQ(twGLText::GetListBase(), 0u);
    EXPECT_EQ(twGLText::GetInstanceCount(), 0);
    EXPECT_FALSE(glIsList(base));
    EXPECT_FALSE(glIsList(base + 95));
}

TEST_F(TextTest, WithoutACurrentContextNothingIsBuiltOrDrawn) {
    // Without a current context the constructor still counts the instance but builds nothing, and
    // the destructor then has no font to delete.
    context_.ReleaseCurrent();
    ASSERT_FALSE(platform::IsGLContextCurrent());
    misc::twTraceCapture capture;
    {
        twGLText text;
        EXPECT_TRUE(Traced(capture, NoContext));
        EXPECT_FALSE(twGLText::IsFontBuilt());
        EXPECT_EQ(twGLText::GetInstanceCount(), 1);
        text.DrawText({PenX, Baseline, 0}, 1, 1, 1, 1, "A");
    }
    EXPECT_EQ(twGLText::GetInstanceCount(), 0);
    context_.MakeCurrent();
    EXPECT_EQ(Drawn(), Expected({}));
}

// DrawText checks for a context before taking the lock, so a draw without one must not touch the
// built lists or the instance count.
TEST_F(TextTest, DrawingWithoutACurrentContextLeavesTheSharedFontAlone) {
    twGLText text;
    const GLuint base = twGLText::GetListBase();
    context_.ReleaseCurrent();
    {
        misc::twTraceCapture capture;
        text.DrawText({PenX, Baseline, 0}, 1, 1, 1, 1, "A");
        EXPECT_TRUE(Traced(capture, NoContext));
    }
    EXPECT_TRUE(twGLText::IsFontBuilt());
    EXPECT_EQ(twGLText::GetListBase(), base);
    EXPECT_EQ(twGLText::GetInstanceCount(), 1);
    // The context is current again before the instance is destroyed at the end of the test, so the
    // last instance can delete the lists.
    context_.MakeCurrent();
    EXPECT_EQ(Drawn(), Expected({}));
}

TEST_F(TextTest, AnErrorLeftPendingByEarlierCallsDoesNotFailTheBuild) {
    // The check on the next line shows this leaves a GL error pending; the repeat leaves one
    // pending when the font is built, which BuildFont must drain before its own glGetError checks.
    glEnable(0x7FFF);
    ASSERT_NE(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    glEnable(0x7FFF);
    twGLText text;
    EXPECT_TRUE(twGLText::IsFontBuilt());
    text.DrawText({PenX, Baseline, 0}, 1, 1, 1, 1, "A");
    EXPECT_EQ(Drawn(), Expected({'A'}));
}

TEST_F(TextTest, TheFontIsNotBuiltWhileAListIsCompiled) {
    const GLuint outer = glGenLists(1);
    misc::twTraceCapture capture;
    // While this list is open, GL_LIST_INDEX is nonzero, so both the constructor and DrawText
    // refuse to build, and nothing is recorded into the outer list.
    glNewList(outer, GL_COMPILE);
    {
        twGLText text;
        EXPECT_FALSE(twGLText::IsFontBuilt());
        text.DrawText({PenX, Baseline, 0}, 1, 1, 1, 1, "A");
        EXPECT_TRUE(Traced(capture, ":\t a display list is being compiled  - return silent \n"));
        EXPECT_TRUE(Traced(capture, ":\t Cannot build font - return silent \n"));
    }
    glEndList();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // Once the list is closed the next text builds the font and draws.
    twGLText text;
    text.DrawText({PenX, Baseline, 0}, 1, 1, 1, 1, "A");
    EXPECT_EQ(Drawn(), Expected({'A'}));
    // The instance above is destroyed after this line, when the test body ends, and deletes the
    // font lists while the context is still current.
    glDeleteLists(outer, 1);
}

} // namespace
