#include "PathMoves.h"
#include "ViewFixture.h"

#include "view/OglState.h"
#include "view/twGLText.h"

#include <GL/gl.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

namespace Key = SettingsKeys;
using Failure = RecordingVornal::Failure;

// A failure's report: the box that asks, and the status bar's line after Cancel.
struct Report {
    const char* box;
    const char* status;
};

constexpr Report LibraryReport{"Exception in Vornal:\n\ndrawing failed\n\nQuit application?",
                               "Exception in Vornal: drawing failed"};
constexpr Report NullReport{"Exception in Vornal:\n\nAccessing TW_NULL pointer\n\nQuit application?",
                            "Exception in Vornal: Accessing TW_NULL pointer"};
constexpr Report UnknownReport{"UNKNOWN EXCEPTION during Vornal call\nQuit application?",
                               "UNKNOWN EXCEPTION during Vornal call"};

struct FailureCase {
    const char* name;
    std::optional<RecordingVornal::Breakage> breakage;
    bool emptyMove; // the paths meet a move the library hands back empty
    Report report;
    friend void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }
};

// A scene with stock, tools and chain elements in both passes and tool paths to record, whose frame
// fails at one point.
class FrameFailure : public ViewFixture, public ::testing::WithParamInterface<FailureCase> {
protected:
    FrameFailure() {
        AddProcess(0, 1.0f);
        AddProcess(1, 0.5f);
        doc.m_settings.Set(Key::ToolAlpha, 0.5f);
        doc.m_settings.Set(Key::ShowActiveToolpath, false);
        scene.tools = {3, 4};
        scene.chains = {{1, {{1, {1, 1, 1, 1.0f}}, {2, {1, 1, 1, 0.5f}}}}};
        scene.time = 5.0f;
        // Away from the middle of the window, where the test looks for the stock.
        scene.operations = {
            {7, -1, {PathMoves::Line({20, 20, 1}, {30, 20, 1}), PathMoves::Line({30, 20, 1}, {30, 30, 1})}}};
        doc.InvalidateToolpaths();
    }
};

TEST_P(FrameFailure, RestoresGLReportsOnceAfterThePaintAndTheNextFrameIsRight) {
    const FailureCase& c = GetParam();
    library.breakage = c.breakage;
    const misc::twAutoPointer<Vornal::vnMoveDef> goodMove = scene.operations[0].moves[1];
    if (c.emptyMove) {
        scene.operations[0].moves[1] = misc::twAutoPointer<Vornal::vnMoveDef>();
    }
    const OglState::StackDepths before = OglState::CurrentStackDepths();

    view.OnDraw();

    // GL is back where the frame began: nothing open, nothing pushed, no list half-recorded, depth
    // writes on (a depth mask left off would stop every later depth clear).
    EXPECT_FALSE(OglState::IsInsidePrimitive());
    EXPECT_EQ(OglState::CurrentStackDepths(), before);
    GLint list = -1;
    glGetIntegerv(GL_LIST_INDEX, &list);
    EXPECT_EQ(list, 0);
    GLint matrixMode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &matrixMode);
    EXPECT_EQ(matrixMode, GL_MODELVIEW);
    const DrawState state = DrawState::Current();
    EXPECT_TRUE(state.depthMask);
    EXPECT_FALSE(state.blend);
    EXPECT_FALSE(state.cullFace);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_TRUE(ListsBesideTheFont().empty());
    EXPECT_FALSE(view.GetOperationPathsSlot().IsValid());
    EXPECT_TRUE(doc.m_toolpathDirty);
    // The frame is not shown and nothing is asked inside the paint.
    EXPECT_EQ(window.Swaps(), 0);
    EXPECT_TRUE(Shown().empty());
    EXPECT_EQ(window.Queued(), 1u);

    // Paints before the report draw nothing and queue no second report.
    const std::size_t drawsBefore = library.draws.size();
    view.OnDraw();
    EXPECT_EQ(library.draws.size(), drawsBefore);
    EXPECT_EQ(window.Queued(), 1u);

    window.RunQueued();
    EXPECT_EQ(Shown(), std::vector<std::string>{c.report.box});
    EXPECT_EQ(host.calls.back(), std::string("SetStatusText ") + c.report.status);
    EXPECT_EQ(window.Invalidations(), 1);
    EXPECT_FALSE(view.IsReportingFailure());

    library.breakage.reset();
    scene.operations[0].moves[1] = goodMove;
    view.OnDraw();
    EXPECT_EQ(window.Swaps(), 1);
    EXPECT_TRUE(view.GetOperationPathsSlot().IsValid());
    EXPECT_FALSE(doc.m_toolpathDirty);
    EXPECT_EQ(window.ReadPixels().At(50, 50), (std::array<std::uint8_t, 4>{178, 178, 178, 255}));
    EXPECT_EQ(Shown().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Points, FrameFailure,
    ::testing::Values(FailureCase{"OpaqueStock",
                                  RecordingVornal::Breakage{"DrawWorkpiece", 1, Failure::LibraryException},
                                  false, LibraryReport},
                      FailureCase{"TransparentToolWithoutALibraryException",
                                  RecordingVornal::Breakage{"DrawTool", 2, Failure::OtherException}, false,
                                  UnknownReport},
                      FailureCase{"TransparentChainElementInsideItsPrimitive",
                                  RecordingVornal::Breakage{"DrawChainElement", 2, Failure::InsidePrimitive},
                                  false, LibraryReport},
                      FailureCase{"EmptyMoveWhileThePathsAreRecorded", std::nullopt, true, NullReport}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ViewFixture, QuittingFromTheReportEndsTheProgramOnce) {
    AddProcess(0);
    library.breakage = RecordingVornal::Breakage{"DrawWorkpiece", 1, Failure::LibraryException};
    messages =
        std::make_shared<platform::ScriptedUserMessages>(std::vector<platform::Answer>{platform::Answer::Ok});
    platform::ScopedUserMessages ok(messages);

    view.OnDraw();
    view.OnDraw();
    window.RunQueued();

    EXPECT_EQ(Shown(), std::vector<std::string>{LibraryReport.box});
    EXPECT_EQ(std::count(host.calls.begin(), host.calls.end(), "CloseMainWindow"), 1);
}

} // namespace
