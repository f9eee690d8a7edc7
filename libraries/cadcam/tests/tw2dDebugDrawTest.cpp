/*
 * Checks what DebugDraw hands to the viewer fixture, whose Blocks() lists what was received. A
 * point gives one block holding one point with z set to 0. A polyline gives a block with all its
 * points, followed by a second block. Arcs and contours throw instead, and nothing reaches the
 * viewer.
 */
#include "cadcam/tw2dContour.h"
#include "misc/twDebugWindow.h"
#include "tw2dTestSupport.h"
#include "twDebugViewerFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace tw2dtest;

using tw2dDebugViewer = twDebugViewerFixture;

TEST_F(tw2dDebugViewer, PointIsSentAsOneSinglePoint) {
    cadcam::tw2dPoint<double>(P{1.5, -2}).DebugDraw();
    const auto& blocks = Blocks();
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].kind, 0u);
    EXPECT_EQ(blocks[0].count, 1u);
    EXPECT_EQ(blocks[0].points[0], (misc::twDebugPoint{1.5f, -2.0f, 0.0f}));
}

TEST_F(tw2dDebugViewer, PolyLineSendsAllPointsAsKindFive) {
    PolyLine({{0, 0}, {1, 0}, {1, 2}}).DebugDraw();
    const auto& blocks = Blocks();
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].kind, 5u);
    ASSERT_EQ(blocks[0].count, 3u);
    EXPECT_EQ(blocks[0].points[2], (misc::twDebugPoint{1.0f, 2.0f, 0.0f}));
    EXPECT_EQ(blocks[1].state, 3u);
}

TEST_F(tw2dDebugViewer, ArcsAndContoursCannotBeDrawn) {
    EXPECT_EQ(ThrownMessage([] {
                  cadcam::tw2dArc<double>(P{0, 0}, 1, 0, 90).DebugDraw();
              }),
              "Not implemented");
    EXPECT_EQ(ThrownMessage([] { LinesThrough({{0, 0}, {1, 0}}).DebugDraw(); }), "Not implemented");
    // Neither failed draw leaves a block behind.
    EXPECT_TRUE(Blocks().empty());
}

} // namespace
