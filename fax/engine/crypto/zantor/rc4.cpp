// RC4: the key schedule over 256 positions and the output generator.
#include "zantor/rc4.h"

#include "zantor/codes.h"

#include <cstring>

namespace zantor {

// Runs the key schedule and keeps the key.
int rc4_set_key(Rc4State* st, const std::uint8_t* key, std::uint32_t length)
{
    if (length == 0 || length > sizeof(st->key))
        return ZT_ERR_RANGE;
    for (unsigned n = 0; n < 256; ++n)
        st->S[n] = std::uint8_t(n);
    std::uint8_t j = 0;
    for (unsigned n = 0; n < 256; ++n) {
        j = std::uint8_t(j + st->S[n] + key[n % length]);
        const std::uint8_t t = st->S[n];
        st->S[n] = st->S[j];
        st->S[j] = t;
    }
    st->i = st->j = 0;
    st->keyLength = length;
    std::memcpy(st->key, key, length);
    return ZT_OK;
}

// XORs the keystream into the input.
int rc4_crypt(Rc4State* st, const std::uint8_t* in, std::uint32_t length, std::uint8_t* out)
{
    std::uint8_t i = std::uint8_t(st->i), j = std::uint8_t(st->j);
    for (std::uint32_t n = 0; n < length; ++n) {
        i = std::uint8_t(i + 1);
        const std::uint8_t si = st->S[i];
        j = std::uint8_t(j + si);
        st->S[i] = st->S[j];
        st->S[j] = si;
        out[n] = in[n] ^ st->S[std::uint8_t(si + st->S[i])];
    }
    st->i = i;
    st->j = j;
    return ZT_OK;
}

} // namespace zantor
