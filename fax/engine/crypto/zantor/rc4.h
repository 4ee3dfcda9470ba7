// The RC4 stream cipher.
#pragma once

#include <cstdint>

namespace zantor {

struct Rc4State {
    std::uint32_t keyLength;
    std::uint32_t i;
    std::uint32_t j;
    std::uint8_t S[256];
    std::uint8_t key[32];
};

// Runs the key schedule over a key of 1 to 32 bytes and keeps the key; -3003 for another length.
int rc4_set_key(Rc4State* st, const std::uint8_t* key, std::uint32_t length);

// out = in XOR the next keystream bytes; the indices carry over to the next call.
int rc4_crypt(Rc4State* st, const std::uint8_t* in, std::uint32_t length, std::uint8_t* out);

} // namespace zantor
