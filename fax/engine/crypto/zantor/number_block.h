// Working numbers of an operation carved out of one allocation, wiped and freed when it goes.
#pragma once

#include "zantor/bignum.h"
#include "zantor/codes.h"

#include <cstdint>

namespace zantor {

class NumberBlock {
public:
    // `count` numbers of `capacity` words each.
    NumberBlock(int count, std::uint32_t capacity)
        : count_(count), capacity_(capacity),
          memory_(static_cast<unsigned char*>(ZTMalloc(std::size_t(count) * bignum_size(capacity))))
    {
        if (memory_)
            for (int i = 0; i < count; ++i)
                bignum_init(memory_ + std::size_t(i) * bignum_size(capacity), capacity);
    }
    ~NumberBlock()
    {
        if (memory_)
            ZTWipe(memory_, std::size_t(count_) * bignum_size(capacity_));
        ZTFree(memory_);
    }
    NumberBlock(const NumberBlock&) = delete;
    NumberBlock& operator=(const NumberBlock&) = delete;

    bool ok() const { return memory_ != nullptr; }
    BigNum* operator[](int i) { return reinterpret_cast<BigNum*>(memory_ + std::size_t(i) * bignum_size(capacity_)); }

private:
    int count_;
    std::uint32_t capacity_;
    unsigned char* memory_;
};

} // namespace zantor
