// Intrusively counted shared ownership: a count block holding the object, and the pointer pair that
// shares it. Only the two counts are atomic; a pointer object itself is used by one thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <new>
#include <utility>

namespace VeltorFramework {

// A base whose objects cannot be copied.
class SNoncopyable {
protected:
    SNoncopyable() = default;
    ~SNoncopyable() = default;

public:
    SNoncopyable(const SNoncopyable&) = delete;
    SNoncopyable& operator=(const SNoncopyable&) = delete;
};

// The count block of one shared object: holders, and references to the block itself.
class SSPCountedBase : private SNoncopyable {
public:
    virtual ~SSPCountedBase() = default;
    // Destroys the managed object; the block stays.
    virtual void dispose() = 0;

    // One more holder.
    void addRef() { useCount_.fetch_add(1, std::memory_order_relaxed); }
    // One holder fewer: the last one disposes of the object, then gives up the block.
    void release()
    {
        if (useCount_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            dispose();
            weakRelease();
        }
    }
    // One reference to the block fewer: the last one deletes the block.
    void weakRelease()
    {
        if (weakCount_.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }
    std::uint32_t useCount() const { return useCount_.load(std::memory_order_acquire); }

private:
    std::atomic<std::uint32_t> useCount_{1};
    std::atomic<std::uint32_t> weakCount_{1};
};

// The count block of an object of type T, which it destroys and frees.
template <typename T>
class SSPCountedImpl final : public SSPCountedBase {
public:
    explicit SSPCountedImpl(T* p) : p_(p) {}
    void dispose() override
    {
        delete p_;
        p_ = nullptr;
    }

private:
    T* p_;
};

// A shared pointer: the object and its count block, both null when empty.
template <typename T>
class SSharedPtr {
public:
    SSharedPtr() = default;
    // Takes ownership of `p`; when the count block cannot be had, `p` is destroyed at once and the
    // pointer stays empty.
    explicit SSharedPtr(T* p)
    {
        if (!p)
            return;
        count_ = new (std::nothrow) SSPCountedImpl<T>(p);
        if (!count_) {
            delete p;
            return;
        }
        p_ = p;
    }
    SSharedPtr(const SSharedPtr& other) : p_(other.p_), count_(other.count_)
    {
        if (count_)
            count_->addRef();
    }
    SSharedPtr(SSharedPtr&& other) noexcept : p_(std::exchange(other.p_, nullptr)), count_(std::exchange(other.count_, nullptr)) {}
    ~SSharedPtr() { reset(); }
    SSharedPtr& operator=(const SSharedPtr& other)
    {
        SSharedPtr(other).swap(*this);
        return *this;
    }
    SSharedPtr& operator=(SSharedPtr&& other) noexcept
    {
        SSharedPtr(std::move(other)).swap(*this);
        return *this;
    }

    // Gives up this holder's share.
    void reset()
    {
        if (count_)
            count_->release();
        p_ = nullptr;
        count_ = nullptr;
    }
    // Holds `p` in place of the current object.
    void reset(T* p) { SSharedPtr(p).swap(*this); }
    void swap(SSharedPtr& other) noexcept
    {
        std::swap(p_, other.p_);
        std::swap(count_, other.count_);
    }

    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }
    // Holders of the object; 0 when empty.
    std::uint32_t useCount() const { return count_ ? count_->useCount() : 0; }

private:
    T* p_ = nullptr;
    SSPCountedBase* count_ = nullptr;
};

} // namespace VeltorFramework
