#include "render_test_support.h"
#include "twVornalTestSupport.h"

#include "render/twToolMeshCache.h"

#include <GL/gl.h>

namespace {

using namespace rendertest;
using vntest::ModuleTest;

constexpr int kSize = 120;

// Drawing and analysis reached through the loaded module, as the view reaches them: into the
// current context with the view's matrices already set.
class ApiRenderTest : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        context_.MakeCurrent();
        view_ = TopView(-20, 20, -20, 20, kSize, kSize);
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

    static vnDrawSettings ToolColours() {
        vnDrawSettings s;
        s.toolEdgeColor = vnColor(0, 1, 0, 1);
        s.toolNonCuttingEdgeColor = vnColor(0, 1, 0, 1);
        s.arborColor = vnColor(0, 0, 1, 1);
        s.holderColor = vnColor(0, 0, 1, 1);
        return s;
    }

    platform::OffscreenGLContext context_{kSize, kSize};
    twViewMatrices view_;
};

bool Dark(const std::array<std::uint8_t, 4>& p) {
    return p[0] + p[1] + p[2] < 10;
}

// A tool stands at its pose of the current time in its part colours; a chain element at its
// chain's placement in its own colour, and not at all once the chain is hidden.
TEST_F(ApiRenderTest, ToolAndChainElementDrawnWhereTheModelPlacesThem) {
    const auto tool = vornal->AddTool({vntest::EndMill(10)}, vornal->AddChannel()).front();
    const auto chain = vornal->AddMeshChain();
    const auto element = vornal->AddChainElement(chain, BoxMesh({8, -18, 0}, {18, -8, 2}));
    vornal->SetChainElementColor(chain, element, vnColor(1, 0, 0, 1));

    // Without operations the tool stands at the origin of its frame, axis up.
    const twViewMatrices near = view_;
    view_ = TopView(-200, 200, -200, 200, kSize, kSize);
    auto image = Frame([&] { vornal->DrawTool(tool, ToolColours()); });
    EXPECT_FALSE(Dark(PixelAt(image, view_, 0, 0, 0)));
    EXPECT_TRUE(Dark(PixelAt(image, view_, 150, 150, 0)));
    EXPECT_TRUE(Dark(PixelAt(image, view_, -150, -150, 0)));

    view_ = near;
    image = Frame([&] { vornal->DrawChainElement(chain, element); });
    EXPECT_EQ(Dominant(PixelAt(image, view_, 13, -13, 2)), 0);
    EXPECT_TRUE(Dark(PixelAt(image, view_, -13, 13, 0)));

    vornal->SetMeshChainVisible(chain, false);
    image = Frame([&] { vornal->DrawChainElement(chain, element); });
    EXPECT_TRUE(Dark(PixelAt(image, view_, 13, -13, 2)));
}

// A paint never throws: unknown objects and draw settings that are not numbers draw nothing, and
// every state the calls touch is put back.
TEST_F(ApiRenderTest, UnknownObjectsDrawNothingAndLeaveTheState) {
    const auto process = vornal->AddProcess();
    vnDrawSettings broken = ToolColours();
    broken.stockColor.red = std::nanf("");
    GLint modeBefore = 0;
    const auto image = Frame([&] {
        glGetIntegerv(GL_MATRIX_MODE, &modeBefore);
        EXPECT_NO_THROW(vornal->DrawTool(vnToolID(42), ToolColours()));
        EXPECT_NO_THROW(vornal->DrawWorkpiece(vnProcessID(42), broken));
        EXPECT_NO_THROW(vornal->DrawWorkpiece(process, broken));
        EXPECT_NO_THROW(vornal->DrawChainElement(vnMeshChainID(3), vnChainElementID(0)));
        EXPECT_NO_THROW(vornal->DrawWorkpiece(process, ToolColours()));
        GLint modeAfter = 0;
        glGetIntegerv(GL_MATRIX_MODE, &modeAfter);
        EXPECT_EQ(modeAfter, modeBefore);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    });
    for (int y = 0; y < kSize; y += 7)
        for (int x = 0; x < kSize; x += 7)
            ASSERT_TRUE(Dark(image.At(x, y))) << x << ", " << y;
}

// A channel shows one tool at a time: the tool of the operation running then, else of the one that
// ended last, else of the first to come; the view's call for all tools (-1) and its calls tool by
// tool draw the same. Three tools on one channel stand apart along x, each at the start of its
// operation's only move, 5 mm along y.
TEST_F(ApiRenderTest, OnlyTheToolsOfTheOperationsAtTheTimeAreDrawn) {
    view_ = TopView(-10, 50, -30, 30, kSize, kSize);
    const auto channel = vornal->AddChannel();
    std::vector<vnToolID> tools;
    for (int k = 0; k < 3; ++k) {
        tools.push_back(vornal->AddTool({vntest::EndMill(6)}, channel).front());
        const auto operation = vornal->AddOperation(tools.back(), 0);
        const float x = 20.0f * static_cast<float>(k);
        vornal->AddMove(operation, vntest::Mill(vntest::Linear({x, 0, 0}, {x, 5, 0})));
        vornal->SetOperationStartTime(operation, 100.0f * static_cast<float>(k));
    }
    // Seen from above, the tool at x covers (x, 2.5) wherever it is in its move.
    auto shown = [&](const platform::OffscreenImage& image) {
        std::vector<bool> at;
        for (int k = 0; k < 3; ++k)
            at.push_back(!Dark(PixelAt(image, view_, 20.0 * k, 2.5, 0)));
        return at;
    };
    struct Case {
        float time;
        std::vector<bool> expected;
    };
    for (const Case& c : {Case{0.0f, {true, false, false}}, Case{150.0f, {false, true, false}},
                          Case{205.0f, {false, false, true}}, Case{900.0f, {false, false, true}}}) {
        SCOPED_TRACE(c.time);
        vornal->SetSimulationTime(c.time);
        EXPECT_EQ(shown(Frame([&] { vornal->DrawTool(vnToolID(-1), ToolColours()); })), c.expected);
        EXPECT_EQ(shown(Frame([&] {
                      for (const auto& tool : tools)
                          vornal->DrawTool(tool, ToolColours());
                  })),
                  c.expected);
    }
}

// Picks and edge lines at a process without stock, or an unknown one, find nothing; refused
// arguments are errors that name the operation, never a crash.
TEST_F(ApiRenderTest, AnalysisRefusalsAndEmptyAnswers) {
    const auto process = vornal->AddProcess();
    cadcam::twTPoint3d<float> position, normal;
    vnOperationID operation;
    vnMoveID move;
    float deviation = 0;
    Apply(view_);
    EXPECT_FALSE(vornal->PickWorkpiecePoint(process, vnWindowPoint{kSize / 2, kSize / 2}, position, normal,
                                            operation, move, deviation));
    EXPECT_FALSE(vornal->PickWorkpiecePoint(process, vnWindowPoint{-1, kSize * 3}, position, normal,
                                            operation, move, deviation));
    cadcam::tw3dLine<double> line;
    EXPECT_FALSE(vornal->PickStockEdge(process, vnWindowPoint{kSize / 2, kSize / 2}, 0.01f, line));
    EXPECT_FALSE(vornal->PickWorkpiecePoint(vnProcessID(9), vnWindowPoint{1, 1}, position, normal, operation,
                                            move, deviation));

    const auto edges = vornal->GetStockEdgeLines(process, 0.01);
    EXPECT_TRUE(!edges || edges->empty());
    EXPECT_THROW(vornal->GetStockEdgeLines(process, std::nan("")), misc::twException);
    const auto unknown = vornal->GetStockEdgeLines(vnProcessID(9), 0.01);
    EXPECT_TRUE(!unknown || unknown->empty());

    const vnContourList none;
    EXPECT_THROW(
        vornal->CalculateMeasurementContour({process}, vnPlaneDef({0, 0, 5}, {0, 0, 0}), none, 30, 0.1f),
        misc::twException);
    EXPECT_THROW(vornal->CalculateMeasurementContour({vnProcessID(9)}, vnPlaneDef({0, 0, 5}, {0, 0, 1}), none,
                                                     30, 0.1f),
                 misc::twException);
    EXPECT_THROW(vornal->CalculateMeasurementHeight({process}, {}), misc::twException);
}

// The memory the library reports counts the stock's surface that drawing built: a 40 x 40 mm stock
// at 0.1 mm has 400 x 400 columns, whose surface takes more than 3 MB of vertices.
TEST_F(ApiRenderTest, MemoryUsageCountsTheDrawnSurface) {
    const auto process = vornal->AddProcess();
    vnWorkpieceSettings settings;
    settings.accuracy = vnWorkpieceSettings::Custom;
    settings.precision = 0.1f;
    auto* cube = new vnGeometrieDefCube;
    const misc::twAutoPointer<vnGeometrieDef> box(cube);
    cube->box.minX = -20;
    cube->box.minY = -20;
    cube->box.minZ = 0;
    cube->box.maxX = 20;
    cube->box.maxY = 20;
    cube->box.maxZ = 10;
    vornal->InitializeWorkpiece(process, vornal->AddWorkpiece(process, settings, box));
    vornal->SetSimulationTime(0);
    const auto before = static_cast<std::uint32_t>(vornal->GetMemoryUsage());
    Frame([&] { vornal->DrawWorkpiece(process, vornal->GetDrawSettings(process)); });
    const auto after = static_cast<std::uint32_t>(vornal->GetMemoryUsage());
    EXPECT_GT(after, before + 400u * 400u * 24u);
}

// A program may define thousands of distinct tools, each shown once: the memory the library reports
// counts the meshes of the tools drawn, and stays within their budget however many were drawn.
TEST_F(ApiRenderTest, MemoryUsageOfManyDistinctToolsDrawnStaysWithinTheirBudget) {
    std::vector<misc::twAutoPointer<cadcam::twTool>> tools;
    for (int k = 0; k < 360; ++k)
        tools.push_back(vntest::EndMill(2 + 0.01 * k));
    const auto ids = vornal->AddTool(tools, vornal->AddChannel());
    const auto before = static_cast<std::uint32_t>(vornal->GetMemoryUsage());
    Frame([&] { vornal->DrawTool(ids[0], ToolColours()); });
    EXPECT_GT(static_cast<std::uint32_t>(vornal->GetMemoryUsage()), before + 10000u);
    Frame([&] {
        for (const vnToolID& id : ids)
            vornal->DrawTool(id, ToolColours());
    });
    const auto after = static_cast<std::uint32_t>(vornal->GetMemoryUsage());
    EXPECT_LE(after - before, twToolMeshCache::kDefaultBudget);
}

} // namespace
