/*
 * Drives OglViewHelper against an OglTestSurface, an off-screen pbuffer whose creation steps can
 * be made to fail, and checks the GL state the helper leaves: current context, font display lists,
 * viewport, projection matrix, modelview stack depth and cleared pixels. The helper's frame,
 * projection and resize calls act only once a context exists, so most tests create one first, and
 * ViewHelperTest destroys it afterwards. The helper's trace output is captured and cut down to
 * bare messages, and message boxes are recorded by ScriptedUserMessages instead of shown.
 * Parameterised suites cover each of the five context-creation steps failing and several
 * orthographic window shapes.
 */
#include "OglTestSurface.h"

#include "misc/twTrace.h"
#include "platform/twGLCurrentContext.h"
#include "platform/testing/twScriptedUserMessages.h"
#include "view/OglViewHelper.h"
#include "view/twGLText.h"

#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Step = OglTestSurface::Step;

// Cuts each captured trace line down to its message. Every line must start with the helper's
// source-file prefix; start + 3 skips the colon, tab and space, and the length also drops the
// line's final character.
std::vector<std::string> TraceMessages(const misc::twTraceCapture& capture) {
    std::vector<std::string> messages;
    for (const std::string& line : capture.Lines()) {
        EXPECT_EQ(line.rfind("VNApp: OglViewHelper.cpp (", 0), 0u) << line;
        const std::size_t start = line.find(":\t ");
        messages.push_back(line.substr(start + 3, line.size() - start - 4));
    }
    return messages;
}

// A view helper on an off-screen surface, with the user's messages and the trace recorded.
class ViewHelperTest : public ::testing::Test {
protected:
    // The 200 by 100 default is where the 0, 0, 200, 100 viewport and the 2:1 perspective
    // expectations below come from.
    explicit ViewHelperTest(int width = 200, int height = 100, Step failingStep = Step::None)
        : surface_(width, height, failingStep) {}
    // OnDestroy in the body runs before any member is destroyed, so the helper gives up its font
    // and context while the surface holding the pbuffer still exists.
    ~ViewHelperTest() override { helper_.OnDestroy(); }

    std::shared_ptr<platform::ScriptedUserMessages> messages_ =
        std::make_shared<platform::ScriptedUserMessages>();
    // Declared after messages_ because members are built in declaration order, so the pointer it
    // is built from is already set.
    platform::ScopedUserMessages scopedMessages_{messages_};
    OglTestSurface surface_;
    OglViewHelper helper_;
};

struct FailureCase {
    const char* name;
    Step step;
    const char* caption;
    // Lets gtest print a case by its name instead of its raw fields.
    friend void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }
};

class ContextCreationFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(ContextCreationFailure, ShowsOneBoxNamingTheStepAndLeavesNoContext) {
    const FailureCase& c = GetParam();
    auto messages = std::make_shared<platform::ScriptedUserMessages>();
    // Its own recorder, surface and helper, because the failing step is fixed when the surface is
    // built.
    platform::ScopedUserMessages scoped(messages);
    OglTestSurface surface(64, 64, c.step);
    OglViewHelper helper;
    misc::twTraceCapture capture;

    // A failed step must end creation: exactly one box with no choices, whose caption names the
    // failed platform call, no context or font left behind, and no "done" trace line.
    helper.CreateOpenGLContext(surface);

    const auto shown = messages->Messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, c.caption);
    EXPECT_EQ(shown[0].text, "OpenGL Context Error");
    EXPECT_TRUE(shown[0].choices.empty());
    EXPECT_FALSE(helper.HasRenderingContext());
    EXPECT_FALSE(surface.HasContext());
    EXPECT_FALSE(platform::IsGLContextCurrent());
    EXPECT_EQ(twGLText::GetInstanceCount(), 0);
    EXPECT_EQ(TraceMessages(capture), std::vector<std::string>{"CreateOpenGLContext"});
    // Without a context the end of a frame neither pops nor swaps.
    helper.EndFrame();
    EXPECT_EQ(surface.Swaps(), 0);
    helper.OnDestroy();
}

// The lambda names each instance after its case's name field.
INSTANTIATE_TEST_SUITE_P(
    Steps, ContextCreationFailure,
    ::testing::Values(FailureCase{"NoWindow", Step::AcquireDevice, "GetDC failed"},
                      FailureCase{"NoPixelFormat", Step::ChoosePixelFormat, "ChoosePixelFormat failed"},
                      FailureCase{"PixelFormatNotSet", Step::SetPixelFormat, "SetPixelFormat failed"},
                      FailureCase{"NoContext", Step::CreateContext, "wglCreateContext failed"},
                      FailureCase{"NotCurrent", Step::MakeCurrent, "wglMakeCurrent failed"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ViewHelperTest, CreatesACurrentContextWithFontDepthTestAndViewport) {
    misc::twTraceCapture capture;
    // Cleared first to show that creating the context sets the first-move flag again.
    helper_.SetFirstMove(false);
    helper_.CreateOpenGLContext(surface_);

    EXPECT_TRUE(messages_->Messages().empty());
    EXPECT_TRUE(helper_.HasRenderingContext());
    EXPECT_TRUE(platform::IsGLContextCurrent());
    EXPECT_TRUE(helper_.IsFirstMove());
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(twGLText::IsFontBuilt());
    EXPECT_EQ(twGLText::GetInstanceCount(), 1);
    std::array<GLint, 4> viewport{};
    glGetIntegerv(GL_VIEWPORT, viewport.data());
    // The viewport spans the whole framebuffer size the surface reports.
    EXPECT_EQ(viewport, (std::array<GLint, 4>{0, 0, 200, 100}));
    EXPECT_EQ(TraceMessages(capture),
              (std::vector<std::string>{"CreateOpenGLContext", "CreateOpenGLContext ... done "}));
}

TEST_F(ViewHelperTest, OnDestroyDeletesTheFontInItsContextAndReleasesTheContext) {
    helper_.CreateOpenGLContext(surface_);
    helper_.SetFirstMove(false);
    misc::twTraceCapture capture;

    // Besides the font and context, OnDestroy drops the device and sets the first-move flag that
    // was cleared above.
    helper_.OnDestroy();

    EXPECT_EQ(TraceMessages(capture), std::vector<std::string>{"OglViewHelper::OnDestroy"});
    EXPECT_FALSE(twGLText::IsFontBuilt());
    EXPECT_EQ(twGLText::GetInstanceCount(), 0);
    EXPECT_FALSE(helper_.HasRenderingContext());
    EXPECT_FALSE(helper_.HasDevice());
    EXPECT_TRUE(helper_.IsFirstMove());
    EXPECT_FALSE(surface_.HasContext());
    EXPECT_FALSE(platform::IsGLContextCurrent());

    // A new context builds its own font.
    helper_.CreateOpenGLContext(surface_);
    EXPECT_TRUE(twGLText::IsFontBuilt());
    EXPECT_TRUE(glIsList(twGLText::GetListBase()));
}

// List names are counted per context, so another context holds lists under the font's names; the
// font must go from the view's context, not from whichever is current.
TEST_F(ViewHelperTest, OnDestroyDeletesTheFontInTheViewsContextWhateverIsCurrent) {
    helper_.CreateOpenGLContext(surface_);
    const GLuint fontLists = twGLText::GetListBase();
    platform::OffscreenGLContext other(8, 8);
    other.MakeCurrent();
    // In a fresh context, defines fontLists + 96 lists. With fontLists 1, for example, it defines
    // lists 1 to 97 and so covers every font name from fontLists to fontLists + 95.
    const GLuint otherLists = glGenLists(static_cast<GLsizei>(fontLists + 96));
    for (GLuint list = otherLists; list < otherLists + fontLists + 96; ++list) {
        glNewList(list, GL_COMPILE);
        glEndList();
    }
    // A range that starts at or below fontLists and is fontLists + 96 long always reaches past
    // fontLists + 95, so each font name is also a list in the other context.
    ASSERT_LE(otherLists, fontLists);

    // The other context is current here, so the helper has to switch to its own before deleting
    // the font.
    helper_.OnDestroy();

    EXPECT_FALSE(twGLText::IsFontBuilt());
    other.MakeCurrent();
    // These lists survive, so nothing was deleted in the other context.
    EXPECT_TRUE(glIsList(fontLists));
    EXPECT_TRUE(glIsList(fontLists + 95));
    other.ReleaseCurrent();
}

TEST_F(ViewHelperTest, AFrameClearsToTheColourAndBalancesTheModelviewStack) {
    helper_.CreateOpenGLContext(surface_);
    GLint depthBefore = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depthBefore);

    // BeginFrame pushes one modelview matrix and clears to red; EndFrame must pop it and swap
    // once.
    helper_.BeginFrame(1.0f, 0.0f, 0.0f);
    GLint depthInside = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depthInside);
    EXPECT_EQ(depthInside, depthBefore + 1);
    EXPECT_TRUE(helper_.SetupLights());
    helper_.EndFrame();

    GLint depthAfter = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depthAfter);
    EXPECT_EQ(depthAfter, depthBefore);
    EXPECT_EQ(surface_.Swaps(), 1);
    const platform::OffscreenImage image = surface_.ReadPixels();
    // Opposite corners of the 200 by 100 pbuffer, read as RGBA bytes.
    EXPECT_EQ(image.At(0, 0), (std::array<std::uint8_t, 4>{255, 0, 0, 255}));
    EXPECT_EQ(image.At(199, 99), (std::array<std::uint8_t, 4>{255, 0, 0, 255}));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Where a world point lands in the window, with the helper's projection and an identity modelview.
std::array<double, 3> Project(double x, double y, double z) {
    std::array<double, 16> modelview{}, projection{};
    std::array<GLint, 4> viewport{};
    glGetDoublev(GL_PROJECTION_MATRIX, projection.data());
    glGetIntegerv(GL_VIEWPORT, viewport.data());
    // With an identity modelview the point is in eye coordinates: z is minus its distance in front
    // of the eye.
    modelview[0] = modelview[5] = modelview[10] = modelview[15] = 1.0;
    std::array<double, 3> window{};
    gluProject(x, y, z, modelview.data(), projection.data(), viewport.data(), &window[0], &window[1],
               &window[2]);
    return window;
}

// Window x and y within a thousandth of a pixel; depth, which runs 0 to 1, within 1e-5.
void ExpectWindowPoint(const std::array<double, 3>& actual, double x, double y, double depth) {
    EXPECT_NEAR(actual[0], x, 1e-3);
    EXPECT_NEAR(actual[1], y, 1e-3);
    EXPECT_NEAR(actual[2], depth, 1e-5);
}

// halfWidth is 100 times the zoom factor in every case, and halfHeight is halfWidth scaled by
// height over width; for example 200 by 100 gives 100 and 50.
struct OrthoCase {
    const char* name;
    int width, height;
    float zoomFactor;
    double halfWidth, halfHeight; // world extent seen from the centre
    friend void PrintTo(const OrthoCase& c, std::ostream* os) { *os << c.name; }
};

class OrthoProjection : public ::testing::TestWithParam<OrthoCase> {};

TEST_P(OrthoProjection, ShowsTheWorldExtentScaledByTheZoomFactor) {
    const OrthoCase& c = GetParam();
    OglTestSurface surface(c.width, c.height);
    OglViewHelper helper;
    helper.CreateOpenGLContext(surface);
    helper.GetViewer().SetOrtho(true);
    ASSERT_TRUE(helper.GetViewer().Place({10, 0, 0}, {0, 0, 0}, {0, 0, 1}, c.zoomFactor));
    helper.SetupProjection();

    // The bottom-left corner at the near plane (z -10) must land on the window origin at depth 0,
    // and the top-right corner at the far plane (z -25000) on the far corner at depth 1. The
    // centre at -12505, halfway between 10 and 25000, gets depth 0.5 because orthographic depth is
    // linear.
    ExpectWindowPoint(Project(-c.halfWidth, -c.halfHeight, -10), 0, 0, 0);
    ExpectWindowPoint(Project(c.halfWidth, c.halfHeight, -25000), c.width, c.height, 1);
    ExpectWindowPoint(Project(0, 0, -12505), c.width / 2.0, c.height / 2.0, 0.5);
    // SetupProjection leaves the modelview matrix selected for drawing.
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    helper.OnDestroy();
}

INSTANTIATE_TEST_SUITE_P(Sizes, OrthoProjection,
                         ::testing::Values(OrthoCase{"Square", 200, 200, 1.0f, 100, 100},
                                           OrthoCase{"TwiceAsWide", 200, 100, 1.0f, 100, 50},
                                           OrthoCase{"TwiceAsHigh", 100, 200, 1.0f, 100, 200},
                                           OrthoCase{"Zoomed", 200, 200, 1.5f, 150, 150}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ViewHelperTest, PerspectiveShowsFortyDegreesVertically) {
    helper_.CreateOpenGLContext(surface_);
    helper_.SetupProjection();
    // A 40 degree vertical field puts the top edge at 100 tan 20° at distance 100. On the 2:1
    // surface the right edge is twice that, so (2 top, top) lands on the corner 200, 100.
    const double top = 100.0 * std::tan(20.0 * std::numbers::pi / 180.0);
    const auto window = Project(2 * top, top, -100);
    EXPECT_NEAR(window[0], 200, 1e-3);
    EXPECT_NEAR(window[1], 100, 1e-3);
    // Near plane at 10 and far plane at 25000, as in the orthographic cases.
    EXPECT_NEAR(Project(0, 0, -10)[2], 0, 1e-6);
    EXPECT_NEAR(Project(0, 0, -25000)[2], 1, 1e-6);
}

// Snapshot of the current viewport and projection matrix; the defaulted == compares both element
// by element.
class ProjectionState {
public:
    ProjectionState() {
        glGetIntegerv(GL_VIEWPORT, viewport_.data());
        glGetDoublev(GL_PROJECTION_MATRIX, projection_.data());
    }
    bool operator==(const ProjectionState&) const = default;
    std::array<GLint, 4> viewport_{};
    std::array<double, 16> projection_{};
};

TEST_F(ViewHelperTest, AResizeToNoPixelsKeepsViewportAndProjection) {
    helper_.CreateOpenGLContext(surface_);
    helper_.GetViewer().SetOrtho(true);
    helper_.SetupProjection();
    const ProjectionState before;
    helper_.SetFirstMove(false);

    // Zero or negative sizes from size events, and a zero-height framebuffer at setup, must all
    // leave the GL state and the first-move flag untouched.
    helper_.OnSize(0, 0, 100);
    helper_.OnSize(0, 100, 0);
    helper_.OnSize(0, -5, -5);
    surface_.SetFramebufferSize({300, 0});
    helper_.GetViewer().SetOrtho(false);
    helper_.SetupProjection();
    helper_.BeginFrame(0, 0, 0);
    helper_.EndFrame();

    EXPECT_TRUE(ProjectionState() == before);
    EXPECT_FALSE(helper_.IsFirstMove());
}

TEST_F(ViewHelperTest, AResizeSetsViewportAndProjectionFromTheNewSize) {
    helper_.CreateOpenGLContext(surface_);
    helper_.GetViewer().SetOrtho(true);
    ASSERT_TRUE(helper_.GetViewer().Place({10, 0, 0}, {0, 0, 0}, {0, 0, 1}, 1.0f));
    helper_.SetFirstMove(false);
    // Another context current, as when a size event comes while something else drew.
    platform::OffscreenGLContext other(8, 8);
    other.MakeCurrent();

    // The pbuffer stays 200 by 100; only the reported size changes, and the viewport follows that
    // report.
    surface_.SetFramebufferSize({100, 100});
    helper_.OnSize(0, 100, 100);

    // The viewport is read from whichever context is current afterwards, so the resize must have
    // made the view's own context current. It also sets the first-move flag again.
    EXPECT_TRUE(helper_.IsFirstMove());
    std::array<GLint, 4> viewport{};
    glGetIntegerv(GL_VIEWPORT, viewport.data());
    EXPECT_EQ(viewport, (std::array<GLint, 4>{0, 0, 100, 100}));
    // Ortho at zoom 1 on a 100 by 100 window shows 100 world units each side of the centre, so
    // (100, 100) at the near plane is the top-right corner.
    ExpectWindowPoint(Project(100, 100, -10), 100, 100, 0);
}

// With no context, OnSize and EndFrame make nothing current and leave the flag alone.
TEST(OglViewHelper, ResizeBeforeAnyContextDoesNothing) {
    OglViewHelper helper;
    helper.SetFirstMove(false);
    helper.OnSize(0, 100, 100);
    helper.EndFrame();
    EXPECT_FALSE(helper.IsFirstMove());
    EXPECT_FALSE(platform::IsGLContextCurrent());
}

} // namespace
