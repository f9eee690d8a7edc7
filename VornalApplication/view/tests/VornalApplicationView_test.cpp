/*
 * Checks how the view keeps and drops its cached display lists: the tool path list recorded on the
 * first draw, its deletion while another context is current, its reset when a new rendering
 * context starts, and forgetting lists when no context exists. Each test starts from one recorded
 * list and reads the slot state through the view's getters.
 */
#include "PathMoves.h"
#include "ViewFixture.h"

#include "platform/twGLCurrentContext.h"
#include "view/twGLText.h"

#include <GL/gl.h>

namespace {

namespace Key = SettingsKeys;

// A view whose tool path list has been recorded.
class CachedPaths : public ViewFixture {
protected:
    CachedPaths() {
        AddProcess(0);
        scene.time = 5.0f;
        doc.m_settings.Set(Key::ShowActiveToolpath, false);
        // One operation with a single line move gives the first draw a path to record into the
        // list.
        scene.operations = {{7, -1, {PathMoves::Line({20, 20, 0}, {30, 20, 0})}}};
        // Marking toolpaths dirty before the draw makes OnDraw record the list that the tests then
        // read back.
        doc.InvalidateToolpaths();
        view.OnDraw();
        // Kept so tests can check with glIsList whether this same list name was later deleted or
        // kept.
        list = view.GetOperationPathsSlot().GetList();
    }
    GLuint list = 0;
};

TEST_F(CachedPaths, DeleteDisplayListsDeletesTheListsInTheViewsContext) {
    ASSERT_TRUE(view.GetOperationPathsSlot().IsValid());
    ASSERT_TRUE(glIsList(list));
    // A second current context checks that deleting makes the view's own context current again,
    // rather than deleting in whichever context happens to be current.
    platform::OffscreenGLContext other(8, 8);
    other.MakeCurrent();

    view.DeleteDisplayLists();

    EXPECT_FALSE(view.GetOperationPathsSlot().IsValid());
    EXPECT_TRUE(platform::IsGLContextCurrent());
    EXPECT_FALSE(glIsList(list));
    // The next frame records the paths again, though the document did not mark them dirty.
    ASSERT_FALSE(doc.m_toolpathDirty);
    view.OnDraw();
    EXPECT_TRUE(view.GetOperationPathsSlot().IsValid());
}

TEST_F(CachedPaths, ANewContextStartsTheCachedOverlaysOver) {
    view.OnInitialUpdate();

    EXPECT_FALSE(view.GetOperationPathsSlot().IsValid());
    EXPECT_FALSE(view.GetMeasureBoxSlot().IsValid());
    EXPECT_FALSE(view.GetEdgeLinesSlot().IsValid());
    EXPECT_TRUE(view.GetHelper().HasRenderingContext());
    view.OnDraw();
    EXPECT_TRUE(view.GetOperationPathsSlot().IsValid());
    EXPECT_TRUE(glIsList(view.GetOperationPathsSlot().GetList()));
}

TEST_F(CachedPaths, ADocumentOfSeveralProcessesKeepsTheContextAndItsLists) {
    AddProcess(1);
    // The font list base is read before reinitialising, so an unchanged value shows the text lists
    // were not rebuilt.
    const GLuint font = twGLText::GetListBase();

    view.OnInitialUpdate();

    EXPECT_TRUE(view.GetOperationPathsSlot().IsValid());
    EXPECT_EQ(view.GetOperationPathsSlot().GetList(), list);
    EXPECT_TRUE(glIsList(list));
    EXPECT_EQ(twGLText::GetListBase(), font);
}

TEST_F(CachedPaths, WithoutAContextDroppingOnlyForgetsTheLists) {
    // Destroying the window drops the context, so the delete calls that follow have no context to
    // delete in and can only clear the slots.
    view.OnDestroy();
    EXPECT_FALSE(view.GetOperationPathsSlot().IsValid());
    EXPECT_FALSE(platform::IsGLContextCurrent());

    view.DeleteDisplayLists();
    view.DeleteMeasureBoxList();
    view.DeleteEdgeLinesList();
    EXPECT_FALSE(view.GetOperationPathsSlot().IsValid());
    EXPECT_EQ(view.GetOperationPathsSlot().GetList(), 0u);
}

} // namespace
