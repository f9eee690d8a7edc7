#include "render_test_support.h"

#include "analysis/twDeviation.h"
#include "render/twSceneRenderer.h"
#include "render/twStockRenderer.h"
#include "render/twToolMeshCache.h"

#include "cadcam/twMesh.h"
#include "cadcam/twTool.h"

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace rendertest;

constexpr int kSize = 200;

vnDrawSettings Settings(int mode, const vnColor& stock) {
    vnDrawSettings s;
    s.drawMode = mode;
    s.showWorkpiece = true;
    s.stockColor = stock;
    s.targetColor = vnColor(0.5f, 0.5f, 0.5f, 1.0f);
    return s;
}

class DrawTest : public ::testing::Test {
protected:
    DrawTest() {
        context_.MakeCurrent();
        view_ = TopView(-5, 45, -5, 45, kSize, kSize);
    }

    platform::OffscreenImage Frame(const std::function<void()>& draw) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        Apply(view_);
        ViewFrameState();
        draw();
        glFinish();
        return context_.ReadPixels();
    }

    platform::OffscreenGLContext context_{kSize, kSize};
    twViewMatrices view_;
    twSurfaceCache surface_;
    twStockRenderer renderer_;
    twDrawPalette palette_;
};

// The stock colour shows where material remains and the background where a hole went through.
TEST_F(DrawTest, StockColourWhereStockRemainsBackgroundThroughAHole) {
    auto stock = Block({0, 0, 0}, {40, 40, 10}, 0.25);
    const twCutter flat = EndMill(10, 30);
    stock->Cut(Line(flat, {20, 20, 20}, {20, 20, -5}));
    const auto image = Frame([&] {
        renderer_.Draw(surface_, stock.get(), {}, Settings(0, vnColor(0.8f, 0.1f, 0.1f, 1.0f)), palette_,
                       nullptr, {});
    });
    EXPECT_EQ(Dominant(PixelAt(image, view_, 8, 8)), 0);
    EXPECT_EQ(Dominant(PixelAt(image, view_, 20, 27)), 0);
    for (auto [x, y] : {std::pair{20.0, 20.0}, {20.0, 22.0}, {-3.0, -3.0}, {43.0, 20.0}}) {
        const auto p = PixelAt(image, view_, x, y, 0);
        EXPECT_LT(p[0] + p[1] + p[2], 10) << x << ", " << y;
    }
}

// Faces a cut made take the colour of its operation, uncut ones the stock colour; mode 1 is mode 2.
TEST_F(DrawTest, OperationColoursPerCutRegion) {
    auto stock = Block({0, 0, 0}, {40, 40, 10}, 0.25);
    const twCutter flat = EndMill(8, 30);
    twCutRequest first = Line(flat, {10, 8, 6}, {10, 32, 6});
    first.stamp = {0, 3};
    twCutRequest second = Line(flat, {30, 8, 6}, {30, 32, 6});
    second.stamp = {1, 0};
    stock->Cut(first);
    stock->Cut(second);
    vnColorList colors;
    colors.AddColor(0, vnColor(0, 1, 0));
    colors.AddColor(1, vnColor(0, 0, 1));
    ASSERT_TRUE(palette_.Set(2, colors));
    for (int mode : {1, 2}) {
        const auto image = Frame([&] {
            renderer_.Draw(surface_, stock.get(), {}, Settings(mode, vnColor(0.8f, 0.1f, 0.1f, 1.0f)),
                           palette_, nullptr, {});
        });
        EXPECT_EQ(Dominant(PixelAt(image, view_, 10, 20, 6)), 1) << "mode " << mode;
        EXPECT_EQ(Dominant(PixelAt(image, view_, 30, 20, 6)), 2) << "mode " << mode;
        EXPECT_EQ(Dominant(PixelAt(image, view_, 20, 20)), 0) << "mode " << mode;
    }
}

// Against a target whose top is at 5: a floor cut to 4 is a gouge (red end of the gradient), a floor
// at exactly 5 is on target (green), the uncut top at 10 is excess beyond the last key (blue).
TEST_F(DrawTest, DeviationColoursOnKnownOverAndUnderCut) {
    auto stock = Block({0, 0, 0}, {40, 40, 10}, 0.25);
    const twCutter flat = EndMill(8, 30);
    stock->Cut(Line(flat, {10, 8, 4}, {10, 32, 4}));
    stock->Cut(Line(flat, {30, 8, 5}, {30, 32, 5}));
    twTargetShape target(BoxMesh({0, 0, 0}, {40, 40, 5}), {});
    const auto image = Frame([&] {
        renderer_.Draw(surface_, stock.get(), {}, Settings(3, vnColor(0.5f, 0.5f, 0.5f, 1.0f)), palette_,
                       &target, {});
    });
    EXPECT_EQ(Dominant(PixelAt(image, view_, 10, 20, 4)), 0);
    EXPECT_EQ(Dominant(PixelAt(image, view_, 30, 20, 5)), 1);
    EXPECT_EQ(Dominant(PixelAt(image, view_, 20, 20)), 2);
    // Without a target the deviation mode shows the stock colour.
    const auto plain = Frame([&] {
        renderer_.Draw(surface_, stock.get(), {}, Settings(3, vnColor(0.8f, 0.1f, 0.1f, 1.0f)), palette_,
                       nullptr, {});
    });
    EXPECT_EQ(Dominant(PixelAt(plain, view_, 20, 20)), 0);
}

// The wire mode leaves the faces open; the target alone is drawn when the stock is hidden.
TEST_F(DrawTest, WireModeAndTargetAlone) {
    auto stock = Block({0, 0, 0}, {40, 40, 10}, 2);
    auto count = [&](const platform::OffscreenImage& image) {
        int lit = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                const auto p = image.At(x, y);
                lit += p[0] + p[1] + p[2] > 30;
            }
        return lit;
    };
    const vnColor red(0.8f, 0.1f, 0.1f, 1.0f);
    const int solid = count(
        Frame([&] { renderer_.Draw(surface_, stock.get(), {}, Settings(0, red), palette_, nullptr, {}); }));
    const int wire = count(
        Frame([&] { renderer_.Draw(surface_, stock.get(), {}, Settings(4, red), palette_, nullptr, {}); }));
    EXPECT_GT(solid, 100 * 100);
    EXPECT_LT(wire, solid * 3 / 4);
    EXPECT_GT(wire, 0);

    twTargetShape target(BoxMesh({10, 10, 0}, {20, 20, 5}), {});
    vnDrawSettings onlyTarget = Settings(0, red);
    onlyTarget.showWorkpiece = false;
    onlyTarget.showTargetShape = true;
    onlyTarget.targetColor = vnColor(0.1f, 0.8f, 0.1f, 1.0f);
    const auto image =
        Frame([&] { renderer_.Draw(surface_, stock.get(), {}, onlyTarget, palette_, &target, {}); });
    EXPECT_EQ(Dominant(PixelAt(image, view_, 15, 15, 5)), 1);
    const auto outside = PixelAt(image, view_, 30, 30, 0);
    EXPECT_LT(outside[0] + outside[1] + outside[2], 10);
}

// A target that lies on the stock's surface, as a finished part's walls lie on the walls of the block
// it is cut from: where the two coincide the stock shows, on every face and in every pass, never the
// target here and there by the pixel. Seen from a corner, so that the walls are drawn at a slant.
TEST_F(DrawTest, WhereTheTargetLiesOnTheStockTheStockShowsEverywhere) {
    auto stock = Block({0, 0, 0}, {40, 40, 10}, 0.25);
    twTargetShape target(BoxMesh({0, 0, 0}, {40, 40, 10}), {});
    view_.modelview = LookAt({-45, -60, 55}, {20, 20, 5}, {0, 0, 1});
    view_.projection = Perspective(45, 1, 1, 1000);
    struct Case {
        const char* what;
        float stockAlpha;
        float targetAlpha;
        bool wireOverlay;
    };
    const Case cases[] = {
        {"both opaque", 1.0f, 1.0f, false},
        {"a see-through target", 1.0f, 0.5f, false},
        {"a see-through stock in the transparent pass", 0.8f, 1.0f, false},
        {"the wire drawn over the stock", 1.0f, 1.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vnDrawSettings settings = Settings(0, vnColor(0.8f, 0.1f, 0.1f, c.stockAlpha));
        settings.showTargetShape = true;
        settings.targetColor = vnColor(0.1f, 0.8f, 0.1f, c.targetAlpha);
        twRenderOptions options;
        options.wireOverlay = c.wireOverlay;
        const auto image = Frame([&] {
            if (c.stockAlpha < 1.0f) {
                // The view's transparent pass.
                glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
                glEnable(GL_BLEND);
                glEnable(GL_CULL_FACE);
                glDepthMask(GL_FALSE);
            }
            renderer_.Draw(surface_, stock.get(), {}, settings, palette_, &target, options);
        });
        int stockPixels = 0;
        int targetPixels = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                const int dominant = Dominant(image.At(x, y));
                stockPixels += dominant == 0;
                targetPixels += dominant == 1;
            }
        EXPECT_GT(stockPixels, kSize * kSize / 10);
        EXPECT_EQ(targetPixels, 0);
    }
}

// ------------------------------------------------------------------------------------------------
// GL state

struct GLState {
    std::vector<GLboolean> enabled;
    std::vector<GLint> integers;
    std::vector<GLfloat> floats;
    friend bool operator==(const GLState&, const GLState&) = default;
};

GLState Capture() {
    GLState s;
    for (GLenum cap :
         {GL_LIGHTING, GL_LIGHT0, GL_COLOR_MATERIAL, GL_BLEND, GL_CULL_FACE, GL_DEPTH_TEST, GL_NORMALIZE,
          GL_POLYGON_OFFSET_FILL, GL_POLYGON_OFFSET_LINE, GL_TEXTURE_2D, GL_ALPHA_TEST, GL_VERTEX_ARRAY,
          GL_NORMAL_ARRAY, GL_COLOR_ARRAY, GL_TEXTURE_COORD_ARRAY})
        s.enabled.push_back(glIsEnabled(cap));
    GLboolean mask = 0;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
    s.enabled.push_back(mask);
    for (GLenum name : {GL_MATRIX_MODE, GL_SHADE_MODEL, GL_BLEND_SRC, GL_BLEND_DST, GL_CULL_FACE_MODE,
                        GL_COLOR_MATERIAL_FACE, GL_COLOR_MATERIAL_PARAMETER, GL_DEPTH_FUNC, GL_FRONT_FACE,
                        GL_MODELVIEW_STACK_DEPTH, GL_PROJECTION_STACK_DEPTH, GL_ATTRIB_STACK_DEPTH,
                        GL_CLIENT_ATTRIB_STACK_DEPTH, GL_VERTEX_ARRAY_STRIDE, GL_NORMAL_ARRAY_STRIDE}) {
        GLint v = 0;
        glGetIntegerv(name, &v);
        s.integers.push_back(v);
    }
    GLint polygon[2];
    glGetIntegerv(GL_POLYGON_MODE, polygon);
    s.integers.insert(s.integers.end(), polygon, polygon + 2);
    auto floats = [&](GLenum name, int n) {
        GLfloat v[16] = {};
        glGetFloatv(name, v);
        s.floats.insert(s.floats.end(), v, v + n);
    };
    floats(GL_CURRENT_COLOR, 4);
    floats(GL_CURRENT_NORMAL, 3);
    floats(GL_LINE_WIDTH, 1);
    floats(GL_POLYGON_OFFSET_FACTOR, 1);
    floats(GL_POLYGON_OFFSET_UNITS, 1);
    floats(GL_MODELVIEW_MATRIX, 16);
    floats(GL_PROJECTION_MATRIX, 16);
    GLfloat diffuse[4];
    glGetMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
    s.floats.insert(s.floats.end(), diffuse, diffuse + 4);
    return s;
}

struct StateCase {
    const char* name;
    bool transparentPass;
    std::function<void(twSceneRenderer&, twStock&, twTargetShape&)> draw;
    friend void PrintTo(const StateCase& c, std::ostream* os) { *os << c.name; }
};

class DrawRestoresState : public DrawTest, public ::testing::WithParamInterface<StateCase> {};

// Every draw call leaves the GL state as it found it, in both passes, also when the view has left
// another matrix mode selected.
TEST_P(DrawRestoresState, StateIdenticalBeforeAndAfter) {
    const StateCase& c = GetParam();
    auto stock = Block({0, 0, 0}, {40, 40, 10}, 0.5);
    const twCutter ball = BallMill(6, 20);
    twCutRequest cut = Line(ball, {5, 5, 8}, {35, 30, 6});
    cut.stamp = {2, 1};
    stock->Cut(cut);
    twTargetShape target(BoxMesh({0, 0, 0}, {40, 40, 5}), {});
    twSceneRenderer scene;
    Apply(view_);
    ViewFrameState();
    if (c.transparentPass) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glEnable(GL_CULL_FACE);
        glDepthMask(GL_FALSE);
    }
    glColor4f(0.3f, 0.4f, 0.5f, 0.6f);
    glNormal3f(0.0f, 0.6f, 0.8f);
    glMatrixMode(GL_PROJECTION);
    const GLState before = Capture();
    c.draw(scene, *stock, target);
    const GLState after = Capture();
    EXPECT_TRUE(before == after) << c.name;
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << c.name;
    glMatrixMode(GL_MODELVIEW);
}

vnDrawSettings Full(int mode) {
    vnDrawSettings s = Settings(mode, vnColor(0.7f, 0.7f, 0.7f, 0.8f));
    s.showTargetShape = true;
    s.toolEdgeColor = vnColor(1, 1, 0.5f, 0.2f);
    s.toolNonCuttingEdgeColor = vnColor(1, 1, 0.8f, 0.2f);
    s.arborColor = vnColor(0.4f, 0.4f, 0.4f, 0.2f);
    s.holderColor = vnColor(0.9f, 0.9f, 0.9f, 0.2f);
    return s;
}

const cadcam::twTool& SomeMill() {
    static const cadcam::twSpherMill mill(6, Holder(), 20, 20, Arbor(), 1);
    return mill;
}

std::vector<StateCase> StateCases() {
    std::vector<StateCase> cases;
    for (int mode : {0, 2, 3, 4})
        for (bool transparent : {false, true})
            cases.push_back({transparent ? "stock mode, transparent pass" : "stock mode, opaque pass",
                             transparent,
                             [mode](twSceneRenderer& scene, twStock& stock, twTargetShape& target) {
                                 scene.DrawWorkpiece(0, "process 0", &stock, {}, Full(mode), &target);
                             }});
    cases.push_back({"flat shading with wire overlay", false,
                     [](twSceneRenderer& scene, twStock& stock, twTargetShape& target) {
                         scene.ToggleSmooth();
                         scene.ToggleWireOverlay();
                         scene.DrawWorkpiece(0, "process 0", &stock, {}, Full(2), &target);
                     }});
    cases.push_back({"opaque target in the transparent pass", true,
                     [](twSceneRenderer& scene, twStock& stock, twTargetShape& target) {
                         vnDrawSettings s = Full(0);
                         s.targetColor = vnColor(1, 0.5f, 0.5f, 1.0f);
                         scene.DrawWorkpiece(0, "process 0", &stock, {}, s, &target);
                     }});
    cases.push_back(
        {"placed workpiece", false, [](twSceneRenderer& scene, twStock& stock, twTargetShape& target) {
             twRigidTransform placement;
             placement.rotation = Normalized(twQuat{0.9, 0.1, 0.2, 0.3});
             placement.translation = {3, 4, 5};
             scene.DrawWorkpiece(0, "process 0", &stock, placement, Full(0), &target);
         }});
    cases.push_back({"no stock", false, [](twSceneRenderer& scene, twStock&, twTargetShape& target) {
                         scene.DrawWorkpiece(1, "process 1", nullptr, {}, Full(0), &target);
                     }});
    cases.push_back({"tool", true, [](twSceneRenderer& scene, twStock&, twTargetShape&) {
                         scene.DrawTool(&SomeMill(), "tool 0",
                                        twPose{{10, 10, 12}, Normalized(twQuat{1, 0.2, 0, 0})}, Full(2));
                     }});
    cases.push_back(
        {"chain element as wire", false, [](twSceneRenderer& scene, twStock&, twTargetShape& target) {
             twRigidTransform placement;
             placement.translation = {1, 2, 3};
             scene.DrawChainElement(0, 0, &target.Mesh(), placement, vnColor(0, 0, 1, 1), true);
         }});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Calls, DrawRestoresState, ::testing::ValuesIn(StateCases()));

// A tool of the parts' colours at its pose: seen from above, the edge colour under the tip.
TEST_F(DrawTest, ToolInItsPartColoursAtItsPose) {
    twSceneRenderer scene;
    vnDrawSettings s = Full(2);
    s.toolEdgeColor = vnColor(0, 1, 0, 1);
    s.toolNonCuttingEdgeColor = vnColor(0, 1, 0, 1);
    s.arborColor = vnColor(0, 0, 1, 1);
    s.holderColor = vnColor(0, 0, 1, 1);
    // Lying on its side along +x from (5, 20, 0): cutting part 5..25, arbor and holder beyond.
    const twQuat alongX{std::cos(std::numbers::pi / 4), 0, std::sin(std::numbers::pi / 4), 0};
    const auto image = Frame([&] { scene.DrawTool(&SomeMill(), "tool", twPose{{5, 20, 0}, alongX}, s); });
    EXPECT_EQ(Dominant(PixelAt(image, view_, 12, 20, 3)), 1);
    EXPECT_EQ(Dominant(PixelAt(image, view_, 40, 20, 10)), 2);
    const auto away = PixelAt(image, view_, 12, 30, 0);
    EXPECT_LT(away[0] + away[1] + away[2], 10);
}

// A program defines the same tool many times: every tool of one shape shares one tessellation.
TEST(ToolMeshes, ToolsOfOneShapeShareOneTessellation) {
    twSceneRenderer scene;
    const cadcam::twSpherMill first(6, Holder(), 20, 20, Arbor(), 1);
    const cadcam::twSpherMill same(6, Holder(), 20, 20, Arbor(), 1);
    const cadcam::twSpherMill wider(8, Holder(), 20, 20, Arbor(), 1);
    const cadcam::twEndMill flat(6, Holder(), 20, 20, Arbor(), 1);
    const twToolMeshes* shared = scene.ToolMeshes(&first, "tool 0");
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(scene.ToolMeshes(&same, "tool 1"), shared);
    EXPECT_NE(scene.ToolMeshes(&wider, "tool 2"), shared);
    EXPECT_NE(scene.ToolMeshes(&flat, "tool 3"), shared);
    EXPECT_NE(scene.ToolMeshes(&wider, "tool 2"), scene.ToolMeshes(&flat, "tool 3"));
    EXPECT_EQ(TessellationKey(twCutter::FromTool(first)), TessellationKey(twCutter::FromTool(same)));
}

// A program may define thousands of distinct tools and show each once: the tessellations kept stay
// within their budget, the shapes drawn longest ago going first, and one drawn again is not made
// again.
TEST(ToolMeshes, BeyondTheBudgetTheShapesDrawnLongestAgoGoFirst) {
    const auto mill = [](double diameter) {
        return twCutter::FromTool(cadcam::twEndMill(diameter, Holder(), 20, 20, Arbor(), 1));
    };
    // End mills of other diameters make meshes of one size.
    twToolMeshCache probe;
    probe.Get(mill(5));
    const std::uint64_t one = probe.MemoryBytes();
    ASSERT_GT(one, 1000u);

    twToolMeshCache cache(3 * one + one / 2);
    const twCutter a = mill(5), b = mill(6), c = mill(7), d = mill(8);
    const twToolMeshes* first = &cache.Get(a);
    cache.Get(b);
    cache.Get(c);
    EXPECT_EQ(&cache.Get(a), first);
    cache.Get(d);
    EXPECT_TRUE(cache.Holds(a));
    EXPECT_FALSE(cache.Holds(b));
    EXPECT_TRUE(cache.Holds(c));
    EXPECT_TRUE(cache.Holds(d));
    for (int k = 0; k < 40; ++k) {
        cache.Get(mill(10 + 0.01 * k));
        EXPECT_LE(cache.MemoryBytes(), cache.Budget()) << k;
    }
    EXPECT_EQ(cache.Count(), 3u);

    // A shape larger than the whole budget is still made, and kept alone until the next.
    twToolMeshCache tiny(1);
    EXPECT_FALSE(tiny.Get(a).parts[0].IsEmpty());
    tiny.Get(b);
    EXPECT_EQ(tiny.Count(), 1u);
    EXPECT_TRUE(tiny.Holds(b));
    tiny.Clear();
    EXPECT_EQ(tiny.MemoryBytes(), 0u);
}

// Without a current context, or for a tool without a shape, nothing is drawn and each problem is
// reported once however often the view repaints.
TEST_F(DrawTest, ProblemsDrawNothingAndAreReportedOnce) {
    std::vector<std::string> reports;
    twSceneRenderer scene([&](const std::string& m) { reports.push_back(m); });
    auto stock = Block({0, 0, 0}, {40, 40, 10}, 1);
    context_.ReleaseCurrent();
    for (int k = 0; k < 3; ++k)
        scene.DrawWorkpiece(0, "process 0", stock.get(), {}, Settings(0, vnColor(1, 0, 0)), nullptr);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("no OpenGL context"), std::string::npos);
    context_.MakeCurrent();

    cadcam::twToolShaft::PartList list;
    cadcam::tw2dPolyLine<double> line;
    line.AddPoint({0, 0});
    line.AddPoint({0, 5});
    list.emplace_back(
        new cadcam::twCuttingPartDefinition<double>(cadcam::twRevolvedSolidDefinition<double>(line, 1)));
    const cadcam::twGenericRevolvedTool shapeless(Holder(), Arbor(), list, 1);
    const auto image = Frame([&] {
        for (int k = 0; k < 3; ++k)
            scene.DrawTool(&shapeless, "tool 7", twPose{{20, 20, 0}, {}}, Full(0));
    });
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_NE(reports[1].find("tool 7"), std::string::npos);
    const auto p = PixelAt(image, view_, 20, 20, 0);
    EXPECT_LT(p[0] + p[1] + p[2], 10);
    scene.ReportUnknown("process 9");
    scene.ReportUnknown("process 9");
    EXPECT_EQ(reports.size(), 3u);
}

} // namespace

namespace {

using namespace rendertest;

// A coarse list covers the tile's top once, every triangle turned up, and takes along each side
// exactly the corners its step gives (a neighbour with the same step takes the same ones: no
// crack); the bottom mirrors the top, and along the stock's sides walls on vertices of their own
// close the two where their places meet.
TEST(CoarseIndices, CoverTheTileAndTakeEachSidesStep) {
    using Side = twRegularLayout;
    struct Case {
        const char* name;
        twRegularLayout layout;
        int stride;
        std::array<int, 4> steps; // bottom, right, top, left
    };
    const std::uint8_t all = 0b1111;
    const Case cases[] = {
        {"plain, full", {32, 32, true, 0}, 1, {1, 1, 1, 1}},
        {"plain, sides every corner", {32, 32, true, 0}, 4, {1, 1, 1, 1}},
        {"plain, sides at the stride", {32, 32, true, 0}, 8, {8, 8, 8, 8}},
        {"plain, mixed sides", {32, 32, true, 0}, 8, {1, 8, 2, 4}},
        {"grid bottom", {32, 32, false, 0}, 4, {4, 2, 4, 1}},
        {"walls all round", {32, 32, false, all}, 4, {4, 4, 4, 4}},
        {"short tile at a corner of the stock",
         {16, 8, false, 1 << Side::Right | 1 << Side::Top},
         8,
         {2, 8, 8, 4}},
        {"one column wide, full", {1, 32, false, 1 << Side::Left}, 1, {1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int w = c.layout.w;
        const int h = c.layout.h;
        const std::uint32_t corners = std::uint32_t((w + 1) * (h + 1));
        twStockRenderer::CoarseKey key{c.layout, std::uint8_t(c.stride), {}};
        for (int k = 0; k < 4; ++k)
            key.steps[std::size_t(k)] = std::uint8_t(c.steps[std::size_t(k)]);
        const std::vector<std::uint32_t> list = twStockRenderer::CoarseIndices(key);
        ASSERT_EQ(list.size() % 3, 0u);
        // Where each vertex stands: its corner in plan, and 0 at the top or 1 at the bottom. The
        // walls' own vertices come after the bottom's and stand where the corners along them do.
        using Place = std::array<int, 3>;
        std::map<std::uint32_t, Place> place;
        for (std::uint32_t n = 0; n < corners; ++n) {
            const int a = int(n % std::uint32_t(w + 1));
            const int b = int(n / std::uint32_t(w + 1));
            place[n] = {a, b, 0};
            if (!c.layout.flatBottom)
                place[corners + n] = {a, b, 1};
        }
        if (c.layout.flatBottom)
            for (std::uint32_t m = 0; m < 4; ++m)
                place[corners + m] = {m == 1 || m == 2 ? w : 0, m >= 2 ? h : 0, 1};
        const std::uint32_t firstWall = std::uint32_t(place.size());
        for (int side = 0; side < 4; ++side)
            if (c.layout.HasWall(Side::Side(side)))
                for (int k = 0; k < c.layout.CornersAlong(Side::Side(side)); ++k)
                    for (int level : {0, 1}) {
                        const auto [a, b] = c.layout.CornerOf(Side::Side(side), k);
                        place[c.layout.WallVertex(Side::Side(side), k, level == 1)] = {a, b, level};
                    }
        ASSERT_EQ(place.size(), c.layout.VertexCount()) << "two vertices of the layout share an index";
        ASSERT_EQ(place.rbegin()->first + 1, c.layout.VertexCount());
        std::map<std::pair<Place, Place>, int> edges;
        double topArea = 0;
        for (std::size_t k = 0; k + 2 < list.size(); k += 3) {
            Place p[3];
            for (int e = 0; e < 3; ++e) {
                ASSERT_TRUE(place.count(list[k + std::size_t(e)])) << "index " << list[k + std::size_t(e)];
                p[e] = place[list[k + std::size_t(e)]];
            }
            for (int e = 0; e < 3; ++e)
                ++edges[{p[e], p[(e + 1) % 3]}];
            // A wall, standing between the top and the bottom, shades with its own vertices.
            if (p[0][2] != p[1][2] || p[1][2] != p[2][2]) {
                for (int e = 0; e < 3; ++e)
                    EXPECT_GE(list[k + std::size_t(e)], firstWall)
                        << "a wall on the top's or the bottom's vertex";
            }
            if (list[k] >= corners || list[k + 1] >= corners || list[k + 2] >= corners)
                continue;
            const double twice =
                (p[1][0] - p[0][0]) * (p[2][1] - p[0][1]) - (p[1][1] - p[0][1]) * (p[2][0] - p[0][0]);
            EXPECT_GT(twice, 0);
            topArea += twice / 2;
        }
        EXPECT_DOUBLE_EQ(topArea, double(w) * h);
        // Closed where the places meet: every edge once each way, but for the open sides.
        for (const auto& [edge, count] : edges) {
            EXPECT_EQ(count, 1);
            if (edges.count({edge.second, edge.first}))
                continue;
            const Place& a = edge.first;
            const Place& b = edge.second;
            // An open edge lies on a side without a wall, one step long; the flat bottom's own four
            // corners are left aside.
            if (c.layout.flatBottom && (a[2] == 1 || b[2] == 1))
                continue;
            // The upright end of a wall, which the neighbour's wall goes on from.
            if (a[0] == b[0] && a[1] == b[1])
                continue;
            const int side = a[1] == 0 && b[1] == 0   ? Side::Bottom
                             : a[0] == w && b[0] == w ? Side::Right
                             : a[1] == h && b[1] == h ? Side::Top
                             : a[0] == 0 && b[0] == 0 ? Side::Left
                                                      : -1;
            ASSERT_GE(side, 0) << "open edge inside the tile";
            EXPECT_FALSE(c.layout.HasWall(Side::Side(side))) << "open edge along a wall";
            EXPECT_EQ(std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]), c.steps[std::size_t(side)]);
        }
        if (c.layout.flatBottom && c.steps == std::array<int, 4>{c.stride, c.stride, c.stride, c.stride}) {
            EXPECT_EQ(list.size() / 3, std::size_t(2 * (w / c.stride) * (h / c.stride) + 2));
        }
    }
}

// At stride 1 the coarse list is the mesher's own, triangle for triangle, for a plain tile, a tile
// with a rough bottom and the tiles along the stock's sides: the layout says what the mesh is.
TEST(CoarseIndices, StrideOneIsTheTilesOwnList) {
    auto stock = Block({0, 0, 0}, {10, 5, 4}, 0.1); // 100 x 50 columns: 4 x 2 tiles, walls and short ones
    stock->Cut(Line(BallMill(2, 20), {1, 1, 3.5}, {9, 4, 3.5}));
    twStockSurface surface;
    surface.Update(*stock);
    auto triangles = [](const std::uint32_t* indices, std::size_t count) {
        std::multiset<std::array<std::uint32_t, 3>> out;
        for (std::size_t k = 0; k + 2 < count; k += 3) {
            std::array<std::uint32_t, 3> t{indices[k], indices[k + 1], indices[k + 2]};
            std::rotate(t.begin(), std::min_element(t.begin(), t.end()), t.end());
            out.insert(t);
        }
        return out;
    };
    std::size_t regular = 0;
    for (std::size_t t = 0; t < surface.TileCount(); ++t) {
        const twSurfaceTile& tile = surface.Tile(t);
        if (!tile.regular.IsRegular())
            continue;
        ++regular;
        const std::vector<std::uint32_t> list =
            twStockRenderer::CoarseIndices({tile.regular, 1, {1, 1, 1, 1}});
        EXPECT_EQ(triangles(list.data(), list.size()), triangles(tile.indices, tile.indexCount))
            << "tile " << t;
    }
    EXPECT_EQ(regular, surface.TileCount());
}

// A coarse wire takes every stride-th corner of the tile's grid, its border's too, joined to its
// neighbours along the grid and the cells' diagonals, each line once; and the bottom's outline.
TEST(CoarseLines, JoinEveryStrideCornerOnce) {
    constexpr std::uint32_t n = 33;
    for (int stride : {1, 2, 4, 8}) {
        const std::vector<std::uint32_t>& list = twStockRenderer::CoarseLines(stride);
        ASSERT_EQ(list.size() % 2, 0u);
        std::set<std::pair<std::uint32_t, std::uint32_t>> lines;
        for (std::size_t k = 0; k < list.size(); k += 2) {
            const std::uint32_t a = std::min(list[k], list[k + 1]);
            const std::uint32_t b = std::max(list[k], list[k + 1]);
            EXPECT_TRUE(lines.insert({a, b}).second) << "stride " << stride;
            if (a >= n * n)
                continue; // the bottom
            const std::uint32_t dx = b % n - a % n;
            const std::uint32_t dy = b / n - a / n;
            EXPECT_EQ((a % n) % std::uint32_t(stride), 0u);
            EXPECT_EQ((a / n) % std::uint32_t(stride), 0u);
            EXPECT_TRUE((dx == std::uint32_t(stride) && dy == 0) ||
                        (dx == 0 && dy == std::uint32_t(stride)) ||
                        (dx == std::uint32_t(stride) && dy == std::uint32_t(stride)))
                << "stride " << stride;
        }
        const std::size_t cells = 32 / std::size_t(stride);
        EXPECT_EQ(lines.size(), 2 * cells * (cells + 1) + cells * cells + 5) << "stride " << stride;
    }
}

// The wire draws lines only, each edge of the surface once; seen from far, fewer.
TEST_F(DrawTest, WireDrawsEachEdgeOnce) {
    // Columns of eight pixels: nothing to coarsen.
    auto stock = Block({0, 0, 0}, {40, 40, 10}, 2);
    stock->Cut(Line(BallMill(8, 20), {20, 20, 30}, {20, 20, 6}));
    const vnColor red(0.8f, 0.1f, 0.1f, 1.0f);
    Frame([&] { renderer_.Draw(surface_, stock.get(), {}, Settings(4, red), palette_, nullptr, {}); });
    EXPECT_EQ(renderer_.TrianglesDrawn(), 0u);
    std::size_t edges = 0;
    for (std::size_t t = 0; t < surface_.TileCount(); ++t)
        edges += surface_.Surface().Tile(t).lineIndexCount / 2;
    EXPECT_GT(edges, 0u);
    EXPECT_EQ(renderer_.LinesDrawn(), edges);
    view_ = TopView(-400, 440, -400, 440, kSize, kSize);
    Frame([&] { renderer_.Draw(surface_, stock.get(), {}, Settings(4, red), palette_, nullptr, {}); });
    EXPECT_GT(renderer_.LinesDrawn(), 0u);
    EXPECT_LT(renderer_.LinesDrawn(), edges / 2);
}

// Seen from far, the stock is drawn with fewer triangles and no holes, also where coarse tiles
// meet over a curved surface and round a pocket's rim; out of view, with none.
TEST_F(DrawTest, FarTilesCoarseAndHiddenTilesLeftOut) {
    auto stock = Block({0, 0, 0}, {64, 64, 10}, 0.1); // 640 x 640 columns in 200 pixels
    // A gentle groove across many tiles (their sides are no longer straight lines), and a pocket
    // on its edge, whose tiles are coarsened by joining vertices.
    stock->Cut(Line(BallMill(20, 30), {5, 8, 8.5}, {60, 50, 8.5}));
    stock->Cut(Line(EndMill(6, 20), {40, 31, 20}, {40, 31, 5}));
    const vnColor red(0.8f, 0.1f, 0.1f, 1.0f);
    view_ = TopView(-10, 74, -10, 74, kSize, kSize);
    const auto image =
        Frame([&] { renderer_.Draw(surface_, stock.get(), {}, Settings(0, red), palette_, nullptr, {}); });
    std::size_t full = 0;
    for (std::size_t t = 0; t < surface_.TileCount(); ++t)
        full += surface_.Surface().Tile(t).TriangleCount();
    EXPECT_LT(renderer_.TrianglesDrawn(), full / 4);
    // The background is black; the stock, lit or not, is not.
    std::size_t gaps = 0;
    for (double x = 0.5; x < 64; x += 0.25)
        for (double y = 0.5; y < 64; y += 0.25) {
            const auto p = PixelAt(image, view_, x, y);
            gaps += p[0] + p[1] + p[2] == 0;
        }
    EXPECT_EQ(gaps, 0u);
    EXPECT_EQ(Dominant(PixelAt(image, view_, 20, 50)), 0);
    view_ = TopView(200, 280, 200, 280, kSize, kSize);
    Frame([&] { renderer_.Draw(surface_, stock.get(), {}, Settings(0, red), palette_, nullptr, {}); });
    EXPECT_EQ(renderer_.TrianglesDrawn(), 0u);
}

// Smoothly shaded, each face of a plain box seen at an angle shows one colour from edge to edge,
// drawn with every corner as drawn coarsely from afar.
TEST_F(DrawTest, FacesOfABoxShadeEvenly) {
    const twVec3 lo{0, 0, 0};
    const twVec3 hi{40, 40, 10};
    const twVec3 centre = (lo + hi) * 0.5;
    // From above, in front (-y) and to the right (+x): the top and two walls show.
    view_.modelview = LookAt(centre + Normalized(twVec3{0.8, -1, 0.9}) * 500, centre, {0, 0, 1});
    view_.projection = Ortho(-35, 35, -35, 35, 1, 1000);
    struct Face {
        const char* name;
        twVec3 origin, across, up; // the face's interior points: origin + s across + t up, s, t in 0..1
    };
    const Face faces[] = {
        {"top", {lo.x, lo.y, hi.z}, {hi.x - lo.x, 0, 0}, {0, hi.y - lo.y, 0}},
        {"front", {lo.x, lo.y, lo.z}, {hi.x - lo.x, 0, 0}, {0, 0, hi.z - lo.z}},
        {"right", {hi.x, lo.y, lo.z}, {0, hi.y - lo.y, 0}, {0, 0, hi.z - lo.z}},
    };
    struct Case {
        const char* name;
        double precision;
        bool coarse;
    };
    for (const Case& c : {Case{"every corner", 2, false}, Case{"coarse from afar", 0.25, true}}) {
        SCOPED_TRACE(c.name);
        surface_.Clear();
        auto stock = Block(lo, hi, c.precision);
        const auto image = Frame([&] {
            renderer_.Draw(surface_, stock.get(), {}, Settings(0, vnColor(0.6f, 0.6f, 0.6f, 1.0f)), palette_,
                           nullptr, {});
        });
        if (c.coarse) {
            std::size_t full = 0;
            for (std::size_t t = 0; t < surface_.TileCount(); ++t)
                full += surface_.Surface().Tile(t).TriangleCount();
            EXPECT_LT(renderer_.TrianglesDrawn(), full);
        }
        for (const Face& f : faces) {
            SCOPED_TRACE(f.name);
            std::array<int, 3> least{255, 255, 255};
            std::array<int, 3> most{0, 0, 0};
            // Inside the face, clear of the pixels its edges share with the next face.
            for (double s = 0.1; s < 0.95; s += 0.1)
                for (double t = 0.15; t < 0.9; t += 0.1) {
                    const twVec3 p = f.origin + f.across * s + f.up * t;
                    const auto pixel = PixelAt(image, view_, p.x, p.y, p.z);
                    for (std::size_t k = 0; k < 3; ++k) {
                        least[k] = std::min(least[k], int(pixel[k]));
                        most[k] = std::max(most[k], int(pixel[k]));
                    }
                }
            EXPECT_GT(most[0], 0) << "the face is not in view";
            for (std::size_t k = 0; k < 3; ++k)
                EXPECT_LE(most[k] - least[k], 2) << "channel " << k;
        }
    }
}

} // namespace
