#include "ShellFixture.h"

#include "MainFrm.h"
#include "twVNViewWindow.h"

#include "document/SettingsKeys.h"
#include "twVornalInterface/vnMoveDef.h"
#include "view/OglPathCache.h"

namespace {

class ViewPathsTest : public ShellFixture {};

// A path too long for one paint is read a slice a paint; the window paints again whenever the loop
// is idle until the path is whole, and then stops asking.
TEST_F(ViewPathsTest, ALongToolPathIsPaintedWholeByRepaintsWhenIdle) {
    ASSERT_TRUE(Start());
    twVNViewWindow& view = *Frame().GetActiveView();
    ASSERT_TRUE(PumpUntil([&] { return view.HasContext() && view.GetFrameCount() > 0; }));
    const int moves = 2 * static_cast<int>(OglPathCache::StepBudget.moves) + 1;
    library.operations = {{1, 0.0f, 10.0f}};
    auto* frame = new Vornal::vnFrameDefLinear();
    frame->endPosition = {1.0f, 0.0f, 0.0f};
    const misc::twAutoPointer<Vornal::vnMoveDef> move(
        new Vornal::vnMoveDefMill(misc::twAutoPointer<Vornal::vnFrameDef>(frame)));
    library.moves[1].assign(static_cast<std::size_t>(moves), move);
    library.time = 5.0f;
    Doc().m_settings.Set(SettingsKeys::ShowActiveToolpath, false);
    Doc().InvalidateToolpaths();
    const int before = view.GetFrameCount();

    view.Invalidate();
    ASSERT_TRUE(RunLoopUntil([&] { return library.CallCount("GetMove") == std::size_t(moves); }));
    Pump();
    const int painted = view.GetFrameCount();
    EXPECT_GE(painted - before, 3);

    // Whole: the loop paints no more, and nothing is read again.
    RunLoop(std::chrono::milliseconds(300));
    EXPECT_EQ(view.GetFrameCount(), painted);
    EXPECT_EQ(library.CallCount("GetMove"), std::size_t(moves));
    Stop();
}

} // namespace
