/*
 * Checks how the view draws a frame: the scene objects are split into an opaque pass and then a
 * transparent pass, each with its own GL state, and the frame must leave the GL stacks and pass
 * state as it found them. Parameterised cases fill the fixture's scene and settings, call OnDraw,
 * and compare the recording library's draw calls, in order, with the expected names and passes.
 * The remaining tests cover the drawn pixel colours, frames skipped when there is no document or
 * no context, and the projection chosen from the settings. They also check how GetDrawSettings
 * builds a process's record from the process properties and the document's tool settings, and how
 * ColorFromRGB unpacks colours.
 */
#include "ViewFixture.h"

#include "view/OglState.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <array>
#include <ostream>
#include <string>
#include <vector>

namespace {

namespace Key = SettingsKeys;

// Which GL state a draw call is expected to find: the opaque pass or the transparent pass.
enum class Pass { Opaque, Transparent };

// One expected draw call, with its name as the recording library reports it.
struct ExpectedDraw {
    std::string name;
    Pass pass;
};

// One parameterised scene. Each process entry is added with its index as the process ID, and the
// expected draws are listed in call order.
struct PassCase {
    const char* name;
    std::vector<std::array<float, 2>> processes; // stock alpha, valid (0 or 1); numbered from 0
    bool showTool;
    // Document-wide tool alpha. Below 1 it moves the tools into the transparent pass and draws
    // them one call each.
    float toolAlpha;
    // Tool IDs the scene reports.
    std::vector<int> tools;
    // Chains with their elements and colours; each element's colour alpha chooses its pass.
    std::vector<SceneVornal::Chain> chains;
    std::vector<ExpectedDraw> expected;
    // Lets gtest print the case by its name instead of its bytes.
    friend void PrintTo(const PassCase& c, std::ostream* os) { *os << c.name; }
};

// Fixture for the table-driven pass cases below.
class Passes : public ViewFixture, public ::testing::WithParamInterface<PassCase> {};

// The modelview matrix of the fixture's camera, as a frame sets it.
std::array<double, 16> CameraMatrix() {
    // Pushes and pops the modelview matrix so the test's own matrix is left untouched while
    // gluLookAt builds an eye at z = 100 looking at the origin with +y up.
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    gluLookAt(0, 0, 100, 0, 0, 0, 0, 1, 0);
    std::array<double, 16> m{};
    glGetDoublev(GL_MODELVIEW_MATRIX, m.data());
    glPopMatrix();
    return m;
}

TEST_P(Passes, DrawEachObjectInThePassItsAlphaChoosesWithThatPassState) {
    const PassCase& c = GetParam();
    // The second number of each process entry is read as a flag: any non-zero value makes the
    // process valid.
    for (std::size_t p = 0; p < c.processes.size(); ++p) {
        AddProcess(static_cast<int>(p), c.processes[p][0], c.processes[p][1] != 0.0f);
    }
    doc.m_settings.Set(Key::ShowTool, c.showTool);
    doc.m_settings.Set(Key::ToolAlpha, c.toolAlpha);
    // The tool path overlay is turned off so the recorded draws come only from the objects under
    // test.
    doc.m_settings.Set(Key::ShowToolpath, false);
    scene.tools = c.tools;
    scene.chains = c.chains;
    // Captured before the frame so the test can check afterwards that OnDraw popped everything it
    // pushed.
    const OglState::StackDepths before = OglState::CurrentStackDepths();
    const std::array<double, 16> camera = CameraMatrix();

    view.OnDraw();

    // ASSERT rather than EXPECT so that the loop below never indexes past the recorded draws.
    ASSERT_EQ(library.draws.size(), c.expected.size());
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
        const RecordingVornal::DrawCall& call = library.draws[i];
        const DrawState& s = call.state;
        SCOPED_TRACE(c.expected[i].name);
        EXPECT_EQ(library.DrawNames()[i], c.expected[i].name);
        // Transparent draws need blending, back-face culling and no depth writes; opaque draws
        // need none of the first two and must write depth.
        const bool transparent = c.expected[i].pass == Pass::Transparent;
        EXPECT_EQ(s.blend, transparent);
        EXPECT_EQ(s.cullFace, transparent);
        EXPECT_EQ(s.depthMask, !transparent);
        if (transparent) {
            EXPECT_EQ(s.blendSource, GL_SRC_ALPHA);
            EXPECT_EQ(s.blendDestination, GL_ONE_MINUS_SRC_ALPHA);
            EXPECT_EQ(s.culledFace, GL_BACK);
        }
        // Every draw call finds the camera, the depth test and the lit headlight.
        EXPECT_TRUE(s.depthTest);
        EXPECT_TRUE(s.lighting);
        EXPECT_TRUE(s.light0);
        EXPECT_TRUE(s.normalize);
        // Compared entry by entry with the matrix computed above, so that a draw under a stale or
        // doubled transform fails.
        for (std::size_t k = 0; k < 16; ++k) {
            EXPECT_NEAR(s.modelview[k], camera[k], 1e-9) << k;
        }
    }
    // The frame leaves the stacks and the pass state as it found them, and is shown.
    EXPECT_EQ(OglState::CurrentStackDepths(), before);
    const DrawState after = DrawState::Current();
    EXPECT_FALSE(after.blend);
    EXPECT_FALSE(after.cullFace);
    EXPECT_TRUE(after.depthMask);
    // Exactly one buffer swap per frame.
    EXPECT_EQ(window.Swaps(), 1);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// One-letter aliases keep the case table below readable.
constexpr Pass O = Pass::Opaque;
constexpr Pass T = Pass::Transparent;
// A colour alpha of 1 makes a chain element opaque; 0.5 makes it transparent.
const Vornal::vnColor Solid(1, 1, 1, 1.0f);
const Vornal::vnColor Glass(1, 1, 1, 0.5f);

// Cases with traced numbers: 0.999 is below 1, so that stock is transparent. Processes 0 and 1 are
// invalid and only process 2 is drawn. With ShowTool off, no tool is drawn at either alpha. Opaque
// tools share a single call with ID -1, while transparent tools get one call per ID, in order.
// Chain elements are split by pass, keeping chain order inside each pass. The last case shows the
// same order, stock then tools then chains, within both passes.
INSTANTIATE_TEST_SUITE_P(
    Objects, Passes,
    ::testing::Values(
        PassCase{"StockAlphaOneIsOpaque", {{1.0f, 1}}, false, 1.0f, {}, {}, {{"DrawWorkpiece 0", O}}},
        PassCase{"StockAlphaJustBelowOneIsTransparent",
                 {{0.999f, 1}},
                 false,
                 1.0f,
                 {},
                 {},
                 {{"DrawWorkpiece 0", T}}},
        PassCase{"InvalidProcessesAreNeverDrawn",
                 {{1.0f, 0}, {0.5f, 0}, {1.0f, 1}},
                 false,
                 1.0f,
                 {},
                 {},
                 {{"DrawWorkpiece 2", O}}},
        PassCase{"ShowToolOffDrawsNoOpaqueTool", {}, false, 1.0f, {3, 4, 5}, {}, {}},
        PassCase{"ShowToolOffDrawsNoTransparentTool", {}, false, 0.2f, {3, 4, 5}, {}, {}},
        PassCase{"OpaqueToolsInOneCallForAll", {}, true, 1.0f, {3, 4, 5}, {}, {{"DrawTool -1", O}}},
        PassCase{"TransparentToolsOneCallEach",
                 {},
                 true,
                 0.2f,
                 {3, 4, 5},
                 {},
                 {{"DrawTool 3", T}, {"DrawTool 4", T}, {"DrawTool 5", T}}},
        PassCase{"ChainElementsByTheirColoursAlpha",
                 {},
                 false,
                 1.0f,
                 {},
                 {{1, {{1, Solid}, {2, Glass}}}, {2, {{7, Solid}}}},
                 {{"DrawChainElement 1.1", O}, {"DrawChainElement 2.7", O}, {"DrawChainElement 1.2", T}}},
        PassCase{"OpaqueStockToolsChainsThenTransparentInTheSameOrder",
                 {{0.5f, 1}, {1.0f, 1}},
                 true,
                 0.5f,
                 {3},
                 {{1, {{1, Glass}, {2, Solid}}}},
                 {{"DrawWorkpiece 1", O},
                  {"DrawChainElement 1.2", O},
                  {"DrawWorkpiece 0", T},
                  {"DrawTool 3", T},
                  {"DrawChainElement 1.1", T}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The stock colour is packed with red in the lowest byte, so 0x00000010 gives a background of red
// 0x10. The pixel at (50, 50) is expected to lie on the stock and the pixel at (1, 1) on bare
// background.
TEST_F(ViewFixture, AFrameShowsTheStockInItsColourOverTheBackground) {
    AddProcess(0);
    ProcessBag(0).Set(Key::StockColor, 0x00204080u); // red 0x80, green 0x40, blue 0x20
    doc.m_settings.Set(Key::BackgroundColor, 0x00000010u);
    doc.m_settings.Set(Key::ShowTool, false);

    view.OnDraw();

    const platform::OffscreenImage image = window.ReadPixels();
    EXPECT_EQ(image.At(50, 50), (std::array<std::uint8_t, 4>{0x80, 0x40, 0x20, 255}));
    EXPECT_EQ(image.At(1, 1), (std::array<std::uint8_t, 4>{0x10, 0, 0, 255}));
}

// The first OnDraw runs without a document and the second after OnDestroy has dropped the context.
// Neither may draw, swap or show anything.
TEST_F(ViewFixture, NothingIsDrawnWithoutADocumentOrAContext) {
    AddProcess(0);
    view.SetDocument(nullptr);
    view.OnDraw();
    view.SetDocument(&doc);
    view.OnDestroy();
    view.OnDraw();

    EXPECT_TRUE(library.draws.empty());
    EXPECT_EQ(window.Swaps(), 0);
    EXPECT_TRUE(Shown().empty());
}

// The setting is read at every frame, not cached: flipping it between two frames changes the
// projection the draw calls see.
TEST_F(ViewFixture, TheProjectionFollowsTheOrthoSettingEveryFrame) {
    AddProcess(0);
    doc.m_settings.Set(Key::UseOrthoProjection, true);
    view.OnDraw();
    doc.m_settings.Set(Key::UseOrthoProjection, false);
    view.OnDraw();

    ASSERT_EQ(library.draws.size(), 2u);
    // An orthographic projection keeps w = 1; a perspective one makes w = -z.
    EXPECT_EQ(library.draws[0].state.projection[15], 1.0);
    EXPECT_EQ(library.draws[1].state.projection[15], 0.0);
}

// A draw-mode text as stored in a process and the mode number GetDrawSettings should give for it.
struct DrawModeCase {
    const wchar_t* text;
    int mode;
};

// Fixture for the table of draw-mode texts below.
class DrawSettingsMode : public ViewFixture, public ::testing::WithParamInterface<DrawModeCase> {};

TEST_P(DrawSettingsMode, ComesFromTheProcessesDrawModeText) {
    AddProcess(4);
    ProcessBag(4).Set(Key::DrawMode, GetParam().text);
    EXPECT_EQ(view.GetDrawSettings(Vornal::vnProcessID(4)).drawMode, GetParam().mode);
}

// Matching is case-sensitive: "wire" gives 0, the same as "Shaded", "default" and the empty text.
INSTANTIATE_TEST_SUITE_P(Texts, DrawSettingsMode,
                         ::testing::Values(DrawModeCase{L"default", 0}, DrawModeCase{L"Operation", 2},
                                           DrawModeCase{L"Deviation", 3}, DrawModeCase{L"Wire", 4},
                                           DrawModeCase{L"wire", 0}, DrawModeCase{L"Shaded", 0},
                                           DrawModeCase{L"", 0}));

// Packed colours keep red in the low byte: 0x00332211 gives red 0x11, green 0x22 and blue 0x33,
// and 0x000000FF gives pure red. Stock and target take the process's own alpha, while all four
// tool colours take the document's ToolAlpha of 0.75.
TEST_F(ViewFixture, DrawSettingsTakeColoursAndFlagsFromTheProcessAndTheToolsFromTheDocument) {
    AddProcess(0);
    Properties& bag = ProcessBag(0);
    bag.Set(Key::StockColor, 0x00332211u);
    bag.Set(Key::StockAlpha, 0.25f);
    bag.Set(Key::TargetColor, 0x00FF0000u);
    bag.Set(Key::TargetAlpha, 0.5f);
    bag.Set(Key::ShowTargetshape, true);
    bag.Set(Key::ShowWorkpiece, false);
    doc.m_settings.Set(Key::ToolEdgeColor, 0x000000FFu);
    doc.m_settings.Set(Key::ToolNCEdgeColor, 0x0000FF00u);
    doc.m_settings.Set(Key::ToolArborColor, 0x00FF0000u);
    doc.m_settings.Set(Key::ToolHolderColor, 0x00FFFFFFu);
    doc.m_settings.Set(Key::ToolAlpha, 0.75f);
    doc.m_settings.Set(Key::ShowTool, false);

    const Vornal::vnDrawSettings s = view.GetDrawSettings(Vornal::vnProcessID(0));

    EXPECT_EQ(s.stockColor, Vornal::vnColor(0x11 / 255.0f, 0x22 / 255.0f, 0x33 / 255.0f, 0.25f));
    EXPECT_EQ(s.targetColor, Vornal::vnColor(0, 0, 1, 0.5f));
    EXPECT_EQ(s.toolEdgeColor, Vornal::vnColor(1, 0, 0, 0.75f));
    EXPECT_EQ(s.toolNonCuttingEdgeColor, Vornal::vnColor(0, 1, 0, 0.75f));
    EXPECT_EQ(s.arborColor, Vornal::vnColor(0, 0, 1, 0.75f));
    EXPECT_EQ(s.holderColor, Vornal::vnColor(1, 1, 1, 0.75f));
    EXPECT_FALSE(s.showTool);
    EXPECT_TRUE(s.showTargetShape);
    EXPECT_FALSE(s.showWorkpiece);
}

// Process ID -1 asks for the tools' record. It is built from the default process properties, not
// from process 0, so process 0's "Wire" mode and black stock must not leak into it.
TEST_F(ViewFixture, TheToolsRecordTakesTheProcessDefaultsNotAnyProcess) {
    AddProcess(0);
    ProcessBag(0).Set(Key::DrawMode, L"Wire");
    ProcessBag(0).Set(Key::StockColor, 0x00000000u);
    const Vornal::vnDrawSettings defaults = view.GetDrawSettings(Vornal::vnProcessID(0));

    const Vornal::vnDrawSettings tools = view.GetDrawSettings(Vornal::vnProcessID(-1));

    const Properties processDefaults = CVornalApplicationDoc::SetDefaultProcessProperties();
    // 2 is the mode the "Operation" text maps to.
    EXPECT_EQ(tools.drawMode, 2); // "Operation"
    EXPECT_EQ(tools.stockColor,
              CVornalApplicationView::ColorFromRGB(processDefaults.Get(Key::StockColor).ToUInt(),
                                                   processDefaults.Get(Key::StockAlpha).ToFloat()));
    EXPECT_EQ(tools.showWorkpiece, processDefaults.Get(Key::ShowWorkpiece).ToBool());
    // Confirms that process 0's changed stock colour really differs from the default one, so the
    // check above proves something.
    EXPECT_NE(tools.stockColor, defaults.stockColor);
}

// Each draw call carries the record of its own process: process 0 has the default mode 2, process
// 1 has "Deviation" (3) and its stock alpha of 0.5. The tool draw gets the tool alpha and has
// showTool set.
TEST_F(ViewFixture, TheDrawCallsGetTheRecordsOfTheirProcessAndOfTheTools) {
    AddProcess(0, 1.0f);
    AddProcess(1, 0.5f);
    ProcessBag(1).Set(Key::DrawMode, L"Deviation");
    doc.m_settings.Set(Key::ToolAlpha, 0.5f);
    scene.tools = {8};

    view.OnDraw();

    ASSERT_EQ(library.DrawNames(),
              (std::vector<std::string>{"DrawWorkpiece 0", "DrawWorkpiece 1", "DrawTool 8"}));
    EXPECT_EQ(library.draws[0].settings.drawMode, 2);
    EXPECT_EQ(library.draws[1].settings.drawMode, 3);
    EXPECT_EQ(library.draws[1].settings.stockColor.alpha, 0.5f);
    EXPECT_EQ(library.draws[2].settings.toolEdgeColor.alpha, 0.5f);
    EXPECT_TRUE(library.draws[2].settings.showTool);
}

// 0x00FF8000 splits into red 0x00, green 0x80 (128/255) and blue 0xFF (1), and the alpha passes
// through unchanged.
TEST(ColorFromRGB, SplitsThePackedBytesAndKeepsTheAlpha) {
    EXPECT_EQ(CVornalApplicationView::ColorFromRGB(0x00FF8000u, 0.3f),
              Vornal::vnColor(0.0f, 128 / 255.0f, 1.0f, 0.3f));
    // The byte above blue is no colour.
    EXPECT_EQ(CVornalApplicationView::ColorFromRGB(0xFF000000u, 1.0f), Vornal::vnColor(0, 0, 0, 1));
}

} // namespace
