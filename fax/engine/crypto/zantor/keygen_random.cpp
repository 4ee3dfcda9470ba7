// Generator-drawn numbers and the output forms the public-key entries share.
#include "zantor/keygen_random.h"

#include "zantor/codes.h"
#include "zantor/rbg.h"

#include <vector>

namespace zantor {

// A random number below 2^bits.
int keygen_random_number(std::uint8_t* state, std::uint32_t bits, BigNum* out)
{
    std::vector<std::uint8_t> bytes((bits + 7) / 8);
    if (bytes.empty()) {
        bignum_zero(out);
        return ZT_OK;
    }
    if (int rc = rbg_generate(state, bits, bytes.data()))
        return rc;
    if (bits % 8)
        bytes[0] &= std::uint8_t((1u << (bits % 8)) - 1);
    const int rc = bignum_from_bytes(bytes.data(), bytes.size(), out);
    ZTWipe(bytes.data(), bytes.size());
    return rc;
}

// Draws until 1 <= out < limit.
int keygen_random_below(std::uint8_t* state, std::uint32_t bits, const BigNum* limit, BigNum* out)
{
    do {
        if (int rc = keygen_random_number(state, bits, out))
            return rc;
    } while (bignum_is_zero(out) || bignum_compare(out, limit) >= 0);
    return ZT_OK;
}

// Four bytes per significant word.
void write_words(const BigNum* n, std::uint8_t* out, std::uint32_t* length)
{
    std::uint32_t words = n->length;
    while (words && n->words[words - 1] == 0)
        --words;
    if (out)
        bignum_to_bytes_fixed(n, 4 * words, out);
    if (length)
        *length = 4 * words;
}

// Exactly `size` bytes.
void write_fixed(const BigNum* n, std::uint32_t size, std::uint8_t* out, std::uint32_t* length)
{
    if (out)
        bignum_to_bytes_fixed(n, size, out);
    if (length)
        *length = size;
}

// The significant bytes.
void write_significant(const BigNum* n, std::uint8_t* out, std::uint32_t* length)
{
    const std::uint32_t size = std::uint32_t(bignum_byte_length(n));
    write_fixed(n, size, out, length);
}

} // namespace zantor
