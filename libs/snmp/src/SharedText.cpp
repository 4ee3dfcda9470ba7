#include "snmp/SharedText.h"

#include <cstring>
#include <new>
#include <utility>

namespace snmp::detail {

// Shares the other's block.
SharedText& SharedText::operator=(const SharedText& other) noexcept
{
    if (block_ != other.block_) {
        release();
        block_ = other.block_;
        hold();
    }
    return *this;
}

// Takes the other's block.
SharedText& SharedText::operator=(SharedText&& other) noexcept
{
    if (this != &other) {
        release();
        block_ = std::exchange(other.block_, nullptr);
    }
    return *this;
}

// Drops this holder; the last one frees the block.
void SharedText::release() noexcept
{
    if (block_ && block_->holders.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        block_->~Block();
        ::operator delete(block_);
    }
    block_ = nullptr;
}

// Writes the text into a block of its own.
void SharedText::assign(const char* text, std::size_t length)
{
    if (length == 0) {
        release();
        return;
    }
    if (!block_ || block_->holders.load(std::memory_order_acquire) != 1 || block_->capacity < length) {
        // The text may lie in the block it replaces: copied before that block goes.
        const std::size_t capacity = length < 32 ? 32 : length;
        Block* fresh = new (::operator new(sizeof(Block) + capacity + 1)) Block{{1}, length, capacity};
        char* chars = reinterpret_cast<char*>(fresh + 1);
        std::memcpy(chars, text, length);
        chars[length] = '\0';
        release();
        block_ = fresh;
        return;
    }
    char* chars = reinterpret_cast<char*>(block_ + 1);
    std::memmove(chars, text, length);
    chars[length] = '\0';
    block_->length = length;
}

} // namespace snmp::detail
