#pragma once

#include <cstddef>
#include <string>

namespace platform {

// A view of the first bytes of a named shared-memory object that another process created.
// The object's size is checked before it is mapped, so a view never reaches past the object.
class SharedMemoryView {
public:
    enum class Access { Read, ReadWrite };
    enum class Status { Ok, OpenFailed, TooSmall, MapFailed };

    SharedMemoryView() = default;
    ~SharedMemoryView();
    SharedMemoryView(SharedMemoryView&& other) noexcept;
    SharedMemoryView& operator=(SharedMemoryView&& other) noexcept;
    SharedMemoryView(const SharedMemoryView&) = delete;
    SharedMemoryView& operator=(const SharedMemoryView&) = delete;

    // Opens the object called name ("/name") and maps its first size bytes into view.
    static Status Open(const std::string& name, std::size_t size, Access access, SharedMemoryView& view);

    void* Data() const { return data_; }
    std::size_t Size() const { return size_; }

private:
    void Release() noexcept;

    void* data_ = nullptr;
    std::size_t size_ = 0;
};

// Creates a named shared-memory object of a given size, zero-filled, and removes the name again when
// it goes away: the owner's side of a channel (a viewer, or a test acting as one).
// Throws std::system_error when the object cannot be created or mapped.
class SharedMemoryObject {
public:
    SharedMemoryObject(std::string name, std::size_t size);
    ~SharedMemoryObject();
    SharedMemoryObject(const SharedMemoryObject&) = delete;
    SharedMemoryObject& operator=(const SharedMemoryObject&) = delete;

    void* Data() const { return data_; }
    std::size_t Size() const { return size_; }
    const std::string& Name() const { return name_; }

private:
    std::string name_;
    void* data_ = nullptr;
    std::size_t size_ = 0;
};

} // namespace platform
