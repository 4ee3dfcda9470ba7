// Result codes of the algorithm containers and the big-number library, and the zero-filling
// allocation every container uses.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zantor {

inline constexpr int ZT_OK = 0;
inline constexpr int ZT_ERR_ARITH = -3000;      // an arithmetic step failed; DSA value out of range
inline constexpr int ZT_ERR_MEMORY = -3001;     // memory could not be allocated
inline constexpr int ZT_ERR_NULL = -3002;       // a required pointer is null
inline constexpr int ZT_ERR_RANGE = -3003;      // an argument is out of range
inline constexpr int ZT_ERR_TOO_LONG = -3004;   // input longer than the RSA modulus
inline constexpr int ZT_ERR_MISMATCH = -3011;   // a signature or check does not match
inline constexpr int ZT_ERR_NO_INVERSE = -3012; // no modular inverse (also an even Montgomery modulus)
inline constexpr int ZT_ERR_NEGATIVE = -3013;   // negative operand to the modular inverse
inline constexpr int ZT_ERR_INFINITY = -3014;   // an elliptic-curve result is the point at infinity
inline constexpr int ZT_ERR_CAPACITY = -3015;   // destination capacity or byte count too small

// Zero-filled allocation; null when it fails.
void* ZTMalloc(std::size_t size);

// Frees what ZTMalloc gave; null is ignored.
void ZTFree(void* p);

// Overwrites memory so that the compiler keeps the stores.
void ZTWipe(void* p, std::size_t size);

} // namespace zantor
