// The linear congruential generator: one process-wide word, used by one thread at a time.
#include "zantor/lcg.h"

#include <ctime>

namespace zantor {

namespace {

std::uint32_t g_state = 0;

} // namespace

// Sets the process-wide state.
void lcg_seed(std::int32_t value)
{
    g_state = std::uint32_t(value);
}

// Steps the generator and returns the new state.
std::int32_t lcg_next()
{
    g_state = g_state * 1103515245u + 12345u;
    return std::int32_t(g_state);
}

// Seeds with the time and stores the low bytes of successive outputs.
void lcg_fill(std::uint8_t* buffer, std::uint32_t count)
{
    lcg_seed(std::int32_t(std::time(nullptr)));
    for (std::uint32_t i = 0; i < count; ++i)
        buffer[i] = std::uint8_t(lcg_next());
}

// Splits data into a mask share and a masked share.
void xor_mask_split(const std::uint8_t* data, std::uint8_t* a, std::uint8_t* b, std::uint32_t count)
{
    for (std::uint32_t i = 0; i < count; ++i) {
        a[i] = std::uint8_t(lcg_next());
        b[i] = a[i] ^ data[i];
    }
}

// out = a XOR b.
void xor_bytes(std::uint8_t* out, const std::uint8_t* a, const std::uint8_t* b, std::uint32_t count)
{
    for (std::uint32_t i = 0; i < count; ++i)
        out[i] = a[i] ^ b[i];
}

// Writes the low bytes of 0, 1, 2, ...
void fill_counting(std::uint8_t* buffer, std::uint32_t count)
{
    for (std::uint32_t i = 0; i < count; ++i)
        buffer[i] = std::uint8_t(i);
}

} // namespace zantor
