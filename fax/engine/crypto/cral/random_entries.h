// The random generator's layer calls and the entries that make key material for the key store.
#pragma once

#include "cral/keyrecord.h"
#include "zantor/container.h"

#include <cstdint>

namespace cral {

// ceil(bits / 8) bytes from the generator on the key-generation state, when the session's symmetric
// engine is 2 or 3: 0; 9 for another engine (nothing written); 416 for a missing session.
std::uint32_t generate_session_random(std::uint32_t session, std::uint32_t bits, std::uint8_t* out);

// An RSA pair of 1024 or 2048 bits into components d, e, n of the record.
std::uint32_t generate_RSA_keypair(std::uint32_t session, RsaKeyRecord* record, std::uint32_t bits);

// An ECDH pair on curve 709 into d, x, y of the record.
std::uint32_t generate_ECDH_keypair(std::uint32_t session, std::uint32_t curve, EcKeyRecord* record);

// An ECDSA pair on a curve of the table into d, x, y of the record.
std::uint32_t generate_EC_keypair(std::uint32_t session, std::uint32_t curve, EcKeyRecord* record);

// The ECDH shared value (the x coordinate, 20 bytes) of an own private key and a peer key (x then y).
std::uint32_t generate_ECDH_authkey(std::uint32_t engine, zantor::ZantorContainer* container,
                                    const std::uint8_t* peerKey, const std::uint8_t* privateKey, std::uint8_t* out,
                                    std::uint32_t outLength);

} // namespace cral
