// The SNOW 2.0 stream cipher (ISO/IEC 18033-4).
#pragma once

#include <cstdint>

namespace zantor {

struct Snow2State {
    std::uint32_t s[16]; // the LFSR, s[pos] being s0 of the next clock
    std::uint32_t r1;
    std::uint32_t r2;
    std::uint32_t pos; // position of the next keystream word within the batch, 0 to 15
};

// Loads a 16-byte or 32-byte key (any length other than 16 is taken as 32) and the 16-byte IV and
// runs the 32 initialisation clocks.
void snow2_set_key_iv(Snow2State* st, const std::uint8_t* key, unsigned keyLength, const std::uint8_t* iv);

// Produces the next 16 keystream words.
void snow2_keystream_batch(Snow2State* st, std::uint32_t* out);

// Produces the next keystream word.
void snow2_keystream_word(Snow2State* st, std::uint32_t* out);

} // namespace zantor
