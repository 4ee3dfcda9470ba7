// A growable array of plain values on the framework allocator; copies are deep, and a failed
// allocation answers false and leaves the buffer empty.
#pragma once

#include "core/SString.h"

#include <cstddef>
#include <cstring>
#include <type_traits>
#include <utility>

namespace VeltorFramework {

template <typename T>
class SDynamicBuffer {
    static_assert(std::is_trivially_copyable_v<T>, "plain values only");

public:
    SDynamicBuffer() = default;
    SDynamicBuffer(const SDynamicBuffer& other) { assign(other.data_, other.size_); }
    SDynamicBuffer(SDynamicBuffer&& other) noexcept { swap(other); }
    SDynamicBuffer& operator=(const SDynamicBuffer& other)
    {
        if (this != &other)
            assign(other.data_, other.size_);
        return *this;
    }
    SDynamicBuffer& operator=(SDynamicBuffer&& other) noexcept
    {
        SDynamicBuffer(std::move(other)).swap(*this);
        return *this;
    }
    ~SDynamicBuffer() { clear(); }

    // Takes a copy of `count` values; false (and empty) when memory runs out.
    bool assign(const T* p, std::size_t count)
    {
        if (count == 0 || !p) {
            clear();
            return count == 0;
        }
        if (count > SIZE_MAX / sizeof(T)) {
            clear();
            return false;
        }
        T* fresh = static_cast<T*>(VFBasicAllocator::AllocBuffer(count * sizeof(T)));
        if (!fresh) {
            clear();
            return false;
        }
        std::memcpy(fresh, p, count * sizeof(T));
        clear();
        data_ = fresh;
        size_ = count;
        return true;
    }
    // Makes room for `count` values, zero-filled; false (and empty) when memory runs out.
    bool resize(std::size_t count)
    {
        if (count == 0 || count > SIZE_MAX / sizeof(T)) {
            clear();
            return count == 0;
        }
        T* fresh = static_cast<T*>(VFBasicAllocator::AllocBuffer(count * sizeof(T)));
        if (!fresh) {
            clear();
            return false;
        }
        std::memset(fresh, 0, count * sizeof(T));
        if (size_)
            std::memcpy(fresh, data_, (size_ < count ? size_ : count) * sizeof(T));
        clear();
        data_ = fresh;
        size_ = count;
        return true;
    }
    void clear()
    {
        VFBasicAllocator::DeallocBuffer(data_);
        data_ = nullptr;
        size_ = 0;
    }
    void swap(SDynamicBuffer& other) noexcept
    {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
    }

    T* data() { return data_; }
    const T* data() const { return data_; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T& operator[](std::size_t i) { return data_[i]; }
    const T& operator[](std::size_t i) const { return data_[i]; }

private:
    T* data_ = nullptr;
    std::size_t size_ = 0;
};

} // namespace VeltorFramework
