#pragma once

#include <atomic>
#include <cstdint>
#include <type_traits>
#include <utility>

namespace misc {

// Throws misc::twException (code 0, "Accessing TW_NULL pointer").
[[noreturn]] void ThrowNullPointerException();

// Lock primitives of the shared pointer, usable elsewhere. Both return the previous value.
std::uint32_t AtomicCompareExchange(std::atomic<std::uint32_t>& word, std::uint32_t value,
                                    std::uint32_t expected);
std::uint32_t AtomicExchange(std::atomic<std::uint32_t>& word, std::uint32_t value);
void YieldThread();

namespace detail {

// One per owned object. The object is destroyed through the type it was created with, whatever
// pointee type the pointers that share the block have.
struct CountBlock {
    std::int32_t count = 1;
    bool owns = true;
    void* object = nullptr;
    void (*destroy)(void*) = nullptr;
    std::atomic<std::uint32_t> lock{0};

    void Lock() {
        while (AtomicCompareExchange(lock, 1, 0) != 0)
            YieldThread();
    }
    void Unlock() { AtomicExchange(lock, 0); }

    // Called with the lock held. Returns true when the block is gone (and the lock with it).
    bool Release() {
        if (count != 0)
            --count;
        if (count > 0)
            return false;
        if (owns && destroy != nullptr)
            destroy(object);
        object = nullptr;
        Unlock();
        delete this;
        return true;
    }

    void AddReference() {
        Lock();
        ++count;
        Unlock();
    }

    void DropReference() {
        Lock();
        if (!Release())
            Unlock();
    }
};

template <class U>
void DeleteAs(void* object) {
    delete static_cast<U*>(object);
}

} // namespace detail

// Reference-counted owning pointer whose count is guarded by a spin lock in the count block, so that
// copies may be made and dropped on different threads. The pointee itself is not protected.
template <class T>
class twAutoPointer {
public:
    using element_type = T;

    twAutoPointer() noexcept = default;
    twAutoPointer(std::nullptr_t) noexcept {}

    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    explicit twAutoPointer(U* object) {
        if (object == nullptr)
            return;
        auto* block = new detail::CountBlock;
        block->object = const_cast<std::remove_cv_t<U>*>(object);
        block->destroy = &detail::DeleteAs<std::remove_cv_t<U>>;
        block_ = block;
        object_ = object;
    }

    twAutoPointer(const twAutoPointer& other) { Share(other.block_, other.object_); }

    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    twAutoPointer(const twAutoPointer<U>& other) {
        Share(other.block_, other.object_);
    }

    twAutoPointer(twAutoPointer&& other) noexcept
        : block_(std::exchange(other.block_, nullptr)), object_(std::exchange(other.object_, nullptr)) {}

    ~twAutoPointer() { Reset(); }

    // The new reference is taken before the old one is released: assigning p = p->next, where p
    // holds the last reference to the node, must not free the source first.
    twAutoPointer& operator=(const twAutoPointer& other) {
        if (this != &other)
            Assign(other.block_, other.object_);
        return *this;
    }

    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    twAutoPointer& operator=(const twAutoPointer<U>& other) {
        Assign(other.block_, other.object_);
        return *this;
    }

    twAutoPointer& operator=(twAutoPointer&& other) noexcept {
        if (this != &other) {
            twAutoPointer old(std::move(*this));
            block_ = std::exchange(other.block_, nullptr);
            object_ = std::exchange(other.object_, nullptr);
        }
        return *this;
    }

    void Swap(twAutoPointer& other) noexcept {
        std::swap(block_, other.block_);
        std::swap(object_, other.object_);
    }

    T* operator->() const {
        if (block_ == nullptr)
            ThrowNullPointerException();
        return object_;
    }

    T& operator*() const {
        if (block_ == nullptr)
            ThrowNullPointerException();
        return *object_;
    }

    // Raw access for callers that test or compare without dereferencing.
    T* Get() const noexcept { return object_; }
    bool IsNull() const noexcept { return block_ == nullptr; }
    explicit operator bool() const noexcept { return block_ != nullptr; }
    std::int32_t UseCount() const noexcept { return block_ ? block_->count : 0; }

    void Reset() noexcept {
        auto* block = std::exchange(block_, nullptr);
        object_ = nullptr;
        if (block != nullptr)
            block->DropReference();
    }

    template <class U>
    friend bool operator==(const twAutoPointer& a, const twAutoPointer<U>& b) noexcept {
        return a.Get() == b.Get();
    }
    friend bool operator==(const twAutoPointer& a, std::nullptr_t) noexcept { return a.IsNull(); }

    // Shares this pointer's object as another pointee type, or an empty pointer when the cast fails.
    template <class U>
    twAutoPointer<U> DynamicCast() const {
        twAutoPointer<U> result;
        if (U* cast = dynamic_cast<U*>(object_))
            result.Share(block_, cast);
        return result;
    }

    template <class U>
    twAutoPointer<U> StaticCast() const {
        twAutoPointer<U> result;
        result.Share(block_, static_cast<U*>(object_));
        return result;
    }

private:
    template <class U>
    friend class twAutoPointer;

    void Share(detail::CountBlock* block, T* object) {
        if (block == nullptr)
            return;
        block->AddReference();
        block_ = block;
        object_ = object;
    }

    void Assign(detail::CountBlock* block, T* object) {
        twAutoPointer incoming;
        incoming.Share(block, object);
        Swap(incoming);
    }

    detail::CountBlock* block_ = nullptr;
    T* object_ = nullptr;
};

// Destroys a range of shared pointers, each as its destructor would.
template <class T>
void ReleaseRange(twAutoPointer<T>* first, twAutoPointer<T>* last) {
    for (; first != last; ++first)
        first->Reset();
}

} // namespace misc
