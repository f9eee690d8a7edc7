/*
 * Stands in for the debug viewer by creating two shared-memory objects, a 0x20000-byte data area
 * and an 8-byte status word, and installing them as the debug window channel. The status word is a
 * handshake: 1 lets the sender write a block, and 2 means a block is waiting. Take copies a
 * waiting block and sets the status back to 1. The channel calls Take whenever the sender waits,
 * and TearDown restores the channel that was installed before.
 */
#pragma once

#include "misc/twDebugWindow.h"
#include "platform/twSharedMemory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

// Plays the debug viewer on private shared-memory names and records every block the sender writes,
// so that debug drawing can be tested without a viewer process.
class twDebugViewerFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id suffix keeps these names apart from a real viewer and from test runs in
        // parallel processes.
        const std::string suffix = std::to_string(::getpid());
        data_ = std::make_unique<platform::SharedMemoryObject>("/cadcamDebugData" + suffix, 0x20000);
        status_ = std::make_unique<platform::SharedMemoryObject>("/cadcamDebugFlag" + suffix, 8);
        // Starting at 1 lets the sender write its first block straight away.
        SetStatus(1);
        misc::twDebugWindowChannel channel;
        channel.dataName = data_->Name();
        channel.statusName = status_->Name();
        // The sender calls this while it waits, so each block is taken before the next one can be
        // written.
        channel.onWait = [this] { Take(); };
        previous_ = misc::SetDebugWindowChannel(channel);
    }
    void TearDown() override { misc::SetDebugWindowChannel(previous_); }

    // The blocks sent, the last one included.
    const std::vector<misc::twDebugWindowBlock>& Blocks() {
        // The final block never triggers another wait, so it is taken here if it is still marked
        // ready.
        Take();
        return blocks_;
    }

private:
    void SetStatus(std::uint32_t value) { std::memcpy(status_->Data(), &value, sizeof value); }
    void Take() {
        std::uint32_t status = 0;
        std::memcpy(&status, status_->Data(), sizeof status);
        // Any value other than 2 means nothing new is waiting, so a repeated call records no
        // duplicate.
        if (status != 2)
            return;
        auto block = std::make_unique<misc::twDebugWindowBlock>();
        std::memcpy(block.get(), data_->Data(), sizeof(misc::twDebugWindowBlock));
        blocks_.push_back(*block);
        // Setting the status back to 1 releases the sender for its next block.
        SetStatus(1);
    }

    std::unique_ptr<platform::SharedMemoryObject> data_;
    std::unique_ptr<platform::SharedMemoryObject> status_;
    misc::twDebugWindowChannel previous_;
    std::vector<misc::twDebugWindowBlock> blocks_;
};
