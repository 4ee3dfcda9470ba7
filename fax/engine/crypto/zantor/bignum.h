// Multi-precision integers: a sign and a fixed capacity of 32-bit words (least significant first) in
// one allocation with the fields, schoolbook kernels, long division, modular operations, a Montgomery
// context, binary modular exponentiation, a modular inverse and a probabilistic primality test.
// Results are 0 or one of the library's negative codes (zantor/codes.h). The result number ("r") may
// be one of the operands unless stated otherwise.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zantor {

struct BigNum {
    std::uint32_t sign;     // 0 non-negative, 1 negative
    std::uint32_t length;   // words in use; 0 is the value 0
    std::uint32_t capacity; // words the array holds
    std::uint32_t* words;   // the array, right behind the fields
};

struct MontgomeryContext {
    std::uint32_t rbits; // bit length of the modulus rounded up to a multiple of 32
    BigNum* rr;          // R^2 mod m
    BigNum* m;           // the modulus
    std::uint32_t mprime; // -m^-1 mod 2^32
};

// Bytes that a number of `capacity` words takes (fields and array).
std::size_t bignum_size(std::uint32_t capacity);

// A zeroed number of `capacity` words in one allocation, or null. Free it with bignum_free.
BigNum* bignum_new(std::uint32_t capacity);

// A zeroed number inside caller memory of bignum_size(capacity) bytes.
BigNum* bignum_init(void* memory, std::uint32_t capacity);

// Frees a number from bignum_new; null is ignored.
void bignum_free(BigNum* n);

// The process-wide constants zero and one (read only).
const BigNum* bignum_zero_constant();
const BigNum* bignum_one_constant();

void bignum_zero(BigNum* n);
int bignum_set_word(BigNum* n, std::uint32_t w);
int bignum_copy(BigNum* dst, const BigNum* src);
int bignum_compare_magnitude(const BigNum* a, const BigNum* b);
int bignum_compare(const BigNum* a, const BigNum* b);
std::uint32_t bignum_bit_length(const BigNum* a);
bool bignum_is_zero(const BigNum* a);
bool bignum_is_odd(const BigNum* a);

int bignum_shift_left(BigNum* r, const BigNum* a, std::uint32_t k);
int bignum_shift_right(BigNum* r, const BigNum* a, std::uint32_t k);
int bignum_add(BigNum* r, const BigNum* a, const BigNum* b);
int bignum_sub(BigNum* r, const BigNum* a, const BigNum* b);
int bignum_mul(BigNum* r, const BigNum* a, const BigNum* b);
// Truncated division: q = a / m (sign(a) XOR sign(m)), rem = a - q m (sign of a); either output may be
// null but not both (-3003); a zero divisor answers -3003.
int bignum_divmod(BigNum* q, BigNum* rem, const BigNum* a, const BigNum* m);
// |a| mod m with the sign of m; a copy of a when |a| < |m|.
int bignum_mod(BigNum* r, const BigNum* a, const BigNum* m);
int bignum_mod_add(BigNum* r, const BigNum* a, const BigNum* b, const BigNum* m);
int bignum_mod_sub(BigNum* r, const BigNum* a, const BigNum* b, const BigNum* m);
int bignum_mod_mul(BigNum* r, const BigNum* a, const BigNum* b, const BigNum* m);
// a^-1 mod m: -3013 for a negative a; -3012 (r = 0) when no inverse exists.
int bignum_mod_inverse(BigNum* r, const BigNum* a, const BigNum* m);
// 0 when gcd(a, b) = 1, else -3000.
int bignum_gcd_is_one(const BigNum* a, const BigNum* b);
// base^e mod m for odd m (base is reduced first when it is not below m).
int bignum_mod_exp(BigNum* r, const BigNum* base, const BigNum* e, const BigNum* m);
// A random non-negative number below 2^bits from the strong random source.
int bignum_random(BigNum* r, std::uint32_t bits);
// 0 when n (odd, above 1) passes trial division and `rounds` Miller-Rabin rounds; -3003 when n is zero,
// even or found composite.
int bignum_is_probable_prime(const BigNum* n, int rounds);
// Big-endian bytes to a non-negative number; count 0 gives zero.
int bignum_from_bytes(const std::uint8_t* bytes, std::size_t count, BigNum* r);
// Exactly `count` bytes, big-endian, zero-padded in front: -3002 for a missing argument, -3003 for a
// negative number, -3015 when the value needs more bytes.
int bignum_to_bytes(const BigNum* a, std::size_t count, std::uint8_t* out);
// The low `count` bytes big-endian, without a size check.
void bignum_to_bytes_fixed(const BigNum* a, std::size_t count, std::uint8_t* out);
// Significant bytes of the magnitude.
std::size_t bignum_byte_length(const BigNum* a);

MontgomeryContext* montgomery_new(std::uint32_t capacity);
void montgomery_free(MontgomeryContext* ctx);
// Sets up for an odd modulus: 0 at once when it already holds m; -3003 for a missing argument;
// -3012 for an even (or zero) modulus; -3015 when m does not fit the context.
int montgomery_init(MontgomeryContext* ctx, const BigNum* m);
// r = t R^-1 mod m.
int montgomery_reduce(BigNum* r, const BigNum* t, const MontgomeryContext* ctx);
// r = a b R^-1 mod m.
int montgomery_mul(BigNum* r, const BigNum* a, const BigNum* b, const MontgomeryContext* ctx);

} // namespace zantor
