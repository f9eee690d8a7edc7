/*
 * Maps POSIX named shared-memory objects: SharedMemoryView maps the first bytes of one another
 * process made, read-only or read-write, and SharedMemoryObject creates, sizes and maps one,
 * removing its name on destruction. Both close the descriptor once mapped; the mapping outlives it
 * until munmap.
 */
#include "platform/twSharedMemory.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace platform {

namespace {

// Closes a descriptor on every path out of a function; the mapping outlives it.
struct Descriptor {
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

SharedMemoryView::~SharedMemoryView() {
    Release();
}

SharedMemoryView::SharedMemoryView(SharedMemoryView&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

SharedMemoryView& SharedMemoryView::operator=(SharedMemoryView&& other) noexcept {
    if (this != &other) {
        Release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

void SharedMemoryView::Release() noexcept {
    if (data_ != nullptr)
        ::munmap(data_, size_);
    data_ = nullptr;
    size_ = 0;
}

SharedMemoryView::Status SharedMemoryView::Open(const std::string& name, std::size_t size, Access access,
                                                SharedMemoryView& view) {
    // Emptied first, so on every status but Ok the view holds no mapping.
    view.Release();
    const bool writable = access == Access::ReadWrite;
    // Mode 0 is unused without O_CREAT; a missing object gives OpenFailed.
    Descriptor object{::shm_open(name.c_str(), writable ? O_RDWR : O_RDONLY, 0)};
    if (object.fd < 0)
        return Status::OpenFailed;
    struct stat status {};
    // Example: an object of 4096 bytes opened with size 8192 gives TooSmall; any size up to 4096
    // is accepted.
    if (::fstat(object.fd, &status) != 0 || status.st_size < 0 ||
        static_cast<unsigned long long>(status.st_size) < size)
        return Status::TooSmall;
    // A zero size passes the check above but cannot be mapped.
    if (size == 0)
        return Status::MapFailed;
    void* data =
        ::mmap(nullptr, size, writable ? PROT_READ | PROT_WRITE : PROT_READ, MAP_SHARED, object.fd, 0);
    if (data == MAP_FAILED)
        return Status::MapFailed;
    view.data_ = data;
    view.size_ = size;
    return Status::Ok;
}

SharedMemoryObject::SharedMemoryObject(std::string name, std::size_t size)
    : name_(std::move(name)), size_(size) {
    // O_TRUNC empties an object left under the same name, so the ftruncate below grows it back
    // zero-filled; 0600 limits it to the owner.
    Descriptor object{::shm_open(name_.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600)};
    if (object.fd < 0)
        throw std::system_error(errno, std::generic_category(), "shm_open " + name_);
    if (::ftruncate(object.fd, static_cast<off_t>(size_)) != 0 || size_ == 0) {
        // errno is saved before shm_unlink can overwrite it; on any failure after creation the
        // name is removed again.
        const int error = size_ == 0 ? EINVAL : errno;
        ::shm_unlink(name_.c_str());
        throw std::system_error(error, std::generic_category(), "ftruncate " + name_);
    }
    void* data = ::mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_SHARED, object.fd, 0);
    if (data == MAP_FAILED) {
        const int error = errno;
        ::shm_unlink(name_.c_str());
        throw std::system_error(error, std::generic_category(), "mmap " + name_);
    }
    data_ = data;
}

SharedMemoryObject::~SharedMemoryObject() {
    ::munmap(data_, size_);
    ::shm_unlink(name_.c_str());
}

} // namespace platform
