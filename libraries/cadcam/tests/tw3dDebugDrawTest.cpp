/*
 * Tests what DebugDraw sends for 3d geometry, read back through the blocks that
 * twDebugViewerFixture collects. A point goes out as one block holding one point. A line and a
 * polyline each send a block with all their points, followed by a second block with state 3. Float
 * polylines arrive as the same twDebugPoint values as double geometry, and a 3d contour has no
 * drawing and throws.
 */
#include "cadcam/tw3dGeometry.h"
#include "misc/twDebugWindow.h"
#include "twDebugViewerFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using P3d = cadcam::twTPoint3d<double>;
using P3f = cadcam::twTPoint3d<float>;

using DebugViewer = twDebugViewerFixture;

TEST_F(DebugViewer, PointIsSentAsOneSinglePointBlock) {
    cadcam::tw3dPoint<double>(P3d(1, 2, 3)).DebugDraw();
    const auto& blocks = Blocks();
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].kind, 0u);
    EXPECT_EQ(blocks[0].state, 0u);
    EXPECT_EQ(blocks[0].count, 1u);
    EXPECT_EQ(blocks[0].points[0], (misc::twDebugPoint{1, 2, 3}));
}

TEST_F(DebugViewer, LineSendsItsEndPointsAsKindOne) {
    cadcam::tw3dLine<double>(P3d(1, 2, 3), P3d(4, 5, 6)).DebugDraw();
    const auto& blocks = Blocks();
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].kind, 1u);
    EXPECT_EQ(blocks[0].state, 1u);
    ASSERT_EQ(blocks[0].count, 2u);
    EXPECT_EQ(blocks[0].points[0], (misc::twDebugPoint{1, 2, 3}));
    EXPECT_EQ(blocks[0].points[1], (misc::twDebugPoint{4, 5, 6}));
    // Only the second block's state, 3, is fixed here; its points are not checked.
    EXPECT_EQ(blocks[1].state, 3u);
}

TEST_F(DebugViewer, PolylineSendsAllPointsAsKindFive) {
    cadcam::tw3dPolyLine<float> polyline;
    for (int i = 0; i < 4; ++i)
        polyline.AddPoint(P3f(static_cast<float>(i), 0, 1));
    polyline.DebugDraw();
    const auto& blocks = Blocks();
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].kind, 5u);
    ASSERT_EQ(blocks[0].count, 4u);
    EXPECT_EQ(blocks[0].points[3], (misc::twDebugPoint{3, 0, 1}));
    EXPECT_EQ(blocks[1].state, 3u);
}

TEST(DebugDraw, ContourHasNone) {
    const cadcam::tw3dContour<double> contour;
    EXPECT_THROW(contour.DebugDraw(), misc::twException);
}

} // namespace
