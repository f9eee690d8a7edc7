#include "cadcam/tw2dContour.h"
#include "misc/twDebugWindow.h"
#include "platform/twSharedMemory.h"
#include "tw2dTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace tw2dtest;

// Plays the viewer on private shared-memory names and records every block the sender writes.
class tw2dDebugViewer : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string suffix = std::to_string(::getpid());
        data_ = std::make_unique<platform::SharedMemoryObject>("/geom2dDebugData" + suffix, 0x20000);
        status_ = std::make_unique<platform::SharedMemoryObject>("/geom2dDebugFlag" + suffix, 8);
        SetStatus(1);
        misc::twDebugWindowChannel channel;
        channel.dataName = data_->Name();
        channel.statusName = status_->Name();
        channel.onWait = [this] { Take(); };
        previous_ = misc::SetDebugWindowChannel(channel);
    }
    void TearDown() override { misc::SetDebugWindowChannel(previous_); }

    const std::vector<misc::twDebugWindowBlock>& Blocks() {
        Take();
        return blocks_;
    }

private:
    void SetStatus(std::uint32_t value) { std::memcpy(status_->Data(), &value, sizeof value); }
    void Take() {
        std::uint32_t status = 0;
        std::memcpy(&status, status_->Data(), sizeof status);
        if (status != 2)
            return;
        auto block = std::make_unique<misc::twDebugWindowBlock>();
        std::memcpy(block.get(), data_->Data(), sizeof(misc::twDebugWindowBlock));
        blocks_.push_back(*block);
        SetStatus(1);
    }

    std::unique_ptr<platform::SharedMemoryObject> data_;
    std::unique_ptr<platform::SharedMemoryObject> status_;
    misc::twDebugWindowChannel previous_;
    std::vector<misc::twDebugWindowBlock> blocks_;
};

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
    EXPECT_TRUE(Blocks().empty());
}

} // namespace
