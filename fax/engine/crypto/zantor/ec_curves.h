// The table of named prime-field curves: 409, prime192v1 (ANSI X9.62), and 709, secp160r1 (SEC 2).
#pragma once

#include <cstdint>

namespace zantor {

inline constexpr std::uint32_t ZT_CURVE_PRIME192V1 = 409;
inline constexpr std::uint32_t ZT_CURVE_SECP160R1 = 709;

struct EcCurveRecord {
    std::uint32_t id;
    std::uint32_t fieldBytes; // bytes of p, a, b, gx and gy
    const std::uint8_t* p;
    const std::uint8_t* a;
    const std::uint8_t* b;
    const std::uint8_t* gx;
    const std::uint8_t* gy;
    const std::uint8_t* n;
    std::uint32_t orderBytes;
};

// The row of a curve identifier, or null.
const EcCurveRecord* ec_curve_lookup(std::uint32_t id);

} // namespace zantor
