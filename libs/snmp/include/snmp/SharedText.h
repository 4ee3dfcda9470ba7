// An immutable text shared by its copies: one block holds the count of its holders and the characters,
// so copying a value does not allocate.
#pragma once

#include <atomic>
#include <cstddef>

namespace snmp::detail {

class SharedText {
public:
    SharedText() noexcept = default;
    SharedText(const char* text, std::size_t length) { assign(text, length); }
    SharedText(const SharedText& other) noexcept : block_(other.block_) { hold(); }
    SharedText(SharedText&& other) noexcept : block_(other.block_) { other.block_ = nullptr; }
    SharedText& operator=(const SharedText& other) noexcept;
    SharedText& operator=(SharedText&& other) noexcept;
    ~SharedText() { release(); }

    const char* c_str() const noexcept { return block_ ? reinterpret_cast<const char*>(block_ + 1) : ""; }
    std::size_t size() const noexcept { return block_ ? block_->length : 0; }
    // Replaces the text; the block is written over when this is its only holder and it is large enough.
    void assign(const char* text, std::size_t length);

private:
    // The count of holders, the length and the room; the characters and their end follow it.
    struct Block {
        std::atomic<unsigned> holders;
        std::size_t length;
        std::size_t capacity;
    };
    // Adds a holder.
    void hold() noexcept
    {
        if (block_)
            block_->holders.fetch_add(1, std::memory_order_relaxed);
    }
    void release() noexcept;

    Block* block_ = nullptr;
};

} // namespace snmp::detail
