/*
 * Tests a named shared-memory owner and the views opened on it by name. Open reports each failure
 * through a status and leaves the view empty. Views of one object see the same bytes, whatever
 * size each maps. Destroying the owner removes the name, and an owner of size zero is refused.
 */
#include "platform/twSharedMemory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <system_error>
#include <unistd.h>

using platform::SharedMemoryObject;
using platform::SharedMemoryView;

namespace {

std::string UniqueName(const std::string& suffix) {
    // The process id and the test name keep names from colliding between parallel runs and between
    // tests. POSIX shared-memory names begin with '/'.
    return "/twSharedMemory_test_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name() + suffix;
}

} // namespace

TEST(SharedMemory, OpenChecksExistenceAndSizeBeforeMapping) {
    const SharedMemoryObject small(UniqueName("small"), 4);
    const SharedMemoryObject exact(UniqueName("exact"), 8);
    const struct {
        std::string name;
        std::size_t size;
        SharedMemoryView::Access access;
        SharedMemoryView::Status status;
    } cases[] = {
        {UniqueName("missing"), 8, SharedMemoryView::Access::Read, SharedMemoryView::Status::OpenFailed},
        {small.Name(), 8, SharedMemoryView::Access::Read, SharedMemoryView::Status::TooSmall},
        {small.Name(), 8, SharedMemoryView::Access::ReadWrite, SharedMemoryView::Status::TooSmall},
        {small.Name(), 4, SharedMemoryView::Access::Read, SharedMemoryView::Status::Ok},
        {exact.Name(), 8, SharedMemoryView::Access::ReadWrite, SharedMemoryView::Status::Ok},
        {exact.Name(), 0, SharedMemoryView::Access::Read, SharedMemoryView::Status::MapFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name + " " + std::to_string(c.size));
        SharedMemoryView view;
        EXPECT_EQ(SharedMemoryView::Open(c.name, c.size, c.access, view), c.status);
        EXPECT_EQ(view.Data() != nullptr, c.status == SharedMemoryView::Status::Ok);
        // After any failure the view holds no pointer and a size of 0.
        EXPECT_EQ(view.Size(), c.status == SharedMemoryView::Status::Ok ? c.size : 0u);
    }
}

TEST(SharedMemory, ViewsShareTheOwnersBytes) {
    const SharedMemoryObject object(UniqueName(""), 0x20000);
    std::memcpy(object.Data(), "viewer", 6);
    SharedMemoryView reader;
    ASSERT_EQ(SharedMemoryView::Open(object.Name(), 0x20000, SharedMemoryView::Access::Read, reader),
              SharedMemoryView::Status::Ok);
    EXPECT_EQ(std::memcmp(reader.Data(), "viewer", 6), 0);
    {
        SharedMemoryView writer;
        // The writer maps only 16 of the 0x20000 bytes, which still covers the six it writes.
        ASSERT_EQ(SharedMemoryView::Open(object.Name(), 16, SharedMemoryView::Access::ReadWrite, writer),
                  SharedMemoryView::Status::Ok);
        std::memcpy(writer.Data(), "sender", 6);
    }
    // The written bytes outlive the writer's view.
    EXPECT_EQ(std::memcmp(object.Data(), "sender", 6), 0);
    EXPECT_EQ(std::memcmp(reader.Data(), "sender", 6), 0);

    SharedMemoryView moved(std::move(reader));
    // A moved-from view is left empty.
    EXPECT_EQ(reader.Data(), nullptr);
    EXPECT_EQ(std::memcmp(moved.Data(), "sender", 6), 0);
}

TEST(SharedMemory, OwnerRemovesTheNameAndRejectsZeroSize) {
    const std::string name = UniqueName("");
    {
        const SharedMemoryObject object(name, 8);
        // A new object's bytes start at zero.
        EXPECT_EQ(static_cast<const unsigned char*>(object.Data())[7], 0u);
    }
    SharedMemoryView view;
    EXPECT_EQ(SharedMemoryView::Open(name, 8, SharedMemoryView::Access::Read, view),
              SharedMemoryView::Status::OpenFailed);
    EXPECT_THROW(SharedMemoryObject(name, 0), std::system_error);
    // The refused constructor left no name behind.
    EXPECT_EQ(SharedMemoryView::Open(name, 1, SharedMemoryView::Access::Read, view),
              SharedMemoryView::Status::OpenFailed);
}
