// Point arithmetic on a short Weierstrass curve y^2 = x^3 + a x + b over a prime field: Jacobian
// coordinates on Montgomery representations modulo p, scalar multiplication with a signed window of
// odd multiples (1P .. 15P) and joint multiplication with shared doublings.
#pragma once

#include "zantor/bignum.h"

#include <cstddef>
#include <cstdint>

namespace zantor {

inline constexpr std::size_t EC_MAX_WORDS = 8; // fields of up to 256 bits

// The field and the curve coefficients in Montgomery form.
struct EcField {
    std::size_t n; // words of p
    std::uint32_t p[EC_MAX_WORDS];
    std::uint32_t mprime;
    std::uint32_t rr[EC_MAX_WORDS];  // R^2 mod p
    std::uint32_t one[EC_MAX_WORDS]; // R mod p
    std::uint32_t a[EC_MAX_WORDS];
    std::uint32_t b[EC_MAX_WORDS];
};

// Sets up the field of an odd prime p with the coefficients a and b (reduced modulo p): -3003 when p
// is even, too large or a coefficient is negative.
int ec_field_init(EcField* f, const BigNum* p, const BigNum* a, const BigNum* b);

// Whether (x, y) is a finite point of the curve with both coordinates below p.
bool ec_on_curve(const EcField* f, const BigNum* x, const BigNum* y);

// (rx, ry) = k (px, py): -3003 for a negative scalar or coordinate, -3014 when the product is the
// point at infinity (nothing written then).
int ec_scalar_mul(const EcField* f, const BigNum* k, const BigNum* px, const BigNum* py, BigNum* rx, BigNum* ry);

// (rx, ry) = k1 P1 + k2 P2: -3000 for a negative scalar or coordinate, -3014 at infinity.
int ec_joint_mul(const EcField* f, const BigNum* k1, const BigNum* p1x, const BigNum* p1y, const BigNum* k2,
                 const BigNum* p2x, const BigNum* p2y, BigNum* rx, BigNum* ry);

} // namespace zantor
